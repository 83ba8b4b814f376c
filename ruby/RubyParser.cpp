#include "ruby/RubyParser.h"

#include "ruby/RubyEdit.h"
#include "ruby/RubyThreadEvents.h"

CRubyParser::~CRubyParser() { FreeLineSpanTable(m_lines); }

void CRubyParser::Parse(CMultiLineEditor* pEditor, CLineSpanTable& table)
{
    if (!pEditor || !m_pOwner)
        return;
    const CString text = pEditor->GetText();
    if (text.IsEmpty())
        return;
    // Forced: the code is coloured while its interpreter is switched off too.
    auto* pItem = new CRubyThreadEventCustom(m_pOwner, [this, &text] { m_pOwner->RunParse(text, m_lines); }, true,
                                             "Parse");
    if (!m_pOwner->RunRubyEvent(pItem))
        return;
    table.reserve(table.size() + m_lines.size());
    for (const CLineSpans& line : m_lines) {
        CLineSpans copy;
        copy.reserve(line.size());
        for (const CColourSpan* pSpan : line)
            copy.push_back(new CColourSpan(*pSpan));
        table.push_back(std::move(copy));
    }
}
