// Font components: the font built from its inputs, the old record rebuilt at start, the record, the
// embedded-fonts notice, font attributes, and measuring text on the schematic window.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "components/gui/FontComponents.h"
#include "platform/gdiplus/Graphics.h"
#include "tests/components/gui/DrawingValueFixture.h"
#include "tests/support/ArchiveBytes.h"

using namespace drawingvalues;

namespace {

class FontTest : public DrawingValueFixture {
protected:
    CInstFont* MakeFont()
    {
        auto* p = static_cast<CInstFont*>(Make(215));
        LinkSource(kOutString, p, 0);
        LinkSource(kOutFloat, p, 1);
        LinkSource(kOutString2, p, 2);
        return p;
    }
};

TEST_F(FontTest, FontIsBuiltFromTheInputs)
{
    CInstFont* p = MakeFont();
    LinkToSink(p, 0, 0);
    struct Case {
        const char* face;
        float size;
        const char* style;
        const char* expectedFace;
        float expectedSize;
        int expectedStyle;
    };
    const Case cases[] = {{"Verdana", 12, "bold italic", "Verdana", 12, 3},
                          {"", 0, "12", "Verdana", 1, 12},
                          {"Tahoma", -3, "underline, strike", "Tahoma", 1, 12},
                          {"Tahoma", 2.5f, "", "Tahoma", 2.5f, 0}};
    for (const Case& c : cases) {
        m_pSource->m_strings[0] = c.face;
        m_pSource->m_floats[0] = c.size;
        m_pSource->m_strings[1] = c.style;
        m_pSink->m_triggers.clear();
        p->L2R_TriggerId(7, 1);
        const CFontSpec& font = p->GetFont();
        EXPECT_EQ(font.GetFace(), CString(c.expectedFace)) << c.face;
        EXPECT_EQ(font.GetSize(), c.expectedSize) << c.face;
        EXPECT_EQ(font.GetStyle(), c.expectedStyle) << c.style;
        EXPECT_EQ(p->R2L_GetFont(8, nullptr, 0), &font);
        // Output 0 fires once, with an id of its own.
        ASSERT_EQ(m_pSink->m_triggers.size(), 1u);
        EXPECT_NE(m_pSink->m_triggers[0].second, 7u);
    }
}

TEST_F(FontTest, FallbackNamesAreSplitAndTrimmed)
{
    CInstFont* p = MakeFont();
    Link(m_pSource, kOutString2, p, 3);
    struct Case {
        const char* text;
        std::vector<CString> names;
    };
    const Case cases[] = {{"Segoe UI, Tahoma", {"Segoe UI", "Tahoma"}},
                          {"", {}},
                          {"A\r\nB\nC", {"A", "B", "C"}}};
    for (const Case& c : cases) {
        m_pSource->m_strings[1] = c.text;
        p->L2R_TriggerId(2, 3);
        EXPECT_EQ(p->GetFont().GetFallbacks(), c.names) << c.text;
    }
}

TEST_F(FontTest, OldRecordHoldsArialUntilTheStartThenTheInputsWithoutFiring)
{
    CInstFont* p = MakeFont();
    LinkToSink(p, 0, 0);
    m_pSource->m_strings[0] = "Verdana";
    m_pSource->m_floats[0] = 2;
    EXPECT_EQ(Read(Bytes{1, 2, 3}, [&](CArchive& ar) { p->LoadData(ar, 158); }), 3u);
    EXPECT_EQ(p->GetFont().GetFace(), CString("Arial"));
    p->Init();
    EXPECT_EQ(p->GetFont().GetFace(), CString("Verdana"));
    EXPECT_EQ(p->GetFont().GetSize(), 2.0f);
    EXPECT_TRUE(m_pSink->m_triggers.empty());

    // A current record comes back whole, and Init leaves it.
    m_pSource->m_strings[1] = "bold";
    Link(m_pSource, kOutString, p, 3);
    p->L2R_TriggerId(3, 0);
    const Bytes record = Write([&](CArchive& ar) { p->SaveData(ar); });
    CInstFont* pLoaded = MakeFont();
    EXPECT_EQ(Read(record, [&](CArchive& ar) { pLoaded->LoadData(ar, 171); }), 0u);
    m_pSource->m_strings[0] = "Tahoma";
    pLoaded->Init();
    EXPECT_EQ(pLoaded->GetFont().GetFace(), CString("Verdana"));
    EXPECT_EQ(pLoaded->GetFont().GetStyle(), 1);
    EXPECT_EQ(pLoaded->GetFont().GetFallbacks(), std::vector<CString>{"Verdana"});
    EXPECT_EQ(Write([&](CArchive& ar) { pLoaded->SaveData(ar); }), record);
}

TEST_F(FontTest, ChangedEmbeddedFontsFireTheOutput)
{
    CInstFont* p = MakeFont();
    LinkToSink(p, 0, 0);
    m_synth.SignalSynthEvent(1);
    EXPECT_EQ(m_pSink->m_triggers.size(), 1u);
    m_synth.SignalSynthEvent(2);
    EXPECT_EQ(m_pSink->m_triggers.size(), 1u);
}

TEST_F(FontTest, FontAttributesAnswerTheFontOrArial)
{
    CInst* p = Make(381);
    EXPECT_EQ(p->R2L_GetString(1, 0), CString("Arial"));
    EXPECT_EQ(p->R2L_GetFloat(1, 1), 1.0f);
    EXPECT_EQ(p->R2L_GetString(1, 2), CString());
    EXPECT_EQ(p->R2L_GetString(1, 1), CString());

    LinkSource(kOutFont, p, 0);
    m_pSource->m_pFont = std::make_unique<CFontSpec>("Verdana", 3.5f, kFontStyleBold | kFontStyleUnderline);
    // Read once until a trigger refreshes it.
    EXPECT_EQ(p->R2L_GetString(2, 0), CString("Arial"));
    for (int i = 0; i < 3; ++i)
        LinkToSink(p, i, i);
    p->L2R_TriggerId(9, 0);
    EXPECT_EQ(m_pSink->m_triggers, (std::vector<std::pair<int, DWORD>>{{0, 9}, {1, 9}, {2, 9}}));
    EXPECT_EQ(p->R2L_GetString(10, 0), CString("Verdana"));
    EXPECT_EQ(p->R2L_GetFloat(10, 1), 3.5f);
    EXPECT_EQ(p->R2L_GetString(10, 2), CString("bold, underline"));

    CInst* pFirst = Make(381);
    LinkSource(kOutFont, pFirst, 0);
    EXPECT_EQ(pFirst->R2L_GetFloat(11, 1), 3.5f);
}

class MeasureTextTest : public DrawingValueFixture {
protected:
    void SetUp() override
    {
        DrawingValueFixture::SetUp();
        m_pMeasure = Make(1015);
        LinkSource(kOutString, m_pMeasure, 0);
        LinkSource(kOutArea, m_pMeasure, 1);
        m_pSource->m_strings[0] = "Hello";
        m_pSource->SetArea(Gdiplus::RectF(0, 0, 200, 50));
    }
    void TearDown() override { m_synth.m_pWnd = nullptr; }
    void ShowWindow() { m_synth.m_pWnd = m_window.Handle(); }
    // What the drawing layer measures for the text in the font and a centred format.
    Gdiplus::RectF Expected(const Gdiplus::Font& font)
    {
        Gdiplus::Bitmap canvas(4, 4, PixelFormat32bppARGB);
        Gdiplus::Graphics g(&canvas);
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentCenter);
        format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        Gdiplus::RectF box;
        g.MeasureString(u"Hello", 5, &font, Gdiplus::RectF(0, 0, 200, 50), &format, &box);
        return box;
    }

