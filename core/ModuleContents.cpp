#include "core/ModuleContents.h"

#include <algorithm>

#include "core/Connector.h"
#include "core/InstCustom.h"
#include "core/Link.h"
#include "core/ModuleIO.h"
#include "engine/Synth.h"
#include "plugin/RunMode.h"

namespace {

// Wireless inputs carry both bits in their wireless flags.
constexpr int kWirelessInputFlags = 0x11;
// Two components share a column when their horizontal overlap exceeds this share of their mean width.
constexpr float kColumnOverlapShare = 0.75f;

bool Contains(const std::vector<CInst*>& list, const CInst* pInst)
{
    return std::find(list.begin(), list.end(), pInst) != list.end();
}

Gdiplus::RectF Body(CInst* pInst) { return pInst->GetBodyRect(1.0f); }

bool SharesColumnAbove(const Gdiplus::RectF& c, const Gdiplus::RectF& s)
{
    if (!(s.X < c.GetRight() && c.X < s.GetRight()))
        return false;
    const float overlap = std::min(c.GetRight(), s.GetRight()) - std::max(c.X, s.X);
    return overlap > (c.Width + s.Width) * 0.5f * kColumnOverlapShare && s.Y > c.Y;
}

} // namespace

SModuleContentsServices& GetModuleContentsServices()
{
    static SModuleContentsServices services;
    return services;
}

CModuleContents::~CModuleContents() { DestroyAll(); }

void CModuleContents::DestroyAll()
{
    std::vector<CInst*> insts;
    insts.swap(m_insts);
    const auto release = GetModuleContentsServices().pfnReleaseScriptComponent;
    for (CInst* pInst : insts) {
        if (!pInst)
            continue;
        if (release && pInst->GetTypeId() == kScriptComponentTypeId)
            release(pInst);
        else
            delete pInst;
    }
    // What the components' connectors did not take with them.
    std::vector<CLink*> links;
    links.swap(m_links);
    for (CLink* pLink : links)
        delete pLink;
}

// ---- lists ----------------------------------------------------------------------------------------

void CModuleContents::AddInst(CInst* pInst)
{
    pInst->SetContentsIndex(static_cast<short>(m_insts.size()));
    m_insts.push_back(pInst);
    // A new module input or output gave the module a connector: the module makes room for it, as
    // a loaded one does, so that what is saved is what a load gives back.
    const WORD typeId = pInst->GetTypeId();
    if (m_pOwner && (typeId == kAllInTypeId || typeId == kAllOutTypeId))
        m_pOwner->OnGuiChanged();
}

void CModuleContents::AppendLink(CLink* pLink)
{
    // A link that joined its ends is already listed.
    if (std::find(m_links.begin(), m_links.end(), pLink) == m_links.end())
        m_links.push_back(pLink);
}

void CModuleContents::RemoveLink(CLink* pLink)
{
    auto it = std::find(m_links.begin(), m_links.end(), pLink);
    if (it != m_links.end())
        m_links.erase(it);
}

void CModuleContents::RemoveInst(CInst* pInst)
{
    auto it = std::find(m_insts.begin(), m_insts.end(), pInst);
    if (it != m_insts.end())
        m_insts.erase(it);
    pInst->MarkRemoved();
    if (CSynth* pSynth = m_pOwner ? m_pOwner->GetSynth() : nullptr)
        pSynth->RemoveRedrawItems({pInst});
    Renumber();
}

void CModuleContents::InsertInst(CInst* pInst)
{
    const int index = pInst->GetContentsIndex();
    if (index < 0 || index >= GetInstCount())
        m_insts.push_back(pInst);
    else
        m_insts.insert(m_insts.begin() + index, pInst);
    pInst->Restore();
    Renumber();
}

void CModuleContents::Renumber()
{
    for (size_t k = 0; k < m_insts.size(); ++k) {
        if (m_insts[k])
            m_insts[k]->SetContentsIndex(static_cast<short>(k));
    }
}

// ---- drawing ----------------------------------------------------------------------------------------

