#include "dynlibs/curl/CurlLib.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>

namespace {

struct SState {
    const SHttpTransfer* pTransfer = nullptr;
    curl_off_t received = 0;
    bool bExceeded = false;
};

int OnProgress(void* pClient, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const SHttpTransfer* pTransfer = static_cast<SState*>(pClient)->pTransfer;
    return pTransfer->pfnKeepGoing(pTransfer->pClient) ? 0 : 1;
}

size_t OnData(char* pData, size_t size, size_t count, void* pClient)
{
    auto* pState = static_cast<SState*>(pClient);
    const size_t bytes = size * count;
    if (bytes == 0)
        return 0;
    pState->received += static_cast<curl_off_t>(bytes);
    const int64_t limit = pState->pTransfer->options.nMaxBytes;
    if (limit >= 0 && pState->received > limit) {
        // A short answer makes libcurl stop the transfer.
        pState->bExceeded = true;
        return 0;
    }
    pState->pTransfer->pfnData(pState->pTransfer->pClient, reinterpret_cast<const unsigned char*>(pData), bytes);
    return bytes;
}

void Perform(const SHttpTransfer& transfer)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    CURL* pHandle = curl_easy_init();
    if (!pHandle) {
        transfer.pfnDone(transfer.pClient, CURLE_FAILED_INIT, curl_easy_strerror(CURLE_FAILED_INIT), nullptr);
        return;
    }
    SState state;
    state.pTransfer = &transfer;
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(pHandle, CURLOPT_URL, transfer.pszUrl);
    curl_easy_setopt(pHandle, CURLOPT_NOSIGNAL, 1L);
    // Web requests only: libcurl would also read local files and speak to other servers, and so
    // would a redirect.
    curl_easy_setopt(pHandle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(pHandle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(pHandle, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(pHandle, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(pHandle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(pHandle, CURLOPT_WRITEFUNCTION, &OnData);
    curl_easy_setopt(pHandle, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(pHandle, CURLOPT_ERRORBUFFER, error);
    const SHttpTransferOptions& options = transfer.options;
    if (options.nTimeoutSeconds > 0) {
        curl_easy_setopt(pHandle, CURLOPT_CONNECTTIMEOUT, options.nTimeoutSeconds);
        curl_easy_setopt(pHandle, CURLOPT_TIMEOUT, options.nTimeoutSeconds);
        curl_easy_setopt(pHandle, CURLOPT_SERVER_RESPONSE_TIMEOUT, options.nTimeoutSeconds);
    }
    if (options.bFollowRedirects)
        curl_easy_setopt(pHandle, CURLOPT_FOLLOWLOCATION, 1L);
    if (options.nMaxBytes >= 0)
        curl_easy_setopt(pHandle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.nMaxBytes));

    curl_mime* pMime = nullptr;
    if (transfer.nFields > 0) {
        pMime = curl_mime_init(pHandle);
        for (size_t i = 0; i < transfer.nFields; ++i) {
            curl_mimepart* pPart = curl_mime_addpart(pMime);
            curl_mime_name(pPart, transfer.ppFieldNames[i]);
            curl_mime_data(pPart, transfer.ppFieldValues[i], CURL_ZERO_TERMINATED);
        }
        curl_easy_setopt(pHandle, CURLOPT_MIMEPOST, pMime);
    }

    CURLcode code = curl_easy_perform(pHandle);
    if (code == CURLE_WRITE_ERROR && state.bExceeded) {
        code = CURLE_FILESIZE_EXCEEDED;
        snprintf(error, sizeof error, "%s", curl_easy_strerror(code));
    }
    if (code != CURLE_OK) {
        // Some failures leave the buffer empty; libcurl's text for the code says the same.
        transfer.pfnDone(transfer.pClient, code, error[0] ? error : curl_easy_strerror(code), nullptr);
    } else {
        char* pType = nullptr;
        if (curl_easy_getinfo(pHandle, CURLINFO_CONTENT_TYPE, &pType) != CURLE_OK)
            pType = nullptr;
        transfer.pfnDone(transfer.pClient, code, nullptr, pType);
    }
    curl_mime_free(pMime);
    curl_easy_cleanup(pHandle);
}

const SCurlLibTable g_table = {&Perform};

} // namespace

extern "C" __attribute__((visibility("default"))) const void* QnCurlLibTable() { return &g_table; }
