// The exported program: a schematic exported through the runtime template runs as a program of its
// own, headless here, and writes what it played and showed; a damaged bundle ends it with the
// runtime's one text for that.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "components/stream/StreamCode.h"
#include "core/InstFactory.h"
#include "core/ModuleGui.h"
#include "editor/SchematicWnd.h"
#include "engine/DeviceStreams.h"
#include "engine/Synth.h"
#include "plugin/BundleReader.h"
#include "plugin/ExeRuntime.h"
#include "plugin/Export.h"
#include "plugin/ProcessCapture.h"
#include "plugin/RunMode.h"
#include "plugin/SchematicFile.h"
#include "tests/plugin/Vst3TestSchematic.h"
#include "platform/win32/Headless.h"
#include "platform/win32/Menu.h"
#include "platform/win32/MessageSink.h"
#include "tests/support/HeadlessFixture.h"
#include "tests/support/HomeScope.h"
#include "tests/support/ImageProbe.h"
#include "tests/support/TempDir.h"
#include "WavFile.h"

namespace {

namespace fs = std::filesystem;

fs::path BinFolder() { return fs::path(GetOwnBinaryPath().GetString()).parent_path(); }

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, fs::perms::owner_all);
}

CInst* Add(CInstCustom* pModule, WORD typeId)
{
    CInst* p = CreateInstById(typeId, pModule, nullptr);
    pModule->GetModuleContents().AddInst(p);
    return p;
}

constexpr WORD kBackgroundColourTypeId = 1055;
constexpr WORD kQuitTypeId = 558;

class ExeProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(BinFolder() / "exe_64.dll"))
            GTEST_SKIP() << "runtime template not built";
        // A 441 Hz sine at half level to both device channels, under a panel of 8 x 5 grid squares
        // over a green background.
        CInstCustom* pRoot = m_document.GetRoot();
        auto* pOsc = static_cast<CInstStreamCode*>(Add(pRoot, kDspCodeTypeId));
        CMultiLineStateData state;
        state.m_text = "streamout y; float ph = 0; ph = ph + 0.01; ph = (ph > 1) ? ph - 1 : ph; y = sin1(ph) * 0.5;";
        pOsc->SetData(&state);
        CInst* pDevice = Add(pRoot, kTypeIdStreamDirectSoundOut);
        ASSERT_GE(pDevice->GetInputCount(), 2);
        for (int c = 0; c < 2; ++c)
            pRoot->AddLink(pOsc->GetOutput(1), pDevice->GetInput(c))->NotifyEnds();
        auto* pGui = static_cast<CInstModuleGui*>(Add(pRoot, kFrontPanelGuiTypeId));
        pGui->SetSize(Gdiplus::SizeF(8, 5));
        pGui->SetPanelRect(Gdiplus::RectF(0, 0, 8, 5), true);
        CMemFile colour;
        {
            CArchive ar(&colour, CArchive::store);
            ar << static_cast<BYTE>(0x10) << static_cast<BYTE>(0x80) << static_cast<BYTE>(0x20);
        }
        colour.SeekToBegin();
        CArchive ar(&colour, CArchive::load);
        Add(pRoot, kBackgroundColourTypeId)->LoadData(ar, 171);
        m_document.GetSynth().CompileSound();

        m_program = m_dir.file("tone");
        ASSERT_TRUE(Export(m_program, false)) << "the template is found beside the test";
    }

    bool Export(const std::string& path, bool bEscapeQuits)
    {
        return ExportWith(path, [&](CExportExeSettings& record) { record.m_bEscapeQuits = bEscapeQuits ? 1 : 0; });
    }
    bool ExportWith(const std::string& path, const std::function<void(CExportExeSettings&)>& adjust)
    {
        CExportExeSettings record(true);
        record.m_name = "Tone";
        record.m_nRubyLibraries = 0;
        record.m_bPack = 0;
        adjust(record);
        return ExportExe(m_document.GetRoot(), path.c_str(), record, true);
    }

    // The program of the file at path loaded and its frame made, in this process.
    static bool Open(CExeRuntime& runtime, const std::string& path)
    {
        CString error;
        if (!runtime.Load(path.c_str(), error)) {
            ADD_FAILURE() << error.GetString();
            return false;
        }
        return runtime.CreateFrame(true);
    }

    CProcessOutput Run(const std::string& program, std::vector<CString> args)
    {
        return RunProcess(program.c_str(), args, "", true, false);
    }

    vst3_test::CRunModeScope m_mode{kRunModeEditor};
    TempDir m_dir;
    CHomeScope m_home{m_dir.file("home")};
    vst3_test::CConstantRegistration m_registration;
    CSchematicDocument m_document;
    std::string m_program;
};

