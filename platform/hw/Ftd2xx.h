#pragma once
// The calls of the FTDI D2XX library that the DMX output uses, as a table of functions. The Linux
// build of the library (libftd2xx.so) has the same entry points; they are resolved once it loaded.
// Every call answers 0 for success.

#include "platform/win32/Types.h"

struct SFtd2xxApi {
    ULONG (*Open)(int index, void** pHandle);
    ULONG (*Close)(void* handle);
    ULONG (*Write)(void* handle, const void* pData, DWORD count, DWORD* pWritten);
    ULONG (*ResetDevice)(void* handle);
    ULONG (*SetDataCharacteristics)(void* handle, BYTE dataBits, BYTE stopBits, BYTE parity);
    ULONG (*SetFlowControl)(void* handle, USHORT flow, BYTE xon, BYTE xoff);
    ULONG (*ClrRts)(void* handle);
    ULONG (*Purge)(void* handle, ULONG mask);
    ULONG (*SetBreakOn)(void* handle);
    ULONG (*SetBreakOff)(void* handle);
    ULONG (*SetDivisor)(void* handle, USHORT divisor);
};

// The table of the loaded library, or null when it is not loaded or lacks an entry point. Any thread.
const SFtd2xxApi* ResolveFtd2xxApi();
// A table that stands in for the library (a test's device); null restores the library. Main thread.
void SetFtd2xxApiOverride(const SFtd2xxApi* pApi);
const SFtd2xxApi* GetFtd2xxApiOverride();
