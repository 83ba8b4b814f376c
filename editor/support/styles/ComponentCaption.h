#pragma once
// A component's caption (its label) as a rounded badge in the schematic, in the caption styles.

#include "platform/gdiplus/Graphics.h"
#include "platform/mfc/CString.h"

// The badge for the label rectangle whose top-left corner is `position` and whose width is `width`
// (schematic units), at the zoom. A caption wider than the rectangle overhangs both of its sides
// by the same amount. An empty caption, or no graphics, changes nothing at all.
void DrawComponentCaption(Gdiplus::Graphics* pGraphics, const CString& caption, const Gdiplus::PointF& position,
                          float width, float zoom);
