#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "platform/win32/CodePage.h"
#include "plugin/BitmapStore.h"
#include "plugin/RunMode.h"
#include "support/TempDir.h"
#include "AllocationProbe.h"

using Gdiplus::Bitmap;
using Gdiplus::Color;
using Gdiplus::PixelFormat32bppARGB;
using Gdiplus::PixelFormat32bppPARGB;

// Records the largest single allocation made while a LargestAllocation is alive on this thread.
namespace {
struct LargestAllocation {
    std::size_t Bytes() const { return m_probe.Largest(); }
    CAllocationProbe m_probe;
};
} // namespace

namespace {

using Bytes = std::vector<BYTE>;

// A w x h opaque bitmap whose pixels derive from seed.
std::unique_ptr<Bitmap> MakeBitmap(int w, int h, DWORD seed, Gdiplus::PixelFormat format = PixelFormat32bppARGB)
{
    auto pBitmap = std::make_unique<Bitmap>(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pBitmap->SetPixel(x, y, Color(0xFF000000 | ((seed * 2654435761u + static_cast<DWORD>(y * w + x)) & 0xFFFFFF)));
    return pBitmap;
}

bool SamePixels(const Bitmap* a, const Bitmap* b)
{
    if (!a || !b || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight())
        return false;
    for (INT y = 0; y < static_cast<INT>(a->GetHeight()); ++y)
        for (INT x = 0; x < static_cast<INT>(a->GetWidth()); ++x) {
            Color ca, cb;
            a->GetPixel(x, y, &ca);
            b->GetPixel(x, y, &cb);
            if (ca.GetValue() != cb.GetValue())
                return false;
        }
    return true;
}

Bytes SaveBlock(const CBitmapStore& store)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        store.Save(ar);
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

void LoadBlock(CBitmapStore& store, const Bytes& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    store.Load(ar, 171);
}

DWORD Crc32(const BYTE* p, size_t n)
{
    DWORD crc = 0xFFFFFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// A block written field by field, for blocks no store would write.
Bytes WriteBlock(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

class BitmapStoreTest : public ::testing::Test {
protected:
    void SetUp() override { m_nSavedMode = GetRunMode(); }
    void TearDown() override { SetRunMode(m_nSavedMode); }

    int m_nSavedMode = kRunModeUnset;
};

} // namespace

TEST_F(BitmapStoreTest, EqualPixelsShareOneEntry)
{
    SetRunMode(kRunModeVst3);
    CBitmapStore store;
    auto pImage = MakeBitmap(5, 4, 1);
    auto pSame = MakeBitmap(5, 4, 1, PixelFormat32bppPARGB);
    CSharedBitmap* pFirst = store.AddBitmap(pImage.get());
    CSharedBitmap* pSecond = store.AddBitmap(pSame.get());
    ASSERT_NE(nullptr, pFirst);
    EXPECT_EQ(pFirst, pSecond);
    EXPECT_EQ(2, pFirst->m_nRefCount);
    EXPECT_EQ(1, store.GetCount());
    EXPECT_EQ(PixelFormat32bppPARGB, pFirst->m_pBitmap->GetPixelFormat());
    EXPECT_NE(pImage.get(), pFirst->m_pBitmap) << "the store keeps its own copy";

    auto pOther = MakeBitmap(5, 4, 2);
    EXPECT_NE(pFirst, store.AddBitmap(pOther.get()));
    EXPECT_EQ(2, store.GetCount());
    EXPECT_EQ(1, store.IndexOfBitmap(pOther.get()));
    EXPECT_EQ(nullptr, store.AddBitmap(nullptr));
}

TEST_F(BitmapStoreTest, ReleaseToZeroDeletesOutsideTheEditorOnly)
{
    struct Case {
        int mode;
        int countAfter;
    } cases[] = {{kRunModeVst3, 0}, {kRunModeExe, 0}, {kRunModeEditor, 1}};
    for (const Case& c : cases) {
        SetRunMode(c.mode);
        CBitmapStore store;
        auto pImage = MakeBitmap(3, 3, 7);
        CSharedBitmap* pEntry = store.AddBitmap(pImage.get());
        store.AddBitmap(pImage.get());
        store.ReleaseEntry(pEntry);
        EXPECT_EQ(1, store.GetCount()) << "mode " << c.mode;
        store.ReleaseEntry(pEntry);
        EXPECT_EQ(c.countAfter, store.GetCount()) << "mode " << c.mode;
        if (c.countAfter == 1) {
            EXPECT_EQ(0, pEntry->m_nRefCount);
            // A kept entry is found again by its pixels.
            EXPECT_EQ(pEntry, store.AddBitmap(pImage.get()));
        }
    }
}

TEST_F(BitmapStoreTest, LookupsOutsideTheListAnswerNone)
{
    SetRunMode(kRunModeVst3);
    CBitmapStore store;
    auto pImage = MakeBitmap(2, 2, 3);
    CSharedBitmap* pEntry = store.AddBitmap(pImage.get());
    CSharedBitmap foreign(nullptr, nullptr);
    EXPECT_EQ(0, store.IndexOfEntry(pEntry));
    EXPECT_EQ(-1, store.IndexOfEntry(&foreign));
    EXPECT_EQ(-1, store.IndexOfEntry(nullptr));
    for (int index : {-1, 1, 1000}) {
        EXPECT_EQ(nullptr, store.GetEntryAt(index)) << index;
        EXPECT_EQ(nullptr, store.GetBitmapAt(index)) << index;
        EXPECT_EQ(nullptr, store.CloneBitmapAt(index)) << index;
    }
    auto pAbsent = MakeBitmap(2, 2, 4);
    EXPECT_EQ(-1, store.IndexOfBitmap(pAbsent.get()));
}

TEST_F(BitmapStoreTest, DrawingIntoALentBitmapIsSeenByLaterLookups)
{
    SetRunMode(kRunModeVst3);
    CBitmapStore store;
    auto pImage = MakeBitmap(4, 4, 5);
    CSharedBitmap* pEntry = store.AddBitmap(pImage.get());
    auto pChanged = MakeBitmap(4, 4, 5);
    pChanged->SetPixel(2, 2, Color(0xFF123456));
    EXPECT_EQ(-1, store.IndexOfBitmap(pChanged.get()));

    // A consumer sets a pixel of the bitmap it was lent.
    pEntry->m_pBitmap->SetPixel(2, 2, Color(0xFF123456));
    EXPECT_EQ(0, store.IndexOfBitmap(pChanged.get()));
    EXPECT_EQ(-1, store.IndexOfBitmap(pImage.get()));
}

TEST_F(BitmapStoreTest, AddFileMergesEqualImagesAndKeepsThePath)
{
    SetRunMode(kRunModeVst3);
    TempDir dir;
    auto pImage = MakeBitmap(6, 2, 9);
    std::u16string png = Utf8ToUtf16(dir.file("a.png"));
    ASSERT_EQ(Gdiplus::Ok, pImage->SaveAsPng(png.c_str()));
    CString path(dir.file("a.png"));
    CString notImage(dir.file("b.png"));
    CFile(notImage, CFile::modeCreate | CFile::modeWrite).Write("not a picture", 13);

    CBitmapStore store;
    CSharedBitmap* pEntry = store.AddFile(path);
    ASSERT_NE(nullptr, pEntry);
    EXPECT_EQ(path, pEntry->m_strPath);
    EXPECT_EQ(6, pEntry->m_nWidth);
    EXPECT_EQ(2, pEntry->m_nHeight);
    EXPECT_TRUE(SamePixels(pImage.get(), pEntry->m_pSaveCopy));
    EXPECT_EQ(pEntry, store.AddFile(path));
    EXPECT_EQ(pEntry, store.AddBitmap(pImage.get()));
    EXPECT_EQ(3, pEntry->m_nRefCount);

    EXPECT_EQ(nullptr, store.AddFile(CString(dir.file("missing.png"))));
    EXPECT_EQ(nullptr, store.AddFile(CString(dir.path().string())));
    EXPECT_EQ(nullptr, store.AddFile(notImage));
    EXPECT_EQ(1, store.GetCount());
}

TEST_F(BitmapStoreTest, SaveWritesThePrunedListAndLoadKeepsItsIndices)
{
    SetRunMode(kRunModeEditor);
    CBitmapStore store;
    auto pA = MakeBitmap(3, 2, 11);
    auto pB = MakeBitmap(2, 2, 12);
    auto pC = MakeBitmap(4, 1, 13);
    CSharedBitmap* pEntryA = store.AddBitmap(pA.get());
    CSharedBitmap* pEntryB = store.AddBitmap(pB.get());
    CSharedBitmap* pEntryC = store.AddBitmap(pC.get());
    store.ReleaseEntry(pEntryB);   // kept by the editor, referenced by nothing

    store.PrepareSave();
    EXPECT_EQ(0, store.IndexOfEntry(pEntryA));
    EXPECT_EQ(-1, store.IndexOfEntry(pEntryB));
    EXPECT_EQ(1, store.IndexOfEntry(pEntryC)) << "components write indices into the pruned list";
    Bytes block = SaveBlock(store);
    store.RestoreAfterSave();
    EXPECT_EQ(3, store.GetCount());
    EXPECT_EQ(2, store.IndexOfEntry(pEntryC));

    CBitmapStore loaded;
    LoadBlock(loaded, block);
    ASSERT_EQ(2, loaded.GetCount());
    EXPECT_TRUE(SamePixels(pA.get(), loaded.GetBitmapAt(0)));
    EXPECT_TRUE(SamePixels(pC.get(), loaded.GetBitmapAt(1)));
    CSharedBitmap* pLoadedC = loaded.GetEntryAt(1);
    EXPECT_EQ(1, pLoadedC->m_nRefCount);
    EXPECT_EQ(4, pLoadedC->m_nWidth);
    EXPECT_TRUE(SamePixels(pC.get(), pLoadedC->m_pSaveCopy));
    EXPECT_EQ(block, SaveBlock(loaded));

    // In a runtime, what no component took once loading finished is dropped.
    SetRunMode(kRunModeVst3);
    loaded.FinishLoad();
    EXPECT_EQ(1, loaded.GetCount());
    EXPECT_EQ(0, loaded.IndexOfEntry(pLoadedC));
}

TEST_F(BitmapStoreTest, MalformedBlocksRaiseAndAllocateNothingLarge)
{
    {
        LargestAllocation probe;
        ::operator delete(::operator new(1 << 20));
        if (probe.Bytes() < (1u << 20))
            GTEST_SKIP() << "another allocation hook is linked into this program";
    }
    SetRunMode(kRunModeVst3);
    CBitmapStore source;
    auto pImage = MakeBitmap(3, 2, 21);
    source.AddBitmap(pImage.get());
    Bytes valid = SaveBlock(source);
    Bytes png;
    pImage->SaveAsPng(png);

    auto entry = [](const char* path, int w, int h, UINT n, const Bytes& bytes) {
        return WriteBlock([=](CArchive& ar) {
            ar << 1u << CString(path) << w << h << n;
            if (!bytes.empty())
                ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        });
    };
    // A well-formed header that claims 30000 x 30000 pixels in a few bytes.
    Bytes bomb = png;
    for (size_t at : {16, 20}) {
        bomb[at] = 0;
        bomb[at + 1] = 0;
        bomb[at + 2] = 0x75;
        bomb[at + 3] = 0x30;
    }
    DWORD crc = Crc32(bomb.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        bomb[29 + static_cast<size_t>(i)] = static_cast<BYTE>(crc >> (24 - 8 * i));
    struct Case {
        const char* name;
        Bytes block;
    } cases[] = {
        {"empty", {}},
        {"cut in the count", Bytes(valid.begin(), valid.begin() + 2)},
        {"cut in the image", Bytes(valid.begin(), valid.end() - 5)},
        {"count beyond the bytes", WriteBlock([](CArchive& ar) { ar << 0x7FFFFFFFu; })},
        {"zero width", entry("", 0, 2, 0, {})},
        {"width above the cap", entry("", 40000, 2, 0, {})},
        {"length beyond the bytes", entry("", 3, 2, 60u << 20, {})},
        {"length above the cap", entry("", 3, 2, 0xFFFFFFF0u, {})},
        {"size differs from the image", entry("", 3, 3, static_cast<UINT>(png.size()), png)},
        {"image that does not decode", entry("", 3, 2, 100, Bytes(100, 0x42))},
        {"image header claiming a huge image", entry("", 30000, 30000, static_cast<UINT>(bomb.size()), bomb)},
    };
    for (const Case& c : cases) {
        CBitmapStore store;
        store.AddBitmap(pImage.get());
        bool raised = false;
        LargestAllocation probe;
        try {
            LoadBlock(store, c.block);
        } catch (const CArchiveException&) {
            raised = true;
        }
        EXPECT_TRUE(raised) << c.name;
        EXPECT_LT(probe.Bytes(), 1u << 20) << c.name;
        EXPECT_EQ(1, store.GetCount()) << c.name << ": the store is left as it was";
    }
}

TEST_F(BitmapStoreTest, ThreadsAddAndReleaseConcurrently)
{
    SetRunMode(kRunModeVst3);
    CBitmapStore store;
    auto pShared = MakeBitmap(8, 8, 31);
    CSharedBitmap* pHeld = store.AddBitmap(pShared.get());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&store, &pShared, t] {
            auto pOwn = MakeBitmap(8, 8, 100 + t);
            for (int i = 0; i < 200; ++i) {
                CSharedBitmap* pA = store.AddBitmap(pShared.get());
                CSharedBitmap* pB = store.AddBitmap(pOwn.get());
                store.IndexOfBitmap(pOwn.get());
                store.ReleaseEntry(pB);
                store.ReleaseEntry(pA);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(1, store.GetCount());
    EXPECT_EQ(1, pHeld->m_nRefCount);
}
