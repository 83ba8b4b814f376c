#include "platform/hw/RacingTelemetry.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>
#include <utility>

namespace {

constexpr unsigned long long kSilenceLimitMs = 30000;

unsigned long long NowMs()
{
    using namespace std::chrono;
    return static_cast<unsigned long long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A block [offset, offset + length) lies inside a mapping of size bytes.
bool Fits(long long offset, long long length, size_t size)
{
    return offset >= 0 && length >= 0 && offset + length <= static_cast<long long>(size);
}

}   // namespace

std::string RacingSharedMemoryName(const std::string& windowsName)
{
    std::string name = "/" + windowsName;
    for (char& c : name)
        if (c == '\\' || (c == '/' && &c != &name[0]))
            c = '_';
    return name;
}

CRacingTelemetryClient::CRacingTelemetryClient(std::string windowsName) : m_name(std::move(windowsName)) {}

CRacingTelemetryClient::~CRacingTelemetryClient() { Close(); }

bool CRacingTelemetryClient::Open()
{
    if (m_pMap != nullptr)
        return true;
    const int fd = shm_open(RacingSharedMemoryName(m_name).c_str(), O_RDONLY, 0);
    if (fd < 0)
        return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(SRacingHeader))) {
        close(fd);
        return false;
    }
    void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED)
        return false;
    m_pMap = static_cast<const char*>(p);
    m_mapSize = static_cast<size_t>(st.st_size);
    m_lastTick = -1;
    m_lastDataMs = NowMs();
    return true;
}

void CRacingTelemetryClient::Close()
{
    if (m_pMap != nullptr)
        munmap(const_cast<char*>(m_pMap), m_mapSize);
    m_pMap = nullptr;
    m_mapSize = 0;
    m_bHaveLayout = false;
    m_layout.vars.clear();
    m_lastTick = -1;
}

// Copies the header and variable headers; false when they point outside the mapping.
bool CRacingTelemetryClient::ReadLayout()
{
    SRacingHeader& h = m_layout.header;
    std::memcpy(&h, m_pMap, sizeof h);
    if (h.bufferCount < 1 || h.bufferCount > kRacingMaxBuffers || h.bufferLength <= 0 || h.varCount < 0 ||
        !Fits(h.varHeaderOffset, static_cast<long long>(h.varCount) * sizeof(SRacingVarHeader), m_mapSize))
        return false;
    for (int n = 0; n < h.bufferCount; ++n)
        if (!Fits(h.buffers[n].offset, h.bufferLength, m_mapSize))
            return false;
    m_layout.vars.resize(static_cast<size_t>(h.varCount));
    if (h.varCount > 0)
        std::memcpy(m_layout.vars.data(), m_pMap + h.varHeaderOffset, m_layout.vars.size() * sizeof(SRacingVarHeader));
    return true;
}

int CRacingTelemetryClient::NewestBuffer() const
{
    const SRacingHeader& h = m_layout.header;
    int newest = 0;
    for (int n = 1; n < h.bufferCount; ++n)
        if (h.buffers[n].tickCount > h.buffers[newest].tickCount)
            newest = n;
    return newest;
}

bool CRacingTelemetryClient::WaitForData(int timeoutMs, char* pData, int capacity)
{
    const unsigned long long deadline = NowMs() + static_cast<unsigned long long>(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        if (Open() && ReadLayout()) {
            const int newest = NewestBuffer();
            const SRacingBufferInfo info = m_layout.header.buffers[newest];
            if (info.tickCount != m_lastTick) {
                if (pData != nullptr && capacity == m_layout.header.bufferLength)
                    std::memcpy(pData, m_pMap + info.offset, static_cast<size_t>(m_layout.header.bufferLength));
                // The simulator may have rewritten the buffer while it was copied: take it next time.
                SRacingBufferInfo after{};
                std::memcpy(&after, m_pMap + offsetof(SRacingHeader, buffers) +
                                        static_cast<size_t>(newest) * sizeof(SRacingBufferInfo),
                            sizeof after);
                if (after.tickCount == info.tickCount) {
                    m_lastTick = info.tickCount;
                    m_lastDataMs = NowMs();
                    m_bHaveLayout = true;
                    return true;
                }
            }
        }
        if (NowMs() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool CRacingTelemetryClient::IsConnected() const
{
    if (m_pMap == nullptr)
        return false;
    int status = 0;
    std::memcpy(&status, m_pMap + offsetof(SRacingHeader, status), sizeof status);
    return (status & kRacingStatusConnected) != 0 && NowMs() - m_lastDataMs < kSilenceLimitMs;
}
