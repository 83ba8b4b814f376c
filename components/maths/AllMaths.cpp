#include "components/maths/AllMaths.h"

#include <algorithm>
#include <cstring>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/FloatToInt.h"
#include "engine/EngineMutex.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// One operand of an element-wise request: an array, or a single value applied to every element.
template <class T> struct SOperand {
    bool isArray = false;
    std::vector<T> values;
    T single{};
};

// max(LA, LB) elements; past the end of an array operand its element is absent and reads as T{}.
template <class TA, class TB, class R, class Op>
void Combine(const SOperand<TA>& a, const SOperand<TB>& b, std::vector<R>& out, Op op)
{
    const size_t la = a.isArray ? a.values.size() : 0;
    const size_t lb = b.isArray ? b.values.size() : 0;
    const size_t count = std::max(la, lb);
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const bool hasA = !a.isArray || i < la;
        const bool hasB = !b.isArray || i < lb;
        const TA va = i < la ? a.values[i] : (a.isArray ? TA{} : a.single);
        const TB vb = i < lb ? b.values[i] : (b.isArray ? TB{} : b.single);
        out.push_back(op(va, vb, hasA, hasB));
    }
}

bool IsNumberType(int type)
{
    return type == kConnectorFloat || type == kConnectorInt || type == kConnectorBoolean;
}

bool IsIntLikeType(int type) { return type == kConnectorInt || type == kConnectorBoolean; }

// Array elements to ints with a small bias away from zero, so 2.99999 counts as 3.
int NearIntOf(float x)
{
    return FloatToIntTrunc(x < 0 ? x - 0.00001f : x + 0.00001f);
}

