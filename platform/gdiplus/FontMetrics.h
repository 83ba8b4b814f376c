#pragma once
// What a font's face says of its size, for the device-context text of the window layer: the
// figures of its tables scaled to the font's em, in world units (pixels at 96 dots per inch).

#include "platform/gdiplus/Fonts.h"

typedef struct _PangoFontDescription PangoFontDescription;

namespace Gdiplus {

struct FaceMetrics {
    REAL em = 0;
    // The area the face keeps clear above and below the baseline (the cell of a line).
    REAL cellAscent = 0, cellDescent = 0;
    // Ascender, descender (positive below) and line gap of the horizontal header.
    REAL ascender = 0, descender = 0, lineGap = 0;
    REAL averageCharWidth = 0, maxAdvance = 0;
    // Where the text layer puts a line's baseline below its top.
    REAL layoutAscent = 0;
};

// FontFamilyNotFound when the font's family is not available, InvalidParameter for a null out.
Status GetFaceMetrics(const Font& font, FaceMetrics* metrics);

// For the text layer: the pango description of a font (the caller frees it).
PangoFontDescription* Describe(const Font& font);

} // namespace Gdiplus
