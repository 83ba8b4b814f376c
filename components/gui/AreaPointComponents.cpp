#include "components/gui/AreaPointComponents.h"

#include <algorithm>

#include "components/gui/ColorFunctions.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "engine/RedrawQueue.h"
#include "platform/win32/Resources.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

void FireOutputs(CInst* pInst, DWORD id, int count)
{
    for (int i = 0; i < count; ++i) {
        if (CConnectorOut* pOut = pInst->GetOutput(i))
            pOut->Trigger(id);
    }
}

namespace {

float PullFloat(CInst* pInst, int input, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(input);
    return pIn ? pIn->GetFloat(id) : 0.0f;
}

PointF PullPoint(CInst* pInst, int input, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(input);
    return pIn ? pIn->GetPoint(id) : PointF();
}

RectF* PullArea(CInst* pInst, int input, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(input);
    return pIn ? pIn->GetArea(id) : nullptr;
}

bool IsLinked(CInst* pInst, int input)
{
    CConnectorIn* pIn = pInst->GetInput(input);
    return pIn && pIn->GetLinkCount() > 0;
}

} // namespace

// Constructor, destructor and texts of the classes on CInst.
#define QN_AREA_POINT_INST(cls, nameId, descId)                                                               \
    cls::cls(WORD typeId, CInstCustom* pParent, const float* pPosition) : CInst(typeId, pParent, pPosition) {} \
    cls::~cls() = default;                                                                                     \
    CString cls::GetName() { return LoadResString(nameId); }                                                   \
    CString cls::GetDescription() { return LoadResString(descId); }

QN_AREA_POINT_INST(CInstAreaFromFloat, 21662, 21663)
QN_AREA_POINT_INST(CInstAreaToFloat, 20059, 20060)
QN_AREA_POINT_INST(CInstAreaToPoints, 20219, 20220)
QN_AREA_POINT_INST(CInstAreaFromPoints, 20227, 20228)
QN_AREA_POINT_INST(CInstAreaCenterPoint, 20235, 20236)
QN_AREA_POINT_INST(CInstAreaAroundPoint, 20419, 20420)
QN_AREA_POINT_INST(CInstPointFromFloat, 22157, 22158)
QN_AREA_POINT_INST(CInstPointToFloat, 22165, 22166)
QN_AREA_POINT_INST(CInstPointInArea, 20237, 20238)
QN_AREA_POINT_INST(CInstPointInPolygon, 20302, 20303)

#undef QN_AREA_POINT_INST

RectF* CInstAreaFromFloat::R2L_GetArea(DWORD id, int index)
{
    (void)index;
    const float x = PullFloat(this, 0, id);
    const float y = PullFloat(this, 1, id);
    const float width = PullFloat(this, 2, id);
    const float height = PullFloat(this, 3, id);
    m_area = RectF(x, y, width, height);
    return &m_area;
}

void CInstAreaFromFloat::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    FireOutputs(this, id, 1);
}

float CInstAreaToFloat::R2L_GetFloat(DWORD id, int index)
{
    const RectF* pArea = PullArea(this, 0, id);
    if (!pArea)
        return 0.0f;
    switch (index) {
    case 0: return pArea->X;
    case 1: return pArea->Y;
    case 2: return pArea->Width;
    case 3: return pArea->Height;
    default: return 0.0f;
    }
}

void CInstAreaToFloat::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    FireOutputs(this, id, 4);
}

PointF CInstAreaToPoints::R2L_GetPoint(DWORD id, int index)
{
    const RectF* pArea = PullArea(this, 0, id);
    if (!pArea)
        return PointF();
    const RectF r = NormalizeRectF(*pArea);
    switch (index) {
    case 0: return PointF(r.X, r.Y);
    case 1: return PointF(r.X + r.Width, r.Y + r.Height);
    default: return PointF();
    }
}

void CInstAreaToPoints::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    FireOutputs(this, id, 2);
}

RectF* CInstAreaFromPoints::R2L_GetArea(DWORD id, int index)
{
    (void)index;
    const PointF b = PullPoint(this, 1, id);
    const PointF a = PullPoint(this, 0, id);
    m_area = NormalizeRectF(RectF(a.X, a.Y, b.X - a.X, b.Y - a.Y));
    return &m_area;
}

