#include "sequencer/SeqTrackComponents.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "asm/CodeModule.h"
#include "core/Connector.h"
#include "core/InstSymbol.h"
#include "engine/MidiMessage.h"
#include "engine/Synth.h"
#include "engine/TimedEvents.h"
#include "platform/win32/Resources.h"
#include "platform/win32/Time.h"
#include "plugin/RunMode.h"
#include "sequencer/SeqBlock.h"
#include "sequencer/SeqTrack.h"

namespace {

constexpr WORD kSeqStreamTypeId = 804;
constexpr WORD kSeqMidiTypeId = 805;
constexpr UINT kIdsStreamName = 25145, kIdsStreamDescription = 25146;
constexpr UINT kIdsMidiName = 25147, kIdsMidiDescription = 25148;
constexpr DWORD kActivityMs = 250;
// The code's counter wraps after the frames of the largest block plan.
constexpr int kCounterMask = kSeqMaxBlockFrames * 4 - 4;

bool IsExportedRunMode()
{
    const int mode = GetRunMode();
    return mode >= kRunModeExe && mode <= kRunModeVst3;
}

// Both track components sit with their label above the body.
Gdiplus::RectF TrackLabelRect(CInstSymbol* pSymbol, const Gdiplus::PointF& position)
{
    const float width = pSymbol ? pSymbol->GetFaceRect().Width - 1.0f : 6.0f;
    return Gdiplus::RectF(position.X, position.Y - 1.5f, width, 2.0f);
}

CString SeqStreamCode()
{
    CString text = "__const p_mode;__const p_counter;__const p_buffer;movaps xmm0,in0;mov rax,p_mode;mov eax,[rax];";
    CString part;
    part.Format("cmp eax,%d;", 0);
    text += part;
    text += "je bypass;push rcx;push rdx;mov rax,p_counter;mov edx,[rax];mov rcx,p_buffer;jg playback;"
            "movaps [rdx*4+rcx],xmm0;jmp count;playback:addps xmm0,[rdx*4+rcx];count:add edx,4;";
    part.Format("and edx,%d;", kCounterMask);
    text += part;
    text += "mov [rax],edx;pop rdx;pop rcx;bypass:movaps out0,xmm0;";
    return text;
}

} // namespace

// ---- the MIDI track ------------------------------------------------------------------------------

CInstSeqMidi::CInstSeqMidi(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(kSeqMidiTypeId, pParent, pPosition), ISeqIO(GetSynth(), nullptr)
{
    (void)typeId;
    m_pTrack = new CSeqTrackMidi(this);
    AddToSequencer();
    AddToAttachList();
}

CInstSeqMidi::~CInstSeqMidi() { RemoveFromSequencer(); }

CString CInstSeqMidi::GetName() { return LoadResString(kIdsMidiName); }
CString CInstSeqMidi::GetDescription() { return LoadResString(kIdsMidiDescription); }

void CInstSeqMidi::LoadData(CArchive& ar, short version) { LoadTrack(ar, version); }
void CInstSeqMidi::SaveData(CArchive& ar) { SaveTrack(ar, GetSynth()); }

void CInstSeqMidi::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    RemoveFromSequencer();
}

void CInstSeqMidi::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    AddToSequencer();
}

Gdiplus::RectF CInstSeqMidi::GetLabelRect(const Gdiplus::PointF& position) { return TrackLabelRect(GetSymbol(), position); }

void CInstSeqMidi::SetLabel(const CString& label)
{
    if (label == GetLabel())
        return;
    CInst::SetLabel(label);
    RefreshTrackViews();
}

void CInstSeqMidi::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index)
{
    (void)index;
    // Exported schematics have no sequencer: their tracks stay silent.
    if (IsExportedRunMode())
        return;
    if (m_pTrack) {
        m_pTrack->RecordMidi(message);
        if (m_pTrack->IsRecording())
            SetLastActivity(timeGetTime());
    }
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->L2R_MidiEvent(id, message);
}

