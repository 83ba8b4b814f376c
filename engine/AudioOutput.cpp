#include "engine/AudioOutput.h"

#include <cstring>
#include <utility>

#include "asm/CodeModule.h"
#include "asm/CodeStubCache.h"
#include "core/Connector.h"
#include "core/StreamForwarding.h"
#include "engine/DataBlockLayout.h"
#include "engine/EngineMutex.h"
#include "engine/EngineSeams.h"
#include "engine/SoundProcess.h"
#include "engine/StreamBase.h"
#include "engine/Synth.h"
#include "platform/win32/MessageSink.h"

namespace {

// The per-sample code runs the sections in stage order.
constexpr int kSampleSections[] = {2, 1, 3};

}  // namespace

IAudioOutputProcessing::IAudioOutputProcessing(CSynth* pSynth) : m_pOutputSynth(pSynth) {}

IAudioOutputProcessing::~IAudioOutputProcessing()
{
    CEngineLock lock(g_engineMutex);
    if (m_pOutputSynth && m_pOutputSynth->GetActiveAudioOutput() == this)
        m_pOutputSynth->SetActiveAudioOutput(nullptr);
    if (m_pProcess)
        m_pProcess->NotifyRemoved();
    m_pProcess.reset();
}

void IAudioOutputProcessing::AllocateInputOffsets(DWORD passId, int& offset)
{
    for (CConnectorIn* pInput : m_streamInputs)
        pInput->R2L_AllocateOffsets(passId, offset);
}

void IAudioOutputProcessing::CompileInputs(DWORD passId, int section, CCodeSink& sink)
{
    for (CConnectorIn* pInput : m_streamInputs)
        pInput->R2L_Compile(passId, section, sink);
}

void IAudioOutputProcessing::InitInputData(DWORD passId, CMonoSoundProcess* pProcess)
{
    for (CConnectorIn* pInput : m_streamInputs)
        pInput->R2L_InitData(passId, pProcess);
}

void IAudioOutputProcessing::ReplaceProcess(int nDataSize)
{
    auto pNew = std::make_unique<CMonoSoundProcess>(nDataSize);
    std::unique_ptr<CMonoSoundProcess> pOld = std::move(m_pProcess);
    m_pProcess = std::move(pNew);
    const bool bActive = m_pOutputSynth && m_pOutputSynth->GetActiveAudioOutput() == this;
    if (bActive)
        m_pOutputSynth->m_pMainSoundProcess = m_pProcess.get();
    if (pOld)
        pOld->NotifyRemoved();
    pOld.reset();
    if (bActive)
        m_pOutputSynth->NotifyMainSoundProcessListeners();
}

void IAudioOutputProcessing::Rebuild(DWORD passId)
{
    CEngineLock lock(g_engineMutex);
    int size = DataBlock::kStreamDataStart;
    BeginDataBlockLayout();
    AllocateInputOffsets(passId, size);
    if (m_pOutputSynth)
        for (IStreamEndPoint* pEnd : m_pOutputSynth->GetStreamEndPoints())
            pEnd->AllocateOffsets(passId, size);
    if (!m_pProcess || m_pProcess->GetDataSize() != size)
        ReplaceProcess(size);
    Compile(passId);
    InitData(passId);
    RunInit();
}

std::unique_ptr<CCodeBuffer> IAudioOutputProcessing::BuildBuffer(DWORD passId, bool bInit, bool& bOverflow)
{
    bOverflow = false;
    const int capacity = GetCodeBufferSize();
    CCodeStagingArea staging;
    if (!staging.Allocate(capacity))
        return nullptr;
    CCodeSink sink;
    sink.BindBytes(staging.GetBase(), capacity);
    AppendStubSection(kStubEntry, sink);
    const std::vector<IStreamEndPoint*> noEndPoints;
    const std::vector<IStreamEndPoint*>& endPoints =
        m_pOutputSynth ? m_pOutputSynth->GetStreamEndPoints() : noEndPoints;
    auto compileSection = [&](int section) {
        CompileInputs(passId, section, sink);
        CompileOwnSection(passId, section, sink);
        for (IStreamEndPoint* pEnd : endPoints)
            pEnd->Compile(passId, section, sink);
    };
    if (bInit)
        compileSection(0);
    else
        for (int section : kSampleSections)
            compileSection(section);
    AppendStubSection(kStubCapture, sink);
    AppendStubSection(kStubExit, sink);
    if (sink.HasOverflowed()) {
        bOverflow = true;
        return nullptr;
    }
    auto pBuffer = std::make_unique<CCodeBuffer>();
    if (!pBuffer->AssignCompiled(sink))
        return nullptr;
    return pBuffer;
}

