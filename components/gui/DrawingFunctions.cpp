#include "components/gui/DrawingFunctions.h"

#include <algorithm>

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
