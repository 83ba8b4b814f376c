#include "platform/gdiplus/CoverageRaster.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <emmintrin.h>

namespace Gdiplus {

namespace {

constexpr int kBlock = 8;   // cells per touched bit

// The colour over d at coverage a, rounded as cairo's own compositing rounds (the colour scaled by
// the coverage, plus d scaled by what is left, each rounded): a shape drawn here matches the same
// shape drawn into a picture that cairo then puts down.
inline uint32_t Mul255(uint32_t x, uint32_t a)
{
    const uint32_t t = x * a + 128;
    return (t + (t >> 8)) >> 8;
}

inline uint32_t Blend(uint32_t d, uint32_t colour, uint32_t a)
{
    if (a >= 255)
        return colour;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t v = Mul255((colour >> shift) & 0xFF, a) + Mul255((d >> shift) & 0xFF, 255 - a);
        out |= std::min(v, 255u) << shift;
    }
    return out;
}

// Areas are kept as whole multiples of 1 / kUnit of a pixel, so that sums do not depend on the
// order they are taken in: a shape comes out the same wherever its box begins.
constexpr int kShift = 16;
constexpr int32_t kUnit = 1 << kShift;

inline int32_t Fixed(double v) { return _mm_cvtsd_si32(_mm_set_sd(v * kUnit)); }

// Sums wrap rather than overflow: only absurd stacks of edges reach that far, and the vector
// sweep wraps the same way.
inline void Accumulate(int32_t& cell, int32_t v) { cell = static_cast<int32_t>(uint32_t(cell) + uint32_t(v)); }

// Device coordinates snap to 1/256 of a pixel, as cairo's do: a shape's coverage then depends only
// on where it lies within its pixels.
inline double Snap(double v)
{
    if (std::fabs(v) > 1e12)
        v = std::copysign(1e12, v);
    return static_cast<double>(_mm_cvtsd_si64(_mm_set_sd(v * 256))) * (1.0 / 256);
}

// The coverage of a running sum of areas: its size, or under the alternate rule the distance of
// its size from the nearest even number.
inline uint32_t Alpha(int32_t s, bool bAlternate)
{
    int64_t a = s < 0 ? -int64_t(s) : s;
    if (bAlternate) {
        a &= 2 * kUnit - 1;
        a = std::min<int64_t>(a, 2 * kUnit - a);
    }
    a = std::min<int64_t>(a, kUnit);
    return static_cast<uint32_t>((a * 255 + kUnit / 2) >> kShift);
}

double SignedArea(const double* xy, size_t count)
{
    double area = 0;
    for (size_t i = 0, j = count - 1; i < count; j = i++)
        area += xy[2 * j] * xy[2 * i + 1] - xy[2 * i] * xy[2 * j + 1];
    return area / 2;
}

} // namespace

void CoverageRaster::Begin(int x0, int y0, int x1, int y1)
{
    if (!IsEmpty())
        Paint(nullptr, 0, 0, nullptr, 0);
    m_x0 = x0, m_y0 = y0;
    m_w = std::max(0, x1 - x0), m_h = std::max(0, y1 - y0);
    m_cells = (m_w + 2 + kBlock - 1) / kBlock * kBlock;
    m_words = (m_cells / kBlock + 63) / 64;
    const size_t cells = static_cast<size_t>(m_cells) * m_h, words = static_cast<size_t>(m_words) * m_h;
    // Whatever the layout, the buffers are all zero here: growing keeps them so.
    if (m_acc.size() < cells)
        m_acc.resize(cells);
    if (m_touched.size() < words)
        m_touched.resize(words);
    m_rowMin = INT_MAX, m_rowMax = -1;
}

void CoverageRaster::InkBox(int box[4]) const
{
    if (IsEmpty()) {
        box[0] = box[2] = m_x0, box[1] = box[3] = m_y0;
        return;
    }
    box[0] = m_x0;
    box[1] = m_y0 + m_rowMin;
    box[2] = m_x0 + m_w;
    box[3] = m_y0 + m_rowMax + 1;
}

inline void CoverageRaster::Mark(int row, int fromCell, int toCell)
{
    uint64_t* bits = &m_touched[static_cast<size_t>(row) * m_words];
    const unsigned b0 = static_cast<unsigned>(fromCell) / kBlock, b1 = static_cast<unsigned>(toCell) / kBlock;
    if ((b0 >> 6) == (b1 >> 6)) {
        bits[b0 >> 6] |= ((uint64_t(2) << (b1 - b0)) - 1) << (b0 & 63);
        return;
    }
    for (unsigned b = b0; b <= b1; ++b)
        bits[b >> 6] |= uint64_t(1) << (b & 63);
}

