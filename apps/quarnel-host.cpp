// quarnel-host: a plug-in host without a display. It loads a VST 3 module (a NAME.vst3 bundle or a
// bare shared object) or a VST 2 shared object (known by its entry point VSTPluginMain), prints
// what it describes, and renders it offline into a WAV file, with optional input audio, notes and
// parameter changes; it saves and restores the state (a VST 2 plug-in's is its bank chunk) and
// draws our own plug-ins' editor to PNG; --validate puts a VST 3 plug-in through what hosts do to
// one. With an X display it can also show the editor in a window of its own for a while: a VST 3
// view driven through a run loop, a VST 2 editor through idle calls; without one, as some hosts,
// it gives a VST 3 plug-in no run loop at all. The plug-in's
// messages reach stderr through its own message sink; every host callback the plug-in makes is
// printed here.
//
// Exit codes: 0 done, 1 bad command line or file error, 2 the plug-in did not start, 3 no instance,
// 4 processing failed, 5 a check of --validate failed.

#include <dlfcn.h>
#include <sys/stat.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/host/HostModule.h"
#include "apps/host/HostedPlugin.h"
#include "apps/host/PluginValidator.h"
#include "platform/audio/AudioStream.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/vst3/Vst3HostObjects.h"
#include "platform/vst3/Vst3Interfaces.h"
#include "platform/vst3/Vst3Text.h"
#include "platform/win32/Library.h"

// Xlib last: its macros (None, Status) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None
#undef Status

