#include "components/stream/StreamPolyToMono.h"

#include <bit>
#include <cstdint>
#include <strings.h>

#include "asm/CodeModule.h"
#include "asm/CodeVariables.h"
#include "core/Connector.h"
#include "core/StreamForwarding.h"
#include "engine/DataBlockLayout.h"
#include "engine/EngineMutex.h"
#include "engine/EngineSeams.h"
#include "engine/SoundProcess.h"
#include "engine/Synth.h"
#include "platform/win32/Resources.h"

namespace {

constexpr UINT kIdsSumName = 26364, kIdsSumDescription = 26363;
constexpr UINT kIdsHopName = 26370, kIdsHopDescription = 26369;
constexpr UINT kIdsMaxName = 26368, kIdsMaxDescription = 26367;
constexpr UINT kIdsMinName = 26366, kIdsMinDescription = 26365;
constexpr UINT kIdsSelectiveName = 26372, kIdsSelectiveDescription = 26371;
constexpr int kListingOutput = 1;
constexpr int kExtraInput = 1;
constexpr int kMaxHop = 4096;

enum class EFold { Sum, Max, Min, Hop, Selective };

struct SForm {
    WORD typeId;
    EFold kind;
    bool bFold;
    const char* pszKey;
    // The lane-keeping twin of a folding form is named apart, so that the toolbox does not list
    // two entries alike; null: the class's own name.
    const char* pszName = nullptr;
};

constexpr SForm kForms[] = {
    {8, EFold::Sum, true, "CInstStreamPolyToMono"},
    {1173, EFold::Sum, false, "CInstStreamPolyToPackedMono", "Poly to Packed Mono"},
    {1113, EFold::Max, true, "CInstStreamPolyToMonoMax"},
    {1175, EFold::Max, false, "CInstStreamPolyToPackedMonoMax", "Poly to Packed Mono Max"},
    {1112, EFold::Min, true, "CInstStreamPolyToMonoMin"},
    {1174, EFold::Min, false, "CInstStreamPolyToPackedMonoMin", "Poly to Packed Mono Min"},
    {1165, EFold::Hop, true, "CInstStreamPolyToMonoHop"},
    {1176, EFold::Hop, false, "CInstStreamPolyToPackedMonoHop", "Poly to Packed Mono Hop"},
    {1177, EFold::Selective, false, "CInstStreamPolyToMonoSelective"},
};

const SForm* FindForm(WORD typeId)
{
    for (const SForm& f : kForms)
        if (f.typeId == typeId)
            return &f;
    return nullptr;
}

const char* const kSumA =
    "__const p_codeMem;__const p_nProcesses;__const p_dataMems;xorps xmm0,xmm0;push rbx;mov rbx,p_nProcesses;"
    "mov ebx,[rbx];cmp ebx,0;jz bypass_all_processing;push rdx;push rdi;mov rdi,p_dataMems;push rsi;"
    "mov rsi,p_codeMem;mov rsi,[rsi];cmp rsi,0;jz collect_loop;push rbx;call_loop:dec ebx;mov rdx,[rdi+rbx*8];"
    "call rsi;cmp ebx,0;jnz call_loop;pop rbx;xorps xmm0,xmm0;collect_loop:dec ebx;mov rdx,[rdi+rbx*8];"
    "xchg rbp,rdx;movaps xmm1,_CHANNEL_MASK_OFFSET;andps xmm1,inPoly;xchg rbp,rdx;addps xmm0,xmm1;cmp ebx,0;"
    "jnz collect_loop;pop rsi;pop rdi;pop rdx;";

// The maximum's piece A; the minimum takes +infinity and minps in place of -infinity and maxps.
CString ExtremeA(bool bMax)
{
    CString s = "__const p_codeMem;__const p_nProcesses;__const p_dataMems;";
    s += bMax ? "float reset=0xff800000;" : "float reset=0x7f800000;";
    s += "movaps xmm0,reset;push rbx;mov rbx,p_nProcesses;mov ebx,[rbx];cmp ebx,0;jz bypass_all_processing;"
         "push rdx;push rdi;mov rdi,p_dataMems;push rsi;mov rsi,p_codeMem;mov rsi,[rsi];cmp rsi,0;jz collect_loop;"
         "push rbx;call_loop:dec ebx;mov rdx,[rdi+rbx*8];call rsi;cmp ebx,0;jnz call_loop;pop rbx;"
         "movaps xmm0,reset;collect_loop:dec ebx;mov rdx,[rdi+rbx*8];xchg rbp,rdx;"
         "movaps xmm1,_CHANNEL_MASK_OFFSET;movaps xmm2,xmm1;cmpps xmm1,xmm1,7;andps xmm2,inPoly;xchg rbp,rdx;"
         "andps xmm1,reset;orps xmm1,xmm2;";
    s += bMax ? "maxps xmm0,xmm1;" : "minps xmm0,xmm1;";
    s += "cmp ebx,0;jnz collect_loop;pop rsi;pop rdi;pop rdx;";
    return s;
}

const char* const kHopA =
    "__const p_codeMem;__const p_nProcesses;__const p_dataMems;__const p_hopSamples;push rdx;push rbx;"
    "mov rbx,p_nProcesses;mov ebx,[rbx];push rdi;mov rdi,p_dataMems;push rsi;mov rsi,p_codeMem;mov rsi,[rsi];"
    "cmp rsi,0;jz bypass_calls;cmp ebx,0;jz bypass_calls;push rbx;call_loop:dec ebx;mov rdx,[rdi+rbx*8];"
    "call rsi;cmp ebx,0;jnz call_loop;pop rbx;bypass_calls:mov rsi,p_hopSamples;test [rsi],ecx;jnz hop;"
    "xorps xmm0,xmm0;collect_loop:cmp ebx,0;jz bypass_collect;dec ebx;mov rdx,[rdi+rbx*8];xchg rbp,rdx;"
    "movaps xmm1,_CHANNEL_MASK_OFFSET;andps xmm1,inPoly;xchg rbp,rdx;addps xmm0,xmm1;jmp collect_loop;"
    "bypass_collect:";

// The lane fold with the operation of the kind: every lane becomes the fold of the four.
CString FoldB(const char* pszOp)
{
    CString s;
    s.Format("movaps xmm1,xmm0;movhlps xmm1,xmm1;movlhps xmm0,xmm0;%s xmm0,xmm1;movaps xmm1,xmm0;"
             "shufps xmm1,xmm1,57;%s xmm0,xmm1;",
             pszOp, pszOp);
    return s;
}

const char* const kPlainC = "bypass_all_processing:movaps outMono,xmm0;pop rbx;";
const char* const kHopC = "movaps outMono,xmm0;hop:pop rsi;pop rdi;pop rbx;pop rdx;";

// The select index is compared unsigned: negative, NaN (0x80000000) and too large all give 0 and
// never index outside the table.
const char* const kSelective =
    "__const p_codeMem;__const p_nProcesses;__const p_dataMems;xorps xmm0,xmm0;push rbx;mov rbx,p_nProcesses;"
    "mov ebx,[rbx];cmp ebx,0;jz bypass_all_processing;push rdx;push rdi;mov rdi,p_dataMems;push rsi;"
    "mov rsi,p_codeMem;mov rsi,[rsi];cmp rsi,0;jz collect_output;push rbx;call_loop:dec ebx;"
    "mov rdx,[rdi+rbx*8];call rsi;cmp ebx,0;jnz call_loop;pop rbx;xorps xmm0,xmm0;collect_output:push rax;"
    "cvtss2si eax,inSelect;cmp ebx,eax;jbe bypass_select;mov rdx,[rdi+eax*8];xchg rbp,rdx;"
    "movaps xmm0,_CHANNEL_MASK_OFFSET;andps xmm0,inPoly;xchg rbp,rdx;bypass_select:pop rax;pop rsi;pop rdi;"
    "pop rdx;bypass_all_processing:movaps outMono,xmm0;pop rbx;";

bool StartsWithNoCase(const CString& name, const char* pszPrefix)
{
    return strncasecmp(name.GetString(), pszPrefix, std::char_traits<char>::length(pszPrefix)) == 0;
}

int RoundUp16(int n) { return (n + 15) / 16 * 16; }

} // namespace

