#include "plugin/Vst3Plugin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "components/gui/ColorComponents.h"
#include "components/system/PresetBase.h"
#include "components/system/PresetManager.h"
#include "core/Connector.h"
#include "core/InstCustom.h"
#include "core/ItemPath.h"
#include "core/ModuleGui.h"
#include "engine/AudioOutput.h"
#include "engine/EngineMutex.h"
#include "engine/MidiMessage.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/mfc/File.h"
#include "platform/win32/MessageSink.h"
#include "plugin/BitmapStore.h"
#include "plugin/FontStore.h"
#include "plugin/HostComponents.h"
#include "plugin/PluginArchive.h"
#include "plugin/Vst3HostOutput.h"
#include "plugin/ZipContainer.h"

namespace {

void NoteBytes(const qvst::SEvent& e, BYTE (&bytes)[3])
{
    const bool bOn = e.type == qvst::SEvent::kNoteOn && e.velocity > 0.0f;
    const int velocity = std::clamp(static_cast<int>(std::lround(e.velocity * 127.0f)), 0, 127);
    bytes[0] = static_cast<BYTE>((bOn ? 0x90 : 0x80) | (e.channel & 0x0F));
    bytes[1] = static_cast<BYTE>(e.pitch & 0x7F);
    bytes[2] = static_cast<BYTE>(bOn ? std::max(velocity, 1) : velocity);
}

constexpr WORD kTypeIdPresetManager = 190;

// A stored path that leads to a component of another kind is reported; one that leads nowhere is not.
CInst* ResolveStoredItem(CInstCustom* pRoot, const std::vector<int>& path, WORD typeId, const char* pszMissing)
{
    // An empty stored path names no component.
    CInst* pInst = nullptr;
    if (path.empty() || !ResolveItemPath(pInst, pRoot, path, false))
        return nullptr;
    if (pInst && pInst->GetTypeId() != typeId) {
        AfxMessageBox(pszMissing);
        return nullptr;
    }
    return pInst;
}

} // namespace

bool MakeMidiParamMessage(qvst::ParamId id, double value, BYTE (&bytes)[3], int& nBytes)
{
    if (id >= static_cast<qvst::ParamId>(kMidiParamCount))
        return false;
    const int channel = static_cast<int>(id) / kMidiParamsPerChannel;
    const int kind = static_cast<int>(id) % kMidiParamsPerChannel;
    const double v = std::clamp(value, 0.0, 1.0);
    if (kind < 128) {
        bytes[0] = static_cast<BYTE>(0xB0 | channel);
        bytes[1] = static_cast<BYTE>(kind);
        bytes[2] = static_cast<BYTE>(std::lround(v * 127.0));
        nBytes = 3;
    } else if (kind == 128) {
        bytes[0] = static_cast<BYTE>(0xD0 | channel);
        bytes[1] = static_cast<BYTE>(std::lround(v * 127.0));
        nBytes = 2;
    } else {
        const int bend = static_cast<int>(std::lround(v * 16383.0));
        bytes[0] = static_cast<BYTE>(0xE0 | channel);
        bytes[1] = static_cast<BYTE>(bend & 0x7F);
        bytes[2] = static_cast<BYTE>(bend >> 7);
        nBytes = 3;
    }
    return true;
}

// ---- the editor view ---------------------------------------------------------------------------

qvst::tresult CVst3Editor::attached(void* parent)
{
    (void)parent;
    m_bAttached = true;
    m_pPlugin->GetSynth()->m_editorShown = 1;
    return qvst::kResultOk;
}

qvst::tresult CVst3Editor::removed()
{
    if (!m_bAttached)
        return qvst::kResultFalse;
    m_bAttached = false;
    m_pPlugin->GetSynth()->m_editorShown = 0;
    return qvst::kResultOk;
}

qvst::tresult CVst3Editor::getSize(qvst::SViewRect* pSize)
{
    if (!pSize)
        return qvst::kInvalidArgument;
    const CPluginHeader& header = m_pPlugin->GetHeader();
    // The header holds the panel already multiplied by the zoom.
    *pSize = {0, 0, static_cast<int32_t>(header.m_panelWidth), static_cast<int32_t>(header.m_panelHeight)};
    return qvst::kResultOk;
}

qvst::tresult CVst3Editor::onSize(const qvst::SViewRect* pSize)
{
    return pSize ? qvst::kResultOk : qvst::kInvalidArgument;
}

