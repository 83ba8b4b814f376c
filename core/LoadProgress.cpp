#include "core/LoadProgress.h"

#include <algorithm>

#include "core/Inst.h"
#include "core/InstCustom.h"
#include "engine/Synth.h"

namespace {

ProgressMessagePump s_pump = nullptr;

bool IsCancelledQuery(const CLoadProgress* pProgress)
{
    return pProgress && pProgress->IsCancelled();
}

void AdvanceHook(CLoadProgress* pProgress, int steps)
{
    if (pProgress)
        pProgress->Advance(steps);
}

// Components and modules ask through the hooks from their first load on.
const bool s_installed = (InstallLoadProgressHooks(), true);

} // namespace

void SetProgressMessagePump(ProgressMessagePump pump)
{
    s_pump = pump;
}

ProgressMessagePump GetProgressMessagePump()
{
    return s_pump;
}

void InstallLoadProgressHooks()
{
    SetLoadCancelQuery(&IsCancelledQuery);
    GetModuleServices().pfnAdvanceProgress = &AdvanceHook;
}

CLoadProgress::CLoadProgress(CSynth* pSynth, int total)
    : m_total(total), m_step(total / 100), m_pSynth(pSynth)
{
    (void)s_installed;
    if (m_pSynth)
        m_pSynth->m_pLoadProgress = this;
}

CLoadProgress::~CLoadProgress()
{
    if (m_pSynth && m_pSynth->m_pLoadProgress == this)
        m_pSynth->m_pLoadProgress = nullptr;
}

void CLoadProgress::SetProgressBar(IProgressBarControl* pControl)
{
    m_pControl = pControl;
    UpdateControl();
}

void CLoadProgress::Advance(int n)
{
    if (n <= 0 || m_count >= m_total)
        return;
    const int oldIndex = m_step != 0 ? m_count / m_step : m_count;
    // 64-bit so that a huge n cannot wrap past the total.
    m_count = static_cast<int>(std::min<long long>(static_cast<long long>(m_count) + n, m_total));
    const int newIndex = m_step != 0 ? m_count / m_step : m_count;
    if (newIndex == oldIndex && m_count < m_total)
        return;
    UpdateControl();
    if (s_pump) {
        while (s_pump()) {
        }
    }
}

void CLoadProgress::Complete()
{
    m_count = m_total;
    UpdateControl();
}

void CLoadProgress::UpdateControl()
{
    if (!m_pControl)
        return;
    if (m_count != 0 && m_count != m_total) {
        m_pControl->SetPos(m_count);
        return;
    }
    // At either end the bar would animate towards the position; going one past forces a redraw now.
    m_pControl->SetRange32(0, m_total + 1);
    m_pControl->SetPos(m_count + 1);
    m_pControl->SetPos(m_count);
    m_pControl->SetRange32(0, m_total);
}
