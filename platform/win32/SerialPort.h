#pragma once
// Serial ports by their COM number, over termios. A port number maps to a device path:
//   the environment variable QN_COMn (for example QN_COM5=/dev/pts/3) when it is set, else
//   COM1..COM99 -> /dev/ttyS0..ttyS98, COM100..COM199 -> /dev/ttyUSB0..99, COM200..COM299 -> /dev/ttyACM0..99.
// Each port is used by one thread at a time, except Close, which the owner calls once the reader stopped.

#include <atomic>
#include <string>
#include <vector>

#include "platform/win32/Types.h"

// The settings of a port, with the Windows codes: stop bits 0 one, 1 one and a half, 2 two;
// parity 0 none, 1 odd, 2 even, 3 mark, 4 space.
struct SSerialSettings {
    DWORD baudRate = 9600;
    BYTE dataBits = 8;
    BYTE parity = 0;
    BYTE stopBits = 0;
};

// The device path of COMn; empty for numbers outside the mapping.
std::string SerialPortDevicePath(int port);
// The port numbers whose devices exist and answer as terminals, ascending. Any thread.
std::vector<int> EnumerateSerialPorts();

class CSerialPort {
public:
    CSerialPort() = default;
    ~CSerialPort() { Close(); }
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens COMn for reading and writing without becoming its controlling terminal; never blocks.
    bool Open(int port);
    bool IsOpen() const { return m_fd >= 0; }
    bool GetSettings(SSerialSettings& settings) const;
    // False for a rate, data-bit count or parity the device cannot take.
    bool SetSettings(const SSerialSettings& settings);
    // Waits at most the time for one byte; false when none came.
    bool ReadByte(BYTE& byte, int timeoutMs);
    // Writes all bytes, waiting at most the time for room; false when they did not all go or the
    // abort flag was set meanwhile.
    bool Write(const void* pData, size_t count, int timeoutMs, const std::atomic<bool>* pAbort = nullptr);
    bool Close();

private:
    int m_fd = -1;
};
