#include "components/stream/SignalAnalyser.h"

#include <algorithm>
#include <cstring>
#include <x86intrin.h>

#include "asm/CodeStubCache.h"
#include "asm/Disassembler.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/StreamForwarding.h"
#include "engine/CodeCallGuard.h"
#include "engine/DataBlockLayout.h"
#include "engine/EngineMutex.h"
#include "engine/EngineSeams.h"
#include "engine/PolyCodeSet.h"
#include "engine/SoundProcess.h"
#include "engine/StreamBase.h"
#include "engine/Synth.h"
#include "engine/VoicePool.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Resources.h"

namespace {

constexpr UINT kIdsName = 25119, kIdsDescription = 25118;
constexpr int kCountInput = 1;
constexpr int kTriggerInput = 2;
constexpr int kValuesOutput = 0;
constexpr int kListingOutput = 1;
constexpr int kCyclesOutput = 2;
constexpr int kListingLimit = 400;
const char* const kTooLarge = "CInstSignalAnalyser::PolyStreamEndPointCompileAndInit> error: using more than 90000 bytes";


} // namespace

CInstSignalAnalyser::CInstSignalAnalyser(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToAttachList();
    AddToSoundList();
}

CInstSignalAnalyser::~CInstSignalAnalyser()
{
    CEngineLock lock(g_engineMutex);
    LeaveVoices();
}

CString CInstSignalAnalyser::GetName() { return LoadResString(kIdsName); }
CString CInstSignalAnalyser::GetDescription() { return LoadResString(kIdsDescription); }

void CInstSignalAnalyser::Init() { L2R_ReLinkType(NewTriggerId(), 0); }

void CInstSignalAnalyser::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    m_bCompiled = false;
}

bool CInstSignalAnalyser::IsInputLinked(int index)
{
    (void)index;
    return false;
}

void CInstSignalAnalyser::L2R_ReLinkType(DWORD id, int index)
{
    (void)index;
    if (static_cast<int>(id) == m_reLinkId)
        return;
    m_reLinkId = static_cast<int>(id);
    CInstCustom* pParent = GetParent();
    if (!pParent)
        return;
    const std::vector<CInst*>& contents = pParent->GetContents();
    if (std::find(contents.begin(), contents.end(), this) == contents.end())
        return;
    if (CConnectorIn* pIn = GetInput(0))
        pIn->R2L_SetInOutType(NewTriggerId(), kConnectorPoly);
}

void CInstSignalAnalyser::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    CSynth* pSynth = GetSynth();
    if (index != kTriggerInput || !pSynth)
        return;
    CEngineLock lock(g_engineMutex);
    pSynth->m_compiling = 1;
    const DWORD b = NewTriggerId();
    L2R_ReLinkType(b, 0);
    CompileAndInit(b);
    pSynth->m_compiling = 0;
}

std::unique_ptr<CCodeBuffer> CInstSignalAnalyser::BuildBuffer(DWORD id, bool bInit, bool* pbOverflow)
{
    // The staging area ends at a guard page: nothing is written past the limit.
    CCodeStagingArea staging;
    if (!staging.Allocate(kMaxCodeBytes))
        return nullptr;
    CCodeSink sink;
    sink.BindBytes(staging.GetBase(), kMaxCodeBytes);
    AppendStubSection(kStubEntry, sink);
    CConnectorIn* pIn = GetInput(0);
    if (pIn) {
        if (bInit) {
            pIn->R2L_Compile(id, StageToSection(0), sink);
        } else {
            for (int stage = 1; stage <= 3; ++stage)
                pIn->R2L_Compile(id, StageToSection(stage), sink);
        }
    }
    AppendStubSection(kStubExit, sink);
    if (sink.HasOverflowed()) {
        *pbOverflow = true;
        return nullptr;
    }
    auto pBuffer = std::make_unique<CCodeBuffer>();
    if (!pBuffer->AssignCompiled(sink))
        return nullptr;
    return pBuffer;
}