TEST_F(ExeProgramTest, ExportedProgramRunsHeadlessAndWritesItsSoundAndPanel)
{
    struct stat st {};
    ASSERT_EQ(::stat(m_program.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u) << "the program can be started";

    const std::string wav = m_dir.file("tone.wav"), png = m_dir.file("tone.png");
    const CProcessOutput ran =
        Run(m_program, {"--headless", "--seconds", "1", "--wav", wav.c_str(), "--screenshot", png.c_str()});
    ASSERT_EQ(ran.nExitCode, 0) << ran.text.GetString();

    int nChannels = 0;
    const std::vector<float> samples = ReadFloatWav(wav, nChannels);
    ASSERT_EQ(nChannels, 2);
    ASSERT_EQ(samples.size(), 2u * 44100u);
    int crossings = 0;
    float peak = 0.0f;
    for (size_t k = 1; k < samples.size() / 2; ++k) {
        ASSERT_EQ(samples[2 * k], samples[2 * k + 1]) << "frame " << k;
        peak = std::max(peak, std::fabs(samples[2 * k]));
        if (samples[2 * (k - 1)] < 0 && samples[2 * k] >= 0)
            ++crossings;
    }
    EXPECT_NEAR(crossings, 441, 2) << "the oscillator's pitch";
    EXPECT_NEAR(peak, 0.5f, 0.01f);

    // The picture is the panel at the stored zoom: the background colour fills it.
    std::unique_ptr<Gdiplus::Bitmap> pPicture = probe::ReadPng(png);
    ASSERT_NE(pPicture, nullptr);
    const float zoom = m_document.GetSynth().m_pTopModule->GetZoom();
    EXPECT_EQ(static_cast<int>(pPicture->GetWidth()), static_cast<int>(8 * zoom));
    EXPECT_EQ(static_cast<int>(pPicture->GetHeight()), static_cast<int>(5 * zoom));
    for (const auto& [x, y] : {std::pair(1, 1), std::pair(static_cast<int>(4 * zoom), static_cast<int>(2 * zoom)),
                               std::pair(static_cast<int>(8 * zoom) - 2, static_cast<int>(5 * zoom) - 2)})
        EXPECT_EQ(probe::At(*pPicture, x, y), 0xFF108020u) << x << ", " << y;
}

TEST_F(ExeProgramTest, DamagedBundleEndsTheProgramWithFileCorrupted)
{
    const std::string good = ReadBytes(m_program);
    const std::string bare = ReadBytes((BinFolder() / "exe_64.dll").string());
    ASSERT_GT(good.size(), bare.size());
    struct SCase {
        const char* pszWhat;
        std::string bytes;
    };
    std::string flipped = good;
    for (size_t i = bare.size() + 16; i < bare.size() + 48 && i < good.size(); ++i)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    const SCase cases[] = {
        {"bundle bytes flipped", flipped},
        {"bundle cut short", good.substr(0, good.size() - 40)},
        {"no bundle", bare},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        const std::string path = m_dir.file("damaged");
        WriteBytes(path, c.bytes);
        const CProcessOutput ran = Run(path, {"--headless", "--seconds", "0.1"});
        EXPECT_NE(ran.nExitCode, 0);
        EXPECT_NE(std::string(ran.text.GetString()).find("File corrupted!"), std::string::npos) << ran.text.GetString();
    }
}

// The runtime frame in this process, on the headless screen: the panel's size at the stored zoom,
// Esc ends the program only when it was exported with that option, and closing ends it.
TEST_F(ExeProgramTest, RuntimeFrameHasThePanelsSizeAndClosesByEscOnlyWithTheOption)
{
    struct SCase {
        const char* pszWhat;
        bool bEscapeQuits;
        UINT key;   // 0: the window is closed
        bool bEnds;
    };
    const SCase cases[] = {
        {"Esc without the option", false, VK_ESCAPE, false},
        {"Esc with the option", true, VK_ESCAPE, true},
        {"closed", false, 0, true},
    };
    const float zoom = m_document.GetSynth().m_pTopModule->GetZoom();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        const std::string path = m_dir.file(c.bEscapeQuits ? "esc" : "plain");
        ASSERT_TRUE(Export(path, c.bEscapeQuits));
        vst3_test::CRunModeScope mode(kRunModeExe);
        Headless::Reset();
        {
            CExeRuntime runtime;
            ASSERT_TRUE(Open(runtime, path));
            RECT client{};
            ::GetClientRect(runtime.GetFrameWindow(), &client);
            EXPECT_EQ(client.right, static_cast<LONG>(8 * zoom));
            EXPECT_EQ(client.bottom, static_cast<LONG>(5 * zoom));
            Headless::RunUntilIdle();
            if (c.key)
                PressHeadlessKey(c.key);
            else
                ::SendMessage(runtime.GetFrameWindow(), WM_CLOSE, 0, 0);
            Headless::RunUntilIdle();
            MSG msg;
            const bool quit = ::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
            EXPECT_EQ(quit, c.bEnds);
            EXPECT_EQ(!::IsWindow(runtime.GetFrameWindow()), c.bEnds);
        }
        Headless::Reset();
    }
}