// The part of an edge inside one row, from x = xa to x = xb, rising by dy (signed). Each cell takes
// the area right of the edge within it; the cell after takes the rest of dy, which the sweep
// carries on to every pixel further right.
inline void CoverageRaster::Span(int row, double xa, double xb, double dy)
{
    if (xa > xb)
        std::swap(xa, xb);
    int32_t* acc = &m_acc[static_cast<size_t>(row) * m_cells];
    const double w = m_w;
    // Each cell takes its part, the next the rest of the same whole: a shape's sums return to zero.
    auto add = [&](int c, double area, double part) {
        const int32_t a = Fixed(area), whole = Fixed(part);
        Accumulate(acc[c], a);
        Accumulate(acc[c + 1], static_cast<int32_t>(uint32_t(whole) - uint32_t(a)));
    };
    if (xa >= 0 && xb < w) {
        const int c = static_cast<int>(xa);
        if (static_cast<int>(xb) == c) {
            // Within one cell, as most spans of a thin line are.
            add(c, dy * (1 - ((xa + xb) / 2 - c)), dy);
            Mark(row, c, c + 1);
            return;
        }
    } else {
        if (xa >= w)
            return;   // nothing inside the box is right of it
        if (xb <= 0) {
            Accumulate(acc[0], Fixed(dy));
            Mark(row, 0, 0);
            return;
        }
    }
    const double perX = dy / (xb - xa);
    if (xa < 0) {
        Accumulate(acc[0], Fixed(-xa * perX));
        xa = 0;
    }
    if (xb > w)
        xb = w;
    int c = static_cast<int>(xa);
    const int last = static_cast<int>(xb);
    Mark(row, c, last + 1);
    double x = xa;
    for (; c <= last; ++c) {
        const double xe = std::min(xb, double(c + 1));
        const double part = (xe - x) * perX;
        add(c, part * (1 - ((x + xe) / 2 - c)), part);
        x = xe;
    }
}

void CoverageRaster::Edge(double ax, double ay, double bx, double by)
{
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by))
        return;
    ax = Snap(ax) - m_x0, bx = Snap(bx) - m_x0, ay = Snap(ay) - m_y0, by = Snap(by) - m_y0;
    if (ay == by)
        return;
    double dir = 1;
    if (ay > by) {
        std::swap(ax, bx);
        std::swap(ay, by);
        dir = -1;
    }
    const double h = m_h;
    if (by <= 0 || ay >= h)
        return;
    const double dxdy = (bx - ax) / (by - ay);
    const double y0 = std::max(ay, 0.0), y1 = std::min(by, h);
    int rowEnd = static_cast<int>(y1);
    rowEnd += rowEnd < y1;
    m_rowMin = std::min(m_rowMin, static_cast<int>(y0));
    m_rowMax = std::max(m_rowMax, rowEnd - 1);
    double yt = y0, xt = ax + (y0 - ay) * dxdy;
    for (int row = static_cast<int>(y0); row < rowEnd; ++row) {
        const double yb = std::min(y1, double(row + 1));
        const double xb = ax + (yb - ay) * dxdy;
        Span(row, xt, xb, (yb - yt) * dir);
        yt = yb, xt = xb;
    }
}

void CoverageRaster::Loop(const double* xy, size_t count, bool reverse)
{
    for (size_t i = 0, j = count - 1; i < count; j = i++) {
        if (reverse)
            Edge(xy[2 * i], xy[2 * i + 1], xy[2 * j], xy[2 * j + 1]);
        else
            Edge(xy[2 * j], xy[2 * j + 1], xy[2 * i], xy[2 * i + 1]);
    }
}

bool CoverageRaster::Finite(const double* xy, size_t count)
{
    for (size_t i = 0; i < 2 * count; ++i)
        if (!std::isfinite(xy[i]))
            return false;
    return true;
}

void CoverageRaster::AddPolygon(const double* xy, size_t count)
{
    if (count >= 3 && Finite(xy, count))
        Loop(xy, count, SignedArea(xy, count) < 0);
}

void CoverageRaster::AddFigure(const double* xy, size_t count)
{
    if (count >= 3 && Finite(xy, count))
        Loop(xy, count, false);
}

