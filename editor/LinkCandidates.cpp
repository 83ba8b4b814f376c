// Which outputs may be linked to which inputs, and the candidates the viewport builds by itself:
// a dragged link, a component dropped onto a link or beside others, and "Link Selected".

#include <algorithm>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "editor/SchematicLinkSets.h"
#include "editor/SchematicViewport.h"
#include "engine/VoicesComponents.h"
#include "platform/win32/Window.h"

namespace {

bool In(int type, std::initializer_list<int> types) { return std::find(types.begin(), types.end(), type) != types.end(); }
bool InList(int type, const std::vector<int>& types) { return std::find(types.begin(), types.end(), type) != types.end(); }

bool IsSound(int t) { return IsConnectorTypeInGroup(t, kGroupStream); }
bool IsMono(int t) { return IsConnectorTypeInGroup(t, kGroupMonoStream); }
bool IsPoly(int t) { return IsConnectorTypeInGroup(t, kGroupPolyStream); }
bool IsStream(int t) { return IsConnectorTypeInGroup(t, kGroupGenericStream); }
bool IsMem(int t) { return IsConnectorTypeInGroup(t, kGroupMemory); }

bool ShiftHeld() { return GetKeyState(VK_SHIFT) < 0; }

// The rule by the two connector types alone, before the end-point test.
bool TypesAllowed(int d, int e, const std::vector<int>& fromTypes, const std::vector<int>& toTypes)
{
    if (d == kConnectorTemplate)
        return e == kConnectorTemplate || fromTypes.empty() || InList(e, fromTypes);
    if (e == kConnectorTemplate)
        return toTypes.empty() || InList(d, toTypes);
    if (d == e)
        return true;
    const std::initializer_list<int> plain = {kConnectorString, kConnectorFloat, kConnectorInt, kConnectorBoolean};
    if (In(d, plain) && In(e, plain))
        return true;
    if (d == kConnectorTrigger && !IsSound(e) && !IsMem(e))
        return true;
    if (e == kConnectorTrigger && !IsSound(d) && !IsMem(d))
        return true;
    if (In(d, {kConnectorFloat, kConnectorInt, kConnectorBoolean, kConnectorValue}) && IsSound(e))
        return true;
    if ((IsStream(d) && (IsPoly(e) || IsMono(e) || IsStream(e))) || (IsPoly(d) && (IsPoly(e) || IsStream(e))) ||
        (IsMono(d) && (IsMono(e) || IsStream(e))))
        return true;
    if (e == kConnectorString &&
        In(d, {kConnectorMidi, kConnectorPoly, kConnectorArea, kConnectorFloatArray, kConnectorIntArray,
               kConnectorPreset, kConnectorPointArray, kConnectorStringArray, kConnectorPoint}))
        return true;
    const std::initializer_list<int> arrays = {kConnectorFloatArray, kConnectorIntArray, kConnectorStringArray};
    if (In(d, arrays) && In(e, {kConnectorFloat, kConnectorInt, kConnectorBoolean}))
        return true;
    const std::initializer_list<int> toArrays = {kConnectorFloatArray, kConnectorIntArray, kConnectorPointArray,
                                                 kConnectorStringArray, kConnectorPoint};
    if (d == kConnectorString)
        return In(e, {kConnectorArea, kConnectorColour, kConnectorPaintTool, kConnectorFont, kConnectorStringFormat}) ||
               In(e, toArrays);
    if (In(d, {kConnectorMem, kConnectorMemStereo, kConnectorMemMono}))
        return In(e, {kConnectorTrigger, kConnectorMem, kConnectorMemStereo, kConnectorMemMono});
    if (d == kConnectorColour)
        return e == kConnectorPaintTool;
    if (In(d, {kConnectorFloat, kConnectorInt, kConnectorBoolean}))
        return In(e, toArrays);
    return false;
}

int FindIndex(const std::vector<CSchematicLinkEnds>& taken, const CSchematicItem& item, int number, bool from)
{
    for (size_t k = 0; k < taken.size(); ++k) {
        const CSchematicLinkEnds& c = taken[k];
        if (from ? (c.m_from == item && c.m_fromOutput == number) : (c.m_to == item && c.m_toInput == number))
            return static_cast<int>(k);
    }
    return -1;
}

} // namespace

std::pair<CSchematicItem, CSchematicItem> CSchematicLink::GetEnds(CLink* pLink)
{
    const CSchematicLink link(pLink);
    return {link.GetFromItem(), link.GetToItem()};
}

// ---- checks on a candidate --------------------------------------------------------------------------

CConnectorOut* CSchematicLinkEnds::GetFromConnector() const
{
    return m_from.IsEmpty() ? nullptr : m_from.GetInst()->GetOutput(m_fromOutput);
}

CConnectorIn* CSchematicLinkEnds::GetToConnector() const
{
    return m_to.IsEmpty() ? nullptr : m_to.GetInst()->GetInput(m_toInput);
}

