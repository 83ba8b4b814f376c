#include "components/io/LabJackU3.h"

#include <algorithm>

#include "platform/hw/LabJackUD.h"

namespace {

// The UD driver's own constants.
constexpr long kDeviceU3 = 3;
constexpr long kConnectUsb = 1;
constexpr long kAnalogIn = 10;
constexpr long kAnalogInDifferential = 15;
constexpr long kDigitalBitIn = 30;
constexpr long kAnalogEnablePort = 2015;
constexpr long kPinConfigurationReset = 2017;
constexpr long kTemperatureChannel = 30;

const SLabJackApi* Api()
{
    const SLabJackApi* pApi = GetLabJackApiOverride();
    return pApi ? pApi : ResolveLabJackApi();
}

} // namespace

CLabJackU3::CLabJackU3(bool bHV) : m_analogMask(bHV ? 15 : 0), m_bHV(bHV ? 1 : 0)
{
    std::fill(std::begin(m_negative), std::end(m_negative), kSingleEnded);
}

bool CLabJackU3::Open(const CString& address)
{
    if (m_bOpen)
        return true;
    const SLabJackApi* pApi = Api();
    if (!pApi)
        return false;
    const bool bFirst = address.IsEmpty();
    long handle = 0;
    if (pApi->OpenLabJack(kDeviceU3, kConnectUsb, bFirst ? "1" : address.GetString(), bFirst ? 1 : 0, &handle) != 0)
        return false;
    m_handle = handle;
    m_bOpen = 1;
    pApi->ePut(m_handle, kPinConfigurationReset, 0, 0, 0);
    return true;
}

void CLabJackU3::Close()
{
    m_bOpen = 0;
    m_handle = 0;
}

bool CLabJackU3::IsTimerCounterPin(int line) const
{
    return line >= m_pinOffset && line < m_pinOffset + m_timers + m_counters;
}

void CLabJackU3::ConfigureLines(DWORD analogMask, DWORD inputMask, const short* pNegative16)
{
    const SLabJackApi* pApi = Api();
    if (!m_bOpen || !pApi)
        return;
    m_analogMask = analogMask & 0xFFFF;
    m_inputMask = inputMask & kAllLines;
    std::copy_n(pNegative16, kAnalogLines, m_negative);
    pApi->ePut(m_handle, kAnalogEnablePort, 0, m_analogMask, 16);
}

void CLabJackU3::ConfigureTimers(int timers, int counters, int pinOffset, int clockBase, int divisor,
                                 const int* pModes2, const int* pValues2, bool bDivisor)
{
    const SLabJackApi* pApi = Api();
    if (!m_bOpen || !pApi)
        return;
    timers = std::clamp(timers, 0, 2);
    // A divided clock leaves only counter 1.
    counters = std::clamp(counters, 0, bDivisor ? 1 : 2);
    long counterEnables[2] = {bDivisor ? 0 : long(counters > 0), bDivisor ? long(counters > 0) : long(counters > 1)};
    long timerEnables[2] = {long(timers > 0), long(timers > 1)};
    for (int n = 0; n < timers + counters; ++n)
        if (pinOffset + n < kAnalogLines)
            m_analogMask &= ~(DWORD(1) << (pinOffset + n));
    pApi->ePut(m_handle, kAnalogEnablePort, 0, m_analogMask, 16);
    long modes[2] = {pModes2[0], pModes2[1]};
    double values[2] = {double(pValues2[0]), double(pValues2[1])};
    pApi->eTCConfig(m_handle, timerEnables, counterEnables, pinOffset, clockBase, divisor, modes, values, 0, 0);
    std::lock_guard lock(m_mutex);
    m_timers = timers;
    m_counters = counters;
    m_pinOffset = pinOffset;
    m_bDivisor = bDivisor ? 1 : 0;
}

