// An exported VST 2 plug-in loaded as a Linux host loads it: the template shared object plus the
// bundle the export appended, opened with dlopen and driven through its entry point and the effect
// structure it returns. The plug-in is the synthesizer demo.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/InstCustom.h"
#include "platform/vst2/Vst2Interfaces.h"
#include "platform/win32/MessageSink.h"
#include "plugin/BundleReader.h"
#include "plugin/DemoSchematics.h"
#include "plugin/Export.h"
#include "plugin/RunMode.h"
#include "plugin/SchematicFile.h"
#include "tests/support/RunModeScope.h"
#include "tests/support/TempDir.h"

// Xlib last: its macros would clash with the names above.
#include "tests/support/Xvfb.h"
#include <X11/Xutil.h>
#undef None
#undef Status

namespace {

using PFN_Main = qvst2::SEffect* (*)(qvst2::HostCallback);

std::filesystem::path BinFolder() { return std::filesystem::path(GetOwnBinaryPath().GetString()).parent_path(); }

// What the plug-in asked of the host, and the time the host gives.
struct SHostLog {
    std::vector<int32_t> opcodes;
    qvst2::STimeInfo time{};
};
SHostLog g_host;

intptr_t Host(qvst2::SEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    g_host.opcodes.push_back(opcode);
    if (opcode == qvst2::kHostVersion)
        return qvst2::kVersion24;
    if (opcode == qvst2::kHostGetTime)
        return reinterpret_cast<intptr_t>(&g_host.time);
    return 0;
}

class Vst2PluginFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(BinFolder() / "vst2_64.dll"))
            GTEST_SKIP() << "the VST 2 template is not built";
        g_host = {};
        TakeMessageBoxes();
        InstallModuleSeams();
        EnsureModuleIoSymbols();
        ASSERT_EQ(BuildSynthDemo(m_document.GetRoot()), "");
        m_record.m_pluginName = "Test Synth";
        m_record.m_vendor = "Maker";
        m_record.m_pluginId = "QnTs";
        m_record.m_nVersion = 7;
        m_record.m_nExportType = 1;
        m_record.m_nRubyLibraries = 0;
        m_record.m_folder = CString(m_dir.file("out").c_str());
    }
    void TearDown() override
    {
        for (void* pLib : m_libs)
            dlclose(pLib);
    }
    // Through the editor's export: the template of the application folder, the 64-bit target.
    std::string Export()
    {
        CRunModeScope mode(kRunModeEditor);
        const CString destination = m_record.GetTargetPath(" (64)");
        EXPECT_TRUE(ExportVst2(m_document.GetRoot(), destination, m_record, true));
        return destination.GetString();
    }
    PFN_Main Open(const std::string& path, const char* pszEntry = "VSTPluginMain")
    {
        void* pLib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(pLib, nullptr) << dlerror();
        if (!pLib)
            return nullptr;
        m_libs.push_back(pLib);
        return reinterpret_cast<PFN_Main>(dlsym(pLib, pszEntry));
    }
    static intptr_t Call(qvst2::SEffect* p, int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                         float opt = 0.0f)
    {
        return p->dispatcher(p, opcode, index, value, ptr, opt);
    }
    static std::string Text(qvst2::SEffect* p, int32_t opcode, int32_t index = 0)
    {
        char text[256];
        std::memset(text, '#', sizeof text);
        Call(p, opcode, index, 0, text);
        return text;
    }

    TempDir m_dir;
    CSchematicDocument m_document;
    CExportVst2Settings m_record{true};
    std::vector<void*> m_libs;
};

// The level of n frames of both outputs after a note on.
double PlayNote(qvst2::SEffect* p, int frames)
{
    qvst2::SMidiEvent on{qvst2::kEventMidi, sizeof(qvst2::SMidiEvent), 0, 0, 0, 0, {char(0x90), 60, 100, 0}, 0, 0, 0, 0};
    qvst2::SEvents events{1, 0, {reinterpret_cast<qvst2::SEvent*>(&on), nullptr}};
    p->dispatcher(p, qvst2::kEffProcessEvents, 0, 0, &events, 0.0f);
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    float* outs[2] = {left.data(), right.data()};
    double sum = 0;
    for (int block = 0; block < 8; ++block) {
        p->processReplacing(p, nullptr, outs, frames);
        for (int i = 0; i < frames; ++i)
            sum += static_cast<double>(left[static_cast<size_t>(i)]) * left[static_cast<size_t>(i)] +
                   static_cast<double>(right[static_cast<size_t>(i)]) * right[static_cast<size_t>(i)];
    }
    return std::sqrt(sum / (16.0 * frames));
}

