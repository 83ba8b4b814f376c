#pragma once
// Stream components that carry audio between the per-sample world and Ruby scripts.
//   1033, 1035   CInstStreamRubyToMono: plays the Frames and Arrays arriving on its Value input as a
//                mono stream from an 8192-sample ring, one block late; 1035 has no input and sends
//                the frame count of every block as an Integer instead.
//   1034, 1036   CInstStreamToRuby: keeps the last 4096 samples of a mono stream and sends them as
//                one Frame object, refilled each time: after every block (1034) or when an Integer
//                arrives on its second input (1036).
//
// The audio thread never waits for the interpreter: it hands samples and values over through
// lock-free rings to the bridges' own thread, which takes them to and from Ruby in work items (Ruby
// values are touched only on the interpreter thread) and sends the Frames. What reaches the player
// is placed at the start of the next block. Without a running interpreter nothing is read and
// nothing is sent.

#include <atomic>
#include <memory>

#include "components/stream/HandOverRing.h"
#include "components/stream/StreamToValues.h"
#include "core/Listeners.h"
#include "ruby/RubyThreadEvents.h"

// A bridge's side on the bridges' thread. Service takes what the audio thread handed over to the
// interpreter; true when some of it has to wait for a busy interpreter and be tried again.
class IRubyBridge {
public:
    virtual bool ServiceRuby() = 0;

protected:
    ~IRubyBridge() = default;
};

// Waits until the bridges' thread has taken everything handed over so far (false when it could not
// within 10 seconds). Any thread but the audio thread.
bool FlushRubyBridges();

class CInstStreamRubyToMono : public CInstStreamFrame, public IBufferedInput, public IRubyBridge {
public:
    static constexpr int kRingSize = 8192;
    static constexpr int kStartRequest = 256;
    static constexpr unsigned kPendingValues = 64;
    static constexpr unsigned kReadyChunks = 4;

    CInstStreamRubyToMono(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstStreamRubyToMono() override;

    CString GetName() override;
    CString GetDescription() override;
    void Attach(CInst* pArg) override;
    void Detach(CInst* pArg) override;

    // Audio thread, before each block, under the global engine mutex: the samples read since the
    // last block go into the ring.
    void OnBlockStart(int nFrames) override;
    // Where the engine fires timed events: a Frame or an Array on input 0 is handed over to be read.
    void T_Event(CTimedEventBase* pEvent, int index) override;
    // The bridges' thread.
    bool ServiceRuby() override;
    // The ring's sample 200 (sample 0 for index 2); as an Int, the read position for index 1.
    float R2L_GetFloat(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;

    // Writes the first n samples (at most a ring) so that they end where the stream code will be
    // after playing the largest block announced so far.
    void PlaceSamples(const float* pSamples, int n);

    int GetLargestRequest() const { return m_largestRequest.load(std::memory_order_relaxed); }
    int GetReadPosition() const { return *m_pReadPosition; }
    const float* GetRing() const { return m_pRing; }
    static CString GetTemplate();

private:
    struct SChunk {
        int count = 0;
        float samples[kRingSize];
    };
    std::atomic<int> m_largestRequest{kStartRequest};
    float* m_pRing;
    int* m_pReadPosition;
    // Values waiting to be read. Their slots are collector roots, so that a value handed over lives
    // until it is read; on the heap, they are freed only once the interpreter has let go of them.
    RubyValue* m_pPendingValues;
    bool m_bPendingRegistered = false;
    CHandOverRing<RubyValue> m_values;
    // Samples read, for the next block start.
    std::unique_ptr<SChunk[]> m_pChunks;
    CHandOverRing<SChunk> m_ready;
};

class CInstStreamToRuby : public CInstStreamEndPointFrame, public IRubyBridge {
public:
    static constexpr int kRingSize = 4096;
    static constexpr unsigned kPendingFrames = 4;

    CInstStreamToRuby(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstStreamToRuby() override;

    CString GetDescription() override;
    // Audio thread, after each block: 1034 sends the block's samples.
    void BlockDone(int nFrames) override;
    // Where the engine fires timed events: a small Integer on input 1 sends that many samples.
    void T_Event(CTimedEventBase* pEvent, int index) override;
    void L2R_ReLinkType(DWORD id, int index) override;

    // Hands the last min(n, 4096) samples over; the bridges' thread refills the Frame with them,
    // oldest first, and sends it on output 0 at the time of the hand-over. Nothing for n <= 0, when
    // the hand-overs are full, or when the interpreter is not running. Audio thread, or wherever the
    // engine fires events.
    void SendFrame(int nFrames);
    // The bridges' thread.
    bool ServiceRuby() override;

    // The Frame object this component sends; 0 until the interpreter made it.
    RubyValue GetFrame() const { return *m_pFrameSlot; }
    int GetWritePosition() const { return *m_pWritePosition; }
    static CString GetTemplate();

private:
    struct SFrameSamples {
        int count = 0;
        double time = 0.0;
        float samples[kRingSize];
    };
    float* m_pRing;
    int* m_pWritePosition;
    std::unique_ptr<SFrameSamples[]> m_pFrames;
    CHandOverRing<SFrameSamples> m_frames;
    // On the heap (an array of one): a root of the garbage collector must not outlive its memory,
    // so the slot is freed by the item that lets go of it.
    RubyValue* m_pFrameSlot;
};