CString CInstStreamPolyToMonoBase::GetTemplate(WORD typeId)
{
    const SForm* pForm = FindForm(typeId);
    if (!pForm)
        return CString();
    // Pieces A, B (the fold, Mono ids only) and C.
    CString a;
    const char* pszFoldOp = "addps";
    const char* pszC = kPlainC;
    switch (pForm->kind) {
    case EFold::Sum:
        a = kSumA;
        break;
    case EFold::Max:
    case EFold::Min:
        a = ExtremeA(pForm->kind == EFold::Max);
        pszFoldOp = pForm->kind == EFold::Max ? "maxps" : "minps";
        break;
    case EFold::Hop:
        a = kHopA;
        pszC = kHopC;
        break;
    case EFold::Selective:
        return kSelective;
    }
    return a + (pForm->bFold ? FoldB(pszFoldOp) : CString()) + pszC;
}

CString CInstStreamPolyToMonoBase::GetCacheKey(WORD typeId)
{
    const SForm* pForm = FindForm(typeId);
    return pForm ? CString(pForm->pszKey) : CString();
}

bool CInstStreamPolyToMonoBase::FoldsLanes() const
{
    const SForm* pForm = FindForm(GetAskedTypeId());
    return pForm && pForm->bFold;
}

CInstStreamPolyToMonoBase::CInstStreamPolyToMonoBase(WORD typeId, CInstCustom* pParent, const float* pPosition,
                                                     UINT nameId, UINT descriptionId)
    : CInst(typeId, pParent, pPosition), m_nameId(nameId), m_descriptionId(descriptionId)
{
    AddToSoundList();
    const CString key = GetCacheKey(typeId);
    if (key.IsEmpty())
        return;
    // The process-wide cache is shared with every other user: looked up and filled under the mutex.
    CEngineLock lock(g_engineMutex);
    const SCodeSeam& seam = GetCodeSeam();
    CCodeModule* pCached = seam.pfnFindCachedCodeModule ? seam.pfnFindCachedCodeModule(key, false) : nullptr;
    if (!pCached && seam.pfnAssembleCachedCodeModule)
        pCached = seam.pfnAssembleCachedCodeModule(key, GetTemplate(typeId), 2);
    if (pCached && !pCached->m_failed)
        m_pCode = pCached->Clone();
}