qvst::tresult CVst3Editor::canResize()
{
    return m_pPlugin->GetHeader().m_bEditorResizing ? qvst::kResultOk : qvst::kResultFalse;
}

qvst::tresult CVst3Editor::renderOffscreen(uint32_t* pPixels, int32_t width, int32_t height)
{
    // Bounded so that a host's wrong size cannot ask for an enormous picture.
    constexpr int32_t kMaxEdge = 16384;
    if (!pPixels || width <= 0 || height <= 0 || width > kMaxEdge || height > kMaxEdge)
        return qvst::kInvalidArgument;
    CSynth* pSynth = m_pPlugin->GetSynth();
    Gdiplus::Bitmap picture(width, height, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics graphics(&picture);
        graphics.Clear(Gdiplus::Color(pSynth->m_backgroundColour));
        CEngineLock lock(g_engineMutex);
        std::lock_guard<std::recursive_mutex> view(pSynth->m_viewMutex);
        CInstCustom* pRoot = m_pPlugin->GetRoot();
        if (CInstModuleGui* pGui = pRoot ? pRoot->GetCurrentGui() : nullptr)
            pGui->DrawPanel(Gdiplus::PointF(0, 0), &graphics, m_pPlugin->GetHeader().m_zoom, nullptr, 0);
    }
    const BYTE* pRow = picture.GetPixelData();
    for (int32_t y = 0; y < height; ++y, pRow += picture.GetStride())
        std::memcpy(pPixels + static_cast<size_t>(y) * static_cast<size_t>(width), pRow,
                    static_cast<size_t>(width) * sizeof(uint32_t));
    return qvst::kResultOk;
}

// ---- the plug-in -------------------------------------------------------------------------------

CVst3Plugin::CVst3Plugin(const std::vector<BYTE>& schematic)
    : m_pFonts(std::make_unique<CFontStore>()), m_pBitmaps(std::make_unique<CBitmapStore>()),
      m_pSynth(std::make_unique<CSynth>())
{
    CSynth& synth = *m_pSynth;
    synth.m_pVstPlugin = this;
    synth.m_pFontStore = m_pFonts.get();
    synth.m_pBitmapStore = m_pBitmaps.get();
    synth.m_viewNotice = 0;
    if (!synth.m_pTopModule) {
        synth.m_pTopModule = new CInstCustom(0, nullptr, nullptr, &synth);
        synth.m_pShownModule = synth.m_pTopModule;
    }
    CMemFile file(const_cast<BYTE*>(schematic.data()), static_cast<UINT>(schematic.size()));
    CZippedArchive zip(&file, CArchive::load);
    CPluginArchiveContents contents;
    synth.m_loading = 1;
    synth.m_reading = 1;
    synth.m_compiledForm = 1;
    synth.m_export = 1;
    try {
        ReadPluginArchive(zip.GetArchive(), *m_pFonts, *m_pBitmaps, synth.m_pTopModule, contents);
    } catch (...) {
        synth.m_reading = synth.m_compiledForm = synth.m_export = 0;
        throw;
    }
    synth.m_reading = synth.m_compiledForm = synth.m_export = 0;
    m_header = contents.m_header;
    m_pRoot = dynamic_cast<CInstCustom*>(contents.m_pRoot.get());
    CInst* pRoot = contents.m_pRoot.release();
    pRoot->SetContentsIndex(static_cast<short>(synth.m_pTopModule->GetContents().size()));
    synth.m_pTopModule->GetContents().push_back(pRoot);
    if (m_pRoot) {
        synth.m_pRootModule = m_pRoot;
        m_pPresetManager = dynamic_cast<CInstPresetManager*>(ResolveStoredItem(
            m_pRoot, contents.m_presetManagerPath, kTypeIdPresetManager, "Could not find preset manager"));
        m_pDelayCompensation = dynamic_cast<CInstVSTDelayCompensation*>(ResolveStoredItem(
            m_pRoot, contents.m_delayCompensationPath, kTypeIdVstDelayCompensation, "Could not find delay compensation"));
    }
    synth.m_pTopModule->SetZoom(m_header.m_zoom);
    // The front panel's background in a runtime: the schematic's first background-colour component.
    synth.m_backgroundColour = FindBackgroundColour(m_pRoot, 0xFFFFFFFF);
    // The start-up's seam links what this makes to the root module.
    synth.WireHostComponents();
    CInst* pHostOut = nullptr;
    CInstStreamVstInput* pHostIn = nullptr;
    for (CInst* p : synth.m_pTopModule->GetContents()) {
        if (p->GetTypeId() == kTypeIdStreamVstOutput)
            pHostOut = p;
        else if (auto* pIn = dynamic_cast<CInstStreamVstInput*>(p))
            pHostIn = pIn;
    }
    synth.InitComponents();
    synth.GetSoundList().clear();
    synth.CompileSound();
    // In a plug-in the host's output is the active one.
    if (pHostOut) {
        m_pHostOutput = std::make_unique<CVst3HostOutput>(&synth, pHostOut, pHostIn);
        synth.SetActiveAudioOutput(m_pHostOutput.get());
        m_pHostOutput->Rebuild(synth.NewPassId());
    }
    synth.NotifyAfterLoad();
    if (m_pPresetManager)
        m_pPresetManager->BuildParameterTable();
    DescribePresetParameters();
}

