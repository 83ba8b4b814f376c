#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editor/support/controls/DllWarnings.h"
#include "editor/support/controls/ExportWindows.h"
#include "editor/support/controls/ShellOpen.h"
#include "editor/support/ExportChecks.h"
#include "plugin/Cursors.h"
#include "tests/editor/ExportFixture.h"

namespace {

// A component that needs the driver kinds of its mask.
class CDevice : public CInst {
public:
    CDevice(CInstCustom* pParent, int kinds) : CInst(0, pParent, nullptr), m_kinds(kinds) {}
    int GetDeviceQuery() override { return m_kinds; }
    int m_kinds;
};

constexpr int kLabJack = 16;
constexpr int kDmx = 256;

std::vector<std::string> g_shown;
int g_opens = 0;
bool g_openSucceeds = true;

bool RecordingOpener(const CString&, const CString&)
{
    ++g_opens;
    return g_openSucceeds;
}

std::string CaptionOf(HWND hWnd)
{
    char text[256] = {};
    GetWindowText(hWnd, text, sizeof text);
    return text;
}

// Answers the next notice: records its caption, then OK or Cancel with the box as given.
void AnswerNotice(bool bCheck, bool bOk)
{
    Headless::PushDialogScript([=](HWND hDlg) {
        g_shown.push_back(CaptionOf(hDlg));
        CheckDlgButton(hDlg, kIdDllDontShow, bCheck ? BST_CHECKED : BST_UNCHECKED);
        SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(bOk ? IDOK : IDCANCEL, BN_CLICKED), 0);
    });
}

