#pragma once
// A colour span: characters start..end (inclusive) of a line or of a whole text, painted in the
// colours of a code of the text's language (-1: the line's own colours). The editor keeps one span
// list per line. User-interface thread.

#include <vector>

struct CColourSpan {
    CColourSpan() = default;
    CColourSpan(int s, int e, int c) : start(s), end(e), code(c) {}
    int start = 0;
    int end = -1;
    int code = -1;
};

// Per line the spans in paint order; the records are owned by the table's holder.
using CLineSpans = std::vector<CColourSpan*>;
using CLineSpanTable = std::vector<CLineSpans>;

// Deletes every record of the table and empties it.
void FreeLineSpanTable(CLineSpanTable& table);
