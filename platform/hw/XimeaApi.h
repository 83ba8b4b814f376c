#pragma once
// The camera maker's API calls that the camera component uses, as a table of functions, resolved
// from the Linux build of the library once it loaded. Every call answers 0 for success.

#include "platform/win32/Types.h"

// Value types of a camera parameter.
enum : int { kXimeaTypeInt = 0, kXimeaTypeFloat = 1 };

// The image record the API fills in: it supplies the buffer itself, valid until the next frame is
// taken or the device is closed.
struct SXimeaImage {
    DWORD size = 64;
    void* pBuffer = nullptr;
    DWORD bufferSize = 0;
    int format = 0;
    DWORD width = 0;
    DWORD height = 0;
    BYTE reserved[32] = {};
};
static_assert(sizeof(SXimeaImage) == 64);

struct SXimeaApi {
    int (*OpenDevice)(DWORD index, void** pHandle);
    int (*CloseDevice)(void* handle);
    int (*SetParam)(void* handle, const char* pszName, void* pValue, DWORD size, int type);
    int (*GetImage)(void* handle, DWORD timeoutMs, SXimeaImage* pImage);
};

// The table of the loaded library, or null when it is not loaded or lacks an entry point. Any thread.
const SXimeaApi* ResolveXimeaApi();
// A table that stands in for the library (a test's camera); null restores the library. Main thread.
void SetXimeaApiOverride(const SXimeaApi* pApi);
const SXimeaApi* GetXimeaApiOverride();
