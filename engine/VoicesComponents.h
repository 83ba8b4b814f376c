#pragma once
// The voices component (610) that runs the poly sections downstream of it, the interface of the end
// points where those sections end, and the MIDI-to-voices components (365/486, 492/1019) that start
// and release its voices.
//
// The notice protocol: a MIDI-to-voices component sends L2R_VoiceNew (voice id, note, velocity 0-127,
// layer) down its Voices output when a note starts, L2R_VoiceRelease with the same voice id and the
// release velocity when it ends. The voices component starts a voice for each new voice id (none when
// its table is full) and ends it on release unless an envelope of its code set keeps it sounding.
//
// Outputs of the voices component, per voice (lanes of the voice block):
//   0 note number, 1 velocity (0-1), 2 frequency in Hz (A4 = 440), 3 gate (all ones while held),
//   4 layer, 5 trigger (all ones in the voice's first sample), 6 release velocity (0-1), 7 voice id.
//
// Threads: main thread, except the voice notices, which arrive on whichever thread delivers MIDI
// (the audio thread for timed events); everything runs under the global engine mutex.

#include <vector>

#include "core/Inst.h"
#include "core/Listeners.h"
#include "engine/CodeBuffer.h"
#include "engine/PolyCodeSet.h"
#include "engine/VoicePool.h"

class CCodeSink;
class CInstVoicesToPoly;

// Where a poly section ends. The voices component calls these, under the global engine mutex, in
// this order: AttachVoices, AllocateOffsets, Compile (sections 2, 1, 3 per end point, then 0),
// OnCompiled, InitSound twice, and on a re-link ReLink then OnCompiled. An end point leaves the
// set it is in when it is destroyed; one that detaches calls LeaveVoices. The component that is an
// end point joins the search in its L2R_GetPolyStreamEndPoints when reached at its poly input.
class IPolyStreamEndPoint {
public:
    virtual ~IPolyStreamEndPoint() { LeaveVoices(); }
    // 0 for the poly-to-mono converters, 1 for the signal analyser; other kinds are not told apart.
    virtual int GetEndPointKind() { return -1; }
    // True when the end point compiles and runs the poly code itself; it is then left out.
    virtual bool IsSelfCompiled() = 0;
    virtual void AttachVoices(CInstVoicesToPoly* pVoices) { (void)pVoices; }
    // Forgets the voices component, but only if it is the one held.
    virtual void DetachVoices(CInstVoicesToPoly* pVoices) { (void)pVoices; }
    // Whether anything consumes the end point's output.
    virtual bool IsActive() { return true; }
    virtual void AllocateOffsets(DWORD id, int& nSize) { (void)id, (void)nSize; }
    virtual void InitSound(DWORD id, CPolyCodeSet* pCodeSet) { (void)id, (void)pCodeSet; }
    virtual void Compile(DWORD id, int section, CCodeSink& sink) { (void)id, (void)section, (void)sink; }
    virtual void ReLink(DWORD id) { (void)id; }
    virtual void OnCompiled(DWORD id) { (void)id; }

protected:
    // Leaves the voices component's set, so it never calls an end point that is gone.
    void LeaveVoices();

private:
    friend class CInstVoicesToPoly;
    CInstVoicesToPoly* m_pInVoicesSet = nullptr;
};

// What the poly end-point search gathers: each end point once, in the order reached.
class CPolyEndPointSet {
public:
    void Insert(IPolyStreamEndPoint* pEnd);
    const std::vector<IPolyStreamEndPoint*>& GetEndPoints() const { return m_endPoints; }

private:
    std::vector<IPolyStreamEndPoint*> m_endPoints;
};

constexpr int kVoicesOutputCount = 8;

