#include "plugin/BitmapStore.h"

#include <algorithm>
#include <cstring>

#include "platform/Check.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/FileSystem.h"
#include "plugin/RunMode.h"

using Gdiplus::Bitmap;
using Gdiplus::PixelFormat32bppPARGB;

namespace {

// Bounds of the bitmaps block.
constexpr UINT kMaxEncodedImageBytes = 64u << 20;
// Path length byte, width, height and image length: the least an entry takes.
constexpr ULONGLONG kMinEntryBytes = 1 + 4 + 4 + 4;

unsigned long long Fnv1a(const BYTE* p, size_t n)
{
    unsigned long long h = 14695981039346656037ull;
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

// The premultiplied pixels of a bitmap: its own rows when it has that format, else a converted copy.
class CPremultipliedPixels {
public:
    explicit CPremultipliedPixels(const Bitmap* pBitmap)
    {
        if (!pBitmap || pBitmap->GetWidth() == 0 || pBitmap->GetHeight() == 0)
            return;
        m_nWidth = static_cast<int>(pBitmap->GetWidth());
        m_nHeight = static_cast<int>(pBitmap->GetHeight());
        if (pBitmap->GetPixelFormat() == PixelFormat32bppPARGB) {
            m_pData = pBitmap->GetPixelData();
        } else {
            m_pCopy.reset(pBitmap->Clone(0, 0, m_nWidth, m_nHeight, PixelFormat32bppPARGB));
            if (m_pCopy)
                m_pData = m_pCopy->GetPixelData();
        }
    }
    const BYTE* Data() const { return m_pData; }
    size_t Size() const { return static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nHeight) * 4; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

private:
    std::unique_ptr<Bitmap> m_pCopy;
    const BYTE* m_pData = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
};

[[noreturn]] void ThrowBadBlock(const CArchive& ar)
{
    AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
}

} // namespace

// ---------------------------------------------------------------- CSharedBitmap

CSharedBitmap::CSharedBitmap(Bitmap* pBitmap, Bitmap* pSaveCopy, const CString& path)
    : m_strPath(path), m_pSaveCopy(pSaveCopy), m_pBitmap(pBitmap)
{
    const Bitmap* pSize = pBitmap ? pBitmap : pSaveCopy;
    if (pSize) {
        m_nWidth = static_cast<int>(pSize->GetWidth());
        m_nHeight = static_cast<int>(pSize->GetHeight());
    }
}

CSharedBitmap::~CSharedBitmap()
{
    delete m_pBitmap;
    delete m_pSaveCopy;
}

// ---------------------------------------------------------------- CBitmapStore

// An image about to be compared with the stored ones, prepared outside the lock.
struct CBitmapStore::Candidate {
    explicit Candidate(const Bitmap* pBitmap) : pixels(pBitmap)
    {
        if (pixels.Data())
            hash = Fnv1a(pixels.Data(), pixels.Size());
    }
    CPremultipliedPixels pixels;
    unsigned long long hash = 0;
};

CBitmapStore::CBitmapStore() = default;
CBitmapStore::~CBitmapStore() = default;

CSharedBitmap* CBitmapStore::FindEqualLocked(const Candidate& c) const
{
    if (!c.pixels.Data())
        return nullptr;
    for (CSharedBitmap* pEntry : m_live) {
        const Bitmap* pBitmap = pEntry->m_pBitmap;
        if (!pBitmap || pEntry->m_nWidth != c.pixels.Width() || pEntry->m_nHeight != c.pixels.Height() ||
            static_cast<int>(pBitmap->GetWidth()) != c.pixels.Width() ||
            static_cast<int>(pBitmap->GetHeight()) != c.pixels.Height())
            continue;
        // Components may draw into a lent bitmap, so the hash is taken again once its pixels changed.
        std::unique_ptr<CPremultipliedPixels> pStored;
        if (!pEntry->m_bHashed || pEntry->m_nHashStamp != pBitmap->GetChangeStamp()) {
            pStored = std::make_unique<CPremultipliedPixels>(pBitmap);
            if (!pStored->Data())
                continue;
            pEntry->m_nPixelHash = Fnv1a(pStored->Data(), pStored->Size());
            pEntry->m_nHashStamp = pBitmap->GetChangeStamp();
            pEntry->m_bHashed = true;
        }
        if (pEntry->m_nPixelHash != c.hash)
            continue;
        if (!pStored)
            pStored = std::make_unique<CPremultipliedPixels>(pBitmap);
        if (pStored->Data() && std::memcmp(pStored->Data(), c.pixels.Data(), c.pixels.Size()) == 0)
            return pEntry;
    }
    return nullptr;
}

CSharedBitmap* CBitmapStore::AdoptLocked(CSharedBitmap* pEntry, const Candidate& c)
{
    m_owned.emplace_back(pEntry);
    m_live.push_back(pEntry);
    // An entry added while a save runs must survive the restore.
    if (m_bSaving)
        m_backup.push_back(pEntry);
    pEntry->m_nRefCount = 1;
    if (c.pixels.Data() && pEntry->m_pBitmap) {
        pEntry->m_nPixelHash = c.hash;
        pEntry->m_nHashStamp = pEntry->m_pBitmap->GetChangeStamp();
        pEntry->m_bHashed = true;
    }
    return pEntry;
}

void CBitmapStore::DeleteLocked(CSharedBitmap* pEntry)
{
    m_live.erase(std::remove(m_live.begin(), m_live.end(), pEntry), m_live.end());
    m_backup.erase(std::remove(m_backup.begin(), m_backup.end(), pEntry), m_backup.end());
    auto it = std::find_if(m_owned.begin(), m_owned.end(), [pEntry](const auto& p) { return p.get() == pEntry; });
    if (it != m_owned.end())
        m_owned.erase(it);
}

void CBitmapStore::ClearLiveLocked()
{
    std::vector<CSharedBitmap*> live = m_bSaving ? m_backup : m_live;
    for (CSharedBitmap* pEntry : live) {
        // A holder still points at it: it leaves the list but lives on until released.
        if (QN_CHECK(pEntry->m_nRefCount <= 0, "CBitmapStore::Load>referenced entry"))
            DeleteLocked(pEntry);
    }
    m_live.clear();
    m_backup.clear();
    m_bSaving = false;
}

CSharedBitmap* CBitmapStore::AddEntry(CSharedBitmap* pEntry)
{
    if (!pEntry)
        return nullptr;
    Candidate c(pEntry->m_pBitmap);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (std::find(m_live.begin(), m_live.end(), pEntry) != m_live.end()) {
            ++pEntry->m_nRefCount;
            return pEntry;
        }
        if (CSharedBitmap* pEqual = FindEqualLocked(c)) {
            ++pEqual->m_nRefCount;
            delete pEntry;
            return pEqual;
        }
        return AdoptLocked(pEntry, c);
    }
}

