#include "components/maths/Arithmetic.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/FloatToInt.h"
#include "engine/EngineMutex.h"
#include "platform/win32/Resources.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr int T = kConnectorTemplate;
constexpr int F = kConnectorFloat;
constexpr int I = kConnectorInt;
constexpr int S = kConnectorString;
constexpr int FA = kConnectorFloatArray;
constexpr int IA = kConnectorIntArray;
constexpr int SA = kConnectorStringArray;
constexpr int P = kConnectorPoint;
constexpr int PA = kConnectorPointArray;
constexpr int A = kConnectorArea;

// The list every two-operand arithmetic class starts from, as (input 0, input 1, output 0).
const CTypeCombinationList& CommonList()
{
    static const CTypeCombinationList s_list = {
        {T, T, T},    {F, F, F},    {F, FA, FA},  {F, IA, FA},  {I, I, I},    {I, IA, IA},   {I, FA, FA},
        {FA, FA, FA}, {FA, F, FA},  {FA, IA, FA}, {FA, I, FA},  {IA, IA, IA}, {IA, I, IA},   {IA, F, FA},
        {IA, FA, FA}, {P, P, P},    {P, F, P},    {P, I, P},    {P, P, P},    {F, P, P},     {I, P, P},
        {PA, PA, PA}, {PA, FA, PA}, {PA, IA, PA}, {PA, P, PA},  {PA, F, PA},  {PA, I, PA},   {FA, PA, PA},
        {IA, PA, PA}, {P, PA, PA},  {F, PA, PA},  {I, PA, PA},
    };
    return s_list;
}

const CTypeCombinationList kAreaByNumber = {{A, F, A}, {A, I, A}, {F, A, A}, {I, A, A}};
const CTypeCombinationList kAreaByNumberOrPoint = {{A, F, A}, {A, I, A}, {A, P, A}, {F, A, A}, {I, A, A}, {P, A, A}};

CTypeCombinationList Joined(std::initializer_list<std::pair<const CTypeCombinationList*, std::pair<int, int>>> parts)
{
    CTypeCombinationList list;
    for (const auto& part : parts) {
        const CTypeCombinationList& from = *part.first;
        const int first = part.second.first;
        const int last = part.second.second < 0 ? static_cast<int>(from.size()) : part.second.second;
        list.insert(list.end(), from.begin() + first, from.begin() + last);
    }
    return list;
}

