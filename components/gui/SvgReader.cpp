#include "components/gui/SvgReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDpi = 96.0f;

// ---- affine transforms: x' = a x + c y + e, y' = b x + d y + f ------------------------------------

struct SXform {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    // this applied after t
    SXform Then(const SXform& t) const
    {
        SXform r;
        r.a = t.a * a + t.b * c;
        r.b = t.a * b + t.b * d;
        r.c = t.c * a + t.d * c;
        r.d = t.c * b + t.d * d;
        r.e = t.e * a + t.f * c + e;
        r.f = t.e * b + t.f * d + f;
        return r;
    }
    void Apply(float x, float y, float& ox, float& oy) const
    {
        ox = a * x + c * y + e;
        oy = b * x + d * y + f;
    }
    float Scale() const { return (std::sqrt(a * a + b * b) + std::sqrt(c * c + d * d)) * 0.5f; }
};

// ---- numbers and lengths --------------------------------------------------------------------------

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

void SkipSpaceAndCommas(std::string_view s, size_t& i)
{
    while (i < s.size() && (IsSpace(s[i]) || s[i] == ','))
        ++i;
}

// A number at i (sign, digits, fraction, exponent); false when none stands there. Longer numbers
// than the limit, and ones that overflow, are read as not a number.
bool ReadNumber(std::string_view s, size_t& i, float& value)
{
    SkipSpaceAndCommas(s, i);
    size_t j = i;
    if (j < s.size() && (s[j] == '+' || s[j] == '-'))
        ++j;
    size_t digits = 0;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
        ++j, ++digits;
    if (j < s.size() && s[j] == '.') {
        ++j;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
            ++j, ++digits;
    }
    if (digits == 0)
        return false;
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-'))
            ++k;
        if (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) {
            while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k])))
                ++k;
            j = k;
        }
    }
    const size_t n = j - i;
    float v = std::nanf("");
    if (n <= kSvgMaxNumberLength) {
        char buffer[kSvgMaxNumberLength + 1];
        std::memcpy(buffer, s.data() + i, n);
        buffer[n] = 0;
        v = std::strtof(buffer, nullptr);
    }
    i = j;
    value = std::isfinite(v) ? v : std::nanf("");
    return true;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

enum class EAxis { X, Y, Other };

struct SContext {
    float viewWidth = 100, viewHeight = 100;
    float fontSize = 12;
};

// A length in pixels; percentages of the viewport's side (or its diagonal over the square root of 2).
float ReadLength(std::string_view s, const SContext& ctx, EAxis axis, float fallback = 0)
{
    size_t i = 0;
    float v = 0;
    if (!ReadNumber(s, i, v) || std::isnan(v))
        return fallback;
    const std::string_view unit = Trim(s.substr(i));
    if (unit.empty() || unit == "px")
        return v;
    if (unit == "pt")
        return v * kDpi / 72.0f;
    if (unit == "pc")
        return v * kDpi / 6.0f;
    if (unit == "mm")
        return v * kDpi / 25.4f;
    if (unit == "cm")
        return v * kDpi / 2.54f;
    if (unit == "in")
        return v * kDpi;
    if (unit == "em")
        return v * ctx.fontSize;
    if (unit == "ex")
        return v * ctx.fontSize * 0.52f;
    if (unit == "%") {
        const float side = axis == EAxis::X   ? ctx.viewWidth
                           : axis == EAxis::Y ? ctx.viewHeight
                                              : std::sqrt(ctx.viewWidth * ctx.viewWidth + ctx.viewHeight * ctx.viewHeight) /
                                                    std::sqrt(2.0f);
        return v / 100.0f * side;
    }
    return v;
}

// ---- colours --------------------------------------------------------------------------------------

struct SNamedColour {
    const char* name;
    uint32_t rgb;   // 0xRRGGBB
};

const SNamedColour kColourNames[] = {
    {"aqua", 0x00FFFF},      {"black", 0x000000},     {"blue", 0x0000FF},      {"brown", 0xA52A2A},
    {"cyan", 0x00FFFF},      {"darkblue", 0x00008B},  {"darkgray", 0xA9A9A9},  {"darkgreen", 0x006400},
    {"darkgrey", 0xA9A9A9},  {"darkred", 0x8B0000},   {"fuchsia", 0xFF00FF},   {"gold", 0xFFD700},
    {"gray", 0x808080},      {"green", 0x008000},     {"grey", 0x808080},      {"indigo", 0x4B0082},
    {"lightblue", 0xADD8E6}, {"lightgray", 0xD3D3D3}, {"lightgrey", 0xD3D3D3}, {"lime", 0x00FF00},
    {"magenta", 0xFF00FF},   {"maroon", 0x800000},    {"navy", 0x000080},      {"olive", 0x808000},
    {"orange", 0xFFA500},    {"pink", 0xFFC0CB},      {"purple", 0x800080},    {"red", 0xFF0000},
    {"silver", 0xC0C0C0},    {"teal", 0x008080},      {"violet", 0xEE82EE},    {"white", 0xFFFFFF},
    {"yellow", 0xFFFF00},
};

