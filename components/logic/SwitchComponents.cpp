#include "components/logic/SwitchComponents.h"

#include <iterator>

#include "components/gui/PaintTool.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "platform/gdiplus/StringFormat.h"
#include "platform/mfc/Archive.h"
#include "plugin/FontDescription.h"
#include "platform/win32/Resources.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr ARGB kOpaqueBlack = 0xFF000000;

// The value types both switches take, in the order of their combinations.
const int kValueTypes[] = {
    kConnectorTemplate,  kConnectorFloat,     kConnectorInt,        kConnectorString,      kConnectorBoolean,
    kConnectorPoint,     kConnectorColour,    kConnectorPaintTool,  kConnectorFont,        kConnectorStringFormat,
    kConnectorArea,      kConnectorFloatArray, kConnectorIntArray,  kConnectorStringArray, kConnectorPointArray,
};

struct SLegacyType {
    WORD oldId;
    int input0;
};
constexpr SLegacyType kLSwitchLegacy[] = {
    {93, kConnectorInt},         {97, kConnectorFloat},       {125, kConnectorString},      {404, kConnectorColour},
    {450, kConnectorFloatArray}, {1016, kConnectorIntArray},  {1017, kConnectorStringArray},
};
constexpr SLegacyType kTSwitchLegacy[] = {
    {90, kConnectorInt},         {100, kConnectorFloat},      {104, kConnectorString},      {129, kConnectorArea},
    {496, kConnectorFloatArray}, {497, kConnectorIntArray},   {498, kConnectorStringArray},
};

template <size_t N> int LegacyInputType(const SLegacyType (&table)[N], WORD typeId)
{
    for (const SLegacyType& entry : table) {
        if (entry.oldId == typeId)
            return entry.input0;
    }
    return 0;
}

bool FloatsEqual(float a, float b) { return a == b; }
bool PointsEqual(const PointF& a, const PointF& b) { return a.X == b.X && a.Y == b.Y; }
bool AreasEqual(const RectF& a, const RectF& b)
{
    return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height;
}
bool FontsEqual(const CFontSpec& a, const CFontSpec& b)
{
    if (a.GetFace() != b.GetFace() || !(a.GetSize() == b.GetSize()) || a.GetStyle() != b.GetStyle())
        return false;
    return a.GetFallbacks() == b.GetFallbacks();
}
template <class V, class Eq> bool ArraysEqual(const std::vector<V>& a, const std::vector<V>& b, Eq eq)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!eq(a[i], b[i]))
            return false;
    }
    return true;
}

// Stores v unless it equals the held one; true when it changed.
template <class V, class Eq> bool Store(V& held, const V& v, Eq eq)
{
    if (eq(held, v))
        return false;
    held = v;
    return true;
}

using Gdiplus::StringFormat;

bool FormatsEqual(const StringFormat& a, const StringFormat& b)
{
    return a.GetFormatFlags() == b.GetFormatFlags() && a.GetAlignment() == b.GetAlignment() &&
           a.GetLineAlignment() == b.GetLineAlignment();
}

// Only the three properties a format carries through a switch's record.
void SetFormat(StringFormat& format, int flags, int alignment, int lineAlignment)
{
    format.SetFormatFlags(flags);
    format.SetAlignment(static_cast<Gdiplus::StringAlignment>(alignment));
    format.SetLineAlignment(static_cast<Gdiplus::StringAlignment>(lineAlignment));
}

template <class V> void SaveArray(CArchive& ar, const std::vector<V>* p)
{
    ar << static_cast<int>(p ? p->size() : 0);
    if (p) {
        for (const V& v : *p)
            ar << v;
    }
}

void SavePoints(CArchive& ar, const std::vector<PointF>* p)
{
    ar << static_cast<int>(p ? p->size() : 0);
    if (p) {
        for (const PointF& v : *p)
            ar << v.X << v.Y;
    }
}

