// A VST 2 plug-in driven by quarnel-host: the effect structure its entry point returns, spoken to
// through its dispatcher, and the host callback that answers it.

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "apps/host/HostedPlugin.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/vst2/Vst2Interfaces.h"

namespace {

using PFN_Vst2Main = qvst2::SEffect* (*)(qvst2::HostCallback);

// Buffers of our own for the texts the plug-in writes: wider than the interface's limits, as
// plug-ins write whole names into them.
constexpr size_t kTextBuffer = 256;

class CHostedVst2 final : public CHostedPlugin {
public:
    CHostedVst2(qvst2::SEffect* pEffect, double rate, int block) : m_pEffect(pEffect), m_rate(rate), m_block(block)
    {
        pEffect->user = this;
        Dispatch(qvst2::kEffOpen);
        Dispatch(qvst2::kEffSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
        Dispatch(qvst2::kEffSetBlockSize, 0, block);
    }
    ~CHostedVst2() override { Dispatch(qvst2::kEffClose); }

    static intptr_t HostCallback(qvst2::SEffect* pEffect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt);

    void PrintInfo() override;
    bool GetState(std::vector<char>& bytes) override;
    bool SetState(const std::vector<char>& bytes) override;
    std::string StartProcessing(bool bRealtime, int block, double rate, size_t maxNotes, SProcessLayout& layout) override;
    bool ProcessBlock(long long start, int n, SBuses& inputs, SBuses& outputs, const std::vector<SBlockNote>& notes,
                      const std::vector<SParam>& changes) override;
    void StopProcessing() override;
    std::unique_ptr<Gdiplus::Bitmap> TakeEditorPicture(const EditorWindowMaker& makeWindow) override;
    bool ShowEditor(CEditorWindow& window) override;

private:
    intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return m_pEffect->dispatcher(m_pEffect, opcode, index, value, ptr, opt);
    }
    std::string Text(int32_t opcode, int32_t index = 0)
    {
        char text[kTextBuffer] = {};
        Dispatch(opcode, index, 0, text);
        return std::string(text, strnlen(text, sizeof text - 1));
    }
    bool EditorSize(int& width, int& height);

