// Recording spans into a flat list and cutting it into one run list per line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codeeditor/SpanRecorder.h"

namespace {

struct SSpan {
    int start, end, code;
};

std::string Describe(const std::vector<CColourSpan*>& spans)
{
    std::string out;
    for (const CColourSpan* p : spans)
        out += "(" + std::to_string(p->start) + "," + std::to_string(p->end) + "," + std::to_string(p->code) + ")";
    return out;
}

// Records the spans over a text of 40 characters the way a formatter's actions would.
CFlatSpanList Record(const std::vector<SSpan>& spans)
{
    static const char kText[41] = "0123456789012345678901234567890123456789";
    CFlatSpanList list;
    CColourRecorder recorder{&list, kText, -1};
    for (const SSpan& s : spans)
        AddColourSpan(recorder, kText + s.start, kText + s.end + 1, s.code);
    return list;
}

TEST(SpanRecorder, MergesOverlapsOfOneCodeAndCutsLinesIntoRuns)
{
    struct {
        std::vector<SSpan> recorded;
        const char* pszFlat;
        int lineEnd;   // the line is 0..lineEnd
        const char* pszLine;
    } cases[] = {
        {{{5, 9, 3}, {7, 12, 3}}, "(5,12,3)", 14, "(0,4,-1)(5,12,3)(13,14,-1)"},
        {{{5, 9, 3}, {10, 12, 3}}, "(5,9,3)(10,12,3)", 12, "(0,4,-1)(5,12,3)"},
        {{{0, 20, 4}, {3, 5, 6}}, "(0,20,4)(3,5,6)", 20, "(0,2,4)(3,5,6)(6,20,4)"},
        {{{0, 3, 2}, {2, 6, 5}}, "(0,3,2)(2,6,5)", 6, "(0,1,2)(2,6,5)"},
        // A span of the line before reaches into this one only where it overlaps.
        {{{0, 30, 1}}, "(0,30,1)", 9, "(0,9,1)"},
    };
    for (const auto& c : cases) {
        CFlatSpanList flat = Record(c.recorded);
        EXPECT_EQ(Describe(flat), c.pszFlat);
        CLineSpans line = BuildLineSpans(flat, 0, c.lineEnd);
        EXPECT_EQ(Describe(line), c.pszLine);
        DeleteSpans(line);
        DeleteSpans(flat);
    }
}

TEST(SpanRecorder, LineSpansAreRelativeToTheLineAndEmptyForAnEmptyLine)
{
    CFlatSpanList flat = Record({{12, 14, 7}});
    CLineSpans line = BuildLineSpans(flat, 10, 16);
    EXPECT_EQ(Describe(line), "(0,1,-1)(2,4,7)(5,6,-1)");
    DeleteSpans(line);
    EXPECT_TRUE(BuildLineSpans(flat, 10, 9).empty());
    DeleteSpans(flat);
}

TEST(SpanRecorder, CutsTheTextAtLineBreaks)
{
    struct {
        const char* pszText;
        std::vector<SSpan> recorded;
        std::vector<const char*> lines;
    } cases[] = {
        {"x\r\nx", {{0, 0, 1}}, {"(0,0,1)", "(0,0,-1)"}},
        {"x\r\n", {{0, 0, 1}}, {"(0,0,1)"}},
        {"ab\r\n\r\ncd", {{1, 7, 2}}, {"(0,0,-1)(1,1,2)", "", "(0,1,2)"}},
        {"abc", {}, {}},
    };
    for (const auto& c : cases) {
        CFlatSpanList flat = Record(c.recorded);
        CLineSpanTable table;
        CutIntoLines(c.pszText, flat, table);
        ASSERT_EQ(table.size(), c.lines.size()) << c.pszText;
        for (size_t i = 0; i < table.size(); ++i) {
            EXPECT_EQ(Describe(table[i]), c.lines[i]) << c.pszText << " line " << i;
            DeleteSpans(table[i]);
        }
        DeleteSpans(flat);
    }
}

}  // namespace