namespace {

// What the command line may ask for: the rates plug-ins are made for, an hour of audio at most.
constexpr double kMinRate = 8000.0;
constexpr double kMaxRate = 384000.0;
constexpr double kMaxSeconds = 3600.0;
constexpr long long kMaxBlock = 65536;

struct SOptions {
    std::string plugin;
    bool bInfo = false;
    double rate = 44100.0;
    int block = 256;
    long long frames = -1;
    double seconds = -1.0;
    std::string in, out, stateIn, stateOut, editor;
    std::filesystem::path startFolder;   // where the tool started; the file names above are in it
    double editorWindowSeconds = -1.0;
    std::string play;   // the device to play to live, "default" for the default one
    std::vector<SNote> notes;
    std::vector<SParam> params;
    bool bValidate = false;
    SValidateOptions validate;
    bool bCeiling = false;
    std::vector<std::string> renderOptions;   // every other option given, for --validate to refuse
};

void Usage(std::FILE* pTo)
{
    std::fputs("usage: quarnel-host PLUGIN [--info] [--rate HZ] [--block N] [--frames N | --seconds S]\n"
               "                    [--in IN.wav] [--out OUT.wav] [--note FRAME:PITCH:VELOCITY[:LENGTH]]...\n"
               "                    [--param FRAME:ID:VALUE]... [--state-in FILE] [--state-out FILE] [--editor PNG]\n"
               "                    [--editor-window SECONDS] [--play DEVICE]\n"
               "       quarnel-host PLUGIN --validate [--ceiling DBFS]\n"
               "  --rate      8000 to 384000 Hz (44100)\n"
               "  --block     frames per processing block, 1 to 65536 (256)\n"
               "  --frames    frames to render, or --seconds; at most 3600 seconds at the rate (4 seconds,\n"
               "              or the length of the --in file)\n"
               "  --note      FRAME and LENGTH in frames, PITCH 0 to 127, VELOCITY 0 to 1\n"
               "  --param     a parameter's normalised VALUE (0 to 1) from FRAME on\n"
               "  --editor-window  shows the editor view in a window on the X display for 0 to 3600\n"
               "              seconds, or until the window is closed\n"
               "  --play      plays the plug-in live to the audio device of that name (\"default\": the\n"
               "              default output), with the notes at their frames, while the editor window\n"
               "              shows, else for --seconds (4); no offline rendering unless --out is given\n"
               "  --validate  runs what hosts do to a VST 3 plug-in and reports each check (exit code 5\n"
               "              when one fails); no sample may lie beyond the --ceiling, -100 to 100 dBFS (+12)\n"
               "PLUGIN is a VST 3 module or a VST 2 shared object; one without a folder is taken from\n"
               "the current folder. A VST 2 plug-in's parameter ID is its index, a change takes effect\n"
               "with the block it falls in, and its editor is drawn from a window on the X display.\n",
               pTo);
}

bool Fail(const char* pszFormat, const std::string& a, const std::string& b = "")
{
    std::fputs("quarnel-host: ", stderr);
    std::fprintf(stderr, pszFormat, a.c_str(), b.c_str());
    std::fputc('\n', stderr);
    return false;
}

// A whole number in [lo, hi], all of the text.
bool ParseWhole(const std::string& text, long long lo, long long hi, long long& value)
{
    char* pEnd = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &pEnd, 10);
    if (text.empty() || *pEnd || errno || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

// A finite number in [lo, hi], all of the text.
bool ParseNumber(const std::string& text, double lo, double hi, double& value)
{
    char* pEnd = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &pEnd);
    if (text.empty() || *pEnd || errno || !std::isfinite(v) || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

std::vector<std::string> SplitFields(const std::string& text)
{
    std::vector<std::string> fields(1);
    for (char c : text) {
        if (c == ':')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

bool ParseNote(const std::string& text, SNote& n)
{
    const std::vector<std::string> f = SplitFields(text);
    long long pitch = 0;
    double velocity = 0;
    n.length = -1;
    return (f.size() == 3 || f.size() == 4) && ParseWhole(f[0], 0, INT64_MAX, n.frame) &&
           ParseWhole(f[1], 0, 127, pitch) && ParseNumber(f[2], 0.0, 1.0, velocity) &&
           (f.size() == 3 || ParseWhole(f[3], 0, INT64_MAX, n.length)) &&
           (n.pitch = static_cast<int>(pitch), n.velocity = static_cast<float>(velocity), true);
}

bool ParseParam(const std::string& text, SParam& p)
{
    const std::vector<std::string> f = SplitFields(text);
    long long id = 0;
    return f.size() == 3 && ParseWhole(f[0], 0, INT64_MAX, p.frame) && ParseWhole(f[1], 0, UINT32_MAX, id) &&
           ParseNumber(f[2], 0.0, 1.0, p.value) && (p.id = static_cast<qvst::ParamID>(id), true);
}

// A file to read: it must be there and be a regular file. pszWhat: "load", "read input", ...
bool CheckInputFile(const char* pszWhat, const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return Fail("cannot %s %s: no such file", pszWhat, path);
    if (!S_ISREG(st.st_mode))
        return Fail("cannot %s %s: not a regular file", pszWhat, path);
    return true;
}

enum class EParse { ok, help, bad };

EParse ParseOptions(int argc, char** argv, SOptions& o)
{
    static const char* const kValued[] = {"--rate", "--block", "--frames", "--seconds", "--in", "--out",
                                          "--state-in", "--state-out", "--editor", "--editor-window", "--note",
                                          "--param", "--play", "--ceiling"};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h")
            return EParse::help;
        if (a == "--info" || a == "--validate") {
            (a == "--info" ? o.bInfo : o.bValidate) = true;
            if (a == "--info")
                o.renderOptions.push_back(a);
            continue;
        }
        if (a.rfind("-", 0) != 0 || a == "-") {
            if (!o.plugin.empty())
                return Fail("one plug-in file only, not also %s", a), EParse::bad;
            o.plugin = a;
            continue;
        }
        if (std::find_if(std::begin(kValued), std::end(kValued), [&](const char* p) { return a == p; }) ==
            std::end(kValued))
            return Fail("unknown option %s", a), EParse::bad;
        if (i + 1 >= argc)
            return Fail("%s needs a value", a), EParse::bad;
        const std::string v = argv[++i];
        long long whole = 0;
        bool bOk = true;
        if (a != "--ceiling")
            o.renderOptions.push_back(a);
        if (a == "--ceiling")
            bOk = (ParseNumber(v, -100.0, 100.0, o.validate.ceilingDb) && (o.bCeiling = true)) ||
                  Fail("--ceiling takes -100 to 100 dBFS, not '%s'", v);
        else if (a == "--rate")
            bOk = ParseNumber(v, kMinRate, kMaxRate, o.rate) || Fail("--rate takes 8000 to 384000 Hz, not '%s'", v);
        else if (a == "--block")
            bOk = (ParseWhole(v, 1, kMaxBlock, whole) && (o.block = static_cast<int>(whole), true)) ||
                  Fail("--block takes 1 to 65536 frames, not '%s'", v);
        else if (a == "--frames")
            bOk = ParseWhole(v, 0, INT64_MAX, o.frames) || Fail("--frames takes a whole number of frames from 0, not '%s'", v);
        else if (a == "--seconds")
            bOk = ParseNumber(v, 0.0, kMaxSeconds, o.seconds) || Fail("--seconds takes 0 to 3600 seconds, not '%s'", v);
        else if (a == "--in")
            o.in = v;
        else if (a == "--out")
            o.out = v;
        else if (a == "--state-in")
            o.stateIn = v;
        else if (a == "--state-out")
            o.stateOut = v;
        else if (a == "--editor")
            o.editor = v;
        else if (a == "--play")
            o.play = v;
        else if (a == "--editor-window")
            bOk = ParseNumber(v, 0.0, kMaxSeconds, o.editorWindowSeconds) ||
                  Fail("--editor-window takes 0 to 3600 seconds, not '%s'", v);
        else if (a == "--note") {
            SNote n{};
            bOk = (ParseNote(v, n) && (o.notes.push_back(n), true)) ||
                  Fail("bad note '%s' (FRAME:PITCH:VELOCITY[:LENGTH], pitch 0 to 127, velocity 0 to 1)", v);
        } else {
            SParam p{};
            bOk = (ParseParam(v, p) && (o.params.push_back(p), true)) ||
                  Fail("bad parameter change '%s' (FRAME:ID:VALUE, value 0 to 1)", v);
        }
        if (!bOk)
            return EParse::bad;
    }
    if (o.plugin.empty())
        return Fail("no plug-in file given%s", ""), EParse::bad;
    if (o.bValidate && !o.renderOptions.empty())
        return Fail("--validate takes no %s: it runs its own checks", o.renderOptions.front()), EParse::bad;
    if (o.bCeiling && !o.bValidate)
        return Fail("--ceiling goes with --validate%s", ""), EParse::bad;
    if (o.frames >= 0 && o.seconds >= 0)
        return Fail("give --frames or --seconds, not both%s", ""), EParse::bad;
    if (o.frames > static_cast<long long>(kMaxSeconds * o.rate))
        return Fail("--frames %s is more than 3600 seconds at %s Hz", std::to_string(o.frames),
                    std::to_string(static_cast<long long>(o.rate))),
               EParse::bad;
    struct stat st {};
    if (stat(o.plugin.c_str(), &st) != 0)
        return Fail("cannot load %s: no such file or folder", o.plugin), EParse::bad;
    if ((!o.in.empty() && !CheckInputFile("read input", o.in)) ||
        (!o.stateIn.empty() && !CheckInputFile("read state", o.stateIn)))
        return EParse::bad;
    // dlopen looks a bare name up on the library path; the user means the file or bundle here.
    if (o.plugin.find('/') == std::string::npos)
        o.plugin = "./" + o.plugin;
    o.startFolder = std::filesystem::current_path();
    return EParse::ok;
}

// The loader reads the file's headers and segments by mapping them: a cut file would end the process
// with a bus error inside dlopen. They are checked against the file's size first.
// Ours leave the working folder alone, but a plug-in of another maker may move the process while it
// runs; the files named on the command line stay those of the folder the tool was started in.
std::string InStartFolder(const SOptions& o, const std::string& path)
{
    return (o.startFolder / path).string();
}

bool CheckPluginImage(const std::string& path)
{
    std::string reason;
    return CheckInputFile("load", path) &&
           (CheckElfFile(path.c_str(), &reason) || Fail("cannot load %s: File corrupted! (%s)", path, reason));
}

class CPrintingHandler : public qvst::CHostObject<qvst::IComponentHandler> {
public:
    qvst::tresult beginEdit(qvst::ParamID id) override { return Say("beginEdit", id); }
    qvst::tresult performEdit(qvst::ParamID id, qvst::ParamValue v) override
    {
        std::printf("host: performEdit %u %g\n", id, v);
        return qvst::kResultOk;
    }
    qvst::tresult endEdit(qvst::ParamID id) override { return Say("endEdit", id); }
    qvst::tresult restartComponent(qvst::int32 flags) override { return Say("restartComponent", flags); }

private:
    qvst::tresult Say(const char* pszWhat, long v)
    {
        std::printf("host: %s %ld\n", pszWhat, v);
        return qvst::kResultOk;
    }
};

std::string Utf8(const qvst::char16* p, size_t capacity = 128) { return Utf16ToUtf8(qvst::StringView(p, capacity)); }

void PrintInfo(qvst::IPluginFactory* pFactory)
{
    qvst::PFactoryInfo info{};
    pFactory->getFactoryInfo(&info);
    std::printf("vendor: %s\nurl: %s\nemail: %s\nclasses: %d\n", Field(info.vendor).c_str(), Field(info.url).c_str(),
                Field(info.email).c_str(), pFactory->countClasses());
    qvst::IPluginFactory2* pFactory2 = qvst::QueryInterface<qvst::IPluginFactory2>(pFactory);
    for (qvst::int32 i = 0; i < pFactory->countClasses(); ++i) {
        qvst::PClassInfo2 c{};
        if (pFactory2) {
            if (pFactory2->getClassInfo2(i, &c) != qvst::kResultOk)
                continue;
        } else {
            qvst::PClassInfo c1{};
            if (pFactory->getClassInfo(i, &c1) != qvst::kResultOk)
                continue;
            std::memcpy(c.cid, c1.cid, 16);
            std::memcpy(c.category, c1.category, sizeof c.category);
            std::memcpy(c.name, c1.name, sizeof c.name);
        }
        std::printf("class %d: cid ", i);
        for (int k = 0; k < 16; ++k)
            std::printf("%02X", static_cast<unsigned char>(c.cid[k]));
        std::printf("\n  name: %s\n  category: %s\n", Field(c.name).c_str(), Field(c.category).c_str());
        if (pFactory2)
            std::printf("  sub-categories: %s\n  vendor: %s\n  version: %s\n  sdk: %s\n", Field(c.subCategories).c_str(),
                        Field(c.vendor).c_str(), Field(c.version).c_str(), Field(c.sdkVersion).c_str());
    }
    if (pFactory2)
        pFactory2->release();
}

// The instance's parameters beyond the MIDI controllers (those are described in one line) and its
// program lists.
void PrintParameters(qvst::IEditController* pController)
{
    const qvst::int32 n = pController->getParameterCount();
    qvst::int32 nMidi = 0;
    std::vector<qvst::ParameterInfo> others;
    for (qvst::int32 i = 0; i < n; ++i) {
        qvst::ParameterInfo p{};
        if (pController->getParameterInfo(i, p) != qvst::kResultOk)
            continue;
        const std::string title = Utf8(p.title);
        if (title.rfind("MIDI CC ", 0) == 0 || title.rfind("Channel Pressure|", 0) == 0 || title.rfind("Pitch Bend|", 0) == 0)
            ++nMidi;
        else
            others.push_back(p);
    }
    std::printf("parameters: %d (%d MIDI controller parameters)\n", n, nMidi);
    for (const qvst::ParameterInfo& p : others) {
        std::printf("  param %u: %s", p.id, Utf8(p.title).c_str());
        if (p.units[0])
            std::printf(" [%s]", Utf8(p.units).c_str());
        std::printf(" default %g", p.defaultNormalizedValue);
        if (p.stepCount > 0)
            std::printf(" steps %d", p.stepCount);
        if (p.flags & qvst::ParameterInfo::kIsProgramChange)
            std::printf(" program-change");
        if (p.flags & qvst::ParameterInfo::kIsBypass)
            std::printf(" bypass");
        std::printf("\n");
    }
    qvst::IUnitInfo* pUnits = qvst::QueryInterface<qvst::IUnitInfo>(pController);
    for (qvst::int32 l = 0; pUnits && l < pUnits->getProgramListCount(); ++l) {
        qvst::ProgramListInfo list{};
        if (pUnits->getProgramListInfo(l, list) != qvst::kResultOk)
            continue;
        std::printf("programs: %d\n", list.programCount);
        for (qvst::int32 k = 0; k < list.programCount; ++k) {
            qvst::String128 name = {};
            if (pUnits->getProgramName(list.id, k, name) == qvst::kResultOk)
                std::printf("  program %d: %s\n", k, Utf8(name).c_str());
        }
    }
    if (pUnits)
        pUnits->release();
}

// A VST 3 plug-in: its component and controller, driven through their interfaces.
class CHostedVst3 final : public CHostedPlugin {
public:
    explicit CHostedVst3(const SInstance& plugin) : m_plugin(plugin)
    {
        if (m_plugin.pController)
            m_plugin.pController->setComponentHandler(&m_handler);
    }
    ~CHostedVst3() override
    {
        StopProcessing();
        DestroyInstance(m_plugin);
    }

    void PrintInfo() override
    {
        if (m_plugin.pController)
            PrintParameters(m_plugin.pController);
    }
    bool GetState(std::vector<char>& bytes) override
    {
        qvst::CHostMemoryStream stream;
        if (m_plugin.pComponent->getState(&stream) != qvst::kResultOk)
            return false;
        bytes.assign(stream.m_bytes.begin(), stream.m_bytes.end());
        return true;
    }
    bool SetState(const std::vector<char>& bytes) override
    {
        qvst::CHostMemoryStream stream;
        stream.m_bytes.assign(bytes.begin(), bytes.end());
        if (m_plugin.pComponent->setState(&stream) != qvst::kResultOk)
            return false;
        if (m_plugin.pController) {
            stream.m_position = 0;
            m_plugin.pController->setComponentState(&stream);
        }
        return true;
    }
    std::string StartProcessing(bool bRealtime, int block, double rate, size_t maxNotes, SProcessLayout& layout) override;
    bool ProcessBlock(long long start, int n, SBuses& inputs, SBuses& outputs, const std::vector<SBlockNote>& notes,
                      const std::vector<SParam>& changes) override;
    void StopProcessing() override
    {
        if (!m_pProcessor)
            return;
        m_pProcessor->setProcessing(0);
        m_plugin.pComponent->setActive(0);
        m_pProcessor->release();
        m_pProcessor = nullptr;
    }
    std::unique_ptr<Gdiplus::Bitmap> TakeEditorPicture(const EditorWindowMaker& makeWindow) override;
    bool ShowEditor(CEditorWindow& window) override;

private:
    CPrintingHandler m_handler;
    SInstance m_plugin;
    qvst::IAudioProcessor* m_pProcessor = nullptr;
    qvst::int32 m_mode = qvst::kOffline;
    bool m_bEvents = false;
    qvst::CHostEventList m_events, m_outEvents;
    qvst::CHostParameterChanges m_changes, m_outChanges;
    qvst::ProcessContext m_context{};
};

std::string CHostedVst3::StartProcessing(bool bRealtime, int block, double rate, size_t maxNotes, SProcessLayout& layout)
{
    m_pProcessor = qvst::QueryInterface<qvst::IAudioProcessor>(m_plugin.pComponent);
    if (!m_pProcessor)
        return "the plug-in has no audio processor";
    if (m_pProcessor->canProcessSampleSize(qvst::kSample32) != qvst::kResultTrue) {
        m_pProcessor->release();
        m_pProcessor = nullptr;
        return "the plug-in cannot process 32-bit samples";
    }
    layout.inChannels = AudioBuses(m_plugin.pComponent, qvst::kInput);
    layout.outChannels = AudioBuses(m_plugin.pComponent, qvst::kOutput);
    layout.bEvents = m_plugin.pComponent->getBusCount(qvst::kEvent, qvst::kInput) > 0;
    if (layout.bEvents)
        m_plugin.pComponent->activateBus(qvst::kEvent, qvst::kInput, 0, 1);
    std::vector<qvst::SpeakerArrangement> inArr, outArr;
    for (int n : layout.inChannels)
        inArr.push_back(ArrangementOf(n));
    for (int n : layout.outChannels)
        outArr.push_back(ArrangementOf(n));
    m_pProcessor->setBusArrangements(inArr.data(), static_cast<qvst::int32>(inArr.size()), outArr.data(),
                                     static_cast<qvst::int32>(outArr.size()));
    m_mode = bRealtime ? qvst::kRealtime : qvst::kOffline;
    qvst::ProcessSetup setup{m_mode, qvst::kSample32, block, rate};
    if (m_pProcessor->setupProcessing(setup) != qvst::kResultOk) {
        m_pProcessor->release();
        m_pProcessor = nullptr;
        return "the plug-in refused the processing set-up";
    }
    m_bEvents = layout.bEvents;
    m_events.m_events.reserve(maxNotes);
    m_outEvents.m_events.reserve(1024);
    m_context = {};
    m_context.state = qvst::ProcessContext::kPlaying | qvst::ProcessContext::kTempoValid;
    m_context.sampleRate = rate;
    m_context.tempo = 120.0;
    m_context.timeSigNumerator = m_context.timeSigDenominator = 4;
    m_plugin.pComponent->setActive(1);
    m_pProcessor->setProcessing(1);
    return std::string();
}

bool CHostedVst3::ProcessBlock(long long start, int n, SBuses& inputs, SBuses& outputs,
                               const std::vector<SBlockNote>& notes, const std::vector<SParam>& changes)
{
    m_events.m_events.clear();
    m_outEvents.m_events.clear();
    for (const SBlockNote& note : notes)
        m_events.AddNote(note.bOn, note.offset, 0, static_cast<qvst::int16>(note.pitch), note.velocity);
    m_changes.m_queues.clear();
    m_outChanges.m_queues.clear();
    for (const SParam& p : changes) {
        m_changes.Add(p.id, static_cast<qvst::int32>(p.frame - start), p.value);
        if (m_plugin.pController)
            m_plugin.pController->setParamNormalized(p.id, p.value);
    }
    m_context.projectTimeSamples = start;
    m_context.projectTimeMusic = static_cast<double>(start) / m_context.sampleRate * m_context.tempo / 60.0;
    qvst::ProcessData data{};
    data.processMode = m_mode;
    data.symbolicSampleSize = qvst::kSample32;
    data.numSamples = n;
    data.numInputs = static_cast<qvst::int32>(inputs.buses.size());
    data.numOutputs = static_cast<qvst::int32>(outputs.buses.size());
    data.inputs = inputs.buses.empty() ? nullptr : inputs.buses.data();
    data.outputs = outputs.buses.empty() ? nullptr : outputs.buses.data();
    data.inputParameterChanges = &m_changes;
    data.outputParameterChanges = &m_outChanges;
    data.inputEvents = m_bEvents ? &m_events : nullptr;
    data.outputEvents = &m_outEvents;
    data.processContext = &m_context;
    return m_pProcessor->process(data) == qvst::kResultOk;
}

// Only views that can draw into memory can be drawn.
std::unique_ptr<Gdiplus::Bitmap> CHostedVst3::TakeEditorPicture(const EditorWindowMaker& makeWindow)
{
    (void)makeWindow;
    qvst::IPlugView* pView = m_plugin.pController ? m_plugin.pController->createView(qvst::kEditor) : nullptr;
    if (!pView) {
        std::fprintf(stderr, "quarnel-host: the plug-in has no editor view\n");
        return nullptr;
    }
    qvst::IOffscreenView* pOffscreen = qvst::QueryInterface<qvst::IOffscreenView>(pView);
    std::unique_ptr<Gdiplus::Bitmap> pPicture;
    qvst::ViewRect rect{};
    if (!pOffscreen) {
        std::fprintf(stderr, "quarnel-host: the plug-in's editor view cannot be drawn offscreen\n");
    } else if (pView->getSize(&rect) == qvst::kResultOk) {
        const qvst::int32 width = rect.right - rect.left;
        const qvst::int32 height = rect.bottom - rect.top;
        if (width <= 0 || height <= 0) {
            std::fprintf(stderr, "quarnel-host: the editor view has no size (%d x %d)\n", width, height);
        } else {
            pPicture = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
            if (pOffscreen->renderOffscreen(reinterpret_cast<qvst::uint32*>(pPicture->GetPixelData()), width, height,
                                            pPicture->GetStride()) == qvst::kResultOk)
                pPicture->MarkPixelsChanged();
            else
                pPicture.reset();
        }
    }
    if (pOffscreen)
        pOffscreen->release();
    pView->release();
    return pPicture;
}

// The view attached with the window's id and given a frame whose run loop drives it.
bool CHostedVst3::ShowEditor(CEditorWindow& window)
{
    qvst::IPlugView* pView = m_plugin.pController ? m_plugin.pController->createView(qvst::kEditor) : nullptr;
    qvst::ViewRect rect{};
    if (!pView || pView->isPlatformTypeSupported(qvst::kPlatformTypeX11EmbedWindowID) != qvst::kResultTrue ||
        pView->getSize(&rect) != qvst::kResultOk) {
        std::fprintf(stderr, "quarnel-host: the plug-in has no editor view for an X11 window\n");
        if (pView)
            pView->release();
        return false;
    }
    const int width = std::clamp(rect.right - rect.left, 1, 16384), height = std::clamp(rect.bottom - rect.top, 1, 16384);
    const unsigned long id = window.Open(width, height);
    if (!id) {
        pView->release();
        return false;
    }
    qvst::CHostEventHandler ownEvents([&] { window.Pump(); });
    qvst::CHostRunLoopFrame frame;
    frame.registerEventHandler(&ownEvents, window.GetConnection());
    pView->setFrame(&frame);
    const bool bOk = pView->attached(reinterpret_cast<void*>(id), qvst::kPlatformTypeX11EmbedWindowID) == qvst::kResultOk;
    if (!bOk) {
        std::fprintf(stderr, "quarnel-host: the editor view did not attach to the window\n");
    } else {
        std::printf("host: editor window 0x%lx %d x %d\n", id, width, height);
        std::fflush(stdout);
        frame.RunFor(window.GetTime(), [&] { return window.IsClosed(); });
        if (!window.IsClosed())
            window.BeforeClose();
        pView->removed();
        std::printf("host: editor window %s\n", window.IsClosed() ? "closed" : "shown for the time given");
    }
    pView->setFrame(nullptr);
    frame.unregisterEventHandler(&ownEvents);
    pView->release();
    return bOk;
}

// Reads a whole file as the plug-in's state, or writes the state into one.
bool TransferState(CHostedPlugin& plugin, const std::string& path, bool bLoad)
{
    std::vector<char> bytes;
    bool bOk = false;
    if (bLoad) {
        std::FILE* pFile = std::fopen(path.c_str(), "rb");
        if (!pFile) {
            std::fprintf(stderr, "quarnel-host: cannot open %s\n", path.c_str());
            return false;
        }
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pFile)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(pFile);
        bOk = plugin.SetState(bytes);
    } else {
        bOk = plugin.GetState(bytes);
        std::FILE* pFile = bOk ? std::fopen(path.c_str(), "wb") : nullptr;
        if (bOk && !pFile) {
            std::fprintf(stderr, "quarnel-host: cannot open %s\n", path.c_str());
            return false;
        }
        if (pFile) {
            bOk = std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
            bOk = std::fclose(pFile) == 0 && bOk;
        }
    }
    std::printf("host: %s %s\n", bLoad ? "setState" : "getState", bOk ? "ok" : "refused");
    return bOk;
}

// The note-on and note-off events of the notes that fall into [start, start + n).
void AddNotesOfBlock(const std::vector<SNote>& notes, long long start, int n, std::vector<SBlockNote>& events)
{
    for (const SNote& note : notes) {
        if (note.frame >= start && note.frame < start + n)
            events.push_back({static_cast<int>(note.frame - start), true, note.pitch, note.velocity});
        const long long off = note.length >= 0 && note.length <= INT64_MAX - note.frame ? note.frame + note.length : -1;
        if (off >= start && off < start + n)
            events.push_back({static_cast<int>(off - start), false, note.pitch, 0.0f});
    }
}

// A block holds at most one note-on and one note-off of each note.
size_t MaxNotesPerBlock(const SOptions& o) { return 2 * o.notes.size() + 16; }

int Render(CHostedPlugin& plugin, const SOptions& o)
{
    SProcessLayout layout;
    const std::string why = plugin.StartProcessing(false, o.block, o.rate, MaxNotesPerBlock(o), layout);
    if (!why.empty()) {
        std::fprintf(stderr, "quarnel-host: %s\n", why.c_str());
        return 1;
    }
    const std::vector<int>& inChannels = layout.inChannels;
    const std::vector<int>& outChannels = layout.outChannels;
    SF_INFO inInfo{};
    SNDFILE* pIn = nullptr;
    if (!o.in.empty()) {
        pIn = sf_open(InStartFolder(o, o.in).c_str(), SFM_READ, &inInfo);
        if (!pIn) {
            std::fprintf(stderr, "quarnel-host: cannot read %s: %s\n", o.in.c_str(), sf_strerror(nullptr));
            plugin.StopProcessing();
            return 1;
        }
    }
    const int nIn = inChannels.empty() ? 0 : inChannels[0];
    const long long maxFrames = static_cast<long long>(kMaxSeconds * o.rate);
    if (pIn && (nIn <= 0 || inInfo.channels <= 0 || inInfo.frames > maxFrames)) {
        if (nIn <= 0)
            std::fprintf(stderr, "quarnel-host: the plug-in has no audio input to take %s\n", o.in.c_str());
        else
            std::fprintf(stderr, "quarnel-host: %s is %s\n", o.in.c_str(),
                         inInfo.channels <= 0 ? "without channels" : "longer than 3600 seconds at the rate");
        sf_close(pIn);
        plugin.StopProcessing();
        return 1;
    }
    const long long total = o.frames >= 0    ? o.frames
                            : o.seconds >= 0 ? std::llround(o.seconds * o.rate)
                            : pIn            ? static_cast<long long>(inInfo.frames)
                                             : std::llround(4.0 * o.rate);
    const int nOut = outChannels.empty() ? 0 : outChannels[0];

    SF_INFO outInfo{};
    outInfo.samplerate = static_cast<int>(o.rate);
    // A plug-in without an output bus still gives a stereo file, of silence.
    outInfo.channels = nOut > 0 ? nOut : 2;
    outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* pOut = o.out.empty() ? nullptr : sf_open(InStartFolder(o, o.out).c_str(), SFM_WRITE, &outInfo);
    int rc = 0;
    if (!o.out.empty() && !pOut) {
        std::fprintf(stderr, "quarnel-host: cannot write %s: %s\n", o.out.c_str(), sf_strerror(nullptr));
        rc = 1;
    }

    SBuses inputs(inChannels, o.block), outputs(outChannels, o.block);
    std::vector<float> fileIn(static_cast<size_t>(o.block) * (inInfo.channels > 0 ? inInfo.channels : 1));
    std::vector<float> fileOut(static_cast<size_t>(o.block) * outInfo.channels);
    std::vector<SBlockNote> notes;
    std::vector<SParam> changes;
    long long nonFinite = 0;
    for (long long start = 0; rc == 0 && start < total; start += o.block) {
        const int n = static_cast<int>(std::min<long long>(o.block, total - start));
        for (auto& bus : inputs.samples)
            for (auto& c : bus)
                std::fill(c.begin(), c.end(), 0.0f);
        if (pIn && nIn > 0) {
            sf_count_t got = sf_readf_float(pIn, fileIn.data(), n);
            for (int c = 0; c < nIn; ++c)
                for (sf_count_t k = 0; k < got; ++k)
                    inputs.samples[0][c][k] = fileIn[k * inInfo.channels + (c % inInfo.channels)];
        }
        notes.clear();
        AddNotesOfBlock(o.notes, start, n, notes);
        changes.clear();
        for (const SParam& p : o.params)
            if (p.frame >= start && p.frame < start + n)
                changes.push_back(p);
        if (!plugin.ProcessBlock(start, n, inputs, outputs, notes, changes)) {
            std::fprintf(stderr, "quarnel-host: process failed at frame %lld\n", start);
            rc = 4;
            break;
        }
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < outInfo.channels; ++c) {
                const float v = c < nOut ? outputs.samples[0][c][k] : 0.0f;
                nonFinite += std::isfinite(v) ? 0 : 1;
                fileOut[static_cast<size_t>(k) * outInfo.channels + c] = v;
            }
        if (pOut)
            sf_writef_float(pOut, fileOut.data(), n);
    }
    plugin.StopProcessing();
    if (pIn)
        sf_close(pIn);
    if (pOut)
        sf_close(pOut);
    if (rc != 0)
        return rc;
    std::printf("rendered %lld frames, %d channels at %g Hz in blocks of %d%s%s\n", total, outInfo.channels, o.rate, o.block,
                pOut ? " to " : "", pOut ? o.out.c_str() : "");
    if (nonFinite)
        std::printf("warning: %lld samples were not finite\n", nonFinite);
    return 0;
}

// Plays the plug-in live to an audio device: its processor runs in the device's callback, block by
// block, with the command line's notes at their frames. Everything the callback touches is made
// before the stream starts, so it neither allocates nor waits.
class CLivePlayer {
public:
    ~CLivePlayer() { Stop(); }

    // Main thread. Empty when playing, else why it cannot.
    std::string Start(CHostedPlugin& plugin, const SOptions& o)
    {
        if (!InitAudioLayer())
            return "no audio devices to play to: the audio library found no ALSA host";
        m_bAudioLayer = true;
        SAudioStreamParams params;
        if (o.play == "default") {
            if (GetDefaultAudioOutputDevice() < 0)
                return "no audio output device to play to";
        } else {
            params.nOutputDevice = kAudioNoDevice;
            for (const SAudioDeviceInfo& device : GetAudioDevices())
                if (device.nMaxOutputs > 0 && std::string(device.name.GetString()) == o.play)
                    params.nOutputDevice = device.nIndex;
            if (params.nOutputDevice == kAudioNoDevice)
                return "no audio output device named '" + o.play + "' to play to";
        }
        const std::string why = plugin.StartProcessing(true, o.block, o.rate, MaxNotesPerBlock(o), m_layout);
        if (!why.empty())
            return why;
        m_pPlugin = &plugin;
        m_pNotes = &o.notes;
        m_block = o.block;
        m_pInputs = std::make_unique<SBuses>(m_layout.inChannels, o.block);
        m_pOutputs = std::make_unique<SBuses>(m_layout.outChannels, o.block);
        m_notes.reserve(MaxNotesPerBlock(o));
        params.nOutputs = 2;
        params.rate = o.rate;
        params.nFramesPerBuffer = o.block;
        const CString error = m_stream.Open(params, &CLivePlayer::OnBuffer, this);
        if (!error.IsEmpty() || !m_stream.Start()) {
            Stop();
            return "the audio device '" + o.play + "' did not start" + (error.IsEmpty() ? "" : ": ") + error.GetString();
        }
        return std::string();
    }

    // Main thread: the stream ended, the processor stopped.
    void Stop()
    {
        m_stream.Stop();
        m_stream.Close();
        if (m_pPlugin) {
            m_pPlugin->StopProcessing();
            m_pPlugin = nullptr;
        }
        if (m_bAudioLayer)
            ExitAudioLayer();
        m_bAudioLayer = false;
    }

    long long GetFramesPlayed() const { return m_played.load(); }

private:
    // Audio thread.
    static bool OnBuffer(void* pContext, const float* const* ppInputs, int nInputs, float* const* ppOutputs, int nOutputs,
                         int nFrames)
    {
        (void)ppInputs;
        (void)nInputs;
        auto* self = static_cast<CLivePlayer*>(pContext);
        for (int at = 0; at < nFrames;) {
            const int n = std::min(self->m_block, nFrames - at);
            self->ProcessBlock(ppOutputs, nOutputs, at, n);
            at += n;
        }
        return true;
    }

    void ProcessBlock(float* const* ppOutputs, int nOutputs, int at, int n)
    {
        const long long start = m_played.load(std::memory_order_relaxed);
        for (auto& bus : m_pInputs->samples)
            for (auto& c : bus)
                std::fill(c.begin(), c.end(), 0.0f);
        m_notes.clear();
        AddNotesOfBlock(*m_pNotes, start, n, m_notes);
        const bool bOk = m_pPlugin->ProcessBlock(start, n, *m_pInputs, *m_pOutputs, m_notes, m_noChanges);
        const int nOut = m_layout.outChannels.empty() ? 0 : m_layout.outChannels[0];
        for (int c = 0; c < nOutputs; ++c)
            for (int k = 0; k < n; ++k)
                ppOutputs[c][at + k] = bOk && c < nOut && std::isfinite(m_pOutputs->samples[0][c][k]) ? m_pOutputs->samples[0][c][k] : 0.0f;
        m_played.store(start + n, std::memory_order_relaxed);
    }

    CHostedPlugin* m_pPlugin = nullptr;
    const std::vector<SNote>* m_pNotes = nullptr;
    int m_block = 256;
    SProcessLayout m_layout;
    std::unique_ptr<SBuses> m_pInputs, m_pOutputs;
    std::vector<SBlockNote> m_notes;
    const std::vector<SParam> m_noChanges{};   // live playing takes no parameter changes
    std::atomic<long long> m_played{0};
    CAudioStream m_stream;
    bool m_bAudioLayer = false;
};

// The host's own X window of an editor's size, for a time or until it is closed.
class CXEditorWindow final : public CEditorWindow {
public:
    CXEditorWindow(Display* pDisplay, std::chrono::milliseconds time) : m_pDisplay(pDisplay), m_time(time) {}
    ~CXEditorWindow() override
    {
        if (m_window && !m_bGone)
            XDestroyWindow(m_pDisplay, m_window);
        XCloseDisplay(m_pDisplay);
    }
    // Null, said why, without a display.
    static std::unique_ptr<CEditorWindow> Make(const char* pszOption, std::chrono::milliseconds time)
    {
        Display* pDisplay = XOpenDisplay(nullptr);
        if (!pDisplay) {
            std::fprintf(stderr, "quarnel-host: %s needs an X display\n", pszOption);
            return nullptr;
        }
        return std::make_unique<CXEditorWindow>(pDisplay, time);
    }

    unsigned long Open(int width, int height) override
    {
        m_width = width;
        m_height = height;
        m_window = XCreateSimpleWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 0, 0, static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), 0, 0, 0);
        XStoreName(m_pDisplay, m_window, "quarnel-host editor");
        m_closeAtom = XInternAtom(m_pDisplay, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(m_pDisplay, m_window, &m_closeAtom, 1);
        XSelectInput(m_pDisplay, m_window, StructureNotifyMask);
        XMapWindow(m_pDisplay, m_window);
        XSync(m_pDisplay, False);
        return m_window;
    }
    int GetConnection() const override { return ConnectionNumber(m_pDisplay); }
    void Pump() override
    {
        while (XPending(m_pDisplay)) {
            XEvent e;
            XNextEvent(m_pDisplay, &e);
            m_bGone = m_bGone || e.type == DestroyNotify;
            m_bClosed = m_bClosed || m_bGone ||
                        (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == m_closeAtom);
        }
    }
    bool IsClosed() const override { return m_bClosed; }
    std::chrono::milliseconds GetTime() const override { return m_time; }
    std::unique_ptr<Gdiplus::Bitmap> TakePicture() override
    {
        XSync(m_pDisplay, False);
        XImage* pImage = m_window ? XGetImage(m_pDisplay, m_window, 0, 0, static_cast<unsigned>(m_width),
                                              static_cast<unsigned>(m_height), AllPlanes, ZPixmap)
                                  : nullptr;
        if (!pImage)
            return nullptr;
        auto pPicture = std::make_unique<Gdiplus::Bitmap>(m_width, m_height, PixelFormat32bppARGB);
        BYTE* pRow = pPicture->GetPixelData();
        for (int y = 0; y < m_height; ++y, pRow += pPicture->GetStride())
            for (int x = 0; x < m_width; ++x)
                reinterpret_cast<uint32_t*>(pRow)[x] = 0xFF000000u | (XGetPixel(pImage, x, y) & 0xFFFFFF);
        XDestroyImage(pImage);
        pPicture->MarkPixelsChanged();
        return pPicture;
    }

private:
    Display* m_pDisplay;
    std::chrono::milliseconds m_time;
    Window m_window = 0;
    Atom m_closeAtom = 0;
    int m_width = 0, m_height = 0;
    bool m_bClosed = false, m_bGone = false;
};

// Takes the editor's picture at its size and writes it as a PNG file.
bool DrawEditor(CHostedPlugin& plugin, const std::string& path)
{
    std::unique_ptr<Gdiplus::Bitmap> pPicture = plugin.TakeEditorPicture(
        [](std::chrono::milliseconds time) { return CXEditorWindow::Make("drawing this plug-in's editor", time); });
    if (!pPicture)
        return false;
    std::vector<BYTE> png;
    std::FILE* pFile = nullptr;
    bool bOk = false;
    if (pPicture->SaveAsPng(png) == Gdiplus::Ok && (pFile = std::fopen(path.c_str(), "wb")) != nullptr) {
        bOk = std::fwrite(png.data(), 1, png.size(), pFile) == png.size();
        bOk = std::fclose(pFile) == 0 && bOk;
    }
    if (bOk)
        std::printf("host: editor view %u x %u written to %s\n", pPicture->GetWidth(), pPicture->GetHeight(), path.c_str());
    else
        std::fprintf(stderr, "quarnel-host: cannot write %s\n", path.c_str());
    return bOk;
}

// Shows the editor in an X window of its size, as a host's editor frame does, for the given time
// or until the window is closed.
bool ShowEditorWindow(CHostedPlugin& plugin, double seconds)
{
    std::unique_ptr<CEditorWindow> pWindow =
        CXEditorWindow::Make("--editor-window", std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0)));
    return pWindow && plugin.ShowEditor(*pWindow);
}

