#include "platform/wiimote/WiimoteHidraw.h"

#include "platform/hid/HidRaw.h"

namespace {

constexpr int kBluetooth = 5;
constexpr unsigned kVendor = 0x057E;
constexpr unsigned kRemote = 0x0306;
constexpr unsigned kRemotePlus = 0x0330;

class CHidrawWiimote : public IWiimoteTransport {
public:
    explicit CHidrawWiimote(std::string path) : m_path(std::move(path)) {}
    bool Open() { return m_handle.Open(m_path, CHidRawHandle::kReadWrite); }

    std::string GetId() const override { return m_path; }
    bool WriteReport(const std::vector<BYTE>& report) override
    {
        return !report.empty() && m_handle.Write(report.data(), report.size());
    }
    int ReadReport(BYTE* p, size_t size, int timeoutMs) override { return m_handle.Read(p, size, timeoutMs); }

private:
    std::string m_path;
    CHidRawHandle m_handle;
};

} // namespace

std::unique_ptr<IWiimoteTransport> OpenHidrawWiimote(const std::function<bool(const std::string&)>& inUse)
{
    for (const SHidRawInfo& info : EnumerateHidRaw()) {
        if (info.bus != kBluetooth || info.vendorId != kVendor ||
            (info.productId != kRemote && info.productId != kRemotePlus) || inUse(info.path))
            continue;
        auto p = std::make_unique<CHidrawWiimote>(info.path);
        if (p->Open())
            return p;
    }
    return nullptr;
}
