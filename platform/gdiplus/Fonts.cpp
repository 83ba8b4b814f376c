#include "platform/gdiplus/Fonts.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/FileSystem.h"

namespace Gdiplus {

namespace {

void EnsureFontconfig()
{
    static std::once_flag once;
    std::call_once(once, [] { FcInit(); });
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a.c_str()),
                              reinterpret_cast<const FcChar8*>(b.c_str())) == 0;
}

// The family names a font answers to: its English (or untagged) names, else its first one.
void AppendFamilies(FcPattern* pFont, std::vector<std::string>& names)
{
    std::vector<std::string> found;
    FcChar8* pFamily = nullptr;
    for (int i = 0; FcPatternGetString(pFont, FC_FAMILY, i, &pFamily) == FcResultMatch; ++i) {
        FcChar8* pLang = nullptr;
        if (FcPatternGetString(pFont, FC_FAMILYLANG, i, &pLang) != FcResultMatch ||
            FcStrCmpIgnoreCase(pLang, reinterpret_cast<const FcChar8*>("en")) == 0)
            found.emplace_back(reinterpret_cast<const char*>(pFamily));
    }
    if (found.empty() && FcPatternGetString(pFont, FC_FAMILY, 0, &pFamily) == FcResultMatch)
        found.emplace_back(reinterpret_cast<const char*>(pFamily));
    for (std::string& name : found)
        if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return EqualNoCase(n, name); }))
            names.push_back(std::move(name));
}

// The other system's common families, none of them installed here, and what draws in their place:
// metric-compatible faces where there are some, else the nearest in look.
struct NameMapping {
    const char* pszName;
    const char* pszFace;
    bool bBold;
};
constexpr NameMapping kNameTable[] = {
    {"Arial", "Liberation Sans", false},          {"Times New Roman", "Liberation Serif", false},
    {"Courier New", "Liberation Mono", false},    {"Segoe UI", "DejaVu Sans", false},
    {"Tahoma", "DejaVu Sans", false},             {"Segoe UI Black", "DejaVu Sans", true},
    {"Arial Black", "DejaVu Sans", true},         {"Consolas", "DejaVu Sans Mono", false},
};

std::atomic<bool> s_bNameTable{true};
std::atomic<bool> s_nameEntryOff[std::size(kNameTable)];   // entries switched off one by one; none at start

std::string NativePathFromWide(const WCHAR* filename)
{
    std::string path = Utf16ToUtf8(filename);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

} // namespace

// One fontconfig configuration: the process's installed fonts, or a private set of added files.
class FontSet {
public:
    static std::shared_ptr<FontSet> Installed()
    {
        static std::shared_ptr<FontSet> pInstalled = [] {
            EnsureFontconfig();
            return std::make_shared<FontSet>(FcConfigReference(nullptr), false);
        }();
        return pInstalled;
    }
    static std::shared_ptr<FontSet> NewPrivate()
    {
        EnsureFontconfig();
        FcConfig* pConfig = FcConfigCreate();
        return pConfig ? std::make_shared<FontSet>(pConfig, true) : nullptr;
    }

    FontSet(FcConfig* pConfig, bool bPrivate) : m_pConfig(pConfig), m_bPrivate(bPrivate) {}
    ~FontSet()
    {
        m_textCache.reset();
        if (m_pFontMap)
            g_object_unref(m_pFontMap);
        if (m_pConfig)
            FcConfigDestroy(m_pConfig);
        if (!m_folder.IsEmpty())
            RemoveFolderTree(m_folder);
    }
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    FcConfig* Config() const { return m_pConfig; }

