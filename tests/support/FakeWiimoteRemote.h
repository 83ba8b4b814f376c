#pragma once
// In-memory Wii remotes for the remote layer and its components: each answers the host's output
// reports as a remote does (status, memory reads and writes, report mode, IR camera, extension
// start-up) and sends data reports built from state that a test sets.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/wiimote/Wiimote.h"

class CFakeWiimoteRemote {
public:
    using Report = std::vector<BYTE>;
    struct SDot {
        bool visible = false;
        int x = 0, y = 0, size = 0;
    };

    explicit CFakeWiimoteRemote(std::string id) : m_id(std::move(id)) {}

    // ---- the remote's state, set by the test (under Lock) ------------------------------------------
    WORD buttons = 0;
    int accel[3] = {512, 512, 512};
    SDot dots[4];
    bool nunchukPlugged = false;
    int stick[2] = {128, 128};
    int nunchukAccel[3] = {512, 512, 512};
    bool c = false, z = false;
    bool extensionAnswers = true;   // false: reads of a plugged extension fail
    bool answers = true;   // false: a device that never sends its status
    // Zero 0x80 (512), one g 0x9a (616) on every axis.
    BYTE calibration[10] = {0x80, 0x80, 0x80, 0x00, 0x9a, 0x9a, 0x9a, 0x00, 0x00, 0x00};
    // Zero 0x80, one g 0xb3 (716); stick 0x20 to 0xe0 around 0x80.
    BYTE nunchukCalibration[16] = {0x80, 0x80, 0x80, 0x00, 0xb3, 0xb3, 0xb3, 0x00,
                                   0xe0, 0x20, 0x80, 0xe0, 0x20, 0x80, 0x00, 0x00};

    std::unique_lock<std::mutex> Lock() { return std::unique_lock(m_mutex); }

    // ---- what the host sent ------------------------------------------------------------------------
    std::vector<Report> Outputs()
    {
        std::lock_guard lock(m_mutex);
        return m_outputs;
    }
    void ClearOutputs()
    {
        std::lock_guard lock(m_mutex);
        m_outputs.clear();
    }
    int Leds()
    {
        std::lock_guard lock(m_mutex);
        return m_leds;
    }
    bool Rumble()
    {
        std::lock_guard lock(m_mutex);
        return m_rumble;
    }
    BYTE Mode()
    {
        std::lock_guard lock(m_mutex);
        return m_mode;
    }
    int Register(DWORD address)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_registers.find(address);
        return it == m_registers.end() ? -1 : it->second;
    }

    // ---- what the remote sends ---------------------------------------------------------------------
    // One data report in the mode the host set.
    void SendData()
    {
        std::lock_guard lock(m_mutex);
        Queue(DataReport());
    }
    // A nunchuk plugged in or pulled out, as the status report tells.
    void PlugNunchuk(bool plugged)
    {
        std::lock_guard lock(m_mutex);
        nunchukPlugged = plugged;
        m_extensionReady = false;
        Queue(StatusReport());
    }
    // The remote switched off: reads fail from now on.
    void Vanish()
    {
        std::lock_guard lock(m_mutex);
        m_gone = true;
        m_changed.notify_all();
    }
    // Until the host took every report and waits for the next (its reaction written and answered).
    bool WaitDrained()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5),
                                  [this] { return m_gone || (m_inbox.empty() && m_readerWaiting); });
    }

    // ---- the transport side ------------------------------------------------------------------------
    const std::string& GetId() const { return m_id; }
    bool Write(const Report& r)
    {
        std::lock_guard lock(m_mutex);
        if (m_gone || r.empty())
            return false;
        m_outputs.push_back(r);
        m_rumble = r.size() > 1 && (r[1] & 0x01);
        Answer(r);
        return true;
    }
    int Read(BYTE* p, size_t size, int timeoutMs)
    {
        std::unique_lock lock(m_mutex);
        m_readerWaiting = true;
        m_changed.notify_all();
        const bool ready = m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                              [this] { return m_gone || !m_inbox.empty(); });
        m_readerWaiting = false;
        if (m_gone)
            return -1;
        if (!ready)
            return 0;
        Report r = std::move(m_inbox.front());
        m_inbox.pop_front();
        const size_t n = std::min(size, r.size());
        std::copy(r.begin(), r.begin() + static_cast<long>(n), p);
        return static_cast<int>(n);
    }

