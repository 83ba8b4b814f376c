// quarnel-host run on exported plug-in files, as a user runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <cstring>
#include <fstream>
#include <vector>

#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleGui.h"
#include "editor/support/toolbox/Module.h"
#include "engine/Synth.h"
#include "plugin/BundleReader.h"
#include "platform/gdiplus/Bitmap.h"
#include "plugin/Export.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/TempDir.h"
#include "Vst3TestSchematic.h"
#include "HostRun.h"
#include "WavFile.h"

// Xlib last: its macros would clash with the names above.
#include "tests/support/Xvfb.h"
#include <X11/Xutil.h>
#undef None
#undef Status

namespace {

std::filesystem::path BinFolder() { return std::filesystem::path(GetOwnBinaryPath().GetString()).parent_path(); }


// A component of that type at the end of the module's contents.
CInst* Place(CInstCustom* pModule, WORD typeId)
{
    CInst* p = CreateInstById(typeId, pModule, nullptr);
    pModule->GetModuleContents().AddInst(p);
    return p;
}

// One run of the host: its arguments, the exit code and lines its output must hold.
struct SHostCase {
    const char* pszWhat;
    std::string args;
    int exitCode;
    std::vector<std::string> lines;
};

void ExpectRun(const SHostCase& c)
{
    SHostRun r = RunHost(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.pszWhat << "\n" << r.out;
    for (const std::string& line : c.lines)
        EXPECT_NE(r.out.find(line), std::string::npos) << c.pszWhat << ": no '" << line << "' in\n" << r.out;
}

// The module exported as a 64-bit VST 3 plug-in under dir; the plug-in file's path, or empty.
std::string ExportModule(CInstCustom* pModule, TempDir& dir, const char* pszName)
{
    CExportVst3Settings record;
    record.m_pluginName = pszName;
    record.m_nRubyLibraries = 0;
    record.m_folder = CString(dir.file("out").c_str());
    const CString plugin = record.GetTargetPath("");
    if (!ExportVst3FromTemplate(pModule, (BinFolder() / "vst3_64.dll").c_str(), plugin, record, true))
        return {};
    return plugin.GetString();
}

// A plug-in whose front panel of 6 x 4 grid squares is empty over the background 0x306090.
std::string ExportEmptyPanel(TempDir& dir)
{
    vst3_test::CRampSchematic schematic;
    CInstCustom* pModule = schematic.Module();
    auto* pGui = static_cast<CInstModuleGui*>(Place(pModule, kFrontPanelGuiTypeId));
    pGui->SetSize(Gdiplus::SizeF(6, 4));
    pGui->SetPanelRect(Gdiplus::RectF(0, 0, 6, 4), true);
    Read(Bytes{0x30, 0x60, 0x90}, [&](CArchive& ar) { Place(pModule, 1055)->LoadData(ar, 171); });
    return ExportModule(pModule, dir, "Panel");
}

TEST(Vst3HostProgramTest, InfoRenderAndFailures)
{
    if (!std::filesystem::exists(BinFolder() / "quarnel-host") || !std::filesystem::exists(BinFolder() / "vst3_64.dll") ||
        !std::filesystem::exists(BinFolder() / "qn-mkplugin"))
        GTEST_SKIP() << "host, template or qn-mkplugin not built";
    TempDir dir;
    // The file comes from qn-mkplugin, as a user makes one to look at a host's view of it.
    const std::string plugin = dir.file("Test Synth.vst3");
    const std::string made = "'" + (BinFolder() / "qn-mkplugin").string() + "' '" + plugin +
                             "' --name 'Test Synth' --vendor Maker --email mail@maker.test --url https://maker.test"
                             " --version 7 --type 24 --cid '{A0A1A2A3-A4A5-A6A7-A8A9-AAABACADAEAF}' 2>&1";
    ASSERT_EQ(0, std::system(made.c_str()));
    const std::string quoted = "'" + plugin + "'";
    const std::string wav = dir.file("render.wav");

    const SHostCase cases[] = {
        {"info", quoted + " --info", 0,
         {"vendor: Maker", "url: https://maker.test", "email: mail@maker.test", "name: Test Synth",
          "sub-categories: Instrument|Synth", "version: 1.7.0.0", "category: Audio Module Class", "cid A3A2A1A0A5A4A7A6A8A9AAABACADAEAF", "classes: 1",
          "parameters: 2081 (2080 MIDI controller parameters)", "param 2080: Program default 0 program-change"}},
        {"render", quoted + " --frames 10000 --block 256 --rate 48000 --note 100:60:0.8 --out '" + wav + "'", 0,
         {"rendered 10000 frames, 2 channels at 48000 Hz in blocks of 256 to " + wav}},
        {"bare template", "'" + (BinFolder() / "vst3_64.dll").string() + "' --info", 2, {"File corrupted!"}},
        {"missing file", "'" + dir.file("none.vst3") + "'", 1, {"cannot load"}},
        {"bad option", quoted + " --bogus 1", 1, {"unknown option --bogus", "usage:"}},
        {"refused state", quoted + " --frames 16 --state-out '" + dir.file("s.bin") + "'", 1, {"getState refused"}},
    };
    for (const SHostCase& c : cases)
        ExpectRun(c);
    EXPECT_GT(std::filesystem::file_size(wav), 10000u * 2 * 4);
}

// The end-to-end path: a module whose DSP code makes a ramp at its two outputs, exported,
// loaded by the host and rendered to a WAV file that holds the code's samples.
TEST(Vst3HostProgramTest, ExportedCodeComponentRendersIntoTheWavFile)
{
    if (!std::filesystem::exists(BinFolder() / "quarnel-host") || !std::filesystem::exists(BinFolder() / "vst3_64.dll"))
        GTEST_SKIP() << "host or template not built";
    TempDir dir;
    vst3_test::CRampSchematic schematic;
    ASSERT_TRUE(schematic.AddRamp());
    CInstCustom* pModule = schematic.Module();

    CExportVst3Settings record;
    record.m_pluginName = "Ramp";
    record.m_nRubyLibraries = 0;
    record.m_folder = CString(dir.file("out").c_str());
    const CString plugin = record.GetTargetPath("");
    ASSERT_TRUE(ExportVst3FromTemplate(pModule, (BinFolder() / "vst3_64.dll").c_str(), plugin, record, true));
    const std::string wav = dir.file("ramp.wav");
    constexpr int kFrames = 300;
    SHostRun r = RunHost("'" + std::string(plugin.GetString()) + "' --frames 300 --block 128 --note 50:60:1 --out '" +
                     wav + "'");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    int nChannels = 0;
    const std::vector<float> samples = ReadFloatWav(wav, nChannels);
    ASSERT_EQ(nChannels, 2);
    ASSERT_EQ(samples.size(), static_cast<size_t>(kFrames * 2));
    float t = 0;
    for (int k = 0; k < kFrames; ++k) {
        t = t + vst3_test::kRampStep;
        ASSERT_EQ(samples[2 * k], t) << "frame " << k;
        ASSERT_EQ(samples[2 * k + 1], t) << "frame " << k;
    }
}

TEST(Vst3HostProgramTest, EditorViewIsWrittenAsPng)
{
    if (!std::filesystem::exists(BinFolder() / "quarnel-host") || !std::filesystem::exists(BinFolder() / "vst3_64.dll"))
        GTEST_SKIP() << "host or template not built";
    TempDir dir;
    const std::string plugin = ExportEmptyPanel(dir);
    ASSERT_FALSE(plugin.empty());
    const std::string png = dir.file("editor.png");
    SHostRun r = RunHost("'" + plugin + "' --info --editor '" + png + "'");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::ifstream in(png, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::unique_ptr<Gdiplus::Bitmap> pPicture(Gdiplus::Bitmap::FromMemory(bytes.data(), bytes.size()));
    ASSERT_EQ(pPicture->GetLastStatus(), Gdiplus::Ok);
    ASSERT_GT(pPicture->GetWidth(), 0u);
    EXPECT_EQ(pPicture->GetWidth() * 4, pPicture->GetHeight() * 6);   // the panel's shape at the zoom
    Gdiplus::Color c;
    ASSERT_EQ(pPicture->GetPixel(1, 1, &c), Gdiplus::Ok);
    EXPECT_EQ(c.GetValue(), 0xFF306090u);   // an empty panel shows the background colour
}

// With a display, --editor-window shows the view in a window of the host's own for the time given:
// the plug-in's window is that window's child, painted with the panel, and the host exits cleanly.
TEST(Vst3HostProgramTest, EditorWindowShowsThePanelOnTheDisplay)
{
    if (!std::filesystem::exists(BinFolder() / "quarnel-host") || !std::filesystem::exists(BinFolder() / "vst3_64.dll"))
        GTEST_SKIP() << "host or template not built";
    CXvfb xvfb;
    if (!xvfb.Get())
        GTEST_SKIP() << "Xvfb did not start";
    TempDir dir;
    const std::string plugin = ExportEmptyPanel(dir);
    ASSERT_FALSE(plugin.empty());

    const char* pBefore = std::getenv("DISPLAY");
    const std::string before = pBefore ? pBefore : "";
    setenv("DISPLAY", xvfb.Name().c_str(), 1);
    SHostRun r;
    std::thread host([&] { r = RunHost("'" + plugin + "' --frames 0 --editor-window 2"); });
    // The host's window, found by its name, holding ours with the panel's pixels.
    Display* d = xvfb.Get();
    unsigned long pixel = 0;
    bool bChild = false;
    for (int i = 0; i < 150 && !bChild; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Window root = 0, parent = 0, *pTops = nullptr;
        unsigned nTops = 0;
        if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &pTops, &nTops))
            continue;
        for (unsigned k = 0; k < nTops && !bChild; ++k) {
            char* pName = nullptr;
            if (!XFetchName(d, pTops[k], &pName) || !pName)
                continue;
            const bool bHost = std::string(pName) == "quarnel-host editor";
            XFree(pName);
            Window* pKids = nullptr;
            unsigned nKids = 0;
            if (!bHost || !XQueryTree(d, pTops[k], &root, &parent, &pKids, &nKids))
                continue;
            if (pKids)
                XFree(pKids);
            if (nKids != 1)
                continue;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));   // painted meanwhile
            if (XImage* img = XGetImage(d, pTops[k], 1, 1, 1, 1, AllPlanes, ZPixmap)) {
                pixel = XGetPixel(img, 0, 0) & 0xFFFFFF;
                XDestroyImage(img);
            }
            bChild = true;
        }
        if (pTops)
            XFree(pTops);
    }
    host.join();
    if (pBefore)
        setenv("DISPLAY", before.c_str(), 1);
    else
        unsetenv("DISPLAY");
    EXPECT_TRUE(bChild) << "no host window holding the plug-in's window\n" << r.out;
    EXPECT_EQ(pixel, 0x306090u) << "an empty panel shows the background colour";
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("shown for the time given"), std::string::npos) << r.out;
}

} // namespace