    TextAccess OpenText()
    {
        TextAccess access;
        access.lock = std::unique_lock<std::mutex>(m_textMutex);
        if (!m_pFontMap) {
            if (m_bPrivate) {
                m_pFontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
                if (m_pFontMap)
                    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(m_pFontMap), m_pConfig);
            } else {
                m_pFontMap = pango_cairo_font_map_new();
            }
            m_bFontsChanged = false;
        } else if (m_bFontsChanged.exchange(false)) {
            // Fonts added since: pango forgets what it found, and so does the layout cache.
            pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(m_pFontMap));
            m_textCache.reset();
        }
        access.pFontMap = m_pFontMap;
        access.pCache = &m_textCache;
        return access;
    }

    std::vector<std::string> Families()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> names;
        if (m_bPrivate) {
            if (FcFontSet* pSet = FcConfigGetFonts(m_pConfig, FcSetApplication))
                for (int i = 0; i < pSet->nfont; ++i)
                    AppendFamilies(pSet->fonts[i], names);
            return names;
        }
        FcPattern* pPattern = FcPatternCreate();
        FcObjectSet* pObjects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr);
        if (FcFontSet* pSet = FcFontList(m_pConfig, pPattern, pObjects)) {
            for (int i = 0; i < pSet->nfont; ++i)
                AppendFamilies(pSet->fonts[i], names);
            FcFontSetDestroy(pSet);
        }
        FcObjectSetDestroy(pObjects);
        FcPatternDestroy(pPattern);
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a.c_str()),
                                      reinterpret_cast<const FcChar8*>(b.c_str())) < 0;
        });
        return names;
    }

    // The family's own spelling when some font of the set carries that family name.
    bool FindFamily(const std::string& name, std::string& spelling)
    {
        if (name.empty())
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Faces drawn by name look the same family up again and again: fontconfig's listing is
        // asked once per name until fonts are added.
        if (auto known = m_lookups.find(name); known != m_lookups.end()) {
            if (known->second.empty())
                return false;
            spelling = known->second;
            return true;
        }
        FcPattern* pPattern = FcPatternCreate();
        FcPatternAddString(pPattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        FcObjectSet* pObjects = FcObjectSetBuild(FC_FAMILY, nullptr);
        bool found = false;
        if (FcFontSet* pSet = FcFontList(m_pConfig, pPattern, pObjects)) {
            for (int i = 0; i < pSet->nfont && !found; ++i) {
                FcChar8* pFamily = nullptr;
                for (int k = 0; FcPatternGetString(pSet->fonts[i], FC_FAMILY, k, &pFamily) == FcResultMatch; ++k) {
                    if (EqualNoCase(reinterpret_cast<const char*>(pFamily), name)) {
                        spelling = reinterpret_cast<const char*>(pFamily);
                        found = true;
                        break;
                    }
                }
            }
            FcFontSetDestroy(pSet);
        }
        FcObjectSetDestroy(pObjects);
        FcPatternDestroy(pPattern);
        if (m_lookups.size() >= kMaxLookups)
            m_lookups.clear();
        m_lookups.emplace(name, found ? spelling : std::string());
        return found;
    }

    // The family fontconfig substitutes for a generic name.
    bool MatchGeneric(const char* pszGeneric, std::string& family)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        FcPattern* pPattern = FcNameParse(reinterpret_cast<const FcChar8*>(pszGeneric));
        if (!pPattern)
            return false;
        FcConfigSubstitute(m_pConfig, pPattern, FcMatchPattern);
        FcDefaultSubstitute(pPattern);
        FcResult result = FcResultNoMatch;
        bool found = false;
        if (FcPattern* pMatch = FcFontMatch(m_pConfig, pPattern, &result)) {
            FcChar8* pFamily = nullptr;
            if (FcPatternGetString(pMatch, FC_FAMILY, 0, &pFamily) == FcResultMatch) {
                family = reinterpret_cast<const char*>(pFamily);
                found = true;
            }
            FcPatternDestroy(pMatch);
        }
        FcPatternDestroy(pPattern);
        return found;
    }

    Status AddFile(const std::string& native)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return AddFileLocked(native);
    }

    Status AddMemory(const void* pMemory, size_t nBytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_folder.IsEmpty() && !CreateFreshTempFolder(m_folder))
            return Win32Error;
        CString path;
        path.Format("%s/font-%d", m_folder.GetString(), ++m_nFiles);
        std::string native = ToNativePath(path);
        int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return Win32Error;
        const char* p = static_cast<const char*>(pMemory);
        size_t left = nBytes;
        while (left > 0) {
            ssize_t n = write(fd, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            p += n;
            left -= static_cast<size_t>(n);
        }
        bool written = close(fd) == 0 && left == 0;
        Status status = written ? AddFileLocked(native) : Win32Error;
        if (status != Ok)
            unlink(native.c_str());
        return status;
    }

