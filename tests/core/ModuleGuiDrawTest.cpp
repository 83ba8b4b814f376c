#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/ModuleGuiFixture.h"
#include "platform/gdiplus/Graphics.h"
#include "tests/support/TestPanelViews.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr ARGB kRed = 0xFFFF0000;
constexpr ARGB kBlue = 0xFF0000FF;
constexpr ARGB kWhite = 0xFFFFFFFF;

ARGB PixelAt(const Gdiplus::Bitmap* pBitmap, int x, int y)
{
    Gdiplus::Color c;
    EXPECT_EQ(pBitmap->GetPixel(x, y, &c), Gdiplus::Ok) << x << "," << y;
    return c.GetValue();
}

class ModuleGuiDrawTest : public ModuleGuiFixture {
protected:
    void SetUp() override
    {
        ModuleGuiFixture::SetUp();
        m_pGui = new CInstModuleGui(kFrontPanelGuiTypeId, m_pModule, nullptr, true);
        m_pModule->GetModuleContents().AddInst(m_pGui);
        m_pGui->SetSize(Gdiplus::SizeF(10, 6));
        m_pGui->SetPanelRect(RectF(1, 1, 4, 3), true);
        m_pView = new CFillView(m_pModule);
        m_pModule->GetModuleContents().AddInst(m_pView);
        m_pModule->AddLink(m_pGui->GetOutput(0), m_pView->GetInput(0));
    }

    // An opaque white target to draw the panel into.
    std::unique_ptr<Gdiplus::Bitmap> MakeTarget(int width, int height)
    {
        auto pTarget = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
        Gdiplus::Graphics g(pTarget.get());
        g.Clear(Gdiplus::Color(kWhite));
        return pTarget;
    }

    CInstModuleGui* m_pGui = nullptr;
    CFillView* m_pView = nullptr;
};

} // namespace

TEST_F(ModuleGuiDrawTest, PanelImageHoldsWhatTheViewsDrawAtTheScale)
{
    m_pView->m_rect = RectF(1, 1, 2, 1);
    Gdiplus::Bitmap* pImage = m_pGui->GetPanelBitmap(8, 32, 24, RectF(0, 0, 32, 24), 0);
    ASSERT_NE(pImage, nullptr);
    EXPECT_EQ(pImage->GetWidth(), 32u);
    EXPECT_EQ(pImage->GetHeight(), 24u);
    EXPECT_EQ(pImage->GetPixelFormat(), PixelFormat32bppPARGB);

    ASSERT_EQ(m_pView->m_calls.size(), 1u);
    const CFillView::SCall& call = m_pView->m_calls[0];
    EXPECT_TRUE(call.origin.Equals(PointF(0, 0)));
    EXPECT_EQ(call.scale, 8.0f);
    EXPECT_TRUE(call.hasClip);
    EXPECT_TRUE(call.clip.Equals(RectF(0, 0, 32, 24)));
    EXPECT_NE(static_cast<int>(call.id), m_pGui->GetLastRoutedId()) << "the image is drawn with a fresh id";

    struct Sample {
        int x, y;
        ARGB expected;
    };
    const Sample samples[] = {
        {10, 10, kRed}, {21, 13, kRed},          // inside (8, 8) .. (24, 16)
        {2, 2, 0}, {28, 10, 0}, {12, 20, 0},     // untouched pixels stay transparent
    };
    for (const Sample& s : samples)
        EXPECT_EQ(PixelAt(pImage, s.x, s.y), s.expected) << s.x << "," << s.y;
}