// Packed red lowest; false for a text that names no colour.
bool ParseColour(std::string_view s, uint32_t& packed)
{
    s = Trim(s);
    auto pack = [&](int r, int g, int b) {
        packed = static_cast<uint32_t>(std::clamp(r, 0, 255)) | static_cast<uint32_t>(std::clamp(g, 0, 255)) << 8 |
                 static_cast<uint32_t>(std::clamp(b, 0, 255)) << 16;
        return true;
    };
    if (StartsWith(s, "#")) {
        std::string_view hex = s.substr(1);
        if (hex.size() != 3 && hex.size() != 6)
            return false;
        for (char c : hex)
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return false;
        const unsigned long v = std::strtoul(std::string(hex).c_str(), nullptr, 16);
        if (hex.size() == 3)
            return pack(static_cast<int>((v >> 8) & 0xF) * 17, static_cast<int>((v >> 4) & 0xF) * 17,
                        static_cast<int>(v & 0xF) * 17);
        return pack(static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF));
    }
    if (StartsWith(s, "rgb(")) {
        size_t i = 4;
        int channels[3] = {0, 0, 0};
        for (int& channel : channels) {
            float v = 0;
            if (!ReadNumber(s, i, v) || std::isnan(v))
                return false;
            if (i < s.size() && s[i] == '%') {
                v = v * 255.0f / 100.0f;
                ++i;
            }
            channel = static_cast<int>(std::lround(std::clamp(v, 0.0f, 255.0f)));
        }
        return pack(channels[0], channels[1], channels[2]);
    }
    std::string lower(s);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const SNamedColour& named : kColourNames)
        if (lower == named.name)
            return pack(static_cast<int>(named.rgb >> 16), static_cast<int>((named.rgb >> 8) & 0xFF),
                        static_cast<int>(named.rgb & 0xFF));
    return false;
}

// ---- attributes -----------------------------------------------------------------------------------

struct SPaintSource {
    enum EKind { None, Colour, Reference };
    EKind kind = None;
    uint32_t colour = 0;
    std::string reference;
};

struct SAttr {
    SXform xform;
    SPaintSource fill{SPaintSource::Colour, 0, {}};
    SPaintSource stroke;
    float opacity = 1, fillOpacity = 1, strokeOpacity = 1;
    float strokeWidth = 1;
    bool evenOdd = false;
    bool visible = true;
    float fontSize = 12;
    std::string id;
    // gradient stops
    uint32_t stopColour = 0;
    float stopOpacity = 1;
};

void ParsePaint(std::string_view value, SPaintSource& paint, const SPaintSource& inherited)
{
    value = Trim(value);
    if (value == "none") {
        paint = SPaintSource();
    } else if (value == "inherit" || value == "currentColor") {
        paint = inherited;
    } else if (StartsWith(value, "url(")) {
        std::string_view ref = value.substr(4);
        const size_t end = ref.find(')');
        ref = Trim(ref.substr(0, end));
        if (StartsWith(ref, "#"))
            ref.remove_prefix(1);
        paint = SPaintSource{SPaintSource::Reference, 0, std::string(ref.substr(0, kSvgMaxNameLength))};
    } else {
        uint32_t colour = 0;
        if (ParseColour(value, colour))
            paint = SPaintSource{SPaintSource::Colour, colour, {}};
    }
}

float ParseOpacity(std::string_view value)
{
    size_t i = 0;
    float v = 1;
    if (!ReadNumber(value, i, v) || std::isnan(v))
        return 1;
    if (i < value.size() && value[i] == '%')
        v /= 100.0f;
    return std::clamp(v, 0.0f, 1.0f);
}

// Parses the list "name(args) name(args)" and appends each transform after the previous ones.
SXform ParseTransform(std::string_view s)
{
    SXform result;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (IsSpace(s[i]) || s[i] == ','))
            ++i;
        const size_t nameStart = i;
        while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i])))
            ++i;
        const std::string_view name = s.substr(nameStart, i - nameStart);
        while (i < s.size() && IsSpace(s[i]))
            ++i;
        if (name.empty() || i >= s.size() || s[i] != '(')
            break;
        ++i;
        float args[6] = {0, 0, 0, 0, 0, 0};
        int n = 0;
        float v = 0;
        while (n < 6 && ReadNumber(s, i, v))
            args[n++] = std::isnan(v) ? 0 : v;
        while (i < s.size() && s[i] != ')')
            ++i;
        if (i < s.size())
            ++i;
        SXform t;
        if (name == "matrix" && n == 6) {
            t = SXform{args[0], args[1], args[2], args[3], args[4], args[5]};
        } else if (name == "translate" && n >= 1) {
            t.e = args[0];
            t.f = n > 1 ? args[1] : 0;
        } else if (name == "scale" && n >= 1) {
            t.a = args[0];
            t.d = n > 1 ? args[1] : args[0];
        } else if (name == "rotate" && n >= 1) {
            const float r = args[0] * kPi / 180.0f;
            SXform rot{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
            if (n >= 3) {
                const SXform to{1, 0, 0, 1, args[1], args[2]};
                const SXform back{1, 0, 0, 1, -args[1], -args[2]};
                t = to.Then(rot.Then(back));
            } else {
                t = rot;
            }
        } else if (name == "skewX" && n >= 1) {
            t.c = std::tan(args[0] * kPi / 180.0f);
        } else if (name == "skewY" && n >= 1) {
            t.b = std::tan(args[0] * kPi / 180.0f);
        } else {
            continue;
        }
        result = result.Then(t);
    }
    return result;
}

