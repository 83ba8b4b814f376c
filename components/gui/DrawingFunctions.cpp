#include "components/gui/DrawingFunctions.h"

#include <algorithm>
#include <cstdint>

#include "platform/gdiplus/ImageAttributes.h"
#include "platform/win32/Resources.h"

namespace {

constexpr float kEmptySide = 1.1920929e-7f;   // 2^-23

// Near-aligned format with the alignments and the tab stops every 4 font sizes.
void PrepareFormat(Gdiplus::StringFormat& format, const Gdiplus::Font* pFont, int alignment, int lineAlignment)
{
    format.SetAlignment(static_cast<Gdiplus::StringAlignment>(alignment));
    format.SetLineAlignment(static_cast<Gdiplus::StringAlignment>(lineAlignment));
    SetTabStopsFromFont(&format, pFont, 4);
}

Gdiplus::GraphicsPath RoundRectPath(const Gdiplus::RectF& rect, float c1, float c2, float c3, float c4)
{
    Gdiplus::GraphicsPath path(Gdiplus::FillModeAlternate);
    AddRoundRectToPath(&path, rect, c1, c2, c3, c4);
    return path;
}

} // namespace

void AddRoundRectToPath(Gdiplus::GraphicsPath* pPath, const Gdiplus::RectF& rect, float c1, float c2, float c3,
                        float c4)
{
    if (!pPath)
        return;
    if (c2 < 0)
        c2 = c1;
    if (c3 < 0)
        c3 = c2;
    if (c4 < 0)
        c4 = c3;
    const float side = std::min(rect.Width, rect.Height);
    auto limit = [side](float c) { return std::max(0.0f, std::min(c, side)); };
    const float d1 = limit(c1), d2 = limit(c2), d3 = limit(c3), d4 = limit(c4);
    const float x = rect.X, y = rect.Y, r = rect.X + rect.Width, b = rect.Y + rect.Height;

    pPath->StartFigure();
    if (d1 > 1)
        pPath->AddArc(x, y, d1, d1, 180, 90);
    else
        pPath->AddLine(x, b - d4, x, y);
    if (d2 > 1)
        pPath->AddArc(r - d2, y, d2, d2, 270, 90);
    else
        pPath->AddLine(x + d1, y, r, y);
    if (d3 > 1)
        pPath->AddArc(r - d3, b - d3, d3, d3, 0, 90);
    else
        pPath->AddLine(r, y + d2, r, b);
    if (d4 > 1)
        pPath->AddArc(x, b - d4, d4, d4, 90, 90);
    else
        pPath->AddLine(r - d3, b, x, b);
    pPath->CloseFigure();
}

void DrawRoundRect(Gdiplus::Graphics* pGraphics, const Gdiplus::Pen* pPen, const Gdiplus::RectF& rect, float c1,
                   float c2, float c3, float c4)
{
    if (!pGraphics || !pPen)
        return;
    const Gdiplus::GraphicsPath path = RoundRectPath(rect, c1, c2, c3, c4);
    pGraphics->DrawPath(pPen, &path);
}

void FillRoundRect(Gdiplus::Graphics* pGraphics, const Gdiplus::Brush* pBrush, const Gdiplus::RectF& rect, float c1,
                   float c2, float c3, float c4)
{
    if (!pGraphics || !pBrush)
        return;
    const Gdiplus::GraphicsPath path = RoundRectPath(rect, c1, c2, c3, c4);
    pGraphics->FillPath(pBrush, &path);
}

void DrawRoundRect(Gdiplus::Graphics* pGraphics, const Gdiplus::Pen* pPen, const Gdiplus::RectF& rect, float c)
{
    DrawRoundRect(pGraphics, pPen, rect, c, c, c, 0);
}

void FillRoundRect(Gdiplus::Graphics* pGraphics, const Gdiplus::Brush* pBrush, const Gdiplus::RectF& rect, float c)
{
    FillRoundRect(pGraphics, pBrush, rect, c, c, c, 0);
}

