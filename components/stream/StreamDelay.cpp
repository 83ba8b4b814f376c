#include "components/stream/StreamDelay.h"

#include <cstring>

#include "core/Connector.h"
#include "engine/EngineMutex.h"
#include "platform/win32/Resources.h"

namespace {

constexpr UINT kIdsDelayName = 21224, kIdsDelayDescription = 21225;
constexpr UINT kIdsDelayDoubleName = 21231, kIdsDelayDoubleDescription = 21232;
constexpr UINT kIdsDelaySampleName = 21244, kIdsDelaySampleDescription = 21243;
constexpr UINT kIdsDelaySampleDoubleName = 21247, kIdsDelaySampleDoubleDescription = 21246;

constexpr int kFloatFrameBytes = 16;
constexpr int kDoubleFrameBytes = 32;
// Byte positions wrap inside the buffer and stay frame aligned.
constexpr int kFloatPositionMask = CInstStreamDelayLine::kFrames * kFloatFrameBytes - kFloatFrameBytes;
constexpr int kDoublePositionMask = CInstStreamDelayLine::kFrames * kDoubleFrameBytes - kDoubleFrameBytes;

} // namespace

CString GetDelayTemplate()
{
    CString s = "int cnt = 0;__const p_delayBytes;__const p_buffer;stage 1;push rcx;mov eax,cnt;mov rcx,p_buffer;"
                "movaps xmm0,[rax+rcx];";
    s += FormatTemplatePiece("add eax,%d;", kFloatFrameBytes);
    s += "movaps out0,xmm0;";
    s += FormatTemplatePiece("and eax,%d;", kFloatPositionMask);
    s += "mov cnt,eax;pop rcx;stage 3;push rcx;movaps xmm0,in0;mov eax,cnt;mov rcx,p_delayBytes;add eax,[rcx];";
    s += FormatTemplatePiece("and eax,%d;", kFloatPositionMask);
    s += "mov rcx,p_buffer;movaps [rax+rcx],xmm0;pop rcx;";
    return s;
}

CString GetDelayDoubleTemplate()
{
    CString s = "streamdoublein in0;streamdoubleout out0;int cnt = 0;__const p_delayBytes;__const p_buffer;stage 1;"
                "push rcx;mov eax,cnt;mov rcx,p_buffer;movapd xmm0,[rax+rcx];movapd xmm1,[rax+rcx+16];";
    s += FormatTemplatePiece("add eax,%d;", kDoubleFrameBytes);
    s += "movapd out0[0],xmm0;movapd out0[2],xmm1;";
    s += FormatTemplatePiece("and eax,%d;", kDoublePositionMask);
    s += "mov cnt,eax;pop rcx;stage 3;push rcx;movapd xmm0,in0[0];movapd xmm1,in0[2];mov eax,cnt;"
         "mov rcx,p_delayBytes;add eax,[rcx];";
    s += FormatTemplatePiece("and eax,%d;", kDoublePositionMask);
    s += "mov rcx,p_buffer;movapd [rax+rcx],xmm0;movapd [rax+rcx+16],xmm1;pop rcx;";
    return s;
}

CString GetDelaySampleTemplate()
{
    return "float prev=0;stage 3;movaps xmm0,in0;movaps prev,xmm0;stage 1;movaps xmm0,prev;movaps out0,xmm0;";
}

CString GetDelaySampleDoubleTemplate()
{
    return "streamdoublein in0;streamdoubleout out0;double prev=0;stage 3;movapd xmm0,in0[0];movapd xmm1,in0[2];"
           "movapd prev[0],xmm0;movapd prev[2],xmm1;stage 1;movapd xmm0,prev[0];"
           "movapd xmm1,prev[2];movapd out0[0],xmm0;movapd out0[2],xmm1;";
}

CInstStreamDelayLine::CInstStreamDelayLine(WORD typeId, CInstCustom* pParent, const float* pPosition, UINT nameId,
                                           UINT descriptionId, int frameBytes, const CString& key,
                                           TemplateFn pfnTemplate)
    : CInstStreamFrame(typeId, pParent, pPosition, nameId, descriptionId), m_frameBytes(frameBytes)
{
    // The whole line once, for the component's life; a length change only clears it.
    m_pBuffer = static_cast<BYTE*>(AllocateCell(GetBufferBytes()));
    m_pLengthBytes = static_cast<int*>(AllocateCell(16));
    *m_pLengthBytes = kDefaultFrames * m_frameBytes;
    if (BuildCode(key, pfnTemplate)) {
        BindCell("p_delayBytes", m_pLengthBytes);
        BindCell("p_buffer", m_pBuffer);
    }
    AddToSoundList();
}

void CInstStreamDelayLine::SetLength(DWORD triggerId)
{
    if (!GetSynth())
        return;
    CEngineLock lock(g_engineMutex);
    CConnectorIn* pLength = GetInput(1);
    int frames = pLength ? pLength->GetInt(triggerId) : 0;
    if (frames >= kFrames)
        frames = kFrames - 1;
    if (frames <= 0)
        frames = 1;
    *m_pLengthBytes = frames * m_frameBytes;
    ClearBuffer();
}

void CInstStreamDelayLine::ClearBuffer() { std::memset(m_pBuffer, 0, GetBufferBytes()); }

void CInstStreamDelayLine::Init()
{
    const DWORD id = NewTriggerId();
    L2R_ReLinkType(id, 0);
    SetLength(id);
}

void CInstStreamDelayLine::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    SetLength(id);
}

void CInstStreamDelayLine::R2L_InitSound(DWORD id, CPolyCodeSet* pCodeSet, int index)
{
    CInstStreamFrame::R2L_InitSound(id, pCodeSet, index);
    // Once per pass: the pass reaches the component through each of its outputs.
    if (id != m_lastClearSoundId) {
        m_lastClearSoundId = id;
        ClearBuffer();
    }
}

void CInstStreamDelayLine::R2L_InitData(DWORD id, CMonoSoundProcess* pProcess, int index)
{
    CInstStreamFrame::R2L_InitData(id, pProcess, index);
    if (id != m_lastClearDataId) {
        m_lastClearDataId = id;
        ClearBuffer();
    }
}

CInstStreamDelay::CInstStreamDelay(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamDelayLine(typeId, pParent, pPosition, kIdsDelayName, kIdsDelayDescription, kFloatFrameBytes,
                           "CInstStreamDelay", &GetDelayTemplate)
{
}

CInstStreamDelayDouble::CInstStreamDelayDouble(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamDelayLine(typeId, pParent, pPosition, kIdsDelayDoubleName, kIdsDelayDoubleDescription,
                           kDoubleFrameBytes, "CInstStreamDelayDouble", &GetDelayDoubleTemplate)
{
}

CInstStreamDelaySample::CInstStreamDelaySample(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, kIdsDelaySampleName, kIdsDelaySampleDescription)
{
    BuildCode("CInstStreamDelaySample", &GetDelaySampleTemplate);
}

CInstStreamDelaySampleDouble::CInstStreamDelaySampleDouble(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, kIdsDelaySampleDoubleName, kIdsDelaySampleDoubleDescription)
{
    BuildCode("CInstStreamDelaySampleDouble", &GetDelaySampleDoubleTemplate);
}