int CSchematicLinkEnds::GetFromType() const
{
    CConnectorOut* pOut = GetFromConnector();
    return pOut ? pOut->GetType() : 0;
}

bool CSchematicLinkEnds::HasEndPointConflict() const
{
    const int a = GetFromType();
    CConnectorIn* pIn = GetToConnector();
    const int b = pIn ? pIn->GetType() : 0;
    const auto openEnded = [](int t) { return t == kConnectorTemplate || t == kConnectorStream; };
    if (!((IsPoly(a) && (IsPoly(b) || openEnded(b))) || (IsPoly(b) && openEnded(a))))
        return false;
    CConnectorOut* pOut = GetFromConnector();
    if (!pOut || !pIn)
        return false;
    const DWORD id = m_from.GetInst()->NewTriggerId();
    CPolyEndPointSet endPoints;
    pOut->R2L_GetPolyStreamEndPoints(id, endPoints);
    pIn->L2R_GetPolyStreamEndPoints(id, endPoints);
    int last = -1;
    for (IPolyStreamEndPoint* pEnd : endPoints.GetEndPoints()) {
        const int kind = pEnd->GetEndPointKind();
        if (kind != 0 && kind != 1)
            continue;
        if (last >= 0 && kind != last)
            return true;
        last = kind;
    }
    return false;
}

bool CSchematicLinkEnds::IsCompatible(bool shift) const
{
    if (shift)
        return true;
    CConnectorIn* pIn = GetToConnector();
    if (!GetFromConnector() || !pIn)
        return false;
    return TypesAllowed(GetFromType(), pIn->GetType(), GetFromTypes(), GetToTypes()) && !HasEndPointConflict();
}

// ---- candidates of the viewport -----------------------------------------------------------------------

bool CSchematicViewport::CanLink(const Gdiplus::PointF& p1, const Gdiplus::PointF& p2, bool allowDuplicate) const
{
    CSchematicItem from, to;
    int output = -1, input = -1;
    if (!ConnectorAt(p1, from, output) || !ConnectorAt(p2, to, input) || !from.IsOutputIndex(output) ||
        !to.IsInputIndex(input))
        return false;
    if (!allowDuplicate && to.FindLinkFrom(input, from, output))
        return false;
    return CSchematicLinkEnds(from, output, to, input).IsCompatible(ShiftHeld());
}

bool CSchematicViewport::FindLinkToSplit(const CSchematicItem& item, CLink*& pLink,
                                         std::vector<CSchematicLinkEnds>& pair) const
{
    if (item.GetInputCount() < 1 || item.GetOutputCount() < 1)
        return false;
    const bool shift = ShiftHeld();
    const int inputs = item.GetInputCount();
    for (const CSchematicLink& link : LinksInRect(item.GetRect(GetZoom()), -1)) {
        const CSchematicItem source = link.GetFromItem();
        const CSchematicItem target = link.GetToItem();
        if (source.IsEmpty() || target.IsEmpty() || source == item || target == item)
            continue;
        for (int i = 0; i < inputs; ++i) {
            const CSchematicLinkEnds a(source, link.GetFromIndex(), item, i);
            if (item.IsInputLinked(i) || !a.IsCompatible(shift))
                continue;
            for (int j = 0; j < item.GetOutputCount(); ++j) {
                const CSchematicLinkEnds b(item, inputs + j, target, link.GetToIndex());
                if (item.HasLinkAt(inputs + j, 0) || !b.IsCompatible(shift))
                    continue;
                pLink = link.GetLink();
                pair = {a, b};
                return true;
            }
        }
    }
    return false;
}

namespace {

// Components of the neighbour list whose pins line up exactly with the item's, unlinked and compatible.
CSchematicLinkEnds FirstAligned(const CSchematicItem& item, const std::vector<CInst*>& neighbours, bool itemIsTarget,
                                float z, bool shift)
{
    for (CInst* pNeighbour : neighbours) {
        const CSchematicItem other(pNeighbour);
        const CSchematicItem& from = itemIsTarget ? other : item;
        const CSchematicItem& to = itemIsTarget ? item : other;
        if (from.GetOutputCount() == 0 || to.GetInputCount() == 0)
            continue;
        const int fromInputs = from.GetInputCount();
        // The item's own connectors are the outer loop.
        const int outer = itemIsTarget ? to.GetInputCount() : from.GetOutputCount();
        const int inner = itemIsTarget ? from.GetOutputCount() : to.GetInputCount();
        for (int a = 0; a < outer; ++a) {
            for (int b = 0; b < inner; ++b) {
                const int output = fromInputs + (itemIsTarget ? b : a);
                const int input = itemIsTarget ? a : b;
                if (from.GetConnectorRect(output, z).Y != to.GetConnectorRect(input, z).Y)
                    continue;
                if (to.FindLinkFrom(input, from, output))
                    continue;
                const CSchematicLinkEnds candidate(from, output, to, input);
                if (candidate.IsCompatible(shift))
                    return candidate;
            }
        }
    }
    return CSchematicLinkEnds();
}

} // namespace

