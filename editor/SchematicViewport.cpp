#include "editor/SchematicViewport.h"

#include <algorithm>
#include <cmath>

#include "core/Connector.h"
#include "core/InstCustom.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "editor/ViewTextMeasurer.h"
#include "editor/support/graphics/ItemLists.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Bitmap.h"
#include "plugin/AppSettings.h"
#include "plugin/RunMode.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

bool Contains(const RectF& r, const PointF& p)
{
    return p.X >= r.X && p.X < r.X + r.Width && p.Y >= r.Y && p.Y < r.Y + r.Height;
}

// False when LabelAt can find no label on the component, asked without measuring anything.
bool MayHaveLabel(CInst* pInst, bool ctrl)
{
    return pInst && (ctrl || !pInst->GetLabel().IsEmpty() || pInst->RenamesConnectors());
}

bool IsEmptyRect(const RectF& r) { return r.Width <= 0 || r.Height <= 0; }

// Grows acc by r; an empty acc takes r as it is.
void Unite(RectF& acc, bool& any, const RectF& r)
{
    if (!any) {
        acc = r;
        any = true;
        return;
    }
    const float x0 = std::min(acc.X, r.X), y0 = std::min(acc.Y, r.Y);
    const float x1 = std::max(acc.X + acc.Width, r.X + r.Width);
    const float y1 = std::max(acc.Y + acc.Height, r.Y + r.Height);
    acc = RectF(x0, y0, x1 - x0, y1 - y0);
}

RectF Normalised(const RectF& r)
{
    RectF n = r;
    if (n.Width < 0) {
        n.X += n.Width;
        n.Width = -n.Width;
    }
    if (n.Height < 0) {
        n.Y += n.Height;
        n.Height = -n.Height;
    }
    return n;
}

bool Has(const std::vector<CSchematicItem>& items, const CInst* pInst)
{
    return std::any_of(items.begin(), items.end(), [pInst](const CSchematicItem& i) { return i.GetInst() == pInst; });
}

} // namespace

CString LongLabelText(const CString& label)
{
    const int at = label.Find("\\n");
    CString text = at >= 0 ? label.Mid(at + 2) : label;
    return text.IsEmpty() ? CString("New Name") : text;
}

CSchematicViewport::CSchematicViewport(ISchematicViewportWindow* pWindow)
    : m_pWindow(pWindow), m_pNavigator(std::make_unique<CGONavigatorItemList>(this)),
      m_pBookmarks(std::make_unique<CGOBookmarkItemList>(this))
{
}

CSchematicViewport::~CSchematicViewport()
{
    // The panels and the indicator may outlive the viewport; they must not keep its strips.
    SetZoomIndicator(nullptr);
    SetNavigatorPanel(nullptr);
    SetBookmarkPanel(nullptr);
    delete m_pGridTile;
}

void CSchematicViewport::SetHooks(CSchematicViewportHooks* pHooks)
{
    m_pHooks = pHooks ? pHooks : &m_defaultHooks;
}

CInstCustom* CSchematicViewport::ShownModule() const { return m_pSynth ? m_pSynth->m_pShownModule : nullptr; }

CSchematicItem CSchematicViewport::GetModuleItem() const { return CSchematicItem(ShownModule()); }

float CSchematicViewport::GetZoom() const
{
    CInstCustom* pModule = ShownModule();
    return pModule ? pModule->GetZoom() : kItemDefaultZoom;
}

PointF CSchematicViewport::GetScrollOffset() const { return GetModuleItem().GetScrollOffset(); }

bool CSchematicViewport::OpenModule(const CSchematicItem& item, bool selectFollowed)
{
    CInstCustom* pModule = item.GetModule();
    if (!pModule || !m_pSynth)
        return false;
    m_pSynth->ShowModule(pModule);
    ClearSelection(false);
    SetScrollOffset(CSchematicItem(pModule).GetScrollOffset(), false);
    m_pHooks->OnModuleOpened(*this);
    if (selectFollowed && !m_pHooks->SelectFollowed(*this)) {
        const CSchematicItem next = m_pHooks->GetNavigatorNext(*this);
        if (!next.IsEmpty() && !IsSelected(next))
            SetSelected(next, true);
    }
    return true;
}

