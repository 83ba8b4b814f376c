#pragma once
// The view window (1189): a window of its own that is the source of a view. What hangs behind its
// View output is drawn in the window at 8 pixels per grid unit and gets the window's mouse input;
// native controls of the view are placed on it. Inputs 0 show, 1 width, 2 height (client pixels),
// 3 sizing border, 4 title; outputs 0 View, 1 visible. User-interface thread.

#include <memory>

#include "core/Inst.h"
#include "core/ModuleGuiRecords.h"
#include "platform/mfc/Dialog.h"

namespace Gdiplus {
class Bitmap;
}

class CInstViewWindow : public CInst {
public:
    // A modeless dialog of the empty view-window template, without a parent; Escape and the close
    // box hide it.
    class CViewWindow : public CDialog, public ISchematicControlParent {
    public:
        explicit CViewWindow(CInstViewWindow* pOwner) : m_pOwner(pOwner) {}

        void OnCancel() override;
        void OnPaint() override;
        BOOL OnEraseBkgnd(CDC* pDC) override;
        void OnLButtonDown(UINT nFlags, CPoint point) override;
        void OnLButtonDblClk(UINT nFlags, CPoint point) override;
        void OnLButtonUp(UINT nFlags, CPoint point) override;
        void OnRButtonDown(UINT nFlags, CPoint point) override;
        void OnRButtonDblClk(UINT nFlags, CPoint point) override;
        void OnRButtonUp(UINT nFlags, CPoint point) override;
        void OnMouseMove(UINT nFlags, CPoint point) override;
        void OnMouseLeave() override;
        BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
        BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) override;
        void OnSize(UINT nType, int cx, int cy) override;
        void OnShowWindow(BOOL bShow, UINT nStatus) override;
        void OnDestroy() override;

        UINT TrackPopupMenu(const POINT& clientPoint, CMenu* pMenu) override;
        CWnd* GetWnd() override { return this; }

    private:
        CInstViewWindow* m_pOwner;
        bool m_bTracking = false;
    };

    CInstViewWindow(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstViewWindow() override;

    void L2R_TriggerId(DWORD id, int index) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    bool IsInputLinked(int index) override;
    void OnOutputLinkChanged(int outputIndex) override;

    void R2L_Redraw(DWORD id, int index) override;
    void R2L_RedrawArea(DWORD id, const Gdiplus::RectF& area, int index) override;
    Gdiplus::RectF* R2L_GetViewArea(DWORD id, int index) override;
    CSchematicControlArea* R2L_GetWndArea(DWORD id, const Gdiplus::RectF& area, float scale, int index) override;
    void R2L_CaptureMouse(DWORD id, CLink* pLink, int index) override;
    void R2L_ReleaseMouse(DWORD id, CLink* pLink, int index) override;

    // Null until something needed the window.
    CViewWindow* GetWindow() { return m_pWindow.get(); }
    bool IsVisible() const { return m_bVisible != 0; }
    CLink* GetCaptureLink() const { return m_pCaptureLink; }
    Gdiplus::Bitmap* GetBackBuffer() { return m_pBackBuffer.get(); }

private:
    friend class CViewWindow;

    // Inputs 0 to 4 read and applied to the window.
    void Update();
    CViewWindow* EnsureWindow();
    bool Accepts() const { return m_pSynth && m_bVisible; }
    // The event of the kind at the client pixel, to the held link alone or else down output 0.
    void Deliver(int kind, const POINT& client, float value = 0.0f);
    void SetCursorAt(const POINT& client);
    void Paint(CDC& dc, const RECT& rect);
    void OnShown(bool bShown);
    void NotifyViewArea();

    BYTE m_bVisible = 0;
    Gdiplus::RectF m_viewArea;
    CSchematicControlArea m_controlArea;
    std::unique_ptr<Gdiplus::Bitmap> m_pBackBuffer;
    CLink* m_pCaptureLink = nullptr;
    // Declared last: its window goes before the rest of the component.
    std::unique_ptr<CViewWindow> m_pWindow;
};
