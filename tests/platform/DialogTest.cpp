#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "platform/mfc/Dialog.h"
#include "platform/win32/Resources.h"
#include "support/HeadlessFixture.h"

namespace {

enum { kIdName = 1001, kIdCheck = 1002, kIdDisabled = 1003, kIdRadio1 = 1004, kIdRadio2 = 1005, kIdApply = 1006 };

const char kForm[] = R"(DIALOG 10, 10, 200, 120
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
CAPTION "Form"
FONT 8, "MS Shell Dlg"
BEGIN
  CONTROL "&Name:", -1, "Static", SS_LEFT, 7, 9, 40, 8
  CONTROL "", 1001, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 50, 7, 100, 14
  CONTROL "&Tick", 1002, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 50, 25, 100, 10
  CONTROL "Off", 1003, "Button", WS_TABSTOP | WS_DISABLED | BS_AUTOCHECKBOX, 50, 38, 100, 10
  CONTROL "One", 1004, "Button", WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 50, 51, 40, 10
  CONTROL "Two", 1005, "Button", BS_AUTORADIOBUTTON, 95, 51, 40, 10
  CONTROL "&Apply", 1006, "Button", WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 30, 99, 50, 14
  CONTROL "OK", 1, "Button", WS_TABSTOP | BS_DEFPUSHBUTTON, 90, 99, 50, 14
  CONTROL "Cancel", 2, "Button", WS_TABSTOP | BS_PUSHBUTTON, 145, 99, 50, 14
END
)";
const ResourceRegistrar g_form(RT_DIALOG, 31500, kForm, sizeof kForm - 1);

class CFormDialog : public CDialog {
public:
    CFormDialog() : CDialog(31500) {}
    CString m_name = "start";
    int m_check = 0;
    int m_radio = 1;
    CString m_nameAtOk;
    int m_checkAtOk = -1;
    int m_applied = 0;
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, kIdName, m_name);
        DDX_Check(pDX, kIdCheck, m_check);
        DDX_Radio(pDX, kIdRadio1, m_radio);
    }
    void OnOK() override
    {
        CDialog::OnOK();
        m_nameAtOk = m_name;
        m_checkAtOk = m_check;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        if (LOWORD(wParam) == kIdApply && HIWORD(wParam) == BN_CLICKED) {
            ++m_applied;
            return TRUE;
        }
        return FALSE;
    }
};

class DialogTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        Headless::ClearDialogScripts();
        ClearMessageBoxes();
        ClearMessageBoxAnswers();
        SetMessageSinkHeadless(true);
        RegisterTestClass("DlgOwner", 0, DefWindowProc);
        m_hOwner = CreateWindowEx(0, "DlgOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 600, 400,
                                  nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        Headless::ClearDialogScripts();
        HeadlessTest::TearDown();
    }
    static void Press(UINT vk)
    {
        Headless::Key(vk, true);
        Headless::Key(vk, false);
    }
    static int FocusId() { return GetDlgCtrlID(GetFocus()); }
    // Keys in a sequence: vk + 0x1000 holds a key, vk + 0x2000 lets it go, others are pressed; each
    // press is given the focus id before it to `before`.
    static void Play(const std::vector<UINT>& keys, const std::function<void()>& before = {})
    {
        for (UINT k : keys) {
            if (k > 0x2000) {
                Headless::Key(k - 0x2000, false);
            } else if (k > 0x1000) {
                Headless::Key(k - 0x1000, true);
            } else {
                Headless::RunUntilIdle();
                if (before)
                    before();
                Press(k);
            }
        }
        Headless::RunUntilIdle();
    }
    HWND m_hOwner = nullptr;
};

