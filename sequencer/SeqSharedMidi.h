#pragma once
// CSeqSharedMidi: timed MIDI messages in a MIDI event buffer (none until the first event or a load
// with content). Times are beats from the medium's start.

#include <memory>
#include <vector>

#include "sequencer/MidiBuffer.h"
#include "sequencer/SeqMedia.h"

class CSeqSharedMidi : public CSeqSharedMedia {
public:
    explicit CSeqSharedMidi(CSeqMediaPool* pPool) : CSeqSharedMedia(pPool) {}

    int GetType() override { return 1; }
    void Save(CArchive& ar) override;
    void Load(CArchive& ar, WORD version) override;
    // A Standard MIDI file: every track merged, meta events left out.
    bool ImportFile(const CString& sPath) override;
    // A Standard MIDI file of format 1: the tempo track and the range's messages at 96 ticks per beat.
    bool ExportFile(const CString& sPath, double startBeats, double lengthBeats) override;
    // The buffer's length, in beats.
    CSeqLength GetLength() override;

    // Entries ready for a take's events and note ends (the buffer made when there is none).
    void SupplyRecording() override;
    void ReleaseSupply() override;
    bool HasSupply() const override { return m_pBuffer && m_pBuffer->HasSupply(); }
    // Events and note ends a take lost to an empty supply.
    unsigned GetLostEventCount() const { return m_pBuffer ? m_pBuffer->GetLostCount() : 0; }

    void AddEvent(double time, const CMidiMessage& message);
    // Each appends message pointers (owned by the buffer) to the list and answers how many: those
    // at from <= time < to; the note-ons sounding at t; the note-offs of the notes sounding at t,
    // latest first.
    int CollectRange(double from, double to, std::vector<CMidiMessage*>& messages) const;
    int CollectSounding(double t, std::vector<CMidiMessage*>& messages) const;
    int CollectEnding(double t, std::vector<CMidiMessage*>& messages) const;
    // Ends the notes still open at the time.
    void CloseOpenNotes(double time);

    CMidiBuffer* GetBuffer() const { return m_pBuffer.get(); }

private:
    std::unique_ptr<CMidiBuffer> m_pBuffer;
};
