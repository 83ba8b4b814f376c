#pragma once
// The code component's parser: colours DSP code (type 154) and assembler code (type 22) with the
// formatters and marks the line of the first syntax error. User-interface thread.

#include "codeeditor/ColourSpan.h"
#include "codeeditor/MultiLineEditor.h"
#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CInstStreamCode;

// The formatter of the type over the text, its flat spans cut into lines appended to the table.
// -1 when the text parsed or the type has no formatter, else the offset of the first error.
int ColourCodeText(const CString& text, WORD typeId, CLineSpanTable& table);

class CCodeParser : public CMultiLineEditorParser {
public:
    explicit CCodeParser(CInstStreamCode* pComponent) : m_pComponent(pComponent) {}

    // Error marker 0 on the line of the first error and the component's code-error flag set; on a
    // clean text error markers 0 to 7 cleared on every line and the flag cleared unless the last
    // assembly of the text failed.
    void Parse(CMultiLineEditor* pEditor, CLineSpanTable& table) override;

private:
    CInstStreamCode* m_pComponent;
};
