#include "ruby/RubyParser.h"

#include <memory>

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
    // The item owns the text and the lines it fills: a parse that ran past the wait fills no
    // table of ours. Forced: the code is coloured while its interpreter is switched off too.
    std::shared_ptr<CLineSpanTable> pLines(new CLineSpanTable, [](CLineSpanTable* p) {
        FreeLineSpanTable(*p);
        delete p;
    });
    CInstRubyEdit* pOwner = m_pOwner;
    auto* pItem = new CRubyThreadEventCustom(pOwner, [pOwner, text, pLines] { pOwner->RunParse(text, *pLines); },
                                             true, "Parse");
    if (!m_pOwner->RunRubyEvent(pItem))
        return;
    FreeLineSpanTable(m_lines);
    m_lines.swap(*pLines);
    table.reserve(table.size() + m_lines.size());
    for (const CLineSpans& line : m_lines) {
        CLineSpans copy;
        copy.reserve(line.size());
        for (const CColourSpan* pSpan : line)
            copy.push_back(new CColourSpan(*pSpan));
        table.push_back(std::move(copy));
    }
}