private:
    Status AddFileLocked(const std::string& native)
    {
        if (!m_bPrivate)
            return InvalidParameter;
        if (access(native.c_str(), R_OK) != 0)
            return FileNotFound;
        FcFontSet* pBefore = FcConfigGetFonts(m_pConfig, FcSetApplication);
        int nBefore = pBefore ? pBefore->nfont : 0;
        FcConfigAppFontAddFile(m_pConfig, reinterpret_cast<const FcChar8*>(native.c_str()));
        FcFontSet* pAfter = FcConfigGetFonts(m_pConfig, FcSetApplication);
        // A file that holds no face fontconfig can read adds nothing.
        if (!pAfter || pAfter->nfont <= nBefore)
            return NotTrueTypeFont;
        m_bFontsChanged = true;
        m_lookups.clear();
        return Ok;
    }

    static constexpr size_t kMaxLookups = 256;

    std::mutex m_mutex;
    // Family names asked for, with the spelling found (empty: none); under m_mutex.
    std::map<std::string, std::string> m_lookups;
    std::mutex m_textMutex;   // pango's font map and the layouts made with it
    PangoFontMap* m_pFontMap = nullptr;
    std::shared_ptr<void> m_textCache;
    std::atomic<bool> m_bFontsChanged{false};
    FcConfig* m_pConfig;
    bool m_bPrivate;
    CString m_folder;
    int m_nFiles = 0;
};

// ---------------------------------------------------------------- collections

FontCollection::~FontCollection() = default;

Status FontCollection::SetStatus(Status status) const
{
    if (status != Ok)
        m_lastResult = status;
    return status;
}

Status FontCollection::GetLastStatus() const
{
    Status s = m_lastResult;
    m_lastResult = Ok;
    return s;
}

INT FontCollection::GetFamilyCount() const
{
    return m_pSet ? static_cast<INT>(m_pSet->Families().size()) : 0;
}

Status FontCollection::GetFamilies(INT numSought, FontFamily* gpfamilies, INT* numFound) const
{
    if (numSought <= 0 || !gpfamilies || !numFound)
        return SetStatus(InvalidParameter);
    *numFound = 0;
    if (!m_pSet)
        return Ok;
    std::vector<std::string> names = m_pSet->Families();
    INT n = std::min<INT>(numSought, static_cast<INT>(names.size()));
    for (INT i = 0; i < n; ++i) {
        gpfamilies[i].m_name = names[static_cast<size_t>(i)];
        gpfamilies[i].m_pSet = m_pSet;
        gpfamilies[i].m_lastResult = Ok;
    }
    *numFound = n;
    return Ok;
}

FcConfig* FontCollection::GetFcConfig() const
{
    return m_pSet ? m_pSet->Config() : nullptr;
}

InstalledFontCollection::InstalledFontCollection()
{
    m_pSet = FontSet::Installed();
}

PrivateFontCollection::PrivateFontCollection()
{
    m_pSet = FontSet::NewPrivate();
    if (!m_pSet)
        m_lastResult = OutOfMemory;
}

Status PrivateFontCollection::AddFontFile(const WCHAR* filename)
{
    if (!filename || !m_pSet)
        return SetStatus(InvalidParameter);
    return SetStatus(m_pSet->AddFile(NativePathFromWide(filename)));
}

Status PrivateFontCollection::AddMemoryFont(const void* memory, INT length)
{
    if (!memory || length <= 0 || !m_pSet)
        return SetStatus(InvalidParameter);
    return SetStatus(m_pSet->AddMemory(memory, static_cast<size_t>(length)));
}

// ---------------------------------------------------------------- families

FontFamily::FontFamily(const WCHAR* name, const FontCollection* fontCollection)
{
    std::shared_ptr<FontSet> pSet = fontCollection ? fontCollection->m_pSet : FontSet::Installed();
    if (!name) {
        m_lastResult = InvalidParameter;
        return;
    }
    std::string spelling;
    const std::string wanted = Utf16ToUtf8(name);
    if (pSet && pSet->FindFamily(wanted, spelling)) {
        m_name = std::move(spelling);
        m_pSet = std::move(pSet);
        return;
    }
    if (pSet && !fontCollection && s_bNameTable)
        for (size_t i = 0; i < std::size(kNameTable); ++i) {
            const NameMapping& mapping = kNameTable[i];
            if (!s_nameEntryOff[i] && EqualNoCase(wanted, mapping.pszName) &&
                pSet->FindFamily(mapping.pszFace, spelling)) {
                m_name = mapping.pszName;
                m_face = std::move(spelling);
                m_bFaceBold = mapping.bBold;
                m_pSet = std::move(pSet);
                return;
            }
        }
    m_lastResult = FontFamilyNotFound;
}