    qvst2::SEffect* m_pEffect;
    double m_rate;
    int m_block;
    qvst2::STimeInfo m_time{};
    // The MIDI events of a block and the list that points at them, made before processing.
    std::vector<qvst2::SMidiEvent> m_midi;
    std::vector<intptr_t> m_list;
    bool m_bRunning = false;
};

intptr_t CHostedVst2::HostCallback(qvst2::SEffect* pEffect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                   float opt)
{
    (void)ptr;
    (void)value;
    auto* self = pEffect ? static_cast<CHostedVst2*>(pEffect->user) : nullptr;
    switch (opcode) {
    case qvst2::kHostVersion:
        return qvst2::kVersion24;
    case qvst2::kHostAutomate:
        std::printf("host: automate %d %g\n", index, opt);
        return 1;
    case qvst2::kHostBeginEdit:
        std::printf("host: beginEdit %d\n", index);
        return 1;
    case qvst2::kHostEndEdit:
        std::printf("host: endEdit %d\n", index);
        return 1;
    case qvst2::kHostGetTime:
        return self ? reinterpret_cast<intptr_t>(&self->m_time) : 0;
    case qvst2::kHostGetSampleRate:
        return self ? static_cast<intptr_t>(self->m_rate) : 0;
    case qvst2::kHostGetBlockSize:
        return self ? self->m_block : 0;
    case qvst2::kHostIdle:
    case qvst2::kHostUpdateDisplay:
        return 1;
    default:
        return 0;
    }
}

void CHostedVst2::PrintInfo()
{
    const int32_t category = static_cast<int32_t>(Dispatch(qvst2::kEffGetPlugCategory));
    std::printf("effect: %s\nvendor: %s\nproduct: %s\nversion: %" PRIdPTR "\nunique id: %08X\ncategory: %s\n"
                "inputs: %d\noutputs: %d\n",
                Text(qvst2::kEffGetEffectName).c_str(), Text(qvst2::kEffGetVendorString).c_str(),
                Text(qvst2::kEffGetProductString).c_str(), Dispatch(qvst2::kEffGetVendorVersion),
                static_cast<uint32_t>(m_pEffect->uniqueId),
                category == qvst2::kCategorySynth ? "synth" : category == qvst2::kCategoryEffect ? "effect" : "other",
                m_pEffect->numInputs, m_pEffect->numOutputs);
    std::printf("parameters: %d\n", m_pEffect->numParams);
    for (int32_t i = 0; i < m_pEffect->numParams; ++i) {
        // The properties' label holds the whole name where the name's eight bytes cut it.
        qvst2::SParameterProperties properties{};
        const bool bProperties = Dispatch(qvst2::kEffGetParameterProperties, i, 0, &properties) != 0;
        const std::string whole(properties.label, strnlen(properties.label, sizeof properties.label));
        std::printf("  param %d: %s", i, bProperties && !whole.empty() ? whole.c_str() : Text(qvst2::kEffGetParamName, i).c_str());
        const std::string label = Text(qvst2::kEffGetParamLabel, i);
        if (!label.empty())
            std::printf(" [%s]", label.c_str());
        std::printf(" value %g", m_pEffect->getParameter(m_pEffect, i));
        if (bProperties && (properties.flags & qvst2::kParameterIsSwitch))
            std::printf(" switch");
        std::printf("\n");
    }
    std::printf("programs: %d\n", m_pEffect->numPrograms);
    for (int32_t k = 0; k < m_pEffect->numPrograms; ++k)
        std::printf("  program %d: %s\n", k, Text(qvst2::kEffGetProgramNameIndexed, k).c_str());
}

// The state is the plug-in's bank chunk.
bool CHostedVst2::GetState(std::vector<char>& bytes)
{
    void* pData = nullptr;
    const intptr_t size = (m_pEffect->flags & qvst2::kFlagProgramChunks) ? Dispatch(qvst2::kEffGetChunk, 0, 0, &pData) : 0;
    if (size <= 0 || !pData)
        return false;
    bytes.assign(static_cast<const char*>(pData), static_cast<const char*>(pData) + size);
    return true;
}

bool CHostedVst2::SetState(const std::vector<char>& bytes)
{
    std::vector<char> copy = bytes;
    return (m_pEffect->flags & qvst2::kFlagProgramChunks) && !copy.empty() &&
           Dispatch(qvst2::kEffSetChunk, 0, static_cast<intptr_t>(copy.size()), copy.data()) != 0;
}

std::string CHostedVst2::StartProcessing(bool bRealtime, int block, double rate, size_t maxNotes, SProcessLayout& layout)
{
    (void)bRealtime;
    if (!m_pEffect->processReplacing || !(m_pEffect->flags & qvst2::kFlagCanReplacing))
        return "the plug-in cannot process 32-bit samples";
    m_rate = rate;
    m_block = block;
    layout.inChannels.assign(m_pEffect->numInputs > 0 ? 1 : 0, m_pEffect->numInputs);
    layout.outChannels.assign(m_pEffect->numOutputs > 0 ? 1 : 0, m_pEffect->numOutputs);
    layout.bEvents = true;
    m_midi.assign(maxNotes, qvst2::SMidiEvent{});
    m_list.assign(2 + maxNotes, 0);
    m_time = {};
    m_time.sampleRate = rate;
    m_time.tempo = 120.0;
    m_time.timeSigNumerator = m_time.timeSigDenominator = 4;
    m_time.flags = qvst2::kTimeTransportPlaying | qvst2::kTimePpqPosValid | qvst2::kTimeTempoValid | qvst2::kTimeSigValid;
    Dispatch(qvst2::kEffSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    Dispatch(qvst2::kEffSetBlockSize, 0, block);
    Dispatch(qvst2::kEffMainsChanged, 0, 1);
    Dispatch(qvst2::kEffStartProcess);
    m_bRunning = true;
    return std::string();
}

bool CHostedVst2::ProcessBlock(long long start, int n, SBuses& inputs, SBuses& outputs,
                               const std::vector<SBlockNote>& notes, const std::vector<SParam>& changes)
{
    // The interface has no frame for a value: a change takes effect with the block it falls in.
    for (const SParam& p : changes)
        if (p.id < static_cast<uint32_t>(m_pEffect->numParams))
            m_pEffect->setParameter(m_pEffect, static_cast<int32_t>(p.id), static_cast<float>(p.value));
    const size_t nEvents = std::min(notes.size(), m_midi.size());
    if (nEvents > 0) {
        auto* pEvents = reinterpret_cast<qvst2::SEvents*>(m_list.data());
        pEvents->numEvents = static_cast<int32_t>(nEvents);
        pEvents->reserved = 0;
        for (size_t i = 0; i < nEvents; ++i) {
            const SBlockNote& note = notes[i];
            qvst2::SMidiEvent& e = m_midi[i];
            e = qvst2::SMidiEvent{};
            e.type = qvst2::kEventMidi;
            e.byteSize = sizeof e;
            e.deltaFrames = note.offset;
            e.midiData[0] = static_cast<char>(note.bOn ? 0x90 : 0x80);
            e.midiData[1] = static_cast<char>(note.pitch & 0x7F);
            e.midiData[2] = static_cast<char>(note.bOn ? std::clamp(static_cast<int>(std::lround(note.velocity * 127.0f)), 1, 127) : 0);
            m_list[2 + i] = reinterpret_cast<intptr_t>(&e);   // the list's pointers follow its head
        }
        Dispatch(qvst2::kEffProcessEvents, 0, 0, pEvents);
    }
    m_time.samplePos = static_cast<double>(start);
    m_time.ppqPos = static_cast<double>(start) / m_rate * m_time.tempo / 60.0;
    static float* s_none[1] = {nullptr};
    float** ppIn = inputs.pointers.empty() ? s_none : inputs.pointers[0].data();
    float** ppOut = outputs.pointers.empty() ? s_none : outputs.pointers[0].data();
    m_pEffect->processReplacing(m_pEffect, ppIn, ppOut, n);
    return true;
}

void CHostedVst2::StopProcessing()
{
    if (!m_bRunning)
        return;
    Dispatch(qvst2::kEffStopProcess);
    Dispatch(qvst2::kEffMainsChanged, 0, 0);
    m_bRunning = false;
}

bool CHostedVst2::EditorSize(int& width, int& height)
{
    qvst2::SRect* pRect = nullptr;
    if (!(m_pEffect->flags & qvst2::kFlagHasEditor) || !Dispatch(qvst2::kEffEditGetRect, 0, 0, &pRect) || !pRect) {
        std::fprintf(stderr, "quarnel-host: the plug-in has no editor\n");
        return false;
    }
    width = std::clamp(pRect->right - pRect->left, 1, 16384);
    height = std::clamp(pRect->bottom - pRect->top, 1, 16384);
    return true;
}

bool CHostedVst2::ShowEditor(CEditorWindow& window)
{
    int width = 0, height = 0;
    if (!EditorSize(width, height))
        return false;
    const unsigned long id = window.Open(width, height);
    if (!id)
        return false;
    if (!Dispatch(qvst2::kEffEditOpen, 0, 0, reinterpret_cast<void*>(id))) {
        std::fprintf(stderr, "quarnel-host: the editor did not open in the window\n");
        return false;
    }
    std::printf("host: editor window 0x%lx %d x %d\n", id, width, height);
    std::fflush(stdout);
    // Idle calls from this, the GUI thread, about 50 times a second, as hosts make them.
    const auto end = std::chrono::steady_clock::now() + window.GetTime();
    pollfd fd{window.GetConnection(), POLLIN, 0};
    while (!window.IsClosed() && std::chrono::steady_clock::now() < end) {
        poll(&fd, 1, 20);
        window.Pump();
        Dispatch(qvst2::kEffEditIdle);
    }
    if (!window.IsClosed())
        window.BeforeClose();
    Dispatch(qvst2::kEffEditClose);
    std::printf("host: editor window %s\n", window.IsClosed() ? "closed" : "shown for the time given");
    return true;
}

// The interface draws only into a window: the picture is read from one shown for a moment.
std::unique_ptr<Gdiplus::Bitmap> CHostedVst2::TakeEditorPicture(const EditorWindowMaker& makeWindow)
{
    std::unique_ptr<CEditorWindow> pWindow = makeWindow(std::chrono::milliseconds(300));
    if (!pWindow)
        return nullptr;
    struct CTaker : CEditorWindow {
        CEditorWindow& inner;
        std::unique_ptr<Gdiplus::Bitmap> picture;
        explicit CTaker(CEditorWindow& w) : inner(w) {}
        unsigned long Open(int width, int height) override { return inner.Open(width, height); }
        int GetConnection() const override { return inner.GetConnection(); }
        void Pump() override { inner.Pump(); }
        bool IsClosed() const override { return inner.IsClosed(); }
        std::chrono::milliseconds GetTime() const override { return inner.GetTime(); }
        void BeforeClose() override { picture = inner.TakePicture(); }
        std::unique_ptr<Gdiplus::Bitmap> TakePicture() override { return inner.TakePicture(); }
    } taker(*pWindow);
    if (!ShowEditor(taker))
        return nullptr;
    if (!taker.picture)
        std::fprintf(stderr, "quarnel-host: the editor's window could not be read\n");
    return std::move(taker.picture);
}

} // namespace

std::unique_ptr<CHostedPlugin> OpenVst2Plugin(void* pLib, double rate, int block, int& rc)
{
    auto pfnMain = reinterpret_cast<PFN_Vst2Main>(dlsym(pLib, "VSTPluginMain"));
    qvst2::SEffect* pEffect = pfnMain ? pfnMain(&CHostedVst2::HostCallback) : nullptr;
    if (!pEffect) {
        std::fprintf(stderr, "quarnel-host: the plug-in made no instance\n");
        rc = 3;
        return nullptr;
    }
    if (pEffect->magic != qvst2::kEffectMagic || !pEffect->dispatcher || !pEffect->getParameter || !pEffect->setParameter) {
        std::fprintf(stderr, "quarnel-host: the plug-in's effect structure is not a VST 2 one\n");
        rc = 2;
        return nullptr;
    }
    return std::make_unique<CHostedVst2>(pEffect, rate, block);
}