// ---- the reader -----------------------------------------------------------------------------------

struct SGradient {
    bool radial = false;
    std::string href;
};

struct SPendingShape {
    SSvgShape shape;
    SPaintSource fill, stroke;
    float fillAlpha = 1, strokeAlpha = 1;
};

class CSvgReader {
public:
    CSvgReader(const char* text, size_t length) : m_text(text, length) {}
    std::unique_ptr<SSvgImage> Read();

private:
    using Attributes = std::vector<std::pair<std::string_view, std::string>>;

    void StartElement(std::string_view name, const Attributes& attributes, bool bEmpty);
    void EndElement();
    void ApplyAttribute(SAttr& attr, std::string_view name, std::string_view value, const SAttr& parent);
    void ApplyStyle(SAttr& attr, std::string_view style, const SAttr& parent);
    std::string_view Find(const Attributes& attributes, std::string_view name) const;
    float Length(const Attributes& attributes, std::string_view name, EAxis axis, float fallback = 0) const;

    void ShapeFromPath(std::string_view d);
    void ShapeRect(const Attributes& a);
    void ShapeEllipse(float cx, float cy, float rx, float ry);
    void ShapeLine(const Attributes& a);
    void ShapePoly(std::string_view points, bool bClose);
    void SvgElement(const Attributes& a);

    // Path building in user units.
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void CubicTo(float x1, float y1, float x2, float y2, float x, float y);
    void ArcTo(float rx, float ry, float angle, bool bLarge, bool bSweep, float x, float y);
    void ClosePath();
    void EndSubPath();
    void AddShape();

    std::string_view m_text;
    std::vector<SAttr> m_attrs{SAttr()};
    std::vector<std::string> m_open;   // names of the open elements
    SContext m_ctx;
    bool m_bSvgSeen = false;
    bool m_bInDefs = false;
    int m_defsDepth = 0;
    float m_width = 0, m_height = 0;
    float m_vbX = 0, m_vbY = 0, m_vbW = 0, m_vbH = 0;
    int m_alignX = 1, m_alignY = 1;   // 0 min, 1 mid, 2 max, -1 none
    bool m_bSlice = false;
    std::map<std::string, SGradient> m_gradients;
    std::vector<SPendingShape> m_shapes;
    SSvgPath m_path;
    std::vector<SSvgPath> m_paths;
    float m_curX = 0, m_curY = 0, m_startX = 0, m_startY = 0;
};

std::string_view CSvgReader::Find(const Attributes& attributes, std::string_view name) const
{
    for (const auto& [key, value] : attributes)
        if (key == name)
            return value;
    return {};
}

float CSvgReader::Length(const Attributes& attributes, std::string_view name, EAxis axis, float fallback) const
{
    const std::string_view v = Find(attributes, name);
    return v.empty() ? fallback : ReadLength(v, m_ctx, axis, fallback);
}

void CSvgReader::ApplyAttribute(SAttr& attr, std::string_view name, std::string_view value, const SAttr& parent)
{
    if (name == "style") {
        ApplyStyle(attr, value, parent);
    } else if (name == "display") {
        attr.visible = attr.visible && Trim(value) != "none";
    } else if (name == "fill") {
        ParsePaint(value, attr.fill, parent.fill);
    } else if (name == "stroke") {
        ParsePaint(value, attr.stroke, parent.stroke);
    } else if (name == "opacity") {
        attr.opacity = ParseOpacity(value);
    } else if (name == "fill-opacity") {
        attr.fillOpacity = ParseOpacity(value);
    } else if (name == "stroke-opacity") {
        attr.strokeOpacity = ParseOpacity(value);
    } else if (name == "stroke-width") {
        attr.strokeWidth = std::max(0.0f, ReadLength(value, m_ctx, EAxis::Other, attr.strokeWidth));
    } else if (name == "fill-rule") {
        attr.evenOdd = Trim(value) == "evenodd";
    } else if (name == "font-size") {
        attr.fontSize = ReadLength(value, m_ctx, EAxis::Other, attr.fontSize);
    } else if (name == "transform") {
        attr.xform = attr.xform.Then(ParseTransform(value));
    } else if (name == "id") {
        attr.id = std::string(Trim(value).substr(0, kSvgMaxNameLength));
    } else if (name == "stop-color") {
        uint32_t colour = 0;
        if (ParseColour(value, colour))
            attr.stopColour = colour;
    } else if (name == "stop-opacity") {
        attr.stopOpacity = ParseOpacity(value);
    }
}

