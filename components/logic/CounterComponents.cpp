#include "components/logic/CounterComponents.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

#include "core/Connector.h"
#include "engine/EngineMutex.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Resources.h"

namespace {

bool Linked(CInst* p, int n)
{
    CConnectorIn* pIn = n < p->GetInputCount() ? p->GetInput(n) : nullptr;
    return pIn && pIn->GetLinkCount() > 0;
}

int InInt(CInst* p, int n, DWORD id)
{
    return n < p->GetInputCount() ? p->GetInput(n)->GetInt(id) : 0;
}

float InFloat(CInst* p, int n, DWORD id)
{
    return n < p->GetInputCount() ? p->GetInput(n)->GetFloat(id) : 0.0f;
}

void Fire(CInst* p, int n, DWORD id)
{
    if (n < p->GetOutputCount())
        p->GetOutput(n)->Trigger(id);
}

int Clamp(int value, int lo, int hi) { return std::min(hi, std::max(value, lo)); }

} // namespace

// ---- CInstCounter ------------------------------------------------------------------------------

CInstCounter::CInstCounter(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstCounter::GetName() { return LoadResString(21132); }
CString CInstCounter::GetDescription() { return LoadResString(21134); }
void CInstCounter::LoadData(CArchive& ar, short version) { (void)version, ar >> m_count; }
void CInstCounter::SaveData(CArchive& ar) { ar << m_count; }
bool CInstCounter::IsInputLinked(int index) { (void)index; return false; }
int CInstCounter::R2L_GetInt(DWORD id, int index) { (void)id, (void)index; return m_count; }

void CInstCounter::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index == 0)
        m_count = m_count == INT_MAX ? 0 : m_count + 1;
    else if (index == 1)
        m_count = 0;
    Fire(this, 0, NewTriggerId());
}

// ---- CInstCounterUpDown ------------------------------------------------------------------------

CInstCounterUpDown::CInstCounterUpDown(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToSoundList();
}

CString CInstCounterUpDown::GetName() { return LoadResString(21140); }
CString CInstCounterUpDown::GetDescription() { return LoadResString(21141); }
bool CInstCounterUpDown::IsInputLinked(int index) { (void)index; return false; }
int CInstCounterUpDown::R2L_GetInt(DWORD id, int index) { (void)id, (void)index; return m_count; }

void CInstCounterUpDown::LoadData(CArchive& ar, short version)
{
    ar >> m_count >> m_bGoingUp;
    m_bGoingUp = m_bGoingUp ? 1 : 0;
    if (version > 101)
        ar >> m_max >> m_min >> m_mode >> m_resetValue;
    else
        m_bReadInputsAtInit = 1;
}

void CInstCounterUpDown::SaveData(CArchive& ar)
{
    ar << m_count << BYTE(m_bGoingUp ? 1 : 0) << m_max << m_min << m_mode << m_resetValue;
}

void CInstCounterUpDown::Init()
{
    if (!m_bReadInputsAtInit)
        return;
    const DWORD id = NewTriggerId();
    m_max = InInt(this, 2, id);
    m_min = InInt(this, 3, id);
    m_mode = InInt(this, 4, id);
    m_resetValue = Clamp(InInt(this, 5, id), m_min, m_max);
}

void CInstCounterUpDown::OnInputLinkChanged(int inputIndex)
{
    CInst::OnInputLinkChanged(inputIndex);
    if (inputIndex >= 2)
        L2R_TriggerId(NewTriggerId(), inputIndex);
}

void CInstCounterUpDown::ReadResetValue(DWORD id)
{
    m_resetValue = Linked(this, 5) ? InInt(this, 5, id) : m_min;
}

// The maximum wins here, unlike after a step.
void CInstCounterUpDown::ClampToLimits()
{
    m_count = Clamp(m_count, m_min, m_max);
    m_resetValue = Clamp(m_resetValue, m_min, m_max);
}

