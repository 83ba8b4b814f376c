// The schematic window's frame: construction and binding, the engine's window side, painting from
// the back buffers, the redraw family, timers, focus and teardown.
#include "editor/SchematicWnd.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "components/stream/MultiLineStateData.h"
#include "core/InstCustom.h"
#include "editor/support/toolbox/ToolboxWnd.h"
#include "engine/AudioDevices.h"
#include "engine/EngineMutex.h"
#include "engine/EngineSeams.h"
#include "engine/Scheduler.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/mfc/Menu.h"
#include "platform/win32/Menu.h"
#include "platform/win32/ScrollBar.h"
#include "plugin/AppSettings.h"
#include "plugin/RunMode.h"

IMPLEMENT_DYNAMIC(CSchematicWnd, CWnd)

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

CSchematicWnd* s_pActiveWnd = nullptr;
int s_windowCount = 0;
HHOOK s_hKeyboardHook = nullptr;
HHOOK s_hGetMessageHook = nullptr;
IWindowSeam* s_pSeamBefore = nullptr;

// The engine reaches its window through this.
class CSchematicWndSeam : public IWindowSeam {
public:
    bool IsVisible(CSchematicWnd* pWnd) override { return pWnd && pWnd->m_hWnd && pWnd->IsWindowVisible(); }
    void RedrawItem(CSchematicWnd* pWnd, CInst* pItem) override
    {
        if (pWnd)
            pWnd->RedrawItem(CSchematicItem(pItem));
    }
    void RedrawItemRect(CSchematicWnd* pWnd, CInst* pItem, const CRect& rect) override
    {
        if (pWnd)
            pWnd->RedrawItemRect(CSchematicItem(pItem), rect);
    }
    bool GetViewMapping(CSchematicWnd* pWnd, float& zoom, float& scrollX, float& scrollY) override
    {
        if (!pWnd)
            return false;
        zoom = pWnd->GetViewport().GetZoom();
        const Gdiplus::PointF scroll = pWnd->GetViewport().GetScrollOffset();
        scrollX = scroll.X;
        scrollY = scroll.Y;
        return true;
    }
    void RedrawItemSides(CSchematicWnd* pWnd, CInst* pItem, bool bWide) override
    {
        if (pWnd)
            pWnd->RedrawItemSides(CSchematicItem(pItem), bWide);
    }
    void RedrawView(CSchematicWnd* pWnd, UINT nFlags) override
    {
        if (pWnd)
            pWnd->RedrawView(nFlags);
    }
    void CaptureMouse(CSchematicWnd* pWnd) override
    {
        if (pWnd && pWnd->m_hWnd)
            pWnd->SetCapture();
    }
    void ProcessPendingMessages(CSchematicWnd* pWnd) override
    {
        if (!pWnd || !pWnd->m_hWnd)
            return;
        MSG msg;
        while (::PeekMessage(&msg, pWnd->m_hWnd, WM_NOTIFY, WM_NOTIFY, PM_REMOVE))
            ::DispatchMessage(&msg);
    }
    void StartEventPump(CSchematicWnd* pWnd) override
    {
        if (pWnd)
            pWnd->StartEventPump();
    }
    void StopEventPump(CSchematicWnd* pWnd) override
    {
        if (pWnd)
            pWnd->StopEventPump();
    }
    void RecordDataChange(CSchematicWnd* pWnd, CInst* pInst, CStateData* pData) override
    {
        if (pWnd)
            pWnd->RecordDataChange(pInst, pData);
        else
            delete pData;
    }
    HWND GetWindowHandle(CSchematicWnd* pWnd) override { return pWnd ? pWnd->m_hWnd : nullptr; }
    void ApplyConnectorCommand(CSchematicWnd* pWnd, CInst* pInst, int index, const CString& command) override
    {
        if (pWnd && pInst)
            pWnd->ApplyConnectorCommand(CSchematicItem(pInst), index, command);
    }
    void RefreshPanels(CSchematicWnd* pWnd) override
    {
        if (pWnd)
            pWnd->GetViewport().RefreshPanels(false, false);
    }
    char TranslateKey(UINT nVirtKey, UINT nFlags) override { return TranslateKeyToChar(nVirtKey, nFlags); }
    int ShowCursor(bool bShow) override { return ::ShowCursor(bShow ? TRUE : FALSE); }
};

