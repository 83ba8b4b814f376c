// quarnel-host: a VST 3 host without a display. It loads a plug-in module (a NAME.vst3 bundle or a
// bare shared object), prints what it describes, and renders it offline into a WAV file, with
// optional input audio, notes and parameter changes; it saves and restores the state and draws our
// own plug-ins' editor view to PNG; --validate puts a plug-in through what hosts do to one. With
// an X display it can also show the editor view in a window of its own for a while, driving the
// plug-in through a run loop; otherwise, as some hosts, it gives the plug-in no run loop at all. The plug-in's messages reach stderr through its own message
// sink; every host callback the plug-in makes is printed here.
//
// Exit codes: 0 done, 1 bad command line or file error, 2 the plug-in did not start, 3 no instance,
// 4 processing failed, 5 a check of --validate failed.

#include <sys/stat.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/host/HostModule.h"
#include "apps/host/PluginValidator.h"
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

struct SNote {
    long long frame;
    int pitch;
    float velocity;
    long long length;
};

struct SParam {
    long long frame;
    qvst::ParamID id;
    double value;
};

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
               "                    [--editor-window SECONDS]\n"
               "       quarnel-host PLUGIN --validate [--ceiling DBFS]\n"
               "  --rate      8000 to 384000 Hz (44100)\n"
               "  --block     frames per processing block, 1 to 65536 (256)\n"
               "  --frames    frames to render, or --seconds; at most 3600 seconds at the rate (4 seconds,\n"
               "              or the length of the --in file)\n"
               "  --note      FRAME and LENGTH in frames, PITCH 0 to 127, VELOCITY 0 to 1\n"
               "  --param     a parameter's normalised VALUE (0 to 1) from FRAME on\n"
               "  --editor-window  shows the editor view in a window on the X display for 0 to 3600\n"
               "              seconds, or until the window is closed\n"
               "  --validate  runs what hosts do to a plug-in and reports each check (exit code 5 when one\n"
               "              fails); no sample may lie beyond the --ceiling, -100 to 100 dBFS (+12)\n"
               "A PLUGIN without a folder is taken from the current folder.\n",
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
                                          "--param", "--ceiling"};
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

// Reads a whole file as the plug-in's state, or writes the state into one.
bool TransferState(SInstance& plugin, const std::string& path, bool bLoad)
{
    qvst::CHostMemoryStream stream;
    if (bLoad) {
        std::FILE* pFile = std::fopen(path.c_str(), "rb");
        if (!pFile) {
            std::fprintf(stderr, "quarnel-host: cannot open %s\n", path.c_str());
            return false;
        }
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pFile)) > 0)
            stream.m_bytes.insert(stream.m_bytes.end(), buffer, buffer + n);
        std::fclose(pFile);
    }
    bool bOk = false;
    if (bLoad) {
        bOk = plugin.pComponent->setState(&stream) == qvst::kResultOk;
        if (bOk && plugin.pController) {
            stream.m_position = 0;
            plugin.pController->setComponentState(&stream);
        }
    } else {
        bOk = plugin.pComponent->getState(&stream) == qvst::kResultOk;
        std::FILE* pFile = bOk ? std::fopen(path.c_str(), "wb") : nullptr;
        if (bOk && !pFile) {
            std::fprintf(stderr, "quarnel-host: cannot open %s\n", path.c_str());
            return false;
        }
        if (pFile) {
            bOk = std::fwrite(stream.m_bytes.data(), 1, stream.m_bytes.size(), pFile) == stream.m_bytes.size();
            bOk = std::fclose(pFile) == 0 && bOk;
        }
    }
    std::printf("host: %s %s\n", bLoad ? "setState" : "getState", bOk ? "ok" : "refused");
    return bOk;
}

