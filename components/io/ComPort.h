#pragma once
// The serial port component (586) and the list of serial ports present (689). Opening runs on a
// short-lived thread and reading and sending on one I/O thread per open port, so a slow or missing
// port never blocks the main thread; their results come back as sync events. Failures go to the
// log text only.

#include <atomic>
#include <list>
#include <memory>
#include <thread>
#include <vector>

#include "components/io/IOComponentBases.h"
#include "platform/win32/SerialPort.h"

class CInstGantrio;

// The longest message collected in end-byte mode: a longer one is delivered in parts of this size, so
// a peer that never sends the end byte cannot make the buffer grow without end.
constexpr int kComPortMaxMessage = 65536;

class CInstComPort : public CInstComPortBase {
public:
    CInstComPort(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstComPort() override;

    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    void Detach(CInst* pArg) override;
    bool IsInputLinked(int index) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    void OnSyncEvent(SyncEvent* pEvent) override;

    // I/O thread: writes one queued text to the port.
    virtual void SendText(const CString& text);
    // I/O thread: reads at most one byte and posts what it completes.
    virtual void ReadByte();

    // Main thread, also for the board component that holds a port of its own.
    void OpenPort(int port);
    void ClosePort();
    void EnqueueText(const CString& text);
    void ClearQueue();
    void Log(const CString& text);
    // The board's own link: hex mode, no terminator, the board's baud rate, the log flag from input
    // 11, and every received chunk handed to the board instead of output 1.
    void ServeBoard(CInstGantrio* pBoard, DWORD baudRate);

    bool IsOpen() const { return m_open; }
    bool IsConnecting() const { return m_connecting; }
    int GetOpenPort() const { return m_openPort; }
    const CString& GetLogText() const { return m_log; }
    const CString& GetReceivedText() const { return m_received; }

private:
    // Shared by the component and its open threads, which may outlive it.
    struct SLiveness {
        CMutex lock;
        bool alive = true;
    };
    static void OpenThread(CInstComPort* pThis, std::shared_ptr<SLiveness> pLive, int port, DWORD generation);
    void IoThread();
    void FinishOpen();
    void Post(SyncEvent* pEvent);
    void Fire(int output);
    int InInt(int input, DWORD id, int unlinked);
    bool InBool(int input, DWORD id);

    std::list<CString> m_queue;
    int m_openPort = -1;
    bool m_open = false;
    std::atomic<bool> m_logOn{true};
    std::atomic<bool> m_hex{false};
    std::thread m_ioThread;
    std::atomic<bool> m_stop{false};
    CString m_line;
    CString m_received;
    CString m_log;
    std::atomic<int> m_endByte{-1};
    std::vector<int> m_ports;
    std::atomic<bool> m_noTerminator{false};
    std::atomic<int> m_queuedBytes{0};
    CMutex m_queueLock;
    DWORD m_generation = 0;
    std::shared_ptr<SLiveness> m_pLive;
    DWORD m_defaultBaud = 9600;
    std::unique_ptr<CSerialPort> m_pPort;
    bool m_connecting = false;
    CInstGantrio* m_pReceivingBoard = nullptr;
};

class CInstComPortList : public CInst {
public:
    CInstComPortList(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    bool IsInputLinked(int) override { return false; }
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

private:
    void List();
    std::vector<int> m_ports;
};
