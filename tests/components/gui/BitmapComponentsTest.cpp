// Bitmap file, size and area components: loading into the bitmap store, the record by store index or
// inline, old records, clearing, pasting from the clipboard, detaching, and the size readers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/gui/BitmapComponents.h"
#include "editor/support/BitmapSaveMode.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Gdi.h"
#include "tests/components/gui/DrawingValueFixture.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/TempDir.h"

using namespace drawingvalues;

namespace {

// A w x h image whose pixels tell their place.
std::unique_ptr<Gdiplus::Bitmap> Pattern(int w, int h, Gdiplus::ARGB base = 0xFF000000)
{
    auto p = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p->SetPixel(x, y, Gdiplus::Color(base | static_cast<Gdiplus::ARGB>(x * 20 << 8 | y * 30)));
    return p;
}

void WritePng(const Gdiplus::Bitmap& bitmap, const std::string& path)
{
    ASSERT_EQ(bitmap.SaveAsPng(AnsiToUtf16(path).c_str()), Gdiplus::Ok);
}

// How often the PNG signature stands in the bytes.
int CountPngs(const Bytes& bytes)
{
    static const BYTE s_signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    int n = 0;
    for (size_t i = 0; i + sizeof s_signature <= bytes.size(); ++i)
        n += std::equal(std::begin(s_signature), std::end(s_signature), bytes.begin() + static_cast<long>(i));
    return n;
}

Bytes SaveData(CInst& inst)
{
    return Write([&](CArchive& ar) { inst.SaveData(ar); });
}

ULONGLONG LoadData(CInst& inst, const Bytes& bytes, short version)
{
    return Read(bytes, [&](CArchive& ar) { inst.LoadData(ar, version); });
}

class BitmapFileTest : public DrawingValueFixture {
protected:
    // A bitmap file component whose path comes from the source and whose outputs reach sink inputs 0 to 2.
    CInstBitmapFile* MakeFile()
    {
        auto* p = static_cast<CInstBitmapFile*>(Make(105));
        LinkSource(kOutString, p, 0);
        return p;
    }
    void LinkOutputsToSink(CInst* p)
    {
        for (int i = 0; i < 3; ++i)
            LinkToSink(p, i, i);
    }
    // The sink saw outputs 0, 1 and 2 fire once each, all with one id.
    void ExpectFiredOnceWithOneId()
    {
        ASSERT_EQ(m_pSink->m_triggers.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(m_pSink->m_triggers[static_cast<size_t>(i)].first, i);
            EXPECT_EQ(m_pSink->m_triggers[static_cast<size_t>(i)].second, m_pSink->m_triggers[0].second);
        }
    }

