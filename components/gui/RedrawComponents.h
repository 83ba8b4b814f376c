#pragma once
// Components that control when front-panel redraws are sent: the redraw of a whole view or of one
// area on a trigger (deferred to the 10 ms tick while an outside change travels), the limiter that
// thins triggers to the ticker's rate, the suspended-redraws flag, and the panel's zoom. Triggers may
// come from the host's audio thread; ticks run on the user-interface thread.

#include <atomic>
#include <mutex>

#include "core/Listeners.h"
#include "engine/TickerComponents.h"
#include "platform/win32/Window.h"

// 132: inputs 1 Trigger (redraw), 2 Boolean (immediate).
class CInstDrawInvalidate : public CInstDrawRedraw {
public:
    CInstDrawInvalidate(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void RedrawAction() override;
    void L2R_TriggerId(DWORD id, int index) override;
    void Init() override;
    void OnInputLinkChanged(int inputIndex) override;

private:
    std::atomic<bool> m_bImmediate{false};
};

// 131: inputs 1 Area, 2 Trigger (redraw), 3 Boolean (immediate). A deferred redraw covers the area
// at the request and the area at the tick.
class CInstDrawInvalidateArea : public CInstDrawRedraw {
public:
    CInstDrawInvalidateArea(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void RedrawAction() override;
    void L2R_TriggerId(DWORD id, int index) override;
    void Init() override;
    void OnInputLinkChanged(int inputIndex) override;

private:
    // The area at a deferred request: written by the thread of the external change (the host's
    // audio thread among them), which takes no lock; read by the redraw.
    void StoreArea(const Gdiplus::RectF& area);
    bool TakeStoredArea(Gdiplus::RectF& area);

    std::atomic<bool> m_bImmediate{false};
    std::atomic<unsigned> m_areaSequence{0};   // odd while a request writes the area
    std::atomic<float> m_storedArea[4] = {};
    std::atomic<bool> m_bAreaStored{false};
    // The last area redrawn, for a redraw whose input has none; under the view mutex.
    Gdiplus::RectF m_lastArea;
};

// 478: the first trigger passes at once, later ones until the next 10 ms tick collapse into one
// fired at that tick.
class CInstRedrawLimiter : public CInstTicker10 {
public:
    using CInstTicker10::CInstTicker10;
    void L2R_TriggerId(DWORD id, int index) override;
    // User-interface thread.
    void OnTick() override;

private:
    void Fire();
    // Set by the trigger side, read and cleared by the tick.
    std::atomic<bool> m_bArmed{false};
    std::atomic<bool> m_bPending{false};
};

// 477: output 0 reads true while the engine's redraws are suspended by a bulk change.
class CInstRedrawsSuspended : public CInst {
public:
    using CInst::CInst;
    bool R2L_GetBoolean(DWORD id, int index) override;
};

// 688: inputs 0 Float (zoom), 1 Trigger (set); output 0 Float, the current zoom.
class CInstZoom : public CInst, public IZoomListener {
public:
    // Main thread.
    CInstZoom(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstZoom() override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    void L2R_TriggerId(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    void OnZoomChanged() override;
};

// The notification a zoom request sends to the editor application's main window with WM_NOTIFY and
// the parameter kZoomNotifyParam.
constexpr WPARAM kZoomNotifyParam = 99004;
struct SZoomNotify {
    NMHDR header;
    float zoom;
    int reserved;
};