int Render(SInstance& plugin, const SOptions& o)
{
    qvst::IAudioProcessor* pProcessor = qvst::QueryInterface<qvst::IAudioProcessor>(plugin.pComponent);
    if (!pProcessor) {
        std::fprintf(stderr, "quarnel-host: the plug-in has no audio processor\n");
        return 1;
    }
    if (pProcessor->canProcessSampleSize(qvst::kSample32) != qvst::kResultTrue) {
        std::fprintf(stderr, "quarnel-host: the plug-in cannot process 32-bit samples\n");
        pProcessor->release();
        return 1;
    }
    SF_INFO inInfo{};
    SNDFILE* pIn = nullptr;
    if (!o.in.empty()) {
        pIn = sf_open(InStartFolder(o, o.in).c_str(), SFM_READ, &inInfo);
        if (!pIn) {
            std::fprintf(stderr, "quarnel-host: cannot read %s: %s\n", o.in.c_str(), sf_strerror(nullptr));
            pProcessor->release();
            return 1;
        }
    }
    const std::vector<int> inChannels = AudioBuses(plugin.pComponent, qvst::kInput);
    const std::vector<int> outChannels = AudioBuses(plugin.pComponent, qvst::kOutput);
    const bool bEvents = plugin.pComponent->getBusCount(qvst::kEvent, qvst::kInput) > 0;
    if (bEvents)
        plugin.pComponent->activateBus(qvst::kEvent, qvst::kInput, 0, 1);
    const int nIn = inChannels.empty() ? 0 : inChannels[0];
    const int nOut = outChannels.empty() ? 0 : outChannels[0];
    const long long maxFrames = static_cast<long long>(kMaxSeconds * o.rate);
    if (pIn && (nIn <= 0 || inInfo.channels <= 0 || inInfo.frames > maxFrames)) {
        if (nIn <= 0)
            std::fprintf(stderr, "quarnel-host: the plug-in has no audio input to take %s\n", o.in.c_str());
        else
            std::fprintf(stderr, "quarnel-host: %s is %s\n", o.in.c_str(),
                         inInfo.channels <= 0 ? "without channels" : "longer than 3600 seconds at the rate");
        sf_close(pIn);
        pProcessor->release();
        return 1;
    }
    const long long total = o.frames >= 0    ? o.frames
                            : o.seconds >= 0 ? std::llround(o.seconds * o.rate)
                            : pIn            ? static_cast<long long>(inInfo.frames)
                                             : std::llround(4.0 * o.rate);
    std::vector<qvst::SpeakerArrangement> inArr, outArr;
    for (int n : inChannels)
        inArr.push_back(ArrangementOf(n));
    for (int n : outChannels)
        outArr.push_back(ArrangementOf(n));
    pProcessor->setBusArrangements(inArr.data(), static_cast<qvst::int32>(inArr.size()), outArr.data(),
                                   static_cast<qvst::int32>(outArr.size()));
    qvst::ProcessSetup setup{qvst::kOffline, qvst::kSample32, o.block, o.rate};
    if (pProcessor->setupProcessing(setup) != qvst::kResultOk) {
        std::fprintf(stderr, "quarnel-host: the plug-in refused the processing set-up\n");
        if (pIn)
            sf_close(pIn);
        pProcessor->release();
        return 1;
    }
    plugin.pComponent->setActive(1);
    pProcessor->setProcessing(1);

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
        qvst::CHostProcessCall call(qvst::kOffline, o.rate, start);
        qvst::CHostEventList& events = call.events;
        for (const SNote& note : o.notes) {
            if (note.frame >= start && note.frame < start + n)
                events.AddNote(true, static_cast<qvst::int32>(note.frame - start), 0, static_cast<qvst::int16>(note.pitch),
                               note.velocity);
            const long long off = note.length >= 0 && note.length <= INT64_MAX - note.frame ? note.frame + note.length : -1;
            if (off >= start && off < start + n)
                events.AddNote(false, static_cast<qvst::int32>(off - start), 0, static_cast<qvst::int16>(note.pitch), 0.0f);
        }
        for (const SParam& p : o.params)
            if (p.frame >= start && p.frame < start + n) {
                call.changes.Add(p.id, static_cast<qvst::int32>(p.frame - start), p.value);
                if (plugin.pController)
                    plugin.pController->setParamNormalized(p.id, p.value);
            }
        qvst::ProcessData& data = call.Block(n, &inputs.buses, &outputs.buses, bEvents);
        if (pProcessor->process(data) != qvst::kResultOk) {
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
    pProcessor->setProcessing(0);
    plugin.pComponent->setActive(0);
    pProcessor->release();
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

// Opens the editor view, takes its picture offscreen at the view's size and writes it as a PNG
// file. Only views that can draw into memory can be drawn.
bool DrawEditor(qvst::IEditController* pController, const std::string& path)
{
    qvst::IPlugView* pView = pController ? pController->createView(qvst::kEditor) : nullptr;
    if (!pView) {
        std::fprintf(stderr, "quarnel-host: the plug-in has no editor view\n");
        return false;
    }
    qvst::IOffscreenView* pOffscreen = qvst::QueryInterface<qvst::IOffscreenView>(pView);
    bool bOk = false;
    qvst::ViewRect rect{};
    if (!pOffscreen) {
        std::fprintf(stderr, "quarnel-host: the plug-in's editor view cannot be drawn offscreen\n");
    } else if (pView->getSize(&rect) == qvst::kResultOk) {
        const qvst::int32 width = rect.right - rect.left;
        const qvst::int32 height = rect.bottom - rect.top;
        Gdiplus::Bitmap picture(std::max(width, 1), std::max(height, 1), PixelFormat32bppARGB);
        if (width <= 0 || height <= 0) {
            std::fprintf(stderr, "quarnel-host: the editor view has no size (%d x %d)\n", width, height);
        } else if (pOffscreen->renderOffscreen(reinterpret_cast<qvst::uint32*>(picture.GetPixelData()), width, height,
                                               picture.GetStride()) == qvst::kResultOk) {
            picture.MarkPixelsChanged();
            std::vector<BYTE> png;
            std::FILE* pFile = nullptr;
            if (picture.SaveAsPng(png) == Gdiplus::Ok && (pFile = std::fopen(path.c_str(), "wb")) != nullptr) {
                bOk = std::fwrite(png.data(), 1, png.size(), pFile) == png.size();
                bOk = std::fclose(pFile) == 0 && bOk;
            }
            if (bOk)
                std::printf("host: editor view %d x %d written to %s\n", width, height, path.c_str());
            else
                std::fprintf(stderr, "quarnel-host: cannot write %s\n", path.c_str());
        }
    }
    if (pOffscreen)
        pOffscreen->release();
    pView->release();
    return bOk;
}

// Shows the editor view in an X window of the view's size, as a host's editor frame does: the view
// is attached with the window's id and given a frame whose run loop drives it, for the given time
// or until the window is closed; then the view is removed and the window destroyed.
bool ShowEditorWindow(qvst::IEditController* pController, double seconds)
{
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay) {
        std::fprintf(stderr, "quarnel-host: --editor-window needs an X display\n");
        return false;
    }
    qvst::IPlugView* pView = pController ? pController->createView(qvst::kEditor) : nullptr;
    qvst::ViewRect rect{};
    if (!pView || pView->isPlatformTypeSupported(qvst::kPlatformTypeX11EmbedWindowID) != qvst::kResultTrue ||
        pView->getSize(&rect) != qvst::kResultOk) {
        std::fprintf(stderr, "quarnel-host: the plug-in has no editor view for an X11 window\n");
        if (pView)
            pView->release();
        XCloseDisplay(pDisplay);
        return false;
    }
    const int width = std::clamp(rect.right - rect.left, 1, 16384), height = std::clamp(rect.bottom - rect.top, 1, 16384);
    const Window window = XCreateSimpleWindow(pDisplay, DefaultRootWindow(pDisplay), 0, 0, static_cast<unsigned>(width),
                                              static_cast<unsigned>(height), 0, 0, 0);
    XStoreName(pDisplay, window, "quarnel-host editor");
    Atom closeAtom = XInternAtom(pDisplay, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(pDisplay, window, &closeAtom, 1);
    XSelectInput(pDisplay, window, StructureNotifyMask);
    XMapWindow(pDisplay, window);
    XSync(pDisplay, False);
    bool bClosed = false, bGone = false;
    qvst::CHostEventHandler ownEvents([&] {
        while (XPending(pDisplay)) {
            XEvent e;
            XNextEvent(pDisplay, &e);
            bGone = bGone || e.type == DestroyNotify;
            bClosed = bClosed || bGone || (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == closeAtom);
        }
    });
    qvst::CHostRunLoopFrame frame;
    frame.registerEventHandler(&ownEvents, ConnectionNumber(pDisplay));
    pView->setFrame(&frame);
    bool bOk = pView->attached(reinterpret_cast<void*>(window), qvst::kPlatformTypeX11EmbedWindowID) == qvst::kResultOk;
    if (!bOk) {
        std::fprintf(stderr, "quarnel-host: the editor view did not attach to the window\n");
    } else {
        std::printf("host: editor window 0x%lx %d x %d\n", static_cast<unsigned long>(window), width, height);
        std::fflush(stdout);
        frame.RunFor(std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0)), [&] { return bClosed; });
        pView->removed();
        std::printf("host: editor window %s\n", bClosed ? "closed" : "shown for the time given");
    }
    pView->setFrame(nullptr);
    frame.unregisterEventHandler(&ownEvents);
    pView->release();
    if (!bGone)
        XDestroyWindow(pDisplay, window);
    XCloseDisplay(pDisplay);
    return bOk;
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
    if (o.bValidate)
        return ValidatePlugin(binary, o.plugin, o.validate);
    CHostModule module;
    if (const int rcLoad = module.Load(binary, o.plugin))
        return rcLoad;
    qvst::IPluginFactory* pFactory = module.GetFactory();
    qvst::CHostApplication host("quarnel-host");
    if (qvst::IPluginFactory3* pFactory3 = qvst::QueryInterface<qvst::IPluginFactory3>(pFactory)) {
        pFactory3->setHostContext(&host);
        pFactory3->release();
    }
    if (o.bInfo)
        PrintInfo(pFactory);
    int rc = 0;
    SInstance plugin;
    if (!CreateInstance(pFactory, &host, plugin)) {
        std::fprintf(stderr, "quarnel-host: the plug-in made no instance\n");
        rc = 3;
    } else {
        CPrintingHandler handler;
        if (plugin.pController)
            plugin.pController->setComponentHandler(&handler);
        if (o.bInfo && plugin.pController)
            PrintParameters(plugin.pController);
        if (!o.stateIn.empty() && !TransferState(plugin, InStartFolder(o, o.stateIn), true))
            rc = 1;
        if (!o.editor.empty() && !DrawEditor(plugin.pController, InStartFolder(o, o.editor)))
            rc = 1;
        if (rc == 0 && o.editorWindowSeconds >= 0 && !ShowEditorWindow(plugin.pController, o.editorWindowSeconds))
            rc = 1;
        // --info alone only describes.
        if (rc == 0 && (!o.bInfo || !o.out.empty()))
            rc = Render(plugin, o);
        if (rc == 0 && !o.stateOut.empty() && !TransferState(plugin, InStartFolder(o, o.stateOut), false))
            rc = 1;
        DestroyInstance(plugin);
    }
    // The factory lets go of the host context before that goes.
    module.Unload();
    return rc;
}
