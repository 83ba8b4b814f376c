#include "engine/VoicesComponents.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "asm/CodeModule.h"
#include "asm/CodeStubCache.h"
#include "asm/Disassembler.h"
#include "core/Connector.h"
#include "core/Link.h"
#include "core/StreamForwarding.h"
#include "engine/AudioOutput.h"
#include "engine/CodeCallGuard.h"
#include "engine/DataBlockLayout.h"
#include "engine/EngineMutex.h"
#include "engine/EngineSeams.h"
#include "engine/MidiMessage.h"
#include "engine/SoundProcess.h"
#include "engine/StreamBase.h"
#include "engine/Synth.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Resources.h"

namespace {

constexpr int kSampleSections[] = {2, 1, 3};
constexpr int kPreparedVoices = 4;
constexpr int kListingLimit = 400;
constexpr int kGateOutput = 3;
constexpr int kTriggerOutput = 5;
// Clears the trigger lanes after the voice's first sample and restores the counter stub 2 saved.
const char* const kVoiceTailText = "xorps xmm0,xmm0;movaps [rbp+4128],xmm0;pop rcx;";

// Appends section 1 of a code module; counts the bytes even when they do not fit.
void AppendSection(const CCodeModule* pModule, CCodeSink& sink) { AppendModuleSection(pModule, 1, sink); }

void AppendCachedText(const CString& text, CCodeSink& sink)
{
    if (auto pfn = GetCodeSeam().pfnCopyCachedCodeSection) {
        sink.Advance(pfn(text, sink.GetCursor(), sink.GetRoom(), 1));
        return;
    }
    CCodeModule* pModule = FindCachedCodeModule(text, false);
    if (!pModule)
        pModule = AssembleCachedCodeModule(text, text);
    AppendSection(pModule, sink);
}


} // namespace

// ---- the voices component ---------------------------------------------------------------------------

CInstVoicesToPoly::CInstVoicesToPoly(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition), m_pool(GetSynth()), m_blockWatch(GetSynth(), this)
{
    InstallSeams();
    std::fill(std::begin(m_outOffsets), std::end(m_outOffsets), -1);
    m_liveVoices.reserve(kMaxVoiceProcesses * kVoiceLanes);
    m_codeSet.SetVoicePool(&m_pool);
    if (CSynth* pSynth = GetSynth()) {
        CEngineLock lock(g_engineMutex);
        pSynth->AddVoicesComponent(this);
        m_bRegistered = true;
        m_blockWatch.Register();
    }
    AddToAttachList();
}

void CInstVoicesToPoly::CBlockWatch::BlockDone(int nFrames)
{
    (void)nFrames;
    m_pOwner->EndFinishedVoices();
}

CInstVoicesToPoly::~CInstVoicesToPoly()
{
    CEngineLock lock(g_engineMutex);
    m_blockWatch.Unregister();
    DetachEndPoints();
    if (m_bRegistered && GetSynth())
        GetSynth()->RemoveVoicesComponent(this);
    m_liveVoices.clear();
}

void IPolyStreamEndPoint::LeaveVoices()
{
    if (!m_pInVoicesSet)
        return;
    CEngineLock lock(g_engineMutex);
    if (m_pInVoicesSet)
        m_pInVoicesSet->RemoveEndPoint(this);
}

void CInstVoicesToPoly::DetachEndPoints()
{
    std::vector<IPolyStreamEndPoint*> endPoints;
    endPoints.swap(m_endPoints);
    for (IPolyStreamEndPoint* p : endPoints) {
        p->m_pInVoicesSet = nullptr;
        p->DetachVoices(this);
    }
}

void CInstVoicesToPoly::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    CEngineLock lock(g_engineMutex);
    DetachEndPoints();
    ReleaseVoices();
    if (m_bRegistered && GetSynth())
        GetSynth()->RemoveVoicesComponent(this);
    m_bRegistered = false;
}

void CInstVoicesToPoly::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    if (CSynth* pSynth = GetSynth()) {
        CEngineLock lock(g_engineMutex);
        pSynth->AddVoicesComponent(this);
        m_bRegistered = true;
    }
}

void CInstVoicesToPoly::RemoveEndPoint(IPolyStreamEndPoint* pEnd)
{
    if (!pEnd)
        return;
    if (pEnd->m_pInVoicesSet == this)
        pEnd->m_pInVoicesSet = nullptr;
    m_endPoints.erase(std::remove(m_endPoints.begin(), m_endPoints.end(), pEnd), m_endPoints.end());
}