CSharedBitmap* CBitmapStore::AddBitmap(const Bitmap* pBitmap)
{
    if (!pBitmap || pBitmap->GetWidth() == 0 || pBitmap->GetHeight() == 0)
        return nullptr;
    INT w = static_cast<INT>(pBitmap->GetWidth()), h = static_cast<INT>(pBitmap->GetHeight());
    Bitmap* pCopy = pBitmap->Clone(0, 0, w, h, PixelFormat32bppPARGB);
    Bitmap* pSaveCopy = pBitmap->Clone(0, 0, w, h, PixelFormat32bppPARGB);
    if (!pCopy || !pSaveCopy) {
        delete pCopy;
        delete pSaveCopy;
        return nullptr;
    }
    return AddEntry(new CSharedBitmap(pCopy, pSaveCopy));
}

CSharedBitmap* CBitmapStore::AddFile(const CString& path)
{
    if (path.IsEmpty() || !PathFileExists(path) || PathIsDirectory(path))
        return nullptr;
    std::u16string wide = AnsiToUtf16(path.str());
    std::unique_ptr<Bitmap> pDecoded(Bitmap::FromFile(wide.c_str()));
    if (!pDecoded || pDecoded->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    Bitmap* pCopy = pDecoded->Clone(0, 0, static_cast<INT>(pDecoded->GetWidth()),
                                    static_cast<INT>(pDecoded->GetHeight()), PixelFormat32bppPARGB);
    if (!pCopy)
        return nullptr;
    return AddEntry(new CSharedBitmap(pCopy, pDecoded.release(), path));
}

CSharedBitmap* CBitmapStore::GetEntryAt(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_live.size()))
        return nullptr;
    CSharedBitmap* pEntry = m_live[static_cast<size_t>(index)];
    ++pEntry->m_nRefCount;
    return pEntry;
}

int CBitmapStore::IndexOfEntry(const CSharedBitmap* pEntry) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find(m_live.begin(), m_live.end(), pEntry);
    return it == m_live.end() ? -1 : static_cast<int>(it - m_live.begin());
}

void CBitmapStore::ReleaseEntry(CSharedBitmap* pEntry)
{
    if (!pEntry)
        return;
    std::unique_ptr<CSharedBitmap> pGone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = std::find_if(m_owned.begin(), m_owned.end(), [pEntry](const auto& p) { return p.get() == pEntry; });
        if (!QN_CHECK(it != m_owned.end(), "CBitmapStore::ReleaseEntry>entry not in store") ||
            !QN_CHECK(pEntry->m_nRefCount > 0, "CBitmapStore::ReleaseEntry>m_nRefCount<=0"))
            return;
        if (--pEntry->m_nRefCount > 0 || GetRunMode() == kRunModeEditor)
            return;
        pGone = std::move(*it);
        DeleteLocked(pEntry);
    }
}

int CBitmapStore::IndexOfBitmap(const Bitmap* pBitmap) const
{
    if (!pBitmap)
        return -1;
    Candidate c(pBitmap);
    std::lock_guard<std::mutex> lock(m_mutex);
    CSharedBitmap* pEqual = FindEqualLocked(c);
    if (!pEqual)
        return -1;
    return static_cast<int>(std::find(m_live.begin(), m_live.end(), pEqual) - m_live.begin());
}

