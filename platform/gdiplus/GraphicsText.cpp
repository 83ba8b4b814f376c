// Text of the drawing layer: one pango layout serves drawing and measuring. Advances are not hinted
// and glyph positions not rounded, so a text's width scales with its size.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <numbers>
#include <string>
#include <unordered_map>

#include "platform/gdiplus/Graphics.h"

namespace Gdiplus {

namespace {

// Each line keeps a sixth of an em free at its start and end, as the default format does.
constexpr double kPadEm = 1.0 / 6;
constexpr size_t kMaxCachedLayouts = 512;

enum HintClass { kHintBilevel, kHintGrey, kHintGreyFitted, kHintClasses };

HintClass HintOf(TextRenderingHint hint)
{
    switch (hint) {
    case TextRenderingHintSingleBitPerPixel:
    case TextRenderingHintSingleBitPerPixelGridFit:
        return kHintBilevel;
    case TextRenderingHintAntiAliasGridFit:
    case TextRenderingHintClearTypeGridFit:
        return kHintGreyFitted;
    default:
        return kHintGrey;
    }
}

// A laid-out text: the layout and its logical extents in pixels, and what of the text it holds.
struct LaidOut {
    PangoLayout* pLayout = nullptr;
    double x = 0, y = 0, width = 0, height = 0;
    INT fitted = 0, lines = 0;
};

// The text state of one collection: pango contexts per hint and direction, and recent layouts.
struct TextCache {
    PangoContext* contexts[kHintClasses][2] = {};
    std::unordered_map<std::string, LaidOut> layouts;

    ~TextCache()
    {
        for (auto& [key, laid] : layouts)
            g_object_unref(laid.pLayout);
        for (auto& row : contexts)
            for (PangoContext* pContext : row)
                if (pContext)
                    g_object_unref(pContext);
    }