float AllBitsFloat()
{
    const unsigned bits = 0xFFFFFFFFu;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

// ---- CInstAllMaths2 -----------------------------------------------------------------------------------

bool CInstAllMaths2::CanOutputTakeType(int outputIndex)
{
    (void)outputIndex;
    return true;
}

bool CInstAllMaths2::CanInputTakeType(int inputIndex)
{
    (void)inputIndex;
    return true;
}

bool CInstAllMaths2::IsOutputOfType(int index, int connectorType) const
{
    CConnectorOut* pOut = GetOutput(index);
    return pOut && pOut->GetType() == connectorType;
}

void CInstAllMaths2::L2R_TriggerId(DWORD id, int index) { ForwardTrigger(this, id, index); }

void CInstAllMaths2::BeforeCompute() {}

float CInstAllMaths2::ComputeFloat(float x)
{
    (void)x;
    return 0.0f;
}

int CInstAllMaths2::ComputeInt(int n) { return FloatToIntTrunc(ComputeFloat(static_cast<float>(n))); }

CString CInstAllMaths2::ComputeString(const CString& s)
{
    (void)s;
    return CString();
}

// Locals keep the calls in coordinate order (argument order is unspecified).
PointF CInstAllMaths2::ComputePoint(const PointF& p)
{
    const float x = ComputeFloat(p.X);
    return PointF(x, ComputeFloat(p.Y));
}

RectF CInstAllMaths2::ComputeArea(const RectF& a)
{
    const float x = ComputeFloat(a.X);
    const float y = ComputeFloat(a.Y);
    const float w = ComputeFloat(a.Width);
    return RectF(x, y, w, ComputeFloat(a.Height));
}

int CInstAllMaths2::R2L_GetInt(DWORD id, int index)
{
    CConnectorIn* pIn = GetInput(0);
    if (!IsOutputOfType(index, kConnectorInt) || !pIn)
        return 0;
    const int n = pIn->GetInt(id);
    BeforeCompute();
    return ComputeInt(n);
}

float CInstAllMaths2::R2L_GetFloat(DWORD id, int index)
{
    CConnectorIn* pIn = GetInput(0);
    if (!IsOutputOfType(index, kConnectorFloat) || !pIn)
        return 0.0f;
    const float x = pIn->GetFloat(id);
    BeforeCompute();
    return ComputeFloat(x);
}

CString CInstAllMaths2::R2L_GetString(DWORD id, int index)
{
    CConnectorIn* pIn = GetInput(0);
    if (!IsOutputOfType(index, kConnectorString) || !pIn)
        return CString();
    const CString s = pIn->GetString(id);
    BeforeCompute();
    return ComputeString(s);
}

PointF CInstAllMaths2::R2L_GetPoint(DWORD id, int index)
{
    CConnectorIn* pIn = GetInput(0);
    if (!IsOutputOfType(index, kConnectorPoint) || !pIn)
        return PointF(0, 0);
    const PointF p = pIn->GetPoint(id);
    BeforeCompute();
    return ComputePoint(p);
}

RectF* CInstAllMaths2::R2L_GetArea(DWORD id, int index)
{
    CConnectorIn* pIn = GetInput(0);
    if (!IsOutputOfType(index, kConnectorArea) || !pIn)
        return nullptr;
    if (m_result.IsCached(id, CAllResultCache::kArea))
        return m_result.Area();
    RectF& result = m_result.PrepareArea(id);
    const RectF* pArea = pIn->GetArea(id);
    const RectF area = pArea ? *pArea : RectF();
    BeforeCompute();
    result = ComputeArea(area);
    return &result;
}

std::vector<float>* CInstAllMaths2::R2L_GetFloatArray(DWORD id, int index)
{
    CConnectorIn* pIn = GetInput(0);
    if (!IsOutputOfType(index, kConnectorFloatArray) || !pIn)
        return nullptr;
    if (m_result.IsCached(id, CAllResultCache::kFloatArray))
        return m_result.Floats();
    std::vector<float>& result = m_result.PrepareFloats(id);
    const std::vector<float>* pValues = pIn->GetFloatArray(id);
    const std::vector<float> values = pValues ? *pValues : std::vector<float>();
    BeforeCompute();
    for (float x : values)
        result.push_back(ComputeFloat(x));
    return &result;
}

std::vector<int>* CInstAllMaths2::R2L_GetIntArray(DWORD id, int index)
{
    CConnectorIn* pIn = GetInput(0);
    if (!IsOutputOfType(index, kConnectorIntArray) || !pIn)
        return nullptr;
    if (m_result.IsCached(id, CAllResultCache::kIntArray))
        return m_result.Ints();
    std::vector<int>& result = m_result.PrepareInts(id);
    const std::vector<int>* pValues = pIn->GetIntArray(id);
    const std::vector<int> values = pValues ? *pValues : std::vector<int>();
    BeforeCompute();
    for (int n : values)
        result.push_back(ComputeInt(n));
    return &result;
}

std::vector<PointF>* CInstAllMaths2::R2L_GetPointArray(DWORD id, int index)
{
    CConnectorIn* pIn = GetInput(0);
    if (!IsOutputOfType(index, kConnectorPointArray) || !pIn)
        return nullptr;
    if (m_result.IsCached(id, CAllResultCache::kPointArray))
        return m_result.Points();
    std::vector<PointF>& result = m_result.PreparePoints(id);
    const std::vector<PointF>* pValues = pIn->GetPointArray(id);
    const std::vector<PointF> values = pValues ? *pValues : std::vector<PointF>();
    BeforeCompute();
    for (const PointF& p : values)
        result.push_back(ComputePoint(p));
    return &result;
}

std::vector<CString>* CInstAllMaths2::R2L_GetStringArray(DWORD id, int index)
{
    CConnectorIn* pIn = GetInput(0);
    if (!IsOutputOfType(index, kConnectorStringArray) || !pIn)
        return nullptr;
    if (m_result.IsCached(id, CAllResultCache::kStringArray))
        return m_result.Strings();
    std::vector<CString>& result = m_result.PrepareStrings(id);
    const std::vector<CString>* pValues = pIn->GetStringArray(id);
    const std::vector<CString> values = pValues ? *pValues : std::vector<CString>();
    BeforeCompute();
    for (const CString& s : values)
        result.push_back(ComputeString(s));
    return &result;
}

// ---- CInstAllMaths3 -----------------------------------------------------------------------------------

bool CInstAllMaths3::IsOutputOfType(int index, int connectorType) const
{
    CConnectorOut* pOut = GetOutput(index);
    return pOut && pOut->GetType() == connectorType;
}

int CInstAllMaths3::InputType(int input) const
{
    CConnectorIn* pIn = GetInput(input);
    return pIn ? pIn->GetType() : static_cast<int>(kConnectorNone);
}

void CInstAllMaths3::L2R_TriggerId(DWORD id, int index) { ForwardTrigger(this, id, index); }

float CInstAllMaths3::InputAsFloat(int input, DWORD id)
{
    CConnectorIn* pIn = GetInput(input);
    if (!pIn)
        return 0.0f;
    if (pIn->GetType() == kConnectorBoolean) {
        if (!pIn->GetBoolean(id))
            return 0.0f;
        return m_bBooleanAsMask ? AllBitsFloat() : 1.0f;
    }
    return pIn->GetFloat(id);
}

int CInstAllMaths3::InputAsInt(int input, DWORD id)
{
    CConnectorIn* pIn = GetInput(input);
    if (!pIn)
        return 0;
    if (pIn->GetType() == kConnectorBoolean) {
        if (!pIn->GetBoolean(id))
            return 0;
        return m_bBooleanAsMask ? -1 : 1;
    }
    return pIn->GetInt(id);
}

void CInstAllMaths3::BeforeCompute() {}

CString CInstAllMaths3::ComputeIntString(int n, const CString& s, bool hasN, bool hasS)
{
    (void)n, (void)s, (void)hasN, (void)hasS;
    return CString();
}

CString CInstAllMaths3::ComputeString(const CString& a, const CString& b, bool hasA, bool hasB)
{
    (void)a, (void)b, (void)hasA, (void)hasB;
    return CString();
}

float CInstAllMaths3::ComputeFloat(float a, float b, bool hasA, bool hasB)
{
    (void)a, (void)b, (void)hasA, (void)hasB;
    return 0.0f;
}

bool CInstAllMaths3::ComputeBool(bool a, bool b, bool hasA, bool hasB)
{
    const int on = m_bBooleanAsMask ? -1 : 1;
    return ComputeInt(a ? on : 0, b ? on : 0, hasA, hasB) != 0;
}

int CInstAllMaths3::ComputeInt(int a, int b, bool hasA, bool hasB)
{
    return FloatToIntTrunc(ComputeFloat(static_cast<float>(a), static_cast<float>(b), hasA, hasB));
}

PointF CInstAllMaths3::ComputePoint(const PointF& a, const PointF& b, bool hasA, bool hasB)
{
    const float x = ComputeFloat(a.X, b.X, hasA, hasB);
    return PointF(x, ComputeFloat(a.Y, b.Y, hasA, hasB));
}

RectF CInstAllMaths3::ComputeAreaPoint(const RectF& area, const PointF& p)
{
    const float x = ComputeFloat(area.X, p.X, true, true);
    const float y = ComputeFloat(area.Y, p.Y, true, true);
    const float w = ComputeFloat(area.Width, p.X, true, true);
    return RectF(x, y, w, ComputeFloat(area.Height, p.Y, true, true));
}

RectF CInstAllMaths3::ComputeAreaFloat(const RectF& area, float v)
{
    const float x = ComputeFloat(area.X, v, true, true);
    const float y = ComputeFloat(area.Y, v, true, true);
    const float w = ComputeFloat(area.Width, v, true, true);
    return RectF(x, y, w, ComputeFloat(area.Height, v, true, true));
}

bool CInstAllMaths3::R2L_GetBoolean(DWORD id, int index)
{
    if (!IsOutputOfType(index, kConnectorBoolean) || !GetInput(0) || !GetInput(1))
        return false;
    const bool a = GetInput(0)->GetBoolean(id);
    const bool b = GetInput(1)->GetBoolean(id);
    BeforeCompute();
    return ComputeBool(a, b, true, true);
}

int CInstAllMaths3::R2L_GetInt(DWORD id, int index)
{
    if (!IsOutputOfType(index, kConnectorInt))
        return 0;
    const int a = InputAsInt(0, id);
    const int b = InputAsInt(1, id);
    BeforeCompute();
    return ComputeInt(a, b, true, true);
}

float CInstAllMaths3::R2L_GetFloat(DWORD id, int index)
{
    if (!IsOutputOfType(index, kConnectorFloat))
        return 0.0f;
    const float a = InputAsFloat(0, id);
    const float b = InputAsFloat(1, id);
    BeforeCompute();
    return ComputeFloat(a, b, true, true);
}

CString CInstAllMaths3::R2L_GetString(DWORD id, int index)
{
    if (!IsOutputOfType(index, kConnectorString) || !GetInput(0) || !GetInput(1))
        return CString();
    BeforeCompute();
    if (IsIntLikeType(InputType(0)))
        return ComputeIntString(InputAsInt(0, id), GetInput(1)->GetString(id), true, true);
    if (IsIntLikeType(InputType(1)))
        return ComputeIntString(InputAsInt(1, id), GetInput(0)->GetString(id), true, true);
    const CString a = GetInput(0)->GetString(id);
    return ComputeString(a, GetInput(1)->GetString(id), true, true);
}

PointF CInstAllMaths3::R2L_GetPoint(DWORD id, int index)
{
    if (!IsOutputOfType(index, kConnectorPoint))
        return PointF(0, 0);
    auto operand = [&](int input) {
        const int type = InputType(input);
        if (type == kConnectorPoint)
            return GetInput(input)->GetPoint(id);
        if (IsNumberType(type)) {
            const float v = InputAsFloat(input, id);
            return PointF(v, v);
        }
        return PointF(0, 0);
    };
    const PointF a = operand(0);
    const PointF b = operand(1);
    BeforeCompute();
    return ComputePoint(a, b, true, true);
}

RectF* CInstAllMaths3::R2L_GetArea(DWORD id, int index)
{
    if (!IsOutputOfType(index, kConnectorArea) || !GetInput(0) || !GetInput(1))
        return nullptr;
    if (m_result.IsCached(id, CAllResultCache::kArea))
        return m_result.Area();
    RectF& result = m_result.PrepareArea(id);
    const int areaInput = InputType(0) == kConnectorArea ? 0 : 1;
    const int other = 1 - areaInput;
    const RectF* pArea = GetInput(areaInput)->GetArea(id);
    const RectF area = pArea ? *pArea : RectF();
    BeforeCompute();
    if (InputType(other) == kConnectorPoint)
        result = ComputeAreaPoint(area, GetInput(other)->GetPoint(id));
    else
        result = ComputeAreaFloat(area, InputAsFloat(other, id));
    return &result;
}

std::vector<float>* CInstAllMaths3::R2L_GetFloatArray(DWORD id, int index)
{
    if (!IsOutputOfType(index, kConnectorFloatArray) || !GetInput(0) || !GetInput(1))
        return nullptr;
    if (m_result.IsCached(id, CAllResultCache::kFloatArray))
        return m_result.Floats();
    std::vector<float>& result = m_result.PrepareFloats(id);
    CEngineLock lock(g_engineMutex);
    BeforeCompute();
    auto operand = [&](int input) {
        SOperand<float> op;
        const int type = InputType(input);
        if (type == kConnectorFloatArray) {
            op.isArray = true;
            if (const std::vector<float>* p = GetInput(input)->GetFloatArray(id))
                op.values = *p;
        } else if (type == kConnectorIntArray) {
            op.isArray = true;
            if (const std::vector<int>* p = GetInput(input)->GetIntArray(id))
                for (int n : *p)
                    op.values.push_back(static_cast<float>(n));
        } else if (IsNumberType(type)) {
            op.single = InputAsFloat(input, id);
        }
        return op;
    };
    const SOperand<float> a = operand(0);
    const SOperand<float> b = operand(1);
    Combine(a, b, result, [this](float x, float y, bool hasA, bool hasB) { return ComputeFloat(x, y, hasA, hasB); });
    return &result;
}

std::vector<int>* CInstAllMaths3::R2L_GetIntArray(DWORD id, int index)
{
    if (!IsOutputOfType(index, kConnectorIntArray) || !GetInput(0) || !GetInput(1))
        return nullptr;
    if (m_result.IsCached(id, CAllResultCache::kIntArray))
        return m_result.Ints();
    std::vector<int>& result = m_result.PrepareInts(id);
    CEngineLock lock(g_engineMutex);
    BeforeCompute();
    auto operand = [&](int input) {
        SOperand<int> op;
        const int type = InputType(input);
        if (type == kConnectorIntArray) {
            op.isArray = true;
            if (const std::vector<int>* p = GetInput(input)->GetIntArray(id))
                op.values = *p;
        } else if (type == kConnectorFloatArray) {
            op.isArray = true;
            if (const std::vector<float>* p = GetInput(input)->GetFloatArray(id))
                for (float x : *p)
                    op.values.push_back(NearIntOf(x));
        } else if (IsNumberType(type)) {
            op.single = InputAsInt(input, id);
        }
        return op;
    };
    const SOperand<int> a = operand(0);
    const SOperand<int> b = operand(1);
    Combine(a, b, result, [this](int x, int y, bool hasA, bool hasB) { return ComputeInt(x, y, hasA, hasB); });
    return &result;
}

std::vector<PointF>* CInstAllMaths3::R2L_GetPointArray(DWORD id, int index)
{
    if (!IsOutputOfType(index, kConnectorPointArray) || !GetInput(0) || !GetInput(1))
        return nullptr;
    if (m_result.IsCached(id, CAllResultCache::kPointArray))
        return m_result.Points();
    std::vector<PointF>& result = m_result.PreparePoints(id);
    CEngineLock lock(g_engineMutex);
    BeforeCompute();
    auto operand = [&](int input) {
        SOperand<PointF> op;
        op.single = PointF(0, 0);
        CConnectorIn* pIn = GetInput(input);
        const int type = InputType(input);
        if (type == kConnectorPointArray) {
            op.isArray = true;
            if (const std::vector<PointF>* p = pIn->GetPointArray(id))
                op.values = *p;
        } else if (type == kConnectorFloatArray) {
            op.isArray = true;
            if (const std::vector<float>* p = pIn->GetFloatArray(id))
                for (float x : *p)
                    op.values.emplace_back(x, x);
        } else if (type == kConnectorIntArray) {
            op.isArray = true;
            if (const std::vector<int>* p = pIn->GetIntArray(id))
                for (int n : *p)
                    op.values.emplace_back(static_cast<float>(n), static_cast<float>(n));
        } else if (type == kConnectorPoint) {
            op.single = pIn->GetPoint(id);
        } else if (IsNumberType(type)) {
            const float v = InputAsFloat(input, id);
            op.single = PointF(v, v);
        }
        return op;
    };
    const SOperand<PointF> a = operand(0);
    const SOperand<PointF> b = operand(1);
    Combine(a, b, result,
            [this](const PointF& x, const PointF& y, bool hasA, bool hasB) { return ComputePoint(x, y, hasA, hasB); });
    return &result;
}

std::vector<CString>* CInstAllMaths3::R2L_GetStringArray(DWORD id, int index)
{
    if (!IsOutputOfType(index, kConnectorStringArray) || !GetInput(0) || !GetInput(1))
        return nullptr;
    if (m_result.IsCached(id, CAllResultCache::kStringArray))
        return m_result.Strings();
    std::vector<CString>& result = m_result.PrepareStrings(id);
    CEngineLock lock(g_engineMutex);
    BeforeCompute();
    auto isIntSide = [&](int input) {
        const int type = InputType(input);
        return IsIntLikeType(type) || type == kConnectorIntArray;
    };
    const int intSide = isIntSide(0) ? 0 : isIntSide(1) ? 1 : -1;
    if (intSide < 0) {
        auto operand = [&](int input) {
            SOperand<CString> op;
            const int type = InputType(input);
            if (type == kConnectorStringArray) {
                op.isArray = true;
                if (const std::vector<CString>* p = GetInput(input)->GetStringArray(id))
                    op.values = *p;
            } else if (type == kConnectorString) {
                op.single = GetInput(input)->GetString(id);
            }
            return op;
        };
        const SOperand<CString> a = operand(0);
        const SOperand<CString> b = operand(1);
        Combine(a, b, result, [this](const CString& x, const CString& y, bool hasA, bool hasB) {
            return ComputeString(x, y, hasA, hasB);
        });
        return &result;
    }
    // An integer side and a text side: each counts as an array only when one arrives.
    const int textSide = 1 - intSide;
    // A single value's output would answer an array of one, which would stop it applying to every
    // element, so only array inputs are asked for arrays; they count as arrays only when one arrives.
    SOperand<int> n;
    if (InputType(intSide) == kConnectorIntArray)
        if (const std::vector<int>* p = GetInput(intSide)->GetIntArray(id)) {
            n.isArray = true;
            n.values = *p;
        }
    if (IsIntLikeType(InputType(intSide)))
        n.single = InputAsInt(intSide, id);
    SOperand<CString> s;
    if (InputType(textSide) == kConnectorStringArray)
        if (const std::vector<CString>* p = GetInput(textSide)->GetStringArray(id)) {
            s.isArray = true;
            s.values = *p;
        }
    if (InputType(textSide) == kConnectorString)
        s.single = GetInput(textSide)->GetString(id);
    Combine(n, s, result, [this](int x, const CString& y, bool hasN, bool hasS) {
        return ComputeIntString(x, y, hasN, hasS);
    });
    return &result;
}
