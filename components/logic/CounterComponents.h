#pragma once
// Components that keep a number between triggers or make triggers over time: the counter, the
// up/down counter, the timer, the float slide and the integer transition. Triggers run on the
// thread that delivers them; timer ticks run in the message loop of the thread that made the timer.

#include <memory>

#include "core/Inst.h"
#include "core/Listeners.h"
#include "engine/Timers.h"

// Type id 326: inputs 0 count, 1 reset; output 0 the count.
class CInstCounter : public CInst {
public:
    CInstCounter(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    bool IsInputLinked(int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    int m_count = 0;
};

// Type id 257: inputs 0 step, 1 reset, 2 maximum, 3 minimum, 4 mode, 5 reset value; outputs 0 the
// count, 1 maximum reached, 2 minimum reached.
class CInstCounterUpDown : public CInst {
public:
    CInstCounterUpDown(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    // Before file 102 only the count and the direction; the parameters are then read at Init.
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void Init() override;
    // A parameter input reads its new link (or its absence) at once.
    void OnInputLinkChanged(int inputIndex) override;
    bool IsInputLinked(int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    int m_count = 0;
    int m_min = 0;
    int m_max = 0;
    int m_mode = 0;
    BYTE m_bGoingUp = 1;
    int m_resetValue = 0;
    BYTE m_bReadInputsAtInit = 0;

private:
    // The reset value from input 5, or the minimum when it has no link.
    void ReadResetValue(DWORD id);
    void ClampToLimits();
};

// The Windows timer of a component with its close-listener and attach-list registration. The
// timer is stopped at Detach, at the close notice and at destruction.
class CInstTimerBase : public CInst, public IWindowsTimer, public IAboutToCloseListener {
public:
    CInstTimerBase(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstTimerBase() override;

    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    void OnAboutToClose() override;
    // Without a held timer: the error box and nothing else. Otherwise the tick under the global
    // engine mutex and then the engine's redraw lock.
    void OnTimer(CWindowsTimer* pTimer) override;

    bool IsTimerRunning() const { return m_pTimer != nullptr; }
    const CWindowsTimer* GetTimer() const { return m_pTimer.get(); }

protected:
    // A timer of the period, only when none runs.
    void StartTimer(int periodMs);
    void StopTimer() { m_pTimer.reset(); }
    virtual void OnLockedTick() = 0;

    std::unique_ptr<CWindowsTimer> m_pTimer;
};

// Type id 327: inputs 0 period in ms, 1 start, 2 stop; output 0 the tick.
class CInstCustomTimer : public CInstTimerBase {
public:
    CInstCustomTimer(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    bool IsInputLinked(int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    BYTE m_bActive = 0;

protected:
    void OnLockedTick() override;
};

// Type id 328: inputs 0 target, 1 period in ms, 2 step, 3 set the value; output 0 the value.
class CInstFloatSlide : public CInstTimerBase {
public:
    CInstFloatSlide(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    void OnInputLinkChanged(int inputIndex) override;
    float R2L_GetFloat(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    BYTE m_bHasValue = 0;
    float m_value = 0;
    float m_target = 0;
    float m_step = 0;
    int m_periodMs = 0;
    // Where a NaN target leaves the value.
    float m_lastFinite = 0;

protected:
    void OnLockedTick() override;

private:
    void StartIfNeeded();
    void SetValue(float value);
};

// Type id 266: inputs 0 value, 1 from, 2 to; output 0 fires when the value goes from "from" to "to".
class CInstIntTransition : public CInst {
public:
    CInstIntTransition(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    void L2R_TriggerId(DWORD id, int index) override;

    int m_previous = -1;
};
