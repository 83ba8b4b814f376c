#pragma once
// Length-based cuts of polylines, shared by stroking and widening: the dashes of a line and a
// line shortened at its ends.
#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"

namespace Gdiplus {

double Distance(const PointF& a, const PointF& b);
// The polyline without its first `head` and last `tail` units of length; empty when nothing is left.
std::vector<PointF> CutBack(const std::vector<PointF>& p, double head, double tail);
// The dashes of a polyline: lengths alternate dash and gap, starting offset into the pattern.
std::vector<std::vector<PointF>> DashPieces(const std::vector<PointF>& p, const std::vector<double>& lengths,
                                            double offset);

} // namespace Gdiplus
