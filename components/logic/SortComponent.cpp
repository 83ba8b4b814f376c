#include "components/logic/SortComponent.h"

#include <algorithm>
#include <cmath>

#include "components/logic/ArrayElements.h"
#include "components/maths/TextSearch.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "engine/EngineMutex.h"
#include "platform/win32/Resources.h"

namespace {

constexpr WORD kSortId = 1169;

constexpr int T = kConnectorTemplate;
constexpr int FA = kConnectorFloatArray;
constexpr int IA = kConnectorIntArray;
constexpr int SA = kConnectorStringArray;

// Plain less-than leaves NaN unordered, which breaks the sort's contract; NaNs go last instead.
bool FloatBefore(float a, float b)
{
    if (std::isnan(a))
        return false;
    return std::isnan(b) || a < b;
}

} // namespace

CInstAllSort::CInstAllSort(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllBase(kSortId, pParent, pPosition)
{
    if (typeId == 147 || typeId == 277) {
        FixInputType(0, typeId == 147 ? FA : SA);
        m_bTypesSaved = 0;
    }
}

CString CInstAllSort::GetName() { return LoadResString(20150); }

CString CInstAllSort::GetDescription() { return LoadResString(20151); }

void CInstAllSort::LoadData(CArchive& ar, short version) { LoadDataIfTyped(ar, version); }

bool CInstAllSort::CanInputTakeType(int inputIndex)
{
    (void)inputIndex;
    return true;
}

void CInstAllSort::L2R_TriggerId(DWORD id, int index) { ForwardTrigger(this, id, index); }

const CTypeCombinationList& CInstAllSort::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = {{T, T}, {FA, FA}, {IA, IA}, {SA, SA}};
    return s_list;
}

template <class T, class Less>
std::vector<T>* CInstAllSort::Sorted(DWORD id, int index, int arrayType, int kind, Less less)
{
    CConnectorOut* pOut = GetOutput(0);
    if (index < 0 || index >= GetOutputCount() || !pOut || pOut->GetType() != arrayType)
        return nullptr;
    // The cache test needs no lock: only this component's requests touch the result.
    if (m_result.IsCached(id, kind))
        return m_result.Get<std::vector<T>>(kind);
    // Re-entrant: reading the input may compute another component's array on this thread.
    CEngineLock lock(g_engineMutex);
    std::vector<T>& result = m_result.Prepare<std::vector<T>>(id, kind);
    if (const std::vector<T>* pIn = ReadArray<T>(GetInput(0), id)) {
        result.assign(pIn->begin(), pIn->end());
        std::sort(result.begin(), result.end(), less);
    }
    return &result;
}

std::vector<float>* CInstAllSort::R2L_GetFloatArray(DWORD id, int index)
{
    return Sorted<float>(id, index, FA, CAllResultCache::kFloatArray, FloatBefore);
}

std::vector<int>* CInstAllSort::R2L_GetIntArray(DWORD id, int index)
{
    return Sorted<int>(id, index, IA, CAllResultCache::kIntArray, [](int a, int b) { return a < b; });
}

std::vector<CString>* CInstAllSort::R2L_GetStringArray(DWORD id, int index)
{
    return Sorted<CString>(id, index, SA, CAllResultCache::kStringArray,
                           [](const CString& a, const CString& b) { return CompareMultibyteText(a, b) < 0; });
}