bool CSchematicViewport::OpenModuleOf(const CSchematicItem& item, bool select)
{
    if (!OpenModule(item.GetParent(), false))
        return false;
    if (select && !m_pHooks->SelectFollowed(*this))
        SetSelected(item, true);
    return true;
}

std::vector<CSchematicLink> CSchematicViewport::GetModuleLinks() const
{
    std::vector<CSchematicLink> links;
    if (CInstCustom* pModule = ShownModule())
        for (CLink* pLink : pModule->GetModuleContents().GetLinks())
            links.emplace_back(pLink);
    return links;
}

// ---- zoom and scroll ------------------------------------------------------------------------------

void CSchematicViewport::SetZoom(float z)
{
    GetModuleItem().SetZoom(std::max(std::round(z), 1.0f));
    ShowZoomInIndicator();
}

bool CSchematicViewport::SetScrollOffset(const PointF& offset, bool clamp)
{
    CInstCustom* pModule = ShownModule();
    if (!pModule)
        return false;
    PointF p = offset;
    if (clamp) {
        const float limit = GetZoom() * kScrollClampSquares;
        p.X = std::clamp(p.X, 0.0f, limit);
        p.Y = std::clamp(p.Y, 0.0f, limit);
    }
    p = PointF(std::round(p.X), std::round(p.Y));
    const PointF stored = pModule->GetViewOrigin();
    if (p.X == stored.X && p.Y == stored.Y)
        return false;
    pModule->SetViewOrigin(p);
    return true;
}

bool CSchematicViewport::ScrollByGrid(const PointF& origin, const PointF& delta)
{
    const float z = GetZoom();
    return SetScrollOffset(PointF(origin.X + z * delta.X, origin.Y + z * delta.Y), true);
}

void CSchematicViewport::ZoomTo(const PointF& offset, float z)
{
    SetZoom(z);
    SetScrollOffset(offset, false);
    RefreshPanels(false, false);
}

void CSchematicViewport::ResetView()
{
    SetZoom(GetAppSettings().m_fDefaultZoom);
    SetScrollOffset(PointF(0, 0), false);
    RefreshPanels(false, false);
}


// ---- coordinates ----------------------------------------------------------------------------------

PointF CSchematicViewport::ViewToModule(const PointF& p) const
{
    const PointF o = GetScrollOffset();
    return PointF(p.X + o.X, p.Y + o.Y);
}

RectF CSchematicViewport::ViewToModule(const RectF& r) const
{
    const PointF o = GetScrollOffset();
    return RectF(r.X + o.X, r.Y + o.Y, r.Width, r.Height);
}

RectF CSchematicViewport::ViewToModule(const CRect& r) const
{
    return ViewToModule(RectF(static_cast<float>(r.left), static_cast<float>(r.top),
                              static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top)));
}

PointF CSchematicViewport::ModuleToView(const PointF& p) const
{
    const PointF o = GetScrollOffset();
    return PointF(p.X - o.X, p.Y - o.Y);
}

RectF CSchematicViewport::ModuleToView(const RectF& r) const
{
    const PointF o = GetScrollOffset();
    return RectF(r.X - o.X, r.Y - o.Y, r.Width, r.Height);
}

void CSchematicViewport::SetInsertPoint(const PointF& viewPoint)
{
    const PointF m = ViewToModule(viewPoint);
    const float z = GetZoom();
    m_insertPoint = PointF(m.X / z, m.Y / z);
}

RectF CSchematicViewport::GetVisibleArea() const
{
    CRect client;
    if (!m_pWindow || !m_pWindow->GetClientRect(client))
        return RectF(0, 0, 0, 0);
    const PointF o = GetScrollOffset();
    const float z = GetZoom();
    return RectF((o.X + client.left) / z, (o.Y + client.top) / z, (client.right - client.left) / z,
                 (client.bottom - client.top) / z);
}

// ---- selection ------------------------------------------------------------------------------------

std::vector<CInst*> CSchematicViewport::GetSelectedComponents() const
{
    std::vector<CInst*> out;
    out.reserve(m_selection.size());
    for (const CSchematicItem& item : m_selection)
        out.push_back(item.GetInst());
    return out;
}

