#pragma once
// How text is laid out in its rectangle or at its point: alignment along and across the lines,
// direction, wrapping, clipping, trimming and tab stops. The numbers are the system's own.

#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"

namespace Gdiplus {

using LANGID = WORD;

enum StringAlignment {
    StringAlignmentNear = 0,
    StringAlignmentCenter = 1,
    StringAlignmentFar = 2,
};

// Whether a number names an alignment: checked before a number from a record or a text becomes one.
inline bool IsStringAlignment(int value) { return value >= StringAlignmentNear && value <= StringAlignmentFar; }

enum StringFormatFlags {
    StringFormatFlagsDirectionRightToLeft = 0x0001,
    StringFormatFlagsDirectionVertical = 0x0002,
    StringFormatFlagsNoFitBlackBox = 0x0004,
    StringFormatFlagsDisplayFormatControl = 0x0020,
    StringFormatFlagsNoFontFallback = 0x0400,
    StringFormatFlagsMeasureTrailingSpaces = 0x0800,
    StringFormatFlagsNoWrap = 0x1000,
    StringFormatFlagsLineLimit = 0x2000,
    StringFormatFlagsNoClip = 0x4000,
};

enum StringTrimming {
    StringTrimmingNone = 0,
    StringTrimmingCharacter = 1,
    StringTrimmingWord = 2,
    StringTrimmingEllipsisCharacter = 3,
    StringTrimmingEllipsisWord = 4,
    StringTrimmingEllipsisPath = 5,
};

class StringFormat {
public:
    // The language picks fonts and language forms of glyphs; 0 is the user's own. Flags outside
    // the known ones fail the format.
    explicit StringFormat(INT formatFlags = 0, LANGID language = 0);
    StringFormat* Clone() const { return new StringFormat(*this); }
    Status GetLastStatus() const;

    Status SetFormatFlags(INT flags);
    INT GetFormatFlags() const { return m_flags; }
    Status SetAlignment(StringAlignment align);
    StringAlignment GetAlignment() const { return m_align; }
    Status SetLineAlignment(StringAlignment align);
    StringAlignment GetLineAlignment() const { return m_lineAlign; }
    Status SetTrimming(StringTrimming trimming);
    StringTrimming GetTrimming() const { return m_trimming; }
    // Stops as distances from the one before (the first from firstTabOffset after the line's start);
    // the last distance repeats.
    Status SetTabStops(REAL firstTabOffset, INT count, const REAL* tabStops);
    INT GetTabStopCount() const { return static_cast<INT>(m_tabStops.size()); }
    Status GetTabStops(INT count, REAL* firstTabOffset, REAL* tabStops) const;

    LANGID GetLanguage() const { return m_language; }
    Status GetInitStatus() const { return m_initStatus; }

private:
    Status SetStatus(Status status) const;

    INT m_flags = 0;
    LANGID m_language = 0;
    StringAlignment m_align = StringAlignmentNear;
    StringAlignment m_lineAlign = StringAlignmentNear;
    StringTrimming m_trimming = StringTrimmingCharacter;
    REAL m_firstTabOffset = 0;
    std::vector<REAL> m_tabStops;
    Status m_initStatus = Ok;
    mutable Status m_lastResult = Ok;
};

} // namespace Gdiplus