TEST_F(DialogTest, ScriptTypesTicksAndPressesOkAndDataExchangeReadsIt)
{
    CFormDialog dlg;
    dlg.m_pParentWnd = CWnd::FromHandle(m_hOwner);
    bool bOwnerDisabled = false;
    CString shownName;
    Headless::PushDialogScript([&](HWND hDlg) {
        bOwnerDisabled = !IsWindowEnabled(m_hOwner);
        char buf[32];
        GetDlgItemText(hDlg, kIdName, buf, sizeof buf);
        shownName = buf;
        // The edit has the focus with its text selected: typing replaces it.
        Headless::TypeText("abc");
        Press(VK_TAB);
        Press(VK_SPACE);   // ticks the check box
        Press(VK_RETURN);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(bOwnerDisabled);
    EXPECT_TRUE(IsWindowEnabled(m_hOwner));
    EXPECT_EQ(shownName, CString("start"));
    EXPECT_EQ(dlg.m_nameAtOk, CString("abc"));
    EXPECT_EQ(dlg.m_checkAtOk, 1);
    EXPECT_EQ(dlg.m_radio, 1);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(DialogTest, KeysOfTheDialogManager)
{
    struct Case {
        const char* name;
        std::vector<UINT> keys;
        INT_PTR result;
        int focusBeforeEnd;   // the focused control's id just before the dialog closes
        int applied;
    } cases[] = {
        {"escape cancels", {VK_ESCAPE}, IDCANCEL, kIdName, 0},
        {"enter presses the default button", {VK_RETURN}, IDOK, kIdName, 0},
        // Tab: name, tick, (the disabled box skipped), first radio of the group, Apply, OK.
        {"tab order", {VK_TAB, VK_TAB, VK_TAB}, IDOK, kIdApply, 0},
        {"tab wraps to the first", {VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB}, IDOK, kIdName, 0},
        {"shift tab wraps back", {VK_SHIFT + 0x1000, VK_TAB, VK_SHIFT + 0x2000}, IDOK, IDCANCEL, 0},
        {"enter on a focused push button presses it", {VK_TAB, VK_TAB, VK_TAB, VK_RETURN, VK_ESCAPE}, IDCANCEL,
         kIdApply, 1},
        {"arrow within the radio group", {VK_TAB, VK_TAB, VK_RIGHT}, IDOK, kIdRadio2, 0},
    };
    for (const Case& c : cases) {
        CFormDialog dlg;
        dlg.m_pParentWnd = CWnd::FromHandle(m_hOwner);
        int focus = 0;
        Headless::PushDialogScript([&](HWND) {
            Play(c.keys, [&] { focus = FocusId(); });
            if (IsWindow(GetFocus()))
                focus = FocusId();
        });
        EXPECT_EQ(dlg.DoModal(), c.result) << c.name;
        if (c.result == IDOK && c.keys.back() != VK_RETURN) {
            EXPECT_EQ(focus, c.focusBeforeEnd) << c.name;
        }
        EXPECT_EQ(dlg.m_applied, c.applied) << c.name;
        if (std::string(c.name) == "arrow within the radio group") {
            EXPECT_EQ(dlg.m_radio, 1) << c.name;
        }
    }
}

TEST_F(DialogTest, MnemonicsFocusClickAndPress)
{
    constexpr UINT kAltDown = VK_MENU + 0x1000, kAltUp = VK_MENU + 0x2000;
    struct Case {
        const char* name;
        std::vector<UINT> keys;
        int focus;
        int check;
        int applied;
        const char* text;
    } cases[] = {
        {"a label's hands the focus to the control after it", {VK_TAB, kAltDown, 'N', kAltUp}, kIdName, 0, 0, "start"},
        {"a check box's ticks it", {kAltDown, 'T', kAltUp}, kIdCheck, 1, 0, "start"},
        {"a push button's presses it", {kAltDown, 'A', kAltUp}, kIdName, 0, 1, "start"},
        {"the letter alone where the focus takes no characters", {VK_TAB, 'A'}, kIdCheck, 0, 1, "start"},
        {"the letter alone in an edit is typed", {'T'}, kIdName, 0, 0, "t"},
    };
    for (const Case& c : cases) {
        CFormDialog dlg;
        dlg.m_pParentWnd = CWnd::FromHandle(m_hOwner);
        int focus = 0;
        Headless::PushDialogScript([&](HWND) {
            Play(c.keys);
            focus = FocusId();
        });
        EXPECT_EQ(dlg.DoModal(), IDOK) << c.name;
        EXPECT_EQ(focus, c.focus) << c.name;
        EXPECT_EQ(dlg.m_checkAtOk, c.check) << c.name;
        EXPECT_EQ(dlg.m_applied, c.applied) << c.name;
        EXPECT_EQ(dlg.m_nameAtOk.str(), c.text) << c.name;
    }
}

TEST_F(DialogTest, WithoutAScriptADialogConfirmsItsValues)
{
    CFormDialog dlg;
    dlg.m_name = "kept";
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nameAtOk, CString("kept"));
}

TEST_F(DialogTest, AValueThatDoesNotReadKeepsTheDialogOpenAndTellsTheUser)
{
    class CNumberDialog : public CFormDialog {
    public:
        int m_number = 5;
        void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, kIdName, m_number); }
    } dlg;
    Headless::PushDialogScript([](HWND) {
        Headless::TypeText("x1");
        Press(VK_RETURN);   // refused: the box says why and the dialog stays
        Press(VK_ESCAPE);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    const auto boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, CString("Please enter an integer."));
    EXPECT_EQ(dlg.m_number, 5);
}

TEST_F(DialogTest, ViewWindowTemplateGivesAnExactlySizableClientArea)
{
    class CViewDialog : public CDialog {
    public:
        CViewDialog() : CDialog(5000) {}
    } dlg;
    ASSERT_TRUE(dlg.Create(5000, CWnd::FromHandle(m_hOwner)));
    const DWORD style = dlg.GetStyle();
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_THICKFRAME);
    RECT rc;
    dlg.GetClientRect(&rc);
    EXPECT_EQ(rc.right, MulDiv(100, kDialogBaseX, 4));
    EXPECT_EQ(rc.bottom, MulDiv(100, kDialogBaseY, 8));
    EXPECT_EQ(GetWindow(dlg.m_hWnd, GW_CHILD), nullptr);
    // The modal frame swapped for the sizing border at run time, then sized to a client area.
    dlg.ModifyStyle(WS_THICKFRAME, WS_DLGFRAME, SWP_FRAMECHANGED);
    RECT want{0, 0, 200, 100};
    AdjustWindowRectEx(&want, dlg.GetStyle(), FALSE, dlg.GetExStyle());
    dlg.SetWindowPos(nullptr, 0, 0, want.right - want.left, want.bottom - want.top, SWP_NOMOVE | SWP_NOZORDER);
    dlg.GetClientRect(&rc);
    EXPECT_EQ(rc.right, 200);
    EXPECT_EQ(rc.bottom, 100);
    dlg.DestroyWindow();
}

