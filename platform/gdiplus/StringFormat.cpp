#include "platform/gdiplus/StringFormat.h"

#include <cmath>

namespace Gdiplus {

namespace {

constexpr INT kKnownFlags = StringFormatFlagsDirectionRightToLeft | StringFormatFlagsDirectionVertical |
                            StringFormatFlagsNoFitBlackBox | StringFormatFlagsDisplayFormatControl |
                            StringFormatFlagsNoFontFallback | StringFormatFlagsMeasureTrailingSpaces |
                            StringFormatFlagsNoWrap | StringFormatFlagsLineLimit | StringFormatFlagsNoClip;

bool ValidAlignment(StringAlignment align) { return align >= StringAlignmentNear && align <= StringAlignmentFar; }

} // namespace

StringFormat::StringFormat(INT formatFlags, LANGID language) : m_language(language)
{
    if (formatFlags & ~kKnownFlags)
        m_initStatus = SetStatus(InvalidParameter);
    else
        m_flags = formatFlags;
}

Status StringFormat::SetStatus(Status status) const
{
    if (status != Ok)
        m_lastResult = status;
    return status;
}

Status StringFormat::GetLastStatus() const
{
    Status s = m_lastResult;
    m_lastResult = Ok;
    return s;
}

Status StringFormat::SetFormatFlags(INT flags)
{
    if (flags & ~kKnownFlags)
        return SetStatus(InvalidParameter);
    m_flags = flags;
    return Ok;
}

Status StringFormat::SetAlignment(StringAlignment align)
{
    if (!ValidAlignment(align))
        return SetStatus(InvalidParameter);
    m_align = align;
    return Ok;
}

Status StringFormat::SetLineAlignment(StringAlignment align)
{
    if (!ValidAlignment(align))
        return SetStatus(InvalidParameter);
    m_lineAlign = align;
    return Ok;
}

Status StringFormat::SetTrimming(StringTrimming trimming)
{
    if (trimming < StringTrimmingNone || trimming > StringTrimmingEllipsisPath)
        return SetStatus(InvalidParameter);
    m_trimming = trimming;
    return Ok;
}

Status StringFormat::SetTabStops(REAL firstTabOffset, INT count, const REAL* tabStops)
{
    if (count < 0 || (count > 0 && !tabStops) || count > 1024 || !std::isfinite(firstTabOffset) || firstTabOffset < 0)
        return SetStatus(InvalidParameter);
    for (INT i = 0; i < count; ++i)
        if (!std::isfinite(tabStops[i]) || tabStops[i] < 0)
            return SetStatus(InvalidParameter);
    m_firstTabOffset = firstTabOffset;
    m_tabStops.assign(tabStops, tabStops + count);
    return Ok;
}

Status StringFormat::GetTabStops(INT count, REAL* firstTabOffset, REAL* tabStops) const
{
    if (!firstTabOffset || (count > 0 && !tabStops) || count < 0)
        return SetStatus(InvalidParameter);
    if (count < GetTabStopCount())
        return SetStatus(InsufficientBuffer);
    *firstTabOffset = m_firstTabOffset;
    for (size_t i = 0; i < m_tabStops.size(); ++i)
        tabStops[i] = m_tabStops[i];
    return Ok;
}

} // namespace Gdiplus
