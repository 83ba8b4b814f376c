#include "codeeditor/SpanRecorder.h"

void AddColourSpan(CColourRecorder& recorder, const char* first, const char* last, int code)
{
    const int s = static_cast<int>(first - recorder.pTextStart);
    const int e = static_cast<int>(last - recorder.pTextStart) - 1;
    CFlatSpanList& spans = *recorder.pSpans;
    if (!spans.empty() && spans.back()->code == code && spans.back()->end >= s) {
        spans.back()->end = e;
        return;
    }
    spans.push_back(new CColourSpan(s, e, code));
}

CLineSpans BuildLineSpans(const CFlatSpanList& spans, int a, int b)
{
    CLineSpans line;
    if (b < a)
        return line;
    std::vector<int> codes(static_cast<size_t>(b - a + 1), -1);
    for (const CColourSpan* pSpan : spans) {
        const int from = pSpan->start > a ? pSpan->start : a;
        const int to = pSpan->end < b ? pSpan->end : b;
        for (int i = from; i <= to; ++i)
            codes[static_cast<size_t>(i - a)] = pSpan->code;
    }
    int runStart = 0;
    const int n = static_cast<int>(codes.size());
    for (int i = 1; i <= n; ++i) {
        if (i == n || codes[static_cast<size_t>(i)] != codes[static_cast<size_t>(runStart)]) {
            line.push_back(new CColourSpan(runStart, i - 1, codes[static_cast<size_t>(runStart)]));
            runStart = i;
        }
    }
    return line;
}

void CutIntoLines(const CString& text, const CFlatSpanList& spans, CLineSpanTable& table)
{
    if (spans.empty())
        return;
    const char* p = text.GetString();
    const int length = text.GetLength();
    int count = 0;
    for (int j = 0; j < length; ++j) {
        if (p[j] == '\r') {
            table.push_back(BuildLineSpans(spans, j - count, j - 1));
            count = 0;
            if (j + 1 < length && p[j + 1] == '\n')
                ++j;
        } else if (j == length - 1) {
            table.push_back(BuildLineSpans(spans, j - count, j));
        } else {
            ++count;
        }
    }
}

void DeleteSpans(CFlatSpanList& spans)
{
    for (CColourSpan* pSpan : spans)
        delete pSpan;
    spans.clear();
}