bool CSchematicViewport::IsSelected(const CSchematicItem& item) const
{
    return std::find(m_selection.begin(), m_selection.end(), item) != m_selection.end();
}

void CSchematicViewport::ClearSelection(bool closeProperties)
{
    if (closeProperties && GetAppSettings().m_bAutoCloseProperties) {
        m_decorateSelection = 0;
        for (const CSchematicItem& item : m_selection)
            if (item.IsModule() && item.IsShowingProperties() && !item.IsPropertiesPinned())
                item.ShowFrontPanel();
        m_decorateSelection = 1;
    }
    m_selection.clear();
    if (m_pWindow)
        m_pWindow->OnSelectionChanged();
}

void CSchematicViewport::SetSelected(const CSchematicItem& item, bool on)
{
    if (item.IsEmpty())
        return;
    const auto it = std::find(m_selection.begin(), m_selection.end(), item);
    if (on && it == m_selection.end())
        m_selection.push_back(CSchematicItem(item.GetInst()));
    else if (!on && it != m_selection.end())
        m_selection.erase(it);
}

// ---- hit tests ------------------------------------------------------------------------------------

template <class Visit> bool CSchematicViewport::VisitHitCandidates(Visit visit) const
{
    if (!m_solo.IsEmpty())
        return visit(m_solo);
    for (auto it = m_selection.rbegin(); it != m_selection.rend(); ++it)
        if (visit(*it))
            return true;
    CInstCustom* pModule = ShownModule();
    if (!pModule)
        return false;
    const std::vector<CInst*>& contents = pModule->GetModuleContents().GetInsts();
    for (auto it = contents.rbegin(); it != contents.rend(); ++it)
        if (visit(CSchematicItem(*it)))
            return true;
    return false;
}

int CSchematicViewport::LabelAt(const CSchematicItem& item, const PointF& p, bool ctrl, bool connectors) const
{
    return LabelAt(item, p, ctrl, connectors, GetZoom());
}

int CSchematicViewport::LabelAt(const CSchematicItem& item, const PointF& p, bool ctrl, bool connectors, float z) const
{
    CInst* pInst = item.GetInst();
    if (!pInst)
        return kNoLabel;
    if ((!pInst->GetLabel().IsEmpty() || ctrl) && item.IsOnLabel(m_pMeasure, p, z))
        return kNameLabel;
    // This runs for every component under a moving mouse, and most rename no connector.
    if (!connectors || !pInst->RenamesConnectors())
        return kNoLabel;
    const int inputs = pInst->GetInputCount();
    for (int i = 0; i < inputs; ++i)
        if (pInst->CanRenameInput(i) && IsOnConnectorLabel(item, i, p, ctrl))
            return i;
    const int outputs = pInst->GetOutputCount();
    for (int i = 0; i < outputs; ++i)
        if (pInst->CanRenameOutput(i) && IsOnConnectorLabel(item, inputs + i, p, ctrl))
            return inputs + i;
    return kNoLabel;
}

bool CSchematicViewport::IsOnConnectorLabel(const CSchematicItem& item, int connector, const PointF& p, bool ctrl) const
{
    return Contains(GetConnectorLabelRect(item, connector), p) &&
           (ctrl || !item.GetConnector(connector)->GetLabel().IsEmpty());
}

bool CSchematicViewport::ItemAt(const PointF& p, CSchematicItem& item, bool ctrl) const
{
    const bool editor = GetRunMode() == kRunModeEditor;
    const float z = GetZoom();
    return VisitHitCandidates([&](const CSchematicItem& candidate) {
        const bool hit = (candidate.IsInRect(p, z) && (editor || candidate.IsModule())) ||
                         (editor && MayHaveLabel(candidate.GetInst(), ctrl) && LabelAt(candidate, p, ctrl, true, z) != kNoLabel);
        if (hit)
            item = candidate;
        return hit;
    });
}

bool CSchematicViewport::ConnectorAt(const PointF& p, CSchematicItem& item, int& connector) const
{
    const float z = GetZoom();
    return VisitHitCandidates([&](const CSchematicItem& candidate) {
        if (!candidate.IsInRect(p, z))
            return false;
        const int found = candidate.FindConnectorAt(p, z);
        if (found < 0)
            return false;
        item = candidate;
        connector = found;
        return true;
    });
}