void CoverageRaster::AddStroke(const double* xy, size_t count, double r, bool closed, Join join, double miterLimit)
{
    if (!(r > 0) || !std::isfinite(r) || !Finite(xy, count))
        return;
    // The points without repeats, and each segment's direction and length.
    std::vector<double>& p = m_points;
    p.clear();
    for (size_t i = 0; i < count; ++i) {
        if (!p.empty() && p[p.size() - 2] == xy[2 * i] && p.back() == xy[2 * i + 1])
            continue;
        p.push_back(xy[2 * i]);
        p.push_back(xy[2 * i + 1]);
    }
    if (closed && p.size() > 2 && p[0] == p[p.size() - 2] && p[1] == p.back())
        p.resize(p.size() - 2);
    const size_t n = p.size() / 2;
    if (n < 2 || (closed && n < 3))
        closed = false;
    if (n < 2)
        return;
    const size_t segments = closed ? n : n - 1;
    m_segs.resize(segments);
    std::vector<Seg>& seg = m_segs;
    for (size_t i = 0; i < segments; ++i) {
        const size_t k = (i + 1) % n;
        const double dx = p[2 * k] - p[2 * i], dy = p[2 * k + 1] - p[2 * i + 1];
        const double len = std::sqrt(dx * dx + dy * dy);
        if (!std::isfinite(len))
            return;
        seg[i] = {dx / len, dy / len, len};
    }
    const double limit = std::max(1.0, miterLimit);
    // One side at a time: s = 1 to the left of the direction (normal (-dy, dx)), s = -1 to the right.
    auto side = [&](double s, std::vector<double>& pts) {
        auto add = [&](double x, double y) {
            pts.push_back(x);
            pts.push_back(y);
        };
        if (!closed)
            add(p[0] - s * r * seg[0].dy, p[1] + s * r * seg[0].dx);
        for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
            const Seg& a = seg[(i + segments - 1) % segments];
            const Seg& b = seg[i];
            const double x = p[2 * i], y = p[2 * i + 1];
            const double ax = -a.dy, ay = a.dx, bx = -b.dy, by = b.dx;   // the two normals
            const double cross = a.dx * b.dy - a.dy * b.dx, cosTurn = ax * bx + ay * by;
            if (std::fabs(cross) < 1e-12 && cosTurn > 0) {
                add(x + s * r * ax, y + s * r * ay);
                continue;
            }
            if (cross * s > 0 && cosTurn > -0.9) {
                // Turning towards this side makes it the inner one: its two offset lines cross at one
                // point, used where it lies within the first half of both segments.
                const double along = r * std::sqrt((1 - cosTurn) / (1 + cosTurn));
                if (along <= a.len / 2 && along <= b.len / 2) {
                    const double k = s * r / (1 + cosTurn);
                    add(x + k * (ax + bx), y + k * (ay + by));
                    continue;
                }
                add(x + s * r * ax, y + s * r * ay);
                add(x, y);
                add(x + s * r * bx, y + s * r * by);
                continue;
            }
            if (cross * s > 0) {   // a turn back on itself: the inner side goes round the point
                add(x + s * r * ax, y + s * r * ay);
                add(x, y);
                add(x + s * r * bx, y + s * r * by);
                continue;
            }
            // The outer side: the join's own shape between the two offsets.
            add(x + s * r * ax, y + s * r * ay);
            if (join == Join::Miter && 1 + cosTurn > 0 && std::sqrt(2 / (1 + cosTurn)) <= limit) {
                const double k = s * r / (1 + cosTurn);
                add(x + k * (ax + bx), y + k * (ay + by));
            } else if (join == Join::Round) {
                const double turn = std::acos(std::clamp(cosTurn, -1.0, 1.0));
                const double step = r > 0.25 ? 2 * std::acos(1 - 0.25 / r) : turn;
                const int steps = static_cast<int>(std::ceil(turn / step));
                // From a's normal towards b's, the way the outer side goes round.
                const double dir = cross > 0 ? 1 : -1;
                for (int k = 1; k < steps; ++k) {
                    const double t = dir * turn * k / steps, c = std::cos(t), sn = std::sin(t);
                    add(x + s * r * (ax * c - ay * sn), y + s * r * (ax * sn + ay * c));
                }
            }
            add(x + s * r * bx, y + s * r * by);
        }
        if (!closed) {
            const Seg& z = seg[n - 2];
            add(p[2 * n - 2] - s * r * z.dy, p[2 * n - 1] + s * r * z.dx);
        }
    };
    std::vector<double>& out = m_outline;
    out.clear();
    side(1, out);
    const size_t left = out.size();
    side(-1, out);
    // The right side runs backwards: closing the outline of an open line, or as the other edge of a
    // closed one's ring.
    for (size_t i = left, j = out.size() - 2; i < j; i += 2, j -= 2) {
        std::swap(out[i], out[j]);
        std::swap(out[i + 1], out[j + 1]);
    }
    if (!closed) {
        Loop(out.data(), out.size() / 2, SignedArea(out.data(), out.size() / 2) < 0);
        return;
    }
    const size_t nl = left / 2, nr = (out.size() - left) / 2;
    const bool reverse = SignedArea(out.data(), nl) + SignedArea(out.data() + left, nr) < 0;
    Loop(out.data(), nl, reverse);
    Loop(out.data() + left, nr, reverse);
}

