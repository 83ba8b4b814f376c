#include "core/StripedPen.h"

#include "platform/gdiplus/Graphics.h"

std::unique_ptr<Gdiplus::Pen> CreateStripedPen(const Gdiplus::Color& lines, const Gdiplus::Color& tile, float width,
                                               float tileScale)
{
    Gdiplus::Bitmap image(10, 10, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics graphics(&image);
        graphics.Clear(tile);
        Gdiplus::Pen pen(lines, 4.0f);
        graphics.DrawLine(&pen, -12.0f, -2.0f, 2.0f, 12.0f);
        graphics.DrawLine(&pen, -2.0f, -2.0f, 12.0f, 12.0f);
        graphics.DrawLine(&pen, 8.0f, -2.0f, 22.0f, 12.0f);
    }
    Gdiplus::TextureBrush brush(&image, Gdiplus::WrapModeTile);
    brush.ScaleTransform(tileScale, tileScale);
    return std::make_unique<Gdiplus::Pen>(&brush, width);
}
