#include "platform/gdiplus/FontMetrics.h"

#include <hb.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>

namespace Gdiplus {

namespace {

// A big-endian field of a table, or 0 where the table is too short for it.
int Field(const char* data, unsigned length, unsigned at, bool bSigned)
{
    if (at + 2 > length)
        return 0;
    const uint16_t v = static_cast<uint16_t>((static_cast<uint8_t>(data[at]) << 8) | static_cast<uint8_t>(data[at + 1]));
    return bSigned ? static_cast<int16_t>(v) : v;
}

struct Table {
    unsigned length = 0;
    hb_blob_t* pBlob;
    const char* data;
    Table(hb_face_t* pFace, hb_tag_t tag) : pBlob(hb_face_reference_table(pFace, tag)), data(hb_blob_get_data(pBlob, &length)) {}
    ~Table() { hb_blob_destroy(pBlob); }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
};

// The average width of the lowercase letters and the space, weighed by how often English text uses
// them (per thousand); 0 when the face lacks one. Newer faces put the plain average of all their
// glyphs in their tables instead, which makes the stand-ins for the common faces look wider than
// the faces they stand for.
double WeighedAverageWidth(hb_font_t* pFont)
{
    static constexpr int kWeights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56,
                                         56, 17, 4,  49, 56,  71, 31, 10, 18, 3,  18, 2, 166};
    double sum = 0;
    for (int i = 0; i < 27; ++i) {
        hb_codepoint_t glyph;
        if (!hb_font_get_nominal_glyph(pFont, i < 26 ? hb_codepoint_t('a' + i) : ' ', &glyph))
            return 0;
        sum += double(hb_font_get_glyph_h_advance(pFont, glyph)) * kWeights[i];
    }
    return sum / 1000;
}

} // namespace

Status GetFaceMetrics(const Font& font, FaceMetrics* metrics)
{
    if (!metrics)
        return InvalidParameter;
    if (!font.IsAvailable())
        return FontFamilyNotFound;
    TextAccess access = font.Family().OpenText();
    if (!access.pFontMap)
        return FontFamilyNotFound;
    PangoContext* pContext = pango_font_map_create_context(access.pFontMap);
    // Unhinted metrics, as the text layer lays out.
    cairo_font_options_t* pOptions = cairo_font_options_create();
    cairo_font_options_set_hint_style(pOptions, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(pOptions, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(pContext, pOptions);
    cairo_font_options_destroy(pOptions);
    PangoFontDescription* pDesc = Describe(font);
    PangoFont* pFont = pango_font_map_load_font(access.pFontMap, pContext, pDesc);
    pango_font_description_free(pDesc);
    if (!pFont) {
        g_object_unref(pContext);
        return FontFamilyNotFound;
    }
    const double em = font.GetEmWorld();
    FaceMetrics m;
    m.em = static_cast<REAL>(em);
    PangoFontMetrics* pMetrics = pango_font_get_metrics(pFont, nullptr);
    m.layoutAscent = static_cast<REAL>(pango_font_metrics_get_ascent(pMetrics)) / PANGO_SCALE;
    const double approximateWidth = double(pango_font_metrics_get_approximate_char_width(pMetrics)) / PANGO_SCALE;
    const double pangoDescent = double(pango_font_metrics_get_descent(pMetrics)) / PANGO_SCALE;
    pango_font_metrics_unref(pMetrics);

    hb_font_t* pHbFont = pango_font_get_hb_font(pFont);
    hb_face_t* pFace = hb_font_get_face(pHbFont);
    const double scale = em / std::max(1u, hb_face_get_upem(pFace));
    const Table hhea(pFace, HB_TAG('h', 'h', 'e', 'a')), os2(pFace, HB_TAG('O', 'S', '/', '2'));
    if (hhea.length >= 12) {
        m.ascender = static_cast<REAL>(Field(hhea.data, hhea.length, 4, true) * scale);
        m.descender = static_cast<REAL>(-Field(hhea.data, hhea.length, 6, true) * scale);
        m.lineGap = static_cast<REAL>(Field(hhea.data, hhea.length, 8, true) * scale);
        m.maxAdvance = static_cast<REAL>(Field(hhea.data, hhea.length, 10, false) * scale);
    } else {
        m.ascender = m.layoutAscent;
        m.descender = static_cast<REAL>(pangoDescent);
        m.maxAdvance = static_cast<REAL>(approximateWidth);
    }
    int xScale = 0, yScale = 0;
    hb_font_get_scale(pHbFont, &xScale, &yScale);
    const double weighed = WeighedAverageWidth(pHbFont);
    if (weighed > 0 && xScale > 0)
        m.averageCharWidth = static_cast<REAL>(weighed * hb_face_get_upem(pFace) / xScale * scale);
    if (os2.length >= 78) {
        if (m.averageCharWidth <= 0)
            m.averageCharWidth = static_cast<REAL>(Field(os2.data, os2.length, 2, true) * scale);
        m.cellAscent = static_cast<REAL>(Field(os2.data, os2.length, 74, false) * scale);
        m.cellDescent = static_cast<REAL>(Field(os2.data, os2.length, 76, false) * scale);
    }
    // Faces without the figures: the header's, and pango's idea of an average glyph.
    if (m.averageCharWidth <= 0)
        m.averageCharWidth = static_cast<REAL>(approximateWidth);
    if (m.cellAscent + m.cellDescent <= 0) {
        m.cellAscent = m.ascender;
        m.cellDescent = m.descender;
    }
    g_object_unref(pFont);
    g_object_unref(pContext);
    *metrics = m;
    return Ok;
}

} // namespace Gdiplus
