#pragma once
// The two components that exist only to own a sequencer track: the MIDI track (805), which passes
// MIDI from its input to its output, records it and plays MIDI clips, and the audio track (804), a
// stream component that passes its four-lane input to its output, records it and mixes wave clips
// into it.
//
// Threads: built, loaded and saved on the main thread; the block calls of ISeqIO run on the audio
// thread under the sequencer manager's lock; the stream code runs on the audio thread.

#include <atomic>

#include "core/Inst.h"
#include "core/Listeners.h"
#include "engine/StreamBase.h"
#include "sequencer/SeqIO.h"

class CInstSeqMidi : public CInst, public ISeqIO {
public:
    CInstSeqMidi(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstSeqMidi() override;

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    Gdiplus::RectF GetLabelRect(const Gdiplus::PointF& position) override;
    void SetLabel(const CString& label) override;
    // The engine's event delivery: recorded when the track records, then passed on (editor only).
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override;

    bool CanNameTrack() override { return true; }
    CString GetTrackName() override { return GetLabel(); }
    void SetTrackName(const CString& name) override { SetLabel(name); }
    void AllNotesOff() override;
    void PlayMidiEvents(CSeqBlockInfo* pBlock, const std::vector<CMidiMessage*>& messages) override;
    // User-interface thread: 1.0 for 250 ms after the last message sent or recorded.
    float GetMeterLevel() override;

    // Bit c of entry n is set while note n is held on channel c.
    WORD GetHeldNotes(int note) const { return m_heldNotes[note & 127]; }
    DWORD GetLastActivity() const { return m_lastActivity.load(std::memory_order_relaxed); }
    void SetLastActivity(DWORD ms) { m_lastActivity.store(ms, std::memory_order_relaxed); }

private:
    // Schedules the message out of output 0 at the engine's current event time and keeps the
    // held-note table.
    void PlayOne(const CMidiMessage& message);

    WORD m_heldNotes[128] = {};
    // Written by the threads that send or record, read by the user-interface thread.
    std::atomic<DWORD> m_lastActivity{0};
};

class CInstSeqStream : public CInstStreamBase, public IStreamEndPoint, public ISeqIO {
public:
    static constexpr int kBufferFloats = 262144;   // 1 MiB

    CInstSeqStream(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstSeqStream() override;

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    Gdiplus::RectF GetLabelRect(const Gdiplus::PointF& position) override;
    void SetLabel(const CString& label) override;
    // Compiled with the main code as a stream end point, so that it records without a consumer.
    bool L2R_StreamIsActive(DWORD id, int index) override;
    void L2R_ReLink(DWORD id, int index) override;
    void Compile(DWORD id, int section, CCodeSink& sink) override;
    void AllocateOffsets(DWORD id, int& offset) override;
    void InitData(DWORD id, CMonoSoundProcess* pProcess) override;

    bool CanNameTrack() override { return true; }
    CString GetTrackName() override { return GetLabel(); }
    void SetTrackName(const CString& name) override { SetLabel(name); }
    void BeginBlock(CSeqBlockInfo* pBlock) override;
    void EndBlock(CSeqBlockInfo* pBlock) override;
    void AddStreamData(CSeqBlockInfo* pBlock, DWORD firstFrame, DWORD frames, DWORD lanes, const float* pFrames) override;
    float* GetRecordBuffer(DWORD& floatCount) override;
    // User-interface thread, without a lock: a single float.
    float GetMeterLevel() override { return m_meterLevel.load(std::memory_order_relaxed); }

    int GetMode() const { return m_mode; }
    int GetCounter() const { return m_counter; }
    const float* GetBuffer() const { return m_buffer; }

    // 0 bypass, 1 playback, -1 record; bound to p_mode.
    int m_mode = 0;
    // The next float of the buffer; bound to p_counter.
    int m_counter = 0;

private:
    void PrepareCode();

    // Four float lanes per frame; bound to p_buffer. Null when it could not be allocated.
    float* m_buffer = nullptr;
    // How far from the start the buffer may hold other than silence.
    int m_usedFloats = 0;
    // Written at the end of each block, read by the user-interface thread.
    std::atomic<float> m_meterLevel{0.0f};
};
