#include "editor/support/toolbox/ItemListPanel.h"

#include <algorithm>
#include <cmath>

#include "editor/support/graphics/ItemLists.h"
#include "editor/support/toolbox/ListWindowSupport.h"
#include "platform/win32/Time.h"

using Gdiplus::RectF;

CItemListPanel::CItemListPanel(int trackColourId, int handleColourId) : m_scrollBar(trackColourId, handleColourId) {}

CItemListPanel::~CItemListPanel()
{
    if (m_hWnd)
        DestroyWindow();
}

bool CItemListPanel::Create(CWnd* pParent, UINT id, const CRect& rect)
{
    if (!CreateListChildWindow(*this, pParent, id, rect))
        return false;
    m_backBuffer.SetSize(rect.Width(), rect.Height());
    UpdateLayout();
    return true;
}

CSize CItemListPanel::GetClientSize() const
{
    if (!m_hWnd)
        return CSize(0, 0);
    CRect client;
    GetClientRect(&client);
    return CSize(client.Width(), client.Height());
}

void CItemListPanel::AttachList(CGOViewportItemList* pList)
{
    if (m_pList)
        OnListReplaced(pList);
    m_pList = pList;
    UpdateLayout();
    ShowSelectedItem(false);
}

void CItemListPanel::UpdateLayout()
{
    if (m_inLayout)
        return;
    m_inLayout = true;
    const int count = m_pList ? static_cast<int>(m_pList->GetItems().size()) : 0;
    if (count != m_lastItemCount) {
        OnItemCountChanged(count);
        m_lastItemCount = count;
    }
    if (m_pList) {
        const CSize size = GetClientSize();
        const float w = static_cast<float>(size.cx), h = static_cast<float>(size.cy);
        if (!m_pList->SetRect(RectF(0, 0, w, h)))
            m_pList->Layout();
        const float thumb = count == 0 || w <= 0 ? 1.0f : (m_pList->GetMinScrollOffset() + w) / w;
        CListScrollBar& bar = GetScrollBar();
        bar.SetRect(RectF(0, h - 10, w, 10));
        bar.SetThumbSize(thumb);
        ScrollBy(0);
    }
    m_inLayout = false;
}

void CItemListPanel::ScrollBy(float distance)
{
    if (!m_pList)
        return;
    const float m = m_pList->GetMinScrollOffset();
    const float offset = std::clamp(m_pList->GetScrollOffset() + distance, m, 0.0f);
    m_pList->SetScrollOffset(offset);
    GetScrollBar().SetPosition(m == 0 ? 0.0f : std::clamp(offset / m, 0.0f, 1.0f));
}

void CItemListPanel::AnimateScrollBy(float distance)
{
    const DWORD start = timeGetTime();
    bool again = true;
    while (again) {
        float move = distance;
        again = std::fabs(distance) > 1 && timeGetTime() - start <= kAnimationBudgetMs;
        if (again)
            move = distance / 2;
        distance -= move;
        ScrollBy(move);
        if (IsReady())
            PaintBuffered();
    }
}

void CItemListPanel::PaintBuffered()
{
    Gdiplus::Graphics* pBuffer = m_backBuffer.GetGraphics();
    if (!pBuffer)
        return;
    DrawContent(pBuffer);
    CClientDC dc(this);
    Gdiplus::Graphics target(dc.m_hDC);
    m_backBuffer.Draw(&target);
}

void CItemListPanel::EnsureVisible(CGOViewportItem* pItem, bool bSmooth)
{
    if (pItem) {
        const float w = static_cast<float>(GetClientSize().cx);
        const RectF r = pItem->GetRect();
        float distance = 0;
        if (w < r.X + r.Width)
            distance = w - (r.X + r.Width);
        else if (r.X < 0)
            distance = -r.X;
        if (bSmooth && std::fabs(distance) > 10) {
            AnimateScrollBy(distance);
            ResendMouseMove(*this);
            return;
        }
        if (std::fabs(distance) > 0.5f) {
            ScrollBy(distance);
            ResendMouseMove(*this);
        }
    }
    RepaintNow(*this);
}

void CItemListPanel::ShowSelectedItem(bool bSmooth)
{
    if (!m_pList) {
        if (IsReady())
            RepaintNow(*this);
        return;
    }
    const int index = m_pList->GetSelectedIndex();
    EnsureVisible(index >= 0 ? m_pList->GetItems()[static_cast<size_t>(index)] : nullptr, bSmooth);
}

void CItemListPanel::Invalidate(int scope, bool bRelease)
{
    if (!IsReady() || !m_redrawEnabled)
        return;
    if (bRelease && m_pList)
        m_pList->ReleaseThumbnails(scope == kCurrentItems);
    RepaintNow(*this);
}

void CItemListPanel::DrawContent(Gdiplus::Graphics* pGraphics)
{
    if (!pGraphics)
        return;
    pGraphics->Clear(Gdiplus::Color(0));
    if (m_pList && m_pList->IsVisible())
        m_pList->Draw(pGraphics, 1, Gdiplus::PointF());
    CListScrollBar& bar = GetScrollBar();
    if (bar.IsVisible())
        bar.Draw(pGraphics, 1, Gdiplus::PointF());
}

void CItemListPanel::OnPaint()
{
    CPaintDC dc(this);
    Gdiplus::Graphics target(dc.m_hDC);
    // Fresh every time: the strip may have scrolled or changed since the last picture.
    DrawContent(m_backBuffer.GetGraphics());
    m_backBuffer.Draw(&target);
}

BOOL CItemListPanel::OnEraseBkgnd(CDC*) { return TRUE; }

void CItemListPanel::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    m_backBuffer.SetSize(cx, cy);
    UpdateLayout();
}
