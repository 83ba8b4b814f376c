#include "platform/hid/HidRaw.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string Folder(const char* pszVariable, const char* pszDefault)
{
    const char* psz = std::getenv(pszVariable);
    return psz && *psz ? psz : pszDefault;
}

// The first line of a sysfs attribute, without its line end; empty when it cannot be read.
std::string ReadAttribute(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// HID_ID=bus:vendor:product, each in hex, and HID_NAME=text.
void ReadUevent(const fs::path& file, SHidRawInfo& info)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("HID_ID=", 0) == 0) {
            const char* p = line.c_str() + 7;
            char* pEnd = nullptr;
            info.bus = static_cast<int>(std::strtoul(p, &pEnd, 16));
            if (*pEnd == ':')
                info.vendorId = static_cast<unsigned>(std::strtoul(pEnd + 1, &pEnd, 16));
            if (*pEnd == ':')
                info.productId = static_cast<unsigned>(std::strtoul(pEnd + 1, &pEnd, 16));
        } else if (line.rfind("HID_NAME=", 0) == 0) {
            info.name = line.substr(9);
        }
    }
}

// The USB device above the HID device holds the strings; it is the first folder upwards with an
// idVendor attribute (the interface lies between them).
void ReadUsbParent(const fs::path& hidFolder, const fs::path& sysRoot, SHidRawInfo& info)
{
    std::error_code ec;
    fs::path folder = fs::canonical(hidFolder, ec);
    if (ec)
        return;
    const fs::path root = fs::canonical(sysRoot, ec);
    for (int depth = 0; depth < 4 && folder.has_relative_path() && folder != root; ++depth) {
        folder = folder.parent_path();
        if (fs::exists(folder / "idVendor", ec)) {
            info.product = ReadAttribute(folder / "product");
            info.manufacturer = ReadAttribute(folder / "manufacturer");
            const std::string release = ReadAttribute(folder / "bcdDevice");
            if (!release.empty())
                info.revision = static_cast<int>(std::strtoul(release.c_str(), nullptr, 16));
            return;
        }
    }
}

} // namespace

std::vector<SHidRawInfo> EnumerateHidRaw()
{
    const fs::path sysRoot = Folder("QN_HID_SYSFS", "/sys");
    const fs::path devFolder = Folder("QN_HID_DEV", "/dev");
    std::vector<std::pair<unsigned long, SHidRawInfo>> found;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(sysRoot / "class" / "hidraw", ec)) {
        const std::string node = entry.path().filename().string();
        if (node.rfind("hidraw", 0) != 0 || node.size() == 6)
            continue;
        char* pEnd = nullptr;
        const unsigned long number = std::strtoul(node.c_str() + 6, &pEnd, 10);
        if (*pEnd != '\0')
            continue;
        SHidRawInfo info;
        info.path = (devFolder / node).string();
        const fs::path device = entry.path() / "device";
        ReadUevent(device / "uevent", info);
        ReadUsbParent(device, sysRoot, info);
        found.emplace_back(number, std::move(info));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SHidRawInfo> list;
    for (auto& f : found)
        list.push_back(std::move(f.second));
    return list;
}

bool CHidRawHandle::Open(const std::string& path, EAccess access)
{
    Close();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if (S_ISSOCK(st.st_mode)) {
        sockaddr_un address{};
        if (path.size() >= sizeof(address.sun_path))
            return false;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size());
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(fd);
            return false;
        }
        // The far end sees a read-only or write-only handle as a device node would behave.
        if (access == kRead)
            ::shutdown(fd, SHUT_WR);
        else if (access == kWrite)
            ::shutdown(fd, SHUT_RD);
        m_fd = fd;
        m_socket = true;
        return true;
    }
    const int flags = access == kRead ? O_RDONLY : access == kWrite ? O_WRONLY : O_RDWR;
    m_fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY);
    m_socket = false;
    return m_fd >= 0;
}

void CHidRawHandle::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_socket = false;
}

bool CHidRawHandle::Write(const void* pData, size_t length)
{
    if (m_fd < 0)
        return false;
    ssize_t n;
    do {
        n = m_socket ? ::send(m_fd, pData, length, MSG_NOSIGNAL) : ::write(m_fd, pData, length);
    } while (n < 0 && errno == EINTR);
    return n >= 0 && static_cast<size_t>(n) == length;
}

int CHidRawHandle::Read(void* pData, size_t length, int timeoutMs)
{
    if (m_fd < 0)
        return -1;
    pollfd p{m_fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return -1;
    if (ready == 0)
        return 0;
    ssize_t n;
    do {
        n = ::read(m_fd, pData, length);
    } while (n < 0 && errno == EINTR);
    // End of file: the device went away.
    return n > 0 ? static_cast<int>(n) : -1;
}
