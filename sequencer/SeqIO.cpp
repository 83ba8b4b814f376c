#include "sequencer/SeqIO.h"

#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "plugin/RunMode.h"
#include "sequencer/SeqManager.h"
#include "sequencer/SeqTrack.h"

namespace {

CSeqManager* ManagerOf(CSynth* pSynth) { return pSynth ? pSynth->GetSeqManager() : nullptr; }

} // namespace

ISeqIO::ISeqIO(CSynth* pSynth, CSeqTrack* pTrack) : m_pSeqSynth(pSynth), m_pTrack(pTrack) {}

ISeqIO::~ISeqIO()
{
    delete m_pTrack;
    m_pTrack = nullptr;
}

void ISeqIO::BeginBlock(CSeqBlockInfo* pBlock) { (void)pBlock; }

void ISeqIO::EndBlock(CSeqBlockInfo* pBlock) { (void)pBlock; }

void ISeqIO::AddStreamData(CSeqBlockInfo* pBlock, DWORD firstFrame, DWORD frames, DWORD lanes, const float* pFrames)
{
    (void)pBlock, (void)firstFrame, (void)frames, (void)lanes, (void)pFrames;
}

void ISeqIO::AllNotesOff() {}

void ISeqIO::PlayMidiEvents(CSeqBlockInfo* pBlock, const std::vector<CMidiMessage*>& messages)
{
    (void)pBlock, (void)messages;
}

float* ISeqIO::GetRecordBuffer(DWORD& floatCount)
{
    floatCount = 0;
    return nullptr;
}

float ISeqIO::GetMeterLevel() { return 0.0f; }

bool ISeqIO::SetAutomationValue(float value)
{
    (void)value;
    return false;
}

void ISeqIO::AddToSequencer()
{
    if (CSeqManager* pManager = ManagerOf(m_pSeqSynth))
        pManager->AddTrack(this);
}

void ISeqIO::RemoveFromSequencer()
{
    if (CSeqManager* pManager = ManagerOf(m_pSeqSynth))
        pManager->RemoveTrack(this);
}

void ISeqIO::RefreshTrackViews()
{
    CSeqManager* pManager = ManagerOf(m_pSeqSynth);
    if (pManager && !m_pSeqSynth->m_loading)
        pManager->RedrawViews(this);
}

void ISeqIO::SaveTrack(CArchive& ar, CSynth* pSynth)
{
    if (!pSynth)
        pSynth = m_pSeqSynth;
    // Exports and the plug-in's own schematic carry no track data.
    if (pSynth && pSynth->m_export)
        return;
    ar << m_orderIndex;
    if (m_pTrack)
        m_pTrack->Save(ar);
}

void ISeqIO::LoadTrack(CArchive& ar, short version)
{
    const int runMode = GetRunMode();
    if (runMode >= kRunModeExe && runMode <= kRunModeVst3)
        return;
    m_orderIndex = -1;
    if (version > 163)
        ar >> m_orderIndex;
    if (m_pTrack)
        m_pTrack->Load(ar, static_cast<WORD>(version));
    CSeqManager* pManager = ManagerOf(m_pSeqSynth);
    if (m_orderIndex < 0 || !pManager)
        return;
    for (ISeqIO* pOther : pManager->GetTracks()) {
        if (pOther->GetOrderIndex() > m_orderIndex) {
            pManager->MoveTrackAndRedraw(this, pOther, true);
            break;
        }
    }
}
