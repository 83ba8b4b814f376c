#pragma once
// The value of Font connectors: face name, size, style bits and fallback face names, with the
// drawing font made from them on first use. A description belongs to one thread at a time.

#include <memory>
#include <vector>

#include "platform/gdiplus/Fonts.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/CString.h"

class CFontStore;

// Style bits, the drawing layer's FontStyle values.
constexpr int kFontStyleBold = 1;
constexpr int kFontStyleItalic = 2;
constexpr int kFontStyleUnderline = 4;
constexpr int kFontStyleStrike = 8;

class CFontSpec {
public:
    // An empty face becomes "Arial".
    CFontSpec(const CString& face = "Arial", float size = 1.0f, int style = 0);
    CFontSpec(const CString& face, const std::vector<CString>& fallbacks, float size, int style);
    // Copies face, size, style and fallbacks, never the drawing font.
    CFontSpec(const CFontSpec& other);
    CFontSpec& operator=(const CFontSpec& other);
    ~CFontSpec();
    void CopyFrom(const CFontSpec& other) { *this = other; }

    // A new description owned by the caller, equal but for the size; null when it cannot be made.
    CFontSpec* CloneWithSize(float size) const;

    // The drawing font, made once (size and style in pixel units): the face among the installed
    // fonts, then among the store's embedded ones, then each fallback the same way, else "Arial".
    // pStore may be null. The font stays the description's.
    Gdiplus::Font* GetGdiplusFont(const CFontStore* pStore);

    // Face, size and style; the fallback count and names only in files above version 170.
    void Load(CArchive& ar, int version);
    void Save(CArchive& ar) const;

    const CString& GetFace() const { return m_strFace; }
    float GetSize() const { return m_fSize; }
    int GetStyle() const { return m_nStyle; }
    const std::vector<CString>& GetFallbacks() const { return m_fallbacks; }

private:
    CString m_strFace;
    float m_fSize;
    int m_nStyle;
    std::vector<CString> m_fallbacks;
    std::unique_ptr<Gdiplus::Font> m_pFont;
};

// A copy of the face name; "" for none.
CString GetFontFaceName(const CFontSpec* pSpec);
// As CFontSpec::CloneWithSize; null for none.
CFontSpec* CloneWithSize(const CFontSpec* pSpec, float size);
