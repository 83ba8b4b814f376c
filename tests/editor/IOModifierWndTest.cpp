#include <gtest/gtest.h>

#include "editor/IOModifierWnd.h"
#include "editor/support/graphics/IOModifierButtons.h"
#include "editor/support/undo/ActionManager.h"
#include "tests/editor/SchematicWndFixture.h"

using Gdiplus::RectF;

namespace {

// Input 0 adapts to the types a case gives; renaming and the editable list are switches.
class CTemplateBox : public CBox {
public:
    CTemplateBox(CInstCustom* pParent, const RectF& body) : CBox(pParent, 1, 1, body) {}
    bool CanInputTakeType(int) override { return true; }
    std::vector<int> GetInputTypes(int) override { return m_types; }
    bool CanRenameInput(int) override { return m_rename; }
    int GetInputListEditMode() override { return m_editable ? 0 : -1; }
    std::vector<int> m_types{kConnectorFloat, kConnectorInt};
    bool m_rename = false;
    bool m_editable = false;
};

class IOModifierWndTest : public SchematicWndTest {
protected:
    void SetUp() override
    {
        SchematicWndTest::SetUp();
        m_pBox = new CTemplateBox(m_pModule, RectF(5, 5, 4, 4));
        m_pModule->GetModuleContents().AddInst(m_pBox);
        Open(400, 300);
    }
    CSchematicItem Item() const { return CSchematicItem(m_pBox); }
    // The popup that holds the capture.
    static CIOModifierWnd* Popup() { return dynamic_cast<CIOModifierWnd*>(CWnd::FromHandlePermanent(::GetCapture())); }
    static CGOIOModifierConnectorBtn* TypeButton(CIOModifierWnd& popup, int type)
    {
        for (CGOIOModifierBtn* p : popup.GetButtons())
            if (auto* pType = dynamic_cast<CGOIOModifierConnectorBtn*>(p); pType && pType->GetConnectorType() == type)
                return pType;
        return nullptr;
    }
    static CPoint ScreenCentre(CIOModifierWnd& popup, CGOIOModifierBtn* pButton)
    {
        const RectF r = pButton->GetRect();
        CPoint p(static_cast<int>(r.X + r.Width / 2), static_cast<int>(r.Y + r.Height / 2));
        popup.ClientToScreen(&p);
        return p;
    }
    CTemplateBox* m_pBox = nullptr;
};

} // namespace

TEST_F(IOModifierWndTest, EditColumnOnlyWhereItApplies)
{
    {
        CIOModifierWnd popup(Item(), 0);
        EXPECT_FALSE(popup.HasEditColumn());
        ASSERT_EQ(popup.GetButtons().size(), 2u);
        EXPECT_EQ(popup.GetButtons()[0]->GetRect().X, 4.0f);
        EXPECT_EQ(popup.GetButtons()[1]->GetRect().X, 26.0f);
        EXPECT_TRUE(TypeButton(popup, kConnectorFloat)->IsSelected());
    }
    m_pBox->m_rename = true;
    m_pBox->m_editable = true;
    CIOModifierWnd popup(Item(), 0);
    EXPECT_TRUE(popup.HasEditColumn());
    std::vector<int> kinds;
    for (CGOIOModifierBtn* p : popup.GetButtons())
        kinds.push_back(p->GetKind());
    EXPECT_EQ(kinds, (std::vector<int>{803, 801, 802, 804, 805, 800, 800}));
    const float s = popup.GetButtons()[0]->GetRect().Width;
    EXPECT_GT(s, 0.0f);
    EXPECT_EQ(popup.GetButtons()[5]->GetRect().X, s + 7 + 4);
    EXPECT_EQ(popup.GetButtons()[1]->GetRect().Y, 4 + s + 4);
}

