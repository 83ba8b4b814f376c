#include "components/maths/Conversion.h"

#include <cmath>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "engine/Synth.h"
#include "platform/win32/Resources.h"

namespace {

constexpr int T = kConnectorTemplate;
constexpr int F = kConnectorFloat;
constexpr int FA = kConnectorFloatArray;
constexpr int P = kConnectorPoint;
constexpr int PA = kConnectorPointArray;
constexpr int A = kConnectorArea;

constexpr float kDefaultRate = 44100.0f;

// Name ids; the description is the next id.
constexpr UINT kIdsFromDecibel = 22760;
constexpr UINT kIdsToDecibel = 22762;
constexpr UINT kIdsFreqToHz = 22764;
constexpr UINT kIdsHzToFreq = 22766;
constexpr UINT kIdsFreqToPitch = 22768;
constexpr UINT kIdsPitchToFreq = 22770;
constexpr UINT kIdsHzToPitch = 22772;
constexpr UINT kIdsPitchToHz = 22774;
constexpr UINT kIdsGridToPixel = 22776;

const CTypeCombinationList& PointAndFloatList()
{
    static const CTypeCombinationList s_list = {{T, T}, {F, F}, {FA, FA}, {P, P}, {PA, PA}};
    return s_list;
}

} // namespace

// ---- decibels -----------------------------------------------------------------------------------------

CInstAllDecibelBase::CInstAllDecibelBase(WORD typeId, CInstCustom* pParent, const float* pPosition, UINT nameId)
    : CInstAllBase(typeId, pParent, pPosition), m_nameId(nameId)
{
}

CString CInstAllDecibelBase::GetName() { return LoadResString(m_nameId); }

CString CInstAllDecibelBase::GetDescription() { return LoadResString(m_nameId + 1); }

bool CInstAllDecibelBase::CanOutputTakeType(int outputIndex)
{
    (void)outputIndex;
    return true;
}

bool CInstAllDecibelBase::CanInputTakeType(int inputIndex)
{
    (void)inputIndex;
    return true;
}

bool CInstAllDecibelBase::IsOutputOfType(int index, int connectorType) const
{
    CConnectorOut* pOut = GetOutput(index);
    return pOut && pOut->GetType() == connectorType && GetInput(0);
}

float CInstAllDecibelBase::R2L_GetFloat(DWORD id, int index)
{
    if (!IsOutputOfType(index, F))
        return 0.0f;
    return Convert(GetInput(0)->GetFloat(id));
}

std::vector<float>* CInstAllDecibelBase::R2L_GetFloatArray(DWORD id, int index)
{
    if (!IsOutputOfType(index, FA))
        return nullptr;
    if (id == m_resultId)
        return &m_result;
    m_resultId = id;
    m_result.clear();
    if (const std::vector<float>* pIn = GetInput(0)->GetFloatArray(id)) {
        m_result.reserve(pIn->size());
        for (float x : *pIn)
            m_result.push_back(Convert(x));
    }
    return &m_result;
}

void CInstAllDecibelBase::L2R_TriggerId(DWORD id, int index) { ForwardTrigger(this, id, index); }

const CTypeCombinationList& CInstAllDecibelBase::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = {{T, T}, {F, F}, {FA, FA}};
    return s_list;
}

