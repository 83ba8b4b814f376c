#include "editor/support/toolbox/ToolboxItemsWnd.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/StyleFonts.h"
#include "editor/support/toolbox/ListWindowSupport.h"
#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Pens.h"

IMPLEMENT_DYNAMIC(CToolboxItemsWnd, CWnd)

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr unsigned kListTextFont = 29;
constexpr unsigned kCounterFont = 27;
constexpr float kEpsilon = 1.1920929e-7f;

Gdiplus::ARGB Ui(int id) { return GetUiStyle(id).m_color; }

} // namespace

// ---- header ---------------------------------------------------------------------------------------

CGOToolboxListCounter::CGOToolboxListCounter() { m_rect = RectF(0, 0, 0, 0); }

CString CGOToolboxListCounter::GetText() const
{
    CString text;
    text.Format("%d", m_count);
    return text;
}

Gdiplus::SizeF CGOToolboxListCounter::GetSize(Gdiplus::Graphics* pMeasure) const
{
    const std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(kCounterFont, 9));
    const RectF measured = MeasureStringBounds(pMeasure, GetText(), pFont.get(), 1000);
    const float h = std::max(measured.Height, 1.0f);
    return {std::max(measured.Width + 8, h), h};
}

void CGOToolboxListCounter::Draw(Gdiplus::Graphics* pGraphics, float, const PointF& origin)
{
    if (!pGraphics)
        return;
    const RectF r(m_rect.X + origin.X, m_rect.Y + origin.Y, m_rect.Width, m_rect.Height);
    const Gdiplus::SolidBrush fill{Gdiplus::Color(Ui(UiStyle::ColorToolboxListCounterBackground))};
    FillRoundRect(pGraphics, &fill, r, 0, 0, r.Height, r.Height);
    const Gdiplus::Pen border{Gdiplus::Color(Ui(UiStyle::ColorToolboxListCounterBorder)), 1};
    DrawRoundRect(pGraphics, &border, r, 0, 0, r.Height, r.Height);
    const std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(kCounterFont, 9));
    DrawStringInRect(pGraphics, r, GetText(), pFont.get(), Gdiplus::Color(Ui(UiStyle::ColorToolboxListCounterText)), 1,
                     1, false);
}

// ---- window ---------------------------------------------------------------------------------------

CToolboxItemsWnd::CToolboxItemsWnd()
    : m_scrollBar(UiStyle::ColorToolboxListScrollbarTrack, UiStyle::ColorToolboxListScrollbarHandle)
{
}

CToolboxItemsWnd::~CToolboxItemsWnd()
{
    if (m_hWnd)
        DestroyWindow();
}

bool CToolboxItemsWnd::Create(CWnd* pParent, UINT id, const CRect& rect)
{
    if (!CreateListChildWindow(*this, pParent, id, rect))
        return false;
    m_tip.Create(this);
    Layout();
    return true;
}

bool CToolboxItemsWnd::IsListed(const CGOToolboxItem* pEntry) const
{
    return std::find(m_items.begin(), m_items.end(), pEntry) != m_items.end();
}

void CToolboxItemsWnd::SetHover(CGOToolboxItem* pEntry, CGraphicsObj* pPart)
{
    if (m_pHoverEntry && m_pHoverEntry != pEntry)
        m_pHoverEntry->SetHover(false);
    if (auto* pButton = dynamic_cast<CGOButton*>(m_pHoverPart); pButton && pButton != pPart)
        pButton->SetHover(false);
    m_pHoverEntry = pEntry;
    m_pHoverPart = pPart;
    if (pEntry)
        pEntry->SetHover(true);
    if (auto* pButton = dynamic_cast<CGOButton*>(pPart))
        pButton->SetHover(true);
}

void CToolboxItemsWnd::SetItems(const std::vector<CGOToolboxItem*>& items)
{
    SetHover(nullptr, nullptr);
    const std::vector<CGOToolboxItem*> old = std::move(m_items);
    m_items = items;
    Layout();
    RefreshPreviews();
    // A set: the search rebuilds lists of a thousand entries on every key.
    const std::unordered_set<CGOToolboxItem*> kept(items.begin(), items.end());
    for (CGOToolboxItem* pOld : old)
        if (pOld->GetModule() && kept.count(pOld) == 0)
            pOld->GetModule()->ReleaseModule();
}

