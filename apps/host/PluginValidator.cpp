#include "apps/host/PluginValidator.h"

#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/host/HostModule.h"
#include "platform/vst3/Vst3HostObjects.h"
#include "platform/vst3/Vst3Text.h"

// Where a sanitizer runs, it owns the heap and counts it.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

using qvst::int32;
using qvst::ParamID;
using qvst::tresult;

constexpr int kMaxBlock = 4096;
constexpr double kRate = 44100.0;
// The frames each block-size run renders, and the heap growth over the memory check's blocks
// (after as many to warm up) that counts as a leak.
constexpr long long kSizeFrames = 8192;
constexpr int kMemoryBlocks = 4096, kMemoryBlock = 64;
constexpr long long kLeakBytes = 256 * 1024;

size_t HeapInUse()
{
    if (&__sanitizer_get_current_allocated_bytes)
        return __sanitizer_get_current_allocated_bytes();
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A component handler that only counts: plug-ins call it from any thread.
class CCountingHandler : public qvst::CHostObject<qvst::IComponentHandler> {
public:
    tresult beginEdit(ParamID) override { return Count(); }
    tresult performEdit(ParamID, qvst::ParamValue) override { return Count(); }
    tresult endEdit(ParamID) override { return Count(); }
    tresult restartComponent(int32) override { return Count(); }

private:
    std::atomic<long> m_calls{0};
    tresult Count()
    {
        ++m_calls;
        return qvst::kResultOk;
    }
};

// A small generator of the same numbers on every run.
class CNumbers {
public:
    explicit CNumbers(uint32_t seed) : m_state(seed) {}
    uint32_t Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    int Between(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo + 1)); }
    double Unit() { return static_cast<double>(Next() % 10001u) / 10000.0; }

private:
    uint32_t m_state;
};

// What the input buses carry: a tone on each channel, silence flagged as such, denormal numbers,
// or NaN and infinities.
enum class EInput { tone, silent, denormal, nonFinite };

// How a block is handed over: input and output in the same buffers, or (a 0-frame call) no buses.
struct SForm {
    EInput input = EInput::tone;
    bool bInPlace = false;
    bool bNoBuses = false;
};

struct SChange {
    ParamID id;
    int32 offset;
    double value;
};

// The test notes: one every 1500 frames, 1100 long, over two octaves.
constexpr long long kNoteEvery = 1500, kNoteLength = 1100;

float InputAt(EInput input, long long frame, int channel)
{
    switch (input) {
    case EInput::tone:
        return 0.5f * std::sin(0.031f * static_cast<float>(channel + 1) * static_cast<float>(frame % 65536));
    case EInput::silent:
        return 0.0f;
    case EInput::denormal:
        return (frame & 1 ? -1.0f : 1.0f) * 1e-41f * static_cast<float>(1 + frame % 7);
    case EInput::nonFinite:
        return frame % 3 == 0 ? NAN : frame % 3 == 1 ? INFINITY : -INFINITY;
    }
    return 0.0f;
}

std::string Format(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* pszFormat, ...)
{
    char text[512];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(text, sizeof text, pszFormat, args);
    va_end(args);
    return text;
}

// One instance of the plug-in, set up and processing, fed by the host's test input and notes; each
// block's output is checked. The first fault found is kept.
class CRun {
public:
    CRun(qvst::IPluginFactory* pFactory, qvst::FUnknown* pContext, float ceiling)
        : m_pFactory(pFactory), m_pContext(pContext), m_ceiling(ceiling)
    {
    }
    ~CRun() { Stop(); }
    CRun(const CRun&) = delete;
    CRun& operator=(const CRun&) = delete;