    CHeadlessSchematicWindow m_window;
    CInst* m_pMeasure = nullptr;
};

TEST_F(MeasureTextTest, WithoutWindowAreaOrTextTheResultIsEmpty)
{
    EXPECT_TRUE(m_pMeasure->R2L_GetArea(1, 0)->Equals(Gdiplus::RectF(0, 0, 0, 0)));
    ShowWindow();
    m_pSource->m_strings[0] = "";
    EXPECT_TRUE(m_pMeasure->R2L_GetArea(2, 0)->Equals(Gdiplus::RectF(0, 0, 0, 0)));
    m_pSource->m_strings[0] = "Hello";
    m_pSource->m_hasArea = false;
    EXPECT_TRUE(m_pMeasure->R2L_GetArea(3, 0)->Equals(Gdiplus::RectF(0, 0, 0, 0)));
    m_pSource->m_hasArea = true;
    EXPECT_FALSE(m_pMeasure->R2L_GetArea(4, 0)->Equals(Gdiplus::RectF(0, 0, 0, 0)));

    LinkToSink(m_pMeasure, 0, 0);
    m_pMeasure->L2R_TriggerId(5, 2);
    EXPECT_EQ(m_pSink->IdsAt(0), std::vector<DWORD>{5});
}

TEST_F(MeasureTextTest, MeasuresOncePerTriggerIdInArialBlackWithoutAFont)
{
    ShowWindow();
    const Gdiplus::RectF box = *m_pMeasure->R2L_GetArea(6, 0);
    const Gdiplus::RectF expected = Expected(Gdiplus::Font(u"Arial Black", 1.0f, 0, Gdiplus::UnitPixel));
    EXPECT_NEAR(box.X, expected.X, 1e-3);
    EXPECT_NEAR(box.Width, expected.Width, 1e-3);
    EXPECT_NEAR(box.Height, expected.Height, 1e-3);
    // Centred in the layout area.
    EXPECT_NEAR(box.X + box.Width / 2, 100.0f, 0.5f);
    EXPECT_NEAR(box.Y + box.Height / 2, 25.0f, 0.5f);

    m_pSource->m_strings[0] = "Hello, longer";
    EXPECT_TRUE(m_pMeasure->R2L_GetArea(6, 0)->Equals(box));
    EXPECT_EQ(m_pSource->m_pulls[kOutString], 1);

    // A font of its own at 20 units, with a near-aligned format.
    LinkSource(kOutFont, m_pMeasure, 2);
    LinkSource(kOutFormat, m_pMeasure, 3);
    m_pSource->m_strings[0] = "Hello";
    m_pSource->m_pFont = std::make_unique<CFontSpec>("Arial", 20.0f, 0);
    m_pSource->m_pFormat = std::make_unique<Gdiplus::StringFormat>();
    const Gdiplus::RectF big = *m_pMeasure->R2L_GetArea(7, 0);
    EXPECT_GT(big.Height, 15.0f);
    EXPECT_GT(big.Width, box.Width * 5);
    EXPECT_NEAR(big.X, 0.0f, 3.0f);
    EXPECT_NEAR(big.Y, 0.0f, 3.0f);
}

} // namespace
