#pragma once
// ISeqIO: the side of a component that owns a sequencer track. The sequencer manager and the track
// reach the component through it: its name, block notices, and data into and out of the schematic.

#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CArchive;
class CSynth;
class CSeqTrack;
class CSeqBlockInfo;
class CMidiMessage;

class ISeqIO {
public:
    // Binds the owned track; the order index starts at -1.
    ISeqIO(CSynth* pSynth, CSeqTrack* pTrack);
    virtual ~ISeqIO();   // deletes the track
    ISeqIO(const ISeqIO&) = delete;
    ISeqIO& operator=(const ISeqIO&) = delete;

    virtual bool CanNameTrack() = 0;
    virtual CString GetTrackName() = 0;
    virtual void SetTrackName(const CString& name) = 0;
    virtual void BeginBlock(CSeqBlockInfo* pBlock);
    virtual void EndBlock(CSeqBlockInfo* pBlock);
    virtual void AddStreamData(CSeqBlockInfo* pBlock, DWORD firstFrame, DWORD frames, DWORD lanes, const float* pFrames);
    virtual void AllNotesOff();
    virtual void PlayMidiEvents(CSeqBlockInfo* pBlock, const std::vector<CMidiMessage*>& messages);
    virtual float* GetRecordBuffer(DWORD& floatCount);   // null
    virtual float GetMeterLevel();                      // 0.0
    virtual bool SetAutomationValue(float value);       // false

    // Enter into / leave the engine's sequencer track list; nothing without a sequencer manager.
    void AddToSequencer();
    void RemoveFromSequencer();
    // Asks the sequencer to redraw its views (not while the engine loads).
    void RefreshTrackViews();
    // The order index and the track inside the owner's record.
    void LoadTrack(CArchive& ar, short version);
    void SaveTrack(CArchive& ar, CSynth* pSynth);

    CSeqTrack* GetTrack() const { return m_pTrack; }
    CSynth* GetSeqSynth() const { return m_pSeqSynth; }
    int GetOrderIndex() const { return m_orderIndex; }
    void SetOrderIndex(int index) { m_orderIndex = index; }

protected:
    int m_orderIndex = -1;
    CSynth* m_pSeqSynth;
    CSeqTrack* m_pTrack;
};
