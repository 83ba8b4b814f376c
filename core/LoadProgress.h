#pragma once
// CLoadProgress: the engine's progress counter while a schematic is saved or loaded. It counts
// modules, moves a progress bar and carries the cancelled flag that stops component and module
// loads and saves. Main thread only.

#include "platform/win32/Types.h"

class CSynth;

// The bar the counter moves (the progress dialog's control answers these two messages).
class IProgressBarControl {
public:
    virtual ~IProgressBarControl() = default;
    virtual void SetPos(int pos) = 0;                    // PBM_SETPOS
    virtual void SetRange32(int lower, int upper) = 0;   // PBM_SETRANGE32
};

// Lets the current thread's message loop handle one pending message whose number is at most
// WM_SYSCOMMAND; answers false when none is pending. The window layer installs it.
using ProgressMessagePump = bool (*)();
void SetProgressMessagePump(ProgressMessagePump pump);
ProgressMessagePump GetProgressMessagePump();

class CLoadProgress {
public:
    // Registers itself as the engine's counter; the destructor clears that again.
    CLoadProgress(CSynth* pSynth, int total);
    ~CLoadProgress();
    CLoadProgress(const CLoadProgress&) = delete;
    CLoadProgress& operator=(const CLoadProgress&) = delete;

    void SetProgressBar(IProgressBarControl* pControl);
    // n modules more; redraws the bar only when count / step changes or the total is reached.
    void Advance(int n);
    void Complete();

    // The progress dialog's Cancel sets it; nothing clears it.
    void Cancel() { m_cancelled = 1; }
    bool IsCancelled() const { return m_cancelled != 0; }

    int GetCount() const { return m_count; }
    int GetTotal() const { return m_total; }
    int GetStep() const { return m_step; }

private:
    void UpdateControl();

    int m_count = 0;
    int m_total = 0;
    int m_step = 0;
    BYTE m_cancelled = 0;
    CSynth* m_pSynth = nullptr;
    IProgressBarControl* m_pControl = nullptr;
};

// Installs the cancel query of core/Inst.h and the module writer's advance hook over this class.
// Done at start-up; call again after something replaced them.
void InstallLoadProgressHooks();