TEST_F(Vst2PluginFileTest, ExportedFileIsASharedObjectThatHostsStartAsAnInstrument)
{
    const std::string file = Export();
    EXPECT_EQ(std::filesystem::path(file).filename(), "Test Synth (64).so");
    std::string reason;
    EXPECT_TRUE(CheckVst2Template(file.c_str(), &reason)) << reason;
    PFN_Main pfnMain = Open(file);
    ASSERT_NE(pfnMain, nullptr);
    EXPECT_NE(reinterpret_cast<void*>(Open(file, "main")), nullptr) << "the name older hosts look for";
    EXPECT_EQ(pfnMain(nullptr), nullptr) << "no host";

    qvst2::SEffect* p = pfnMain(&Host);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->magic, qvst2::FourCharacters('V', 's', 't', 'P'));
    EXPECT_EQ(p->uniqueId, qvst2::FourCharacters('Q', 'n', 'T', 's'));
    EXPECT_EQ(p->version, 7);
    EXPECT_EQ(p->numInputs, 0);
    EXPECT_EQ(p->numOutputs, 2);
    EXPECT_EQ(p->numParams, 5);
    EXPECT_EQ(p->numPrograms, 1);
    EXPECT_EQ(p->flags, qvst2::kFlagHasEditor | qvst2::kFlagCanReplacing | qvst2::kFlagProgramChunks | qvst2::kFlagIsSynth);
    EXPECT_EQ(Call(p, qvst2::kEffGetPlugCategory), qvst2::kCategorySynth);
    EXPECT_EQ(Call(p, qvst2::kEffGetVstVersion), 2400);
    EXPECT_EQ(Call(p, qvst2::kEffGetVendorVersion), 7);
    char canDo[] = "receiveVstMidiEvent";
    EXPECT_EQ(Call(p, qvst2::kEffCanDo, 0, 0, canDo), 1);

    struct STextCase {
        int32_t opcode;
        int32_t index;
        std::string expected;
    };
    const STextCase texts[] = {
        {qvst2::kEffGetEffectName, 0, "Test Synth"},
        {qvst2::kEffGetProductString, 0, "Test Synth"},
        {qvst2::kEffGetVendorString, 0, "Maker"},
        {qvst2::kEffGetParamName, 0, "Cutoff"},
        {qvst2::kEffGetParamName, 1, "Resonan"},   // the interface's eight bytes, terminator included
        {qvst2::kEffGetParamName, 4, "Square"},
        {qvst2::kEffGetParamName, 5, ""},
        {qvst2::kEffGetParamDisplay, 0, "0.600"},
        {qvst2::kEffGetParamDisplay, 4, "Off"},
        {qvst2::kEffGetProgramName, 0, "Program 1"},
    };
    for (const STextCase& t : texts)
        EXPECT_EQ(Text(p, t.opcode, t.index), t.expected) << "opcode " << t.opcode << " index " << t.index;

    // The long names, and the switch as a switch.
    struct SPropertiesCase {
        int32_t index;
        std::string label;
        int32_t flags;
    };
    for (const SPropertiesCase& c : {SPropertiesCase{1, "Resonance", qvst2::kParameterCanRamp},
                                     SPropertiesCase{4, "Square", qvst2::kParameterIsSwitch}}) {
        qvst2::SParameterProperties properties{};
        ASSERT_EQ(Call(p, qvst2::kEffGetParameterProperties, c.index, 0, &properties), 1) << c.index;
        EXPECT_EQ(std::string(properties.label), c.label);
        EXPECT_EQ(properties.flags, c.flags) << c.index;
    }
    qvst2::SParameterProperties none{};
    EXPECT_EQ(Call(p, qvst2::kEffGetParameterProperties, 5, 0, &none), 0);

    // The host's parameter changes, read back at once and heard after a resume.
    EXPECT_NEAR(p->getParameter(p, 3), 0.8f, 1e-6);
    p->setParameter(p, 3, 0.25f);
    EXPECT_NEAR(p->getParameter(p, 3), 0.25f, 1e-6);
    EXPECT_EQ(Call(p, qvst2::kEffSetSampleRate, 0, 0, nullptr, 44100.0f), 1);
    EXPECT_EQ(Call(p, qvst2::kEffSetBlockSize, 0, 512), 1);
    EXPECT_EQ(Call(p, qvst2::kEffMainsChanged, 0, 1), 1);
    const double level = PlayNote(p, 512);
    EXPECT_GT(level, 0.001) << "a note sounds";
    EXPECT_NE(std::find(g_host.opcodes.begin(), g_host.opcodes.end(), qvst2::kHostGetTime), g_host.opcodes.end())
        << "the host's time is asked for every block";

    // A second instance of the same file, closed first.
    qvst2::SEffect* pSecond = pfnMain(&Host);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_NE(pSecond, p);
    EXPECT_EQ(Call(pSecond, qvst2::kEffClose), 1);
    EXPECT_EQ(Call(p, qvst2::kEffMainsChanged, 0, 0), 1);
    EXPECT_EQ(Call(p, qvst2::kEffClose), 1);
}