TEST_F(ExeProgramTest, QuitComponentClosesTheProgram)
{
    Add(m_document.GetRoot(), kQuitTypeId);
    const std::string path = m_dir.file("quits");
    ASSERT_TRUE(Export(path, false));
    vst3_test::CRunModeScope mode(kRunModeExe);
    Headless::Reset();
    {
        CExeRuntime runtime;
        ASSERT_TRUE(Open(runtime, path));
        Headless::RunUntilIdle();
        CInst* pQuit = nullptr;
        for (CInst* p : runtime.GetRoot()->GetContents())
            if (p->GetTypeId() == kQuitTypeId)
                pQuit = p;
        ASSERT_TRUE(pQuit);
        pQuit->L2R_TriggerId(pQuit->NewTriggerId(), 0);
        Headless::RunUntilIdle();
        MSG msg;
        EXPECT_TRUE(::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
        EXPECT_FALSE(::IsWindow(runtime.GetFrameWindow()));
    }
    Headless::Reset();
}

// The loading screen: from the moment the archive's header is read until the frame shows the
// panel, a window titled with the program's name; none without the option.
TEST_F(ExeProgramTest, LoadingScreenShowsUntilThePanelIsShownOnlyWithTheOption)
{
    for (bool bOption : {true, false}) {
        SCOPED_TRACE(bOption);
        const std::string path = m_dir.file(bOption ? "loading" : "quiet");
        ASSERT_TRUE(ExportWith(path, [&](CExportExeSettings& r) { r.m_bLoadingScreen = bOption ? 1 : 0; }));
        vst3_test::CRunModeScope mode(kRunModeExe);
        Headless::Reset();
        {
            CExeRuntime runtime;
            CString error;
            ASSERT_TRUE(runtime.Load(path.c_str(), error)) << error.GetString();
            const HWND hLoading = runtime.GetLoadingWindow();
            ASSERT_EQ(hLoading != nullptr, bOption);
            if (hLoading) {
                EXPECT_TRUE(::IsWindowVisible(hLoading));
                char title[64] = {};
                ::GetWindowText(hLoading, title, sizeof title);
                EXPECT_STREQ(title, "Tone");
            }
            ASSERT_TRUE(runtime.CreateFrame(true));
            EXPECT_EQ(runtime.GetLoadingWindow(), nullptr);
            if (hLoading) {
                EXPECT_FALSE(::IsWindow(hLoading)) << "gone once the panel shows";
            }
        }
        Headless::Reset();
    }
}

// Full screen: the frame covers the screen without a caption, the panel in its middle; the
// right-click menu's "Full Screen" gives the windowed frame of the panel's size back.
TEST_F(ExeProgramTest, FullScreenFrameCoversTheScreenWithThePanelInItsMiddle)
{
    const std::string path = m_dir.file("full");
    ASSERT_TRUE(ExportWith(path, [](CExportExeSettings& r) {
        r.m_bFullScreen = 1;
        r.m_bContextMenu = 1;
    }));
    vst3_test::CRunModeScope mode(kRunModeExe);
    Headless::Reset(1280, 720);
    {
        CExeRuntime runtime;
        ASSERT_TRUE(Open(runtime, path));
        const HWND hFrame = runtime.GetFrameWindow(), hPanel = runtime.GetPanelWindow()->m_hWnd;
        EXPECT_TRUE(runtime.IsFullScreen());
        RECT frame{}, panel{};
        ::GetWindowRect(hFrame, &frame);
        ::GetWindowRect(hPanel, &panel);
        EXPECT_EQ(frame.left, 0);
        EXPECT_EQ(frame.top, 0);
        EXPECT_EQ(frame.right, 1280);
        EXPECT_EQ(frame.bottom, 720);
        EXPECT_EQ(::GetWindowLong(hFrame, GWL_STYLE) & WS_CAPTION, 0);
        const int w = runtime.GetPanelPixelWidth(), h = runtime.GetPanelPixelHeight();
        EXPECT_EQ(panel.right - panel.left, w);
        EXPECT_EQ(panel.left, (1280 - w) / 2);
        EXPECT_EQ(panel.top, (720 - h) / 2);

        Headless::RunUntilIdle();
        Headless::PushMenuAnswer(CExeRuntime::kFullScreenCommand);
        Headless::Click(Headless::Right, (panel.left + panel.right) / 2, (panel.top + panel.bottom) / 2);
        Headless::RunUntilIdle();
        EXPECT_FALSE(runtime.IsFullScreen());
        RECT client{};
        ::GetClientRect(hFrame, &client);
        EXPECT_EQ(client.right, w);
        EXPECT_EQ(client.bottom, h);
        EXPECT_NE(::GetWindowLong(hFrame, GWL_STYLE) & WS_CAPTION, 0);
    }
    Headless::Reset();
}

// The devices menus on the frame's menu bar and the right-click menu, each only with its option;
// "Exit" of the right-click menu closes the program as closing its window does.
TEST_F(ExeProgramTest, DevicesMenuAndRightClickMenuFollowTheirOptions)
{
    struct SCase {
        const char* pszWhat;
        bool bDevices, bContext;
    };
    const SCase cases[] = {{"neither", false, false}, {"devices menu", true, false}, {"right-click menu", false, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        const std::string path = m_dir.file(std::string("menus-") + (c.bDevices ? "d" : "") + (c.bContext ? "c" : ""));
        ASSERT_TRUE(ExportWith(path, [&](CExportExeSettings& r) {
            r.m_bDeviceMenu = c.bDevices ? 1 : 0;
            r.m_bContextMenu = c.bContext ? 1 : 0;
        }));
        vst3_test::CRunModeScope mode(kRunModeExe);
        Headless::Reset();
        {
            CExeRuntime runtime;
            ASSERT_TRUE(Open(runtime, path));
            const HWND hFrame = runtime.GetFrameWindow();
            HMENU hBar = ::GetMenu(hFrame);
            ASSERT_EQ(hBar != nullptr, c.bDevices);
            if (hBar) {
                ASSERT_EQ(::GetMenuItemCount(hBar), 2);
                char text[32] = {};
                ::GetMenuString(hBar, 0, text, sizeof text, MF_BYPOSITION);
                EXPECT_STREQ(text, "Audio");
                ::GetMenuString(hBar, 1, text, sizeof text, MF_BYPOSITION);
                EXPECT_STREQ(text, "MIDI");
                // Either the devices or one greyed line that says there are none.
                for (int i = 0; i < 2; ++i) {
                    HMENU hPopup = ::GetSubMenu(hBar, i);
                    ASSERT_GE(::GetMenuItemCount(hPopup), 1);
                    ::GetMenuString(hPopup, 0, text, sizeof text, MF_BYPOSITION);
                    if (CString(text) == "<no devices>") {
                        EXPECT_NE(::GetMenuState(hPopup, 0, MF_BYPOSITION) & MF_GRAYED, 0u);
                    }
                }
                // The bar takes its own room: the client area is still the panel's size.
                RECT client{};
                ::GetClientRect(hFrame, &client);
                EXPECT_EQ(client.right, runtime.GetPanelPixelWidth());
                EXPECT_EQ(client.bottom, runtime.GetPanelPixelHeight());
            }
            Headless::RunUntilIdle();
            Headless::TakeShownMenus();
            RECT panel{};
            ::GetWindowRect(runtime.GetPanelWindow()->m_hWnd, &panel);
            Headless::PushMenuAnswer(CExeRuntime::kExitCommand);
            Headless::Click(Headless::Right, (panel.left + panel.right) / 2, (panel.top + panel.bottom) / 2);
            Headless::RunUntilIdle();
            const std::vector<SShownMenu> shown = Headless::TakeShownMenus();
            Headless::ClearMenuAnswers();
            ASSERT_EQ(shown.size(), c.bContext ? 1u : 0u);
            MSG msg;
            const bool quit = ::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
            EXPECT_EQ(quit, c.bContext);
            if (c.bContext) {
                std::vector<std::string> top;
                for (const SShownMenuItem& item : shown[0].items)
                    if (item.depth == 0)
                        top.push_back(item.text);
                EXPECT_EQ(top, (std::vector<std::string>{"Audio", "MIDI", "", "Full Screen", "Exit"}));
                EXPECT_EQ(shown[0].hOwner, hFrame);
            }
        }
        Headless::Reset();
    }
}

} // namespace
