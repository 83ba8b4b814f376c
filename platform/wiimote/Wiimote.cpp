#include "platform/wiimote/Wiimote.h"

#include <algorithm>

#include <chrono>
#include <cstring>
#include <set>

#include "platform/wiimote/WiimoteHidraw.h"

using namespace wiiproto;

namespace {

std::mutex g_openMutex;
WiimoteOpener g_opener;
std::set<std::string> g_inUse;

constexpr int kReadTimeoutMs = 50;
constexpr auto kStatusWait = std::chrono::seconds(1);
constexpr BYTE kIrSensitivityBlock1[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x90, 0x00, 0xc0};
constexpr BYTE kIrSensitivityBlock2[2] = {0x40, 0x00};

bool SameMotion(const wiimote_state::SMotion& a, const wiimote_state::SMotion& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool SameOrientation(const wiimote_state::SMotion& a, const wiimote_state::SMotion& b)
{
    return a.pitch == b.pitch && a.roll == b.roll;
}

bool SameDot(const wiimote_state::SDot& a, const wiimote_state::SDot& b)
{
    return a.visible == b.visible && a.x == b.x && a.y == b.y && a.size == b.size;
}

} // namespace

void SetWiimoteOpener(WiimoteOpener opener)
{
    std::lock_guard lock(g_openMutex);
    g_opener = std::move(opener);
}

wiimote::~wiimote() { Disconnect(); }

bool wiimote::Connect()
{
    if (m_pTransport)
        return true;
    // A device that does not answer is passed over for the next one.
    std::set<std::string> tried;
    for (;;) {
        std::unique_ptr<IWiimoteTransport> pTransport;
        {
            std::lock_guard lock(g_openMutex);
            auto skip = [&tried](const std::string& id) { return g_inUse.count(id) != 0 || tried.count(id) != 0; };
            pTransport = g_opener ? g_opener(skip) : OpenHidrawWiimote(skip);
            if (!pTransport)
                return false;
            g_inUse.insert(pTransport->GetId());
        }
        tried.insert(pTransport->GetId());
        if (Start(std::move(pTransport)))
            return true;
    }
}

bool wiimote::Start(std::unique_ptr<IWiimoteTransport> pTransport)
{
    {
        std::lock_guard lock(m_mutex);
        m_live = wiimote_state{};
        m_live.connected = true;
        m_pending = kWiiConnected;
        m_bStop = m_bLost = m_bStatusSeen = false;
        m_bExtensionInserted = m_bExtensionBusy = false;
        m_reads.clear();
        m_bReadSent = false;
        m_accelCal = m_nunchukCal = SAccelCalibration{};
        m_stickCal = SStickCalibration{};
        m_irMode = 0;
    }
    m_pTransport = std::move(pTransport);
    m_reader = std::thread([this] { ReaderLoop(); });
    Write(StatusRequestReport(false));
    {
        std::lock_guard lock(m_mutex);
        QueueRead({kAccelCalibration, 10, false, kReadAccelCalibration});
    }
    bool answered;
    {
        std::unique_lock lock(m_mutex);
        answered = m_status.wait_for(lock, kStatusWait, [this] { return m_bStatusSeen || m_bLost; }) && !m_bLost;
    }
    if (!answered)
        Disconnect();
    return answered;
}

void wiimote::Disconnect()
{
    if (!m_pTransport)
        return;
    bool rumble;
    BYTE leds;
    {
        std::lock_guard lock(m_mutex);
        rumble = m_live.rumble;
        leds = m_live.leds;
        m_bStop = true;
    }
    // Nothing could stop the motor once we let go.
    if (rumble)
        Write(LedsReport(leds, false));
    if (m_reader.joinable())
        m_reader.join();
    {
        std::lock_guard lock(g_openMutex);
        g_inUse.erase(m_pTransport->GetId());
    }
    m_pTransport.reset();
    std::lock_guard lock(m_mutex);
    m_live = wiimote_state{};
    m_pending = 0;
    state.connected = false;
}

bool wiimote::IsConnectionLost() const
{
    std::lock_guard lock(m_mutex);
    return m_bLost;
}

DWORD wiimote::RefreshState()
{
    std::lock_guard lock(m_mutex);
    DWORD flags = m_pending;
    m_pending = 0;
    const wiimote_state& n = m_live;
    if (n.buttons != state.buttons)
        flags |= kWiiButtonsChanged;
    if (!SameMotion(n.accel, state.accel))
        flags |= kWiiAccelChanged;
    if (!SameOrientation(n.accel, state.accel))
        flags |= kWiiOrientationChanged;
    for (int i = 0; i < 4; ++i)
        if (!SameDot(n.dots[i], state.dots[i]))
            flags |= kWiiIrChanged;
    if (n.nunchuk.c != state.nunchuk.c || n.nunchuk.z != state.nunchuk.z)
        flags |= kWiiNunchukButtonsChanged;
    if (n.nunchuk.stickX != state.nunchuk.stickX || n.nunchuk.stickY != state.nunchuk.stickY)
        flags |= kWiiNunchukStickChanged;
    if (!SameMotion(n.nunchuk.accel, state.nunchuk.accel))
        flags |= kWiiNunchukAccelChanged;
    if (!SameOrientation(n.nunchuk.accel, state.nunchuk.accel))
        flags |= kWiiNunchukOrientationChanged;
    if (n.battery != state.battery)
        flags |= kWiiBatteryChanged;
    if (n.leds != state.leds)
        flags |= kWiiLedsChanged;
    state = m_live;
    return flags;
}

void wiimote::SetLeds(BYTE mask)
{
    if (!m_pTransport)
        return;
    bool rumble;
    {
        std::lock_guard lock(m_mutex);
        m_live.leds = mask & 0x0F;
        rumble = m_live.rumble;
    }
    Write(LedsReport(mask, rumble));
}

void wiimote::SetRumble(bool on)
{
    if (!m_pTransport)
        return;
    BYTE leds;
    {
        std::lock_guard lock(m_mutex);
        m_live.rumble = on;
        leds = m_live.leds;
    }
    Write(LedsReport(leds, on));
}

void wiimote::SetReportType(BYTE report)
{
    SReportLayout layout;
    if (!m_pTransport || !GetReportLayout(report, layout))
        return;
    bool rumble;
    BYTE irMode;
    bool irChanged;
    {
        std::lock_guard lock(m_mutex);
        rumble = m_live.rumble;
        m_live.reportMode = report;
        irMode = layout.ir < 0 ? 0 : layout.irBytes == 12 ? 3 : 1;
        irChanged = irMode != m_irMode;
        m_irMode = irMode;
        if (irMode == 0)
            for (auto& d : m_live.dots)
                d = {};
    }
    std::lock_guard write(m_writeMutex);
    if (irChanged && irMode == 0) {
        Write(IrEnableReport(kOutIrPixelClock, false, rumble));
        Write(IrEnableReport(kOutIrLogic, false, rumble));
    } else if (irChanged) {
        Write(IrEnableReport(kOutIrPixelClock, true, rumble));
        Write(IrEnableReport(kOutIrLogic, true, rumble));
        const BYTE on = 0x08;
        Write(WriteRegisterReport(kIrControl, &on, 1, rumble));
        Write(WriteRegisterReport(kIrSensitivity1, kIrSensitivityBlock1, sizeof kIrSensitivityBlock1, rumble));
        Write(WriteRegisterReport(kIrSensitivity2, kIrSensitivityBlock2, sizeof kIrSensitivityBlock2, rumble));
        Write(WriteRegisterReport(kIrMode, &irMode, 1, rumble));
        Write(WriteRegisterReport(kIrControl, &on, 1, rumble));
    }
    Write(ReportModeReport(report, rumble));
}

void wiimote::InitializeExtension()
{
    if (!m_pTransport)
        return;
    std::lock_guard lock(m_mutex);
    const bool known = m_live.extension != kWiiExtNone && m_live.extension != kWiiExtPartlyInserted;
    if (!m_bExtensionInserted || m_bExtensionBusy || known)
        return;
    m_bExtensionBusy = true;
    // Writing 0x55 then 0x00 turns the extension's encryption off.
    WriteRegister(kExtensionInit1, {0x55});
    WriteRegister(kExtensionInit2, {0x00});
    QueueRead({kExtensionId, 6, true, kReadExtensionId});
}

bool wiimote::IsExtensionInserted() const
{
    std::lock_guard lock(m_mutex);
    return m_bExtensionInserted;
}

int wiimote::GetExtensionType() const
{
    std::lock_guard lock(m_mutex);
    return m_live.extension;
}

void wiimote::ReaderLoop()
{
    DWORD flags = kWiiConnected;
    BYTE buffer[64];
    for (;;) {
        if (flags & callbackTriggers && changedCallback) {
            wiimote_state snapshot;
            {
                std::lock_guard lock(m_mutex);
                snapshot = m_live;
            }
            changedCallback(*this, flags & callbackTriggers, snapshot);
        }
        {
            std::lock_guard lock(m_mutex);
            if (m_bStop || m_bLost)
                return;
        }
        const int n = m_pTransport->ReadReport(buffer, sizeof buffer, kReadTimeoutMs);
        std::lock_guard lock(m_mutex);
        if (n < 0) {
            m_bLost = true;
            m_live.connected = false;
            m_status.notify_all();
            flags = kWiiConnectionLost;
        } else {
            flags = n > 0 ? HandleReport(buffer, static_cast<size_t>(n)) : 0;
        }
        m_pending |= flags;
    }
}

DWORD wiimote::HandleReport(const BYTE* p, size_t n)
{
    switch (p[0]) {
    case kInStatus: return HandleStatus(p, n);
    case kInReadData: return HandleReadData(p, n);
    case kInAck:
        if (n >= 3)
            m_live.buttons = DecodeButtons(p + 1);
        return 0;
    default: return HandleData(p, n);
    }
}

DWORD wiimote::HandleStatus(const BYTE* p, size_t n)
{
    if (n < 7)
        return 0;
    m_live.buttons = DecodeButtons(p + 1);
    m_live.battery = p[6];
    m_bStatusSeen = true;
    m_status.notify_all();
    DWORD flags = 0;
    const bool inserted = (p[3] & kStatusExtension) != 0;
    if (inserted && !m_bExtensionInserted) {
        flags |= kWiiExtensionInserted;
    } else if (!inserted && m_bExtensionInserted) {
        m_live.extension = kWiiExtNone;
        m_live.nunchuk = {};
        m_bExtensionBusy = false;
        flags |= kWiiExtensionDisconnected;
    }
    m_bExtensionInserted = inserted;
    // After a status report the remote sends nothing more until the mode is set again.
    if (m_live.reportMode)
        Write(ReportModeReport(m_live.reportMode, m_live.rumble));
    return flags;
}

DWORD wiimote::HandleReadData(const BYTE* p, size_t n)
{
    if (n < 6 || !m_bReadSent || m_reads.empty())
        return 0;
    m_live.buttons = DecodeButtons(p + 1);
    const SRead read = m_reads.front();
    if (((p[4] << 8) | p[5]) != static_cast<int>(read.address & 0xFFFF))
        return 0;
    m_reads.pop_front();
    m_bReadSent = false;
    const size_t size = static_cast<size_t>(p[3] >> 4) + 1;
    const bool ok = (p[3] & 0x0F) == 0 && size >= read.size && n >= 6 + size;
    const BYTE* data = p + 6;
    DWORD flags = 0;
    switch (read.kind) {
    case kReadAccelCalibration:
        if (ok)
            DecodeAccelCalibration(data, m_accelCal);
        break;
    case kReadExtensionId: flags = HandleExtensionId(data, ok); break;
    case kReadExtensionCalibration:
        if (ok) {
            DecodeAccelCalibration(data, m_nunchukCal);
            DecodeStickCalibration(data + 8, m_stickCal);
        }
        break;
    }
    SendNextRead();
    return flags;
}

DWORD wiimote::HandleExtensionId(const BYTE* data, bool ok)
{
    m_bExtensionBusy = false;
    if (!ok) {
        m_live.extension = kWiiExtPartlyInserted;
        return kWiiExtensionPartlyInserted;
    }
    switch (IdentifyExtension(data)) {
    case kIdNunchuk:
        m_live.extension = kWiiExtNunchuk;
        QueueRead({kExtensionCalibration, 16, true, kReadExtensionCalibration});
        return kWiiNunchukConnected;
    case kIdClassic: m_live.extension = kWiiExtClassic; return kWiiClassicConnected;
    case kIdBalanceBoard: m_live.extension = kWiiExtBalanceBoard; return kWiiBalanceBoardConnected;
    case kIdMotionPlus: m_live.extension = kWiiExtMotionPlus; return kWiiMotionPlusConnected;
    default: m_live.extension = kWiiExtUnknown; return kWiiExtensionUnknown;
    }
}

DWORD wiimote::HandleData(const BYTE* p, size_t n)
{
    SReportLayout l;
    if (!GetReportLayout(p[0], l))
        return 0;
    const int end = std::max({l.buttons + 2, l.accel + 3, l.ir + l.irBytes, l.ext + l.extBytes});
    if (n < static_cast<size_t>(end))
        return 0;
    if (l.buttons > 0)
        m_live.buttons = DecodeButtons(p + l.buttons);
    if (l.accel > 0) {
        int raw[3];
        DecodeAccel(p + l.buttons, p + l.accel, raw);
        UpdateMotion(m_live.accel, m_accelCal, raw);
    }
    if (l.ir > 0 && m_irMode != 0) {
        SIrDotRaw dots[4];
        if (l.irBytes == 12)
            DecodeIrExtended(p + l.ir, dots);
        else
            DecodeIrBasic(p + l.ir, dots);
        for (int i = 0; i < 4; ++i) {
            wiimote_state::SDot& d = m_live.dots[i];
            d.visible = dots[i].visible;
            d.x = d.visible ? static_cast<float>(dots[i].x) / 1023.0f : 0.0f;
            d.y = d.visible ? static_cast<float>(dots[i].y) / 767.0f : 0.0f;
            d.size = d.visible ? dots[i].size : 0;
        }
    }
    if (l.ext > 0 && l.extBytes >= 6 && m_live.extension == kWiiExtNunchuk) {
        SNunchukRaw raw;
        DecodeNunchuk(p + l.ext, raw);
        wiimote_state::SNunchuk& nc = m_live.nunchuk;
        nc.c = raw.c;
        nc.z = raw.z;
        nc.stickX = StickValue(m_stickCal, 0, raw.stick[0]);
        nc.stickY = StickValue(m_stickCal, 1, raw.stick[1]);
        UpdateMotion(nc.accel, m_nunchukCal, raw.accel);
    }
    return 0;
}

void wiimote::UpdateMotion(wiimote_state::SMotion& m, const SAccelCalibration& c, const int raw[3])
{
    std::memcpy(m.raw, raw, sizeof m.raw);
    m.x = AccelG(c, 0, raw[0]);
    m.y = AccelG(c, 1, raw[1]);
    m.z = AccelG(c, 2, raw[2]);
    Orientation(m.x, m.y, m.z, m.pitch, m.roll);
}

void wiimote::QueueRead(const SRead& read)
{
    m_reads.push_back(read);
    SendNextRead();
}

void wiimote::SendNextRead()
{
    if (m_bReadSent || m_reads.empty())
        return;
    const SRead& r = m_reads.front();
    m_bReadSent = true;
    Write(ReadMemoryReport(r.address, r.size, r.registers, m_live.rumble));
}

bool wiimote::Write(const std::vector<BYTE>& report)
{
    return m_pTransport && m_pTransport->WriteReport(report);
}

void wiimote::WriteRegister(DWORD address, std::initializer_list<BYTE> bytes)
{
    Write(WriteRegisterReport(address, bytes.begin(), bytes.size(), m_live.rumble));
}
