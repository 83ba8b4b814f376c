#pragma once
// The HTTP transfers' table in qn-curl.so: one blocking transfer per call, on the caller's thread.
// Plain types only, so that the object needs nothing of ours.

#include <cstddef>
#include <cstdint>

inline constexpr char kCurlLibFile[] = "qn-curl.so";
inline constexpr char kCurlLibEntry[] = "QnCurlLibTable";

// libcurl's codes the callers tell apart without its header.
constexpr int kCurlOk = 0;
constexpr int kCurlFailedInit = 2;

struct SHttpTransferOptions {
    // Connect, whole-transfer and server-answer limit; 0 for none.
    long nTimeoutSeconds = 0;
    bool bFollowRedirects = false;
    // A longer body fails with libcurl's "file size exceeded", also when the server announced no
    // length; -1 for no limit.
    int64_t nMaxBytes = -1;
};

struct SHttpTransfer {
    const char* pszUrl = nullptr;
    // Fields make the request a multipart POST.
    const char* const* ppFieldNames = nullptr;
    const char* const* ppFieldValues = nullptr;
    size_t nFields = 0;
    SHttpTransferOptions options;

    void* pClient = nullptr;
    // Polled during the transfer: false aborts it.
    bool (*pfnKeepGoing)(void* pClient) = nullptr;
    // The body's next block, in arrival order.
    void (*pfnData)(void* pClient, const unsigned char* pData, size_t nBytes) = nullptr;
    // Once at the end: libcurl's code, its text when the code is not 0, the content type (or
    // null) on success.
    void (*pfnDone)(void* pClient, int nCode, const char* pszError, const char* pszContentType) = nullptr;
};

struct SCurlLibTable {
    void (*pfnPerform)(const SHttpTransfer& transfer);
};
