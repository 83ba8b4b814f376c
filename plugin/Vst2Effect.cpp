#include "plugin/Vst2Effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <string>

#include "components/system/PresetManager.h"
#include "platform/vst3/Vst3Text.h"
#include "platform/win32/MessageSink.h"
#include "plugin/HostComponents.h"
#include "plugin/Vst3Plugin.h"

namespace {

// The host's buffer of capacity bytes, terminator included.
void CopyText(void* ptr, const char* pszText, size_t capacity)
{
    if (!ptr || capacity == 0)
        return;
    char* pTo = static_cast<char*>(ptr);
    const size_t n = std::min(std::strlen(pszText), capacity - 1);
    std::memcpy(pTo, pszText, n);
    pTo[n] = 0;
}

// The first four characters of the plug-in id, padded with spaces, as the preset files write it.
int32_t UniqueIdOf(const CString& id)
{
    char c[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && i < id.GetLength(); ++i)
        c[i] = id[i];
    return qvst2::FourCharacters(c[0], c[1], c[2], c[3]);
}

constexpr BYTE kVst2InstrumentType = 1;

intptr_t DispatchOf(qvst2::SEffect* pEffect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    CVst2Effect* p = CVst2Effect::Of(pEffect);
    return p ? p->Dispatch(opcode, index, value, ptr, opt) : 0;
}

void SetParameterOf(qvst2::SEffect* pEffect, int32_t index, float value)
{
    if (CVst2Effect* p = CVst2Effect::Of(pEffect))
        p->SetParameter(index, value);
}

float GetParameterOf(qvst2::SEffect* pEffect, int32_t index)
{
    const CVst2Effect* p = CVst2Effect::Of(pEffect);
    return p ? p->GetParameter(index) : 0.0f;
}

void ProcessReplacingOf(qvst2::SEffect* pEffect, float** inputs, float** outputs, int32_t frames)
{
    if (CVst2Effect* p = CVst2Effect::Of(pEffect))
        p->ProcessReplacing(inputs, outputs, frames);
}

// A note of the host's MIDI as the plug-in's note event; false for other messages.
bool NoteEventOf(const qvst2::SMidiEvent& m, qvst::Event& e)
{
    const BYTE status = static_cast<BYTE>(m.midiData[0]) & 0xF0;
    if (status != 0x80 && status != 0x90)
        return false;
    e = {};
    e.sampleOffset = m.deltaFrames;
    const auto channel = static_cast<qvst::int16>(m.midiData[0] & 0x0F);
    const auto pitch = static_cast<qvst::int16>(m.midiData[1] & 0x7F);
    const float velocity = static_cast<float>(m.midiData[2] & 0x7F) / 127.0f;
    if (status == 0x90 && velocity > 0.0f) {
        e.type = qvst::Event::kNoteOnEvent;
        e.noteOn = {channel, pitch, 0.0f, velocity, 0, -1};
    } else {
        e.type = qvst::Event::kNoteOffEvent;
        e.noteOff = {channel, pitch, status == 0x80 ? velocity : 0.0f, -1, 0.0f};
    }
    return true;
}

// A controller, channel pressure or pitch bend as the plug-in's MIDI parameter and its value;
// false for other messages.
bool MidiParameterOf(const qvst2::SMidiEvent& m, qvst::ParamID& id, double& value)
{
    const BYTE status = static_cast<BYTE>(m.midiData[0]) & 0xF0;
    const int channel = m.midiData[0] & 0x0F;
    const int a = m.midiData[1] & 0x7F, b = m.midiData[2] & 0x7F;
    if (status == 0xB0) {
        id = static_cast<qvst::ParamID>(channel * kMidiParamsPerChannel + a);
        value = b / 127.0;
    } else if (status == 0xD0) {
        id = static_cast<qvst::ParamID>(channel * kMidiParamsPerChannel + 128);
        value = a / 127.0;
    } else if (status == 0xE0) {
        id = static_cast<qvst::ParamID>(channel * kMidiParamsPerChannel + 129);
        value = (a | (b << 7)) / 16383.0;
    } else {
        return false;
    }
    return true;
}

} // namespace