    TempDir m_dir;
};

TEST_F(BitmapFileTest, SameFileIsOneEntryAndTheSchematicHoldsTheImageOnceWithTwoIndexes)
{
    const std::string path = m_dir.file("a.png");
    WritePng(*Pattern(4, 3), path);
    m_pSource->m_strings[0] = path.c_str();
    CInstBitmapFile* pA = MakeFile();
    CInstBitmapFile* pB = MakeFile();
    LinkOutputsToSink(pA);
    pA->L2R_TriggerId(5, 1);
    ExpectFiredOnceWithOneId();
    pB->L2R_TriggerId(6, 1);

    ASSERT_NE(pA->GetEntry(), nullptr);
    EXPECT_EQ(pA->GetEntry(), pB->GetEntry());
    EXPECT_EQ(m_store.GetCount(), 1);
    EXPECT_EQ(pA->GetEntry()->m_nRefCount, 2);
    EXPECT_EQ(pA->GetEntry()->m_strPath, CString(path.c_str()));
    EXPECT_EQ(pA->R2L_GetBitmap(7, 0), pA->GetEntry()->m_pBitmap);
    EXPECT_EQ(pA->R2L_GetBitmap(7, 1), nullptr);
    EXPECT_EQ(pA->R2L_GetInt(7, 1), 4);
    EXPECT_EQ(pA->R2L_GetInt(7, 2), 3);

    ASSERT_TRUE(SaveBitmapsByStoreIndex());
    m_store.PrepareSave();
    const Bytes schematic = Write([&](CArchive& ar) {
        m_store.Save(ar);
        pA->SaveData(ar);
        pB->SaveData(ar);
    });
    m_store.RestoreAfterSave();
    EXPECT_EQ(CountPngs(schematic), 1);
    // Property mode and link bytes, then by-index 1 and index 0.
    const Bytes record = {0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(SaveData(*pA), record);
    EXPECT_EQ(SaveData(*pB), record);

    CInst* pC = Make(105);
    EXPECT_EQ(LoadData(*pC, record, 171), 0u);
    EXPECT_EQ(static_cast<CInstBitmapFile*>(pC)->GetEntry(), pA->GetEntry());
    EXPECT_EQ(pA->GetEntry()->m_nRefCount, 3);
}

TEST_F(BitmapFileTest, WithTheSwitchOffTheRecordHoldsPngThatLoadsIntoTheStore)
{
    auto pImage = Pattern(5, 2);
    const std::string path = m_dir.file("b.png");
    WritePng(*pImage, path);
    m_pSource->m_strings[0] = path.c_str();
    CInstBitmapFile* pA = MakeFile();
    pA->L2R_TriggerId(5, 1);

    SetSaveBitmapsByStoreIndex(false);
    const Bytes inline_ = SaveData(*pA);
    SetSaveBitmapsByStoreIndex(true);
    EXPECT_EQ(CountPngs(inline_), 1);
    ASSERT_GE(inline_.size(), 7u);
    EXPECT_EQ(inline_[2], 0);   // by index 0, then the length

    // Merged with the equal entry while it lives.
    CInst* pB = Make(105);
    EXPECT_EQ(LoadData(*pB, inline_, 171), 0u);
    EXPECT_EQ(static_cast<CInstBitmapFile*>(pB)->GetEntry(), pA->GetEntry());
    EXPECT_EQ(m_store.GetCount(), 1);

    // A new entry once the old one is gone; its pixels are the file's.
    pA->L2R_TriggerId(6, 3);
    pB->L2R_TriggerId(7, 3);
    EXPECT_EQ(m_store.GetCount(), 0);
    CInst* pC = Make(105);
    EXPECT_EQ(LoadData(*pC, inline_, 171), 0u);
    const CSharedBitmap* pEntry = static_cast<CInstBitmapFile*>(pC)->GetEntry();
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(m_store.GetCount(), 1);
    EXPECT_EQ(pEntry->m_nWidth, 5);
    EXPECT_EQ(pEntry->m_pBitmap->GetPixelFormat(), PixelFormat32bppPARGB);
    Gdiplus::Color got, want;
    pEntry->m_pBitmap->GetPixel(4, 1, &got);
    pImage->GetPixel(4, 1, &want);
    EXPECT_EQ(got.GetValue(), want.GetValue());
}

TEST_F(BitmapFileTest, RecordsOfEachVersionRead)
{
    std::vector<BYTE> png;
    ASSERT_EQ(Pattern(3, 7)->SaveAsPng(png), Gdiplus::Ok);
    auto inlineImage = [&](CArchive& ar) {
        ar << static_cast<DWORD>(png.size());
        ar.Write(png.data(), static_cast<UINT>(png.size()));
    };
    struct Case {
        short version;
        bool propertyPart;
        bool flag;
    };
    const Case cases[] = {{78, false, false}, {79, false, true}, {159, false, true}, {160, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const Bytes bytes = Write([&](CArchive& ar) {
            if (c.propertyPart)
                ar << BYTE(0) << BYTE(0);
            if (c.flag)
                ar << BYTE(0);
            inlineImage(ar);
        });
        CInst* p = Make(105);
        EXPECT_EQ(LoadData(*p, bytes, c.version), 0u);
        const CSharedBitmap* pEntry = static_cast<CInstBitmapFile*>(p)->GetEntry();
        ASSERT_NE(pEntry, nullptr);
        EXPECT_EQ(pEntry->m_nHeight, 7);
    }
}

TEST_F(BitmapFileTest, BadRecordsGiveNoEntry)
{
    std::vector<BYTE> png;
    ASSERT_EQ(Pattern(2, 2)->SaveAsPng(png), Gdiplus::Ok);
    m_store.AddEntry(new CSharedBitmap(Pattern(2, 2).release(), nullptr));
    const std::vector<int> indexes = {1, 99, -1, -7};
    for (int index : indexes) {
        CInst* p = Make(105);
        EXPECT_EQ(LoadData(*p, Write([&](CArchive& ar) { ar << BYTE(0) << BYTE(0) << BYTE(1) << index; }), 171), 0u);
        EXPECT_EQ(static_cast<CInstBitmapFile*>(p)->GetEntry(), nullptr) << index;
    }
    // Bytes that do not decode, and a length beyond the record.
    CInst* p = Make(105);
    const Bytes junk = Write([&](CArchive& ar) { ar << BYTE(0) << BYTE(0) << BYTE(0) << DWORD(4) << DWORD(0x12345678); });
    EXPECT_EQ(LoadData(*p, junk, 171), 0u);
    EXPECT_EQ(static_cast<CInstBitmapFile*>(p)->GetEntry(), nullptr);
    const Bytes cut = Write([&](CArchive& ar) { ar << BYTE(0) << BYTE(0) << BYTE(0) << DWORD(0x7FFFFFFF) << BYTE(1); });
    EXPECT_THROW(LoadData(*p, cut, 171), CArchiveException);
    EXPECT_EQ(m_store.GetCount(), 1);
}

TEST_F(BitmapFileTest, ClearFiresAllOutputsOnceAndAMissingFileFiresNothing)
{
    const std::string path = m_dir.file("c.png");
    WritePng(*Pattern(2, 2), path);
    m_pSource->m_strings[0] = path.c_str();
    CInstBitmapFile* p = MakeFile();
    LinkOutputsToSink(p);
    p->L2R_TriggerId(5, 1);
    m_pSink->m_triggers.clear();

    p->L2R_TriggerId(6, 3);
    ExpectFiredOnceWithOneId();
    EXPECT_EQ(p->R2L_GetBitmap(7, 0), nullptr);
    EXPECT_EQ(p->R2L_GetInt(7, 1), 0);
    EXPECT_EQ(p->R2L_GetInt(7, 2), 0);

    p->L2R_TriggerId(8, 1);
    m_pSink->m_triggers.clear();
    m_pSource->m_strings[0] = m_dir.file("missing.png").c_str();
    p->L2R_TriggerId(9, 1);
    EXPECT_TRUE(m_pSink->m_triggers.empty());
    EXPECT_EQ(p->R2L_GetBitmap(10, 0), nullptr);
    EXPECT_FALSE(p->IsInputLinked(0));
}

TEST_F(BitmapFileTest, DetachedComponentKeepsTheIndexAndAttachTakesTheEntryBack)
{
    m_store.AddEntry(new CSharedBitmap(Pattern(1, 1).release(), nullptr));
    const std::string path = m_dir.file("d.png");
    WritePng(*Pattern(6, 6), path);
    m_pSource->m_strings[0] = path.c_str();
    CInstBitmapFile* p = MakeFile();
    p->L2R_TriggerId(5, 1);
    CSharedBitmap* pEntry = p->GetEntry();
    ASSERT_NE(pEntry, nullptr);
    // Another holder keeps the entry in the store while the component is detached.
    m_store.GetEntryAt(1);

    p->Detach(nullptr);
    EXPECT_EQ(p->GetEntry(), nullptr);
    EXPECT_EQ(pEntry->m_nRefCount, 1);
    EXPECT_EQ(SaveData(*p), (Bytes{0, 0, 1, 1, 0, 0, 0}));
    p->Attach(nullptr);
    EXPECT_EQ(p->GetEntry(), pEntry);
    EXPECT_EQ(pEntry->m_nRefCount, 2);
    m_store.ReleaseEntry(pEntry);
}

TEST_F(BitmapFileTest, WithoutAnEngineTheProcessWideStoreIsUsed)
{
    const std::string path = m_dir.file("e.png");
    WritePng(*Pattern(3, 3, 0xFF010000), path);
    const int before = GetGlobalBitmapStore().GetCount();
    CInstCustom root(1, nullptr, nullptr);
    auto* p = new CInstBitmapFile(105, &root, nullptr);
    auto* pSource = new CValueSource(&root);
    root.GetContents() = {p, pSource};
    EXPECT_EQ(&BitmapStoreOf(*p), &GetGlobalBitmapStore());
    pSource->m_strings[0] = path.c_str();
    root.AddLink(pSource->GetOutput(kOutString), p->GetInput(0));
    p->L2R_TriggerId(1, 1);
    ASSERT_NE(p->GetEntry(), nullptr);
    EXPECT_EQ(GetGlobalBitmapStore().GetCount(), before + 1);
    EXPECT_EQ(m_store.GetCount(), 0);
    // Inline without an engine, whatever the switch.
    EXPECT_EQ(SaveData(*p)[2], 0);
    p->L2R_TriggerId(2, 3);
    EXPECT_EQ(GetGlobalBitmapStore().GetCount(), before);
}

TEST_F(BitmapFileTest, PastedClipboardBitmapBecomesAnEntryWithoutPath)
{
    CHeadlessSchematicWindow window;

    auto pImage = Pattern(7, 4);
    ASSERT_TRUE(OpenClipboard(window.m_hWnd));
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, CreateBitmapFromImage(*pImage));
    CloseClipboard();

    CInstBitmapFile* p = MakeFile();
    LinkOutputsToSink(p);
    // Without a schematic window the paste does nothing.
    p->L2R_TriggerId(5, 2);
    EXPECT_EQ(p->GetEntry(), nullptr);
    EXPECT_TRUE(m_pSink->m_triggers.empty());

    m_synth.m_pWnd = window.Handle();
    p->L2R_TriggerId(6, 2);
    m_synth.m_pWnd = nullptr;
    ASSERT_NE(p->GetEntry(), nullptr);
    EXPECT_EQ(p->GetEntry()->m_strPath, CString());
    EXPECT_EQ(p->R2L_GetInt(7, 1), 7);
    EXPECT_EQ(p->R2L_GetInt(7, 2), 4);
    ExpectFiredOnceWithOneId();
    Gdiplus::Color c;
    p->R2L_GetBitmap(7, 0)->GetPixel(6, 3, &c);
    EXPECT_EQ(c.GetValue(), 0xFF000000u | (6 * 20 << 8) | 3 * 30);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST_F(DrawingValueFixture, BitmapSizeAndAreaReadThePixelSize)
{
    CInst* pSize = Make(226);
    CInst* pArea = Make(399);
    LinkSource(kOutBitmap, pSize, 0);
    LinkSource(kOutBitmap, pArea, 0);
    EXPECT_EQ(pSize->R2L_GetInt(1, 0), 0);
    EXPECT_EQ(pSize->R2L_GetInt(1, 1), 0);
    EXPECT_EQ(pArea->R2L_GetArea(1, 0), nullptr);

    m_pSource->m_pBitmap = std::make_unique<Gdiplus::Bitmap>(100, 50, PixelFormat32bppARGB);
    EXPECT_EQ(pSize->R2L_GetInt(2, 0), 100);
    EXPECT_EQ(pSize->R2L_GetInt(2, 1), 50);
    EXPECT_EQ(pSize->R2L_GetInt(2, 2), 0);
    const Gdiplus::RectF* pRect = pArea->R2L_GetArea(2, 0);
    ASSERT_NE(pRect, nullptr);
    EXPECT_TRUE(pRect->Equals(Gdiplus::RectF(0, 0, 100, 50)));

    LinkToSink(pSize, 0, 0);
    LinkToSink(pSize, 1, 1);
    LinkToSink(pArea, 0, 2);
    pSize->L2R_TriggerId(40, 0);
    pArea->L2R_TriggerId(41, 0);
    EXPECT_EQ(m_pSink->m_triggers, (std::vector<std::pair<int, DWORD>>{{0, 40}, {1, 40}, {2, 41}}));
}

} // namespace
