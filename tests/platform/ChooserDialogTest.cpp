#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "platform/win32/CommonDialogs.h"
#include "platform/win32/Controls.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/MessageSink.h"
#include "support/HeadlessFixture.h"

namespace {

constexpr int kListId = 1120;
constexpr int kTypeId = 1136;
constexpr int kNameId = 1152;

// The dialogs of our own, driven by dialog scripts as a user would drive them on a display.
class ChooserDialogTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        SetMessageSinkHeadless(true);
        ClearMessageBoxes();
        ClearMessageBoxAnswers();
        Headless::ClearDialogScripts();
        m_dir = std::filesystem::temp_directory_path() / ("chooser_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir / "sub");
        for (const char* name : {"b.fsm", "A.fsm", "c.txt", "sub/inner.fsm"}) {
            std::FILE* f = std::fopen((m_dir / name).c_str(), "w");
            std::fclose(f);
        }
    }
    void TearDown() override
    {
        ClearMessageBoxAnswers();
        std::filesystem::remove_all(m_dir);
        HeadlessTest::TearDown();
    }
    static void Press(UINT vk)
    {
        Headless::Key(vk, true);
        Headless::Key(vk, false);
    }
    // A click (or two, for a double click) on row `row` of the entry list.
    static void ClickRow(HWND hDlg, int row, bool bDouble = false)
    {
        POINT pt{20, 1 + row * 16 + 8};
        ClientToScreen(GetDlgItem(hDlg, kListId), &pt);
        Headless::Click(Headless::Left, pt.x, pt.y);
        if (bDouble)
            Headless::Click(Headless::Left, pt.x, pt.y);
        Headless::RunUntilIdle();
    }
    static std::string Name(HWND hDlg)
    {
        char buf[512];
        GetDlgItemText(hDlg, kNameId, buf, sizeof buf);
        return buf;
    }
    static void Type(HWND hDlg, const char* text)
    {
        SetDlgItemText(hDlg, kNameId, "");
        SetFocus(GetDlgItem(hDlg, kNameId));
        Headless::TypeText(text);
        Headless::RunUntilIdle();
    }
    CommonDialogRecord Record(ECommonDialog kind) const
    {
        CommonDialogRecord r;
        r.kind = kind;
        r.filter = "Schematics (*.fsm)|*.fsm|Text|*.txt;*.TXT||";
        r.initialFolder = m_dir.string();
        return r;
    }
    std::filesystem::path m_dir;
};

TEST_F(ChooserDialogTest, TheListShowsFoldersThenTheFilesTheFilterLetsThrough)
{
    std::vector<std::string> seen;
    Headless::PushDialogScript([&](HWND hDlg) {
        // Rows: "..", "sub", then the files of the first filter sorted without regard to case.
        for (int row = 2; row <= 4; ++row) {
            ClickRow(hDlg, row);
            seen.push_back(Name(hDlg));
        }
        SendDlgItemMessage(hDlg, kTypeId, CB_SETCURSEL, 1, 0);
        SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(kTypeId, CBN_SELCHANGE), 0);
        ClickRow(hDlg, 2);
        seen.push_back(Name(hDlg));
        ClickRow(hDlg, 2);
        Press(VK_RETURN);
    });
    const CommonDialogAnswer a = RunOwnCommonDialog(Record(ECommonDialog::OpenFile));
    EXPECT_EQ(seen, (std::vector<std::string>{"A.fsm", "b.fsm", "b.fsm", "c.txt"}));
    ASSERT_TRUE(a.bOk);
    EXPECT_EQ(a.path.str(), (m_dir / "c.txt").string());
}

// Keys a script sends are taken by the dialog once the script returns (a loop run inside the
// script would bypass the dialog keys, as a nested loop without IsDialogMessage does in Win32).
TEST_F(ChooserDialogTest, TypedNamesAreTakenAsTheyStand)
{
    struct Case {
        ECommonDialog kind;
        DWORD flags;
        const char* typed;
        std::string answer;   // relative to the folder; empty: refused
    } cases[] = {
        {ECommonDialog::SaveFile, 0, "~/$HOME*.fsm", "~/$HOME*.fsm"},   // no expansion of any kind
        {ECommonDialog::SaveFile, 0, "fresh", "fresh.fsm"},             // the default extension
        {ECommonDialog::SaveFile, 0, "fresh.txt", "fresh.txt"},
        {ECommonDialog::OpenFile, OFN_FILEMUSTEXIST, "missing.fsm", ""},
        {ECommonDialog::OpenFile, 0, "sub/inner.fsm", "sub/inner.fsm"},
    };
    for (const Case& c : cases) {
        Headless::PushDialogScript([&](HWND hDlg) {
            Type(hDlg, c.typed);
            Press(VK_RETURN);
        });
        CommonDialogRecord r = Record(c.kind);
        r.flags = c.flags;
        r.defaultExt = "fsm";
        const CommonDialogAnswer a = RunOwnCommonDialog(r);
        EXPECT_EQ(a.bOk, !c.answer.empty()) << c.typed;
        if (a.bOk) {
            EXPECT_EQ(a.path.str(), (m_dir / c.answer).string());
        }
        const auto boxes = TakeMessageBoxes();
        EXPECT_EQ(boxes.empty(), !c.answer.empty()) << c.typed;
        for (const MessageBoxRecord& box : boxes)
            EXPECT_NE(box.text.Find("File not found."), -1);
    }
}