class CInstVoicesToPoly : public CInst {
public:
    CInstVoicesToPoly(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstVoicesToPoly() override;

    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;

    // Sends the end-point search down every output (it floods the connected stream graph, through
    // modules and wireless links) and keeps those found whose IsSelfCompiled is false and IsActive
    // true, in the order found.
    void CollectEndPoints(DWORD id);
    // Once per pass id, with an active audio output: lay out, compile and prepare the voices.
    void RebuildVoices(DWORD id);
    // Once per pass id, with a main process and an active output and while not loading: compile
    // again for the current layout, keep the voices, and pass the re-link on.
    void ReLinkVoices(DWORD id);
    // Once per pass id, with an active audio output: what RebuildVoices leaves when the layout and
    // the code stay as they are, on the buffers in place: the template new voices start from
    // takes the code set's starting values again, live voices play on. Allocates nothing.
    void RenewVoiceData(DWORD id);
    // The per-sample voice code for the first caller of a new pass id; null for the others.
    const BYTE* TakeVoiceCode(DWORD id);
    CString GetCodeListing();
    // An end point that goes away leaves the set (main thread, under the global engine mutex).
    void RemoveEndPoint(IPolyStreamEndPoint* pEnd);

    // Ends every voice.
    void ReleaseVoices();
    // Ends the released voices whose envelopes have all gone quiet in their lane. Audio thread,
    // after each block (takes the global engine mutex).
    void EndFinishedVoices();

    SVoiceTable* GetVoiceTable() { return m_pool.GetVoiceTable(); }
    CPolyVoicePool& GetVoicePool() { return m_pool; }
    CPolyCodeSet& GetCodeSet() { return m_codeSet; }
    const std::vector<IPolyStreamEndPoint*>& GetEndPoints() const { return m_endPoints; }
    int GetDataSize() const { return m_nDataSize; }
    bool HasCompiled() const { return m_bCompiled; }
    // Whether the end points wrote any code besides the voices component's own frame.
    bool EndPointsWroteCode() const { return m_bEndPointCode; }
    const CCodeBuffer* GetSampleCode() const { return m_pSampleCode.get(); }
    const CCodeBuffer* GetInitCode() const { return m_pInitCode.get(); }
    // The voice block offset of output n; -1 before the first layout.
    int GetOutputOffset(int n) const { return n >= 0 && n < kVoicesOutputCount ? m_outOffsets[n] : -1; }

    void R2L_AllocateOffsets(DWORD id, int& offset, int index) override;
    int R2L_GetOffset(DWORD id, int index) override;
    void L2R_VoiceNew(DWORD id, int voiceId, int note, int velocity, float layer, CVoiceContext* pContext,
                      int index) override;
    void L2R_VoiceRelease(DWORD id, int voiceId, int note, int velocity, float layer, int index) override;

    // The engine's voices calls (rebuild, re-link, release, refresh). Main thread.
    static void InstallSeams();

private:
    struct SLiveVoice {
        int voiceId;
        CPolySoundProcess* pProcess;
        int lane;
        bool bReleased;
    };

    // The engine for a rebuild or renewal of a new pass id with an active audio output, else null.
    CSynth* TakeRebuildPass(DWORD id);
    void CompileCode(DWORD id);
    void InitSoundRounds();
    void DetachEndPoints();
    void WriteVoiceLane(CPolySoundProcess* pProcess, int lane, int output, float value);
    void EndVoiceAt(size_t i);

    // After every block: released voices whose envelopes went quiet end.
    class CBlockWatch : public IStreamEndPoint {
    public:
        CBlockWatch(CSynth* pSynth, CInstVoicesToPoly* pOwner) : IStreamEndPoint(pSynth), m_pOwner(pOwner) {}
        void BlockDone(int nFrames) override;

    private:
        CInstVoicesToPoly* m_pOwner;
    };

    CPolyCodeSet m_codeSet;
    CPolyVoicePool m_pool;
    CBlockWatch m_blockWatch;
    std::vector<IPolyStreamEndPoint*> m_endPoints;
    std::unique_ptr<CCodeBuffer> m_pSampleCode;
    std::unique_ptr<CCodeBuffer> m_pInitCode;
    std::vector<SLiveVoice> m_liveVoices;
    int m_outOffsets[kVoicesOutputCount];
    int m_lastRebuildId = -1;
    int m_lastReLinkId = -1;
    int m_lastTakeId = -1;
    int m_lastAllocId = -1;
    int m_nDataSize = 0;
    bool m_bCompiled = false;
    bool m_bEndPointCode = false;
    // Whether the installed init buffer holds stage-0 code of the end points.
    bool m_bInitCode = false;
    bool m_bRegistered = false;
};

// Turns MIDI notes into voice notices (see above). Input 0 takes the MIDI.
class CInstMidiToVoices : public CInst, public IPreCompileListener {
public:
    CInstMidiToVoices(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstMidiToVoices() override;
    CString GetName() override;
    CString GetDescription() override;

    // Whichever thread delivers the MIDI; the held-note lists never grow past their reserve.
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override;
    // Held notes end before a recompile: the voices are laid out anew.
    void OnPreCompile() override;
    // The sounding voices: note, velocity (0-1), layer in m_fSecond, the key pressed in m_nExtra.
    const std::vector<CVoiceNote>& GetHeldNotes() const { return m_notes; }

protected:
    // The voices one key press starts; here one voice of the key's own note in layer 0.
    virtual void StartVoices(DWORD id, int key, int velocity);
    // One voice of the press being started; none when the note is out of range or the list is full.
    void StartVoice(DWORD id, int key, int note, int velocity, int layer);

private:
    void NoteOn(DWORD id, int key, int velocity);
    // Ends every voice of the oldest held press of the key.
    void NoteOff(DWORD id, int key, int velocity);

    std::vector<CVoiceNote> m_notes;
    // Parallel to m_notes: the press each voice belongs to.
    std::vector<int> m_presses;
    int m_nextPress = 0;
};

// Several voices per key, in up to four layers. Inputs 2 to 5 (integer arrays) are layers 0 to 3:
// each entry of a layer's array is a note offset in semitones, and a key press starts one voice
// per entry, note key + offset, in that layer. With every layer array empty or unlinked a press
// starts one voice of the key's note in layer 0, as the single-voice component does.
class CInstMidiToMultiVoice : public CInstMidiToVoices {
public:
    using CInstMidiToVoices::CInstMidiToVoices;
    CString GetName() override;
    CString GetDescription() override;

    static constexpr int kFirstLayerInput = 2;
    static constexpr int kLayerCount = 4;

protected:
    void StartVoices(DWORD id, int key, int velocity) override;
};
