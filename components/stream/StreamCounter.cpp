#include "components/stream/StreamCounter.h"

#include <cmath>

#include "core/Connector.h"
#include "engine/Synth.h"
#include "platform/win32/Resources.h"

namespace {

constexpr WORD kDezipTypeId = 535;
constexpr WORD kFloatDezipTypeId = 594;

constexpr UINT kIdsCounterName = 24666, kIdsCounterDescription = 24667;
constexpr UINT kIdsCounterDoubleName = 24671, kIdsCounterDoubleDescription = 24672;
constexpr UINT kIdsImpulseName = 21555, kIdsImpulseDescription = 21556;
constexpr UINT kIdsGlideName = 22245, kIdsGlideDescription = 22246;
constexpr UINT kIdsDezipName = 21209, kIdsDezipDescription = 21208;
constexpr UINT kIdsFloatDezipName = 26248, kIdsFloatDezipDescription = 26249;

// An unset (or zero) dezip time.
constexpr float kDefaultDezipMs = 40.0f;

// The time input in milliseconds with a fresh trigger id; 0 stands for the default.
float ReadTimeMs(CInst* pInst, DWORD triggerId)
{
    CConnectorIn* pTime = pInst->GetInput(1);
    const float t = pTime ? pTime->GetFloat(triggerId) : 0.0f;
    return t == 0.0f ? kDefaultDezipMs : t;
}

void FillLanes(float* pCell, float value)
{
    for (int lane = 0; lane < 4; ++lane)
        pCell[lane] = value;
}

} // namespace

CString GetCounterTemplate()
{
    return "float f_increment = 1;__const p_counter;mov rax,p_counter;movaps xmm0,[rax];movaps out0,xmm0;"
           "addps xmm0,f_increment;movaps [rax],xmm0;";
}

CString GetCounterDoubleTemplate()
{
    return "streamdoubleout out0;double f_increment = 1;__const p_counter;mov rax,p_counter;movapd xmm0,[rax];"
           "movapd xmm1,[rax+16];movapd out0[0],xmm0;movapd out0[2],xmm1;addpd xmm0,f_increment[0];"
           "addpd xmm1,f_increment[2];movapd [rax],xmm0;movapd [rax+16],xmm1;";
}

CString GetImpulseTemplate()
{
    return "float val = 1.0;movaps xmm0,val;movaps out0,xmm0;xorps xmm0,xmm0;movaps val,xmm0;";
}

CString GetGlideTemplate()
{
    return "float cnt = -1;float prevIn = 0;float step = 0;float fHOP = 128;float DENORM = 1e-18;movaps xmm7, out0;"
           "test ecx, 127;jnz endCalcStep;movaps xmm6, in0;movaps xmm1, fHOP;"
           "movaps xmm5, prevIn;cmpneqps xmm5, xmm6;movaps prevIn, xmm6;subps xmm6, xmm7;movaps xmm4, cnt;"
           "xorps xmm3, xmm3;cmpleps xmm3, xmm4;andps xmm3, in1;subps xmm4, xmm1;xorps xmm2, xmm2;"
           "maxps xmm4, xmm2;subps xmm3, xmm4;andps xmm3, xmm5;addps xmm4, xmm3;movaps cnt, xmm4;maxps xmm1, xmm4;"
           "movaps xmm3, xmm6;divps xmm3, xmm1;cmpgtps xmm4, xmm2;andps xmm3, xmm4;"
           "addps xmm3, DENORM;subps xmm3, DENORM;movaps step, xmm3;cmpeqps xmm3, xmm2;andps xmm3, xmm6;"
           "addps xmm7, xmm3;endCalcStep:addps xmm7, step;movaps out0, xmm7;";
}

CString GetDezipTemplate()
{
    return "__const p_time;float cnt = -1;float prevIn = 0;float step = 0;float fHOP = 128;float DENORM = 1e-18;"
           "movaps xmm7, out0;test ecx, 127;jnz endCalcStep;movaps xmm6, in0;"
           "movaps xmm1, fHOP;movaps xmm5, prevIn;cmpneqps xmm5, xmm6;movaps prevIn, xmm6;subps xmm6, xmm7;"
           "movaps xmm4, cnt;xorps xmm3, xmm3;cmpleps xmm3, xmm4;mov rax,p_time;andps xmm3,[rax];"
           "subps xmm4, xmm1;xorps xmm2, xmm2;maxps xmm4, xmm2;subps xmm3, xmm4;andps xmm3, xmm5;addps xmm4, xmm3;"
           "movaps cnt, xmm4;maxps xmm1, xmm4;movaps xmm3, xmm6;divps xmm3, xmm1;"
           "cmpgtps xmm4, xmm2;andps xmm3, xmm4;addps xmm3, DENORM;subps xmm3, DENORM;movaps step, xmm3;"
           "cmpeqps xmm3, xmm2;andps xmm3, xmm6;addps xmm7, xmm3;endCalcStep:addps xmm7, step;"
           "movaps out0, xmm7;";
}

CString GetFloatDezipTemplate()
{
    return "__const p_target;__const p_posstep;__const p_negstep;stage0;mov rax,p_target;movaps xmm0,[rax];"
           "movaps out0,xmm0;stage2;mov rax,p_target;movaps xmm0,[rax];comiss xmm0,out0;"
           "je bypass;subps xmm0,out0;mov rax,p_negstep;maxps xmm0,[rax];mov rax,p_posstep;minps xmm0,[rax];"
           "addps xmm0,out0;movaps out0,xmm0;bypass:";
}

