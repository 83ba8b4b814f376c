#include "codeeditor/CodeParser.h"

#include "codeeditor/SpanRecorder.h"
#include "codeeditor/colouring/AsmFormatter.h"
#include "codeeditor/colouring/DspFormatter.h"
#include "components/stream/StreamCode.h"

int ColourCodeText(const CString& text, WORD typeId, CLineSpanTable& table)
{
    CFlatSpanList spans;
    spans.reserve(kFlatSpanReserve);
    int result = -1;
    if (typeId == kDspCodeTypeId)
        result = FormatDspText(text, spans);
    else if (typeId == kAsmCodeTypeId)
        result = FormatAsmText(text, spans);
    CutIntoLines(text, spans, table);
    DeleteSpans(spans);
    return result;
}

void CCodeParser::Parse(CMultiLineEditor* pEditor, CLineSpanTable& table)
{
    const int errorOffset = ColourCodeText(pEditor->GetText(), m_pComponent->GetTypeId(), table);
    if (errorOffset < 0) {
        pEditor->ClearErrorMarker(-1);
        m_pComponent->SetParseFailed(false);
        return;
    }
    const int line = pEditor->GetTextBuffer().OffsetToLine(errorOffset);
    if (line >= 0)
        pEditor->SetErrorMarker(line, 0, true);
    m_pComponent->SetParseFailed(true);
}