    // Makes the instance, gives it its own arrangement and starts it.
    bool Start(double rate, int maxBlock)
    {
        if (!CreateInstance(m_pFactory, m_pContext, m_plugin))
            return Fault("the plug-in made no instance");
        if (m_plugin.pController)
            m_plugin.pController->setComponentHandler(&m_handler);
        m_pProcessor = qvst::QueryInterface<qvst::IAudioProcessor>(m_plugin.pComponent);
        if (!m_pProcessor)
            return Fault("the plug-in has no audio processor");
        if (m_pProcessor->canProcessSampleSize(qvst::kSample32) != qvst::kResultTrue)
            return Fault("the plug-in cannot process 32-bit samples");
        m_ins = AudioBuses(m_plugin.pComponent, qvst::kInput);
        m_outs = AudioBuses(m_plugin.pComponent, qvst::kOutput);
        m_bEvents = m_plugin.pComponent->getBusCount(qvst::kEvent, qvst::kInput) > 0;
        if (m_bEvents)
            m_plugin.pComponent->activateBus(qvst::kEvent, qvst::kInput, 0, 1);
        bool bAccepted = false;
        if (!Arrange(m_ins, m_outs, bAccepted, false))
            return false;
        if (!bAccepted)
            return Fault("the plug-in refuses its own bus arrangement");
        return Setup(rate, maxBlock, false);
    }

    // Offers these channel counts (the plug-in inactive); on acceptance they are used from now on.
    bool Arrange(const std::vector<int>& ins, const std::vector<int>& outs, bool& bAccepted, bool bActive = true)
    {
        if (bActive)
            Activate(false);
        std::vector<qvst::SpeakerArrangement> in, out;
        for (int n : ins)
            in.push_back(ArrangementOf(n));
        for (int n : outs)
            out.push_back(ArrangementOf(n));
        bAccepted = m_pProcessor->setBusArrangements(in.data(), static_cast<int32>(in.size()), out.data(),
                                                     static_cast<int32>(out.size())) == qvst::kResultTrue;
        if (bAccepted) {
            m_ins = ins;
            m_outs = outs;
            m_pIn = std::make_unique<SBuses>(m_ins, m_maxBlock);
            m_pOut = std::make_unique<SBuses>(m_outs, m_maxBlock);
        }
        if (bActive)
            Activate(true);
        return m_error.empty();
    }

    // A new rate and block maximum, as hosts set them: inactive, then active again.
    bool Setup(double rate, int maxBlock, bool bActive = true)
    {
        if (bActive)
            Activate(false);
        qvst::ProcessSetup setup{qvst::kRealtime, qvst::kSample32, maxBlock, rate};
        if (m_pProcessor->setupProcessing(setup) != qvst::kResultOk)
            return Fault(Format("the plug-in refused the set-up at %g Hz in blocks up to %d", rate, maxBlock));
        m_maxBlock = maxBlock;
        m_pIn = std::make_unique<SBuses>(m_ins, maxBlock);
        m_pOut = std::make_unique<SBuses>(m_outs, maxBlock);
        Activate(true);
        return true;
    }

    void Activate(bool bOn)
    {
        if (bOn) {
            m_plugin.pComponent->setActive(1);
            m_pProcessor->setProcessing(1);
        } else {
            m_pProcessor->setProcessing(0);
            m_plugin.pComponent->setActive(0);
        }
    }

    void Stop()
    {
        if (!m_plugin.pComponent)
            return;
        if (m_pProcessor) {
            Activate(false);
            m_pProcessor->release();
        }
        m_pProcessor = nullptr;
        DestroyInstance(m_plugin);
    }

