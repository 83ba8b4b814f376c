#include "components/stream/StreamMonoToPoly.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include "asm/CodeModule.h"
#include "core/Connector.h"
#include "core/StreamForwarding.h"
#include "engine/EngineMutex.h"
#include "engine/EngineSeams.h"
#include "engine/PolyCodeSet.h"
#include "engine/Synth.h"
#include "platform/win32/Resources.h"

namespace {

constexpr UINT kIdsName = 25000, kIdsDescription = 25001;
constexpr int kPolySlotBytes = 32;
constexpr int kSections = 4;

const char* const kMonoText = "__const p_value;movaps xmm0,in;shufps xmm0,xmm0,0;mov rax,p_value;movaps [rax],xmm0;";
const char* const kPolyText = "__const p_value;mov rax,p_value;movaps xmm0,[rax];movaps out,xmm0;";

// A clone of the cached module of the key (assembled on a miss); null without the assembler.
CCodeModule* CloneCached(const char* pszKey, const char* pszText)
{
    const SCodeSeam& seam = GetCodeSeam();
    CCodeModule* pCached = seam.pfnFindCachedCodeModule ? seam.pfnFindCachedCodeModule(pszKey, false) : nullptr;
    if (!pCached && seam.pfnAssembleCachedCodeModule)
        pCached = seam.pfnAssembleCachedCodeModule(pszKey, pszText, 2);
    return pCached && !pCached->m_failed ? pCached->Clone() : nullptr;
}

void DeleteModule(CCodeModule*& pModule)
{
    if (!pModule)
        return;
    pModule->DetachAll();
    delete pModule;
    pModule = nullptr;
}

// True the first time an id is seen in the slot.
bool FirstTime(int& slot, DWORD id)
{
    if (static_cast<int>(id) == slot)
        return false;
    slot = static_cast<int>(id);
    return true;
}

} // namespace

CInstStreamMonoToPoly::CInstStreamMonoToPoly(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition), IStreamEndPoint(GetSynth())
{
    m_pCell = static_cast<float*>(std::aligned_alloc(16, 4 * sizeof(float)));
    if (!m_pCell)
        throw std::bad_alloc();
    for (int k = 0; k < 4; ++k)
        m_pCell[k] = static_cast<float>(k + 1);
    if (GetSynth()) {
        CEngineLock lock(g_engineMutex);
        const ULONGLONG cell = static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(m_pCell));
        if (!m_pMono && (m_pMono = CloneCached("CInstStreamMonoToPolyM", kMonoText)))
            m_pMono->BindSymbol("p_value", cell);
        if (!m_pPoly && (m_pPoly = CloneCached("CInstStreamMonoToPolyP", kPolyText)))
            m_pPoly->BindSymbol("p_value", cell);
    }
    IStreamEndPoint::Register();
    AddToAttachList();
}

CInstStreamMonoToPoly::~CInstStreamMonoToPoly()
{
    IStreamEndPoint::Unregister();
    {
        CEngineLock lock(g_engineMutex);
        DeleteModule(m_pMono);
        DeleteModule(m_pPoly);
    }
    std::free(m_pCell);
}

CString CInstStreamMonoToPoly::GetName() { return LoadResString(kIdsName); }
CString CInstStreamMonoToPoly::GetDescription() { return LoadResString(kIdsDescription); }

void CInstStreamMonoToPoly::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    IStreamEndPoint::Register();
}

void CInstStreamMonoToPoly::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    IStreamEndPoint::Unregister();
}

void CInstStreamMonoToPoly::L2R_ReLink(DWORD id, int index)
{
    (void)index;
    if (CSynth* pSynth = GetSynth())
        pSynth->ReLinkAudioOutput(id);
}

bool CInstStreamMonoToPoly::L2R_StreamIsActive(DWORD id, int index) { return (void)id, (void)index, true; }

void CInstStreamMonoToPoly::L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index)
{
    (void)index;
    if (!FirstTime(m_searchId, id))
        return;
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->L2R_GetPolyStreamEndPoints(id, endPoints);
    if (CConnectorIn* pIn = GetInput(0))
        pIn->R2L_GetPolyStreamEndPoints(id, endPoints);
}

void CInstStreamMonoToPoly::R2L_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index)
{
    (void)index;
    if (!FirstTime(m_searchId, id))
        return;
    if (CConnectorIn* pIn = GetInput(0))
        pIn->R2L_GetPolyStreamEndPoints(id, endPoints);
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->L2R_GetPolyStreamEndPoints(id, endPoints);
}

void CInstStreamMonoToPoly::R2L_AllocateOffsets(DWORD id, int& offset, int index)
{
    (void)index;
    if (!FirstTime(m_allocateId, id))
        return;
    if (m_pPoly)
        m_pPoly->SetVariableOffset("out", offset);
    m_outOffset = offset;
    offset += kPolySlotBytes;
}

void CInstStreamMonoToPoly::R2L_Compile(DWORD id, int section, CCodeSink& sink, int index)
{
    (void)index;
    if (section < 0 || section >= kSections || !FirstTime(m_compileIds[section], id))
        return;
    AppendModuleSection(m_pPoly, section, sink);
}

void CInstStreamMonoToPoly::R2L_InitSound(DWORD id, CPolyCodeSet* pCodeSet, int index)
{
    (void)index;
    if (!FirstTime(m_initSoundId, id) || !m_pPoly || !pCodeSet)
        return;
    if (CVar* pOut = m_pPoly->FindVariable("out"))
        pCodeSet->AddCodePart(pOut);
}

int CInstStreamMonoToPoly::R2L_GetOffset(DWORD id, int index)
{
    (void)id, (void)index;
    return m_outOffset;
}

void CInstStreamMonoToPoly::PlaceInput(DWORD id)
{
    CConnectorIn* pIn = GetInput(0);
    if (m_pMono && pIn && m_pMono->FindVariable("in"))
        m_pMono->SetVariableOffset("in", pIn->GetOffset(id));
}

void CInstStreamMonoToPoly::L2R_OffsetChange(DWORD id, CInst* pOrigin, int index)
{
    (void)pOrigin, (void)index;
    if (FirstTime(m_offsetChangeId, id))
        PlaceInput(id);
}

void CInstStreamMonoToPoly::AllocateOffsets(DWORD id, int& offset)
{
    if (!FirstTime(m_endAllocateId, id) || !m_pMono)
        return;
    if (CConnectorIn* pIn = GetInput(0))
        pIn->R2L_AllocateOffsets(id, offset);
    PlaceInput(id);
}

void CInstStreamMonoToPoly::Compile(DWORD id, int section, CCodeSink& sink)
{
    if (section < 0 || section >= kSections || !FirstTime(m_endCompileIds[section], id))
        return;
    if (CConnectorIn* pIn = GetInput(0))
        pIn->R2L_Compile(id, section, sink);
    AppendModuleSection(m_pMono, section, sink);
}

void CInstStreamMonoToPoly::InitData(DWORD id, CMonoSoundProcess* pProcess)
{
    SetMonoSoundProcess(pProcess);
    if (!FirstTime(m_endInitDataId, id))
        return;
    if (CConnectorIn* pIn = GetInput(0))
        pIn->R2L_InitData(id, pProcess);
}
