#include "components/io/Hid.h"

#include <algorithm>

#include "components/maths/HexComponents.h"
#include "core/Connector.h"
#include "engine/EngineMutex.h"
#include "platform/win32/Resources.h"

namespace {

enum { kInIndex, kInOpen, kInClose, kInData, kInSend, kInList };
enum { kOutOpen, kOutProducts, kOutManufacturers, kOutIds, kOutReport, kOutputCount };

// How long a read waits before the reader looks at the queue and whether it should end.
constexpr int kReadSliceMs = 20;
constexpr int kMaxHexChars = 2 * CHidDevice::kReportBytes;

} // namespace

// ---- CHidDevice --------------------------------------------------------------------------------

bool OpenReportHandles(const std::string& path, CHidRawHandle& write, CHidRawHandle& read)
{
    if (write.Open(path, CHidRawHandle::kWrite) && read.Open(path, CHidRawHandle::kRead))
        return true;
    write.Close();
    read.Close();
    return false;
}

CString CHidDevice::HardwareId(const SHidRawInfo& info)
{
    CString id;
    id.Format("vid_%04x&pid_%04x", info.vendorId & 0xFFFF, info.productId & 0xFFFF);
    if (info.revision >= 0) {
        CString rev;
        rev.Format("&rev_%04x", info.revision & 0xFFFF);
        id += rev;
    }
    return id;
}

void CHidDevice::EnumerateHidDevices(std::vector<CString>& products, std::vector<CString>& manufacturers,
                                     std::vector<CString>& ids)
{
    products.clear();
    manufacturers.clear();
    ids.clear();
    m_deviceIndices.clear();
    const std::vector<SHidRawInfo> present = EnumerateHidRaw();
    for (size_t n = 0; n < present.size(); ++n) {
        const SHidRawInfo& info = present[n];
        // Keyboards and mice refuse write access and are not listed.
        CHidRawHandle write;
        CHidRawHandle read;
        if (!OpenReportHandles(info.path, write, read))
            continue;
        // A device without USB strings (Bluetooth) is known by the kernel's name.
        products.push_back(CString(info.product.empty() ? info.name : info.product));
        manufacturers.push_back(CString(info.manufacturer));
        ids.push_back(HardwareId(info));
        m_deviceIndices.push_back(static_cast<int>(n));
    }
}

bool CHidDevice::Open(int position)
{
    if (position < 0 || static_cast<size_t>(position) >= m_deviceIndices.size())
        return false;
    const std::vector<SHidRawInfo> present = EnumerateHidRaw();
    const auto member = static_cast<size_t>(m_deviceIndices[static_cast<size_t>(position)]);
    if (member >= present.size())
        return false;
    m_open = OpenReportHandles(present[member].path, m_write, m_read);
    return true;
}

bool CHidDevice::Start(int position)
{
    if (!m_open)
        Open(position);
    if (m_open && !m_reader.joinable()) {
        m_stop = false;
        m_reader = std::thread(&CHidDevice::ReaderLoop, this);
    }
    return m_open;
}

void CHidDevice::Close()
{
    m_stop = true;
    if (m_reader.joinable())
        m_reader.join();
    m_write.Close();
    m_read.Close();
    m_open = false;
    m_lost = false;
    m_replyAwaited = false;
    {
        std::lock_guard<std::mutex> lock(m_reportLock);
        m_lastReport.Empty();
    }
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_queue.clear();
}

void CHidDevice::CheckLost()
{
    if (m_lost)
        Close();
}

bool CHidDevice::WriteReport(const CString& hex)
{
    if (m_lost)
        Close();
    return Send(hex);
}

// Either thread; the reader never closes, as closing waits for it.
bool CHidDevice::Send(const CString& hex)
{
    if (!m_open || m_replyAwaited)
        return false;
    m_replyAwaited = true;
    const std::string text = hex.str().substr(0, kMaxHexChars);
    const std::string bytes = HexPairsToBytes(text, kReportBytes);
    BYTE report[1 + kReportBytes] = {};
    std::copy(bytes.begin(), bytes.end(), report + 1);
    // hidraw takes the report id as the first byte and sends the rest to a device without ids.
    return m_write.Write(report, sizeof(report));
}

void CHidDevice::Enqueue(const CString& hex)
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_queue.push_back(hex);
}

void CHidDevice::RemoveQueued(const CString& part)
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    std::erase_if(m_queue, [&](const CString& s) { return s.str().find(part.str()) != std::string::npos; });
}

size_t CHidDevice::QueuedCount() const
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    return m_queue.size();
}

CString CHidDevice::LastReport() const
{
    std::lock_guard<std::mutex> lock(m_reportLock);
    return m_lastReport;
}

DWORD CHidDevice::ReadCount() const
{
    std::lock_guard<std::mutex> lock(m_counterLock);
    return m_readCount;
}