    // n frames at the run's position; false once a fault was found.
    bool Render(int n, const std::vector<SChange>& changes = {}, const SForm& form = {})
    {
        if (!m_error.empty())
            return false;
        SBuses& in = *m_pIn;
        SBuses& out = *m_pOut;
        std::vector<qvst::AudioBusBuffers> ins = in.buses;
        std::vector<std::vector<float*>> inPointers = in.pointers;
        for (size_t b = 0; b < ins.size(); ++b) {
            for (size_t c = 0; c < in.samples[b].size(); ++c) {
                float* p = in.samples[b][c].data();
                if (form.bInPlace && b < out.samples.size() && c < out.samples[b].size())
                    p = inPointers[b][c] = out.samples[b][c].data();
                for (int k = 0; k < n; ++k)
                    p[k] = InputAt(form.input, m_position + k, static_cast<int>(c));
            }
            ins[b].channelBuffers32 = inPointers[b].data();
            ins[b].silenceFlags = form.input == EInput::silent ? ~0ull : 0;
        }
        for (qvst::AudioBusBuffers& b : out.buses)
            b.silenceFlags = 0;
        qvst::CHostProcessCall call(qvst::kRealtime, m_rate, m_position);
        if (m_bEvents)
            AddNotes(call.events, n);
        for (const SChange& c : changes)
            call.changes.Add(c.id, c.offset, c.value);
        qvst::ProcessData& data = call.Block(n, form.bNoBuses ? nullptr : &ins, form.bNoBuses ? nullptr : &out.buses, m_bEvents);
        const tresult result = m_pProcessor->process(data);
        if (result != qvst::kResultOk)
            return Fault(Format("process answered %d for a block of %d at frame %lld", result, n, m_position));
        if (!form.bNoBuses && !CheckOutput(n))
            return false;
        m_position += n;
        return true;
    }

    // frames in blocks of the given size (the last one shorter).
    bool RenderFor(long long frames, int block, const SForm& form = {})
    {
        for (long long done = 0; done < frames; done += block)
            if (!Render(static_cast<int>(std::min<long long>(block, frames - done)), {}, form))
                return false;
        return true;
    }

    bool Fault(const std::string& text)
    {
        if (m_error.empty())
            m_error = text;
        return false;
    }

    SInstance m_plugin;
    qvst::IAudioProcessor* m_pProcessor = nullptr;
    std::vector<int> m_ins, m_outs;
    bool m_bEvents = false;
    // The first output bus as rendered, frame by frame, while kept.
    bool m_bKeep = false;
    std::vector<float> m_kept;
    std::string m_error;

private:
    qvst::IPluginFactory* m_pFactory;
    qvst::FUnknown* m_pContext;
    float m_ceiling;
    CCountingHandler m_handler;
    double m_rate = kRate;
    int m_maxBlock = 1;
    long long m_position = 0;
    std::unique_ptr<SBuses> m_pIn, m_pOut;

    void AddNotes(qvst::CHostEventList& events, int n)
    {
        const long long end = m_position + n;
        for (long long k = std::max(0ll, (m_position - kNoteLength) / kNoteEvery); k * kNoteEvery < end; ++k) {
            const long long on = k * kNoteEvery + 7, off = on + kNoteLength;
            const auto pitch = static_cast<qvst::int16>(48 + (k * 5) % 24);
            if (on >= m_position && on < end)
                events.AddNote(true, static_cast<int32>(on - m_position), 0, pitch, 0.4f + 0.1f * static_cast<float>(k % 5));
            if (off >= m_position && off < end)
                events.AddNote(false, static_cast<int32>(off - m_position), 0, pitch, 0.0f);
        }
    }

    bool CheckOutput(int n)
    {
        for (size_t b = 0; b < m_pOut->samples.size(); ++b) {
            const uint64_t silent = m_pOut->buses[b].silenceFlags;
            for (size_t c = 0; c < m_pOut->samples[b].size(); ++c)
                for (int k = 0; k < n; ++k) {
                    const float v = m_pOut->samples[b][c][k];
                    const char* pszWhat = !std::isfinite(v)                   ? "is not finite"
                                          : std::fabs(v) > m_ceiling          ? "lies beyond the ceiling"
                                          : c < 64 && (silent >> c & 1) && v ? "is not silent though flagged silent"
                                                                              : nullptr;
                    if (pszWhat)
                        return Fault(Format("frame %lld, output %zu channel %zu: %g %s", m_position + k, b, c,
                                            static_cast<double>(v), pszWhat));
                }
        }
        if (m_bKeep && !m_pOut->samples.empty())
            for (int k = 0; k < n; ++k)
                for (const std::vector<float>& channel : m_pOut->samples[0])
                    m_kept.push_back(channel[k]);
        return true;
    }
};

