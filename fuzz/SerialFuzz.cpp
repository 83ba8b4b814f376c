// Bytes a device sends to the serial port component through a pseudo-terminal, read byte by byte on
// the port's I/O thread and delivered on the main thread. The first byte: bit 0 hex mode, bit 1 the
// second byte is the end byte that closes each message (otherwise every byte is a message).
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "FuzzModule.h"
#include "FuzzSupport.h"
#include "components/io/ComPort.h"
#include "components/io/SyncEvent.h"
#include "core/ConnectorTypes.h"

namespace {

constexpr int kPtyPort = 250;
enum { kInPort = 0, kInOpen = 5, kInEndByte = 8, kInHex = 10, kInLogOn = 11, kInClearLog = 12 };

// Counts the reads of the I/O thread, so that a run knows when the last byte it sent was taken.
class CCountingPort : public CInstComPort {
public:
    explicit CCountingPort(CInstCustom* pParent) : CInstComPort(586, pParent, nullptr) {}
    void ReadByte() override
    {
        CInstComPort::ReadByte();
        ++m_reads;
    }
    std::atomic<unsigned> m_reads{0};
};

template <class F> bool WaitUntil(F done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        DrainSyncEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// One port kept open on the pseudo-terminal for the whole process.
struct SSerialRig {
    int master = -1;
    int slave = -1;
    CFuzzModule module;
    CCountingPort* pPort = nullptr;
    CFuzzSource* pEndByte = nullptr;
    CFuzzSource* pHex = nullptr;

    bool Open()
    {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return false;
        ::setenv(("QN_COM" + std::to_string(kPtyPort)).c_str(), name, 1);
        pPort = module.Adopt(new CCountingPort(module.Module()));
        module.Feed(pPort, kInPort, kConnectorInt)->m_int = kPtyPort;
        pEndByte = module.Feed(pPort, kInEndByte, kConnectorInt);
        pHex = module.Feed(pPort, kInHex, kConnectorBoolean);
        module.Feed(pPort, kInLogOn, kConnectorBoolean)->m_int = 1;
        pPort->Init();
        pPort->L2R_TriggerId(pPort->NewTriggerId(), kInOpen);
        return WaitUntil([&] { return pPort->IsOpen() && !pPort->IsConnecting(); });
    }
    size_t Pending() const
    {
        int n = 0;
        return ::ioctl(slave, FIONREAD, &n) == 0 ? static_cast<size_t>(n) : 0;
    }
};

SSerialRig* Rig()
{
    static SSerialRig* s_pRig = [] {
        auto* p = new SSerialRig;
        return p->Open() ? p : nullptr;
    }();
    return s_pRig;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    SSerialRig* pRig = Rig();
    if (!pRig || nSize < 2)
        return 0;
    CCountingPort* pPort = pRig->pPort;
    pRig->pHex->m_int = pData[0] & 1;
    pRig->pEndByte->m_int = (pData[0] & 2) ? pData[1] : -1;
    for (int input : {kInHex, kInEndByte, kInClearLog})
        pPort->L2R_TriggerId(pPort->NewTriggerId(), input);
    for (size_t sent = 0; sent + 2 < nSize;) {
        pollfd wait{pRig->master, POLLOUT, 0};
        if (::poll(&wait, 1, 1000) < 1)
            break;
        const ssize_t n = ::write(pRig->master, pData + 2 + sent, nSize - 2 - sent);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
        DrainSyncEvents();
    }
    // The read in progress when the queue ran empty may hold the last byte.
    WaitUntil([&] { return pRig->Pending() == 0; });
    const unsigned reads = pPort->m_reads;
    WaitUntil([&] { return pPort->m_reads > reads; });
    DrainSyncEvents();
    FuzzEndRun();
    return 0;
}