RectF CSchematicViewport::GetConnectorLabelRect(const CSchematicItem& item, int connector) const
{
    CConnectorBase* pConnector = item.GetConnector(connector);
    if (!pConnector || !m_pMeasure)
        return RectF(0, 0, 0, 0);
    const float z = GetZoom();
    const Gdiplus::SizeF size = m_pMeasure->MeasureText(LongLabelText(pConnector->GetLabel()), {kArialViewFont, 1.1f * z});
    const PointF pin = item.GetPinPoint(connector, z);
    const float width = size.Width + z;
    const float x = item.IsInputIndex(connector) ? pin.X - z - width : pin.X + z;
    return RectF(x, pin.Y - 0.75f * z - z / 4, width, size.Height + z / 2);
}

std::vector<CSchematicItem> CSchematicViewport::ItemsInRect(const RectF& r, bool enclose) const
{
    std::vector<CSchematicItem> items;
    CInstCustom* pModule = ShownModule();
    if (!pModule)
        return items;
    const RectF n = Normalised(r);
    const float z = GetZoom();
    for (CInst* pInst : pModule->GetModuleContents().GetInsts()) {
        const CSchematicItem item(pInst);
        const RectF b = item.GetRect(z);
        const bool in = enclose ? b.X >= n.X && b.Y >= n.Y && b.X + b.Width <= n.X + n.Width &&
                                      b.Y + b.Height <= n.Y + n.Height
                                : b.X < n.X + n.Width && n.X < b.X + b.Width && b.Y < n.Y + n.Height &&
                                      n.Y < b.Y + b.Height;
        if (in)
            items.push_back(item);
    }
    return items;
}

std::vector<CSchematicLink> CSchematicViewport::LinksInRect(const RectF& r, int max) const
{
    std::vector<CSchematicLink> links;
    const float z = GetZoom();
    for (const CSchematicLink& link : GetModuleLinks()) {
        if (max >= 0 && static_cast<int>(links.size()) >= max)
            break;
        if (link.IntersectsRect(r, z))
            links.push_back(link);
    }
    return links;
}

// ---- extents --------------------------------------------------------------------------------------

RectF CSchematicViewport::GetItemsExtents(const std::vector<CSchematicItem>& items, bool innerLinks, bool names,
                                          bool allLinks) const
{
    RectF acc(0, 0, 0, 0);
    bool any = false;
    const float z = GetZoom();
    for (const CSchematicItem& item : items) {
        Unite(acc, any, item.GetRect(z));
        if (names && !item.GetName().IsEmpty() && m_pMeasure)
            Unite(acc, any, item.GetLabelEditRect(m_pMeasure, z));
    }
    if (!allLinks && !innerLinks)
        return acc;
    for (const CSchematicLink& link : GetModuleLinks()) {
        const bool from = Has(items, link.GetFromItem().GetInst());
        const bool to = Has(items, link.GetToItem().GetInst());
        if (allLinks ? (from || to) : (from && to))
            Unite(acc, any, link.GetBounds(z));
    }
    return acc;
}

RectF CSchematicViewport::GetSelectionBounds(bool innerLinks, bool names, bool allLinks) const
{
    return GetItemsExtents(m_selection, innerLinks, names, allLinks);
}

RectF CSchematicViewport::GetSelectionExtents(bool allLinks) const
{
    if (m_selection.empty())
        return RectF(0, 0, 0, 0);
    const float z = GetZoom();
    RectF acc = GetSelectionBounds(true, true, false);
    bool any = true;
    RectF bar = m_pHooks->GetActionBarRect(const_cast<CSchematicViewport&>(*this));
    if (!IsEmptyRect(bar)) {
        bar.Height += 1;
        Unite(acc, any, bar);
    }
    auto& self = const_cast<CSchematicViewport&>(*this);
    const int badges = (m_pHooks->IsWirelessFollowActive(self) ? 1 : 0) + (m_pHooks->IsSyncFollowShown(self) ? 1 : 0);
    if (badges > 0) {
        const RectF r = m_selection.front().GetRect(z);
        const float l = std::max(r.Width, r.Height) / 2 + 5 * z;
        const PointF c(r.X + r.Width / 2, r.Y + r.Height / 2);
        Unite(acc, any, RectF(c.X - l, c.Y - l, 2 * l, 2 * l + z));
    }
    if (allLinks)
        Unite(acc, any, GetItemsExtents(m_selection, false, false, true));
    if (m_selection.size() == 1) {
        const RectF in = GetInputLabelsRect(m_selection.front());
        const RectF out = GetOutputLabelsRect(m_selection.front());
        if (!IsEmptyRect(in))
            Unite(acc, any, in);
        if (!IsEmptyRect(out))
            Unite(acc, any, out);
    }
    return RectF(acc.X - z / 4, acc.Y - z / 4, acc.Width + z, acc.Height + 0.75f * z);
}

