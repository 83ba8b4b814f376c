// Bitmap lists: slots filled from files and bitmaps, the list record in each format, its checks on
// outside bytes, and picking one entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "components/gui/BitmapArrayComponents.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/CodePage.h"
#include "tests/components/gui/DrawingValueFixture.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/ImageProbe.h"
#include "tests/support/TempDir.h"

using namespace drawingvalues;

namespace {

const std::vector<Gdiplus::Bitmap*>& ListOf(CInst* p) { return static_cast<CInstBitmapListBase*>(p)->GetList(); }

class BitmapArrayTest : public DrawingValueFixture {
protected:
    CInst* MakeFromFile()
    {
        CInst* p = Make(269);
        LinkSource(kOutString, p, 0);
        LinkSource(kOutInt, p, 1);
        LinkSource(kOutString2, p, 3);
        LinkToSink(p, 0, 0);
        LinkToSink(p, 1, 1);
        return p;
    }
    // Outputs 0 and 1 fired once each, in order, with different ids.
    void ExpectListFired()
    {
        ASSERT_EQ(m_pSink->m_triggers.size(), 2u);
        EXPECT_EQ(m_pSink->m_triggers[0].first, 0);
        EXPECT_EQ(m_pSink->m_triggers[1].first, 1);
        EXPECT_NE(m_pSink->m_triggers[0].second, m_pSink->m_triggers[1].second);
        m_pSink->m_triggers.clear();
    }
    std::string WriteFile(const std::string& name, Gdiplus::ARGB colour)
    {
        const std::string path = m_dir.file(name);
        EXPECT_EQ(Solid(4, 4, colour)->SaveAsPng(AnsiToUtf16(path).c_str()), Gdiplus::Ok);
        return path;
    }

    TempDir m_dir;
};

TEST_F(BitmapArrayTest, FileLoadsIntoAGrownListAndNeedsNoFileAfterwards)
{
    CInst* p = MakeFromFile();
    m_pSource->m_strings[0] = WriteFile("a.png", 0xFF112233).c_str();
    m_pSource->m_ints[0] = 3;
    p->L2R_TriggerId(5, 2);
    ExpectListFired();
    const std::vector<Gdiplus::Bitmap*>& list = ListOf(p);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], nullptr);
    EXPECT_EQ(list[1], nullptr);
    EXPECT_EQ(list[2], nullptr);
    ASSERT_NE(list[3], nullptr);
    EXPECT_EQ(p->R2L_GetBitmapArray(6, 0), &list);

    std::error_code ec;
    EXPECT_TRUE(std::filesystem::remove(m_dir.file("a.png"), ec));
    EXPECT_EQ(probe::At(*list[3], 1, 1), 0xFF112233u);

    // A missing file, a negative index and one beyond the limit change nothing and still fire.
    struct Case {
        const char* file;
        int index;
    };
    const std::string other = WriteFile("b.png", 0xFF000000);
    const Case cases[] = {{"missing.png", 0}, {"b.png", -1}, {"b.png", kMaxBitmapArrayIndex + 1}, {"b.png", 1 << 30}};
    for (const Case& c : cases) {
        m_pSource->m_strings[0] = m_dir.file(c.file).c_str();
        m_pSource->m_ints[0] = c.index;
        p->L2R_TriggerId(7, 2);
        ExpectListFired();
        EXPECT_EQ(list.size(), 4u) << c.index;
        EXPECT_EQ(list[0], nullptr) << c.index;
    }

    // Clear empties the list and tells no one.
    p->L2R_TriggerId(8, 4);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(m_pSink->m_triggers.empty());
}

TEST_F(BitmapArrayTest, SetFromAnUnlinkedBitmapClearsTheSlot)
{
    CInst* p = Make(280);
    LinkSource(kOutInt, p, 1);
    LinkToSink(p, 0, 0);
    LinkToSink(p, 1, 1);
    m_pSource->m_ints[0] = 1;
    p->L2R_TriggerId(2, 2);
    ExpectListFired();
    ASSERT_EQ(ListOf(p).size(), 2u);
    EXPECT_EQ(ListOf(p)[1], nullptr);

    LinkSource(kOutBitmap, p, 0);
    m_pSource->m_pBitmap = Solid(2, 3, 0xFF445566);
    p->L2R_TriggerId(3, 2);
    ExpectListFired();
    const Gdiplus::Bitmap* pCopy = ListOf(p)[1];
    ASSERT_NE(pCopy, nullptr);
    EXPECT_NE(pCopy, m_pSource->m_pBitmap.get());
    EXPECT_EQ(pCopy->GetPixelFormat(), PixelFormat32bppPARGB);
    EXPECT_EQ(pCopy->GetHeight(), 3u);

    m_pSource->m_pBitmap.reset();
    p->L2R_TriggerId(4, 2);
    ExpectListFired();
    EXPECT_EQ(ListOf(p)[1], nullptr);
}

