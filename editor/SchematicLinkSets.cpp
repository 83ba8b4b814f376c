#include "editor/SchematicLinkSets.h"

#include <algorithm>

#include "core/Connector.h"
#include "core/Inst.h"
#include "core/Link.h"
#include "editor/SchematicLink.h"

namespace {

CInst* OutputOwner(const CLink* pLink) { return pLink->GetFrom() ? pLink->GetFrom()->GetOwner() : nullptr; }
CInst* InputOwner(const CLink* pLink) { return pLink->GetTo() ? pLink->GetTo()->GetOwner() : nullptr; }

int IndexOf(const std::vector<CSchematicItem>& items, CInst* pInst)
{
    return pInst ? FindItemIndex(CSchematicItem(pInst), items) : -1;
}

template <class Keep> std::vector<CLink*> Filter(const std::vector<CSchematicItem>& items, Keep keep)
{
    std::vector<CLink*> links;
    for (CLink* pLink : GetAllLinks(items))
        if (keep(IndexOf(items, OutputOwner(pLink)) >= 0, IndexOf(items, InputOwner(pLink)) >= 0))
            links.push_back(pLink);
    return links;
}

} // namespace

std::vector<CLink*> GetAllLinks(const std::vector<CSchematicItem>& items)
{
    std::vector<CLink*> links;
    for (const CSchematicItem& item : items)
        for (CLink* pLink : item.GetLinks(true, true))
            if (std::find(links.begin(), links.end(), pLink) == links.end())
                links.push_back(pLink);
    return links;
}

std::vector<CLink*> GetInnerLinks(const std::vector<CSchematicItem>& items)
{
    return Filter(items, [](bool from, bool to) { return from && to; });
}

std::vector<CLink*> GetCrossingLinks(const std::vector<CSchematicItem>& items)
{
    return Filter(items, [](bool from, bool to) { return !from || !to; });
}

std::vector<CLink*> GetIncomingLinks(const std::vector<CSchematicItem>& items)
{
    return Filter(items, [](bool from, bool) { return !from; });
}

std::vector<CLink*> GetOutgoingLinks(const std::vector<CSchematicItem>& items)
{
    return Filter(items, [](bool, bool to) { return !to; });
}

int FindItemIndex(const CSchematicItem& item, const std::vector<CSchematicItem>& items)
{
    const auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

int FindLinkIndexFrom(CInst* pInst, int n, const CSchematicItem& from, int i)
{
    const CSchematicItem item(pInst);
    CLink* pLink = item.FindLinkFrom(n, from, i);
    if (!pLink)
        return -1;
    const std::vector<CLink*>& links = pInst->GetInput(n)->GetLinks();
    return static_cast<int>(std::find(links.begin(), links.end(), pLink) - links.begin());
}

std::vector<CSchematicItem> PasteItems(const std::vector<CSchematicItem>& items, const CSchematicItem& module)
{
    // One place per item, empty where the copy failed, so that links find their own copies.
    std::vector<CSchematicItem> placed(items.size());
    std::vector<CSchematicItem> clones;
    if (!module.IsModule())
        return clones;
    for (size_t k = 0; k < items.size(); ++k) {
        if (items[k].IsEmpty())
            continue;
        placed[k] = items[k].CloneInto(module);
        if (!placed[k].IsEmpty())
            clones.push_back(placed[k]);
    }
    RecreateLinks(items, placed);
    return clones;
}

void RecreateLinks(const std::vector<CSchematicItem>& items, const std::vector<CSchematicItem>& clones)
{
    for (CLink* pLink : GetInnerLinks(items)) {
        const int f = IndexOf(items, OutputOwner(pLink));
        const int t = IndexOf(items, InputOwner(pLink));
        if (f >= static_cast<int>(clones.size()) || t >= static_cast<int>(clones.size()) ||
            clones[static_cast<size_t>(f)].IsEmpty() || clones[static_cast<size_t>(t)].IsEmpty())
            continue;
        CLink* pMade = clones[static_cast<size_t>(f)].AddLinkTo(pLink->GetFromPinIndex(),
                                                               clones[static_cast<size_t>(t)], pLink->GetToIndex(),
                                                               false, pLink->GetFromOrder(), pLink->GetToOrder());
        if (!pMade)
            continue;
        const CSchematicLink source(pLink);
        std::vector<Gdiplus::PointF> points = source.GetBendPoints(1.0f);
        if (!points.empty())
            CSchematicLink(pMade).SetBendPoints(points, 1.0f);
        if (pLink->IsStraight())
            pMade->SetStraight(true);
    }
}