void CModuleContents::Draw(Gdiplus::Graphics* pGraphics, float scale, const Gdiplus::RectF* pClip, int flags,
                           const std::vector<CInst*>& listed, const std::vector<CInst*>& skipped,
                           const std::vector<CLink*>& skippedLinks)
{
    if (GetRunMode() != kRunModeEditor) {
        // The runtimes show front panels only.
        for (CInst* pInst : listed.empty() ? m_insts : listed) {
            if (pInst->IsModule())
                pInst->DrawInArea(pGraphics, scale, pClip, flags);
        }
        return;
    }

    std::vector<CInst*> drawn;
    if (!listed.empty()) {
        drawn = listed;
    } else {
        for (CInst* pInst : m_insts) {
            if (!Contains(skipped, pInst))
                drawn.push_back(pInst);
        }
    }

    const auto drawComponents = [&] {
        for (CInst* pInst : drawn) {
            if ((flags & kDrawFramedModulesAsConnectors) && pInst->IsModule() &&
                static_cast<CInstCustom*>(pInst)->IsFrontPanelDrawn())
                pInst->DrawConnectorsInArea(pGraphics, scale, pClip, flags);
            else
                pInst->DrawInArea(pGraphics, scale, pClip, flags);
        }
    };
    const auto drawLinks = [&] {
        if (flags & kDrawNoLinks)
            return;
        for (CLink* pLink : m_links) {
            if (!skippedLinks.empty() && std::find(skippedLinks.begin(), skippedLinks.end(), pLink) != skippedLinks.end())
                continue;
            if (flags & kDrawLinksNearListed) {
                CInst* pTo = pLink->GetTo() ? pLink->GetTo()->GetOwner() : nullptr;
                CInst* pFrom = pLink->GetFrom() ? pLink->GetFrom()->GetOwner() : nullptr;
                const bool near = !listed.empty() ? Contains(listed, pTo) || Contains(listed, pFrom)
                                                  : !Contains(skipped, pTo) && !Contains(skipped, pFrom);
                if (!near)
                    continue;
            }
            pLink->Draw(pGraphics, scale, pClip, false, Gdiplus::PointF(0, 0), 0.0f);
        }
    };
    if (flags & kDrawComponentsBeforeLinks) {
        drawComponents();
        drawLinks();
    } else {
        drawLinks();
        drawComponents();
    }
}

// ---- order by position --------------------------------------------------------------------------------

void CModuleContents::SortByPosition(std::vector<CInst*>& out, bool focusableOnly)
{
    std::vector<CInst*> byLeft;
    for (CInst* pInst : m_insts) {
        if (focusableOnly && !pInst->IsEditComponent())
            continue;
        const float left = Body(pInst).X;
        auto it = std::find_if(byLeft.begin(), byLeft.end(), [&](CInst* p) { return Body(p).X > left; });
        byLeft.insert(it, pInst);
    }
    out.clear();
    for (CInst* pInst : byLeft) {
        const Gdiplus::RectF c = Body(pInst);
        auto it = std::find_if(out.begin(), out.end(), [&](CInst* p) { return SharesColumnAbove(c, Body(p)); });
        out.insert(it, pInst);
    }
}

CInst* CModuleContents::GetNextByPosition(CInst* pInst, bool focusableOnly)
{
    std::vector<CInst*> order;
    SortByPosition(order, focusableOnly);
    if (order.empty())
        return nullptr;
    if (!pInst)
        return order.front();
    auto it = std::find(order.begin(), order.end(), pInst);
    if (it == order.end())
        return nullptr;
    ++it;
    return it == order.end() ? order.front() : *it;
}

CInst* CModuleContents::GetPreviousByPosition(CInst* pInst, bool focusableOnly)
{
    std::vector<CInst*> order;
    SortByPosition(order, focusableOnly);
    if (order.empty())
        return nullptr;
    if (!pInst)
        return order.front();
    auto it = std::find(order.begin(), order.end(), pInst);
    if (it == order.end())
        return nullptr;
    return it == order.begin() ? order.back() : *(it - 1);
}