int ReadCount(CArchive& ar, ULONGLONG elementSize)
{
    int count = 0;
    ar >> count;
    if (count < 0)
        AfxThrowArchiveException(CArchiveException::badIndex);
    ar.CheckAvailable(static_cast<ULONGLONG>(count), elementSize);
    return count;
}

} // namespace

// ---- CHeldValue -----------------------------------------------------------------------------------------

int CHeldValue::KindOfType(int connectorType)
{
    switch (connectorType) {
    case kConnectorFloat: return kFloat;
    case kConnectorInt: return kInt;
    case kConnectorString: return kString;
    case kConnectorBoolean: return kBoolean;
    case kConnectorPoint: return kPoint;
    case kConnectorColour: return kColour;
    case kConnectorPaintTool: return kPaintTool;
    case kConnectorFont: return kFont;
    case kConnectorStringFormat: return kStringFormat;
    case kConnectorArea: return kArea;
    case kConnectorFloatArray: return kFloatArray;
    case kConnectorIntArray: return kIntArray;
    case kConnectorStringArray: return kStringArray;
    case kConnectorPointArray: return kPointArray;
    default: return kNone;
    }
}

void CHeldValue::Free()
{
    switch (m_kind) {
    case kFloat: delete static_cast<float*>(m_pValue); break;
    case kInt: delete static_cast<int*>(m_pValue); break;
    case kString: delete static_cast<CString*>(m_pValue); break;
    case kBoolean: delete static_cast<bool*>(m_pValue); break;
    case kPoint: delete static_cast<PointF*>(m_pValue); break;
    case kColour: delete static_cast<ARGB*>(m_pValue); break;
    case kPaintTool: delete static_cast<CPaintTool*>(m_pValue); break;
    case kFont: delete static_cast<CFontSpec*>(m_pValue); break;
    case kStringFormat: delete static_cast<StringFormat*>(m_pValue); break;
    case kArea: delete static_cast<RectF*>(m_pValue); break;
    case kFloatArray: delete static_cast<std::vector<float>*>(m_pValue); break;
    case kIntArray: delete static_cast<std::vector<int>*>(m_pValue); break;
    case kStringArray: delete static_cast<std::vector<CString>*>(m_pValue); break;
    case kPointArray: delete static_cast<std::vector<PointF>*>(m_pValue); break;
    default: break;
    }
    m_pValue = nullptr;
    m_kind = kNone;
}

void CHeldValue::SwitchTo(int kind)
{
    if (m_kind != kind)
        Free();
    if (m_pValue)
        return;
    switch (kind) {
    case kFloat: m_pValue = new float(0); break;
    case kInt: m_pValue = new int(0); break;
    case kString: m_pValue = new CString(); break;
    case kBoolean: m_pValue = new bool(false); break;
    case kPoint: m_pValue = new PointF(0, 0); break;
    case kColour: m_pValue = new ARGB(kOpaqueBlack); break;
    case kPaintTool: m_pValue = new CPaintTool(); break;
    case kFont: m_pValue = new CFontSpec("Arial", 1.0f, 0); break;
    case kStringFormat: m_pValue = new StringFormat(0, 0); break;
    case kArea: m_pValue = new RectF(0, 0, 0, 0); break;
    case kFloatArray: m_pValue = new std::vector<float>(); break;
    case kIntArray: m_pValue = new std::vector<int>(); break;
    case kStringArray: m_pValue = new std::vector<CString>(); break;
    case kPointArray: m_pValue = new std::vector<PointF>(); break;
    default: break;
    }
    m_kind = m_pValue ? kind : kNone;
}

