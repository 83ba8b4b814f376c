// The connector-list and link edits of CSchematicItem, as the undo actions and the window call them.

#include <algorithm>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleIO.h"
#include "editor/SchematicItem.h"
#include "editor/ScopedRestore.h"
#include "engine/Synth.h"

namespace {

// Connector k sits on row 2k + 3; the script component's list starts two rows higher.
SHORT PinRow(CInst* pInst, int k)
{
    return static_cast<SHORT>(2 * k + (pInst->GetTypeId() == kScriptComponentTypeId ? 1 : 3));
}

template <class Connector> void Renumber(CInst* pInst, std::vector<Connector*>& list)
{
    for (size_t k = 0; k < list.size(); ++k) {
        list[k]->SetIndex(static_cast<int>(k));
        list[k]->SetPinOffset(list[k]->GetPinX(), PinRow(pInst, static_cast<int>(k)));
    }
}

// The type a new connector copies: of the one it follows, else of the one it goes in front of,
// String for an empty list.
template <class Connector> int NewConnectorType(const std::vector<Connector*>& list, int follows)
{
    if (list.empty())
        return kConnectorString;
    return list[static_cast<size_t>(std::max(follows, 0))]->GetType();
}

BYTE OrderByte(int order) { return static_cast<BYTE>(std::min(order, 255)); }

} // namespace

// ---- connector lists --------------------------------------------------------------------------------

CConnectorIn* CSchematicItem::InsertInput(int n) const
{
    if (!m_pInst || n < -1 || n >= GetInputCount())
        return nullptr;
    std::vector<CConnectorIn*>& inputs = m_pInst->GetInputs();
    const int type = NewConnectorType(inputs, n);
    const int at = n + 1;
    m_pInst->OnInputInserted(at);
    auto* pInput = new CConnectorIn(m_pInst, at, 0, PinRow(m_pInst, at));
    inputs.insert(inputs.begin() + at, pInput);
    Renumber(m_pInst, inputs);
    SetConnectorType(at, type);
    return pInput;
}

CConnectorOut* CSchematicItem::InsertOutput(int i) const
{
    if (!m_pInst || (i != -2 && !IsOutputIndex(i)))
        return nullptr;
    std::vector<CConnectorOut*>& outputs = m_pInst->GetOutputs();
    const int m = i == -2 ? -1 : i - GetInputCount();
    const int type = NewConnectorType(outputs, m);
    const int at = m + 1;
    m_pInst->OnOutputInserted(at);
    const auto pinX = static_cast<SHORT>(GetRect(1.0f).Width - 2);
    auto* pOutput = new CConnectorOut(m_pInst, at, pinX, PinRow(m_pInst, at));
    outputs.insert(outputs.begin() + at, pOutput);
    Renumber(m_pInst, outputs);
    SetConnectorType(GetInputCount() + at, type);
    return pOutput;
}

CConnectorIn* CSchematicItem::RemoveInput(int n) const
{
    if (!IsInputIndex(n))
        return nullptr;
    std::vector<CConnectorIn*>& inputs = m_pInst->GetInputs();
    CConnectorIn* pInput = inputs[static_cast<size_t>(n)];
    pInput->DetachLinks();
    m_pInst->OnInputRemoved(n);
    inputs.erase(inputs.begin() + n);
    Renumber(m_pInst, inputs);
    return pInput;
}

CConnectorOut* CSchematicItem::RemoveOutput(int i) const
{
    if (!m_pInst)
        return nullptr;
    if (i == -1)
        i = GetInputCount();
    if (!IsOutputIndex(i))
        return nullptr;
    const int m = i - GetInputCount();
    std::vector<CConnectorOut*>& outputs = m_pInst->GetOutputs();
    CConnectorOut* pOutput = outputs[static_cast<size_t>(m)];
    pOutput->DetachLinks();
    m_pInst->OnOutputRemoved(m);
    outputs.erase(outputs.begin() + m);
    Renumber(m_pInst, outputs);
    return pOutput;
}

namespace {

// Back at its stored number when that is inside the list, else at the end.
template <class Connector>
void PutBack(CInst* pInst, std::vector<Connector*>& list, Connector* pConnector, void (CInst::*notify)(int))
{
    const int count = static_cast<int>(list.size());
    const int at = pConnector->GetIndex() >= 0 && pConnector->GetIndex() < count ? pConnector->GetIndex() : count;
    (pInst->*notify)(at);
    list.insert(list.begin() + at, pConnector);
    Renumber(pInst, list);
    pConnector->ReattachLinks();
}

} // namespace

void CSchematicItem::ReinsertInput(CConnectorIn* pInput) const
{
    if (m_pInst && pInput)
        PutBack(m_pInst, m_pInst->GetInputs(), pInput, &CInst::OnInputInserted);
}

void CSchematicItem::ReinsertOutput(CConnectorOut* pOutput) const
{
    if (m_pInst && pOutput)
        PutBack(m_pInst, m_pInst->GetOutputs(), pOutput, &CInst::OnOutputInserted);
}

bool CSchematicItem::CanMoveConnector(int i, bool up) const
{
    if (!GetConnector(i))
        return false;
    const bool input = IsInputIndex(i);
    const int k = input ? i : i - GetInputCount();
    const int count = input ? GetInputCount() : GetOutputCount();
    return up ? k > 0 : k < count - 1;
}

