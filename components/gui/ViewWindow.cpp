#include "components/gui/ViewWindow.h"

#include <cmath>

#include "components/gui/DrawingScopes.h"
#include "components/gui/MouseCursors.h"
#include "components/stream/EventPulls.h"
#include "core/Connector.h"
#include "core/Link.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/mfc/Menu.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Window.h"
#include "plugin/Cursors.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr UINT kViewWindowTemplate = 5000;
// The window draws its view at this many pixels per grid unit.
constexpr float kStep = 8.0f;
// Where the pointer goes when it leaves, so that hover states end.
constexpr LONG kGoneAway = -999;
// What a draw of the window carries in its flags.
constexpr int kWindowDrawFlags = 5;

PointF ToGrid(const POINT& p) { return PointF(static_cast<float>(p.x) / kStep, static_cast<float>(p.y) / kStep); }

LONG RoundAway(float v) { return static_cast<LONG>(std::lround(v)); }

} // namespace

// ---- the window ------------------------------------------------------------------------------------

void CInstViewWindow::CViewWindow::OnCancel() { ShowWindow(SW_HIDE); }

BOOL CInstViewWindow::CViewWindow::OnEraseBkgnd(CDC* pDC)
{
    (void)pDC;
    return TRUE;
}

void CInstViewWindow::CViewWindow::OnPaint()
{
    CPaintDC dc(this);
    m_pOwner->Paint(dc, dc.m_ps.rcPaint);
}

void CInstViewWindow::CViewWindow::OnLButtonDown(UINT nFlags, CPoint point)
{
    (void)nFlags;
    if (!m_pOwner->Accepts())
        return;
    SetCapture();
    m_pOwner->Deliver(kMouseLeftDown, point);
}

void CInstViewWindow::CViewWindow::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    (void)nFlags;
    if (!m_pOwner->Accepts())
        return;
    SetCapture();
    m_pOwner->Deliver(kMouseLeftDown, point);
    m_pOwner->Deliver(kMouseLeftDoubleClick, point);
}

void CInstViewWindow::CViewWindow::OnLButtonUp(UINT nFlags, CPoint point)
{
    (void)nFlags;
    if (!m_pOwner->Accepts())
        return;
    m_pOwner->Deliver(m_pOwner->m_pCaptureLink ? kMouseLeftUpCaptured : kMouseLeftUp, point);
    m_pOwner->m_pCaptureLink = nullptr;
    ::ReleaseCapture();
}

void CInstViewWindow::CViewWindow::OnRButtonDown(UINT nFlags, CPoint point)
{
    (void)nFlags;
    if (!m_pOwner->Accepts())
        return;
    SetCapture();
    m_pOwner->Deliver(kMouseRightDown, point);
}

void CInstViewWindow::CViewWindow::OnRButtonDblClk(UINT nFlags, CPoint point)
{
    (void)nFlags;
    if (!m_pOwner->Accepts())
        return;
    SetCapture();
    m_pOwner->Deliver(kMouseRightDown, point);
    m_pOwner->Deliver(kMouseRightDoubleClick, point);
}

void CInstViewWindow::CViewWindow::OnRButtonUp(UINT nFlags, CPoint point)
{
    (void)nFlags;
    if (!m_pOwner->Accepts())
        return;
    m_pOwner->Deliver(kMouseRightUp, point);
    m_pOwner->m_pCaptureLink = nullptr;
    ::ReleaseCapture();
}

void CInstViewWindow::CViewWindow::OnMouseMove(UINT nFlags, CPoint point)
{
    (void)nFlags;
    if (!m_pOwner->Accepts())
        return;
    if (m_pOwner->m_pCaptureLink) {
        m_pOwner->Deliver(kMouseCapturedMove, point);
    } else {
        m_pOwner->Deliver(kMouseMove, point);
        m_pOwner->SetCursorAt(point);
    }
    if (!m_bTracking) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = m_hWnd;
        ::TrackMouseEvent(&track);
        m_bTracking = true;
    }
}

void CInstViewWindow::CViewWindow::OnMouseLeave()
{
    m_bTracking = false;
    if (!m_pOwner->Accepts())
        return;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    m_pOwner->Deliver(kMouseMove, cursor);
    m_pOwner->Deliver(kMouseMove, POINT{kGoneAway, kGoneAway});
}

BOOL CInstViewWindow::CViewWindow::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    if (m_pOwner->Accepts()) {
        POINT client = pt;
        ScreenToClient(&client);
        m_pOwner->Deliver(m_pOwner->m_pCaptureLink ? kMouseWheelCaptured : kMouseWheel, client,
                          static_cast<float>(zDelta) / kWheelDeltaPerNotch);
    }
    return CDialog::OnMouseWheel(nFlags, zDelta, pt);
}

