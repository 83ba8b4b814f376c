// quarnel-host: loads a plug-in file, prints what it describes, and renders it offline into a WAV
// file, with optional input audio, notes and parameter changes. The plug-in's messages reach
// stderr through its own message sink; every host callback the plug-in makes is printed here.
//
// Exit codes: 0 done, 1 bad command line or file error, 2 the plug-in did not start, 3 no instance.

#include <dlfcn.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdiplus/Bitmap.h"
#include "platform/vst3/Vst3Interfaces.h"

namespace {

struct SNote {
    int frame;
    int pitch;
    float velocity;
    int length;
};

struct SParam {
    int frame;
    qvst::ParamId id;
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

class CPrintingHandler : public qvst::IComponentHandler {
public:
    qvst::tresult beginEdit(qvst::ParamId id) override { return Say("beginEdit", id); }
    qvst::tresult performEdit(qvst::ParamId id, double v) override
    {
        std::printf("host: performEdit %u %g\n", id, v);
        return qvst::kResultOk;
    }
    qvst::tresult endEdit(qvst::ParamId id) override { return Say("endEdit", id); }
    qvst::tresult restartComponent(int32_t flags) override { return Say("restartComponent", flags); }

private:
    qvst::tresult Say(const char* pszWhat, long v)
    {
        std::printf("host: %s %ld\n", pszWhat, v);
        return qvst::kResultOk;
    }
};

class CEventList : public qvst::IEventList {
public:
    int32_t getEventCount() override { return static_cast<int32_t>(m_events.size()); }
    qvst::tresult getEvent(int32_t index, qvst::SEvent& e) override
    {
        if (index < 0 || index >= getEventCount())
            return qvst::kInvalidArgument;
        e = m_events[index];
        return qvst::kResultOk;
    }
    std::vector<qvst::SEvent> m_events;
};

class CQueue : public qvst::IParamValueQueue {
public:
    qvst::ParamId getParameterId() override { return m_id; }
    int32_t getPointCount() override { return static_cast<int32_t>(m_points.size()); }
    qvst::tresult getPoint(int32_t index, int32_t& offset, double& value) override
    {
        if (index < 0 || index >= getPointCount())
            return qvst::kInvalidArgument;
        offset = m_points[index].first;
        value = m_points[index].second;
        return qvst::kResultOk;
    }
    qvst::ParamId m_id = 0;
    std::vector<std::pair<int32_t, double>> m_points;
};

class CChanges : public qvst::IParameterChanges {
public:
    int32_t getParameterCount() override { return static_cast<int32_t>(m_queues.size()); }
    qvst::IParamValueQueue* getParameterData(int32_t index) override
    {
        return index >= 0 && index < getParameterCount() ? &m_queues[index] : nullptr;
    }
    void Add(qvst::ParamId id, int32_t offset, double value)
    {
        for (CQueue& q : m_queues)
            if (q.m_id == id) {
                q.m_points.push_back({offset, value});
                return;
            }
        m_queues.push_back(CQueue());
        m_queues.back().m_id = id;
        m_queues.back().m_points.push_back({offset, value});
    }
    std::vector<CQueue> m_queues;
};

class CFileStream : public qvst::IByteStream {
public:
    explicit CFileStream(std::FILE* pFile) : m_pFile(pFile) {}
    qvst::tresult read(void* buffer, int32_t n, int32_t* pRead) override
    {
        size_t got = n > 0 ? std::fread(buffer, 1, static_cast<size_t>(n), m_pFile) : 0;
        if (pRead)
            *pRead = static_cast<int32_t>(got);
        return qvst::kResultOk;
    }
    qvst::tresult write(const void* buffer, int32_t n, int32_t* pWritten) override
    {
        size_t put = n > 0 ? std::fwrite(buffer, 1, static_cast<size_t>(n), m_pFile) : 0;
        if (pWritten)
            *pWritten = static_cast<int32_t>(put);
        return put == static_cast<size_t>(n > 0 ? n : 0) ? qvst::kResultOk : qvst::kResultFalse;
    }

private:
    std::FILE* m_pFile;
};

void PrintInfo(qvst::IPluginFactory* pFactory)
{
    qvst::SFactoryInfo info{};
    pFactory->getFactoryInfo(&info);
    std::printf("vendor: %s\nurl: %s\nemail: %s\nclasses: %d\n", info.vendor, info.url, info.email,
                pFactory->countClasses());
    for (int32_t i = 0; i < pFactory->countClasses(); ++i) {
        qvst::SClassInfo c{};
        if (pFactory->getClassInfo(i, &c) != qvst::kResultOk)
            continue;
        std::printf("class %d: cid ", i);
        for (int k = 0; k < 16; ++k)
            std::printf("%02X", c.cid[k]);
        std::printf("\n  name: %s\n  category: %s\n  sub-categories: %s\n  vendor: %s\n  version: %s\n", c.name,
                    c.category, c.subCategories, c.vendor, c.version);
    }
}

// The instance's parameters beyond the MIDI controllers (those are described in one line) and its
// program list.
void PrintParameters(qvst::IPlugin* pPlugin)
{
    const int32_t n = pPlugin->getParameterCount();
    int32_t nMidi = 0;
    std::vector<qvst::SParameterInfo> others;
    for (int32_t i = 0; i < n; ++i) {
        qvst::SParameterInfo p{};
        if (pPlugin->getParameterInfo(i, p) != qvst::kResultOk)
            continue;
        if (std::strncmp(p.title, "MIDI CC ", 8) == 0 || std::strncmp(p.title, "Channel Pressure|", 17) == 0 ||
            std::strncmp(p.title, "Pitch Bend|", 11) == 0)
            ++nMidi;
        else
            others.push_back(p);
    }
    std::printf("parameters: %d (%d MIDI controller parameters)\n", n, nMidi);
    for (const qvst::SParameterInfo& p : others) {
        std::printf("  param %u: %s", p.id, p.title);
        if (p.units[0])
            std::printf(" [%s]", p.units);
        std::printf(" default %g", p.defaultNormalizedValue);
        if (p.stepCount > 0)
            std::printf(" steps %d", p.stepCount);
        if (p.flags & qvst::SParameterInfo::kIsProgramChange)
            std::printf(" program-change");
        if (p.flags & qvst::SParameterInfo::kIsBypass)
            std::printf(" bypass");
        std::printf("\n");
    }
    for (int32_t l = 0; l < pPlugin->getProgramListCount(); ++l) {
        qvst::SProgramListInfo list{};
        if (pPlugin->getProgramListInfo(l, list) != qvst::kResultOk)
            continue;
        std::printf("programs: %d\n", list.programCount);
        for (int32_t k = 0; k < list.programCount; ++k) {
            char name[128] = "";
            if (pPlugin->getProgramName(list.id, k, name) == qvst::kResultOk)
                std::printf("  program %d: %s\n", k, name);
        }
    }
}

// Reads a whole file as the plug-in's state, or writes the state into one.
bool TransferState(qvst::IPlugin* pPlugin, const std::string& path, bool bLoad)
{
    std::FILE* pFile = std::fopen(path.c_str(), bLoad ? "rb" : "wb");
    if (!pFile) {
        std::fprintf(stderr, "quarnel-host: cannot open %s\n", path.c_str());
        return false;
    }
    CFileStream stream(pFile);
    const bool bOk = (bLoad ? pPlugin->setState(&stream) : pPlugin->getState(&stream)) == qvst::kResultOk;
    std::fclose(pFile);
    std::printf("host: %s %s\n", bLoad ? "setState" : "getState", bOk ? "ok" : "refused");
    return bOk;
}

int Render(qvst::IPlugin* pPlugin, const SOptions& o)
{
    SF_INFO inInfo{};
    SNDFILE* pIn = nullptr;
    if (!o.in.empty()) {
        pIn = sf_open(o.in.c_str(), SFM_READ, &inInfo);
        if (!pIn) {
            std::fprintf(stderr, "quarnel-host: cannot read %s: %s\n", o.in.c_str(), sf_strerror(nullptr));
            return 1;
        }
    }
    const long total = o.frames >= 0 ? o.frames
                       : pIn && o.frames < 0 && inInfo.frames > 0 ? static_cast<long>(inInfo.frames)
                                                                  : std::lround(o.seconds * o.rate);
    qvst::SBusInfo bus{};
    const int nIn = pPlugin->getBusCount(true) > 0 && pPlugin->getBusInfo(true, 0, bus) == qvst::kResultOk
                        ? bus.channelCount : 0;
    const int nOut = pPlugin->getBusCount(false) > 0 && pPlugin->getBusInfo(false, 0, bus) == qvst::kResultOk
                         ? bus.channelCount : 2;
    qvst::SProcessSetup setup{qvst::kOffline, o.block, o.rate};
    pPlugin->setupProcessing(setup);
    pPlugin->setActive(true);

    SF_INFO outInfo{};
    outInfo.samplerate = static_cast<int>(o.rate);
    outInfo.channels = nOut > 0 ? nOut : 1;
    outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* pOut = o.out.empty() ? nullptr : sf_open(o.out.c_str(), SFM_WRITE, &outInfo);
    if (!o.out.empty() && !pOut) {
        std::fprintf(stderr, "quarnel-host: cannot write %s: %s\n", o.out.c_str(), sf_strerror(nullptr));
        if (pIn)
            sf_close(pIn);
        return 1;
    }

    std::vector<std::vector<float>> inBufs(nIn, std::vector<float>(o.block)), outBufs(nOut, std::vector<float>(o.block));
    std::vector<float*> inPtrs, outPtrs;
    for (auto& b : inBufs)
        inPtrs.push_back(b.data());
    for (auto& b : outBufs)
        outPtrs.push_back(b.data());
    std::vector<float> fileIn(static_cast<size_t>(o.block) * (inInfo.channels > 0 ? inInfo.channels : 1));
    std::vector<float> fileOut(static_cast<size_t>(o.block) * outInfo.channels);
    qvst::SAudioBusBuffers inBus{nIn, inPtrs.data()}, outBus{nOut, outPtrs.data()};
    qvst::SProcessContext context{qvst::SProcessContext::kPlaying, o.rate, 0, 0.0, 120.0};
    long nonFinite = 0;
    for (long start = 0; start < total; start += o.block) {
        const int n = static_cast<int>(std::min<long>(o.block, total - start));
        for (auto& b : inBufs)
            std::fill(b.begin(), b.end(), 0.0f);
        if (pIn) {
            sf_count_t got = sf_readf_float(pIn, fileIn.data(), n);
            for (int c = 0; c < nIn; ++c)
                for (sf_count_t k = 0; k < got; ++k)
                    inBufs[c][k] = fileIn[k * inInfo.channels + (c % inInfo.channels)];
        }
        CEventList events;
        for (const SNote& note : o.notes) {
            if (note.frame >= start && note.frame < start + n)
                events.m_events.push_back({qvst::SEvent::kNoteOn, static_cast<int32_t>(note.frame - start), 0,
                                           static_cast<int16_t>(note.pitch), note.velocity});
            const long off = note.length >= 0 ? note.frame + note.length : -1;
            if (off >= start && off < start + n)
                events.m_events.push_back({qvst::SEvent::kNoteOff, static_cast<int32_t>(off - start), 0,
                                           static_cast<int16_t>(note.pitch), 0.0f});
        }
        CChanges changes;
        for (const SParam& p : o.params)
            if (p.frame >= start && p.frame < start + n)
                changes.Add(p.id, static_cast<int32_t>(p.frame - start), p.value);
        context.projectTimeSamples = start;
        qvst::SProcessData data{n, nIn > 0 ? 1 : 0, 1, &inBus, &outBus, &changes, &events, &context};
        if (pPlugin->process(data) != qvst::kResultOk) {
            std::fprintf(stderr, "quarnel-host: process failed at frame %ld\n", start);
            break;
        }
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < outInfo.channels; ++c) {
                const float v = c < nOut ? outBufs[c][k] : 0.0f;
                nonFinite += std::isfinite(v) ? 0 : 1;
                fileOut[static_cast<size_t>(k) * outInfo.channels + c] = v;
            }
        if (pOut)
            sf_writef_float(pOut, fileOut.data(), n);
    }
    pPlugin->setActive(false);
    if (pIn)
        sf_close(pIn);
    if (pOut)
        sf_close(pOut);
    std::printf("rendered %ld frames, %d channels at %g Hz in blocks of %d%s%s\n", total, nOut, o.rate, o.block,
                pOut ? " to " : "", pOut ? o.out.c_str() : "");
    if (nonFinite)
        std::printf("warning: %ld samples were not finite\n", nonFinite);
    return 0;
}

} // namespace

