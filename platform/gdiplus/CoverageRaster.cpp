#include "platform/gdiplus/CoverageRaster.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

namespace Gdiplus {

namespace {

constexpr int kBlock = 8;   // cells per touched bit

inline uint32_t Blend(uint32_t d, uint32_t colour, uint32_t a)
{
    if (a >= 255)
        return colour;
    const uint32_t na = 255 - a;
    auto channel = [&](int shift) {
        const uint32_t t = ((colour >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * na + 128;
        return ((t + (t >> 8)) >> 8) << shift;
    };
    return channel(0) | channel(8) | channel(16) | channel(24);
}

inline uint32_t Alpha(float s)
{
    const float a = std::fabs(s);
    return a >= 1 ? 255u : static_cast<uint32_t>(a * 255 + 0.5f);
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
    if (!std::isfinite(xa) || !std::isfinite(xb))
        return;   // beyond any reach: left out rather than spread as infinities
    float* acc = &m_acc[static_cast<size_t>(row) * m_cells];
    const double w = m_w;
    if (xa >= 0 && xb < w) {
        const int c = static_cast<int>(xa);
        if (static_cast<int>(xb) == c) {
            // Within one cell, as most spans of a thin line are.
            const double xm = (xa + xb) / 2 - c;
            acc[c] += static_cast<float>(dy * (1 - xm));
            acc[c + 1] += static_cast<float>(dy * xm);
            Mark(row, c, c + 1);
            return;
        }
    } else {
        if (xa >= w)
            return;   // nothing inside the box is right of it
        if (xb <= 0) {
            acc[0] += static_cast<float>(dy);
            Mark(row, 0, 0);
            return;
        }
    }
    const double perX = dy / (xb - xa);
    if (xa < 0) {
        acc[0] += static_cast<float>(-xa * perX);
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
        const double part = (xe - x) * perX, xm = (x + xe) / 2 - c;
        acc[c] += static_cast<float>(part * (1 - xm));
        acc[c + 1] += static_cast<float>(part * xm);
        x = xe;
    }
}

void CoverageRaster::Edge(double ax, double ay, double bx, double by)
{
    ax -= m_x0, bx -= m_x0, ay -= m_y0, by -= m_y0;
    if (!(ay != by))
        return;   // level, or not a number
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
    const int rowEnd = static_cast<int>(std::ceil(y1));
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

void CoverageRaster::Polygon(const double* xy, size_t count)
{
    if (count < 3)
        return;
    const bool reverse = SignedArea(xy, count) < 0;
    for (size_t i = 0, j = count - 1; i < count; j = i++) {
        if (reverse)
            Edge(xy[2 * i], xy[2 * i + 1], xy[2 * j], xy[2 * j + 1]);
        else
            Edge(xy[2 * j], xy[2 * j + 1], xy[2 * i], xy[2 * i + 1]);
    }
}

void CoverageRaster::AddPolygon(const double* xy, size_t count)
{
    for (size_t i = 0; i < 2 * count; ++i)
        if (!std::isfinite(xy[i]))
            return;
    Polygon(xy, count);
}

void CoverageRaster::AddStroke(const double* xy, size_t count, double r)
{
    if (!(r > 0) || !std::isfinite(r))
        return;
    // The points without repeats, and each segment's direction and length.
    std::vector<double>& p = m_points;
    p.clear();
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(xy[2 * i]) || !std::isfinite(xy[2 * i + 1]))
            return;
        if (!p.empty() && p[p.size() - 2] == xy[2 * i] && p.back() == xy[2 * i + 1])
            continue;
        p.push_back(xy[2 * i]);
        p.push_back(xy[2 * i + 1]);
    }
    const size_t n = p.size() / 2;
    if (n < 2)
        return;
    m_segs.resize(n - 1);
    std::vector<Seg>& seg = m_segs;
    for (size_t i = 0; i + 1 < n; ++i) {
        const double dx = p[2 * i + 2] - p[2 * i], dy = p[2 * i + 3] - p[2 * i + 1];
        const double len = std::sqrt(dx * dx + dy * dy);
        if (!std::isfinite(len))
            return;
        seg[i] = {dx / len, dy / len, len};
    }
    // One side at a time: s = 1 to the left of the direction (normal (-dy, dx)), s = -1 to the right.
    std::vector<double>& out = m_outline;
    out.clear();
    auto side = [&](double s, std::vector<double>& pts) {
        auto add = [&](double x, double y) {
            pts.push_back(x);
            pts.push_back(y);
        };
        add(p[0] - s * r * seg[0].dy, p[1] + s * r * seg[0].dx);
        for (size_t i = 1; i + 1 < n; ++i) {
            const Seg& a = seg[i - 1];
            const Seg& b = seg[i];
            const double x = p[2 * i], y = p[2 * i + 1];
            const double ax = -a.dy, ay = a.dx, bx = -b.dy, by = b.dx;   // the two normals
            const double cross = a.dx * b.dy - a.dy * b.dx, cosTurn = ax * bx + ay * by;
            if (std::fabs(cross) < 1e-12 && cosTurn > 0) {
                add(x + s * r * ax, y + s * r * ay);
                continue;
            }
            // Turning towards this side makes it the inner one: its two offset lines cross at one
            // point, used where it lies within the first half of both segments.
            if (cross * s > 0 && cosTurn > -0.9) {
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
            add(x + s * r * ax, y + s * r * ay);
            add(x + s * r * bx, y + s * r * by);
        }
        const Seg& z = seg[n - 2];
        add(p[2 * n - 2] - s * r * z.dy, p[2 * n - 1] + s * r * z.dx);
    };
    side(1, out);
    const size_t left = out.size();
    side(-1, out);
    // The right side runs backwards to close the outline.
    for (size_t i = left, j = out.size() - 2; i < j; i += 2, j -= 2) {
        std::swap(out[i], out[j]);
        std::swap(out[i + 1], out[j + 1]);
    }
    Polygon(out.data(), out.size() / 2);
}

void CoverageRaster::Paint(uint8_t* pixels, ptrdiff_t stride, uint32_t colour, const int* rects, size_t rectCount)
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
    const __m128 kOne = _mm_set1_ps(1), kScale = _mm_set1_ps(255), kHalf = _mm_set1_ps(0.5f);
    const __m128 kAbs = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128i kZero = _mm_setzero_si128(), k255 = _mm_set1_epi16(255), k128 = _mm_set1_epi16(128);
    const __m128i ink16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(colour)), kZero);
    const __m128i ink = _mm_unpacklo_epi64(ink16, ink16);   // the colour's channels, twice, as words
    // Two pixels (as words) blended towards the colour by alphas a (words, one per channel).
    auto blend2 = [&](__m128i d, __m128i a) {
        const __m128i t = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(ink, a), _mm_mullo_epi16(d, _mm_sub_epi16(k255, a))), k128);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    for (int row = std::max(0, m_rowMin); row <= m_rowMax && row < m_h; ++row) {
        float* acc = &m_acc[static_cast<size_t>(row) * m_cells];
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
        // Pixels [from, to) at one alpha, or each at its own.
        auto paint = [&](int from, int to, uint32_t a, const uint8_t* each) {
            for (const auto& [lo, hi] : spans) {
                const int a0 = std::max(from, lo), a1 = std::min(to, hi);
                for (int x = a0; x < a1; ++x) {
                    const uint32_t k = each ? each[x - from] : a;
                    if (k)
                        line[x] = Blend(line[x], colour, k);
                }
            }
        };
        float s = 0;
        int b = 0;
        while (b < blocks) {
            // The next touched block; untouched ones before it are all at the running coverage.
            int next = blocks;
            for (int wd = b >> 6; wd < m_words; ++wd) {
                uint64_t v = bits[wd];
                if (wd == (b >> 6))
                    v &= ~uint64_t(0) << (b & 63);
                if (v) {
                    next = std::min(blocks, wd * 64 + __builtin_ctzll(v));
                    break;
                }
            }
            const uint32_t inside = Alpha(s);
            if (next > b && inside && !spans.empty())
                paint(b * kBlock, std::min(next * kBlock, m_w), inside, nullptr);
            if (next >= blocks)
                break;
            bits[next >> 6] &= ~(uint64_t(1) << (next & 63));
            const int from = next * kBlock;
            // The running sums of the block's eight cells, four at a time.
            __m128 v0 = _mm_load_ps(acc + from), v1 = _mm_load_ps(acc + from + 4);
            _mm_store_ps(acc + from, _mm_setzero_ps());
            _mm_store_ps(acc + from + 4, _mm_setzero_ps());
            v0 = _mm_add_ps(v0, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v0), 4)));
            v0 = _mm_add_ps(v0, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v0), 8)));
            v1 = _mm_add_ps(v1, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v1), 4)));
            v1 = _mm_add_ps(v1, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v1), 8)));
            v0 = _mm_add_ps(v0, _mm_set1_ps(s));
            v1 = _mm_add_ps(v1, _mm_shuffle_ps(v0, v0, _MM_SHUFFLE(3, 3, 3, 3)));
            s = _mm_cvtss_f32(_mm_shuffle_ps(v1, v1, _MM_SHUFFLE(3, 3, 3, 3)));
            auto alphas = [&](__m128 v) {
                return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_min_ps(_mm_and_ps(v, kAbs), kOne), kScale), kHalf));
            };
            const __m128i a16 = _mm_packs_epi32(alphas(v0), alphas(v1));   // eight alphas as words
            if (spans.empty() || _mm_movemask_epi8(_mm_cmpeq_epi16(a16, kZero)) == 0xFFFF) {
                b = next + 1;
                continue;
            }
            const int to = std::min(from + kBlock, m_w);
            if (spans.size() == 1 && spans[0].first <= from && to == from + kBlock && spans[0].second >= to) {
                // Inside the clip: eight pixels at once, two per step as words.
                __m128i* p = reinterpret_cast<__m128i*>(line + from);
                const __m128i lo = _mm_unpacklo_epi16(a16, a16), hi = _mm_unpackhi_epi16(a16, a16);
                const __m128i a[4] = {_mm_unpacklo_epi32(lo, lo), _mm_unpackhi_epi32(lo, lo),
                                      _mm_unpacklo_epi32(hi, hi), _mm_unpackhi_epi32(hi, hi)};
                for (int k = 0; k < 2; ++k) {
                    const __m128i d = _mm_loadu_si128(p + k);
                    const __m128i r0 = blend2(_mm_unpacklo_epi8(d, kZero), a[2 * k]);
                    const __m128i r1 = blend2(_mm_unpackhi_epi8(d, kZero), a[2 * k + 1]);
                    _mm_storeu_si128(p + k, _mm_packus_epi16(r0, r1));
                }
            } else {
                alignas(16) uint16_t each16[kBlock];
                _mm_store_si128(reinterpret_cast<__m128i*>(each16), a16);
                uint8_t each[kBlock];
                for (int k = 0; k < kBlock; ++k)
                    each[k] = static_cast<uint8_t>(each16[k]);
                paint(from, to, 0, each);
            }
            b = next + 1;
        }
    }
    m_rowMin = INT_MAX, m_rowMax = -1;
}

} // namespace Gdiplus
