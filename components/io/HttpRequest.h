#pragma once
// Base of the components that fetch a URL with libcurl (through its own shared object, opened on
// the first request; without it a request fails with the reason). Requests run one after another on a worker
// thread of their own, in the order made; a new request aborts the transfer in progress. The worker
// keeps the whole body in memory and hands it back to the main thread as the engine's posted event
// "HttpDone", where the subclass turns it into its outputs. A component without an engine sends
// nothing.

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/Inst.h"
#include "dynlibs/curl/CurlLib.h"
#include "platform/mfc/CString.h"

// Name and value of one form field; fields make the request a multipart POST.
using CHttpFormFields = std::vector<std::pair<CString, CString>>;

// The body as libcurl delivered it: one copy per block, in arrival order.
using CHttpBody = std::vector<std::vector<BYTE>>;

// The blocks joined into one buffer.
std::string JoinHttpBody(const CHttpBody& body);

// What a subclass keeps with one request; the base hands it back and never frees it.
class CHttpRequestData {
public:
    virtual ~CHttpRequestData() = default;
};

struct CHttpRequest {
    CString m_url;
    CHttpFormFields m_fields;
    CHttpRequestData* m_pData = nullptr;
};

struct CHttpResult {
    // libcurl's code: 0 for success, "failed init" when no transfer could be made.
    int m_code = kCurlFailedInit;
    // libcurl's error-buffer text when the code is not 0.
    CString m_error;
    // The content type the server declared, on success.
    CString m_contentType;
};

// The name of the engine event that carries a finished transfer.
extern const char kHttpDoneEventName[];

class CInstHttpBaseRequest : public CInst {
public:
    CInstHttpBaseRequest(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstHttpBaseRequest() override;

    // Main thread. Aborts and waits for a running transfer; the request data stays with the request.
    void Detach(CInst* pArg) override;

    // Main thread. Aborts and waits for the running transfer (whose result is still delivered),
    // then queues the request and starts it when none is current.
    void StartRequest(const CString& url, const CHttpFormFields& fields, CHttpRequestData* pData);

    // Worker thread, after the base's options: the subclass adds its own.
    virtual void SetRequestOptions(SHttpTransferOptions& options);
    // Main thread, when "HttpDone" fires.
    virtual void OnRequestDone(CHttpRequestData* pData, const CHttpBody& body, const CHttpResult& result) = 0;
    // Main thread, after delivery, or when a request is dropped unsent.
    virtual void ReleaseRequestData(CHttpRequestData* pData);

    // Main thread.
    bool HasCurrentRequest() const { return m_pCurrent != nullptr; }
    size_t GetQueuedCount() const { return m_queue.size(); }

protected:
    // Main thread: aborts and waits, then drops the current and every queued request, releasing
    // their data. A subclass that frees request data calls it from its own destructor, while its
    // ReleaseRequestData is still its own; the base's destructor calls it again to no effect.
    void DropRequests();

private:
    void Cancel();
    void StartNextRequest();
    void FinishRequest();
    // Worker thread: reads only pRequest, writes only what it posts.
    void RunHttpRequest(CHttpRequest* pRequest);

    std::thread m_worker;
    std::atomic<bool> m_keepGoing{false};
    std::unique_ptr<CHttpRequest> m_pCurrent;
    std::deque<std::unique_ptr<CHttpRequest>> m_queue;
    // Set once the requests were dropped: a waiting "HttpDone" then only frees what it carries.
    bool m_bDropped = false;
};
