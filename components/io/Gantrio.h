#pragma once
// The Gantrio board (1074): four buttons, five digital and five analog inputs, four switchable
// outputs, eight value channels and five claws for add-on modules, reached over USB HID or over a
// Bluetooth serial port. Polled every 10 ms on the main thread; everything here runs there.

#include <memory>
#include <vector>

#include "components/gui/MouseCursors.h"
#include "components/io/Hid.h"

class CInstComPort;

// The "! Click" badge that the board and its claw modules show over the lowest two units of their
// face while something is wrong.
void DrawGantrioBadge(CInst* pInst, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale);
bool GantrioBadgeContains(CInst* pInst, const Gdiplus::PointF& point);

class CInstGantrio : public CInstHID {
public:
    enum ETransport { kUsb = 0, kBluetooth = 1 };
    static constexpr int kClawCount = 5;

    CInstGantrio(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstGantrio() override;

    CString GetName() override;
    CString GetDescription() override;
    void Detach(CInst* pArg) override;
    bool HasError() override { return m_notResponding != 0; }
    void OnInputLinkChanged(int inputIndex) override;
    void OnOutputLinkChanged(int outputIndex) override;
    bool IsInputLinked(int index) override;
    void DrawErrorOutline(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale) override;
    void OnMouseEvent(CGuiMouseEvent* pEvent) override;
    CMouseCursorInfo* HitTest(const Gdiplus::PointF& point) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    void OnTick() override;

    void CloseDevice() override;
    void OnDataChanged(const CString& text) override;
    bool WriteData(const CString& text) override;
    void OnDeviceLost() override;
    bool IsDeviceOpen() override;
    void GetLastData(CString& hex) override;
    void AfterPoll() override;

    void Connect();
    void Disconnect();
    void OnConnected();
    void CheckWatchdog();
    void FlushClawSettings();
    void RemovePendingMessages(const CString& hex);
    // The internal serial port hands over each chunk it receives.
    void AppendSerialData(const CString& hex);

    // For the claw modules.
    void QueueClawSetting(const CString& hex);
    const CString& GetClawData(int clawIndex) const { return m_clawData[clawIndex]; }
    int GetClawKind(int clawIndex) const { return m_clawKinds[clawIndex]; }
    bool ClaimBuzzer(int claw);
    bool ReleaseBuzzer(int claw);
    bool ClaimSideClaw(int claw, bool mayShare);
    // Claws 1 to 4; a module clears it when it leaves.
    void ClearSideClaw(int claw);
    int GetRevision() const { return m_revision; }
    int GetBoardNumber() const { return m_boardNumber; }
    int GetClawAddress(int claw) const;
    int GetTransport() const { return m_transport; }
    bool IsNotResponding() const { return m_notResponding != 0; }
    const CString& GetPendingClawSettings() const { return m_pendingClawSettings; }
    const std::vector<CString>& GetSerialQueue() const { return m_serialQueue; }
    CInstComPort* GetSerialPort() const { return m_pSerialPort.get(); }

    // The process-wide list of connected boards, in the order they registered.
    static std::vector<CInstGantrio*>& Boards();
    // Entry board number - 1, or null.
    static CInstGantrio* FindBoard(int boardNumber);

private:
    void Register();
    void Unregister();
    void FireClawOutputs(DWORD id);
    void SendOutputMask();
    int Rate(DWORD id);
    void SendChannels(DWORD id);
    void ParseMessage(const CString& text, int& pos, DWORD id, bool changed[kClawCount], bool& claw5Reported);
    void RedrawIfShown();

    int m_boardNumber = 0;
    int m_transport = kUsb;
    CString m_pendingClawSettings;
    CMouseCursorInfo m_cursor;
    int m_outputMask = 0;
    BYTE m_buttons[4] = {};
    BYTE m_digitalInputs[5] = {};
    int m_analog[5] = {};
    CString m_clawData[kClawCount];
    int m_clawKinds[kClawCount] = {-1, -1, -1, -1, -1};
    int m_lastChannelTriggerId = 0;
    CString m_boardName;
    int m_outputLinksChanged = 0;
    int m_silentTicks = 0;
    BYTE m_notResponding = 0;
    int m_versionMajor = 0;
    int m_revision = -1;
    int m_versionMinor = 0;
    int m_clawsSupported = 0;
    DWORD m_lastDataCount = 0;
    BYTE m_sideHolds[4] = {};
    BYTE m_sideMayShare[4] = {};
    int m_buzzerClaw = -1;
    int m_outputMaskCountdown = 0;
    BYTE m_outputMaskResend = 0;
    std::unique_ptr<CInstComPort> m_pSerialPort;
    int m_serialPortNumber = -1;
    std::vector<CString> m_serialQueue;
    BYTE m_connectedOnce = 0;
    CString m_serialReceived;
    DWORD m_serialReceiveCount = 0;
    CString m_lastSerialReport;
};