// The host's chunks: the bank holds every program ("QnCa"), the program the current one
// ("QnCc"), each behind the state's version header. A bank read back restores the values and
// asks the host to show them; a broken one is refused and changes nothing.
TEST_F(Vst2PluginFileTest, ChunksRoundTripAndABrokenOneIsRefused)
{
    PFN_Main pfnMain = Open(Export());
    ASSERT_NE(pfnMain, nullptr);
    qvst2::SEffect* p = pfnMain(&Host);
    ASSERT_NE(p, nullptr);
    p->setParameter(p, 0, 0.9f);

    struct SChunkCase {
        int32_t index;
        const char* pszTag;
    };
    for (const SChunkCase& c : {SChunkCase{0, "QnCa"}, SChunkCase{1, "QnCc"}}) {
        void* pData = nullptr;
        const intptr_t size = Call(p, qvst2::kEffGetChunk, c.index, 0, &pData);
        ASSERT_GT(size, 11) << c.pszTag;
        ASSERT_NE(pData, nullptr);
        const auto* pBytes = static_cast<const unsigned char*>(pData);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pBytes), 3), "/C/");
        EXPECT_EQ(pBytes[3] | pBytes[4] << 8 | pBytes[5] << 16 | pBytes[6] << 24, 7) << "the plug-in's version";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pBytes) + 7, 4), c.pszTag);
    }
    void* pData = nullptr;
    const intptr_t size = Call(p, qvst2::kEffGetChunk, 0, 0, &pData);
    const std::vector<unsigned char> bank(static_cast<const unsigned char*>(pData),
                                          static_cast<const unsigned char*>(pData) + size);
    p->setParameter(p, 0, 0.1f);
    EXPECT_NEAR(p->getParameter(p, 0), 0.1f, 1e-6);

    std::vector<unsigned char> broken = bank;
    broken[10] = 'x';   // the tag
    g_host.opcodes.clear();
    EXPECT_EQ(Call(p, qvst2::kEffSetChunk, 0, static_cast<intptr_t>(broken.size()), broken.data()), 0);
    EXPECT_EQ(Call(p, qvst2::kEffSetChunk, 0, 0, broken.data()), 0) << "no bytes";
    EXPECT_EQ(Call(p, qvst2::kEffSetChunk, 0, 4, nullptr), 0) << "no data";
    EXPECT_NEAR(p->getParameter(p, 0), 0.1f, 1e-6);

    std::vector<unsigned char> good = bank;
    EXPECT_EQ(Call(p, qvst2::kEffSetChunk, 0, static_cast<intptr_t>(good.size()), good.data()), 1);
    EXPECT_NEAR(p->getParameter(p, 0), 0.9f, 1e-6);
    EXPECT_NE(std::find(g_host.opcodes.begin(), g_host.opcodes.end(), qvst2::kHostUpdateDisplay), g_host.opcodes.end());
    EXPECT_EQ(Call(p, qvst2::kEffClose), 1);
}

// A file that is not a VST 2 template makes no plug-in: the export fails with its message and
// writes nothing; the bare template, without a bundle, starts no instance.
TEST_F(Vst2PluginFileTest, WrongOrBareTemplateMakesNoPlugin)
{
    const std::string vst3Template = (BinFolder() / "vst3_64.dll").string();
    std::string reason;
    EXPECT_FALSE(CheckVst2Template(vst3Template.c_str(), &reason));
    EXPECT_NE(reason.find("VSTPluginMain"), std::string::npos) << reason;
    const CString destination = m_record.GetTargetPath(" (64)");
    EXPECT_FALSE(ExportVst2FromTemplate(m_document.GetRoot(), vst3Template.c_str(), destination, m_record, true));
    const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(std::string(boxes[0].text.GetString()), "Couldn't create the VST plug-in!");
    EXPECT_FALSE(std::filesystem::exists(destination.GetString()));

    PFN_Main pfnMain = Open((BinFolder() / "vst2_64.dll").string());
    ASSERT_NE(pfnMain, nullptr);
    EXPECT_EQ(pfnMain(&Host), nullptr);
}

