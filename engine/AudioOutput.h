#pragma once
// The active audio output's side of the sound: it owns the main sound process and its two code
// buffers (per-sample and init), builds them from its stream inputs and the registered stream end
// points, and runs them. The device outputs and the host output derive from it.
//
// Threads: Rebuild, Compile, InitData and ResetSound run on the main thread and take the global
// engine mutex; RunSamples runs on the audio thread with the mutex held by the block loop.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/CodeCallGuard.h"
#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CSynth;
class CCodeSink;
class CConnectorIn;
class CMonoSoundProcess;

// The audio a block reads and writes: nFrames samples per channel.
struct SBlockIO {
    const float* const* ppInputs = nullptr;
    int nInputs = 0;
    float* const* ppOutputs = nullptr;
    int nOutputs = 0;
};

// String resources of the overflow messages.
constexpr UINT kIdsSampleCodeTooLarge = 11230;
constexpr UINT kIdsInitCodeTooLarge = 11231;

class IAudioOutputProcessing {
public:
    explicit IAudioOutputProcessing(CSynth* pSynth);
    // Removes the process (its remove listeners are told) and the buffers.
    virtual ~IAudioOutputProcessing();
    IAudioOutputProcessing(const IAudioOutputProcessing&) = delete;
    IAudioOutputProcessing& operator=(const IAudioOutputProcessing&) = delete;

    // Offsets, a new process when there is none or its size changed, both buffers, the data, then
    // the init code once.
    void Rebuild(DWORD passId);
    // Both buffers: stub 0, sections 2, 1, 3 (inputs, own code, then each end point), stub 3, stub 1;
    // the init buffer the same with section 0. A buffer whose code does not fit GetCodeBufferSize()
    // is reported (11230 or 11231) and the previous one stays. False when one did not fit.
    bool Compile(DWORD passId);
    // The inputs' data, then every end point's.
    void InitData(DWORD passId);
    // The init buffer once, guarded.
    void RunInit();
    // The sound part of a reset: the data again, then the init code.
    void ResetSound();
    // A re-link wave reached the output: rebuild, once per pass id.
    void ReLink(DWORD passId);

    // Audio thread, under the global engine mutex: frames nFirst .. nFirst + nCount - 1 of the
    // block, one guarded call each. The frame-position lanes get framePosition, plus the frame's
    // place in the run when bMoving.
    void RunSamples(int nFirst, int nCount, const SBlockIO* pIO, double framePosition, bool bMoving);

    CMonoSoundProcess* GetProcess() const { return m_pProcess.get(); }
    const CCodeBuffer* GetSampleCode() const { return m_pSampleCode.get(); }
    const CCodeBuffer* GetInitCode() const { return m_pInitCode.get(); }
    std::int64_t GetSampleCounter() const { return m_sampleCounter; }
    void SetSampleCounter(std::int64_t counter) { m_sampleCounter = counter; }
    // "in%d=%d" per input, then the init and per-sample listings; "No audio code compiled" before
    // the first compile. Main thread.
    CString GetCodeListing(CodeListingFn pfnListing) const;

    CSynth* GetOutputSynth() const { return m_pOutputSynth; }

    // A channel of the block's I/O and the cell of the data block it moves through.
    struct SCellLink {
        int channel;
        int offset;
    };
    // The cells the last compile placed; only these move per frame.
    const std::vector<SCellLink>& GetInputCells() const { return m_inLinks; }
    const std::vector<SCellLink>& GetOutputCells() const { return m_outLinks; }

protected:
    // What the owning component supplies. The defaults pass the call to m_streamInputs.
    virtual void AllocateInputOffsets(DWORD passId, int& offset);
    virtual void CompileInputs(DWORD passId, int section, CCodeSink& sink);
    virtual void InitInputData(DWORD passId, CMonoSoundProcess* pProcess);
    // The output end point's own code of a section, after its inputs'.
    virtual void CompileOwnSection(DWORD passId, int section, CCodeSink& sink) { (void)passId, (void)section, (void)sink; }
    // Audio thread: further work of one frame, before and after its call, after the placed cells
    // moved; called only while m_bFrameCells is set, which keeps other outputs free of two calls
    // per frame.
    virtual void WriteInputCells(BYTE* pBlock, const SBlockIO* pIO, int nFrame) { (void)pBlock, (void)pIO, (void)nFrame; }
    virtual void ReadOutputCells(const BYTE* pBlock, const SBlockIO* pIO, int nFrame) { (void)pBlock, (void)pIO, (void)nFrame; }
    // For outputs that move channels through cells of the block: the cells of the build of passId,
    // asked once per compile, after the sample code is built. Input channel c goes into all four
    // lanes of its cell before each frame (silence for a channel the I/O does not give); output
    // channel c takes lane 0 of its cell after it, and an output channel without a cell is silence.
    // A cell at -1 is left out; one outside the running block's stream part is never touched.
    virtual void PlaceFrameCells(DWORD passId, std::vector<SCellLink>& inputs, std::vector<SCellLink>& outputs)
    {
        (void)passId, (void)inputs, (void)outputs;
    }

    std::vector<CConnectorIn*> m_streamInputs;
    bool m_bFrameCells = false;
    // Set by outputs that move channels (PlaceFrameCells): their output channels without a cell
    // get silence. Others leave the I/O alone.
    bool m_bMovesChannels = false;

private:
    // Builds one buffer into a staging area; null when it did not fit (or had nothing to run).
    std::unique_ptr<CCodeBuffer> BuildBuffer(DWORD passId, bool bInit, bool& bOverflow);
    void ReplaceProcess(int nDataSize);
    // The links of PlaceFrameCells, and room for their moves. Main thread, under the mutex.
    void PlaceCells(DWORD passId);
    // Audio thread, once per run of frames: the moves of the run from the placed cells and the
    // run's I/O; output channels without a usable cell get silence for the run. False when nothing
    // moves per frame.
    bool PrepareMoves(BYTE* pBlock, const SBlockIO* pIO, int nFirst, int nCount);

    struct SInputMove {
        const float* pSource;   // a silent channel reads one zero, step 0
        int step;
        BYTE* pCell;
    };
    struct SOutputMove {
        float* pChannel;
        const BYTE* pCell;
    };

    CSynth* m_pOutputSynth;
    std::unique_ptr<CMonoSoundProcess> m_pProcess;
    std::unique_ptr<CCodeBuffer> m_pSampleCode;
    std::unique_ptr<CCodeBuffer> m_pInitCode;
    std::int64_t m_sampleCounter = 0;
    DWORD m_lastPassId = 0;
    int m_lastReLinkId = -1;
    bool m_bCompiled = false;
    // Placed by the last compile whose sample code was taken; the moves are the audio thread's, with
    // room for every link, so that a run allocates nothing.
    std::vector<SCellLink> m_inLinks;
    std::vector<SCellLink> m_outLinks;
    // Per output channel below its size: whether a link takes it.
    std::vector<bool> m_outLinked;
    std::vector<SInputMove> m_inMoves;
    std::vector<SOutputMove> m_outMoves;
};