void CInstAreaFromPoints::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    FireOutputs(this, id, 1);
}

PointF CInstAreaCenterPoint::R2L_GetPoint(DWORD id, int index)
{
    (void)index;
    const RectF* pArea = PullArea(this, 0, id);
    if (!pArea)
        return PointF();
    return PointF(pArea->X + pArea->Width * 0.5f, pArea->Y + pArea->Height * 0.5f);
}

void CInstAreaCenterPoint::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    FireOutputs(this, id, 1);
}

RectF* CInstAreaAroundPoint::R2L_GetArea(DWORD id, int index)
{
    (void)index;
    const PointF c = PullPoint(this, 0, id);
    const float height = PullFloat(this, IsLinked(this, 2) ? 2 : 1, id);
    const float width = PullFloat(this, IsLinked(this, 1) ? 1 : 2, id);
    m_area = RectF(c.X - width * 0.5f, c.Y - height * 0.5f, width, height);
    return &m_area;
}

void CInstAreaAroundPoint::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    FireOutputs(this, id, 1);
}

CInstAreaUnion::CInstAreaUnion(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllBase(typeId, pParent, pPosition)
{
}

CInstAreaUnion::~CInstAreaUnion() = default;

CString CInstAreaUnion::GetName() { return LoadResString(21171); }

CString CInstAreaUnion::GetDescription() { return LoadResString(21170); }

void CInstAreaUnion::LoadData(CArchive& ar, short version)
{
    if (version > 168)
        CInstAllBase::LoadData(ar, version);
    else
        ResolveConnectorTypes(false, -1);
}

bool CInstAreaUnion::CanOutputTakeType(int outputIndex)
{
    (void)outputIndex;
    return true;
}

bool CInstAreaUnion::InputRect(int input, DWORD id, RectF& rect)
{
    CConnectorIn* pIn = GetInput(input);
    if (!pIn)
        return false;
    switch (pIn->GetType()) {
    case kConnectorArea:
        if (const RectF* pArea = pIn->GetArea(id)) {
            rect = *pArea;
            return true;
        }
        return false;
    case kConnectorPointArray: {
        const std::vector<PointF>* pPoints = pIn->GetPointArray(id);
        if (!pPoints || pPoints->empty())
            return false;
        rect = BoundsOfPoints(*pPoints);
        return true;
    }
    case kConnectorPoint: {
        if (pIn->GetLinkCount() == 0)
            return false;
        const PointF p = pIn->GetPoint(id);
        rect = RectF(p.X, p.Y, 0, 0);
        return true;
    }
    default:
        return false;
    }
}

RectF* CInstAreaUnion::R2L_GetArea(DWORD id, int index)
{
    (void)index;
    RectF a, b;
    const bool bA = InputRect(0, id, a);
    const bool bB = InputRect(1, id, b);
    if (bA && bB)
        UnionAreas(m_area, a, b);
    else if (bA || bB)
        m_area = bA ? a : b;
    else
        return nullptr;
    return &m_area;
}

void CInstAreaUnion::L2R_TriggerId(DWORD id, int index) { ForwardTrigger(this, id, index); }

const CTypeCombinationList& CInstAreaUnion::GetTypeCombinations()
{
    constexpr int T = kConnectorTemplate;
    constexpr int A = kConnectorArea;
    constexpr int P = kConnectorPoint;
    constexpr int PA = kConnectorPointArray;
    static const CTypeCombinationList s_list = {{T, T, A},  {A, A, A},  {A, P, A},  {A, PA, A}, {P, A, A},
                                                {P, P, A},  {P, PA, A}, {PA, A, A}, {PA, P, A}, {PA, PA, A}};
    return s_list;
}

PointF CInstPointFromFloat::R2L_GetPoint(DWORD id, int index)
{
    (void)index;
    const float y = PullFloat(this, 1, id);
    const float x = PullFloat(this, 0, id);
    return PointF(x, y);
}

void CInstPointFromFloat::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    FireOutputs(this, id, 1);
}

