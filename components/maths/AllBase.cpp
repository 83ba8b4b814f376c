#include "components/maths/AllBase.h"

#include <algorithm>
#include <type_traits>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "platform/mfc/Archive.h"

namespace {

bool Contains(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

void RemoveAll(std::vector<int>& list, int value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

} // namespace

CInstAllBase::CInstAllBase(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToSoundList();
}

CInstAllBase::~CInstAllBase() = default;

void CInstAllBase::Init() {}

void CInstAllBase::OnTypesChanged(DWORD id) { (void)id; }

void CInstAllBase::OnTypeChosen(DWORD id)
{
    // The components behind fetch the value again in its new type.
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(id);
}

void CInstAllBase::ForwardTrigger(CInst* pInst, DWORD id, int inputIndex)
{
    (void)inputIndex;
    if (CConnectorOut* pOut = pInst ? pInst->GetOutput(0) : nullptr)
        pOut->Trigger(id);
}

// ---- admissible types ---------------------------------------------------------------------------------

std::vector<int> CInstAllBase::GetPositionTypes(int position)
{
    std::vector<int> types;
    if (position < 0)
        return types;
    for (const CTypeCombination& combination : GetTypeCombinations()) {
        if (position < static_cast<int>(combination.size()) && !Contains(types, combination[position]))
            types.push_back(combination[position]);
    }
    std::stable_sort(types.begin(), types.end(), ConnectorTypeSortsBefore);
    return types;
}

std::vector<int> CInstAllBase::GetInputTypes(int index)
{
    if (index < 0 || index >= GetInputCount())
        return {};
    return GetPositionTypes(index);
}

std::vector<int> CInstAllBase::GetOutputTypes(int index)
{
    if (index < 0 || index >= GetOutputCount())
        return {};
    return GetPositionTypes(GetInputCount() + index);
}

bool CInstAllBase::IsFixedInput(int index) const { return Contains(m_fixedInputs, index); }

bool CInstAllBase::IsFixedOutput(int index) const { return Contains(m_fixedOutputs, index); }

void CInstAllBase::FixInputType(int index, int connectorType)
{
    CConnectorIn* pIn = GetInput(index);
    if (!pIn)
        return;
    pIn->SetType(connectorType);
    if (!IsFixedInput(index))
        m_fixedInputs.push_back(index);
}

// ---- resolution ---------------------------------------------------------------------------------------

bool CInstAllBase::ResolveConnectorTypes(bool takeLinkTypes, int changedIndex)
{
    const int inputs = GetInputCount();
    const int outputs = GetOutputCount();
    std::vector<int> wanted(static_cast<size_t>(inputs + outputs), kConnectorTemplate);
    bool changed = false;

    auto want = [&](CConnectorBase* pConnector, int position, bool fixed, int linkedType) {
        const int current = pConnector->GetType();
        if (fixed || !takeLinkTypes) {
            wanted[position] = current;
            return;
        }
        const int type = Contains(GetPositionTypes(position), linkedType) ? linkedType : kConnectorTemplate;
        wanted[position] = type;
        if (type != current) {
            pConnector->SetType(type);
            changed = true;
        }
    };
    for (int n = 0; n < inputs; ++n) {
        CConnectorIn* pIn = GetInput(n);
        const bool fixed = IsFixedInput(n);
        want(pIn, n, fixed, fixed || !takeLinkTypes ? kConnectorNone : pIn->GetLinkedType());
    }
    for (int n = 0; n < outputs; ++n) {
        CConnectorOut* pOut = GetOutput(n);
        const bool fixed = IsFixedOutput(n);
        // Each output asks its far ends with an id of its own.
        want(pOut, inputs + n, fixed, fixed || !takeLinkTypes ? kConnectorNone : pOut->L2R_GetInputType(NewTriggerId()));
    }
    const bool chosen = ChooseTypeCombination(wanted, changedIndex);
    return chosen || changed;
}

bool CInstAllBase::ChooseTypeCombination(const std::vector<int>& wanted, int changedIndex)
{
    const int inputs = GetInputCount();
    const int outputs = GetOutputCount();
    const int count = inputs + outputs;

    // A type just chosen outweighs all others together; a fixed connector outweighs three linked ones.
    auto weight = [&](int p) {
        if (wanted[p] == kConnectorTemplate)
            return 1;
        if (p == changedIndex)
            return 50;
        if (p < inputs ? IsFixedInput(p) : IsFixedOutput(p - inputs))
            return 10;
        return 3;
    };
    const CTypeCombinationList& list = GetTypeCombinations();
    const CTypeCombination* pBest = nullptr;
    int bestScore = -1;
    for (const CTypeCombination& combination : list) {
        int score = 0;
        for (int p = 0; p < count && p < static_cast<int>(wanted.size()); ++p) {
            if (p < static_cast<int>(combination.size()) && combination[p] == wanted[p])
                score += weight(p);
        }
        if (score > bestScore) {
            bestScore = score;
            pBest = &combination;
        }
    }

    bool changed = false;
    for (int p = 0; p < count; ++p) {
        const int type =
            pBest && p < static_cast<int>(pBest->size()) ? (*pBest)[p] : static_cast<int>(kConnectorTemplate);
        CConnectorBase* pConnector =
            p < inputs ? static_cast<CConnectorBase*>(GetInput(p)) : static_cast<CConnectorBase*>(GetOutput(p - inputs));
        const int current = pConnector->GetType();
        if (type == current)
            continue;
        // A connector pushed off its fixed type is released.
        if (p < inputs)
            RemoveAll(m_fixedInputs, p);
        else
            RemoveAll(m_fixedOutputs, p - inputs);
        pConnector->SetType(type);
        changed = true;
    }
    return changed;
}

// ---- link changes and type choices --------------------------------------------------------------------

void CInstAllBase::ResolveAfterLinkChange(int position)
{
    const int inputs = GetInputCount();
    CConnectorBase* pConnector = position < inputs ? static_cast<CConnectorBase*>(GetInput(position))
                                                   : static_cast<CConnectorBase*>(GetOutput(position - inputs));
    const int before = pConnector->GetType();
    pConnector->SetType(kConnectorTemplate);
    const bool changed = ResolveConnectorTypes(true, -1);
    if (changed || pConnector->GetType() != before)
        OnTypesChanged(NewTriggerId());
}

void CInstAllBase::OnInputLinkChanged(int inputIndex)
{
    if (inputIndex < 0 || inputIndex >= GetInputCount() || IsFixedInput(inputIndex))
        return;
    ResolveAfterLinkChange(inputIndex);
}

void CInstAllBase::OnOutputLinkChanged(int outputIndex)
{
    if (outputIndex < 0 || outputIndex >= GetOutputCount() || IsFixedOutput(outputIndex))
        return;
    ResolveAfterLinkChange(GetInputCount() + outputIndex);
}

void CInstAllBase::AfterTypeChoice(int position, int before)
{
    const int inputs = GetInputCount();
    CConnectorBase* pConnector = position < inputs ? static_cast<CConnectorBase*>(GetInput(position))
                                                   : static_cast<CConnectorBase*>(GetOutput(position - inputs));
    const bool changed = ResolveConnectorTypes(true, position);
    if (changed || pConnector->GetType() != before) {
        const DWORD id = NewTriggerId();
        OnTypesChanged(id);
        OnTypeChosen(id);
    }
}

void CInstAllBase::SetInputType(int index, int connectorType)
{
    if (index < 0 || index >= GetInputCount() || !CanInputTakeType(index) ||
        !Contains(GetInputTypes(index), connectorType))
        return;
    CConnectorIn* pIn = GetInput(index);
    const int before = pIn->GetType();
    pIn->SetType(connectorType);
    if (connectorType == kConnectorTemplate)
        RemoveAll(m_fixedInputs, index);
    else if (!IsFixedInput(index))
        m_fixedInputs.push_back(index);
    AfterTypeChoice(index, before);
}

void CInstAllBase::SetOutputType(int index, int connectorType)
{
    if (index < 0 || index >= GetOutputCount() || !CanOutputTakeType(index) ||
        !Contains(GetOutputTypes(index), connectorType))
        return;
    CConnectorOut* pOut = GetOutput(index);
    const int before = pOut->GetType();
    pOut->SetType(connectorType);
    if (connectorType == kConnectorTemplate)
        RemoveAll(m_fixedOutputs, index);
    else if (!IsFixedOutput(index))
        m_fixedOutputs.push_back(index);
    AfterTypeChoice(GetInputCount() + index, before);
}

// ---- record -------------------------------------------------------------------------------------------

void CInstAllBase::SaveData(CArchive& ar)
{
    ar << GetInputCount();
    for (CConnectorIn* pIn : m_inputs)
        ar << pIn->GetType();
    ar << GetOutputCount();
    for (CConnectorOut* pOut : m_outputs)
        ar << pOut->GetType();
    ar << static_cast<int>(m_fixedInputs.size());
    for (int index : m_fixedInputs)
        ar << index;
    ar << static_cast<int>(m_fixedOutputs.size());
    for (int index : m_fixedOutputs)
        ar << index;
}

void CInstAllBase::LoadTypes(CArchive& ar, short version)
{
    m_fixedInputs.clear();
    m_fixedOutputs.clear();
    if (version < 128)
        return;
    if (version < 148) {
        // One type for every connector that admits it; only inputs can be fixed by this layout.
        BYTE fixed = 0;
        int type = 0;
        ar >> fixed >> type;
        for (int n = 0; n < GetInputCount(); ++n) {
            if (!Contains(GetInputTypes(n), type))
                continue;
            GetInput(n)->SetType(type);
            if (fixed && CanInputTakeType(n))
                m_fixedInputs.push_back(n);
        }
        for (int n = 0; n < GetOutputCount(); ++n) {
            if (Contains(GetOutputTypes(n), type))
                GetOutput(n)->SetType(type);
        }
        return;
    }
    // Counts are read value by value, so a damaged count ends at the archive's end, not in an allocation.
    int count = 0;
    ar >> count;
    for (int n = 0; n < count; ++n) {
        int type = 0;
        ar >> type;
        if (n < GetInputCount() && Contains(GetInputTypes(n), type))
            GetInput(n)->SetType(type);
    }
    ar >> count;
    for (int n = 0; n < count; ++n) {
        int type = 0;
        ar >> type;
        if (n < GetOutputCount() && Contains(GetOutputTypes(n), type))
            GetOutput(n)->SetType(type);
    }
    ar >> count;
    for (int i = 0; i < count; ++i) {
        int index = 0;
        ar >> index;
        if (index >= 0 && index < GetInputCount() && CanInputTakeType(index))
            m_fixedInputs.push_back(index);
    }
    ar >> count;
    for (int i = 0; i < count; ++i) {
        int index = 0;
        ar >> index;
        if (index >= 0 && index < GetOutputCount() && CanOutputTakeType(index))
            m_fixedOutputs.push_back(index);
    }
}

void CInstAllBase::LoadData(CArchive& ar, short version)
{
    LoadTypes(ar, version);
    ResolveConnectorTypes(false, -1);
}

void CInstAllBase::LoadDataFrom170(CArchive& ar, short version)
{
    if (version >= 170)
        CInstAllBase::LoadData(ar, version);
    else
        ResolveConnectorTypes(false, -1);
}

void CInstAllBase::LoadDataIfTyped(CArchive& ar, short version)
{
    if (m_bTypesSaved)
        CInstAllBase::LoadData(ar, version);
    else
        ResolveConnectorTypes(false, -1);
}

// ---- result cache -------------------------------------------------------------------------------------

void CAllResultCache::Free()
{
    switch (m_kind) {
    case kFloatArray:
        delete static_cast<std::vector<float>*>(m_pResult);
        break;
    case kIntArray:
        delete static_cast<std::vector<int>*>(m_pResult);
        break;
    case kStringArray:
        delete static_cast<std::vector<CString>*>(m_pResult);
        break;
    case kPointArray:
        delete static_cast<std::vector<Gdiplus::PointF>*>(m_pResult);
        break;
    case kArea:
        delete static_cast<Gdiplus::RectF*>(m_pResult);
        break;
    default:
        break;
    }
    m_pResult = nullptr;
    m_kind = kNone;
}

template <class T> T& CAllResultCache::Prepare(DWORD id, int kind)
{
    m_id = id;
    if (m_kind != kind)
        Free();
    if (!m_pResult) {
        m_pResult = new T();
        m_kind = kind;
    }
    T& result = *static_cast<T*>(m_pResult);
    if constexpr (std::is_same_v<T, Gdiplus::RectF>)
        result = Gdiplus::RectF();
    else
        result.clear(); // keeps the storage for the refill
    return result;
}

template std::vector<float>& CAllResultCache::Prepare<std::vector<float>>(DWORD, int);
template std::vector<int>& CAllResultCache::Prepare<std::vector<int>>(DWORD, int);
template std::vector<CString>& CAllResultCache::Prepare<std::vector<CString>>(DWORD, int);
template std::vector<Gdiplus::PointF>& CAllResultCache::Prepare<std::vector<Gdiplus::PointF>>(DWORD, int);
template Gdiplus::RectF& CAllResultCache::Prepare<Gdiplus::RectF>(DWORD, int);
