#include "platform/winmm/MidiLoopback.h"

#include <chrono>
#include <cstring>

// A port handle is the port's index plus one, so that port 0 is not null.
static int PortOf(void* hPort)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(hPort)) - 1;
}

static void* HandleOf(int nDevice)
{
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(nDevice) + 1);
}

CMidiLoopbackBackend::CMidiLoopbackBackend(int nPorts)
{
    m_ports.resize(nPorts > 0 ? nPorts : 0);
    for (int i = 0; i < static_cast<int>(m_ports.size()); ++i)
        m_ports[i].name.Format("Loopback %d", i + 1);
}

int CMidiLoopbackBackend::GetInputCount()
{
    return static_cast<int>(m_ports.size());
}

CString CMidiLoopbackBackend::GetInputName(int nDevice)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return IsValid(nDevice) ? m_ports[nDevice].name : CString();
}

int CMidiLoopbackBackend::GetOutputCount()
{
    return static_cast<int>(m_ports.size());
}

CString CMidiLoopbackBackend::GetOutputName(int nDevice)
{
    return GetInputName(nDevice);
}

void* CMidiLoopbackBackend::OpenInput(int nDevice)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!IsValid(nDevice) || m_ports[nDevice].bOpenFails || m_ports[nDevice].bInputOpen)
        return nullptr;
    m_ports[nDevice].bInputOpen = true;
    return HandleOf(nDevice);
}

int CMidiLoopbackBackend::ReadInput(void* hPort, BYTE* pBuffer, int nCapacity, int nTimeoutMs)
{
    const int nDevice = PortOf(hPort);
    std::unique_lock<std::mutex> lock(m_lock);
    if (!IsValid(nDevice) || !m_ports[nDevice].bInputOpen)
        return -1;
    SPort& port = m_ports[nDevice];
    m_wake.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                    [&] { return !port.pending.empty() || !port.bInputOpen; });
    if (!port.bInputOpen)
        return -1;
    if (port.pending.empty())
        return 0;
    std::vector<BYTE>& front = port.pending.front();
    const int n = std::min(nCapacity, static_cast<int>(front.size()));
    std::memcpy(pBuffer, front.data(), n);
    // What did not fit is the next read.
    front.erase(front.begin(), front.begin() + n);
    if (front.empty())
        port.pending.pop_front();
    return n;
}

void CMidiLoopbackBackend::CloseInput(void* hPort)
{
    const int nDevice = PortOf(hPort);
    std::lock_guard<std::mutex> lock(m_lock);
    if (IsValid(nDevice)) {
        m_ports[nDevice].bInputOpen = false;
        m_ports[nDevice].pending.clear();
    }
    m_wake.notify_all();
}

void* CMidiLoopbackBackend::OpenOutput(int nDevice)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!IsValid(nDevice) || m_ports[nDevice].bOpenFails)
        return nullptr;
    return HandleOf(nDevice);
}

bool CMidiLoopbackBackend::WriteOutput(void* hPort, const BYTE* pBytes, int nCount)
{
    const int nDevice = PortOf(hPort);
    if (nCount <= 0)
        return true;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!IsValid(nDevice))
            return false;
        SPort& port = m_ports[nDevice];
        port.written.insert(port.written.end(), pBytes, pBytes + nCount);
        if (port.bInputOpen)
            port.pending.emplace_back(pBytes, pBytes + nCount);
    }
    m_wake.notify_all();
    return true;
}

void CMidiLoopbackBackend::CloseOutput(void* hPort)
{
    (void)hPort;
}

void CMidiLoopbackBackend::FeedInput(int nDevice, const std::vector<BYTE>& bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!IsValid(nDevice) || !m_ports[nDevice].bInputOpen || bytes.empty())
            return;
        m_ports[nDevice].pending.push_back(bytes);
    }
    m_wake.notify_all();
}

std::vector<BYTE> CMidiLoopbackBackend::GetWritten(int nDevice) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return IsValid(nDevice) ? m_ports[nDevice].written : std::vector<BYTE>();
}

void CMidiLoopbackBackend::SetOpenFails(int nDevice, bool bFails)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (IsValid(nDevice))
        m_ports[nDevice].bOpenFails = bFails;
}

bool CMidiLoopbackBackend::IsInputOpen(int nDevice) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return IsValid(nDevice) && m_ports[nDevice].bInputOpen;
}
