#include "components/logic/SelectComponents.h"

#include <iterator>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr int T = kConnectorTemplate;
constexpr int B = kConnectorBoolean;

// Value types in the order of the selector's combinations.
const int kSelectTypes[] = {T,
                            kConnectorFloat,
                            kConnectorInt,
                            kConnectorString,
                            kConnectorBoolean,
                            kConnectorPoint,
                            kConnectorColour,
                            kConnectorArea,
                            kConnectorFloatArray,
                            kConnectorIntArray,
                            kConnectorStringArray,
                            kConnectorPointArray};

// The pass-through value types, Template first, in the blocker's order.
const int kPassTypes[] = {T,
                          kConnectorFloat,
                          kConnectorInt,
                          kConnectorString,
                          kConnectorBoolean,
                          kConnectorPoint,
                          kConnectorArea,
                          kConnectorColour,
                          kConnectorPaintTool,
                          kConnectorFont,
                          kConnectorStringFormat,
                          kConnectorBitmap,
                          kConnectorFloatArray,
                          kConnectorIntArray,
                          kConnectorStringArray,
                          kConnectorPointArray};

struct SLegacyType {
    WORD oldId;
    int type;
};
constexpr SLegacyType kSelectLegacy[] = {{94, kConnectorString}, {101, kConnectorFloat}, {293, kConnectorInt}};
constexpr SLegacyType kBlockerLegacy[] = {
    {67, kConnectorFloat}, {561, kConnectorString}, {562, kConnectorInt}, {563, kConnectorBoolean}};

template <size_t N> int LegacyType(const SLegacyType (&table)[N], WORD typeId)
{
    for (const SLegacyType& entry : table) {
        if (entry.oldId == typeId)
            return entry.type;
    }
    return 0;
}

} // namespace

// ---- CInstAllSelect -------------------------------------------------------------------------------------

CInstAllSelect::CInstAllSelect(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllBase(1057, pParent, pPosition)
{
    if (const int type = LegacyType(kSelectLegacy, typeId)) {
        FixInputType(0, type);
        FixInputType(1, type);
    }
}

CString CInstAllSelect::GetName() { return LoadResString(20168); }
CString CInstAllSelect::GetDescription() { return LoadResString(20167); }

void CInstAllSelect::LoadData(CArchive& ar, short version)
{
    CInstAllBase::LoadData(ar, version == 148 ? short(147) : version);
    BYTE selector = 0;
    ar >> selector;
    m_bSelector = selector != 0;
}

void CInstAllSelect::SaveData(CArchive& ar)
{
    CInstAllBase::SaveData(ar);
    ar << static_cast<BYTE>(m_bSelector ? 1 : 0);
}

bool CInstAllSelect::CanInputTakeType(int inputIndex) { return inputIndex == 0 || inputIndex == 1; }

void CInstAllSelect::ReadSelectedInput(DWORD id)
{
    if (GetInputCount() < 3)
        return;
    const bool selector = GetInput(2)->GetBoolean(id);
    CConnectorIn* pSource = GetInput(selector ? 1 : 0);
    m_stored.SwitchTo(CHeldValue::KindOfType(pSource->GetType()));
    if (m_stored.GetKind() != CHeldValue::kNone)
        m_stored.ReadFrom(pSource, id);
}

void CInstAllSelect::Refresh(DWORD id, int index, int connectorType)
{
    if (!CHeldValueAnswers::OutputIs(this, index, connectorType) || id == m_lastRequestId)
        return;
    m_lastRequestId = id;
    ReadSelectedInput(id);
}

void CInstAllSelect::L2R_TriggerId(DWORD id, int index)
{
    if (GetInputCount() < 3 || GetOutputCount() < 1)
        return;
    const bool selector = GetInput(2)->GetBoolean(id);
    bool fire = false;
    if (index == 0)
        fire = !selector;
    else if (index == 1)
        fire = selector;
    else if (index == 2 && selector != m_bSelector) {
        m_bSelector = selector;
        fire = true;
    }
    if (fire)
        GetOutput(0)->Trigger(id);
}

#define QN_SELECT_GETTER(ret, name, answer, connectorType)                                                     \
    ret CInstAllSelect::name(DWORD id, int index)                                                               \
    {                                                                                                           \
        Refresh(id, index, connectorType);                                                                      \
        return CHeldValueAnswers::answer(this, m_stored, index);                                                \
    }

QN_SELECT_GETTER(bool, R2L_GetBoolean, Boolean, kConnectorBoolean)
QN_SELECT_GETTER(int, R2L_GetInt, Int, kConnectorInt)
QN_SELECT_GETTER(float, R2L_GetFloat, Float, kConnectorFloat)
QN_SELECT_GETTER(CString, R2L_GetString, String, kConnectorString)
QN_SELECT_GETTER(RectF*, R2L_GetArea, Area, kConnectorArea)
QN_SELECT_GETTER(PointF, R2L_GetPoint, Point, kConnectorPoint)
QN_SELECT_GETTER(std::vector<PointF>*, R2L_GetPointArray, PointArray, kConnectorPointArray)
QN_SELECT_GETTER(ARGB*, R2L_GetColor, Colour, kConnectorColour)
QN_SELECT_GETTER(std::vector<int>*, R2L_GetIntArray, IntArray, kConnectorIntArray)
QN_SELECT_GETTER(std::vector<float>*, R2L_GetFloatArray, FloatArray, kConnectorFloatArray)
QN_SELECT_GETTER(std::vector<CString>*, R2L_GetStringArray, StringArray, kConnectorStringArray)

#undef QN_SELECT_GETTER

const CTypeCombinationList& CInstAllSelect::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = [] {
        CTypeCombinationList list;
        for (int type : kSelectTypes)
            list.push_back({type, type, B, type});
        return list;
    }();
    return s_list;
}