BOOL CInstViewWindow::CViewWindow::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // The last move chose the cursor over the client area.
    if (nHitTest == HTCLIENT)
        return TRUE;
    return CDialog::OnSetCursor(pWnd, nHitTest, message);
}

void CInstViewWindow::CViewWindow::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (m_pOwner->Accepts())
        Invalidate(FALSE);
    m_pOwner->NotifyViewArea();
}

void CInstViewWindow::CViewWindow::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CDialog::OnShowWindow(bShow, nStatus);
    m_pOwner->OnShown(bShow == TRUE);
}

void CInstViewWindow::CViewWindow::OnDestroy()
{
    CDialog::OnDestroy();
    m_pOwner->OnShown(false);
}

UINT CInstViewWindow::CViewWindow::TrackPopupMenu(const POINT& clientPoint, CMenu* pMenu)
{
    m_pOwner->m_pCaptureLink = nullptr;
    ::ReleaseCapture();
    if (!pMenu || !m_hWnd)
        return 0;
    POINT screen = clientPoint;
    ClientToScreen(&screen);
    return static_cast<UINT>(
        ::TrackPopupMenu(pMenu->m_hMenu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr));
}

// ---- the component ---------------------------------------------------------------------------------

CInstViewWindow::CInstViewWindow(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition), m_controlArea(this)
{
}

CInstViewWindow::~CInstViewWindow()
{
    if (m_pWindow) {
        // Nothing is told of a window that goes with its component.
        m_bVisible = 0;
        if (m_pWindow->m_hWnd)
            m_pWindow->DestroyWindow();
        m_pWindow.reset();
    }
    m_pBackBuffer.reset();
}

bool CInstViewWindow::IsInputLinked(int index)
{
    (void)index;
    return false;
}

void CInstViewWindow::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index >= 0 && index <= 4)
        Update();
}

bool CInstViewWindow::R2L_GetBoolean(DWORD id, int index)
{
    (void)id;
    return index == 1 && m_bVisible;
}

void CInstViewWindow::OnOutputLinkChanged(int outputIndex)
{
    CInst::OnOutputLinkChanged(outputIndex);
    // A held link that went away must not be used by the next event.
    CConnectorOut* pOut = GetOutput(0);
    if (!m_pCaptureLink || outputIndex != 0 || !pOut)
        return;
    for (size_t i = 0; i < pOut->GetLinks().size(); ++i)
        if (pOut->GetLinks()[i] == m_pCaptureLink)
            return;
    m_pCaptureLink = nullptr;
}

CInstViewWindow::CViewWindow* CInstViewWindow::EnsureWindow()
{
    if (m_pWindow && m_pWindow->m_hWnd)
        return m_pWindow.get();
    if (!m_pWindow)
        m_pWindow = std::make_unique<CViewWindow>(this);
    if (!m_pWindow->Create(kViewWindowTemplate, nullptr))
        return nullptr;
    m_controlArea.SetParent(m_pWindow.get());
    return m_pWindow.get();
}

void CInstViewWindow::NotifyViewArea()
{
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->L2R_ViewAreaChanged(NewTriggerId());
}