// The editor in the host's X window on a private X server: the size of the panel first, then our
// window as the only child of the host's, pumped by the host's idle calls; closed, nothing of ours
// stays in the host's window.
TEST_F(Vst2PluginFileTest, EditorOpensInTheHostWindowAndClosesWithoutTrace)
{
    CXvfb xvfb;
    if (!xvfb.Get())
        GTEST_SKIP() << "Xvfb did not start";
    const char* pszDisplay = std::getenv("DISPLAY");
    const std::string before = pszDisplay ? pszDisplay : "";
    setenv("DISPLAY", xvfb.Name().c_str(), 1);
    Display* d = xvfb.Get();
    const Window host = XCreateSimpleWindow(d, DefaultRootWindow(d), 20, 30, 600, 300, 0, 0, 0x404040);
    XMapWindow(d, host);
    XSync(d, False);

    PFN_Main pfnMain = Open(Export());
    ASSERT_NE(pfnMain, nullptr);
    qvst2::SEffect* p = pfnMain(&Host);
    ASSERT_NE(p, nullptr);
    qvst2::SRect* pRect = nullptr;
    ASSERT_EQ(Call(p, qvst2::kEffEditGetRect, 0, 0, &pRect), 1);
    ASSERT_NE(pRect, nullptr);
    const float zoom = m_document.GetRoot()->GetParent() ? m_document.GetRoot()->GetParent()->GetZoom()
                                                         : m_document.GetRoot()->GetZoom();
    EXPECT_EQ(pRect->right - pRect->left, static_cast<int>(kSynthPanelWidth * zoom));
    EXPECT_EQ(pRect->bottom - pRect->top, static_cast<int>(kSynthPanelHeight * zoom));

    ASSERT_EQ(Call(p, qvst2::kEffEditOpen, 0, 0, reinterpret_cast<void*>(host)), 1);
    EXPECT_EQ(Call(p, qvst2::kEffEditOpen, 0, 0, reinterpret_cast<void*>(host)), 0) << "a second open";
    for (int i = 0; i < 30; ++i) {
        Call(p, qvst2::kEffEditIdle);
        usleep(10000);
    }
    Window root = 0, parent = 0, *pChildren = nullptr;
    unsigned n = 0;
    ASSERT_TRUE(XQueryTree(d, host, &root, &parent, &pChildren, &n));
    EXPECT_EQ(n, 1u);
    if (pChildren)
        XFree(pChildren);
    // The panel as the idle calls painted it: a knob's face over the panel's colour.
    const Gdiplus::RectF knob = SynthKnobRect(0);
    XImage* pImage = XGetImage(d, host, 0, 0, static_cast<unsigned>(pRect->right), static_cast<unsigned>(pRect->bottom),
                               AllPlanes, ZPixmap);
    ASSERT_NE(pImage, nullptr);
    const auto at = [&](float gx, float gy) {
        return XGetPixel(pImage, static_cast<int>(gx * zoom), static_cast<int>(gy * zoom)) & 0xFFFFFF;
    };
    EXPECT_EQ(at(knob.X + knob.Width / 2, knob.Y + knob.Height / 2), 0x20262Cu);
    EXPECT_EQ(at(knob.X + knob.Width / 2, knob.Y - 0.5f), 0x30363Cu);
    XDestroyImage(pImage);
    XWindowAttributes attributes{};
    EXPECT_EQ(Call(p, qvst2::kEffEditClose), 1);
    for (int i = 0; i < 5; ++i)
        Call(p, qvst2::kEffEditIdle);
    XSync(d, False);
    ASSERT_TRUE(XQueryTree(d, host, &root, &parent, &pChildren, &n));
    EXPECT_EQ(n, 0u) << "nothing of ours is left in the host's window";
    if (pChildren)
        XFree(pChildren);
    EXPECT_TRUE(XGetWindowAttributes(d, host, &attributes));
    EXPECT_EQ(Call(p, qvst2::kEffClose), 1);
    XDestroyWindow(d, host);
    XSync(d, False);
    if (pszDisplay)
        setenv("DISPLAY", before.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

} // namespace