bool IAudioOutputProcessing::Compile(DWORD passId)
{
    CEngineLock lock(g_engineMutex);
    m_lastPassId = passId;
    bool bSampleOverflow = false;
    bool bInitOverflow = false;
    std::unique_ptr<CCodeBuffer> pSample = BuildBuffer(passId, false, bSampleOverflow);
    std::unique_ptr<CCodeBuffer> pInit = BuildBuffer(passId, true, bInitOverflow);
    // Code that does not fit leaves the running buffer in place, and the cells it moves.
    if (!bSampleOverflow) {
        std::swap(m_pSampleCode, pSample);
        PlaceCells(passId);
    }
    if (!bInitOverflow)
        std::swap(m_pInitCode, pInit);
    m_bCompiled = true;
    pSample.reset();
    pInit.reset();
    if (bSampleOverflow)
        AfxMessageBox(kIdsSampleCodeTooLarge, MB_OK);
    if (bInitOverflow)
        AfxMessageBox(kIdsInitCodeTooLarge, MB_OK);
    return !bSampleOverflow && !bInitOverflow;
}

void IAudioOutputProcessing::PlaceCells(DWORD passId)
{
    m_inLinks.clear();
    m_outLinks.clear();
    PlaceFrameCells(passId, m_inLinks, m_outLinks);
    auto unplaced = [](const SCellLink& link) { return link.channel < 0 || link.offset < 0; };
    std::erase_if(m_inLinks, unplaced);
    std::erase_if(m_outLinks, unplaced);
    m_outLinked.clear();
    for (const SCellLink& link : m_outLinks) {
        if (link.channel >= static_cast<int>(m_outLinked.size()))
            m_outLinked.resize(static_cast<size_t>(link.channel) + 1, false);
        m_outLinked[link.channel] = true;
    }
    m_inMoves.clear();
    m_inMoves.reserve(m_inLinks.size());
    m_outMoves.clear();
    m_outMoves.reserve(m_outLinks.size());
}

void IAudioOutputProcessing::InitData(DWORD passId)
{
    CEngineLock lock(g_engineMutex);
    if (!m_pProcess)
        return;
    InitInputData(passId, m_pProcess.get());
    if (m_pOutputSynth)
        for (IStreamEndPoint* pEnd : m_pOutputSynth->GetStreamEndPoints())
            pEnd->InitData(passId, m_pProcess.get());
}

void IAudioOutputProcessing::RunInit()
{
    CEngineLock lock(g_engineMutex);
    if (m_pProcess && m_pInitCode)
        CodeCallGuard(*m_pInitCode, m_sampleCounter, m_pProcess->GetDataBlock());
}

void IAudioOutputProcessing::ResetSound()
{
    CEngineLock lock(g_engineMutex);
    if (!m_pProcess)
        return;
    InitData(m_pOutputSynth ? m_pOutputSynth->NewPassId() : m_lastPassId + 1);
    RunInit();
}

void IAudioOutputProcessing::ReLink(DWORD passId)
{
    if (static_cast<int>(passId) == m_lastReLinkId)
        return;
    m_lastReLinkId = static_cast<int>(passId);
    Rebuild(passId);
}

