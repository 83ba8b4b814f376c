#pragma once
// Emacsys boards: a USB HID board with 16 digital outputs, 16 digital inputs, 8 analog inputs and a
// GSM modem. CEmacsysDevice drives one board, one request at a time, its reader thread decoding the
// replies into device state; CInstEmacsys shows the board's I/O and lends it by number to
// CInstEmacsysGSM components, which send and receive text messages.

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "components/io/IOComponentBases.h"
#include "core/Inst.h"
#include "platform/hid/HidRaw.h"
#include "platform/mfc/CString.h"

class CEmacsysDevice {
public:
    // Phase kinds of BeginPhase.
    enum { kPhaseIO = 1, kPhaseStatus, kPhaseSignal, kPhaseSending, kPhaseReceiving };
    // Phases past the numbered steps.
    static constexpr int kPhaseGot = 1111;
    static constexpr int kPhaseCheck = 2222;
    static constexpr int kPhaseDone = 9999;
    static constexpr int kNoSignal = 99;

    CEmacsysDevice() = default;
    ~CEmacsysDevice() { Close(); }
    CEmacsysDevice(const CEmacsysDevice&) = delete;
    CEmacsysDevice& operator=(const CEmacsysDevice&) = delete;

    // Main thread.
    bool OpenBoard();
    bool Start();
    void Close();
    bool BeginPhase(int kind);
    bool StartReceive();
    void SendTextMessage(const CString& number, const CString& text);
    void WriteOutputs(WORD mask);

    // The requests; false when the board is closed or the write failed.
    bool RequestStart();
    bool RequestIO(WORD mask);
    bool RequestSignal();
    bool RequestStatus();
    bool RequestDelete();
    bool RequestSendBegin();
    bool RequestReadPart();
    bool RequestSender();
    bool RequestCommit();
    bool RequestRecipient(const CString& number);
    // The next part of the message to send while text remains.
    bool RequestMessagePart();
    bool HasTextLeft() const;

    // Applies one reply report (byte 0 the report id) as the reader does.
    void ApplyReply(const BYTE* pReport, size_t length);

    bool IsOpen() const { return m_open; }
    bool IsLost() const { return m_lost; }
    int GetSignalQuality() const { return m_signal; }
    bool IsRegistered() const { return m_registered; }
    int GetSendStateNumber() const { return m_sendState; }
    bool IsMessageWaiting() const { return m_messageWaiting; }
    int GetSendPhase() const { return m_sendPhase; }
    void SetSendPhase(int phase) { m_sendPhase = phase; }
    int GetReceivePhase() const { return m_receivePhase; }
    void SetReceivePhase(int phase) { m_receivePhase = phase; }
    bool IsStatusPending() const { return m_statusPending; }
    bool IsSignalPending() const { return m_signalPending; }
    bool IsIOPending() const { return m_ioPending; }
    bool GetInput(int n) const { return m_inputs[n]; }
    WORD GetAnalog(int n) const { return m_analog[n]; }
    CString GetReceivedText() const;
    CString GetSenderNumber() const;

private:
    bool Write(const std::string& request);
    bool SendRequest(const std::string& request, std::atomic<int>* pPhase, int phase);
    void ResetState();
    void ReaderLoop();

    std::thread m_reader;
    CHidRawHandle m_write;
    CHidRawHandle m_read;
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_signal{kNoSignal};
    std::atomic<bool> m_registered{false};
    std::atomic<int> m_sendState{0};
    std::atomic<bool> m_messageWaiting{false};
    std::atomic<int> m_receiveParts{0};
    std::atomic<int> m_sendParts{0};
    mutable std::mutex m_textLock;   // the received text and the sender's number
    CString m_received;
    CString m_sender;
    CString m_toSend;
    std::atomic<int> m_sendPhase{0};
    std::atomic<int> m_receivePhase{0};
    std::atomic<bool> m_statusPending{false};
    std::atomic<bool> m_signalPending{false};
    std::atomic<bool> m_ioPending{false};
    std::atomic<bool> m_inputs[16];
    std::atomic<WORD> m_analog[8];
    int m_kind = 0;
    int m_wait = 0;
};

// Type id 604. Input 0 Trigger (connect), 1 to 16 Boolean (digital outputs). Outputs 0 Boolean
// (connected), 1 to 16 Boolean (digital inputs), 17 to 24 Int (analog values), 25 Int (device number).
class CInstEmacsys : public CInstIOComponentTickerBase {
public:
    CInstEmacsys(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstEmacsys() override;

    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    void Detach(CInst* pArg) override;
    bool IsInputLinked(int index) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    // User-interface thread.
    void OnTick() override;

    void Connect();
    CEmacsysDevice& GetDevice() { return m_device; }
    int GetDeviceNumber() const { return m_number; }
    WORD GetOutputMask() const { return m_mask; }

    // The connected boards in the order of connection; a GSM component takes its board by number.
    static CEmacsysDevice* BoardByNumber(int number);

private:
    void Fire(int output, DWORD id);
    bool InBool(int input, DWORD id);
    void Forget();

    CEmacsysDevice m_device;
    int m_number = 0;
    bool m_connected = false;
    bool m_inputs[16] = {};
    WORD m_analog[8] = {};
    WORD m_mask = 0;
};

// Type id 1005. Inputs 0 Int (board number), 1 String (recipient), 2 String (text), 3 Trigger (queue
// the message), 4 Trigger (remove the oldest received), 5 Trigger (clear the received). Outputs 0 Int
// (status), 1 Int (signal quality), 2 Int (send state), 3 Int (messages to send), 4 and 5 StringArray
// (received texts, their senders).
class CInstEmacsysGSM : public CInst {
public:
    CInstEmacsysGSM(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    bool IsInputLinked(int index) override;
    void OnInputLinkChanged(int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    size_t QueuedCount() const { return m_recipients.size(); }

private:
    void Fire(int output, DWORD id);
    CString InString(int input, DWORD id);
    void ChooseBoard(DWORD id);
    void Poll(DWORD id);
    void Receive(CEmacsysDevice& board, DWORD id);
    void SendStep(CEmacsysDevice& board, DWORD id);
    void SignalAndStatus(CEmacsysDevice& board, DWORD id);
    void SetSendState(int state, DWORD id);
    void EndSend(CEmacsysDevice& board, DWORD id);

    CEmacsysDevice* m_pBoard = nullptr;   // looked up again on every trigger; not owned
    std::vector<CString> m_texts;
    std::vector<CString> m_senders;
    std::deque<CString> m_recipients;
    std::deque<CString> m_toSend;
    int m_status = 0;
    int m_signal = CEmacsysDevice::kNoSignal;
    int m_sendState = 0;
    int m_sendWait = 0;
    int m_statusTimer = 0;
    int m_signalTimer = 0;
    bool m_sending = false;       // a message taken off the lists is on its way
    bool m_signalAsked = false;   // a signal request went out and waits for its answer
};