TEST_F(ChooserDialogTest, SavingOverAnExistingFileIsConfirmedAndNoKeepsTheDialogOpen)
{
    // Enter asks and "No" keeps the dialog open; the confirmation at idle asks again, "Yes".
    PushMessageBoxAnswer(IDNO);
    PushMessageBoxAnswer(IDYES);
    Headless::PushDialogScript([&](HWND hDlg) {
        Type(hDlg, "b");
        Press(VK_RETURN);
    });
    CommonDialogRecord r = Record(ECommonDialog::SaveFile);
    r.flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    r.defaultExt = "fsm";
    const CommonDialogAnswer a = RunOwnCommonDialog(r);
    const auto boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_NE(boxes[0].text.Find("already exists"), -1);
    ASSERT_TRUE(a.bOk);
    EXPECT_EQ(a.path.str(), (m_dir / "b.fsm").string());
}

TEST_F(ChooserDialogTest, FoldersAreEnteredByDoubleClickAndChosenInFolderMode)
{
    struct Case {
        ECommonDialog kind;
        bool bEnterSub;
        std::string answer;
    } cases[] = {
        {ECommonDialog::OpenFile, true, "sub/inner.fsm"},   // sub's first entry after ".."
        {ECommonDialog::Folder, false, "sub"},               // the clicked folder
        {ECommonDialog::Folder, true, "sub"},                // the folder shown, nothing typed
    };
    for (const Case& c : cases) {
        Headless::PushDialogScript([&](HWND hDlg) {
            if (c.bEnterSub) {
                ClickRow(hDlg, 1, true);
                ClickRow(hDlg, 1);
            } else {
                ClickRow(hDlg, 1);
            }
            Press(VK_RETURN);
        });
        const CommonDialogAnswer a = RunOwnCommonDialog(Record(c.kind));
        ASSERT_TRUE(a.bOk);
        EXPECT_EQ(a.path.str(), (m_dir / c.answer).string());
    }
}

TEST_F(ChooserDialogTest, EscapeCancels)
{
    Headless::PushDialogScript([](HWND) { Press(VK_ESCAPE); });
    EXPECT_FALSE(RunOwnCommonDialog(Record(ECommonDialog::OpenFile)).bOk);
}

TEST_F(ChooserDialogTest, TheColourDialogTakesFieldsCellsAndKeepsCustomColours)
{
    COLORREF custom[16];
    std::fill(std::begin(custom), std::end(custom), RGB(255, 255, 255));
    int shownRed = -1;
    Headless::PushDialogScript([&](HWND hDlg) {
        shownRed = static_cast<int>(GetDlgItemInt(hDlg, 706, nullptr, FALSE));
        // The first basic colour, then green typed over, then that kept as a custom colour.
        POINT pt{3, 3};
        ClientToScreen(GetDlgItem(hDlg, 720), &pt);
        Headless::Click(Headless::Left, pt.x, pt.y);
        Headless::RunUntilIdle();
        SetDlgItemText(hDlg, 707, "");
        SetFocus(GetDlgItem(hDlg, 707));
        Headless::TypeText("300");   // limited to 255
        Headless::RunUntilIdle();
        SendDlgItemMessage(hDlg, 712, BM_CLICK, 0, 0);
        Press(VK_RETURN);
    });
    CommonDialogRecord r;
    r.kind = ECommonDialog::Colour;
    r.colour = RGB(64, 128, 255);
    r.pCustomColours = custom;
    const CommonDialogAnswer a = RunOwnCommonDialog(r);
    EXPECT_EQ(shownRed, 64);
    ASSERT_TRUE(a.bOk);
    EXPECT_EQ(a.colour, RGB(127, 255, 0));   // the darkest red with green at its limit
    EXPECT_EQ(custom[0], RGB(127, 255, 0));
    EXPECT_EQ(custom[1], RGB(255, 255, 255));
}

TEST(FileFilterTest, PairsSplitAtBarsAndPatternsAtSemicolons)
{
    const auto f = ParseFileFilter("Schematics (*.fsm)|*.fsm| All | *.fsm ; *.txt|Dangling|");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].description.str(), "Schematics (*.fsm)");
    EXPECT_EQ(f[1].description.str(), " All ");
    ASSERT_EQ(f[1].patterns.size(), 2u);
    EXPECT_EQ(f[1].patterns[1].str(), "*.txt");
    EXPECT_TRUE(ParseFileFilter("").empty());
}

}  // namespace
