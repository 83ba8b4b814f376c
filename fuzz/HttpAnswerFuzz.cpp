// A web server's whole answer (status line, headers, body) to the HTTP request components, served
// over loopback: the first byte picks the text (0), bitmap (1) or file (2) component, and whether the
// file may overwrite (bit 2). Every connection, redirects included, goes to the one local server.
#include <curl/curl.h>

#include <string>

#include "FuzzModule.h"
#include "FuzzSupport.h"
#include "components/system/HttpRequests.h"
#include "core/ConnectorTypes.h"
#include "plugin/TempFolder.h"
#include "tests/support/HttpTestServer.h"

namespace {

CHttpTestServer& Server()
{
    static CHttpTestServer s_server;
    return s_server;
}

curl_slist* ConnectToServer()
{
    static curl_slist* s_pList = curl_slist_append(nullptr, ("::127.0.0.1:" + std::to_string(Server().Port())).c_str());
    return s_pList;
}

template <class TBase> class CFuzzRequest : public TBase {
public:
    using TBase::TBase;
    // The worker calls SetRequestOptions: it must end while this class is whole.
    ~CFuzzRequest() override { this->DropRequests(); }
    void SetRequestOptions(CURL* pHandle) override
    {
        TBase::SetRequestOptions(pHandle);
        curl_easy_setopt(pHandle, CURLOPT_CONNECT_TO, ConnectToServer());
    }
};

template <class T> T* Make(CFuzzModule& module, WORD typeId)
{
    return module.Adopt(new CFuzzRequest<T>(typeId, module.Module(), nullptr));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    static CTempFolder folder;
    if (nSize == 0 || (!folder.IsCreated() && !folder.Create()))
        return 0;
    Server().Answer("/a", std::string(reinterpret_cast<const char*>(pData + 1), nSize - 1));
    CFuzzModule module;
    CInstHttpBaseRequest* pRequest = nullptr;
    int sendInput = 3;
    switch (pData[0] % 3) {
    case 0: pRequest = Make<CInstHttpStringRequest>(module, 683); break;
    case 1: pRequest = Make<CInstHttpBitmapRequest>(module, 686); break;
    default:
        pRequest = Make<CInstHttpFileRequest>(module, 687);
        module.Feed(pRequest, 3, kConnectorString)->m_text = folder.GetPath() + "/answer";
        module.Feed(pRequest, 4, kConnectorBoolean)->m_int = (pData[0] & 4) != 0;
        sendInput = 5;
        break;
    }
    module.Feed(pRequest, 0, kConnectorString)->m_text = Server().Url("/a").c_str();
    pRequest->L2R_TriggerId(pRequest->NewTriggerId(), sendInput);
    PumpUntil(module.Synth(), [&] { return !pRequest->HasCurrentRequest(); });
    FuzzEndRun();
    return 0;
}