private:
    void Queue(Report r)
    {
        m_inbox.push_back(std::move(r));
        m_changed.notify_all();
    }
    BYTE ButtonByte0() const { return static_cast<BYTE>((buttons & 0x1F) | ((accel[0] & 0x03) << 5)); }
    BYTE ButtonByte1() const
    {
        return static_cast<BYTE>(((buttons >> 8) & 0x9F) | ((accel[1] & 0x02) << 4) | ((accel[2] & 0x02) << 5));
    }
    Report StatusReport() const
    {
        return {0x20, ButtonByte0(), ButtonByte1(), BYTE(nunchukPlugged ? 0x02 : 0x00), 0, 0, 0xc0};
    }
    bool CameraOn(int mode) const
    {
        auto reg = [this](DWORD a) {
            auto it = m_registers.find(a);
            return it == m_registers.end() ? -1 : it->second;
        };
        return m_pixelClock && m_irLogic && reg(0xb00030) == 0x08 && reg(0xb00033) == mode;
    }
    void AppendAccel(Report& r) const
    {
        for (int a : accel)
            r.push_back(static_cast<BYTE>(a >> 2));
    }
    void AppendIrExtended(Report& r) const
    {
        for (const SDot& d : dots) {
            if (!d.visible || !CameraOn(3)) {
                r.insert(r.end(), {0xFF, 0xFF, 0xFF});
                continue;
            }
            r.push_back(static_cast<BYTE>(d.x));
            r.push_back(static_cast<BYTE>(d.y));
            r.push_back(static_cast<BYTE>(((d.y >> 8) & 3) << 6 | ((d.x >> 8) & 3) << 4 | (d.size & 0x0F)));
        }
    }
    void AppendIrBasic(Report& r) const
    {
        for (int pair = 0; pair < 2; ++pair) {
            int x[2], y[2];
            for (int k = 0; k < 2; ++k) {
                const SDot& d = dots[pair * 2 + k];
                const bool on = d.visible && CameraOn(1);
                x[k] = on ? d.x : 0x3FF;
                y[k] = on ? d.y : 0x3FF;
            }
            r.push_back(static_cast<BYTE>(x[0]));
            r.push_back(static_cast<BYTE>(y[0]));
            r.push_back(static_cast<BYTE>(((y[0] >> 8) & 3) << 6 | ((x[0] >> 8) & 3) << 4 | ((y[1] >> 8) & 3) << 2 |
                                          ((x[1] >> 8) & 3)));
            r.push_back(static_cast<BYTE>(x[1]));
            r.push_back(static_cast<BYTE>(y[1]));
        }
    }
    void AppendNunchuk(Report& r) const
    {
        if (!nunchukPlugged || !m_extensionReady) {
            r.insert(r.end(), 6, 0xFF);
            return;
        }
        r.push_back(static_cast<BYTE>(stick[0]));
        r.push_back(static_cast<BYTE>(stick[1]));
        for (int a : nunchukAccel)
            r.push_back(static_cast<BYTE>(a >> 2));
        r.push_back(static_cast<BYTE>((z ? 0 : 1) | (c ? 0 : 2) | (nunchukAccel[0] & 3) << 2 |
                                      (nunchukAccel[1] & 3) << 4 | (nunchukAccel[2] & 3) << 6));
    }
    Report DataReport() const
    {
        Report r{m_mode, ButtonByte0(), ButtonByte1()};
        if (m_mode == 0x31 || m_mode == 0x33 || m_mode == 0x37)
            AppendAccel(r);
        if (m_mode == 0x33)
            AppendIrExtended(r);
        if (m_mode == 0x37) {
            AppendIrBasic(r);
            AppendNunchuk(r);
        }
        return r;
    }
    static DWORD Address(const Report& r) { return DWORD(r[2]) << 16 | DWORD(r[3]) << 8 | r[4]; }
    void Answer(const Report& r)
    {
        switch (r[0]) {
        case 0x11: m_leds = r[1] >> 4; break;
        case 0x12: m_mode = r[2]; break;
        case 0x13: m_pixelClock = (r[1] & 0x04) != 0; break;
        case 0x1a: m_irLogic = (r[1] & 0x04) != 0; break;
        case 0x15:
            if (answers)
                Queue(StatusReport());
            break;
        case 0x16: {
            const DWORD a = Address(r);
            for (int n = 0; n < r[5]; ++n)
                m_registers[a + static_cast<DWORD>(n)] = r[6 + n];
            if (a == 0xa400fb && r[6] == 0x00 && m_registers[0xa400f0] == 0x55)
                m_extensionReady = nunchukPlugged;
            Queue({0x22, ButtonByte0(), ButtonByte1(), 0x16, 0x00});
            break;
        }
        case 0x17: {
            const DWORD a = Address(r);
            const int size = r[5] << 8 | r[6];
            Report reply{0x21, ButtonByte0(), ButtonByte1(), 0, BYTE(a >> 8), BYTE(a)};
            BYTE error = 0;
            std::vector<BYTE> data(16, 0);
            static const BYTE kNunchukId[6] = {0x00, 0x00, 0xa4, 0x20, 0x00, 0x00};
            if (!(r[1] & 0x04) && a == 0x16) {
                std::copy(std::begin(calibration), std::end(calibration), data.begin());
            } else if ((r[1] & 0x04) && (a >> 16) == 0xa4) {
                // An extension answers only once started.
                if (!m_extensionReady || !extensionAnswers)
                    error = 7;
                else if (a == 0xa400fa)
                    std::copy(std::begin(kNunchukId), std::end(kNunchukId), data.begin());
                else if (a == 0xa40020)
                    std::copy(std::begin(nunchukCalibration), std::end(nunchukCalibration), data.begin());
            } else {
                error = 8;
            }
            reply[3] = static_cast<BYTE>(((std::min(size, 16) - 1) << 4) | error);
            reply.insert(reply.end(), data.begin(), data.end());
            Queue(reply);
            break;
        }
        default: break;
        }
    }

    std::string m_id;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Report> m_inbox;
    std::vector<Report> m_outputs;
    std::map<DWORD, BYTE> m_registers;
    bool m_gone = false;
    bool m_readerWaiting = false;
    bool m_extensionReady = false;
    bool m_pixelClock = false;
    bool m_irLogic = false;
    bool m_rumble = false;
    int m_leds = 0;
    BYTE m_mode = 0x30;
};