void CVst3Plugin::DescribePresetParameters()
{
    const int n = m_pPresetManager ? std::max(m_pPresetManager->GetParameterCount(), 0) : 0;
    m_presetParams.assign(static_cast<size_t>(n), qvst::SParameterInfo{});
    m_pPublished = std::make_unique<std::atomic<double>[]>(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        qvst::SParameterInfo& info = m_presetParams[i];
        info.id = kPresetParamBase + static_cast<qvst::ParamId>(i);
        std::snprintf(info.title, sizeof info.title, "%s", m_pPresetManager->GetParameterTitle(i).GetString());
        std::snprintf(info.units, sizeof info.units, "%s", m_pPresetManager->GetParameterUnits(i).GetString());
        const int kind = m_pPresetManager->GetParameterKind(i);
        info.stepCount = kind == kPresetKindBool || kind == kPresetKindBypass ? 1 : 0;
        info.defaultNormalizedValue = m_pPresetManager->GetParameterValue(i);
        info.flags = qvst::SParameterInfo::kCanAutomate;
        if (kind == kPresetKindBypass)
            info.flags |= qvst::SParameterInfo::kIsBypass;
        m_pPublished[i].store(info.defaultNormalizedValue);
    }
    m_pPublished[n].store(m_pPresetManager ? ProgramToNormalized(m_pPresetManager->GetCurrentProgram()) : 0.0);
}

double CVst3Plugin::ProgramToNormalized(int program) const
{
    const int count = m_pPresetManager ? m_pPresetManager->GetProgramCount() : 0;
    if (count < 2 || program <= 0)
        return 0.0;
    return std::min(1.0, static_cast<double>(program) / (count - 1));
}

CVst3Plugin::~CVst3Plugin()
{
    std::lock_guard<std::recursive_mutex> lock(g_engineMutex);
    m_pHostOutput.reset();
    m_pSynth.reset();
}

qvst::tresult CVst3Plugin::initialize(qvst::IComponentHandler* pHandler)
{
    m_pHandler = pHandler;
    return qvst::kResultOk;
}

qvst::tresult CVst3Plugin::terminate()
{
    m_pHandler = nullptr;
    return qvst::kResultOk;
}

int32_t CVst3Plugin::getBusCount(bool bInput)
{
    return GetHostBusChannelCount(m_pSynth.get(), bInput) > 0 ? 1 : 0;
}

qvst::tresult CVst3Plugin::getBusInfo(bool bInput, int32_t index, qvst::SBusInfo& info)
{
    if (index != 0 || getBusCount(bInput) == 0)
        return qvst::kInvalidArgument;
    info = {};
    info.channelCount = GetHostBusChannelCount(m_pSynth.get(), bInput);
    std::snprintf(info.name, sizeof info.name, "%s", bInput ? "Input" : "Output");
    return qvst::kResultOk;
}

qvst::tresult CVst3Plugin::setupProcessing(const qvst::SProcessSetup& setup)
{
    if (setup.sampleRate <= 0)
        return qvst::kInvalidArgument;
    m_pSynth->SetSampleRate(static_cast<float>(setup.sampleRate), true);
    return qvst::kResultOk;
}

qvst::tresult CVst3Plugin::setActive(bool bActive)
{
    (void)bActive;
    return qvst::kResultOk;
}