TEST_F(IOModifierWndTest, SeparatorsFollowOnlyGroupsThatShowedAButton)
{
    struct Case {
        std::vector<int> types;
        std::vector<float> separators;
    } cases[] = {
        {{kConnectorFloat, kConnectorInt}, {4 + 22 + 7 - 4}},
        // Three to a row: the fourth starts a new row.
        {{kConnectorTrigger, kConnectorBoolean, kConnectorFloat, kConnectorInt}, {22 + 22 + 7}},
        {{kConnectorFloat, kConnectorMono}, {29, 58}},
    };
    for (const Case& c : cases) {
        m_pBox->m_types = c.types;
        CIOModifierWnd popup(Item(), 0);
        EXPECT_EQ(popup.GetSeparators(), c.separators) << c.types.size();
    }
}

TEST_F(IOModifierWndTest, OpensOnScreenNearTheBottomRightCorner)
{
    OpenConnectorTypePopup(*m_pWnd, CPoint(1915, 1075), Item(), 0);
    CIOModifierWnd* pPopup = Popup();
    ASSERT_NE(pPopup, nullptr);
    CRect r;
    pPopup->GetWindowRect(&r);
    EXPECT_LE(r.right, 1920);
    EXPECT_LE(r.bottom, 1080);
    EXPECT_EQ(r.Width(), pPopup->GetPopupSize().cx);
    // Escape closes it.
    pPopup->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(Popup(), nullptr);
}

TEST_F(IOModifierWndTest, ReleaseOffThePressedButtonKeepsItOpenAndTheCurrentTypeIsStillApplied)
{
    OpenConnectorTypePopup(*m_pWnd, CPoint(200, 150), Item(), 0);
    CIOModifierWnd* pPopup = Popup();
    ASSERT_NE(pPopup, nullptr);
    const CPoint onFloat = ScreenCentre(*pPopup, TypeButton(*pPopup, kConnectorFloat));
    const CPoint onInt = ScreenCentre(*pPopup, TypeButton(*pPopup, kConnectorInt));
    Headless::MouseButton(Headless::Left, true, onFloat.x, onFloat.y);
    Headless::MouseButton(Headless::Left, false, onInt.x, onInt.y);
    Headless::RunUntilIdle();
    ASSERT_EQ(Popup(), pPopup) << "still open";
    EXPECT_FALSE(m_pSynth->m_pActionManager->CanUndo());

    // The type it has already: the change still goes to the window.
    Headless::MouseButton(Headless::Left, true, onFloat.x, onFloat.y);
    Headless::MouseButton(Headless::Left, false, onFloat.x, onFloat.y);
    Headless::RunUntilIdle();
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_EQ(m_pSynth->m_pActionManager->GetUndoName(), CString("Change Connector Type"));
    EXPECT_EQ(m_pBox->GetInput(0)->GetType(), kConnectorFloat);
}

TEST_F(IOModifierWndTest, ListEditButtonsHandTheirCommands)
{
    m_pBox->m_editable = true;
    OpenConnectorTypePopup(*m_pWnd, CPoint(200, 150), Item(), 0);
    CIOModifierWnd* pPopup = Popup();
    ASSERT_NE(pPopup, nullptr);
    CGOIOModifierBtn* pAdd = pPopup->GetButtons()[0];
    ASSERT_EQ(pAdd->GetKind(), 801);
    const CPoint at = ScreenCentre(*pPopup, pAdd);
    // Hovering names the command on the status line of the main window (none here) and in the tooltip.
    Headless::MouseMove(at.x, at.y);
    Headless::RunUntilIdle();
    EXPECT_TRUE(pAdd->IsHover());
    Headless::MouseButton(Headless::Left, true, at.x, at.y);
    Headless::MouseButton(Headless::Left, false, at.x, at.y);
    Headless::RunUntilIdle();
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_EQ(m_pBox->GetInputCount(), 2);
}

TEST_F(IOModifierWndTest, RightPressOnATemplateConnectorOpensThePopup)
{
    // Input 0's pin at (5, 6).
    Headless::MouseButton(Headless::Right, true, 5 * 8 + 1, 6 * 8);
    Headless::RunUntilIdle();
    CIOModifierWnd* pPopup = Popup();
    ASSERT_NE(pPopup, nullptr);
    Headless::MouseButton(Headless::Left, true, 399, 299);
    Headless::RunUntilIdle();
    EXPECT_EQ(Popup(), nullptr) << "a press outside closes it";
}
