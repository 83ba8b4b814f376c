#include "components/io/HttpRequest.h"

#include <mutex>

#include "engine/Synth.h"
#include "engine/TimedEvents.h"

const char kHttpDoneEventName[] = "HttpDone";

namespace {

// What one transfer owns on the worker; libcurl's callbacks reach it through their data pointers
// and CURLOPT_PRIVATE.
struct STransfer {
    const std::atomic<bool>* pKeepGoing = nullptr;
    CHttpBody body;
    curl_off_t limit = -1;
    curl_off_t received = 0;
    bool bExceeded = false;
};

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int OnProgress(void* pClient, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* pKeepGoing = static_cast<const std::atomic<bool>*>(pClient);
    return pKeepGoing->load(std::memory_order_acquire) ? 0 : 1;
}

size_t OnData(char* pData, size_t size, size_t count, void* pClient)
{
    auto* pTransfer = static_cast<STransfer*>(pClient);
    const size_t bytes = size * count;
    if (bytes == 0)
        return 0;
    pTransfer->received += static_cast<curl_off_t>(bytes);
    if (pTransfer->limit >= 0 && pTransfer->received > pTransfer->limit) {
        // A short answer makes libcurl stop the transfer.
        pTransfer->bExceeded = true;
        return 0;
    }
    const BYTE* p = reinterpret_cast<const BYTE*>(pData);
    pTransfer->body.emplace_back(p, p + bytes);
    return bytes;
}

} // namespace

std::string JoinHttpBody(const CHttpBody& body)
{
    size_t size = 0;
    for (const auto& block : body)
        size += block.size();
    std::string joined;
    joined.reserve(size);
    for (const auto& block : body)
        joined.append(reinterpret_cast<const char*>(block.data()), block.size());
    return joined;
}

CInstHttpBaseRequest::CInstHttpBaseRequest(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToAttachList();
}

CInstHttpBaseRequest::~CInstHttpBaseRequest()
{
    DropRequests();
}

void CInstHttpBaseRequest::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    Cancel();
}

void CInstHttpBaseRequest::SetRequestOptions(CURL*) {}

void CInstHttpBaseRequest::ReleaseRequestData(CHttpRequestData*) {}

void CInstHttpBaseRequest::LimitBodySize(CURL* pHandle, curl_off_t maxBytes)
{
    curl_easy_setopt(pHandle, CURLOPT_MAXFILESIZE_LARGE, maxBytes);
    char* pPrivate = nullptr;
    if (curl_easy_getinfo(pHandle, CURLINFO_PRIVATE, &pPrivate) == CURLE_OK && pPrivate)
        reinterpret_cast<STransfer*>(pPrivate)->limit = maxBytes;
}

void CInstHttpBaseRequest::Cancel()
{
    m_keepGoing.store(false, std::memory_order_release);
    if (m_worker.joinable())
        m_worker.join();
}

void CInstHttpBaseRequest::DropRequests()
{
    if (m_bDropped)
        return;
    m_bDropped = true;
    Cancel();
    // The finished transfer's event may still wait; it must not reach this component any more.
    if (CSynth* pSynth = GetSynth())
        pSynth->CancelEvents(this, true, {});
    if (m_pCurrent)
        ReleaseRequestData(m_pCurrent->m_pData);
    m_pCurrent.reset();
    for (auto& pRequest : m_queue)
        ReleaseRequestData(pRequest->m_pData);
    m_queue.clear();
}

void CInstHttpBaseRequest::StartRequest(const CString& url, const CHttpFormFields& fields, CHttpRequestData* pData)
{
    if (m_bDropped || !GetSynth()) {
        // Nothing could deliver the result.
        ReleaseRequestData(pData);
        return;
    }
    Cancel();
    m_keepGoing.store(true, std::memory_order_release);
    auto pRequest = std::make_unique<CHttpRequest>();
    pRequest->m_url = url;
    pRequest->m_fields = fields;
    pRequest->m_pData = pData;
    m_queue.push_back(std::move(pRequest));
    StartNextRequest();
}