// A pass writes the first queued text unless a reply is awaited and then waits for one input
// report; a queued text goes out as soon as no reply is awaited, even while the device is silent.
void CHidDevice::ReaderLoop()
{
    while (!m_stop) {
        CString text;
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            // A text met while a reply is awaited stays queued for after the reply.
            if (!m_queue.empty() && !m_replyAwaited) {
                text = std::move(m_queue.front());
                m_queue.pop_front();
            }
        }
        if (!text.IsEmpty())
            Send(text);
        // hidraw hands the data of an unnumbered report without its id byte.
        BYTE data[kReportBytes];
        const int n = m_read.Read(data, sizeof(data), kReadSliceMs);
        if (n == 0)
            continue;
        if (n < 0) {
            // Nothing more comes from a failed device; the main thread closes it.
            m_lost = true;
            return;
        }
        {
            CString hex = BytesToHexText(CString(reinterpret_cast<const char*>(data), n));
            std::lock_guard<std::mutex> lock(m_reportLock);
            m_lastReport = std::move(hex);
        }
        m_replyAwaited = false;
        std::lock_guard<std::mutex> lock(m_counterLock);
        ++m_readCount;
    }
}

// ---- CInstHID ----------------------------------------------------------------------------------

CInstHID::CInstHID(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstIOComponentTickerBase(typeId, pParent, pPosition)
{
}

CInstHID::~CInstHID() { m_device.Close(); }

CString CInstHID::GetName() { return LoadResString(22437); }
CString CInstHID::GetDescription() { return LoadResString(22436); }

void CInstHID::Fire(int output, DWORD id)
{
    if (CConnectorOut* pOut = GetOutput(output))
        pOut->Trigger(id);
}

void CInstHID::Init()
{
    EnumerateDevices();
    for (int n = 0; n < kOutputCount; ++n)
        Fire(n, NewTriggerId());
}

void CInstHID::Detach(CInst* pArg)
{
    CInstIOComponentTickerBase::Detach(pArg);
    m_device.Close();
    m_open = false;
    m_shownData.Empty();
}

bool CInstHID::IsInputLinked(int index)
{
    (void)index;
    return false;
}

bool CInstHID::R2L_GetBoolean(DWORD id, int index)
{
    (void)id;
    return index == kOutOpen && m_open;
}

CString CInstHID::R2L_GetString(DWORD id, int index)
{
    (void)id;
    return index == kOutReport ? m_shownData : CString();
}

std::vector<CString>* CInstHID::R2L_GetStringArray(DWORD id, int index)
{
    (void)id;
    switch (index) {
    case kOutProducts: return &m_products;
    case kOutManufacturers: return &m_manufacturers;
    case kOutIds: return &m_ids;
    default: return nullptr;
    }
}

void CInstHID::L2R_TriggerId(DWORD id, int index)
{
    switch (index) {
    case kInOpen:
        OpenDevice();
        break;
    case kInClose:
        CloseDevice();
        Fire(kOutReport, NewTriggerId());
        break;
    case kInSend:
        if (IsDeviceOpen()) {
            CConnectorIn* pIn = GetInput(kInData);
            m_device.WriteReport(pIn ? pIn->GetString(id) : CString());
        }
        break;
    case kInList: {
        EnumerateDevices();
        const DWORD t = NewTriggerId();
        for (int n : {kOutProducts, kOutManufacturers, kOutIds})
            Fire(n, t);
        break;
    }
    default:
        break;
    }
}

void CInstHID::OnTick()
{
    CEngineLock lock(g_engineMutex);
    m_device.CheckLost();
    if (m_open && !IsDeviceOpen()) {
        m_open = false;
        Fire(kOutOpen, NewTriggerId());
        OnDeviceLost();
    }
    if (!IsDeviceOpen())
        return;
    CString hex;
    GetLastData(hex);
    if (hex != m_shownData) {
        m_shownData = hex;
        OnDataChanged(hex);
    }
    AfterPoll();
}

void CInstHID::CloseDevice()
{
    if (!IsDeviceOpen())
        return;
    m_device.Close();
    m_open = false;
    m_shownData.Empty();
    Fire(kOutOpen, NewTriggerId());
}

void CInstHID::OnDataChanged(const CString& hex)
{
    (void)hex;
    Fire(kOutReport, NewTriggerId());
}

bool CInstHID::WriteData(const CString& hex)
{
    if (!IsDeviceOpen())
        return false;
    m_device.Enqueue(hex);
    return true;
}

void CInstHID::OnDeviceLost() {}

void CInstHID::RemovePendingWrites(const CString& part) { m_device.RemoveQueued(part); }

bool CInstHID::IsDeviceOpen() { return m_device.IsOpen(); }

void CInstHID::GetLastData(CString& hex) { hex = m_device.LastReport(); }

void CInstHID::AfterPoll() {}

void CInstHID::EnumerateDevices() { m_device.EnumerateHidDevices(m_products, m_manufacturers, m_ids); }

bool CInstHID::OpenDevice(std::optional<int> position)
{
    const DWORD t = NewTriggerId();
    CloseDevice();
    int at = 0;
    if (position) {
        at = *position;
    } else {
        CConnectorIn* pIn = GetInput(kInIndex);
        at = pIn ? pIn->GetInt(t) : -1;
    }
    if (at < 0 || static_cast<size_t>(at) >= m_ids.size())
        return m_open;
    m_device.Start(at);
    if (IsDeviceOpen()) {
        m_open = true;
        Fire(kOutOpen, t);
    }
    return m_open;
}