CSchematicWndSeam s_seam;

int RoundHalfAway(float v) { return static_cast<int>(std::lround(v)); }

CRect RoundedRect(const RectF& r)
{
    const int left = RoundHalfAway(r.X), top = RoundHalfAway(r.Y);
    return CRect(left, top, left + RoundHalfAway(r.Width), top + RoundHalfAway(r.Height));
}

RectF Union(const RectF& a, const RectF& b)
{
    if (a.Width <= 0 || a.Height <= 0)
        return b;
    if (b.Width <= 0 || b.Height <= 0)
        return a;
    const float x0 = std::min(a.X, b.X), y0 = std::min(a.Y, b.Y);
    return RectF(x0, y0, std::max(a.X + a.Width, b.X + b.Width) - x0, std::max(a.Y + a.Height, b.Y + b.Height) - y0);
}

// Holds the engine's view mutex when there is an engine.
class CViewLock {
public:
    explicit CViewLock(CSynth* pSynth) : m_pSynth(pSynth)
    {
        if (m_pSynth)
            m_pSynth->m_viewMutex.lock();
    }
    ~CViewLock()
    {
        if (m_pSynth)
            m_pSynth->m_viewMutex.unlock();
    }
    CViewLock(const CViewLock&) = delete;
    CViewLock& operator=(const CViewLock&) = delete;

private:
    CSynth* m_pSynth;
};

} // namespace

// ---- construction and binding -------------------------------------------------------------------

CSchematicWnd::CSchematicWnd() : m_viewport(this), m_nameEdit(this)
{
    m_editorMode = GetRunMode() == kRunModeEditor ? 1 : 0;
    m_viewport.SetTextMeasurer(&m_textMeasurer);
    m_toolTip.Init(this);
    if (s_windowCount++ == 0) {
        s_pSeamBefore = GetWindowSeam();
        SetWindowSeam(&s_seam);
        // The hooks live on the thread that owns the windows, so they come with the first window.
        s_hKeyboardHook = ::SetWindowsHookEx(WH_KEYBOARD, &CSchematicWnd::KeyboardHookProc, nullptr, ::GetCurrentThreadId());
        s_hGetMessageHook =
            ::SetWindowsHookEx(WH_GETMESSAGE, &CSchematicWnd::GetMessageHookProc, nullptr, ::GetCurrentThreadId());
    }
}

CSchematicWnd::~CSchematicWnd()
{
    CSynth* pSynth = GetEngine();
    // The toolbox outlives no window it points at.
    if (m_toolbox)
        m_toolbox->AttachSchematicWindow(nullptr);
    if (m_editorMode) {
        if (m_hWnd)
            StopEventPump();
        {
            std::lock_guard<std::recursive_mutex> lock(g_engineMutex);
            if (s_pActiveWnd == this)
                s_pActiveWnd = nullptr;
        }
        if (m_hWnd)
            KillTimer(kAnimTimer);
        if (pSynth && pSynth->m_pWnd == this)
            pSynth->m_pWnd = nullptr;
    } else if (s_pActiveWnd == this) {
        s_pActiveWnd = nullptr;
    }
    if (m_hWnd)
        DestroyWindow();
    StopAutoLinkProposal();
    delete m_overviewBitmap;
    if (--s_windowCount == 0) {
        ::UnhookWindowsHookEx(s_hKeyboardHook);
        ::UnhookWindowsHookEx(s_hGetMessageHook);
        s_hKeyboardHook = s_hGetMessageHook = nullptr;
        if (GetWindowSeam() == &s_seam)
            SetWindowSeam(s_pSeamBefore);
        s_pSeamBefore = nullptr;
    }
}