// A module excluded from export that stands before the preset manager is not written, and the
// stored path does not count it: the host finds the manager with its programs and parameters.
TEST(Vst3HostProgramTest, ExcludedModuleBeforeThePresetManagerKeepsItFound)
{
    if (!std::filesystem::exists(BinFolder() / "quarnel-host") || !std::filesystem::exists(BinFolder() / "vst3_64.dll"))
        GTEST_SKIP() << "host or template not built";
    TempDir dir;
    vst3_test::CRampSchematic schematic;
    CInstCustom* pModule = schematic.Module();
    static_cast<CInstCustom*>(Place(pModule, kModuleTypeId))->SetPurgeable(true);
    CInst* pManager = Place(pModule, 190);
    CInst* pPreset = Place(pModule, 189);
    pModule->AddLink(pManager->GetOutput(0), pPreset->GetInput(0))->NotifyEnds();
    pManager->Init();

    const std::string plugin = ExportModule(pModule, dir, "Excluded");
    ASSERT_FALSE(plugin.empty());
    SHostRun r = RunHost("'" + plugin + "' --info");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    for (const char* pszLine : {"parameters: 2082 (2080 MIDI controller parameters)", "param 1048576:", "programs: 1"})
        EXPECT_NE(r.out.find(pszLine), std::string::npos) << "no '" << pszLine << "' in\n" << r.out;
    EXPECT_EQ(r.out.find("Could not find preset manager"), std::string::npos) << r.out;
}

