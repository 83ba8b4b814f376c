// Text of the drawing layer: one pango layout serves drawing and measuring. Advances are not hinted
// and glyph positions not rounded, so a text's width scales with its size.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdiplus/FontMetrics.h"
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

// A line that shows: where its content (trailing white space left out unless measured) and its ink
// lie from the line's origin, and where it lies across, in the layout's pixels.
struct ShownLine {
    double contentStart = 0, contentWidth = 0;
    double inkStart = 0, inkEnd = 0;
    double baseline = 0;
};

// A laid-out text: the layout, the lines that show, their extent across and what of the text they hold.
struct LaidOut {
    PangoLayout* pLayout = nullptr;
    std::vector<ShownLine> lines;
    double top = 0, height = 0;
    INT fitted = 0;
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

} // namespace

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

namespace {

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

// The language tag pango takes for a language id: the primary language, with the script or region
// where the sub-language changes which glyphs are right. Unknown and neutral ids give none.
const char* LanguageTag(LANGID id)
{
    const unsigned primary = id & 0x3FF, sub = id >> 10;
    switch (primary) {
    case 0x04:
        return sub == 1 ? "zh-tw" : sub == 3 ? "zh-hk" : sub == 5 ? "zh-mo" : sub == 4 ? "zh-sg" : "zh-cn";
    case 0x14:
        return sub == 2 ? "nn" : "nb";
    case 0x16:
        return sub == 1 ? "pt-br" : "pt";
    case 0x1A:
        switch (sub) {
        case 1:
        case 4:
            return "hr";
        case 5:
            return "bs";
        case 8:
            return "bs-cyrl";
        case 3:
        case 7:
        case 10:
        case 12:
            return "sr";
        default:
            return "sr-latn";
        }
    default:
        break;
    }
    static const char* const kTags[] = {
        nullptr, "ar",  "bg",  "ca",  "zh",  "cs",  "da",  "de",  "el",  "en",  "es",  "fi",  "fr",  "he",
        "hu",    "is",  "it",  "ja",  "ko",  "nl",  "no",  "pl",  "pt",  "rm",  "ro",  "ru",  "hr",  "sk",
        "sq",    "sv",  "th",  "tr",  "ur",  "id",  "uk",  "be",  "sl",  "et",  "lv",  "lt",  "tg",  "fa",
        "vi",    "hy",  "az",  "eu",  "hsb", "mk",  "st",  "ts",  "tn",  "ve",  "xh",  "zu",  "af",  "ka",
        "fo",    "hi",  "mt",  "se",  "ga",  "yi",  "ms",  "kk",  "ky",  "sw",  "tk",  "uz",  "tt",  "bn",
        "pa",    "gu",  "or",  "ta",  "te",  "kn",  "ml",  "as",  "mr",  "sa",  "mn",  "bo",  "cy",  "km",
        "lo",    "my",  "gl",  "kok", "mni", "sd",  "syr", "si",  "chr", "iu",  "am",  "tzm", "ks",  "ne",
        "fy",    "ps",  "fil", "dv",  nullptr, nullptr, "ha", nullptr, "yo", "quz", "nso", "ba", "lb", "kl",
        "ig",    "kr",  "om",  "ti",  "gn",  "haw", "la",  "so",  "ii",  "pap", "arn", nullptr, "moh",
        nullptr, "br",  nullptr, "ug", "mi",  "oc",  "co",  "gsw", "sah", "quc", "rw",  "wo",  nullptr,
        nullptr, nullptr, "prs"};
    return primary < std::size(kTags) ? kTags[primary] : nullptr;
}

bool IsTrailingWhite(const std::string& text, int end, int& before)
{
    if (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
        before = end - 1;
        return true;
    }
    // The ideographic space.
    if (end >= 3 && text.compare(end - 3, 3, "\xE3\x80\x80") == 0) {
        before = end - 3;
        return true;
    }
    return false;
}

// Where the bytes start .. end of a line lie along it, from the line's origin; false when nothing.
bool SpanOf(PangoLayoutLine* pLine, int start, int end, double& from, double& to)
{
    if (end <= start)
        return false;
    int* pRanges = nullptr;
    int count = 0;
    pango_layout_line_get_x_ranges(pLine, start, end, &pRanges, &count);
    bool any = false;
    for (int i = 0; i < count; ++i) {
        const double a = double(pRanges[2 * i]) / PANGO_SCALE, b = double(pRanges[2 * i + 1]) / PANGO_SCALE;
        from = any ? std::min(from, a) : a;
        to = any ? std::max(to, b) : b;
        any = true;
    }
    g_free(pRanges);
    return any;
}

// The end of the line's content: trailing white space counts only when measured.
int ContentEnd(const std::string& text, int start, int end, bool bTrailing)
{
    int before = 0;
    while (!bTrailing && end > start && IsTrailingWhite(text, end, before))
        end = before;
    return end;
}

// How many bytes of `rest` (one line's text and what follows it in its paragraph) show when the
// line is cut at its last whole character or word within `width`, with `mark` (an ellipsis or
// nothing) after them; bMarkFits tells whether the mark alone fits. A word too wide is cut between
// characters. Before a mark, white space at the cut is left out.
int CutToFit(PangoLayout* pLayout, const std::string& rest, double width, bool bWord, bool bTrailing,
             const std::string& mark, bool& bMarkFits)
{
    PangoLayout* pProbe = pango_layout_copy(pLayout);
    pango_layout_set_width(pProbe, -1);
    pango_layout_set_height(pProbe, -1);
    pango_layout_set_ellipsize(pProbe, PANGO_ELLIPSIZE_NONE);
    constexpr double kSlack = 0.01;
    double markWidth = 0;
    if (!mark.empty()) {
        pango_layout_set_text(pProbe, mark.data(), static_cast<int>(mark.size()));
        PangoRectangle logical;
        pango_layout_get_extents(pProbe, nullptr, &logical);
        markWidth = double(logical.width) / PANGO_SCALE;
    }
    bMarkFits = markWidth <= width + kSlack;
    const bool bKeepWhite = bTrailing && mark.empty();
    pango_layout_set_text(pProbe, rest.data(), static_cast<int>(rest.size()));
    PangoLayoutLine* pLine = pango_layout_get_line_readonly(pProbe, 0);
    int attrCount = 0;
    const PangoLogAttr* pAttrs = pango_layout_get_log_attrs_readonly(pProbe, &attrCount);
    const int lineEnd = pLine->start_index + pLine->length;

    // Places to cut (bytes after the kept text), each wider than the one before.
    std::vector<int> cuts[2];
    int byte = 0;
    for (int i = 1; i < attrCount && byte < lineEnd; ++i) {
        byte = static_cast<int>(g_utf8_next_char(rest.data() + byte) - rest.data());
        if (byte > lineEnd)
            break;
        if (pAttrs[i].is_cursor_position)
            cuts[0].push_back(byte);
        if (pAttrs[i].is_line_break)
            cuts[1].push_back(byte);
    }
    auto widthTo = [&](int cut) {
        double from = 0, to = 0;
        return (SpanOf(pLine, 0, ContentEnd(rest, 0, cut, bKeepWhite), from, to) ? to - from : 0.0) + markWidth;
    };
    auto laidWidth = [&](int cut) {
        const std::string shown = rest.substr(0, size_t(ContentEnd(rest, 0, cut, bKeepWhite))) + mark;
        pango_layout_set_text(pProbe, shown.data(), static_cast<int>(shown.size()));
        PangoRectangle logical;
        pango_layout_get_extents(pProbe, nullptr, &logical);
        return double(logical.width) / PANGO_SCALE;
    };
    // The last place of each kind that fits in the line as laid out.
    size_t fits[2] = {0, 0};
    for (int pass = 0; pass < 2; ++pass) {
        size_t lo = 0, hi = cuts[pass].size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (widthTo(cuts[pass][mid]) <= width + kSlack)
                lo = mid + 1;
            else
                hi = mid;
        }
        fits[pass] = lo;
    }
    // Then back while the shorter text laid alone is wider (kerning across the cut); a word cut that
    // keeps nothing falls back to characters.
    int kept = 0;
    for (int pass = bWord ? 1 : 0; pass >= 0 && kept == 0; --pass) {
        size_t n = fits[pass];
        while (n > 0 && laidWidth(cuts[pass][n - 1]) > width + kSlack)
            --n;
        kept = n > 0 ? cuts[pass][n - 1] : 0;
    }
    g_object_unref(pProbe);
    return kept;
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
    const bool bTrailing = flags & StringFormatFlagsMeasureTrailingSpaces;
    const double em = font->GetEmWorld();
    const double pad = em * kPadEm;

