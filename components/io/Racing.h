#pragma once
// The racing telemetry component: while enabled, a worker thread reads each new data set that the
// simulator publishes and turns it into one text listing every variable with its value.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "components/io/SyncEvent.h"
#include "platform/hw/RacingTelemetry.h"

// "{\r\n", then "\"name\"=>value" per variable separated by ",\r\n", then "\r\n}\r\n"; arrays of
// more than one element stand in brackets. Elements that lie outside the data are left out.
// "No header or data" without either.
CString FormatTelemetryText(const SRacingLayout* pLayout, const char* pData, int dataLength);

// Type id 1090. Input 0 Boolean (enable). Outputs 0 Boolean (connected), 1 String (telemetry text).
class CInstRacing : public CInstSync {
public:
    CInstRacing(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstRacing() override;

    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    void Detach(CInst* pArg) override;
    void OnSyncEvent(SyncEvent* pEvent) override;

    void Start() override;
    // Waits 100 ms (short) or 3 s (long) for the worker to leave.
    void Stop(bool bLongWait, bool bFire = true);
    bool IsConnected() const { return m_bConnected != 0; }
    bool HasWorker() const { return m_worker.joinable(); }

    // The simulator's mapping name; tests point it elsewhere.
    static std::string s_mappingName;

private:
    void RunWorker();
    bool ReadTelemetry(CRacingTelemetryClient& client);

    BYTE m_bConnected = 0;
    std::thread m_worker;
    // Also the worker's abandon flag for its posts, so a stop during a drain never waits on it.
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bWorkerEnded{false};
    std::unique_ptr<CEvent> m_pFinished;
    CString m_workerText;      // worker thread only
    CString m_telemetryText;   // main thread only
    std::vector<char> m_dataBuffer;   // worker thread only; empty until the first data set
    CMutex m_mutex;
};