void CSchematicWnd::BindEngine(CSynth* pSynth)
{
    // Another engine's window keeps no item of the one shown before, which may go next.
    if (pSynth != GetEngine()) {
        m_viewport.ClearSelection(false);
        m_syncSource = m_pressedItem = m_hoverItem = m_labelItem = CSchematicItem();
        m_hoverLink = CSchematicLink();
        m_hoverConnector = nullptr;
        m_linkHover = m_connectorHover = 0;
        m_linkPhase = m_connectorPhase = 0;
    }
    m_viewport.BindEngine(pSynth);
    if (IsEditor())
        m_pHooks->RefreshPanels(*this);
    if (!pSynth)
        return;
    pSynth->m_pWnd = this;
    pSynth->SetUiThread(::GetCurrentThreadId());
}

void CSchematicWnd::SetEditorMode(bool bEditor)
{
    if (IsEditor() == bEditor)
        return;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    m_viewport.ClearSelection(true);
    m_pressedItem = m_hoverItem = m_labelItem = CSchematicItem();
    m_hoverLink = CSchematicLink();
    m_hoverConnector = nullptr;
    m_linkHover = m_connectorHover = 0;
    m_editorMode = bEditor ? 1 : 0;
    if (bEditor && m_hWnd)
        StartTimerOnce(kEditorTimer, 100, m_editorTimer);
}

void CSchematicWnd::SetHooks(CSchematicWndHooks* pHooks) { m_pHooks = pHooks ? pHooks : &m_defaultHooks; }

CSchematicWnd* CSchematicWnd::GetActiveWindow() { return s_pActiveWnd; }

const char* CSchematicWnd::WindowClass()
{
    return RegisterDefaultWindowClass("QnSchematicWnd", CS_DBLCLKS);
}

bool CSchematicWnd::GetClientRect(CRect& rect)
{
    if (!m_hWnd)
        return false;
    CWnd::GetClientRect(&rect);
    return true;
}

// ---- creation, sizing, timers -------------------------------------------------------------------

void CSchematicWnd::StartTimerOnce(UINT_PTR id, UINT elapse, UINT_PTR& slot)
{
    if (!slot)
        slot = SetTimer(id, elapse);
}

int CSchematicWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_dropTarget.Register(this);
    m_toolTip.Create(this);
    if (IsEditor())
        StartTimerOnce(kEditorTimer, 100, m_editorTimer);
    StartEventPump();
    m_animTimer = SetTimer(kAnimTimer, 20);
    return 0;
}

void CSchematicWnd::OnDestroy()
{
    if (m_toolTip.m_hWnd)
        m_toolTip.DestroyWindow();
    m_dropTarget.Revoke();
    // The window layer kills the timers with the window.
    m_eventPumpTimer = m_editorTimer = m_animTimer = m_flashTimer = 0;
    CWnd::OnDestroy();
}

void CSchematicWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    m_frameBuffer.SetSize(cx, cy);
    m_backgroundBuffer.SetSize(cx, cy);
}

BOOL CSchematicWnd::OnEraseBkgnd(CDC* pDC)
{
    (void)pDC;
    return FALSE;
}

void CSchematicWnd::StartEventPump()
{
    if (m_hWnd)
        StartTimerOnce(kEventPumpTimer, 10, m_eventPumpTimer);
}

void CSchematicWnd::StopEventPump()
{
    if (m_eventPumpTimer && m_hWnd)
        KillTimer(kEventPumpTimer);
    m_eventPumpTimer = 0;
}

void CSchematicWnd::PumpPostedEvents()
{
    if (CSynth* pSynth = GetEngine(); pSynth && pSynth->GetScheduler())
        pSynth->GetScheduler()->PumpPosted();
}

