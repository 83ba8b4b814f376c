#include "components/logic/ArrayFixedSize.h"

#include <algorithm>
#include <iterator>

#include "core/Connector.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"

namespace {

constexpr WORD kFixedSizeId = 617;
constexpr UINT kIdsName = 20407;
constexpr UINT kIdsDescription = 20408;

constexpr SArrayConnector kAdaptive[] = {
    {true, 0, true},
    {true, 2, false},
    {false, 0, true},
};

enum : int { kInSource = 0, kInSize = 1, kInFill = 2, kInBuild = 3 };
enum : int { kOutResult = 0 };

} // namespace

CInstAllArrayFixedSize::CInstAllArrayFixedSize(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstArrayBase(kFixedSizeId, pParent, pPosition, kAdaptive)
{
    switch (typeId) {
    case 614: StartWithKind(kConnectorFloat); break;
    case 615: StartWithKind(kConnectorInt); break;
    case 616: StartWithKind(kConnectorString); break;
    default: break;
    }
}

CInstAllArrayFixedSize::~CInstAllArrayFixedSize() = default;

void CInstAllArrayFixedSize::FreeArrays() { m_pResult.reset(); }

bool CInstAllArrayFixedSize::IsInputLinked(int) { return false; }

CString CInstAllArrayFixedSize::GetName() { return LoadResString(kIdsName); }

CString CInstAllArrayFixedSize::GetDescription() { return LoadResString(kIdsDescription); }

template <class T> std::vector<T>* CInstAllArrayFixedSize::OutputArray(int index)
{
    return index == kOutResult && m_pResult ? m_pResult->Get<T>() : nullptr;
}

std::vector<Gdiplus::PointF>* CInstAllArrayFixedSize::R2L_GetPointArray(DWORD, int index) { return OutputArray<Gdiplus::PointF>(index); }
std::vector<int>* CInstAllArrayFixedSize::R2L_GetIntArray(DWORD, int index) { return OutputArray<int>(index); }
std::vector<float>* CInstAllArrayFixedSize::R2L_GetFloatArray(DWORD, int index) { return OutputArray<float>(index); }
std::vector<CString>* CInstAllArrayFixedSize::R2L_GetStringArray(DWORD, int index) { return OutputArray<CString>(index); }

CString CInstAllArrayFixedSize::R2L_GetString(DWORD, int) { return ArrayToText(m_pResult.get()); }

template <class T> void CInstAllArrayFixedSize::Build(DWORD id)
{
    const T fill = ReadElement<T>(GetInput(kInFill), id);
    const std::vector<T>* pSource = ReadArray<T>(GetInput(kInSource), id);
    // Built aside: the source may be the result itself.
    std::vector<T> result;
    const int size = std::min(ReadElement<int>(GetInput(kInSize), id), kMaxArrayElements);
    if (size >= 1) {
        result.assign(static_cast<size_t>(size), fill);
        if (pSource) {
            const size_t n = std::min(result.size(), pSource->size());
            std::copy(pSource->begin(), pSource->begin() + static_cast<std::ptrdiff_t>(n), result.begin());
        }
    }
    if (!m_pResult)
        m_pResult = std::make_unique<CElementArray>(m_elementKind);
    *m_pResult->Get<T>() = std::move(result);
}

void CInstAllArrayFixedSize::L2R_TriggerId(DWORD id, int index)
{
    if (index != kInBuild)
        return;
    switch (m_elementKind) {
    case kConnectorString: Build<CString>(id); break;
    case kConnectorFloat: Build<float>(id); break;
    case kConnectorInt: Build<int>(id); break;
    case kConnectorPoint: Build<Gdiplus::PointF>(id); break;
    default: break;
    }
    if (CConnectorOut* p = GetOutput(kOutResult))
        p->Trigger(id);
}

void CInstAllArrayFixedSize::SaveData(CArchive& ar)
{
    ar << m_elementKind;
    SaveArrayBlock(ar, m_elementKind, m_pResult.get());
}

void CInstAllArrayFixedSize::LoadData(CArchive& ar, short version)
{
    FreeArrays();
    if (version >= 168) {
        m_elementKind = ReadElementKind(ar);
        ResolveElementKind();
    }
    m_pResult = LoadArrayBlock(ar, m_elementKind);
}