float CInstPointToFloat::R2L_GetFloat(DWORD id, int index)
{
    const PointF p = PullPoint(this, 0, id);
    return index == 0 ? p.X : index == 1 ? p.Y : 0.0f;
}

void CInstPointToFloat::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    FireOutputs(this, id, 2);
}

CInstPointArrayFromFloatArray::CInstPointArrayFromFloatArray(WORD typeId, CInstCustom* pParent,
                                                             const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToSoundList();
}

CInstPointArrayFromFloatArray::~CInstPointArrayFromFloatArray() = default;

CString CInstPointArrayFromFloatArray::GetName() { return LoadResString(22141); }

CString CInstPointArrayFromFloatArray::GetDescription() { return LoadResString(22142); }

void CInstPointArrayFromFloatArray::Init() { Recompute(NewTriggerId()); }

void CInstPointArrayFromFloatArray::Recompute(DWORD id)
{
    m_points.clear();
    CConnectorIn* pX = GetInput(0);
    CConnectorIn* pY = GetInput(1);
    const std::vector<float>* pXs = pX ? pX->GetFloatArray(id) : nullptr;
    const std::vector<float>* pYs = pY ? pY->GetFloatArray(id) : nullptr;
    if (!pXs || !pYs)
        return;
    const size_t n = std::min(pXs->size(), pYs->size());
    m_points.reserve(n);
    for (size_t i = 0; i < n; ++i)
        m_points.emplace_back((*pXs)[i], (*pYs)[i]);
}

std::vector<PointF>* CInstPointArrayFromFloatArray::R2L_GetPointArray(DWORD id, int index)
{
    (void)id;
    (void)index;
    return &m_points;
}

void CInstPointArrayFromFloatArray::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    Recompute(id);
    FireOutputs(this, id, 1);
}

CInstPointArrayToFloatArray::CInstPointArrayToFloatArray(WORD typeId, CInstCustom* pParent,
                                                         const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToSoundList();
}

CInstPointArrayToFloatArray::~CInstPointArrayToFloatArray() = default;

CString CInstPointArrayToFloatArray::GetName() { return LoadResString(22149); }

CString CInstPointArrayToFloatArray::GetDescription() { return LoadResString(22150); }

void CInstPointArrayToFloatArray::Init() { Recompute(NewTriggerId()); }

void CInstPointArrayToFloatArray::Recompute(DWORD id)
{
    m_x.clear();
    m_y.clear();
    CConnectorIn* pIn = GetInput(0);
    const std::vector<PointF>* pPoints = pIn ? pIn->GetPointArray(id) : nullptr;
    if (!pPoints)
        return;
    m_x.reserve(pPoints->size());
    m_y.reserve(pPoints->size());
    for (const PointF& p : *pPoints) {
        m_x.push_back(p.X);
        m_y.push_back(p.Y);
    }
}

std::vector<float>* CInstPointArrayToFloatArray::R2L_GetFloatArray(DWORD id, int index)
{
    (void)id;
    return index == 0 ? &m_x : index == 1 ? &m_y : nullptr;
}

void CInstPointArrayToFloatArray::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    Recompute(id);
    FireOutputs(this, id, 2);
}

bool CInstPointInArea::R2L_GetBoolean(DWORD id, int index)
{
    (void)index;
    const RectF* pArea = PullArea(this, 0, id);
    if (!pArea)
        return false;
    const RectF r = NormalizeRectF(*pArea);
    const PointF p = PullPoint(this, 1, id);
    // Written as inclusive comparisons so that a NaN anywhere answers false.
    return r.X <= p.X && p.X <= r.X + r.Width && r.Y <= p.Y && p.Y <= r.Y + r.Height;
}

void CInstPointInArea::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    FireOutputs(this, id, 1);
}

bool CInstPointInPolygon::R2L_GetBoolean(DWORD id, int index)
{
    (void)index;
    CConnectorIn* pIn = GetInput(0);
    const std::vector<PointF>* pPolygon = pIn ? pIn->GetPointArray(id) : nullptr;
    if (!pPolygon)
        return false;
    return IsPointInPolygon(PullPoint(this, 1, id), *pPolygon);
}

void CInstPointInPolygon::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    FireOutputs(this, id, 1);
}