void CInstCounterUpDown::L2R_TriggerId(DWORD id, int index)
{
    const int old = m_count;
    const DWORD outId = NewTriggerId();
    // 64-bit steps: the limits may sit at either end of the 32-bit range.
    const long long up = static_cast<long long>(m_count) + 1;
    const long long down = static_cast<long long>(m_count) - 1;
    switch (index) {
    case 0: {
        if (m_mode == 0) {
            m_count = static_cast<int>(std::min<long long>(up, m_max));
            if (m_count == m_max && old != m_max)
                Fire(this, 1, outId);
        } else if (m_mode == 1) {
            m_count = static_cast<int>(std::max<long long>(down, m_min));
            if (m_count == m_min && old != m_min)
                Fire(this, 2, outId);
        } else if (m_mode == 2) {
            if (m_bGoingUp) {
                m_count = static_cast<int>(std::min<long long>(up, m_max));
                if (m_count == m_max) {
                    m_bGoingUp = 0;
                    if (old != m_max)
                        Fire(this, 1, outId);
                }
            } else {
                m_count = static_cast<int>(std::max<long long>(down, m_min));
                if (m_count == m_min) {
                    m_bGoingUp = 1;
                    if (old != m_min)
                        Fire(this, 2, outId);
                }
            }
        }
        // The minimum wins when it exceeds the maximum.
        m_count = std::max(std::min(m_count, m_max), m_min);
        break;
    }
    case 1:
        m_count = m_resetValue;
        if (m_count != old) {
            if (m_count == m_min)
                Fire(this, 2, outId);
            else if (m_count == m_max)
                Fire(this, 1, outId);
        }
        if (m_mode == 2)
            m_bGoingUp = 1;
        break;
    case 2:
        m_max = Linked(this, 2) ? InInt(this, 2, id) : INT_MAX - 1;
        ReadResetValue(id);
        ClampToLimits();
        break;
    case 3:
        m_min = Linked(this, 3) ? InInt(this, 3, id) : 0;
        ReadResetValue(id);
        ClampToLimits();
        break;
    case 4:
        m_mode = InInt(this, 4, id);
        return;
    case 5:
        ReadResetValue(id);
        m_resetValue = Clamp(m_resetValue, m_min, m_max);
        return;
    default:
        return;
    }
    if (m_count != old)
        Fire(this, 0, outId);
}

// ---- CInstTimerBase ----------------------------------------------------------------------------

CInstTimerBase::CInstTimerBase(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition), IAboutToCloseListener(CInst::GetSynth())
{
    IAboutToCloseListener::Register();
    AddToAttachList();
}

CInstTimerBase::~CInstTimerBase()
{
    StopTimer();
    IAboutToCloseListener::Unregister();
    RemoveFromAttachList();
}

void CInstTimerBase::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    IAboutToCloseListener::Unregister();
    StopTimer();
}

void CInstTimerBase::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    IAboutToCloseListener::m_pSynth = CInst::GetSynth();
    IAboutToCloseListener::Register();
}

void CInstTimerBase::OnAboutToClose() { StopTimer(); }

void CInstTimerBase::StartTimer(int periodMs)
{
    if (!m_pTimer)
        m_pTimer = std::make_unique<CWindowsTimer>(static_cast<UINT>(periodMs), this);
}

void CInstTimerBase::OnTimer(CWindowsTimer* pTimer)
{
    (void)pTimer;
    if (!m_pTimer) {
        AfxMessageBox("Error: Timer trigger when inactive", MB_OK);
        return;
    }
    // The engine's lock order: the global engine mutex before the redraw lock.
    CEngineLock engineLock(g_engineMutex);
    CSynth* pSynth = CInst::GetSynth();
    if (pSynth) {
        std::lock_guard<std::recursive_mutex> viewLock(pSynth->m_viewMutex);
        OnLockedTick();
    } else {
        OnLockedTick();
    }
}

// ---- CInstCustomTimer --------------------------------------------------------------------------