// ---- pass-through -------------------------------------------------------------------------------------

bool CInstAllPassThrough::Passes(int index, int connectorType)
{
    return GetInputCount() > 0 && CHeldValueAnswers::OutputIs(this, index, connectorType);
}

#define QN_PASS_GETTER(ret, name, getter, connectorType, deflt)                                                \
    ret CInstAllPassThrough::name(DWORD id, int index)                                                          \
    {                                                                                                           \
        return Passes(index, connectorType) ? GetInput(0)->getter(id) : deflt;                                  \
    }

QN_PASS_GETTER(bool, R2L_GetBoolean, GetBoolean, kConnectorBoolean, false)
QN_PASS_GETTER(int, R2L_GetInt, GetInt, kConnectorInt, 0)
QN_PASS_GETTER(float, R2L_GetFloat, GetFloat, kConnectorFloat, 0.0f)
QN_PASS_GETTER(CString, R2L_GetString, GetString, kConnectorString, CString())
QN_PASS_GETTER(RectF*, R2L_GetArea, GetArea, kConnectorArea, nullptr)
QN_PASS_GETTER(Gdiplus::StringFormat*, R2L_GetStringFormat, GetStringFormat, kConnectorStringFormat, nullptr)
QN_PASS_GETTER(PointF, R2L_GetPoint, GetPoint, kConnectorPoint, PointF(0, 0))
QN_PASS_GETTER(std::vector<PointF>*, R2L_GetPointArray, GetPointArray, kConnectorPointArray, nullptr)
QN_PASS_GETTER(ARGB*, R2L_GetColor, GetColor, kConnectorColour, nullptr)
QN_PASS_GETTER(CPaintTool*, R2L_GetPaintTool, GetPaintTool, kConnectorPaintTool, nullptr)
QN_PASS_GETTER(Gdiplus::Bitmap*, R2L_GetBitmap, GetBitmap, kConnectorBitmap, nullptr)
QN_PASS_GETTER(std::vector<int>*, R2L_GetIntArray, GetIntArray, kConnectorIntArray, nullptr)
QN_PASS_GETTER(std::vector<float>*, R2L_GetFloatArray, GetFloatArray, kConnectorFloatArray, nullptr)
QN_PASS_GETTER(std::vector<CString>*, R2L_GetStringArray, GetStringArray, kConnectorStringArray, nullptr)

#undef QN_PASS_GETTER