// ---- the fixed lists ---------------------------------------------------------------------------

qvst::tresult CVst2Effect::CEventList::getEvent(qvst::int32 index, qvst::Event& e)
{
    if (index < 0 || index >= m_nEvents)
        return qvst::kInvalidArgument;
    e = m_events[static_cast<size_t>(index)];
    return qvst::kResultOk;
}

qvst::tresult CVst2Effect::CEventList::addEvent(qvst::Event& e)
{
    if (m_nEvents >= kMaxEvents)
        return qvst::kOutOfMemory;
    m_events[static_cast<size_t>(m_nEvents++)] = e;
    return qvst::kResultOk;
}

qvst::tresult CVst2Effect::CPointQueue::getPoint(qvst::int32 index, qvst::int32& sampleOffset, qvst::ParamValue& value)
{
    if (index != 0)
        return qvst::kInvalidArgument;
    sampleOffset = 0;
    value = m_value;
    return qvst::kResultOk;
}

qvst::tresult CVst2Effect::CPointQueue::addPoint(qvst::int32 sampleOffset, qvst::ParamValue value, qvst::int32& index)
{
    (void)sampleOffset;
    m_value = value;
    index = 0;
    return qvst::kResultOk;
}

qvst::IParamValueQueue* CVst2Effect::CChanges::getParameterData(qvst::int32 index)
{
    return index >= 0 && index < m_nQueues ? &m_queues[static_cast<size_t>(index)] : nullptr;
}

qvst::IParamValueQueue* CVst2Effect::CChanges::addParameterData(const qvst::ParamID& id, qvst::int32& index)
{
    for (int i = 0; i < m_nQueues; ++i)
        if (m_queues[static_cast<size_t>(i)].m_id == id) {
            index = i;
            return &m_queues[static_cast<size_t>(i)];
        }
    if (static_cast<size_t>(m_nQueues) >= m_queues.size())
        return nullptr;
    index = m_nQueues++;
    m_queues[static_cast<size_t>(index)].m_id = id;
    return &m_queues[static_cast<size_t>(index)];
}

bool CVst2Effect::CChanges::Set(qvst::ParamID id, qvst::ParamValue value)
{
    qvst::int32 index = 0, point = 0;
    qvst::IParamValueQueue* pQueue = addParameterData(id, index);
    return pQueue && pQueue->addPoint(0, value, point) == qvst::kResultOk;
}

// ---- the effect --------------------------------------------------------------------------------

CVst2Effect* CVst2Effect::Create(qvst2::HostCallback pHost, const std::vector<BYTE>& schematic)
{
    CVst3Plugin* pPlugin = nullptr;
    try {
        pPlugin = new CVst3Plugin(schematic);
    } catch (const std::exception& e) {
        AfxMessageBox(e.what(), MB_ICONERROR);
        return nullptr;
    }
    return new CVst2Effect(pHost, pPlugin);
}

CVst2Effect::CVst2Effect(qvst2::HostCallback pHost, CVst3Plugin* pPlugin)
    : m_pHost(pHost), m_pPlugin(pPlugin),
      // Every preset parameter, the program change and the controllers of a block.
      m_changes(static_cast<size_t>(PresetParameterCount()) + 1 + kMaxMidiChanges)
{
    const CPluginHeader& header = m_pPlugin->GetHeader();
    const int nParams = PresetParameterCount();
    m_pPending = std::make_unique<std::atomic<float>[]>(static_cast<size_t>(nParams));
    for (int i = 0; i < nParams; ++i)
        m_pPending[static_cast<size_t>(i)].store(std::numeric_limits<float>::quiet_NaN());
    CInstPresetManager* pManager = m_pPlugin->GetPresetManager();

    m_effect.magic = qvst2::kEffectMagic;
    m_effect.dispatcher = &DispatchOf;
    // Hosts of 2.4 call processReplacing; an older one calling the retired accumulating form gets
    // the replacing result.
    m_effect.process = &ProcessReplacingOf;
    m_effect.setParameter = &SetParameterOf;
    m_effect.getParameter = &GetParameterOf;
    m_effect.numPrograms = pManager ? std::max(pManager->GetProgramCount(), 0) : 0;
    m_effect.numParams = nParams;
    qvst::BusInfo bus{};
    m_effect.numInputs = m_pPlugin->getBusInfo(qvst::kAudio, qvst::kInput, 0, bus) == qvst::kResultOk ? bus.channelCount : 0;
    m_effect.numOutputs =
        m_pPlugin->getBusInfo(qvst::kAudio, qvst::kOutput, 0, bus) == qvst::kResultOk ? bus.channelCount : 0;
    m_effect.flags = qvst2::kFlagCanReplacing | (pManager ? qvst2::kFlagProgramChunks : 0) |
                     (m_pPlugin->GetWindow() ? qvst2::kFlagHasEditor : 0) |
                     (header.m_info.m_exportType == kVst2InstrumentType ? qvst2::kFlagIsSynth : 0);
    m_effect.initialDelay = static_cast<int32_t>(m_pPlugin->getLatencySamples());
    m_effect.ioRatio = 1.0f;
    m_effect.object = this;
    m_effect.uniqueId = UniqueIdOf(header.m_info.m_pluginId);
    m_effect.version = header.m_nPluginVersion;
    m_effect.processReplacing = &ProcessReplacingOf;

    m_pPlugin->setComponentHandler(this);
    SetUpProcessing();
}

