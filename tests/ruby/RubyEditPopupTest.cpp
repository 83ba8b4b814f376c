// The pop-ups a script opens: a message box's button, a drop list's choice or dismissal and an in-place
// edit's changes and end reach the code's methods with the id the script gave.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "components/gui/DropList.h"
#include "engine/Scheduler.h"
#include "platform/mfc/Menu.h"
#include "platform/win32/Controls.h"
#include "platform/win32/Menu.h"
#include "platform/win32/MessageSink.h"
#include "ruby/RubyEdit.h"
#include "tests/components/gui/EditFixture.h"
#include "tests/components/gui/InteractionFixture.h"

using namespace editfix;

namespace {

const char* const kCode = "def messageBoxFinished id, r\n  @log = \"box #{id} #{r}\"\nend\n"
                          "def dropListFinished id, n, t\n  @log = \"chosen #{id} #{n} #{t}\"\nend\n"
                          "def dropListCanceled id\n  @log = \"canceled #{id}\"\nend\n"
                          "def editChanged id, t\n  (@changes ||= []) << \"#{id}:#{t}\"\nend\n"
                          "def editFinished id, t\n  @log = \"finished #{id} #{t}\"\nend\n"
                          "def log\n  @log\nend\n"
                          "def changes\n  (@changes || []).join(',')\nend\n"
                          "def run code\n  eval code\nend\n";

class RubyEditPopupTest : public EditComponentTest {
protected:
    void SetUp() override
    {
        EditComponentTest::SetUp();
        OpenWindow();
        ClearMessageBoxAnswers();
        ClearMessageBoxes();
        Headless::ClearMenuAnswers();
        Headless::TakeShownMenus();
        m_pHost = Add(new CTestViewSource(m_pModule));
        m_pHost->m_parent.m_pWnd = &m_window.m_wnd;
        m_pHost->m_control.SetRect(Gdiplus::RectF(20.3f, 10.6f, 100, 20));
        m_pRuby = dynamic_cast<CInstRubyEdit*>(Make(CInstRubyEdit::kTypeId));
        ASSERT_NE(m_pRuby, nullptr);
        m_pRuby->OnInputInserted(0);
        auto* pIn = new CConnectorIn(m_pRuby, 0, 0, 1);
        pIn->SetType(kConnectorView);
        m_pRuby->GetInputs().push_back(pIn);
        m_pModule->AddLink(m_pHost->GetOutput(0), pIn);
        CMultiLineStateData state;
        state.m_text = kCode;
        m_pRuby->SetData(&state);
        ASSERT_FALSE(m_pRuby->HasError()) << m_pRuby->GetErrorText().GetString();
    }
    void TearDown() override
    {
        ClearMessageBoxAnswers();
        ClearMessageBoxes();
        Headless::ClearMenuAnswers();
        EditComponentTest::TearDown();
    }
    CString Call(const char* pszMethod)
    {
        CRubyEventValue result;
        m_pRuby->PostRunMethod(result, pszMethod, 0, nullptr);
        return result.m_text;
    }
    // Runs script code in the component, then delivers the events it queued for the main thread.
    CString Script(const char* pszCode)
    {
        CRubyEventValue arg;
        arg.SetString(pszCode);
        CRubyEventValue result;
        m_pRuby->PostRunMethod(result, "run", 1, &arg);
        m_pSynth->GetScheduler()->PumpPosted();
        return result.m_kind == kConnectorBoolean ? CString(result.m_payload.b ? "true" : "false") : result.m_text;
    }
    static void Press(UINT vk)
    {
        Headless::Key(vk, true);
        Headless::Key(vk, false);
        Headless::RunUntilIdle();
    }

    CTestViewSource* m_pHost = nullptr;
    CInstRubyEdit* m_pRuby = nullptr;
};

TEST_F(RubyEditPopupTest, MessageBoxButtonsReachTheCodeAsText)
{
    struct Case {
        int answer;
        const char* text;
    };
    const Case cases[] = {{IDOK, "ok"},       {IDCANCEL, "cancel"}, {IDABORT, "abort"}, {IDRETRY, "retry"},
                          {IDIGNORE, "ignore"}, {IDYES, "yes"},       {IDNO, "no"},       {IDCLOSE, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        PushMessageBoxAnswer(c.answer);
        m_pRuby->ShowMessageBox(5, "Question", "Title", MB_YESNOCANCEL);
        EXPECT_EQ(Call("log"), CString("box 5 ") + c.text);
    }
    const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), std::size(cases));
    EXPECT_EQ(boxes[0].hWndOwner, m_window.m_hWnd);
    EXPECT_EQ(boxes[0].text, "Question");
    EXPECT_EQ(boxes[0].caption, "Title");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNOCANCEL));

    // From the script's own call, through the engine's main-thread queue.
    PushMessageBoxAnswer(IDNO);
    Script("messageBox 9, 'Save?', 'Quit', 'yesno'");
    EXPECT_EQ(Call("log"), "box 9 no");

    // Without a schematic window no box shows and no answer follows.
    TakeMessageBoxes();
    m_pSynth->m_pWnd = nullptr;
    m_pRuby->ShowMessageBox(6, "x", "y", MB_OK);
    EXPECT_TRUE(TakeMessageBoxes().empty());
    EXPECT_EQ(Call("log"), "box 9 no");
}