void CSchematicWnd::OnTimer(UINT_PTR nIDEvent)
{
    CSynth* pSynth = GetEngine();
    switch (nIDEvent) {
    case kEventPumpTimer:
        PumpPostedEvents();
        break;
    case kAnimTimer: {
        RectF area;
        const auto step = [](float& phase) {
            phase += 0.02f;
            if (phase > 3600.0f)
                phase -= 1800.0f;
        };
        if (m_linkHover) {
            step(m_linkPhase);
            area = m_pHooks->GetLinkHoverArea(*this);
        }
        if (m_connectorHover) {
            step(m_connectorPhase);
            area = Union(area, m_pHooks->GetConnectorHoverArea(*this));
        }
        if (area.Width > 0 && area.Height > 0)
            RedrawRect(RoundedRect(area), 0, false);
        if (pSynth)
            pSynth->RunTasks();
        break;
    }
    case kEditorTimer:
        if (!IsEditor())
            break;
        KillTimer(kEditorTimer);
        m_editorTimer = 0;
        // A fault in generated code stops the outputs and is reported (the engine checks the record).
        if (pSynth)
            pSynth->ReportCodeFault();
        m_editorTimer = SetTimer(kEditorTimer, 100);
        break;
    case kFlashTimer:
        if (!IsEditor())
            break;
        KillTimer(kFlashTimer);
        m_flashTimer = 0;
        if (!m_flashing)
            break;
        if (--m_flashCount > 0) {
            const RectF bounds = m_pHooks->GetProposalBounds(*this);
            if (bounds.Width > 0 && bounds.Height > 0)
                RedrawRect(RoundedRect(bounds), 0, false);
            m_flashTimer = SetTimer(kFlashTimer, 100);
        } else {
            m_pHooks->CommitAutoLinkProposal(*this);
        }
        break;
    default:
        break;
    }
    CWnd::OnTimer(nIDEvent);
}

// ---- painting -----------------------------------------------------------------------------------

void CSchematicWnd::OnPaint()
{
    if (IsEditor() && !m_forcePaint) {
        const bool gestureDraws = (m_gestureMode == kGestureDragItems && !m_itemsPutBack) ||
                                  (m_gestureMode >= kGestureDrawLink && m_gestureMode <= kGesturePanelLast);
        if (gestureDraws || !m_pressedItem.IsEmpty())
            return;
    }
    m_forcePaint = 0;
    if (m_rebuildOnPaint) {
        RebuildView();
        m_rebuildOnPaint = 0;
    }
    const int mode = GetRunMode();
    if (mode == kRunModeVst2 || mode == kRunModeVst3)
        CWnd::InvalidateRect(nullptr, FALSE);
    CPaintDC dc(this);
    Gdiplus::Graphics graphics(dc.m_hDC);
    for (int tries = 0; tries < 2 && !m_frameBuffer.Draw(&graphics); ++tries)
        PaintView(m_frameBuffer.GetGraphics(), nullptr, 0);
}

void CSchematicWnd::PaintView(Gdiplus::Graphics* pGraphics, const CRect* pRect, UINT nLinksAbove)
{
    if (!pGraphics)
        return;
    if (!m_eventPumpTimer)
        StartEventPump();
    CViewLock lock(GetEngine());
    CRect client(0, 0, m_frameBuffer.GetWidth(), m_frameBuffer.GetHeight());
    const CRect area = pRect ? *pRect : client;
    const RectF areaF(static_cast<float>(area.left), static_cast<float>(area.top), static_cast<float>(area.Width()),
                      static_cast<float>(area.Height()));
    if (m_overviewBitmap && m_gestureMode == kGesturePan) {
        m_pHooks->DrawPanPicture(*this, pGraphics);
    } else {
        const Gdiplus::Rect copy(area.left, area.top, area.Width(), area.Height());
        const bool frozen = (m_gestureMode == kGestureDragItems && !m_itemsPutBack) ||
                            (m_gestureMode >= kGestureDrawLink && m_gestureMode <= kGesturePanelFirst);
        if (frozen) {
            m_backgroundBuffer.Draw(pGraphics, &copy);
        } else {
            for (int tries = 0; tries < 2 && !m_backgroundBuffer.Draw(pGraphics, &copy); ++tries) {
                const RectF whole(0, 0, static_cast<float>(client.Width()), static_cast<float>(client.Height()));
                m_viewport.DrawView(m_backgroundBuffer.GetGraphics(), whole, nLinksAbove != 0);
            }
        }
    }
    const Gdiplus::GraphicsState state = pGraphics->Save();
    pGraphics->SetClip(areaF, Gdiplus::CombineModeIntersect);
    if (m_gestureMode == kGestureSelectRect)
        m_pHooks->DrawRubberBand(*this, pGraphics);
    bool preview = false;
    if (m_hoverButton == 3) {
        for (const CSchematicItem& item : m_viewport.Selection())
            preview = preview || !item.IsModule();
    }
    const bool dragging = m_gestureMode == kGestureDragItems || m_gestureMode == kGestureSelectRect;
    m_viewport.DrawSelection(pGraphics, areaF, dragging, preview, true, false);
    if (GetRunMode() == kRunModeEditor)
        DrawEditingFeedback(pGraphics);
    pGraphics->Restore(state);
}