CVst2Effect::~CVst2Effect()
{
    CloseEditor();
    m_pPlugin->setComponentHandler(nullptr);
    m_pPlugin->release();
}

intptr_t CVst2Effect::CallHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) const
{
    return m_pHost ? m_pHost(const_cast<qvst2::SEffect*>(&m_effect), opcode, index, value, ptr, opt) : 0;
}

int CVst2Effect::PresetParameterCount() const
{
    return std::max(m_pPlugin->getParameterCount() - kMidiParamCount - 1, 0);
}

void CVst2Effect::SetUpProcessing()
{
    qvst::ProcessSetup setup{qvst::kRealtime, qvst::kSample32, m_maxBlock, m_sampleRate};
    m_pPlugin->setupProcessing(setup);
}

intptr_t CVst2Effect::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    CInstPresetManager* pManager = m_pPlugin->GetPresetManager();
    const CPluginHeader& header = m_pPlugin->GetHeader();
    const bool bParam = index >= 0 && index < m_effect.numParams;
    switch (opcode) {
    case qvst2::kEffOpen:
        return 0;
    case qvst2::kEffClose:
        delete this;
        return 1;
    case qvst2::kEffSetProgram:
        SetProgram(static_cast<int>(value));
        return 1;
    case qvst2::kEffGetProgram:
        return GetProgram();
    case qvst2::kEffSetProgramName: {
        if (!pManager || !ptr)
            return 0;
        const char* pszName = static_cast<const char*>(ptr);
        pManager->SetProgramName(GetProgram(),
                                 std::string(pszName, strnlen(pszName, qvst2::kMaxProgramNameLength - 1)).c_str());
        return 1;
    }
    case qvst2::kEffGetProgramName:
        CopyText(ptr, pManager ? pManager->GetProgramName(GetProgram()).GetString() : "", qvst2::kMaxProgramNameLength);
        return 1;
    case qvst2::kEffGetProgramNameIndexed:
        if (!pManager || index < 0 || index >= pManager->GetProgramCount())
            return 0;
        CopyText(ptr, pManager->GetProgramName(index).GetString(), qvst2::kMaxProgramNameLength);
        return 1;
    case qvst2::kEffGetParamLabel:
    case qvst2::kEffGetParamName:
        CopyText(ptr,
                 bParam ? (opcode == qvst2::kEffGetParamName ? pManager->GetParameterTitle(index)
                                                             : pManager->GetParameterUnits(index))
                              .GetString()
                        : "",
                 qvst2::kMaxParamTextLength);
        return bParam ? 1 : 0;
    case qvst2::kEffGetParamDisplay: {
        qvst::String128 text{};
        if (bParam)
            m_pPlugin->getParamStringByValue(kPresetParamBase + static_cast<qvst::ParamID>(index), GetParameter(index),
                                             text);
        CopyText(ptr, Utf16ToAnsi(qvst::StringView(text)).c_str(), qvst2::kMaxParamTextLength);
        return bParam ? 1 : 0;
    }
    case qvst2::kEffString2Parameter: {
        if (!bParam)
            return 0;
        if (!ptr)
            return 1;
        qvst::String128 text{};
        qvst::CopyUtf16(text, 128, AnsiToUtf16(static_cast<const char*>(ptr)));
        qvst::ParamValue v = 0;
        if (m_pPlugin->getParamValueByString(kPresetParamBase + static_cast<qvst::ParamID>(index), text, v) !=
            qvst::kResultOk)
            return 0;
        SetParameter(index, static_cast<float>(v));
        return 1;
    }
    case qvst2::kEffGetParameterProperties: {
        qvst::ParameterInfo info{};
        if (!bParam || !ptr ||
            m_pPlugin->getParameterInfo(kMidiParamCount + 1 + index, info) != qvst::kResultOk)
            return 0;
        auto& properties = *static_cast<qvst2::SParameterProperties*>(ptr);
        properties = {};
        CopyText(properties.label, Utf16ToAnsi(qvst::StringView(info.title)).c_str(), sizeof properties.label);
        CopyText(properties.shortLabel, Utf16ToAnsi(qvst::StringView(info.shortTitle)).c_str(),
                 sizeof properties.shortLabel);
        properties.flags = info.stepCount == 1 ? qvst2::kParameterIsSwitch : qvst2::kParameterCanRamp;
        return 1;
    }
    case qvst2::kEffCanBeAutomated:
        return bParam ? 1 : 0;
    case qvst2::kEffSetSampleRate:
        if (!(opt > 0.0f))
            return 0;
        m_sampleRate = opt;
        SetUpProcessing();
        return 1;
    case qvst2::kEffSetBlockSize:
        if (value <= 0 || value > (1 << 20))
            return 0;
        m_maxBlock = static_cast<int32_t>(value);
        SetUpProcessing();
        return 1;
    case qvst2::kEffMainsChanged:
        if (value) {
            SetUpProcessing();
            m_pPlugin->setActive(true);
            m_pPlugin->setProcessing(true);
        } else {
            m_pPlugin->setProcessing(false);
            m_pPlugin->setActive(false);
        }
        m_bResumed = value != 0;
        if (!value)
            ApplyNow();
        return 1;
    case qvst2::kEffEditGetRect: {
        if (!ptr || !(m_effect.flags & qvst2::kFlagHasEditor))
            return 0;
        qvst::ViewRect r{};
        qvst::IPlugView* pView = m_pView ? m_pView : m_pPlugin->createView(qvst::kEditor);
        if (pView)
            pView->getSize(&r);
        if (pView && pView != m_pView)
            pView->release();
        const auto clamp16 = [](int32_t v) { return static_cast<int16_t>(std::clamp(v, 0, 32767)); };
        m_rect = {clamp16(r.top), clamp16(r.left), clamp16(r.bottom), clamp16(r.right)};
        *static_cast<qvst2::SRect**>(ptr) = &m_rect;
        return 1;
    }
    case qvst2::kEffEditOpen:
        return OpenEditor(ptr);
    case qvst2::kEffEditClose:
        CloseEditor();
        return 1;
    case qvst2::kEffEditIdle:
        if (m_pView)
            m_frame.RunDue();
        return 1;
    case qvst2::kEffGetChunk:
        return GetChunk(index != 0, ptr);
    case qvst2::kEffSetChunk:
        return SetChunk(index != 0, value, ptr);
    case qvst2::kEffProcessEvents:
        ProcessEvents(static_cast<const qvst2::SEvents*>(ptr));
        return 1;
    case qvst2::kEffGetPlugCategory:
        return m_effect.flags & qvst2::kFlagIsSynth ? qvst2::kCategorySynth : qvst2::kCategoryEffect;
    case qvst2::kEffGetEffectName:
        CopyText(ptr, header.m_info.m_name.GetString(), qvst2::kMaxEffectNameLength);
        return 1;
    case qvst2::kEffGetProductString:
        CopyText(ptr, header.m_info.m_name.GetString(), qvst2::kMaxProductTextLength);
        return 1;
    case qvst2::kEffGetVendorString:
        CopyText(ptr, header.m_info.m_vendor.GetString(), qvst2::kMaxVendorTextLength);
        return 1;
    case qvst2::kEffGetVendorVersion:
        return header.m_nPluginVersion;
    case qvst2::kEffCanDo: {
        if (!ptr)
            return 0;
        const std::string what = static_cast<const char*>(ptr);
        if (what == "receiveVstEvents" || what == "receiveVstMidiEvent" || what == "receiveVstTimeInfo")
            return 1;
        return what == "sendVstEvents" || what == "sendVstMidiEvent" || what == "offline" ? -1 : 0;
    }
    case qvst2::kEffGetVstVersion:
        return qvst2::kVersion24;
    case qvst2::kEffGetTailSize:
        return 0;
    case qvst2::kEffGetNumMidiInputChannels:
        return 16;
    case qvst2::kEffGetNumMidiOutputChannels:
        return 0;
    case qvst2::kEffSetProcessPrecision:
        return value == 0 ? 1 : 0;   // 32-bit samples only
    default:
        return 0;
    }
}