TEST_F(ModuleGuiDrawTest, DrawPanelPutsTheImageAtTheScaledPositionAndHonoursTheClip)
{
    m_pView->m_rect = RectF(0, 0, 4, 3);   // the whole panel: 32 x 24 pixels at scale 8
    struct Case {
        const char* name;
        bool hasClip;
        RectF clip;   // relative to the panel
        int insideX, insideY;     // target pixels that must be red
        int outsideX, outsideY;   // target pixels that must stay white
    };
    const Case cases[] = {
        {"whole panel", false, {}, 16 + 30, 24 + 22, 16 + 33, 24 + 5},
        {"left part only", true, {0, 0, 12, 24}, 16 + 5, 24 + 20, 16 + 20, 24 + 5},
        {"clip beyond the panel is cut", true, {20, 10, 100, 100}, 16 + 31, 24 + 23, 16 + 10, 24 + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pGui->ReleasePanelCache();
        auto pTarget = MakeTarget(80, 60);
        Gdiplus::Graphics g(pTarget.get());
        m_pGui->DrawPanel(PointF(2, 3), &g, 8, c.hasClip ? &c.clip : nullptr, 0);
        EXPECT_EQ(PixelAt(pTarget.get(), c.insideX, c.insideY), kRed);
        EXPECT_EQ(PixelAt(pTarget.get(), c.outsideX, c.outsideY), kWhite);
        EXPECT_EQ(PixelAt(pTarget.get(), 15, 23), kWhite) << "left of and above the panel";
    }
}

TEST_F(ModuleGuiDrawTest, DrawInParentClipsToTheScaledPanelWithTheScaleRule)
{
    m_pGui->SetOrigin(PointF(2, 1));
    m_pView->m_rect = RectF(-20, -20, 100, 100);   // paints everything the clip lets through
    const RectF wholeTarget(0, 0, 100, 80);
    struct Case {
        float scale;
        PointF offset;
        RectF targetClip;     // the target's clip before the call
        RectF expectedClip;   // pixels of the target
    };
    const Case cases[] = {
        // area (16, 8, 32, 24): one pixel wider and higher only
        {8, {5, 3}, wholeTarget, {11, 5, 33, 25}},
        // area (8, 4, 16, 12): one pixel out on every side, then one more right and down
        {4, {5, 3}, wholeTarget, {2, 0, 19, 15}},
        {10, {0, 0}, wholeTarget, {19, 9, 43, 33}},
        // the panel's clip narrows the target's own
        {8, {5, 3}, {0, 0, 30, 80}, {11, 5, 19, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        m_pView->m_calls.clear();
        auto pTarget = MakeTarget(100, 80);
        Gdiplus::Graphics g(pTarget.get());
        g.SetClip(c.targetClip);
        const DWORD id = m_pGui->NewTriggerId();
        m_pGui->L2R_Draw(id, &g, c.offset, c.scale, nullptr, 5, 0);

        ASSERT_EQ(m_pView->m_calls.size(), 1u);
        const CFillView::SCall& call = m_pView->m_calls[0];
        EXPECT_EQ(call.id, id);
        EXPECT_EQ(call.flags, 5);
        EXPECT_TRUE(call.clipBounds.Equals(c.expectedClip))
            << call.clipBounds.X << " " << call.clipBounds.Y << " " << call.clipBounds.Width << " "
            << call.clipBounds.Height;
        // The views work in panel pixels: the offset and the area lose the scaled origin.
        EXPECT_TRUE(call.origin.Equals(PointF(c.offset.X - 2 * c.scale, c.offset.Y - c.scale)));
        EXPECT_TRUE(call.clip.Equals(RectF(0, 0, 4 * c.scale, 3 * c.scale)));

        const RectF& r = c.expectedClip;
        const int left = static_cast<int>(r.X), top = static_cast<int>(r.Y);
        const int right = static_cast<int>(r.GetRight()), bottom = static_cast<int>(r.GetBottom());
        EXPECT_EQ(PixelAt(pTarget.get(), left, top), kRed);
        EXPECT_EQ(PixelAt(pTarget.get(), right - 1, bottom - 1), kRed);
        EXPECT_EQ(PixelAt(pTarget.get(), right, bottom - 1), kWhite);
        EXPECT_EQ(PixelAt(pTarget.get(), right - 1, bottom), kWhite);
        if (left > 0) {
            EXPECT_EQ(PixelAt(pTarget.get(), left - 1, top), kWhite);
        }

        RectF after;
        g.GetClipBounds(&after);
        EXPECT_TRUE(after.Equals(c.targetClip)) << "the target's clip comes back";
    }
}

TEST_F(ModuleGuiDrawTest, DrawInParentPassesTheClipPartOrNothing)
{
    m_pGui->SetOrigin(PointF(2, 1));   // scaled by 8: (16, 8, 32, 24)
    struct Case {
        const char* name;
        RectF clip;
        bool reaches;
        RectF passed;   // in panel pixels
    };
    const Case cases[] = {
        {"overlap", {30, 0, 100, 20}, true, {14, 0, 18, 12}},
        {"inside", {20, 10, 4, 4}, true, {4, 2, 4, 4}},
        {"beside the panel", {60, 0, 10, 10}, false, {}},
        {"touching edge only", {48, 8, 10, 10}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pView->m_calls.clear();
        auto pTarget = MakeTarget(100, 80);
        Gdiplus::Graphics g(pTarget.get());
        m_pGui->L2R_Draw(m_pGui->NewTriggerId(), &g, PointF(0, 0), 8, &c.clip, 0, 0);
        ASSERT_EQ(m_pView->m_calls.size(), c.reaches ? 1u : 0u);
        if (c.reaches) {
            EXPECT_TRUE(m_pView->m_calls[0].clip.Equals(c.passed));
        }
    }
}

TEST_F(ModuleGuiDrawTest, DrawInParentSkipsSeenIdsAndHiddenPanels)
{
    auto pTarget = MakeTarget(60, 40);
    Gdiplus::Graphics g(pTarget.get());
    const DWORD id = m_pGui->NewTriggerId();
    m_pGui->L2R_Draw(id, &g, PointF(0, 0), 8, nullptr, 0, 0);
    m_pGui->L2R_Draw(id, &g, PointF(0, 0), 8, nullptr, 0, 0);
    EXPECT_EQ(m_pView->m_calls.size(), 1u) << "one visit per traversal";

    m_pGui->SetShownInParent(false);
    m_pGui->L2R_Draw(m_pGui->NewTriggerId(), &g, PointF(0, 0), 8, nullptr, 0, 0);
    EXPECT_EQ(m_pView->m_calls.size(), 1u) << "a panel not shown in its parent draws nothing there";
}

TEST_F(ModuleGuiDrawTest, CachedImageIsReusedRebuiltOnResizeAndRedrawnInItsDirtyPart)
{
    Gdiplus::Bitmap* pFirst = m_pGui->GetPanelBitmap(8, 32, 24, RectF(0, 0, 32, 24), 0);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_EQ(m_pView->m_calls.size(), 1u);

    // Same size, no redraw asked: the image as it stands, nothing drawn.
    EXPECT_EQ(m_pGui->GetPanelBitmap(8, 32, 24, RectF(0, 0, 8, 8), 0), pFirst);
    EXPECT_EQ(m_pView->m_calls.size(), 1u);

    struct Redraw {
        const char* name;
        RectF dirty;
        ARGB colour;      // what the views draw now (0: nothing)
        ARGB inDirty;     // pixel (2, 2)
        ARGB outside;     // pixel (20, 20)
    };
    const Redraw redraws[] = {
        {"part redrawn in a new colour", {0, 0, 8, 8}, kBlue, kBlue, kRed},
        {"part cleared when nothing draws", {0, 0, 8, 8}, 0, 0, kRed},
        {"whole image cleared", {0, 0, 32, 24}, 0, 0, 0},
    };
    for (const Redraw& r : redraws) {
        SCOPED_TRACE(r.name);
        m_pGui->ReleasePanelCache();
        m_pView->m_colour = kRed;
        Gdiplus::Bitmap* pImage = m_pGui->GetPanelBitmap(8, 32, 24, RectF(0, 0, 32, 24), 0);
        m_pView->m_colour = r.colour;
        m_pView->m_calls.clear();
        EXPECT_EQ(m_pGui->GetPanelBitmap(8, 32, 24, r.dirty, kPanelRedrawFlag), pImage);
        ASSERT_EQ(m_pView->m_calls.size(), 1u);
        EXPECT_TRUE(m_pView->m_calls[0].clip.Equals(r.dirty));
        EXPECT_EQ(m_pView->m_calls[0].flags, kPanelRedrawFlag);
        EXPECT_EQ(PixelAt(pImage, 2, 2) >> 24, r.inDirty >> 24);
        if (r.inDirty != 0) {
            EXPECT_EQ(PixelAt(pImage, 2, 2), r.inDirty);
        }
        EXPECT_EQ(PixelAt(pImage, 20, 20), r.outside);
    }

    // A new pixel size rebuilds the image and draws all of it, whatever the dirty area.
    m_pView->m_colour = kRed;
    m_pView->m_calls.clear();
    Gdiplus::Bitmap* pResized = m_pGui->GetPanelBitmap(10, 40, 30, RectF(0, 0, 5, 5), 0);
    ASSERT_NE(pResized, nullptr);
    EXPECT_EQ(pResized->GetWidth(), 40u);
    EXPECT_EQ(pResized->GetHeight(), 30u);
    ASSERT_EQ(m_pView->m_calls.size(), 1u);
    EXPECT_TRUE(m_pView->m_calls[0].clip.Equals(RectF(0, 0, 40, 30)));
    EXPECT_EQ(PixelAt(pResized, 35, 25), kRed);
}

TEST_F(ModuleGuiDrawTest, SecondSlotServesOnlyWhenTheFirstIsMissing)
{
    Gdiplus::Bitmap* pSecond = m_pGui->GetPanelBitmap(8, 32, 24, RectF(0, 0, 32, 24), kPanelSecondSlotFlags);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(m_pGui->GetPanelCache(0), nullptr);
    EXPECT_EQ(m_pGui->GetPanelCache(1), pSecond);

    Gdiplus::Bitmap* pFirst = m_pGui->GetPanelBitmap(8, 32, 24, RectF(0, 0, 32, 24), 0);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_NE(pFirst, pSecond);
    EXPECT_EQ(m_pGui->GetPanelCache(0), pFirst);

    m_pView->m_calls.clear();
    EXPECT_EQ(m_pGui->GetPanelBitmap(8, 32, 24, RectF(0, 0, 32, 24), kPanelSecondSlotFlags | kPanelRedrawFlag),
              pFirst);
    EXPECT_TRUE(m_pView->m_calls.empty()) << "the first slot is handed out as it stands";

    m_pGui->ReleasePanelCache();
    EXPECT_EQ(m_pGui->GetPanelCache(0), nullptr);
    EXPECT_EQ(m_pGui->GetPanelCache(1), nullptr);
}

TEST_F(ModuleGuiDrawTest, PluginRuntimesDropTheImageOfPanelsOffTheShownModule)
{
    struct Case {
        int mode;
        bool shownIsParent;
        bool kept;
    };
    const Case cases[] = {
        {kRunModeEditor, false, true},
        {kRunModeExe, false, true},
        {kRunModeVst2, false, false},
        {kRunModeVst3, false, false},
        {kRunModeVst3, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SCOPED_TRACE(c.shownIsParent);
        SetRunMode(c.mode);
        m_pSynth->m_pShownModule = c.shownIsParent ? m_pSynth->m_pTopModule : m_pModule;
        m_pGui->ReleasePanelCache();
        auto pTarget = MakeTarget(64, 48);
        Gdiplus::Graphics g(pTarget.get());
        m_pGui->DrawPanel(PointF(0, 0), &g, 8, nullptr, 0);
        EXPECT_EQ(PixelAt(pTarget.get(), 10, 10), kRed) << "drawn before it is dropped";
        EXPECT_EQ(m_pGui->GetPanelCache(0) != nullptr, c.kept);
    }
    m_pSynth->m_pShownModule = nullptr;
}

TEST_F(ModuleGuiDrawTest, DrawPanelWithoutAreaDrawsNothing)
{
    struct Case {
        const char* name;
        float scale;
        bool hasClip;
        RectF clip;
    };
    const Case cases[] = {
        {"clip off the panel", 8, true, {100, 100, 10, 10}},
        {"zero scale", 0, false, {}},
        {"negative scale", -2, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pTarget = MakeTarget(64, 48);
        Gdiplus::Graphics g(pTarget.get());
        m_pGui->DrawPanel(PointF(0, 0), &g, c.scale, c.hasClip ? &c.clip : nullptr, 0);
        EXPECT_TRUE(m_pView->m_calls.empty());
        EXPECT_EQ(m_pGui->GetPanelCache(0), nullptr);
    }
    m_pGui->DrawPanel(PointF(0, 0), nullptr, 8, nullptr, 0);
    EXPECT_TRUE(m_pView->m_calls.empty());
}