CFontSpec* CInstAllPassThrough::R2L_GetFont(DWORD id, CConnectorOut* pAsking, int index)
{
    (void)pAsking;
    return Passes(index, kConnectorFont) ? GetInput(0)->GetFont(id) : nullptr;
}

// ---- CInstAllTriggerSwitch ----------------------------------------------------------------------------

CInstAllTriggerSwitch::CInstAllTriggerSwitch(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllPassThrough(1060, pParent, pPosition)
{
    if (typeId == 259)
        FixInputType(0, kConnectorTrigger);
}

CString CInstAllTriggerSwitch::GetName() { return LoadResString(20174); }
CString CInstAllTriggerSwitch::GetDescription() { return LoadResString(20173); }
bool CInstAllTriggerSwitch::CanOutputTakeType(int outputIndex) { return outputIndex == 0; }
bool CInstAllTriggerSwitch::CanInputTakeType(int inputIndex) { return inputIndex == 0; }

void CInstAllTriggerSwitch::L2R_TriggerId(DWORD id, int index)
{
    if (index != 0 || GetInputCount() < 2 || GetOutputCount() < 1)
        return;
    if (GetInput(1)->GetBoolean(id))
        GetOutput(0)->Trigger(id);
}

const CTypeCombinationList& CInstAllTriggerSwitch::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = [] {
        // Template, then Trigger, then the blocker's value types.
        CTypeCombinationList list = {{T, B, T}, {kConnectorTrigger, B, kConnectorTrigger}};
        for (size_t n = 1; n < std::size(kPassTypes); ++n)
            list.push_back({kPassTypes[n], B, kPassTypes[n]});
        return list;
    }();
    return s_list;
}

// ---- CInstAllTriggerBlocker ---------------------------------------------------------------------------

CInstAllTriggerBlocker::CInstAllTriggerBlocker(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllPassThrough(1056, pParent, pPosition)
{
    if (const int type = LegacyType(kBlockerLegacy, typeId))
        FixInputType(0, type);
}

CString CInstAllTriggerBlocker::GetName() { return LoadResString(20172); }
CString CInstAllTriggerBlocker::GetDescription() { return LoadResString(20171); }
bool CInstAllTriggerBlocker::CanOutputTakeType(int outputIndex) { return outputIndex == 0; }
bool CInstAllTriggerBlocker::CanInputTakeType(int inputIndex) { return inputIndex == 0; }

const CTypeCombinationList& CInstAllTriggerBlocker::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = [] {
        CTypeCombinationList list;
        for (int type : kPassTypes)
            list.push_back({type, type});
        return list;
    }();
    return s_list;
}

// ---- descriptors ----------------------------------------------------------------------------------------

void BuildSelectSymbols(CInstSymbolTable& table, ITextMeasurer* pMeasure, int firstId, int lastId)
{
    auto has = [&](int id) { return firstId <= id && id <= lastId; };
    if (has(1056)) {
        CInstSymbol* p = CreateInstSymbol(table, 1056);
        p->MakeInlineFace1In1Out(T, T, "Blocker", ">>>", 7.0f);
        AddSymbolFlags(p, kSymbolFlagToolbox);
    }
    if (has(1057)) {
        CInstSymbol* p = CreateInstSymbol(table, 1057);
        CInstSymbolLayoutGuard layout(pMeasure, p);
        p->SetTitleFromResource(20600, true);
        p->AddLabelledInput(1, T, "A", CString(), 0);
        p->AddLabelledInput(3, T, "B", CString(), 0);
        p->AddLabelledInput(5, B, "S", CString(), 0);
        p->AddLabelledOutput(2, T, CString(), CString(), 0);
        AddSymbolFlags(p, kSymbolFlagToolbox);
    }
    if (has(1060)) {
        CInstSymbol* p = CreateInstSymbol(table, 1060);
        CInstSymbolLayoutGuard layout(pMeasure, p);
        p->SetTitleFromResource(25809, true);
        p->AddLabelledInput(1, T, ">>", CString(), 0);
        p->AddLabelledInput(3, B, CString(), CString(), 0);
        p->AddLabelledOutput(1, T, ">>", CString(), 0);
        AddSymbolFlags(p, kSymbolFlagToolbox);
    }
}
