#include "platform/win32/CursorPicture.h"

#include <algorithm>
#include <cmath>

#include "plugin/Cursors.h"

namespace {

constexpr int N = SCursorPicture::kSide;

// A small canvas: shapes are inked black, then every clear pixel next to ink turns white.
class CCanvas {
public:
    explicit CCanvas(SCursorPicture& p) : m_p(p) { m_p.pixels.assign(N * N, SCursorPicture::Clear); }

    void Dot(int x, int y)
    {
        if (x >= 0 && y >= 0 && x < N && y < N)
            m_p.pixels[static_cast<size_t>(y) * N + x] = SCursorPicture::Black;
    }
    void Box(int l, int t, int r, int b)   // inclusive
    {
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x)
                Dot(x, y);
    }
    void Line(int x0, int y0, int x1, int y1)
    {
        const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= n; ++i)
            Dot(x0 + (n ? (x1 - x0) * i / n : 0), y0 + (n ? (y1 - y0) * i / n : 0));
    }
    // Filled polygon by pixel centres (even-odd).
    void Polygon(std::initializer_list<std::pair<double, double>> pts)
    {
        std::vector<std::pair<double, double>> v(pts);
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                bool in = false;
                for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
                    const auto [xi, yi] = v[i];
                    const auto [xj, yj] = v[j];
                    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                        in = !in;
                }
                if (in)
                    Dot(x, y);
            }
    }
    void Ring(double cx, double cy, double r0, double r1)
    {
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (d >= r0 && d <= r1)
                    Dot(x, y);
            }
    }
    void Rim()
    {
        std::vector<BYTE>& px = m_p.pixels;
        std::vector<BYTE> out = px;
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                if (px[static_cast<size_t>(y) * N + x] != SCursorPicture::Clear)
                    continue;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int xx = x + dx, yy = y + dy;
                        if (xx >= 0 && yy >= 0 && xx < N && yy < N &&
                            px[static_cast<size_t>(yy) * N + xx] == SCursorPicture::Black)
                            out[static_cast<size_t>(y) * N + x] = SCursorPicture::White;
                    }
            }
        px = out;
    }
    void Hot(int x, int y)
    {
        m_p.hotX = x;
        m_p.hotY = y;
    }

private:
    SCursorPicture& m_p;
};

void Arrow(CCanvas& c, double scale)
{
    auto s = [&](double v) { return 1 + v * scale; };
    c.Polygon({{s(0), s(0)}, {s(0), s(16)}, {s(4), s(12.5)}, {s(7), s(19)}, {s(9.5), s(18)}, {s(6.5), s(11.5)}, {s(11.5), s(11.5)}});
    c.Hot(1, 1);
}

void DoubleArrow(CCanvas& c, int x0, int y0, int x1, int y1)
{
    c.Line(x0, y0, x1, y1);
    c.Line(x0 + (x0 < x1 ? 1 : x0 > x1 ? -1 : 0), y0 + (y0 < y1 ? 1 : y0 > y1 ? -1 : 0),
           x1 - (x0 < x1 ? 1 : x0 > x1 ? -1 : 0), y1 - (y0 < y1 ? 1 : y0 > y1 ? -1 : 0));
    const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    const double ux = dx / len, uy = dy / len, nx = -uy, ny = ux;
    for (int end = 0; end < 2; ++end) {
        const double tx = end ? x1 + 0.5 : x0 + 0.5, ty = end ? y1 + 0.5 : y0 + 0.5;
        const double dir = end ? -1 : 1;
        c.Polygon({{tx - ux * 0.5 * dir, ty - uy * 0.5 * dir},
                   {tx + ux * 6 * dir + nx * 5, ty + uy * 6 * dir + ny * 5},
                   {tx + ux * 6 * dir - nx * 5, ty + uy * 6 * dir - ny * 5}});
    }
}

void Hand(CCanvas& c, bool bOpen, bool bPointing)
{
    c.Box(7, 15, 21, 26);   // palm
    if (bPointing) {
        c.Box(9, 3, 11, 15);   // the index finger, its tip at the hot spot
        c.Box(13, 10, 15, 15);
        c.Box(17, 11, 19, 15);
        c.Box(21, 13, 22, 18);
        c.Hot(10, 4);
        return;
    }
    const int top = bOpen ? 5 : 11;
    for (int f = 0; f < 4; ++f)
        c.Box(8 + f * 4, top + (f == 0 || f == 3 ? 2 : 0), 10 + f * 4, 15);
    if (bOpen)
        c.Polygon({{7.0, 20.0}, {2.0, 13.0}, {4.0, 11.5}, {9.0, 17.0}});   // thumb
    else
        c.Box(4, 17, 7, 20);
    c.Hot(14, 15);
}