CInstCustomTimer::CInstCustomTimer(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTimerBase(typeId, pParent, pPosition)
{
}

CString CInstCustomTimer::GetName() { return LoadResString(21169); }
CString CInstCustomTimer::GetDescription() { return LoadResString(21168); }
bool CInstCustomTimer::IsInputLinked(int index) { (void)index; return false; }

void CInstCustomTimer::L2R_TriggerId(DWORD id, int index)
{
    if (index == 0 || index == 1) {
        StopTimer();
        const int period = InInt(this, 0, id);
        if (index == 1)
            m_bActive = 1;
        if (m_bActive && period >= 1)
            StartTimer(period);
    } else if (index == 2) {
        m_bActive = 0;
        StopTimer();
    }
}

void CInstCustomTimer::OnLockedTick() { Fire(this, 0, NewTriggerId()); }

// ---- CInstFloatSlide ---------------------------------------------------------------------------

CInstFloatSlide::CInstFloatSlide(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstTimerBase(typeId, pParent, pPosition)
{
    AddToSoundList();
}

CString CInstFloatSlide::GetName() { return LoadResString(25382); }
CString CInstFloatSlide::GetDescription() { return LoadResString(25383); }
float CInstFloatSlide::R2L_GetFloat(DWORD id, int index) { (void)id, (void)index; return m_value; }

void CInstFloatSlide::Init()
{
    m_target = InFloat(this, 0, NewTriggerId());
    SetValue(m_target);
    m_bHasValue = 1;
    m_periodMs = std::max(0, InInt(this, 1, NewTriggerId()));
    m_step = InFloat(this, 2, NewTriggerId());
}

void CInstFloatSlide::OnInputLinkChanged(int inputIndex)
{
    CInst::OnInputLinkChanged(inputIndex);
    if (inputIndex >= 0 && inputIndex <= 2 && !Linked(this, inputIndex))
        StopTimer();
}

void CInstFloatSlide::StartIfNeeded()
{
    // A NaN on either side counts as away from the target.
    if (!(m_value == m_target) && m_step != 0 && m_periodMs != 0)
        StartTimer(m_periodMs);
}

void CInstFloatSlide::L2R_TriggerId(DWORD id, int index)
{
    switch (index) {
    case 0:
        StopTimer();
        m_target = InFloat(this, 0, id);
        if (!m_bHasValue) {
            SetValue(m_target);
            m_bHasValue = 1;
            Fire(this, 0, id);
            return;
        }
        StartIfNeeded();
        break;
    case 1: {
        StopTimer();
        const int period = InInt(this, 1, id);
        m_periodMs = period < 1 ? 0 : period;
        StartIfNeeded();
        break;
    }
    case 2:
        m_step = InFloat(this, 2, id);
        StartIfNeeded();
        break;
    case 3:
        SetValue(InFloat(this, 3, id));
        break;
    default:
        break;
    }
}

void CInstFloatSlide::SetValue(float value)
{
    m_value = value;
    if (std::isfinite(value))
        m_lastFinite = value;
}

void CInstFloatSlide::OnLockedTick()
{
    // No step reaches a NaN or leaves one: the slide ends at once, at the target where that is a number.
    if (std::isnan(m_target) || std::isnan(m_value)) {
        SetValue(std::isnan(m_target) ? m_lastFinite : m_target);
        StopTimer();
        Fire(this, 0, NewTriggerId());
        return;
    }
    const float size = std::fabs(m_step);
    const float d = m_value > m_target ? -size : size;
    // Never past the target.
    if (d > 0)
        SetValue(std::min(m_value + d, m_target));
    else if (d < 0)
        SetValue(std::max(m_value + d, m_target));
    if (m_value == m_target || m_step == 0)
        StopTimer();
    Fire(this, 0, NewTriggerId());
}

// ---- CInstIntTransition ------------------------------------------------------------------------

CInstIntTransition::CInstIntTransition(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToSoundList();
}

CString CInstIntTransition::GetName() { return LoadResString(22616); }
CString CInstIntTransition::GetDescription() { return LoadResString(22617); }

void CInstIntTransition::Init() { m_previous = InInt(this, 0, NewTriggerId()); }

void CInstIntTransition::L2R_TriggerId(DWORD id, int index)
{
    if (index != 0)
        return;
    const int from = InInt(this, 1, NewTriggerId());
    const int to = InInt(this, 2, NewTriggerId());
    const int value = InInt(this, 0, NewTriggerId());
    if (m_previous == from && value == to)
        Fire(this, 0, id);
    m_previous = value;
}
