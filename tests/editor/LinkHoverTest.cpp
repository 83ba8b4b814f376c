#include <gtest/gtest.h>

#include <memory>

#include "core/Link.h"
#include "editor/ValueReadout.h"
#include "editor/support/undo/ActionManager.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "tests/editor/SchematicWndFixture.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// An output whose value a case sets: a picture, a colour, or a stream read-out it fills itself.
class CTestOut : public CConnectorOut {
public:
    using CConnectorOut::CConnectorOut;
    Gdiplus::Bitmap* GetBitmap(DWORD) override { return m_pBitmap; }
    Gdiplus::ARGB* GetColor(DWORD) override { return m_hasColour ? &m_colour : nullptr; }
    bool ReadStreamFloat(float* pValues, float* pMin, float* pMax) override
    {
        if (!m_processed)
            return false;
        for (int k = 0; k < kReadoutRingLength * kReadoutLanes; ++k)
            pValues[k] = m_last;
        for (int lane = 0; lane < kReadoutLanes; ++lane)
            pMin[lane] = pMax[lane] = m_last;
        return true;
    }
    Gdiplus::Bitmap* m_pBitmap = nullptr;
    Gdiplus::ARGB m_colour = 0;
    bool m_hasColour = false;
    bool m_processed = true;
    float m_last = 0;
};

// Connectors as CBox, the output a CTestOut.
class CValueBox : public CBox {
public:
    CValueBox(CInstCustom* pParent, const RectF& body, int type) : CBox(pParent, 1, 0, body)
    {
        m_pOut = new CTestOut(this, 0, static_cast<SHORT>(body.Width), 1);
        m_pOut->SetType(type);
        m_outputs.push_back(m_pOut);
    }
    CTestOut* m_pOut;
};

constexpr float z = 8.0f;

