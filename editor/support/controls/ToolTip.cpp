#include "editor/support/controls/ToolTip.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/StyleFonts.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Pens.h"

IMPLEMENT_DYNAMIC(CToolTip, CWnd)

namespace {

constexpr const char* kToolTipClass = "QnToolTip";
constexpr unsigned kTitleFont = 34;
constexpr unsigned kTextFont = 35;
constexpr float kFontSize = 11.0f;

void RegisterToolTipClass()
{
    WNDCLASSEX wc{};
    if (GetClassInfoEx(nullptr, kToolTipClass, &wc))
        return;
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kToolTipClass;
    RegisterClassEx(&wc);
}

} // namespace

CToolTip::~CToolTip()
{
    if (m_hWnd)
        DestroyWindow();
}

bool CToolTip::Create(CWnd* pOwner)
{
    if (!pOwner)
        return false;
    m_pOwner = pOwner;
    if (m_hWnd)
        return true;
    RegisterToolTipClass();
    return CreateEx(0, kToolTipClass, "", WS_POPUP, 0, 0, 0, 0, pOwner->m_hWnd, nullptr) != FALSE;
}

void CToolTip::SetText(const CString& text)
{
    m_lines.clear();
    int start = 0;
    while (start <= text.GetLength()) {
        int end = text.Find('\n', start);
        if (end < 0)
            end = text.GetLength();
        if (end > start)
            m_lines.push_back(text.Mid(start, end - start));
        start = end + 1;
    }
    if (m_active && m_hWnd)
        CWnd::Invalidate(FALSE);
}

void CToolTip::StartTimer(UINT_PTR id, UINT elapse)
{
    if (!m_hWnd)
        return;
    if (m_timer)
        KillTimer(m_timer);
    m_timer = SetTimer(id, elapse) ? id : 0;
}

void CToolTip::StopTimer()
{
    if (m_timer && m_hWnd)
        KillTimer(m_timer);
    m_timer = 0;
}

void CToolTip::Activate()
{
    if (m_active)
        return;
    m_active = 1;
    TrackCursor();
}

void CToolTip::Hide()
{
    if (!m_active)
        return;
    StopTimer();
    if (m_hWnd)
        ShowWindow(SW_HIDE);
    m_active = 0;
}

void CToolTip::Relay(const MSG* pMsg)
{
    if (!m_hWnd && CreateIfParent())
        Hide();
    RelayEvent(pMsg);
}

void CToolTip::ShowText(const CString& text, const CRect& rect)
{
    if (!m_hWnd && CreateIfParent())
        Hide();
    SetText(text);
    m_hotRect = rect;
    Activate();
}

void CToolTip::ShowTextAtRectF(const CString& text, const Gdiplus::RectF& rect)
{
    const long left = std::lround(rect.X), top = std::lround(rect.Y);
    ShowText(text, CRect(left, top, left + std::lround(rect.Width), top + std::lround(rect.Height)));
}

void CToolTip::RelayEvent(const MSG* pMsg)
{
    if (!pMsg)
        return;
    switch (pMsg->message) {
    case WM_MOUSEMOVE:
        TrackCursor();
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_MOUSEWHEEL:
        Hide();
        break;
    default:
        break;
    }
}

void CToolTip::TrackCursor()
{
    POINT cursor{0, 0};
    ::GetCursorPos(&cursor);
    const bool empty = m_hotRect.Width() <= 0 || m_hotRect.Height() <= 0;
    if (m_active && !empty && m_timer != kDisplayTimer) {
        POINT client = cursor;
        if (m_pOwner && m_pOwner->m_hWnd)
            m_pOwner->ScreenToClient(&client);
        if (client.x >= m_hotRect.left && client.x < m_hotRect.right && client.y >= m_hotRect.top &&
            client.y < m_hotRect.bottom) {
            m_lastCursor = CPoint(cursor.x, cursor.y);
            StartTimer(kDelayTimer, kDelay);
        }
    }
    if (m_active && m_timer == kDisplayTimer && (cursor.x != m_lastCursor.x || cursor.y != m_lastCursor.y))
        Hide();
}