bool CHeldValue::ReadFrom(CConnectorIn* pIn, DWORD id, bool bReplace)
{
    switch (m_kind) {
    case kPaintTool: {
        // Paint tools are never compared: every read is a change, and the held one is a copy.
        const CPaintTool* p = pIn->GetPaintTool(id);
        As<CPaintTool>() = p ? *p : CPaintTool();
        return true;
    }
    case kStringFormat: {
        const StringFormat* p = pIn->GetStringFormat(id);
        if (bReplace) {
            const bool changed = !FormatsEqual(As<StringFormat>(), p ? *p : StringFormat(0, 0));
            delete static_cast<StringFormat*>(m_pValue);
            m_pValue = p ? p->Clone() : new StringFormat(0, 0);
            return changed;
        }
        const StringFormat from = p ? *p : StringFormat(0, 0);
        if (FormatsEqual(As<StringFormat>(), from))
            return false;
        SetFormat(As<StringFormat>(), from.GetFormatFlags(), from.GetAlignment(), from.GetLineAlignment());
        return true;
    }
    case kFloat: return Store(As<float>(), pIn->GetFloat(id), FloatsEqual);
    case kInt: return Store(As<int>(), pIn->GetInt(id), [](int a, int b) { return a == b; });
    case kString: return Store(As<CString>(), pIn->GetString(id), [](const CString& a, const CString& b) { return a == b; });
    case kBoolean: return Store(As<bool>(), pIn->GetBoolean(id), [](bool a, bool b) { return a == b; });
    case kPoint: return Store(As<PointF>(), pIn->GetPoint(id), PointsEqual);
    case kColour: {
        const ARGB* p = pIn->GetColor(id);
        return Store(As<ARGB>(), p ? *p : kOpaqueBlack, [](ARGB a, ARGB b) { return a == b; });
    }
    case kFont: {
        const CFontSpec* p = pIn->GetFont(id);
        return Store(As<CFontSpec>(), p ? *p : CFontSpec("Arial", 1.0f, 0), FontsEqual);
    }
    case kArea: {
        const RectF* p = pIn->GetArea(id);
        return Store(As<RectF>(), p ? *p : RectF(0, 0, 0, 0), AreasEqual);
    }
    case kFloatArray: {
        const std::vector<float>* p = pIn->GetFloatArray(id);
        return Store(As<std::vector<float>>(), p ? *p : std::vector<float>(),
                     [](const auto& a, const auto& b) { return ArraysEqual(a, b, FloatsEqual); });
    }
    case kIntArray: {
        const std::vector<int>* p = pIn->GetIntArray(id);
        return Store(As<std::vector<int>>(), p ? *p : std::vector<int>(),
                     [](const auto& a, const auto& b) { return a == b; });
    }
    case kStringArray: {
        const std::vector<CString>* p = pIn->GetStringArray(id);
        return Store(As<std::vector<CString>>(), p ? *p : std::vector<CString>(),
                     [](const auto& a, const auto& b) { return a == b; });
    }
    case kPointArray: {
        const std::vector<PointF>* p = pIn->GetPointArray(id);
        return Store(As<std::vector<PointF>>(), p ? *p : std::vector<PointF>(),
                     [](const auto& a, const auto& b) { return ArraysEqual(a, b, PointsEqual); });
    }
    default:
        return false;
    }
}