Bitmap* CBitmapStore::GetBitmapAt(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_live.size()))
        return nullptr;
    return m_live[static_cast<size_t>(index)]->m_pBitmap;
}

Bitmap* CBitmapStore::CloneBitmapAt(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_live.size()))
        return nullptr;
    const Bitmap* pBitmap = m_live[static_cast<size_t>(index)]->m_pBitmap;
    if (!pBitmap)
        return nullptr;
    return pBitmap->Clone(0, 0, static_cast<INT>(pBitmap->GetWidth()), static_cast<INT>(pBitmap->GetHeight()),
                          pBitmap->GetPixelFormat());
}

int CBitmapStore::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_live.size());
}

void CBitmapStore::PrepareSave()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bSaving)
        return;
    m_backup = m_live;
    m_live.erase(std::remove_if(m_live.begin(), m_live.end(), [](const CSharedBitmap* p) { return p->m_nRefCount <= 0; }),
                 m_live.end());
    m_bSaving = true;
}

void CBitmapStore::RestoreAfterSave()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bSaving)
        return;
    m_live = std::move(m_backup);
    m_backup.clear();
    m_bSaving = false;
}

void CBitmapStore::Save(CArchive& ar) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ar << static_cast<UINT>(m_live.size());
    std::vector<BYTE> png;
    for (const CSharedBitmap* pEntry : m_live) {
        bool sized = pEntry->m_nWidth > 0 && pEntry->m_nHeight > 0;
        ar << pEntry->m_strPath;
        ar << static_cast<int>(sized ? pEntry->m_nWidth : 1) << static_cast<int>(sized ? pEntry->m_nHeight : 1);
        // Without a save copy the handed-out image is kept, so that a reload still shows it.
        const Bitmap* pImage = pEntry->m_pSaveCopy ? pEntry->m_pSaveCopy : pEntry->m_pBitmap;
        png.clear();
        if (!sized || !pImage || pImage->SaveAsPng(png) != Gdiplus::Ok ||
            static_cast<int>(pImage->GetWidth()) != pEntry->m_nWidth ||
            static_cast<int>(pImage->GetHeight()) != pEntry->m_nHeight || png.size() > kMaxEncodedImageBytes)
            png.clear();
        ar << static_cast<UINT>(png.size());
        if (!png.empty())
            ar.Write(png.data(), static_cast<UINT>(png.size()));
    }
}

void CBitmapStore::Load(CArchive& ar, int /*version*/)
{
    std::vector<std::unique_ptr<CSharedBitmap>> loaded;
    UINT count = 0;
    ar >> count;
    ar.CheckAvailable(count, kMinEntryBytes);
    std::vector<BYTE> png;
    for (UINT i = 0; i < count; ++i) {
        CString path;
        int width = 0, height = 0;
        UINT n = 0;
        ar >> path >> width >> height >> n;
        if (width < 1 || height < 1 || width > Gdiplus::kMaxImageSide || height > Gdiplus::kMaxImageSide ||
            n > kMaxEncodedImageBytes)
            ThrowBadBlock(ar);
        ar.CheckAvailable(n);
        if (n == 0) {
            auto pEntry = std::make_unique<CSharedBitmap>(nullptr, nullptr, path);
            pEntry->m_nWidth = width;
            pEntry->m_nHeight = height;
            loaded.push_back(std::move(pEntry));
            continue;
        }
        png.resize(n);
        if (ar.Read(png.data(), n) != n)
            AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
        std::unique_ptr<Bitmap> pDecoded(Bitmap::FromMemory(png.data(), png.size()));
        if (!pDecoded || pDecoded->GetLastStatus() != Gdiplus::Ok ||
            static_cast<int>(pDecoded->GetWidth()) != width || static_cast<int>(pDecoded->GetHeight()) != height)
            ThrowBadBlock(ar);
        Bitmap* pCopy = pDecoded->Clone(0, 0, width, height, PixelFormat32bppPARGB);
        if (!pCopy)
            AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
        loaded.push_back(std::make_unique<CSharedBitmap>(pCopy, pDecoded.release(), path));
    }

    std::lock_guard<std::mutex> lock(m_mutex);
    ClearLiveLocked();
    for (auto& pEntry : loaded) {
        m_live.push_back(pEntry.get());
        m_owned.push_back(std::move(pEntry));
    }
}

void CBitmapStore::FinishLoad()
{
    if (GetRunMode() == kRunModeEditor)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<CSharedBitmap*> unused;
    for (CSharedBitmap* pEntry : m_live)
        if (pEntry->m_nRefCount <= 0)
            unused.push_back(pEntry);
    for (CSharedBitmap* pEntry : unused)
        DeleteLocked(pEntry);
}

bool UseBitmapStoreReferences = true;

CBitmapStore& GetGlobalBitmapStore()
{
    static CBitmapStore store;
    return store;
}
