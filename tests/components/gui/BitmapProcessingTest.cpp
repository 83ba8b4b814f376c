// Bitmap processing: views drawn into a new bitmap or onto a copy, resizing, saving in each format
// and sample and hold with its record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "components/gui/BitmapProcessing.h"
#include "tests/components/gui/DrawingValueFixture.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/ImageProbe.h"
#include "tests/support/TempDir.h"

using namespace drawingvalues;

namespace {

std::vector<BYTE> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class BitmapProcessingTest : public DrawingValueFixture {
protected:
    // Outputs 0 and 2 of a drawing component to sink inputs 0 and 2, its view to the sink's view.
    void LinkDrawing(CInst* p)
    {
        LinkToSink(p, 0, 0);
        LinkToSink(p, 1, kSinkView);
        LinkToSink(p, 2, 2);
    }
    std::vector<std::pair<int, DWORD>> Fired(std::initializer_list<int> inputs, DWORD id)
    {
        std::vector<std::pair<int, DWORD>> v;
        for (int i : inputs)
            v.emplace_back(i, id);
        return v;
    }
};

TEST_F(BitmapProcessingTest, CreateAnswersTheViewAreaInGridUnits)
{
    CInst* p = Make(282);
    LinkSource(kOutInt, p, 0);
    LinkSource(kOutInt2, p, 1);
    struct Case {
        int width, height;
        bool scaleLinked;
        float scale;
        bool answers;
        Gdiplus::RectF area;
    };
    const Case cases[] = {{200, 100, false, 0, true, {0, 0, 25, 12.5f}},
                          {200, 0, false, 0, false, {}},
                          {-5, 10, false, 0, false, {}},
                          {200, 100, true, 4, true, {0, 0, 50, 25}},
                          {200, 100, true, 0, false, {}}};
    for (const Case& c : cases) {
        if (c.scaleLinked && !p->IsInputLinked(2))
            LinkSource(kOutFloat, p, 2);
        m_pSource->m_ints[0] = c.width;
        m_pSource->m_ints[1] = c.height;
        m_pSource->m_floats[0] = c.scale;
        const Gdiplus::RectF* pArea = p->R2L_GetViewArea(1, 1);
        ASSERT_EQ(pArea != nullptr, c.answers) << c.width << "x" << c.height << "/" << c.scale;
        if (pArea) {
            EXPECT_TRUE(pArea->Equals(c.area)) << c.width << "x" << c.height << "/" << c.scale;
        }
        EXPECT_EQ(p->R2L_GetViewArea(1, 0), nullptr);
    }
    EXPECT_EQ(p->R2L_GetBitmap(1, 0), nullptr);
}

TEST_F(BitmapProcessingTest, CreateDrawsTheViewsAndRedrawAddsOntoTheSamePixels)
{
    CInst* p = Make(282);
    LinkSource(kOutInt, p, 0);
    LinkSource(kOutInt2, p, 1);
    LinkDrawing(p);
    m_pSource->m_ints[0] = 16;
    m_pSource->m_ints[1] = 8;
    // Redraw before any bitmap does nothing.
    p->L2R_TriggerId(3, 4);
    EXPECT_TRUE(m_pSink->m_draws.empty());
    EXPECT_TRUE(m_pSink->m_triggers.empty());

    p->L2R_TriggerId(4, 3);
    ASSERT_EQ(m_pSink->m_draws.size(), 1u);
    EXPECT_EQ(m_pSink->m_draws[0].id, 4u);
    EXPECT_EQ(m_pSink->m_draws[0].scale, 8.0f);
    EXPECT_EQ(m_pSink->m_draws[0].flags, 4);
    EXPECT_FALSE(m_pSink->m_draws[0].clipped);
    EXPECT_EQ(m_pSink->m_triggers, Fired({0, 2}, 4));
    Gdiplus::Bitmap* pBitmap = p->R2L_GetBitmap(5, 0);
    ASSERT_NE(pBitmap, nullptr);
    EXPECT_EQ(pBitmap->GetWidth(), 16u);
    EXPECT_EQ(pBitmap->GetPixelFormat(), PixelFormat32bppARGB);
    // The sink's unit square at 8 pixels per unit, the rest transparent.
    const Gdiplus::ARGB once = probe::At(*pBitmap, 3, 3);
    EXPECT_TRUE(probe::Near(once, 0x80FF0000, 2));
    EXPECT_EQ(probe::At(*pBitmap, 12, 3), 0u);

    p->L2R_TriggerId(6, 4);
    p->L2R_TriggerId(7, 4);
    EXPECT_EQ(p->R2L_GetBitmap(8, 0), pBitmap);
    EXPECT_EQ(m_pSink->m_draws.size(), 3u);
    const int alpha = probe::Channel(probe::At(*pBitmap, 3, 3), 24);
    EXPECT_NEAR(alpha, 0xE0, 3);   // 1 - (1 - 0.5)^3
    EXPECT_EQ(probe::At(*pBitmap, 12, 3), 0u);

    // A new create starts clear.
    p->L2R_TriggerId(9, 3);
    EXPECT_TRUE(probe::Near(probe::At(*p->R2L_GetBitmap(10, 0), 3, 3), 0x80FF0000, 2));
}

TEST_F(BitmapProcessingTest, DrawToBitmapDrawsOnACopyAtTheInputScale)
{
    CInst* p = Make(278);
    LinkSource(kOutBitmap, p, 0);
    LinkDrawing(p);
    p->L2R_TriggerId(3, 2);
    EXPECT_TRUE(m_pSink->m_triggers.empty());
    EXPECT_TRUE(m_pSink->m_draws.empty());

    m_pSource->m_pBitmap = Solid(8, 8, 0xFF0000FF);
    LinkSource(kOutFloat, p, 1);
    m_pSource->m_floats[0] = 4;
    m_pSink->m_fill = 0xFF00FF00;
    p->L2R_TriggerId(4, 2);
    EXPECT_EQ(m_pSink->m_triggers, Fired({0, 2}, 4));
    ASSERT_EQ(m_pSink->m_draws.size(), 1u);
    EXPECT_EQ(m_pSink->m_draws[0].scale, 4.0f);
    Gdiplus::Bitmap* pCopy = p->R2L_GetBitmap(5, 0);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->GetPixelFormat(), PixelFormat32bppPARGB);
    EXPECT_EQ(probe::At(*pCopy, 2, 2), 0xFF00FF00u);
    EXPECT_EQ(probe::At(*pCopy, 6, 6), 0xFF0000FFu);
    EXPECT_EQ(probe::At(*m_pSource->m_pBitmap, 2, 2), 0xFF0000FFu);

