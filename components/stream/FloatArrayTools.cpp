#include "components/stream/FloatArrayTools.h"

#include <algorithm>
#include <cmath>

#include "components/stream/EventPulls.h"
#include "core/Connector.h"
#include "core/FloatToInt.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/Resources.h"

using namespace eventpulls;

namespace {

// The record of Norm from this file version on.
constexpr short kNormRecordVersion = 102;

// Position of the first entry that no later entry beats strictly.
template <class Better> size_t FirstExtreme(const std::vector<float>& v, Better better)
{
    size_t best = 0;
    for (size_t i = 1; i < v.size(); ++i)
        if (better(v[i], v[best]))
            best = i;
    return best;
}

} // namespace

void SaveFloatArrayRecord(CArchive& ar, const std::vector<float>& values)
{
    ar << static_cast<int>(values.size());
    for (float v : values)
        ar << v;
}

std::vector<float> LoadFloatArrayRecord(CArchive& ar)
{
    int n = 0;
    ar >> n;
    if (n < 0)
        AfxThrowArchiveException(CArchiveException::badIndex);
    ar.CheckAvailable(static_cast<ULONGLONG>(n), 4);
    std::vector<float> values(static_cast<size_t>(n));
    for (float& v : values)
        ar >> v;
    return values;
}

// ---- max and min ----------------------------------------------------------------------------------

CInstFloatArrayExtreme::CInstFloatArrayExtreme(WORD typeId, CInstCustom* pParent, const float* pPosition,
                                               bool bMaximum)
    : CInst(typeId, pParent, pPosition), m_bMaximum(bMaximum)
{
}

void CInstFloatArrayExtreme::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    m_index = 0;
    m_value = 0.0f;
    const std::vector<float>* p = PullFloatArray(this, 0, id);
    if (p && !p->empty()) {
        const size_t at = m_bMaximum ? FirstExtreme(*p, [](float a, float b) { return a > b; })
                                     : FirstExtreme(*p, [](float a, float b) { return a < b; });
        m_index = static_cast<int>(at);
        m_value = (*p)[at];
    }
    Fire(this, 0, id);
    Fire(this, 1, id);
}

int CInstFloatArrayExtreme::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    if (index == 0)
        return m_index;
    return index == 1 ? FloatToIntTrunc(m_value) : 0;
}

float CInstFloatArrayExtreme::R2L_GetFloat(DWORD id, int index)
{
    (void)id;
    if (index == 0)
        return static_cast<float>(m_index);
    return index == 1 ? m_value : 0.0f;
}

