#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "editor/FocusOnHover.h"
#include "platform/win32/Controls.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Threads.h"
#include "editor/support/export/ExportCommands.h"
#include "engine/Synth.h"
#include "engine/Timers.h"
#include "platform/win32/Resources.h"
#include "plugin/BundleReader.h"
#include "plugin/Export.h"
#include "plugin/ProcessCapture.h"
#include "plugin/RunMode.h"
#include "tests/editor/ExportFixture.h"

namespace {

std::filesystem::path BinFolder()
{
    return std::filesystem::absolute(std::filesystem::path(GetOwnBinaryPath().GetString())).parent_path();
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the test host stand-in was started with, once it has written it (at most 5 s).
std::string WaitForFile(const std::string& path)
{
    for (int i = 0; i < 500 && !std::filesystem::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return ReadText(path);
}

std::string RunHostInfo(const std::string& plugin)
{
    const std::string command = "'" + (BinFolder() / "quarnel-host").string() + "' --info '" + plugin + "' 2>&1";
    std::string out;
    if (std::FILE* pPipe = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pPipe)) > 0)
            out.append(buffer, n);
        pclose(pPipe);
    }
    return out;
}

void Click(HWND hDlg, int nID) { SendMessage(GetDlgItem(hDlg, nID), BM_CLICK, 0, 0); }

// A component whose save throws, or notes the flags the command holds while the writer runs.
class CWatchedSave : public CInst {
public:
    CWatchedSave(CInstCustom* pParent, bool bThrow) : CInst(0, pParent, nullptr), m_bThrow(bThrow) {}
    void Save(CArchive& ar) override
    {
        m_timersPaused = TimersPaused;
        m_focusOnHover = FocusOnHover;
        if (m_bThrow)
            throw std::runtime_error("disk gone");
        CInst::Save(ar);
    }
    bool m_bThrow;
    int m_timersPaused = -1;
    int m_focusOnHover = -1;
};