// A module that is not one of ours (a separate controller class, a mono generator whose output is
// its parameter's value, a view that cannot draw offscreen) is hosted like any other.
TEST(Vst3HostProgramTest, HostsAModuleThatIsNotOurs)
{
    if (!std::filesystem::exists(BinFolder() / "quarnel-host"))
        GTEST_SKIP() << "host not built";
    TempDir dir;
    const std::string bundle = "'" + std::string(QUARNEL_VST3_FIXTURE) + "'";
    const std::string wav = dir.file("level.wav"), state = dir.file("level.state");
    const SHostCase cases[] = {
        {"info", bundle + " --info", 0,
         {"vendor: Fixture Maker", "classes: 2", "class 0: cid 11111111222222223333333344444444", "name: Fixture Level",
          "category: Audio Module Class", "class 1: cid 55555555666666667777777788888888",
          "category: Component Controller Class", "parameters: 1 (0 MIDI controller parameters)",
          "param 0: Level [dB] default 0.5"}},
        {"render with a change", bundle + " --frames 512 --block 128 --param 256:0:0.25 --out '" + wav +
                                     "' --state-out '" + state + "'", 0,
         {"rendered 512 frames, 1 channels", "host: getState ok"}},
        {"state back", bundle + " --frames 16 --state-in '" + state + "'", 0, {"host: setState ok"}},
        {"no offscreen view", bundle + " --editor '" + dir.file("v.png") + "'", 1,
         {"the plug-in's editor view cannot be drawn offscreen"}},
    };
    for (const SHostCase& c : cases)
        ExpectRun(c);
    int nChannels = 0;
    const std::vector<float> samples = ReadFloatWav(wav, nChannels);
    ASSERT_EQ(nChannels, 1);
    ASSERT_EQ(samples.size(), 512u);
    EXPECT_EQ(samples[255], 0.5f);
    EXPECT_EQ(samples[256], 0.25f);   // the block holding the change starts at 256
    EXPECT_FALSE(std::filesystem::exists(dir.file("v.png")));
}

