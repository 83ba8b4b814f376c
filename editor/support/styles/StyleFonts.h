#pragma once
// The style fonts: a small set of font designs chosen by index (0 to 59), each a family, a fallback
// family for machines without it, and a weight. Nothing is cached; user-interface thread.

#include "platform/gdiplus/Fonts.h"

// A new font of the index's design at an em size of `size` pixels (at least 1). Any index is
// accepted; those outside the table give "Arial" regular. The caller deletes the font.
Gdiplus::Font* CreateStyleFont(unsigned int index, float size);

// A new family of the name if it is installed, else of the fallback; with neither, a family that
// holds no installed one (text drawn or measured with it comes out empty). The caller deletes it.
Gdiplus::FontFamily* CreateFontFamilyWithFallback(const WCHAR* name, const WCHAR* fallback);