// Where two renders of the same input part: empty when they agree.
std::string Compare(const std::vector<float>& a, const std::vector<float>& b, size_t nChannels, const char* pszOther)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return Format("%s gives other output at frame %zu channel %zu (%.9g, not %.9g)", pszOther,
                          i / std::max<size_t>(nChannels, 1), i % std::max<size_t>(nChannels, 1),
                          static_cast<double>(b[i]), static_cast<double>(a[i]));
    return a.size() == b.size() ? std::string() : Format("%s gives %zu samples, not %zu", pszOther, b.size(), a.size());
}

class CValidator {
public:
    explicit CValidator(const SValidateOptions& o)
        : m_ceiling(static_cast<float>(std::pow(10.0, o.ceilingDb / 20.0))), m_ceilingDb(o.ceilingDb)
    {
    }

    int Run(const std::string& binary, const std::string& shownName)
    {
        if (const int rc = Load(binary, shownName))
            return rc;
        {
            CRun probe(Factory(), &m_host, m_ceiling);
            if (!probe.Start(kRate, kMaxBlock)) {
                std::fprintf(stderr, "quarnel-host: %s\n", probe.m_error.c_str());
                m_module.Unload();
                return probe.m_plugin.pComponent ? 1 : 3;
            }
            m_nIns = probe.m_ins.empty() ? 0 : probe.m_ins[0];
            m_nOuts = probe.m_outs.empty() ? 0 : probe.m_outs[0];
            m_bInput = !probe.m_ins.empty() && m_nIns > 0;
            m_busIns = probe.m_ins;
            m_busOuts = probe.m_outs;
            CollectParameters(probe.m_plugin.pController);
        }
        std::printf("validating %s: %zu input and %zu output buses, %zu parameters automated, ceiling %+g dBFS\n",
                    shownName.c_str(), m_busIns.size(), m_busOuts.size(), m_paramIds.size(), m_ceilingDb);
        Check("block sizes", [&] { return BlockSizes(); });
        Check("sizes changing from call to call", [&] { return ChangingSizes(); });
        Check("0-frame calls with parameter changes only", [&] { return ZeroFrames(); });
        Check("input and output in the same buffers", [&] { return InPlace(); });
        Check("sample rates", [&] { return Rates(); });
        Check("bus arrangements", [&] { return Arrangements(); });
        Check("activate and processing cycles", [&] { return Cycles(); });
        Check("state saved and restored while processing", [&] { return StateWhileProcessing(); });
        Check("parameter changes from two threads", [&] { return ParametersFromThreads(); });
        Check("silence flags", [&] { return Silence(); });
        Check("32 instances", [&] { return ManyInstances(); });
        Check("denormal and NaN input", [&] { return HostileInput(); });
        Check("heap over many blocks", [&] { return Memory(); });
        Check("library loaded, unloaded and loaded again", [&] { return Reload(binary, shownName); });
        m_module.Unload();
        std::printf("quarnel-host: %d of %d checks passed\n", m_nPassed, m_nPassed + m_nFailed);
        return m_nFailed ? 5 : 0;
    }

private:
    CHostModule m_module;
    qvst::CHostApplication m_host{"quarnel-host"};
    float m_ceiling;
    double m_ceilingDb;
    int m_nIns = 0, m_nOuts = 0;
    bool m_bInput = false;
    std::vector<int> m_busIns, m_busOuts;
    std::vector<ParamID> m_paramIds;
    std::vector<float> m_reference;   // kSizeFrames in the largest blocks
    std::string m_detail;
    int m_nPassed = 0, m_nFailed = 0;

    qvst::IPluginFactory* Factory() const { return m_module.GetFactory(); }

