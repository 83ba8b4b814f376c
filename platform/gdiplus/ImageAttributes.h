#pragma once
// How DrawImage recolours the pixels it draws: a 5 x 5 colour matrix over straight colours in 0..1,
// taken as a row [r g b a 1] times the matrix.

#include "platform/gdiplus/GdiplusTypes.h"

namespace Gdiplus {

struct ColorMatrix {
    REAL m[5][5];
};

enum ColorMatrixFlags {
    ColorMatrixFlagsDefault = 0,
    ColorMatrixFlagsSkipGrays = 1,
    ColorMatrixFlagsAltGray = 2,
};

enum ColorAdjustType {
    ColorAdjustTypeDefault = 0,
    ColorAdjustTypeBitmap = 1,
    ColorAdjustTypeBrush = 2,
    ColorAdjustTypePen = 3,
    ColorAdjustTypeText = 4,
    ColorAdjustTypeCount = 5,
    ColorAdjustTypeAny = 6,
};

class ImageAttributes {
public:
    ImageAttributes() = default;
    ImageAttributes* Clone() const { return new ImageAttributes(*this); }
    Status GetLastStatus() const;

    // Only the default and bitmap adjust types reach DrawImage; SkipGrays leaves pixels whose three
    // colour channels are equal as they are. AltGray gives NotImplemented.
    Status SetColorMatrix(const ColorMatrix* colorMatrix, ColorMatrixFlags mode = ColorMatrixFlagsDefault,
                          ColorAdjustType type = ColorAdjustTypeDefault);
    Status ClearColorMatrix(ColorAdjustType type = ColorAdjustTypeDefault);
    Status Reset(ColorAdjustType type = ColorAdjustTypeDefault);

    // For the drawing layer: the straight colour after the matrix; unchanged without one.
    ARGB Apply(ARGB argb) const;
    bool HasColorMatrix() const { return m_bMatrix; }

private:
    Status SetStatus(Status status) const;

    bool m_bMatrix = false;
    bool m_bSkipGrays = false;
    ColorMatrix m_matrix{};
    mutable Status m_lastResult = Ok;
};

} // namespace Gdiplus