CInstAllFromDecibel::CInstAllFromDecibel(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllDecibelBase(429, pParent, pPosition, kIdsFromDecibel)
{
    (void)typeId;
}

float CInstAllFromDecibel::Convert(float x) { return std::pow(10.0f, x / 20.0f); }

CInstAllToDecibel::CInstAllToDecibel(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllDecibelBase(371, pParent, pPosition, kIdsToDecibel)
{
    if (typeId == 229)
        FixInputType(0, FA);
}

void CInstAllToDecibel::LoadData(CArchive& ar, short version) { LoadDataFrom170(ar, version); }

float CInstAllToDecibel::Convert(float x) { return 20.0f * std::log10(x); }

// ---- one-operand conversions --------------------------------------------------------------------------

CInstAllConversion::CInstAllConversion(WORD typeId, CInstCustom* pParent, const float* pPosition, UINT nameId)
    : CInstAllMaths2(typeId, pParent, pPosition), m_nameId(nameId)
{
}

CString CInstAllConversion::GetName() { return LoadResString(m_nameId); }

CString CInstAllConversion::GetDescription() { return LoadResString(m_nameId + 1); }

const CTypeCombinationList& CInstAllConversion::GetTypeCombinations() { return PointAndFloatList(); }

CInstAllRateConversion::CInstAllRateConversion(WORD typeId, CInstCustom* pParent, const float* pPosition,
                                               UINT nameId)
    : CInstAllConversion(typeId, pParent, pPosition, nameId), ISampleRateListener(GetSynth())
{
    Register();
    AddToAttachList();
}

CInstAllRateConversion::~CInstAllRateConversion() { Unregister(); }

void CInstAllRateConversion::Detach(CInst* pArg)
{
    (void)pArg;
    Unregister();
}

void CInstAllRateConversion::Attach(CInst* pArg)
{
    (void)pArg;
    Register();
    FireOutput();
}

void CInstAllRateConversion::BeforeCompute()
{
    m_rate = kDefaultRate;
    if (CSynth* pSynth = GetSynth())
        m_rate = pSynth->GetSampleRate();
}

void CInstAllRateConversion::OnSampleRateChanged() { FireOutput(); }

void CInstAllRateConversion::FireOutput()
{
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(NewTriggerId());
}

CInstAllFreqToHz::CInstAllFreqToHz(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllRateConversion(673, pParent, pPosition, kIdsFreqToHz)
{
    (void)typeId;
}

float CInstAllFreqToHz::ComputeFloat(float x) { return x * m_rate * 0.5f; }

CInstAllHzToFreq::CInstAllHzToFreq(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllRateConversion(674, pParent, pPosition, kIdsHzToFreq)
{
    (void)typeId;
}

float CInstAllHzToFreq::ComputeFloat(float x) { return x * 2.0f / m_rate; }

CInstAllFreqToPitch::CInstAllFreqToPitch(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllRateConversion(670, pParent, pPosition, kIdsFreqToPitch)
{
    (void)typeId;
}

// 57 rather than 69: normalised 1.0 is half the rate, an octave below it.
float CInstAllFreqToPitch::ComputeFloat(float x)
{
    if (!(x > 0.0f))
        return 0.0f;
    return 12.0f * std::log2(x * m_rate / 440.0f) + 57.0f;
}

CInstAllPitchToFreq::CInstAllPitchToFreq(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllRateConversion(669, pParent, pPosition, kIdsPitchToFreq)
{
    if (typeId == 283)
        FixInputType(0, F);
}

void CInstAllPitchToFreq::LoadData(CArchive& ar, short version) { LoadDataFrom170(ar, version); }

float CInstAllPitchToFreq::ComputeFloat(float x) { return std::pow(2.0f, (x - 57.0f) / 12.0f) * 440.0f / m_rate; }

CInstAllHzToPitch::CInstAllHzToPitch(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllConversion(672, pParent, pPosition, kIdsHzToPitch)
{
    (void)typeId;
}

float CInstAllHzToPitch::ComputeFloat(float x)
{
    if (!(x > 0.0f))
        return 0.0f;
    return 12.0f * std::log2(x / 440.0f) + 69.0f;
}

CInstAllPitchToHz::CInstAllPitchToHz(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllConversion(671, pParent, pPosition, kIdsPitchToHz)
{
    (void)typeId;
}

float CInstAllPitchToHz::ComputeFloat(float x) { return std::pow(2.0f, (x - 69.0f) / 12.0f) * 440.0f; }

CInstGridToPixel::CInstGridToPixel(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllConversion(430, pParent, pPosition, kIdsGridToPixel)
{
    if (typeId == 422)
        FixInputType(0, F);
    else if (typeId == 423)
        FixInputType(0, A);
}

void CInstGridToPixel::LoadData(CArchive& ar, short version) { LoadDataFrom170(ar, version); }

const CTypeCombinationList& CInstGridToPixel::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = {{T, T}, {F, F}, {FA, FA}, {P, P}, {PA, PA}, {A, A}};
    return s_list;
}

float CInstGridToPixel::ComputeFloat(float x) { return x * 8.0f; }