void CHeldValue::Save(CArchive& ar, int connectorType)
{
    switch (connectorType) {
    case kConnectorString: {
        const CString* p = Get<CString>(kString);
        ar << (p ? *p : CString());
        break;
    }
    case kConnectorFloat: {
        const float* p = Get<float>(kFloat);
        ar << (p ? *p : 0.0f);
        break;
    }
    case kConnectorInt: {
        const int* p = Get<int>(kInt);
        ar << (p ? *p : 0);
        break;
    }
    case kConnectorBoolean: {
        const bool* p = Get<bool>(kBoolean);
        ar << static_cast<BYTE>(p && *p ? 1 : 0);
        break;
    }
    case kConnectorPoint: {
        const PointF* p = Get<PointF>(kPoint);
        ar << (p ? p->X : 0.0f) << (p ? p->Y : 0.0f);
        break;
    }
    case kConnectorColour: {
        const ARGB* p = Get<ARGB>(kColour);
        ar << static_cast<unsigned>(p ? *p : kOpaqueBlack);
        break;
    }
    case kConnectorPaintTool: {
        const CPaintTool* p = Get<CPaintTool>(kPaintTool);
        (p ? *p : CPaintTool()).Save(ar);
        break;
    }
    case kConnectorFont: {
        const CFontSpec* p = Get<CFontSpec>(kFont);
        (p ? *p : CFontSpec("Arial", 1.0f, 0)).Save(ar);
        break;
    }
    case kConnectorStringFormat: {
        const StringFormat* p = Get<StringFormat>(kStringFormat);
        ar << (p ? p->GetFormatFlags() : 0) << static_cast<int>(p ? p->GetAlignment() : 0)
           << static_cast<int>(p ? p->GetLineAlignment() : 0);
        break;
    }
    case kConnectorArea: {
        const RectF* p = Get<RectF>(kArea);
        const RectF area = p ? *p : RectF(0, 0, 0, 0);
        ar << area.X << area.Y << area.Width << area.Height;
        break;
    }
    case kConnectorFloatArray: SaveArray(ar, Get<std::vector<float>>(kFloatArray)); break;
    case kConnectorIntArray: SaveArray(ar, Get<std::vector<int>>(kIntArray)); break;
    case kConnectorStringArray: SaveArray(ar, Get<std::vector<CString>>(kStringArray)); break;
    case kConnectorPointArray: SavePoints(ar, Get<std::vector<PointF>>(kPointArray)); break;
    default: break;
    }
}

void CHeldValue::Load(CArchive& ar, int connectorType, short version)
{
    SwitchTo(KindOfType(connectorType));
    switch (connectorType) {
    case kConnectorString: ar >> As<CString>(); break;
    case kConnectorFloat: ar >> As<float>(); break;
    case kConnectorInt: ar >> As<int>(); break;
    case kConnectorBoolean: {
        BYTE b = 0;
        ar >> b;
        As<bool>() = b != 0;
        break;
    }
    case kConnectorPoint: ar >> As<PointF>().X >> As<PointF>().Y; break;
    case kConnectorColour: {
        unsigned argb = 0;
        ar >> argb;
        As<ARGB>() = argb;
        break;
    }
    case kConnectorPaintTool: As<CPaintTool>().Load(ar, version); break;
    case kConnectorFont: As<CFontSpec>().Load(ar, version); break;
    case kConnectorStringFormat: {
        int flags = 0, alignment = 0, lineAlignment = 0;
        ar >> flags >> alignment >> lineAlignment;
        SetFormat(As<StringFormat>(), flags, alignment, lineAlignment);
        break;
    }
    case kConnectorArea:
        if (version >= 128) {
            RectF& area = As<RectF>();
            ar >> area.X >> area.Y >> area.Width >> area.Height;
        }
        break;
    case kConnectorFloatArray: {
        const int count = ReadCount(ar, 4);
        std::vector<float>& values = As<std::vector<float>>();
        values.assign(static_cast<size_t>(count), 0.0f);
        for (float& v : values)
            ar >> v;
        break;
    }
    case kConnectorIntArray: {
        const int count = ReadCount(ar, 4);
        std::vector<int>& values = As<std::vector<int>>();
        values.assign(static_cast<size_t>(count), 0);
        for (int& v : values)
            ar >> v;
        break;
    }
    case kConnectorStringArray: {
        // Every text takes at least its length byte.
        const int count = ReadCount(ar, 1);
        std::vector<CString>& values = As<std::vector<CString>>();
        values.assign(static_cast<size_t>(count), CString());
        for (CString& v : values)
            ar >> v;
        break;
    }
    case kConnectorPointArray: {
        const int count = ReadCount(ar, 8);
        std::vector<PointF>& values = As<std::vector<PointF>>();
        values.assign(static_cast<size_t>(count), PointF(0, 0));
        for (PointF& v : values)
            ar >> v.X >> v.Y;
        break;
    }
    default: break;
    }
}

// ---- answers --------------------------------------------------------------------------------------------

