#pragma once
// Font families, fonts and font collections of the drawing layer, over fontconfig. The installed
// collection is the system's fonts; a private collection is a fontconfig configuration of its own
// that holds only the font files added to it. Families and fonts keep the font set they came
// from alive, so they stay usable after their collection object is gone. Any thread may call.

#include <memory>
#include <mutex>
#include <string>

#include "platform/gdiplus/GdiplusTypes.h"

typedef struct _FcConfig FcConfig;
typedef struct _PangoFontMap PangoFontMap;

#ifndef LF_FACESIZE
#define LF_FACESIZE 32
#endif

namespace Gdiplus {

using LANGID = WORD;

class FontFamily;
class FontSet;   // the fontconfig configuration behind a collection

// For the text layer: a collection's pango font map and layout cache, held by one thread at a time.
struct TextAccess {
    std::unique_lock<std::mutex> lock;
    PangoFontMap* pFontMap = nullptr;
    std::shared_ptr<void>* pCache = nullptr;   // the text layer's own, kept with the font map
};

class FontCollection {
public:
    virtual ~FontCollection();
    FontCollection(const FontCollection&) = delete;
    FontCollection& operator=(const FontCollection&) = delete;

    // Families in collection order: the installed ones sorted by name, private ones as added.
    INT GetFamilyCount() const;
    Status GetFamilies(INT numSought, FontFamily* gpfamilies, INT* numFound) const;
    Status GetLastStatus() const;

    // For the text layer: the configuration to find this collection's fonts in.
    FcConfig* GetFcConfig() const;

protected:
    FontCollection() = default;
    Status SetStatus(Status status) const;

    std::shared_ptr<FontSet> m_pSet;
    mutable Status m_lastResult = Ok;

    friend class FontFamily;
};

class InstalledFontCollection : public FontCollection {
public:
    InstalledFontCollection();
};

class PrivateFontCollection : public FontCollection {
public:
    PrivateFontCollection();
    // The file is read where it lies whenever a font of it is drawn.
    Status AddFontFile(const WCHAR* filename);
    // The bytes are copied into a private file (mode 0600, in a fresh 0700 temp folder that
    // goes when the last family or font of this collection does).
    Status AddMemoryFont(const void* memory, INT length);
};

class FontFamily {
public:
    FontFamily() = default;
    // Exact family names, case ignored; no substitution. fontCollection null: the installed fonts.
    // Among the installed fonts the names of the other system's common families that are not
    // installed stand for metric-compatible or similar ones (see the table in Fonts.cpp).
    FontFamily(const WCHAR* name, const FontCollection* fontCollection = nullptr);

    // Whether installed families are looked up in that table too (on unless switched off, for tests
    // of the callers' own fallbacks).
    static void SetNameTableEnabled(bool bEnabled);
    // The same for one name of the table only, so that a test can miss one family and keep another.
    static void SetNameTableEnabled(const char* pszName, bool bEnabled);

    // At most LF_FACESIZE - 1 characters and a zero.
    Status GetFamilyName(WCHAR name[LF_FACESIZE], LANGID language = 0) const;
    BOOL IsAvailable() const { return m_pSet != nullptr; }
    Status GetLastStatus() const;
    FontFamily* Clone() const { return new FontFamily(*this); }

    // The installed family fontconfig picks for these generic names; not available without fonts.
    static const FontFamily* GenericSansSerif();
    static const FontFamily* GenericSerif();
    static const FontFamily* GenericMonospace();

    // For the text layer: the whole name in UTF-8, and the configuration to find it in.
    const std::string& GetNameUtf8() const { return m_name; }
    FcConfig* GetFcConfig() const;
    // The family the glyphs come from (the name itself unless the table maps it), and whether the
    // table asks for its bold face.
    const std::string& GetFaceUtf8() const { return m_face.empty() ? m_name : m_face; }
    bool IsFaceBold() const { return m_bFaceBold; }
    // Locks the collection's text state; null font map when the family is not available.
    TextAccess OpenText() const;

private:
    static FontFamily MakeGeneric(const char* pszGeneric);

    std::string m_name;
    std::string m_face;
    bool m_bFaceBold = false;
    std::shared_ptr<FontSet> m_pSet;
    mutable Status m_lastResult = Ok;

    friend class FontCollection;
};

class Font {
public:
    Font(const FontFamily* family, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
    // A family that the collection does not hold falls back to the generic sans-serif family.
    Font(const WCHAR* familyName, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint,
         const FontCollection* fontCollection = nullptr);

    Font* Clone() const { return new Font(*this); }
    Status GetFamily(FontFamily* family) const;
    REAL GetSize() const { return m_emSize; }
    INT GetStyle() const { return m_style; }
    Unit GetUnit() const { return m_unit; }
    BOOL IsAvailable() const { return m_bValid; }
    Status GetLastStatus() const;
    // For the text layer: the em size in world units (pixels at 96 dots per inch for the other units).
    REAL GetEmWorld() const;
    const FontFamily& Family() const { return m_family; }

private:
    void Init(const FontFamily& family, REAL emSize, INT style, Unit unit);

    FontFamily m_family;
    REAL m_emSize = 0;
    INT m_style = FontStyleRegular;
    Unit m_unit = UnitPoint;
    bool m_bValid = false;
    mutable Status m_lastResult = Ok;
};

} // namespace Gdiplus
