#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/io/HttpRequest.h"
#include "core/InstCustom.h"
#include "engine/Synth.h"
#include "platform/dynlib/DynLib.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDir.h"

namespace {

struct SDelivery {
    int code;
    std::string error;
    std::string body;
    std::string contentType;
    CHttpRequestData* pData;
};

// What the test component saw; it outlives the component.
struct SLog {
    std::vector<SDelivery> deliveries;
    std::vector<CHttpRequestData*> released;
    int dataAlive = 0;
};

class CCountedData : public CHttpRequestData {
public:
    explicit CCountedData(SLog& log) : m_log(log) { ++m_log.dataAlive; }
    ~CCountedData() override { --m_log.dataAlive; }
    SLog& m_log;
};

// Records every delivery and frees its request data on release; limits the body when asked.
class CRecordingRequest : public CInstHttpBaseRequest {
public:
    CRecordingRequest(CInstCustom* pParent, SLog& log, int64_t limit = -1)
        : CInstHttpBaseRequest(0, pParent, nullptr), m_log(log), m_limit(limit)
    {
    }
    ~CRecordingRequest() override { DropRequests(); }
    void SetRequestOptions(SHttpTransferOptions& options) override { options.nMaxBytes = m_limit; }
    void OnRequestDone(CHttpRequestData* pData, const CHttpBody& body, const CHttpResult& result) override
    {
        m_log.deliveries.push_back({result.m_code, result.m_error.str(), JoinHttpBody(body),
                                    result.m_contentType.str(), pData});
    }
    void ReleaseRequestData(CHttpRequestData* pData) override
    {
        m_log.released.push_back(pData);
        delete pData;
    }

private:
    SLog& m_log;
    int64_t m_limit;
};

class HttpRequestBase : public ::testing::Test {
protected:
    std::unique_ptr<CRecordingRequest> Make(int64_t limit = -1)
    {
        return std::make_unique<CRecordingRequest>(&m_module, m_log, limit);
    }
    bool WaitDeliveries(size_t count)
    {
        return PumpUntil(m_synth, [&] { return m_log.deliveries.size() >= count; });
    }
    void Get(CRecordingRequest& request, const std::string& path, CHttpRequestData* pData = nullptr)
    {
        request.StartRequest(m_server.Url(path).c_str(), {}, pData);
    }

    CHttpTestServer m_server;
    CSynth m_synth;
    CInstCustom m_module{0, nullptr, nullptr, &m_synth};
    SLog m_log;
};

// Every byte value, over more than one block.
std::string BinaryBody()
{
    std::string bytes;
    for (int n = 0; n < 300000; ++n)
        bytes.push_back(static_cast<char>((n * 7 + n / 256) & 0xFF));
    return bytes;
}

TEST_F(HttpRequestBase, DeliversTheBodyAndItsTypeOnTheMainThread)
{
    const std::string binary = BinaryBody();
    struct SCase {
        const char* path;
        std::string raw;
        std::string body;
        const char* type;
    };
    const SCase cases[] = {
        {"/text", CHttpTestServer::Ok("hello there"), "hello there", "text/plain"},
        {"/binary", CHttpTestServer::Ok(binary, "application/octet-stream"), binary, "application/octet-stream"},
        {"/empty", CHttpTestServer::Ok(""), "", "text/plain"},
        {"/unsized", CHttpTestServer::Unsized("until the end"), "until the end", "application/octet-stream"},
    };
    for (const SCase& c : cases)
        m_server.Answer(c.path, c.raw);
    auto pRequest = Make();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.path);
        m_log.deliveries.clear();
        Get(*pRequest, c.path);
        // Nothing reaches the component before the main thread pumps.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(m_log.deliveries.empty());
        ASSERT_TRUE(WaitDeliveries(1));
        EXPECT_EQ(m_log.deliveries[0].code, 0);
        EXPECT_EQ(m_log.deliveries[0].error, "");
        EXPECT_TRUE(m_log.deliveries[0].body == c.body);
        EXPECT_EQ(m_log.deliveries[0].contentType, c.type);
        ASSERT_TRUE(PumpUntil(m_synth, [&] { return !pRequest->HasCurrentRequest(); }));
    }
    for (const SHttpSeenRequest& seen : m_server.Requests())
        EXPECT_EQ(seen.method, "GET");
}