void CSchematicWnd::RebuildView()
{
    if (m_frameBuffer.GetWidth() <= 0 || m_frameBuffer.GetHeight() <= 0)
        return;
    m_frameBuffer.Release();
    m_backgroundBuffer.Release();
    PaintView(m_frameBuffer.GetGraphics(), nullptr, 0);
}

void CSchematicWnd::RedrawView(UINT nFlag)
{
    CSynth* pSynth = GetEngine();
    if (!pSynth || !m_hWnd)
        return;
    CViewLock lock(pSynth);
    CRect client;
    CWnd::GetClientRect(&client);
    if (m_overviewBitmap) {
        RedrawRect(client, 0, false);
    } else {
        CClientDC dc(this);
        Gdiplus::Graphics graphics(dc.m_hDC);
        m_frameBuffer.Release();
        m_backgroundBuffer.Release();
        for (int tries = 0; tries < 2 && !m_frameBuffer.Draw(&graphics); ++tries)
            PaintView(m_frameBuffer.GetGraphics(), nullptr, nFlag);
    }
    const PointF offset = m_viewport.GetScrollOffset();
    ::SetScrollPos(m_hWnd, SB_HORZ, static_cast<int>(offset.X), TRUE);
    ::SetScrollPos(m_hWnd, SB_VERT, static_cast<int>(offset.Y), TRUE);
}

void CSchematicWnd::RedrawRect(const CRect& rect, UINT nFlag, bool bBackground)
{
    if (rect.Width() <= 0 || rect.Height() <= 0 || !m_hWnd)
        return;
    CViewLock lock(GetEngine());
    Gdiplus::Bitmap* pFrame = m_frameBuffer.GetBitmap();
    if (!pFrame)
        return;
    const RectF r(static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.Width()),
                  static_cast<float>(rect.Height()));
    if (bBackground && m_backgroundBuffer.GetBitmap()) {
        Gdiplus::Graphics background(m_backgroundBuffer.GetBitmap());
        background.SetClip(r);
        m_viewport.DrawView(&background, r, nFlag != 0);
    }
    {
        Gdiplus::Graphics frame(pFrame);
        PaintView(&frame, &rect, nFlag);
    }
    CClientDC dc(this);
    Gdiplus::Graphics window(dc.m_hDC);
    const CRect clipped(std::max(0L, static_cast<long>(rect.left)), std::max(0L, static_cast<long>(rect.top)),
                        std::min(static_cast<long>(rect.right), static_cast<long>(m_frameBuffer.GetWidth())),
                        std::min(static_cast<long>(rect.bottom), static_cast<long>(m_frameBuffer.GetHeight())));
    if (clipped.Width() <= 0 || clipped.Height() <= 0)
        return;
    const Gdiplus::Rect copy(clipped.left, clipped.top, clipped.Width(), clipped.Height());
    m_frameBuffer.Draw(&window, &copy);
}