qvst::tresult CVst3Plugin::process(qvst::SProcessData& data)
{
    if (data.numSamples < 0)
        return qvst::kInvalidArgument;
    if (data.processContext && data.processContext->projectTimeSamples >= 0)
        m_pSynth->SetPlayPosition(static_cast<double>(data.processContext->projectTimeSamples));

    // At most a fixed number of events per block, so that a block allocates no list on the way.
    constexpr int kMaxEvents = 512;
    qvst::SEvent events[kMaxEvents];
    int nEvents = 0;
    if (data.inputEvents) {
        const int32_t n = data.inputEvents->getEventCount();
        for (int32_t i = 0; i < n && nEvents < kMaxEvents; ++i) {
            qvst::SEvent e{};
            if (data.inputEvents->getEvent(i, e) != qvst::kResultOk || e.sampleOffset >= data.numSamples)
                continue;
            e.sampleOffset = std::max(e.sampleOffset, 0);
            events[nEvents++] = e;
        }
    }
    // Stable by offset; an insertion sort, as std::stable_sort takes a buffer from the heap.
    for (int i = 1; i < nEvents; ++i) {
        const qvst::SEvent e = events[i];
        int j = i;
        for (; j > 0 && events[j - 1].sampleOffset > e.sampleOffset; --j)
            events[j] = events[j - 1];
        events[j] = e;
    }
    int cuts[kMaxEvents];
    int nCuts = 0;
    for (int i = 0; i < nEvents; ++i)
        if (events[i].sampleOffset > 0 && (nCuts == 0 || cuts[nCuts - 1] != events[i].sampleOffset))
            cuts[nCuts++] = events[i].sampleOffset;
    int nextEvent = 0;

    // Parameter changes: the last point of each queue, applied before the block.
    if (data.inputParameterChanges) {
        const int32_t nQueues = data.inputParameterChanges->getParameterCount();
        for (int32_t q = 0; q < nQueues; ++q) {
            qvst::IParamValueQueue* pQueue = data.inputParameterChanges->getParameterData(q);
            const int32_t nPoints = pQueue ? pQueue->getPointCount() : 0;
            int32_t offset = 0;
            double value = 0.0;
            if (nPoints <= 0 || pQueue->getPoint(nPoints - 1, offset, value) != qvst::kResultOk)
                continue;
            const qvst::ParamId id = pQueue->getParameterId();
            if (id >= kPresetParamBase) {
                const qvst::ParamId i = id - kPresetParamBase;
                if (i < m_presetParams.size()) {
                    m_bApplyingHostChange = true;
                    m_pPresetManager->SetParameterValue(static_cast<int>(i), static_cast<float>(value));
                    m_bApplyingHostChange = false;
                }
                continue;
            }
            if (id == kProgramChangeParamId) {
                const int count = m_pPresetManager ? m_pPresetManager->GetProgramCount() : 0;
                if (count >= 1) {
                    const int program = static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * (count - 1)));
                    m_bApplyingHostChange = true;
                    m_pPresetManager->SelectProgram(program, true, false);
                    m_bApplyingHostChange = false;
                }
                continue;
            }
            BYTE bytes[3];
            int nBytes = 0;
            if (MakeMidiParamMessage(id, value, bytes, nBytes))
                DeliverMidi(bytes, nBytes);
        }
    }

    const qvst::SAudioBusBuffers* pIn = data.numInputs > 0 ? data.inputs : nullptr;
    qvst::SAudioBusBuffers* pOut = data.numOutputs > 0 ? data.outputs : nullptr;
    float* outs[kMaxHostChannels] = {};
    const float* ins[kMaxHostChannels] = {};
    const int nOut = pOut ? std::min<int>(pOut->numChannels, kMaxHostChannels) : 0;
    const int nIn = pIn ? std::min<int>(pIn->numChannels, kMaxHostChannels) : 0;
    for (int c = 0; c < nOut; ++c)
        if (pOut->channelBuffers32[c])
            std::fill(pOut->channelBuffers32[c], pOut->channelBuffers32[c] + data.numSamples, 0.0f);

    int start = 0;
    for (int i = 0; i <= nCuts; ++i) {
        const int end = i < nCuts ? cuts[i] : data.numSamples;
        if (end <= start)
            continue;
        for (int c = 0; c < nOut; ++c)
            outs[c] = pOut->channelBuffers32[c] ? pOut->channelBuffers32[c] + start : nullptr;
        for (int c = 0; c < nIn; ++c)
            ins[c] = pIn->channelBuffers32[c] ? pIn->channelBuffers32[c] + start : nullptr;
        // The notes of this piece reach the host MIDI input before its first frame.
        if (nextEvent < nEvents && events[nextEvent].sampleOffset < end) {
            for (; nextEvent < nEvents && events[nextEvent].sampleOffset < end; ++nextEvent) {
                BYTE bytes[3];
                NoteBytes(events[nextEvent], bytes);
                DeliverMidi(bytes, 3);
            }
        }
        SBlockIO io;
        io.ppInputs = ins;
        io.nInputs = nIn;
        io.ppOutputs = outs;
        io.nOutputs = nOut;
        if (m_pSynth->GetActiveAudioOutput())
            m_pSynth->RenderBlock(end - start, &io, false);
        if (m_onPieceDone)
            m_onPieceDone(end - start);
        start = end;
    }
    return qvst::kResultOk;
}