// Wrapping int arithmetic.
int WrapAdd(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int WrapSub(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int WrapMul(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

// The area scaled about its centre by k.
RectF ScaledAboutCentre(const RectF& area, float k)
{
    return RectF(area.X + area.Width * (1 - k) / 2, area.Y + area.Height * (1 - k) / 2, area.Width * k,
                 area.Height * k);
}

using SOlderId = CInstAllArithmetic::SOlderId;

const SOlderId kAddOlder[] = {
    {59, F, F, true}, {128, S, S, false}, {292, I, I, true}, {359, FA, F, false}, {360, FA, FA, true}, {127, 0, 0, true},
};
const SOlderId kSubtractOlder[] = {{63, F, F, true}, {291, I, I, true}, {548, FA, F, false}, {549, FA, FA, true}};
const SOlderId kMultiplyOlder[] = {
    {56, F, F, true}, {289, I, I, true}, {358, FA, F, false}, {502, FA, FA, true}, {164, 0, 0, true},
};
const SOlderId kDivideOlder[] = {{66, F, F, false}, {290, I, I, false}, {174, 0, 0, false}};
const SOlderId kModuloOlder[] = {{301, I, I, false}, {173, 0, 0, false}};
const SOlderId kMaxOlder[] = {{58, F, F, true}, {299, I, I, true}};
const SOlderId kMinOlder[] = {{57, F, F, true}, {300, I, I, true}};
const SOlderId kPowOlder[] = {{99, F, F, true}};

} // namespace

// ---- shared part --------------------------------------------------------------------------------------

CInstAllArithmetic::CInstAllArithmetic(WORD askedId, WORD currentId, CInstCustom* pParent, const float* pPosition,
                                       const SOlderId* pOlder, size_t olderCount, UINT nameId, UINT descriptionId)
    : CInstAllMaths3(currentId, pParent, pPosition), m_nameId(nameId), m_descriptionId(descriptionId)
{
    for (size_t i = 0; i < olderCount; ++i) {
        if (pOlder[i].typeId != askedId)
            continue;
        if (pOlder[i].input0)
            FixInputType(0, pOlder[i].input0);
        if (pOlder[i].input1)
            FixInputType(1, pOlder[i].input1);
        m_bTypesSaved = pOlder[i].typesSaved ? 1 : 0;
    }
}

CString CInstAllArithmetic::GetName() { return LoadResString(m_nameId); }

CString CInstAllArithmetic::GetDescription() { return LoadResString(m_descriptionId); }

bool CInstAllArithmetic::CanInputTakeType(int inputIndex)
{
    (void)inputIndex;
    return true;
}

// ---- Add ----------------------------------------------------------------------------------------------

CInstAllAdd::CInstAllAdd(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllArithmetic(typeId, 1042, pParent, pPosition, kAddOlder, std::size(kAddOlder), 20058, 20057)
{
}

void CInstAllAdd::LoadData(CArchive& ar, short version) { LoadDataIfTyped(ar, version); }

const CTypeCombinationList& CInstAllAdd::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = [] {
        const CTypeCombinationList strings = {{S, S, S}, {S, SA, SA}};
        const CTypeCombinationList stringArrays = {{SA, SA, SA}, {SA, S, SA}};
        return Joined({{&CommonList(), {0, 7}},
                       {&strings, {0, -1}},
                       {&CommonList(), {7, 15}},
                       {&stringArrays, {0, -1}},
                       {&CommonList(), {15, -1}},
                       {&kAreaByNumberOrPoint, {0, -1}}});
    }();
    return s_list;
}

CString CInstAllAdd::ComputeString(const CString& a, const CString& b, bool hasA, bool hasB)
{
    (void)hasA, (void)hasB;
    return a + b;
}

float CInstAllAdd::ComputeFloat(float a, float b, bool hasA, bool hasB)
{
    (void)hasA, (void)hasB;
    return a + b;
}

int CInstAllAdd::ComputeInt(int a, int b, bool hasA, bool hasB)
{
    (void)hasA, (void)hasB;
    return WrapAdd(a, b);
}

RectF CInstAllAdd::ComputeAreaPoint(const RectF& area, const PointF& p)
{
    return RectF(area.X + p.X, area.Y + p.Y, area.Width, area.Height);
}

RectF CInstAllAdd::ComputeAreaFloat(const RectF& area, float v)
{
    return RectF(area.X - v, area.Y - v, area.Width + 2 * v, area.Height + 2 * v);
}

// ---- Subtract -----------------------------------------------------------------------------------------

CInstAllSubtract::CInstAllSubtract(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllArithmetic(typeId, 1043, pParent, pPosition, kSubtractOlder, std::size(kSubtractOlder), 20170, 20169)
{
}

void CInstAllSubtract::LoadData(CArchive& ar, short version) { LoadDataIfTyped(ar, version); }

const CTypeCombinationList& CInstAllSubtract::GetTypeCombinations()
{
    static const CTypeCombinationList s_list =
        Joined({{&CommonList(), {0, -1}}, {&kAreaByNumberOrPoint, {0, -1}}});
    return s_list;
}

float CInstAllSubtract::ComputeFloat(float a, float b, bool hasA, bool hasB)
{
    (void)hasA, (void)hasB;
    return a - b;
}

int CInstAllSubtract::ComputeInt(int a, int b, bool hasA, bool hasB)
{
    (void)hasA, (void)hasB;
    return WrapSub(a, b);
}

RectF CInstAllSubtract::ComputeAreaPoint(const RectF& area, const PointF& p)
{
    return RectF(area.X - p.X, area.Y - p.Y, area.Width, area.Height);
}

RectF CInstAllSubtract::ComputeAreaFloat(const RectF& area, float v)
{
    return RectF(area.X + v, area.Y + v, area.Width - 2 * v, area.Height - 2 * v);
}

// ---- Multiply -----------------------------------------------------------------------------------------

CInstAllMultiply::CInstAllMultiply(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllArithmetic(typeId, 1044, pParent, pPosition, kMultiplyOlder, std::size(kMultiplyOlder), 20162, 20161)
{
}

void CInstAllMultiply::LoadData(CArchive& ar, short version) { LoadDataIfTyped(ar, version); }

const CTypeCombinationList& CInstAllMultiply::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = Joined({{&CommonList(), {0, -1}}, {&kAreaByNumber, {0, -1}}});
    return s_list;
}

float CInstAllMultiply::ComputeFloat(float a, float b, bool hasA, bool hasB)
{
    (void)hasA, (void)hasB;
    return a * b;
}

int CInstAllMultiply::ComputeInt(int a, int b, bool hasA, bool hasB)
{
    (void)hasA, (void)hasB;
    return WrapMul(a, b);
}

RectF CInstAllMultiply::ComputeAreaFloat(const RectF& area, float v) { return ScaledAboutCentre(area, v); }

// ---- Divide -------------------------------------------------------------------------------------------

CInstAllDivide::CInstAllDivide(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllArithmetic(typeId, 1045, pParent, pPosition, kDivideOlder, std::size(kDivideOlder), 20101, 20100)
{
    m_bTypesFromLinks = typeId == 174 ? 1 : 0;
}

void CInstAllDivide::LoadData(CArchive& ar, short version)
{
    if (m_bTypesSaved)
        CInstAllBase::LoadData(ar, version);
    else if (!m_bTypesFromLinks)
        ResolveConnectorTypes(false, -1);
}

void CInstAllDivide::Init()
{
    if (m_bTypesFromLinks)
        ResolveConnectorTypes(true, -1);
}

const CTypeCombinationList& CInstAllDivide::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = Joined({{&CommonList(), {0, -1}}, {&kAreaByNumber, {0, -1}}});
    return s_list;
}

float CInstAllDivide::ComputeFloat(float a, float b, bool hasA, bool hasB)
{
    (void)hasA, (void)hasB;
    // Zero of either sign gives +infinity whatever A is; a NaN divisor still divides.
    if (b == 0.0f)
        return std::numeric_limits<float>::infinity();
    return a / b;
}

int CInstAllDivide::ComputeInt(int a, int b, bool hasA, bool hasB)
{
    (void)hasA, (void)hasB;
    if (b == 0)
        return 0;
    if (b == -1)
        return WrapSub(0, a); // INT_MIN / -1 wraps to INT_MIN
    return a / b;
}

RectF CInstAllDivide::ComputeAreaFloat(const RectF& area, float v)
{
    return ScaledAboutCentre(area, v == 0.0f ? 0.0f : 1.0f / v);
}

// ---- Modulo -------------------------------------------------------------------------------------------

CInstAllModulo::CInstAllModulo(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllArithmetic(typeId, 1170, pParent, pPosition, kModuloOlder, std::size(kModuloOlder), 20160, 20159)
{
}

void CInstAllModulo::LoadData(CArchive& ar, short version) { LoadDataIfTyped(ar, version); }

const CTypeCombinationList& CInstAllModulo::GetTypeCombinations() { return CommonList(); }

float CInstAllModulo::ComputeFloat(float a, float b, bool hasA, bool hasB)
{
    (void)hasA, (void)hasB;
    if (b == 0.0f)
        return 0.0f;
    return std::fmod(a, b);
}

int CInstAllModulo::ComputeInt(int a, int b, bool hasA, bool hasB)
{
    (void)hasA, (void)hasB;
    if (b == 0 || b == -1)
        return 0;
    return a % b;
}

// ---- Max and Min --------------------------------------------------------------------------------------

CInstAllMax::CInstAllMax(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllArithmetic(typeId, 1046, pParent, pPosition, kMaxOlder, std::size(kMaxOlder), 20156, 20155)
{
}

const CTypeCombinationList& CInstAllMax::GetTypeCombinations() { return CommonList(); }

float CInstAllMax::ComputeFloat(float a, float b, bool hasA, bool hasB)
{
    if (!hasA)
        return b;
    if (hasB)
        return a < b ? b : a;
    return a;
}

int CInstAllMax::ComputeInt(int a, int b, bool hasA, bool hasB)
{
    if (!hasA)
        return b;
    if (hasB)
        return a < b ? b : a;
    return a;
}

CInstAllMin::CInstAllMin(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllArithmetic(typeId, 1047, pParent, pPosition, kMinOlder, std::size(kMinOlder), 20158, 20157)
{
}

const CTypeCombinationList& CInstAllMin::GetTypeCombinations() { return CommonList(); }

float CInstAllMin::ComputeFloat(float a, float b, bool hasA, bool hasB)
{
    if (!hasA)
        return b;
    if (hasB)
        return a > b ? b : a;
    return a;
}

int CInstAllMin::ComputeInt(int a, int b, bool hasA, bool hasB)
{
    if (!hasA)
        return b;
    if (hasB)
        return b < a ? b : a;
    return a;
}

// ---- Pow ----------------------------------------------------------------------------------------------

CInstAllPow::CInstAllPow(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllArithmetic(typeId, 675, pParent, pPosition, kPowOlder, std::size(kPowOlder), 21859, 21860)
{
}

void CInstAllPow::LoadData(CArchive& ar, short version) { LoadDataFrom170(ar, version); }

const CTypeCombinationList& CInstAllPow::GetTypeCombinations() { return CommonList(); }

float CInstAllPow::ComputeFloat(float a, float b, bool hasA, bool hasB)
{
    (void)hasA, (void)hasB;
    return std::pow(b, a);
}

// ---- Sum ----------------------------------------------------------------------------------------------

CInstAllSum::CInstAllSum(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllBase(1168, pParent, pPosition)
{
    if (typeId == 148) {
        FixInputType(0, FA);
        m_bTypesSaved = 0;
    }
}

CString CInstAllSum::GetName() { return LoadResString(20148); }

CString CInstAllSum::GetDescription() { return LoadResString(20149); }

void CInstAllSum::LoadData(CArchive& ar, short version) { LoadDataIfTyped(ar, version); }

bool CInstAllSum::CanInputTakeType(int inputIndex)
{
    (void)inputIndex;
    return true;
}

void CInstAllSum::L2R_TriggerId(DWORD id, int index) { ForwardTrigger(this, id, index); }

const CTypeCombinationList& CInstAllSum::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = {{T, T}, {FA, F}, {IA, I}};
    return s_list;
}

float CInstAllSum::R2L_GetFloat(DWORD id, int index)
{
    (void)index;
    if (id == m_sumTriggerId)
        return m_sum;
    m_sumTriggerId = id;
    m_sum = 0.0f;
    CConnectorIn* pIn = GetInput(0);
    if (!pIn)
        return m_sum;
    CEngineLock lock(g_engineMutex);
    if (const std::vector<float>* pValues = pIn->GetFloatArray(id))
        for (float x : *pValues)
            m_sum += x;
    return m_sum;
}

int CInstAllSum::R2L_GetInt(DWORD id, int index)
{
    (void)index;
    if (id == m_sumTriggerId)
        return FloatToIntTrunc(m_sum);
    m_sumTriggerId = id;
    m_sum = 0.0f;
    CConnectorIn* pIn = GetInput(0);
    if (!pIn)
        return 0;
    CEngineLock lock(g_engineMutex);
    // The running sum is a float, so large ints lose their low bits as they are added.
    if (const std::vector<int>* pValues = pIn->GetIntArray(id))
        for (int n : *pValues)
            m_sum += static_cast<float>(n);
    return FloatToIntTrunc(m_sum);
}