void CSvgReader::ApplyStyle(SAttr& attr, std::string_view style, const SAttr& parent)
{
    while (!style.empty()) {
        const size_t end = style.find(';');
        const std::string_view item = style.substr(0, end);
        const size_t colon = item.find(':');
        if (colon != std::string_view::npos) {
            const std::string_view name = Trim(item.substr(0, colon));
            if (name != "style")
                ApplyAttribute(attr, name, Trim(item.substr(colon + 1)), parent);
        }
        if (end == std::string_view::npos)
            break;
        style.remove_prefix(end + 1);
    }
}

void CSvgReader::SvgElement(const Attributes& a)
{
    if (m_bSvgSeen)
        return;   // a nested svg element draws as a group
    m_bSvgSeen = true;
    const std::string_view viewBox = Find(a, "viewBox");
    if (!viewBox.empty()) {
        size_t i = 0;
        float v[4] = {0, 0, 0, 0};
        int n = 0;
        while (n < 4 && ReadNumber(viewBox, i, v[n]))
            ++n;
        if (n == 4 && !std::isnan(v[0] + v[1] + v[2] + v[3]) && v[2] > 0 && v[3] > 0) {
            m_vbX = v[0], m_vbY = v[1], m_vbW = v[2], m_vbH = v[3];
            m_ctx.viewWidth = m_vbW;
            m_ctx.viewHeight = m_vbH;
        }
    }
    m_width = std::max(0.0f, Length(a, "width", EAxis::X));
    m_height = std::max(0.0f, Length(a, "height", EAxis::Y));
    // Without a view box, percentages are of the image's own size.
    if (m_vbW <= 0 && m_width > 0)
        m_ctx.viewWidth = m_width;
    if (m_vbH <= 0 && m_height > 0)
        m_ctx.viewHeight = m_height;
    const std::string_view aspect = Trim(Find(a, "preserveAspectRatio"));
    if (StartsWith(aspect, "none")) {
        m_alignX = m_alignY = -1;
    } else if (aspect.size() >= 8 && aspect[0] == 'x') {
        auto align = [](std::string_view part) { return part == "Min" ? 0 : part == "Max" ? 2 : 1; };
        m_alignX = align(aspect.substr(1, 3));
        m_alignY = align(aspect.substr(5, 3));
        m_bSlice = aspect.find("slice") != std::string_view::npos;
    }
}

void CSvgReader::StartElement(std::string_view name, const Attributes& attributes, bool bEmpty)
{
    SAttr attr = m_attrs.back();
    attr.id.clear();
    const SAttr& parent = m_attrs.back();
    // Presentation attributes first, then the style attribute over them.
    for (const auto& [key, value] : attributes)
        if (key != "style")
            ApplyAttribute(attr, key, value, parent);
    const std::string_view style = Find(attributes, "style");
    if (!style.empty())
        ApplyStyle(attr, style, parent);
    m_ctx.fontSize = attr.fontSize;
    m_attrs.push_back(attr);
    m_open.emplace_back(name);

    if (name == "svg") {
        SvgElement(attributes);
    } else if (name == "defs") {
        if (!m_bInDefs)
            m_defsDepth = static_cast<int>(m_open.size());
        m_bInDefs = true;
    } else if (name == "linearGradient" || name == "radialGradient") {
        if (!attr.id.empty()) {
            std::string_view href = Find(attributes, "xlink:href");
            if (href.empty())
                href = Find(attributes, "href");
            if (StartsWith(href, "#"))
                href.remove_prefix(1);
            m_gradients[attr.id] = SGradient{name == "radialGradient", std::string(href.substr(0, kSvgMaxNameLength))};
        }
    } else if (!m_bInDefs && m_bSvgSeen) {
        if (name == "path")
            ShapeFromPath(Find(attributes, "d"));
        else if (name == "rect")
            ShapeRect(attributes);
        else if (name == "circle") {
            const float r = Length(attributes, "r", EAxis::Other);
            ShapeEllipse(Length(attributes, "cx", EAxis::X), Length(attributes, "cy", EAxis::Y), r, r);
        } else if (name == "ellipse")
            ShapeEllipse(Length(attributes, "cx", EAxis::X), Length(attributes, "cy", EAxis::Y),
                         Length(attributes, "rx", EAxis::X), Length(attributes, "ry", EAxis::Y));
        else if (name == "line")
            ShapeLine(attributes);
        else if (name == "polyline")
            ShapePoly(Find(attributes, "points"), false);
        else if (name == "polygon")
            ShapePoly(Find(attributes, "points"), true);
    }
    if (bEmpty)
        EndElement();
}

