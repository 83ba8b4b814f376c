// The code component as the owner of its editors: the window opened on the face, typing, the end
// of an edit and its notice, the wheel on the face, and the face's text.

#include <gtest/gtest.h>

#include "components/gui/EditNotifications.h"
#include "core/ModuleGuiRecords.h"
#include "editor/support/FacePrimitives.h"
#include "editor/support/StyleIds.h"
#include "editor/support/Styles.h"
#include "engine/EngineSeams.h"
#include "platform/gdiplus/Graphics.h"
#include "plugin/AppSettings.h"
#include "plugin/RunMode.h"
#include "platform/win32/Threads.h"
#include "tests/components/stream/StreamCodeFixture.h"
#include "tests/support/HeadlessFixture.h"
#include "tests/support/ImageProbe.h"
#include "tests/support/StateEditNotice.h"

namespace streamcode_test {
namespace {

using SNotice = SStateNotice;

using CSchematicStandIn = CSchematicNoticeWindow;

const CMultiLineStateData& StateOf(const std::unique_ptr<CStateData>& p)
{
    static const CMultiLineStateData none;
    auto* pState = dynamic_cast<const CMultiLineStateData*>(p.get());
    return pState ? *pState : none;
}

class StreamCodeEditor : public StreamCodeFixture {
protected:
    void SetUp() override
    {
        StreamCodeFixture::SetUp();
        Headless::Reset();
        m_savedMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        m_savedCompile = GetAppSettings().m_bCompileAsYouType;
        WNDCLASSEX wc{};
        if (!GetClassInfoEx(nullptr, "C66Schematic", &wc)) {
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "C66Schematic";
            RegisterClassEx(&wc);
        }
        ASSERT_TRUE(m_window.CreateEx(0, "C66Schematic", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr));
        SetWindowSeam(&m_window);
        m_synth.m_pWnd = reinterpret_cast<CSchematicWnd*>(&m_window);
        m_synth.SetUiThread(GetCurrentThreadId());
        m_module.SetZoom(8.0f);
        m_module.SetViewOrigin(Gdiplus::PointF(16, 8));
        const float at[2] = {5, 3};
        auto pCode = std::make_unique<CInstStreamCode>(kAsmCodeTypeId, &m_module, at);
        m_pCode = pCode.get();
        m_pCode->SetContentsIndex(static_cast<short>(m_module.GetContents().size()));
        m_module.GetContents().push_back(m_pCode);
        m_parts.push_back(std::move(pCode));
        Edit(m_pCode, "streamout o;\r\nline 2");
        m_pProbe = Add<CProbe>();
        Connect(m_pCode->GetOutput(0), m_pProbe->GetInput(0));
        m_window.SetFocus();
    }
    void TearDown() override
    {
        m_synth.m_pWnd = nullptr;
        m_parts.clear();
        m_module.GetContents().clear();
        m_window.DestroyWindow();
        ResetEngineSeams();
        GetAppSettings().m_bCompileAsYouType = m_savedCompile;
        SetRunMode(m_savedMode);
        Headless::Reset();
    }
    // A press on the face at a point of the module (grid units), as the schematic window hands it.
    void Press(float x, float y)
    {
        CGuiMouseEvent e(kMouseLeftDown, Gdiplus::PointF(x, y));
        m_pCode->OnMouseEvent(&e);
        // The button comes up where it went down (the schematic's pixels less its scroll).
        Headless::MouseButton(Headless::Left, false, static_cast<int>(x * 8 - 16), static_cast<int>(y * 8 - 8));
        Headless::RunUntilIdle();
    }
    static void Key(UINT vk, UINT modifier = 0) { PressHeadlessKey(vk, modifier); }
    bool Wheel(float notches)
    {
        CGuiMouseEvent e(kMouseWheel, Gdiplus::PointF(8, 6));
        e.m_value = notches;
        m_pCode->OnMouseEvent(&e);
        return e.m_handled;
    }
    std::unique_ptr<Gdiplus::Bitmap> Face()
    {
        auto p = std::make_unique<Gdiplus::Bitmap>(260, 200, PixelFormat32bppARGB);
        Gdiplus::Graphics g(p.get());
        m_pCode->Draw(&g, Gdiplus::PointF(0, 0), 8.0f, nullptr, 0);
        m_pCode->DrawCustom(&g, Gdiplus::PointF(0, 0), 8.0f, nullptr, 0);
        return p;
    }

