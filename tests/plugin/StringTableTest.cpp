#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/MessageSink.h"
#include "platform/win32/Resources.h"
#include "plugin/AppMessageBox.h"
#include "plugin/Cursors.h"
#include "plugin/RunMode.h"
#include "plugin/StringTable.h"

namespace {

const char kDmxText[] = "To interface to an DMX device you need FTD2XX.dll installed on your system.";

// Every test here changes the run mode; the next test finds it as it was.
class RunModeFixture : public ::testing::Test {
protected:
    void TearDown() override { SetRunMode(m_savedMode); }

private:
    int m_savedMode = GetRunMode();
};

class StringTableTest : public RunModeFixture {};

TEST_F(StringTableTest, QuotedTextsAreVerbatimInEveryRunMode)
{
    struct Case {
        UINT id;
        const char* text;
    };
    const Case cases[] = {
        {11210, kDmxText},
        {11215, "To interface to the Phidgets boards you need phidgets21.dll installed on your system"},
        {11211, "To interface to a Labjack board you need labjackud.dll and LabJackWUSB.dll installed on your "
                "system. Download and install the Labjack drivers to resolve this"},
        {11219, "To interface to a Ximea camera you need m3api.dll installed on your system. Download and "
                "install the Ximea drivers to resolve this"},
        {11214, "To interface to an OWL energy monitor you need theowl.dll, theowl_api.dll and tenxhid.dll "
                "installed on your system."},
        {11218, "To use an XBox 360 controller you need xinput9_1_0.dll installed on your system"},
        {11237, "This particular component cannot be connected on this claw"},
        {11238, "You can only attach one buzzer claw to the board"},
        {11239, "Revision 0 boards may only have the buzzer attached to claws 3 or 4"},
    };
    for (int mode : {kRunModeEditor, kRunModeVst3}) {
        SetRunMode(mode);
        for (const Case& c : cases)
            EXPECT_EQ(LoadResString(c.id), c.text) << "id " << c.id << " mode " << mode;
    }
    SetRunMode(kRunModeEditor);
    EXPECT_EQ(LoadResString(11235), "OWL DLLs Missing");
    CString board = LoadResString(11225);
    EXPECT_GE(board.Find("Gantrio stopped responding.\n\nMaybe you disconnected"), 0);
}

TEST_F(StringTableTest, PluginRunModesAnswerOnlyTheMarkedIds)
{
    // An id that no one marked for the plug-in, registered as another part of the program might.
    RegisterStringResource(29990, "registered elsewhere");
    struct Case {
        UINT id;
        bool inTable;   // has a text outside the plug-in run modes
        bool inPlugin;
    };
    const Case cases[] = {
        {11208, true, true},   {11210, true, true},   {11225, true, true},   {11239, true, true},
        {11206, true, false},  {11235, true, false},  {11244, true, false},  {11258, true, false},
        {29980, false, false}, {29981, false, false}, {29982, false, false}, {29983, false, false},
        {29990, true, false},
    };
    for (int mode : {kRunModeUnset, kRunModeEditor, kRunModeExe, kRunModeVst2, kRunModeVst3}) {
        SetRunMode(mode);
        bool bPlugin = mode == kRunModeVst2 || mode == kRunModeVst3;
        for (const Case& c : cases) {
            bool bExpected = c.inTable && (!bPlugin || c.inPlugin);
            EXPECT_EQ(!LoadResString(c.id).IsEmpty(), bExpected) << "id " << c.id << " mode " << mode;
            char buffer[16] = "unchanged";
            EXPECT_EQ(LoadString(nullptr, c.id, buffer, sizeof buffer) > 0, bExpected) << "id " << c.id;
            CString kept("kept");
            EXPECT_EQ(LoadStringInto(kept, c.id) == TRUE, bExpected) << "id " << c.id;
            if (!bExpected) {
                EXPECT_EQ(kept, "kept");
            }
        }
    }
}

TEST_F(StringTableTest, MarkedSetIsExactlyThePluginList)
{
    const std::set<UINT> expected = {11208, 11210, 11211, 11214, 11215, 11218, 11219, 11225, 11237, 11238, 11239};
    std::set<UINT> marked;
    SetRunMode(kRunModeEditor);
    for (const CAppStringEntry& entry : GetAppStringTable()) {
        EXPECT_FALSE(CString(entry.pszText).IsEmpty()) << entry.nID;
        EXPECT_EQ(LoadResString(entry.nID), entry.pszText) << entry.nID;
        EXPECT_EQ(FindAppString(entry.nID), &entry);
        if (entry.bInPluginBuild)
            marked.insert(entry.nID);
    }
    EXPECT_EQ(marked, expected);
    EXPECT_EQ(FindAppString(11209), nullptr);
}

// Texts reach printf-style formatting; only the formats may hold a directive, and exactly theirs.
TEST_F(StringTableTest, OnlyTheFormatTextsHoldDirectives)
{
    struct Format {
        UINT id;
        const char* directive;
    };
    const Format formats[] = {{11206, "%s"}, {11207, "%s"}, {11258, "%d"}, {11259, "%d"}};
    for (const CAppStringEntry& entry : GetAppStringTable()) {
        std::string text = entry.pszText;
        std::string found;
        for (size_t i = text.find('%'); i != std::string::npos; i = text.find('%', i + 2))
            found += text.substr(i, 2);
        std::string expected;
        for (const Format& f : formats)
            if (f.id == entry.nID)
                expected = f.directive;
        EXPECT_EQ(found, expected) << "id " << entry.nID;
    }
}

TEST(CursorsTest, IdsMapToShapes)
{
    struct Case {
        UINT id;
        ECursorShape shape;
    };
    const Case cases[] = {
        {5007, ECursorShape::HandPointer}, {5011, ECursorShape::Pointer},   {5001, ECursorShape::LinkBend},
        {5025, ECursorShape::LinkGhost},   {5013, ECursorShape::None},      {5000, ECursorShape::None},
        {5026, ECursorShape::None},        {0, ECursorShape::None},         {31999, ECursorShape::None},
        {32000, ECursorShape::None},       {32512, ECursorShape::Arrow},    {32513, ECursorShape::IBeam},
        {32642, ECursorShape::SizeNWSE},   {32643, ECursorShape::SizeNESW}, {32644, ECursorShape::SizeWE},
        {32645, ECursorShape::SizeNS},     {32646, ECursorShape::SizeAll},  {32649, ECursorShape::Hand},
        {32651, ECursorShape::Help},       {32652, ECursorShape::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CursorShapeFromId(c.id), c.shape) << c.id;
        HCURSOR hCursor = LoadAppCursor(c.id);
        EXPECT_EQ(hCursor == nullptr, c.shape == ECursorShape::None) << c.id;
        EXPECT_EQ(CursorShapeOf(hCursor), c.shape) << c.id;
    }
}

TEST(CursorsTest, ProgramCursorsAreDistinctAndForeignHandlesHaveNoShape)
{
    std::set<ECursorShape> shapes;
    for (UINT id = 5001; id <= 5025; ++id)
        if (id != 5013)
            shapes.insert(CursorShapeFromId(id));
    EXPECT_EQ(shapes.size(), 24u);
    EXPECT_EQ(shapes.count(ECursorShape::None), 0u);
    EXPECT_EQ(CursorShapeOf(reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(0x10000))), ECursorShape::None);
    EXPECT_EQ(CursorFromShape(ECursorShape::None), nullptr);
}