// ---- parameters and programs -------------------------------------------------------------------

void CVst2Effect::SetParameter(int32_t index, float value)
{
    if (index < 0 || index >= m_effect.numParams || !std::isfinite(value))
        return;
    const float v = std::clamp(value, 0.0f, 1.0f);
    m_pPlugin->setParamNormalized(kPresetParamBase + static_cast<qvst::ParamID>(index), v);
    m_pPending[static_cast<size_t>(index)].store(v);
    if (!m_bResumed)
        ApplyNow();
}

float CVst2Effect::GetParameter(int32_t index) const
{
    if (index < 0 || index >= m_effect.numParams)
        return 0.0f;
    const float pending = m_pPending[static_cast<size_t>(index)].load();
    return std::isnan(pending)
               ? static_cast<float>(m_pPlugin->getParamNormalized(kPresetParamBase + static_cast<qvst::ParamID>(index)))
               : pending;
}

void CVst2Effect::SetProgram(int program)
{
    CInstPresetManager* pManager = m_pPlugin->GetPresetManager();
    if (!pManager || program < 0 || program >= pManager->GetProgramCount())
        return;
    m_pendingProgram.store(program);
    if (!m_bResumed)
        ApplyNow();
}

int CVst2Effect::GetProgram() const
{
    const int pending = m_pendingProgram.load();
    if (pending >= 0)
        return pending;
    CInstPresetManager* pManager = m_pPlugin->GetPresetManager();
    return pManager ? std::max(pManager->GetCurrentProgram(), 0) : 0;
}

