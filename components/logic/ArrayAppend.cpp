#include "components/logic/ArrayAppend.h"

#include <iterator>

#include "components/logic/ArrayElements.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "engine/EngineMutex.h"
#include "platform/win32/Resources.h"

namespace {

constexpr WORD kAppendId = 1171;
constexpr UINT kIdsName = 22577;
constexpr UINT kIdsDescription = 22578;

constexpr int T = kConnectorTemplate;
constexpr int FA = kConnectorFloatArray;
constexpr int IA = kConnectorIntArray;
constexpr int SA = kConnectorStringArray;
constexpr int PA = kConnectorPointArray;

} // namespace

CInstAllArrayAppend::CInstAllArrayAppend(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllBase(kAppendId, pParent, pPosition)
{
    switch (typeId) {
    case 1010: FixInputType(0, FA); break;
    case 1011: FixInputType(0, SA); break;
    case 1012: FixInputType(0, IA); break;
    default: break;
    }
}

CString CInstAllArrayAppend::GetName() { return LoadResString(kIdsName); }

CString CInstAllArrayAppend::GetDescription() { return LoadResString(kIdsDescription); }

void CInstAllArrayAppend::LoadData(CArchive& ar, short version)
{
    if (version >= 152)
        CInstAllBase::LoadData(ar, version);
    else
        ResolveConnectorTypes(false, -1);
}

bool CInstAllArrayAppend::CanInputTakeType(int inputIndex)
{
    (void)inputIndex;
    return true;
}

void CInstAllArrayAppend::L2R_TriggerId(DWORD id, int index) { ForwardTrigger(this, id, index); }

const CTypeCombinationList& CInstAllArrayAppend::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = {{T, T, T}, {FA, FA, FA}, {IA, IA, IA}, {SA, SA, SA}, {PA, PA, PA}};
    return s_list;
}

template <class T> void CInstAllArrayAppend::JoinOf(DWORD id, std::vector<T>& result)
{
    const std::vector<T>* pFirst = ReadArray<T>(GetInput(0), id);
    const std::vector<T>* pSecond = ReadArray<T>(GetInput(1), id);
    // Joined aside: an output linked back to an input hands over the result being built.
    std::vector<T> joined;
    joined.reserve((pFirst ? pFirst->size() : 0) + (pSecond ? pSecond->size() : 0));
    if (pFirst)
        joined.insert(joined.end(), pFirst->begin(), pFirst->end());
    if (pSecond)
        joined.insert(joined.end(), pSecond->begin(), pSecond->end());
    result = std::move(joined);
}

void CInstAllArrayAppend::Join(DWORD id)
{
    // The upstream requests run inside the lock, as does the rebuild.
    CEngineLock lock(g_engineMutex);
    CConnectorIn* pIn = GetInput(0);
    switch (pIn ? pIn->GetType() : T) {
    case FA: JoinOf(id, m_result.PrepareFloats(id)); break;
    case IA: JoinOf(id, m_result.PrepareInts(id)); break;
    case SA: JoinOf(id, m_result.PrepareStrings(id)); break;
    case PA: JoinOf(id, m_result.PreparePoints(id)); break;
    default: m_result.Free(); break;
    }
}

bool CInstAllArrayAppend::Prepare(DWORD id, int index, int arrayType, int cacheKind)
{
    CConnectorOut* pOut = GetOutput(index);
    if (!pOut || pOut->GetType() != arrayType)
        return false;
    // The cache test needs no lock: only this component's requests touch the result.
    if (!m_result.IsCached(id, cacheKind))
        Join(id);
    return true;
}

std::vector<float>* CInstAllArrayAppend::R2L_GetFloatArray(DWORD id, int index)
{
    return Prepare(id, index, FA, CAllResultCache::kFloatArray) ? m_result.Floats() : nullptr;
}

std::vector<int>* CInstAllArrayAppend::R2L_GetIntArray(DWORD id, int index)
{
    return Prepare(id, index, IA, CAllResultCache::kIntArray) ? m_result.Ints() : nullptr;
}

std::vector<CString>* CInstAllArrayAppend::R2L_GetStringArray(DWORD id, int index)
{
    return Prepare(id, index, SA, CAllResultCache::kStringArray) ? m_result.Strings() : nullptr;
}

std::vector<Gdiplus::PointF>* CInstAllArrayAppend::R2L_GetPointArray(DWORD id, int index)
{
    return Prepare(id, index, PA, CAllResultCache::kPointArray) ? m_result.Points() : nullptr;
}
