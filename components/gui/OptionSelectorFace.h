#pragma once
// The face of option selectors in the schematic: one row per option, the selected row or rows
// marked, the empty-list text when there are none; colours from the schematic style. The rows are
// laid out by CInstOptionSelector::GetOptionRect, which its clicks use too. User-interface thread.

#include "platform/gdiplus/GdiplusTypes.h"

class CInstOptionSelector;

namespace Gdiplus {
class Graphics;
}

// position: the component's origin in pixels; scale: pixels per grid unit.
void DrawOptionSelectorFace(CInstOptionSelector* pSelector, Gdiplus::Graphics* pGraphics,
                            const Gdiplus::PointF& position, float scale);
// Installs the face drawer in the engine's component seam.
void InstallOptionSelectorFace();
