#include "editor/support/styles/StyleFonts.h"

#include <new>

namespace {

struct StyleFontDesign {
    const WCHAR* family;
    const WCHAR* fallback;
    INT style;
};

constexpr unsigned int kStyleFontCount = 60;

StyleFontDesign DesignOf(unsigned int index)
{
    constexpr StyleFontDesign segoe{u"Segoe UI", u"Arial", Gdiplus::FontStyleRegular};
    constexpr StyleFontDesign segoeBold{u"Segoe UI", u"Arial", Gdiplus::FontStyleBold};
    constexpr StyleFontDesign arial{u"Arial", u"Arial", Gdiplus::FontStyleRegular};
    constexpr StyleFontDesign arialBold{u"Arial", u"Arial", Gdiplus::FontStyleBold};
    constexpr StyleFontDesign black{u"Segoe UI Black", u"Arial", Gdiplus::FontStyleRegular};
    constexpr StyleFontDesign consolas{u"Consolas", u"Times New Roman", Gdiplus::FontStyleRegular};
    constexpr StyleFontDesign consolasBold{u"Consolas", u"Times New Roman", Gdiplus::FontStyleBold};
    if (index >= kStyleFontCount)
        return arial;
    switch (index) {
    case 1: case 2: case 3: case 34: case 56: case 57:
        return segoeBold;
    case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 19: case 21:
    case 31: case 37:
        return arial;
    case 16: case 17: case 18: case 20: case 41:
        return arialBold;
    case 26: case 27: case 29:
        return black;
    case 38: case 42: case 43: case 46: case 47:
        return consolas;
    case 39: case 44: case 45:
        return consolasBold;
    default:
        return segoe;
    }
}

} // namespace

Gdiplus::FontFamily* CreateFontFamilyWithFallback(const WCHAR* name, const WCHAR* fallback)
{
    Gdiplus::FontFamily* pFamily = new (std::nothrow) Gdiplus::FontFamily(name);
    if (!pFamily || pFamily->IsAvailable())
        return pFamily;
    delete pFamily;
    return new (std::nothrow) Gdiplus::FontFamily(fallback);
}

Gdiplus::Font* CreateStyleFont(unsigned int index, float size)
{
    // Also a size that is not a number becomes 1.
    const float emSize = size > 1.0f ? size : 1.0f;
    const StyleFontDesign design = DesignOf(index);
    Gdiplus::FontFamily* pFamily = CreateFontFamilyWithFallback(design.family, design.fallback);
    if (!pFamily)
        return nullptr;
    Gdiplus::Font* pFont = new (std::nothrow) Gdiplus::Font(pFamily, emSize, design.style, Gdiplus::UnitPixel);
    delete pFamily;
    return pFont;
}