void ClearRect(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& rect)
{
    if (!pGraphics)
        return;
    const Gdiplus::CompositingMode saved = pGraphics->GetCompositingMode();
    pGraphics->SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    Gdiplus::SolidBrush brush{Gdiplus::Color(0x00FFFFFF)};
    pGraphics->FillRectangle(&brush, rect);
    pGraphics->SetCompositingMode(saved);
}

void DrawStringAt(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, const CString& text,
                  const Gdiplus::Font* pFont, const Gdiplus::Color& colour, int alignment, int lineAlignment)
{
    if (!pGraphics || !pFont)
        return;
    Gdiplus::StringFormat format(0, 0);
    PrepareFormat(format, pFont, alignment, lineAlignment);
    Gdiplus::SolidBrush brush(colour);
    const CStringW wide = text.ToWide();
    pGraphics->DrawString(wide.GetString(), wide.GetLength(), pFont, origin, &format, &brush);
}

void DrawStringInRect(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& rect, const CString& text,
                      const Gdiplus::Font* pFont, const Gdiplus::Color& colour, int alignment, int lineAlignment,
                      bool bWordWrap)
{
    // The negated tests also refuse NaN sides.
    if (!pGraphics || !pFont || text.IsEmpty() || !(rect.Width > kEmptySide) || !(rect.Height > kEmptySide))
        return;
    Gdiplus::StringFormat format(bWordWrap ? 0 : Gdiplus::StringFormatFlagsNoWrap, 0);
    PrepareFormat(format, pFont, alignment, lineAlignment);
    Gdiplus::SolidBrush brush(colour);
    const CStringW wide = text.ToWide();
    pGraphics->DrawString(wide.GetString(), wide.GetLength(), pFont, rect, &format, &brush);
}

Gdiplus::RectF MeasureStringBounds(Gdiplus::Graphics* pGraphics, const CString& text, const Gdiplus::Font* pFont,
                                   float layoutWidth)
{
    Gdiplus::RectF bounds(0, 0, 0, 0);
    if (!pGraphics)
        return bounds;
    const CStringW wide = text.ToWide();
    const Gdiplus::RectF layout(0, 0, layoutWidth, 1000000);
    if (pGraphics->MeasureString(wide.GetString(), wide.GetLength(), pFont, layout, &bounds) != Gdiplus::Ok)
        return Gdiplus::RectF(0, 0, 0, 0);
    return bounds;
}

void SetTabStopsFromFont(Gdiplus::StringFormat* pFormat, const Gdiplus::Font* pFont, int n)
{
    if (!pFormat || !pFont)
        return;
    const Gdiplus::REAL stop = pFont->GetSize() * static_cast<Gdiplus::REAL>(n);
    pFormat->SetTabStops(0, 1, &stop);
}

// ---- arrows -------------------------------------------------------------------------------------

void AddArrowToPath(Gdiplus::GraphicsPath* pPath, const Gdiplus::RectF& rect, int direction, float headFraction,
                    float shaftFraction)
{
    if (!pPath || direction < kArrowLeft || direction > kArrowRight)
        return;
    const float w = rect.Width, h = rect.Height;
    const float f = headFraction, s = shaftFraction;
    Gdiplus::PointF points[7];
    if (direction == kArrowLeft || direction == kArrowRight) {
        const float neck = (1 - f) * w;
        const Gdiplus::PointF right[7] = {{0, (1 - s) * h / 2}, {neck, (1 - s) * h / 2}, {neck, 0}, {w, h / 2},
                                          {neck, h},          {neck, (1 + s) * h / 2}, {0, (1 + s) * h / 2}};
        std::copy(right, right + 7, points);
    } else {
        const float neck = (1 - f) * h;
        const Gdiplus::PointF down[7] = {{(1 - s) * w / 2, 0}, {(1 - s) * w / 2, neck}, {0, neck}, {w / 2, h},
                                         {w, neck},          {(1 + s) * w / 2, neck}, {(1 + s) * w / 2, 0}};
        std::copy(down, down + 7, points);
    }
    const bool bTurned = direction == kArrowLeft || direction == kArrowUp;
    for (Gdiplus::PointF& p : points) {
        if (bTurned)
            p = Gdiplus::PointF(w - p.X, h - p.Y);
        p = Gdiplus::PointF(rect.X + p.X, rect.Y + p.Y);
    }
    pPath->StartFigure();
    pPath->AddLines(points, 7);
    pPath->CloseFigure();
}