void CInstSignalAnalyser::CompileAndInit(DWORD id)
{
    CConnectorIn* pIn = GetInput(0);
    if (!pIn)
        return;
    int nDataSize = DataBlock::kStreamDataStart;
    BeginDataBlockLayout();
    pIn->R2L_AllocateOffsets(id, nDataSize);
    bool bOverflow = false;
    std::unique_ptr<CCodeBuffer> pSample = BuildBuffer(id, false, &bOverflow);
    std::unique_ptr<CCodeBuffer> pInit = BuildBuffer(id, true, &bOverflow);
    if (bOverflow) {
        // Shown once, and neither buffer is installed: the analyser keeps what it had.
        AfxMessageBox(kTooLarge, MB_OK);
        return;
    }
    m_pSampleCode = std::move(pSample);
    m_pInitCode = std::move(pInit);
    m_bCompiled = true;
    if (CConnectorOut* pListing = GetOutput(kListingOutput))
        pListing->Trigger(id);

    CPolyVoicePool pool(GetSynth());
    CPolyCodeSet codeSet;
    codeSet.SetVoicePool(&pool);
    codeSet.Reset(id);
    pIn->R2L_InitSound(id, &codeSet);
    pool.Prepare(1, &codeSet, nDataSize);
    CPolySoundProcess* pVoice = pool.AcquireVoice(nullptr);
    if (!pVoice)
        return;
    BYTE* pBlock = pVoice->GetDataBlock();
    codeSet.InitVoiceData(id, pBlock, pVoice->GetBlockSize());
    const int lanes[4] = {-1, 0, 0, 0};
    std::memcpy(pBlock + DataBlock::kChannelMaskLanes, lanes, sizeof lanes);
    Measure(pBlock, pVoice->GetBlockSize());
}

void CInstSignalAnalyser::Measure(BYTE* pBlock, int nBlockSize)
{
    const DWORD b = NewTriggerId();
    CConnectorIn* pCount = GetInput(kCountInput);
    const int asked = pCount ? pCount->GetInt(b) : 0;
    m_nSamples = asked < 2 ? 1 : asked;
    if (m_pInitCode)
        CodeCallGuard(*m_pInitCode, 0, pBlock);
    const int offset = GetInput(0)->GetOffset(b);
    const bool bReadable = offset >= DataBlock::kStreamDataStart && offset + 4 <= nBlockSize;
    // Filled after the loop: nothing in it allocates.
    std::vector<unsigned int> words(static_cast<size_t>(m_nSamples), 0);
    std::vector<unsigned long long> ticks(static_cast<size_t>(m_nSamples), 0);
    if (m_pSampleCode) {
        std::int64_t counter = -1;
        unsigned long long start = 0;
        CodeCallGuardRun(
            *m_pSampleCode, counter, pBlock, m_nSamples, [&](int) { start = __rdtsc(); },
            [&](int j) {
                ticks[static_cast<size_t>(j)] = __rdtsc() - start;
                if (bReadable)
                    std::memcpy(&words[static_cast<size_t>(j)], pBlock + offset, sizeof(unsigned int));
            });
    }
    m_values.resize(words.size());
    std::memcpy(m_values.data(), words.data(), words.size() * sizeof(float));
    m_cycles.assign(ticks.begin(), ticks.end());
    const DWORD fired = NewTriggerId();
    if (CConnectorOut* pOut = GetOutput(kValuesOutput))
        pOut->Trigger(fired);
    if (CConnectorOut* pOut = GetOutput(kCyclesOutput))
        pOut->Trigger(fired);
}

std::vector<float>* CInstSignalAnalyser::R2L_GetFloatArray(DWORD id, int index)
{
    (void)id;
    if (index == kValuesOutput)
        return &m_values;
    if (index == kCyclesOutput)
        return &m_cycles;
    return nullptr;
}

CString CInstSignalAnalyser::R2L_GetString(DWORD id, int index)
{
    (void)id, (void)index;
    if (!m_bCompiled)
        return CString();
    CString text = "***** Init ***** \r\n";
    text += ListCodeBuffer(m_pInitCode.get(), kListingLimit);
    text += "\r\n***** Sample Rate ***** \r\n";
    text += ListCodeBuffer(m_pSampleCode.get(), kListingLimit);
    return text;
}

void CInstSignalAnalyser::L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index)
{
    (void)id;
    if (index == 0)
        endPoints.Insert(this);
}