    int Load(const std::string& binary, const std::string& shownName)
    {
        if (const int rc = m_module.Load(binary, shownName))
            return rc;
        if (qvst::IPluginFactory3* pFactory3 = qvst::QueryInterface<qvst::IPluginFactory3>(Factory())) {
            pFactory3->setHostContext(&m_host);
            pFactory3->release();
        }
        return 0;
    }

    // Every automatable parameter but the MIDI controllers, of which a few that synthesizers use.
    void CollectParameters(qvst::IEditController* pController)
    {
        const int32 n = pController ? pController->getParameterCount() : 0;
        for (int32 i = 0; i < n; ++i) {
            qvst::ParameterInfo p{};
            if (pController->getParameterInfo(i, p) != qvst::kResultOk || !(p.flags & qvst::ParameterInfo::kCanAutomate))
                continue;
            const std::string title = Utf16ToUtf8(qvst::StringView(p.title, 128));
            const bool bMidi = title.rfind("MIDI CC ", 0) == 0 || title.rfind("Channel Pressure|", 0) == 0 ||
                               title.rfind("Pitch Bend|", 0) == 0;
            if (!bMidi || title == "MIDI CC 1|1" || title == "MIDI CC 7|1" || title == "Pitch Bend|1")
                m_paramIds.push_back(p.id);
        }
    }

    void Check(const char* pszName, const std::function<std::string()>& check)
    {
        std::printf("%s: ", pszName);
        std::fflush(stdout);
        m_detail.clear();
        const std::string error = check();
        if (error.empty()) {
            ++m_nPassed;
            std::printf("passed%s%s\n", m_detail.empty() ? "" : " (", m_detail.empty() ? "" : (m_detail + ")").c_str());
        } else {
            ++m_nFailed;
            std::printf("FAILED: %s\n", error.c_str());
        }
        std::fflush(stdout);
    }

    std::unique_ptr<CRun> Started(double rate = kRate, int maxBlock = kMaxBlock)
    {
        auto pRun = std::make_unique<CRun>(Factory(), &m_host, m_ceiling);
        pRun->Start(rate, maxBlock);
        return pRun;
    }

    // The same input and notes in every block size give the same output as in the largest.
    std::string BlockSizes()
    {
        std::vector<int> sizes;
        for (int size = kMaxBlock; size >= 1; size /= 2)
            sizes.push_back(size);
        for (int odd : {4095, 1023, 511, 127, 31, 7, 3})
            sizes.push_back(odd);
        for (int size : sizes) {
            std::unique_ptr<CRun> pRun = Started();
            pRun->m_bKeep = true;
            if (!pRun->RenderFor(kSizeFrames, size))
                return Format("blocks of %d: %s", size, pRun->m_error.c_str());
            if (m_reference.empty()) {
                m_reference = pRun->m_kept;
                continue;
            }
            const std::string other = Format("blocks of %d", size);
            if (std::string error = Compare(m_reference, pRun->m_kept, static_cast<size_t>(m_nOuts), other.c_str());
                !error.empty())
                return error;
        }
        m_detail = "1 to 4096 frames, powers of two and odd, the same output in each";
        return {};
    }

    // Hosts cut blocks at automation points: any size up to the maximum, the output as in whole blocks.
    std::string ChangingSizes()
    {
        std::unique_ptr<CRun> pRun = Started(kRate, 1024);
        pRun->m_bKeep = true;
        CNumbers numbers(7);
        for (long long done = 0; done < kSizeFrames;) {
            const int n = static_cast<int>(std::min<long long>(numbers.Between(1, 1024), kSizeFrames - done));
            if (!pRun->Render(n))
                return pRun->m_error;
            done += n;
        }
        return m_reference.empty() ? std::string()
                                   : Compare(m_reference, pRun->m_kept, static_cast<size_t>(m_nOuts), "sizes changing");
    }

    std::vector<SChange> RandomChanges(CNumbers& numbers, int nPoints, int frames)
    {
        std::vector<SChange> changes;
        for (int i = 0; i < nPoints && !m_paramIds.empty(); ++i)
            changes.push_back({m_paramIds[numbers.Next() % m_paramIds.size()], frames > 0 ? numbers.Between(0, frames - 1) : 0,
                               numbers.Unit()});
        std::stable_sort(changes.begin(), changes.end(), [](const SChange& a, const SChange& b) { return a.offset < b.offset; });
        return changes;
    }