class ExportCommandsTest : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        m_app = m_dir.file("app");
        std::filesystem::create_directories(m_app);
        SetAppFolderForTests(m_app.c_str());
        SetRunMode(kRunModeEditor);
        m_pModule->SetLabel("Name");
        // A nested module makes the progress counter move while the archive is written.
        AddModule(m_pModule);
        m_savedTimers = TimersPaused;
        m_savedFocus = FocusOnHover;
    }
    void TearDown() override
    {
        TimersPaused = m_savedTimers;
        FocusOnHover = m_savedFocus;
        SetAppFolderForTests(CString());
        SetRunMode(kRunModeEditor);
        ExportFixture::TearDown();
    }
    bool HaveRealTemplate() const
    {
        return std::filesystem::exists(BinFolder() / "vst3_64.dll") && std::filesystem::exists(BinFolder() / "quarnel-host");
    }
    void LinkRealTemplate()
    {
        std::filesystem::create_symlink(BinFolder() / "vst3_64.dll", m_app + "/vst3_64.dll");
    }
    // A stand-in test host that writes its argument count and arguments to launched.txt.
    void WriteHostStandIn()
    {
        const std::string host = m_app + "/quarnel-host";
        std::ofstream(host) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << m_dir.file("launched.txt") << "'\n";
        chmod(host.c_str(), 0755);
    }
    // Answers the plug-in dialog on its VST 3 page.
    void AnswerVst3Page(const char* pszName, const std::string& folder32, const std::string& folder64, bool bBoth,
                        bool bLaunch)
    {
        Headless::PushDialogScript([=](HWND hDlg) {
            HWND hPage = nullptr;
            for (HWND h = GetWindow(GetDlgItem(hDlg, 8801), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
                if (GetDlgItem(h, 9027))
                    hPage = h;
            ASSERT_NE(hPage, nullptr);
            SetDlgItemText(hPage, 9009, pszName);
            SetDlgItemText(hPage, 9012, "Maker");
            SetDlgItemText(hPage, 9013, "7");
            SetDlgItemText(hPage, 9014, folder32.c_str());
            SetDlgItemText(hPage, 9015, folder64.c_str());
            CheckDlgButton(hPage, 9007, bBoth ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(hPage, 9008, BST_CHECKED);
            CheckDlgButton(hPage, 9024, bLaunch ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(hPage, 9025, bLaunch ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(hPage, 9002, BST_UNCHECKED);
            Click(hPage, 9027);
        });
    }

    std::string m_app;
    BYTE m_savedTimers = 0;
    BYTE m_savedFocus = 1;
};

}  // namespace

TEST_F(ExportCommandsTest, Vst3CommandWritesThe64BitPluginAndLaunchesTheHost)
{
    if (!HaveRealTemplate())
        GTEST_SKIP() << "template or host not built";
    LinkRealTemplate();
    WriteHostStandIn();
    const std::string out32 = m_dir.file("out 32");
    const std::string out64 = m_dir.file("out \"q\";x 64");
    AnswerVst3Page("Name", out32, out64, true, true);
    TimersPaused = 0;
    FocusOnHover = 1;
    ExportVstCommand(m_pModule);
    EXPECT_EQ(TimersPaused, 0);
    EXPECT_EQ(FocusOnHover, 1);

    // The 32-bit variant is not offered, even when its box was set behind the dialog's back; the
    // end of the export says where the plug-in went.
    EXPECT_FALSE(std::filesystem::exists(out32 + "/Name.vst3"));
    const std::string plugin = out64 + "/Name (64).vst3";
    ASSERT_TRUE(std::filesystem::is_directory(plugin));
    const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_GE(boxes[0].text.Find(plugin.c_str()), 0) << boxes[0].text.GetString();
    EXPECT_EQ(boxes[0].type, UINT(MB_OK | MB_ICONINFORMATION));

    // The stand-in was asked for the editor and live sound, and got the path as one argument,
    // blanks, quotes and ";" as they are.
    EXPECT_EQ(WaitForFile(m_dir.file("launched.txt")), "5\n--editor-window\n3600\n--play\ndefault\n" + plugin + "\n");

    const std::string info = RunHostInfo(plugin);
    EXPECT_NE(info.find("name: Name"), std::string::npos) << info;
    EXPECT_NE(info.find("vendor: Maker"), std::string::npos) << info;
    EXPECT_NE(info.find("version: 1.7.0.0"), std::string::npos) << info;
    // The class id the dialog made is the one written, not zero.
    EXPECT_EQ(info.find("cid 00000000000000000000000000000000"), std::string::npos) << info;
}

TEST_F(ExportCommandsTest, ForbiddenNameBecomesNonameAndFailedExportIsNotLaunched)
{
    if (!HaveRealTemplate())
        GTEST_SKIP() << "template or host not built";
    WriteHostStandIn();
    const std::string out = m_dir.file("out");
    // No template yet: the export fails and nothing is started.
    AnswerVst3Page("\\/:*?\"<>|", out, out, false, true);
    ExportVstCommand(m_pModule);
    EXPECT_EQ(TakeMessageBoxes().size(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("launched.txt")));
    EXPECT_FALSE(std::filesystem::exists(out + "/noname (64).vst3"));

    LinkRealTemplate();
    AnswerVst3Page("\\/:*?\"<>|", out, out, false, false);
    ExportVstCommand(m_pModule);
    EXPECT_EQ(TakeMessageBoxes().size(), 1u);   // where it went
    EXPECT_TRUE(std::filesystem::is_directory(out + "/noname (64).vst3"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("launched.txt")));
}

TEST_F(ExportCommandsTest, CancelInTheProgressWindowWritesNothing)
{
    if (!HaveRealTemplate())
        GTEST_SKIP() << "template not built";
    static HHOOK s_hHook = nullptr;
    static HWND s_hProgress = nullptr;
    s_hProgress = nullptr;
    s_hHook = SetWindowsHookEx(
        WH_CBT,
        [](int nCode, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (nCode == HCBT_CREATEWND) {
                const CREATESTRUCT* pcs = reinterpret_cast<CBT_CREATEWND*>(lParam)->lpcs;
                if (!(pcs->style & WS_CHILD) && pcs->lpszName && std::string(pcs->lpszName) == "Export" &&
                    !s_hProgress) {
                    s_hProgress = reinterpret_cast<HWND>(wParam);
                    PostMessage(reinterpret_cast<HWND>(wParam), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                }
            }
            return CallNextHookEx(s_hHook, nCode, wParam, lParam);
        },
        nullptr, GetCurrentThreadId());
    CExportVst3Settings record;
    record.m_pluginName = "Name";
    record.m_nRubyLibraries = 0;
    record.m_folder = m_dir.file("out").c_str();
    const CString destination = record.GetTargetPath(" (64)");
    const bool bMade = ExportVst3FromTemplate(m_pModule, (BinFolder() / "vst3_64.dll").c_str(), destination, record, true);
    UnhookWindowsHookEx(s_hHook);
    EXPECT_FALSE(bMade);
    EXPECT_TRUE(TakeMessageBoxes().empty());
    EXPECT_FALSE(std::filesystem::exists(destination.GetString()));
    EXPECT_EQ(m_pSynth->m_pLoadProgress, nullptr);
    // The progress window was there and is gone.
    ASSERT_NE(s_hProgress, nullptr);
    EXPECT_FALSE(IsWindow(s_hProgress));
}

TEST_F(ExportCommandsTest, FlagsComeBackOnEveryWayOut)
{
    if (!HaveRealTemplate())
        GTEST_SKIP() << "template not built";
    LinkRealTemplate();
    const std::string out = m_dir.file("out");
    auto* pWatch = new CWatchedSave(m_pModule, false);
    m_pModule->GetModuleContents().AddInst(pWatch);
    struct Case {
        const char* pszWhat;
        bool bCancel;
        bool bRefuseOverwrite;
        bool bThrow;
        bool bMade;
    };
    const Case cases[] = {
        {"ok", false, false, false, true},
        {"cancel", true, false, false, false},
        {"refused overwrite", false, true, false, false},
        {"writer throws", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        std::filesystem::remove_all(out);
        TimersPaused = 0;
        FocusOnHover = 1;
        GetAppSettings().m_bWarnOverwrites = 1;
        pWatch->m_bThrow = c.bThrow;
        pWatch->m_timersPaused = -1;
        const std::string binary = GetVst3BundleBinaryPath((out + "/Name (64).vst3").c_str()).GetString();
        if (c.bRefuseOverwrite) {
            std::filesystem::create_directories(std::filesystem::path(binary).parent_path());
            std::ofstream(binary) << "OLD";
        }
        if (c.bCancel)
            Headless::PushDialogScript([](HWND hDlg) { SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
        else
            AnswerVst3Page("Name", out, out, false, false);
        if (c.bRefuseOverwrite)
            Headless::PushDialogScript([](HWND hDlg) { SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
        if (c.bThrow)
            EXPECT_THROW(ExportVstCommand(m_pModule), std::runtime_error);
        else
            ExportVstCommand(m_pModule);
        Headless::ClearDialogScripts();
        TakeMessageBoxes();
        EXPECT_EQ(TimersPaused, 0);
        EXPECT_EQ(FocusOnHover, 1);
        if (c.bMade || c.bThrow) {
            // While the writer ran, the timers were paused and focus on hover was off.
            EXPECT_EQ(pWatch->m_timersPaused, 1);
            EXPECT_EQ(pWatch->m_focusOnHover, 0);
        }
        EXPECT_EQ(ReadText(binary).substr(0, 3) == "OLD", c.bRefuseOverwrite);
        EXPECT_EQ(std::filesystem::exists(binary), c.bMade || c.bRefuseOverwrite);
    }
}

TEST_F(ExportCommandsTest, ExecutableCommandWritesTheBundleWithTheSchematicFirst)
{
    // Without a template the command does nothing, not even its dialog.
    bool bDialogShown = false;
    Headless::PushDialogScript([&](HWND) { bDialogShown = true; });
    ExportExeCommand(m_pModule);
    EXPECT_FALSE(bDialogShown);
    Headless::ClearDialogScripts();

    // A program that notes how it was started; the bundle after its "exit" is never read by it.
    const std::string templ = m_app + "/exe_64.dll";
    std::ofstream(templ, std::ios::binary) << "#!/bin/sh\nprintf '%s' \"$0\" > '" << m_dir.file("exe-launched.txt")
                                           << "'\nexit 0\n";
    chmod(templ.c_str(), 0755);
    SetRunMode(kRunModeEditor);
    ASSERT_TRUE(ExeTemplatesPresent());
    const std::string out = m_dir.file("exe out");
    Headless::PushDialogScript([&](HWND hDlg) {
        CheckDlgButton(hDlg, 8707, BST_UNCHECKED);
        CheckDlgButton(hDlg, 8708, BST_CHECKED);
        SetDlgItemText(hDlg, 8716, out.c_str());
        CheckDlgButton(hDlg, 8724, BST_CHECKED);
        CheckDlgButton(hDlg, 8732, BST_UNCHECKED);
        Click(hDlg, IDOK);
    });
    ExportExeCommand(m_pModule);
    const std::string made = out + "/Name (64).exe";
    ASSERT_TRUE(std::filesystem::exists(made));
    const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_GE(boxes[0].text.Find(made.c_str()), 0) << boxes[0].text.GetString();
    EXPECT_EQ(ReadText(made).substr(0, 9), "#!/bin/sh");
    // Launched on completion, as a program of its own.
    EXPECT_EQ(WaitForFile(m_dir.file("exe-launched.txt")), made);
    const int fd = open(made.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    UINT64 start = 0;
    const std::vector<CBundleRecord> records =
        ReadBundleDirectory(fd, static_cast<UINT64>(std::filesystem::file_size(made)), start);
    close(fd);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].m_name, "mod.qns");
    for (const auto& entry : std::filesystem::directory_iterator(GetUserDataFolder().GetString()))
        EXPECT_NE(entry.path().filename().string().rfind("exesrc", 0), 0u) << entry.path();
}

namespace {

// The bundle entries of a made file, by name.
std::vector<std::string> BundleNames(const std::string& path)
{
    std::vector<std::string> names;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return names;
    UINT64 start = 0;
    for (const CBundleRecord& record : ReadBundleDirectory(fd, static_cast<UINT64>(std::filesystem::file_size(path)), start))
        names.emplace_back(record.m_name.GetString());
    close(fd);
    return names;
}

bool Has(const std::vector<std::string>& names, const char* pszName)
{
    return std::find(names.begin(), names.end(), pszName) != names.end();
}

}  // namespace

TEST_F(ExportCommandsTest, DefaultRecordsOfBothDialogsMakeWorkingFiles)
{
    const char* const kFiles[] = {"vst2_64.dll", "vst3_64.dll", "exe_64.dll", "RubyInc", "RubyBin64", "cert.pem"};
    for (const char* pszName : kFiles)
        if (!std::filesystem::exists(BinFolder() / pszName))
            GTEST_SKIP() << pszName << " not built";
    // The application folder as the build lays it out; a stand-in test host.
    for (const char* pszName : kFiles)
        std::filesystem::create_symlink(BinFolder() / pszName, m_app + "/" + pszName);
    WriteHostStandIn();
    SetRunMode(kRunModeEditor);

    // The plug-in dialog: to a tab and its export button, nothing else touched. The host gets the
    // plug-in as the user's hosts take it, and the real one loads it; the binary holds the files;
    // Ardour's scanner of that kind finds it (it exits 0 on failure too, so its output tells).
    const struct {
        int nTab;
        int nExportButton;
        std::string plugin, binary;
        const char* pszScanner;
        std::vector<CString> scannerOptions;
        const char* pszFound;
        const char* pszInvalid;   // what the scanner says of a file it refuses, where it is known
        const char* pszHostInfo;
    } tabs[] = {
        {0, 8924, m_dir.file("home/.vst/Name (64).so"), m_dir.file("home/.vst/Name (64).so"),
         "/usr/lib/ardour7/ardour-vst-scanner", {}, "' Name", nullptr, "effect: Name"},
        {1, 9027, m_dir.file("home/.vst3/Name (64).vst3"), m_dir.file("home/.vst3/Name (64).vst3/Contents/x86_64-linux/Name (64).so"),
         "/usr/lib/ardour7/ardour-vst3-scanner", {"-v"}, "Found Plugin: Name", "Invalid VST3", "name: Name"},
    };
    for (const auto& tab : tabs) {
        SCOPED_TRACE(tab.plugin);
        std::filesystem::remove(m_dir.file("launched.txt"));
        const int nTab = tab.nTab, nButton = tab.nExportButton;
        Headless::PushDialogScript([nTab, nButton](HWND hDlg) {
            HWND hTab = GetDlgItem(hDlg, 8801);
            SendMessage(hTab, TCM_SETCURSEL, nTab, 0);
            NMHDR header{hTab, 8801, TCN_SELCHANGE};
            SendMessage(hDlg, WM_NOTIFY, 8801, reinterpret_cast<LPARAM>(&header));
            for (HWND h = GetWindow(hTab, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
                if (GetDlgItem(h, nButton))
                    Click(h, nButton);
        });
        ExportVstCommand(m_pModule);
        ASSERT_TRUE(std::filesystem::is_regular_file(tab.binary));
        EXPECT_EQ(WaitForFile(m_dir.file("launched.txt")), "5\n--editor-window\n3600\n--play\ndefault\n" + tab.plugin + "\n");
        std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_GE(boxes[0].text.Find(tab.plugin.c_str()), 0) << boxes[0].text.GetString();
        const std::string info = RunHostInfo(tab.plugin);
        EXPECT_NE(info.find(tab.pszHostInfo), std::string::npos) << info;
        // The interpreter's library and the certificates travel with it.
        const std::vector<std::string> names = BundleNames(tab.binary);
        EXPECT_TRUE(Has(names, "RubyInc\\set.rb"));
        EXPECT_TRUE(Has(names, "RubyBin64\\rbconfig.rb"));
        EXPECT_TRUE(Has(names, "cert.pem"));
        if (!std::filesystem::exists(tab.pszScanner))
            continue;
        std::vector<CString> args = {"XDG_CONFIG_HOME=" + CString(m_dir.file("config").c_str()),
                                     "XDG_CACHE_HOME=" + CString(m_dir.file("cache").c_str()),
                                     "LD_LIBRARY_PATH=/usr/lib/ardour7", tab.pszScanner};
        args.insert(args.end(), tab.scannerOptions.begin(), tab.scannerOptions.end());
        args.insert(args.end(), {"-f", CString(tab.plugin.c_str())});
        const CProcessOutput scanned = RunProcess("/usr/bin/env", args, CString(m_dir.file("").c_str()), true, false);
        const std::string text = scanned.text.GetString();
        if (tab.pszInvalid) {
            EXPECT_EQ(text.find(tab.pszInvalid), std::string::npos) << text;
        }
        EXPECT_NE(text.find("Found Plugin: "), std::string::npos) << text;
        EXPECT_NE(text.find(tab.pszFound), std::string::npos) << text;
    }

    // The program dialog: OK with its defaults, but for launching (the test runs the program).
    Headless::PushDialogScript([](HWND hDlg) {
        CheckDlgButton(hDlg, 8724, BST_UNCHECKED);
        Click(hDlg, IDOK);
    });
    ExportExeCommand(m_pModule);
    std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    const std::string program = GetAppSettings().m_exportExe.m_exe[1].GetTargetPath(" (64)").GetString();
    EXPECT_GE(boxes[0].text.Find(program.c_str()), 0) << boxes[0].text.GetString();
    ASSERT_TRUE(std::filesystem::is_regular_file(program));
    EXPECT_TRUE(Has(BundleNames(program), "cert.pem"));
    const CProcessOutput ran =
        RunProcess(CString(program.c_str()), {"--headless", "--seconds", "0.1", "--wav", CString(m_dir.file("p.wav").c_str())},
                   CString(m_dir.file("").c_str()), true, false);
    EXPECT_EQ(ran.nExitCode, 0) << ran.text.GetString();
    EXPECT_TRUE(std::filesystem::is_regular_file(m_dir.file("p.wav")));
}