// The plug-in of a VST 3 module, entered: its factory's first audio module, or null (said why, rc
// set). The host context outlives the module's factory.
std::unique_ptr<CHostedPlugin> OpenVst3Plugin(CHostModule& module, qvst::CHostApplication& host, const SOptions& o, int& rc)
{
    rc = module.Enter(o.plugin);
    if (rc)
        return nullptr;
    if (qvst::IPluginFactory3* pFactory3 = qvst::QueryInterface<qvst::IPluginFactory3>(module.GetFactory())) {
        pFactory3->setHostContext(&host);
        pFactory3->release();
    }
    if (o.bInfo)
        PrintInfo(module.GetFactory());
    SInstance plugin;
    if (!CreateInstance(module.GetFactory(), &host, plugin)) {
        std::fprintf(stderr, "quarnel-host: the plug-in made no instance\n");
        rc = 3;
        return nullptr;
    }
    return std::make_unique<CHostedVst3>(plugin);
}

// The commands in their order: describe, state in, editor picture, live playing with the editor
// window, offline rendering, state out.
int Run(CHostedPlugin& plugin, const SOptions& o)
{
    int rc = 0;
    if (o.bInfo)
        plugin.PrintInfo();
    if (!o.stateIn.empty() && !TransferState(plugin, InStartFolder(o, o.stateIn), true))
        rc = 1;
    if (!o.editor.empty() && !DrawEditor(plugin, InStartFolder(o, o.editor)))
        rc = 1;
    CLivePlayer live;
    bool bPlaying = false;
    if (rc == 0 && !o.play.empty()) {
        const std::string why = live.Start(plugin, o);
        bPlaying = why.empty();
        if (bPlaying)
            std::printf("host: playing live to %s\n", o.play.c_str());
        else
            std::fprintf(stderr, "quarnel-host: cannot play live: %s\n", why.c_str());
        std::fflush(stdout);
    }
    if (rc == 0 && o.editorWindowSeconds >= 0 && !ShowEditorWindow(plugin, o.editorWindowSeconds))
        rc = 1;
    else if (bPlaying && o.editorWindowSeconds < 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::llround(1000.0 * (o.seconds >= 0 ? o.seconds : 4.0))));
    if (bPlaying) {
        live.Stop();
        std::printf("host: played %lld frames live to %s\n", live.GetFramesPlayed(), o.play.c_str());
    } else if (rc == 0 && !o.play.empty()) {
        rc = 1;
    }
    // --info alone only describes; live playing renders offline only into a file asked for.
    if (rc == 0 && (!o.bInfo || !o.out.empty()) && (o.play.empty() || !o.out.empty()))
        rc = Render(plugin, o);
    if (rc == 0 && !o.stateOut.empty() && !TransferState(plugin, InStartFolder(o, o.stateOut), false))
        rc = 1;
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    SOptions o;
    switch (ParseOptions(argc, argv, o)) {
    case EParse::help:
        Usage(stdout);
        return 0;
    case EParse::bad:
        Usage(stderr);
        return 1;
    case EParse::ok:
        break;
    }
    const std::string binary = ModuleBinary(o.plugin);
    if (!CheckPluginImage(binary))
        return 1;
    qvst::CHostApplication host("quarnel-host");
    CHostModule module;
    if (const int rcOpen = module.Open(binary, o.plugin))
        return rcOpen;
    // A VST 2 plug-in is known by its entry point; anything else is taken for a VST 3 module.
    const bool bVst2 = dlsym(module.GetLibrary(), "VSTPluginMain") && !dlsym(module.GetLibrary(), "GetPluginFactory");
    if (o.bValidate) {
        if (bVst2)
            return Fail("--validate checks VST 3 modules; %s is a VST 2 plug-in", o.plugin), 1;
        // The validator loads the module itself, and again after unloading it.
        module.Unload();
        return ValidatePlugin(binary, o.plugin, o.validate);
    }
    int rc = 0;
    {
        std::unique_ptr<CHostedPlugin> pPlugin =
            bVst2 ? OpenVst2Plugin(module.GetLibrary(), o.rate, o.block, rc) : OpenVst3Plugin(module, host, o, rc);
        if (pPlugin)
            rc = Run(*pPlugin, o);
    }
    // The factory lets go of the host context before that goes.
    module.Unload();
    return rc;
}