    std::string ZeroFrames()
    {
        std::unique_ptr<CRun> pRun = Started();
        CNumbers numbers(11);
        for (int round = 0; round < 32; ++round) {
            SForm noBuses;
            noBuses.bNoBuses = true;
            if (!pRun->Render(0, RandomChanges(numbers, 3, 0)) || !pRun->Render(0, RandomChanges(numbers, 3, 0), noBuses) ||
                !pRun->Render(128))
                return pRun->m_error;
        }
        m_detail = "with and without buses";
        return {};
    }

    std::string InPlace()
    {
        if (!m_bInput || m_busOuts.empty()) {
            m_detail = "no input bus to share";
            return {};
        }
        std::unique_ptr<CRun> pApart = Started(), pShared = Started();
        pApart->m_bKeep = pShared->m_bKeep = true;
        SForm shared;
        shared.bInPlace = true;
        if (!pApart->RenderFor(kSizeFrames, 256))
            return pApart->m_error;
        if (!pShared->RenderFor(kSizeFrames, 256, shared))
            return pShared->m_error;
        return Compare(pApart->m_kept, pShared->m_kept, static_cast<size_t>(m_nOuts), "in-place processing");
    }

    std::string Rates()
    {
        std::unique_ptr<CRun> pRun = Started(22050.0, 1024);
        for (double rate : {22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
            if (!pRun->Setup(rate, 1024) || !pRun->RenderFor(4096, 512))
                return Format("at %g Hz: %s", rate, pRun->m_error.c_str());
        m_detail = "22050 to 192000 Hz";
        return {};
    }

    std::string Arrangements()
    {
        std::unique_ptr<CRun> pRun = Started();
        if (!pRun->m_error.empty())
            return pRun->m_error;
        std::vector<std::vector<int>> inOffers, outOffers;
        for (const std::vector<int>* pOwn : {&m_busIns, &m_busOuts}) {
            std::vector<std::vector<int>>& offers = pOwn == &m_busIns ? inOffers : outOffers;
            if (pOwn->empty())
                offers.push_back({});
            for (int n : {1, 2})
                if (!pOwn->empty()) {
                    std::vector<int> offer = *pOwn;
                    offer[0] = n;
                    offers.push_back(offer);
                }
            std::vector<int> more = *pOwn;
            more.push_back(2);   // a bus more than the plug-in has
            offers.push_back(more);
        }
        const auto label = [](const std::vector<int>& buses) {
            std::string text;
            for (int n : buses)
                text += (text.empty() ? "" : "+") + std::string(n == 1 ? "mono" : n == 2 ? "stereo" : std::to_string(n));
            return text.empty() ? std::string("none") : text;
        };
        std::string accepted, refused;
        for (const std::vector<int>& ins : inOffers)
            for (const std::vector<int>& outs : outOffers) {
                bool bAccepted = false;
                pRun->Arrange(ins, outs, bAccepted);
                const std::string offer = label(ins) + " in, " + label(outs) + " out";
                (bAccepted ? accepted : refused) += (bAccepted ? accepted : refused).empty() ? offer : "; " + offer;
                if (!bAccepted)
                    continue;
                for (int dir = 0; dir < 2; ++dir) {
                    const std::vector<int>& buses = dir == 0 ? ins : outs;
                    for (size_t b = 0; b < buses.size(); ++b) {
                        qvst::SpeakerArrangement arr = 0;
                        if (pRun->m_pProcessor->getBusArrangement(dir == 0 ? qvst::kInput : qvst::kOutput,
                                                                  static_cast<int32>(b), arr) != qvst::kResultOk ||
                            arr != ArrangementOf(buses[b]))
                            return "accepted " + offer + " but reports another arrangement for it";
                    }
                }
                if (!pRun->RenderFor(1024, 256))
                    return offer + ": " + pRun->m_error;
            }
        bool bOwn = false;
        pRun->Arrange(m_busIns, m_busOuts, bOwn);
        if (!bOwn)
            return "refuses its own arrangement after others";
        if (!pRun->RenderFor(1024, 256))
            return pRun->m_error;
        m_detail = "accepts " + (accepted.empty() ? std::string("none") : accepted) + "; refuses " +
                   (refused.empty() ? std::string("none") : refused);
        return {};
    }

    std::string Cycles()
    {
        std::unique_ptr<CRun> pRun = Started();
        for (int cycle = 0; cycle < 8; ++cycle) {
            if (cycle % 2)
                pRun->Setup(cycle % 4 == 1 ? 48000.0 : kRate, cycle % 4 == 1 ? 512 : kMaxBlock);
            else {
                pRun->Activate(false);
                pRun->Activate(true);
            }
            if (!pRun->RenderFor(768, 256))
                return Format("cycle %d: %s", cycle + 1, pRun->m_error.c_str());
        }
        for (int cycle = 0; cycle < 8; ++cycle) {
            pRun->m_pProcessor->setProcessing(0);
            pRun->m_pProcessor->setProcessing(1);
            if (!pRun->RenderFor(512, 256))
                return Format("processing cycle %d: %s", cycle + 1, pRun->m_error.c_str());
        }
        m_detail = "8 of each, the set-up changed between";
        return {};
    }

    // The audio thread renders while another thread renders blocks until the other side is done,
    // and at least a few blocks.
    std::string WhileProcessing(CRun& run, const std::function<std::string()>& side, int nSides = 1)
    {
        std::atomic<int> running{nSides};
        std::vector<std::string> errors(static_cast<size_t>(nSides));
        std::vector<std::thread> threads;
        for (int i = 0; i < nSides; ++i)
            threads.emplace_back([&, i] {
                errors[static_cast<size_t>(i)] = side();
                --running;
            });
        CNumbers numbers(5);
        bool bOk = true;
        for (int blocks = 0; bOk && (running > 0 || blocks < 64); ++blocks)
            bOk = run.Render(256, RandomChanges(numbers, 2, 256));
        for (std::thread& t : threads)
            t.join();
        for (const std::string& error : errors)
            if (!error.empty())
                return error;
        return run.m_error;
    }

    std::string StateWhileProcessing()
    {
        std::unique_ptr<CRun> pRun = Started();
        if (!pRun->m_error.empty())
            return pRun->m_error;
        qvst::IComponent* pComponent = pRun->m_plugin.pComponent;
        qvst::IEditController* pController = pRun->m_plugin.pController;
        qvst::CHostMemoryStream saved;
        if (pComponent->getState(&saved) != qvst::kResultOk) {
            m_detail = "the plug-in keeps no state";
            return {};
        }
        const std::string error = WhileProcessing(*pRun, [&]() -> std::string {
            for (int round = 0; round < 100; ++round) {
                qvst::CHostMemoryStream now, restore(saved.m_bytes);
                if (pComponent->getState(&now) != qvst::kResultOk)
                    return Format("getState refused while processing (round %d)", round + 1);
                if (pComponent->setState(&restore) != qvst::kResultOk)
                    return Format("setState refused its own state while processing (round %d)", round + 1);
                restore.m_position = 0;
                if (pController && pRun->m_plugin.bSeparateController)
                    pController->setComponentState(&restore);
            }
            return {};
        });
        m_detail = "100 rounds on a second thread";
        return error;
    }

    std::string ParametersFromThreads()
    {
        std::unique_ptr<CRun> pRun = Started();
        if (!pRun->m_error.empty())
            return pRun->m_error;
        qvst::IEditController* pController = pRun->m_plugin.pController;
        if (!pController || m_paramIds.empty()) {
            m_detail = "no parameters";
            return {};
        }
        std::atomic<uint32_t> seeds{1};
        const std::string error = WhileProcessing(*pRun, [&]() -> std::string {
            CNumbers numbers(seeds++ * 977u);
            qvst::String128 text = {};
            for (int round = 0; round < 2000; ++round) {
                const ParamID id = m_paramIds[numbers.Next() % m_paramIds.size()];
                const double value = numbers.Unit();
                pController->setParamNormalized(id, value);
                const double back = pController->getParamNormalized(id);
                if (!(back >= 0.0 && back <= 1.0))
                    return Format("parameter %u reads back %g", id, back);
                pController->getParamStringByValue(id, value, text);
            }
            return {};
        }, 2);
        m_detail = "two controller threads and the audio thread's changes";
        return error;
    }

    std::string Silence()
    {
        std::unique_ptr<CRun> pRun = Started();
        SForm silent;
        silent.input = EInput::silent;
        if (!pRun->RenderFor(4096, 256, silent) || !pRun->RenderFor(4096, 256))
            return pRun->m_error;
        m_detail = m_bInput ? "silent input flagged; every block's output flags checked"
                            : "no input bus; every block's output flags checked";
        return {};
    }

    std::string ManyInstances()
    {
        std::vector<std::unique_ptr<CRun>> runs;
        for (int i = 0; i < 32; ++i) {
            runs.push_back(Started());
            if (!runs.back()->m_error.empty())
                return Format("instance %d: %s", i + 1, runs.back()->m_error.c_str());
        }
        for (int round = 0; round < 8; ++round)
            for (size_t i = 0; i < runs.size(); ++i)
                if (!runs[i]->Render(256))
                    return Format("instance %zu: %s", i + 1, runs[i]->m_error.c_str());
        return {};
    }

    std::string HostileInput()
    {
        if (!m_bInput) {
            m_detail = "no input bus";
            return {};
        }
        std::unique_ptr<CRun> pRun = Started();
        for (EInput input : {EInput::denormal, EInput::nonFinite, EInput::tone}) {
            SForm form;
            form.input = input;
            if (!pRun->RenderFor(4096, 256, form))
                return Format("%s input: %s", input == EInput::denormal    ? "denormal"
                                              : input == EInput::nonFinite ? "NaN and infinite"
                                                                           : "a tone after them",
                              pRun->m_error.c_str());
        }
        return {};
    }

    std::string Memory()
    {
        std::unique_ptr<CRun> pRun = Started();
        // Voices and caches fill up first; a leak goes on growing after them.
        if (!pRun->RenderFor(static_cast<long long>(kMemoryBlocks) * kMemoryBlock, kMemoryBlock))
            return pRun->m_error;
        const size_t before = HeapInUse();
        if (!pRun->RenderFor(static_cast<long long>(kMemoryBlocks) * kMemoryBlock, kMemoryBlock))
            return pRun->m_error;
        const long long grown = static_cast<long long>(HeapInUse()) - static_cast<long long>(before);
        if (grown > kLeakBytes)
            return Format("the heap grew by %lld bytes over %d blocks of %d frames (%lld a block)", grown, kMemoryBlocks,
                          kMemoryBlock, grown / kMemoryBlocks);
        m_detail = Format("%+lld bytes over %d blocks", grown, kMemoryBlocks);
        return {};
    }

    std::string Reload(const std::string& binary, const std::string& shownName)
    {
        m_module.Unload();
        void* pStill = dlopen(binary.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (pStill)
            dlclose(pStill);
        if (Load(binary, shownName) != 0)
            return "the library did not load again";
        std::unique_ptr<CRun> pRun = Started();
        if (!pRun->RenderFor(2048, 256))
            return pRun->m_error;
        m_detail = pStill ? "it stays resident" : "it was unloaded";
        return {};
    }
};

} // namespace

int ValidatePlugin(const std::string& binary, const std::string& shownName, const SValidateOptions& options)
{
    CValidator validator(options);
    return validator.Run(binary, shownName);
}