class CFakeWiimoteTransport : public IWiimoteTransport {
public:
    explicit CFakeWiimoteTransport(std::shared_ptr<CFakeWiimoteRemote> p) : m_p(std::move(p)) {}
    std::string GetId() const override { return m_p->GetId(); }
    bool WriteReport(const std::vector<BYTE>& report) override { return m_p->Write(report); }
    int ReadReport(BYTE* p, size_t size, int timeoutMs) override { return m_p->Read(p, size, timeoutMs); }

private:
    std::shared_ptr<CFakeWiimoteRemote> m_p;
};

// The remotes that the remote layer finds while this lives, in order.
class CFakeWiimoteRemotes {
public:
    CFakeWiimoteRemotes()
    {
        SetWiimoteOpener([this](const std::function<bool(const std::string&)>& inUse)
                             -> std::unique_ptr<IWiimoteTransport> {
            for (auto& p : m_remotes)
                if (!inUse(p->GetId()))
                    return std::make_unique<CFakeWiimoteTransport>(p);
            return nullptr;
        });
    }
    ~CFakeWiimoteRemotes() { SetWiimoteOpener(nullptr); }

    std::shared_ptr<CFakeWiimoteRemote> Add()
    {
        m_remotes.push_back(std::make_shared<CFakeWiimoteRemote>("remote" + std::to_string(m_remotes.size())));
        return m_remotes.back();
    }

    void Clear() { m_remotes.clear(); }

private:
    std::vector<std::shared_ptr<CFakeWiimoteRemote>> m_remotes;
};
