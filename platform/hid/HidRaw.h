#pragma once
// HID devices through Linux hidraw: the devices present, as sysfs lists them, and one report at a time
// in and out of a device node. Reports pass as they are: a device with numbered reports takes and
// gives the report id as the first byte; one without takes a leading 0 byte on writes and gives its
// data alone on reads.
//
// QN_HID_SYSFS and QN_HID_DEV, when set, replace the sysfs root (/sys) and the folder of the device
// nodes (/dev). A node that is a Unix seqpacket socket is connected to instead of opened, one packet
// per report, so that a device can be served from user space.

#include <cstddef>
#include <string>
#include <vector>

struct SHidRawInfo {
    std::string path;          // the device node
    int bus = 0;               // 3 USB, 5 Bluetooth
    unsigned vendorId = 0;
    unsigned productId = 0;
    int revision = -1;         // the USB device's release number (bcdDevice); -1 when not known
    std::string name;          // the kernel's name for the device
    std::string product;       // the USB device's product and manufacturer strings; empty when none
    std::string manufacturer;
};

// Every hidraw node that sysfs lists, in the order of their numbers; empty when there is none.
std::vector<SHidRawInfo> EnumerateHidRaw();

// One open device node. Not copyable; Close before another thread's Read on the same handle ends is
// not allowed.
class CHidRawHandle {
public:
    enum EAccess { kRead, kWrite, kReadWrite };

    CHidRawHandle() = default;
    ~CHidRawHandle() { Close(); }
    CHidRawHandle(const CHidRawHandle&) = delete;
    CHidRawHandle& operator=(const CHidRawHandle&) = delete;

    bool Open(const std::string& path, EAccess access);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // One report; true when the device took all of it.
    bool Write(const void* pData, size_t length);
    // Waits up to timeoutMs (-1: without end) for one report and copies at most length bytes of it.
    // The number of bytes, 0 when the time ran out, -1 when the device failed or went away.
    int Read(void* pData, size_t length, int timeoutMs);

private:
    int m_fd = -1;
    bool m_socket = false;
};