// Opens the editor view offscreen, takes its picture at the view's size and writes it as a PNG file.
bool DrawEditor(qvst::IPlugin* pPlugin, const std::string& path)
{
    qvst::IPlugView* pView = pPlugin->createView("editor");
    if (!pView) {
        std::fprintf(stderr, "quarnel-host: the plug-in has no editor view\n");
        return false;
    }
    bool bOk = false;
    qvst::SViewRect rect{};
    if (pView->attached(nullptr) == qvst::kResultOk && pView->getSize(&rect) == qvst::kResultOk) {
        const int32_t width = rect.right - rect.left;
        const int32_t height = rect.bottom - rect.top;
        std::vector<uint32_t> pixels(width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0);
        if (pixels.empty()) {
            std::fprintf(stderr, "quarnel-host: the editor view has no size (%d x %d)\n", width, height);
        } else if (pView->renderOffscreen(pixels.data(), width, height) == qvst::kResultOk) {
            Gdiplus::Bitmap picture(width, height, PixelFormat32bppARGB);
            for (int32_t y = 0; y < height; ++y)
                std::memcpy(picture.GetPixelData() + static_cast<size_t>(y) * picture.GetStride(),
                            pixels.data() + static_cast<size_t>(y) * width, static_cast<size_t>(width) * 4);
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
        pView->removed();
    }
    pView->release();
    return bOk;
}

int main(int argc, char** argv)
{
    SOptions o;
    if (!ParseOptions(argc, argv, o)) {
        Usage();
        return 1;
    }
    void* pLib = dlopen(o.plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!pLib) {
        std::fprintf(stderr, "quarnel-host: cannot load %s: %s\n", o.plugin.c_str(), dlerror());
        return 1;
    }
    auto pfnInit = reinterpret_cast<PFN_InitDll>(dlsym(pLib, "InitDll"));
    auto pfnExit = reinterpret_cast<PFN_ExitDll>(dlsym(pLib, "ExitDll"));
    auto pfnFactory = reinterpret_cast<PFN_GetPluginFactory>(dlsym(pLib, "GetPluginFactory"));
    if (!pfnInit || !pfnExit || !pfnFactory) {
        std::fprintf(stderr, "quarnel-host: %s is not a plug-in file\n", o.plugin.c_str());
        return 1;
    }
    if (!pfnInit()) {
        std::fprintf(stderr, "quarnel-host: InitDll failed\n");
        return 2;
    }
    qvst::IPluginFactory* pFactory = pfnFactory();
    if (!pFactory) {
        pfnExit();
        return 2;
    }
    if (o.bInfo)
        PrintInfo(pFactory);
    int rc = 0;
    {
        qvst::SClassInfo c{};
        qvst::IPlugin* pPlugin = nullptr;
        if (pFactory->getClassInfo(0, &c) != qvst::kResultOk || pFactory->createInstance(c.cid, &pPlugin) != qvst::kResultOk ||
            !pPlugin) {
            std::fprintf(stderr, "quarnel-host: the plug-in made no instance\n");
            pfnExit();
            return 3;
        }
        CPrintingHandler handler;
        pPlugin->initialize(&handler);
        if (o.bInfo)
            PrintParameters(pPlugin);
        if (!o.stateIn.empty() && !TransferState(pPlugin, o.stateIn, true))
            rc = 1;
        if (!o.editor.empty() && !DrawEditor(pPlugin, o.editor))
            rc = 1;
        // --info alone only describes.
        if (rc == 0 && (!o.bInfo || !o.out.empty()))
            rc = Render(pPlugin, o);
        if (rc == 0 && !o.stateOut.empty() && !TransferState(pPlugin, o.stateOut, false))
            rc = 1;
        pPlugin->terminate();
        pPlugin->release();
    }
    pfnExit();
    return rc;
}
