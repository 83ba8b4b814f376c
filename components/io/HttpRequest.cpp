#include "components/io/HttpRequest.h"

#include "engine/Synth.h"
#include "engine/TimedEvents.h"
#include "platform/dynlib/DynLib.h"

const char kHttpDoneEventName[] = "HttpDone";

namespace {

// What one transfer owns on the worker; the transfer's callbacks reach it as their client.
struct STransfer {
    const std::atomic<bool>* pKeepGoing = nullptr;
    CHttpBody body;
    CHttpResult* pResult = nullptr;
};

bool KeepGoing(void* pClient)
{
    return static_cast<STransfer*>(pClient)->pKeepGoing->load(std::memory_order_acquire);
}

void OnData(void* pClient, const unsigned char* pData, size_t nBytes)
{
    static_cast<STransfer*>(pClient)->body.emplace_back(pData, pData + nBytes);
}

void OnDone(void* pClient, int nCode, const char* pszError, const char* pszContentType)
{
    CHttpResult* pResult = static_cast<STransfer*>(pClient)->pResult;
    pResult->m_code = nCode;
    if (pszError)
        pResult->m_error = pszError;
    if (pszContentType)
        pResult->m_contentType = pszContentType;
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

void CInstHttpBaseRequest::SetRequestOptions(SHttpTransferOptions&) {}

void CInstHttpBaseRequest::ReleaseRequestData(CHttpRequestData*) {}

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
    auto pTransfer = std::make_shared<STransfer>();
    auto pResult = std::make_shared<CHttpResult>();
    pTransfer->pKeepGoing = &m_keepGoing;
    pTransfer->pResult = pResult.get();

    CString error;
    if (const SCurlLibTable* pLib = OpenDynLibTable<SCurlLibTable>(kCurlLibFile, kCurlLibEntry, &error)) {
        std::vector<const char*> names, values;
        for (const auto& field : pRequest->m_fields) {
            names.push_back(field.first.GetString());
            values.push_back(field.second.GetString());
        }
        SHttpTransfer transfer;
        transfer.pszUrl = pRequest->m_url.GetString();
        transfer.ppFieldNames = names.data();
        transfer.ppFieldValues = values.data();
        transfer.nFields = names.size();
        SetRequestOptions(transfer.options);
        transfer.pClient = pTransfer.get();
        transfer.pfnKeepGoing = &KeepGoing;
        transfer.pfnData = &OnData;
        transfer.pfnDone = &OnDone;
        pLib->pfnPerform(transfer);
    } else {
        pResult->m_error = error;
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
