#pragma once
// Anti-aliased coverage by exact area, painted in one opaque colour straight onto premultiplied
// 32-bit pixels. Its cost follows the edges and the inked pixels, not the box around them, so a
// long thin dashed curve costs what its own pixels cost. Shapes added to one coverage are one
// shape: pieces laid edge to edge join without a seam.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Gdiplus {

class CoverageRaster {
public:
    // Starts an empty coverage over the device pixels [x0, x1) x [y0, y1); what lies outside is cut off.
    void Begin(int x0, int y0, int x1, int y1);
    // A closed polygon of points (x, y pairs) in device space. Each polygon is turned to wind the
    // same way, and overlaps count once (the non-zero rule).
    void AddPolygon(const double* xy, size_t count);
    // An open polyline stroked r to each side, with flat ends and bevelled turns. Meant for lines
    // whose turns are gentle, where every kind of join covers the same pixels.
    void AddStroke(const double* xy, size_t count, double r);
    bool IsEmpty() const { return m_rowMin > m_rowMax; }
    // The device box [x0, y0, x1, y1) that painting may touch; empty boxes have x0 >= x1.
    void InkBox(int box[4]) const;
    // Paints the coverage in colour (premultiplied ARGB with alpha 255) onto the pixels, only inside
    // the rectangles (x0, y0, x1, y1 in device pixels, not overlapping), and empties the coverage.
    void Paint(uint8_t* pixels, ptrdiff_t stride, uint32_t colour, const int* rects, size_t rectCount);

private:
    void Edge(double ax, double ay, double bx, double by);
    void Span(int row, double xa, double xb, double dy);
    void Mark(int row, int fromCell, int toCell);
    void Polygon(const double* xy, size_t count);

    int m_x0 = 0, m_y0 = 0, m_w = 0, m_h = 0;
    int m_cells = 0;   // per row: the pixels and two more, for what falls right of the last one, in whole blocks
    int m_words = 0;   // bit words per row, one bit for each block of 16 cells
    int m_rowMin = INT_MAX, m_rowMax = -1;   // rows that edges reached
    // Area differences per cell and touched blocks per row; all zero between paintings.
    std::vector<float> m_acc;
    std::vector<uint64_t> m_touched;
    // Scratch, kept to save allocations.
    struct Seg {
        double dx, dy, len;
    };
    std::vector<double> m_outline, m_points;
    std::vector<Seg> m_segs;
    std::vector<std::pair<int, int>> m_spans;
};

} // namespace Gdiplus