void CPolyEndPointSet::Insert(IPolyStreamEndPoint* pEnd)
{
    if (pEnd && std::find(m_endPoints.begin(), m_endPoints.end(), pEnd) == m_endPoints.end())
        m_endPoints.push_back(pEnd);
}

void CInstVoicesToPoly::CollectEndPoints(DWORD id)
{
    CPolyEndPointSet found;
    for (int o = 0; o < GetOutputCount(); ++o)
        if (CConnectorOut* pOut = GetOutput(o))
            pOut->L2R_GetPolyStreamEndPoints(id, found);
    for (IPolyStreamEndPoint* p : m_endPoints)
        p->m_pInVoicesSet = nullptr;
    m_endPoints.clear();
    for (IPolyStreamEndPoint* p : found.GetEndPoints()) {
        if (p->IsSelfCompiled() || !p->IsActive())
            continue;
        // In one voices component's set at a time.
        if (p->m_pInVoicesSet && p->m_pInVoicesSet != this)
            p->m_pInVoicesSet->RemoveEndPoint(p);
        p->m_pInVoicesSet = this;
        m_endPoints.push_back(p);
    }
}

void CInstVoicesToPoly::InitSoundRounds()
{
    CSynth* pSynth = GetSynth();
    m_codeSet.Reset(pSynth->NewPassId());
    for (IPolyStreamEndPoint* p : m_endPoints)
        p->InitSound(m_codeSet.GetPassId(), &m_codeSet);
    m_codeSet.SetPassId(pSynth->NewPassId());
    for (IPolyStreamEndPoint* p : m_endPoints)
        p->InitSound(m_codeSet.GetPassId(), &m_codeSet);
}

CSynth* CInstVoicesToPoly::TakeRebuildPass(DWORD id)
{
    CSynth* pSynth = GetSynth();
    if (!pSynth || !pSynth->GetActiveAudioOutput() || static_cast<int>(id) == m_lastRebuildId)
        return nullptr;
    m_lastRebuildId = static_cast<int>(id);
    return pSynth;
}

void CInstVoicesToPoly::RebuildVoices(DWORD id)
{
    CSynth* pSynth = TakeRebuildPass(id);
    if (!pSynth)
        return;
    CEngineLock lock(g_engineMutex);
    pSynth->m_compiling = 1;
    CollectEndPoints(id);
    int size = DataBlock::kStreamDataStart;
    BeginDataBlockLayout();
    pSynth->m_polyLayout = 1;
    for (IPolyStreamEndPoint* p : m_endPoints) {
        p->AttachVoices(this);
        p->AllocateOffsets(id, size);
    }
    pSynth->m_polyLayout = 0;
    m_nDataSize = size;
    CompileCode(id);
    for (IPolyStreamEndPoint* p : m_endPoints)
        p->OnCompiled(id);
    InitSoundRounds();
    // The pool lets every voice go for a layout of another size; their notes go with them.
    if (m_pool.GetDataSize() != m_nDataSize)
        m_liveVoices.clear();
    m_pool.Prepare(kPreparedVoices, &m_codeSet, m_nDataSize);
    pSynth->m_compiling = 0;
}

void CInstVoicesToPoly::RenewVoiceData(DWORD id)
{
    CSynth* pSynth = TakeRebuildPass(id);
    if (!pSynth)
        return;
    CEngineLock lock(g_engineMutex);
    m_codeSet.SetPassId(pSynth->NewPassId());
    m_pool.RenewTemplate();
}

void CInstVoicesToPoly::ReLinkVoices(DWORD id)
{
    CSynth* pSynth = GetSynth();
    if (!pSynth || !pSynth->GetMainSoundProcess() || !pSynth->GetActiveAudioOutput() || pSynth->m_loading ||
        static_cast<int>(id) == m_lastReLinkId)
        return;
    m_lastReLinkId = static_cast<int>(id);
    CEngineLock lock(g_engineMutex);
    pSynth->MarkSoundCodeStale();
    pSynth->m_compiling = 1;
    // A search id of its own: links and stream components pass a search once per id, and the
    // engine re-links every voices component with one id, which may be the rebuild's.
    CollectEndPoints(pSynth->NewPassId());
    for (IPolyStreamEndPoint* p : m_endPoints)
        p->AttachVoices(this);
    CompileCode(id);
    InitSoundRounds();
    m_pool.Prepare(-1, &m_codeSet, m_nDataSize);
    pSynth->m_compiling = 0;
    for (IPolyStreamEndPoint* p : m_endPoints) {
        p->ReLink(id);
        p->OnCompiled(id);
    }
    m_pool.ReinitialiseVoices(m_codeSet.GetPassId(), m_bInitCode ? m_pInitCode.get() : nullptr);
}

