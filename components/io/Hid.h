#pragma once
// USB HID devices in a schematic. CHidDevice lists the devices that open for reading and writing,
// opens one and runs a reader thread that writes queued output reports and reads input reports;
// CInstHID is the generic component over it and the base of board components. Reports are 65 bytes:
// report id 0, then 64 data bytes; inside the program a report is the hex text of its data bytes.

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "components/io/IOComponentBases.h"
#include "platform/hid/HidRaw.h"
#include "platform/mfc/CString.h"

// Opens the device node once for writing and once for reading; both or neither stay open.
bool OpenReportHandles(const std::string& path, CHidRawHandle& write, CHidRawHandle& read);

class CHidDevice {
public:
    static constexpr int kReportBytes = 64;

    CHidDevice() = default;
    ~CHidDevice() { Close(); }
    CHidDevice(const CHidDevice&) = delete;
    CHidDevice& operator=(const CHidDevice&) = delete;

    // The devices that open both ways, index-aligned; ids read "vid_04d8&pid_000a&rev_0001".
    void EnumerateHidDevices(std::vector<CString>& products, std::vector<CString>& manufacturers,
                             std::vector<CString>& ids);
    // Opens the device at this position of the last enumeration. True once its node was found,
    // whether or not it opened; IsOpen tells that.
    bool Open(int position);
    // Opens unless open, then runs the reader; answers IsOpen.
    bool Start(int position);
    // Main thread: ends the reader, closes the device and forgets its state and queue.
    void Close();
    // Main thread: closes a device whose reads failed.
    void CheckLost();
    // Main thread. Refused while closed or while a written report waits for its answer; at most the
    // first 64 bytes of the text go out.
    bool WriteReport(const CString& hex);
    // Any thread.
    void Enqueue(const CString& hex);
    void RemoveQueued(const CString& part);
    CString LastReport() const;
    DWORD ReadCount() const;

    bool IsOpen() const { return m_open; }
    bool IsLost() const { return m_lost; }
    // Marks a device that stopped answering; the next CheckLost closes it.
    void SetLost() { m_lost = true; }
    bool IsReplyAwaited() const { return m_replyAwaited; }
    size_t QueuedCount() const;

    // The hardware id that enumeration lists for a device.
    static CString HardwareId(const SHidRawInfo& info);

private:
    bool Send(const CString& hex);
    void ReaderLoop();

    std::thread m_reader;
    CHidRawHandle m_write;
    CHidRawHandle m_read;
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_stop{false};
    std::vector<int> m_deviceIndices;
    mutable std::mutex m_reportLock;
    mutable std::mutex m_queueLock;
    mutable std::mutex m_counterLock;
    std::atomic<bool> m_replyAwaited{false};
    DWORD m_readCount = 0;
    std::deque<CString> m_queue;
    CString m_lastReport;
};

// Type id 1065. Inputs 0 Int (device index), 1 Trigger (open), 2 Trigger (close), 3 String (hex to
// send), 4 Trigger (send now), 5 Trigger (list again). Outputs 0 Boolean (open), 1 to 3 StringArray
// (products, manufacturers, ids), 4 String (last report as hex).
class CInstHID : public CInstIOComponentTickerBase {
public:
    CInstHID(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstHID() override;

    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    void Detach(CInst* pArg) override;
    bool IsInputLinked(int index) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    // User-interface thread: closes a lost device, then polls an open one.
    void OnTick() override;

    // What board components replace.
    virtual void CloseDevice();
    virtual void OnDataChanged(const CString& hex);
    virtual bool WriteData(const CString& hex);
    virtual void OnDeviceLost();
    virtual void RemovePendingWrites(const CString& part);
    virtual bool IsDeviceOpen();
    virtual void GetLastData(CString& hex);
    virtual void AfterPoll();

    void EnumerateDevices();
    // The position given, or input 0 without one; answers the open flag.
    bool OpenDevice(std::optional<int> position = std::nullopt);

    CHidDevice& GetDevice() { return m_device; }
    const std::vector<CString>& GetProducts() const { return m_products; }
    const std::vector<CString>& GetManufacturers() const { return m_manufacturers; }
    const std::vector<CString>& GetIds() const { return m_ids; }

protected:
    void Fire(int output, DWORD id);

    CHidDevice m_device;
    CString m_shownData;
    std::vector<CString> m_products;
    std::vector<CString> m_manufacturers;
    std::vector<CString> m_ids;
    bool m_open = false;
};