uint32_t CVst3Plugin::getLatencySamples()
{
    return m_pDelayCompensation ? static_cast<uint32_t>(m_pDelayCompensation->GetLatencySamples()) : 0;
}

void CVst3Plugin::DeliverMidi(const BYTE* pBytes, int n)
{
    if (m_onHostMidi)
        m_onHostMidi(pBytes, n);
    CEngineLock lock(g_engineMutex);
    if (CInstMidiVstInput* pMidiIn = GetHostMidiInput(m_pSynth.get())) {
        // Short messages stay inside the object: nothing is allocated here.
        CMidiMessage message;
        message.Assign(pBytes, n);
        pMidiIn->SendHostMidi(message);
    }
}

qvst::tresult CVst3Plugin::getState(qvst::IByteStream* pStream)
{
    // The state is the manager's programs; a schematic without one has none to give.
    if (!pStream || !m_pPresetManager || m_pPresetManager->GetProgramCount() < 1)
        return qvst::kResultFalse;
    const BYTE* pBytes = nullptr;
    const int length = m_pPresetManager->WriteState(pBytes, false);
    if (length < 0 || (length > 0 && !pBytes))
        return qvst::kResultFalse;
    const uint32_t n = static_cast<uint32_t>(length);
    const BYTE frame[4] = {static_cast<BYTE>(n), static_cast<BYTE>(n >> 8), static_cast<BYTE>(n >> 16),
                           static_cast<BYTE>(n >> 24)};
    int32_t written = 0;
    if (pStream->write(frame, 4, &written) != qvst::kResultOk || written != 4)
        return qvst::kResultFalse;
    if (length > 0 && (pStream->write(pBytes, length, &written) != qvst::kResultOk || written != length))
        return qvst::kResultFalse;
    return qvst::kResultOk;
}

qvst::tresult CVst3Plugin::setState(qvst::IByteStream* pStream)
{
    if (!pStream || !m_pPresetManager || m_pPresetManager->GetProgramCount() < 1)
        return qvst::kResultFalse;
    BYTE frame[4] = {};
    int32_t got = 0;
    if (pStream->read(frame, 4, &got) != qvst::kResultOk || got != 4)
        return qvst::kResultFalse;
    const uint32_t length = frame[0] | (frame[1] << 8) | (frame[2] << 16) | (static_cast<uint32_t>(frame[3]) << 24);
    if (length > kMaxStateBytes)
        return qvst::kResultFalse;
    // Read in pieces, so that a length the stream does not hold costs no buffer of that size.
    std::vector<BYTE> bytes;
    constexpr uint32_t kPiece = 64 * 1024;
    while (bytes.size() < length) {
        const uint32_t want = std::min<uint32_t>(kPiece, length - static_cast<uint32_t>(bytes.size()));
        const size_t at = bytes.size();
        bytes.resize(at + want);
        got = 0;
        if (pStream->read(bytes.data() + at, static_cast<int32_t>(want), &got) != qvst::kResultOk || got <= 0)
            return qvst::kResultFalse;
        bytes.resize(at + static_cast<size_t>(std::min<int32_t>(got, static_cast<int32_t>(want))));
    }
    if (!m_pPresetManager->ReadState(bytes.data(), static_cast<int>(bytes.size()), false))
        return qvst::kResultFalse;
    UpdateParameters();
    return qvst::kResultOk;
}

