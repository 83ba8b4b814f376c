#pragma once
// Facts of the machine as text: the serial number of the first fixed volume and the hardware
// addresses of the network adapters. Main thread; the queries run on the calling thread.

#include <vector>

#include "core/Inst.h"

// The 32-bit serial of the first volume in roots that answers query, as upper-case hexadecimal
// without leading zeros; empty when none answers.
using VolumeSerialQuery = bool (*)(const CString& root, DWORD& serial);
CString FirstVolumeSerial(const std::vector<CString>& roots, VolumeSerialQuery query);
// The fixed volumes of this machine, the root file system first, and the serial the file system
// reports for a volume (statfs's f_fsid, its two halves folded into 32 bits).
std::vector<CString> GetFixedVolumeRoots();
bool QueryVolumeSerial(const CString& root, DWORD& serial);
CString GetFixedDriveSerial();

// The adapters' addresses as "XX-XX-XX-XX-XX-XX", joined by commas in adapter order, each once;
// addresses shorter than six bytes, all zero, or the dial-up pseudo address are left out.
CString JoinMacAddresses(const std::vector<std::vector<BYTE>>& addresses);
// The hardware addresses of the adapters in their index order (getifaddrs' link-layer entries);
// "Not Supported" when the system gives no list.
CString QueryMacAddresses();

// A fact as text at output 0, asked for again at every trigger, which fires the output with the
// arriving id.
class CInstMachineFact : public CInst {
public:
    using Query = CString (*)();

    CString R2L_GetString(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

protected:
    CInstMachineFact(WORD typeId, CInstCustom* pParent, const float* pPosition, Query query, bool bAskAtOnce);

private:
    Query m_query;
    CString m_text;
};

// The volume serial, read at construction already.
class CInstHDSerial : public CInstMachineFact {
public:
    CInstHDSerial(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
};

// The adapter addresses, empty until the first trigger.
class CInstMAC : public CInstMachineFact {
public:
    CInstMAC(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
};

// No connectors and no behaviour; kept so that schematics that hold one load and save it.
class CInstLowLevel : public CInst {
public:
    CInstLowLevel(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
};
