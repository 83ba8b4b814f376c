// The front panel's edit field: drawing (password dots, nothing while editing), opening over the
// control area, the two reporting modes, the open output, the text input's trigger rule and the
// record that keeps passwords out.
#include <gtest/gtest.h>

#include "components/gui/GuiEdit.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/Controls.h"
#include "tests/components/gui/EditFixture.h"
#include "tests/support/ArchiveBytes.h"

using namespace editfix;

namespace {

constexpr WORD kHostId = 863;   // a view host that answers a control area
constexpr WORD kBehindId = 864; // a view component that counts its draws

class CHostParent : public ISchematicControlParent {
public:
    UINT TrackPopupMenu(const POINT&, CMenu*) override { return 0; }
    CWnd* GetWnd() override { return m_pWnd; }
    CWnd* m_pWnd = nullptr;
};

class CViewHost : public CInst {
public:
    explicit CViewHost(CInstCustom* pParent) : CInst(kHostId, pParent, nullptr), m_control(nullptr) {}
    CSchematicControlArea* R2L_GetWndArea(DWORD, const Gdiplus::RectF&, float, int) override
    {
        return m_bAnswer ? &m_control : nullptr;
    }
    CSchematicControlArea m_control;
    bool m_bAnswer = true;
};

class CBehind : public CInst {
public:
    explicit CBehind(CInstCustom* pParent) : CInst(kBehindId, pParent, nullptr) {}
    void L2R_Draw(DWORD, Gdiplus::Graphics*, const Gdiplus::PointF&, float, const Gdiplus::RectF*, int, int) override
    {
        ++m_draws;
    }
    int m_draws = 0;
};

class GuiEditTest : public EditComponentTest {
protected:
    void SetUp() override
    {
        EditComponentTest::SetUp();
        if (!GetInstSymbol(kHostId)) {
            CreateInstSymbol(GetInstSymbolTable(), kHostId)->AddOutput(1, kConnectorView, "", "");
            CreateInstSymbol(GetInstSymbolTable(), kBehindId)->AddInput(1, kConnectorView, "", "");
        }
        OpenWindow();
        m_parent.m_pWnd = &m_window.m_wnd;
        m_pHost = Add(new CViewHost(m_pModule));
        m_pHost->m_control.SetRect(Gdiplus::RectF(20.3f, 10.6f, 100, 20));
        m_pHost->m_control.SetScale(8);
        m_pHost->m_control.SetParent(&m_parent);
        m_pBehind = Add(new CBehind(m_pModule));
        m_pEdit = dynamic_cast<CInstGuiEdit*>(Make(193));
        ASSERT_NE(m_pEdit, nullptr);
        m_pModule->AddLink(m_pHost->GetOutput(0), m_pEdit->GetInput(0));
        m_pModule->AddLink(m_pEdit->GetOutput(0), m_pBehind->GetInput(0));
        Link(kAreaOut, m_pEdit, 1);
        m_pSource->m_bArea = true;
        m_pSource->m_area = Gdiplus::RectF(2, 2, 12, 3);
        m_pReportAtEnd = Flag(6);
        m_pMultiLine = Flag(8);
        m_pPassword = Flag(9);
        LogOutput(m_pEdit, 1, 1);
        LogOutput(m_pEdit, 2, 2);
    }
    CValueSource* Flag(int input)
    {
        auto* p = Add(new CValueSource(m_pModule));
        m_pModule->AddLink(p->GetOutput(kBooleanOut), m_pEdit->GetInput(input));
        return p;
    }
    static void Press(UINT vk)
    {
        Headless::Key(vk, true);
        Headless::Key(vk, false);
        Headless::RunUntilIdle();
    }
    // The field drawn at zoom 8 into a white bitmap.
    std::unique_ptr<Gdiplus::Bitmap> Render()
    {
        auto pBitmap = std::make_unique<Gdiplus::Bitmap>(140, 50, PixelFormat32bppARGB);
        Gdiplus::Graphics g(pBitmap.get());
        g.Clear(Gdiplus::Color(0xFFFFFFFF));
        m_pEdit->L2R_Draw(m_pEdit->NewTriggerId(), &g, Gdiplus::PointF(0, 0), 8, nullptr, 0, 0);
        return pBitmap;
    }