void CInstHttpBaseRequest::StartNextRequest()
{
    if (m_bDropped || m_pCurrent || m_queue.empty())
        return;
    m_pCurrent = std::move(m_queue.front());
    m_queue.pop_front();
    // The previous worker posted its result as its last act.
    if (m_worker.joinable())
        m_worker.join();
    m_worker = std::thread(&CInstHttpBaseRequest::RunHttpRequest, this, m_pCurrent.get());
}

void CInstHttpBaseRequest::FinishRequest()
{
    if (m_bDropped)
        return;
    if (m_pCurrent)
        ReleaseRequestData(m_pCurrent->m_pData);
    m_pCurrent.reset();
    StartNextRequest();
}

void CInstHttpBaseRequest::RunHttpRequest(CHttpRequest* pRequest)
{
    InitCurlOnce();
    auto pTransfer = std::make_shared<STransfer>();
    auto pResult = std::make_shared<CHttpResult>();
    pTransfer->pKeepGoing = &m_keepGoing;

    if (CURL* pHandle = curl_easy_init()) {
        char error[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(pHandle, CURLOPT_URL, pRequest->m_url.GetString());
        curl_easy_setopt(pHandle, CURLOPT_NOSIGNAL, 1L);
        // Web requests only: libcurl would also read local files and speak to other servers, and
        // so would a redirect.
        curl_easy_setopt(pHandle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(pHandle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(pHandle, CURLOPT_PRIVATE, pTransfer.get());
        curl_easy_setopt(pHandle, CURLOPT_XFERINFODATA, &m_keepGoing);
        curl_easy_setopt(pHandle, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(pHandle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(pHandle, CURLOPT_WRITEFUNCTION, &OnData);
        curl_easy_setopt(pHandle, CURLOPT_WRITEDATA, pTransfer.get());
        curl_easy_setopt(pHandle, CURLOPT_ERRORBUFFER, error);
        SetRequestOptions(pHandle);

        curl_mime* pMime = nullptr;
        if (!pRequest->m_fields.empty()) {
            pMime = curl_mime_init(pHandle);
            for (const auto& field : pRequest->m_fields) {
                curl_mimepart* pPart = curl_mime_addpart(pMime);
                curl_mime_name(pPart, field.first.GetString());
                curl_mime_data(pPart, field.second.GetString(), CURL_ZERO_TERMINATED);
            }
            curl_easy_setopt(pHandle, CURLOPT_MIMEPOST, pMime);
        }

        CURLcode code = curl_easy_perform(pHandle);
        if (code == CURLE_WRITE_ERROR && pTransfer->bExceeded) {
            code = CURLE_FILESIZE_EXCEEDED;
            snprintf(error, sizeof error, "%s", curl_easy_strerror(code));
        }
        pResult->m_code = code;
        if (code != CURLE_OK) {
            // Some failures leave the buffer empty; libcurl's text for the code says the same.
            pResult->m_error = error[0] ? error : curl_easy_strerror(code);
        } else {
            char* pType = nullptr;
            if (curl_easy_getinfo(pHandle, CURLINFO_CONTENT_TYPE, &pType) == CURLE_OK && pType)
                pResult->m_contentType = pType;
        }
        curl_mime_free(pMime);
        curl_easy_cleanup(pHandle);
    }

    auto* pEvent = new CTimedEventCustom(
        this, kHttpDoneEventName,
        [this, pTransfer, pResult] {
            if (!m_bDropped && m_pCurrent)
                OnRequestDone(m_pCurrent->m_pData, pTransfer->body, *pResult);
        },
        [this] { FinishRequest(); });
    // The last act of this thread: from here on the main thread owns the request again.
    GetSynth()->PostEvent(pEvent);
}