void CInstVoicesToPoly::CompileCode(DWORD id)
{
    const int capacity = GetCodeBufferSize();
    CCodeStagingArea staging;
    if (!staging.Allocate(capacity))
        return;
    CCodeSink sink;
    auto build = [&](bool bInit, int& nEndPointBytes) {
        sink.BindBytes(staging.GetBase(), capacity);
        AppendStubSection(kStubEntry, sink);
        if (!bInit)
            AppendStubSection(kStubCounterShift, sink);
        const int before = sink.GetSize();
        for (IPolyStreamEndPoint* p : m_endPoints) {
            if (bInit) {
                p->Compile(id, 0, sink);
            } else {
                for (int section : kSampleSections)
                    p->Compile(id, section, sink);
            }
        }
        nEndPointBytes = sink.GetSize() - before;
        if (!bInit)
            AppendCachedText(kVoiceTailText, sink);
        AppendStubSection(kStubExit, sink);
        std::unique_ptr<CCodeBuffer> pBuffer;
        if (sink.HasOverflowed()) {
            AfxMessageBox(bInit ? kIdsInitCodeTooLarge : kIdsSampleCodeTooLarge, MB_OK);
            return pBuffer;
        }
        pBuffer = std::make_unique<CCodeBuffer>();
        if (!pBuffer->AssignCompiled(sink))
            pBuffer.reset();
        return pBuffer;
    };
    int sampleBytes = 0;
    int initBytes = 0;
    std::unique_ptr<CCodeBuffer> pSample = build(false, sampleBytes);
    std::unique_ptr<CCodeBuffer> pInit = build(true, initBytes);
    // Code that did not fit leaves the buffer in place that the main code already runs.
    if (pSample)
        std::swap(m_pSampleCode, pSample);
    if (pInit) {
        std::swap(m_pInitCode, pInit);
        m_bInitCode = initBytes > 0;
    }
    m_bEndPointCode = sampleBytes > 0 || initBytes > 0;
    m_bCompiled = true;
}

const BYTE* CInstVoicesToPoly::TakeVoiceCode(DWORD id)
{
    if (static_cast<int>(id) == m_lastTakeId)
        return nullptr;
    m_lastTakeId = static_cast<int>(id);
    return m_pSampleCode ? m_pSampleCode->GetCode() : nullptr;
}

CString CInstVoicesToPoly::GetCodeListing()
{
    CEngineLock lock(g_engineMutex);
    if (!m_bCompiled)
        return "No compiled yet";
    CString text;
    text.Format("Data Size=%d\r\nInit Code Size=%d\r\nCode Size=%d\r\n", m_nDataSize,
                m_pInitCode ? m_pInitCode->GetSize() : 0, m_pSampleCode ? m_pSampleCode->GetSize() : 0);
    text += "***** Init ***** \r\n";
    text += ListCodeBuffer(m_pInitCode.get(), kListingLimit);
    text += "\r\n***** Sample Rate ***** \r\n";
    text += ListCodeBuffer(m_pSampleCode.get(), kListingLimit);
    return text;
}

void CInstVoicesToPoly::R2L_AllocateOffsets(DWORD id, int& offset, int index)
{
    (void)index;
    if (static_cast<int>(id) == m_lastAllocId)
        return;
    m_lastAllocId = static_cast<int>(id);
    for (int n = 0; n < kVoicesOutputCount; ++n) {
        if (n == kGateOutput) {
            m_outOffsets[n] = DataBlock::kGateLanes;
        } else if (n == kTriggerOutput) {
            m_outOffsets[n] = DataBlock::kTriggerLanes;
        } else {
            m_outOffsets[n] = offset;
            offset += kStreamConstantBytes;
        }
    }
}

int CInstVoicesToPoly::R2L_GetOffset(DWORD id, int index)
{
    (void)id;
    return GetOutputOffset(index);
}

void CInstVoicesToPoly::WriteVoiceLane(CPolySoundProcess* pProcess, int lane, int output, float value)
{
    const int offset = m_outOffsets[output];
    if (output == kGateOutput || output == kTriggerOutput || offset < DataBlock::kStreamDataStart ||
        offset + kStreamConstantBytes > pProcess->GetBlockSize())
        return;
    std::memcpy(pProcess->GetDataBlock() + offset + 4 * lane, &value, sizeof(value));
}

