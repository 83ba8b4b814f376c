#include "platform/gdiplus/Polylines.h"

#include <cmath>

namespace Gdiplus {

// Squares of float coordinates stay far inside double's range, so hypot's care is not needed.
double Distance(const PointF& a, const PointF& b)
{
    const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
    return std::sqrt(dx * dx + dy * dy);
}

std::vector<PointF> CutBack(const std::vector<PointF>& p, double head, double tail)
{
    double total = 0;
    for (size_t i = 1; i < p.size(); ++i)
        total += Distance(p[i - 1], p[i]);
    if (head + tail >= total)
        return {};
    std::vector<PointF> out;
    double at = 0;
    const double from = head, to = total - tail;
    for (size_t i = 1; i < p.size(); ++i) {
        const double len = Distance(p[i - 1], p[i]), a = at, b = at + len;
        at = b;
        if (b <= from || a >= to || len == 0)
            continue;
        auto point = [&](double d) {
            const double t = (d - a) / len;
            return PointF(REAL(p[i - 1].X + t * (p[i].X - p[i - 1].X)), REAL(p[i - 1].Y + t * (p[i].Y - p[i - 1].Y)));
        };
        if (out.empty())
            out.push_back(a < from ? point(from) : p[i - 1]);
        out.push_back(b > to ? point(to) : p[i]);
    }
    return out;
}

std::vector<std::vector<PointF>> DashPieces(const std::vector<PointF>& p, const std::vector<double>& lengths,
                                            double offset)
{
    std::vector<std::vector<PointF>> pieces;
    double period = 0;
    for (double l : lengths)
        period += l;
    if (period <= 0)
        return {p};
    size_t k = 0;
    double left = std::fmod(offset, period);
    if (left < 0)
        left += period;
    while (left >= lengths[k]) {
        left -= lengths[k];
        k = (k + 1) % lengths.size();
    }
    left = lengths[k] - left;   // what remains of the current dash or gap
    bool on = k % 2 == 0;
    // Most dashes hold a few points: room for them up front spares regrowing each one.
    auto start = [&pieces](const PointF& at) {
        pieces.emplace_back();
        pieces.back().reserve(4);
        pieces.back().push_back(at);
    };
    if (on)
        start(p[0]);
    for (size_t i = 1; i < p.size(); ++i) {
        PointF a = p[i - 1];
        double len = Distance(a, p[i]);
        while (len > left) {
            const double t = left / len;
            const PointF cut(REAL(a.X + t * (p[i].X - a.X)), REAL(a.Y + t * (p[i].Y - a.Y)));
            if (on)
                pieces.back().push_back(cut);
            else
                start(cut);
            on = !on;
            len -= left;
            a = cut;
            k = (k + 1) % lengths.size();
            left = lengths[k];
        }
        left -= len;
        if (on)
            pieces.back().push_back(p[i]);
    }
    return pieces;
}

} // namespace Gdiplus