CInstStreamPolyToMonoBase::~CInstStreamPolyToMonoBase()
{
    CEngineLock lock(g_engineMutex);
    LeaveVoices();
    if (m_pCode) {
        m_pCode->DetachAll();
        delete m_pCode;
        m_pCode = nullptr;
    }
}

CString CInstStreamPolyToMonoBase::GetName()
{
    const SForm* pForm = FindForm(GetAskedTypeId());
    return pForm && pForm->pszName ? CString(pForm->pszName) : LoadResString(m_nameId);
}
CString CInstStreamPolyToMonoBase::GetDescription() { return LoadResString(m_descriptionId); }

void CInstStreamPolyToMonoBase::Init()
{
    if (!GetSynth())
        return;
    const DWORD id = NewTriggerId();
    L2R_ReLinkType(id, 0);
    L2R_TriggerId(id, kExtraInput);
}

void CInstStreamPolyToMonoBase::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    CEngineLock lock(g_engineMutex);
    LeaveVoices();
    DetachVoices(m_pVoices);
}

void CInstStreamPolyToMonoBase::BindAddress(const char* pszName, const void* p)
{
    if (m_pCode)
        m_pCode->BindSymbol(pszName, static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(p)));
}

void CInstStreamPolyToMonoBase::PlaceVariable(const char* pszName, int offset)
{
    if (m_pCode)
        m_pCode->SetVariableOffset(pszName, offset);
}

void CInstStreamPolyToMonoBase::RebindVoiceTable()
{
    if (m_pVoices) {
        m_pVoiceTable = m_pVoices->GetVoiceTable();
    } else {
        m_pVoiceTable = &m_emptyVoiceTable;
        m_pVoiceCode = nullptr;
    }
    BindAddress("p_dataMems", &m_pVoiceTable->blocks[0]);
    BindAddress("p_nProcesses", &m_pVoiceTable->count);
}

void CInstStreamPolyToMonoBase::AttachVoices(CInstVoicesToPoly* pVoices)
{
    m_pVoices = pVoices;
    RebindVoiceTable();
}

void CInstStreamPolyToMonoBase::DetachVoices(CInstVoicesToPoly* pVoices)
{
    if (!pVoices || pVoices != m_pVoices)
        return;
    m_pVoices = nullptr;
    RebindVoiceTable();
}

bool CInstStreamPolyToMonoBase::IsActive()
{
    CConnectorOut* pOut = GetOutput(0);
    return pOut && pOut->L2R_StreamIsActive(NewTriggerId());
}

void CInstStreamPolyToMonoBase::AllocateOffsets(DWORD id, int& nSize)
{
    if (CConnectorIn* pIn = GetInput(0))
        pIn->R2L_AllocateOffsets(id, nSize);
}