void CInstVoicesToPoly::L2R_VoiceNew(DWORD id, int voiceId, int note, int velocity, float layer,
                                     CVoiceContext* pContext, int index)
{
    (void)id, (void)pContext, (void)index;
    CEngineLock lock(g_engineMutex);
    if (m_liveVoices.size() >= m_liveVoices.capacity())
        return;
    const CVoiceNote record(voiceId, note, static_cast<float>(velocity) / 127.0f, 0.0f, 0);
    int lane = -1;
    CPolySoundProcess* pProcess = m_pool.AcquireVoice(&record, &lane);
    if (!pProcess)
        return;   // the table is full: the note is dropped
    WriteVoiceLane(pProcess, lane, 0, static_cast<float>(note));
    WriteVoiceLane(pProcess, lane, 1, record.m_fVelocity);
    WriteVoiceLane(pProcess, lane, 2, 440.0f * std::pow(2.0f, (static_cast<float>(note) - 69.0f) / 12.0f));
    WriteVoiceLane(pProcess, lane, 4, layer);
    WriteVoiceLane(pProcess, lane, 6, 0.0f);
    WriteVoiceLane(pProcess, lane, 7, static_cast<float>(voiceId));
    // The voice's stage-0 code, before its first sample, seeing its note and values.
    if (m_bInitCode && m_pInitCode)
        m_pool.RunVoiceInit(*m_pInitCode, pProcess, lane);
    m_liveVoices.push_back({voiceId, pProcess, lane, false});
}

void CInstVoicesToPoly::L2R_VoiceRelease(DWORD id, int voiceId, int note, int velocity, float layer, int index)
{
    (void)id, (void)note, (void)layer, (void)index;
    CEngineLock lock(g_engineMutex);
    for (size_t i = 0; i < m_liveVoices.size(); ++i) {
        SLiveVoice& voice = m_liveVoices[i];
        if (voice.voiceId != voiceId || voice.bReleased)
            continue;
        voice.bReleased = true;
        m_pool.GateOff(voice.pProcess, voice.lane);
        WriteVoiceLane(voice.pProcess, voice.lane, 6, static_cast<float>(velocity) / 127.0f);
        // Without an envelope nothing keeps a released voice sounding.
        if (m_codeSet.GetEnvelopeOffsets().empty())
            EndVoiceAt(i);
        return;
    }
}

void CInstVoicesToPoly::EndVoiceAt(size_t i)
{
    const SLiveVoice voice = m_liveVoices[i];
    m_liveVoices.erase(m_liveVoices.begin() + static_cast<std::ptrdiff_t>(i));
    m_pool.ReleaseVoice(voice.pProcess, voice.lane);
}

void CInstVoicesToPoly::ReleaseVoices()
{
    CEngineLock lock(g_engineMutex);
    m_liveVoices.clear();
    m_pool.ReleaseAll();
}

void CInstVoicesToPoly::EndFinishedVoices()
{
    CEngineLock lock(g_engineMutex);
    for (size_t i = m_liveVoices.size(); i-- > 0;) {
        const SLiveVoice& voice = m_liveVoices[i];
        if (!voice.bReleased)
            continue;
        bool bSounding = false;
        for (int offset : m_codeSet.GetEnvelopeOffsets()) {
            if (offset < DataBlock::kStreamDataStart || offset + kStreamConstantBytes > voice.pProcess->GetBlockSize())
                continue;
            DWORD bits;
            std::memcpy(&bits, voice.pProcess->GetDataBlock() + offset + 4 * voice.lane, sizeof(bits));
            bSounding = bSounding || bits != 0;
        }
        if (!bSounding)
            EndVoiceAt(i);
    }
}

void CInstVoicesToPoly::InstallSeams()
{
    SComponentSeam& components = GetComponentSeam();
    if (!components.pfnRebuildVoices)
        components.pfnRebuildVoices = [](CInstVoicesToPoly* p, DWORD id) { p->RebuildVoices(id); };
    if (!components.pfnReLinkVoices)
        components.pfnReLinkVoices = [](CInstVoicesToPoly* p, DWORD id) { p->ReLinkVoices(id); };
    if (!components.pfnRenewVoiceData)
        components.pfnRenewVoiceData = [](CInstVoicesToPoly* p, DWORD id) { p->RenewVoiceData(id); };
    SSoundSeam& sound = GetSoundSeam();
    if (!sound.pfnReleaseVoices)
        sound.pfnReleaseVoices = [](CSynth* pSynth) {
            // Ending voices leaves the list as it is: no copy, which would allocate on the audio
            // thread that a program change reaches.
            const std::vector<CInstVoicesToPoly*>& voices = pSynth->GetVoicesComponents();
            for (size_t i = 0; i < voices.size(); ++i)
                voices[i]->ReleaseVoices();
        };
}