    CSchematicStandIn m_window;
    CInstStreamCode* m_pCode = nullptr;
    CProbe* m_pProbe = nullptr;
    int m_savedMode = kRunModeUnset;
    BYTE m_savedCompile = 0;
};

TEST_F(StreamCodeEditor, PressOpensTheEditorOverTheTextAreaWithTheCaretUnderThePoint)
{
    Press(14.0f, 5.5f);
    CMultiLineEditor& editor = m_pCode->GetEditWnd();
    ASSERT_NE(editor.m_hWnd, nullptr);
    RECT rc;
    GetWindowRect(editor.m_hWnd, &rc);
    // left = (5 + 1) * 8 - 16, top = 3 * 8 - 8, size 20 x 18 grid units.
    EXPECT_EQ(rc.left, 32);
    EXPECT_EQ(rc.top, 16);
    EXPECT_EQ(rc.right - rc.left, 160);
    EXPECT_EQ(rc.bottom - rc.top, 144);
    EXPECT_EQ(GetDlgCtrlID(editor.m_hWnd), 3);
    EXPECT_TRUE(IsWindowVisible(editor.m_hWnd));
    EXPECT_EQ(GetFocus(), editor.m_hWnd);
    EXPECT_EQ(editor.GetText(), "streamout o;\r\nline 2");
    EXPECT_EQ(m_pCode->GetFontSize(), 16.0f);
    // (14 - 5 - 1) * 8 = 64, (5.5 - 3) * 8 = 20 in the editor's client area.
    EXPECT_EQ(editor.GetCursorPos(), editor.ClientToText(CPoint(64, 20)));
    EXPECT_EQ(editor.GetCursorPos().line, 1);
}

TEST_F(StreamCodeEditor, TypingFiresOutputZeroAndCompilesWhenAsked)
{
    for (BYTE compile : {0, 1}) {
        SCOPED_TRACE(compile);
        GetAppSettings().m_bCompileAsYouType = compile;
        Edit(m_pCode, "streamout o;");
        Press(12.0f, 3.5f);
        Key(VK_END);
        Key(VK_LEFT);
        const int triggers = m_pProbe->m_textTriggers;
        Headless::TypeText(", p");
        Headless::RunUntilIdle();
        EXPECT_EQ(m_pCode->GetState().m_text, "streamout o, p;");
        EXPECT_EQ(m_pCode->GetText(), "streamout o, p;");
        EXPECT_EQ(m_pProbe->m_textTriggers, triggers + 3);
        EXPECT_EQ(Describe(m_pCode->GetOutputs()), compile ? ":1 o:39 p:39" : ":1 o:39");
        m_window.SetFocus();
        Headless::RunUntilIdle();
    }
}

TEST_F(StreamCodeEditor, EndingTheEditSendsBothStatesAndShowsTheNewTextOnTheFace)
{
    Press(12.0f, 3.5f);
    const HWND hEditor = m_pCode->GetEditWnd().m_hWnd;
    Key(VK_END);
    Headless::TypeText("!");
    Headless::Click(Headless::Left, 600, 400);   // on the schematic, outside the editor
    Headless::RunUntilIdle();
    ASSERT_EQ(m_window.m_notices.size(), 1u);
    const SNotice& n = m_window.m_notices[0];
    EXPECT_EQ(n.hwndFrom, hEditor);
    EXPECT_EQ(n.code, 0u);
    EXPECT_EQ(n.pInst, m_pCode);
    EXPECT_EQ(n.flag, 1);
    EXPECT_EQ(n.flag2, 1);
    EXPECT_EQ(StateOf(n.pBefore).m_text, "streamout o;\r\nline 2");
    EXPECT_EQ(StateOf(n.pAfter).m_text, "streamout o;!\r\nline 2");
    EXPECT_EQ(m_pCode->GetEditWnd().m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(hEditor));
    EXPECT_EQ(m_pCode->GetDrawEditor().GetText(), "streamout o;!\r\nline 2");
    EXPECT_EQ(m_pCode->GetState().m_text, "streamout o;!\r\nline 2");
}

TEST_F(StreamCodeEditor, DeletingTheComponentWhileEditingEndsTheEditQuietly)
{
    Press(12.0f, 3.5f);
    const HWND hEditor = m_pCode->GetEditWnd().m_hWnd;
    ASSERT_EQ(GetFocus(), hEditor);
    m_module.GetContents().erase(std::find(m_module.GetContents().begin(), m_module.GetContents().end(), m_pCode));
    std::erase_if(m_parts, [this](const std::unique_ptr<CInst>& p) { return p.get() == m_pCode; });
    Headless::RunUntilIdle();
    EXPECT_FALSE(IsWindow(hEditor));
    EXPECT_EQ(CMultiLineEditor::GetFocusedEditor(), nullptr);
    EXPECT_TRUE(m_window.m_notices.empty());
    Headless::Click(Headless::Left, 600, 400);   // no hook is left behind
    Headless::RunUntilIdle();
    EXPECT_TRUE(m_window.m_notices.empty());
}

TEST_F(StreamCodeEditor, EscapeSendsEqualStates)
{
    // A text that parses: the error marker of a reparse after Escape would be in the new state only.
    Edit(m_pCode, "streamout o;\r\nret;");
    Press(12.0f, 3.5f);
    Headless::TypeText("zz");
    Key(VK_ESCAPE);
    ASSERT_EQ(m_window.m_notices.size(), 1u);
    EXPECT_EQ(StateOf(m_window.m_notices[0].pBefore), StateOf(m_window.m_notices[0].pAfter));
    EXPECT_EQ(m_pCode->GetState().m_text, "streamout o;\r\nret;");
}

TEST_F(StreamCodeEditor, WheelScrollsTheFaceOnlyWhenTheTopLineChanges)
{
    CString text;
    for (int i = 0; i < 40; ++i)
        text.AppendFormat("// line %d\r\n", i);
    CMultiLineStateData state;
    state.m_text = text;
    state.m_topLine = 1;
    m_pCode->SetData(&state);
    Face();
    CMultiLineEditor& drawn = m_pCode->GetDrawEditor();
    ASSERT_GT(drawn.GetDrawnLines(), 0);
    ASSERT_NE(drawn.GetBackBuffer().GetBitmap(), nullptr);
    const int redraws = m_window.Redraws();
    EXPECT_TRUE(Wheel(1));
    EXPECT_EQ(drawn.GetTopLine(), 0);
    EXPECT_EQ(m_pCode->GetState().m_topLine, 0);
    EXPECT_EQ(drawn.GetBackBuffer().GetBitmap(), nullptr);
    EXPECT_GT(m_window.Redraws(), redraws);
    Face();
    const int after = m_window.Redraws();
    EXPECT_TRUE(Wheel(1));
    EXPECT_EQ(m_pCode->GetState().m_topLine, 0);
    EXPECT_NE(drawn.GetBackBuffer().GetBitmap(), nullptr);
    EXPECT_EQ(m_window.Redraws(), after);
    // Far down: held at the last full screen.
    EXPECT_TRUE(Wheel(-100));
    EXPECT_EQ(m_pCode->GetState().m_topLine, drawn.GetLineCount() - drawn.GetDrawnLines());
}

TEST_F(StreamCodeEditor, FaceShowsTheTextAndTheMoreBelowMark)
{
    CString text = "streamout o;";
    for (int i = 0; i < 30; ++i)
        text += "\r\n// more";
    Edit(m_pCode, text);
    auto pFace = Face();
    probe::WritePng(*pFace, probe::OutputFolder() / probe::TestFileName(".png"));
    const DWORD textColour = GetSchematicStyle(SchematicStyle::ColorAsmCodeForeground).m_color;
    // The text area starts at (1, 0) grid units: 8 pixels in.
    bool bText = false;
    for (int y = 0; y < 16 && !bText; ++y)
        for (int x = 8; x < 168 && !bText; ++x)
            bText = probe::Near(probe::At(*pFace, x, y), textColour, 24);
    EXPECT_TRUE(bText);
    EXPECT_TRUE(m_pCode->GetDrawEditor().IsMoreBelow());
    if (m_pCode->GetSymbol() && m_pCode->GetSymbol()->FindPrimitive(kKindEditPrimitiveEditArea)) {
        // The down mark's box: x from (1 + 20 - 1.3) * 8, y from (18 - 1.3) * 8, 6.4 pixels square.
        const DWORD down = GetSchematicStyle(SchematicStyle::ColorAsmPrimitiveScrollDown).m_color;
        EXPECT_TRUE(probe::Near(probe::At(*pFace, 160, 136), down, 8));
        const DWORD up = GetSchematicStyle(SchematicStyle::ColorAsmPrimitiveScrollUp).m_color;
        EXPECT_FALSE(probe::Near(probe::At(*pFace, 160, 9), up, 8));
    }
}

TEST_F(StreamCodeEditor, ColoursComeFromTheStyleFamiliesOfTheCodeKind)
{
    CInstStreamCode* pDsp = AddCode(kDspCodeTypeId, "");
    const struct {
        CInstStreamCode* p;
        int part;
        int style;   // -1: opaque red
    } parts[] = {{pDsp, 0, 374},  {pDsp, 16, 390}, {pDsp, 17, 395}, {pDsp, 18, 391}, {pDsp, 25, 399},
                 {m_pCode, 0, 452}, {m_pCode, 17, 473}, {m_pCode, 24, 472}, {pDsp, 26, -1}, {m_pCode, -1, -1}};
    for (const auto& c : parts)
        EXPECT_EQ(c.p->GetEditorColor(c.part), c.style < 0 ? 0xFFFF0000u : GetSchematicStyle(c.style).m_color)
            << c.part;
    const struct {
        CInstStreamCode* p;
        int code;
        bool bk;
        int style;   // -1: no colour
    } codes[] = {{pDsp, 0, false, 400}, {pDsp, 25, true, 451}, {pDsp, 26, false, -1}, {m_pCode, 34, false, 512},
                 {m_pCode, 34, true, 547}, {m_pCode, 35, true, -1}, {m_pCode, -1, false, -1}};
    for (const auto& c : codes)
        EXPECT_EQ(c.p->GetSyntaxColor(c.code, c.bk), c.style < 0 ? 0x00FFFFFFu : GetSchematicStyle(c.style).m_color)
            << c.code;
}

}  // namespace
}  // namespace streamcode_test