    // The text's own frame: lines run along u, follow each other along v; vertical text turns it.
    const double frameWidth = bPoint ? 0 : (bVertical ? layoutRect.Height : layoutRect.Width);
    const double frameHeight = bPoint ? 0 : (bVertical ? layoutRect.Width : layoutRect.Height);
    const bool bWrap = frameWidth > 0 && !(flags & StringFormatFlagsNoWrap);
    const StringTrimming trimming = format.GetTrimming();
    // The middle of a path gives way to pango's ellipsis; other lines that run out of the frame end
    // at their last whole character or word, with an ellipsis after it when asked.
    const bool bEllipsis = frameWidth > 0 && trimming == StringTrimmingEllipsisPath;
    const bool bCut = frameWidth > 0 && trimming != StringTrimmingNone && !bEllipsis;
    const bool bWordCut = trimming == StringTrimmingWord || trimming == StringTrimmingEllipsisWord;
    const std::string mark =
        trimming == StringTrimmingEllipsisCharacter || trimming == StringTrimmingEllipsisWord ? "\u2026" : "";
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
    const char* language = LanguageTag(format.GetLanguage());

    std::string utf8;
    std::vector<INT> at;
    ToLayoutText(string, n, flags & StringFormatFlagsDisplayFormatControl, utf8, at);
    // The layout's key: the face, then what else shapes the layout as raw bytes (formatting numbers
    // cost more than laying out a short text again), then the text.
    std::string key = font->Family().GetFaceUtf8();
    {
        auto put = [&key](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
        key += '\0';
        put(em);
        put(font->GetStyle());
        put(flags);
        put(int(format.GetAlignment()));
        put(int(trimming));
        put(int(hint));
        put(bWrap || bEllipsis || bCut ? lineWidth : -1.0);
        put(frameHeight);
        put(font->Family().IsFaceBold());
        key += language ? language : "";
        key += '\0';
        const INT count = format.GetTabStopCount();
        put(count);
        if (count) {
            std::vector<REAL> stops(count);
            REAL first = 0;
            format.GetTabStops(count, &first, stops.data());
            put(first);
            for (REAL stop : stops)
                put(stop);
        }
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
        if (language)
            pango_attr_list_insert(pAttrs, pango_attr_language_new(pango_language_from_string(language)));
        pango_layout_set_attributes(pLayout, pAttrs);
        pango_attr_list_unref(pAttrs);
        if (PangoTabArray* pTabs = TabsOf(format, std::max(4096.0, frameWidth))) {
            pango_layout_set_tabs(pLayout, pTabs);
            pango_tab_array_free(pTabs);
        }
        // Lines are placed in the frame here, not by pango, so that trailing white space can be left out.
        pango_layout_set_alignment(pLayout, PANGO_ALIGN_LEFT);
        if (bWrap || bEllipsis) {
            pango_layout_set_width(pLayout, static_cast<int>(std::lround(lineWidth * PANGO_SCALE)));
            pango_layout_set_wrap(pLayout, PANGO_WRAP_WORD_CHAR);
        }
        if (bEllipsis) {
            pango_layout_set_ellipsize(pLayout, trimming == StringTrimmingEllipsisPath ? PANGO_ELLIPSIZE_MIDDLE
                                                                                       : PANGO_ELLIPSIZE_END);
            pango_layout_set_height(pLayout, bWrap && frameHeight > 0 ? static_cast<int>(frameHeight * PANGO_SCALE) : -1);
        }
        pango_layout_set_text(pLayout, utf8.data(), static_cast<int>(utf8.size()));

        // Which lines show: with the line limit only whole ones, else every line that begins inside.
        const int lineCount = pango_layout_get_line_count(pLayout);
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
            PangoLayoutLine* pLast = shown ? pango_layout_get_line_readonly(pLayout, shown - 1) : nullptr;
            endByte = pLast ? pLast->start_index + pLast->length : 0;
        }
        const std::string* pShown = &utf8;
        std::string cutText;
        if (bCut && shown > 0) {
            // The shown text again, each line that runs out of the frame cut; a cut line ends its
            // paragraph, so the lines above keep their breaks.
            auto paragraphEnd = [&](int from) {
                const size_t end = utf8.find_first_of("\r\n", size_t(from));
                return end == std::string::npos ? static_cast<int>(utf8.size()) : static_cast<int>(end);
            };
            bool bChanged = false;
            int copied = 0;
            GSList* pList = pango_layout_get_lines_readonly(pLayout);
            for (int i = 0; i < shown && pList; ++i, pList = pList->next) {
                PangoLayoutLine* pLine = static_cast<PangoLayoutLine*>(pList->data);
                const int start = pLine->start_index, end = start + pLine->length;
                const bool bLastCut = bWrap && i == shown - 1 && shown < lineCount && end < paragraphEnd(end);
                double from = 0, to = 0;
                const bool bWide = !bWrap && SpanOf(pLine, start, ContentEnd(utf8, start, end, bTrailing), from, to) &&
                                   to - from > lineWidth + 0.01;
                if (!bLastCut && !bWide)
                    continue;
                const std::string rest = utf8.substr(size_t(start), size_t((bLastCut ? paragraphEnd(end) : end) - start));
                bool bMarkFits = false;
                const int kept = CutToFit(pLayout, rest, lineWidth, bWordCut, bTrailing, mark, bMarkFits);
                cutText.append(utf8, size_t(copied), size_t(start - copied));
                if (bWrap && start > 0 && utf8[size_t(start) - 1] != '\n' && utf8[size_t(start) - 1] != '\r')
                    cutText += '\n';
                cutText.append(rest, 0, size_t(mark.empty() ? kept : ContentEnd(rest, 0, kept, false)));
                if (kept > 0 || bMarkFits)
                    cutText += mark;
                // A cut line that is not last skips its cut part; the last one ends the shown text.
                copied = i == shown - 1 ? start + kept : end;
                if (i == shown - 1)
                    endByte = start + kept;
                bChanged = true;
            }
            if (bChanged) {
                cutText.append(utf8, size_t(copied), size_t(std::max(0, endByte - copied)));
                pango_layout_set_text(pLayout, cutText.data(), static_cast<int>(cutText.size()));
                pShown = &cutText;
            }
        }
        laid.fitted = at[std::min<size_t>(size_t(endByte), at.size() - 1)];

        // The shown lines' content, ink and extent across.
        PangoLayoutIter* pIter = pango_layout_get_iter(pLayout);
        for (int i = 0; i < shown; ++i) {
            PangoLayoutLine* pLine = pango_layout_iter_get_line_readonly(pIter);
            PangoRectangle ink, logical;
            pango_layout_iter_get_line_extents(pIter, &ink, &logical);
            ShownLine line;
            line.baseline = double(pango_layout_iter_get_baseline(pIter)) / PANGO_SCALE;
            const int start = pLine->start_index;
            double from = 0, to = 0;
            if (SpanOf(pLine, start, ContentEnd(*pShown, start, start + pLine->length, bTrailing), from, to)) {
                line.contentStart = from;
                line.contentWidth = to - from;
            }
            line.inkStart = double(ink.x) / PANGO_SCALE;
            line.inkEnd = double(ink.x + ink.width) / PANGO_SCALE;
            if (i == 0)
                laid.top = double(logical.y) / PANGO_SCALE;
            laid.height = double(logical.y + logical.height) / PANGO_SCALE - laid.top;
            laid.lines.push_back(line);
            if (!pango_layout_iter_next_line(pIter))
                break;
        }
        pango_layout_iter_free(pIter);
        found = cache.layouts.emplace(std::move(key), std::move(laid)).first;
    }
    const LaidOut& laid = found->second;