void CInstViewWindow::Update()
{
    const DWORD id = NewTriggerId();
    if (!eventpulls::PullBoolean(this, 0, id)) {
        if (m_pWindow && m_pWindow->m_hWnd)
            m_pWindow->ShowWindow(SW_HIDE);
        return;
    }
    const int width = std::max(0, eventpulls::PullInt(this, 1, id));
    const int height = std::max(0, eventpulls::PullInt(this, 2, id));
    const bool bSizable = eventpulls::PullBoolean(this, 3, id);
    CConnectorIn* pTitle = GetInput(4);
    const CString title = pTitle ? pTitle->GetString(id) : CString();
    NotifyViewArea();
    CViewWindow* pWnd = EnsureWindow();
    if (!pWnd)
        return;
    if (bSizable)
        pWnd->ModifyStyle(DS_MODALFRAME, WS_THICKFRAME);
    else
        pWnd->ModifyStyle(WS_THICKFRAME, DS_MODALFRAME);
    pWnd->SetWindowText(title);
    RECT frame{0, 0, width, height};
    ::AdjustWindowRectEx(&frame, pWnd->GetStyle(), FALSE, pWnd->GetExStyle());
    pWnd->SetWindowPos(nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    pWnd->CenterWindow();
    pWnd->ShowWindow(SW_SHOW);
}

void CInstViewWindow::OnShown(bool bShown)
{
    const BYTE now = bShown ? 1 : 0;
    if (now == m_bVisible)
        return;
    m_bVisible = now;
    eventpulls::Fire(this, 1, NewTriggerId());
}

void CInstViewWindow::Paint(CDC& dc, const RECT& rect)
{
    RECT client{};
    m_pWindow->GetClientRect(&client);
    m_pBackBuffer = std::make_unique<Gdiplus::Bitmap>(client.right + 1, client.bottom + 1, PixelFormat32bppPARGB);
    const RectF area(static_cast<float>(rect.left), static_cast<float>(rect.top),
                     static_cast<float>(rect.right - rect.left), static_cast<float>(rect.bottom - rect.top));
    {
        Gdiplus::Graphics graphics(m_pBackBuffer.get());
        Gdiplus::SolidBrush white{Gdiplus::Color(0xFFFFFFFF)};
        graphics.FillRectangle(&white, area);
        CAntiAliasScope smooth(&graphics, false);
        CClipScope clip(&graphics, area, Gdiplus::CombineModeReplace);
        if (CConnectorOut* pOut = GetOutput(0))
            pOut->L2R_Draw(NewTriggerId(), &graphics, PointF(0, 0), kStep, &area, kWindowDrawFlags);
    }
    Gdiplus::Graphics target(dc.m_hDC);
    target.DrawImage(m_pBackBuffer.get(), area.X, area.Y, area.X, area.Y, area.Width, area.Height, Gdiplus::UnitPixel);
}

void CInstViewWindow::Deliver(int kind, const POINT& client, float value)
{
    CGuiMouseEvent event(kind, ToGrid(client), kStep);
    event.m_value = value;
    const DWORD id = NewTriggerId();
    m_pSynth->m_pMouseSource = this;
    if (m_pCaptureLink) {
        m_pCaptureLink->L2R_MouseEvent(id, &event);
    } else if (CConnectorOut* pOut = GetOutput(0)) {
        pOut->L2R_MouseEvent(id, &event);
    }
}

void CInstViewWindow::SetCursorAt(const POINT& client)
{
    CConnectorOut* pOut = GetOutput(0);
    CMouseCursorInfo* pInfo = pOut ? pOut->L2R_GetMousePositionInfo(NewTriggerId(), ToGrid(client)) : nullptr;
    ::SetCursor(pInfo ? LoadAppCursor(CursorResourceFromType(pInfo->m_cursorType)) : ::LoadCursor(nullptr, IDC_ARROW));
}

void CInstViewWindow::R2L_Redraw(DWORD id, int index)
{
    (void)id, (void)index;
    if (Accepts() && m_pWindow && m_pWindow->m_hWnd)
        m_pWindow->Invalidate(FALSE);
}

void CInstViewWindow::R2L_RedrawArea(DWORD id, const RectF& area, int index)
{
    (void)id, (void)index;
    const LONG x = RoundAway(area.X * kStep);
    const LONG y = RoundAway(area.Y * kStep);
    const RECT rect{x, y, x + RoundAway(area.Width * kStep), y + RoundAway(area.Height * kStep)};
    if (!Accepts() || !m_pWindow || !m_pWindow->m_hWnd || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    m_pWindow->InvalidateRect(&rect, FALSE);
}

RectF* CInstViewWindow::R2L_GetViewArea(DWORD id, int index)
{
    (void)id, (void)index;
    RECT client{};
    if (CViewWindow* pWnd = EnsureWindow())
        pWnd->GetClientRect(&client);
    m_viewArea = RectF(static_cast<float>(client.left) / kStep, static_cast<float>(client.top) / kStep,
                       static_cast<float>(client.right - client.left) / kStep,
                       static_cast<float>(client.bottom - client.top) / kStep);
    return &m_viewArea;
}

CSchematicControlArea* CInstViewWindow::R2L_GetWndArea(DWORD id, const RectF& area, float scale, int index)
{
    (void)id, (void)index;
    EnsureWindow();
    m_controlArea.SetRect(RectF(area.X * kStep, area.Y * kStep, area.Width * kStep, area.Height * kStep));
    m_controlArea.SetScale(scale);
    return &m_controlArea;
}

void CInstViewWindow::R2L_CaptureMouse(DWORD id, CLink* pLink, int index)
{
    (void)id, (void)index;
    m_pCaptureLink = pLink;
}

void CInstViewWindow::R2L_ReleaseMouse(DWORD id, CLink* pLink, int index)
{
    (void)id, (void)pLink, (void)index;
    m_pCaptureLink = nullptr;
}
