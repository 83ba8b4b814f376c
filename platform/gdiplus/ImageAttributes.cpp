#include "platform/gdiplus/ImageAttributes.h"

#include <algorithm>
#include <cmath>

namespace Gdiplus {

Status ImageAttributes::SetStatus(Status status) const
{
    if (status != Ok)
        m_lastResult = status;
    return status;
}

Status ImageAttributes::GetLastStatus() const
{
    Status s = m_lastResult;
    m_lastResult = Ok;
    return s;
}

Status ImageAttributes::SetColorMatrix(const ColorMatrix* colorMatrix, ColorMatrixFlags mode, ColorAdjustType type)
{
    if (!colorMatrix || type < ColorAdjustTypeDefault || type >= ColorAdjustTypeCount)
        return SetStatus(InvalidParameter);
    if (mode != ColorMatrixFlagsDefault && mode != ColorMatrixFlagsSkipGrays)
        return SetStatus(mode == ColorMatrixFlagsAltGray ? NotImplemented : InvalidParameter);
    for (const auto& row : colorMatrix->m)
        for (REAL v : row)
            if (!std::isfinite(v))
                return SetStatus(InvalidParameter);
    // Pens, brushes and text are not recoloured here.
    if (type != ColorAdjustTypeDefault && type != ColorAdjustTypeBitmap)
        return Ok;
    m_matrix = *colorMatrix;
    m_bMatrix = true;
    m_bSkipGrays = mode == ColorMatrixFlagsSkipGrays;
    return Ok;
}

Status ImageAttributes::ClearColorMatrix(ColorAdjustType type)
{
    if (type < ColorAdjustTypeDefault || type >= ColorAdjustTypeCount)
        return SetStatus(InvalidParameter);
    if (type == ColorAdjustTypeDefault || type == ColorAdjustTypeBitmap)
        m_bMatrix = false;
    return Ok;
}

Status ImageAttributes::Reset(ColorAdjustType type)
{
    return ClearColorMatrix(type);
}

ARGB ImageAttributes::Apply(ARGB argb) const
{
    if (!m_bMatrix)
        return argb;
    const double in[4] = {((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          (argb >> 24) / 255.0};
    if (m_bSkipGrays && in[0] == in[1] && in[1] == in[2])
        return argb;
    BYTE out[4];
    for (int c = 0; c < 4; ++c) {
        double v = m_matrix.m[4][c];
        for (int k = 0; k < 4; ++k)
            v += in[k] * m_matrix.m[k][c];
        out[c] = static_cast<BYTE>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    }
    return Color::MakeARGB(out[3], out[0], out[1], out[2]);
}

} // namespace Gdiplus
