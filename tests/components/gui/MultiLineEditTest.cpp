// The multi-line text: its typed readings, SetText and MIDI text, the wheel, the closed-editor
// notice, the editor colours and the records of both ids and all line-mark forms.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "components/gui/MultiLineEdit.h"
#include "core/ModuleGuiRecords.h"
#include "editor/support/Styles.h"
#include "engine/MidiMessage.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/StringFormat.h"
#include "plugin/FontDescription.h"
#include "tests/components/gui/EditFixture.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/HeadlessFixture.h"
#include "tests/support/ImageProbe.h"

using namespace editfix;

namespace {

class MultiLineEditTest : public EditComponentTest {
protected:
    CInstMultiLineEdit* MakeText(WORD typeId = 236)
    {
        auto* p = dynamic_cast<CInstMultiLineEdit*>(Make(typeId));
        EXPECT_NE(p, nullptr);
        return p;
    }
};

TEST_F(MultiLineEditTest, TextAnswersTheTypedQuestions)
{
    CInstMultiLineEdit* p = MakeText();
    struct BoolCase {
        const char* pszText;
        bool value;
    };
    for (const BoolCase& c : {BoolCase{"yes", true}, BoolCase{"on", true}, BoolCase{"T", true},
                              BoolCase{"yes please", false}, BoolCase{" yes", false}, BoolCase{"", false}}) {
        p->SetText(c.pszText, p->NewTriggerId());
        EXPECT_EQ(p->R2L_GetBoolean(1, 0), c.value) << c.pszText;
    }

    p->SetText("10, 20, 30, 40", 2);
    const Gdiplus::RectF* pArea = p->R2L_GetArea(3, 0);
    EXPECT_EQ(pArea->X, 10);
    EXPECT_EQ(pArea->Y, 20);
    EXPECT_EQ(pArea->Width, 30);
    EXPECT_EQ(pArea->Height, 40);

    struct PointsCase {
        const char* pszText;
        std::vector<float> xy;
    };
    for (const PointsCase& c : {PointsCase{"1,2;3,4", {1, 2, 3, 4}}, PointsCase{"1;2", {1, 0, 2, 0}},
                                PointsCase{"1,2\r\n3,4", {1, 2, 3, 4}}}) {
        p->SetText(c.pszText, p->NewTriggerId());
        const std::vector<Gdiplus::PointF>* pPoints = p->R2L_GetPointArray(4, 0);
        ASSERT_NE(pPoints, nullptr) << c.pszText;
        std::vector<float> xy;
        for (const Gdiplus::PointF& pt : *pPoints) {
            xy.push_back(pt.X);
            xy.push_back(pt.Y);
        }
        EXPECT_EQ(xy, c.xy) << c.pszText;
    }

    struct FontCase {
        const char* pszText;
        const char* pszFace;
        float size;
        int style;
    };
    for (const FontCase& c : {FontCase{"Tahoma", "Arial", 3, 0}, FontCase{"Tahoma, 2, bold italic", "Tahoma", 6, 3}}) {
        p->SetText(c.pszText, p->NewTriggerId());
        const CFontSpec* pFont = p->GetFontAtScale(3);
        EXPECT_EQ(pFont->GetFace(), c.pszFace) << c.pszText;
        EXPECT_FLOAT_EQ(pFont->GetSize(), c.size) << c.pszText;
        EXPECT_EQ(pFont->GetStyle(), c.style) << c.pszText;
    }

    p->SetText("2, cent, bottom", 5);
    const Gdiplus::StringFormat* pFormat = p->R2L_GetStringFormat(6, 0);
    EXPECT_EQ(pFormat->GetFormatFlags(), 2);
    EXPECT_EQ(pFormat->GetAlignment(), Gdiplus::StringAlignmentCenter);
    EXPECT_EQ(pFormat->GetLineAlignment(), Gdiplus::StringAlignmentFar);
    p->SetText("", 7);
    EXPECT_EQ(p->R2L_GetIntArray(8, 0), nullptr);
}

TEST_F(MultiLineEditTest, InputAndMidiChangeTheTextOnlyWhenItDiffersAndNoEditorIsOpen)
{
    CInstMultiLineEdit* p = MakeText();
    LogOutput(p, 0);
    Link(kStringOut, p, 0);
    m_pSource->m_string = "abc";
    p->L2R_TriggerId(10, 0);
    p->L2R_TriggerId(11, 0);
    EXPECT_EQ(m_pLog->m_ids[0], std::vector<DWORD>{10}) << "the same text fires nothing";
    p->SetEditorOpen(true);
    m_pSource->m_string = "xyz";
    p->L2R_TriggerId(12, 0);
    EXPECT_EQ(p->R2L_GetString(13, 0), "abc");
    p->SetEditorOpen(false);

    struct MidiCase {
        int status, data1, data2;
        const char* pszText;
    };
    const MidiCase cases[] = {{0x91, 60, 100, "NOTEON note=60 vel=100 ch=2"},
                              {0xE0, 0, 64, "PBEND bend=64 ch=1"},
                              {0x8F, 1, 2, "NOTEOFF note=1 vel=2 ch=16"},
                              {0xA0, 60, 10, "NOTEOFF note=1 vel=2 ch=16"}};
    for (const MidiCase& c : cases) {
        CMidiMessage message;
        message.FromShort(c.status, c.data1, c.data2);
        p->L2R_MidiEvent(1, message, 0);
        EXPECT_EQ(p->R2L_GetString(1, 0), c.pszText) << std::hex << c.status;
    }
    const size_t fired = m_pLog->m_ids[0].size();
    CMidiMessage again;
    again.FromShort(0x8F, 1, 2);
    p->L2R_MidiEvent(1, again, 0);
    EXPECT_EQ(m_pLog->m_ids[0].size(), fired) << "a repeated message fires nothing";
}

TEST_F(MultiLineEditTest, WheelScrollsTheFaceAndTheStateKeepsTheFirstLine)
{
    CInstMultiLineEdit* p = MakeText();
    CString text;
    for (int i = 0; i < 20; ++i)
        text += "line\n";
    p->SetText(text, 1);
    CMultiLineStateData state = p->GetState();
    state.m_topLine = 1;
    p->SetData(&state);
    CGuiMouseEvent up(kMouseWheel, Gdiplus::PointF(3, 3));
    up.m_value = 1;
    p->OnMouseEvent(&up);
    EXPECT_TRUE(up.m_accepted);
    EXPECT_EQ(p->GetState().m_topLine, 0);
    CGuiMouseEvent down(kMouseWheel, Gdiplus::PointF(3, 3));
    down.m_value = -10;
    p->OnMouseEvent(&down);
    EXPECT_EQ(p->GetState().m_topLine, p->GetLineCount() - p->GetShownLineCount());
    std::unique_ptr<CStateData> pData(p->GetData());
    EXPECT_EQ(dynamic_cast<CMultiLineStateData*>(pData.get())->m_topLine, p->GetState().m_topLine);
}

TEST_F(MultiLineEditTest, ClosedEditorSendsBothStatesToTheWindow)
{
    CInstMultiLineEdit* p = MakeText();
    OpenWindow();
    CMultiLineStateData before, after;
    before.m_text = "old";
    after.m_text = "new";
    after.m_lineFlags[2] = 1;
    p->SetEditorOpen(true);
    p->OnEditorClosed(before, after);
    EXPECT_FALSE(p->IsEditorOpen());
    EXPECT_EQ(p->GetState().m_text, "new");
    ASSERT_EQ(m_window.m_notices.size(), 1u);
    const SNotice& n = m_window.m_notices[0];
    EXPECT_EQ(n.code, kStateEditFinishedNotification);
    EXPECT_EQ(n.pInst, p);
    auto* pBefore = dynamic_cast<CMultiLineStateData*>(n.pBefore.get());
    auto* pAfter = dynamic_cast<CMultiLineStateData*>(n.pAfter.get());
    ASSERT_TRUE(pBefore && pAfter);
    EXPECT_EQ(*pBefore, before);
    EXPECT_EQ(*pAfter, after);
}

TEST_F(MultiLineEditTest, PressOpensTheInPlaceEditorWhoseTypingFiresAndWhoseEndIsSent)
{
    auto* p = dynamic_cast<CInstMultiLineEdit*>(Make(236, 2, 2));
    ASSERT_NE(p, nullptr);
    OpenWindow();
    LogOutput(p, 0);
    CMultiLineStateData state;
    state.m_text = "one\r\ntwo";
    p->SetData(&state);
    const size_t fired = m_pLog->m_ids[0].size();
    CGuiMouseEvent press(kMouseLeftDown, Gdiplus::PointF(6, 2.5f));
    p->OnMouseEvent(&press);
    Headless::MouseButton(Headless::Left, false, 60, 60);
    Headless::RunUntilIdle();
    CMultiLineEditor& editor = p->GetInPlaceEditor();
    ASSERT_NE(editor.m_hWnd, nullptr);
    EXPECT_TRUE(p->IsEditorOpen());
    EXPECT_EQ(GetFocus(), editor.m_hWnd);
    EXPECT_EQ(p->GetFontSize(), 16.0f);
    RECT rc;
    GetWindowRect(editor.m_hWnd, &rc);
    MapWindowPoints(nullptr, m_window.m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
    // (2 + 1) x 8, 2 x 8, the text area of 10 x 14 grid units.
    EXPECT_EQ(rc.left, 24);
    EXPECT_EQ(rc.top, 16);
    EXPECT_EQ(rc.right - rc.left, 80);
    EXPECT_EQ(rc.bottom - rc.top, 112);
    PressHeadlessKey(VK_END);
    Headless::TypeText("s");
    Headless::RunUntilIdle();
    EXPECT_EQ(p->GetState().m_text, "ones\r\ntwo");
    EXPECT_EQ(m_pLog->m_ids[0].size(), fired + 1);
    POINT outside{380, 250};
    ClientToScreen(m_window.m_hWnd, &outside);
    Headless::Click(Headless::Left, outside.x, outside.y);
    Headless::RunUntilIdle();
    EXPECT_FALSE(p->IsEditorOpen());
    EXPECT_EQ(editor.m_hWnd, nullptr);
    ASSERT_EQ(m_window.m_notices.size(), 1u);
    auto* pAfter = dynamic_cast<CMultiLineStateData*>(m_window.m_notices[0].pAfter.get());
    ASSERT_NE(pAfter, nullptr);
    EXPECT_EQ(pAfter->m_text, "ones\r\ntwo");
    EXPECT_EQ(p->GetFaceEditor().GetText(), "ones\r\ntwo");
}

TEST_F(MultiLineEditTest, FaceShowsTheTextThroughTheFaceEditor)
{
    CInstMultiLineEdit* p = MakeText();
    p->SetText("Hello", 1);
    Gdiplus::Bitmap bitmap(120, 130, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&bitmap);
    p->Draw(&g, Gdiplus::PointF(0, 0), 8, nullptr, 0);
    p->DrawCustom(&g, Gdiplus::PointF(0, 0), 8, nullptr, 0);
    EXPECT_EQ(p->GetFaceEditor().GetText(), "Hello");
    const Gdiplus::ARGB ink = GetSchematicStyle(SchematicStyle::ColorMultiLineForeground).m_color;
    const Gdiplus::ARGB paper = GetSchematicStyle(SchematicStyle::ColorMultiLineBackground).m_color;
    EXPECT_TRUE(probe::Near(probe::At(bitmap, 80, 100), paper, 2));
    bool bInk = false;
    for (int y = 0; y < 18 && !bInk; ++y)
        for (int x = 8; x < 88 && !bInk; ++x)
            bInk = probe::Near(probe::At(bitmap, x, y), ink, 24);
    EXPECT_TRUE(bInk);
}

TEST_F(MultiLineEditTest, EditorColoursComeFromTheStyleKeys)
{
    EXPECT_EQ(MultiLineEditorColor(0), GetSchematicStyle(SchematicStyle::ColorMultiLineBackground).m_color);
    EXPECT_EQ(MultiLineEditorColor(17), GetSchematicStyle(SchematicStyle::ColorMultiLineLineErrorForeground).m_color);
    EXPECT_EQ(MultiLineEditorColor(25), GetSchematicStyle(SchematicStyle::ColorMultiLineLineNrBookmarkForeground).m_color);
    EXPECT_EQ(MultiLineEditorColor(26), 0xFFFF0000u);
    EXPECT_EQ(MultiLineEditorColor(-1), 0xFFFF0000u);
}

TEST_F(MultiLineEditTest, RecordsOfBothIdsAndEveryLineMarkForm)
{
    // Type 25: the text alone, loaded into a 10 x 14 face and saved as 236.
    CInstMultiLineEdit* pOld = MakeText(25);
    EXPECT_EQ(pOld->GetTypeId(), 236);
    const Bytes oldRecord = Write([](CArchive& ar) { ar << CString("old text"); });
    EXPECT_EQ(Read(oldRecord, [&](CArchive& ar) { pOld->LoadData(ar, 171); }), 0u);
    EXPECT_EQ(pOld->GetState().m_text, "old text");
    EXPECT_EQ(pOld->GetTextWidth(), 10);
    EXPECT_EQ(pOld->GetTextHeight(), 14);
    const Bytes saved = Write([&](CArchive& ar) { pOld->SaveData(ar); });
    EXPECT_EQ(saved, Write([](CArchive& ar) { ar << 10.0f << 14.0f << CString("old text") << 0; }));

    struct Case {
        short version;
        Bytes marks;   // the record after the text
        std::map<int, int> expected;
    };
    const Bytes pairs = Write([](CArchive& ar) { ar << 2 << 1 << 4 << 7 << 2; });
    const Bytes flat = Write([](CArchive& ar) { ar << 3 << 0 << 4 << 2; });
    const Case cases[] = {{143, {}, {}}, {152, flat, {{1, 4}, {2, 2}}}, {171, pairs, {{1, 4}, {7, 2}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Bytes record = Write([](CArchive& ar) { ar << 12.0f << 6.0f << CString("a\nb\nc"); });
        record.insert(record.end(), c.marks.begin(), c.marks.end());
        CInstMultiLineEdit* p = MakeText();
        EXPECT_EQ(Read(record, [&](CArchive& ar) { p->LoadData(ar, c.version); }), 0u);
        EXPECT_EQ(p->GetState().m_lineFlags, c.expected);
        EXPECT_EQ(p->GetTextWidth(), 12);
        EXPECT_EQ(p->GetTextHeight(), 6);
        const Bytes again = Write([&](CArchive& ar) { p->SaveData(ar); });
        CInstMultiLineEdit* pCopy = MakeText();
        EXPECT_EQ(Read(again, [&](CArchive& ar) { pCopy->LoadData(ar, 171); }), 0u);
        EXPECT_EQ(pCopy->GetState(), p->GetState());
    }

    // A mark count beyond the bytes left is refused before anything is allocated.
    Bytes cut = Write([](CArchive& ar) { ar << 12.0f << 6.0f << CString("x") << 0x10000000 << 1 << 2; });
    CInstMultiLineEdit* pCut = MakeText();
    EXPECT_ANY_THROW(Read(cut, [&](CArchive& ar) { pCut->LoadData(ar, 171); }));
}

TEST_F(MultiLineEditTest, FaceShowsScrollMarksWhereLinesAreHidden)
{
    CInstMultiLineEdit* p = MakeText();
    CString text;
    for (int i = 0; i < 20; ++i)
        text += "line\n";
    p->SetText(text, 1);
    const Gdiplus::ARGB up = GetSchematicStyle(SchematicStyle::ColorMultiLinePrimitiveScrollUp).m_color;
    const Gdiplus::ARGB down = GetSchematicStyle(SchematicStyle::ColorMultiLinePrimitiveScrollDown).m_color;
    auto render = [&]() {
        auto pBitmap = std::make_unique<Gdiplus::Bitmap>(120, 130, PixelFormat32bppARGB);
        Gdiplus::Graphics g(pBitmap.get());
        g.Clear(Gdiplus::Color(0xFF000000));
        p->DrawCustom(&g, Gdiplus::PointF(0, 0), 8, nullptr, 0);
        return pBitmap;
    };
    auto at = [](Gdiplus::Bitmap& b, int x, int y) {
        Gdiplus::Color c;
        b.GetPixel(x, y, &c);
        return c.GetValue();
    };
    // The marks sit 0.5 units in from the text area's right corners: (80.8, 4 .. 10.4) and (80.8, 101.6 .. 108).
    auto pTop = render();
    EXPECT_NE(at(*pTop, 81, 8), up) << "first line shown: no mark above";
    EXPECT_EQ(at(*pTop, 81, 103), down);
    CGuiMouseEvent wheel(kMouseWheel, Gdiplus::PointF(3, 3));
    wheel.m_value = -10;
    p->OnMouseEvent(&wheel);
    auto pEnd = render();
    EXPECT_EQ(at(*pEnd, 81, 8), up);
    EXPECT_NE(at(*pEnd, 81, 103), down) << "last line shown: no mark below";
    // The picture survives as PNG with the same marks.
    const std::filesystem::path path = probe::OutputFolder() / probe::TestFileName(".png");
    ASSERT_TRUE(probe::WritePng(*pEnd, path));
    const std::unique_ptr<Gdiplus::Bitmap> pPng = probe::ReadPng(path);
    ASSERT_NE(pPng, nullptr);
    EXPECT_EQ(probe::At(*pPng, 81, 8), up);
}

} // namespace