TEST_F(DialogTest, ItemCallsAndCentring)
{
    CFormDialog dlg;
    ASSERT_TRUE(dlg.Create(31500, CWnd::FromHandle(m_hOwner)));
    dlg.SetDlgItemInt(kIdName, static_cast<UINT>(-42), TRUE);
    BOOL bOk = FALSE;
    EXPECT_EQ(static_cast<int>(dlg.GetDlgItemInt(kIdName, &bOk, TRUE)), -42);
    EXPECT_TRUE(bOk);
    dlg.GetDlgItemInt(kIdName, &bOk, FALSE);
    EXPECT_FALSE(bOk);
    dlg.SetDlgItemText(kIdName, "99999999999");
    dlg.GetDlgItemInt(kIdName, &bOk, FALSE);
    EXPECT_FALSE(bOk);   // beyond 32 bits
    dlg.CheckDlgButton(kIdCheck, BST_CHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kIdCheck), UINT(BST_CHECKED));
    dlg.CheckRadioButton(kIdRadio1, kIdRadio2, kIdRadio2);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kIdRadio1), UINT(BST_UNCHECKED));
    EXPECT_EQ(dlg.GetDefID(), static_cast<DWORD>(MAKELONG(IDOK, DC_HASDEFID)));
    dlg.CenterWindow();
    RECT owner, mine;
    GetWindowRect(m_hOwner, &owner);
    dlg.GetWindowRect(&mine);
    EXPECT_NEAR((mine.left + mine.right) / 2, (owner.left + owner.right) / 2, 1);
    EXPECT_NEAR((mine.top + mine.bottom) / 2, (owner.top + owner.bottom) / 2, 1);
    dlg.DestroyWindow();
}

TEST_F(DialogTest, BadTemplatesAndOtherThreads)
{
    SDialogTemplate tpl;
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"DIALOG 0, 0, 10, 10 BEGIN END", true},
        {"DIALOG 0, 0, 10 BEGIN END", false},
        {"DIALOG 0, 0, 10, 10 STYLE WS_NOSUCH BEGIN END", false},
        {"DIALOG 0, 0, 10, 10 BEGIN CONTROL \"x\", 1, \"Edit\", 0, 1, 2, 3 END", false},
        {"DIALOG 0, 0, 10, 10 CAPTION \"open BEGIN END", false},
        {"DIALOG 0, 0, 10, 10 BEGIN END trailing", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDialogTemplate(c.text, tpl), c.ok) << c.text;
    ASSERT_TRUE(ParseDialogTemplate("DIALOG 0, 0, 10, 10 BEGIN CONTROL \"\", 1, \"NoSuchClass\", 0, 0, 0, 5, 5 END", tpl));
    EXPECT_EQ(CreateDialogFromTemplate(tpl, nullptr, nullptr, 0), nullptr);
    CDialog missing(31999);
    EXPECT_EQ(missing.DoModal(), -1);

    INT_PTR r = 0;
    std::thread([&] {
        CFormDialog dlg;
        r = dlg.DoModal();
    }).join();
    EXPECT_EQ(r, IDCANCEL);
    bool bSaid = false;
    for (const CString& s : TakeDebugOutput())
        bSaid = bSaid || s.Find("CDialog::DoModal>") >= 0;
    EXPECT_TRUE(bSaid);
}

}  // namespace
