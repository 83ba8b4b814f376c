#include "components/gui/RedrawComponents.h"

#include <thread>

#include "core/Connector.h"
#include "engine/EngineSeams.h"
#include "engine/RedrawQueue.h"
#include "engine/RuntimeFrame.h"
#include "engine/Synth.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/WinConstants.h"
#include "platform/win32/Window.h"
#include "plugin/AppSettings.h"
#include "plugin/RunMode.h"

using Gdiplus::RectF;

namespace {

// The engine's redraw lock, when there is an engine.
class CRedrawLock {
public:
    explicit CRedrawLock(CSynth* pSynth)
    {
        if (pSynth)
            m_lock = std::unique_lock<std::recursive_mutex>(pSynth->m_viewMutex);
    }

private:
    std::unique_lock<std::recursive_mutex> m_lock;
};

bool ReadBool(CInst* pInst, int n, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(n);
    return pIn && pIn->GetBoolean(id);
}

bool BulkChangeRuns(const CSynth* pSynth)
{
    return pSynth->m_bulkDepth > 0;
}

} // namespace

// ---- whole view --------------------------------------------------------------------------------

CInstDrawInvalidate::CInstDrawInvalidate(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstDrawRedraw(typeId, pParent, pPosition)
{
    AddToSoundList();
}

void CInstDrawInvalidate::RedrawAction()
{
    const CRedrawLock lock(GetSynth());
    if (CConnectorIn* pIn = GetInput(0))
        pIn->R2L_Redraw(NewTriggerId());
}

void CInstDrawInvalidate::L2R_TriggerId(DWORD id, int index)
{
    if (index == 1) {
        if (m_bImmediate)
            RedrawAction();
        else
            RequestRedraw();
    } else if (index == 2) {
        m_bImmediate = ReadBool(this, 2, id);
    }
}

void CInstDrawInvalidate::Init()
{
    m_bImmediate = ReadBool(this, 2, NewTriggerId());
}

void CInstDrawInvalidate::OnInputLinkChanged(int inputIndex)
{
    if (inputIndex == 2)
        m_bImmediate = ReadBool(this, 2, NewTriggerId());
}

// ---- one area ----------------------------------------------------------------------------------

CInstDrawInvalidateArea::CInstDrawInvalidateArea(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstDrawRedraw(typeId, pParent, pPosition)
{
    AddToSoundList();
}

void CInstDrawInvalidateArea::StoreArea(const RectF& area)
{
    // Two changes at once on two threads are rare: the second stores nothing, and the redraw
    // still covers the area it reads then.
    unsigned sequence = m_areaSequence.load(std::memory_order_relaxed);
    if ((sequence & 1) || !m_areaSequence.compare_exchange_strong(sequence, sequence + 1, std::memory_order_acquire))
        return;
    std::atomic_thread_fence(std::memory_order_release);
    const float values[4] = {area.X, area.Y, area.Width, area.Height};
    for (int i = 0; i < 4; ++i)
        m_storedArea[i].store(values[i], std::memory_order_relaxed);
    m_areaSequence.store(sequence + 2, std::memory_order_release);
    m_bAreaStored.store(true, std::memory_order_release);
}

bool CInstDrawInvalidateArea::TakeStoredArea(RectF& area)
{
    if (!m_bAreaStored.exchange(false, std::memory_order_acq_rel))
        return false;
    float values[4];
    for (;;) {
        const unsigned before = m_areaSequence.load(std::memory_order_acquire);
        for (int i = 0; i < 4; ++i)
            values[i] = m_storedArea[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (!(before & 1) && m_areaSequence.load(std::memory_order_relaxed) == before)
            break;
        std::this_thread::yield();
    }
    area = RectF(values[0], values[1], values[2], values[3]);
    return true;
}

void CInstDrawInvalidateArea::RedrawAction()
{
    const CRedrawLock lock(GetSynth());
    const DWORD t = NewTriggerId();
    CConnectorIn* pAreaIn = GetInput(1);
    const RectF* pArea = pAreaIn ? pAreaIn->GetArea(t) : nullptr;
    RectF stored;
    if (TakeStoredArea(stored)) {
        if (pArea)
            UnionAreas(m_lastArea, stored, *pArea);
        else
            m_lastArea = stored;
    } else if (pArea) {
        m_lastArea = *pArea;
    }
    if (CConnectorIn* pIn = GetInput(0))
        pIn->R2L_RedrawArea(t, m_lastArea);
}

void CInstDrawInvalidateArea::L2R_TriggerId(DWORD id, int index)
{
    if (index == 3) {
        m_bImmediate = ReadBool(this, 3, id);
        return;
    }
    if (index != 2)
        return;
    if (m_bImmediate) {
        RedrawAction();
        return;
    }
    // A trigger while a redraw waits adds nothing: the tick reads the area again.
    if (IsPending())
        return;
    if (ExternalChangeActive) {
        CConnectorIn* pAreaIn = GetInput(1);
        if (const RectF* pArea = pAreaIn ? pAreaIn->GetArea(id) : nullptr)
            StoreArea(*pArea);
    }
    RequestRedraw();
}

void CInstDrawInvalidateArea::Init()
{
    m_bImmediate = ReadBool(this, 3, NewTriggerId());
}

void CInstDrawInvalidateArea::OnInputLinkChanged(int inputIndex)
{
    if (inputIndex == 3)
        m_bImmediate = ReadBool(this, 3, NewTriggerId());
}

// ---- limiter -----------------------------------------------------------------------------------

void CInstRedrawLimiter::Fire()
{
    const CRedrawLock lock(GetSynth());
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(NewTriggerId());
}

void CInstRedrawLimiter::L2R_TriggerId(DWORD id, int index)
{
    (void)id, (void)index;
    CSynth* pSynth = GetSynth();
    if (pSynth && pSynth->m_programChangeActive) {
        Fire();
        return;
    }
    if (ExternalChangeActive)
        m_bArmed = true;
    if (!pSynth) {
        m_bArmed = false;
        return;
    }
    if (m_bArmed) {
        m_bPending = true;
    } else {
        Fire();
        m_bPending = false;
    }
    m_bArmed = !BulkChangeRuns(pSynth);
}

void CInstRedrawLimiter::OnTick()
{
    if (m_bArmed) {
        CSynth* pSynth = GetSynth();
        if (m_bPending && pSynth) {
            if (!BulkChangeRuns(pSynth))
                Fire();
            m_bPending = false;
        }
    }
    m_bArmed = false;
}

// ---- suspended ---------------------------------------------------------------------------------

bool CInstRedrawsSuspended::R2L_GetBoolean(DWORD id, int index)
{
    (void)id, (void)index;
    CSynth* pSynth = GetSynth();
    return pSynth && BulkChangeRuns(pSynth);
}

// ---- zoom --------------------------------------------------------------------------------------

CInstZoom::CInstZoom(WORD typeId, CInstCustom* pParent, const float* pPosition) : CInst(typeId, pParent, pPosition)
{
    if (CSynth* pSynth = GetSynth())
        pSynth->AddZoomListener(this);
    AddToAttachList();
}

CInstZoom::~CInstZoom()
{
    if (CSynth* pSynth = GetSynth())
        pSynth->RemoveZoomListener(this);
    RemoveFromAttachList();
}

void CInstZoom::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    if (CSynth* pSynth = GetSynth())
        pSynth->RemoveZoomListener(this);
}

void CInstZoom::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    if (CSynth* pSynth = GetSynth())
        pSynth->AddZoomListener(this);
}

void CInstZoom::OnZoomChanged()
{
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(NewTriggerId());
}

void CInstZoom::L2R_TriggerId(DWORD id, int index)
{
    CSynth* pSynth = GetSynth();
    if (index != 1 || !pSynth)
        return;
    CConnectorIn* pIn = GetInput(0);
    float zoom = pIn ? pIn->GetFloat(id) : 0.0f;
    if (!(zoom > 0.0f))
        zoom = 0.0f;
    if (pSynth->m_pRuntimeFrame) {
        pSynth->m_pRuntimeFrame->SetZoom(zoom);
        return;
    }
    if (GetRunMode() != kRunModeEditor || !pSynth->m_pWnd)
        return;
    CWnd* pMain = AfxGetMainWnd();
    if (!pMain || !::IsWindow(pMain->GetSafeHwnd()))
        return;
    IWindowSeam* pSeam = GetWindowSeam();
    const HWND hWnd = pSeam ? pSeam->GetWindowHandle(pSynth->m_pWnd) : nullptr;
    SZoomNotify notify{};
    notify.header.hwndFrom = hWnd;
    notify.header.idFrom = hWnd ? static_cast<UINT_PTR>(::GetDlgCtrlID(hWnd)) : 0;
    notify.header.code = 0;
    notify.zoom = zoom;
    notify.reserved = 0;
    ::SendMessage(pMain->GetSafeHwnd(), WM_NOTIFY, kZoomNotifyParam, reinterpret_cast<LPARAM>(&notify));
}

float CInstZoom::R2L_GetFloat(DWORD id, int index)
{
    (void)id, (void)index;
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return 0.0f;
    switch (GetRunMode()) {
    case kRunModeEditor: {
        const float defaultZoom = GetAppSettings().m_fDefaultZoom;
        if (GetRuntimeViewFlag() && pSynth->m_pShownModule && defaultZoom != 0.0f)
            return pSynth->m_viewZoom / defaultZoom;
        return 0.0f;
    }
    case kRunModeExe:
        return pSynth->m_pRuntimeFrame ? pSynth->m_pRuntimeFrame->GetZoom() : 0.0f;
    default:
        return 0.0f;
    }
}