namespace {

// The fault the fixture plants for one run, unset afterwards.
class CPlantedFault {
public:
    explicit CPlantedFault(const char* pszFault)
    {
        if (*pszFault)
            setenv("QUARNEL_FIXTURE_FAULT", pszFault, 1);
    }
    ~CPlantedFault() { unsetenv("QUARNEL_FIXTURE_FAULT"); }
    CPlantedFault(const CPlantedFault&) = delete;
    CPlantedFault& operator=(const CPlantedFault&) = delete;
};

} // namespace

// Both demos pass every check of --validate, run as CI runs it.
TEST(Vst3HostProgramTest, ValidateDemoAndSynthesizer)
{
    if (!std::filesystem::exists(BinFolder() / "quarnel-host") || !std::filesystem::exists(BinFolder() / "qn-demo") ||
        !std::filesystem::exists(BinFolder() / "vst3_64.dll"))
        GTEST_SKIP() << "host, demo or template not built";
    TempDir dir;
    for (const char* pszDemo : {"", "--synth"}) {
        const std::string made = "'" + (BinFolder() / "qn-demo").string() + "' " + pszDemo + " '" + dir.file("ex") + "'";
        std::FILE* pPipe = popen(made.c_str(), "r");
        ASSERT_NE(pPipe, nullptr);
        char path[4096] = {};
        const bool bRead = std::fgets(path, sizeof path, pPipe) != nullptr;
        ASSERT_EQ(pclose(pPipe), 0) << made;
        ASSERT_TRUE(bRead);
        std::string plugin = path;
        plugin.erase(plugin.find_last_not_of("\r\n") + 1);
        ExpectRun({pszDemo, "'" + plugin + "' --validate", 0,
                   {"input and output in the same buffers: passed", "denormal and NaN input: passed",
                    "quarnel-host: 14 of 14 checks passed"}});
    }
}

