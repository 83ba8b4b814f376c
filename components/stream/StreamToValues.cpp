#include "components/stream/StreamToValues.h"

#include <algorithm>
#include <cmath>

#include "core/Connector.h"
#include "engine/EngineMutex.h"
#include "engine/Synth.h"
#include "platform/win32/Resources.h"

namespace {

constexpr UINT kIdsToFloatName = 23006, kIdsToFloatDescription = 23007;
constexpr UINT kIdsToFloat4Name = 23014, kIdsToFloat4Description = 23015;
constexpr UINT kIdsToArrayName = 23513, kIdsToArrayDescription = 23512, kIdsToArraysDescription = 23511;
constexpr int kStartLength = 1024;

bool LaneChanged(float now, float before)
{
    return std::isnan(now) || std::isnan(before) || now != before;
}

} // namespace

// ---- the shared end-point frame ------------------------------------------------------------------

CInstStreamEndPointFrame::CInstStreamEndPointFrame(WORD typeId, CInstCustom* pParent, const float* pPosition,
                                                   UINT nameId, UINT descriptionId)
    : CInstStreamFrame(typeId, pParent, pPosition, nameId, descriptionId), IStreamEndPoint(GetSynth())
{
}

CInstStreamEndPointFrame::~CInstStreamEndPointFrame()
{
    Unregister();
    // The module goes before the cells it writes.
    SetCodeModule(nullptr);
}

void CInstStreamEndPointFrame::Attach(CInst* pArg)
{
    CInstStreamFrame::Attach(pArg);
    Register();
}

void CInstStreamEndPointFrame::Detach(CInst* pArg)
{
    CInstStreamFrame::Detach(pArg);
    Unregister();
}

bool CInstStreamEndPointFrame::L2R_StreamIsActive(DWORD id, int index) { return (void)id, (void)index, true; }

void CInstStreamEndPointFrame::L2R_ReLink(DWORD id, int index)
{
    (void)index;
    if (CSynth* pSynth = GetSynth())
        pSynth->ReLinkAudioOutput(id);
}

void CInstStreamEndPointFrame::Compile(DWORD id, int section, CCodeSink& sink) { R2L_Compile(id, section, sink, 0); }
void CInstStreamEndPointFrame::AllocateOffsets(DWORD id, int& offset) { R2L_AllocateOffsets(id, offset, 0); }
void CInstStreamEndPointFrame::InitData(DWORD id, CMonoSoundProcess* pProcess) { R2L_InitData(id, pProcess, 0); }

// ---- stream to float ---------------------------------------------------------------------------------

CString CInstStreamToFloat::GetTemplate() { return "__const p_values;movaps xmm0,in0;mov rax,p_values;movaps [rax],xmm0;"; }

CInstStreamToFloat::CInstStreamToFloat(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamEndPointFrame(typeId, pParent, pPosition, typeId == 690 ? kIdsToFloat4Name : kIdsToFloatName,
                               typeId == 690 ? kIdsToFloat4Description : kIdsToFloatDescription)
{
    m_pValues = static_cast<float*>(AllocateCell(4 * sizeof(float)));
    BuildCode("CInstStreamToFloat", &GetTemplate);
    BindCell("p_values", m_pValues);
    Register();
    AddToAttachList();
}

void CInstStreamToFloat::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    bool changed[4];
    for (int k = 0; k < 4; ++k) {
        // Read once: the audio thread may write the cell meanwhile.
        const float now = m_pValues[k];
        changed[k] = m_bFirstReport || LaneChanged(now, m_reported[k]);
        m_reported[k] = now;
    }
    m_bFirstReport = false;
    for (int k = 0; k < GetOutputCount() && k < 4; ++k)
        if (changed[k])
            GetOutput(k)->Trigger(id);
}

float CInstStreamToFloat::R2L_GetFloat(DWORD id, int index)
{
    (void)id;
    const WORD k = static_cast<WORD>(index);
    return k <= 3 ? m_reported[k] : 0.0f;
}


// ---- stream to float array --------------------------------------------------------------------------

