#include "components/logic/CompareComponents.h"

#include <iterator>
#include <vector>

#include "components/maths/TextSearch.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "platform/win32/Resources.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr int T = kConnectorTemplate;
constexpr int F = kConnectorFloat;
constexpr int I = kConnectorInt;
constexpr int S = kConnectorString;
constexpr int B = kConnectorBoolean;
constexpr int C = kConnectorColour;
constexpr int A = kConnectorArea;
constexpr int P = kConnectorPoint;
constexpr int FA = kConnectorFloatArray;
constexpr int IA = kConnectorIntArray;
constexpr int SA = kConnectorStringArray;
constexpr int PA = kConnectorPointArray;

constexpr ARGB kOpaqueBlack = 0xFF000000;

// Texts per relation, in ECompareRelation order: name, own description.
struct SRelationTexts {
    UINT name;
    UINT description;
};
constexpr SRelationTexts kCompareTexts[] = {{20097, 20087}, {20095, 20090}, {20093, 20088}, {20096, 20091}, {20094, 20089}};
constexpr SRelationTexts kTriggerTexts[] = {{20299, 20289}, {20297, 20292}, {20295, 20290}, {20298, 20293}, {20296, 20291}};
constexpr UINT kCompareSharedText = 20092;
constexpr UINT kTriggerSharedText = 20294;

// The relation applied to an ordering result (negative, 0, positive).
bool HoldsForOrder(ECompareRelation relation, int order)
{
    switch (relation) {
    case ECompareRelation::Equal:
        return order == 0;
    case ECompareRelation::Less:
        return order < 0;
    case ECompareRelation::LessEqual:
        return order <= 0;
    case ECompareRelation::Greater:
        return order > 0;
    case ECompareRelation::GreaterEqual:
        return order >= 0;
    }
    return false;
}

// Ordered comparisons: every relation is false when a NaN is involved.
template <class V> bool Holds(ECompareRelation relation, V a, V b)
{
    switch (relation) {
    case ECompareRelation::Equal:
        return a == b;
    case ECompareRelation::Less:
        return a < b;
    case ECompareRelation::LessEqual:
        return a <= b;
    case ECompareRelation::Greater:
        return a > b;
    case ECompareRelation::GreaterEqual:
        return a >= b;
    }
    return false;
}

// The pair test of the array rule; written as "fails when", so a NaN pair never fails an ordering.
template <class V> bool PairFails(ECompareRelation relation, const V& a, const V& b)
{
    switch (relation) {
    case ECompareRelation::Equal:
        return !(a == b);
    case ECompareRelation::Less:
        return a >= b;
    case ECompareRelation::LessEqual:
        return a > b;
    case ECompareRelation::Greater:
        return b >= a;
    case ECompareRelation::GreaterEqual:
        return b > a;
    }
    return true;
}

bool PairFails(ECompareRelation relation, const CString& a, const CString& b)
{
    const int order = CompareTextOrder(a, b);
    switch (relation) {
    case ECompareRelation::Equal:
        return order != 0;
    case ECompareRelation::Less:
        return order >= 0;
    case ECompareRelation::LessEqual:
        return order > 0;
    case ECompareRelation::Greater:
        return order <= 0;
    case ECompareRelation::GreaterEqual:
        return order < 0;
    }
    return true;
}

template <class V> bool ArrayHolds(ECompareRelation relation, const std::vector<V>* pA, const std::vector<V>* pB)
{
    if (!pA || !pB || pA->size() != pB->size())
        return false;
    for (size_t i = 0; i < pA->size(); ++i) {
        if (PairFails(relation, (*pA)[i], (*pB)[i]))
            return false;
    }
    return true;
}

bool PointsEqual(const PointF& a, const PointF& b) { return a.X == b.X && a.Y == b.Y; }

ECompareRelation RelationOfCompareId(WORD currentId)
{
    return static_cast<ECompareRelation>(currentId >= 1048 && currentId <= 1052 ? currentId - 1048 : 0);
}

ECompareRelation RelationOfTriggerId(WORD typeId)
{
    return static_cast<ECompareRelation>(typeId >= 622 && typeId <= 626 ? typeId - 622 : 0);
}

// Older ids: the current id and the type they fixed at input 0.
struct SLegacyId {
    WORD oldId;
    WORD currentId;
    int input0;
};
constexpr SLegacyId kLegacyIds[] = {
    {95, 1048, I},  {309, 1049, I}, {310, 1050, I}, {311, 1051, I}, {312, 1052, I}, {313, 1048, F},
    {314, 1048, S}, {208, 1049, F}, {315, 1050, F}, {316, 1051, F}, {317, 1052, F},
};

