#include "components/logic/ArrayGet.h"

#include <iterator>

#include "core/Connector.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"

namespace {

constexpr WORD kGetId = 392;
constexpr UINT kIdsName = 22182;
constexpr UINT kIdsDescription = 22183;

constexpr SArrayConnector kAdaptive[] = {
    {true, 0, true},
    {false, 0, false},
};

enum : int { kInArray = 0, kInIndex = 1, kInPick = 2 };
enum : int { kOutElement = 0, kOutPicked = 1 };

} // namespace

CInstAllArrayGet::CInstAllArrayGet(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstArrayBase(kGetId, pParent, pPosition, kAdaptive)
{
    switch (typeId) {
    case 273: StartWithKind(kConnectorString); break;
    case 337: StartWithKind(kConnectorInt); break;
    case 348: StartWithKind(kConnectorFloat); break;
    default: break;
    }
}

CInstAllArrayGet::~CInstAllArrayGet() = default;

void CInstAllArrayGet::FreeArrays() { m_pHeld.reset(); }

CString CInstAllArrayGet::GetName() { return LoadResString(kIdsName); }

CString CInstAllArrayGet::GetDescription() { return LoadResString(kIdsDescription); }

template <class T> T CInstAllArrayGet::Held() const
{
    const T* p = m_pHeld ? std::get_if<T>(m_pHeld.get()) : nullptr;
    return p ? *p : T{};
}

int CInstAllArrayGet::R2L_GetInt(DWORD, int) { return Held<int>(); }
float CInstAllArrayGet::R2L_GetFloat(DWORD, int) { return Held<float>(); }
CString CInstAllArrayGet::R2L_GetString(DWORD, int) { return Held<CString>(); }
Gdiplus::PointF CInstAllArrayGet::R2L_GetPoint(DWORD, int) { return Held<Gdiplus::PointF>(); }

template <class T> void CInstAllArrayGet::PickOf(DWORD id)
{
    const std::vector<T>* pArray = ReadArray<T>(GetInput(kInArray), id);
    m_pHeld = std::make_unique<CElementValue>(std::in_place_type<T>);
    if (!pArray)
        return;
    const int i = ReadElement<int>(GetInput(kInIndex), id);
    if (i >= 0 && i < static_cast<int>(pArray->size()))
        *m_pHeld = (*pArray)[static_cast<size_t>(i)];
}

void CInstAllArrayGet::Pick(DWORD id)
{
    switch (m_elementKind) {
    case kConnectorString: PickOf<CString>(id); break;
    case kConnectorFloat: PickOf<float>(id); break;
    case kConnectorInt: PickOf<int>(id); break;
    case kConnectorPoint: PickOf<Gdiplus::PointF>(id); break;
    default: break;
    }
}

void CInstAllArrayGet::L2R_TriggerId(DWORD id, int index)
{
    if (index != kInPick)
        return;
    Pick(id);
    // The picked value starts a pass of its own.
    const DWORD own = NewTriggerId();
    if (CConnectorOut* p = GetOutput(kOutElement))
        p->Trigger(own);
    if (CConnectorOut* p = GetOutput(kOutPicked))
        p->Trigger(own);
}

void CInstAllArrayGet::Init()
{
    if (m_bEvaluateAtStart)
        Pick(NewTriggerId());
}

void CInstAllArrayGet::SaveData(CArchive& ar)
{
    ar << m_elementKind;
    SaveElementValue(ar, m_elementKind, m_pHeld.get());
}

void CInstAllArrayGet::LoadData(CArchive& ar, short version)
{
    FreeArrays();
    if (version >= 168) {
        m_elementKind = ReadElementKind(ar);
        ResolveElementKind();
    }
    if (version < 94) {
        m_bEvaluateAtStart = 1;
        AddToSoundList();
        return;
    }
    m_pHeld = LoadElementValue(ar, m_elementKind);
}
