#include "components/logic/ArrayBase.h"

#include <algorithm>

#include "core/Connector.h"
#include "core/Wireless.h"
#include "platform/mfc/Archive.h"

CInstArrayBase::CInstArrayBase(WORD builtAsId, CInstCustom* pParent, const float* pPosition,
                               std::span<const SArrayConnector> adaptive)
    : CInst(builtAsId, pParent, pPosition), m_adaptive(adaptive)
{
}

const SArrayConnector* CInstArrayBase::Find(bool bInput, int index) const
{
    for (const SArrayConnector& c : m_adaptive) {
        if (c.bInput == bInput && c.index == index)
            return &c;
    }
    return nullptr;
}

void CInstArrayBase::ResolveElementKind()
{
    if (m_elementKind == kElementUntyped) {
        DWORD outputId = 0;
        bool bHaveOutputId = false;
        for (const SArrayConnector& c : m_adaptive) {
            int linked = kConnectorNone;
            if (c.bInput) {
                if (CConnectorIn* pIn = GetInput(c.index))
                    linked = pIn->GetLinkedType();
            } else if (CConnectorOut* pOut = GetOutput(c.index)) {
                // One id serves every output of this pass.
                if (!bHaveOutputId) {
                    outputId = NewTriggerId();
                    bHaveOutputId = true;
                }
                linked = pOut->L2R_GetInputType(outputId);
            }
            if (linked == kConnectorTemplate)
                continue;
            const std::vector<int>& list = c.bArray ? GetArrayTypeList() : GetElementTypeList();
            if (std::find(list.begin(), list.end(), linked) == list.end())
                continue;
            m_elementKind = c.bArray ? KindOfArrayType(linked) : linked;
            break;
        }
    }
    for (const SArrayConnector& c : m_adaptive) {
        const int type = c.bArray ? ArrayTypeOfKind(m_elementKind) : m_elementKind;
        if (c.bInput) {
            if (CConnectorIn* pIn = GetInput(c.index))
                pIn->SetType(type);
        } else if (CConnectorOut* pOut = GetOutput(c.index)) {
            pOut->SetType(type);
        }
    }
}

void CInstArrayBase::ChangeElementKind(int kind)
{
    if (kind != m_elementKind)
        FreeArrays();
    m_elementKind = kind;
    ResolveElementKind();
}

void CInstArrayBase::StartWithKind(int kind)
{
    if (GetInputCount() > 0 && IsElementKind(kind))
        ChangeElementKind(kind);
}

int CInstArrayBase::ToElementKind(int storedKind)
{
    return IsElementKind(storedKind) ? storedKind : kElementUntyped;
}

int CInstArrayBase::ReadElementKind(CArchive& ar)
{
    return ToElementKind(ReadConnectorType(ar));
}

void CInstArrayBase::OnInputLinkChanged(int inputIndex)
{
    if (Find(true, inputIndex))
        ResolveElementKind();
}

void CInstArrayBase::OnOutputLinkChanged(int outputIndex)
{
    if (Find(false, outputIndex))
        ResolveElementKind();
}

void CInstArrayBase::SetChosenType(const SArrayConnector* pConnector, int connectorType)
{
    if (!pConnector)
        return;
    const std::vector<int>& list = pConnector->bArray ? GetArrayTypeList() : GetElementTypeList();
    if (std::find(list.begin(), list.end(), connectorType) == list.end())
        return;
    ChangeElementKind(pConnector->bArray ? KindOfArrayType(connectorType) : connectorType);
}

void CInstArrayBase::SetInputType(int index, int connectorType)
{
    if (GetInput(index))
        SetChosenType(Find(true, index), connectorType);
}

void CInstArrayBase::SetOutputType(int index, int connectorType)
{
    if (GetOutput(index))
        SetChosenType(Find(false, index), connectorType);
}

bool CInstArrayBase::CanOutputTakeType(int outputIndex) { return Find(false, outputIndex) != nullptr; }

bool CInstArrayBase::CanInputTakeType(int inputIndex) { return Find(true, inputIndex) != nullptr; }

std::vector<int> CInstArrayBase::GetInputTypes(int index)
{
    const SArrayConnector* p = Find(true, index);
    if (!p)
        return {};
    return p->bArray ? GetArrayTypeList() : GetElementTypeList();
}

std::vector<int> CInstArrayBase::GetOutputTypes(int index)
{
    const SArrayConnector* p = Find(false, index);
    if (!p)
        return {};
    return p->bArray ? GetArrayTypeList() : GetElementTypeList();
}