void CSvgReader::EndElement()
{
    if (m_open.empty())
        return;
    if (m_bInDefs && static_cast<int>(m_open.size()) == m_defsDepth)
        m_bInDefs = false;
    m_open.pop_back();
    m_attrs.pop_back();
    m_ctx.fontSize = m_attrs.back().fontSize;
}

// ---- path building --------------------------------------------------------------------------------

void CSvgReader::EndSubPath()
{
    // A sub-path of a lone move draws nothing.
    if (m_path.points.size() >= 8)
        m_paths.push_back(std::move(m_path));
    m_path = SSvgPath();
}

void CSvgReader::MoveTo(float x, float y)
{
    EndSubPath();
    m_path.points = {x, y};
    m_curX = m_startX = x;
    m_curY = m_startY = y;
}

void CSvgReader::CubicTo(float x1, float y1, float x2, float y2, float x, float y)
{
    if (m_path.points.empty())
        m_path.points = {m_curX, m_curY};
    m_path.points.insert(m_path.points.end(), {x1, y1, x2, y2, x, y});
    m_curX = x;
    m_curY = y;
}

void CSvgReader::LineTo(float x, float y)
{
    const float dx = x - m_curX, dy = y - m_curY;
    CubicTo(m_curX + dx / 3, m_curY + dy / 3, x - dx / 3, y - dy / 3, x, y);
}

void CSvgReader::ClosePath()
{
    if (m_path.points.empty())
        return;
    if (m_curX != m_startX || m_curY != m_startY)
        LineTo(m_startX, m_startY);
    m_path.closed = true;
    EndSubPath();
    m_curX = m_startX;
    m_curY = m_startY;
}

