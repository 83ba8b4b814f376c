#include "components/logic/ArrayRotateSection.h"

#include <algorithm>
#include <iterator>

#include "core/Connector.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"

namespace {

constexpr WORD kRotateId = 629;
constexpr WORD kSectionId = 628;
constexpr UINT kIdsRotateName = 25453;
constexpr UINT kIdsRotateDescription = 25454;
constexpr UINT kIdsSectionName = 25197;
constexpr UINT kIdsSectionDescription = 25198;

constexpr SArrayConnector kAdaptive[] = {
    {true, 0, true},
    {false, 0, true},
};

constexpr int kInSource = 0;
constexpr int kInPlaces = 1;  // rotate
constexpr int kInRotate = 2;
constexpr int kInCount = 1;   // section
constexpr int kInStart = 2;
constexpr int kInCut = 3;
constexpr int kOutResult = 0;

// result[i] = source[(i - k) mod s].
template <class T> void Rotate(std::vector<T>& result, const std::vector<T>* pSource, int places)
{
    if (!pSource || pSource->empty())
        return;
    const long long s = static_cast<long long>(pSource->size());
    const long long k = ((static_cast<long long>(places) % s) + s) % s;
    result = *pSource;
    std::rotate(result.begin(), result.begin() + static_cast<std::ptrdiff_t>(s - k), result.end());
}

template <class T> void Section(std::vector<T>& result, const std::vector<T>* pSource, int count, int start)
{
    const long long b = std::max(start, 0);
    if (!pSource || b >= static_cast<long long>(pSource->size()) || count == 0)
        return;
    const long long size = static_cast<long long>(pSource->size());
    const long long from = count > 0 ? b : std::max(b + count, 0LL);
    const long long to = count > 0 ? std::min(b + count, size) : b;
    result.assign(pSource->begin() + static_cast<std::ptrdiff_t>(from), pSource->begin() + static_cast<std::ptrdiff_t>(to));
}

} // namespace

// ---- shared part -----------------------------------------------------------------------------------

CInstArrayTransformBase::CInstArrayTransformBase(WORD builtAsId, CInstCustom* pParent, const float* pPosition,
                                                 EOperation operation)
    : CInstArrayBase(builtAsId, pParent, pPosition, kAdaptive), m_operation(operation)
{
}

CInstArrayTransformBase::~CInstArrayTransformBase() = default;

void CInstArrayTransformBase::FreeArrays() { m_pResult.reset(); }

bool CInstArrayTransformBase::IsInputLinked(int) { return false; }

void CInstArrayTransformBase::BeforeRequest(DWORD id)
{
    if (!m_bComputeOnRequest)
        return;
    m_bComputeOnRequest = 0;
    L2R_TriggerId(id, kInRotate);
}

template <class T> std::vector<T>* CInstArrayTransformBase::OutputArray(DWORD id, int index)
{
    BeforeRequest(id);
    return index == kOutResult && m_pResult ? m_pResult->Get<T>() : nullptr;
}

std::vector<Gdiplus::PointF>* CInstArrayTransformBase::R2L_GetPointArray(DWORD id, int index) { return OutputArray<Gdiplus::PointF>(id, index); }
std::vector<int>* CInstArrayTransformBase::R2L_GetIntArray(DWORD id, int index) { return OutputArray<int>(id, index); }
std::vector<float>* CInstArrayTransformBase::R2L_GetFloatArray(DWORD id, int index) { return OutputArray<float>(id, index); }
std::vector<CString>* CInstArrayTransformBase::R2L_GetStringArray(DWORD id, int index) { return OutputArray<CString>(id, index); }

CString CInstArrayTransformBase::R2L_GetString(DWORD id, int index)
{
    BeforeRequest(id);
    return index == kOutResult ? ArrayToText(m_pResult.get()) : CString();
}

template <class T> void CInstArrayTransformBase::Run(DWORD id)
{
    const std::vector<T>* pSource = ReadArray<T>(GetInput(kInSource), id);
    // Computed aside: the source may be the result itself.
    std::vector<T> result;
    if (m_operation == EOperation::kRotate) {
        Rotate(result, pSource, ReadElement<int>(GetInput(kInPlaces), id));
    } else {
        const int count = ReadElement<int>(GetInput(kInCount), id);
        const int start = ReadElement<int>(GetInput(kInStart), id);
        Section(result, pSource, count, start);
    }
    if (!m_pResult)
        m_pResult = std::make_unique<CElementArray>(m_elementKind);
    *m_pResult->Get<T>() = std::move(result);
}

void CInstArrayTransformBase::L2R_TriggerId(DWORD id, int index)
{
    const int trigger = m_operation == EOperation::kRotate ? kInRotate : kInCut;
    if (index != trigger)
        return;
    switch (m_elementKind) {
    case kConnectorString: Run<CString>(id); break;
    case kConnectorFloat: Run<float>(id); break;
    case kConnectorInt: Run<int>(id); break;
    case kConnectorPoint: Run<Gdiplus::PointF>(id); break;
    default: return;
    }
    if (CConnectorOut* p = GetOutput(kOutResult))
        p->Trigger(id);
}

void CInstArrayTransformBase::SaveData(CArchive& ar)
{
    ar << m_elementKind;
    SaveArrayBlock(ar, m_elementKind, m_pResult.get());
}

void CInstArrayTransformBase::LoadResult(CArchive& ar) { m_pResult = LoadArrayBlock(ar, m_elementKind); }

// ---- rotate ----------------------------------------------------------------------------------------

CInstAllArrayRotate::CInstAllArrayRotate(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstArrayTransformBase(kRotateId, pParent, pPosition, EOperation::kRotate)
{
    if (typeId == 454)
        StartWithKind(kConnectorFloat);
}

CString CInstAllArrayRotate::GetName() { return LoadResString(kIdsRotateName); }

CString CInstAllArrayRotate::GetDescription() { return LoadResString(kIdsRotateDescription); }

void CInstAllArrayRotate::LoadData(CArchive& ar, short version)
{
    FreeArrays();
    if (version < 168) {
        m_bComputeOnRequest = 1;
        return;
    }
    m_elementKind = ReadElementKind(ar);
    ResolveElementKind();
    LoadResult(ar);
}

// ---- section ---------------------------------------------------------------------------------------

CInstAllArraySection::CInstAllArraySection(WORD, CInstCustom* pParent, const float* pPosition)
    : CInstArrayTransformBase(kSectionId, pParent, pPosition, EOperation::kSection)
{
}

CString CInstAllArraySection::GetName() { return LoadResString(kIdsSectionName); }

CString CInstAllArraySection::GetDescription() { return LoadResString(kIdsSectionDescription); }

void CInstAllArraySection::LoadData(CArchive& ar, short)
{
    FreeArrays();
    int stored = 0;
    ar >> stored;
    m_elementKind = ToElementKind(RemapLegacyConnectorType(stored));
    ResolveElementKind();
    LoadResult(ar);
}
