#include "components/stream/FloatArrayFourier.h"

#include <algorithm>
#include <cmath>

#include "components/maths/Fft.h"
#include "components/stream/EventPulls.h"
#include "components/stream/FloatArrayTools.h"
#include "platform/win32/Resources.h"

using namespace eventpulls;

namespace {

// Both arrays padded with zeros to the longer length.
void PadToLonger(std::vector<float>& a, std::vector<float>& b)
{
    const size_t n = std::max(a.size(), b.size());
    a.resize(n, 0.0f);
    b.resize(n, 0.0f);
}

} // namespace

CInstFloatArraySpectrum::CInstFloatArraySpectrum(WORD typeId, CInstCustom* pParent, const float* pPosition,
                                                 UINT nameId, UINT descriptionId)
    : CInst(typeId, pParent, pPosition), m_nameId(nameId), m_descriptionId(descriptionId)
{
}

CString CInstFloatArraySpectrum::GetName() { return LoadResString(m_nameId); }
CString CInstFloatArraySpectrum::GetDescription() { return LoadResString(m_descriptionId); }

void CInstFloatArraySpectrum::L2R_TriggerId(DWORD id, int index)
{
    if (index != 2)
        return;
    const std::vector<float>* pA = PullFloatArray(this, 0, id);
    const std::vector<float>* pB = PullFloatArray(this, 1, id);
    if (!Compute(pA ? *pA : std::vector<float>(), pB ? *pB : std::vector<float>()))
        return;
    Fire(this, 0, id);
    Fire(this, 1, id);
}

std::vector<float>* CInstFloatArraySpectrum::R2L_GetFloatArray(DWORD id, int index)
{
    (void)id;
    return &m_results[index == 1 ? 1 : 0];
}

void CInstFloatArraySpectrum::SaveData(CArchive& ar)
{
    SaveFloatArrayRecord(ar, m_results[0]);
    SaveFloatArrayRecord(ar, m_results[1]);
}

void CInstFloatArraySpectrum::LoadData(CArchive& ar, short version)
{
    (void)version;
    std::vector<float> first = LoadFloatArrayRecord(ar);
    std::vector<float> second = LoadFloatArrayRecord(ar);
    m_results[0] = std::move(first);
    m_results[1] = std::move(second);
}

CInstFloatArrayTransform::CInstFloatArrayTransform(WORD typeId, CInstCustom* pParent, const float* pPosition,
                                                   UINT nameId, UINT descriptionId, int direction)
    : CInstFloatArraySpectrum(typeId, pParent, pPosition, nameId, descriptionId), m_direction(direction)
{
}

bool CInstFloatArrayTransform::Compute(std::vector<float> re, std::vector<float> im)
{
    const size_t c = std::min(std::max(re.size(), im.size()), static_cast<size_t>(kMaxLength));
    re.resize(c, 0.0f);
    im.resize(c, 0.0f);
    const size_t e = FloorPowerOfTwo(static_cast<uint32_t>(c));
    if (e == 0)
        return false;
    std::vector<double> dre(re.begin(), re.begin() + static_cast<std::ptrdiff_t>(e));
    std::vector<double> dim(im.begin(), im.begin() + static_cast<std::ptrdiff_t>(e));
    ComputeFFT(static_cast<int16_t>(m_direction), static_cast<int32_t>(e), dre.data(), dim.data());
    for (size_t i = 0; i < e; ++i) {
        re[i] = static_cast<float>(dre[i]);
        im[i] = static_cast<float>(dim[i]);
    }
    m_results[0] = std::move(re);
    m_results[1] = std::move(im);
    return true;
}

CInstFloatArrayFFT::CInstFloatArrayFFT(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstFloatArrayTransform(typeId, pParent, pPosition, 21864, 21863, 1)
{
}

CInstFloatArrayIFFT::CInstFloatArrayIFFT(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstFloatArrayTransform(typeId, pParent, pPosition, 22595, 22596, -1)
{
}

CInstFloatArrayToMagPhase::CInstFloatArrayToMagPhase(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstFloatArraySpectrum(typeId, pParent, pPosition, 22994, 22995)
{
}

bool CInstFloatArrayToMagPhase::Compute(std::vector<float> re, std::vector<float> im)
{
    PadToLonger(re, im);
    m_results[0].resize(re.size());
    m_results[1].resize(re.size());
    for (size_t i = 0; i < re.size(); ++i) {
        m_results[0][i] = std::hypot(re[i], im[i]);
        m_results[1][i] = std::atan2(im[i], re[i]);
    }
    return true;
}

CInstFloatArrayFromMagPhase::CInstFloatArrayFromMagPhase(WORD typeId, CInstCustom* pParent,
                                                         const float* pPosition)
    : CInstFloatArraySpectrum(typeId, pParent, pPosition, 24974, 24975)
{
}

bool CInstFloatArrayFromMagPhase::Compute(std::vector<float> magnitude, std::vector<float> phase)
{
    PadToLonger(magnitude, phase);
    m_results[0].resize(magnitude.size());
    m_results[1].resize(magnitude.size());
    for (size_t i = 0; i < magnitude.size(); ++i) {
        m_results[0][i] = std::cos(phase[i]) * magnitude[i];
        m_results[1][i] = magnitude[i] * std::sin(phase[i]);
    }
    return true;
}
