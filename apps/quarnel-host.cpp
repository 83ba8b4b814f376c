// quarnel-host: a VST 3 host without a display. It loads a plug-in module (a NAME.vst3 bundle or a
// bare shared object), prints what it describes, and renders it offline into a WAV file, with
// optional input audio, notes and parameter changes; it saves and restores the state and draws our
// own plug-ins' editor view to PNG. The plug-in's messages reach stderr through its own message
// sink; every host callback the plug-in makes is printed here.
//
// Exit codes: 0 done, 1 bad command line or file error, 2 the plug-in did not start, 3 no instance.

#include <dlfcn.h>
#include <sys/stat.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdiplus/Bitmap.h"
#include "platform/vst3/Vst3HostObjects.h"
#include "platform/vst3/Vst3Interfaces.h"
#include "platform/vst3/Vst3Text.h"

namespace {

struct SNote {
    int frame;
    int pitch;
    float velocity;
    int length;
};

struct SParam {
    int frame;
    qvst::ParamID id;
    double value;
};

struct SOptions {
    std::string plugin;
    bool bInfo = false;
    double rate = 44100.0;
    int block = 256;
    long frames = -1;
    double seconds = 4.0;
    std::string in, out, stateIn, stateOut, editor;
    std::vector<SNote> notes;
    std::vector<SParam> params;
};

void Usage()
{
    std::fputs("usage: quarnel-host PLUGIN [--info] [--rate HZ] [--block N] [--frames N | --seconds S]\n"
               "                    [--in IN.wav] [--out OUT.wav] [--note FRAME:PITCH:VELOCITY[:LENGTH]]...\n"
               "                    [--param FRAME:ID:VALUE]... [--state-in FILE] [--state-out FILE] [--editor PNG]\n",
               stderr);
}

bool ParseOptions(int argc, char** argv, SOptions& o)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--info")
            o.bInfo = true;
        else if (a == "--help" || a == "-h")
            return false;
        else if (a.rfind("--", 0) == 0 && !(v = next())) {
            std::fprintf(stderr, "quarnel-host: %s needs a value\n", a.c_str());
            return false;
        } else if (a == "--rate")
            o.rate = std::atof(v);
        else if (a == "--block")
            o.block = std::atoi(v);
        else if (a == "--frames")
            o.frames = std::atol(v);
        else if (a == "--seconds")
            o.seconds = std::atof(v);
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
        else if (a == "--note") {
            SNote n{0, 60, 1.0f, -1};
            if (std::sscanf(v, "%d:%d:%f:%d", &n.frame, &n.pitch, &n.velocity, &n.length) < 3) {
                std::fprintf(stderr, "quarnel-host: bad note '%s'\n", v);
                return false;
            }
            o.notes.push_back(n);
        } else if (a == "--param") {
            SParam p{0, 0, 0.0};
            if (std::sscanf(v, "%d:%u:%lf", &p.frame, &p.id, &p.value) != 3) {
                std::fprintf(stderr, "quarnel-host: bad parameter change '%s'\n", v);
                return false;
            }
            o.params.push_back(p);
        } else if (a.rfind("--", 0) == 0) {
            std::fprintf(stderr, "quarnel-host: unknown option %s\n", a.c_str());
            return false;
        } else if (o.plugin.empty())
            o.plugin = a;
        else {
            std::fprintf(stderr, "quarnel-host: one plug-in file only\n");
            return false;
        }
    }
    if (o.plugin.empty() || o.rate <= 0 || o.block <= 0 || o.block > 65536)
        return false;
    return true;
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

// The field up to its zero or its end.
template <size_t N>
std::string Field(const char (&text)[N])
{
    return std::string(text, strnlen(text, N));
}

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

// The plug-in of a module: component and controller (one object or two), initialised.
struct SInstance {
    qvst::IComponent* pComponent = nullptr;
    qvst::IEditController* pController = nullptr;
    bool bSeparateController = false;
    qvst::IConnectionPoint* pComponentPoint = nullptr;
    qvst::IConnectionPoint* pControllerPoint = nullptr;
};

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

