#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "editor/support/export/ExportDialogs.h"
#include "engine/Synth.h"
#include "platform/win32/CommonDialogs.h"
#include "platform/win32/Guid.h"
#include "plugin/RunMode.h"
#include "tests/editor/ExportFixture.h"

namespace {

std::string TextOf(HWND hDlg, int nID)
{
    char text[512] = {};
    GetDlgItemText(hDlg, nID, text, sizeof text);
    return text;
}

bool Enabled(HWND hDlg, int nID) { return IsWindowEnabled(GetDlgItem(hDlg, nID)) != FALSE; }

void Click(HWND hDlg, int nID)
{
    SendMessage(GetDlgItem(hDlg, nID), BM_CLICK, 0, 0);
}

// Types into an edit and leaves it for another control, as a user does.
void TypeAndLeave(HWND hDlg, int nID, const char* pszText, int nNext)
{
    SetFocus(GetDlgItem(hDlg, nID));
    SetDlgItemText(hDlg, nID, pszText);
    SetFocus(GetDlgItem(hDlg, nNext));
}

// An icon file of one 16 x 16 32-bit image of one colour, as python3's struct packs it.
bool WriteIconFile(const std::string& path, unsigned colour, bool bTruncate)
{
    const std::string script =
        "import struct,sys\n"
        "w=h=16\n"
        "bih=struct.pack('<IiiHHIIiiII',40,w,h*2,1,32,0,0,0,0,0,0)\n"
        "px=struct.pack('<I'," + std::to_string(colour) + ")*(w*h)\n"
        "mask=b'\\0'*(4*h)\n"
        "img=bih+px+mask\n"
        "d=struct.pack('<HHH',0,1,1)+struct.pack('<BBBBHHII',w,h,0,0,1,32,len(img),22)+img\n"
        + std::string(bTruncate ? "d=d[:30]\n" : "") +
        "open(sys.argv[1],'wb').write(d)\n";
    const std::string scriptPath = path + ".py";
    std::ofstream(scriptPath) << script;
    const std::string command = "python3 '" + scriptPath + "' '" + path + "'";
    return std::system(command.c_str()) == 0;
}

class ExportDialogsTest : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        m_pModule->SetLabel("Lead");
    }
    void TearDown() override
    {
        SetAppFolderForTests(CString());
        SetRunMode(kRunModeEditor);
        ExportFixture::TearDown();
    }
};

}  // namespace

