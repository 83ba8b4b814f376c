#include "plugin/GuidArchive.h"

void GuidToBytes(REFGUID guid, BYTE bytes[kGuidBytes])
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<BYTE>(guid.Data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) {
        bytes[4 + i] = static_cast<BYTE>(guid.Data2 >> (8 * i));
        bytes[6 + i] = static_cast<BYTE>(guid.Data3 >> (8 * i));
    }
    for (int i = 0; i < 8; ++i)
        bytes[8 + i] = guid.Data4[i];
}

GUID GuidFromBytes(const BYTE bytes[kGuidBytes])
{
    GUID guid{};
    for (int i = 3; i >= 0; --i)
        guid.Data1 = (guid.Data1 << 8) | bytes[i];
    guid.Data2 = static_cast<WORD>(bytes[4] | bytes[5] << 8);
    guid.Data3 = static_cast<WORD>(bytes[6] | bytes[7] << 8);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = bytes[8 + i];
    return guid;
}

void WriteGuid(CArchive& ar, REFGUID guid)
{
    BYTE bytes[kGuidBytes];
    GuidToBytes(guid, bytes);
    ar.Write(bytes, kGuidBytes);
}

void ReadGuid(CArchive& ar, GUID& guid)
{
    ar.CheckAvailable(kGuidBytes);
    BYTE bytes[kGuidBytes];
    if (ar.Read(bytes, kGuidBytes) != kGuidBytes)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    guid = GuidFromBytes(bytes);
}