    PangoContext* Context(PangoFontMap* pMap, HintClass hint, bool bRtl)
    {
        PangoContext*& pContext = contexts[hint][bRtl];
        if (pContext)
            return pContext;
        pContext = pango_font_map_create_context(pMap);
        cairo_font_options_t* pOptions = cairo_font_options_create();
        cairo_font_options_set_antialias(pOptions, hint == kHintBilevel ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(pOptions, hint == kHintGrey ? CAIRO_HINT_STYLE_NONE : CAIRO_HINT_STYLE_MEDIUM);
        cairo_font_options_set_hint_metrics(pOptions, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(pContext, pOptions);
        cairo_font_options_destroy(pOptions);
        pango_context_set_round_glyph_positions(pContext, FALSE);
        pango_context_set_base_dir(pContext, bRtl ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
        return pContext;
    }
};

// UTF-8 of the text for pango, with lone surrogates replaced and control characters other than tabs
// and line breaks left out (unless shown); at[i] is how many UTF-16 units precede byte i.
void ToLayoutText(const WCHAR* text, INT length, bool bShowControls, std::string& utf8, std::vector<INT>& at)
{
    utf8.clear();
    at.clear();
    auto put = [&](char32_t c, INT unitsBefore) {
        char buf[4];
        int n;
        if (c < 0x80) {
            buf[0] = char(c), n = 1;
        } else if (c < 0x800) {
            buf[0] = char(0xC0 | (c >> 6)), buf[1] = char(0x80 | (c & 0x3F)), n = 2;
        } else if (c < 0x10000) {
            buf[0] = char(0xE0 | (c >> 12)), buf[1] = char(0x80 | ((c >> 6) & 0x3F)), buf[2] = char(0x80 | (c & 0x3F));
            n = 3;
        } else {
            buf[0] = char(0xF0 | (c >> 18)), buf[1] = char(0x80 | ((c >> 12) & 0x3F));
            buf[2] = char(0x80 | ((c >> 6) & 0x3F)), buf[3] = char(0x80 | (c & 0x3F)), n = 4;
        }
        for (int k = 0; k < n; ++k) {
            utf8.push_back(buf[k]);
            at.push_back(unitsBefore);
        }
    };
    for (INT i = 0; i < length;) {
        const INT start = i;
        char32_t c = text[i++];
        if (c >= 0xD800 && c <= 0xDBFF && i < length && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        const bool control = (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F || (c >= 0x80 && c < 0xA0);
        if (control && !bShowControls)
            continue;
        put(c, start);
    }
    at.push_back(length);
}

PangoFontDescription* Describe(const Font& font)
{
    PangoFontDescription* pDesc = pango_font_description_new();
    const FontFamily& family = font.Family();
    pango_font_description_set_family(pDesc, family.GetFaceUtf8().c_str());
    pango_font_description_set_absolute_size(pDesc, font.GetEmWorld() * PANGO_SCALE);
    const INT style = font.GetStyle();
    pango_font_description_set_weight(pDesc, (style & FontStyleBold) || family.IsFaceBold() ? PANGO_WEIGHT_BOLD
                                                                                             : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(pDesc, style & FontStyleItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return pDesc;
}

// Tab stops from the format: each a distance from the one before, the last repeating up to `reach`.
PangoTabArray* TabsOf(const StringFormat& format, double reach)
{
    const INT count = format.GetTabStopCount();
    if (count == 0)
        return nullptr;
    std::vector<REAL> stops(count);
    REAL first = 0;
    format.GetTabStops(count, &first, stops.data());
    std::vector<double> positions;
    double at = first;
    for (INT i = 0; i < count && positions.size() < 256; ++i) {
        at += stops[i];
        positions.push_back(at);
    }
    const double last = stops.back();
    while (last > 0 && at < reach && positions.size() < 256) {
        at += last;
        positions.push_back(at);
    }
    PangoTabArray* pTabs = pango_tab_array_new(static_cast<gint>(positions.size()), TRUE);
    for (size_t i = 0; i < positions.size(); ++i)
        pango_tab_array_set_tab(pTabs, static_cast<gint>(i), PANGO_TAB_LEFT, static_cast<gint>(std::lround(positions[i])));
    return pTabs;
}

} // namespace

Status Graphics::Text(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect, bool bPoint,
                      const StringFormat* stringFormat, const Brush* brush, RectF* pBox, INT* pFitted, INT* pLines)
{
    if (!string || !font || length < -1 || !std::isfinite(layoutRect.X) || !std::isfinite(layoutRect.Y) ||
        !std::isfinite(layoutRect.Width) || !std::isfinite(layoutRect.Height))
        return SetStatus(InvalidParameter);
    if (!font->IsAvailable())
        return SetStatus(InvalidParameter);
    if (brush && brush->GetInitStatus() != Ok)
        return SetStatus(brush->GetInitStatus());
    if (stringFormat && stringFormat->GetInitStatus() != Ok)
        return SetStatus(InvalidParameter);
    INT n = 0;
    if (length == -1) {
        while (string[n])
            ++n;
    } else {
        // A zero inside the given length means the length runs past the text.
        for (; n < length; ++n)
            if (!string[n])
                return SetStatus(InvalidParameter);
    }
    const StringFormat defaultFormat;
    const StringFormat& format = stringFormat ? *stringFormat : defaultFormat;
    const INT flags = format.GetFormatFlags();
    const bool bVertical = flags & StringFormatFlagsDirectionVertical;
    const bool bRtl = flags & StringFormatFlagsDirectionRightToLeft;
    const double em = font->GetEmWorld();
    const double pad = em * kPadEm;

    // The text's own frame: lines run along u, follow each other along v; vertical text turns it.
    const double frameWidth = bPoint ? 0 : (bVertical ? layoutRect.Height : layoutRect.Width);
    const double frameHeight = bPoint ? 0 : (bVertical ? layoutRect.Width : layoutRect.Height);
    const bool bWrap = frameWidth > 0 && !(flags & StringFormatFlagsNoWrap);
    const StringTrimming trimming = format.GetTrimming();
    const bool bEllipsis = frameWidth > 0 && (trimming == StringTrimmingEllipsisCharacter ||
                                              trimming == StringTrimmingEllipsisWord ||
                                              trimming == StringTrimmingEllipsisPath);
    const double lineWidth = std::max(0.0, frameWidth - 2 * pad);

    if (n == 0) {
        if (pBox)
            *pBox = RectF(layoutRect.X, layoutRect.Y, 0, 0);
        if (pFitted)
            *pFitted = 0;
        if (pLines)
            *pLines = 0;
        return brush ? (Usable() == Ok ? Ok : SetStatus(Usable())) : Ok;
    }

    TextAccess access = font->Family().OpenText();
    if (!access.pFontMap)
        return SetStatus(FontFamilyNotFound);
    if (!*access.pCache)
        *access.pCache = std::shared_ptr<void>(new TextCache, [](void* p) { delete static_cast<TextCache*>(p); });
    TextCache& cache = *static_cast<TextCache*>(access.pCache->get());
    const HintClass hint = HintOf(m_state.textHint);

    std::string utf8;
    std::vector<INT> at;
    ToLayoutText(string, n, flags & StringFormatFlagsDisplayFormatControl, utf8, at);
    std::string key = font->Family().GetFaceUtf8();
    {
        char buf[160];
        snprintf(buf, sizeof buf, "|%.4f|%d|%d|%d|%d|%d|%.3f|%.3f|%d|%.3f|", em, font->GetStyle(), flags,
                 int(format.GetAlignment()), int(trimming), int(hint), bWrap || bEllipsis ? lineWidth : -1.0,
                 bEllipsis && bWrap ? frameHeight : -1.0, font->Family().IsFaceBold(), double(format.GetTabStopCount()));
        key += buf;
        for (INT i = 0; i < format.GetTabStopCount(); ++i) {
            std::vector<REAL> stops(format.GetTabStopCount());
            REAL first = 0;
            format.GetTabStops(format.GetTabStopCount(), &first, stops.data());
            snprintf(buf, sizeof buf, "%.3f,%.3f;", first, stops[i]);
            key += buf;
        }
        key += std::to_string(frameHeight);
        key += '|';
        key += utf8;
    }

    auto found = cache.layouts.find(key);
    if (found == cache.layouts.end()) {
        if (cache.layouts.size() >= kMaxCachedLayouts) {
            for (auto& [k, laid] : cache.layouts)
                g_object_unref(laid.pLayout);
            cache.layouts.clear();
        }
        LaidOut laid;
        laid.pLayout = pango_layout_new(cache.Context(access.pFontMap, hint, bRtl));
        PangoLayout* pLayout = laid.pLayout;
        pango_layout_set_auto_dir(pLayout, FALSE);
        PangoFontDescription* pDesc = Describe(*font);
        pango_layout_set_font_description(pLayout, pDesc);
        pango_font_description_free(pDesc);
        PangoAttrList* pAttrs = pango_attr_list_new();
        if (font->GetStyle() & FontStyleUnderline)
            pango_attr_list_insert(pAttrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (font->GetStyle() & FontStyleStrikeout)
            pango_attr_list_insert(pAttrs, pango_attr_strikethrough_new(TRUE));
        if (flags & StringFormatFlagsNoFontFallback)
            pango_attr_list_insert(pAttrs, pango_attr_fallback_new(FALSE));
        pango_layout_set_attributes(pLayout, pAttrs);
        pango_attr_list_unref(pAttrs);
        if (PangoTabArray* pTabs = TabsOf(format, std::max(4096.0, frameWidth))) {
            pango_layout_set_tabs(pLayout, pTabs);
            pango_tab_array_free(pTabs);
        }
        // Near is the start of the line: the right for right-to-left text.
        PangoAlignment align = PANGO_ALIGN_CENTER;
        if (format.GetAlignment() != StringAlignmentCenter)
            align = (format.GetAlignment() == StringAlignmentNear) != bRtl ? PANGO_ALIGN_LEFT : PANGO_ALIGN_RIGHT;
        pango_layout_set_alignment(pLayout, align);
        if (bWrap || bEllipsis) {
            pango_layout_set_width(pLayout, static_cast<int>(lineWidth * PANGO_SCALE));
            pango_layout_set_wrap(pLayout, PANGO_WRAP_WORD_CHAR);
        }
        if (bEllipsis) {
            pango_layout_set_ellipsize(pLayout, trimming == StringTrimmingEllipsisPath ? PANGO_ELLIPSIZE_MIDDLE
                                                                                       : PANGO_ELLIPSIZE_END);
            pango_layout_set_height(pLayout, bWrap && frameHeight > 0 ? static_cast<int>(frameHeight * PANGO_SCALE) : -1);
        }
        pango_layout_set_text(pLayout, utf8.data(), static_cast<int>(utf8.size()));

        // Which lines show: with the line limit only whole ones, else every line that begins inside.
        int lineCount = pango_layout_get_line_count(pLayout);
        int shown = lineCount;
        if (frameHeight > 0) {
            shown = 0;
            PangoLayoutIter* pIter = pango_layout_get_iter(pLayout);
            do {
                PangoRectangle logical;
                pango_layout_iter_get_line_extents(pIter, nullptr, &logical);
                const double top = double(logical.y) / PANGO_SCALE, bottom = double(logical.y + logical.height) / PANGO_SCALE;
                const bool visible = (flags & StringFormatFlagsLineLimit) ? bottom <= frameHeight + 0.01 : top < frameHeight;
                if (!visible)
                    break;
                ++shown;
            } while (pango_layout_iter_next_line(pIter));
            pango_layout_iter_free(pIter);
        }
        int endByte = static_cast<int>(utf8.size());
        if (shown < lineCount) {
            if (shown == 0) {
                endByte = 0;
            } else {
                PangoLayoutLine* pLast = pango_layout_get_line_readonly(pLayout, shown - 1);
                endByte = pLast->start_index + pLast->length;
            }
            if (flags & StringFormatFlagsLineLimit) {
                pango_layout_set_text(pLayout, utf8.data(), endByte);
                lineCount = shown;
            }
        }
        laid.lines = shown;
        laid.fitted = at[std::min<size_t>(size_t(endByte), at.size() - 1)];
        PangoRectangle logical;
        pango_layout_get_extents(pLayout, nullptr, &logical);
        laid.x = double(logical.x) / PANGO_SCALE;
        laid.y = double(logical.y) / PANGO_SCALE;
        laid.width = double(logical.width) / PANGO_SCALE;
        laid.height = double(logical.height) / PANGO_SCALE;
        if (shown == 0)
            laid.width = laid.height = 0;
        found = cache.layouts.emplace(std::move(key), laid).first;
    }
    const LaidOut& laid = found->second;

    // Placement in the frame: the box is the lines' extent and the padding either side.
    const double boxWidth = laid.width > 0 ? laid.width + 2 * pad : 0;
    double boxU, layoutU;
    if (bWrap || bEllipsis) {
        layoutU = pad;
        boxU = laid.x;
    } else {
        const StringAlignment align = format.GetAlignment();
        const bool bStart = align == StringAlignmentNear ? !bRtl : align == StringAlignmentFar ? bRtl : false;
        const bool bEnd = align == StringAlignmentNear ? bRtl : align == StringAlignmentFar ? !bRtl : false;
        boxU = bStart ? 0 : bEnd ? frameWidth - boxWidth : (frameWidth - boxWidth) / 2;
        layoutU = boxU + pad - laid.x;
    }
    double boxV;
    switch (format.GetLineAlignment()) {
    case StringAlignmentCenter:
        boxV = (frameHeight - laid.height) / 2;
        break;
    case StringAlignmentFar:
        boxV = frameHeight - laid.height;
        break;
    default:
        boxV = 0;
        break;
    }
    const double layoutV = boxV - laid.y;
    // The frame's corner on the page: the rectangle's top left, or its top right for vertical text.
    const double ox = layoutRect.X + (bVertical && !bPoint ? layoutRect.Width : 0), oy = layoutRect.Y;
    RectF box;
    if (bVertical)
        box = RectF(REAL(ox - boxV - laid.height), REAL(oy + boxU), REAL(laid.height), REAL(boxWidth));
    else
        box = RectF(REAL(ox + boxU), REAL(oy + boxV), REAL(boxWidth), REAL(laid.height));
    if (laid.lines == 0)
        box = RectF(layoutRect.X, layoutRect.Y, 0, 0);
    if (pBox)
        *pBox = box;
    if (pFitted)
        *pFitted = laid.fitted;
    if (pLines)
        *pLines = laid.lines;
    if (!brush || laid.lines == 0)
        return brush ? (Usable() == Ok ? Ok : SetStatus(Usable())) : Ok;

    Status status;
    cairo_t* cr = Begin(false, status);
    if (!cr)
        return status;
    if (!bPoint && layoutRect.Width > 0 && layoutRect.Height > 0 && !(flags & StringFormatFlagsNoClip)) {
        cairo_rectangle(cr, layoutRect.X, layoutRect.Y, layoutRect.Width, layoutRect.Height);
        cairo_clip(cr);
    }
    cairo_pattern_t* pPattern = brush->CreatePatternFor(cr);
    cairo_set_source(cr, pPattern);
    cairo_pattern_destroy(pPattern);
    double x0 = box.X - em, y0 = box.Y - em, x1 = box.GetRight() + em, y1 = box.GetBottom() + em;
    UserBoxToDeviceBox(cr, x0, y0, x1, y1);
    cairo_translate(cr, ox, oy);
    if (bVertical)
        cairo_rotate(cr, std::numbers::pi / 2);
    cairo_move_to(cr, layoutU, layoutV);
    pango_cairo_show_layout(cr, laid.pLayout);
    End(cr, x0, y0, x1, y1);
    return Ok;
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                            const StringFormat* stringFormat, const Brush* brush)
{
    if (!brush)
        return SetStatus(InvalidParameter);
    const bool bPoint = layoutRect.Width == 0 && layoutRect.Height == 0;
    return Text(string, length, font, layoutRect, bPoint, stringFormat, brush, nullptr, nullptr, nullptr);
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin, const Brush* brush)
{
    return DrawString(string, length, font, origin, nullptr, brush);
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                            const StringFormat* stringFormat, const Brush* brush)
{
    if (!brush)
        return SetStatus(InvalidParameter);
    return Text(string, length, font, RectF(origin.X, origin.Y, 0, 0), true, stringFormat, brush, nullptr, nullptr,
                nullptr);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                               const StringFormat* stringFormat, RectF* boundingBox, INT* codepointsFitted,
                               INT* linesFilled) const
{
    if (!boundingBox)
        return SetStatus(InvalidParameter);
    const bool bPoint = layoutRect.Width == 0 && layoutRect.Height == 0;
    return const_cast<Graphics*>(this)->Text(string, length, font, layoutRect, bPoint, stringFormat, nullptr,
                                             boundingBox, codepointsFitted, linesFilled);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                               RectF* boundingBox) const
{
    return MeasureString(string, length, font, layoutRect, nullptr, boundingBox);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                               const StringFormat* stringFormat, RectF* boundingBox) const
{
    if (!boundingBox)
        return SetStatus(InvalidParameter);
    return const_cast<Graphics*>(this)->Text(string, length, font, RectF(origin.X, origin.Y, 0, 0), true,
                                             stringFormat, nullptr, boundingBox, nullptr, nullptr);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                               RectF* boundingBox) const
{
    return MeasureString(string, length, font, origin, nullptr, boundingBox);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const SizeF& layoutRectSize,
                               const StringFormat* stringFormat, SizeF* size, INT* codepointsFitted,
                               INT* linesFilled) const
{
    if (!size)
        return SetStatus(InvalidParameter);
    RectF box;
    const Status status = MeasureString(string, length, font, RectF(0, 0, layoutRectSize.Width, layoutRectSize.Height),
                                        stringFormat, &box, codepointsFitted, linesFilled);
    if (status == Ok)
        *size = SizeF(box.Width, box.Height);
    return status;
}

Status Graphics::MeasureCharacterRanges(const WCHAR*, INT, const Font*, const RectF&, const StringFormat*, INT,
                                        Region*) const
{
    return SetStatus(NotImplemented);
}

} // namespace Gdiplus