void CSvgReader::ArcTo(float rx, float ry, float angle, bool bLarge, bool bSweep, float x, float y)
{
    const float x1 = m_curX, y1 = m_curY;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if ((x1 == x && y1 == y))
        return;
    if (rx < 1e-6f || ry < 1e-6f) {
        LineTo(x, y);
        return;
    }
    const float phi = angle * kPi / 180.0f;
    const float cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    const float dx = (x1 - x) / 2, dy = (y1 - y) / 2;
    const float x1p = cosPhi * dx + sinPhi * dy;
    const float y1p = -sinPhi * dx + cosPhi * dy;
    float lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    if (lambda > 1) {
        lambda = std::sqrt(lambda);
        rx *= lambda;
        ry *= lambda;
    }
    const float num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    const float den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    float coef = den > 0 ? std::sqrt(std::max(0.0f, num / den)) : 0;
    if (bLarge == bSweep)
        coef = -coef;
    const float cxp = coef * rx * y1p / ry;
    const float cyp = -coef * ry * x1p / rx;
    const float cx = cosPhi * cxp - sinPhi * cyp + (x1 + x) / 2;
    const float cy = sinPhi * cxp + cosPhi * cyp + (y1 + y) / 2;
    auto angleOf = [](float ux, float uy, float vx, float vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const float ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
    const float vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
    const float theta1 = angleOf(1, 0, ux, uy);
    float delta = angleOf(ux, uy, vx, vy);
    if (!bSweep && delta > 0)
        delta -= 2 * kPi;
    else if (bSweep && delta < 0)
        delta += 2 * kPi;
    if (!std::isfinite(theta1) || !std::isfinite(delta)) {
        LineTo(x, y);
        return;
    }
    const int segments = std::clamp(static_cast<int>(std::ceil(std::fabs(delta) / (kPi / 2) - 0.001f)), 1, 4);
    const float step = delta / static_cast<float>(segments);
    const float k = 4.0f / 3.0f * std::tan(step / 4);
    auto point = [&](float t, float& px, float& py, float& tx, float& ty) {
        const float ct = std::cos(t), st = std::sin(t);
        px = cx + rx * ct * cosPhi - ry * st * sinPhi;
        py = cy + rx * ct * sinPhi + ry * st * cosPhi;
        tx = -rx * st * cosPhi - ry * ct * sinPhi;
        ty = -rx * st * sinPhi + ry * ct * cosPhi;
    };
    float t = theta1;
    float px, py, tx, ty;
    point(t, px, py, tx, ty);
    for (int s = 0; s < segments; ++s) {
        const float t2 = t + step;
        float qx, qy, sx, sy;
        point(t2, qx, qy, sx, sy);
        if (s == segments - 1)
            qx = x, qy = y;
        CubicTo(px + k * tx, py + k * ty, qx - k * sx, qy - k * sy, qx, qy);
        px = qx, py = qy, tx = sx, ty = sy;
        t = t2;
    }
}

void CSvgReader::AddShape()
{
    EndSubPath();
    if (m_paths.empty())
        return;
    const SAttr& attr = m_attrs.back();
    SPendingShape pending;
    SSvgShape& shape = pending.shape;
    shape.visible = attr.visible;
    shape.evenOddFill = attr.evenOdd;
    shape.strokeWidth = attr.strokeWidth * attr.xform.Scale();
    pending.fill = attr.fill;
    pending.stroke = attr.stroke;
    pending.fillAlpha = attr.opacity * attr.fillOpacity;
    pending.strokeAlpha = attr.opacity * attr.strokeOpacity;
    for (auto it = m_paths.rbegin(); it != m_paths.rend(); ++it) {
        SSvgPath path = std::move(*it);
        for (size_t i = 0; i + 1 < path.points.size(); i += 2)
            attr.xform.Apply(path.points[i], path.points[i + 1], path.points[i], path.points[i + 1]);
        shape.paths.push_back(std::move(path));
    }
    m_paths.clear();
    m_shapes.push_back(std::move(pending));
}

void CSvgReader::ShapeFromPath(std::string_view d)
{
    m_curX = m_curY = m_startX = m_startY = 0;
    m_path = SSvgPath();
    char command = 0;
    float lastCtrlX = 0, lastCtrlY = 0;
    char lastCommand = 0;
    size_t i = 0;
    while (i < d.size()) {
        SkipSpaceAndCommas(d, i);
        if (i >= d.size())
            break;
        const char c = d[i];
        if (std::isalpha(static_cast<unsigned char>(c))) {
            command = c;
            ++i;
            if (command == 'Z' || command == 'z') {
                ClosePath();
                lastCommand = command;
                continue;
            }
        } else if (command == 0 || command == 'Z' || command == 'z') {
            break;   // numbers without a command
        }
        const bool rel = std::islower(static_cast<unsigned char>(command)) != 0;
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
        static const std::string_view kArgs = "MLHVCSQTA";
        static const int kCounts[] = {2, 2, 1, 1, 6, 4, 4, 2, 7};
        const size_t slot = kArgs.find(upper);
        if (slot == std::string_view::npos)
            break;   // an unknown command ends the path
        float a[7];
        const int count = kCounts[slot];
        bool ok = true;
        for (int k = 0; k < count && ok; ++k) {
            if (upper == 'A' && (k == 3 || k == 4)) {
                // arc flags may stand without separators
                SkipSpaceAndCommas(d, i);
                if (i < d.size() && (d[i] == '0' || d[i] == '1'))
                    a[k] = static_cast<float>(d[i++] - '0');
                else
                    ok = false;
            } else {
                ok = ReadNumber(d, i, a[k]) && !std::isnan(a[k]);
            }
        }
        if (!ok)
            break;   // a broken path draws what it had so far
        const float ox = rel ? m_curX : 0, oy = rel ? m_curY : 0;
        switch (upper) {
        case 'M':
            MoveTo(a[0] + ox, a[1] + oy);
            // further pairs are lines
            command = rel ? 'l' : 'L';
            break;
        case 'L':
            LineTo(a[0] + ox, a[1] + oy);
            break;
        case 'H':
            LineTo(a[0] + ox, m_curY);
            break;
        case 'V':
            LineTo(m_curX, a[0] + (rel ? m_curY : 0));
            break;
        case 'C':
            CubicTo(a[0] + ox, a[1] + oy, a[2] + ox, a[3] + oy, a[4] + ox, a[5] + oy);
            lastCtrlX = a[2] + ox, lastCtrlY = a[3] + oy;
            break;
        case 'S': {
            const bool smooth = lastCommand == 'C' || lastCommand == 'S';
            const float x1 = smooth ? 2 * m_curX - lastCtrlX : m_curX;
            const float y1 = smooth ? 2 * m_curY - lastCtrlY : m_curY;
            CubicTo(x1, y1, a[0] + ox, a[1] + oy, a[2] + ox, a[3] + oy);
            lastCtrlX = a[0] + ox, lastCtrlY = a[1] + oy;
            break;
        }
        case 'Q':
        case 'T': {
            float qx, qy, x, y;
            if (upper == 'Q') {
                qx = a[0] + ox, qy = a[1] + oy, x = a[2] + ox, y = a[3] + oy;
            } else {
                const bool smooth = lastCommand == 'Q' || lastCommand == 'T';
                qx = smooth ? 2 * m_curX - lastCtrlX : m_curX;
                qy = smooth ? 2 * m_curY - lastCtrlY : m_curY;
                x = a[0] + ox, y = a[1] + oy;
            }
            CubicTo(m_curX + 2.0f / 3 * (qx - m_curX), m_curY + 2.0f / 3 * (qy - m_curY), x + 2.0f / 3 * (qx - x),
                    y + 2.0f / 3 * (qy - y), x, y);
            lastCtrlX = qx, lastCtrlY = qy;
            break;
        }
        case 'A':
            ArcTo(a[0], a[1], a[2], a[3] != 0, a[4] != 0, a[5] + ox, a[6] + oy);
            break;
        default:
            break;
        }
        lastCommand = upper;
    }
    AddShape();
}

void CSvgReader::ShapeRect(const Attributes& a)
{
    const float x = Length(a, "x", EAxis::X), y = Length(a, "y", EAxis::Y);
    const float w = Length(a, "width", EAxis::X), h = Length(a, "height", EAxis::Y);
    if (!(w > 0 && h > 0))
        return;
    const bool hasRx = !Find(a, "rx").empty(), hasRy = !Find(a, "ry").empty();
    float rx = std::max(0.0f, Length(a, "rx", EAxis::X)), ry = std::max(0.0f, Length(a, "ry", EAxis::Y));
    if (hasRx && !hasRy)
        ry = rx;
    if (hasRy && !hasRx)
        rx = ry;
    rx = std::min(rx, w / 2);
    ry = std::min(ry, h / 2);
    m_paths.clear();
    if (rx <= 0 || ry <= 0) {
        MoveTo(x, y);
        LineTo(x + w, y);
        LineTo(x + w, y + h);
        LineTo(x, y + h);
    } else {
        constexpr float k = 0.5522847f;
        MoveTo(x + rx, y);
        LineTo(x + w - rx, y);
        CubicTo(x + w - rx + rx * k, y, x + w, y + ry - ry * k, x + w, y + ry);
        LineTo(x + w, y + h - ry);
        CubicTo(x + w, y + h - ry + ry * k, x + w - rx + rx * k, y + h, x + w - rx, y + h);
        LineTo(x + rx, y + h);
        CubicTo(x + rx - rx * k, y + h, x, y + h - ry + ry * k, x, y + h - ry);
        LineTo(x, y + ry);
        CubicTo(x, y + ry - ry * k, x + rx - rx * k, y, x + rx, y);
    }
    ClosePath();
    AddShape();
}

void CSvgReader::ShapeEllipse(float cx, float cy, float rx, float ry)
{
    if (!(rx > 0 && ry > 0))
        return;
    constexpr float k = 0.5522847f;
    m_paths.clear();
    MoveTo(cx + rx, cy);
    CubicTo(cx + rx, cy + ry * k, cx + rx * k, cy + ry, cx, cy + ry);
    CubicTo(cx - rx * k, cy + ry, cx - rx, cy + ry * k, cx - rx, cy);
    CubicTo(cx - rx, cy - ry * k, cx - rx * k, cy - ry, cx, cy - ry);
    CubicTo(cx + rx * k, cy - ry, cx + rx, cy - ry * k, cx + rx, cy);
    ClosePath();
    AddShape();
}

void CSvgReader::ShapeLine(const Attributes& a)
{
    m_paths.clear();
    MoveTo(Length(a, "x1", EAxis::X), Length(a, "y1", EAxis::Y));
    LineTo(Length(a, "x2", EAxis::X), Length(a, "y2", EAxis::Y));
    AddShape();
}

void CSvgReader::ShapePoly(std::string_view points, bool bClose)
{
    m_paths.clear();
    size_t i = 0;
    float x = 0, y = 0;
    bool first = true;
    while (ReadNumber(points, i, x) && ReadNumber(points, i, y)) {
        if (std::isnan(x) || std::isnan(y))
            break;
        if (first)
            MoveTo(x, y);
        else
            LineTo(x, y);
        first = false;
    }
    if (bClose)
        ClosePath();
    AddShape();
}

// ---- XML ------------------------------------------------------------------------------------------

bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '-' || c == '_' || c == '.';
}