    // Without a bitmap the old copy stays.
    m_pSource->m_pBitmap.reset();
    p->L2R_TriggerId(6, 2);
    EXPECT_EQ(p->R2L_GetBitmap(7, 0), pCopy);
}

TEST_F(BitmapProcessingTest, ResizeTruncatesTheSidesAndFiresEvenForAZeroSize)
{
    CInst* p = Make(275);
    LinkSource(kOutBitmap, p, 0);
    LinkSource(kOutFloat, p, 1);
    LinkToSink(p, 0, 0);
    LinkToSink(p, 1, 1);
    m_pSource->m_floats[0] = 0.55f;
    p->L2R_TriggerId(2, 2);
    EXPECT_TRUE(m_pSink->m_triggers.empty());

    m_pSource->m_pBitmap = Solid(10, 10, 0xFFFF8000);
    p->L2R_TriggerId(3, 1);
    EXPECT_EQ(p->R2L_GetBitmap(3, 0), nullptr);
    p->L2R_TriggerId(4, 2);
    Gdiplus::Bitmap* pResized = p->R2L_GetBitmap(5, 0);
    ASSERT_NE(pResized, nullptr);
    EXPECT_EQ(pResized->GetWidth(), 5u);
    EXPECT_EQ(pResized->GetHeight(), 5u);
    EXPECT_TRUE(probe::Near(probe::At(*pResized, 2, 2), 0xFFFF8000, 2));
    ASSERT_EQ(m_pSink->m_triggers.size(), 2u);
    EXPECT_EQ(m_pSink->m_triggers[0].first, 0);
    EXPECT_EQ(m_pSink->m_triggers[1].first, 1);
    EXPECT_EQ(m_pSink->m_triggers[0].second, m_pSink->m_triggers[1].second);
    EXPECT_NE(m_pSink->m_triggers[0].second, 4u);

    m_pSink->m_triggers.clear();
    m_pSource->m_floats[0] = 0;
    p->L2R_TriggerId(6, 2);
    EXPECT_EQ(m_pSink->m_triggers.size(), 2u);
    ASSERT_NE(p->R2L_GetBitmap(7, 0), nullptr);
    EXPECT_EQ(p->R2L_GetBitmap(7, 0)->GetWidth(), 0u);
}