CInstFloatArrayMax::CInstFloatArrayMax(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstFloatArrayExtreme(typeId, pParent, pPosition, true)
{
}

CString CInstFloatArrayMax::GetName() { return LoadResString(21805); }
CString CInstFloatArrayMax::GetDescription() { return LoadResString(21806); }

CInstFloatArrayMin::CInstFloatArrayMin(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstFloatArrayExtreme(typeId, pParent, pPosition, false)
{
}

CString CInstFloatArrayMin::GetName() { return LoadResString(21797); }
CString CInstFloatArrayMin::GetDescription() { return LoadResString(21798); }

// ---- norm -----------------------------------------------------------------------------------------

CInstFloatArrayNorm::CInstFloatArrayNorm(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToSoundList();
}

CString CInstFloatArrayNorm::GetName() { return LoadResString(22423); }
CString CInstFloatArrayNorm::GetDescription() { return LoadResString(22422); }

void CInstFloatArrayNorm::Recompute(DWORD id)
{
    m_result.clear();
    const std::vector<float>* p = PullFloatArray(this, 0, id);
    if (!p || p->empty())
        return;
    m_result.assign(p->size(), 0.0f);
    const float max = (*p)[FirstExtreme(*p, [](float a, float b) { return a > b; })];
    const float min = (*p)[FirstExtreme(*p, [](float a, float b) { return a < b; })];
    const float peak = std::fabs(max) > std::fabs(min) ? std::fabs(max) : std::fabs(min);
    if (peak == 0.0f)
        return;
    const float scale = 1.0f / peak;
    for (size_t i = 0; i < p->size(); ++i)
        m_result[i] = scale * (*p)[i];
}

void CInstFloatArrayNorm::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    if (m_bHandledOnce && id == m_lastId)
        return;
    m_bHandledOnce = true;
    m_lastId = id;
    Recompute(id);
    Fire(this, 0, id);
}

void CInstFloatArrayNorm::Init()
{
    CInst::Init();
    if (m_bRecomputeAtStart)
        Recompute(NewTriggerId());
}

std::vector<float>* CInstFloatArrayNorm::R2L_GetFloatArray(DWORD id, int index)
{
    (void)id, (void)index;
    return &m_result;
}

void CInstFloatArrayNorm::SaveData(CArchive& ar) { SaveFloatArrayRecord(ar, m_result); }

void CInstFloatArrayNorm::LoadData(CArchive& ar, short version)
{
    if (version < kNormRecordVersion) {
        m_bRecomputeAtStart = true;
        return;
    }
    m_result = LoadFloatArrayRecord(ar);
}

// ---- resample -------------------------------------------------------------------------------------

CInstFloatArrayResample::CInstFloatArrayResample(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToSoundList();
}

CString CInstFloatArrayResample::GetName() { return LoadResString(21880); }
CString CInstFloatArrayResample::GetDescription() { return LoadResString(21879); }

std::vector<float> CInstFloatArrayResample::Resample(const std::vector<float>& in, int length, int mode,
                                                     bool bCyclic)
{
    if (length <= 0)
        return {};
    std::vector<float> out(static_cast<size_t>(length), 0.0f);
    const int h = static_cast<int>(in.size());
    if (h == 0)
        return out;
    out[0] = in[0];
    if (length == 1)
        return out;
    mode = std::clamp(mode, 0, 2);
    const float t = bCyclic ? static_cast<float>(h) / static_cast<float>(length)
                            : static_cast<float>(h - 1) / static_cast<float>(length - 1);
    auto wrap = [h](long long i) { return static_cast<size_t>(((i % h) + h) % h); };
    auto neighbour = [&](long long i) {
        return bCyclic ? in[wrap(i)] : in[static_cast<size_t>(std::clamp<long long>(i, 0, h - 1))];
    };
    float x = 0.0f;
    for (int k = 1; k < length; ++k) {
        x = x + t;
        const long long i = static_cast<long long>(x);
        const float f = x - static_cast<float>(i);
        float v;
        if (mode == 0) {
            v = in[wrap(static_cast<long long>(x + 0.5f))];
        } else if (mode == 1) {
            const float a = in[wrap(i)];
            const float b = in[wrap(i + 1)];
            v = (b - a) * f + a;
        } else {
            const float p = neighbour(i - 1), q = neighbour(i), r = neighbour(i + 1), s = neighbour(i + 2);
            v = ((((q - r) * 3.0f - p + s) * 0.5f * f + (2.0f * r + p - (5.0f * q + s) * 0.5f)) * f +
                 (r - p) * 0.5f) *
                    f +
                q;
        }
        out[static_cast<size_t>(k)] = v;
    }
    return out;
}

int CInstFloatArrayResample::ReadLength(DWORD id) { return std::max(0, PullInt(this, 1, id)); }

int CInstFloatArrayResample::ReadMode(DWORD id) { return std::clamp(PullInt(this, 2, id), 0, 2); }

bool CInstFloatArrayResample::ReadCyclic(DWORD id) { return PullBoolean(this, 3, id); }

void CInstFloatArrayResample::Run(DWORD id)
{
    const std::vector<float>* p = PullFloatArray(this, 0, id);
    m_length = ReadLength(id);
    m_mode = ReadMode(id);
    m_bCyclic = ReadCyclic(id);
    m_result.clear();
    if (!p || m_length == 0)
        return;
    m_result = Resample(*p, m_length, m_mode, m_bCyclic);
    Fire(this, 0, id);
}

void CInstFloatArrayResample::L2R_TriggerId(DWORD id, int index)
{
    switch (index) {
    case 0:
        Run(id);
        break;
    case 1:
        if (ReadLength(id) != m_length)
            Run(id);
        break;
    case 2:
        if (ReadMode(id) != m_mode)
            Run(id);
        break;
    case 3:
        if (ReadCyclic(id) != m_bCyclic)
            Run(id);
        break;
    default:
        break;
    }
}

void CInstFloatArrayResample::Init()
{
    CInst::Init();
    Run(NewTriggerId());
}

std::vector<float>* CInstFloatArrayResample::R2L_GetFloatArray(DWORD id, int index)
{
    (void)id, (void)index;
    return &m_result;
}

// ---- draw -----------------------------------------------------------------------------------------

CInstFloatArrayDraw::CInstFloatArrayDraw(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstFloatArrayDraw::GetName() { return LoadResString(21736); }
CString CInstFloatArrayDraw::GetDescription() { return LoadResString(21735); }

int CInstFloatArrayDraw::ClampedIndex(DWORD id)
{
    return std::min(std::max(0, PullInt(this, 1, id)), static_cast<int>(m_values.size()) - 1);
}

void CInstFloatArrayDraw::Draw(DWORD id)
{
    const bool bDown = PullBoolean(this, 3, id);
    CConnectorIn* pValue = GetInput(2);
    if (bDown && !m_bPenDown) {
        m_lastIndex = ClampedIndex(id);
        m_lastValue = pValue ? pValue->GetFloat(id) : 0.0f;
        m_bLastValid = true;
        m_bPenDown = true;
    } else if (!bDown && m_bPenDown) {
        m_bLastValid = false;
        m_bPenDown = false;
    }
    if (!m_bLastValid)
        return;
    const float v = pValue ? pValue->GetFloat(id) : 0.0f;
    const int e = ClampedIndex(id);
    const int s = m_lastIndex;
    const float w = m_lastValue;
    const int n = static_cast<int>(m_values.size());
    std::vector<float> copy = m_values;
    auto set = [&](int i, float value) {
        if (i >= 0 && i < n)
            copy[static_cast<size_t>(i)] = value;
    };
    if (s == e) {
        set(e, v);
    } else {
        const float slope = (v - w) / static_cast<float>(e - s);
        const int step = s < e ? 1 : -1;
        for (int i = s; i != e; i += step)
            set(i, w + static_cast<float>(i - s) * slope);
    }
    bool bSame = true;
    for (int i = 0; i < n && bSame; ++i)
        bSame = copy[static_cast<size_t>(i)] == m_values[static_cast<size_t>(i)];
    if (!bSame) {
        m_values = std::move(copy);
        Fire(this, 0, id);
    }
    m_lastIndex = e;
    m_lastValue = v;
}

void CInstFloatArrayDraw::L2R_TriggerId(DWORD id, int index)
{
    switch (index) {
    case 0: {
        const size_t length = static_cast<size_t>(std::max(0, PullInt(this, 0, id)));
        if (length == m_values.size())
            return;
        m_values.resize(length, 0.0f);
        Fire(this, 0, id);
        break;
    }
    case 4:
        Draw(id);
        break;
    case 5: {
        const std::vector<float>* p = PullFloatArray(this, 5, id);
        if (!p || p->empty())
            return;
        std::vector<float> copy = *p;
        copy.resize(m_values.size(), 0.0f);
        m_values = std::move(copy);
        break;
    }
    default:
        break;
    }
}

std::vector<float>* CInstFloatArrayDraw::R2L_GetFloatArray(DWORD id, int index)
{
    (void)id, (void)index;
    return &m_values;
}

void CInstFloatArrayDraw::SaveData(CArchive& ar) { SaveFloatArrayRecord(ar, m_values); }

void CInstFloatArrayDraw::LoadData(CArchive& ar, short version)
{
    (void)version;
    m_values = LoadFloatArrayRecord(ar);
}
