#pragma once
// Stream components that carry audio between the per-sample world and Ruby scripts.
//   1033, 1035   CInstStreamRubyToMono: plays the Frames and Arrays arriving on its Value input as a
//                mono stream from an 8192-sample ring, one block late; 1035 has no input and sends
//                the frame count of every block as an Integer instead.
//   1034, 1036   CInstStreamToRuby: keeps the last 4096 samples of a mono stream and sends them as
//                one Frame object, refilled each time: after every block (1034) or when an Integer
//                arrives on its second input (1036).
//
// Ruby values are touched only on the interpreter thread: the samples go in and out of Ruby through
// work items, which the calling thread waits for. Without a running interpreter nothing is read and
// nothing is sent.

#include <atomic>

#include "components/stream/StreamToValues.h"
#include "core/Listeners.h"
#include "ruby/RubyThreadEvents.h"

class CInstStreamRubyToMono : public CInstStreamFrame, public IBufferedInput {
public:
    static constexpr int kRingSize = 8192;
    static constexpr int kStartRequest = 256;

    CInstStreamRubyToMono(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstStreamRubyToMono() override;

    CString GetName() override;
    CString GetDescription() override;
    void Attach(CInst* pArg) override;
    void Detach(CInst* pArg) override;

    // Audio thread, before each block, under the global engine mutex.
    void OnBlockStart(int nFrames) override;
    // Where the engine fires timed events: a Frame or an Array on input 0 goes into the ring.
    void T_Event(CTimedEventBase* pEvent, int index) override;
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
    std::atomic<int> m_largestRequest{kStartRequest};
    float* m_pRing;
    int* m_pReadPosition;
};

class CInstStreamToRuby : public CInstStreamEndPointFrame {
public:
    static constexpr int kRingSize = 4096;

    CInstStreamToRuby(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstStreamToRuby() override;

    CString GetDescription() override;
    // Audio thread, after each block: 1034 sends the block's samples.
    void BlockDone(int nFrames) override;
    // Where the engine fires timed events: a small Integer on input 1 sends that many samples.
    void T_Event(CTimedEventBase* pEvent, int index) override;
    void L2R_ReLinkType(DWORD id, int index) override;

    // Refills the Frame with the last min(n, 4096) samples, oldest first, and sends it on output 0.
    // Nothing for n <= 0, or when the interpreter is not running or did not take the work.
    void SendFrame(int nFrames);

    // The Frame object this component sends; 0 until the interpreter made it.
    RubyValue GetFrame() const { return *m_pFrameSlot; }
    int GetWritePosition() const { return *m_pWritePosition; }
    static CString GetTemplate();

private:
    float* m_pRing;
    int* m_pWritePosition;
    // On the heap: a root of the garbage collector must not outlive its memory, so the slot is
    // freed only once the interpreter has let go of it (and kept when that cannot be known).
    RubyValue* m_pFrameSlot;
};
