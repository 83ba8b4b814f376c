// The editable value box: committing typed text by type, the pull rule, the text conversions of a
// String box, MIDI text, the drag on the handle, the Boolean click and the in-place edit with their
// edit-finished notices, the type change and the records.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "components/gui/TextValueAnswers.h"
#include "components/gui/EditValue.h"
#include "editor/support/Styles.h"
#include "engine/MidiMessage.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/StringFormat.h"
#include "platform/mfc/Archive.h"
#include "plugin/AppSettings.h"
#include "plugin/FontDescription.h"
#include "tests/components/gui/EditFixture.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/ImageProbe.h"

using namespace editfix;

namespace {

class EditValueTest : public EditComponentTest {
protected:
    CInstAllEdit* MakeEdit(WORD typeId, float x = 0, float y = 0)
    {
        auto* p = dynamic_cast<CInstAllEdit*>(Make(typeId, x, y));
        EXPECT_NE(p, nullptr) << typeId;
        return p;
    }
    static void Type(CInstAllEdit* p, const char* pszText)
    {
        CEditStateData data(pszText);
        p->SetData(&data);
    }
};

TEST_F(EditValueTest, TypedTextBecomesTheValueByType)
{
    struct Case {
        WORD typeId;
        const char* pszText;
        const char* pszShown;
        float floatValue;
        int intValue;
        bool boolValue;
    };
    const Case cases[] = {
        {11, "abc", "0", 0, 0, false},        {11, "", "0", 0, 0, false},
        {11, "2*3", "6", 6, 0, false},        {11, "1/4", "0.25", 0.25f, 0, false},
        {29, "7.9", "7", 0, 7, false},        {29, "-7.9", "-7", 0, -7, false},
        {29, "2*(3", "0", 0, 0, false},       {406, "true", "False", 0, 0, false},
        {406, "True", "True", 0, 0, true},    {88, " a, b ", " a, b ", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typeId << " '" << c.pszText << "'");
        CInstAllEdit* p = MakeEdit(c.typeId);
        LogOutput(p, 0);
        m_pLog->m_ids[0].clear();
        Type(p, c.pszText);
        EXPECT_EQ(p->GetText(), c.pszShown);
        EXPECT_FLOAT_EQ(p->R2L_GetFloat(1000, 0), c.floatValue);
        EXPECT_EQ(p->R2L_GetInt(1000, 0), c.intValue);
        EXPECT_EQ(p->R2L_GetBoolean(1000, 0), c.boolValue);
        EXPECT_EQ(m_pLog->m_ids[0].size(), 1u) << "each commit fires output 0 once";
    }
    CInstAllEdit* pString = MakeEdit(88);
    Type(pString, "x y");
    EXPECT_EQ(pString->R2L_GetString(1, 0), "x y");
}

TEST_F(EditValueTest, ExactFloatsShowEightDigits)
{
    CInstAllEdit* p = MakeEdit(11);
    Type(p, "1/3");
    EXPECT_EQ(p->GetText(), "0.333333");
    GetAppSettings().m_bDisplayExactFloats = 1;
    Type(p, "1/3");
    GetAppSettings().m_bDisplayExactFloats = 0;
    EXPECT_EQ(p->GetText(), "0.33333334");
}

TEST_F(EditValueTest, PullsReadInputZeroOncePerIdAndNeverForTheirOwnTrigger)
{
    CInstAllEdit* p = MakeEdit(11);
    Link(kFloatOut, p, 0);
    m_pSource->m_float = 4;
    m_pSynth->m_fanOut = 1;   // pulls refresh only while a trigger fans out
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(50, 0), 4.0f);
    m_pSource->m_float = 5;
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(50, 0), 4.0f);
    EXPECT_EQ(m_pSource->m_pulls, 1);
    EXPECT_EQ(p->GetText(), "4");

    // The box's own change fires with a new id; a pull with that id answers the typed value.
    LogOutput(p, 0);
    Type(p, "9");
    ASSERT_EQ(m_pLog->m_ids[0].size(), 1u);
    const int pulls = m_pSource->m_pulls;
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(m_pLog->m_ids[0][0], 0), 9.0f);
    EXPECT_EQ(m_pSource->m_pulls, pulls);

    // Outside a fan-out the stored value is answered.
    m_pSynth->m_fanOut = 0;
    EXPECT_FLOAT_EQ(p->R2L_GetFloat(60, 0), 9.0f);
    EXPECT_EQ(m_pSource->m_pulls, pulls);
}