void CVst2Effect::TakePending()
{
    const int program = m_pendingProgram.exchange(-1);
    CInstPresetManager* pManager = m_pPlugin->GetPresetManager();
    if (program >= 0 && pManager) {
        const int count = pManager->GetProgramCount();
        m_changes.Set(kProgramChangeParamId, count > 1 ? static_cast<double>(program) / (count - 1) : 0.0);
    }
    for (int i = 0; i < m_effect.numParams; ++i) {
        const float v = m_pPending[static_cast<size_t>(i)].exchange(std::numeric_limits<float>::quiet_NaN());
        if (!std::isnan(v))
            m_changes.Set(kPresetParamBase + static_cast<qvst::ParamID>(i), v);
    }
}

void CVst2Effect::ApplyNow()
{
    TakePending();
    if (m_changes.m_nQueues == 0)
        return;
    qvst::ProcessData data{};
    data.processMode = qvst::kRealtime;
    data.symbolicSampleSize = qvst::kSample32;
    data.inputParameterChanges = &m_changes;
    m_pPlugin->process(data);
    m_changes.m_nQueues = 0;
}

// ---- state -------------------------------------------------------------------------------------

intptr_t CVst2Effect::GetChunk(bool bProgram, void* ptr)
{
    // The bank is the state of every program, a program the current one's; both stay in the
    // manager's buffer until the next request.
    CInstPresetManager* pManager = m_pPlugin->GetPresetManager();
    if (!ptr || !pManager || pManager->GetProgramCount() < 1)
        return 0;
    const BYTE* pBytes = nullptr;
    const int length = pManager->WriteState(pBytes, bProgram);
    if (length <= 0 || !pBytes)
        return 0;
    *static_cast<const void**>(ptr) = pBytes;
    return length;
}