TEST_F(BitmapArrayTest, RecordKeepsTheFilledSlotsInTheChosenFormat)
{
    CInst* p = Make(280);
    LinkSource(kOutBitmap, p, 0);
    LinkSource(kOutInt, p, 1);
    LinkSource(kOutString, p, 3);
    const Gdiplus::ARGB colours[] = {0xFF102030, 0, 0xFF405060};
    for (int i = 0; i < 3; ++i) {
        if (colours[i])
            m_pSource->m_pBitmap = Solid(3, 3, colours[i]);
        else
            m_pSource->m_pBitmap.reset();
        m_pSource->m_ints[0] = i;
        p->L2R_TriggerId(10, 2);
    }
    ASSERT_EQ(ListOf(p).size(), 3u);

    struct Case {
        const char* format;
        size_t loaded;
        BYTE firstImageByte;   // of slot 0's image, after count, present and length
    };
    const Case cases[] = {{"png", 2, 0x89}, {"bmp", 2, 'B'}, {"PNG", 2, 0x89}, {"none", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        m_pSource->m_strings[0] = c.format;
        const Bytes record = Write([&](CArchive& ar) { p->SaveData(ar); });
        ASSERT_GE(record.size(), 7u);
        EXPECT_EQ(record[0], 3);
        if (c.loaded == 0) {
            EXPECT_EQ(record, (Bytes{3, 0, 0, 0, 0, 0, 0}));
        } else {
            EXPECT_EQ(record[4], 1);
            EXPECT_EQ(record[9], c.firstImageByte);
        }
        CInst* pLoaded = Make(280);
        EXPECT_EQ(Read(record, [&](CArchive& ar) { pLoaded->LoadData(ar, 171); }), 0u);
        const std::vector<Gdiplus::Bitmap*>& list = ListOf(pLoaded);
        ASSERT_EQ(list.size(), c.loaded);
        if (c.loaded == 2) {
            EXPECT_EQ(probe::At(*list[0], 1, 1), 0xFF102030u);
            EXPECT_EQ(probe::At(*list[1], 1, 1), 0xFF405060u);
        }
    }
}

TEST_F(BitmapArrayTest, RecordCountsAndLengthsBeyondTheBytesAreRefused)
{
    CInst* p = Make(269);
    const Bytes records[] = {
        Write([](CArchive& ar) { ar << 1000000000; }),
        Write([](CArchive& ar) { ar << 2 << BYTE(0); }),
        Write([](CArchive& ar) { ar << 1 << BYTE(1) << DWORD(0xFFFFFF00); }),
    };
    for (const Bytes& record : records)
        EXPECT_THROW(Read(record, [&](CArchive& ar) { p->LoadData(ar, 171); }), CArchiveException);
    // A negative count holds no slots; a zero length and bytes that do not decode.
    EXPECT_EQ(Read(Write([](CArchive& ar) { ar << -4; }), [&](CArchive& ar) { p->LoadData(ar, 171); }), 0u);
    EXPECT_TRUE(ListOf(p).empty());
    const Bytes odd = Write([](CArchive& ar) { ar << 2 << BYTE(1) << DWORD(0) << BYTE(1) << DWORD(2) << WORD(7); });
    EXPECT_EQ(Read(odd, [&](CArchive& ar) { p->LoadData(ar, 171); }), 0u);
    ASSERT_EQ(ListOf(p).size(), 1u);
    EXPECT_EQ(ListOf(p)[0]->GetWidth(), 0u);
}

TEST_F(BitmapArrayTest, GetAtCopiesThePickedEntry)
{
    CInst* p = Make(270);
    LinkSource(kOutBitmapArray, p, 0);
    LinkSource(kOutInt, p, 1);
    LinkToSink(p, 0, 0);
    LinkToSink(p, 1, 1);
    auto pFirst = Solid(2, 2, 0xFFAA0000);
    auto pThird = Solid(5, 1, 0xFF00AA00);
    m_pSource->m_array = {pFirst.get(), nullptr, pThird.get()};
    m_pSource->m_hasArray = true;

    m_pSource->m_ints[0] = 2;
    p->Init();
    EXPECT_TRUE(m_pSink->m_triggers.empty());
    Gdiplus::Bitmap* pGot = p->R2L_GetBitmap(1, 0);
    ASSERT_NE(pGot, nullptr);
    EXPECT_NE(pGot, pThird.get());
    EXPECT_EQ(pGot->GetWidth(), 5u);
    EXPECT_EQ(pGot->GetPixelFormat(), PixelFormat32bppARGB);

    const int empty[] = {-1, 3, 1};
    for (int index : empty) {
        m_pSource->m_ints[0] = index;
        p->L2R_TriggerId(2, 2);
        EXPECT_EQ(p->R2L_GetBitmap(3, 0), nullptr) << index;
        ASSERT_EQ(m_pSink->m_triggers.size(), 2u) << index;
        EXPECT_EQ(m_pSink->m_triggers[0].second, m_pSink->m_triggers[1].second);
        m_pSink->m_triggers.clear();
    }
    m_pSource->m_ints[0] = 0;
    m_pSource->m_hasArray = false;
    p->L2R_TriggerId(4, 2);
    EXPECT_EQ(p->R2L_GetBitmap(5, 0), nullptr);
}

} // namespace