void Draw(ECursorShape shape, CCanvas& c)
{
    using E = ECursorShape;
    switch (shape) {
    case E::Hidden:
    case E::None:
        c.Hot(0, 0);
        return;
    case E::IBeam:
        c.Box(15, 6, 15, 25);
        c.Box(12, 5, 14, 5);
        c.Box(16, 5, 18, 5);
        c.Box(12, 26, 14, 26);
        c.Box(16, 26, 18, 26);
        c.Hot(15, 15);
        return;
    case E::Cross:
    case E::Crosshair:
        c.Box(15, 4, 15, 13);
        c.Box(15, 17, 15, 26);
        c.Box(4, 15, 13, 15);
        c.Box(17, 15, 26, 15);
        c.Hot(15, 15);
        return;
    case E::No:
    case E::Deny:
        c.Ring(15.5, 15.5, 8, 11);
        for (int i = -1; i <= 1; ++i)
            c.Line(8 + i, 8, 23 + i, 23);
        c.Hot(15, 15);
        return;
    case E::Wait:
    case E::AppStarting:
        c.Box(9, 4, 22, 5);
        c.Box(9, 26, 22, 27);
        c.Polygon({{10.0, 6.0}, {22.0, 6.0}, {16.0, 16.0}});
        c.Polygon({{16.0, 16.0}, {22.0, 26.0}, {10.0, 26.0}});
        c.Hot(15, 15);
        return;
    case E::Hand:
    case E::HandPointer:
        Hand(c, true, true);
        return;
    case E::HandOpen:
        Hand(c, true, false);
        return;
    case E::HandClosed:
        Hand(c, false, false);
        return;
    case E::SizeWE:
        DoubleArrow(c, 4, 15, 27, 15);
        c.Hot(15, 15);
        return;
    case E::SizeNS:
        DoubleArrow(c, 15, 4, 15, 27);
        c.Hot(15, 15);
        return;
    case E::SizeNWSE:
        DoubleArrow(c, 6, 6, 25, 25);
        c.Hot(15, 15);
        return;
    case E::SizeNESW:
        DoubleArrow(c, 25, 6, 6, 25);
        c.Hot(15, 15);
        return;
    case E::SizeAll:
    case E::Move:
    case E::PanelMove:
        DoubleArrow(c, 4, 15, 27, 15);
        DoubleArrow(c, 15, 4, 15, 27);
        c.Hot(15, 15);
        return;
    case E::SplitWE:
        c.Box(14, 4, 14, 27);
        c.Box(17, 4, 17, 27);
        c.Polygon({{3.0, 16.0}, {10.0, 10.0}, {10.0, 22.0}});
        c.Polygon({{29.0, 16.0}, {22.0, 10.0}, {22.0, 22.0}});
        c.Box(10, 15, 13, 16);
        c.Box(18, 15, 21, 16);
        c.Hot(15, 15);
        return;
    case E::SplitNS:
        c.Box(4, 14, 27, 14);
        c.Box(4, 17, 27, 17);
        c.Polygon({{16.0, 3.0}, {10.0, 10.0}, {22.0, 10.0}});
        c.Polygon({{16.0, 29.0}, {10.0, 22.0}, {22.0, 22.0}});
        c.Box(15, 10, 16, 13);
        c.Box(15, 18, 16, 21);
        c.Hot(15, 15);
        return;
    case E::UpArrow:
        c.Polygon({{16.0, 2.0}, {8.0, 12.0}, {24.0, 12.0}});
        c.Box(13, 12, 18, 28);
        c.Hot(15, 2);
        return;
    case E::SmallPointer:
        Arrow(c, 0.65);
        return;
    case E::PointerAdd:
        Arrow(c, 1.0);
        c.Box(18, 23, 28, 24);
        c.Box(22, 19, 23, 28);
        return;
    case E::PointerDel:
        Arrow(c, 1.0);
        c.Box(18, 23, 28, 24);
        return;
    case E::Help:
        Arrow(c, 1.0);
        c.Ring(23.5, 20.5, 3, 4.5);
        c.Box(22, 26, 24, 28);
        return;
    case E::LinkBend:
    case E::LinkBends:
    case E::BendPoint:
        Arrow(c, 1.0);
        c.Box(18, 20, 24, 26);
        return;
    case E::Connector:
    case E::ConnectorRing:
        Arrow(c, 1.0);
        c.Ring(23.5, 23.5, 3, 5);
        return;
    default:   // the pointer family
        Arrow(c, 1.0);
        return;
    }
}

}  // namespace

bool SCursorPicture::IsEmpty() const
{
    return std::all_of(pixels.begin(), pixels.end(), [](BYTE b) { return b == Clear; });
}

bool GetCursorPicture(HCURSOR hCursor, SCursorPicture& picture)
{
    const ECursorShape shape = CursorShapeOf(hCursor);
    if (shape == ECursorShape::None)
        return false;
    CCanvas canvas(picture);
    Draw(shape, canvas);
    canvas.Rim();
    return true;
}
