#pragma once
// The striped pen of the error, superseded and purgeable outlines.

#include <memory>

#include "platform/gdiplus/Pens.h"

// A pen of the width whose fill is a 10 x 10 pixel tile of the tile colour crossed by three 4-pixel
// diagonal lines of the line colour, tiled from the world origin and scaled by tileScale.
std::unique_ptr<Gdiplus::Pen> CreateStripedPen(const Gdiplus::Color& lines, const Gdiplus::Color& tile, float width,
                                               float tileScale);
