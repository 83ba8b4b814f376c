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

namespace {

// Codes of characters a..b, later spans over earlier ones, -1 where none lies.
std::vector<int> PaintCodes(const CFlatSpanList& spans, int a, int b)
{
    std::vector<int> codes(static_cast<size_t>(b - a + 1), -1);
    for (const CColourSpan* pSpan : spans) {
        const int from = pSpan->start > a ? pSpan->start : a;
        const int to = pSpan->end < b ? pSpan->end : b;
        for (int i = from; i <= to; ++i)
            codes[static_cast<size_t>(i - a)] = pSpan->code;
    }
    return codes;
}

// Runs of equal codes among codes[first..last], relative to first.
CLineSpans Runs(const std::vector<int>& codes, int first, int last)
{
    CLineSpans line;
    int runStart = first;
    for (int i = first + 1; i <= last + 1; ++i) {
        if (i == last + 1 || codes[static_cast<size_t>(i)] != codes[static_cast<size_t>(runStart)]) {
            line.push_back(new CColourSpan(runStart - first, i - 1 - first, codes[static_cast<size_t>(runStart)]));
            runStart = i;
        }
    }
    return line;
}

}  // namespace

CLineSpans BuildLineSpans(const CFlatSpanList& spans, int a, int b)
{
    if (b < a)
        return CLineSpans();
    return Runs(PaintCodes(spans, a, b), 0, b - a);
}

void CutIntoLines(const CString& text, const CFlatSpanList& spans, CLineSpanTable& table)
{
    const int length = text.GetLength();
    if (spans.empty() || length == 0)
        return;
    // One painting of the whole text, then each line's runs: every line at once, as each line
    // on its own would give.
    const std::vector<int> codes = PaintCodes(spans, 0, length - 1);
    const char* p = text.GetString();
    int count = 0;
    for (int j = 0; j < length; ++j) {
        if (p[j] == '\r') {
            table.push_back(count > 0 ? Runs(codes, j - count, j - 1) : CLineSpans());
            count = 0;
            if (j + 1 < length && p[j + 1] == '\n')
                ++j;
        } else if (j == length - 1) {
            table.push_back(Runs(codes, j - count, j));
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
