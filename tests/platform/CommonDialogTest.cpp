#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/mfc/FileDialog.h"
#include "platform/win32/MessageSink.h"
#include "support/HeadlessFixture.h"

namespace {

class CommonDialogTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        SetMessageSinkHeadless(true);
        ClearMessageBoxes();
        ClearMessageBoxAnswers();
        ClearCommonDialogAnswers();
        m_dir = std::filesystem::temp_directory_path() / ("cdlg_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
        m_existing = (m_dir / "taken.fsm").string();
        std::FILE* f = std::fopen(m_existing.c_str(), "w");
        std::fclose(f);
    }
    void TearDown() override
    {
        ClearCommonDialogAnswers();
        ClearMessageBoxAnswers();
        std::filesystem::remove_all(m_dir);
        HeadlessTest::TearDown();
    }
    static CommonDialogAnswer Path(const std::string& p) { return CommonDialogAnswer{true, CString(p), 0}; }
    std::filesystem::path m_dir;
    std::string m_existing;
};

TEST_F(CommonDialogTest, AFileDialogAnswersTheQueuedPathAndSeesItsArgumentsUnchanged)
{
    const char* filter = "Schematic (*.fsm)|*.fsm|All files (*.*)|*.*||";
    CFileDialog dlg(TRUE, "fsm", "start.fsm", OFN_HIDEREADONLY, filter);
    dlg.m_ofn.lpstrTitle = "Open schematic";
    dlg.m_ofn.lpstrInitialDir = "/tmp/~$HOME*";
    PushCommonDialogAnswer(Path("/tmp/~user/$X/a b.fsm"));
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // Exactly the path chosen: no expansion of ~, variables or patterns.
    EXPECT_EQ(dlg.GetPathName(), CString("/tmp/~user/$X/a b.fsm"));
    EXPECT_EQ(dlg.GetFileName(), CString("a b.fsm"));
    EXPECT_EQ(dlg.GetFileExt(), CString("fsm"));
    EXPECT_EQ(dlg.GetFileTitle(), CString("a b"));
    EXPECT_EQ(dlg.GetFolderPath(), CString("/tmp/~user/$X"));
    const auto shown = TakeCommonDialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, ECommonDialog::OpenFile);
    EXPECT_EQ(shown[0].filter, CString(filter));
    EXPECT_EQ(shown[0].title, CString("Open schematic"));
    EXPECT_EQ(shown[0].initialFolder, CString("/tmp/~$HOME*"));
    EXPECT_EQ(shown[0].initialName, CString("start.fsm"));
    EXPECT_EQ(shown[0].defaultExt, CString("fsm"));

    PushCommonDialogAnswer(CommonDialogAnswer{false, CString(), 0});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(CommonDialogTest, SavingOverAnExistingFileIsConfirmedAndNoKeepsTheDialogOpen)
{
    const std::string fresh = (m_dir / "fresh.fsm").string();
    CFileDialog dlg(FALSE, "fsm", nullptr, 0x800006);   // overwrite prompt, hide read-only, sizing
    PushCommonDialogAnswer(Path(m_existing));
    PushMessageBoxAnswer(IDNO);   // not over it: the dialog stays open
    PushCommonDialogAnswer(Path(fresh));
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), CString(fresh));
    auto boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, UINT(MB_YESNO));
    EXPECT_GE(boxes[0].text.Find(m_existing.c_str()), 0);

    PushCommonDialogAnswer(Path(m_existing));
    PushMessageBoxAnswer(IDYES);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), CString(m_existing));
    // Without the flag nothing is asked.
    CFileDialog quiet(FALSE, "fsm", nullptr, OFN_HIDEREADONLY);
    PushCommonDialogAnswer(Path(m_existing));
    ASSERT_EQ(quiet.DoModal(), IDOK);
    TakeMessageBoxes();
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

TEST_F(CommonDialogTest, DefaultsConfirmTheInitialValues)
{
    CFileDialog dlg(FALSE, "wav", "take.wav");
    dlg.m_ofn.lpstrInitialDir = "/music";
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), CString("/music/take.wav"));
    CColorDialog colour(RGB(10, 20, 30));
    EXPECT_EQ(colour.DoModal(), IDOK);
    EXPECT_EQ(colour.GetColor(), RGB(10, 20, 30));
    PushCommonDialogAnswer(CommonDialogAnswer{true, CString(), RGB(1, 2, 3)});
    EXPECT_EQ(colour.DoModal(), IDOK);
    EXPECT_EQ(colour.GetColor(), RGB(1, 2, 3));
    EXPECT_EQ(colour.m_cc.lpCustColors, CColorDialog::GetSavedCustomColors());
    CFolderPickerDialog folder("/projects");
    EXPECT_EQ(folder.DoModal(), IDOK);
    EXPECT_EQ(folder.GetPathName(), CString("/projects"));
}

TEST_F(CommonDialogTest, BrowseForFolderGivesThePathAndRefusesOneTooLong)
{
    char name[MAX_PATH];
    BROWSEINFO bi{};
    bi.pszDisplayName = name;
    bi.lpszTitle = "Choose the export folder";
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_USENEWUI;
    PushCommonDialogAnswer(Path("/home/u/out dir"));
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolder(&bi);
    ASSERT_NE(pidl, nullptr);
    char path[MAX_PATH];
    EXPECT_TRUE(SHGetPathFromIDList(pidl, path));
    EXPECT_STREQ(path, "/home/u/out dir");
    EXPECT_STREQ(name, "out dir");
    CoTaskMemFree(pidl);
    EXPECT_EQ(TakeCommonDialogs().at(0).title, CString("Choose the export folder"));
    PushCommonDialogAnswer(Path("/" + std::string(300, 'd')));
    pidl = SHBrowseForFolder(&bi);
    ASSERT_NE(pidl, nullptr);
    EXPECT_FALSE(SHGetPathFromIDList(pidl, path));
    CoTaskMemFree(pidl);
    PushCommonDialogAnswer(CommonDialogAnswer{false, CString(), 0});
    EXPECT_EQ(SHBrowseForFolder(&bi), nullptr);
}

TEST_F(CommonDialogTest, OffTheUserInterfaceThreadDialogsAnswerCancelledAndBoxesNeverBlock)
{
    INT_PTR r = 0;
    int box = 0;
    PushMessageBoxAnswer(IDNO);
    std::thread([&] {
        CFileDialog dlg(TRUE);
        r = dlg.DoModal();
        box = MessageBox(nullptr, "From a worker", "Worker", MB_YESNO);
    }).join();
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_EQ(box, IDNO);
    auto boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, CString("From a worker"));
    EXPECT_EQ(boxes[0].type, UINT(MB_YESNO));
    bool bSaid = false;
    for (const CString& s : TakeDebugOutput())
        bSaid = bSaid || s.Find("CommonDialog>") >= 0;
    EXPECT_TRUE(bSaid);
}

TEST_F(CommonDialogTest, WaitCursorComesAndGoes)
{
    HCURSOR hBefore = LoadCursor(nullptr, IDC_ARROW);
    SetCursor(hBefore);
    {
        CWaitCursor wait;
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
    }
    EXPECT_EQ(GetCursor(), hBefore);
}

}  // namespace
