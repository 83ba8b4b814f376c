#pragma once
// A reader of SVG text into a flat image: its size in pixels (96 dpi, the view box and
// preserveAspectRatio applied) and its shapes in document order, each a list of sub-paths of cubic
// Bézier segments in image pixels. What a file may use: svg, g, defs, path (every command; arcs become
// cubics), rect (rounded corners), circle, ellipse, line, polyline, polygon, linearGradient,
// radialGradient and stop; style and presentation attributes with inheritance (display, fill, stroke,
// opacity, fill-opacity, stroke-opacity, stroke-width, fill-rule); colour names, "#rgb", "#rrggbb"
// and "rgb()"; the transforms matrix, translate, scale, rotate, skewX and skewY; the units px, pt, pc,
// mm, cm, in, %, em and ex. Text, images, markers, masks, clip paths and CSS style sheets are ignored.
//
// The text is untrusted (files and schematics): the reader follows no reference outside the text
// (no files, addresses or entities), bounds element nesting and the length of names and numbers,
// and gives no image or a partial one for broken text, never a crash or an endless loop.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct SSvgPaint {
    enum EType { None, Colour, LinearGradient, RadialGradient };
    EType type = None;
    // Red in the lowest byte, then green, blue, and alpha with the opacities folded in.
    uint32_t colour = 0;
};

struct SSvgPath {
    // x, y pairs: a start point, then three points per cubic segment.
    std::vector<float> points;
    bool closed = false;
    int PointCount() const { return static_cast<int>(points.size() / 2); }
};

struct SSvgShape {
    bool visible = true;
    SSvgPaint fill;
    SSvgPaint stroke;
    float strokeWidth = 1.0f;
    bool evenOddFill = false;
    // From the last sub-path of the shape to the first.
    std::vector<SSvgPath> paths;
};

struct SSvgImage {
    float width = 0.0f;
    float height = 0.0f;
    std::vector<SSvgShape> shapes;
};

// The image of text[0, length); null when the text gives no svg element. The text need not end
// with a zero byte.
std::unique_ptr<SSvgImage> ParseSvg(const char* text, size_t length);

// Limits of the reader.
constexpr int kSvgMaxDepth = 64;
constexpr size_t kSvgMaxNameLength = 256;
constexpr size_t kSvgMaxNumberLength = 64;
