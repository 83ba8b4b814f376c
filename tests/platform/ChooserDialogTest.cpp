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

TEST_F(ChooserDialogTest, RowsShowTheSizeOfFilesAndTheDateOfFilesAndFolders)
{
    int ink[3][2] = {};   // rows "..", "sub", "A.fsm": the size band, the date band
    Headless::PushDialogScript([&](HWND hDlg) {
        HWND hList = GetDlgItem(hDlg, kListId);
        RECT rc;
        GetClientRect(hList, &rc);
        const COLORREF face = GetSysColor(COLOR_WINDOW);
        const DWORD back = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
        for (int row = 0; row < 3; ++row)
            for (int y = 1 + row * 16 + 2; y < 1 + row * 16 + 14; ++y) {
                for (int x = rc.right - 150; x < rc.right - 119; ++x)
                    ink[row][0] += Headless::ClientPixel(hList, x, y) != back;
                for (int x = rc.right - 110; x < rc.right - 2; ++x)
                    ink[row][1] += Headless::ClientPixel(hList, x, y) != back;
            }
        Press(VK_ESCAPE);
    });
    RunOwnCommonDialog(Record(ECommonDialog::OpenFile));
    EXPECT_EQ(ink[0][0] + ink[0][1], 0);   // the parent has neither
    EXPECT_EQ(ink[1][0], 0);               // a folder has no size
    EXPECT_GT(ink[1][1], 20);
    EXPECT_GT(ink[2][0], 10);
    EXPECT_GT(ink[2][1], 20);
}

TEST_F(ChooserDialogTest, ATypedPatternFiltersTheListUntilATypeIsChosen)
{
    std::vector<std::string> seen;
    Headless::PushDialogScript([&](HWND hDlg) {
        auto ok = [&] { SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); };
        // Rows 2 and 3 after "..", "sub": what each pattern lets through (a row past the end
        // leaves the name as it was).
        auto rows = [&] {
            for (int row = 2; row <= 3; ++row) {
                ClickRow(hDlg, row);
                seen.push_back(Name(hDlg));
            }
        };
        Type(hDlg, "*.txt");
        ok();
        seen.push_back(Name(hDlg));   // the pattern stays in the field
        rows();
        Type(hDlg, "B*;c.*");
        ok();
        rows();
        SendDlgItemMessage(hDlg, kTypeId, CB_SETCURSEL, 0, 0);
        SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(kTypeId, CBN_SELCHANGE), 0);
        rows();
        ClickRow(hDlg, 2);
        ok();
    });
    const CommonDialogAnswer a = RunOwnCommonDialog(Record(ECommonDialog::OpenFile));
    EXPECT_EQ(seen, (std::vector<std::string>{"*.txt", "c.txt", "c.txt", "b.fsm", "c.txt", "A.fsm", "b.fsm"}));
    ASSERT_TRUE(a.bOk);
    EXPECT_EQ(a.path.str(), (m_dir / "A.fsm").string());
}

TEST_F(ChooserDialogTest, ASizingBorderStretchesTheListAndKeepsTheButtonsRight)
{
    for (const bool bSizing : {false, true}) {
        bool bThick = !bSizing;
        RECT before[3]{}, after[3]{}, small[3]{};   // the list, the name field, OK
        RECT made{}, shrunk{};
        Headless::PushDialogScript([&](HWND hDlg) {
            bThick = (GetWindowLongPtr(hDlg, GWL_STYLE) & WS_THICKFRAME) != 0;
            auto rects = [&](RECT* out) {
                const int ids[3] = {kListId, kNameId, IDOK};
                for (int i = 0; i < 3; ++i) {
                    GetWindowRect(GetDlgItem(hDlg, ids[i]), &out[i]);
                    MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&out[i]), 2);
                }
            };
            rects(before);
            RECT wr;
            GetWindowRect(hDlg, &wr);
            made = wr;
            SetWindowPos(hDlg, nullptr, 0, 0, wr.right - wr.left + 100, wr.bottom - wr.top + 80, SWP_NOMOVE | SWP_NOZORDER);
            Headless::RunUntilIdle();
            rects(after);
            // Smaller than made: kept at its made size, the controls where they were made.
            SetWindowPos(hDlg, nullptr, 0, 0, 60, 40, SWP_NOMOVE | SWP_NOZORDER);
            Headless::RunUntilIdle();
            GetWindowRect(hDlg, &shrunk);
            rects(small);
            Press(VK_ESCAPE);
        });
        CommonDialogRecord r = Record(ECommonDialog::SaveFile);
        r.flags = bSizing ? OFN_ENABLESIZING : 0;
        RunOwnCommonDialog(r);
        EXPECT_EQ(bThick, bSizing);
        if (!bSizing)
            continue;
        EXPECT_EQ(after[0].right - before[0].right, 100);   // the list takes the growth
        EXPECT_EQ(after[0].bottom - before[0].bottom, 80);
        EXPECT_EQ(after[0].top, before[0].top);
        EXPECT_EQ(after[1].top - before[1].top, 80);         // the name field widens under it
        EXPECT_EQ(after[1].right - before[1].right, 100);
        EXPECT_EQ(after[1].left, before[1].left);
        EXPECT_EQ(after[2].left - before[2].left, 100);      // OK keeps to the right
        EXPECT_EQ(after[2].right - after[2].left, before[2].right - before[2].left);
        EXPECT_EQ(shrunk.right - shrunk.left, made.right - made.left);
        EXPECT_EQ(shrunk.bottom - shrunk.top, made.bottom - made.top);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(small[i].left, before[i].left) << i;
            EXPECT_EQ(small[i].right, before[i].right) << i;
            EXPECT_EQ(small[i].bottom, before[i].bottom) << i;
        }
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