void CoverageRaster::Paint(uint8_t* pixels, ptrdiff_t stride, uint32_t colour, const int* rects, size_t rectCount,
                           bool bAlternate)
{
    const int blocks = m_cells / kBlock;
    std::vector<std::pair<int, int>>& spans = m_spans;   // this row's clip, in cells
    // The pixels are seldom in the cache (an image is megabytes, a line a few of its rows): asking
    // for all of them first lets their loads overlap instead of waiting for each in turn.
    for (int row = std::max(0, m_rowMin); pixels && row <= m_rowMax && row < m_h; ++row) {
        const uint64_t* bits = &m_touched[static_cast<size_t>(row) * m_words];
        const uint32_t* line = reinterpret_cast<const uint32_t*>(pixels + (m_y0 + row) * stride) + m_x0;
        for (int wd = 0; wd < m_words; ++wd)
            for (uint64_t v = bits[wd]; v; v &= v - 1) {
                const int x = (wd * 64 + __builtin_ctzll(v)) * kBlock;
                __builtin_prefetch(line + std::min(x, m_w - 1), 1);
                __builtin_prefetch(line + std::min(x + kBlock - 1, m_w - 1), 1);
            }
    }
    const __m128i kUnits = _mm_set1_epi32(kUnit), kTwoUnits = _mm_set1_epi32(2 * kUnit);
    const __m128i kTwoUnits1 = _mm_set1_epi32(2 * kUnit - 1), kHalfUnit = _mm_set1_epi32(kUnit / 2);
    const __m128i kZero = _mm_setzero_si128(), k255 = _mm_set1_epi16(255), k128 = _mm_set1_epi16(128);
    const __m128i ink16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(colour)), kZero);
    const __m128i ink = _mm_unpacklo_epi64(ink16, ink16);   // the colour's channels, twice, as words
    // Two pixels (as words) blended towards the colour by alphas a (words, one per channel).
    auto mul255 = [&](__m128i x, __m128i a) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, a), k128);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    auto blend2 = [&](__m128i d, __m128i a) {
        return _mm_adds_epu16(mul255(ink, a), mul255(d, _mm_sub_epi16(k255, a)));   // packing caps at 255
    };
    for (int row = std::max(0, m_rowMin); row <= m_rowMax && row < m_h; ++row) {
        int32_t* acc = &m_acc[static_cast<size_t>(row) * m_cells];
        uint64_t* bits = &m_touched[static_cast<size_t>(row) * m_words];
        spans.clear();
        const int y = m_y0 + row;
        for (size_t i = 0; pixels && i < rectCount; ++i) {
            const int* rc = rects + 4 * i;
            if (rc[1] <= y && y < rc[3]) {
                const int from = std::max(rc[0] - m_x0, 0), to = std::min(rc[2] - m_x0, m_w);
                if (from < to)
                    spans.emplace_back(from, to);
            }
        }
        std::sort(spans.begin(), spans.end());
        uint32_t* line = pixels ? reinterpret_cast<uint32_t*>(pixels + y * stride) + m_x0 : nullptr;
        // Pixels [from, to) inside the clip at one alpha.
        auto paint = [&](int from, int to, uint32_t a) {
            for (const auto& [lo, hi] : spans) {
                const int a0 = std::max(from, lo), a1 = std::max(a0, std::min(to, hi));
                if (a == 255)
                    std::fill(line + a0, line + a1, colour);
                else
                    for (int x = a0; x < a1; ++x)
                        line[x] = Blend(line[x], colour, a);
            }
        };
        int32_t s = 0;
        int done = 0;   // cells before this one are painted
        // Untouched cells between touched blocks are all at the running coverage.
        auto interior = [&](int to) {
            const uint32_t inside = Alpha(s, bAlternate);
            if (to > done && inside && !spans.empty())
                paint(done, std::min(to, m_w), inside);
        };
        for (int wd = 0; wd < m_words; ++wd) {
            for (uint64_t word = std::exchange(bits[wd], 0); word; word &= word - 1) {
                const int next = wd * 64 + __builtin_ctzll(word);
                if (next >= blocks)
                    break;
                const int from = next * kBlock;
                interior(from);
                done = from + kBlock;
                // The running sums of the block's eight cells, four at a time.
                __m128i v0 = _mm_load_si128(reinterpret_cast<const __m128i*>(acc + from));
                __m128i v1 = _mm_load_si128(reinterpret_cast<const __m128i*>(acc + from + 4));
                _mm_store_si128(reinterpret_cast<__m128i*>(acc + from), kZero);
                _mm_store_si128(reinterpret_cast<__m128i*>(acc + from + 4), kZero);
                v0 = _mm_add_epi32(v0, _mm_slli_si128(v0, 4));
                v0 = _mm_add_epi32(v0, _mm_slli_si128(v0, 8));
                v1 = _mm_add_epi32(v1, _mm_slli_si128(v1, 4));
                v1 = _mm_add_epi32(v1, _mm_slli_si128(v1, 8));
                v0 = _mm_add_epi32(v0, _mm_set1_epi32(s));
                v1 = _mm_add_epi32(v1, _mm_shuffle_epi32(v0, _MM_SHUFFLE(3, 3, 3, 3)));
                s = _mm_cvtsi128_si32(_mm_shuffle_epi32(v1, _MM_SHUFFLE(3, 3, 3, 3)));
                auto lesser = [](__m128i a, __m128i b) {
                    const __m128i bigger = _mm_cmpgt_epi32(a, b);
                    return _mm_or_si128(_mm_andnot_si128(bigger, a), _mm_and_si128(bigger, b));
                };
                auto alphas = [&](__m128i v) {
                    const __m128i sign = _mm_srai_epi32(v, 31);
                    v = _mm_sub_epi32(_mm_xor_si128(v, sign), sign);
                    if (bAlternate) {
                        v = _mm_and_si128(v, kTwoUnits1);
                        v = lesser(v, _mm_sub_epi32(kTwoUnits, v));
                    }
                    v = lesser(v, kUnits);
                    return _mm_srli_epi32(_mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(v, 8), v), kHalfUnit), kShift);
                };
                const __m128i a16 = _mm_packs_epi32(alphas(v0), alphas(v1));   // eight alphas as words
                if (spans.empty() || _mm_movemask_epi8(_mm_cmpeq_epi16(a16, kZero)) == 0xFFFF)
                    continue;
                const int to = std::min(from + kBlock, m_w);
                __m128i a8 = a16;
                if (!(spans.size() == 1 && spans[0].first <= from && spans[0].second >= to)) {
                    // Pixels outside the clip keep alpha 0, which leaves them exactly as they are.
                    alignas(16) uint16_t each[kBlock] = {};
                    _mm_store_si128(reinterpret_cast<__m128i*>(each), a16);
                    alignas(16) uint16_t kept[kBlock] = {};
                    for (const auto& [lo, hi] : spans)
                        for (int x = std::max(from, lo); x < std::min(to, hi); ++x)
                            kept[x - from] = each[x - from];
                    a8 = _mm_load_si128(reinterpret_cast<const __m128i*>(kept));
                }
                // Eight pixels at once, two per step as words; a block past the box's right edge goes
                // through a copy, as the pixels beyond are not ours.
                alignas(16) uint32_t spill[kBlock];
                const bool bWhole = to == from + kBlock;
                uint32_t* target = bWhole ? line + from : spill;
                if (!bWhole)
                    std::copy(line + from, line + to, spill);
                __m128i* p = reinterpret_cast<__m128i*>(target);
                const __m128i lo = _mm_unpacklo_epi16(a8, a8), hi = _mm_unpackhi_epi16(a8, a8);
                const __m128i a[4] = {_mm_unpacklo_epi32(lo, lo), _mm_unpackhi_epi32(lo, lo), _mm_unpacklo_epi32(hi, hi),
                                      _mm_unpackhi_epi32(hi, hi)};
                for (int k = 0; k < 2; ++k) {
                    const __m128i d = _mm_loadu_si128(p + k);
                    const __m128i r0 = blend2(_mm_unpacklo_epi8(d, kZero), a[2 * k]);
                    const __m128i r1 = blend2(_mm_unpackhi_epi8(d, kZero), a[2 * k + 1]);
                    _mm_storeu_si128(p + k, _mm_packus_epi16(r0, r1));
                }
                if (!bWhole)
                    std::copy(spill, spill + (to - from), line + from);
            }
        }
        interior(m_w);
    }
    m_rowMin = INT_MAX, m_rowMax = -1;
}

} // namespace Gdiplus