void CInstSeqMidi::PlayOne(const CMidiMessage& message)
{
    if (CSynth* pSynth = GetSynth()) {
        auto* pEvent = new CTimedEventMIDI(this);
        pEvent->m_message = message;
        pEvent->m_time = pSynth->GetEventTime();
        pEvent->m_pConnector = GetOutput(0);
        pSynth->ScheduleEvent(pEvent);
        if (m_pTrack && m_pTrack->IsAudible())
            SetLastActivity(timeGetTime());
    }
    const BYTE status = message.GetStatus();
    if (!message.IsChannelMessage())
        return;
    const int kind = status & 0xF0;
    const WORD bit = static_cast<WORD>(1u << message.GetChannel());
    const int note = message.GetData1() & 127;
    if (kind == 0x90 && message.GetLength() >= 3 && message.GetData2() > 0)
        m_heldNotes[note] |= bit;
    else if (kind == 0x80 || kind == 0x90)
        m_heldNotes[note] &= static_cast<WORD>(~bit);
}

void CInstSeqMidi::PlayMidiEvents(CSeqBlockInfo* pBlock, const std::vector<CMidiMessage*>& messages)
{
    (void)pBlock;
    for (CMidiMessage* pMessage : messages) {
        if (!pMessage)
            continue;
        const bool bNoteOn = (pMessage->GetStatus() & 0xF0) == 0x90 && pMessage->GetLength() >= 3 &&
                             pMessage->GetData2() > 0;
        if (bNoteOn && (m_heldNotes[pMessage->GetData1() & 127] & (1u << pMessage->GetChannel()))) {
            CMidiMessage off;
            off.FromShort(0x80 | pMessage->GetChannel(), pMessage->GetData1(), 0);
            PlayOne(off);
        }
        PlayOne(*pMessage);
    }
}

void CInstSeqMidi::AllNotesOff()
{
    for (int note = 0; note < 128; ++note)
        for (int channel = 0; channel < 16; ++channel)
            if (m_heldNotes[note] & (1u << channel)) {
                CMidiMessage off;
                off.FromShort(0x80 | channel, note, 0);
                PlayOne(off);
            }
}

float CInstSeqMidi::GetMeterLevel()
{
    const DWORD now = timeGetTime();
    DWORD last = GetLastActivity();
    if (last > now) {
        last = 0;
        SetLastActivity(0);
    }
    return now < last + kActivityMs ? 1.0f : 0.0f;
}

// ---- the audio track -----------------------------------------------------------------------------