bool CHeldValueAnswers::OutputIs(CInst* p, int index, int connectorType)
{
    return index >= 0 && index < p->GetOutputCount() && p->GetOutput(index)->GetType() == connectorType;
}

#define QN_HELD_ANSWER(ret, name, connectorType, kind, V, deflt, expr)                                         \
    ret CHeldValueAnswers::name(CInst* p, CHeldValue& held, int index)                                          \
    {                                                                                                           \
        if (!OutputIs(p, index, connectorType))                                                                 \
            return deflt;                                                                                       \
        V* pValue = held.Get<V>(CHeldValue::kind);                                                              \
        return pValue ? expr : deflt;                                                                           \
    }

QN_HELD_ANSWER(bool, Boolean, kConnectorBoolean, kBoolean, bool, false, *pValue)
QN_HELD_ANSWER(int, Int, kConnectorInt, kInt, int, 0, *pValue)
QN_HELD_ANSWER(float, Float, kConnectorFloat, kFloat, float, 0.0f, *pValue)
QN_HELD_ANSWER(CString, String, kConnectorString, kString, CString, CString(), *pValue)
QN_HELD_ANSWER(PointF, Point, kConnectorPoint, kPoint, PointF, PointF(0, 0), *pValue)
QN_HELD_ANSWER(ARGB*, Colour, kConnectorColour, kColour, ARGB, nullptr, pValue)
QN_HELD_ANSWER(RectF*, Area, kConnectorArea, kArea, RectF, nullptr, pValue)
QN_HELD_ANSWER(CPaintTool*, PaintTool, kConnectorPaintTool, kPaintTool, CPaintTool, nullptr, pValue)
QN_HELD_ANSWER(CFontSpec*, Font, kConnectorFont, kFont, CFontSpec, nullptr, pValue)
QN_HELD_ANSWER(StringFormat*, Format, kConnectorStringFormat, kStringFormat, StringFormat, nullptr, pValue)
QN_HELD_ANSWER(std::vector<float>*, FloatArray, kConnectorFloatArray, kFloatArray, std::vector<float>, nullptr, pValue)
QN_HELD_ANSWER(std::vector<int>*, IntArray, kConnectorIntArray, kIntArray, std::vector<int>, nullptr, pValue)
QN_HELD_ANSWER(std::vector<CString>*, StringArray, kConnectorStringArray, kStringArray, std::vector<CString>, nullptr,
               pValue)
QN_HELD_ANSWER(std::vector<PointF>*, PointArray, kConnectorPointArray, kPointArray, std::vector<PointF>, nullptr, pValue)

#undef QN_HELD_ANSWER

// ---- CInstAllLSwitch ------------------------------------------------------------------------------------

