#pragma once
// A Wii remote reached through a report transport: connect the first remote that no other object
// holds, set its LEDs, rumble and report mode, initialise an extension, and read its state. A
// reader thread of its own decodes the remote's reports into a live state; RefreshState copies that
// into the public `state` under a lock and tells what changed.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/wiimote/WiimoteProtocol.h"

// One open remote. Writes from any thread; reads only from the reader thread.
class IWiimoteTransport {
public:
    virtual ~IWiimoteTransport() = default;
    // Names the device among all remotes, so that two objects never open the same one.
    virtual std::string GetId() const = 0;
    // Report id first. False when the remote is gone.
    virtual bool WriteReport(const std::vector<BYTE>& report) = 0;
    // Report id first: bytes read, 0 after the time-out, -1 when the remote is gone.
    virtual int ReadReport(BYTE* p, size_t size, int timeoutMs) = 0;
};

// Opens the first remote for which inUse answers false; null when there is none.
using WiimoteOpener = std::function<std::unique_ptr<IWiimoteTransport>(
    const std::function<bool(const std::string&)>& inUse)>;
// Main thread, while no remote connects. An empty opener restores the device search.
void SetWiimoteOpener(WiimoteOpener opener);

// Change flags: RefreshState's answer and the callback's argument.
enum : DWORD {
    kWiiConnected = 0x00000001,
    kWiiConnectionLost = 0x00000002,
    kWiiBatteryChanged = 0x00000004,
    kWiiLedsChanged = 0x00000010,
    kWiiButtonsChanged = 0x00000020,
    kWiiAccelChanged = 0x00000040,
    kWiiOrientationChanged = 0x00000080,
    kWiiIrChanged = 0x00000100,
    kWiiNunchukConnected = 0x00000200,
    kWiiNunchukButtonsChanged = 0x00000400,
    kWiiNunchukStickChanged = 0x00000800,
    kWiiNunchukAccelChanged = 0x00001000,
    kWiiNunchukOrientationChanged = 0x00002000,
    kWiiClassicConnected = 0x00004000,
    kWiiBalanceBoardConnected = 0x00080000,
    kWiiExtensionPartlyInserted = 0x00200000,
    kWiiMotionPlusConnected = 0x00400000,
    kWiiExtensionInserted = 0x01000000,   // waits for InitializeExtension
    kWiiExtensionUnknown = 0x02000000,
    kWiiExtensionDisconnected = 0x04000000,
};

// Extension kinds.
enum EWiiExtension : int {
    kWiiExtNone = 0,
    kWiiExtPartlyInserted = 1,
    kWiiExtNunchuk = 2,
    kWiiExtClassic = 3,
    kWiiExtMotionPlus = 4,
    kWiiExtBalanceBoard = 5,
    kWiiExtUnknown = 6,
};

struct wiimote_state {
    struct SMotion {
        float x = 0, y = 0, z = 0;   // g
        float pitch = 0, roll = 0;   // degrees
        int raw[3] = {};
    };
    struct SDot {
        bool visible = false;
        float x = 0, y = 0;   // 0 to 1 across the camera's view
        int size = 0;
    };
    struct SNunchuk {
        bool c = false, z = false;
        float stickX = 0, stickY = 0;   // -1 to 1
        SMotion accel;
    };

    bool connected = false;
    WORD buttons = 0;   // 0x0001 left ... 0x8000 home
    SMotion accel;
    SDot dots[4];
    int extension = kWiiExtNone;
    SNunchuk nunchuk;
    BYTE leds = 0;
    bool rumble = false;
    BYTE battery = 0;
    BYTE reportMode = 0;
};

class wiimote;
// Called on the reader thread with the flags of the callback mask that an event raised.
using WiimoteChangedCallback = void (*)(wiimote& remote, DWORD changes, const wiimote_state& newState);

class wiimote {
public:
    wiimote() = default;
    ~wiimote();
    wiimote(const wiimote&) = delete;
    wiimote& operator=(const wiimote&) = delete;

    // Main thread. Opens the first free remote that sends its status within a second; false when
    // there is none.
    bool Connect();
    // Main thread. Stops the motor and the reader and lets the remote go.
    void Disconnect();
    bool IsConnected() const { return m_pTransport != nullptr; }
    // Any thread. The remote stopped answering since it connected.
    bool IsConnectionLost() const;
    // Main thread. Copies the live state into `state`; the change flags since the last call.
    DWORD RefreshState();

    // Main thread, or the callback; nothing while unconnected.
    void SetLeds(BYTE mask);
    void SetRumble(bool on);
    // 0x30 to 0x37: turns the IR camera on in the form the report carries.
    void SetReportType(BYTE report);
    // Reads the inserted extension's kind; nothing while none is inserted or one is being read.
    void InitializeExtension();
    bool IsExtensionInserted() const;
    int GetExtensionType() const;

    wiimote_state state;
    WiimoteChangedCallback changedCallback = nullptr;
    DWORD callbackTriggers = 0;
    void* pUser = nullptr;

private:
    enum EReadKind { kReadAccelCalibration, kReadExtensionId, kReadExtensionCalibration };
    struct SRead {
        DWORD address;
        WORD size;
        bool registers;
        EReadKind kind;
    };

    // Main thread: reader running and status seen, or the device let go again.
    bool Start(std::unique_ptr<IWiimoteTransport> pTransport);
    void ReaderLoop();
    // Reader thread, under m_mutex; the flags for the callback.
    DWORD HandleReport(const BYTE* p, size_t n);
    DWORD HandleStatus(const BYTE* p, size_t n);
    DWORD HandleReadData(const BYTE* p, size_t n);
    DWORD HandleData(const BYTE* p, size_t n);
    DWORD HandleExtensionId(const BYTE* data, bool ok);
    void UpdateMotion(wiimote_state::SMotion& m, const wiiproto::SAccelCalibration& c, const int raw[3]);
    void QueueRead(const SRead& read);
    void SendNextRead();
    bool Write(const std::vector<BYTE>& report);
    void WriteRegister(DWORD address, std::initializer_list<BYTE> bytes);

    std::unique_ptr<IWiimoteTransport> m_pTransport;
    std::thread m_reader;
    bool m_bStop = false;

    mutable std::mutex m_mutex;   // the live state and everything the reader keeps
    std::condition_variable m_status;
    wiimote_state m_live;
    DWORD m_pending = 0;     // change flags for the next RefreshState
    bool m_bLost = false;
    bool m_bStatusSeen = false;
    bool m_bExtensionInserted = false;
    bool m_bExtensionBusy = false;
    std::deque<SRead> m_reads;
    bool m_bReadSent = false;
    wiiproto::SAccelCalibration m_accelCal;
    wiiproto::SAccelCalibration m_nunchukCal;
    wiiproto::SStickCalibration m_stickCal;
    BYTE m_irMode = 0;   // 0 off, 1 basic, 3 extended

    std::mutex m_writeMutex;   // keeps multi-report sequences whole
};
