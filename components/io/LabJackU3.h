#pragma once
// One LabJack U3 over the UD driver: the line configuration of its 20 lines (FIO0-7, EIO0-7,
// CIO0-3), one batch read of every input line, the temperature and the timers and counters, and the
// two analog outputs and the digital output lines. Calls without an open device do nothing.
// User-interface thread; the mutex orders reset requests and timer settings against the read.

#include <mutex>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CLabJackU3 {
public:
    static constexpr int kLines = 20;
    static constexpr int kAnalogLines = 16;
    static constexpr DWORD kAllLines = 0xFFFFF;
    static constexpr short kSingleEnded = 31;

    explicit CLabJackU3(bool bHV);
    ~CLabJackU3() { Close(); }
    CLabJackU3(const CLabJackU3&) = delete;
    CLabJackU3& operator=(const CLabJackU3&) = delete;

    // An empty address opens the first U3 found.
    bool Open(const CString& address);
    // The driver keeps its handles; nothing to release.
    void Close();
    bool IsOpen() const { return m_bOpen != 0; }

    void ConfigureLines(DWORD analogMask, DWORD inputMask, const short* pNegative16);
    void ConfigureTimers(int timers, int counters, int pinOffset, int clockBase, int divisor,
                         const int* pModes2, const int* pValues2, bool bDivisor);
    void ReadAll();
    void SetAnalogOut(int channel, float volts);
    void SetDigitalOut(int line, bool bState);
    void RequestReset(bool bTimer0, bool bTimer1, bool bCounter0, bool bCounter1);

    bool GetAnalog(int line, float& value) const;
    bool GetDigital(int line, bool& bState) const;
    // 0 and 1 the timers, 2 and 3 the counters.
    bool GetTimerCounter(int index, int& value) const;
    float GetTemperature() const { return m_temperature; }

    DWORD GetAnalogMask() const { return m_analogMask; }
    DWORD GetInputMask() const { return m_inputMask; }
    short GetNegativeChannel(int line) const { return m_negative[line]; }
    int GetTimerCount() const { return m_timers; }
    int GetCounterCount() const { return m_counters; }
    int GetPinOffset() const { return m_pinOffset; }
    bool HasDivisor() const { return m_bDivisor != 0; }
    bool IsHV() const { return m_bHV != 0; }
    bool IsTimerCounterPin(int line) const;
    bool IsAnalogLine(int line) const { return line >= 0 && line < kAnalogLines && (m_analogMask >> line & 1); }
    bool IsInputLine(int line) const { return line >= 0 && line < kLines && (m_inputMask >> line & 1); }

private:
    BYTE m_bOpen = 0;
    long m_handle = 0;
    mutable std::mutex m_mutex;
    BYTE m_resets[4] = {};
    BYTE m_digital[kLines] = {};
    float m_analog[kLines] = {};
    float m_temperature = 0;
    short m_negative[kLines];
    DWORD m_inputMask = kAllLines;
    DWORD m_analogMask;
    int m_timers = 0;
    int m_counters = 0;
    int m_pinOffset = 4;
    int m_tc[4] = {};
    BYTE m_bDivisor = 0;
    BYTE m_bHV;
};