intptr_t CVst2Effect::SetChunk(bool bProgram, intptr_t size, const void* ptr)
{
    CInstPresetManager* pManager = m_pPlugin->GetPresetManager();
    if (!ptr || size <= 0 || size > static_cast<intptr_t>(kMaxStateBytes) || !pManager ||
        pManager->GetProgramCount() < 1)
        return 0;
    if (!pManager->ReadState(static_cast<const BYTE*>(ptr), static_cast<int>(size), bProgram))
        return 0;
    m_pPlugin->UpdateParameters();
    return 1;
}

// ---- the editor --------------------------------------------------------------------------------

intptr_t CVst2Effect::OpenEditor(void* pParent)
{
    // A second open leaves the editor where it is.
    if (!pParent || !(m_effect.flags & qvst2::kFlagHasEditor) || m_pView)
        return 0;
    m_pView = m_pPlugin->createView(qvst::kEditor);
    if (!m_pView)
        return 0;
    m_pView->setFrame(&m_frame);
    if (m_pView->attached(pParent, qvst::kPlatformTypeX11EmbedWindowID) != qvst::kResultOk) {
        CloseEditor();
        return 0;
    }
    return 1;
}

void CVst2Effect::CloseEditor()
{
    if (qvst::IPlugView* pView = m_pView) {
        m_pView = nullptr;
        pView->removed();
        pView->setFrame(nullptr);
        pView->release();
    }
}

// ---- the host-bound calls ----------------------------------------------------------------------

qvst::tresult CVst2Effect::beginEdit(qvst::ParamID id)
{
    if (id < kPresetParamBase)
        return qvst::kInvalidArgument;
    CallHost(qvst2::kHostBeginEdit, static_cast<int32_t>(id - kPresetParamBase), 0, nullptr, 0.0f);
    return qvst::kResultOk;
}

qvst::tresult CVst2Effect::performEdit(qvst::ParamID id, qvst::ParamValue valueNormalized)
{
    if (id < kPresetParamBase)
        return qvst::kInvalidArgument;
    m_pPlugin->setParamNormalized(id, valueNormalized);
    CallHost(qvst2::kHostAutomate, static_cast<int32_t>(id - kPresetParamBase), 0, nullptr,
             static_cast<float>(valueNormalized));
    return qvst::kResultOk;
}

qvst::tresult CVst2Effect::endEdit(qvst::ParamID id)
{
    if (id < kPresetParamBase)
        return qvst::kInvalidArgument;
    CallHost(qvst2::kHostEndEdit, static_cast<int32_t>(id - kPresetParamBase), 0, nullptr, 0.0f);
    return qvst::kResultOk;
}

qvst::tresult CVst2Effect::restartComponent(qvst::int32 flags)
{
    if (flags & kParamValuesChanged)
        CallHost(qvst2::kHostUpdateDisplay, 0, 0, nullptr, 0.0f);
    return qvst::kResultOk;
}

// ---- processing --------------------------------------------------------------------------------

void CVst2Effect::ProcessEvents(const qvst2::SEvents* pEvents)
{
    if (!pEvents)
        return;
    for (int32_t i = 0; i < pEvents->numEvents; ++i) {
        const qvst2::SEvent* pEvent = pEvents->events[i];
        if (!pEvent || pEvent->type != qvst2::kEventMidi)
            continue;
        const auto& midi = *reinterpret_cast<const qvst2::SMidiEvent*>(pEvent);
        qvst::Event e{};
        qvst::ParamID id = 0;
        double v = 0;
        if (NoteEventOf(midi, e))
            m_notes.addEvent(e);
        else if (MidiParameterOf(midi, id, v))
            m_changes.Set(id, v);
    }
}