const SLegacyId* FindLegacyId(WORD typeId)
{
    for (const SLegacyId& entry : kLegacyIds) {
        if (entry.oldId == typeId)
            return &entry;
    }
    return nullptr;
}

// The eight ordering combinations, then the four that only compare for equality.
CTypeCombinationList BuildList(int outType, bool equal)
{
    CTypeCombinationList list = {{T, T, outType},   {F, F, outType},   {I, I, outType},   {S, S, outType},
                                 {B, B, outType},   {FA, FA, outType}, {IA, IA, outType}, {SA, SA, outType}};
    if (equal) {
        const CTypeCombinationList more = {{C, C, outType}, {A, A, outType}, {P, P, outType}, {PA, PA, outType}};
        list.insert(list.end(), more.begin(), more.end());
    }
    return list;
}

CString JoinedDescription(UINT own, UINT shared) { return LoadResString(own) + " " + LoadResString(shared); }

} // namespace

int CompareTextOrder(const CString& a, const CString& b, UINT codePage)
{
    const auto* pA = reinterpret_cast<const unsigned char*>(a.GetString());
    const auto* pB = reinterpret_cast<const unsigned char*>(b.GetString());
    const int lenA = a.GetLength();
    const int lenB = b.GetLength();
    int i = 0;
    int j = 0;
    while (i < lenA && j < lenB) {
        unsigned unitA = pA[i];
        unsigned unitB = pB[j];
        if (IsTextLeadByte(pA[i], codePage) && i + 1 < lenA)
            unitA = (unitA << 8) | pA[++i];
        if (IsTextLeadByte(pB[j], codePage) && j + 1 < lenB)
            unitB = (unitB << 8) | pB[++j];
        if (unitA != unitB)
            return unitA < unitB ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < lenA)
        return 1;
    if (j < lenB)
        return -1;
    return 0;
}