void CSchematicWnd::BlitItemArea(const CSchematicItem& item, const CRect& area, const CRect* pClip)
{
    if (!m_hWnd || area.Width() <= 0 || area.Height() <= 0)
        return;
    Gdiplus::Bitmap bitmap(area.Width(), area.Height(), PixelFormat32bppPARGB);
    {
        Gdiplus::Graphics g(&bitmap);
        g.TranslateTransform(static_cast<float>(-area.left), static_cast<float>(-area.top));
        const RectF r(static_cast<float>(area.left), static_cast<float>(area.top), static_cast<float>(area.Width()),
                      static_cast<float>(area.Height()));
        if (item.IsEmpty())
            m_viewport.DrawView(&g, r, false);
        else
            m_viewport.DrawItemArea(&g, r, item);
        DrawEditingFeedback(&g);
    }
    // Through GDI: a graphics on the window would convert the whole window's picture for a small
    // area. The picture is opaque, so the background colour of the conversion never shows.
    HBITMAP hBitmap = nullptr;
    if (bitmap.GetHBITMAP(Gdiplus::Color(0xFF000000u), &hBitmap) == Gdiplus::Ok && hBitmap) {
        CClientDC dc(this);
        HDC hMemory = ::CreateCompatibleDC(dc.m_hDC);
        HGDIOBJ hOld = ::SelectObject(hMemory, hBitmap);
        CRect copy = area;
        if (pClip)
            copy = CRect(std::max(area.left, pClip->left), std::max(area.top, pClip->top),
                         std::min(area.right, pClip->right), std::min(area.bottom, pClip->bottom));
        if (copy.Width() > 0 && copy.Height() > 0)
            ::BitBlt(dc.m_hDC, copy.left, copy.top, copy.Width(), copy.Height(), hMemory, copy.left - area.left,
                     copy.top - area.top, SRCCOPY);
        ::SelectObject(hMemory, hOld);
        ::DeleteDC(hMemory);
        ::DeleteObject(hBitmap);
    }
    m_rebuildOnPaint = 1;
}

void CSchematicWnd::RedrawItem(const CSchematicItem& item)
{
    if ((m_gestureMode >= kGesturePan && m_gestureMode <= kGestureResize) || m_suppressItemRedraw || item.IsEmpty())
        return;
    const float z = m_viewport.GetZoom();
    RectF body = item.GetRect(z);
    body = RectF(body.X - 0.25f * z, body.Y - 0.25f * z, body.Width + z, body.Height + 0.5f * z);
    if (item.HasEditableConnectors())
        body.Height += 4.25f * z;
    BlitItemArea(item, RoundedRect(m_viewport.ModuleToView(body)), nullptr);
}

void CSchematicWnd::RedrawItemRect(const CSchematicItem& item, const CRect& rect)
{
    if ((m_gestureMode >= kGesturePan && m_gestureMode <= kGestureResize) || m_suppressItemRedraw || item.IsEmpty())
        return;
    const float z = m_viewport.GetZoom();
    const int grow = std::max(1, static_cast<int>(z * 0.125f));
    const CRect body = RoundedRect(m_viewport.ModuleToView(item.GetRect(z)));
    CRect area(std::max(rect.left - grow, body.left), std::max(rect.top - grow, body.top),
               std::min(rect.right + grow, body.right), std::min(rect.bottom + grow, body.bottom));
    if (area.Width() <= 0 || area.Height() <= 0)
        return;
    BlitItemArea(item, area, &area);
}

void CSchematicWnd::RedrawItemSides(const CSchematicItem& item, bool bWide)
{
    if (item.IsEmpty() || !m_hWnd)
        return;
    const float z = m_viewport.GetZoom();
    const RectF b = item.GetRect(z);
    const float e = 0.25f * z;
    RectF left(b.X - e, b.Y - e, 2 * z + 2 * e, b.Height + 2 * e);
    RectF right(b.X + b.Width - 2 * z - e, b.Y - e, 2 * z + 2 * e + 0.5f * z, b.Height + 2 * e);
    const auto& selection = m_viewport.Selection();
    if (selection.size() == 1 && selection.front() == item) {
        left = Union(left, m_viewport.GetInputLabelsRect(item));
        right = Union(right, m_viewport.GetOutputLabelsRect(item));
    }
    left = m_viewport.ModuleToView(left);
    right = m_viewport.ModuleToView(right);
    if (bWide) {
        const float reach = 25 * z;
        const float x0 = std::max(0.0f, left.X + left.Width - reach);
        left = RectF(x0, left.Y, left.X + left.Width - x0, left.Height);
        CRect client;
        CWnd::GetClientRect(&client);
        const float x1 = std::min(static_cast<float>(client.Width()), right.X + reach);
        right.Width = x1 - right.X;
    }
    BlitItemArea(CSchematicItem(), RoundedRect(left), nullptr);
    BlitItemArea(CSchematicItem(), RoundedRect(right), nullptr);
}

void CSchematicWnd::RedrawSelection(UINT nFlag)
{
    const RectF selection = m_viewport.ModuleToView(m_viewport.GetSelectionExtents(true));
    RedrawRect(RoundedRect(Union(selection, m_pHooks->GetProposalBounds(*this))), nFlag, false);
}