    CHostParent m_parent;
    CViewHost* m_pHost = nullptr;
    CBehind* m_pBehind = nullptr;
    CInstGuiEdit* m_pEdit = nullptr;
    CValueSource* m_pReportAtEnd = nullptr;
    CValueSource* m_pMultiLine = nullptr;
    CValueSource* m_pPassword = nullptr;
};

TEST_F(GuiEditTest, OpensOverTheControlAreaWithTheStylesOfItsInputs)
{
    struct Case {
        bool multiLine, password;
        LONG style;
    };
    const Case cases[] = {{false, false, ES_AUTOHSCROLL},
                          {true, false, ES_MULTILINE | ES_AUTOVSCROLL},
                          {false, true, ES_AUTOHSCROLL | ES_PASSWORD},
                          {true, true, ES_AUTOHSCROLL | ES_PASSWORD}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.multiLine << c.password);
        m_pMultiLine->m_bool = c.multiLine;
        m_pPassword->m_bool = c.password;
        m_pEdit->L2R_TriggerId(1, 7);
        const HWND hEdit = m_pEdit->GetEdit().GetSafeHwnd();
        ASSERT_NE(hEdit, nullptr);
        EXPECT_EQ(GetParent(hEdit), m_window.m_hWnd);
        EXPECT_EQ(GetDlgCtrlID(hEdit), 4);
        EXPECT_EQ(GetWindowLong(hEdit, GWL_STYLE) & (ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_PASSWORD),
                  c.style);
        EXPECT_EQ(GetFocus(), hEdit);
        CRect rect;
        GetWindowRect(hEdit, &rect);
        POINT origin{0, 0};
        ClientToScreen(m_window.m_hWnd, &origin);
        EXPECT_EQ(CRect(rect.left - origin.x, rect.top - origin.y, rect.right - origin.x, rect.bottom - origin.y),
                  CRect(21, 12, 119, 30));
        Press(VK_ESCAPE);
        EXPECT_EQ(m_pEdit->GetEdit().GetSafeHwnd(), nullptr);
    }
    // Without a control area nothing opens.
    m_pHost->m_bAnswer = false;
    m_pEdit->L2R_TriggerId(2, 7);
    EXPECT_EQ(m_pEdit->GetEdit().GetSafeHwnd(), nullptr);
}

TEST_F(GuiEditTest, ReportsAtEveryKeystrokeOrOnceAtTheEnd)
{
    struct Case {
        bool reportAtEnd;
        size_t whileTyping, afterEnd;
    };
    for (const Case& c : {Case{false, 3, 3}, Case{true, 0, 1}}) {
        SCOPED_TRACE(c.reportAtEnd);
        m_pReportAtEnd->m_bool = c.reportAtEnd;
        for (auto& ids : m_pLog->m_ids)
            ids.clear();
        m_pEdit->L2R_TriggerId(10, 7);
        ASSERT_EQ(m_pLog->m_ids[2].size(), 1u);
        EXPECT_TRUE(m_pEdit->R2L_GetBoolean(11, 2));
        m_window.m_panelRefreshes = 0;
        Headless::TypeText("abc");
        Headless::RunUntilIdle();
        EXPECT_EQ(m_pEdit->GetText(), "abc");
        EXPECT_EQ(m_pLog->m_ids[1].size(), c.whileTyping);
        EXPECT_EQ(m_window.m_panelRefreshes, 3) << "the panels follow every keystroke, quiet or not";
        Press(VK_RETURN);
        EXPECT_EQ(m_pLog->m_ids[1].size(), c.afterEnd);
        ASSERT_EQ(m_pLog->m_ids[2].size(), 2u) << "opening and closing";
        EXPECT_NE(m_pLog->m_ids[2][0], m_pLog->m_ids[2][1]);
        EXPECT_FALSE(m_pEdit->R2L_GetBoolean(12, 2));
    }
    // Reporting at the end fires even without a change.
    m_pEdit->L2R_TriggerId(20, 7);
    Press(VK_RETURN);
    EXPECT_EQ(m_pLog->m_ids[1].size(), 2u);
}

TEST_F(GuiEditTest, ASecondOpenIsIgnoredAndNothingBehindIsDrawnWhileOpen)
{
    Render();
    EXPECT_EQ(m_pBehind->m_draws, 1);
    m_pEdit->L2R_TriggerId(30, 7);
    const HWND hEdit = m_pEdit->GetEdit().GetSafeHwnd();
    m_pEdit->L2R_TriggerId(31, 7);
    CGuiMouseEvent press(kMouseLeftDown, Gdiplus::PointF(3, 3));
    m_pEdit->L2R_MouseEvent(32, &press, 0);
    EXPECT_EQ(m_pEdit->GetEdit().GetSafeHwnd(), hEdit);
    EXPECT_EQ(m_pLog->m_ids[2].size(), 1u);
    Render();
    EXPECT_EQ(m_pBehind->m_draws, 1);
    Press(VK_ESCAPE);
    Render();
    EXPECT_EQ(m_pBehind->m_draws, 2);

    // A press inside the area opens it and is taken; outside it goes on.
    CGuiMouseEvent outside(kMouseLeftDown, Gdiplus::PointF(20, 3));
    m_pEdit->L2R_MouseEvent(33, &outside, 0);
    EXPECT_FALSE(outside.m_handled);
    EXPECT_EQ(m_pEdit->GetEdit().GetSafeHwnd(), nullptr);
    CGuiMouseEvent inside(kMouseLeftDown, Gdiplus::PointF(2, 2));
    m_pEdit->L2R_MouseEvent(34, &inside, 0);
    EXPECT_TRUE(inside.m_handled);
    EXPECT_NE(m_pEdit->GetEdit().GetSafeHwnd(), nullptr);
}