// The channel counts of the audio buses in one direction.
std::vector<int> AudioBuses(qvst::IComponent* pComponent, qvst::BusDirection dir)
{
    std::vector<int> channels;
    const qvst::int32 n = pComponent->getBusCount(qvst::kAudio, dir);
    for (qvst::int32 b = 0; b < n; ++b) {
        qvst::BusInfo bus{};
        channels.push_back(pComponent->getBusInfo(qvst::kAudio, dir, b, bus) == qvst::kResultOk ? std::max(bus.channelCount, 0) : 0);
        pComponent->activateBus(qvst::kAudio, dir, b, 1);
    }
    return channels;
}

qvst::SpeakerArrangement ArrangementOf(int n)
{
    return n == 1 ? qvst::kMono : n == 2 ? qvst::kStereo : n >= 64 ? ~0ull : (1ull << n) - 1;
}

// The buffers of every bus of one direction, channel by channel.
struct SBuses {
    std::vector<std::vector<std::vector<float>>> samples;
    std::vector<std::vector<float*>> pointers;
    std::vector<qvst::AudioBusBuffers> buses;
    SBuses(const std::vector<int>& channels, int block)
    {
        for (int n : channels) {
            samples.emplace_back(n, std::vector<float>(block));
            pointers.emplace_back();
            for (auto& c : samples.back())
                pointers.back().push_back(c.data());
        }
        for (auto& p : pointers) {
            qvst::AudioBusBuffers b{};
            b.numChannels = static_cast<qvst::int32>(p.size());
            b.channelBuffers32 = p.data();
            buses.push_back(b);
        }
    }
};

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
        pIn = sf_open(o.in.c_str(), SFM_READ, &inInfo);
        if (!pIn) {
            std::fprintf(stderr, "quarnel-host: cannot read %s: %s\n", o.in.c_str(), sf_strerror(nullptr));
            pProcessor->release();
            return 1;
        }
    }
    const long total = o.frames >= 0 ? o.frames
                       : pIn && o.frames < 0 && inInfo.frames > 0 ? static_cast<long>(inInfo.frames)
                                                                  : std::lround(o.seconds * o.rate);
    const std::vector<int> inChannels = AudioBuses(plugin.pComponent, qvst::kInput);
    const std::vector<int> outChannels = AudioBuses(plugin.pComponent, qvst::kOutput);
    const bool bEvents = plugin.pComponent->getBusCount(qvst::kEvent, qvst::kInput) > 0;
    if (bEvents)
        plugin.pComponent->activateBus(qvst::kEvent, qvst::kInput, 0, 1);
    const int nIn = inChannels.empty() ? 0 : inChannels[0];
    const int nOut = outChannels.empty() ? 0 : outChannels[0];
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
    SNDFILE* pOut = o.out.empty() ? nullptr : sf_open(o.out.c_str(), SFM_WRITE, &outInfo);
    int rc = 0;
    if (!o.out.empty() && !pOut) {
        std::fprintf(stderr, "quarnel-host: cannot write %s: %s\n", o.out.c_str(), sf_strerror(nullptr));
        rc = 1;
    }

    SBuses inputs(inChannels, o.block), outputs(outChannels, o.block);
    std::vector<float> fileIn(static_cast<size_t>(o.block) * (inInfo.channels > 0 ? inInfo.channels : 1));
    std::vector<float> fileOut(static_cast<size_t>(o.block) * outInfo.channels);
    qvst::ProcessContext context{};
    context.state = qvst::ProcessContext::kPlaying | qvst::ProcessContext::kTempoValid;
    context.sampleRate = o.rate;
    context.tempo = 120.0;
    context.timeSigNumerator = context.timeSigDenominator = 4;
    long nonFinite = 0;
    for (long start = 0; rc == 0 && start < total; start += o.block) {
        const int n = static_cast<int>(std::min<long>(o.block, total - start));
        for (auto& bus : inputs.samples)
            for (auto& c : bus)
                std::fill(c.begin(), c.end(), 0.0f);
        if (pIn && nIn > 0) {
            sf_count_t got = sf_readf_float(pIn, fileIn.data(), n);
            for (int c = 0; c < nIn; ++c)
                for (sf_count_t k = 0; k < got; ++k)
                    inputs.samples[0][c][k] = fileIn[k * inInfo.channels + (c % inInfo.channels)];
        }
        qvst::CHostEventList events;
        for (const SNote& note : o.notes) {
            if (note.frame >= start && note.frame < start + n)
                events.AddNote(true, static_cast<qvst::int32>(note.frame - start), 0, static_cast<qvst::int16>(note.pitch),
                               note.velocity);
            const long off = note.length >= 0 ? note.frame + note.length : -1;
            if (off >= start && off < start + n)
                events.AddNote(false, static_cast<qvst::int32>(off - start), 0, static_cast<qvst::int16>(note.pitch), 0.0f);
        }
        qvst::CHostParameterChanges changes, outChanges;
        for (const SParam& p : o.params)
            if (p.frame >= start && p.frame < start + n) {
                changes.Add(p.id, static_cast<qvst::int32>(p.frame - start), p.value);
                if (plugin.pController)
                    plugin.pController->setParamNormalized(p.id, p.value);
            }
        qvst::CHostEventList outEvents;
        context.projectTimeSamples = start;
        context.projectTimeMusic = static_cast<double>(start) / o.rate * context.tempo / 60.0;
        qvst::ProcessData data{};
        data.processMode = qvst::kOffline;
        data.symbolicSampleSize = qvst::kSample32;
        data.numSamples = n;
        data.numInputs = static_cast<qvst::int32>(inputs.buses.size());
        data.numOutputs = static_cast<qvst::int32>(outputs.buses.size());
        data.inputs = inputs.buses.empty() ? nullptr : inputs.buses.data();
        data.outputs = outputs.buses.empty() ? nullptr : outputs.buses.data();
        data.inputParameterChanges = &changes;
        data.outputParameterChanges = &outChanges;
        data.inputEvents = bEvents ? &events : nullptr;
        data.outputEvents = &outEvents;
        data.processContext = &context;
        if (pProcessor->process(data) != qvst::kResultOk) {
            std::fprintf(stderr, "quarnel-host: process failed at frame %ld\n", start);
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
    std::printf("rendered %ld frames, %d channels at %g Hz in blocks of %d%s%s\n", total, outInfo.channels, o.rate, o.block,
                pOut ? " to " : "", pOut ? o.out.c_str() : "");
    if (nonFinite)
        std::printf("warning: %ld samples were not finite\n", nonFinite);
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

// The shared object of a module path: a bundle's Linux binary, or the file itself.
std::string ModuleBinary(const std::string& path)
{
    struct stat st{};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return path;
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string name = folder.substr(folder.find_last_of('/') + 1);
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".vst3") == 0)
        name.resize(name.size() - 5);
    return folder + "/Contents/x86_64-linux/" + name + ".so";
}

