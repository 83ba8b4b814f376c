#pragma once
// A GUID in its memory layout, as files and the plug-in interfaces carry it: Data1 (u32), Data2 and
// Data3 (u16), little-endian, then the 8 bytes of Data4.

#include "platform/mfc/Archive.h"
#include "platform/win32/Guid.h"

constexpr int kGuidBytes = 16;

void GuidToBytes(REFGUID guid, BYTE bytes[kGuidBytes]);
GUID GuidFromBytes(const BYTE bytes[kGuidBytes]);

// 16 bytes; CArchiveException (end of file) when fewer are left.
void WriteGuid(CArchive& ar, REFGUID guid);
void ReadGuid(CArchive& ar, GUID& guid);
