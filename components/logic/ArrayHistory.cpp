#include "components/logic/ArrayHistory.h"

#include <algorithm>
#include <iterator>

#include "core/Connector.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"

namespace {

constexpr WORD kHistoryId = 619;
constexpr UINT kIdsName = 21785;
constexpr UINT kIdsDescription = 21786;

constexpr SArrayConnector kAdaptive[] = {
    {true, 1, false},
    {false, 0, true},
};

enum : int { kInLength = 0, kInValue = 1, kInRecord = 2, kInOldestFirst = 3 };
enum : int { kOutHistory = 0 };

} // namespace

CInstAllArrayHistory::CInstAllArrayHistory(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstArrayBase(kHistoryId, pParent, pPosition, kAdaptive)
{
    switch (typeId) {
    case 449: SetInputType(kInValue, kConnectorFloat); break;
    case 611: SetInputType(kInValue, kConnectorInt); break;
    case 612: SetInputType(kInValue, kConnectorString); break;
    default: break;
    }
}

CInstAllArrayHistory::~CInstAllArrayHistory() = default;

void CInstAllArrayHistory::FreeArrays()
{
    m_pHistory.reset();
    m_pReversed.reset();
}

CString CInstAllArrayHistory::GetName() { return LoadResString(kIdsName); }

CString CInstAllArrayHistory::GetDescription() { return LoadResString(kIdsDescription); }

bool CInstAllArrayHistory::IsInputLinked(int index)
{
    const CConnectorIn* pIn = GetInput(index);
    return (index == kInLength || index == kInOldestFirst) && pIn && pIn->GetLinkCount() > 0;
}

CElementArray* CInstAllArrayHistory::Offered(DWORD id)
{
    if (!m_pHistory)
        return nullptr;
    CConnectorIn* pOrder = GetInput(kInOldestFirst);
    if (!pOrder || !pOrder->GetBoolean(id))
        return m_pHistory.get();
    if (!m_pReversed) {
        m_pReversed = std::make_unique<CElementArray>(*m_pHistory);
        m_pReversed->Visit([](auto& v) { std::reverse(v.begin(), v.end()); });
    }
    return m_pReversed.get();
}

template <class T> std::vector<T>* CInstAllArrayHistory::OutputArray(DWORD id, int index)
{
    if (index != kOutHistory || !m_pHistory || !m_pHistory->Get<T>())
        return nullptr;
    return Offered(id)->Get<T>();
}

std::vector<Gdiplus::PointF>* CInstAllArrayHistory::R2L_GetPointArray(DWORD id, int index) { return OutputArray<Gdiplus::PointF>(id, index); }
std::vector<int>* CInstAllArrayHistory::R2L_GetIntArray(DWORD id, int index) { return OutputArray<int>(id, index); }
std::vector<float>* CInstAllArrayHistory::R2L_GetFloatArray(DWORD id, int index) { return OutputArray<float>(id, index); }
std::vector<CString>* CInstAllArrayHistory::R2L_GetStringArray(DWORD id, int index) { return OutputArray<CString>(id, index); }

CString CInstAllArrayHistory::R2L_GetString(DWORD id, int)
{
    return m_pHistory ? ArrayToText(Offered(id)) : CString();
}

void CInstAllArrayHistory::L2R_TriggerId(DWORD id, int index)
{
    switch (m_elementKind) {
    case kConnectorString: Act<CString>(id, index); break;
    case kConnectorFloat: Act<float>(id, index); break;
    case kConnectorInt: Act<int>(id, index); break;
    case kConnectorPoint: Act<Gdiplus::PointF>(id, index); break;
    default: break;
    }
}

template <class T> void CInstAllArrayHistory::Act(DWORD id, int index)
{
    const T value = ReadElement<T>(GetInput(kInValue), id);
    const int length = std::clamp(ReadElement<int>(GetInput(kInLength), id), 0, kMaxArrayElements);
    if (!m_pHistory) {
        m_pHistory = std::make_unique<CElementArray>(m_elementKind);
        m_pHistory->Resize(length);
    }
    std::vector<T>& v = *m_pHistory->Get<T>();
    auto fire = [&]() {
        if (CConnectorOut* p = GetOutput(kOutHistory))
            p->Trigger(id);
    };
    switch (index) {
    case kInLength: {
        const bool bChanged = static_cast<int>(v.size()) != length;
        v.resize(static_cast<size_t>(length));
        if (bChanged)
            fire();
        m_pReversed.reset();
        break;
    }
    case kInRecord:
        v.insert(v.begin(), value);
        v.pop_back();
        m_pReversed.reset();
        fire();
        break;
    case kInOldestFirst:
        fire();
        break;
    default:
        break;
    }
}

void CInstAllArrayHistory::SaveData(CArchive& ar)
{
    ar << m_elementKind;
    SaveArrayBlock(ar, m_elementKind, m_pHistory.get());
}

void CInstAllArrayHistory::LoadData(CArchive& ar, short version)
{
    FreeArrays();
    if (version >= 168) {
        m_elementKind = ReadElementKind(ar);
        ResolveElementKind();
    }
    m_pHistory = LoadArrayBlock(ar, m_elementKind);
}