TEST_F(BitmapProcessingTest, SaveWritesTheNamedFormatWhateverTheExtension)
{
    TempDir dir;
    CInst* p = Make(274);
    LinkSource(kOutBitmap, p, 0);
    LinkSource(kOutString, p, 1);
    LinkSource(kOutString2, p, 3);
    LinkToSink(p, 0, 0);
    m_pSource->m_pBitmap = Solid(6, 4, 0xFF336699);

    struct Case {
        const char* format;
        const char* file;
        std::vector<BYTE> start;
    };
    const Case cases[] = {
        {"PNG", "a.bmp", {0x89, 'P', 'N', 'G'}},
        {"none", "b", {0x89, 'P', 'N', 'G'}},
        {"jpeg", "x.png", {0xFF, 0xD8}},
        {"bmp", "new/folders/c.png", {'B', 'M'}},
        {"gif", "d.gif", {'G', 'I', 'F', '8'}},
        {"tiff", "e.tif", {}},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(c.file);
        m_pSource->m_strings[0] = path.c_str();
        m_pSource->m_strings[1] = c.format;
        m_pSink->m_triggers.clear();
        p->L2R_TriggerId(2, 2);
        EXPECT_EQ(m_pSink->m_triggers.size(), 1u) << c.format;
        const std::vector<BYTE> bytes = FileBytes(path);
        ASSERT_GE(bytes.size(), 4u) << c.format;
        if (c.start.empty())
            EXPECT_TRUE((bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42) ||
                        (bytes[0] == 'M' && bytes[1] == 'M' && bytes[3] == 42));
        else
            EXPECT_TRUE(std::equal(c.start.begin(), c.start.end(), bytes.begin())) << c.format;
        // What was written reads back as the image.
        std::unique_ptr<Gdiplus::Bitmap> pBack(Gdiplus::Bitmap::FromMemory(bytes.data(), bytes.size()));
        EXPECT_EQ(pBack->GetWidth(), 6u) << c.format;
    }

    // A path that cannot be written still fires; no bitmap fires nothing.
    m_pSource->m_strings[0] = (dir.file("a.bmp") + "/under/a/file.png").c_str();
    m_pSink->m_triggers.clear();
    p->L2R_TriggerId(3, 2);
    EXPECT_EQ(m_pSink->m_triggers.size(), 1u);
    m_pSource->m_pBitmap.reset();
    p->L2R_TriggerId(4, 2);
    EXPECT_EQ(m_pSink->m_triggers.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.bmp") + "/under"));
}

TEST_F(BitmapProcessingTest, SampleAndHoldKeepsACopyAndItsRecord)
{
    CInst* p = Make(281);
    LinkSource(kOutBitmap, p, 0);
    LinkSource(kOutString, p, 2);
    LinkToSink(p, 0, 0);
    LinkToSink(p, 1, 1);
    m_pSource->m_pBitmap = Solid(3, 2, 0xFF804020);
    p->L2R_TriggerId(5, 1);
    EXPECT_EQ(m_pSink->m_triggers, Fired({0, 1}, 5));
    Gdiplus::Bitmap* pHeld = p->R2L_GetBitmap(6, 0);
    ASSERT_NE(pHeld, nullptr);
    EXPECT_NE(pHeld, m_pSource->m_pBitmap.get());
    EXPECT_EQ(pHeld->GetPixelFormat(), PixelFormat32bppPARGB);

    struct Case {
        const char* format;
        bool kept;
    };
    const Case cases[] = {{"none", false}, {"png", true}, {"bmp", true}, {"whatever", true}};
    for (const Case& c : cases) {
        m_pSource->m_strings[0] = c.format;
        const Bytes record = Write([&](CArchive& ar) { p->SaveData(ar); });
        if (!c.kept) {
            EXPECT_EQ(record, Bytes{0});
        }
        CInst* pLoaded = Make(281);
        EXPECT_EQ(Read(record, [&](CArchive& ar) { pLoaded->LoadData(ar, 171); }), 0u) << c.format;
        Gdiplus::Bitmap* pBack = pLoaded->R2L_GetBitmap(7, 0);
        ASSERT_EQ(pBack != nullptr, c.kept) << c.format;
        if (pBack) {
            EXPECT_EQ(probe::At(*pBack, 2, 1), 0xFF804020u) << c.format;
        }
    }

    // Nothing to take: holds nothing, still fires, and saves present 0.
    m_pSource->m_pBitmap.reset();
    m_pSink->m_triggers.clear();
    p->L2R_TriggerId(8, 1);
    EXPECT_EQ(p->R2L_GetBitmap(9, 0), nullptr);
    EXPECT_EQ(m_pSink->m_triggers, Fired({0, 1}, 8));
    m_pSource->m_strings[0] = "png";
    EXPECT_EQ(Write([&](CArchive& ar) { p->SaveData(ar); }), Bytes{0});
}

} // namespace
