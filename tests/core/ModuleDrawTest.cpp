#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "components/gui/DrawingFunctions.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/DrawSwitches.h"
#include "core/InstFactory.h"
#include "core/ModuleDraw.h"
#include "core/ModuleGuiFixture.h"
#include "core/ModuleIO.h"
#include "core/Wireless.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/StyleFonts.h"
#include "plugin/AppSettings.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Matrix.h"
#include "tests/support/ImageProbe.h"
#include "tests/support/TestPanelViews.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr ARGB kWhite = 0xFFFFFFFF;
constexpr ARGB kGreen = 0xFF00C000;

bool TryLockFromAnotherThread(std::recursive_mutex& mutex)
{
    bool locked = false;
    std::thread([&] {
        locked = mutex.try_lock();
        if (locked)
            mutex.unlock();
    }).join();
    return locked;
}

// A component that fills its 2 x 2 body and notes whether the view mutex was free while it drew.
class CSquare : public CInst {
public:
    CSquare(CInstCustom* pParent, float x, float y) : CInst(0, pParent, std::vector<float>{x, y}.data()) {}
    void DrawInArea(Gdiplus::Graphics* pGraphics, float scale, const RectF*, int) override
    {
        ++m_draws;
        m_mutexFreeWhileDrawing = TryLockFromAnotherThread(GetSynth()->m_viewMutex);
        Gdiplus::SolidBrush brush{Gdiplus::Color(kGreen)};
        pGraphics->FillRectangle(&brush, GetX() * scale, GetY() * scale, 2 * scale, 2 * scale);
    }
    int m_draws = 0;
    bool m_mutexFreeWhileDrawing = true;
};

class ModuleDrawTest : public ModuleGuiFixture {
protected:
    void SetUp() override
    {
        ModuleGuiFixture::SetUp();
        ResetStylesForTest();
    }
    void TearDown() override
    {
        ResetStylesForTest();
        ModuleGuiFixture::TearDown();
    }
    static std::unique_ptr<Gdiplus::Bitmap> MakeTarget(int width, int height, ARGB background = kWhite)
    {
        auto pTarget = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
        Gdiplus::Graphics g(pTarget.get());
        g.Clear(Gdiplus::Color(background));
        return pTarget;
    }
};

} // namespace

TEST_F(ModuleDrawTest, ContentsAreDrawnShiftedByTheViewOriginUnderTheViewMutex)
{
    auto* pSquare = new CSquare(m_pModule, 15, 10);   // (120, 80) at zoom 8
    m_pModule->GetModuleContents().AddInst(pSquare);
    auto pTarget = MakeTarget(64, 64);
    Gdiplus::Graphics g(pTarget.get());
    g.TranslateTransform(3, 4);
    Gdiplus::Matrix before;
    g.GetTransform(&before);

    m_pModule->DrawContents(&g, PointF(100, 50), 8, nullptr, 0, {}, {});

    ASSERT_EQ(pSquare->m_draws, 1);
    EXPECT_FALSE(pSquare->m_mutexFreeWhileDrawing);
    EXPECT_TRUE(TryLockFromAnotherThread(m_pSynth->m_viewMutex)) << "the mutex is free afterwards";
    Gdiplus::Matrix after;
    g.GetTransform(&after);
    float b[6], a[6];
    before.GetElements(b);
    after.GetElements(a);
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(a[i], b[i]) << i;
    // 120 - 100 + 3, 80 - 50 + 4: a 16-pixel square from (23, 34).
    const probe::Box ink = probe::InkBounds(*pTarget, kGreen);
    ASSERT_TRUE(ink.found);
    EXPECT_EQ(ink.left, 23);
    EXPECT_EQ(ink.top, 34);
    EXPECT_EQ(ink.Width(), 16);
    EXPECT_EQ(ink.Height(), 16);

    // A scale that is not a number draws nothing.
    m_pModule->DrawContents(&g, PointF(0, 0), std::numeric_limits<float>::quiet_NaN(), nullptr, 0, {}, {});
    EXPECT_EQ(pSquare->m_draws, 1);
}

