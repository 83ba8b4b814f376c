#pragma once
// HID devices for tests: a sysfs tree and a device folder in the test's own temp folder (the hidraw
// layer reads them through QN_HID_SYSFS and QN_HID_DEV), each device node a seqpacket socket served
// by a thread of the test. Every connection the program makes is one open handle; the test reads the
// reports written to any of them and sends reports to all of them.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"

struct SFakeHidDesc {
    unsigned vendorId = 0x04D8;
    unsigned productId = 0x000A;
    int revision = 0x0001;         // -1: no bcdDevice attribute
    int bus = 3;
    std::string name = "Fake HID";
    std::string product = "Fake Device";
    std::string manufacturer = "Fake Maker";
    bool usb = true;               // false: no USB device above (no strings, no revision)
    bool writable = true;          // false: the node refuses write access, as keyboards do
};

class CFakeHidDevice {
public:
    explicit CFakeHidDevice(const std::string& nodePath) : m_nodePath(nodePath)
    {
        sockaddr_un address{};
        if (nodePath.size() >= sizeof(address.sun_path)) {
            ADD_FAILURE() << "device path too long for a socket: " << nodePath;
            return;
        }
        address.sun_family = AF_UNIX;
        nodePath.copy(address.sun_path, nodePath.size());
        m_listen = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_listen, 8) != 0) {
            ADD_FAILURE() << "cannot serve " << nodePath;
            return;
        }
        if (::pipe(m_wake) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        m_thread = std::thread([this] { Serve(); });
    }
    ~CFakeHidDevice()
    {
        if (m_thread.joinable()) {
            const char c = 0;
            (void)!::write(m_wake[1], &c, 1);
            m_thread.join();
        }
        Unplug();
        for (int fd : {m_listen, m_wake[0], m_wake[1]})
            if (fd >= 0)
                ::close(fd);
    }
    CFakeHidDevice(const CFakeHidDevice&) = delete;
    CFakeHidDevice& operator=(const CFakeHidDevice&) = delete;

    // The next report the program wrote, waiting up to timeoutMs; none when nothing came.
    std::optional<std::vector<unsigned char>> NextWritten(int timeoutMs = 2000)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !m_written.empty(); }))
            return std::nullopt;
        std::vector<unsigned char> report = std::move(m_written.front());
        m_written.pop_front();
        return report;
    }
    size_t WrittenCount()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_written.size();
    }
    // An input report to every open handle that reads.
    void Send(const std::vector<unsigned char>& report)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A handle the program opened just now is one too.
        AcceptPending();
        for (int fd : m_connections)
            (void)::send(fd, report.data(), report.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    // The handles the program holds open now.
    size_t OpenHandles()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_connections.size();
    }
    // Waits until the program holds this many handles.
    bool WaitForHandles(size_t count, int timeoutMs = 2000)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_connections.size() == count; });
    }
    // Every handle fails from now on and the node is gone.
    void Unplug()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_unplugged = true;
        for (int fd : m_connections)
            ::close(fd);
        m_connections.clear();
        m_ended.clear();
        ::unlink(m_nodePath.c_str());
    }

private:
    // Under the lock.
    void AcceptPending()
    {
        for (;;) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            if (m_unplugged) {
                ::close(fd);
                continue;
            }
            m_connections.push_back(fd);
            m_ended.push_back(false);
        }
    }

    void Serve()
    {
        for (;;) {
            std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
            {
                std::lock_guard<std::mutex> lock(m_lock);
                // A handle that only reads has shut its sending side: nothing more to read there, only
                // its hang-up to notice.
                for (size_t n = 0; n < m_connections.size(); ++n)
                    fds.push_back({m_connections[n], static_cast<short>(m_ended[n] ? 0 : POLLIN), 0});
            }
            if (::poll(fds.data(), fds.size(), 50) < 0)
                continue;
            if (fds[0].revents)
                return;
            std::lock_guard<std::mutex> lock(m_lock);
            if (fds[1].revents & POLLIN)
                AcceptPending();
            for (size_t n = 2; n < fds.size(); ++n) {
                if (!fds[n].revents)
                    continue;
                auto it = std::find(m_connections.begin(), m_connections.end(), fds[n].fd);
                if (it == m_connections.end())
                    continue;
                const auto at = static_cast<size_t>(it - m_connections.begin());
                if (fds[n].revents & POLLIN) {
                    unsigned char buffer[512];
                    const ssize_t got = ::recv(fds[n].fd, buffer, sizeof(buffer), MSG_DONTWAIT);
                    if (got > 0)
                        m_written.emplace_back(buffer, buffer + got);
                    else if (got == 0)
                        m_ended[at] = true;
                }
                if (fds[n].revents & (POLLHUP | POLLERR)) {
                    ::close(fds[n].fd);
                    m_connections.erase(it);
                    m_ended.erase(m_ended.begin() + static_cast<std::ptrdiff_t>(at));
                }
            }
            m_changed.notify_all();
        }
    }

    std::string m_nodePath;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<int> m_connections;
    std::vector<bool> m_ended;     // the handle's sending side is shut
    std::deque<std::vector<unsigned char>> m_written;
    bool m_unplugged = false;
};