struct Unshown {
    std::string text;
    std::string caption;
    UINT type;
};

void RecordUnshown(void* pContext, const char* pszText, const char* pszCaption, UINT nType)
{
    static_cast<std::vector<Unshown>*>(pContext)->push_back({pszText, pszCaption, nType});
}

class AppMessageBoxTest : public RunModeFixture {
protected:
    void SetUp() override
    {
        ClearMessageBoxes();
        ClearMessageBoxAnswers();
        SetAppMessageCallback(&RecordUnshown, &m_unshown);
    }
    void TearDown() override
    {
        SetAppMessageCallback(nullptr, nullptr);
        ClearMessageBoxes();
        ClearMessageBoxAnswers();
        RunModeFixture::TearDown();
    }

    std::vector<Unshown> m_unshown;
};

TEST_F(AppMessageBoxTest, EditorOnTheUiThreadShowsAModalBox)
{
    SetRunMode(kRunModeEditor);
    ASSERT_TRUE(IsAppUiThread());
    PushMessageBoxAnswer(IDNO);
    EXPECT_EQ(AppMessageBox("Overwrite?", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(AppMessageBox("Given title", MB_OK, "Title"), IDOK);
    std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Overwrite?");
    EXPECT_EQ(boxes[0].caption, "Quarnel");
    EXPECT_EQ(boxes[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(boxes[1].caption, "Title");
    EXPECT_TRUE(m_unshown.empty());
}

TEST_F(AppMessageBoxTest, ElsewhereTheTextGoesToStderrAndTheHostAndIsAnsweredAtOnce)
{
    struct Case {
        const char* label;
        int mode;
        bool onWorker;
    };
    const Case cases[] = {
        {"plug-in, main thread", kRunModeVst3, false},
        {"exported program", kRunModeExe, false},
        {"editor, worker thread", kRunModeEditor, true},
    };
    for (const Case& c : cases) {
        SetRunMode(c.mode);
        m_unshown.clear();
        PushMessageBoxAnswer(IDCANCEL);   // must stay unused: nothing is shown
        int nAnswer = 0;
        ::testing::internal::CaptureStderr();
        if (c.onWorker)
            std::thread([&] { nAnswer = AppMessageBox("File corrupted!", MB_OKCANCEL | MB_ICONERROR); }).join();
        else
            nAnswer = AppMessageBox("File corrupted!", MB_OKCANCEL | MB_ICONERROR);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(nAnswer, IDOK) << c.label;
        EXPECT_EQ(err, "Quarnel: File corrupted!\n") << c.label;
        ASSERT_EQ(m_unshown.size(), 1u) << c.label;
        EXPECT_EQ(m_unshown[0].text, "File corrupted!");
        EXPECT_EQ(m_unshown[0].caption, "Quarnel");
        EXPECT_EQ(m_unshown[0].type, UINT(MB_OKCANCEL | MB_ICONERROR));
        EXPECT_TRUE(TakeMessageBoxes().empty()) << c.label;
        ClearMessageBoxAnswers();
    }
}

TEST_F(AppMessageBoxTest, UnshownQuestionsAreDeclined)
{
    struct Case {
        UINT type;
        int answer;
    };
    const Case cases[] = {
        {MB_OK, IDOK},          {MB_OKCANCEL, IDOK},        {MB_YESNO, IDNO},
        {MB_YESNOCANCEL, IDCANCEL}, {MB_RETRYCANCEL, IDCANCEL}, {MB_CANCELTRYCONTINUE, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT}, {0x7, 0},
    };
    SetRunMode(kRunModeVst3);
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(AppMessageBox("question", c.type | MB_ICONQUESTION), c.answer) << c.type;
        ::testing::internal::GetCapturedStderr();
    }
    // An unknown button type shows nothing at all.
    EXPECT_EQ(m_unshown.size(), std::size(cases) - 1);
}

TEST_F(AppMessageBoxTest, ResourceTextFollowsThePluginTable)
{
    SetRunMode(kRunModeVst3);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(AppMessageBox(11210), IDOK);
    EXPECT_EQ(AppMessageBox(11244, MB_YESNO), IDNO);
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(m_unshown.size(), 2u);
    EXPECT_EQ(m_unshown[0].text, kDmxText);
    EXPECT_EQ(m_unshown[1].text, "");
}

} // namespace