void IAudioOutputProcessing::RunSamples(int nFirst, int nCount, const SBlockIO* pIO, double framePosition,
                                        bool bMoving)
{
    if (!m_pProcess || nCount <= 0)
        return;
    m_pProcess->ApplyReadoutRequest();
    BYTE* pBlock = m_pProcess->GetDataBlock();
    float* pFrame = reinterpret_cast<float*>(pBlock + DataBlock::kFramePosition);
    // The per-frame work captures by value: the guarded loop keeps its own copies, which the calls
    // into the code cannot reach, so they stay in registers.
    auto writeFrame = [pFrame, framePosition, bMoving](int i) {
        const float position = static_cast<float>(bMoving ? framePosition + i : framePosition);
        float lanes[DataBlock::kLaneCount];
        for (float& lane : lanes)
            lane = position;
        std::memcpy(pFrame, lanes, sizeof lanes);
    };
    const bool bMoves = PrepareMoves(pBlock, pIO, nFirst, nCount);
    if (!m_bFrameCells && !bMoves) {
        if (m_pSampleCode)
            CodeCallGuardRun(*m_pSampleCode, m_sampleCounter, pBlock, nCount, writeFrame, [](int) {});
        else
            writeFrame(nCount - 1);
        return;
    }
    const SInputMove* const pIns = m_inMoves.data();
    const SInputMove* const pInsEnd = pIns + m_inMoves.size();
    const SOutputMove* const pOuts = m_outMoves.data();
    const SOutputMove* const pOutsEnd = pOuts + m_outMoves.size();
    auto moveInputs = [pIns, pInsEnd](int nFrame) {
        for (const SInputMove* pMove = pIns; pMove != pInsEnd; ++pMove) {
            float lanes[DataBlock::kLaneCount];
            const float value = pMove->pSource[static_cast<ptrdiff_t>(nFrame) * pMove->step];
            for (float& lane : lanes)
                lane = value;
            std::memcpy(pMove->pCell, lanes, sizeof lanes);
        }
    };
    // A mono stream's value is its first lane.
    auto moveOutputs = [pOuts, pOutsEnd](int nFrame) {
        for (const SOutputMove* pMove = pOuts; pMove != pOutsEnd; ++pMove)
            std::memcpy(pMove->pChannel + nFrame, pMove->pCell, sizeof(float));
    };
    auto run = [&](auto&& before, auto&& after) {
        if (m_pSampleCode) {
            CodeCallGuardRun(*m_pSampleCode, m_sampleCounter, pBlock, nCount, before, after);
            return;
        }
        // Nothing compiled: the cells still move, so inputs and outputs stay in step.
        for (int i = 0; i < nCount; ++i) {
            before(i);
            after(i);
        }
    };
    if (!m_bFrameCells) {
        run(
            [writeFrame, moveInputs, nFirst](int i) {
                writeFrame(i);
                moveInputs(nFirst + i);
            },
            [moveOutputs, nFirst](int i) { moveOutputs(nFirst + i); });
        return;
    }
    run(
        [&](int i) {
            writeFrame(i);
            moveInputs(nFirst + i);
            WriteInputCells(pBlock, pIO, nFirst + i);
        },
        [&](int i) {
            moveOutputs(nFirst + i);
            ReadOutputCells(pBlock, pIO, nFirst + i);
        });
}

CString IAudioOutputProcessing::GetCodeListing(CodeListingFn pfnListing) const
{
    if (!m_bCompiled || (!m_pSampleCode && !m_pInitCode))
        return "No audio code compiled";
    CString text;
    for (size_t i = 0; i < m_streamInputs.size(); ++i) {
        CString line;
        line.Format("in%d=%d\r\n", static_cast<int>(i), m_streamInputs[i]->GetOffset(m_lastPassId));
        text += line;
    }
    text += "\r\n***** Init ***** \r\n";
    if (m_pInitCode && pfnListing)
        text += pfnListing(m_pInitCode->GetCode(), m_pInitCode->GetSize(), 0, 400);
    text += "\r\n***** Sample Rate ***** \r\n";
    if (m_pSampleCode && pfnListing)
        text += pfnListing(m_pSampleCode->GetCode(), m_pSampleCode->GetSize(), 0, 400);
    return text;
}

namespace {

// A cell of the build is usable while it lies inside the stream part of the running block.
bool CellFits(int offset, int nBytes, const CMonoSoundProcess* pProcess)
{
    return offset >= DataBlock::kStreamDataStart && pProcess && offset + nBytes <= pProcess->GetDataSize();
}

const float kSilence = 0.0f;

}  // namespace

bool IAudioOutputProcessing::PrepareMoves(BYTE* pBlock, const SBlockIO* pIO, int nFirst, int nCount)
{
    m_inMoves.clear();
    m_outMoves.clear();
    if (!m_bMovesChannels)
        return false;
    const CMonoSoundProcess* pProcess = m_pProcess.get();
    for (const SCellLink& link : m_inLinks) {
        if (!CellFits(link.offset, static_cast<int>(sizeof(float)) * DataBlock::kLaneCount, pProcess))
            continue;
        const int c = link.channel;
        const bool bHas = pIO && pIO->ppInputs && c < pIO->nInputs && pIO->ppInputs[c];
        m_inMoves.push_back({bHas ? pIO->ppInputs[c] : &kSilence, bHas ? 1 : 0, pBlock + link.offset});
    }
    if (pIO && pIO->ppOutputs) {
        for (const SCellLink& link : m_outLinks) {
            const int c = link.channel;
            float* pChannel = c < pIO->nOutputs ? pIO->ppOutputs[c] : nullptr;
            if (!pChannel)
                continue;
            if (CellFits(link.offset, static_cast<int>(sizeof(float)), pProcess))
                m_outMoves.push_back({pChannel, pBlock + link.offset});
            else
                std::memset(pChannel + nFirst, 0, sizeof(float) * static_cast<size_t>(nCount));
        }
        for (int c = 0; c < pIO->nOutputs; ++c)
            if (pIO->ppOutputs[c] && (c >= static_cast<int>(m_outLinked.size()) || !m_outLinked[c]))
                std::memset(pIO->ppOutputs[c] + nFirst, 0, sizeof(float) * static_cast<size_t>(nCount));
    }
    return !m_inMoves.empty() || !m_outMoves.empty();
}