bool EvaluateComparison(CInst* p, ECompareRelation relation, DWORD id)
{
    if (p->GetInputCount() < 2)
        return false;
    CConnectorIn* pA = p->GetInput(0);
    CConnectorIn* pB = p->GetInput(1);
    const bool equal = relation == ECompareRelation::Equal;
    switch (pA->GetType()) {
    case kConnectorFloat: {
        const float b = pB->GetFloat(id);
        return Holds(relation, pA->GetFloat(id), b);
    }
    case kConnectorInt: {
        const int b = pB->GetInt(id);
        return Holds(relation, pA->GetInt(id), b);
    }
    case kConnectorBoolean: {
        const unsigned b = pB->GetBoolean(id) ? 1u : 0u;
        return Holds(relation, pA->GetBoolean(id) ? 1u : 0u, b);
    }
    case kConnectorString: {
        const CString b = pB->GetString(id);
        return HoldsForOrder(relation, CompareTextOrder(pA->GetString(id), b));
    }
    case kConnectorFloatArray: {
        std::vector<float>* pBValues = pB->GetFloatArray(id);
        return ArrayHolds(relation, pA->GetFloatArray(id), pBValues);
    }
    case kConnectorIntArray: {
        std::vector<int>* pBValues = pB->GetIntArray(id);
        return ArrayHolds(relation, pA->GetIntArray(id), pBValues);
    }
    case kConnectorStringArray: {
        std::vector<CString>* pBValues = pB->GetStringArray(id);
        return ArrayHolds(relation, pA->GetStringArray(id), pBValues);
    }
    case kConnectorColour: {
        if (!equal)
            return false;
        const ARGB* pColourB = pB->GetColor(id);
        const ARGB b = pColourB ? *pColourB : kOpaqueBlack;
        const ARGB* pColourA = pA->GetColor(id);
        return (pColourA ? *pColourA : kOpaqueBlack) == b;
    }
    case kConnectorArea: {
        if (!equal)
            return false;
        const RectF* pAreaB = pB->GetArea(id);
        const RectF b = pAreaB ? *pAreaB : RectF();
        const RectF* pAreaA = pA->GetArea(id);
        const RectF a = pAreaA ? *pAreaA : RectF();
        return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height;
    }
    case kConnectorPoint: {
        if (!equal)
            return false;
        const PointF b = pB->GetPoint(id);
        return PointsEqual(pA->GetPoint(id), b);
    }
    case kConnectorPointArray: {
        if (!equal)
            return false;
        std::vector<PointF>* pPointsB = pB->GetPointArray(id);
        std::vector<PointF>* pPointsA = pA->GetPointArray(id);
        if (!pPointsA || !pPointsB || pPointsA->size() != pPointsB->size())
            return false;
        for (size_t i = 0; i < pPointsA->size(); ++i) {
            if (!PointsEqual((*pPointsA)[i], (*pPointsB)[i]))
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

// ---- CInstAllCompare ------------------------------------------------------------------------------------

WORD CInstAllCompare::MapLegacyTypeId(WORD typeId)
{
    const SLegacyId* pLegacy = FindLegacyId(typeId);
    return pLegacy ? pLegacy->currentId : typeId;
}

CInstAllCompare::CInstAllCompare(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllBase(MapLegacyTypeId(typeId), pParent, pPosition),
      m_relation(RelationOfCompareId(MapLegacyTypeId(typeId))), m_createdTypeId(typeId)
{
    if (const SLegacyId* pLegacy = FindLegacyId(typeId))
        FixInputType(0, pLegacy->input0);
}

CString CInstAllCompare::GetName() { return LoadResString(kCompareTexts[static_cast<int>(m_relation)].name); }

CString CInstAllCompare::GetDescription()
{
    return JoinedDescription(kCompareTexts[static_cast<int>(m_relation)].description, kCompareSharedText);
}

void CInstAllCompare::LoadData(CArchive& ar, short version)
{
    CInstAllBase::LoadData(ar, version >= 148 && version <= 151 ? short(147) : version);
}

bool CInstAllCompare::CanInputTakeType(int inputIndex)
{
    (void)inputIndex;
    return true;
}

bool CInstAllCompare::R2L_GetBoolean(DWORD id, int index)
{
    (void)index;
    return EvaluateComparison(this, m_relation, id);
}

void CInstAllCompare::L2R_TriggerId(DWORD id, int index) { ForwardTrigger(this, id, index); }

const CTypeCombinationList& CInstAllCompare::GetTypeCombinations()
{
    static const CTypeCombinationList s_ordering = BuildList(B, false);
    static const CTypeCombinationList s_equal = BuildList(B, true);
    return m_relation == ECompareRelation::Equal ? s_equal : s_ordering;
}

// ---- CInstAllCompareTrigger -----------------------------------------------------------------------------

CInstAllCompareTrigger::CInstAllCompareTrigger(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllBase(typeId, pParent, pPosition), m_relation(RelationOfTriggerId(typeId))
{
}

CString CInstAllCompareTrigger::GetName() { return LoadResString(kTriggerTexts[static_cast<int>(m_relation)].name); }

CString CInstAllCompareTrigger::GetDescription()
{
    return JoinedDescription(kTriggerTexts[static_cast<int>(m_relation)].description, kTriggerSharedText);
}

bool CInstAllCompareTrigger::CanInputTakeType(int inputIndex)
{
    (void)inputIndex;
    return true;
}

void CInstAllCompareTrigger::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    if (EvaluateComparison(this, m_relation, id) && GetOutputCount() > 0)
        GetOutput(0)->Trigger(id);
}

const CTypeCombinationList& CInstAllCompareTrigger::GetTypeCombinations()
{
    static const CTypeCombinationList s_ordering = BuildList(kConnectorTrigger, false);
    static const CTypeCombinationList s_equal = BuildList(kConnectorTrigger, true);
    return m_relation == ECompareRelation::Equal ? s_equal : s_ordering;
}

// ---- descriptors ----------------------------------------------------------------------------------------

void BuildCompareSymbols(CInstSymbolTable& table, int firstId, int lastId)
{
    static const struct {
        int typeId;
        const char* pszSymbol;
        const char* pszTitle;
    } kFaces[] = {
        {1048, "=", "Equal"}, {1049, "<", "Less"}, {1050, "<=", "LessEq"}, {1051, ">", "Greater"}, {1052, ">=", "GreaterEq"},
    };
    for (const auto& face : kFaces) {
        if (face.typeId < firstId || face.typeId > lastId)
            continue;
        CInstSymbol* p = CreateInstSymbol(table, face.typeId);
        p->MakeRoundFace2In1Out(T, T, B, 0, face.pszTitle, face.pszSymbol);
        AddSymbolFlags(p, kSymbolFlagToolbox);
        p->AddHelpText(LoadResString(11116));
        p->AddHelpText(LoadResString(11115));
    }
}