// The first audio-module class, created, initialised, with its controller.
bool CreateInstance(qvst::IPluginFactory* pFactory, qvst::FUnknown* pContext, SInstance& plugin)
{
    for (qvst::int32 i = 0; i < pFactory->countClasses() && !plugin.pComponent; ++i) {
        qvst::PClassInfo c{};
        if (pFactory->getClassInfo(i, &c) != qvst::kResultOk || Field(c.category) != qvst::kVstAudioEffectClass)
            continue;
        void* p = nullptr;
        if (pFactory->createInstance(c.cid, qvst::IComponent::iid.bytes, &p) == qvst::kResultOk && p)
            plugin.pComponent = static_cast<qvst::IComponent*>(p);
    }
    if (!plugin.pComponent)
        return false;
    if (plugin.pComponent->initialize(pContext) != qvst::kResultOk) {
        plugin.pComponent->release();
        plugin.pComponent = nullptr;
        return false;
    }
    plugin.pController = qvst::QueryInterface<qvst::IEditController>(plugin.pComponent);
    qvst::TUID controllerId = {};
    void* p = nullptr;
    if (!plugin.pController && plugin.pComponent->getControllerClassId(controllerId) == qvst::kResultOk &&
        pFactory->createInstance(controllerId, qvst::IEditController::iid.bytes, &p) == qvst::kResultOk && p) {
        plugin.pController = static_cast<qvst::IEditController*>(p);
        plugin.bSeparateController = true;
        if (plugin.pController->initialize(pContext) != qvst::kResultOk) {
            plugin.pController->release();
            plugin.pController = nullptr;
        }
    }
    if (plugin.bSeparateController && plugin.pController) {
        plugin.pComponentPoint = qvst::QueryInterface<qvst::IConnectionPoint>(plugin.pComponent);
        plugin.pControllerPoint = qvst::QueryInterface<qvst::IConnectionPoint>(plugin.pController);
        if (plugin.pComponentPoint && plugin.pControllerPoint) {
            plugin.pComponentPoint->connect(plugin.pControllerPoint);
            plugin.pControllerPoint->connect(plugin.pComponentPoint);
        }
        // The controller starts from the component's state.
        qvst::CHostMemoryStream state;
        if (plugin.pComponent->getState(&state) == qvst::kResultOk) {
            state.m_position = 0;
            plugin.pController->setComponentState(&state);
        }
    }
    return true;
}

