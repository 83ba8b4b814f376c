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
    enum class Join { Bevel, Miter, Round };

    // Starts an empty coverage over the device pixels [x0, x1) x [y0, y1); what lies outside is cut off.
    void Begin(int x0, int y0, int x1, int y1);
    // A closed polygon of points (x, y pairs) in device space, turned to wind positively: pieces of
    // one line, or a line and its end shapes, laid edge to edge join without a seam.
    void AddPolygon(const double* xy, size_t count);
    // One closed figure of a filled path, winding as it was drawn (holes stay holes).
    void AddFigure(const double* xy, size_t count);
    // A polyline stroked r to each side: open ones with flat ends, closed ones as a ring. Joins that
    // a miter would take too far out are bevelled.
    void AddStroke(const double* xy, size_t count, double r, bool closed = false, Join join = Join::Bevel,
                   double miterLimit = 10);
    bool IsEmpty() const { return m_rowMin > m_rowMax; }
    // The device box [x0, y0, x1, y1) that painting may touch; empty boxes have x0 >= x1.
    void InkBox(int box[4]) const;
    // Paints the coverage in colour (premultiplied ARGB with alpha 255) onto the pixels, only inside
    // the rectangles (x0, y0, x1, y1 in device pixels, not overlapping), and empties the coverage.
    // Overlaps count once, or with bAlternate every second overlap is a hole.
    void Paint(uint8_t* pixels, ptrdiff_t stride, uint32_t colour, const int* rects, size_t rectCount,
               bool bAlternate = false);

private:
    void Edge(double ax, double ay, double bx, double by);
    void Span(int row, double xa, double xb, double dy);
    void Mark(int row, int fromCell, int toCell);
    void Loop(const double* xy, size_t count, bool reverse);
    static bool Finite(const double* xy, size_t count);

    int m_x0 = 0, m_y0 = 0, m_w = 0, m_h = 0;
    int m_cells = 0;   // per row: the pixels and two more, for what falls right of the last one, in whole blocks
    int m_words = 0;   // bit words per row, one bit for each block of 16 cells
    int m_rowMin = INT_MAX, m_rowMax = -1;   // rows that edges reached
    // Area differences per cell and touched blocks per row; all zero between paintings.
    std::vector<int32_t> m_acc;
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
