#include "components/logic/ArrayGeneric.h"

#include <iterator>

#include "core/Connector.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"

namespace {

constexpr WORD kArrayId = 391;
constexpr UINT kIdsName = 20269;
constexpr UINT kIdsDescription = 20270;

constexpr SArrayConnector kAdaptive[] = {
    {true, 0, false},
    {true, 4, true},
    {false, 0, true},
};

enum : int { kInValue = 0, kInIndex = 1, kInSet = 2, kInClear = 3, kInArray = 4, kInInsert = 5, kInRemove = 6 };
enum : int { kOutArray = 0, kOutChanged = 1, kOutSize = 2 };

} // namespace

CInstAllArray::CInstAllArray(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstArrayBase(kArrayId, pParent, pPosition, kAdaptive)
{
    switch (typeId) {
    case 336: StartWithKind(kConnectorInt); break;
    case 338: StartWithKind(kConnectorString); break;
    case 350: StartWithKind(kConnectorFloat); break;
    default: break;
    }
}

CInstAllArray::~CInstAllArray() = default;

void CInstAllArray::FreeArrays() { m_pArray.reset(); }

CString CInstAllArray::GetName() { return LoadResString(kIdsName); }

CString CInstAllArray::GetDescription() { return LoadResString(kIdsDescription); }

bool CInstAllArray::IsInputLinked(int index)
{
    const CConnectorIn* pIn = GetInput(index);
    return index == kInArray && pIn && pIn->GetLinkCount() > 0;
}

template <class T> std::vector<T>* CInstAllArray::OutputArray(int index)
{
    if (index != kOutArray || !m_pArray)
        return nullptr;
    return m_pArray->Get<T>();
}

std::vector<Gdiplus::PointF>* CInstAllArray::R2L_GetPointArray(DWORD, int index) { return OutputArray<Gdiplus::PointF>(index); }
std::vector<int>* CInstAllArray::R2L_GetIntArray(DWORD, int index) { return OutputArray<int>(index); }
std::vector<float>* CInstAllArray::R2L_GetFloatArray(DWORD, int index) { return OutputArray<float>(index); }
std::vector<CString>* CInstAllArray::R2L_GetStringArray(DWORD, int index) { return OutputArray<CString>(index); }

int CInstAllArray::R2L_GetInt(DWORD, int index)
{
    return index == kOutSize && m_pArray ? m_pArray->GetSize() : 0;
}

CString CInstAllArray::R2L_GetString(DWORD, int) { return ArrayToText(m_pArray.get()); }

void CInstAllArray::L2R_TriggerId(DWORD id, int index)
{
    switch (m_elementKind) {
    case kConnectorString: Act<CString>(id, index); break;
    case kConnectorFloat: Act<float>(id, index); break;
    case kConnectorInt: Act<int>(id, index); break;
    case kConnectorPoint: Act<Gdiplus::PointF>(id, index); break;
    default: break;
    }
}

template <class T> void CInstAllArray::Act(DWORD id, int index)
{
    const T value = ReadElement<T>(GetInput(kInValue), id);
    const std::vector<T>* pSource = ReadArray<T>(GetInput(kInArray), id);
    auto fire = [&](bool bChanged, bool bSize) {
        if (CConnectorOut* p = GetOutput(kOutArray))
            p->Trigger(id);
        if (CConnectorOut* p = GetOutput(kOutChanged); p && bChanged)
            p->Trigger(id);
        if (CConnectorOut* p = GetOutput(kOutSize); p && bSize)
            p->Trigger(id);
    };
    auto readIndex = [&]() { return ReadElement<int>(GetInput(kInIndex), id); };

    switch (index) {
    case kInSet:
    case kInInsert: {
        const int i = readIndex();
        if (i < 0 || i >= kMaxArrayElements)
            return;
        if (!m_pArray)
            m_pArray = std::make_unique<CElementArray>(m_elementKind);
        std::vector<T>& v = *m_pArray->Get<T>();
        const size_t before = v.size();
        const size_t at = static_cast<size_t>(i);
        if (index == kInInsert && at < v.size()) {
            v.insert(v.begin() + i, value);
        } else {
            if (at >= v.size())
                v.resize(at + 1);
            v[at] = value;
        }
        fire(true, v.size() != before);
        break;
    }
    case kInClear:
        m_pArray.reset();
        fire(false, true);
        break;
    case kInArray:
        m_pArray = CopyToArray(m_elementKind, pSource);
        fire(true, true);
        break;
    case kInRemove: {
        if (!m_pArray)
            return;
        const int i = readIndex();
        std::vector<T>& v = *m_pArray->Get<T>();
        if (i < 0 || i >= static_cast<int>(v.size()))
            return;
        v.erase(v.begin() + i);
        fire(true, true);
        break;
    }
    default:
        break;
    }
}

void CInstAllArray::SaveData(CArchive& ar)
{
    ar << m_elementKind;
    SaveArrayBlock(ar, m_elementKind, m_pArray.get());
}

void CInstAllArray::LoadData(CArchive& ar, short version)
{
    FreeArrays();
    if (version >= 168) {
        m_elementKind = ReadElementKind(ar);
        ResolveElementKind();
        m_pArray = LoadArrayBlock(ar, m_elementKind);
        return;
    }
    const bool bStored = m_elementKind == kConnectorFloat || (m_elementKind == kConnectorString && version >= 70) ||
                         (m_elementKind == kConnectorInt && version >= 89);
    if (bStored)
        m_pArray = LoadArrayBlock(ar, m_elementKind);
}
