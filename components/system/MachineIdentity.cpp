#include "components/system/MachineIdentity.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <mntent.h>
#include <sys/socket.h>
#include <sys/statfs.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "core/Connector.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Resources.h"

namespace {

constexpr size_t kMacBytes = 6;

// A volume a user could unplug is not a fixed drive.
bool IsRemovableDevice(const std::string& device)
{
    const std::string name = device.substr(device.rfind('/') + 1);
    std::ifstream flag("/sys/class/block/" + name + "/removable");
    int removable = 0;
    return flag >> removable && removable != 0;
}

} // namespace

CString FirstVolumeSerial(const std::vector<CString>& roots, VolumeSerialQuery query)
{
    for (const CString& root : roots) {
        DWORD serial = 0;
        if (query(root, serial)) {
            CString text;
            text.Format("%X", serial);
            return text;
        }
    }
    return CString();
}

std::vector<CString> GetFixedVolumeRoots()
{
    std::vector<CString> roots{CString("/")};
    FILE* pMounts = setmntent("/proc/self/mounts", "r");
    if (!pMounts)
        return roots;
    mntent entry{};
    char buffer[4096];
    while (getmntent_r(pMounts, &entry, buffer, sizeof buffer)) {
        // Volumes on block devices only: the rest are the kernel's views and memory file systems.
        const std::string device = entry.mnt_fsname;
        if (device.rfind("/dev/", 0) != 0 || device.rfind("/dev/loop", 0) == 0 || IsRemovableDevice(device))
            continue;
        const CString dir(entry.mnt_dir);
        if (std::find(roots.begin(), roots.end(), dir) == roots.end())
            roots.push_back(dir);
    }
    endmntent(pMounts);
    return roots;
}

bool QueryVolumeSerial(const CString& root, DWORD& serial)
{
    struct statfs info{};
    if (statfs(ToNativePath(root.GetString()).c_str(), &info) != 0)
        return false;
    int halves[2];
    static_assert(sizeof halves == sizeof info.f_fsid);
    std::memcpy(halves, &info.f_fsid, sizeof halves);
    serial = static_cast<DWORD>(halves[0]) ^ static_cast<DWORD>(halves[1]);
    // A file system without an id of its own (proc, some memory file systems) answers nothing.
    return serial != 0;
}

CString GetFixedDriveSerial() { return FirstVolumeSerial(GetFixedVolumeRoots(), &QueryVolumeSerial); }

CString JoinMacAddresses(const std::vector<std::vector<BYTE>>& addresses)
{
    static const BYTE kDialUp[5] = {'D', 'E', 'S', 'T', 0};
    CString result;
    for (const std::vector<BYTE>& a : addresses) {
        if (a.size() < kMacBytes || std::memcmp(a.data(), kDialUp, sizeof kDialUp) == 0 ||
            std::all_of(a.begin(), a.begin() + kMacBytes, [](BYTE b) { return b == 0; }))
            continue;
        CString text;
        text.Format("%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
        if (result.Find(text) >= 0)
            continue;
        if (!result.IsEmpty())
            result += ",";
        result += text;
    }
    return result;
}

CString QueryMacAddresses()
{
    ifaddrs* pList = nullptr;
    if (getifaddrs(&pList) != 0)
        return CString("Not Supported");
    std::vector<std::pair<int, std::vector<BYTE>>> byIndex;
    for (ifaddrs* p = pList; p; p = p->ifa_next) {
        if (!p->ifa_addr || p->ifa_addr->sa_family != AF_PACKET)
            continue;
        const auto* pLink = reinterpret_cast<const sockaddr_ll*>(p->ifa_addr);
        const size_t n = std::min<size_t>(pLink->sll_halen, sizeof pLink->sll_addr);
        byIndex.emplace_back(pLink->sll_ifindex, std::vector<BYTE>(pLink->sll_addr, pLink->sll_addr + n));
    }
    freeifaddrs(pList);
    std::stable_sort(byIndex.begin(), byIndex.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::vector<BYTE>> addresses;
    for (auto& entry : byIndex)
        addresses.push_back(std::move(entry.second));
    return JoinMacAddresses(addresses);
}

// ---- CInstMachineFact and its two facts -------------------------------------------------------

CInstMachineFact::CInstMachineFact(WORD typeId, CInstCustom* pParent, const float* pPosition, Query query,
                                   bool bAskAtOnce)
    : CInst(typeId, pParent, pPosition), m_query(query), m_text(bAskAtOnce ? query() : CString())
{
}

CString CInstMachineFact::R2L_GetString(DWORD id, int index)
{
    (void)id, (void)index;
    return m_text;
}

void CInstMachineFact::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    m_text = m_query();
    if (GetOutputCount() > 0)
        GetOutput(0)->Trigger(id);
}

CInstHDSerial::CInstHDSerial(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstMachineFact(typeId, pParent, pPosition, &GetFixedDriveSerial, true)
{
}

CString CInstHDSerial::GetName() { return LoadResString(22606); }
CString CInstHDSerial::GetDescription() { return LoadResString(22607); }

CInstMAC::CInstMAC(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstMachineFact(typeId, pParent, pPosition, &QueryMacAddresses, false)
{
}

CString CInstMAC::GetName() { return LoadResString(23026); }
CString CInstMAC::GetDescription() { return LoadResString(23027); }

// ---- CInstLowLevel ----------------------------------------------------------------------------

CInstLowLevel::CInstLowLevel(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstLowLevel::GetName() { return LoadResString(22951); }
CString CInstLowLevel::GetDescription() { return LoadResString(22950); }