qvst::tresult CVst3Plugin::getParameterInfo(int32_t index, qvst::SParameterInfo& info)
{
    info = {};
    if (index < 0 || index >= getParameterCount())
        return qvst::kInvalidArgument;
    if (index > kMidiParamCount) {
        info = m_presetParams[index - kMidiParamCount - 1];
        return qvst::kResultOk;
    }
    info.id = static_cast<qvst::ParamId>(index);
    if (info.id == kProgramChangeParamId) {
        std::snprintf(info.title, sizeof info.title, "Program");
        const int count = m_pPresetManager ? m_pPresetManager->GetProgramCount() : 0;
        info.stepCount = std::max(count - 1, 0);
        info.defaultNormalizedValue = m_pPublished ? m_pPublished[m_presetParams.size()].load() : 0.0;
        info.flags = qvst::SParameterInfo::kIsProgramChange | qvst::SParameterInfo::kCanAutomate;
        return qvst::kResultOk;
    }
    const int channel = index / kMidiParamsPerChannel + 1;
    const int kind = index % kMidiParamsPerChannel;
    if (kind < 128)
        std::snprintf(info.title, sizeof info.title, "MIDI CC %d|%d", kind, channel);
    else
        std::snprintf(info.title, sizeof info.title, "%s|%d", kind == 128 ? "Channel Pressure" : "Pitch Bend", channel);
    info.defaultNormalizedValue = kind == 129 ? 0.5 : 0.0;
    info.flags = qvst::SParameterInfo::kCanAutomate;
    return qvst::kResultOk;
}

double CVst3Plugin::getParamNormalized(qvst::ParamId id)
{
    if (!m_pPublished)
        return 0.0;
    if (id == kProgramChangeParamId)
        return m_pPublished[m_presetParams.size()].load();
    if (id >= kPresetParamBase && id - kPresetParamBase < m_presetParams.size())
        return m_pPublished[id - kPresetParamBase].load();
    return 0.0;
}

int32_t CVst3Plugin::getProgramListCount()
{
    return m_pPresetManager ? 1 : 0;
}

qvst::tresult CVst3Plugin::getProgramListInfo(int32_t index, qvst::SProgramListInfo& info)
{
    info = {};
    if (index != 0 || !m_pPresetManager)
        return qvst::kInvalidArgument;
    info.id = kProgramListId;
    std::snprintf(info.name, sizeof info.name, "Programs");
    info.programCount = std::max(m_pPresetManager->GetProgramCount(), 0);
    return qvst::kResultOk;
}

qvst::tresult CVst3Plugin::getProgramName(int32_t listId, int32_t programIndex, char (&name)[128])
{
    name[0] = 0;
    if (listId != kProgramListId || !m_pPresetManager || programIndex < 0 ||
        programIndex >= m_pPresetManager->GetProgramCount())
        return qvst::kInvalidArgument;
    std::snprintf(name, sizeof name, "%s", m_pPresetManager->GetProgramName(programIndex).GetString());
    return qvst::kResultOk;
}

qvst::IPlugView* CVst3Plugin::createView(const char* pszName)
{
    if (!pszName || std::string(pszName) != "editor")
        return nullptr;
    return new CVst3Editor(this);
}

void CVst3Plugin::SetParameterAutomated(int index, float value)
{
    if (m_pHandler && !m_bApplyingHostChange && index >= 0)
        m_pHandler->performEdit(kPresetParamBase + static_cast<qvst::ParamId>(index), value);
}

void CVst3Plugin::BeginEndParameterEdit(int index, bool bBegin)
{
    if (!m_pHandler || index < 0)
        return;
    const qvst::ParamId id = kPresetParamBase + static_cast<qvst::ParamId>(index);
    bBegin ? m_pHandler->beginEdit(id) : m_pHandler->endEdit(id);
}

void CVst3Plugin::UpdateParameters()
{
    // Called from inside the constructor's load too, before the table exists.
    if (!m_pPublished)
        return;
    const size_t n = m_presetParams.size();
    for (size_t i = 0; i < n; ++i)
        m_pPublished[i].store(m_pPresetManager->GetParameterValue(static_cast<int>(i)));
    if (m_pPresetManager)
        m_pPublished[n].store(ProgramToNormalized(m_pPresetManager->GetCurrentProgram()));
    if (m_pHandler)
        m_pHandler->restartComponent(qvst::IComponentHandler::kParamValuesChanged);
}