TEST_F(ExportDialogsTest, ExecutableOkNeedsACompleteVariantAndStoresTheRecords)
{
    CExportExecutableDlg dlg(m_pModule);
    bool bOkWithNone = true, bOkWith64Empty = true;
    std::string folderAfterLeave, folderAfterTwo;
    Headless::PushDialogScript([&](HWND hDlg) {
        // A fresh record exports the 64-bit variant; the 32-bit one is not offered, and says why.
        EXPECT_EQ(IsDlgButtonChecked(hDlg, 8708), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(hDlg, 8707), BST_UNCHECKED);
        EXPECT_FALSE(Enabled(hDlg, 8707));
        EXPECT_NE(TextOf(hDlg, 8733).find("32-bit"), std::string::npos);
        SetDlgItemText(hDlg, 8716, "");
        Click(hDlg, 8708);   // clears the 64-bit variant
        bOkWithNone = Enabled(hDlg, IDOK);
        Click(hDlg, 8708);
        bOkWith64Empty = Enabled(hDlg, IDOK);
        EXPECT_TRUE(Enabled(hDlg, 8716));
        EXPECT_FALSE(Enabled(hDlg, 8715));
        TypeAndLeave(hDlg, 8716, "/out\\\\", 8719);
        folderAfterTwo = TextOf(hDlg, 8716);
        TypeAndLeave(hDlg, 8716, "/out\\", 8719);
        folderAfterLeave = TextOf(hDlg, 8716);
        SetDlgItemText(hDlg, 8719, "Synth");
        CheckDlgButton(hDlg, 8732, BST_CHECKED);
        SendDlgItemMessage(hDlg, 8731, CB_SETCURSEL, 1, 0);
        Click(hDlg, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(bOkWithNone);
    EXPECT_FALSE(bOkWith64Empty);
    EXPECT_EQ(folderAfterTwo, "/out\\");
    EXPECT_EQ(folderAfterLeave, "/out");
    const CExportSettingsPair& app = GetAppSettings().m_exportExe;
    EXPECT_EQ(app.m_exe[1].m_folder, "/out");
    EXPECT_EQ(app.m_exe[1].m_bExport, 1);
    EXPECT_EQ(app.m_exe[0].m_bExport, 0);
    // Shared fields reach the 64-bit record.
    EXPECT_EQ(app.m_exe[1].m_name, "Synth");
    EXPECT_EQ(app.m_exe[0].m_nRubyLibraries, 17);
    EXPECT_EQ(app.m_exe[1].m_nRubyLibraries, 17);
    auto* pStored = dynamic_cast<CExportSettingsPair*>(m_pSynth->FindExeExportSettings(m_pModule));
    ASSERT_NE(pStored, nullptr);
    EXPECT_EQ(pStored->m_exe[1].m_name, "Synth");
}

TEST_F(ExportDialogsTest, CancelChangesNothing)
{
    const CString before = GetAppSettings().m_exportVst.m_vst3[0].m_pluginName;
    for (int kind = 0; kind < 2; ++kind) {
        Headless::PushDialogScript([](HWND hDlg) {
            SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        if (kind == 0) {
            CExportExecutableDlg dlg(m_pModule);
            EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        } else {
            CExportVst dlg(m_pModule);
            EXPECT_EQ(dlg.DoModal(), IDCANCEL);
            EXPECT_EQ(dlg.GetResultCode(), 0);
        }
    }
    EXPECT_EQ(m_pSynth->FindExeExportSettings(m_pModule), nullptr);
    EXPECT_EQ(m_pSynth->FindVstExportSettings(m_pModule), nullptr);
    EXPECT_EQ(GetAppSettings().m_exportVst.m_vst3[0].m_pluginName, before);
    EXPECT_FALSE(GetAppSettings().m_bExportedVst3Last);
}

TEST_F(ExportDialogsTest, PluginDialogShowsTheLastPageAndFinishesFromIt)
{
    for (bool bVst3Last : {false, true}) {
        SCOPED_TRACE(bVst3Last ? "VST3 last" : "VST2 last");
        GetAppSettings().m_bExportedVst3Last = bVst3Last;
        CExportVst dlg(m_pModule);
        bool bVst2Shown = false, bVst3Shown = false;
        std::string id, classId;
        Headless::PushDialogScript([&](HWND hDlg) {
            bVst2Shown = IsWindowVisible(dlg.m_vst2.m_hWnd) != FALSE;
            bVst3Shown = IsWindowVisible(dlg.m_vst3.m_hWnd) != FALSE;
            EXPECT_EQ(dlg.m_tab.GetCurSel(), bVst3Last ? 1 : 0);
            id = TextOf(dlg.m_vst2.m_hWnd, 8918);
            classId = TextOf(dlg.m_vst3.m_hWnd, 9020);
            HWND hPage = bVst3Last ? dlg.m_vst3.m_hWnd : dlg.m_vst2.m_hWnd;
            const int nExport32 = bVst3Last ? 9007 : 8907;
            EXPECT_FALSE(Enabled(hPage, nExport32));
            EXPECT_EQ(IsDlgButtonChecked(hPage, nExport32), BST_UNCHECKED);
            EXPECT_EQ(IsDlgButtonChecked(hPage, nExport32 + 1), BST_CHECKED);
            EXPECT_NE(TextOf(hPage, bVst3Last ? 9028 : 8925).find("32-bit"), std::string::npos);
            SetDlgItemText(hPage, bVst3Last ? 9014 : 8914, "/plugins\\");
            Click(hPage, bVst3Last ? 9027 : 8924);
            (void)hDlg;
        });
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_NE(bVst2Shown, bVst3Shown);
        EXPECT_EQ(bVst3Shown, bVst3Last);
        EXPECT_EQ(dlg.GetResultCode(), bVst3Last ? 3 : 1);
        // A first export gets an id and a class id at once.
        EXPECT_EQ(id.size(), 4u);
        GUID parsed{};
        EXPECT_TRUE(ClassIdFromText(classId.c_str(), parsed));
        const CExportVstSettingsSet& app = GetAppSettings().m_exportVst;
        EXPECT_EQ(bVst3Last ? app.m_vst3[0].m_folder : app.m_vst2[0].m_folder, "/plugins");
        EXPECT_EQ(GetAppSettings().m_bExportedVst3Last, bVst3Last);
        m_pSynth->RemoveVstExportSettings(m_pModule);
    }
}

TEST_F(ExportDialogsTest, TabChangeShowsTheOtherPage)
{
    CExportVst dlg(m_pModule);
    Headless::PushDialogScript([&](HWND) {
        EXPECT_TRUE(IsWindowVisible(dlg.m_vst2.m_hWnd));
        dlg.m_tab.SetCurSel(1);
        NMHDR header{dlg.m_tab.m_hWnd, 8801, TCN_SELCHANGE};
        SendMessage(dlg.m_hWnd, WM_NOTIFY, 8801, reinterpret_cast<LPARAM>(&header));
        EXPECT_TRUE(IsWindowVisible(dlg.m_vst3.m_hWnd));
        EXPECT_FALSE(IsWindowVisible(dlg.m_vst2.m_hWnd));
        dlg.ShowPage(5);   // beyond the pages: nothing
        EXPECT_EQ(dlg.GetShownPage(), 1);
        // The page lies inside the tab control's display area.
        RECT tab, page;
        GetWindowRect(dlg.m_tab.m_hWnd, &tab);
        GetWindowRect(dlg.m_vst3.m_hWnd, &page);
        EXPECT_GT(page.top, tab.top);
        EXPECT_LE(page.bottom, tab.bottom);
        // The page has the selected tab's face, not the dialog's.
        Headless::RunUntilIdle();
        auto rgb = [](COLORREF c) { return static_cast<DWORD>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c); };
        EXPECT_EQ(Headless::ClientPixel(dlg.m_vst3.m_hWnd, 1, 1), rgb(GetSysColor(COLOR_WINDOW)));
        EXPECT_EQ(Headless::ClientPixel(dlg.m_hWnd, 1, 1), rgb(GetSysColor(COLOR_BTNFACE)));
        EXPECT_NE(GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_BTNFACE));
        SendMessage(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// No control lies over another, so every button can be reached: a combo box is as tall as its
// closed field.
TEST_F(ExportDialogsTest, ControlsDoNotOverlap)
{
    const auto checkApart = [](HWND hParent, const char* pszWhat) {
        std::vector<std::pair<int, RECT>> controls;
        for (HWND h = GetWindow(hParent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
            RECT r;
            GetWindowRect(h, &r);
            controls.emplace_back(GetDlgCtrlID(h), r);
        }
        ASSERT_GT(controls.size(), 10u) << pszWhat;
        for (size_t i = 0; i < controls.size(); ++i)
            for (size_t j = i + 1; j < controls.size(); ++j) {
                RECT both;
                EXPECT_FALSE(IntersectRect(&both, &controls[i].second, &controls[j].second))
                    << pszWhat << ": " << controls[i].first << " and " << controls[j].first;
            }
    };
    {
        CExportExecutableDlg dlg(m_pModule);
        Headless::PushDialogScript([&](HWND hDlg) {
            checkApart(hDlg, "executable");
            SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    CExportVst dlg(m_pModule);
    Headless::PushDialogScript([&](HWND hDlg) {
        checkApart(dlg.m_vst2.m_hWnd, "VST2 page");
        checkApart(dlg.m_vst3.m_hWnd, "VST3 page");
        SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(ExportDialogsTest, TypedClassIdWithBracesIsKept)
{
    GUID expected{};
    ASSERT_TRUE(StringToGuid("{0123ABCD-4567-89AB-CDEF-0123456789AB}", expected));
    CExportVst dlg(m_pModule);
    Headless::PushDialogScript([&](HWND) {
        HWND hPage = dlg.m_vst3.m_hWnd;
        SetDlgItemText(hPage, 9020, "{0123abcd-4567-89ab-cdef-0123456789ab}");
        SetDlgItemText(hPage, 9013, "x12");
        SetDlgItemText(hPage, 9014, "/vst3");
        Click(hPage, 9027);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    const CExportVstSettingsSet& app = GetAppSettings().m_exportVst;
    EXPECT_EQ(app.m_vst3[0].m_classId, expected);
    EXPECT_EQ(app.m_vst3[1].m_classId, expected);
    EXPECT_EQ(app.m_vst3[0].m_nVersion, 0);   // not a number
}

TEST_F(ExportDialogsTest, BrowsingSetsTheFolderOnlyWhenConfirmed)
{
    ClearCommonDialogAnswers();
    TakeCommonDialogs();
    CommonDialogAnswer cancelled;
    cancelled.bOk = false;
    PushCommonDialogAnswer(cancelled);
    CommonDialogAnswer chosen;
    chosen.path = "/chosen/folder";
    PushCommonDialogAnswer(chosen);
    CExportExecutableDlg dlg(m_pModule);
    std::string afterCancel, afterChoice;
    Headless::PushDialogScript([&](HWND hDlg) {
        SetDlgItemText(hDlg, 8716, "/kept");
        Click(hDlg, 8718);
        afterCancel = TextOf(hDlg, 8716);
        Click(hDlg, 8718);
        afterChoice = TextOf(hDlg, 8716);
        SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    dlg.DoModal();
    EXPECT_EQ(afterCancel, "/kept");
    EXPECT_EQ(afterChoice, "/chosen/folder");
    const std::vector<CommonDialogRecord> shown = TakeCommonDialogs();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, ECommonDialog::Folder);
    EXPECT_EQ(shown[0].title, "Please select a folder and press 'OK'.");
}

TEST_F(ExportDialogsTest, IconPreviewFallsBackToTheDefaultIcon)
{
    const std::string app = m_dir.file("app");
    std::filesystem::create_directories(app);
    const std::string good = m_dir.file("red.ico");
    const std::string broken = m_dir.file("broken.ico");
    ASSERT_TRUE(WriteIconFile(good, 0xFFFF0000u, false));
    ASSERT_TRUE(WriteIconFile(broken, 0xFFFF0000u, true));
    SetAppFolderForTests(app.c_str());
    SetRunMode(kRunModeEditor);
    const CString defaultIcon = GetIconFilePath();

    struct Case {
        const char* pszWhat;
        std::string path;
        bool bDefaultExists;
        CString expectedPath;
        bool bShown;
    };
    const Case cases[] = {
        {"a good icon", good, false, good.c_str(), true},
        {"a broken file, no default", broken, false, defaultIcon, false},
        {"a broken file, default there", broken, true, defaultIcon, true},
        {"empty path", "", true, defaultIcon, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        std::filesystem::remove(defaultIcon.GetString());
        if (c.bDefaultExists) {
            ASSERT_TRUE(WriteIconFile(defaultIcon.GetString(), 0xFF0000FFu, false));
        }
        GetAppSettings().m_exportExe.m_exe[0].m_iconPath = c.path.c_str();
        GetAppSettings().m_exportExe.m_exe[0].m_bExport = 1;
        CExportExecutableDlg dlg(m_pModule);
        DWORD pixel = 0;
        HICON hShown = nullptr;
        Headless::PushDialogScript([&](HWND hDlg) {
            hShown = reinterpret_cast<HICON>(SendDlgItemMessage(hDlg, 8709, STM_GETICON, 0, 0));
            Headless::RunUntilIdle();
            pixel = Headless::ClientPixel(GetDlgItem(hDlg, 8709), 4, 4);
            SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        dlg.DoModal();
        EXPECT_EQ(dlg.m_model.m_records.m_exe[0].m_iconPath, c.expectedPath);
        EXPECT_EQ(hShown != nullptr, c.bShown);
        EXPECT_EQ(dlg.GetPreviewIcon(0), hShown);
        if (c.bShown) {
            EXPECT_EQ(pixel, c.path == good ? 0xFF0000u : 0x0000FFu);
        }
    }
}