void FontFamily::SetNameTableEnabled(bool bEnabled) { s_bNameTable = bEnabled; }

void FontFamily::SetNameTableEnabled(const char* pszName, bool bEnabled)
{
    if (!pszName)
        return;
    for (size_t i = 0; i < std::size(kNameTable); ++i)
        if (EqualNoCase(pszName, kNameTable[i].pszName))
            s_nameEntryOff[i] = !bEnabled;
}

TextAccess FontFamily::OpenText() const
{
    if (!m_pSet)
        return {};
    return m_pSet->OpenText();
}

Status FontFamily::GetLastStatus() const
{
    Status s = m_lastResult;
    m_lastResult = Ok;
    return s;
}

Status FontFamily::GetFamilyName(WCHAR name[LF_FACESIZE], LANGID) const
{
    if (!name) {
        m_lastResult = InvalidParameter;
        return InvalidParameter;
    }
    std::u16string wide = Utf8ToUtf16(m_name);
    size_t n = std::min<size_t>(wide.size(), LF_FACESIZE - 1);
    std::copy_n(wide.begin(), n, name);
    name[n] = 0;
    return Ok;
}

FcConfig* FontFamily::GetFcConfig() const
{
    return m_pSet ? m_pSet->Config() : nullptr;
}

FontFamily FontFamily::MakeGeneric(const char* pszGeneric)
{
    FontFamily family;
    std::shared_ptr<FontSet> pSet = FontSet::Installed();
    std::string name;
    if (pSet && pSet->MatchGeneric(pszGeneric, name)) {
        family.m_name = std::move(name);
        family.m_pSet = std::move(pSet);
    } else {
        family.m_lastResult = FontFamilyNotFound;
    }
    return family;
}

const FontFamily* FontFamily::GenericSansSerif()
{
    static const FontFamily family = MakeGeneric("sans-serif");
    return &family;
}

const FontFamily* FontFamily::GenericSerif()
{
    static const FontFamily family = MakeGeneric("serif");
    return &family;
}

const FontFamily* FontFamily::GenericMonospace()
{
    static const FontFamily family = MakeGeneric("monospace");
    return &family;
}

// ---------------------------------------------------------------- fonts

Font::Font(const FontFamily* family, REAL emSize, INT style, Unit unit)
{
    if (!family || !family->IsAvailable()) {
        m_lastResult = family ? FontFamilyNotFound : InvalidParameter;
        return;
    }
    Init(*family, emSize, style, unit);
}

Font::Font(const WCHAR* familyName, REAL emSize, INT style, Unit unit, const FontCollection* fontCollection)
{
    FontFamily family(familyName, fontCollection);
    if (family.IsAvailable()) {
        Init(family, emSize, style, unit);
        return;
    }
    const FontFamily* pGeneric = FontFamily::GenericSansSerif();
    if (!pGeneric->IsAvailable()) {
        m_lastResult = FontFamilyNotFound;
        return;
    }
    Init(*pGeneric, emSize, style, unit);
}

void Font::Init(const FontFamily& family, REAL emSize, INT style, Unit unit)
{
    if (!(emSize > 0) || !std::isfinite(emSize) || unit == UnitDisplay || unit < UnitWorld || unit > UnitMillimeter ||
        style < 0 || style > (FontStyleBoldItalic | FontStyleUnderline | FontStyleStrikeout)) {
        m_lastResult = InvalidParameter;
        return;
    }
    m_family = family;
    m_emSize = emSize;
    m_style = style;
    m_unit = unit;
    // Sizes beyond what any text could use are refused.
    if (GetEmWorld() > 32767) {
        m_lastResult = InvalidParameter;
        return;
    }
    m_bValid = true;
}

REAL Font::GetEmWorld() const
{
    switch (m_unit) {
    case UnitPoint:
        return m_emSize * 96 / 72;
    case UnitInch:
        return m_emSize * 96;
    case UnitDocument:
        return m_emSize * 96 / 300;
    case UnitMillimeter:
        return static_cast<REAL>(m_emSize * 96 / 25.4);
    default:
        return m_emSize;
    }
}

Status Font::GetFamily(FontFamily* family) const
{
    if (!family) {
        m_lastResult = InvalidParameter;
        return InvalidParameter;
    }
    *family = m_family;
    return Ok;
}

Status Font::GetLastStatus() const
{
    Status s = m_lastResult;
    m_lastResult = Ok;
    return s;
}

} // namespace Gdiplus