CInstAllLSwitch::CInstAllLSwitch(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllBase(1054, pParent, pPosition)
{
    if (const int type = LegacyInputType(kLSwitchLegacy, typeId))
        FixInputType(0, type);
}

CString CInstAllLSwitch::GetName() { return LoadResString(20145); }
CString CInstAllLSwitch::GetDescription() { return LoadResString(20144); }

void CInstAllLSwitch::LoadData(CArchive& ar, short version)
{
    CInstAllBase::LoadData(ar, version);
    ar >> m_selectedInput;
}

void CInstAllLSwitch::SaveData(CArchive& ar)
{
    CInstAllBase::SaveData(ar);
    ar << m_selectedInput;
}

bool CInstAllLSwitch::CanInputTakeType(int inputIndex) { return inputIndex == 0 || inputIndex == 1; }

void CInstAllLSwitch::LatchInput(DWORD id, int index)
{
    if (index < 0 || index > 1 || index >= GetInputCount())
        return;
    CConnectorIn* pIn = GetInput(index);
    m_held.SwitchTo(CHeldValue::KindOfType(pIn->GetType()));
    m_held.ReadFrom(pIn, id, true);
}

void CInstAllLSwitch::EnsureLatched(DWORD id)
{
    if (m_held.GetKind() == CHeldValue::kNone)
        LatchInput(id, m_selectedInput);
}

void CInstAllLSwitch::L2R_TriggerId(DWORD id, int index)
{
    if (m_bFiring)
        return;
    if (id == m_lastTriggerId && index == m_selectedInput)
        return;
    m_selectedInput = static_cast<BYTE>(index);
    m_lastTriggerId = id;
    LatchInput(id, index);
    m_bFiring = true;
    if (GetOutputCount() > 0)
        GetOutput(0)->Trigger(id);
    m_bFiring = false;
}

#define QN_LSWITCH_GETTER(ret, name, answer, connectorType)                                                    \
    ret CInstAllLSwitch::name(DWORD id, int index)                                                              \
    {                                                                                                           \
        if (CHeldValueAnswers::OutputIs(this, index, connectorType))                                            \
            EnsureLatched(id);                                                                                  \
        return CHeldValueAnswers::answer(this, m_held, index);                                                  \
    }

QN_LSWITCH_GETTER(bool, R2L_GetBoolean, Boolean, kConnectorBoolean)
QN_LSWITCH_GETTER(int, R2L_GetInt, Int, kConnectorInt)
QN_LSWITCH_GETTER(float, R2L_GetFloat, Float, kConnectorFloat)
QN_LSWITCH_GETTER(CString, R2L_GetString, String, kConnectorString)
QN_LSWITCH_GETTER(RectF*, R2L_GetArea, Area, kConnectorArea)
QN_LSWITCH_GETTER(PointF, R2L_GetPoint, Point, kConnectorPoint)
QN_LSWITCH_GETTER(std::vector<PointF>*, R2L_GetPointArray, PointArray, kConnectorPointArray)
QN_LSWITCH_GETTER(ARGB*, R2L_GetColor, Colour, kConnectorColour)
QN_LSWITCH_GETTER(StringFormat*, R2L_GetStringFormat, Format, kConnectorStringFormat)
QN_LSWITCH_GETTER(CPaintTool*, R2L_GetPaintTool, PaintTool, kConnectorPaintTool)
QN_LSWITCH_GETTER(std::vector<int>*, R2L_GetIntArray, IntArray, kConnectorIntArray)
QN_LSWITCH_GETTER(std::vector<float>*, R2L_GetFloatArray, FloatArray, kConnectorFloatArray)
QN_LSWITCH_GETTER(std::vector<CString>*, R2L_GetStringArray, StringArray, kConnectorStringArray)

#undef QN_LSWITCH_GETTER

CFontSpec* CInstAllLSwitch::R2L_GetFont(DWORD id, CConnectorOut* pAsking, int index)
{
    (void)pAsking;
    if (CHeldValueAnswers::OutputIs(this, index, kConnectorFont))
        EnsureLatched(id);
    return CHeldValueAnswers::Font(this, m_held, index);
}

const CTypeCombinationList& CInstAllLSwitch::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = [] {
        CTypeCombinationList list;
        for (int type : kValueTypes)
            list.push_back({type, type, type});
        return list;
    }();
    return s_list;
}

// ---- CInstAllTSwitch ------------------------------------------------------------------------------------