CString CInstStreamToFloatArray::GetTemplate(int nChannels)
{
    CString s = "__const p_buffer;__const p_counter;__const p_nSamples;push rbx;push rcx;push rdx;mov rbx,p_counter;"
                "mov rcx,p_buffer;mov rdx,p_nSamples;mov eax,[rbx];push rax;";
    for (int i = 0; i < nChannels; ++i)
        s += FormatTemplatePiece("fld in%d[0];fstp [rcx+eax*4];add eax,[rdx];", i);
    s += "pop rax;inc eax;cmp eax,[rdx];jnz skipReset;xor eax,eax;skipReset:mov [rbx],eax;pop rdx;pop rcx;pop rbx;";
    return s;
}

CInstStreamToFloatArray::CInstStreamToFloatArray(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamEndPointFrame(typeId, pParent, pPosition, kIdsToArrayName, kIdsToArrayDescription)
{
    m_nChannels = std::clamp(GetInputCount() - 2, 1, kMaxChannels);
    m_pRecording = static_cast<float*>(AllocateCell(sizeof(float) * kMaxLength * static_cast<size_t>(m_nChannels)));
    m_copy.assign(static_cast<size_t>(kMaxLength) * static_cast<size_t>(m_nChannels), 0.0f);
    m_pPosition = static_cast<int*>(AllocateCell(sizeof(int)));
    m_pLength = static_cast<int*>(AllocateCell(sizeof(int)));
    *m_pLength = kStartLength;
    CString key;
    key.Format("CInstStreamToFloatArray%d", m_nChannels);
    if (GetSynth() && !UseCachedAsm(key))
        CompileAsm(key, GetTemplate(m_nChannels));
    BindCell("p_buffer", m_pRecording);
    BindCell("p_counter", m_pPosition);
    BindCell("p_nSamples", m_pLength);
    Register();
    AddToAttachList();
    AddToSoundList();
}

CString CInstStreamToFloatArray::GetDescription()
{
    if (m_nChannels == 1)
        return LoadResString(kIdsToArrayDescription);
    CString s;
    s.Format(LoadResString(kIdsToArraysDescription).GetString(), m_nChannels);
    return s;
}

void CInstStreamToFloatArray::Init()
{
    CInst::Init();
    SetLength(NewTriggerId());
}

void CInstStreamToFloatArray::L2R_TriggerId(DWORD id, int index)
{
    if (index == m_nChannels)
        SetLength(id);
    else if (index == m_nChannels + 1)
        Report(id);
}

void CInstStreamToFloatArray::SetLength(DWORD id)
{
    CConnectorIn* pIn = GetInput(m_nChannels);
    const int length = std::clamp(pIn ? pIn->GetInt(id) : 0, 1, kMaxLength);
    for (int i = 0; i < m_nChannels; ++i)
        m_arrays[i].resize(static_cast<size_t>(length), 0.0f);
    CEngineLock lock(g_engineMutex);
    *m_pPosition = 0;
    *m_pLength = length;
}

void CInstStreamToFloatArray::Report(DWORD id)
{
    int length = 0;
    int position = 0;
    {
        CEngineLock lock(g_engineMutex);
        length = *m_pLength;
        position = *m_pPosition;
        std::copy_n(m_pRecording, static_cast<size_t>(length) * static_cast<size_t>(m_nChannels), m_copy.begin());
    }
    for (int i = 0; i < m_nChannels; ++i) {
        std::vector<float>& out = m_arrays[i];
        out.resize(static_cast<size_t>(length));
        const float* pRing = m_copy.data() + static_cast<size_t>(i) * static_cast<size_t>(length);
        std::copy(pRing + position, pRing + length, out.begin());
        std::copy(pRing, pRing + position, out.begin() + (length - position));
    }
    for (int i = 0; i < m_nChannels && i < GetOutputCount(); ++i)
        GetOutput(i)->Trigger(id);
}

std::vector<float>* CInstStreamToFloatArray::R2L_GetFloatArray(DWORD id, int index)
{
    (void)id;
    return index >= 0 && index < m_nChannels ? &m_arrays[index] : nullptr;
}

