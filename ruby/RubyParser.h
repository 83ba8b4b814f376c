#pragma once
// CRubyParser: the code editor's colouring of a Ruby component's code, made by the component's own
// Ruby object: its "parse" method fills a LineFormat with coloured sections, line by line.
// User-interface thread; the "parse" call runs on the interpreter thread while this one waits.

#include "codeeditor/ColourSpan.h"
#include "codeeditor/MultiLineEditor.h"

class CInstRubyEdit;

class CRubyParser : public CMultiLineEditorParser {
public:
    explicit CRubyParser(CInstRubyEdit* pOwner) : m_pOwner(pOwner) {}
    ~CRubyParser() override;
    CRubyParser(const CRubyParser&) = delete;
    CRubyParser& operator=(const CRubyParser&) = delete;

    // Copies of the lines "parse" made appended to the table; the table stays as it was when the
    // call could not run (a removed component) or the text is empty.
    void Parse(CMultiLineEditor* pEditor, CLineSpanTable& table) override;
    // The colouring of the last parse; the parser owns it.
    const CLineSpanTable& GetLines() const { return m_lines; }

private:
    CInstRubyEdit* m_pOwner;
    CLineSpanTable m_lines;
};
