#include "components/maths/Functions.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "engine/EngineMutex.h"
#include "platform/win32/Resources.h"

using Gdiplus::PointF;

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

using SOlderId = CInstAllFunction::SOlderId;

int WrapNegate(int n) { return static_cast<int>(0u - static_cast<uint32_t>(n)); }

} // namespace

// ---- one-operand functions ----------------------------------------------------------------------------

CInstAllFunction::CInstAllFunction(WORD askedId, WORD currentId, CInstCustom* pParent, const float* pPosition,
                                   const SOlderId* pOlder, size_t olderCount, UINT nameId, UINT descriptionId,
                                   bool typesFrom170)
    : CInstAllMaths2(currentId, pParent, pPosition), m_nameId(nameId), m_descriptionId(descriptionId),
      m_bTypesFrom170(typesFrom170)
{
    for (size_t i = 0; i < olderCount; ++i) {
        if (pOlder[i].typeId == askedId)
            FixInputType(0, pOlder[i].input0);
    }
}

CString CInstAllFunction::GetName() { return LoadResString(m_nameId); }

CString CInstAllFunction::GetDescription() { return LoadResString(m_descriptionId); }

void CInstAllFunction::LoadData(CArchive& ar, short version)
{
    if (m_bTypesFrom170)
        LoadDataFrom170(ar, version);
    else
        CInstAllBase::LoadData(ar, version);
}

const CTypeCombinationList& CInstAllFunction::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = {{T, T}, {F, F}, {FA, FA}, {P, P}, {PA, PA}};
    return s_list;
}

namespace {
const SOlderId kSinOlder[] = {{410, F}};
}