TEST_F(RubyEditPopupTest, DropListChoiceOrDismissalReachesTheCodeWithItsId)
{
    struct Case {
        UINT_PTR answer;
        const char* log;
    };
    // Entries: a 0, separator 1, sub (title), b 2, c 3, d 4.
    const Case cases[] = {{kDropListFirstCommand + 3, "chosen 7 3 c"},
                          {kDropListFirstCommand + 0, "chosen 7 0 a"},
                          {0, "canceled 7"},
                          {kDropListFirstCommand + 4, "canceled 7"}};   // greyed: the menu closes
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        Headless::PushMenuAnswer(c.answer);
        EXPECT_EQ(Script("createDropList nil, 7, [3, 4], 'a,-----,sub,<<,b,c,>>,d', 2, '', [4]"), "true");
        EXPECT_EQ(Call("log"), c.log);
    }
    ASSERT_FALSE(m_pHost->m_asked.empty());
    EXPECT_EQ(m_pHost->m_asked.back().first.X, 3);
    EXPECT_EQ(m_pHost->m_asked.back().first.Y, 4);
    EXPECT_EQ(m_pHost->m_asked.back().first.Width, 1);
    ASSERT_FALSE(m_pHost->m_parent.m_points.empty());
    EXPECT_EQ(m_pHost->m_parent.m_points.back().x, 20);
    EXPECT_EQ(m_pHost->m_parent.m_points.back().y, 11);

    const std::vector<SShownMenu> shown = Headless::TakeShownMenus();
    ASSERT_FALSE(shown.empty());
    for (const SShownMenuItem& item : shown.back().items) {
        SCOPED_TRACE(item.text);
        EXPECT_EQ((item.flags & MF_CHECKED) != 0, item.id == kDropListFirstCommand + 2);
        EXPECT_EQ((item.flags & MF_GRAYED) != 0, item.id == kDropListFirstCommand + 4);
    }
}

TEST_F(RubyEditPopupTest, DropListLayoutsAndMissingWindows)
{
    std::string definition;
    for (int i = 0; i < 12; ++i)
        definition += (i ? "," : "") + std::to_string(i);
    struct Case {
        const char* layout;
        size_t columns;
    };
    for (const Case& c : {Case{"5", 3}, Case{"Scroll", 1}, Case{"AutoCol", 1}}) {
        SCOPED_TRACE(c.layout);
        m_pRuby->ShowDropList(0, 1, 0, 0, definition.c_str(), -1, c.layout, {});
        const std::vector<SShownMenu> shown = Headless::TakeShownMenus();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(static_cast<size_t>(shown[0].items.back().column) + 1, c.columns);
    }

    // No window area, no schematic window or no such input: nothing shows and nothing answers.
    EXPECT_EQ(Call("log"), "canceled 1");
    m_pHost->m_bAnswer = false;
    m_pRuby->ShowDropList(0, 2, 0, 0, "a", -1, "", {});
    m_pHost->m_bAnswer = true;
    m_pRuby->ShowDropList(1, 3, 0, 0, "a", -1, "", {});
    m_pSynth->m_pWnd = nullptr;
    m_pRuby->ShowDropList(0, 4, 0, 0, "a", -1, "", {});
    EXPECT_TRUE(Headless::TakeShownMenus().empty());
    EXPECT_EQ(Call("log"), "canceled 1");
}