    // Each line along the frame: near is the start of the line, the right for right-to-left text.
    // Unless the format lets glyphs overhang, a line whose ink crosses the frame's edge moves inside.
    const StringAlignment align = format.GetAlignment();
    const bool bStart = align == StringAlignmentNear ? !bRtl : align == StringAlignmentFar ? bRtl : false;
    const bool bEnd = align == StringAlignmentNear ? bRtl : align == StringAlignmentFar ? !bRtl : false;
    const bool bFitInk = frameWidth > 0 && !(flags & StringFormatFlagsNoFitBlackBox);
    std::vector<double> origins(laid.lines.size());
    double uMin = 0, uMax = 0;
    bool bContent = false;
    double inkMin = 0, inkMax = 0;   // where any line inks, along the frame
    for (size_t i = 0; i < laid.lines.size(); ++i) {
        const ShownLine& line = laid.lines[i];
        const double width = line.contentWidth;
        const double u = bStart ? pad : bEnd ? frameWidth - pad - width : (frameWidth - width) / 2;
        double origin = u - line.contentStart;
        if (bFitInk && line.inkEnd > line.inkStart && line.inkEnd - line.inkStart <= frameWidth) {
            if (origin + line.inkStart < 0)
                origin = -line.inkStart;
            else if (origin + line.inkEnd > frameWidth)
                origin = frameWidth - line.inkEnd;
        }
        origins[i] = origin;
        if (line.inkEnd > line.inkStart) {
            inkMin = std::min(inkMin, origin + line.inkStart);
            inkMax = std::max(inkMax, origin + line.inkEnd);
        }
        if (width > 0) {
            const double a = origin + line.contentStart;
            uMin = bContent ? std::min(uMin, a) : a;
            uMax = bContent ? std::max(uMax, a + width) : a + width;
            bContent = true;
        }
    }
    double boxU, boxWidth;
    if (bContent) {
        boxU = uMin - pad;
        boxWidth = uMax - uMin + 2 * pad;
    } else {
        boxU = bStart ? 0 : bEnd ? frameWidth : frameWidth / 2;
        boxWidth = 0;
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
    const double layoutV = boxV - laid.top;
    // The frame's corner on the page: the rectangle's top left, or its top right for vertical text.
    const double ox = layoutRect.X + (bVertical && !bPoint ? layoutRect.Width : 0), oy = layoutRect.Y;
    RectF box;
    if (bVertical)
        box = RectF(REAL(ox - boxV - laid.height), REAL(oy + boxU), REAL(laid.height), REAL(boxWidth));
    else
        box = RectF(REAL(ox + boxU), REAL(oy + boxV), REAL(boxWidth), REAL(laid.height));
    if (laid.lines.empty())
        box = RectF(layoutRect.X, layoutRect.Y, 0, 0);
    if (pBox)
        *pBox = box;
    if (pFitted)
        *pFitted = laid.fitted;
    if (pLines)
        *pLines = static_cast<INT>(laid.lines.size());
    if (!brush || laid.lines.empty())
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
    // The area written back: the box, and ink beyond it (underlined trailing spaces), with an em to spare.
    const double u0 = std::min(boxU, inkMin) - em, u1 = std::max(boxU + boxWidth, inkMax) + em;
    const double v0 = boxV - em, v1 = boxV + laid.height + em;
    double x0 = ox + u0, y0 = oy + v0, x1 = ox + u1, y1 = oy + v1;
    if (bVertical)
        x0 = ox - v1, y0 = oy + u0, x1 = ox - v0, y1 = oy + u1;
    UserBoxToDeviceBox(cr, x0, y0, x1, y1);
    cairo_translate(cr, ox, oy);
    if (bVertical)
        cairo_rotate(cr, std::numbers::pi / 2);
    GSList* pList = pango_layout_get_lines_readonly(laid.pLayout);
    for (size_t i = 0; i < laid.lines.size() && pList; ++i, pList = pList->next) {
        cairo_move_to(cr, origins[i], layoutV + laid.lines[i].baseline);
        pango_cairo_show_layout_line(cr, static_cast<PangoLayoutLine*>(pList->data));
    }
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