class ExportNoticesTest : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        g_shown.clear();
        g_opens = 0;
        g_openSucceeds = true;
        SetShellOpener(&RecordingOpener);
    }
    void TearDown() override
    {
        SetShellOpener(nullptr);
        ExportFixture::TearDown();
    }
    CDevice* AddDevice(CInstCustom* pModule, int kinds)
    {
        auto* p = new CDevice(pModule, kinds);
        pModule->GetModuleContents().AddInst(p);
        return p;
    }
    static void RegisterClassOnce()
    {
        WNDCLASSEX wc{};
        if (GetClassInfoEx(nullptr, "LinkParent", &wc))
            return;
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "LinkParent";
        RegisterClassEx(&wc);
    }
    // The number of pixels of the colour in the window's client area.
    static int CountPixels(HWND hWnd, DWORD rgb)
    {
        RECT rc;
        GetClientRect(hWnd, &rc);
        int n = 0;
        for (int y = 0; y < rc.bottom; ++y)
            for (int x = 0; x < rc.right; ++x)
                n += Headless::ClientPixel(hWnd, x, y) == rgb ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST_F(ExportNoticesTest, EachKindIsShownOnceInWalkOrder)
{
    struct Case {
        const char* pszWhat;
        std::vector<int> kinds;   // a negative entry opens a nested module for the next one
        std::vector<std::string> captions;
    };
    const Case cases[] = {
        {"two DMX and one LabJack", {kDmx, -1, kLabJack, kDmx}, {"DMX driver", "LabJack driver"}},
        {"LabJack in a nested module first", {-1, kLabJack, kDmx, kDmx}, {"LabJack driver", "DMX driver"}},
        {"one component with both bits", {kLabJack | kDmx}, {"LabJack driver", "DMX driver"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        g_shown.clear();
        CInstCustom* pModule = AddModule(m_pModule);
        bool bNest = false;
        for (int kinds : c.kinds) {
            if (kinds < 0) {
                bNest = true;
                continue;
            }
            AddDevice(bNest ? AddModule(pModule) : pModule, kinds);
            bNest = false;
        }
        for (size_t i = 0; i < 4; ++i)
            AnswerNotice(false, true);
        EXPECT_TRUE(pModule->ShowDllWarnings());
        Headless::ClearDialogScripts();
        EXPECT_EQ(g_shown, c.captions);
        EXPECT_EQ(GetAppSettings().m_nHideDllWarning, 0);
    }
}

TEST_F(ExportNoticesTest, TheBoxSwitchesAKindOffOnlyWithOk)
{
    AddDevice(m_pModule, kDmx);
    AnswerNotice(true, false);
    m_pModule->ShowDllWarnings();
    EXPECT_EQ(GetAppSettings().m_nHideDllWarning, 0);
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("registry.qnreg")));

    AnswerNotice(true, true);
    m_pModule->ShowDllWarnings();
    ASSERT_EQ(g_shown.size(), 2u);
    EXPECT_EQ(GetAppSettings().m_nHideDllWarning, kDmx);
    // Saved: a fresh read of the preferences has it.
    ResetAppSettingsForTest();
    EXPECT_EQ(GetAppSettings().m_nHideDllWarning, kDmx);

    // Off now: not shown again, but it counts as shown.
    g_shown.clear();
    AnswerNotice(false, true);
    EXPECT_TRUE(m_pModule->ShowDllWarnings());
    Headless::ClearDialogScripts();
    EXPECT_TRUE(g_shown.empty());
}

TEST_F(ExportNoticesTest, AllKindsOffStopsTheWalkAtOnce)
{
    // A component whose query would show if it were asked.
    class CCounting : public CDevice {
    public:
        using CDevice::CDevice;
        int GetDeviceQuery() override
        {
            ++m_asked;
            return m_kinds;
        }
        int m_asked = 0;
    };
    auto* p = new CCounting(m_pModule, kDmx);
    m_pModule->GetModuleContents().AddInst(p);
    GetAppSettings().m_nHideDllWarning = kDllKindMask;
    EXPECT_TRUE(m_pModule->ShowDllWarnings());
    EXPECT_EQ(p->m_asked, 0);
    AddModule(m_pModule);   // nothing in the tree needs a driver
    GetAppSettings().m_nHideDllWarning = 0;
    CInstCustom* pEmpty = AddModule(m_pModule);
    EXPECT_FALSE(pEmpty->ShowDllWarnings());
}

TEST_F(ExportNoticesTest, LinkTurnsVisitedOnlyAfterASuccessfulOpen)
{
    for (bool bSucceeds : {false, true}) {
        SCOPED_TRACE(bSucceeds ? "opens" : "fails");
        g_openSucceeds = bSucceeds;
        g_opens = 0;
        CDLLWarningDlg dlg(7500);
        ASSERT_TRUE(dlg.Create(7500, nullptr));
        dlg.ShowWindow(SW_SHOW);
        Headless::RunUntilIdle();
        HWND hLink = dlg.m_link.m_hWnd;
        ASSERT_NE(hLink, nullptr);
        EXPECT_GT(CountPixels(hLink, 0x0000FF), 0);
        EXPECT_EQ(CountPixels(hLink, 0x800080), 0);
        RECT rc;
        GetWindowRect(hLink, &rc);
        Headless::MouseMove(rc.left + 3, rc.top + 3);
        Headless::RunUntilIdle();
        EXPECT_EQ(Headless::CurrentCursor(), LoadAppCursor(5007));
        Headless::Click(Headless::Left, rc.left + 3, rc.top + 3);
        Headless::RunUntilIdle();
        // A failed open is tried once more in the target's folder.
        EXPECT_EQ(g_opens, bSucceeds ? 1 : 2);
        EXPECT_EQ(dlg.m_link.m_bVisited, bSucceeds ? 1 : 0);
        EXPECT_EQ(CountPixels(hLink, 0x800080) > 0, bSucceeds);
        dlg.DestroyWindow();
    }
}

TEST_F(ExportNoticesTest, LinkLeavesImageAndFrameStaticsAlone)
{
    RegisterClassOnce();
    RegisterControlClasses();
    HWND hParent = CreateWindowEx(0, "LinkParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    const struct {
        DWORD style;
        bool bColoured;
    } cases[] = {{SS_LEFT, true}, {SS_CENTER, true}, {SS_RIGHT, true}, {SS_ICON, false}, {0x7 /* black frame */, false}};
    int id = 100;
    for (const auto& c : cases) {
        HWND hStatic = CreateWindowEx(0, WC_STATIC, "https://example.com", WS_CHILD | WS_VISIBLE | c.style, 0, 0, 100,
                                      20, hParent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        CStaticLink link;
        ASSERT_TRUE(link.Attach(static_cast<UINT>(id++), CWnd::FromHandle(hParent)));
        HDC hdc = GetDC(hStatic);
        HBRUSH hBrush = link.CtlColor(CDC::FromHandle(hdc));
        EXPECT_EQ(hBrush != nullptr, c.bColoured) << c.style;
        if (c.bColoured) {
            EXPECT_EQ(GetTextColor(hdc), RGB(0, 0, 255));
        }
        EXPECT_NE(link.GetStyle() & SS_NOTIFY, 0u);
        ReleaseDC(hStatic, hdc);
        link.UnsubclassWindow();
    }
    DestroyWindow(hParent);
}

TEST_F(ExportNoticesTest, OnlyLinkLikeTargetsAreOpened)
{
    const struct {
        const char* pszTarget;
        bool bOpens;
    } cases[] = {{"https://example.com", true}, {"HTTP://x", true}, {"mailto:a@b.c", true}, {"file:///tmp/a", true},
                 {"/usr/share/doc/readme", true}, {"javascript:x", false}, {"rm -rf x", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsOpenableLinkTarget(c.pszTarget), c.bOpens) << c.pszTarget;
}

TEST_F(ExportNoticesTest, OverwriteQuestionTurnsWarningsOffOnlyWithOk)
{
    SetOverwriteDialog(&ConfirmOverwrite);
    struct Case {
        const char* pszWhat;
        bool bCheck, bOk;
        bool bAnswer;
        BYTE warnAfter;
    };
    const Case cases[] = {
        {"OK", false, true, true, 1},
        {"Cancel with the box", true, false, false, 1},
        {"OK with the box", true, true, true, 0},
    };
    for (const Case& c : cases) {
        GetAppSettings().m_bWarnOverwrites = 1;
        std::string text;
        Headless::PushDialogScript([&](HWND hDlg) {
            char buffer[512] = {};
            GetDlgItemText(hDlg, kIdOverwriteText, buffer, sizeof buffer);
            text = buffer;
            CheckDlgButton(hDlg, kIdOverwriteDontAsk, c.bCheck ? BST_CHECKED : BST_UNCHECKED);
            SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(c.bOk ? IDOK : IDCANCEL, BN_CLICKED), 0);
        });
        EXPECT_EQ(AskOverwriteFile("/out/Name.exe"), c.bAnswer) << c.pszWhat;
        EXPECT_EQ(text, "/out/Name.exe") << c.pszWhat;
        EXPECT_EQ(GetAppSettings().m_bWarnOverwrites, c.warnAfter) << c.pszWhat;
    }
    // Switched off: no question at all.
    EXPECT_TRUE(AskOverwriteFile("/out/Name.exe"));
    SetOverwriteDialog(nullptr);
}

TEST_F(ExportNoticesTest, SectionHeaderDrawsItsTextInTheCaptionFontAndColour)
{
    COverwriteFileDlg dlg("/out/Name.exe");
    ASSERT_TRUE(dlg.Create(kIdOverwriteTemplate, nullptr));
    dlg.ShowWindow(SW_SHOW);
    Headless::RunUntilIdle();
    LOGFONT lf{};
    ASSERT_TRUE(GetObject(dlg.m_header.GetCaptionFont(), sizeof lf, &lf));
    EXPECT_EQ(std::abs(lf.lfHeight), 13);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_STREQ(lf.lfFaceName, "Tahoma");
    HWND hHeader = dlg.m_header.m_hWnd;
    EXPECT_GT(CountPixels(hHeader, 0x404040), 0);
    dlg.DestroyWindow();
}
