#pragma once
// Spans written as text for the colouring tables: each span as its code and the characters it
// covers, in recording order, e.g. 5"mov" 32"eax".

#include <gtest/gtest.h>

#include <string>

#include "codeeditor/SpanRecorder.h"

inline std::string DescribeSpans(const std::string& text, const CFlatSpanList& spans)
{
    std::string out;
    for (const CColourSpan* pSpan : spans) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(pSpan->code) + '"' +
               text.substr(static_cast<size_t>(pSpan->start), static_cast<size_t>(pSpan->end - pSpan->start + 1)) + '"';
    }
    return out;
}

struct SColouring {
    int result;
    std::string spans;
};

template <class FormatFn>
SColouring Colour(FormatFn format, const std::string& text)
{
    CFlatSpanList spans;
    const int result = format(CString(text.c_str()), spans);
    SColouring colouring{result, DescribeSpans(text, spans)};
    DeleteSpans(spans);
    return colouring;
}

// A text, the error offset and the spans its colouring gives.
struct SColouringCase {
    const char* pszText;
    int result;
    const char* pszSpans;
};

template <class FormatFn, size_t N>
void ExpectColourings(FormatFn format, const SColouringCase (&cases)[N])
{
    for (const SColouringCase& c : cases) {
        SColouring colouring = Colour(format, c.pszText);
        EXPECT_EQ(colouring.result, c.result) << c.pszText;
        EXPECT_EQ(colouring.spans, c.pszSpans) << c.pszText;
    }
}