RectF CSchematicViewport::LabelsRect(const CSchematicItem& item, bool inputs) const
{
    RectF acc(0, 0, 0, 0);
    bool any = false;
    const int first = inputs ? 0 : item.GetInputCount();
    const int end = inputs ? item.GetInputCount() : item.GetConnectorCount();
    for (int i = first; i < end; ++i)
        if (!item.GetConnector(i)->GetLabel().IsEmpty())
            Unite(acc, any, GetConnectorLabelRect(item, i));
    return acc;
}

RectF CSchematicViewport::GetInputLabelsRect(const CSchematicItem& item) const { return LabelsRect(item, true); }
RectF CSchematicViewport::GetOutputLabelsRect(const CSchematicItem& item) const { return LabelsRect(item, false); }

// ---- changes --------------------------------------------------------------------------------------

bool CSchematicViewport::MoveItemsBy(const std::vector<CSchematicItem>& items, const PointF& delta)
{
    if (items.empty() || !m_pSynth)
        return false;
    const float z = GetZoom();
    const PointF grid(delta.X / z, delta.Y / z);
    bool moved = false;
    for (const CSchematicItem& item : items)
        moved = item.SetPosition(grid) || moved;
    if (!moved)
        return false;
    // The links between moved items keep their shape; the delta is rounded as the positions' was.
    const PointF step(std::round(grid.X), std::round(grid.Y));
    if (CInstCustom* pParent = items.front().GetInst()->GetParent()) {
        for (CLink* pLink : pParent->GetModuleContents().GetLinks()) {
            const CSchematicLink link(pLink);
            if (Has(items, link.GetFromItem().GetInst()) && Has(items, link.GetToItem().GetInst()))
                link.OffsetBendPoints(step);
        }
    }
    const RectF extents = GetItemsExtents(items, false, false, false);
    m_insertPoint = PointF((extents.X + extents.Width) / z + 4, extents.Y / z);
    items.front().RefreshParentConnectors();
    return true;
}

bool CSchematicViewport::MoveSelectionBy(const PointF& delta, bool refreshPanels)
{
    if (!MoveItemsBy(m_selection, delta))
        return false;
    if (refreshPanels)
        RefreshPanels(true, true);
    return true;
}

bool CSchematicViewport::ResizeFirstSelected(const PointF& delta)
{
    if (m_selection.empty())
        return false;
    const CSchematicItem& first = m_selection.front();
    const float z = GetZoom();
    const RectF grid = first.GetRect(1.0f);
    return first.SetSize(Gdiplus::SizeF(grid.Width + delta.X / z, grid.Height + delta.Y / z), z);
}

void CSchematicViewport::RemoveItems(const std::vector<CSchematicItem>& items)
{
    m_pHooks->OnItemsRemoved(*this, items);
    ClearSelection(true);
    RefreshPanels(false, true);
}

void CSchematicViewport::RestoreItems(std::vector<CSchematicItem> items)
{
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        it->ReinsertIntoParent();
    if (!items.empty())
        RefreshModuleConnectors(items.front().GetParent().GetModule());
    RefreshPanels(false, true);
}

void CSchematicViewport::DeleteItemList(std::vector<CSchematicItem>& list)
{
    const CSchematicItem parent = list.empty() ? CSchematicItem() : list.front().GetParent();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        it->DestroyInst();
    RefreshModuleConnectors(parent.GetModule());
    RefreshPanels(false, true);
    list.clear();
}

