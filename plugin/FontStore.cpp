#include "plugin/FontStore.h"

#include "platform/mfc/File.h"
#include "platform/win32/CodePage.h"

using namespace Gdiplus;

namespace {

// Bounds of the fonts block.
constexpr UINT kMaxFonts = 256;
constexpr UINT kMaxFontBytes = 32u << 20;

void AppendCollectionNames(const FontCollection& collection, std::vector<CString>& list)
{
    INT count = collection.GetFamilyCount();
    if (count <= 0)
        return;
    std::vector<FontFamily> families(static_cast<size_t>(count));
    INT found = 0;
    if (collection.GetFamilies(count, families.data(), &found) != Ok)
        return;
    for (INT i = 0; i < found; ++i) {
        WCHAR name[LF_FACESIZE];
        if (families[static_cast<size_t>(i)].GetFamilyName(name) == Ok)
            list.emplace_back(Utf16ToAnsi(name));
    }
}

std::unique_ptr<PrivateFontCollection> MakeCollection(const std::vector<std::vector<BYTE>>& fonts)
{
    auto pCollection = std::make_unique<PrivateFontCollection>();
    for (const auto& bytes : fonts)
        pCollection->AddMemoryFont(bytes.data(), static_cast<INT>(bytes.size()));
    return pCollection;
}

} // namespace

CFontStore::CFontStore() : m_pCollection(std::make_unique<PrivateFontCollection>()) {}

CFontStore::~CFontStore() = default;

bool CFontStore::AddFontData(const BYTE* pData, size_t nBytes)
{
    if (!pData || nBytes == 0 || nBytes > kMaxFontBytes)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pCollection->AddMemoryFont(pData, static_cast<INT>(nBytes)) != Ok)
        return false;
    m_fonts.emplace_back(pData, pData + nBytes);
    return true;
}

bool CFontStore::AddFontFile(const CString& path)
{
    CFile file;
    if (path.IsEmpty() || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
        return false;
    try {
        ULONGLONG length = file.GetLength();
        if (length == 0 || length > kMaxFontBytes)
            return false;
        std::vector<BYTE> bytes(static_cast<size_t>(length));
        if (file.Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size())
            return false;
        return AddFontData(bytes.data(), bytes.size());
    } catch (const CFileException&) {
        return false;
    }
}

void CFontStore::RemoveAll()
{
    auto pEmpty = std::make_unique<PrivateFontCollection>();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fonts.clear();
    // Fonts made from the old collection keep its font set alive on their own.
    m_pCollection = std::move(pEmpty);
}

int CFontStore::GetFontCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_fonts.size());
}

void CFontStore::AppendFamilyNames(std::vector<CString>& list, int flags) const
{
    if (flags & kFontNamesEmbedded) {
        std::lock_guard<std::mutex> lock(m_mutex);
        AppendCollectionNames(*m_pCollection, list);
    }
    if (flags & kFontNamesInstalled) {
        InstalledFontCollection installed;
        AppendCollectionNames(installed, list);
    }
}

Font* CFontStore::NewFont(const CString& family, float emSize, int style, Unit unit) const
{
    std::u16string wide = AnsiToUtf16(family.str());
    std::lock_guard<std::mutex> lock(m_mutex);
    FontFamily embedded(wide.c_str(), m_pCollection.get());
    if (!embedded.IsAvailable())
        return nullptr;
    return new Font(&embedded, emSize, style, unit);
}

void CFontStore::Save(CArchive& ar) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ar << static_cast<UINT>(m_fonts.size());
    for (const auto& bytes : m_fonts) {
        ar << static_cast<UINT>(bytes.size());
        ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    }
}

void CFontStore::Load(CArchive& ar, int /*version*/)
{
    UINT count = 0;
    ar >> count;
    if (count > kMaxFonts)
        AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
    ar.CheckAvailable(count, 4);
    std::vector<std::vector<BYTE>> fonts;
    for (UINT i = 0; i < count; ++i) {
        UINT length = 0;
        ar >> length;
        if (length > kMaxFontBytes)
            AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
        ar.CheckAvailable(length);
        std::vector<BYTE> bytes(length);
        if (length > 0 && ar.Read(bytes.data(), length) != length)
            AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
        fonts.push_back(std::move(bytes));
    }
    // The collection writes its files outside the lock.
    std::unique_ptr<PrivateFontCollection> pCollection = MakeCollection(fonts);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fonts = std::move(fonts);
    m_pCollection = std::move(pCollection);
}