void CVst2Effect::FillContext(qvst::ProcessContext& context)
{
    context = {};
    context.sampleRate = m_sampleRate;
    context.projectTimeSamples = -1;
    const int32_t wanted = qvst2::kTimePpqPosValid | qvst2::kTimeTempoValid | qvst2::kTimeBarsValid | qvst2::kTimeSigValid;
    const auto* pTime = reinterpret_cast<const qvst2::STimeInfo*>(CallHost(qvst2::kHostGetTime, 0, wanted, nullptr, 0.0f));
    if (!pTime)
        return;
    context.projectTimeSamples = static_cast<qvst::TSamples>(pTime->samplePos);
    if (pTime->flags & qvst2::kTimeTransportPlaying)
        context.state |= qvst::ProcessContext::kPlaying;
    if (pTime->flags & qvst2::kTimeTempoValid) {
        context.state |= qvst::ProcessContext::kTempoValid;
        context.tempo = pTime->tempo;
    }
    if (pTime->flags & qvst2::kTimePpqPosValid) {
        context.state |= qvst::ProcessContext::kProjectTimeMusicValid;
        context.projectTimeMusic = pTime->ppqPos;
    }
    if (pTime->flags & qvst2::kTimeBarsValid) {
        context.state |= qvst::ProcessContext::kBarPositionValid;
        context.barPositionMusic = pTime->barStartPos;
    }
    if (pTime->flags & qvst2::kTimeSigValid) {
        context.state |= qvst::ProcessContext::kTimeSigValid;
        context.timeSigNumerator = pTime->timeSigNumerator;
        context.timeSigDenominator = pTime->timeSigDenominator;
    }
}

void CVst2Effect::ProcessPiece(float** inputs, float** outputs, int32_t from, int32_t frames)
{
    float* ins[kMaxHostChannels] = {};
    float* outs[kMaxHostChannels] = {};
    const int nIn = std::clamp(m_effect.numInputs, 0, kMaxHostChannels);
    const int nOut = std::clamp(m_effect.numOutputs, 0, kMaxHostChannels);
    for (int c = 0; c < nIn; ++c)
        ins[c] = inputs && inputs[c] ? inputs[c] + from : nullptr;
    for (int c = 0; c < nOut; ++c)
        outs[c] = outputs && outputs[c] ? outputs[c] + from : nullptr;
    qvst::AudioBusBuffers in{}, out{};
    in.numChannels = nIn;
    in.channelBuffers32 = ins;
    out.numChannels = nOut;
    out.channelBuffers32 = outs;

    // The notes of this piece, moved to its start; the first piece takes those before the block.
    m_pieceNotes.m_nEvents = 0;
    for (int i = 0; i < m_notes.m_nEvents; ++i) {
        qvst::Event e = m_notes.m_events[static_cast<size_t>(i)];
        if ((e.sampleOffset >= from || from == 0) && e.sampleOffset < from + frames) {
            e.sampleOffset = std::max(e.sampleOffset - from, 0);
            m_pieceNotes.addEvent(e);
        }
    }
    qvst::ProcessContext context{};
    FillContext(context);
    if (context.projectTimeSamples >= 0)
        context.projectTimeSamples += from;

    qvst::ProcessData data{};
    data.processMode = qvst::kRealtime;
    data.symbolicSampleSize = qvst::kSample32;
    data.numSamples = frames;
    data.numInputs = nIn > 0 ? 1 : 0;
    data.numOutputs = nOut > 0 ? 1 : 0;
    data.inputs = nIn > 0 ? &in : nullptr;
    data.outputs = nOut > 0 ? &out : nullptr;
    data.inputParameterChanges = from == 0 ? &m_changes : &m_noChanges;
    data.inputEvents = &m_pieceNotes;
    data.processContext = &context;
    m_pPlugin->process(data);
}

void CVst2Effect::ProcessReplacing(float** inputs, float** outputs, int32_t frames)
{
    // Waiting values join the controller changes of the events.
    TakePending();
    // The plug-in takes blocks up to the size set; a longer one goes in pieces.
    const int32_t piece = std::max(m_maxBlock, 1);
    for (int32_t from = 0; from < frames; from += piece)
        ProcessPiece(inputs, outputs, from, std::min(piece, frames - from));
    m_notes.m_nEvents = 0;
    m_changes.m_nQueues = 0;
}