bool CModuleContents::FindNeighboursLeft(CInst* pInst, std::vector<CInst*>& out, float distance)
{
    if (!pInst)
        return false;
    const Gdiplus::RectF c = Body(pInst);
    std::vector<CInst*> found;
    for (CInst* p : m_insts) {
        if (p == pInst)
            continue;
        const Gdiplus::RectF s = Body(p);
        if (s.GetRight() <= c.X && c.Y <= s.GetBottom() && s.Y <= c.GetBottom() && c.X - s.GetRight() < distance)
            found.push_back(p);
    }
    std::stable_sort(found.begin(), found.end(), [](CInst* a, CInst* b) {
        const Gdiplus::RectF ra = Body(a), rb = Body(b);
        return ra.X != rb.X ? ra.X > rb.X : ra.Y < rb.Y;
    });
    out.insert(out.end(), found.begin(), found.end());
    return !out.empty();
}

bool CModuleContents::FindNeighboursRight(CInst* pInst, std::vector<CInst*>& out, float distance)
{
    if (!pInst)
        return false;
    const Gdiplus::RectF c = Body(pInst);
    std::vector<CInst*> found;
    for (CInst* p : m_insts) {
        if (p == pInst)
            continue;
        const Gdiplus::RectF s = Body(p);
        if (s.X >= c.GetRight() && c.Y <= s.GetBottom() && s.Y <= c.GetBottom() && s.X - c.GetRight() < distance)
            found.push_back(p);
    }
    std::stable_sort(found.begin(), found.end(), [](CInst* a, CInst* b) {
        const Gdiplus::RectF ra = Body(a), rb = Body(b);
        return ra.X != rb.X ? ra.X < rb.X : ra.Y < rb.Y;
    });
    out.insert(out.end(), found.begin(), found.end());
    return !out.empty();
}

Gdiplus::PointF CModuleContents::GetExtent()
{
    Gdiplus::PointF extent(0, 0);
    for (CInst* pInst : m_insts) {
        const Gdiplus::RectF body = Body(pInst);
        extent.X = std::max(extent.X, body.GetRight());
        extent.Y = std::max(extent.Y, body.GetBottom());
    }
    return extent;
}

// ---- searches -------------------------------------------------------------------------------------------

void CModuleContents::FindByType(std::vector<CInst*>& out, WORD typeId, int maximum) const
{
    for (CInst* pInst : m_insts) {
        const WORD id = pInst->GetSymbol() ? pInst->GetTypeId() : 0;
        if (id == typeId)
            out.push_back(pInst);
        else if (pInst->IsModule())
            static_cast<CInstCustom*>(pInst)->GetModuleContents().FindByType(out, typeId, maximum);
        if (maximum > 0 && static_cast<int>(out.size()) >= maximum)
            return;
    }
}

void CModuleContents::GatherStatistics(SModuleStatistics& stats, bool countSynced) const
{
    const SModuleContentsServices& services = GetModuleContentsServices();
    for (CInst* pInst : m_insts) {
        if (pInst->IsModule()) {
            auto* pModule = static_cast<CInstCustom*>(pInst);
            if (countSynced && pModule->IsSynced(nullptr))
                ++stats.syncedModules;
            ++(stats.panelDepth > 0 ? stats.panelModules : stats.modules);
            pModule->GetModuleContents().GatherStatistics(stats, countSynced);
        } else if (stats.panelDepth > 0) {
            ++stats.panelComponents;
        } else {
            ++stats.components;
            if (pInst->GetTypeId() == kScriptComponentTypeId)
                ++stats.scriptComponents;
            if ((pInst->GetWirelessFlags() & kWirelessInputFlags) == kWirelessInputFlags &&
                services.pfnCountWirelessConnections)
                stats.wirelessConnections += services.pfnCountWirelessConnections(pInst);
        }
        if (pInst->IsProperty() && services.pfnGetPropertyPanelModule) {
            if (CInstCustom* pPanel = services.pfnGetPropertyPanelModule(pInst)) {
                ++stats.panelDepth;
                pPanel->GetModuleContents().GatherStatistics(stats, countSynced);
                --stats.panelDepth;
            }
        }
    }
    (stats.panelDepth > 0 ? stats.panelLinks : stats.links) += GetLinkCount();
}