CSize CToolTip::Measure()
{
    if (!m_hWnd)
        return CSize(0, 0);
    Gdiplus::Bitmap scratch(1, 1, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(&scratch);
    float width = 0, height = 0, widest = 0;
    const bool titled = m_lines.size() >= 2;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const bool title = titled && i == 0;
        std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(title ? kTitleFont : kTextFont, kFontSize));
        const float layout = title || m_lines.size() == 1 ? 1000.0f : std::max(200.0f, widest);
        const Gdiplus::RectF box = MeasureStringBounds(&graphics, m_lines[i], pFont.get(), layout);
        widest = std::max(widest, box.Width);
        width = std::max(width, box.Width);
        height += box.Height + (i > 0 ? 6.0f : 0.0f);
    }
    return CSize(static_cast<int>(std::ceil(width)) + 14, static_cast<int>(std::ceil(height)) + 10);
}

void CToolTip::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kDelayTimer) {
        StopTimer();
        if (!m_active)
            return;
        POINT cursor{0, 0};
        ::GetCursorPos(&cursor);
        if (!m_pOwner || ::WindowFromPoint(cursor) != m_pOwner->m_hWnd)
            return;
        const CSize size = Measure();
        const int x = std::min(::GetSystemMetrics(SM_CXVIRTUALSCREEN) - size.cx, m_lastCursor.x + 8);
        const int y = m_lastCursor.y + 24;
        NMHDR header{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), 0};
        m_pOwner->SendMessage(WM_NOTIFY, kToolTipShowNotify, reinterpret_cast<LPARAM>(&header));
        if (!m_hWnd)
            return;
        ::SetWindowPos(m_hWnd, HWND_TOP, x, y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
        ShowWindow(SW_SHOWNOACTIVATE);
        StartTimer(kDisplayTimer, kDisplayTime);
        return;
    }
    if (nIDEvent == kDisplayTimer) {
        Hide();
        StopTimer();
        // Not again until the owner arms a new rectangle.
        m_hotRect = CRect(0, 0, 0, 0);
        return;
    }
    CWnd::OnTimer(nIDEvent);
}

BOOL CToolTip::OnEraseBkgnd(CDC* pDC)
{
    (void)pDC;
    return TRUE;
}

void CToolTip::OnPaint()
{
    CPaintDC dc(this);
    if (m_lines.empty())
        return;
    CRect client;
    GetClientRect(&client);
    Gdiplus::Graphics graphics(dc.m_hDC);
    CAntiAliasScope smooth(&graphics, true);
    const float w = static_cast<float>(client.Width()), h = static_cast<float>(client.Height());
    Gdiplus::SolidBrush background{Gdiplus::Color(GetUiStyle(UiStyle::ColorTooltipBackground).m_color)};
    graphics.FillRectangle(&background, 0.0f, 0.0f, w, h);
    Gdiplus::Pen border(Gdiplus::Color(GetUiStyle(UiStyle::ColorTooltipBorder).m_color), 1.0f);
    graphics.DrawRectangle(&border, 0.0f, 0.0f, w - 1, h - 1);
    Gdiplus::RectF layout(7, 5, w - 14, h - 2);
    const bool titled = m_lines.size() >= 2;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const bool title = titled && i == 0;
        std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(title ? kTitleFont : kTextFont, kFontSize));
        const DWORD colour = GetUiStyle(title ? UiStyle::ColorTooltipTitle : UiStyle::ColorTooltipText).m_color;
        DrawStringInRect(&graphics, layout, m_lines[i], pFont.get(), Gdiplus::Color(colour), 0, 0, true);
        const Gdiplus::RectF box = MeasureStringBounds(&graphics, m_lines[i], pFont.get(), w);
        layout.Y += box.Height + 6;
    }
}

void CToolTip::OnDestroy()
{
    StopTimer();
    m_active = 0;
    CWnd::OnDestroy();
}