// A fault planted in a plug-in that is not ours fails the check that looks for it; without one the
// plug-in passes. The ceiling is the user's.
TEST(Vst3HostProgramTest, ValidateReportsPlantedFaults)
{
    if (!std::filesystem::exists(BinFolder() / "quarnel-host") || !std::filesystem::exists(BinFolder() / "vst3_64.dll"))
        GTEST_SKIP() << "host or template not built";
    const std::string bundle = "'" + std::string(QUARNEL_VST3_FIXTURE) + "' --validate";
    const struct {
        const char* pszFault;
        SHostCase run;
    } cases[] = {
        {"", {"no fault", bundle, 0, {"bus arrangements: passed (accepts none in, mono out;", "14 of 14 checks passed"}}},
        {"nan", {"NaN out", bundle, 5, {"block sizes: FAILED: blocks of 4096: frame 4095, output 0 channel 0: nan is not finite"}}},
        {"leak", {"a leak per block", bundle, 5, {"heap over many blocks: FAILED: the heap grew by", "13 of 14 checks passed"}}},
        {"race", {"a race in state restore", bundle, 5,
                  {"state saved and restored while processing: FAILED:", "nan is not finite", "13 of 14 checks passed"}}},
        {"", {"a ceiling below the level", bundle + " --ceiling -12", 5, {"0.5 lies beyond the ceiling"}}},
        {"", {"the ceiling alone", "'" + std::string(QUARNEL_VST3_FIXTURE) + "' --ceiling 6", 1, {"--ceiling goes with --validate"}}},
        {"", {"a ceiling out of range", bundle + " --ceiling 101", 1, {"--ceiling takes -100 to 100 dBFS, not '101'"}}},
        {"", {"rendering options", bundle + " --frames 16", 1, {"--validate takes no --frames"}}},
        {"", {"a module that does not start", "'" + (BinFolder() / "vst3_64.dll").string() + "' --validate", 2,
              {"File corrupted!"}}},
    };
    for (const auto& c : cases) {
        CPlantedFault fault(c.pszFault);
        ExpectRun(c.run);
    }
}

// Every system module of the toolbox, read from its file in the module folder beside the programs
// and exported alone as a plug-in, passes every check of --validate.
TEST(Vst3HostProgramTest, ValidateEverySystemModuleAsAPlugin)
{
    if (!std::filesystem::exists(BinFolder() / "quarnel-host") || !std::filesystem::exists(BinFolder() / "vst3_64.dll"))
        GTEST_SKIP() << "host or template not built";
    const std::filesystem::path folder = BinFolder() / "Modules" / "System";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".hom")
            files.push_back(entry.path());
    ASSERT_FALSE(files.empty());
    TempDir dir;
    for (const std::filesystem::path& file : files) {
        const std::string name = file.stem().string();
        vst3_test::CRampSchematic schematic;
        CModule module;
        ASSERT_TRUE(module.Load(file.c_str(), false)) << name;
        CInstCustom* pModule = module.CreateInstance(schematic.Module(), 80, 80, 8);
        ASSERT_NE(pModule, nullptr) << name;
        const std::string plugin = ExportModule(pModule, dir, name.c_str());
        ASSERT_FALSE(plugin.empty()) << name;
        ExpectRun({name.c_str(), "'" + plugin + "' --validate", 0, {"14 of 14 checks passed"}});
    }
}