namespace {

// Colours set in the theme for these cases, each its own so that a probe tells the parts apart.
constexpr ARGB kPlainBox = 0xFF808080;
constexpr ARGB kFrame = 0xFF606060;
constexpr ARGB kPropertiesBox = 0xFF404040;
constexpr ARGB kInputBox = 0xFF0000FF;
constexpr ARGB kInputText = 0xFF00FFFF;
constexpr ARGB kOutputBox = 0xFFFF0000;
constexpr ARGB kOutputText = 0xFFFFFF00;
constexpr ARGB kDashed = 0xFF008000;
constexpr ARGB kPanelRed = 0xFFE00000;

class ModuleBodyTest : public ModuleDrawTest {
protected:
    void SetUp() override
    {
        ModuleDrawTest::SetUp();
        using namespace SchematicStyle;
        const std::pair<int, ARGB> colours[] = {
            {ColorModuleNoGuiBackground, kPlainBox},        {ColorModuleGuiBackground, kFrame},
            {ColorModulePropertiesBackground, kPropertiesBox}, {ColorModuleInputLabelBackground, kInputBox},
            {ColorModuleInputLabelText, kInputText},        {ColorModuleOutputLabelBackground, kOutputBox},
            {ColorModuleOutputLabelText, kOutputText},      {ColorModuleEmptyGuiNoBorderOutline, kDashed},
        };
        for (const auto& [id, colour] : colours)
            SetTheme(id, CStyleValue(CString("c"), static_cast<DWORD>(colour)));
    }
    static void SetTheme(int id, const CStyleValue& value)
    {
        GetSchematicStyle(id);
        GetSchematicThemeStyles().SetValue(id, value);
    }
    void AddPins(const std::vector<const char*>& ins, const std::vector<const char*>& outs)
    {
        for (size_t n = 0; n < ins.size(); ++n)
            AddIo<CInstAllIn>(kAllInTypeId, 0, 4.0f * n)->SetLabel(ins[n]);
        for (size_t n = 0; n < outs.size(); ++n)
            AddIo<CInstAllOut>(kAllOutTypeId, 20, 4.0f * n)->SetLabel(outs[n]);
        m_pModule->OnGuiChanged();
    }
    template <class T> T* AddIo(WORD typeId, float x, float y)
    {
        const float position[2] = {x, y};
        T* p = new T(typeId, m_pModule, position);
        m_pModule->GetModuleContents().AddInst(p);
        return p;
    }
    // The module drawn at (2, 1) in the editor.
    std::unique_ptr<Gdiplus::Bitmap> DrawModule(float scale, int width = 160, int height = 160,
                                                ARGB background = kWhite)
    {
        auto pTarget = MakeTarget(width, height, background);
        Gdiplus::Graphics g(pTarget.get());
        m_pModule->Draw(&g, PointF(2, 1), scale, nullptr, 0);
        return pTarget;
    }
    // Pixels near the colour in the rectangle [left, right) x [top, bottom).
    static int Count(const Gdiplus::Bitmap& b, ARGB colour, int left, int top, int right, int bottom, int tol = 8)
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += probe::Near(probe::At(b, x, y), colour, tol) ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(ModuleBodyTest, PlainModuleShowsItsBoxAndPinLabels)
{
    AddPins({"in", "<0>"}, {"out"});
    ASSERT_EQ(m_pModule->GetPanelWidth(), 6);
    ASSERT_EQ(m_pModule->GetPanelHeight(), 6);
    const auto pImage = DrawModule(16);
    // Box (16, 16, 96, 96); row 0 labels from y 35.2, 25.6 high; row 1 from y 67.2.
    EXPECT_TRUE(probe::Near(probe::At(*pImage, 30, 100), kPlainBox, 2));
    const probe::Box in = probe::InkBounds(*pImage, kInputBox, 8);
    ASSERT_TRUE(in.found);
    EXPECT_NEAR(in.left, 43, 1);
    EXPECT_NEAR(in.top, 35, 1);
    EXPECT_NEAR(in.bottom, 61, 1) << "the \"<0>\" row shows no box";
    const probe::Box out = probe::InkBounds(*pImage, kOutputBox, 8);
    ASSERT_TRUE(out.found);
    // It ends at the box's right edge (112), partly under the output's pin.
    EXPECT_GE(out.right, 96);
    EXPECT_LE(out.right, 113);
    EXPECT_NEAR(out.top, 35, 1);
    EXPECT_GT(out.left, in.right);
    EXPECT_GT(Count(*pImage, kInputText, in.left, in.top, in.right, in.bottom, 60), 0);
    EXPECT_GT(Count(*pImage, kOutputText, out.left, out.top, out.right, out.bottom, 60), 0);
}

TEST_F(ModuleBodyTest, LongLabelIsCutToItsBox)
{
    AddPins({"a rather long input label text"}, {"o"});
    const auto pImage = DrawModule(16);
    const probe::Box in = probe::InkBounds(*pImage, kInputBox, 8);
    ASSERT_TRUE(in.found);
    // From 43.2, W - 2.5 = 3.5 units at most.
    EXPECT_LE(in.right, 100);
    const probe::Box text = probe::InkBounds(*pImage, kInputText, 60);
    ASSERT_TRUE(text.found);
    EXPECT_GE(text.left, in.left);
    EXPECT_LE(text.right, in.right);

    const std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(8, 16 * 1.1f));
    Gdiplus::Graphics g(pImage.get());
    struct Case {
        const char* text;
        float room;
    };
    const Case cases[] = {{"fits", 400}, {"a rather long input label text", 40}, {"abc", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CString fitted = FitTextWithCutMark(&g, c.text, pFont.get(), c.room);
        const float width = MeasureStringBounds(&g, CString(c.text), pFont.get(), 0).Width;
        if (width <= c.room) {
            EXPECT_EQ(fitted, CString(c.text));
            continue;
        }
        ASSERT_GE(fitted.GetLength(), 2);
        EXPECT_EQ(fitted.Right(2), CString(".."));
        const CString kept = fitted.Left(fitted.GetLength() - 2);
        EXPECT_EQ(CString(c.text).Left(kept.GetLength()), kept);
        if (kept.GetLength() > 0) {
            EXPECT_LE(MeasureStringBounds(&g, fitted, pFont.get(), 0).Width, c.room);
            const CString longer = CString(c.text).Left(kept.GetLength() + 1) + "..";
            EXPECT_GT(MeasureStringBounds(&g, longer, pFont.get(), 0).Width, c.room) << "the longest beginning";
        }
    }
}

TEST_F(ModuleBodyTest, NarrowModulesShowNoPinLabels)
{
    struct Case {
        const char* what;
        int width;
        bool output;
    };
    const Case cases[] = {
        {"one unit wide", 1, false},
        {"two units wide with an output: no room on the row", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_pModule = AddModule(m_pSynth->m_pTopModule);
        AddPins({"input"}, c.output ? std::vector<const char*>{"output"} : std::vector<const char*>{});
        m_pModule->SetOwnSize(c.width, m_pModule->GetOwnHeight());
        ASSERT_EQ(m_pModule->GetPanelWidth(), c.width);
        const auto pImage = DrawModule(16);
        EXPECT_FALSE(probe::InkBounds(*pImage, kInputBox, 8).found);
        EXPECT_FALSE(probe::InkBounds(*pImage, kOutputBox, 8).found);
    }
}

namespace {

// A front panel whose frame the test chooses.
class CTestPanelGui : public CInstModuleGui {
public:
    CTestPanelGui(CInstCustom* pParent, WORD typeId, bool framed)
        : CInstModuleGui(typeId, pParent, nullptr, true), m_framed(framed)
    {
        pParent->AddModuleGui(this);
    }
    ~CTestPanelGui() override { GetParent()->RemoveModuleGui(this); }
    bool IsFramed() override { return m_framed; }
    bool m_framed;
};

class ModulePanelTest : public ModuleBodyTest {
protected:
    // A 7 x 4 module showing a panel at (1, 1, 3, 2) in it, its view filling the panel.
    CTestPanelGui* AddPanel(bool framed, bool linked = true)
    {
        auto* pGui = new CTestPanelGui(m_pModule, kFrontPanelGuiTypeId, framed);
        m_pModule->GetModuleContents().AddInst(pGui);
        pGui->SetSize(Gdiplus::SizeF(7, 4));
        pGui->SetPanelRect(RectF(1, 1, 3, 2), true);
        m_pModule->SetCurrentGui(pGui);
        m_pView = new CFillView(m_pModule);
        m_pView->m_rect = RectF(0, 0, 3, 2);
        m_pView->m_colour = kPanelRed;
        m_pModule->GetModuleContents().AddInst(m_pView);
        if (linked)
            m_pModule->AddLink(pGui->GetOutput(0), m_pView->GetInput(0));
        return pGui;
    }
    CFillView* m_pView = nullptr;
};

} // namespace

TEST_F(ModulePanelTest, FramedPanelShowsTheFrameAroundThePanelsOwnPixels)
{
    AddPanel(true);
    const auto pImage = DrawModule(8, 80, 64);
    // Box (8, 8, 56, 32); panel at (3, 2) x 8 = (24, 16), 24 x 16.
    EXPECT_TRUE(probe::Near(probe::At(*pImage, 14, 30), kFrame, 2));
    EXPECT_TRUE(probe::Near(probe::At(*pImage, 50, 34), kFrame, 2));
    const probe::Box panel = probe::InkBounds(*pImage, kPanelRed, 0);
    ASSERT_TRUE(panel.found);
    EXPECT_EQ(panel.left, 24);
    EXPECT_EQ(panel.top, 16);
    EXPECT_EQ(panel.Width(), 24);
    EXPECT_EQ(panel.Height(), 16);

    // The frame leaves the panel's area alone: a panel that draws nothing shows what was beneath.
    m_pView->m_colour = 0;
    m_pModule->GetCurrentGui()->ReleasePanelCache();
    const auto pEmpty = DrawModule(8, 80, 64);
    EXPECT_EQ(Count(*pEmpty, kFrame, 25, 17, 47, 31, 2), 0);
    EXPECT_TRUE(probe::Near(probe::At(*pEmpty, 36, 24), kWhite, 0));
}

TEST_F(ModulePanelTest, UnframedPanelWithoutViewLinksShowsTheDashedOutline)
{
    struct Case {
        const char* what;
        bool linked;
        int width;
        bool dashed;
    };
    const Case cases[] = {
        {"unlinked view output", false, 7, true},
        {"linked view output", true, 7, false},
        {"two units wide", false, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_pModule = AddModule(m_pSynth->m_pTopModule);
        CTestPanelGui* pGui = AddPanel(false, c.linked);
        pGui->SetSize(Gdiplus::SizeF(static_cast<float>(c.width), 4));
        ASSERT_EQ(m_pModule->GetPanelWidth(), c.width);
        const auto pImage = DrawModule(8, 80, 64);
        EXPECT_FALSE(probe::InkBounds(*pImage, kFrame, 2).found) << "no frame";
        const int outline = Count(*pImage, kDashed, 0, 0, 80, 64, 40);
        EXPECT_EQ(outline > 0, c.dashed) << outline;
        if (c.dashed) {
            // Along the top edge (y 8) the dashes leave gaps.
            int gaps = 0;
            for (int x = 14; x < 50; ++x)
                gaps += probe::Near(probe::At(*pImage, x, 8), kDashed, 40) ? 0 : 1;
            EXPECT_GT(gaps, 0);
        }
    }
}

TEST_F(ModulePanelTest, ClipAreaReachesThePanelRelativeToIt)
{
    AddPanel(true);
    auto pTarget = MakeTarget(80, 64);
    Gdiplus::Graphics g(pTarget.get());
    m_pModule->Draw(&g, PointF(2, 1), 8, nullptr, 0);
    ASSERT_EQ(m_pView->m_calls.size(), 1u);
    // The panel from (24, 16) in the view: a clip from (30, 10) to (40, 20) is (6, 0, 10, 4) in it.
    const RectF clip(30, 10, 10, 10);
    m_pModule->Draw(&g, PointF(2, 1), 8, &clip, kPanelRedrawFlag);
    ASSERT_EQ(m_pView->m_calls.size(), 2u);
    EXPECT_TRUE(m_pView->m_calls[1].hasClip);
    EXPECT_TRUE(m_pView->m_calls[1].clip.Equals(RectF(6, 0, 10, 4)))
        << m_pView->m_calls[1].clip.X << "," << m_pView->m_calls[1].clip.Y << " " << m_pView->m_calls[1].clip.Width
        << "x" << m_pView->m_calls[1].clip.Height;
}

TEST_F(ModulePanelTest, PluginRunModeDrawsOnlyThePanel)
{
    SetRunMode(kRunModeVst3);
    AddPanel(true);
    const auto pImage = DrawModule(8, 80, 64, 0);
    const probe::Box painted = probe::PaintedBounds(*pImage);
    ASSERT_TRUE(painted.found);
    EXPECT_EQ(painted.left, 24);
    EXPECT_EQ(painted.top, 16);
    EXPECT_EQ(painted.Width(), 24);
    EXPECT_EQ(painted.Height(), 16);

    // Too large for an image: nothing; the next draw at a normal size draws again.
    CInstModuleGui* pGui = m_pModule->GetCurrentGui();
    pGui->SetSize(Gdiplus::SizeF(2600, 2600));
    pGui->SetPanelRect(RectF(1, 1, 2500, 2500), true);
    ASSERT_FLOAT_EQ(pGui->GetPanelRect().Width, 2500);
    m_pView->m_rect = RectF(0, 0, 2500, 2500);
    const size_t calls = m_pView->m_calls.size();
    EXPECT_FALSE(probe::PaintedBounds(*DrawModule(8, 80, 64, 0)).found);
    EXPECT_EQ(m_pView->m_calls.size(), calls);
    pGui->SetPanelRect(RectF(1, 1, 3, 2), true);
    m_pView->m_rect = RectF(0, 0, 3, 2);
    EXPECT_TRUE(probe::InkBounds(*DrawModule(8, 80, 64), kPanelRed, 0).found);

    // Without a GUI nothing at all.
    m_pModule->SetCurrentGui(nullptr);
    AddPins({"in"}, {"out"});
    EXPECT_FALSE(probe::PaintedBounds(*DrawModule(8, 80, 64, 0)).found);
}

namespace {

constexpr ARGB kBadge = 0xFFC00000;
constexpr ARGB kBadgeText = 0xFFFFFF00;
constexpr ARGB kWireless = 0xFF0000C0;
constexpr ARGB kWirelessActive = 0xFF00C000;
constexpr ARGB kSync = 0xFF00C0C0;
constexpr ARGB kSymbolPlain = 0xFFA000A0;
constexpr ARGB kSymbolPin = 0xFF00A0A0;
constexpr ARGB kSymbolClose = 0xFFA0A000;
constexpr WORD kExternalSenderId = 419;
constexpr WORD kReceiverId = 402;

class ModuleMarksTest : public ModulePanelTest {
protected:
    void SetUp() override
    {
        ModulePanelTest::SetUp();
        InstallWirelessSeams();
        using namespace SchematicStyle;
        const std::pair<int, ARGB> colours[] = {
            {ColorPrimitiveErrorBadgeBackground, kBadge},
            {ColorPrimitiveErrorBadgeBorder, kBadge},
            {ColorPrimitiveErrorBadgeText, kBadgeText},
            {ColorModuleWirelessIcon, kWireless},
            {ColorModuleWirelessIconActive, kWirelessActive},
            {ColorModuleSyncIcon, kSync},
            {ColorModulePropertySymbolBackground, kSymbolPlain},
            {ColorModulePropertySymbolPinBackground, kSymbolPin},
            {ColorModulePropertySymbolCloseBackground, kSymbolClose},
        };
        for (const auto& [id, colour] : colours)
            SetTheme(id, CStyleValue(CString("c"), static_cast<DWORD>(colour)));
        m_savedAutoClose = GetAppSettings().m_bAutoCloseProperties;
    }
    void TearDown() override
    {
        GetAppSettings().m_bAutoCloseProperties = m_savedAutoClose;
        ModulePanelTest::TearDown();
    }
    // A plain module W wide, 6 high, drawn at (2, 1): its box from (16, 16) at scale 16.
    void MakePlain(int width)
    {
        m_pModule->SetOwnSize(width, 6);
        ASSERT_EQ(m_pModule->GetPanelWidth(), width);
        ASSERT_EQ(m_pModule->GetPanelHeight(), 6);
    }
    CInstWirelessOut* AddExternalSender(CInstCustom* pModule)
    {
        auto* p = dynamic_cast<CInstWirelessOut*>(CreateInstById(kExternalSenderId, pModule, nullptr));
        pModule->GetModuleContents().AddInst(p);
        p->SetInputType(0, kConnectorFloat);
        p->SetWirelessName("X");
        return p;
    }
    bool m_savedAutoClose = true;
};

} // namespace

TEST_F(ModuleMarksTest, ErrorBadgeTextFollowsTheBoxWidth)
{
    struct Case {
        int width;
        float tabWidth;   // grid units
        bool longText;
    };
    const Case cases[] = {{6, 2.25f, false}, {14, 2.25f, false}, {16, 13.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        m_pModule = AddModule(m_pSynth->m_pTopModule);
        MakePlain(c.width);
        EXPECT_FALSE(probe::InkBounds(*DrawModule(16, 300, 160), kBadge, 8).found) << "no error, no badge";
        m_pModule->SetErrorInside();
        ASSERT_TRUE(m_pModule->HasError());
        const auto pImage = DrawModule(16, 300, 160);
        const probe::Box badge = probe::InkBounds(*pImage, kBadge, 8);
        ASSERT_TRUE(badge.found);
        // Box (16, 16, 16 W, 96): the tab 2 units high along its bottom-left edge.
        EXPECT_NEAR(badge.left, 16, 1);
        // The striped outline, inset 0.25 units, covers the tab's bottom edge.
        EXPECT_NEAR(badge.bottom, 110, 2);
        EXPECT_NEAR(badge.top, 112 - 32, 2);
        EXPECT_NEAR(badge.Width(), c.tabWidth * 16, 2);
        const probe::Box text = probe::InkBounds(*pImage, kBadgeText, 60);
        ASSERT_TRUE(text.found);
        if (c.longText)
            EXPECT_GT(text.Width(), 6 * 16);
        else
            EXPECT_LT(text.Width(), 16);
    }
}

TEST_F(ModuleMarksTest, WirelessMarkShowsExternalSendersAndTheirReceivers)
{
    MakePlain(6);
    const auto wirelessInk = [&](ARGB colour) { return probe::InkBounds(*DrawModule(16), colour, 8); };
    EXPECT_FALSE(wirelessInk(kWireless).found) << "no sender inside";

    CInstWirelessOut* pSender = AddExternalSender(m_pModule);
    const probe::Box idle = wirelessInk(kWireless);
    ASSERT_TRUE(idle.found);
    // In the square (px + W - 3, py + H - 2) = (5, 5) x 16 = (80, 80), 32 x 32.
    EXPECT_GE(idle.left, 80);
    EXPECT_LE(idle.right, 112);
    EXPECT_GE(idle.top, 80);
    EXPECT_LE(idle.bottom, 112);
    EXPECT_FALSE(wirelessInk(kWirelessActive).found);

    // The external sender reaches into the modules beside its own.
    CInstCustom* pBeside = AddModule(m_pSynth->m_pTopModule);
    auto* pReceiver = dynamic_cast<CInstWirelessIn*>(CreateInstById(kReceiverId, pBeside, nullptr));
    pBeside->GetModuleContents().AddInst(pReceiver);
    pReceiver->SetOutputType(0, kConnectorFloat);
    pReceiver->SetWirelessName("X");
    pSender->ReLink();
    ASSERT_FALSE(pSender->GetLinkedIns().empty());
    EXPECT_TRUE(wirelessInk(kWirelessActive).found) << "a linked receiver makes it active";
    EXPECT_FALSE(wirelessInk(kWireless).found);

    // With a properties panel registered the mark sits at the top.
    auto* pProperties = new CTestPanelGui(m_pModule, kPropertiesPanelGuiTypeId, true);
    m_pModule->GetModuleContents().AddInst(pProperties);
    ASSERT_TRUE(m_pModule->HasPropertiesGui());
    const probe::Box top = wirelessInk(kWirelessActive);
    ASSERT_TRUE(top.found);
    EXPECT_GE(top.top, 16);
    EXPECT_LE(top.bottom, 48);
}

TEST_F(ModuleMarksTest, SyncMarkNeedsASecondModuleAndMovesClearOfTheBadge)
{
    MakePlain(6);
    const auto syncInk = [&] { return probe::InkBounds(*DrawModule(16), kSync, 8); };
    m_pModule->SetSyncId(3);
    EXPECT_FALSE(syncInk().found) << "alone with its id";
    CInstCustom* pCopy = AddModule(m_pSynth->m_pTopModule);
    pCopy->SetSyncId(3);
    const probe::Box mark = syncInk();
    ASSERT_TRUE(mark.found);
    // The 2 x 2 square at the box's bottom-left: (16, 80) to (48, 112).
    EXPECT_GE(mark.left, 16);
    EXPECT_LE(mark.right, 48);
    EXPECT_GE(mark.top, 80);
    EXPECT_LE(mark.bottom, 112);

    m_pModule->SetPressed(true);
    EXPECT_FALSE(syncInk().found) << "not while pressed";
    m_pModule->SetPressed(false);

    m_pModule->SetErrorInside();
    const probe::Box moved = syncInk();
    ASSERT_TRUE(moved.found);
    EXPECT_NEAR(moved.left - mark.left, 32, 1) << "right by 2 units on a narrow plain module";
    EXPECT_EQ(moved.top, mark.top);
}

TEST_F(ModuleMarksTest, SyncMarkMovesUpOnAFrontPanelAndFarRightOnAWidePlainBox)
{
    struct Case {
        const char* name;
        int panelHeight;   // 0: a plain box 16 wide
        int dx, dy;        // pixels at scale 16
    };
    const Case cases[] = {
        {"front panel 4 high: up by 2", 4, 0, -32},
        {"front panel 3 high: up by what is left above the mark", 3, 0, -16},
        {"plain box 16 wide: right by 14", 0, 14 * 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pModule = AddModule(m_pSynth->m_pTopModule);
        if (c.panelHeight > 0)
            AddPanel(true)->SetSize(Gdiplus::SizeF(7, static_cast<float>(c.panelHeight)));
        else
            MakePlain(16);
        CInstCustom* pCopy = AddModule(m_pSynth->m_pTopModule);
        m_pModule->SetSyncId(5);
        pCopy->SetSyncId(5);
        const probe::Box mark = probe::InkBounds(*DrawModule(16, 320, 160), kSync, 8);
        ASSERT_TRUE(mark.found);
        m_pModule->SetErrorInside();
        const probe::Box moved = probe::InkBounds(*DrawModule(16, 320, 160), kSync, 8);
        ASSERT_TRUE(moved.found);
        // The error's striped outline covers up to 2 pixels along the box's edge.
        EXPECT_NEAR(moved.left - mark.left, c.dx, 1);
        EXPECT_NEAR(moved.top - mark.top, c.dy, 2);
    }
}

TEST_F(ModuleMarksTest, PropertiesSymbolShowsItsThreeStates)
{
    MakePlain(6);
    auto* pProperties = new CTestPanelGui(m_pModule, kPropertiesPanelGuiTypeId, true);
    m_pModule->GetModuleContents().AddInst(pProperties);
    pProperties->SetSize(Gdiplus::SizeF(6, 6));
    pProperties->SetPanelRect(RectF(0, 0, 0, 0), true);
    // The symbol's square (px + W - 2.7, py + H - 1.7) = (5.3, 5.3) x 16, 1.4 x 16 = 22.4 wide; a probe
    // inside the circle left of every glyph.
    const int x = static_cast<int>(5.3f * 16 + 0.15f * 22.4f);
    const int y = static_cast<int>(5.3f * 16 + 0.5f * 22.4f);
    struct Case {
        const char* what;
        bool current;
        bool pinned;
        bool autoClose;
        ARGB expected;
    };
    const Case cases[] = {
        {"properties not shown", false, false, true, kSymbolPlain},
        {"shown, auto close on", true, false, true, kSymbolClose},
        {"shown and pinned", true, true, true, kSymbolPin},
        {"shown, auto close off", true, false, false, kSymbolPin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_pModule->SetCurrentGui(c.current ? pProperties : nullptr);
        m_pModule->SetPropertiesPinned(c.pinned);
        GetAppSettings().m_bAutoCloseProperties = c.autoClose;
        const auto pImage = DrawModule(16);
        EXPECT_TRUE(probe::Near(probe::At(*pImage, x, y), c.expected, 4))
            << std::hex << probe::At(*pImage, x, y);
    }
}

TEST_F(ModuleMarksTest, ModuleTreeWithAFrontPanelLandsWhereTheGeometryPutsIt)
{
    constexpr ARGB kPanelBlue = 0xFF0000E0;
    const float at[2] = {4, 3};
    CInstCustom* pModule = new CInstCustom(kModuleTypeId, m_pSynth->m_pTopModule, at);
    m_pSynth->m_pTopModule->GetModuleContents().AddInst(pModule);
    auto* pGui = new CTestPanelGui(pModule, kFrontPanelGuiTypeId, true);
    pModule->GetModuleContents().AddInst(pGui);
    pGui->SetSize(Gdiplus::SizeF(10, 6));
    pGui->SetPanelRect(RectF(1, 1, 6, 4), true);
    pModule->SetCurrentGui(pGui);
    CFillView* pViews[2] = {new CFillView(pModule), new CFillView(pModule)};
    pViews[0]->m_rect = RectF(0, 0, 3, 2);
    pViews[0]->m_colour = kPanelRed;
    pViews[1]->m_rect = RectF(3, 2, 3, 2);
    pViews[1]->m_colour = kPanelBlue;
    for (CFillView* pView : pViews) {
        pModule->GetModuleContents().AddInst(pView);
        pModule->AddLink(pGui->GetOutput(0), pView->GetInput(0));
    }

    struct Case {
        int runMode;
        float zoom;
        PointF panel;   // the panel's top-left in the picture, grid units
    };
    const Case cases[] = {
        {kRunModeEditor, 8, PointF(5, 4)},  {kRunModeEditor, 16, PointF(5, 4)},
        {kRunModeVst3, 8, PointF(1, 1)},    {kRunModeVst3, 16, PointF(1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "run mode " << c.runMode << " zoom " << c.zoom);
        const size_t requests = pViews[0]->m_calls.size();
        CInstCustom* pDrawn = c.runMode == kRunModeEditor ? m_pSynth->m_pTopModule : pModule;
        const std::string name = "-mode" + std::to_string(c.runMode) + "-zoom" + std::to_string(int(c.zoom)) + ".png";
        const auto pPicture = DrawModulePicture(pDrawn, c.runMode, c.zoom, 16 * int(c.zoom), 12 * int(c.zoom),
                                                probe::OutputFolder() / probe::TestFileName(name));
        EXPECT_EQ(pViews[0]->m_calls.size(), requests + 1) << "one request for the new image";
        const float z = c.zoom;
        const probe::Box red = probe::InkBounds(*pPicture, kPanelRed, 0);
        const probe::Box blue = probe::InkBounds(*pPicture, kPanelBlue, 0);
        ASSERT_TRUE(red.found && blue.found);
        EXPECT_EQ(red.left, int(c.panel.X * z));
        EXPECT_EQ(red.top, int(c.panel.Y * z));
        EXPECT_EQ(red.Width(), int(3 * z));
        EXPECT_EQ(red.Height(), int(2 * z));
        EXPECT_EQ(blue.left, int((c.panel.X + 3) * z));
        EXPECT_EQ(blue.top, int((c.panel.Y + 2) * z));
        EXPECT_EQ(blue.Width(), int(3 * z));
        // The frame shows in the editor only: the box (px - 1, py, 10, 6) around the panel.
        const bool frame = probe::InkBounds(*pPicture, kFrame, 2).found;
        EXPECT_EQ(frame, c.runMode == kRunModeEditor);
        if (frame) {
            EXPECT_TRUE(probe::Near(probe::At(*pPicture, int(4 * z), int(6 * z)), kFrame, 2));
        }
    }
}

TEST_F(ModuleMarksTest, PurgeableStripesGiveWayToTheErrorOutline)
{
    constexpr ARGB kPurgeable = 0xFF00A0FF;
    constexpr ARGB kErrorLines = 0xFFFF00FF;
    using namespace SchematicStyle;
    for (int id : {ColorPrimitivePurgeableOutline1, ColorPrimitivePurgeableOutline2})
        SetTheme(id, CStyleValue(CString("c"), static_cast<DWORD>(kPurgeable)));
    for (int id : {ColorPrimitiveErrorOutline1, ColorPrimitiveErrorOutline2})
        SetTheme(id, CStyleValue(CString("c"), static_cast<DWORD>(kErrorLines)));
    MakePlain(6);
    struct Case {
        const char* what;
        bool purgeable;
        bool error;
    };
    const Case cases[] = {
        {"plain", false, false},
        {"purgeable", true, false},
        {"purgeable with an error", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_pModule = AddModule(m_pSynth->m_pTopModule);
        MakePlain(6);
        m_pModule->SetPurgeable(c.purgeable);
        if (c.error)
            m_pModule->SetErrorInside();
        const auto pImage = DrawModule(16);
        // Inset along the box (16, 16, 96, 96): the top edge row just inside it.
        const probe::Box purgeable = probe::InkBounds(*pImage, kPurgeable, 16);
        const probe::Box error = probe::InkBounds(*pImage, kErrorLines, 16);
        EXPECT_EQ(purgeable.found, c.purgeable && !c.error);
        EXPECT_EQ(error.found, c.error);
        EXPECT_EQ(probe::InkBounds(*pImage, kBadge, 8).found, c.error);
        for (const probe::Box& b : {purgeable, error})
            if (b.found) {
                EXPECT_GE(b.left, 16);
                EXPECT_GE(b.top, 16);
                EXPECT_LE(b.right, 112);
                EXPECT_LE(b.bottom, 112);
            }
    }
}

TEST_F(ModuleBodyTest, CaptionIsLeftOutWhileModuleLabelsAreOff)
{
    m_pModule->SetLabel("Caption");
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        g_drawModuleLabels = on;
        const auto pImage = DrawModule(16);
        int inked = 0;
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 160; ++x)
                inked += probe::Near(probe::At(*pImage, x, y), kWhite, 8) ? 0 : 1;
        EXPECT_EQ(inked > 0, on);
    }
    g_drawModuleLabels = true;
}
