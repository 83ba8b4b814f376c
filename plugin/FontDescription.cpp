#include "plugin/FontDescription.h"

#include <new>

#include "platform/win32/CodePage.h"
#include "plugin/FontStore.h"

using namespace Gdiplus;

namespace {

constexpr int kLastVersionWithoutFallbacks = 170;
constexpr int kFontStyleMask = kFontStyleBold | kFontStyleItalic | kFontStyleUnderline | kFontStyleStrike;

// The font of an installed family, then of an embedded one; null when neither has it.
Font* NewFontOf(const CString& face, float size, int style, const CFontStore* pStore)
{
    if (face.IsEmpty())
        return nullptr;
    std::u16string wide = AnsiToUtf16(face.str());
    FontFamily installed(wide.c_str());
    if (installed.IsAvailable())
        return new Font(&installed, size, style, UnitPixel);
    return pStore ? pStore->NewFont(face, size, style, UnitPixel) : nullptr;
}

} // namespace

CFontSpec::CFontSpec(const CString& face, float size, int style)
    : m_strFace(face.IsEmpty() ? CString("Arial") : face), m_fSize(size), m_nStyle(style)
{
}

CFontSpec::CFontSpec(const CString& face, const std::vector<CString>& fallbacks, float size, int style)
    : m_strFace(face.IsEmpty() ? CString("Arial") : face), m_fSize(size), m_nStyle(style), m_fallbacks(fallbacks)
{
}

CFontSpec::CFontSpec(const CFontSpec& other)
    : m_strFace(other.m_strFace), m_fSize(other.m_fSize), m_nStyle(other.m_nStyle), m_fallbacks(other.m_fallbacks)
{
}

CFontSpec& CFontSpec::operator=(const CFontSpec& other)
{
    if (this != &other) {
        m_strFace = other.m_strFace;
        m_fSize = other.m_fSize;
        m_nStyle = other.m_nStyle;
        m_fallbacks = other.m_fallbacks;
    }
    m_pFont.reset();
    return *this;
}

CFontSpec::~CFontSpec() = default;

CFontSpec* CFontSpec::CloneWithSize(float size) const
{
    try {
        auto* pCopy = new CFontSpec(*this);
        pCopy->m_fSize = size;
        return pCopy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Font* CFontSpec::GetGdiplusFont(const CFontStore* pStore)
{
    if (m_pFont)
        return m_pFont.get();
    int style = m_nStyle & kFontStyleMask;
    Font* pFont = NewFontOf(m_strFace, m_fSize, style, pStore);
    for (size_t i = 0; !pFont && i < m_fallbacks.size(); ++i)
        pFont = NewFontOf(m_fallbacks[i], m_fSize, style, pStore);
    // Where "Arial" is not installed either, the drawing layer substitutes its sans-serif family.
    if (!pFont)
        pFont = new Font(u"Arial", m_fSize, style, UnitPixel);
    m_pFont.reset(pFont);
    return pFont;
}

void CFontSpec::Load(CArchive& ar, int version)
{
    m_pFont.reset();
    CString face;
    float size = 0;
    int style = 0;
    ar >> face >> size >> style;
    std::vector<CString> fallbacks;
    if (version > kLastVersionWithoutFallbacks) {
        int count = 0;
        ar >> count;
        if (count < 0)
            AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
        // Each name takes at least its length byte.
        ar.CheckAvailable(static_cast<ULONGLONG>(count), 1);
        for (int i = 0; i < count; ++i) {
            CString name;
            ar >> name;
            fallbacks.push_back(std::move(name));
        }
    }
    m_strFace = face;
    m_fSize = size;
    m_nStyle = style;
    m_fallbacks = std::move(fallbacks);
}

void CFontSpec::Save(CArchive& ar) const
{
    ar << m_strFace << m_fSize << m_nStyle;
    ar << static_cast<int>(m_fallbacks.size());
    for (const CString& name : m_fallbacks)
        ar << name;
}

CString GetFontFaceName(const CFontSpec* pSpec)
{
    return pSpec ? pSpec->GetFace() : CString();
}

CFontSpec* CloneWithSize(const CFontSpec* pSpec, float size)
{
    return pSpec ? pSpec->CloneWithSize(size) : nullptr;
}
