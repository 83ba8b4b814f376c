#include "components/logic/ArrayQueueStack.h"

#include <algorithm>
#include <iterator>

#include "core/Connector.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"

namespace {

constexpr WORD kQueueId = 620;
constexpr WORD kStackId = 627;
constexpr UINT kIdsQueueName = 24838;
constexpr UINT kIdsQueueDescription = 24839;
constexpr UINT kIdsStackName = 25434;
constexpr UINT kIdsStackDescription = 25435;

constexpr SArrayConnector kAdaptive[] = {
    {true, 0, false},
    {true, 4, true},
    {false, 0, false},
    {false, 2, true},
};

enum : int { kInValue = 0, kInPush = 1, kInPop = 2, kInClear = 3, kInList = 4 };
enum : int { kOutFront = 0, kOutSize = 1, kOutList = 2 };

int KindOfOlderId(WORD typeId)
{
    switch (typeId) {
    case 559: case 238: return kConnectorFloat;
    case 587: case 588: return kConnectorInt;
    case 589: case 590: return kConnectorString;
    default: return kElementUntyped;
    }
}

} // namespace

// ---- shared part -----------------------------------------------------------------------------------

CInstArrayListBase::CInstArrayListBase(WORD builtAsId, CInstCustom* pParent, const float* pPosition,
                                       bool bPushToFront)
    : CInstArrayBase(builtAsId, pParent, pPosition, kAdaptive), m_bPushToFront(bPushToFront)
{
}

CInstArrayListBase::~CInstArrayListBase() = default;

void CInstArrayListBase::FreeArrays() { m_pList.reset(); }

bool CInstArrayListBase::IsInputLinked(int index)
{
    const CConnectorIn* pIn = GetInput(index);
    return index == kInList && pIn && pIn->GetLinkCount() > 0;
}

template <class T> T CInstArrayListBase::Front() const
{
    const std::vector<T>* p = m_pList ? m_pList->Get<T>() : nullptr;
    return p && !p->empty() ? p->front() : T{};
}

template <class T> std::vector<T>* CInstArrayListBase::OutputList(int index)
{
    return index == kOutList && m_pList ? m_pList->Get<T>() : nullptr;
}

int CInstArrayListBase::R2L_GetInt(DWORD, int index)
{
    if (index == kOutSize)
        return m_pList ? m_pList->GetSize() : 0;
    return index == kOutFront ? Front<int>() : 0;
}

float CInstArrayListBase::R2L_GetFloat(DWORD, int index) { return index == kOutFront ? Front<float>() : 0.0f; }

Gdiplus::PointF CInstArrayListBase::R2L_GetPoint(DWORD, int index)
{
    return index == kOutFront ? Front<Gdiplus::PointF>() : Gdiplus::PointF();
}

CString CInstArrayListBase::R2L_GetString(DWORD, int index)
{
    if (index == kOutList)
        return ArrayToText(m_pList.get());
    return index == kOutFront ? Front<CString>() : CString();
}

std::vector<Gdiplus::PointF>* CInstArrayListBase::R2L_GetPointArray(DWORD, int index) { return OutputList<Gdiplus::PointF>(index); }
std::vector<int>* CInstArrayListBase::R2L_GetIntArray(DWORD, int index) { return OutputList<int>(index); }
std::vector<float>* CInstArrayListBase::R2L_GetFloatArray(DWORD, int index) { return OutputList<float>(index); }
std::vector<CString>* CInstArrayListBase::R2L_GetStringArray(DWORD, int index) { return OutputList<CString>(index); }

void CInstArrayListBase::L2R_TriggerId(DWORD id, int index)
{
    switch (m_elementKind) {
    case kConnectorString: Act<CString>(id, index); break;
    case kConnectorFloat: Act<float>(id, index); break;
    case kConnectorInt: Act<int>(id, index); break;
    case kConnectorPoint: Act<Gdiplus::PointF>(id, index); break;
    default: break;
    }
}

template <class T> void CInstArrayListBase::Act(DWORD id, int index)
{
    const T value = ReadElement<T>(GetInput(kInValue), id);
    const std::vector<T>* pSource = ReadArray<T>(GetInput(kInList), id);
    switch (index) {
    case kInPush: {
        if (!m_pList)
            m_pList = std::make_unique<CElementArray>(m_elementKind);
        std::vector<T>& v = *m_pList->Get<T>();
        if (m_bPushToFront)
            v.insert(v.begin(), value);
        else
            v.push_back(value);
        break;
    }
    case kInPop: {
        std::vector<T>* pV = m_pList ? m_pList->Get<T>() : nullptr;
        if (!pV || pV->empty())
            return;
        pV->erase(pV->begin());
        break;
    }
    case kInClear:
        if (m_pList)
            m_pList->Clear();
        break;
    case kInList:
        m_pList = CopyToArray(m_elementKind, pSource);
        break;
    default:
        return;
    }
    for (int n : {kOutFront, kOutSize, kOutList}) {
        if (CConnectorOut* p = GetOutput(n))
            p->Trigger(id);
    }
}

void CInstArrayListBase::SaveData(CArchive& ar)
{
    ar << m_elementKind;
    SaveArrayBlock(ar, m_elementKind, m_pList.get());
}

void CInstArrayListBase::LoadList(CArchive& ar, bool bBlock, bool bReversed)
{
    if (!bBlock)
        return;
    m_pList = LoadArrayBlock(ar, m_elementKind);
    if (m_pList && bReversed)
        m_pList->Visit([](auto& v) { std::reverse(v.begin(), v.end()); });
}

// ---- queue -----------------------------------------------------------------------------------------

CInstAllArrayQueue::CInstAllArrayQueue(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstArrayListBase(kQueueId, pParent, pPosition, false)
{
    StartWithKind(KindOfOlderId(typeId));
}

CString CInstAllArrayQueue::GetName() { return LoadResString(kIdsQueueName); }

CString CInstAllArrayQueue::GetDescription() { return LoadResString(kIdsQueueDescription); }

void CInstAllArrayQueue::LoadData(CArchive& ar, short version)
{
    FreeArrays();
    if (version >= 168) {
        m_elementKind = ReadElementKind(ar);
        ResolveElementKind();
    }
    LoadList(ar, true, false);
}

// ---- stack -----------------------------------------------------------------------------------------

CInstAllArrayStack::CInstAllArrayStack(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstArrayListBase(kStackId, pParent, pPosition, true)
{
    StartWithKind(KindOfOlderId(typeId));
}

CString CInstAllArrayStack::GetName() { return LoadResString(kIdsStackName); }

CString CInstAllArrayStack::GetDescription() { return LoadResString(kIdsStackDescription); }

void CInstAllArrayStack::LoadData(CArchive& ar, short version)
{
    FreeArrays();
    if (version >= 168) {
        m_elementKind = ReadElementKind(ar);
        ResolveElementKind();
    }
    const bool bBlock = !(version < 110 && m_elementKind == kConnectorFloat);
    LoadList(ar, bBlock, version < 168);
}
