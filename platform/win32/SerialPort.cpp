#include "platform/win32/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace {

struct SRange {
    int first;
    int last;
    const char* prefix;
};
const SRange kRanges[] = {{1, 99, "/dev/ttyS"}, {100, 199, "/dev/ttyUSB"}, {200, 299, "/dev/ttyACM"}};

struct SBaud {
    DWORD rate;
    speed_t code;
};
const SBaud kBauds[] = {{50, B50},       {75, B75},       {110, B110},       {134, B134},       {150, B150},
                        {200, B200},     {300, B300},     {600, B600},       {1200, B1200},     {1800, B1800},
                        {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},   {38400, B38400},
                        {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
                        {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {2000000, B2000000}};

int OpenDevice(const std::string& path)
{
    if (path.empty())
        return -1;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::string SerialPortDevicePath(int port)
{
    const std::string name = "QN_COM" + std::to_string(port);
    if (const char* pszOverride = std::getenv(name.c_str()); pszOverride && *pszOverride)
        return pszOverride;
    for (const SRange& r : kRanges)
        if (port >= r.first && port <= r.last)
            return r.prefix + std::to_string(port - r.first);
    return {};
}

std::vector<int> EnumerateSerialPorts()
{
    std::vector<int> ports;
    auto probe = [&](int port) {
        const int fd = OpenDevice(SerialPortDevicePath(port));
        if (fd >= 0) {
            ::close(fd);
            ports.push_back(port);
        }
    };
    std::vector<int> overridden;
    for (char** pp = environ; pp && *pp; ++pp) {
        const char* psz = *pp;
        if (std::strncmp(psz, "QN_COM", 6) != 0)
            continue;
        char* pEnd = nullptr;
        const long n = std::strtol(psz + 6, &pEnd, 10);
        if (pEnd != psz + 6 && *pEnd == '=' && n > 0 && n < 100000)
            overridden.push_back(static_cast<int>(n));
    }
    for (const SRange& r : kRanges)
        for (int port = r.first; port <= r.last; ++port)
            if (::access((r.prefix + std::to_string(port - r.first)).c_str(), F_OK) == 0 ||
                std::find(overridden.begin(), overridden.end(), port) != overridden.end())
                probe(port);
    for (int port : overridden)
        if (port < kRanges[0].first || port > kRanges[2].last)
            probe(port);
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

bool CSerialPort::Open(int port)
{
    Close();
    m_fd = OpenDevice(SerialPortDevicePath(port));
    return m_fd >= 0;
}

bool CSerialPort::GetSettings(SSerialSettings& settings) const
{
    termios t{};
    if (m_fd < 0 || ::tcgetattr(m_fd, &t) != 0)
        return false;
    const speed_t code = ::cfgetospeed(&t);
    for (const SBaud& b : kBauds)
        if (b.code == code)
            settings.baudRate = b.rate;
    switch (t.c_cflag & CSIZE) {
    case CS5: settings.dataBits = 5; break;
    case CS6: settings.dataBits = 6; break;
    case CS7: settings.dataBits = 7; break;
    default: settings.dataBits = 8; break;
    }
    if (!(t.c_cflag & PARENB))
        settings.parity = 0;
    else if (t.c_cflag & CMSPAR)
        settings.parity = (t.c_cflag & PARODD) ? 3 : 4;
    else
        settings.parity = (t.c_cflag & PARODD) ? 1 : 2;
    settings.stopBits = (t.c_cflag & CSTOPB) ? 2 : 0;
    return true;
}

bool CSerialPort::SetSettings(const SSerialSettings& settings)
{
    termios t{};
    if (m_fd < 0 || ::tcgetattr(m_fd, &t) != 0)
        return false;
    const SBaud* pBaud = nullptr;
    for (const SBaud& b : kBauds)
        if (b.rate == settings.baudRate)
            pBaud = &b;
    if (!pBaud || settings.dataBits < 5 || settings.dataBits > 8 || settings.parity > 4 || settings.stopBits > 2)
        return false;
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= sizes[settings.dataBits - 5];
    if (settings.parity != 0)
        t.c_cflag |= PARENB;
    if (settings.parity == 1 || settings.parity == 3)
        t.c_cflag |= PARODD;
    if (settings.parity >= 3)
        t.c_cflag |= CMSPAR;
    // Termios has no one and a half stop bits; two is the nearest.
    if (settings.stopBits != 0)
        t.c_cflag |= CSTOPB;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, pBaud->code);
    ::cfsetospeed(&t, pBaud->code);
    return ::tcsetattr(m_fd, TCSANOW, &t) == 0;
}

bool CSerialPort::ReadByte(BYTE& byte, int timeoutMs)
{
    if (m_fd < 0)
        return false;
    pollfd wait{m_fd, POLLIN, 0};
    if (::poll(&wait, 1, timeoutMs) < 1 || !(wait.revents & POLLIN))
        return false;
    return ::read(m_fd, &byte, 1) == 1;
}

bool CSerialPort::Write(const void* pData, size_t count, int timeoutMs, const std::atomic<bool>* pAbort)
{
    if (m_fd < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const char* p = static_cast<const char*>(pData);
    while (count > 0) {
        const ssize_t n = ::write(m_fd, p, count);
        if (n > 0) {
            p += n;
            count -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || (pAbort && *pAbort))
            return false;
        // Short waits, so that an abort is seen soon.
        pollfd wait{m_fd, POLLOUT, 0};
        ::poll(&wait, 1, static_cast<int>(std::min<long long>(left.count(), 10)));
    }
    return true;
}

bool CSerialPort::Close()
{
    if (m_fd < 0)
        return false;
    const bool ok = ::close(m_fd) == 0;
    m_fd = -1;
    return ok;
}
