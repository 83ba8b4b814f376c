#pragma once
// Recording colour spans while a formatter's grammar runs over a whole text, and cutting the flat
// list into the editor's per-line lists. One recorder per formatter; user-interface thread only,
// runs are not re-entrant.

#include <vector>

#include "codeeditor/ColourSpan.h"
#include "platform/mfc/CString.h"

using CFlatSpanList = std::vector<CColourSpan*>;

// Room the code parser reserves in a flat list.
constexpr size_t kFlatSpanReserve = 4096;

struct CColourRecorder {
    CFlatSpanList* pSpans = nullptr;
    const char* pTextStart = nullptr;
    int errorOffset = -1;
};

// Records [first, last) of the recorder's text with a code. A run that overlaps the last span of
// the same code extends it; one that only touches it is appended (the line cut merges those).
void AddColourSpan(CColourRecorder& recorder, const char* first, const char* last, int code);

// The spans of characters a..b (inclusive) of the flat list's text, relative to a: later spans
// win, equal neighbours merged, characters no span covers as runs of -1. Empty when b < a.
CLineSpans BuildLineSpans(const CFlatSpanList& spans, int a, int b);

// One entry per line of text (lines end at CR, the LF after it skipped; a text ending in a line
// break gets no entry for the empty line after it), appended to the table. Nothing for an empty
// flat list: the lines are then painted without colouring.
void CutIntoLines(const CString& text, const CFlatSpanList& spans, CLineSpanTable& table);

void DeleteSpans(CFlatSpanList& spans);