TEST_F(HttpRequestBase, FormFieldsMakeAMultipartPostInOrder)
{
    m_server.Answer("/form", CHttpTestServer::Ok("posted"));
    auto pRequest = Make();
    pRequest->StartRequest(m_server.Url("/form").c_str(), {{"first", "one"}, {"second", "two words"}}, nullptr);
    ASSERT_TRUE(WaitDeliveries(1));
    EXPECT_EQ(m_log.deliveries[0].body, "posted");
    const auto seen = m_server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_NE(seen[0].headers.find("multipart/form-data"), std::string::npos);
    const size_t first = seen[0].body.find("name=\"first\"\r\n\r\none\r\n");
    const size_t second = seen[0].body.find("name=\"second\"\r\n\r\ntwo words\r\n");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
}

// Without the transfers' shared object a request still ends, with the reason.
TEST_F(HttpRequestBase, AMissingTransferObjectFailsTheRequestWithTheReason)
{
    m_server.Answer("/text", CHttpTestServer::Ok("hello there"));
    TempDir empty;
    SetDynLibFolderForTests(empty.path().c_str());
    auto pRequest = Make();
    Get(*pRequest, "/text");
    const bool bDelivered = WaitDeliveries(1);
    SetDynLibFolderForTests(CString());
    ASSERT_TRUE(bDelivered);
    EXPECT_EQ(m_log.deliveries[0].code, CURLE_FAILED_INIT);
    EXPECT_NE(m_log.deliveries[0].error.find("Cannot load qn-curl.so"), std::string::npos) << m_log.deliveries[0].error;
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(HttpRequestBase, FailuresCarryLibcurlsCodeAndText)
{
    // Announces 1000 bytes and closes after 11.
    m_server.Answer("/cut", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\nonly eleven");
    m_server.Answer("/big", CHttpTestServer::Ok(std::string(2001, 'x')));
    m_server.Answer("/bigunsized", CHttpTestServer::Unsized(std::string(300001, 'y')));
    m_server.Answer("/fits", CHttpTestServer::Unsized(std::string(2000, 'z')));
    // A port on which nothing listens.
    int closedPort = 0;
    {
        CHttpTestServer gone;
        closedPort = gone.Port();
    }
    struct SCase {
        std::string url;
        int64_t limit;
        int code;
        const char* errorPart;
    };
    const SCase cases[] = {
        {m_server.Url("/cut"), -1, CURLE_PARTIAL_FILE, "transfer closed"},
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/", -1, CURLE_COULDNT_CONNECT, "onnect"},
        {m_server.Url("/big"), 2000, CURLE_FILESIZE_EXCEEDED, "Maximum file size exceeded"},
        {m_server.Url("/bigunsized"), 300000, CURLE_FILESIZE_EXCEEDED, "Maximum file size exceeded"},
        {m_server.Url("/fits"), 2000, CURLE_OK, ""},
        {"nosuchscheme://127.0.0.1/", -1, CURLE_UNSUPPORTED_PROTOCOL, "nosuchscheme"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.url);
        m_log.deliveries.clear();
        auto pRequest = Make(c.limit);
        pRequest->StartRequest(c.url.c_str(), {}, nullptr);
        ASSERT_TRUE(WaitDeliveries(1));
        EXPECT_EQ(m_log.deliveries[0].code, c.code);
        EXPECT_NE(m_log.deliveries[0].error.find(c.errorPart), std::string::npos) << m_log.deliveries[0].error;
        if (c.code != CURLE_OK) {
            EXPECT_FALSE(m_log.deliveries[0].error.empty());
        }
    }
}

// A second request aborts the first, which is still delivered, with its own data, before the second runs.
TEST_F(HttpRequestBase, ANewRequestAbortsTheRunningOneWhichIsStillDeliveredFirst)
{
    m_server.Answer("/stall", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart", true);
    m_server.Answer("/text", CHttpTestServer::Ok("second"));
    auto pRequest = Make();
    auto* pFirst = new CCountedData(m_log);
    auto* pSecond = new CCountedData(m_log);
    Get(*pRequest, "/stall", pFirst);
    ASSERT_TRUE(PumpUntil(m_synth, [&] { return m_server.RequestCount() == 1; }));
    Get(*pRequest, "/text", pSecond);
    EXPECT_EQ(pRequest->GetQueuedCount(), 1u);
    ASSERT_TRUE(WaitDeliveries(2));
    EXPECT_EQ(m_log.deliveries[0].code, CURLE_ABORTED_BY_CALLBACK);
    EXPECT_FALSE(m_log.deliveries[0].error.empty());
    EXPECT_EQ(m_log.deliveries[0].pData, pFirst);
    EXPECT_EQ(m_log.deliveries[1].code, CURLE_OK);
    EXPECT_EQ(m_log.deliveries[1].body, "second");
    EXPECT_EQ(m_log.deliveries[1].pData, pSecond);
    ASSERT_TRUE(PumpUntil(m_synth, [&] { return m_log.released.size() == 2; }));
    EXPECT_EQ(m_log.released, (std::vector<CHttpRequestData*>{pFirst, pSecond}));
    EXPECT_EQ(m_log.dataAlive, 0);
}

TEST_F(HttpRequestBase, DetachAbortsTheTransferAndDeliversTheAbort)
{
    m_server.Answer("/stall", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart", true);
    auto pRequest = Make();
    Get(*pRequest, "/stall");
    ASSERT_TRUE(PumpUntil(m_synth, [&] { return m_server.RequestCount() == 1; }));
    pRequest->Detach(nullptr);
    ASSERT_TRUE(WaitDeliveries(1));
    EXPECT_EQ(m_log.deliveries[0].code, CURLE_ABORTED_BY_CALLBACK);
}

// Deleted while transferring, or while its result waits: nothing is delivered, every request's data
// is freed once.
TEST_F(HttpRequestBase, ADeletedComponentGetsNothingAndFreesItsRequests)
{
    m_server.Answer("/stall", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart", true);
    m_server.Answer("/text", CHttpTestServer::Ok("done"));
    for (bool bStalled : {true, false}) {
        SCOPED_TRACE(bStalled ? "transferring" : "result waiting");
        m_log = SLog();
        const size_t seen = m_server.RequestCount();
        auto pRequest = Make();
        Get(*pRequest, bStalled ? "/stall" : "/text", new CCountedData(m_log));
        if (bStalled)
            ASSERT_TRUE(WaitFor([&] { return m_server.RequestCount() > seen; }));
        else
            ASSERT_TRUE(WaitFor([&] { return m_synth.GetScheduler()->GetPostedCount() > 0; }));
        Get(*pRequest, "/text", new CCountedData(m_log)); // queued behind the first
        pRequest.reset();
        for (int n = 0; n < 20; ++n) {
            m_synth.GetScheduler()->PumpPosted();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(m_log.deliveries.empty());
        EXPECT_EQ(m_log.released.size(), 2u);
        EXPECT_EQ(m_log.dataAlive, 0);
        EXPECT_EQ(m_synth.GetScheduler()->GetPostedCount(), 0u);
    }
}

TEST(HttpRequestBaseNoEngine, SendsNothingAndFreesTheData)
{
    CHttpTestServer server;
    SLog log;
    CInstCustom module(0, nullptr, nullptr, nullptr);
    CRecordingRequest request(&module, log);
    request.StartRequest(server.Url("/").c_str(), {}, new CCountedData(log));
    EXPECT_FALSE(request.HasCurrentRequest());
    EXPECT_EQ(log.dataAlive, 0);
    EXPECT_EQ(log.released.size(), 1u);
}

} // namespace
