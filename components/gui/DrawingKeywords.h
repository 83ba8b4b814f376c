#pragma once
// Texts to drawing values and back: colour texts (names, hex, decimal fields) and the keywords of
// dash styles, caps, joins, pen alignments, hatch styles, wrap modes and font styles. Keywords match
// lower-cased and whole, each value also as its decimal number; a text that matches nothing gives the
// enumeration's first value. The tables are built once; any thread after the first use.

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"

// Names ("red", "transparent"), names with leading t's (half transparent), "#rgb", "#rrggbb",
// "0xaarrggbb", or one to four decimal fields (grey; alpha, grey; r, g, b; a, r, g, b). Opaque black
// for anything else.
Gdiplus::ARGB ParseColorText(CString text);

int ParseDashStyle(CString text);
int ParseDashCap(CString text);
int ParseLineCap(CString text);
int ParseLineJoin(CString text);
int ParsePenAlignment(CString text);
int ParseHatchStyle(CString text);
int ParseWrapMode(CString text);
// A non-zero number as it stands, else the words bold, italic, underline and strike found anywhere.
int ParseFontStyle(CString text);

CString DashStyleToText(int style);
// "bold, italic, underline, strike" for the bits present; a style with higher bits as its number.
CString FontStyleToText(int style);
