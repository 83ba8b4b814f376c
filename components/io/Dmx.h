#pragma once
// The DMX output (1064): a DMX512 universe through an FTDI-based USB interface. A sender thread
// repeats the newest frame of 512 channel values about every 30 ms; new values come as hexadecimal
// text. Nothing comes back from the device.

#include <array>
#include <atomic>
#include <thread>

#include "core/Inst.h"
#include "platform/hw/Ftd2xx.h"

constexpr int kDmxChannels = 512;
using DmxFrame = std::array<BYTE, kDmxChannels>;

// Up to 512 values from two hexadecimal digits each, channel 1 first; channels without a pair are 0.
DmxFrame DmxFrameFromHex(const CString& text);

class CDmxSender {
public:
    ~CDmxSender() { Stop(); }
    // Main thread. 1 when sending; 0 when the device did not open, -1 to -4 when a setup step failed.
    int Open(const SFtd2xxApi* pApi, int index);
    // Main thread: ends the sender thread, then closes the device.
    void Stop();
    // Main thread: the sender sends whole frames, of either the old or the new values.
    void SetFrame(const DmxFrame& frame);
    bool IsStarted() const { return m_started; }
    // The time the interface is given to settle after its setup.
    void SetSettleMs(int ms) { m_settleMs = ms; }

private:
    void Send();

    BYTE m_startCode = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    DmxFrame m_frames[2] = {};
    std::atomic<int> m_current{0};
    bool m_started = false;
    void* m_handle = nullptr;
    int m_openState = 0;
    const SFtd2xxApi* m_pApi = nullptr;
    int m_settleMs = 1000;
};

class CInstDMX : public CInst {
public:
    CInstDMX(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstDMX() override;

    CString GetName() override;
    CString GetDescription() override;
    int GetDeviceQuery() override { return 256; }
    void Init() override;
    void Detach(CInst* pArg) override;
    CString R2L_GetString(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    CDmxSender& GetSender() { return m_sender; }
    const CString& GetStatus() const { return m_status; }

private:
    CDmxSender m_sender;
    CString m_status = "Not Connected";
};