// ---- MIDI to voices ---------------------------------------------------------------------------------

namespace {
// Voice ids are unique across all MIDI-to-voices components.
int g_nextVoiceId = 0;
constexpr size_t kMaxHeldVoices = 1024;
} // namespace

CInstMidiToVoices::CInstMidiToVoices(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition), IPreCompileListener(GetSynth())
{
    // Room for every key in every layer with a few offsets each: a note never allocates.
    m_notes.reserve(kMaxHeldVoices);
    m_presses.reserve(kMaxHeldVoices);
    Register();
}

CInstMidiToVoices::~CInstMidiToVoices() { Unregister(); }

// Ids 486 and 1019 build these without a descriptor, so the texts are the classes' own.
CString CInstMidiToVoices::GetName() { return LoadResString(23032); }
CString CInstMidiToVoices::GetDescription() { return LoadResString(27707); }
CString CInstMidiToMultiVoice::GetName() { return LoadResString(23617); }
CString CInstMidiToMultiVoice::GetDescription() { return LoadResString(27708); }

void CInstMidiToVoices::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index)
{
    if (index != 0 || !message.IsChannelMessage())
        return;
    const int status = message.GetStatus() & 0xF0;
    if (status == 0x90 && message.GetData2() > 0)
        NoteOn(id, message.GetData1(), message.GetData2());
    else if (status == 0x80 || status == 0x90)
        NoteOff(id, message.GetData1(), message.GetData2());
}

void CInstMidiToVoices::NoteOn(DWORD id, int key, int velocity)
{
    if (CSynth* pSynth = GetSynth()) {
        CEngineLock lock(g_engineMutex);
        pSynth->RearmSoundReset();
    }
    ++m_nextPress;
    StartVoices(id, key, velocity);
}

void CInstMidiToVoices::StartVoices(DWORD id, int key, int velocity) { StartVoice(id, key, key, velocity, 0); }

void CInstMidiToVoices::StartVoice(DWORD id, int key, int note, int velocity, int layer)
{
    if (note < 0 || note > 127 || m_notes.size() >= m_notes.capacity())
        return;
    m_notes.emplace_back(++g_nextVoiceId, note, static_cast<float>(velocity) / 127.0f, static_cast<float>(layer), key);
    m_presses.push_back(m_nextPress);
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->L2R_VoiceNew(id, m_notes.back().m_nVoiceId, note, velocity, static_cast<float>(layer), nullptr);
}

void CInstMidiToVoices::NoteOff(DWORD id, int key, int velocity)
{
    int press = -1;
    for (size_t i = 0; i < m_notes.size(); ++i) {
        if (m_notes[i].m_nExtra == key) {
            press = m_presses[i];
            break;
        }
    }
    if (press < 0)
        return;
    for (size_t i = 0; i < m_notes.size();) {
        if (m_presses[i] != press) {
            ++i;
            continue;
        }
        const CVoiceNote note = m_notes[i];
        m_notes.erase(m_notes.begin() + static_cast<std::ptrdiff_t>(i));
        m_presses.erase(m_presses.begin() + static_cast<std::ptrdiff_t>(i));
        if (CConnectorOut* pOut = GetOutput(0))
            pOut->L2R_VoiceRelease(id, note.m_nVoiceId, note.m_nNote, velocity, note.m_fSecond);
    }
}

void CInstMidiToVoices::OnPreCompile()
{
    while (!m_notes.empty())
        NoteOff(GetSynth() ? GetSynth()->NewPassId() : 0, m_notes.front().m_nExtra, 0);
}

// ---- MIDI to several voices per key -----------------------------------------------------------------

void CInstMidiToMultiVoice::StartVoices(DWORD id, int key, int velocity)
{
    bool bAny = false;
    for (int layer = 0; layer < kLayerCount; ++layer) {
        CConnectorIn* pIn = GetInput(kFirstLayerInput + layer);
        const std::vector<int>* pOffsets = pIn ? pIn->GetIntArray(id) : nullptr;
        if (!pOffsets)
            continue;
        for (int offset : *pOffsets) {
            bAny = true;
            // Offsets far out of range must not wrap into it.
            const long long note = static_cast<long long>(key) + offset;
            if (note >= 0 && note <= 127)
                StartVoice(id, key, static_cast<int>(note), velocity, layer);
        }
    }
    if (!bAny)
        StartVoice(id, key, key, velocity, 0);
}