TEST_F(GuiEditTest, PasswordFieldDrawsOneDotPerCharacter)
{
    auto* pText = Add(new CValueSource(m_pModule));
    m_pModule->AddLink(pText->GetOutput(kStringOut), m_pEdit->GetInput(5));
    auto renderText = [&](const char* pszText) {
        pText->m_string = pszText;
        m_pEdit->L2R_TriggerId(m_pEdit->NewTriggerId(), 5);
        return Render();
    };
    auto differs = [](Gdiplus::Bitmap& a, Gdiplus::Bitmap& b) {
        int n = 0;
        for (UINT y = 0; y < a.GetHeight(); ++y)
            for (UINT x = 0; x < a.GetWidth(); ++x) {
                Gdiplus::Color ca, cb;
                a.GetPixel(static_cast<INT>(x), static_cast<INT>(y), &ca);
                b.GetPixel(static_cast<INT>(x), static_cast<INT>(y), &cb);
                n += ca.GetValue() != cb.GetValue();
            }
        return n;
    };
    const auto pBlank = renderText("");
    const auto pPlain = renderText("abc");
    m_pPassword->m_bool = true;
    const auto pHidden = renderText("abc");
    const auto pOther = renderText("xyz");
    const auto pLonger = renderText("abcd");
    EXPECT_GT(differs(*pPlain, *pBlank), 0) << "the text is drawn";
    EXPECT_GT(differs(*pHidden, *pBlank), 0) << "the dots are drawn";
    EXPECT_GT(differs(*pPlain, *pHidden), 0);
    EXPECT_EQ(differs(*pHidden, *pOther), 0) << "three dots whatever the characters";
    EXPECT_GT(differs(*pHidden, *pLonger), 0) << "one more character, one more dot";
}

TEST_F(GuiEditTest, TextInputRereadsOnlyForANewId)
{
    auto* pText = Add(new CValueSource(m_pModule));
    m_pModule->AddLink(pText->GetOutput(kStringOut), m_pEdit->GetInput(5));
    pText->m_string = "first";
    m_pEdit->L2R_TriggerId(50, 5);
    pText->m_string = "second";
    m_pEdit->L2R_TriggerId(50, 5);
    EXPECT_EQ(m_pEdit->R2L_GetString(51, 1), "first");
    EXPECT_TRUE(m_pLog->m_ids[1].empty()) << "setting the text fires nothing";
    m_pEdit->L2R_TriggerId(52, 5);
    EXPECT_EQ(m_pEdit->R2L_GetString(53, 1), "second");
    EXPECT_EQ(m_pEdit->R2L_GetString(53, 0), "");
}

TEST_F(GuiEditTest, RecordKeepsTheTextButNotAPassword)
{
    auto* pText = Add(new CValueSource(m_pModule));
    m_pModule->AddLink(pText->GetOutput(kStringOut), m_pEdit->GetInput(5));
    pText->m_string = "secret";
    m_pEdit->L2R_TriggerId(60, 5);
    const Bytes saved = Write([&](CArchive& ar) { m_pEdit->SaveData(ar); });
    auto* pLoaded = dynamic_cast<CInstGuiEdit*>(Make(193));
    EXPECT_EQ(Read(saved, [&](CArchive& ar) { pLoaded->LoadData(ar, 171); }), 0u);
    EXPECT_EQ(pLoaded->GetText(), "secret");
    EXPECT_EQ(Write([&](CArchive& ar) { pLoaded->SaveData(ar); }), saved);

    m_pPassword->m_bool = true;
    const Bytes hidden = Write([&](CArchive& ar) { m_pEdit->SaveData(ar); });
    EXPECT_EQ(hidden, Write([&](CArchive& ar) { ar << CString(); }));
    EXPECT_EQ(m_pEdit->GetText(), "secret") << "the output keeps it";
}

} // namespace