CInstAllTSwitch::CInstAllTSwitch(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllBase(1053, pParent, pPosition)
{
    if (const int type = LegacyInputType(kTSwitchLegacy, typeId))
        FixInputType(0, type);
}

CString CInstAllTSwitch::GetName() { return LoadResString(20176); }
CString CInstAllTSwitch::GetDescription() { return LoadResString(20175); }

void CInstAllTSwitch::LoadData(CArchive& ar, short version)
{
    CInstAllBase::LoadData(ar, version >= 148 && version <= 150 ? short(147) : version);
    m_held.Load(ar, GetInputCount() > 0 ? GetInput(0)->GetType() : 0, version);
}

void CInstAllTSwitch::SaveData(CArchive& ar)
{
    CInstAllBase::SaveData(ar);
    m_held.Save(ar, GetInputCount() > 0 ? GetInput(0)->GetType() : 0);
}

bool CInstAllTSwitch::CanInputTakeType(int inputIndex) { return inputIndex == 0; }

void CInstAllTSwitch::PrepareHeldValue()
{
    m_held.SwitchTo(CHeldValue::KindOfType(GetInputCount() > 0 ? GetInput(0)->GetType() : 0));
}

bool CInstAllTSwitch::SampleInput(DWORD id)
{
    const int before = m_held.GetKind();
    PrepareHeldValue();
    if (m_held.GetKind() == CHeldValue::kNone)
        return false;
    const bool changed = m_held.ReadFrom(GetInput(0), id);
    return changed || m_held.GetKind() != before;
}

void CInstAllTSwitch::L2R_TriggerId(DWORD id, int index)
{
    if (index != 1)
        return;
    SampleInput(id);
    if (GetOutputCount() > 0)
        GetOutput(0)->Trigger(id);
}

#define QN_TSWITCH_GETTER(ret, name, answer)                                                                   \
    ret CInstAllTSwitch::name(DWORD id, int index)                                                              \
    {                                                                                                           \
        (void)id;                                                                                               \
        return CHeldValueAnswers::answer(this, m_held, index);                                                  \
    }

QN_TSWITCH_GETTER(bool, R2L_GetBoolean, Boolean)
QN_TSWITCH_GETTER(int, R2L_GetInt, Int)
QN_TSWITCH_GETTER(float, R2L_GetFloat, Float)
QN_TSWITCH_GETTER(CString, R2L_GetString, String)
QN_TSWITCH_GETTER(RectF*, R2L_GetArea, Area)
QN_TSWITCH_GETTER(PointF, R2L_GetPoint, Point)
QN_TSWITCH_GETTER(std::vector<PointF>*, R2L_GetPointArray, PointArray)
QN_TSWITCH_GETTER(ARGB*, R2L_GetColor, Colour)
QN_TSWITCH_GETTER(StringFormat*, R2L_GetStringFormat, Format)
QN_TSWITCH_GETTER(CPaintTool*, R2L_GetPaintTool, PaintTool)
QN_TSWITCH_GETTER(std::vector<int>*, R2L_GetIntArray, IntArray)
QN_TSWITCH_GETTER(std::vector<float>*, R2L_GetFloatArray, FloatArray)
QN_TSWITCH_GETTER(std::vector<CString>*, R2L_GetStringArray, StringArray)

#undef QN_TSWITCH_GETTER

CFontSpec* CInstAllTSwitch::R2L_GetFont(DWORD id, CConnectorOut* pAsking, int index)
{
    (void)id;
    (void)pAsking;
    return CHeldValueAnswers::Font(this, m_held, index);
}

const CTypeCombinationList& CInstAllTSwitch::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = [] {
        CTypeCombinationList list;
        for (int type : kValueTypes)
            list.push_back({type, kConnectorTrigger, type});
        return list;
    }();
    return s_list;
}

// ---- descriptors ----------------------------------------------------------------------------------------

void BuildSwitchSymbols(CInstSymbolTable& table, int firstId, int lastId)
{
    if (firstId <= 1053 && 1053 <= lastId) {
        CInstSymbol* p = CreateInstSymbol(table, 1053);
        p->MakeRoundFace2In1Out(kConnectorTemplate, kConnectorTrigger, kConnectorTemplate, 0, "Switch", "T");
        AddSymbolFlags(p, kSymbolFlagToolbox);
    }
    if (firstId <= 1054 && 1054 <= lastId) {
        CInstSymbol* p = CreateInstSymbol(table, 1054);
        p->MakeRoundFace2In1Out(kConnectorTemplate, kConnectorTemplate, kConnectorTemplate, 0, "Last", "L");
        AddSymbolFlags(p, kSymbolFlagToolbox);
    }
}