CInstAllSin::CInstAllSin(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllFunction(typeId, 651, pParent, pPosition, kSinOlder, std::size(kSinOlder), 21813, 21814, true)
{
}

float CInstAllSin::ComputeFloat(float x) { return std::sin(x); }

namespace {
const SOlderId kCosOlder[] = {{411, F}};
}

CInstAllCos::CInstAllCos(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllFunction(typeId, 652, pParent, pPosition, kCosOlder, std::size(kCosOlder), 21815, 21816, true)
{
}

float CInstAllCos::ComputeFloat(float x) { return std::cos(x); }

namespace {
const SOlderId kTanOlder[] = {{412, F}, {39, F}};
}

CInstAllTan::CInstAllTan(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllFunction(typeId, 654, pParent, pPosition, kTanOlder, std::size(kTanOlder), 21817, 21818, true)
{
}

float CInstAllTan::ComputeFloat(float x) { return std::tan(x); }

namespace {
const SOlderId kAsinOlder[] = {{413, F}};
}

CInstAllAsin::CInstAllAsin(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllFunction(typeId, 655, pParent, pPosition, kAsinOlder, std::size(kAsinOlder), 21819, 21820, true)
{
}

float CInstAllAsin::ComputeFloat(float x) { return x >= -1.0f && x <= 1.0f ? std::asin(x) : 0.0f; }

namespace {
const SOlderId kAcosOlder[] = {{414, F}};
}

CInstAllAcos::CInstAllAcos(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllFunction(typeId, 656, pParent, pPosition, kAcosOlder, std::size(kAcosOlder), 21821, 21822, true)
{
}

float CInstAllAcos::ComputeFloat(float x) { return x >= -1.0f && x <= 1.0f ? std::acos(x) : 0.0f; }

namespace {
const SOlderId kAtanOlder[] = {{415, F}};
}

CInstAllAtan::CInstAllAtan(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllFunction(typeId, 658, pParent, pPosition, kAtanOlder, std::size(kAtanOlder), 21823, 21824, true)
{
}

float CInstAllAtan::ComputeFloat(float x) { return std::atan(x); }

namespace {
const SOlderId kSinhOlder[] = {{416, F}};
}

CInstAllSinh::CInstAllSinh(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllFunction(typeId, 659, pParent, pPosition, kSinhOlder, std::size(kSinhOlder), 21825, 21826, true)
{
}

float CInstAllSinh::ComputeFloat(float x) { return std::sinh(x); }

namespace {
const SOlderId kCoshOlder[] = {{417, F}};
}

CInstAllCosh::CInstAllCosh(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllFunction(typeId, 664, pParent, pPosition, kCoshOlder, std::size(kCoshOlder), 21827, 21828, true)
{
}

float CInstAllCosh::ComputeFloat(float x) { return std::cosh(x); }

namespace {
const SOlderId kTanhOlder[] = {{418, F}};
}

CInstAllTanh::CInstAllTanh(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllFunction(typeId, 665, pParent, pPosition, kTanhOlder, std::size(kTanhOlder), 21829, 21830, true)
{
}

float CInstAllTanh::ComputeFloat(float x) { return std::tanh(x); }

namespace {
const SOlderId kLog10Older[] = {{240, F}};
}

CInstAllLog10::CInstAllLog10(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllFunction(typeId, 666, pParent, pPosition, kLog10Older, std::size(kLog10Older), 22130, 22131, true)
{
}

float CInstAllLog10::ComputeFloat(float x) { return x > 0.0f ? std::log10(x) : 0.0f; }

CInstAllLog2::CInstAllLog2(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllFunction(typeId, 667, pParent, pPosition, nullptr, 0, 22173, 22174, false)
{
}

float CInstAllLog2::ComputeFloat(float x) { return x > 0.0f ? std::log2(x) : 0.0f; }

CInstAllLn::CInstAllLn(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllFunction(typeId, 668, pParent, pPosition, nullptr, 0, 22175, 22176, false)
{
}

float CInstAllLn::ComputeFloat(float x) { return x > 0.0f ? std::log(x) : 0.0f; }

namespace {
const SOlderId kReciprocalOlder[] = {{306, F}};
}

CInstAllReciprocal::CInstAllReciprocal(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllFunction(typeId, 465, pParent, pPosition, kReciprocalOlder, std::size(kReciprocalOlder), 22133, 22132, true)
{
}

float CInstAllReciprocal::ComputeFloat(float x) { return x == 0.0f ? std::numeric_limits<float>::max() : 1.0f / x; }

// ---- Inverse ------------------------------------------------------------------------------------------

namespace {
const SOlderId kInverseOlder[] = {{305, F}, {303, I}};
}

CInstAllInverse::CInstAllInverse(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllFunction(typeId, 466, pParent, pPosition, kInverseOlder, std::size(kInverseOlder), 21751, 21752, true)
{
}

const CTypeCombinationList& CInstAllInverse::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = {{T, T}, {F, F}, {FA, FA}, {I, I}, {IA, IA}, {P, P}, {PA, PA}};
    return s_list;
}

float CInstAllInverse::ComputeFloat(float x) { return -x; }

int CInstAllInverse::ComputeInt(int n) { return WrapNegate(n); }

// ---- two-operand functions ----------------------------------------------------------------------------

CInstAllFunction2::CInstAllFunction2(WORD currentId, CInstCustom* pParent, const float* pPosition, UINT nameId,
                                     UINT descriptionId)
    : CInstAllMaths3(currentId, pParent, pPosition), m_nameId(nameId), m_descriptionId(descriptionId)
{
}

CString CInstAllFunction2::GetName() { return LoadResString(m_nameId); }

CString CInstAllFunction2::GetDescription() { return LoadResString(m_descriptionId); }

bool CInstAllFunction2::CanInputTakeType(int inputIndex)
{
    (void)inputIndex;
    return true;
}

const CTypeCombinationList& CInstAllFunction2::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = {{T, T, T}, {F, F, F}, {F, FA, FA}, {FA, FA, FA}, {FA, F, FA}};
    return s_list;
}

CInstAllAtan2::CInstAllAtan2(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllFunction2(1194, pParent, pPosition, 20586, 20587)
{
    (void)typeId;
}

float CInstAllAtan2::ComputeFloat(float a, float b, bool hasA, bool hasB)
{
    (void)hasA, (void)hasB;
    return std::atan2(b, a);
}

CInstAllHypot::CInstAllHypot(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllFunction2(1199, pParent, pPosition, 23416, 23417)
{
    (void)typeId;
}

float CInstAllHypot::ComputeFloat(float a, float b, bool hasA, bool hasB)
{
    (void)hasA, (void)hasB;
    return std::hypot(a, b);
}

// ---- Abs ----------------------------------------------------------------------------------------------

CInstAllAbs::CInstAllAbs(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllBase(1166, pParent, pPosition)
{
    static const SOlderId s_older[] = {{304, F}, {302, I}, {547, FA}};
    for (const SOlderId& older : s_older) {
        if (older.typeId == typeId) {
            FixInputType(0, older.input0);
            m_bTypesSaved = 0;
        }
    }
}

CString CInstAllAbs::GetName() { return LoadResString(20146); }

CString CInstAllAbs::GetDescription() { return LoadResString(20147); }

void CInstAllAbs::LoadData(CArchive& ar, short version) { LoadDataIfTyped(ar, version); }

bool CInstAllAbs::CanInputTakeType(int inputIndex)
{
    (void)inputIndex;
    return true;
}

void CInstAllAbs::L2R_TriggerId(DWORD id, int index) { ForwardTrigger(this, id, index); }

const CTypeCombinationList& CInstAllAbs::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = {{T, T}, {F, F}, {I, I}, {P, P}, {FA, FA}, {IA, IA}, {PA, PA}};
    return s_list;
}

bool CInstAllAbs::IsOutputOfType(int index, int connectorType) const
{
    CConnectorOut* pOut = GetOutput(index);
    return pOut && pOut->GetType() == connectorType && GetInput(0);
}

float CInstAllAbs::R2L_GetFloat(DWORD id, int index)
{
    if (!IsOutputOfType(index, F))
        return 0.0f;
    return std::fabs(GetInput(0)->GetFloat(id));
}

int CInstAllAbs::R2L_GetInt(DWORD id, int index)
{
    if (!IsOutputOfType(index, I))
        return 0;
    const int n = GetInput(0)->GetInt(id);
    return n < 0 ? WrapNegate(n) : n;
}

PointF CInstAllAbs::R2L_GetPoint(DWORD id, int index)
{
    if (!IsOutputOfType(index, P))
        return PointF(0, 0);
    const PointF p = GetInput(0)->GetPoint(id);
    return PointF(std::fabs(p.X), std::fabs(p.Y));
}

std::vector<float>* CInstAllAbs::R2L_GetFloatArray(DWORD id, int index)
{
    if (!IsOutputOfType(index, FA))
        return nullptr;
    if (m_result.IsCached(id, CAllResultCache::kFloatArray))
        return m_result.Floats();
    CEngineLock lock(g_engineMutex);
    std::vector<float>& result = m_result.PrepareFloats(id);
    if (const std::vector<float>* p = GetInput(0)->GetFloatArray(id))
        for (float x : *p)
            result.push_back(std::fabs(x));
    return &result;
}

std::vector<int>* CInstAllAbs::R2L_GetIntArray(DWORD id, int index)
{
    if (!IsOutputOfType(index, IA))
        return nullptr;
    if (m_result.IsCached(id, CAllResultCache::kIntArray))
        return m_result.Ints();
    CEngineLock lock(g_engineMutex);
    std::vector<int>& result = m_result.PrepareInts(id);
    if (const std::vector<int>* p = GetInput(0)->GetIntArray(id))
        for (int n : *p)
            result.push_back(n < 0 ? WrapNegate(n) : n);
    return &result;
}

std::vector<PointF>* CInstAllAbs::R2L_GetPointArray(DWORD id, int index)
{
    if (!IsOutputOfType(index, PA))
        return nullptr;
    if (m_result.IsCached(id, CAllResultCache::kPointArray))
        return m_result.Points();
    CEngineLock lock(g_engineMutex);
    std::vector<PointF>& result = m_result.PreparePoints(id);
    if (const std::vector<PointF>* p = GetInput(0)->GetPointArray(id))
        for (const PointF& point : *p)
            result.emplace_back(std::fabs(point.X), std::fabs(point.Y));
    return &result;
}

// ---- Length -------------------------------------------------------------------------------------------

CInstAllLength::CInstAllLength(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllBase(1172, pParent, pPosition)
{
    if (typeId == 434)
        FixInputType(0, S);
}

CString CInstAllLength::GetName() { return LoadResString(21781); }

CString CInstAllLength::GetDescription() { return LoadResString(21782); }

void CInstAllLength::LoadData(CArchive& ar, short version)
{
    if (version >= 152)
        CInstAllBase::LoadData(ar, version);
    else
        ResolveConnectorTypes(false, -1);
}

bool CInstAllLength::CanInputTakeType(int inputIndex)
{
    (void)inputIndex;
    return true;
}

void CInstAllLength::L2R_TriggerId(DWORD id, int index) { ForwardTrigger(this, id, index); }

const CTypeCombinationList& CInstAllLength::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = {{T, I}, {S, I}, {FA, I}, {IA, I}, {SA, I}, {PA, I}};
    return s_list;
}

int CInstAllLength::R2L_GetInt(DWORD id, int index)
{
    (void)index;
    CConnectorIn* pIn = GetInput(0);
    if (!pIn)
        return 0;
    auto count = [](const auto* p) { return p ? static_cast<int>(p->size()) : 0; };
    switch (pIn->GetType()) {
    case S:
        return pIn->GetString(id).GetLength();
    case FA:
        return count(pIn->GetFloatArray(id));
    case IA:
        return count(pIn->GetIntArray(id));
    case PA:
        return count(pIn->GetPointArray(id));
    case SA:
        return count(pIn->GetStringArray(id));
    default:
        return 0;
    }
}