void CLabJackU3::ReadAll()
{
    const SLabJackApi* pApi = Api();
    if (!m_bOpen || !pApi)
        return;
    auto typeOf = [this](int line) { return IsAnalogLine(line) ? kAnalogInDifferential : kDigitalBitIn; };
    auto isRead = [this](int line) { return IsInputLine(line) && !IsTimerCounterPin(line); };
    for (int line = 0; line < kLines; ++line)
        if (isRead(line))
            pApi->AddRequest(m_handle, typeOf(line), line, 0, IsAnalogLine(line) ? m_negative[line] : 0, 0);
    pApi->AddRequest(m_handle, kAnalogIn, kTemperatureChannel, 0, 0, 0);
    pApi->GoOne(m_handle);
    // A request that failed keeps its previous value; the others still count.
    for (int line = 0; line < kLines; ++line) {
        if (!isRead(line))
            continue;
        double value = 0;
        if (pApi->GetResult(m_handle, typeOf(line), line, &value) != 0)
            continue;
        if (IsAnalogLine(line))
            m_analog[line] = static_cast<float>(value);
        else
            m_digital[line] = value == 1.0 ? 1 : 0;
    }
    double kelvin = 0;
    if (pApi->GetResult(m_handle, kAnalogIn, kTemperatureChannel, &kelvin) == 0)
        m_temperature = static_cast<float>(kelvin - 273.0);

    long resetTimers[2];
    long resetCounters[2];
    int timers, counters;
    bool bDivisor;
    {
        std::lock_guard lock(m_mutex);
        timers = m_timers;
        counters = m_counters;
        bDivisor = m_bDivisor != 0;
        resetTimers[0] = m_resets[0];
        resetTimers[1] = m_resets[1];
        resetCounters[0] = m_resets[2];
        resetCounters[1] = m_resets[3];
        std::fill(std::begin(m_resets), std::end(m_resets), BYTE(0));
    }
    if (timers + counters == 0)
        return;
    long readTimers[2] = {long(timers > 0), long(timers > 1)};
    long readCounters[2] = {bDivisor ? 0 : long(counters > 0), bDivisor ? long(counters > 0) : long(counters > 1)};
    double timerValues[2] = {};
    double counterValues[2] = {};
    if (pApi->eTCValues(m_handle, readTimers, resetTimers, readCounters, resetCounters, timerValues,
                        counterValues, 0, 0) != 0)
        return;
    m_tc[0] = static_cast<int>(timerValues[0]);
    m_tc[1] = static_cast<int>(timerValues[1]);
    m_tc[2] = static_cast<int>(counterValues[0]);
    m_tc[3] = static_cast<int>(counterValues[1]);
}

void CLabJackU3::SetAnalogOut(int channel, float volts)
{
    const SLabJackApi* pApi = Api();
    if (!m_bOpen || !pApi || channel < 0 || channel > 1)
        return;
    pApi->eDAC(m_handle, channel, std::clamp(volts, 0.0f, 5.0f), 0, 0, 0);
}

void CLabJackU3::SetDigitalOut(int line, bool bState)
{
    const SLabJackApi* pApi = Api();
    if (!m_bOpen || !pApi || line < 0 || line >= kLines || IsInputLine(line))
        return;
    pApi->eDO(m_handle, line, bState ? 1 : 0);
}

void CLabJackU3::RequestReset(bool bTimer0, bool bTimer1, bool bCounter0, bool bCounter1)
{
    if (!m_bOpen)
        return;
    std::lock_guard lock(m_mutex);
    const bool requests[4] = {bTimer0, bTimer1, bCounter0, bCounter1};
    for (int n = 0; n < 4; ++n)
        if (requests[n])
            m_resets[n] = 1;
}

bool CLabJackU3::GetAnalog(int line, float& value) const
{
    if (!IsInputLine(line) || !IsAnalogLine(line))
        return false;
    value = m_analog[line];
    return true;
}

bool CLabJackU3::GetDigital(int line, bool& bState) const
{
    if (!IsInputLine(line) || IsAnalogLine(line))
        return false;
    bState = m_digital[line] != 0;
    return true;
}

bool CLabJackU3::GetTimerCounter(int index, int& value) const
{
    if (index < 0 || index > 3)
        return false;
    value = m_tc[index];
    return true;
}