class LinkHoverTest : public SchematicWndTest {
protected:
    void SetUp() override
    {
        SchematicWndTest::SetUp();
        m_pFrom = new CValueBox(m_pModule, RectF(5, 5, 4, 4), kConnectorFloat);
        m_pModule->GetModuleContents().AddInst(m_pFrom);
        m_pTo = AddBox(m_pModule, 1, 0, RectF(30, 5, 4, 4));
        m_pLink = CSchematicItem(m_pFrom).AddLinkTo(1, CSchematicItem(m_pTo), 0, false);
        ASSERT_NE(m_pLink, nullptr);
        Open(400, 300);
        // The window skips a move to where the last one ended, in whichever window that was.
        Headless::MouseMove(398, 298);
        Headless::MouseMove(399, 299);
        Headless::RunUntilIdle();
    }
    void TearDown() override
    {
        m_bitmap.reset();
        SchematicWndTest::TearDown();
    }
    // The link runs along y = 48 from x = 72 to x = 240 (client pixels).
    void HoverLink(int x = 150)
    {
        Headless::MouseMove(x, 48);
        Headless::RunUntilIdle();
    }
    // Draws the window's hover into a white picture of the client's size.
    Gdiplus::Bitmap& Render(bool connector)
    {
        m_bitmap = std::make_unique<Gdiplus::Bitmap>(400, 300, PixelFormat32bppARGB);
        Gdiplus::Graphics g(m_bitmap.get());
        g.Clear(Gdiplus::Color(0xFFFFFFFF));
        if (connector)
            m_pWnd->DrawConnectorHover(&g);
        else
            m_pWnd->DrawLinkHover(&g);
        return *m_bitmap;
    }
    DWORD At(int x, int y) const
    {
        Gdiplus::Color c;
        m_bitmap->GetPixel(x, y, &c);
        return c.GetValue() & 0xFFFFFF;
    }
    int Count(DWORD rgb, const RectF& r) const
    {
        int n = 0;
        for (int y = static_cast<int>(r.Y); y < static_cast<int>(r.Y + r.Height); ++y)
            for (int x = static_cast<int>(r.X); x < static_cast<int>(r.X + r.Width); ++x)
                n += At(x, y) == rgb ? 1 : 0;
        return n;
    }
    // Pixels within 60 of the colour in every channel (text is anti-aliased).
    int CountNear(DWORD rgb, const RectF& r) const
    {
        int n = 0;
        for (int y = static_cast<int>(r.Y); y < static_cast<int>(r.Y + r.Height); ++y)
            for (int x = static_cast<int>(r.X); x < static_cast<int>(r.X + r.Width); ++x) {
                const DWORD c = At(x, y);
                bool near = true;
                for (int shift : {0, 8, 16})
                    near = near && std::abs(static_cast<int>((c >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) < 60;
                n += near ? 1 : 0;
            }
        return n;
    }
    DWORD BoxColour() const { return m_pFrom->m_pOut->GetLinkColor(0).GetValue() & 0xFFFFFF; }

    CValueBox* m_pFrom = nullptr;
    CBox* m_pTo = nullptr;
    CLink* m_pLink = nullptr;
    std::unique_ptr<Gdiplus::Bitmap> m_bitmap;
};

} // namespace

TEST_F(LinkHoverTest, ReadoutWaitsThenFadesInAndRestartsOnAnotherLink)
{
    HoverLink();
    ASSERT_EQ(m_pWnd->GetHoverLink().GetLink(), m_pLink);
    // The box lies against the left edge of the read-out area right of the anchor (150, 48), its
    // middle at y = 64.
    const int bx = 150 + 2 * 8 + 2, by = 56;
    Headless::Advance(280, 20);
    EXPECT_NE(Pixel(bx, by), BoxColour()) << "before 0.3 s";
    Headless::Advance(40, 20);
    const DWORD half = Pixel(bx, by);
    EXPECT_NE(half, BoxColour()) << "still fading";
    EXPECT_NE(half, Pixel(bx, by + 60)) << "but drawn";
    Headless::Advance(100, 20);
    EXPECT_EQ(Pixel(bx, by), BoxColour()) << "opaque 0.1 s later";

    // Another link: the wait starts again.
    CBox* pOther = AddBox(m_pModule, 1, 0, RectF(30, 20, 4, 4));
    CLink* pSecond = CSchematicItem(m_pFrom).AddLinkTo(1, CSchematicItem(pOther), 0, false);
    m_pWnd->RebuildView();
    Headless::MouseMove(240 - 4, 21 * 8 - 1);
    Headless::RunUntilIdle();
    ASSERT_EQ(m_pWnd->GetHoverLink().GetLink(), pSecond);
    EXPECT_LT(m_pWnd->GetLinkPhase(), 0.05f);
    // Leaving every link ends the hover.
    Headless::MouseMove(380, 280);
    Headless::RunUntilIdle();
    EXPECT_FALSE(m_pWnd->IsLinkHovered());
    EXPECT_EQ(m_pWnd->GetLinkPhase(), 0.0f);
}

TEST_F(LinkHoverTest, LinkUnderASelectedComponentIsNotHovered)
{
    CBox* pOver = AddBox(m_pModule, 0, 0, RectF(16, 4, 4, 4));
    m_pWnd->GetViewport().SetSelected(CSchematicItem(pOver), true);
    HoverLink(18 * 8);
    EXPECT_FALSE(m_pWnd->IsLinkHovered());
    m_pWnd->GetViewport().ClearSelection(false);
    HoverLink(18 * 8 + 1);
    EXPECT_TRUE(m_pWnd->IsLinkHovered());
}

TEST_F(LinkHoverTest, DeleteHoveredLinkIsOneUndoStep)
{
    delete m_pSynth->m_pActionManager;
    m_pSynth->m_pActionManager = new CActionManager(m_pSynth.get());
    HoverLink();
    ASSERT_TRUE(m_pWnd->IsLinkHovered());
    m_pWnd->DeleteHoveredLink();
    EXPECT_FALSE(m_pWnd->IsLinkHovered());
    EXPECT_TRUE(m_pTo->GetInput(0)->GetLinks().empty());
    EXPECT_EQ(m_pSynth->m_pActionManager->GetUndoName(), CString("Delete Link"));
    ASSERT_TRUE(m_pSynth->m_pActionManager->Undo());
    EXPECT_EQ(m_pTo->GetInput(0)->GetLinks().size(), 1u);
    delete m_pSynth->m_pActionManager;
    m_pSynth->m_pActionManager = nullptr;
}

TEST_F(LinkHoverTest, StraighteningPreviewOnlyWithBendPoints)
{
    SetTheme(SchematicStyle::ColorLinkStraighten, 0xFF00FF00);
    BYTE keys[256] = {};
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    HoverLink();
    ASSERT_TRUE(m_pWnd->IsLinkHovered());
    Render(false);
    EXPECT_EQ(Count(0x00FF00, RectF(0, 0, 400, 300)), 0) << "no bend points";
    CSchematicLink(m_pLink).InsertBendPointAt(PointF(150, 48), z);
    std::vector<PointF> bend{PointF(150, 120)};
    CSchematicLink(m_pLink).SetBendPoints(bend, z);
    Render(false);
    EXPECT_GT(Count(0x00FF00, RectF(0, 0, 400, 300)), 50);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
}

TEST_F(LinkHoverTest, InputReadoutOpensLeftAndOutputRight)
{
    m_pWnd->SetGestureMode(kGestureNone);
    // Input 0 of the target at (30, 6), output 0 of the source at (9, 6).
    Headless::MouseMove(30 * 8 + 1, 6 * 8);
    Headless::RunUntilIdle();
    ASSERT_TRUE(m_pWnd->IsConnectorHovered());
    EXPECT_TRUE(m_pWnd->GetHoverConnector()->IsInput());
    m_pWnd->SetConnectorPhase(1.0f);
    Render(true);
    const DWORD box = m_pTo->GetInput(0)->GetLinkColor(0).GetValue() & 0xFFFFFF;
    EXPECT_GT(Count(box, RectF(30 * 8 - 24 * 8, 0, 20 * 8, 100)), 100);
    EXPECT_EQ(Count(box, RectF(30 * 8 + 4 * 8, 0, 20 * 8, 100)), 0);

    Headless::MouseMove(9 * 8 - 1, 6 * 8);
    Headless::RunUntilIdle();
    ASSERT_TRUE(m_pWnd->IsConnectorHovered());
    EXPECT_TRUE(m_pWnd->GetHoverConnector()->IsOutput());
    EXPECT_TRUE(m_pWnd->HasConnectorRing());
    m_pWnd->SetConnectorPhase(1.0f);
    Render(true);
    EXPECT_GT(Count(BoxColour(), RectF(9 * 8 + 4 * 8, 0, 20 * 8, 100)), 100);
    EXPECT_EQ(Count(BoxColour(), RectF(0, 0, 9 * 8 - 8, 100)), 0);
}

TEST_F(LinkHoverTest, MonoValuesSplitIntoMantissaAndExponent)
{
    struct Case {
        double v;
        const char* mantissa;
        const char* exponent;
    } cases[] = {
        {0.0, "0.00000", "+000"},     {12345.6, "1.23456", "+004"}, {0.5, "0.50000", "+000"},
        {-9999.5, "-9999.50000", "+000"}, {0.001, "1.00000", "-003"}, {-2e-120, "-2.00000", "-120"},
    };
    for (const Case& c : cases) {
        CString m, e;
        SplitReadoutValue(c.v, m, e);
        EXPECT_EQ(m, CString(c.mantissa)) << c.v;
        EXPECT_EQ(e, CString(c.exponent)) << c.v;
    }
}

TEST_F(LinkHoverTest, MonoExponentIsDimmedOnlyWhenZero)
{
    SetTheme(SchematicStyle::ColorReadoutMonoValueNoExponent, 0xFFFF0000);
    SetTheme(SchematicStyle::ColorReadoutMonoValueExponent, 0xFF0000FF);
    m_pFrom->m_pOut->SetType(kConnectorMono);
    Headless::MouseMove(9 * 8 - 1, 6 * 8);
    Headless::RunUntilIdle();
    ASSERT_TRUE(m_pWnd->IsConnectorHovered());
    m_pWnd->SetConnectorPhase(1.0f);
    const RectF area(9 * 8 + 4 * 8, 0, 20 * 8, 100);
    for (const float v : {0.0f, 12345.6f}) {
        m_pFrom->m_pOut->m_last = v;
        Render(true);
        const bool dimmed = v == 0;
        EXPECT_EQ(CountNear(0xFF0000, area) > 3, dimmed) << v;
        EXPECT_EQ(CountNear(0x0000FF, area) > 3, !dimmed) << v;
    }
    // Without read-out data the box says so and draws no value.
    m_pFrom->m_pOut->m_processed = false;
    Render(true);
    EXPECT_EQ(CountNear(0xFF0000, area) + CountNear(0x0000FF, area), 0);
    EXPECT_GT(Count(BoxColour(), area), 100);
}

TEST_F(LinkHoverTest, BitmapPreviewIsScaledToFitAndNeverEnlarged)
{
    m_pFrom->m_pOut->SetType(kConnectorBitmap);
    Headless::MouseMove(9 * 8 - 1, 6 * 8);
    Headless::RunUntilIdle();
    ASSERT_TRUE(m_pWnd->IsConnectorHovered());
    m_pWnd->SetConnectorPhase(1.0f);
    struct Case {
        int w, h;
        int shown; // columns of red in the middle row
    } cases[] = {
        {400, 100, 120}, // 15 x 7 squares hold 120 x 56 pixels: the width decides
        {8, 8, 8},       // one pixel per eighth of a square at most
    };
    for (const Case& c : cases) {
        Gdiplus::Bitmap picture(c.w, c.h, PixelFormat32bppARGB);
        {
            Gdiplus::Graphics g(&picture);
            g.Clear(Gdiplus::Color(0xFFFF0000));
        }
        m_pFrom->m_pOut->m_pBitmap = &picture;
        Render(true);
        int widest = 0;
        for (int y = 0; y < 120; ++y)
            widest = std::max(widest, Count(0xFF0000, RectF(0, static_cast<float>(y), 400, 1)));
        EXPECT_NEAR(widest, c.shown, 2) << c.w << " x " << c.h;
        m_pFrom->m_pOut->m_pBitmap = nullptr;
    }
}

TEST_F(LinkHoverTest, ColourReadoutShowsTheSwatch)
{
    m_pFrom->m_pOut->SetType(kConnectorColour);
    m_pFrom->m_pOut->m_hasColour = true;
    m_pFrom->m_pOut->m_colour = 0xFF12C456;
    Headless::MouseMove(9 * 8 - 1, 6 * 8);
    Headless::RunUntilIdle();
    m_pWnd->SetConnectorPhase(1.0f);
    Render(true);
    // The swatch is 4 x 6 squares less its frame.
    EXPECT_GT(Count(0x12C456, RectF(9 * 8 + 4 * 8, 0, 20 * 8, 100)), 28 * 44);
}

TEST_F(LinkHoverTest, AreaReadoutSeparatesItsRowsWithTwoLines)
{
    SetTheme(SchematicStyle::ColorReadoutAreaSeparator, 0xFF00C0FF);
    m_pFrom->m_pOut->SetType(kConnectorArea);
    Headless::MouseMove(9 * 8 - 1, 6 * 8);
    Headless::RunUntilIdle();
    m_pWnd->SetConnectorPhase(1.0f);
    Render(true);
    // Full-width lines two rows (3 squares) apart, after X and Y and after Width and Height.
    std::vector<int> rows;
    for (int y = 0; y < 300; ++y)
        if (Count(0x00C0FF, RectF(0, static_cast<float>(y), 400, 1)) > 10 * 8)
            rows.push_back(y);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1] - rows[0], 3 * 8);
}
