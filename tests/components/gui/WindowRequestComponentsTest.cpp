// The message box component through the headless sink, the focus-mode close and the full-screen
// switch with their run modes, hosts and windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "components/gui/WindowRequestComponents.h"
#include "engine/AppHost.h"
#include "platform/win32/MessageSink.h"
#include "plugin/AppInfo.h"
#include "tests/components/gui/InteractionFixture.h"

namespace {

// The application's main window: records the close requests and full-screen notifications.
class CMainWindow : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CLOSE) {
            ++m_closes;
            return 0;
        }
        if (message == WM_NOTIFY) {
            m_notices.push_back(wParam);
            m_header = *reinterpret_cast<const NMHDR*>(lParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int m_closes = 0;
    std::vector<WPARAM> m_notices;
    NMHDR m_header{};
};

class CTestAppHost : public CAppHost {
public:
    void FullScreen(DWORD id, int index) override { m_calls.emplace_back(id, index); }
    std::vector<std::pair<DWORD, int>> m_calls;
};

class WindowRequestTest : public InteractionFixture {
protected:
    void SetUp() override
    {
        InteractionFixture::SetUp();
        RegisterTestClass("QnWindowRequestTest", 0, DefWindowProc);
        ASSERT_TRUE(m_main.CreateEx(0, "QnWindowRequestTest", "main", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
        m_hSchematic = CreateWindowEx(0, "QnWindowRequestTest", "", WS_CHILD, 0, 0, 40, 40, m_main.GetSafeHwnd(),
                                      reinterpret_cast<HMENU>(42), nullptr, nullptr);
        m_window.m_hWnd = m_hSchematic;
        AfxSetMainWnd(&m_main);
        ClearMessageBoxAnswers();
        ClearMessageBoxes();
    }
    void TearDown() override
    {
        AfxSetMainWnd(nullptr);
        SetFocusModeFlag(0);
        ClearMessageBoxAnswers();
        ClearMessageBoxes();
        InteractionFixture::TearDown();
    }
    HWND m_hSchematic = nullptr;
    CMainWindow m_main;
};

enum { kBoxShow, kBoxText, kBoxTitle, kBoxIcon, kBoxButtons };

TEST_F(WindowRequestTest, MessageBoxAnswersAndStyles)
{
    OpenWindow();
    CInst* p = Make(18);
    const int text = Feed(p, kBoxText, kConnectorString);
    const int icon = Feed(p, kBoxIcon, kConnectorInt);
    const int buttons = Feed(p, kBoxButtons, kConnectorInt);
    Watch(p, 0);
    EXPECT_TRUE(p->R2L_GetBoolean(0, 0)) << "before any box";
    EXPECT_TRUE(TakeMessageBoxes().empty()) << "linking inputs shows nothing";
    m_pValues->At(text).s = "Go on?";

    struct Case {
        int buttons;
        int icon;
        int answer;
        UINT style;
        bool result;
    };
    const Case cases[] = {
        {2, 2, IDNO, MB_YESNO | MB_ICONQUESTION, false},  {2, 0, IDYES, MB_YESNO, true},
        {1, 1, IDCANCEL, MB_OKCANCEL | MB_ICONINFORMATION, false}, {1, 3, IDOK, MB_OKCANCEL | MB_ICONWARNING, true},
        {0, 4, IDOK, MB_OK | MB_ICONERROR, true},         {3, 9, IDOK, MB_OK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        m_pValues->At(buttons).i = c.buttons;
        m_pValues->At(icon).i = c.icon;
        PushMessageBoxAnswer(c.answer);
        m_pLog->m_log.clear();
        p->L2R_TriggerId(500, kBoxShow);
        const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].type, c.style);
        EXPECT_EQ(boxes[0].text, CString("Go on?"));
        EXPECT_EQ(boxes[0].caption, GetProductName()) << "an unlinked empty title is the product name";
        EXPECT_EQ(boxes[0].hWndOwner, m_hSchematic);
        ASSERT_EQ(m_pLog->m_log.size(), 1u);
        EXPECT_EQ(m_pLog->m_log[0].second, 500u) << "output 0 fires with the arriving id";
        EXPECT_EQ(p->R2L_GetBoolean(0, 0), c.result);
    }
    // the four inputs are each read with a new id
    std::vector<DWORD> ids;
    for (const auto& pull : m_pValues->m_pulls)
        ids.push_back(pull.second);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());

    // triggers at other inputs show nothing
    p->L2R_TriggerId(501, kBoxText);
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

TEST_F(WindowRequestTest, MessageBoxTitlesAndTheMissingWindow)
{
    CInst* p = Make(18);
    const int title = Feed(p, kBoxTitle, kConnectorString);
    const int buttons = Feed(p, kBoxButtons, kConnectorInt);
    Watch(p, 0);
    m_pValues->At(buttons).i = 2;

    // without a schematic window: no box, output 0 fires, the previous answer stays
    PushMessageBoxAnswer(IDNO);
    p->L2R_TriggerId(p->NewTriggerId(), kBoxShow);
    EXPECT_TRUE(TakeMessageBoxes().empty());
    EXPECT_EQ(m_pLog->m_log.size(), 1u);
    EXPECT_TRUE(p->R2L_GetBoolean(0, 0));

    OpenWindow();
    p->L2R_TriggerId(p->NewTriggerId(), kBoxShow);
    std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, CString("")) << "an empty title with input 2 linked stays empty";
    EXPECT_FALSE(p->R2L_GetBoolean(0, 0));
    m_pValues->At(title).s = "Question";
    PushMessageBoxAnswer(IDYES);
    p->L2R_TriggerId(p->NewTriggerId(), kBoxShow);
    boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, CString("Question"));
    // and without an engine nothing at all
    CInstMsgBox loose(18, nullptr, nullptr);
    loose.L2R_TriggerId(1, kBoxShow);
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

TEST_F(WindowRequestTest, FocusModeClosesTheMainWindowOnlyInFocusMode)
{
    CInst* p = Make(1067);
    EXPECT_FALSE(p->IsInputLinked(0));
    p->L2R_TriggerId(p->NewTriggerId(), 0);
    Headless::RunUntilIdle();
    EXPECT_EQ(m_main.m_closes, 0);
    SetFocusModeFlag(1);
    p->L2R_TriggerId(p->NewTriggerId(), 0);
    EXPECT_EQ(m_main.m_closes, 0) << "posted, not sent";
    Headless::RunUntilIdle();
    EXPECT_EQ(m_main.m_closes, 1);
    AfxSetMainWnd(nullptr);
    p->L2R_TriggerId(p->NewTriggerId(), 0);
    Headless::RunUntilIdle();
    EXPECT_EQ(m_main.m_closes, 1);
}

TEST_F(WindowRequestTest, FullScreenRequestsGoToTheHostOrTheMainWindow)
{
    CInst* p = Make(485);
    struct Case {
        const char* what;
        int mode;
        bool window;
        bool host;
        size_t notices;
        size_t hostCalls;
    };
    const Case cases[] = {
        {"editor with a window", kRunModeEditor, true, false, 1, 0},
        {"editor without a window", kRunModeEditor, false, false, 0, 0},
        {"plug-in", kRunModeVst3, true, false, 0, 0},
        {"a host takes every request", kRunModeVst3, false, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetRunMode(c.mode);
        m_pSynth->m_pWnd = c.window ? m_window.Handle() : nullptr;
        CTestAppHost host;
        m_pSynth->m_pAppHost = c.host ? &host : nullptr;
        m_main.m_notices.clear();
        p->L2R_TriggerId(33, 0);
        EXPECT_EQ(m_main.m_notices.size(), c.notices);
        EXPECT_EQ(host.m_calls.size(), c.hostCalls);
        if (c.notices) {
            EXPECT_EQ(m_main.m_notices[0], kFullScreenRequest);
            EXPECT_EQ(m_main.m_header.hwndFrom, m_hSchematic);
            EXPECT_EQ(m_main.m_header.idFrom, 42u);
            EXPECT_EQ(m_main.m_header.code, 0u);
        }
        if (c.hostCalls) {
            EXPECT_EQ(host.m_calls[0], std::make_pair(DWORD(33), 0));
        }
        m_pSynth->m_pAppHost = nullptr;
    }
}

TEST_F(WindowRequestTest, FullScreenChangesFireEveryComponent)
{
    CInst* pFirst = Make(485);
    CInst* pSecond = Make(485);
    const int first = Watch(pFirst, 0);
    const int second = Watch(pSecond, 0);
    EXPECT_FALSE(pFirst->R2L_GetBoolean(0, 0)) << "without a window";
    OpenWindow();
    m_window.m_bFullScreen = true;
    m_pSynth->NotifyFullScreenChanged();
    EXPECT_EQ(m_pLog->Inputs(), (std::vector<int>{first, second}));
    EXPECT_TRUE(pSecond->R2L_GetBoolean(0, 0));

    // a detached component hears nothing until attached again; a deleted one leaves the list
    pFirst->Detach(nullptr);
    m_pLog->m_log.clear();
    m_pSynth->NotifyFullScreenChanged();
    EXPECT_EQ(m_pLog->Inputs(), (std::vector<int>{second}));
    pFirst->Attach(nullptr);
    EXPECT_EQ(m_pSynth->GetFullScreenListeners().size(), 2u);
    delete new CInstFullScreen(485, m_pModule, nullptr);
    EXPECT_EQ(m_pSynth->GetFullScreenListeners().size(), 2u);
    CInstFullScreen loose(485, nullptr, nullptr);
    EXPECT_FALSE(loose.R2L_GetBoolean(0, 0));
    loose.L2R_TriggerId(1, 0);
}

} // namespace