void CInstStreamPolyToMonoBase::InitSound(DWORD id, CPolyCodeSet* pCodeSet)
{
    if (CConnectorIn* pIn = GetInput(0))
        pIn->R2L_InitSound(id, pCodeSet);
}

void CInstStreamPolyToMonoBase::Compile(DWORD id, int section, CCodeSink& sink)
{
    if (CConnectorIn* pIn = GetInput(0))
        pIn->R2L_Compile(id, section, sink);
}

void CInstStreamPolyToMonoBase::ReLink(DWORD id)
{
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->L2R_ReLink(id);
}

void CInstStreamPolyToMonoBase::OnCompiled(DWORD id)
{
    RebindVoiceTable();
    if (GetOutputCount() > kListingOutput)
        GetOutput(kListingOutput)->Trigger(id);
}

void CInstStreamPolyToMonoBase::PlaceExtraInputs(DWORD id) { (void)id; }

void CInstStreamPolyToMonoBase::R2L_AllocateOffsets(DWORD id, int& offset, int index)
{
    (void)index;
    if (static_cast<int>(id) == m_allocateId)
        return;
    m_allocateId = static_cast<int>(id);
    m_outOffset = offset;
    offset += 16;
    if (!m_pCode)
        return;
    PlaceVariable("outMono", m_outOffset);
    PlaceExtraInputs(id);
    for (CVar* pVar : m_pCode->m_variables) {
        if (StartsWithNoCase(pVar->m_name, "in") || StartsWithNoCase(pVar->m_name, "out") ||
            LookupStreamFieldOffset(pVar->m_name) >= 0)
            continue;
        m_pCode->SetVariableOffset(pVar->m_name, offset);
        offset += RoundUp16(pVar->GetDataSize() > 0 ? pVar->GetDataSize() : 16);
    }
}

void CInstStreamPolyToMonoBase::R2L_Compile(DWORD id, int section, CCodeSink& sink, int index)
{
    (void)section, (void)index;
    // One guard for every section: the code goes with the first section the pass asks for, which
    // is the one that runs first, ahead of the code that reads "outMono".
    if (static_cast<int>(id) == m_compileId)
        return;
    m_compileId = static_cast<int>(id);
    CConnectorIn* pIn = GetInput(0);
    const int polyOffset = pIn ? pIn->GetOffset(id) : -1;
    if (!m_pCode || polyOffset < DataBlock::kStreamDataStart)
        return;
    PlaceExtraInputs(id);
    m_pVoiceCode = m_pVoices ? m_pVoices->TakeVoiceCode(id) : nullptr;
    BindAddress("p_codeMem", &m_pVoiceCode);
    BindAddress("p_dataMems", &m_pVoiceTable->blocks[0]);
    BindAddress("p_nProcesses", &m_pVoiceTable->count);
    PlaceVariable("inPoly", polyOffset);
    AppendModuleSection(m_pCode, StageToSection(2), sink);
}

void CInstStreamPolyToMonoBase::R2L_InitData(DWORD id, CMonoSoundProcess* pProcess, int index)
{
    (void)index;
    SetMonoSoundProcess(pProcess);
    if (static_cast<int>(id) == m_initDataId)
        return;
    m_initDataId = static_cast<int>(id);
    if (!m_pCode || !pProcess)
        return;
    m_pCode->AddSoundProcess(pProcess);
    BYTE* pBlock = pProcess->GetDataBlock();
    for (CVar* pVar : m_pCode->m_variables) {
        if (StartsWithNoCase(pVar->m_name, "in") || LookupStreamFieldOffset(pVar->m_name) >= 0)
            continue;
        if (pVar->m_offset < DataBlock::kStreamDataStart ||
            pVar->m_offset + pVar->GetDataSize() > pProcess->GetBlockSize())
            continue;
        pVar->WriteLanes(id, pBlock);
    }
}

int CInstStreamPolyToMonoBase::R2L_GetOffset(DWORD id, int index)
{
    (void)id, (void)index;
    return m_outOffset;
}

CString CInstStreamPolyToMonoBase::R2L_GetString(DWORD id, int index)
{
    (void)id, (void)index;
    return m_pVoices ? m_pVoices->GetCodeListing() : CString("No compiled yet");
}

void CInstStreamPolyToMonoBase::L2R_ReLink(DWORD id, int index)
{
    (void)index;
    if (m_pVoices)
        m_pVoices->ReLinkVoices(id);
}