void DestroyInstance(SInstance& plugin)
{
    if (plugin.pComponentPoint && plugin.pControllerPoint) {
        plugin.pComponentPoint->disconnect(plugin.pControllerPoint);
        plugin.pControllerPoint->disconnect(plugin.pComponentPoint);
    }
    for (qvst::IConnectionPoint* p : {plugin.pComponentPoint, plugin.pControllerPoint})
        if (p)
            p->release();
    if (plugin.pController) {
        plugin.pController->setComponentHandler(nullptr);
        if (plugin.bSeparateController)
            plugin.pController->terminate();
        plugin.pController->release();
    }
    plugin.pComponent->terminate();
    plugin.pComponent->release();
    plugin = SInstance();
}

} // namespace

int main(int argc, char** argv)
{
    SOptions o;
    if (!ParseOptions(argc, argv, o)) {
        Usage();
        return 1;
    }
    const std::string binary = ModuleBinary(o.plugin);
    void* pLib = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!pLib) {
        std::fprintf(stderr, "quarnel-host: cannot load %s: %s\n", o.plugin.c_str(), dlerror());
        return 1;
    }
    auto pfnEntry = reinterpret_cast<PFN_ModuleEntry>(dlsym(pLib, "ModuleEntry"));
    auto pfnExit = reinterpret_cast<PFN_ModuleExit>(dlsym(pLib, "ModuleExit"));
    auto pfnFactory = reinterpret_cast<PFN_GetPluginFactory>(dlsym(pLib, "GetPluginFactory"));
    if (!pfnEntry || !pfnExit || !pfnFactory) {
        std::fprintf(stderr, "quarnel-host: %s is not a VST 3 module\n", o.plugin.c_str());
        dlclose(pLib);
        return 1;
    }
    if (!pfnEntry(pLib)) {
        std::fprintf(stderr, "quarnel-host: ModuleEntry failed\n");
        dlclose(pLib);
        return 2;
    }
    qvst::IPluginFactory* pFactory = pfnFactory();
    if (!pFactory) {
        pfnExit();
        dlclose(pLib);
        return 2;
    }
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
        if (!o.stateIn.empty() && !TransferState(plugin, o.stateIn, true))
            rc = 1;
        if (!o.editor.empty() && !DrawEditor(plugin.pController, o.editor))
            rc = 1;
        // --info alone only describes.
        if (rc == 0 && (!o.bInfo || !o.out.empty()))
            rc = Render(plugin, o);
        if (rc == 0 && !o.stateOut.empty() && !TransferState(plugin, o.stateOut, false))
            rc = 1;
        DestroyInstance(plugin);
    }
    pFactory->release();
    pfnExit();
    dlclose(pLib);
    return rc;
}