void CToolboxItemsWnd::Layout()
{
    if (m_hWnd) {
        CRect client;
        GetClientRect(&client);
        m_clientWidth = static_cast<float>(client.Width());
        m_clientHeight = static_cast<float>(client.Height());
    }
    Gdiplus::Graphics measure(&m_measureBitmap);
    m_header.SetCount(static_cast<int>(m_items.size()));
    const Gdiplus::SizeF headerSize = m_header.GetSize(&measure);
    const float hx = m_clientWidth - headerSize.Width - 25;
    m_header.SetVisible(hx > 10);
    if (hx > 10)
        m_header.SetRect(RectF(hx, 0, headerSize.Width, headerSize.Height));
    if (m_pCurrent && !IsListed(m_pCurrent))
        SetCurrentItem(nullptr, false);
    float y = 0;
    for (CGOToolboxItem* pEntry : m_items) {
        pEntry->Layout(&measure, PointF(0, y), m_clientWidth, m_imageScale);
        y += pEntry->GetRect().Height;
    }
    const RectF bar(m_clientWidth - 10, 0, 10, m_clientHeight);
    if (!RectsEqual(m_scrollBar.GetRect(), bar))
        m_scrollBar.SetRect(bar);
    m_scrollBar.SetThumbSize(y > 0 ? m_clientHeight / y : 1.0f);
    m_entriesPerPage = m_items.empty() || y <= 0 ? 0 : m_clientHeight / (y / static_cast<float>(m_items.size()));
}

float CToolboxItemsWnd::GetLowestOffset() const
{
    if (m_items.empty())
        return 0;
    const RectF last = m_items.back()->GetRect();
    return std::min(0.0f, m_clientHeight - (last.Y + last.Height));
}

void CToolboxItemsWnd::SetScrollOffset(float offset)
{
    m_scrollOffset = std::clamp(offset, GetLowestOffset(), 0.0f);
    m_scrollBar.SetPosition(GetScrollFraction(m_scrollOffset));
}

float CToolboxItemsWnd::GetScrollFraction(float offset) const
{
    const float m = GetLowestOffset();
    if (m_items.empty() || m == 0)
        return 0;
    return std::clamp(offset / m, 0.0f, 1.0f);
}

bool CToolboxItemsWnd::IsNearView(const CGOToolboxItem* pEntry, float pages) const
{
    if (!pEntry)
        return false;
    const RectF r = pEntry->GetRect();
    const float c = std::trunc(m_scrollOffset);
    const float W = m_clientWidth, H = m_clientHeight;
    return std::min(W, r.X + r.Width) - std::max(r.X, 0.0f) > kEpsilon &&
           std::min(H * (pages + 1), r.Y + r.Height + c) - std::max(c + r.Y, -H * pages) > kEpsilon;
}

void CToolboxItemsWnd::RefreshPreviews()
{
    for (CGOToolboxItem* pEntry : m_items) {
        CModule* pModule = pEntry->GetModule();
        if (!pModule)
            continue;
        if (IsNearView(pEntry, kPreviewPages)) {
            if (!pEntry->IsImageHidden()) {
                const RectF image = pEntry->GetImage().GetRect();
                pModule->UpdatePreview(image.Width, image.Height);
            }
        } else {
            pModule->ReleaseModule();
        }
    }
}

void CToolboxItemsWnd::ReleasePressedButton()
{
    if (m_pPressed)
        m_pPressed->SetDown(false);
    m_pPressed = nullptr;
}

void CToolboxItemsWnd::SetCurrentItem(CGOToolboxItem* pEntry, bool bSmooth)
{
    if (pEntry && (IsListed(pEntry) || pEntry == m_pCurrent)) {
        if (pEntry != m_pCurrent) {
            ReleasePressedButton();
            m_pCurrent = pEntry;
            m_insertCount = 1;
        }
        ScrollToItem(pEntry, bSmooth);
        return;
    }
    if (m_pCurrent) {
        ReleasePressedButton();
        m_pCurrent = nullptr;
        m_insertCount = 1;
    }
    Redraw(false);
}

void CToolboxItemsWnd::ScrollToItem(CGOToolboxItem* pEntry, bool bSmooth)
{
    if (!pEntry)
        return;
    const float c = m_scrollOffset;
    const RectF r = pEntry->GetRect();
    float target = c;
    if (c + r.Y < 0)
        target = -r.Y;
    else if (c + r.Y + r.Height > m_clientHeight)
        target = m_clientHeight - (r.Y + r.Height);
    if (bSmooth && std::fabs(c - target) > 10) {
        AnimateScroll(c - target, (c - target) / 10);
        return;
    }
    SetScrollOffset(target);
    RefreshPreviews();
    Redraw(false);
}