void CInstStreamPolyToMonoBase::L2R_OffsetChange(DWORD id, CInst* pOrigin, int index)
{
    (void)pOrigin;
    if (!m_pCode || static_cast<int>(id) == m_offsetChangeId)
        return;
    m_offsetChangeId = static_cast<int>(id);
    if (index == 0) {
        const int offset = GetInput(0) ? GetInput(0)->GetOffset(id) : -1;
        if (offset != -1)
            PlaceVariable("inPoly", offset);
    }
    PlaceExtraInputs(id);
}

void CInstStreamPolyToMonoBase::L2R_GetPolyStreamEndPoints(DWORD id, CPolyEndPointSet& endPoints, int index)
{
    (void)id;
    if (index == 0)
        endPoints.Insert(this);
}

// ---- the classes ------------------------------------------------------------------------------------

CInstStreamPolyToMono::CInstStreamPolyToMono(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamPolyToMonoBase(typeId, pParent, pPosition, kIdsSumName, kIdsSumDescription)
{
}

CInstStreamPolyToMonoMax::CInstStreamPolyToMonoMax(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamPolyToMonoBase(typeId, pParent, pPosition, kIdsMaxName, kIdsMaxDescription)
{
}

CInstStreamPolyToMonoMin::CInstStreamPolyToMonoMin(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamPolyToMonoBase(typeId, pParent, pPosition, kIdsMinName, kIdsMinDescription)
{
}

CInstStreamPolyToMonoHop::CInstStreamPolyToMonoHop(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamPolyToMonoBase(typeId, pParent, pPosition, kIdsHopName, kIdsHopDescription)
{
    if (m_pCode)
        m_pCode->BindSymbol("p_hopSamples", static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(&m_hopMask)));
}

int CInstStreamPolyToMonoHop::HopMask(int hopLength)
{
    if (hopLength < 1)
        return 0;
    if (hopLength == 1)
        return 1;
    const int width = std::bit_width(static_cast<unsigned>(hopLength - 1));
    const int count = width >= 12 ? kMaxHop : 1 << width;
    return count - 1;
}

void CInstStreamPolyToMonoHop::L2R_TriggerId(DWORD id, int index)
{
    if (index != kExtraInput || !GetSynth())
        return;
    CEngineLock lock(g_engineMutex);
    CConnectorIn* pIn = GetInput(kExtraInput);
    m_hopMask = HopMask(pIn ? pIn->GetInt(id) : 0);
}

CInstStreamPolyToMonoSelective::CInstStreamPolyToMonoSelective(WORD typeId, CInstCustom* pParent,
                                                               const float* pPosition)
    : CInstStreamPolyToMonoBase(typeId, pParent, pPosition, kIdsSelectiveName, kIdsSelectiveDescription)
{
}

void CInstStreamPolyToMonoSelective::Init()
{
    CInstStreamPolyToMonoBase::Init();
    if (GetSynth())
        L2R_ReLinkType(NewTriggerId(), kExtraInput);
}

void CInstStreamPolyToMonoSelective::R2L_AllocateOffsets(DWORD id, int& offset, int index)
{
    if (CConnectorIn* pIn = GetInput(kExtraInput))
        pIn->R2L_AllocateOffsets(id, offset);
    CInstStreamPolyToMonoBase::R2L_AllocateOffsets(id, offset, index);
}

void CInstStreamPolyToMonoSelective::R2L_Compile(DWORD id, int section, CCodeSink& sink, int index)
{
    if (CConnectorIn* pIn = GetInput(kExtraInput))
        pIn->R2L_Compile(id, section, sink);
    CInstStreamPolyToMonoBase::R2L_Compile(id, section, sink, index);
}

void CInstStreamPolyToMonoSelective::R2L_InitData(DWORD id, CMonoSoundProcess* pProcess, int index)
{
    if (CConnectorIn* pIn = GetInput(kExtraInput))
        pIn->R2L_InitData(id, pProcess);
    CInstStreamPolyToMonoBase::R2L_InitData(id, pProcess, index);
}

void CInstStreamPolyToMonoSelective::PlaceExtraInputs(DWORD id)
{
    CConnectorIn* pIn = GetInput(kExtraInput);
    const int offset = pIn ? pIn->GetOffset(id) : -1;
    if (offset != -1)
        PlaceVariable("inSelect", offset);
}