TEST_F(RubyEditPopupTest, InPlaceEditReportsChangesAndItsEnd)
{
    EXPECT_EQ(Script("createEdit nil, 4, [2, 2, 12, 3], 'start', nil, nil, nil, true"), "true");
    CEditAutoClose* pEdit = m_pRuby->GetInPlaceEdit();
    ASSERT_NE(pEdit, nullptr);
    const HWND hEdit = pEdit->GetSafeHwnd();
    ASSERT_NE(hEdit, nullptr);
    EXPECT_EQ(GetParent(hEdit), m_window.m_hWnd);
    EXPECT_EQ(GetDlgCtrlID(hEdit), 4);
    EXPECT_EQ(GetFocus(), hEdit);
    EXPECT_NE(GetWindowLong(hEdit, GWL_STYLE) & ES_MULTILINE, 0);
    EXPECT_EQ(m_pRuby->GetPopupId(), 4);
    EXPECT_EQ(Call("changes"), "") << "the text set while opening is not a change";

    // A second edit while this one is open is refused and changes nothing.
    EXPECT_FALSE(m_pRuby->ShowEdit(0, 8, Gdiplus::RectF(0, 0, 5, 5), "other", nullptr, 0xFF000000, 0xFFFFFFFF,
                                   false, false));
    EXPECT_EQ(m_pRuby->GetPopupId(), 4);
    EXPECT_EQ(pEdit->GetSafeHwnd(), hEdit);

    Headless::TypeText("xy");
    Headless::RunUntilIdle();
    EXPECT_EQ(Call("changes"), "4:x,4:xy");
    const int redraws = m_window.m_viewRedraws;
    // A multi-line edit ends when it loses the focus.
    SetFocus(m_window.m_hWnd);
    Headless::RunUntilIdle();
    EXPECT_EQ(pEdit->GetSafeHwnd(), nullptr);
    EXPECT_EQ(Call("log"), "finished 4 xy");
    EXPECT_GT(m_window.m_viewRedraws, redraws);

    // The same edit serves again; a password edit scrolls sideways whatever multi-line says.
    ASSERT_TRUE(m_pRuby->ShowEdit(0, 6, Gdiplus::RectF(0, 0, 5, 5), "pw", nullptr, 0xFF000000, 0xFFFFFFFF, true,
                                  true));
    EXPECT_EQ(m_pRuby->GetInPlaceEdit(), pEdit);
    EXPECT_EQ(GetWindowLong(pEdit->GetSafeHwnd(), GWL_STYLE) & (ES_MULTILINE | ES_PASSWORD | ES_AUTOHSCROLL),
              ES_PASSWORD | ES_AUTOHSCROLL);
    Press(VK_RETURN);
    EXPECT_EQ(Call("log"), "finished 6 pw");

    // A script font sizes the edit by the shown module's zoom and the area's scale.
    const float zoom = m_pModule->GetZoom();
    EXPECT_EQ(Script("createEdit 0, 5, [0, 0, 5, 5], '', Font.new('Verdana', 2, 'bold')"), "true");
    ASSERT_NE(pEdit->GetSafeHwnd(), nullptr);
    LOGFONT lf{};
    ASSERT_NE(GetObject(pEdit->GetFont(), sizeof lf, &lf), 0);
    EXPECT_STREQ(lf.lfFaceName, "Verdana");
    EXPECT_EQ(std::abs(lf.lfHeight), static_cast<LONG>((2 + 0.25f) * zoom * 8));
    EXPECT_GE(lf.lfWeight, FW_BOLD);
    Press(VK_ESCAPE);

    // Without a window area or a window for it nothing opens.
    m_pHost->m_bAnswer = false;
    EXPECT_FALSE(m_pRuby->ShowEdit(0, 7, Gdiplus::RectF(0, 0, 5, 5), "", nullptr, 0, 0, false, false));
    m_pHost->m_bAnswer = true;
    m_pHost->m_parent.m_pWnd = nullptr;
    EXPECT_FALSE(m_pRuby->ShowEdit(0, 7, Gdiplus::RectF(0, 0, 5, 5), "", nullptr, 0, 0, false, false));
    EXPECT_FALSE(m_pRuby->ShowEdit(3, 7, Gdiplus::RectF(0, 0, 5, 5), "", nullptr, 0, 0, false, false));
    EXPECT_EQ(m_pRuby->GetPopupId(), 5);
}

TEST_F(RubyEditPopupTest, ReleasingTheComponentClosesItsOpenEdit)
{
    ASSERT_TRUE(m_pRuby->ShowEdit(0, 1, Gdiplus::RectF(0, 0, 5, 5), "", nullptr, 0xFF000000, 0xFFFFFFFF, false,
                                  false));
    const HWND hEdit = m_pRuby->GetInPlaceEdit()->GetSafeHwnd();
    m_pModule->GetModuleContents().RemoveInst(m_pRuby);
    m_pRuby->ReleaseResources();
    EXPECT_FALSE(IsWindow(hEdit));
}

}  // namespace