float CToolboxItemsWnd::AnimateScroll(float distance, float step)
{
    const float start = m_scrollOffset;
    const float direction = distance > 0 ? -1.0f : 1.0f;
    float remaining = std::fabs(distance);
    while (remaining > 0) {
        const float e = std::min(std::fabs(step), remaining);
        if (e == 0 || m_items.empty())
            break;
        SetHover(nullptr, nullptr);
        const float before = m_scrollOffset;
        // Each frame advances by two steps.
        SetScrollOffset(m_scrollOffset + direction * 2 * e);
        RefreshPreviews();
        Redraw(false);
        const float moved = std::fabs(m_scrollOffset - before);
        remaining -= moved;
        if (moved < 0.00001f)
            break;
    }
    return m_scrollOffset - start;
}

void CToolboxItemsWnd::ReleaseBuffers(bool bDiscardPreviews)
{
    m_backBuffer.Release();
    if (!bDiscardPreviews)
        return;
    for (CGOToolboxItem* pEntry : m_items)
        if (CModule* pModule = pEntry->GetModule())
            pModule->DiscardPreview();
}

void CToolboxItemsWnd::Redraw(bool bDiscardPreviews)
{
    if (!m_hWnd || !IsWindowVisible())
        return;
    ReleaseBuffers(bDiscardPreviews);
    CRect client;
    GetClientRect(&client);
    m_backBuffer.SetSize(client.Width(), client.Height());
    Paint(m_backBuffer.GetGraphics());
    CClientDC dc(this);
    Gdiplus::Graphics target(dc.m_hDC);
    m_backBuffer.Draw(&target);
}

void CToolboxItemsWnd::Paint(Gdiplus::Graphics* pGraphics)
{
    if (!pGraphics)
        return;
    const RectF client(0, 0, m_clientWidth, m_clientHeight);
    const Gdiplus::SolidBrush background{Gdiplus::Color(Ui(UiStyle::ColorToolboxListBackground))};
    pGraphics->FillRectangle(&background, client);
    if (m_items.empty()) {
        CAntiAliasScope smooth(pGraphics, true);
        const std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(kListTextFont, 11));
        DrawStringInRect(pGraphics, client, m_loadProgress < 1 ? "Loading..." : "<no items>", pFont.get(),
                         Gdiplus::Color(Ui(UiStyle::ColorToolboxListText)), 1, 1, false);
    } else {
        const PointF origin(0, std::trunc(m_scrollOffset));
        CGOToolboxItem* pCurrentShown = nullptr;
        bool inView = false;
        for (CGOToolboxItem* pEntry : m_items) {
            if (!IsNearView(pEntry, 0)) {
                // The first entry past the visible run ends the loop.
                if (inView)
                    break;
                continue;
            }
            inView = true;
            // The current entry goes on top of its neighbours.
            if (pEntry == m_pCurrent) {
                pCurrentShown = pEntry;
                continue;
            }
            pEntry->Draw(pGraphics, 1, origin);
        }
        if (pCurrentShown)
            pCurrentShown->Draw(pGraphics, 1, origin);
    }
    if (m_header.IsVisible())
        m_header.Draw(pGraphics, 1, PointF());
    if (m_scrollBar.IsVisible())
        m_scrollBar.Draw(pGraphics, 1, PointF());
    if (m_loadProgress > 0 && m_loadProgress < 1) {
        const Gdiplus::SolidBrush progress{Gdiplus::Color(Ui(UiStyle::ColorToolboxListProgress))};
        pGraphics->FillRectangle(&progress, RectF(0, 0, m_clientWidth * m_loadProgress, 3));
    }
}

void CToolboxItemsWnd::ResetHover()
{
    SetHover(nullptr, nullptr);
    m_tip.Hide();
    PostStatusText(CString(), CString(), false);
    ResendMouseMove(*this);
}

void CToolboxItemsWnd::PostStatusText(const CString& first, const CString& second, bool bSend)
{
    ::PostStatusText(*this, first, second, bSend);
}

void CToolboxItemsWnd::OnPaint()
{
    CPaintDC dc(this);
    Gdiplus::Graphics target(dc.m_hDC);
    CRect client;
    GetClientRect(&client);
    m_backBuffer.SetSize(client.Width(), client.Height());
    Paint(m_backBuffer.GetGraphics());
    m_backBuffer.Draw(&target);
}

BOOL CToolboxItemsWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CToolboxItemsWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    Layout();
    SetScrollOffset(m_scrollOffset);
}