TEST_F(EditValueTest, TriggerReadsInputZeroAndPassesTheIdOn)
{
    CInstAllEdit* p = MakeEdit(29);
    Link(kIntOut, p, 0);
    LogOutput(p, 0);
    m_pSource->m_int = 12;
    p->L2R_TriggerId(77, 0);
    EXPECT_EQ(p->GetText(), "12");
    EXPECT_EQ(m_pLog->m_ids[0], std::vector<DWORD>{77});
}

TEST_F(EditValueTest, StringBoxReadsItsTextAsOtherTypes)
{
    CInstAllEdit* p = MakeEdit(88);
    Type(p, "1, 2 ,3");
    ASSERT_NE(p->R2L_GetIntArray(1, 0), nullptr);
    EXPECT_EQ(*p->R2L_GetIntArray(1, 0), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(*p->R2L_GetFloatArray(1, 0), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(*p->R2L_GetStringArray(1, 0), (std::vector<CString>{"1", "2", "3"}));
    const Gdiplus::RectF* pArea = p->R2L_GetArea(2, 0);
    EXPECT_EQ(pArea->X, 1);
    EXPECT_EQ(pArea->Y, 2);
    EXPECT_EQ(pArea->Width, 3);
    EXPECT_EQ(pArea->Height, 0);

    Type(p, "1,2;3,4");
    const std::vector<Gdiplus::PointF>* pPoints = p->R2L_GetPointArray(3, 0);
    ASSERT_NE(pPoints, nullptr);
    ASSERT_EQ(pPoints->size(), 2u);
    EXPECT_EQ((*pPoints)[0].X, 1);
    EXPECT_EQ((*pPoints)[0].Y, 2);
    EXPECT_EQ((*pPoints)[1].X, 3);
    EXPECT_EQ((*pPoints)[1].Y, 4);
    EXPECT_EQ(p->R2L_GetIntArray(3, 0)->size(), 3u) << "the caches follow the new text";

    Type(p, "");
    EXPECT_EQ(p->R2L_GetIntArray(4, 0), nullptr);
    EXPECT_EQ(p->R2L_GetPointArray(4, 0), nullptr);

    struct FontCase {
        const char* pszText;
        float scale;
        const char* pszFace;
        float size;
        int style;
    };
    const FontCase fonts[] = {{"Courier New,12,bold italic", 2, "Courier New", 24, 3},
                              {"Arial,10,5", 1, "Arial", 10, 5},
                              {"Tahoma", 1, "Tahoma", 1, 0},
                              {"Verdana, 8, underline strike", 1, "Verdana", 8, 12}};
    for (const FontCase& c : fonts) {
        Type(p, c.pszText);
        const CFontSpec* pFont = p->GetFontAtScale(10 + static_cast<DWORD>(c.style), c.scale);
        ASSERT_NE(pFont, nullptr) << c.pszText;
        EXPECT_EQ(pFont->GetFace(), c.pszFace) << c.pszText;
        EXPECT_FLOAT_EQ(pFont->GetSize(), c.size) << c.pszText;
        EXPECT_EQ(pFont->GetStyle(), c.style) << c.pszText;
    }

    Type(p, "vert nowrap, right, bottom");
    const Gdiplus::StringFormat* pFormat = p->R2L_GetStringFormat(20, 0);
    EXPECT_EQ(pFormat->GetFormatFlags(), 4098);
    EXPECT_EQ(pFormat->GetAlignment(), Gdiplus::StringAlignmentFar);
    EXPECT_EQ(pFormat->GetLineAlignment(), Gdiplus::StringAlignmentFar);
}

TEST_F(EditValueTest, MidiMessagesShowAsTextInAStringBoxOnly)
{
    CInstAllEdit* p = MakeEdit(88);
    CInstAllEdit* pFloat = MakeEdit(11);
    Type(p, "before");
    CMidiMessage message;
    message.FromShort(0xA0, 60, 10);   // poly pressure shows nothing
    p->L2R_MidiEvent(1, message, 0);
    EXPECT_EQ(p->GetText(), "before");
    message.FromShort(0x91, 60, 100);
    p->L2R_MidiEvent(2, message, 0);
    pFloat->L2R_MidiEvent(2, message, 0);
    EXPECT_EQ(p->GetText(), "NOTEON note=60 vel=100 ch=2");
    EXPECT_EQ(pFloat->GetText(), "0");
    const BYTE sysex[] = {0xF0, 0x01, 0x02, 0xF7};
    message.Assign(sysex, 4);
    p->L2R_MidiEvent(3, message, 0);
    EXPECT_EQ(p->GetText(), "NOTEON note=60 vel=100 ch=2");
}

TEST_F(EditValueTest, DraggingTheHandleFollowsTheRowsAndKeys)
{
    CInstAllEdit* p = MakeEdit(11, 10, 10);
    LogOutput(p, 0);
    const Gdiplus::RectF handle = p->GetDragRect();
    ASSERT_GT(handle.Width, 0);
    const float x = 10 + handle.X + 0.5f, y = 10 + handle.Y + 0.5f;
    struct Case {
        float dx, dy;   // grid units at zoom 8, so one unit of the drag
        bool shift;
        const char* pszShown;
    };
    const Case cases[] = {
        {0, 1, false, "0"},      // a row of exactly one unit changes nothing
        {0, -1, false, "0"},
        {3, -5, false, "15"},    // step dx, five rows up
        {3, 5, false, "-15"},
        {0, -5, false, "0"},     // no sideways move: step 0
        {3, -5, true, "0"},      // Shift from the press keeps the first step, 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy << (c.shift ? " shift" : ""));
        Type(p, "0");
        if (c.shift) {
            Headless::Key(VK_SHIFT, true);
            Headless::RunUntilIdle();
        }
        Mouse(p, kMouseLeftDown, x, y);
        ASSERT_TRUE(p->IsDragging());
        Mouse(p, kMouseCapturedMove, x + c.dx, y + c.dy);
        Mouse(p, kMouseLeftUpCaptured, x + c.dx, y + c.dy);
        if (c.shift) {
            Headless::Key(VK_SHIFT, false);
            Headless::RunUntilIdle();
        }
        EXPECT_FALSE(p->IsDragging());
        EXPECT_EQ(p->GetText(), c.pszShown);
    }

    CInstAllEdit* pInt = MakeEdit(29, 30, 10);
    const float ix = 30 + handle.X + 0.5f;
    Mouse(pInt, kMouseLeftDown, ix, y);
    Mouse(pInt, kMouseCapturedMove, ix + 4, y - 3);   // step 10^(4/4) = 10, three rows
    EXPECT_EQ(pInt->GetText(), "30");
    Mouse(pInt, kMouseLeftUpCaptured, ix + 4, y - 3);
}

TEST_F(EditValueTest, BooleanClickSendsOneNoticeWithBothTexts)
{
    CInstAllEdit* p = MakeEdit(406, 2, 2);
    LogOutput(p, 0);
    Mouse(p, kMouseLeftDown, 4, 3);   // no window: flips, fires, sends nothing
    EXPECT_EQ(p->GetText(), "True");
    EXPECT_EQ(m_pLog->m_ids[0].size(), 1u);

    OpenWindow();
    Mouse(p, kMouseRightDown, 4, 3);
    Mouse(p, kMouseLeftDown, 4, 3);
    EXPECT_EQ(p->GetText(), "False");
    EXPECT_EQ(m_pLog->m_ids[0].size(), 2u) << "the window's undo step fires nothing more";
    ASSERT_EQ(m_window.m_notices.size(), 1u);
    const SNotice& n = m_window.m_notices[0];
    EXPECT_EQ(n.code, kEditFinishedNotification);
    EXPECT_EQ(n.pInst, p);
    EXPECT_EQ(n.hwndFrom, m_window.m_hWnd);
    EXPECT_EQ(TextOf(n.pBefore), "True");
    EXPECT_EQ(TextOf(n.pAfter), "False");
}

TEST_F(EditValueTest, InPlaceEditFiresAtEveryChangeAndEscapeRestores)
{
    CInstAllEdit* p = MakeEdit(88, 4, 6);
    Type(p, "old");
    LogOutput(p, 0);
    m_pLog->m_ids[0].clear();
    Mouse(p, kMouseLeftDown, 6, 7);
    EXPECT_EQ(p->GetEditWindow(), nullptr) << "no window, no edit";

    OpenWindow();
    Mouse(p, kMouseLeftDown, 6, 7);
    CEditAutoClose* pEdit = p->GetEditWindow();
    ASSERT_NE(pEdit, nullptr);
    ASSERT_NE(pEdit->GetSafeHwnd(), nullptr);
    // The text area (1.25, 0, 9.5, 2) at (4, 6) and zoom 8, in window pixels.
    CRect rect;
    GetWindowRect(pEdit->GetSafeHwnd(), &rect);
    POINT origin{0, 0};
    ClientToScreen(m_window.m_hWnd, &origin);
    EXPECT_EQ(rect.left - origin.x, 43);
    EXPECT_EQ(rect.top - origin.y, 49);
    EXPECT_EQ(rect.right - origin.x, 117);
    EXPECT_EQ(rect.bottom - origin.y, 63);
    EXPECT_EQ(GetFocus(), pEdit->GetSafeHwnd());

    Headless::TypeText("ab");   // the whole text was selected
    Headless::RunUntilIdle();
    EXPECT_EQ(p->GetText(), "ab");
    EXPECT_EQ(m_pLog->m_ids[0].size(), 2u);
    Headless::Key(VK_ESCAPE, true);
    Headless::Key(VK_ESCAPE, false);
    Headless::RunUntilIdle();
    EXPECT_EQ(p->GetText(), "old");
    EXPECT_EQ(pEdit->GetSafeHwnd(), nullptr);
    ASSERT_EQ(m_window.m_notices.size(), 1u);
    EXPECT_EQ(TextOf(m_window.m_notices[0].pBefore), "old");
    EXPECT_EQ(TextOf(m_window.m_notices[0].pAfter), "old");

    // Enter ends with the typed text; the notice carries both.
    p->GetEditRect(nullptr);
    Headless::TypeText("new");
    Headless::Key(VK_RETURN, true);
    Headless::Key(VK_RETURN, false);
    Headless::RunUntilIdle();
    ASSERT_EQ(m_window.m_notices.size(), 2u);
    EXPECT_EQ(TextOf(m_window.m_notices[1].pBefore), "old");
    EXPECT_EQ(TextOf(m_window.m_notices[1].pAfter), "new");
    EXPECT_EQ(p->GetText(), "new");
}

TEST_F(EditValueTest, TypeChangeRetypesTheConnectorsAndTheSavedId)
{
    CInstAllEdit* p = MakeEdit(88);
    Type(p, "2*4");
    p->SetInputType(0, kConnectorFloat);
    EXPECT_EQ(p->GetTypeId(), 11);
    EXPECT_EQ(p->GetValueType(), kConnectorFloat);
    EXPECT_EQ(p->GetText(), "8");
    EXPECT_EQ(p->GetInput(0)->GetType(), kConnectorFloat);
    EXPECT_EQ(p->GetOutput(0)->GetType(), kConnectorFloat);
    p->SetOutputType(0, kConnectorBoolean);
    EXPECT_EQ(p->GetTypeId(), 406);
    EXPECT_EQ(p->GetText(), "False");
    p->SetOutputType(0, kConnectorArea);   // not a value type of the box
    EXPECT_EQ(p->GetTypeId(), 406);
    EXPECT_EQ(p->GetInputTypes(0).size(), 4u);
    EXPECT_TRUE(p->GetInputTypes(1).empty());
}

TEST_F(EditValueTest, FaceGeometryAndHitTest)
{
    CInstAllEdit* pFloat = MakeEdit(11, 3, 4);
    CInstAllEdit* pString = MakeEdit(88);
    EXPECT_EQ(pFloat->GetTextRect().Width, 10 - 0.5f - 1.25f);
    EXPECT_EQ(pString->GetTextRect().Width, 9.5f);
    EXPECT_EQ(pString->GetDragRect().Width, 0);
    ASSERT_NE(pFloat->HitTest(Gdiplus::PointF(10, 1)), nullptr);
    EXPECT_EQ(pFloat->HitTest(Gdiplus::PointF(10, 1))->m_cursorType, 0) << "on the handle";
    EXPECT_EQ(pFloat->HitTest(Gdiplus::PointF(2, 1))->m_cursorType, 1);
    EXPECT_EQ(pFloat->HitTest(Gdiplus::PointF(2, 3)), nullptr);

    EXPECT_TRUE(pFloat->Resize(Gdiplus::SizeF(20.4f, 4)));
    EXPECT_EQ(pFloat->GetEditWidth(), 16);
    EXPECT_EQ(pFloat->GetOutput(0)->GetPinX(), 18);
    EXPECT_FALSE(pFloat->Resize(Gdiplus::SizeF(20, 9)));
    EXPECT_TRUE(pFloat->Resize(Gdiplus::SizeF(2, 4)));
    EXPECT_EQ(pFloat->GetEditWidth(), 1);
    const Gdiplus::RectF label = pFloat->GetLabelRect(Gdiplus::PointF(3, 4));
    EXPECT_EQ(label.Y, 2.5f);
    EXPECT_EQ(label.Width, 5);
}

TEST_F(EditValueTest, RecordsOfEveryTypeSaveBackTheSameBytes)
{
    struct Case {
        WORD typeId;
        const char* pszText;
    };
    for (const Case& c : {Case{11, "2.5"}, Case{29, "-3"}, Case{406, "True"}, Case{88, "text, with \"quotes\""}}) {
        SCOPED_TRACE(c.typeId);
        CInstAllEdit* p = MakeEdit(c.typeId);
        Type(p, c.pszText);
        p->Resize(Gdiplus::SizeF(18, 4));
        const Bytes saved = Write([&](CArchive& ar) { p->SaveData(ar); });
        CInstAllEdit* pLoaded = MakeEdit(c.typeId);
        EXPECT_EQ(Read(saved, [&](CArchive& ar) { pLoaded->LoadData(ar, 171); }), 0u);
        EXPECT_EQ(pLoaded->GetText(), p->GetText());
        EXPECT_EQ(pLoaded->GetEditWidth(), 14);
        EXPECT_EQ(Write([&](CArchive& ar) { pLoaded->SaveData(ar); }), saved);
    }
    CInstAllEdit* pOld = MakeEdit(117);
    EXPECT_EQ(pOld->GetTypeId(), 88);
    EXPECT_EQ(pOld->GetValueType(), kConnectorString);
    ASSERT_EQ(pOld->GetInputCount(), 1);
}

TEST_F(EditValueTest, TruncatedStringRecordFailsWithoutReadingOn)
{
    CInstAllEdit* p = MakeEdit(88);
    Type(p, "some text");
    Bytes saved = Write([&](CArchive& ar) { p->SaveData(ar); });
    saved.resize(saved.size() - 3);
    CInstAllEdit* pLoaded = MakeEdit(88);
    EXPECT_ANY_THROW(Read(saved, [&](CArchive& ar) { pLoaded->LoadData(ar, 171); }));
}

TEST_F(EditValueTest, PropertyPanelFollowsTheValueType)
{
    CInstAllEdit* p = MakeEdit(11);
    p->OnPropertyEdit();
    ASSERT_TRUE(p->IsProperty());
    ASSERT_NE(p->GetPropertyLink(), nullptr);
    ASSERT_NE(p->GetPropertyLink()->GetModule(), nullptr);
    EXPECT_EQ(p->GetPropertyLink()->GetModule()->GetLabel(), "editcontrol");
    p->SetOutputType(0, kConnectorBoolean);
    ASSERT_NE(p->GetPropertyLink()->GetModule(), nullptr);
    EXPECT_EQ(p->GetPropertyLink()->GetModule()->GetLabel(), "checkbox");
    // A panel change with the id the box fired last is its own echo and is ignored.
    LogOutput(p, 0);
    Type(p, "True");
    ASSERT_EQ(m_pLog->m_ids[0].size(), 1u);
    p->OnPropertyValueChanged(m_pLog->m_ids[0][0], 0);
    EXPECT_EQ(m_pLog->m_ids[0].size(), 1u);
    p->OnPropertyValueChanged(p->NewTriggerId(), 0);
    EXPECT_EQ(m_pLog->m_ids[0].size(), 2u);
}

TEST_F(EditValueTest, FaceShowsTheTextAndThePressedHandle)
{
    CInstAllEdit* p = MakeEdit(11, 1, 1);
    Type(p, "88888");
    const Gdiplus::ARGB areaColour = GetSchematicStyle(SchematicStyle::ColorEditBackground).m_color;
    auto render = [&]() {
        auto pBitmap = std::make_unique<Gdiplus::Bitmap>(140, 40, PixelFormat32bppARGB);
        Gdiplus::Graphics g(pBitmap.get());
        g.Clear(Gdiplus::Color(0xFF000000));
        p->Draw(&g, Gdiplus::PointF(1, 1), 8, nullptr, 0);
        return pBitmap;
    };
    auto count = [](Gdiplus::Bitmap& b, const Gdiplus::RectF& r, Gdiplus::ARGB colour, bool equal) {
        int n = 0;
        for (int y = static_cast<int>(r.Y); y < static_cast<int>(r.Y + r.Height); ++y)
            for (int x = static_cast<int>(r.X); x < static_cast<int>(r.X + r.Width); ++x) {
                Gdiplus::Color c;
                b.GetPixel(x, y, &c);
                n += (c.GetValue() == colour) == equal;
            }
        return n;
    };
    // The text area in pixels: ((1 + 1.25) * 8, (1 + 0) * 8, 8.25 * 8, 2 * 8), inset a pixel.
    const Gdiplus::RectF text(19, 9, 64, 14);
    auto pDrawn = render();
    const std::filesystem::path path = probe::OutputFolder() / probe::TestFileName(".png");
    ASSERT_TRUE(probe::WritePng(*pDrawn, path));
    const std::unique_ptr<Gdiplus::Bitmap> pIdle = probe::ReadPng(path);
    ASSERT_NE(pIdle, nullptr);
    EXPECT_GT(count(*pIdle, text, areaColour, true), 0) << "the area's background";
    EXPECT_GT(count(*pIdle, text, areaColour, false), 0) << "the digits over it";

    const Gdiplus::RectF handle((1 + 9.5f) * 8 + 1, 9, 8, 14);
    const Gdiplus::ARGB idleHandle = GetSchematicStyle(SchematicStyle::ColorEditPrimitiveDragBackground).m_color;
    const Gdiplus::ARGB downHandle = GetSchematicStyle(SchematicStyle::ColorEditPrimitiveDragDownBackground).m_color;
    EXPECT_GT(count(*pIdle, handle, idleHandle, true), 0);
    Mouse(p, kMouseLeftDown, 1 + 10, 2);
    ASSERT_TRUE(p->IsDragging());
    auto pDown = render();
    EXPECT_GT(count(*pDown, handle, downHandle, true), 0);
    Mouse(p, kMouseLeftUpCaptured, 1 + 10, 2);
}

} // namespace

TEST(TextValueAnswersTest, AreaReadsItsNumbersAsTheSplitTextGivesThem)
{
    struct SCase {
        const char* pszText;
        bool bLineBreaks;
        Gdiplus::RectF expected;
    };
    const SCase cases[] = {
        {"1,2,3,4", false, {1, 2, 3, 4}},
        {"  1.5 , 2 ,3 , 4  ", false, {1.5f, 2, 3, 4}},
        {"1,2", false, {1, 2, 0, 0}},
        {"", false, {0, 0, 0, 0}},
        {"1\r\n2,3,4", false, {1, 3, 4, 0}},
        {"1\r\n2,\r\n3\r\n4", true, {1, 2, 3, 4}},
        {"\r\n5,6\r\n", true, {5, 6, 0, 0}},
    };
    for (const SCase& c : cases) {
        CTextValueAnswers answers(c.bLineBreaks);
        const Gdiplus::RectF* pArea = answers.Area(c.pszText);
        EXPECT_EQ(pArea->X, c.expected.X) << c.pszText;
        EXPECT_EQ(pArea->Y, c.expected.Y) << c.pszText;
        EXPECT_EQ(pArea->Width, c.expected.Width) << c.pszText;
        EXPECT_EQ(pArea->Height, c.expected.Height) << c.pszText;
    }
}