bool CSchematicItem::MoveConnector(int i, bool up) const
{
    if (!CanMoveConnector(i, up))
        return false;
    const int step = up ? -1 : 1;
    if (IsInputIndex(i)) {
        m_pInst->OnInputMoved(i, up);
        std::vector<CConnectorIn*>& inputs = m_pInst->GetInputs();
        std::swap(inputs[static_cast<size_t>(i)], inputs[static_cast<size_t>(i + step)]);
        Renumber(m_pInst, inputs);
    } else {
        const int k = i - GetInputCount();
        m_pInst->OnOutputMoved(k, up);
        std::vector<CConnectorOut*>& outputs = m_pInst->GetOutputs();
        std::swap(outputs[static_cast<size_t>(k)], outputs[static_cast<size_t>(k + step)]);
        Renumber(m_pInst, outputs);
    }
    return true;
}

void CSchematicItem::SetConnectorType(int i, int type) const
{
    if (IsInputIndex(i))
        m_pInst->SetInputType(i, type);
    else if (IsOutputIndex(i))
        m_pInst->SetOutputType(i - GetInputCount(), type);
}

void CSchematicItem::SetConnectorName(int i, const CString& text) const
{
    CConnectorBase* pConnector = GetConnector(i);
    if (!pConnector)
        return;
    if (CInstCustom* pModule = GetModule()) {
        CInst* pPort = IsInputIndex(i) ? static_cast<CInst*>(pModule->GetAllIn(i))
                                       : static_cast<CInst*>(pModule->GetAllOut(i - GetInputCount()));
        if (pPort)
            pPort->SetLabel(text);
        return;
    }
    pConnector->SetLabel(text);
}

// ---- links ------------------------------------------------------------------------------------------

CLink* CSchematicItem::AddLinkTo(int i, const CSchematicItem& to, int n, bool notify, int fromOrder,
                                 int toOrder) const
{
    CInstCustom* pParent = m_pInst ? m_pInst->GetParent() : nullptr;
    if (!pParent || !IsOutputIndex(i) || !to.IsInputIndex(n))
        return nullptr;
    CConnectorOut* pOut = m_pInst->GetOutput(i - GetInputCount());
    CConnectorIn* pIn = to.GetInst()->GetInput(n);
    auto* pLink = new CLink(pParent);
    if (fromOrder < 0)
        pLink->SetFrom(pOut);
    else
        pLink->SetFromOrdered(pOut, OrderByte(fromOrder));
    if (toOrder < 0)
        pLink->SetTo(pIn);
    else
        pLink->SetToOrdered(pIn, OrderByte(toOrder));
    pParent->GetModuleContents().AppendLink(pLink);
    if (notify) {
        pIn->OnLinkAdded();
        pOut->OnLinkAdded();
        pIn->OnLinkAdded();
    }
    return pLink;
}

CLink* CSchematicItem::FindLinkFrom(int n, const CSchematicItem& from, int i) const
{
    if (!IsInputIndex(n) || from.IsEmpty())
        return nullptr;
    for (CLink* pLink : m_pInst->GetInput(n)->GetLinks())
        if (pLink->GetFrom() && pLink->GetFrom()->GetOwner() == from.GetInst() && pLink->GetFromPinIndex() == i)
            return pLink;
    return nullptr;
}

bool CSchematicItem::MoveLinkOrder(int n, int a, int b) const
{
    if (!IsInputIndex(n))
        return false;
    CConnectorIn* pIn = m_pInst->GetInput(n);
    const int count = pIn->GetLinkCount();
    if (count == 0 || a < -1 || a >= count || b < -1 || b >= count)
        return false;
    // Taken out and appended, the link ends up last.
    const int from = a < 0 ? count - 1 : a;
    const int to = b < 0 ? count - 1 : b;
    if (from == to)
        return true;
    pIn->MoveLink(from, to);
    pIn->OnLinkAdded();
    return true;
}

bool CSchematicItem::MoveLastInputLink(int n, const CSchematicItem& other, int m) const
{
    if (!IsInputIndex(n) || !other.IsInputIndex(m) || (other.GetInst() == m_pInst && n == m))
        return false;
    CConnectorIn* pOld = m_pInst->GetInput(n);
    CConnectorIn* pNew = other.GetInst()->GetInput(m);
    CLink* pLink = GetLastInputLink(n);
    if (!pLink)
        return false;
    pLink->SetFromOrder(0);
    if (CInstCustom* pParent = m_pInst->GetParent())
        pParent->GetModuleContents().RemoveLink(pLink);
    pLink->SetTo(pNew);
    if (CInstCustom* pOtherParent = other.GetInst()->GetParent())
        pOtherParent->GetModuleContents().AppendLink(pLink);
    pOld->OnLinkAdded();
    pNew->OnLinkAdded();
    if (pLink->GetFrom())
        pLink->GetFrom()->OnLinkAdded();
    return true;
}

std::vector<CLink*> CSchematicItem::GetLinks(bool inputs, bool outputs) const
{
    std::vector<CLink*> links;
    if (!m_pInst)
        return links;
    if (inputs)
        for (CConnectorIn* pIn : m_pInst->GetInputs())
            links.insert(links.end(), pIn->GetLinks().begin(), pIn->GetLinks().end());
    if (outputs)
        for (CConnectorOut* pOut : m_pInst->GetOutputs())
            for (CLink* pLink : pOut->GetLinks())
                if (!(inputs && pLink->GetTo() && pLink->GetTo()->GetOwner() == m_pInst))
                    links.push_back(pLink);
    return links;
}

CSchematicItem CSchematicItem::CloneInto(const CSchematicItem& module) const
{
    CInstCustom* pModule = module.GetModule();
    if (!m_pInst || !pModule)
        return CSchematicItem();
    CSynth* pSynth = pModule->GetSynth();
    int unused = 0;
    int& depth = pSynth ? pSynth->m_bulkDepth : unused;
    const CScopedRestore<int> bulk(depth, depth + 1);
    return CSchematicItem(CloneInst(m_pInst, pModule));
}
