#include "components/stream/BiquadResponse.h"

#include <cmath>

#include "core/Connector.h"
#include "engine/EngineMutex.h"
#include "platform/win32/Resources.h"

namespace {

constexpr UINT kIdsFreqName = 20452, kIdsFreqDescription = 20453;
constexpr UINT kIdsPhaseName = 20481, kIdsPhaseDescription = 20482;

constexpr double kTwoPi = 6.283185307179586;

// |x0 + x1 e^-iw + x2 e^-2iw|^2 as the sum of cosines: (x0^2 + x1^2 + x2^2)
// + 2 (x0 x1 + x1 x2) cos w + 2 x0 x2 cos 2w.
double SquaredMagnitude(double x0, double x1, double x2, double w)
{
    return (x0 * x0 + x1 * x1 + x2 * x2) + 2 * (x0 * x1 + x1 * x2) * std::cos(w) + 2 * x0 * x2 * std::cos(2 * w);
}

} // namespace

CInstBiquadResponseBase::CInstBiquadResponseBase(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

void CInstBiquadResponseBase::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(id);
}

std::vector<float>* CInstBiquadResponseBase::R2L_GetFloatArray(DWORD id, int index)
{
    (void)index;
    if (static_cast<int>(id) != m_lastComputeId) {
        m_lastComputeId = static_cast<int>(id);
        Recompute(id);
    }
    return &m_curve;
}

bool CInstBiquadResponseBase::IsInputLinked(int index)
{
    (void)index;
    return false;
}

void CInstBiquadResponseBase::Recompute(DWORD id)
{
    auto number = [&](int n) -> double {
        CConnectorIn* pIn = GetInput(n);
        return pIn ? static_cast<double>(pIn->GetFloat(id)) : 0.0;
    };
    auto flag = [&](int n) {
        CConnectorIn* pIn = GetInput(n);
        return pIn && pIn->GetBoolean(id);
    };
    const SCoefficients c{number(0), number(1), number(2), number(3), number(4), number(5)};
    const double start = number(6);
    const double end = number(7);
    CConnectorIn* pCount = GetInput(8);
    const int n = pCount ? pCount->GetInt(id) : 0;
    const double rate = number(9);
    const bool bDecibels = ReadsDecibels() && flag(10);
    const bool bLog = flag(LogAxisInput());

    const double logStart = std::log10(start);
    const double step = bLog ? (std::log10(end) - logStart) / n : (end - start) / n;

    CEngineLock lock(g_engineMutex);
    m_curve.clear();
    if (n > 0)
        m_curve.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double frequency = bLog ? std::pow(10.0, logStart + i * step) : start + i * step;
        const double w = frequency * kTwoPi / rate;
        m_curve.push_back(static_cast<float>(PointValue(c, w, bDecibels)));
    }
}

CString CInstBiquadFreq::GetName() { return LoadResString(kIdsFreqName); }
CString CInstBiquadFreq::GetDescription() { return LoadResString(kIdsFreqDescription); }

double CInstBiquadFreq::PointValue(const SCoefficients& c, double w, bool bDecibels) const
{
    const double power = SquaredMagnitude(c.b0, c.b1, c.b2, w) / SquaredMagnitude(c.a0, c.a1, c.a2, w);
    return bDecibels ? 10 * std::log10(power) : power;
}

CString CInstBiquadPhase::GetName() { return LoadResString(kIdsPhaseName); }
CString CInstBiquadPhase::GetDescription() { return LoadResString(kIdsPhaseDescription); }

double CInstBiquadPhase::PointValue(const SCoefficients& c, double w, bool bDecibels) const
{
    (void)bDecibels;
    const double C0 = c.b0 * c.a0 + c.b1 * c.a1 + c.b2 * c.a2;
    const double C1 = c.b0 * c.a1 + c.b1 * c.a0 + c.b1 * c.a2 + c.b2 * c.a1;
    const double C2 = c.b0 * c.a2 + c.b2 * c.a0;
    const double J = c.b1 * c.a0 - c.b0 * c.a1 + c.b2 * c.a1 - c.b1 * c.a2;
    const double K = 2 * (c.b2 * c.a0 - c.b0 * c.a2);
    const double D = SquaredMagnitude(c.a0, c.a1, c.a2, w);
    const double R = (C0 + C1 * std::cos(w) + C2 * std::cos(2 * w)) / D;
    const double X = (J + K * std::cos(w)) * std::sin(w) / D;
    return std::atan2(R, X);
}
