#pragma once
// Client side of the racing simulator's telemetry mapping. The simulator publishes a header, its
// variable headers and a ring of data buffers in one named shared-memory block; the client opens it
// read-only and copies the newest complete data set. On this platform the named block is a POSIX
// shared-memory object whose name is the Windows name with backslashes turned into underscores,
// after a leading slash ("Local\X" -> "/Local_X"). The simulator's data-valid event has no POSIX
// counterpart: the client polls the buffers' tick counters instead.

#include <string>
#include <vector>

// One variable as the simulator describes it; only type, offset, count and name are used.
struct SRacingVarHeader {
    int type;        // one of ERacingVarType
    int offset;      // into a data buffer
    int count;       // elements
    char countAsTime;
    char pad[3];
    char name[32];   // zero-terminated when shorter than 32
    char desc[64];
    char unit[32];
};
static_assert(sizeof(SRacingVarHeader) == 144);

enum ERacingVarType { kRacingChar = 0, kRacingBool, kRacingInt, kRacingBitField, kRacingFloat, kRacingDouble };

struct SRacingBufferInfo {
    int tickCount;   // the simulator's tick when the buffer was last written
    int offset;      // of the buffer in the mapping
    int pad[2];
};

constexpr int kRacingMaxBuffers = 4;
// Status bit set while the simulator is running.
constexpr int kRacingStatusConnected = 1;

struct SRacingHeader {
    int version;
    int status;
    int tickRate;
    int sessionInfoUpdate;
    int sessionInfoLength;
    int sessionInfoOffset;
    int varCount;
    int varHeaderOffset;
    int bufferCount;     // 1 to kRacingMaxBuffers
    int bufferLength;    // bytes of each data buffer
    int pad[2];
    SRacingBufferInfo buffers[kRacingMaxBuffers];
};

// The header with its variable headers, as copied from the mapping.
struct SRacingLayout {
    SRacingHeader header{};
    std::vector<SRacingVarHeader> vars;
};

// The POSIX shared-memory name for a Windows mapping name.
std::string RacingSharedMemoryName(const std::string& windowsName);

// One thread only.
class CRacingTelemetryClient {
public:
    explicit CRacingTelemetryClient(std::string windowsName);
    ~CRacingTelemetryClient();
    CRacingTelemetryClient(const CRacingTelemetryClient&) = delete;
    CRacingTelemetryClient& operator=(const CRacingTelemetryClient&) = delete;

    // Waits up to timeoutMs for a data set newer than the last one seen, opening the mapping on
    // first use. On true the layout is fresh, and the data set has been copied into pData when that
    // holds exactly the layout's buffer length (capacity bytes). False without a mapping, with a
    // malformed layout, or when nothing new came.
    bool WaitForData(int timeoutMs, char* pData, int capacity);
    // Null before the first data set.
    const SRacingLayout* GetLayout() const { return m_bHaveLayout ? &m_layout : nullptr; }
    // The mapping is open, the simulator's status says it runs, and data came within 30 seconds.
    bool IsConnected() const;
    void Close();

private:
    bool Open();
    bool ReadLayout();
    int NewestBuffer() const;

    std::string m_name;
    const char* m_pMap = nullptr;
    size_t m_mapSize = 0;
    SRacingLayout m_layout;
    bool m_bHaveLayout = false;
    int m_lastTick = -1;
    unsigned long long m_lastDataMs = 0;
};