void FillArrow(Gdiplus::Graphics* pGraphics, const Gdiplus::Brush* pBrush, const Gdiplus::RectF& rect, int direction,
               float headFraction, float shaftFraction)
{
    if (!pGraphics || !pBrush)
        return;
    Gdiplus::GraphicsPath path;
    AddArrowToPath(&path, rect, direction, headFraction, shaftFraction);
    pGraphics->FillPath(pBrush, &path);
}

// ---- faded bitmaps ------------------------------------------------------------------------------

void DrawBitmapFaded(Gdiplus::Graphics* pGraphics, Gdiplus::Bitmap* pBitmap, float x, float y, float opacity,
                     float grey)
{
    if (!pGraphics || !pBitmap || !(opacity > 0))
        return;
    const float width = static_cast<float>(pBitmap->GetWidth());
    const float height = static_cast<float>(pBitmap->GetHeight());
    if (opacity >= 1 && !(grey > 0)) {
        pGraphics->DrawImage(pBitmap, x, y, width, height);
        return;
    }
    const float a = std::min(opacity, 1.0f);
    const float g = std::clamp(grey, 0.0f, 1.0f);
    const float k = 1 / (2 * g + 1);
    // Rows are the input channels: each colour keeps k of itself and takes k * g of the other two.
    Gdiplus::ColorMatrix matrix{};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            matrix.m[row][column] = row == column ? k : k * g;
    matrix.m[3][3] = a;
    matrix.m[4][4] = 1;
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorMatrix(&matrix, Gdiplus::ColorMatrixFlagsDefault, Gdiplus::ColorAdjustTypeBitmap);
    pGraphics->DrawImage(pBitmap, Gdiplus::RectF(x, y, width, height), 0, 0, width, height, Gdiplus::UnitPixel,
                         &attributes);
}

// ---- texts with a font made for the call ---------------------------------------------------------

void DrawStringAtFontNameW(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, const CString& text,
                           const WCHAR* pszFamily, float emSize, int style, const Gdiplus::Color& colour,
                           int alignment, int lineAlignment)
{
    if (!pGraphics || !pszFamily)
        return;
    const Gdiplus::FontFamily family(pszFamily);
    if (!family.IsAvailable())
        return;
    const Gdiplus::Font font(&family, emSize, style, Gdiplus::UnitPixel);
    DrawStringAt(pGraphics, origin, text, &font, colour, alignment, lineAlignment);
}

void DrawStringAtFontName(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, const CString& text,
                          const char* pszFamily, float emSize, int style, const Gdiplus::Color& colour, int alignment,
                          int lineAlignment)
{
    const auto value = reinterpret_cast<uintptr_t>(pszFamily);
    const CString name = value < 0x10000 ? LoadResString(static_cast<UINT>(value)) : CString(pszFamily);
    DrawStringAtFontNameW(pGraphics, origin, text, name.ToWide(), emSize, style, colour, alignment, lineAlignment);
}

Gdiplus::RectF MeasureStringWithFamily(Gdiplus::Graphics* pGraphics, const CString& text,
                                       const Gdiplus::FontFamily* pFamily, float emSize, int style, float layoutWidth)
{
    if (!pFamily)
        return Gdiplus::RectF();
    const Gdiplus::Font font(pFamily, emSize, style, Gdiplus::UnitPixel);
    return MeasureStringBounds(pGraphics, text, &font, layoutWidth);
}

Gdiplus::RectF MeasureStringWithFontName(Gdiplus::Graphics* pGraphics, const CString& text, const WCHAR* pszFamily,
                                         float emSize, int style, float layoutWidth)
{
    if (!pszFamily)
        return Gdiplus::RectF();
    const Gdiplus::FontFamily family(pszFamily);
    return MeasureStringWithFamily(pGraphics, text, &family, emSize, style, layoutWidth);
}