CInstSeqStream::CInstSeqStream(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamBase(kSeqStreamTypeId, pParent, pPosition), IStreamEndPoint(GetSynth()), ISeqIO(GetSynth(), nullptr)
{
    (void)typeId;
    m_pTrack = new CSeqTrackStream(this);
    m_buffer = static_cast<float*>(std::aligned_alloc(16, kBufferFloats * sizeof(float)));
    if (m_buffer)
        std::memset(m_buffer, 0, kBufferFloats * sizeof(float));
    PrepareCode();
    IStreamEndPoint::Register();
    AddToSequencer();
    AddToAttachList();
}

CInstSeqStream::~CInstSeqStream()
{
    RemoveFromSequencer();
    IStreamEndPoint::Unregister();
    m_mode = 0;
    // The code must not run on a freed buffer.
    SetCodeModule(nullptr);
    std::free(m_buffer);
    m_buffer = nullptr;
}

void CInstSeqStream::PrepareCode()
{
    if (!GetSynth())
        return;
    if (!UseCachedAsm("CInstSeqStream"))
        CompileAsm("CInstSeqStream", SeqStreamCode());
    if (CCodeModule* pCode = GetCodeModule()) {
        pCode->BindSymbol("p_mode", reinterpret_cast<ULONGLONG>(&m_mode));
        pCode->BindSymbol("p_counter", reinterpret_cast<ULONGLONG>(&m_counter));
        pCode->BindSymbol("p_buffer", reinterpret_cast<ULONGLONG>(m_buffer));
    }
}

CString CInstSeqStream::GetName() { return LoadResString(kIdsStreamName); }
CString CInstSeqStream::GetDescription() { return LoadResString(kIdsStreamDescription); }

void CInstSeqStream::LoadData(CArchive& ar, short version) { LoadTrack(ar, version); }
void CInstSeqStream::SaveData(CArchive& ar) { SaveTrack(ar, GetSynth()); }

void CInstSeqStream::Detach(CInst* pArg)
{
    CInstStreamBase::Detach(pArg);
    RemoveFromSequencer();
    IStreamEndPoint::Unregister();
}

void CInstSeqStream::Attach(CInst* pArg)
{
    CInstStreamBase::Attach(pArg);
    IStreamEndPoint::Register();
    AddToSequencer();
}

Gdiplus::RectF CInstSeqStream::GetLabelRect(const Gdiplus::PointF& position)
{
    return TrackLabelRect(GetSymbol(), position);
}

void CInstSeqStream::SetLabel(const CString& label)
{
    if (label == GetLabel())
        return;
    CInstStreamBase::SetLabel(label);
    RefreshTrackViews();
}

bool CInstSeqStream::L2R_StreamIsActive(DWORD id, int index) { return (void)id, (void)index, true; }

void CInstSeqStream::L2R_ReLink(DWORD id, int index)
{
    (void)index;
    if (CSynth* pSynth = GetSynth())
        pSynth->ReLinkAudioOutput(id);
}

void CInstSeqStream::Compile(DWORD id, int section, CCodeSink& sink) { R2L_Compile(id, section, sink, 0); }
void CInstSeqStream::AllocateOffsets(DWORD id, int& offset) { R2L_AllocateOffsets(id, offset, 0); }
void CInstSeqStream::InitData(DWORD id, CMonoSoundProcess* pProcess) { R2L_InitData(id, pProcess, 0); }

void CInstSeqStream::BeginBlock(CSeqBlockInfo* pBlock)
{
    // Without its buffer the code must not store or read anything.
    m_mode = m_buffer && m_pTrack && m_pTrack->IsRecording() ? -1 : 0;
    m_counter = 0;
    if (m_buffer && pBlock) {
        const int floats = std::min(std::max(pBlock->m_frames, 0) * 4, kCounterMask + 4);
        // Past this block's frames the buffer stays silent, for a block that runs without a plan.
        std::memset(m_buffer, 0, static_cast<size_t>(std::max(floats, m_usedFloats)) * sizeof(float));
        m_usedFloats = floats;
    }
}

void CInstSeqStream::AddStreamData(CSeqBlockInfo* pBlock, DWORD firstFrame, DWORD frames, DWORD lanes,
                                   const float* pFrames)
{
    (void)pBlock;
    if (frames == 0 || lanes == 0 || !m_buffer || !pFrames)
        return;
    m_mode = 1;
    m_counter = 0;
    lanes = std::min<DWORD>(lanes, 4);
    // The code's counter wraps at this many frames; nothing past it is heard.
    const DWORD limit = (kCounterMask + 4) / 4;
    for (DWORD i = 0; i < frames && firstFrame + i < limit; ++i) {
        const size_t at = static_cast<size_t>(firstFrame + i) * 4;
        for (DWORD c = 0; c < lanes; ++c)
            m_buffer[at + c] += pFrames[at + c];
    }
}

void CInstSeqStream::EndBlock(CSeqBlockInfo* pBlock)
{
    if (pBlock)
        m_usedFloats = std::max({m_usedFloats, m_counter, std::min(std::max(pBlock->m_frames, 0) * 4, kCounterMask + 4)});
    const int n = std::min(m_counter, kBufferFloats);
    if (n < 1 || !m_buffer || !pBlock) {
        m_meterLevel.store(0.0f, std::memory_order_relaxed);
        return;
    }
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max(peak, std::fabs(m_buffer[i]));
    const float level = m_meterLevel.load(std::memory_order_relaxed);
    const float t = peak > level ? 0.005f : 0.5f;
    const float k = 1.0f / ((static_cast<float>(pBlock->m_sampleRate) / static_cast<float>(n)) * t);
    m_meterLevel.store(std::pow(0.01f, k) * (level - peak) + peak, std::memory_order_relaxed);
}

float* CInstSeqStream::GetRecordBuffer(DWORD& floatCount)
{
    floatCount = m_mode == -1 ? static_cast<DWORD>(m_counter) : 0;
    return m_buffer;
}