// The sysfs tree and device folder; sets the two variables while it lives.
class CFakeHidTree {
public:
    CFakeHidTree() : m_sys(m_temp.path() / "sys"), m_dev(m_temp.path() / "dev")
    {
        std::filesystem::create_directories(m_sys / "class" / "hidraw");
        std::filesystem::create_directories(m_dev);
        ::setenv("QN_HID_SYSFS", m_sys.c_str(), 1);
        ::setenv("QN_HID_DEV", m_dev.c_str(), 1);
    }
    ~CFakeHidTree()
    {
        m_devices.clear();
        ::unsetenv("QN_HID_SYSFS");
        ::unsetenv("QN_HID_DEV");
    }

    // hidrawN with the next free N; a device that refuses writing gets a node no one can write to.
    CFakeHidDevice* Add(const SFakeHidDesc& desc)
    {
        namespace fs = std::filesystem;
        const int number = m_next++;
        const std::string node = "hidraw" + std::to_string(number);
        const fs::path usb = m_sys / "devices" / "usb1" / ("1-" + std::to_string(number + 1));
        const fs::path hid = desc.usb ? usb / "1-1:1.0" / Hex(desc, number) : m_sys / "devices" / "virtual" / Hex(desc, number);
        fs::create_directories(hid);
        if (desc.usb) {
            Write(usb / "idVendor", Format("%04x", desc.vendorId));
            Write(usb / "product", desc.product);
            Write(usb / "manufacturer", desc.manufacturer);
            if (desc.revision >= 0)
                Write(usb / "bcdDevice", Format("%04x", static_cast<unsigned>(desc.revision)));
        }
        char id[64];
        std::snprintf(id, sizeof(id), "%04X:%08X:%08X", desc.bus, desc.vendorId, desc.productId);
        Write(hid / "uevent", "DRIVER=hid-generic\nHID_ID=" + std::string(id) + "\nHID_NAME=" + desc.name + "\n");
        fs::create_directories(m_sys / "class" / "hidraw" / node);
        fs::create_directory_symlink(hid, m_sys / "class" / "hidraw" / node / "device");
        if (!desc.writable) {
            // A folder opens for reading and never for writing, whoever runs the test.
            fs::create_directory(m_dev / node);
            return nullptr;
        }
        m_devices.push_back(std::make_unique<CFakeHidDevice>((m_dev / node).string()));
        return m_devices.back().get();
    }
    // The device and its sysfs entry go away.
    void Remove(CFakeHidDevice* pDevice, int number)
    {
        pDevice->Unplug();
        std::filesystem::remove_all(m_sys / "class" / "hidraw" / ("hidraw" + std::to_string(number)));
    }
    const std::filesystem::path& Dev() const { return m_dev; }

private:
    static std::string Format(const char* pszFormat, unsigned value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), pszFormat, value);
        return text;
    }
    static std::string Hex(const SFakeHidDesc& desc, int number)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "%04X:%04X:%04X.%04X", desc.bus, desc.vendorId, desc.productId,
                      static_cast<unsigned>(number + 1));
        return text;
    }
    static void Write(const std::filesystem::path& file, const std::string& text)
    {
        std::ofstream(file) << text << (text.empty() || text.back() == '\n' ? "" : "\n");
    }

    TempDir m_temp;
    std::filesystem::path m_sys;
    std::filesystem::path m_dev;
    int m_next = 0;
    std::vector<std::unique_ptr<CFakeHidDevice>> m_devices;
};
