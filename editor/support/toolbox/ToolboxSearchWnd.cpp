#include "editor/support/toolbox/ToolboxSearchWnd.h"

#include <algorithm>

#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "editor/support/Styles.h"
#include "editor/support/toolbox/ListWindowSupport.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Pens.h"

using Gdiplus::RectF;

namespace {

constexpr float kClearButtonSize = 8;

} // namespace

CToolboxSearchWnd::CToolboxSearchWnd() : m_clearButton(RectF(0, 0, 0, 0), false) {}

CToolboxSearchWnd::~CToolboxSearchWnd()
{
    if (m_hWnd)
        DestroyWindow();
}

bool CToolboxSearchWnd::Create(CWnd* pParent, UINT id, const CRect& rect)
{
    if (!CreateListChildWindow(*this, pParent, id, rect))
        return false;
    m_backBuffer.SetSize(rect.Width(), rect.Height());
    if (!m_edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(0, 0, 10, 10), this, kEditId))
        return false;
    Layout();
    return true;
}

RectF CToolboxSearchWnd::GetFieldRect() const
{
    CRect client;
    GetClientRect(&client);
    const float h = std::min(GetUiStyle(UiStyle::IntToolboxSearchFieldHeight).AsNumber(),
                             static_cast<float>(client.Height()) - 2);
    return RectF(4, (static_cast<float>(client.Height()) - h) / 2, static_cast<float>(client.Width()) - 8, h);
}

void CToolboxSearchWnd::Layout()
{
    if (!m_hWnd)
        return;
    const RectF field = GetFieldRect();
    m_clearButton.SetRect(RectF(field.X + field.Width - kClearButtonSize - 6,
                                field.Y + (field.Height - kClearButtonSize) / 2, kClearButtonSize, kClearButtonSize));
    if (m_edit.GetSafeHwnd()) {
        const int x = static_cast<int>(field.X) + 6, y = static_cast<int>(field.Y) + 2;
        const int right = static_cast<int>(m_clearButton.GetRect().X) - 4;
        m_edit.MoveWindow(x, y, std::max(1, right - x), std::max(1, static_cast<int>(field.Height) - 4));
    }
}

void CToolboxSearchWnd::Clear(bool bNotify)
{
    m_notify = bNotify ? 1 : 0;
    m_text.Empty();
    m_clearButton.SetVisible(false);
    if (m_edit.GetSafeHwnd())
        m_edit.SetWindowText("");
    m_notify = 1;
    RepaintNow(*this);
}

void CToolboxSearchWnd::Activate()
{
    if (!m_edit.GetSafeHwnd())
        return;
    m_edit.ShowWindow(SW_SHOW);
    if (CWnd::GetFocus() != &m_edit)
        m_edit.SetSel(0, -1);
    m_edit.SetFocus();
    RepaintNow(*this);
}

BOOL CToolboxSearchWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) != kEditId || HIWORD(wParam) != EN_CHANGE)
        return CWnd::OnCommand(wParam, lParam);
    m_edit.GetWindowText(m_text);
    m_clearButton.SetVisible(!m_text.IsEmpty());
    if (m_notify)
        if (CWnd* pParent = GetParent())
            pParent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), EN_CHANGE), reinterpret_cast<LPARAM>(m_hWnd));
    RepaintNow(*this);
    return TRUE;
}

void CToolboxSearchWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    const Gdiplus::PointF p(static_cast<float>(point.x), static_cast<float>(point.y));
    if (m_clearButton.HitTest(p)) {
        Clear(true);
        return;
    }
    CWnd::OnLButtonDown(nFlags, point);
    Activate();
}

void CToolboxSearchWnd::Paint(Gdiplus::Graphics* pGraphics)
{
    if (!pGraphics || !m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    const Gdiplus::SolidBrush background{Gdiplus::Color(GetUiStyle(UiStyle::ColorToolboxSearchBackground).m_color)};
    pGraphics->FillRectangle(&background, RectF(0, 0, static_cast<float>(client.Width()), static_cast<float>(client.Height())));
    CAntiAliasScope smooth(pGraphics, true);
    const RectF field = GetFieldRect();
    const float corner = 2.0f * GetUiStyle(UiStyle::IntToolboxSearchFieldCorner).AsNumber();
    const Gdiplus::SolidBrush fill{Gdiplus::Color(GetUiStyle(UiStyle::ColorToolboxSearchFieldBackground).m_color)};
    FillRoundRect(pGraphics, &fill, field, corner, corner, corner, corner);
    const Gdiplus::Pen border{Gdiplus::Color(GetUiStyle(UiStyle::ColorToolboxSearchFieldBorder).m_color), 1};
    DrawRoundRect(pGraphics, &border, field, corner, corner, corner, corner);
    if (m_clearButton.IsVisible()) {
        m_clearButton.SetOutlineColour(GetUiStyle(UiStyle::ColorToolboxSearchClearBtnIcon).m_color);
        m_clearButton.Draw(pGraphics, 1, Gdiplus::PointF());
    }
}

void CToolboxSearchWnd::OnPaint()
{
    CPaintDC dc(this);
    Gdiplus::Graphics target(dc.m_hDC);
    Paint(m_backBuffer.GetGraphics());
    m_backBuffer.Draw(&target);
}

BOOL CToolboxSearchWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CToolboxSearchWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    m_backBuffer.SetSize(cx, cy);
    Layout();
}