void CSchematicWnd::SelectOnly(const CSchematicItem& item)
{
    // Mending the picture needs both buffers as they are on the screen; else all is redrawn.
    if (!m_hWnd || m_rebuildOnPaint || !m_frameBuffer.GetBitmap() || !m_backgroundBuffer.GetBitmap()) {
        m_viewport.ClearSelection(true);
        m_viewport.SetSelected(item, true);
        RedrawView(0);
        return;
    }
    CViewLock lock(GetEngine());
    const std::vector<CSchematicItem> old = m_viewport.GetSelection();
    const CRect oldArea = RoundedRect(m_viewport.ModuleToView(m_viewport.GetSelectionExtents(true)));
    m_viewport.ClearSelection(true);
    m_viewport.SetSelected(item, true);
    const CRect newArea = RoundedRect(m_viewport.ModuleToView(m_viewport.GetSelectionExtents(true)));
    const Gdiplus::Rect newCopy(newArea.left, newArea.top, newArea.Width(), newArea.Height());
    Gdiplus::Graphics frame(m_frameBuffer.GetBitmap());
    CClientDC dc(this);
    Gdiplus::Graphics window(dc.m_hDC);
    m_backgroundBuffer.Draw(&frame, &newCopy);
    if (!old.empty()) {
        const Gdiplus::Rect oldCopy(oldArea.left, oldArea.top, oldArea.Width(), oldArea.Height());
        m_backgroundBuffer.Draw(&frame, &oldCopy);
        m_viewport.DrawItems(&frame, old, false);
        m_frameBuffer.Draw(&window, &oldCopy);
    }
    const RectF client(0, 0, static_cast<float>(m_frameBuffer.GetWidth()), static_cast<float>(m_frameBuffer.GetHeight()));
    m_viewport.DrawSelection(&frame, client, false, false, true, false);
    m_frameBuffer.Draw(&window, &newCopy);
}

// ---- auto-link proposal -------------------------------------------------------------------------

void CSchematicWnd::StartAutoLinkProposal(const CSchematicItem& item)
{
    const CAppSettings& settings = GetAppSettings();
    if (!settings.m_bEnableAutoLink)
        return;
    if (m_flashTimer && m_hWnd)
        KillTimer(kFlashTimer);
    m_flashTimer = 0;
    m_flashing = 1;
    m_flashCount = 6;
    if (settings.m_bAutoComplete && m_hWnd)
        m_flashTimer = SetTimer(kFlashTimer, static_cast<UINT>(std::max(0, settings.m_nCompleteDelay)));
    m_proposedUnlink = nullptr;
    m_proposedLinks = m_pHooks->GetLinkCandidates(*this, item, &m_proposedUnlink);
}

void CSchematicWnd::StopAutoLinkProposal()
{
    if (m_flashTimer && m_hWnd)
        KillTimer(kFlashTimer);
    m_flashTimer = 0;
    m_flashing = 0;
    m_flashCount = 0;
    m_proposedLinks.clear();
    m_proposedUnlink = nullptr;
}

// ---- scroll bars, cursor, focus -----------------------------------------------------------------

void CSchematicWnd::OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar)
{
    (void)pScrollBar;
    if (!IsEditor())
        return;
    const float z = m_viewport.GetZoom();
    CRect client;
    CWnd::GetClientRect(&client);
    const float page = static_cast<float>(client.Width()) / z;
    float step = 0;
    switch (nSBCode) {
    case SB_LINELEFT: step = -1; break;
    case SB_LINERIGHT: step = 1; break;
    case SB_PAGELEFT: step = -page; break;
    case SB_PAGERIGHT: step = page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: step = (static_cast<float>(nPos) - m_viewport.GetScrollOffset().X) / z; break;
    default: break;
    }
    m_viewport.ScrollByGrid(m_viewport.GetScrollOffset(), PointF(step, 0));
    RedrawView(0);
    m_pHooks->RefreshPanels(*this);
}

void CSchematicWnd::OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar)
{
    if (IsEditor())
        CWnd::OnVScroll(nSBCode, nPos, pScrollBar);
}