CSchematicLinkEnds CSchematicViewport::FindAutoLinkInput(const CSchematicItem& item, float proximity) const
{
    CInstCustom* pModule = ShownModule();
    if (!pModule || item.GetInputCount() == 0)
        return CSchematicLinkEnds();
    std::vector<CInst*> neighbours;
    pModule->GetModuleContents().FindNeighboursLeft(item.GetInst(), neighbours, proximity);
    return FirstAligned(item, neighbours, true, GetZoom(), ShiftHeld());
}

CSchematicLinkEnds CSchematicViewport::FindAutoLinkOutput(const CSchematicItem& item, float proximity) const
{
    CInstCustom* pModule = ShownModule();
    if (!pModule || item.GetOutputCount() == 0)
        return CSchematicLinkEnds();
    std::vector<CInst*> neighbours;
    pModule->GetModuleContents().FindNeighboursRight(item.GetInst(), neighbours, proximity);
    return FirstAligned(item, neighbours, false, GetZoom(), ShiftHeld());
}

std::vector<CSchematicLinkEnds> CSchematicViewport::FindAutoLinks(const CSchematicItem& item, float proximity) const
{
    std::vector<CSchematicLinkEnds> found;
    for (const CSchematicLinkEnds& c : {FindAutoLinkOutput(item, proximity), FindAutoLinkInput(item, proximity)})
        if (!c.m_from.IsEmpty() && !c.m_to.IsEmpty() && c.m_fromOutput >= 0 && c.m_toInput >= 0)
            found.push_back(c);
    return found;
}

bool CSchematicViewport::FindFirstLinkable(const CSchematicItem& from, const CSchematicItem& to,
                                           const std::vector<CSchematicLinkEnds>& taken,
                                           CSchematicLinkEnds& found) const
{
    const int outputs = from.GetOutputCount();
    const int inputs = to.GetInputCount();
    if (outputs == 0 || inputs == 0)
        return false;
    const int fromInputs = from.GetInputCount();
    for (int i = 0; i < outputs; ++i) {
        const int output = fromInputs + i;
        if (from.GetConnectorType(output) == kConnectorInvisible || from.HasLinkAt(output, 0) ||
            (outputs > 1 && FindIndex(taken, from, i, true) >= 0))
            continue;
        for (int j = 0; j < inputs; ++j) {
            if (to.GetConnectorType(j) == kConnectorInvisible || (inputs > 1 && FindIndex(taken, to, j, false) >= 0))
                continue;
            if (!to.IsInputLinked(j)) {
                found = CSchematicLinkEnds(from, output, to, j);
                return true;
            }
        }
    }
    return false;
}

std::vector<CSchematicLinkEnds> CSchematicViewport::BuildLinkSelected() const
{
    std::vector<CSchematicItem> order = m_selection;
    std::stable_sort(order.begin(), order.end(),
                     [](const CSchematicItem& a, const CSchematicItem& b) { return a.IsBefore(b); });
    std::vector<CSchematicLinkEnds> links;
    const auto link = [&](const CSchematicItem& a, const CSchematicItem& b) {
        CSchematicLinkEnds found;
        if (FindFirstLinkable(a, b, links, found))
            links.push_back(found);
    };
    for (size_t i = 0; i < order.size(); ++i) {
        const Gdiplus::RectF ri = order[i].GetRect(1.0f);
        const float right = ri.X + ri.Width;
        bool hasColumn = false;
        float column = 0;
        for (size_t j = i + 1; j < order.size(); ++j) {
            const Gdiplus::RectF rj = order[j].GetRect(1.0f);
            if (!hasColumn) {
                if (rj.X > right) {
                    link(order[i], order[j]);
                    hasColumn = true;
                    column = rj.X;
                }
                continue;
            }
            if (rj.X != column)
                break;
            const Gdiplus::RectF next = order[i + 1].GetRect(1.0f);
            if (next.X < right && rj.X > next.X + next.Width)
                break;
            link(order[i], order[j]);
        }
    }
    return links;
}

std::vector<CSchematicLinkEnds> CSchematicViewport::ProposeAutoLinks(const CSchematicItem& item, float proximity,
                                                                     CLink*& pUnlink) const
{
    std::vector<CSchematicLinkEnds> pair;
    pUnlink = nullptr;
    if (FindLinkToSplit(item, pUnlink, pair))
        return pair;
    pUnlink = nullptr;
    return FindAutoLinks(item, proximity);
}

std::vector<CLink*> CSchematicViewport::CollectLinks(const std::vector<CSchematicItem>& items) const
{
    return GetAllLinks(items);
}