std::unique_ptr<SSvgImage> CSvgReader::Read()
{
    const std::string_view t = m_text;
    size_t i = 0;
    while (i < t.size()) {
        const size_t lt = t.find('<', i);
        if (lt == std::string_view::npos)
            break;
        i = lt + 1;
        if (i >= t.size())
            break;
        if (StartsWith(t.substr(i), "!--")) {
            const size_t end = t.find("-->", i + 3);
            i = end == std::string_view::npos ? t.size() : end + 3;
            continue;
        }
        if (StartsWith(t.substr(i), "![CDATA[")) {
            const size_t end = t.find("]]>", i);
            i = end == std::string_view::npos ? t.size() : end + 3;
            continue;
        }
        if (t[i] == '?' || t[i] == '!') {
            // Declarations and the document type; an internal subset (entities) is skipped whole.
            int depth = 0;
            while (i < t.size()) {
                if (t[i] == '[')
                    ++depth;
                else if (t[i] == ']')
                    --depth;
                else if (t[i] == '>' && depth <= 0)
                    break;
                ++i;
            }
            continue;
        }
        if (t[i] == '/') {
            const size_t end = t.find('>', i);
            i = end == std::string_view::npos ? t.size() : end + 1;
            EndElement();
            continue;
        }
        const size_t nameStart = i;
        while (i < t.size() && IsNameChar(t[i]))
            ++i;
        std::string_view name = t.substr(nameStart, i - nameStart);
        if (name.empty() || name.size() > kSvgMaxNameLength)
            continue;
        if (const size_t colon = name.find(':'); colon != std::string_view::npos)
            name.remove_prefix(colon + 1);   // "svg:rect" is a rect
        Attributes attributes;
        bool bEmpty = false;
        bool bClosed = false;
        while (i < t.size()) {
            while (i < t.size() && IsSpace(t[i]))
                ++i;
            if (i >= t.size())
                break;
            if (t[i] == '>') {
                ++i;
                bClosed = true;
                break;
            }
            if (t[i] == '/') {
                bEmpty = true;
                ++i;
                continue;
            }
            const size_t keyStart = i;
            while (i < t.size() && IsNameChar(t[i]))
                ++i;
            const std::string_view key = t.substr(keyStart, i - keyStart);
            if (key.empty()) {
                ++i;   // a stray character
                continue;
            }
            while (i < t.size() && IsSpace(t[i]))
                ++i;
            if (i >= t.size() || t[i] != '=')
                continue;
            ++i;
            while (i < t.size() && IsSpace(t[i]))
                ++i;
            if (i >= t.size() || (t[i] != '"' && t[i] != '\''))
                continue;
            const char quote = t[i++];
            const size_t end = t.find(quote, i);
            if (end == std::string_view::npos) {
                i = t.size();
                break;
            }
            if (key.size() <= kSvgMaxNameLength)
                attributes.emplace_back(key, std::string(t.substr(i, end - i)));
            i = end + 1;
        }
        if (!bClosed)
            break;   // cut off inside a tag
        if (static_cast<int>(m_open.size()) >= kSvgMaxDepth)
            break;   // nesting this deep is not a drawing: keep what came before
        StartElement(name, attributes, bEmpty);
    }
    EndSubPath();
    if (!m_bSvgSeen)
        return nullptr;

    // Size and the view box: the image's own size, else the view box, else the shapes' bounds.
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool bBounds = false;
    for (const SPendingShape& p : m_shapes)
        for (const SSvgPath& path : p.shape.paths)
            for (size_t k = 0; k + 1 < path.points.size(); k += 2) {
                const float x = path.points[k], y = path.points[k + 1];
                if (!bBounds) {
                    minX = maxX = x, minY = maxY = y;
                    bBounds = true;
                }
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    float vbX = m_vbX, vbY = m_vbY, vbW = m_vbW, vbH = m_vbH;
    if (vbW <= 0) {
        vbX = m_width > 0 ? 0 : minX;
        vbW = m_width > 0 ? m_width : maxX - minX;
    }
    if (vbH <= 0) {
        vbY = m_height > 0 ? 0 : minY;
        vbH = m_height > 0 ? m_height : maxY - minY;
    }
    auto image = std::make_unique<SSvgImage>();
    image->width = m_width > 0 ? m_width : vbW;
    image->height = m_height > 0 ? m_height : vbH;
    float sx = vbW > 0 ? image->width / vbW : 0;
    float sy = vbH > 0 ? image->height / vbH : 0;
    float tx = -vbX, ty = -vbY;
    if (m_alignX >= 0) {
        sx = sy = m_bSlice ? std::max(sx, sy) : std::min(sx, sy);
        auto align = [](int how, float content, float container) {
            return how == 0 ? 0.0f : how == 2 ? container - content : (container - content) * 0.5f;
        };
        if (sx > 0) {
            tx += align(m_alignX, vbW * sx, image->width) / sx;
            ty += align(m_alignY, vbH * sy, image->height) / sy;
        }
    }
    const SXform view{sx, 0, 0, sy, tx * sx, ty * sy};
    const float strokeScale = (sx + sy) * 0.5f;
    for (SPendingShape& p : m_shapes) {
        SSvgShape shape = std::move(p.shape);
        for (SSvgPath& path : shape.paths)
            for (size_t k = 0; k + 1 < path.points.size(); k += 2)
                view.Apply(path.points[k], path.points[k + 1], path.points[k], path.points[k + 1]);
        shape.strokeWidth *= strokeScale;
        auto resolve = [&](const SPaintSource& source, float alpha) {
            SSvgPaint paint;
            if (source.kind == SPaintSource::Colour) {
                paint.type = SSvgPaint::Colour;
                paint.colour = (source.colour & 0xFFFFFF) |
                               static_cast<uint32_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f)) << 24;
            } else if (source.kind == SPaintSource::Reference) {
                const auto it = m_gradients.find(source.reference);
                if (it != m_gradients.end())
                    paint.type = it->second.radial ? SSvgPaint::RadialGradient : SSvgPaint::LinearGradient;
            }
            return paint;
        };
        shape.fill = resolve(p.fill, p.fillAlpha);
        shape.stroke = resolve(p.stroke, p.strokeAlpha);
        if (shape.stroke.type != SSvgPaint::None && shape.strokeWidth <= 0)
            shape.stroke.type = SSvgPaint::None;
        image->shapes.push_back(std::move(shape));
    }
    return image;
}

} // namespace

std::unique_ptr<SSvgImage> ParseSvg(const char* text, size_t length)
{
    if (!text)
        return nullptr;
    CSvgReader reader(text, length);
    return reader.Read();
}