CInstStreamCounter::CInstStreamCounter(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, kIdsCounterName, kIdsCounterDescription),
      m_pCount(static_cast<float*>(AllocateCell(4 * sizeof(float))))
{
    if (BuildCode("CInstStreamCounter", &GetCounterTemplate))
        BindCell("p_counter", m_pCount);
}

void CInstStreamCounter::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index == 0)
        FillLanes(m_pCount, 0.0f);
}

CInstStreamCounterDouble::CInstStreamCounterDouble(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, kIdsCounterDoubleName, kIdsCounterDoubleDescription),
      m_pCount(static_cast<double*>(AllocateCell(4 * sizeof(double))))
{
    if (BuildCode("CInstStreamCounterDouble", &GetCounterDoubleTemplate))
        BindCell("p_counter", m_pCount);
}

void CInstStreamCounterDouble::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index == 0)
        for (int lane = 0; lane < 4; ++lane)
            m_pCount[lane] = 0.0;
}

CInstStreamImpulse::CInstStreamImpulse(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, kIdsImpulseName, kIdsImpulseDescription)
{
    BuildCode("CInstStreamImpulse", &GetImpulseTemplate);
}

CInstStreamGlide::CInstStreamGlide(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, kIdsGlideName, kIdsGlideDescription)
{
    BuildCode("CInstStreamGlide", &GetGlideTemplate);
}

CInstStreamDezip::CInstStreamDezip(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(kDezipTypeId, pParent, pPosition, kIdsDezipName, kIdsDezipDescription),
      ISampleRateListener(GetSynth()), m_pTime(static_cast<float*>(AllocateCell(4 * sizeof(float))))
{
    (void)typeId;
    if (BuildCode("CInstStreamDezip", &GetDezipTemplate))
        BindCell("p_time", m_pTime);
    AddToSoundList();
    AddToAttachList();
}

CInstStreamDezip::~CInstStreamDezip() { Unregister(); }

void CInstStreamDezip::UpdateTime(DWORD triggerId)
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    const float t = ReadTimeMs(this, triggerId);
    FillLanes(m_pTime, pSynth->GetSampleRate() * t / 1000.0f);
}

void CInstStreamDezip::Init()
{
    CInstStreamFrame::Init();
    UpdateTime(NewTriggerId());
}

void CInstStreamDezip::Attach(CInst* pArg)
{
    CInstStreamFrame::Attach(pArg);
    Register();
    UpdateTime(NewTriggerId());
}

void CInstStreamDezip::Detach(CInst* pArg)
{
    CInstStreamFrame::Detach(pArg);
    Unregister();
}

void CInstStreamDezip::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index == 1)
        UpdateTime(NewTriggerId());
}

void CInstStreamDezip::OnSampleRateChanged() { UpdateTime(NewTriggerId()); }

CInstStreamFloatDezip::CInstStreamFloatDezip(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(kFloatDezipTypeId, pParent, pPosition, kIdsFloatDezipName, kIdsFloatDezipDescription),
      ISampleRateListener(GetSynth()), m_pTarget(static_cast<float*>(AllocateCell(4 * sizeof(float)))),
      m_pPosStep(static_cast<float*>(AllocateCell(4 * sizeof(float)))),
      m_pNegStep(static_cast<float*>(AllocateCell(4 * sizeof(float))))
{
    (void)typeId;
    if (BuildCode("CInstStreamFloatDezip", &GetFloatDezipTemplate)) {
        BindCell("p_target", m_pTarget);
        BindCell("p_posstep", m_pPosStep);
        BindCell("p_negstep", m_pNegStep);
    }
    AddToSoundList();
    AddToAttachList();
}

CInstStreamFloatDezip::~CInstStreamFloatDezip() { Unregister(); }

void CInstStreamFloatDezip::UpdateTarget(DWORD triggerId)
{
    CConnectorIn* pTarget = GetInput(0);
    FillLanes(m_pTarget, pTarget ? pTarget->GetFloat(triggerId) : 0.0f);
}

void CInstStreamFloatDezip::UpdateSteps(DWORD triggerId)
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    const float t = ReadTimeMs(this, triggerId);
    // The step that moves the output by 1.0 in t milliseconds.
    const float step = 1000.0f / (pSynth->GetSampleRate() * t);
    FillLanes(m_pPosStep, step);
    FillLanes(m_pNegStep, -step);
}

void CInstStreamFloatDezip::Init()
{
    CInstStreamFrame::Init();
    UpdateSteps(NewTriggerId());
    UpdateTarget(NewTriggerId());
}

void CInstStreamFloatDezip::Attach(CInst* pArg)
{
    CInstStreamFrame::Attach(pArg);
    Register();
    UpdateSteps(NewTriggerId());
    UpdateTarget(NewTriggerId());
}

void CInstStreamFloatDezip::Detach(CInst* pArg)
{
    CInstStreamFrame::Detach(pArg);
    Unregister();
}

void CInstStreamFloatDezip::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index == 0)
        UpdateTarget(NewTriggerId());
    else if (index == 1)
        UpdateSteps(NewTriggerId());
}

void CInstStreamFloatDezip::OnSampleRateChanged() { UpdateSteps(NewTriggerId()); }