BOOL CSchematicWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (pWnd && pWnd->m_hWnd == m_hWnd) {
        ::SetCursor(m_cursor);
        return TRUE;
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CSchematicWnd::OnSetFocus(CWnd* pOldWnd)
{
    if (s_pActiveWnd != this) {
        if (IsEditor() && s_pActiveWnd && s_pActiveWnd->m_editorTimer) {
            s_pActiveWnd->KillTimer(kEditorTimer);
            s_pActiveWnd->m_editorTimer = 0;
        }
        s_pActiveWnd = this;
        if (IsEditor())
            StartTimerOnce(kEditorTimer, 100, m_editorTimer);
        StartEventPump();
        // The list marks the entries that this window's module can take.
        RedrawToolbox();
        m_pHooks->RefreshPanels(*this);
        CSynth* pSynth = GetEngine();
        if (pSynth && !pSynth->IsBusy()) {
            GetDirectSoundOutput().BindEngine(pSynth);
            GetAsioOutput().BindEngine(pSynth);
        }
    }
    CWnd::OnSetFocus(pOldWnd);
}

void CSchematicWnd::OnKillFocus(CWnd* pNewWnd)
{
    CWnd::OnKillFocus(pNewWnd);
    m_pHooks->EndPan(*this);
    if (m_hoverButton == -1)
        StopAutoLinkProposal();
    m_movedItems.clear();
    m_forcePaint = 1;
    m_linkPhase = 0;
    m_linkHover = 0;
    m_hoverConnector = nullptr;
    m_connectorHover = 0;
    m_connectorPhase = 0;
}

UINT CSchematicWnd::TrackPopupMenu(const POINT& clientPoint, CMenu* pMenu)
{
    m_leftDown = 0;
    m_pressedItem = CSchematicItem();
    ::ReleaseCapture();
    if (!pMenu || !m_hWnd)
        return 0;
    POINT screen = clientPoint;
    ClientToScreen(&screen);
    return static_cast<UINT>(
        ::TrackPopupMenu(pMenu->m_hMenu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr));
}

BOOL CSchematicWnd::PreTranslateMessage(MSG* pMsg)
{
    if ((pMsg->message == WM_SYSKEYDOWN || pMsg->message == WM_SYSKEYUP) && pMsg->wParam == VK_F10) {
        SendMessage(pMsg->message == WM_SYSKEYDOWN ? WM_KEYDOWN : WM_KEYUP, pMsg->wParam, pMsg->lParam);
        return TRUE;
    }
    m_toolTip.Relay(pMsg);
    return CWnd::PreTranslateMessage(pMsg);
}

// ---- thread hooks -------------------------------------------------------------------------------

LRESULT CSchematicWnd::KeyboardHookProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode >= 0 && (wParam == VK_SHIFT || wParam == VK_CONTROL || wParam == VK_MENU)) {
        const bool wasDown = (lParam & (1L << 30)) != 0;
        const bool goingUp = (lParam & (1L << 31)) != 0;
        // Auto-repeats of the modifiers would re-run every hover and gesture step.
        if (wasDown != goingUp)
            return 1;
    }
    return ::CallNextHookEx(s_hKeyboardHook, nCode, wParam, lParam);
}

LRESULT CSchematicWnd::GetMessageHookProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    MSG* pMsg = reinterpret_cast<MSG*>(lParam);
    if (nCode >= 0 && pMsg && pMsg->message == WM_MOUSEWHEEL) {
        POINT cursor{0, 0};
        if (::GetCursorPos(&cursor)) {
            HWND hUnder = ::WindowFromPoint(cursor);
            DWORD pid = 0;
            if (hUnder && hUnder != pMsg->hwnd && !::GetCapture() && ::GetWindowThreadProcessId(hUnder, &pid) &&
                pid == static_cast<DWORD>(getpid())) {
                pMsg->hwnd = hUnder;
                pMsg->pt = cursor;
                pMsg->lParam = MAKELPARAM(cursor.x, cursor.y);
            }
        }
    }
    return ::CallNextHookEx(s_hGetMessageHook, nCode, wParam, lParam);
}
