#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "components/system/HttpRequests.h"
#include "core/ConnectorTypes.h"
#include "platform/gdiplus/Bitmap.h"
#include "tests/components/logic/ArrayFixture.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDir.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A 3 by 2 PNG with a different colour in each pixel.
const Gdiplus::ARGB kPixels[2][3] = {{0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, {0xFF102030, 0xFFFFFFFF, 0xFF000000}};

std::string MakePng()
{
    Gdiplus::Bitmap bitmap(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            bitmap.SetPixel(x, y, Gdiplus::Color(kPixels[y][x]));
    std::vector<BYTE> png;
    EXPECT_EQ(bitmap.SaveAsPng(png), Gdiplus::Ok);
    return std::string(png.begin(), png.end());
}

// One component of each kind with every input fed by a source and every output watched.
class HttpRequestsTest : public ArrayFixture {
protected:
    template <class T> T* MakeFed(WORD typeId, std::vector<CArraySource*>& sources, CArrayRecorder*& pOut)
    {
        T* p = Make<T>(typeId);
        for (int n = 0; n < p->GetInputCount(); ++n)
            sources.push_back(Feed(p, n, p->GetInput(n)->GetType()));
        pOut = Watch(p);
        return p;
    }
    void SetUp() override
    {
        ArrayFixture::SetUp();
        m_pString = MakeFed<CInstHttpStringRequest>(683, m_string, m_pStringOut);
        m_pBitmap = MakeFed<CInstHttpBitmapRequest>(686, m_bitmap, m_pBitmapOut);
        m_pFile = MakeFed<CInstHttpFileRequest>(687, m_file, m_pFileOut);
    }
    // Sends from the component's trigger input and waits until its outputs fired.
    bool Send(CInst* p, int sendInput, CArrayRecorder* pOut)
    {
        pOut->m_triggers.clear();
        Fire(p, sendInput);
        return PumpUntil(m_synth, [&] { return !pOut->m_triggers.empty(); });
    }
    bool SendFile(const std::string& path, const std::string& target, bool bOverwrite)
    {
        m_file[0]->m_s = m_server.Url(path).c_str();
        m_file[3]->m_s = target.c_str();
        m_file[4]->m_b = bOverwrite;
        return Send(m_pFile, 5, m_pFileOut);
    }
    // The outputs fired, in order, all with one trigger id.
    static void ExpectFiredOnce(CArrayRecorder* pOut, int count)
    {
        std::vector<int> expected;
        for (int n = 0; n < count; ++n)
            expected.push_back(n);
        EXPECT_EQ(pOut->Fired(), expected);
        for (const auto& t : pOut->m_triggers)
            EXPECT_EQ(t.first, pOut->m_triggers.front().first);
    }

    CHttpTestServer m_server;
    TempDir m_dir;
    CInstHttpStringRequest* m_pString = nullptr;
    CInstHttpBitmapRequest* m_pBitmap = nullptr;
    CInstHttpFileRequest* m_pFile = nullptr;
    std::vector<CArraySource*> m_string, m_bitmap, m_file;
    CArrayRecorder* m_pStringOut = nullptr;
    CArrayRecorder* m_pBitmapOut = nullptr;
    CArrayRecorder* m_pFileOut = nullptr;
};

TEST_F(HttpRequestsTest, ConnectorsAreThoseOfTheirTypes)
{
    using V = std::vector<int>;
    const int s = kConnectorString, a = kConnectorStringArray, t = kConnectorTrigger, b = kConnectorBoolean;
    EXPECT_EQ(Types(m_pString), (V{s, a, a, t, s, b, s}));
    EXPECT_EQ(Types(m_pBitmap), (V{s, a, a, t, kConnectorBitmap, b, s}));
    EXPECT_EQ(Types(m_pFile), (V{s, a, a, s, b, t, b, s}));
}

TEST_F(HttpRequestsTest, StringRequestGivesTheAnswerFollowingRedirects)
{
    m_server.Answer("/hello", CHttpTestServer::Ok("Hello, world"));
    m_server.Answer("/moved", CHttpTestServer::Reply("302 Found", "text/html", "moved",
                                                     "Location: " + m_server.Url("/hello") + "\r\n"));
    for (const char* path : {"/hello", "/moved"}) {
        SCOPED_TRACE(path);
        m_string[0]->m_s = ("  " + m_server.Url(path) + "\t ").c_str();
        ASSERT_TRUE(Send(m_pString, 3, m_pStringOut));
        ExpectFiredOnce(m_pStringOut, 3);
        EXPECT_EQ(m_pString->R2L_GetString(0, 0), "Hello, world");
        EXPECT_TRUE(m_pString->R2L_GetBoolean(0, 1));
        EXPECT_EQ(m_pString->R2L_GetString(0, 2), "");
    }
    // The outputs that hold no text or flag answer the empty text and false.
    EXPECT_EQ(m_pString->R2L_GetString(0, 1), "");
    EXPECT_FALSE(m_pString->R2L_GetBoolean(0, 0));
    // A 404 page is an answer like any other.
    m_string[0]->m_s = m_server.Url("/missing").c_str();
    ASSERT_TRUE(Send(m_pString, 3, m_pStringOut));
    EXPECT_TRUE(m_pString->R2L_GetBoolean(0, 1));
    EXPECT_EQ(m_pString->R2L_GetString(0, 0), "Not here");
}

TEST_F(HttpRequestsTest, FailureGivesLibcurlsTextAndEmptiesTheAnswer)
{
    m_server.Answer("/hello", CHttpTestServer::Ok("Hello"));
    m_server.Answer("/cut", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\nConnection: close\r\n\r\nshort");
    m_string[0]->m_s = m_server.Url("/hello").c_str();
    ASSERT_TRUE(Send(m_pString, 3, m_pStringOut));
    m_string[0]->m_s = m_server.Url("/cut").c_str();
    ASSERT_TRUE(Send(m_pString, 3, m_pStringOut));
    ExpectFiredOnce(m_pStringOut, 3);
    EXPECT_FALSE(m_pString->R2L_GetBoolean(0, 1));
    EXPECT_EQ(m_pString->R2L_GetString(0, 0), "");
    EXPECT_NE(m_pString->R2L_GetString(0, 2).str().find("transfer closed"), std::string::npos);
}

TEST_F(HttpRequestsTest, OnlyHttpAndHttpsAreFetchedAlsoAfterARedirect)
{
    const std::string secret = m_dir.file("secret.txt");
    WriteAll(secret, "the secret");
    m_server.Answer("/to-file", CHttpTestServer::Reply("302 Found", "text/html", "moved",
                                                       "Location: file://" + secret + "\r\n"));
    const std::string urls[] = {"file://" + secret, "ftp://127.0.0.1:1/secret.txt", m_server.Url("/to-file")};
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        m_string[0]->m_s = url.c_str();
        ASSERT_TRUE(Send(m_pString, 3, m_pStringOut));
        EXPECT_FALSE(m_pString->R2L_GetBoolean(0, 1));
        EXPECT_EQ(m_pString->R2L_GetString(0, 0), "");
        EXPECT_NE(m_pString->R2L_GetString(0, 2).str().find("not supported"), std::string::npos)
            << m_pString->R2L_GetString(0, 2).str();
    }
}

TEST_F(HttpRequestsTest, BlankUrlOrPathAndOtherInputsSendNothing)
{
    m_string[0]->m_s = " \t ";
    m_file[0]->m_s = m_server.Url("/x").c_str();
    m_file[3]->m_s = "   ";
    for (int n = 0; n < 3; ++n)
        Fire(m_pString, n);
    Fire(m_pString, 3);
    for (int n = 0; n < 6; ++n)
        Fire(m_pFile, n);
    m_string[0]->m_s = m_server.Url("/x").c_str();
    Fire(m_pString, 0);
    Fire(m_pString, 2);
    EXPECT_FALSE(m_pString->HasCurrentRequest());
    EXPECT_FALSE(m_pFile->HasCurrentRequest());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m_synth.GetScheduler()->PumpPosted();
    EXPECT_EQ(m_server.RequestCount(), 0u);
    EXPECT_TRUE(m_pStringOut->m_triggers.empty());
    EXPECT_TRUE(m_pFileOut->m_triggers.empty());
}

TEST_F(HttpRequestsTest, FormFieldsPairNamesWithValues)
{
    m_server.Answer("/form", CHttpTestServer::Ok("ok"));
    m_string[0]->m_s = m_server.Url("/form").c_str();
    struct SCase {
        std::vector<CString> names;
        std::vector<CString> values;
        bool bValuesArray;
        const char* method;
        size_t parts;
    };
    const SCase cases[] = {
        {{"a", "b", "c"}, {"1", "2"}, true, "POST", 2},
        {{"a", "b"}, {}, true, "GET", 0},
        {{"a"}, {"1"}, false, "GET", 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.names.size());
        m_string[1]->m_strings = c.names;
        m_string[2]->m_strings = c.values;
        m_string[2]->m_bArray = c.bValuesArray;
        const size_t before = m_server.RequestCount();
        ASSERT_TRUE(Send(m_pString, 3, m_pStringOut));
        const auto seen = m_server.Requests();
        ASSERT_EQ(seen.size(), before + 1);
        EXPECT_EQ(seen.back().method, c.method);
        size_t parts = 0;
        for (size_t at = 0; (at = seen.back().body.find("Content-Disposition: form-data", at)) != std::string::npos; ++at)
            ++parts;
        EXPECT_EQ(parts, c.parts);
        if (c.parts == 2) {
            EXPECT_NE(seen.back().body.find("name=\"a\"\r\n\r\n1\r\n"), std::string::npos);
            EXPECT_NE(seen.back().body.find("name=\"b\"\r\n\r\n2\r\n"), std::string::npos);
            EXPECT_EQ(seen.back().body.find("name=\"c\""), std::string::npos);
        }
    }
}

TEST_F(HttpRequestsTest, BitmapRequestDecodesThePng)
{
    m_server.Answer("/image.png", CHttpTestServer::Ok(MakePng(), "image/png"));
    m_bitmap[0]->m_s = m_server.Url("/image.png").c_str();
    ASSERT_TRUE(Send(m_pBitmap, 3, m_pBitmapOut));
    ExpectFiredOnce(m_pBitmapOut, 3);
    EXPECT_TRUE(m_pBitmap->R2L_GetBoolean(0, 1));
    EXPECT_EQ(m_pBitmap->R2L_GetString(0, 2), "");
    Gdiplus::Bitmap* pImage = m_pBitmap->R2L_GetBitmap(0, 0);
    ASSERT_NE(pImage, nullptr);
    EXPECT_EQ(m_pBitmap->R2L_GetBitmap(0, 1), nullptr);
    ASSERT_EQ(pImage->GetWidth(), 3u);
    ASSERT_EQ(pImage->GetHeight(), 2u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            Gdiplus::Color c;
            ASSERT_EQ(pImage->GetPixel(x, y, &c), Gdiplus::Ok);
            EXPECT_EQ(c.GetValue(), kPixels[y][x]) << x << "," << y;
        }
}

TEST_F(HttpRequestsTest, BitmapRequestOfNoImageOrNothingHoldsNoBitmap)
{
    m_server.Answer("/image.png", CHttpTestServer::Ok(MakePng(), "image/png"));
    m_server.Answer("/page", CHttpTestServer::Ok("<html>no picture</html>", "text/html"));
    m_server.Answer("/empty", CHttpTestServer::Ok(""));
    struct SCase {
        const char* path;
        bool bSuccess;
        const char* error;
    };
    const SCase cases[] = {{"/page", false, "Not a valid image"}, {"/empty", true, ""}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.path);
        m_bitmap[0]->m_s = m_server.Url("/image.png").c_str();
        ASSERT_TRUE(Send(m_pBitmap, 3, m_pBitmapOut));
        ASSERT_NE(m_pBitmap->R2L_GetBitmap(0, 0), nullptr);
        m_bitmap[0]->m_s = m_server.Url(c.path).c_str();
        ASSERT_TRUE(Send(m_pBitmap, 3, m_pBitmapOut));
        ExpectFiredOnce(m_pBitmapOut, 3);
        EXPECT_EQ(m_pBitmap->R2L_GetBoolean(0, 1), c.bSuccess);
        EXPECT_EQ(m_pBitmap->R2L_GetString(0, 2), c.error);
        EXPECT_EQ(m_pBitmap->R2L_GetBitmap(0, 0), nullptr);
    }
}

TEST_F(HttpRequestsTest, FileRequestWritesTheBodyIntoNewFolders)
{
    std::string binary;
    for (int n = 0; n < 70000; ++n)
        binary.push_back(static_cast<char>(n % 251));
    // The server's own name for the file chooses nothing.
    m_server.Answer("/data", CHttpTestServer::Reply("200 OK", "application/octet-stream", binary,
                                                   "Content-Disposition: attachment; filename=\"../evil.bin\"\r\n"));
    const std::string target = m_dir.file("one/two/data.bin");
    ASSERT_TRUE(SendFile("/data", target, false));
    ExpectFiredOnce(m_pFileOut, 2);
    EXPECT_TRUE(m_pFile->R2L_GetBoolean(0, 0));
    EXPECT_EQ(m_pFile->R2L_GetString(0, 1), "");
    EXPECT_TRUE(ReadAll(target) == binary);
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "one" / "evil.bin"));
    EXPECT_FALSE(std::filesystem::exists(m_dir.path().parent_path() / "evil.bin"));
    // Only the target was written.
    size_t entries = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(m_dir.path());
         it != std::filesystem::recursive_directory_iterator(); ++it)
        ++entries;
    EXPECT_EQ(entries, 3u);
}

TEST_F(HttpRequestsTest, FileRequestKeepsOrReplacesAnExistingFile)
{
    m_server.Answer("/new", CHttpTestServer::Ok("new content"));
    m_server.Answer("/empty", CHttpTestServer::Ok(""));
    const std::string target = m_dir.file("kept.txt");
    struct SCase {
        const char* path;
        bool bOverwrite;
        bool bSuccess;
        const char* error;
        const char* content;
    };
    const SCase cases[] = {
        {"/new", false, false, "File already exists", "old"},
        {"/new", true, true, "", "new content"},
        {"/empty", true, true, "", ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.bOverwrite ? " overwrite" : ""));
        WriteAll(target, "old");
        ASSERT_TRUE(SendFile(c.path, target, c.bOverwrite));
        EXPECT_EQ(m_pFile->R2L_GetBoolean(0, 0), c.bSuccess);
        EXPECT_EQ(m_pFile->R2L_GetString(0, 1), c.error);
        EXPECT_EQ(ReadAll(target), c.content);
    }
}

TEST_F(HttpRequestsTest, FileRequestThatCannotWriteSaysSo)
{
    m_server.Answer("/new", CHttpTestServer::Ok("new content"));
    // A folder where the file should be, and a file where a folder should be.
    std::filesystem::create_directory(m_dir.path() / "folder");
    WriteAll(m_dir.file("plain"), "x");
    for (const std::string& target : {m_dir.file("folder"), m_dir.file("plain/inside.txt")}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(SendFile("/new", target, true));
        EXPECT_FALSE(m_pFile->R2L_GetBoolean(0, 0));
        EXPECT_EQ(m_pFile->R2L_GetString(0, 1), "File is not writable");
    }
    EXPECT_EQ(ReadAll(m_dir.file("plain")), "x");
    // A transfer failure writes nothing.
    int closedPort = 0;
    {
        CHttpTestServer gone;
        closedPort = gone.Port();
    }
    m_file[0]->m_s = ("http://127.0.0.1:" + std::to_string(closedPort) + "/").c_str();
    m_file[3]->m_s = m_dir.file("refused.txt").c_str();
    ASSERT_TRUE(Send(m_pFile, 5, m_pFileOut));
    EXPECT_FALSE(m_pFile->R2L_GetBoolean(0, 0));
    EXPECT_FALSE(m_pFile->R2L_GetString(0, 1).IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("refused.txt")));
}

// The string request's limit is 10 MiB; the file request takes more.
TEST_F(HttpRequestsTest, BodyOneByteOverTheTextLimit)
{
    const std::string big(static_cast<size_t>(kHttpStringMaxBytes) + 1, 'q');
    m_server.Answer("/big", CHttpTestServer::Ok(big));
    m_server.Answer("/bigunsized", CHttpTestServer::Unsized(big));
    for (const char* path : {"/big", "/bigunsized"}) {
        SCOPED_TRACE(path);
        m_string[0]->m_s = m_server.Url(path).c_str();
        ASSERT_TRUE(Send(m_pString, 3, m_pStringOut));
        EXPECT_FALSE(m_pString->R2L_GetBoolean(0, 1));
        EXPECT_EQ(m_pString->R2L_GetString(0, 2), "Maximum file size exceeded");
        EXPECT_EQ(m_pString->R2L_GetString(0, 0), "");
    }
    const std::string target = m_dir.file("big.txt");
    ASSERT_TRUE(SendFile("/big", target, false));
    EXPECT_TRUE(m_pFile->R2L_GetBoolean(0, 0));
    EXPECT_EQ(std::filesystem::file_size(target), big.size());
}

TEST(HttpRequestRecords, RoundTripWithTheBaseRecordOnly)
{
    struct SCase {
        WORD id;
        int inputs;
        int outputs;
        const char* name;
    };
    const SCase cases[] = {{683, 4, 3, "HTTP Text Request"}, {686, 4, 3, "HTTP Bitmap Request"},
                           {687, 6, 2, "HTTP File Request"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.id);
        const float at[2] = {5, 6};
        std::unique_ptr<CInst> p(CreateInstById(c.id, nullptr, at));
        ASSERT_NE(dynamic_cast<CInstHttpBaseRequest*>(p.get()), nullptr);
        EXPECT_EQ(p->GetTypeId(), c.id);
        EXPECT_EQ(p->GetInputCount(), c.inputs);
        EXPECT_EQ(p->GetOutputCount(), c.outputs);
        EXPECT_EQ(p->GetName(), c.name);
        EXPECT_FALSE(p->GetDescription().IsEmpty());
        p->SetLabel("web");
        const Bytes record = SaveRecord(*p);
        CInst* pLoaded = nullptr;
        EXPECT_EQ(Read(record, [&](CArchive& ar) { pLoaded = ReadInstFromArchive(ar, 171, nullptr); }), 0u);
        std::unique_ptr<CInst> pRead(pLoaded);
        ASSERT_NE(pRead, nullptr);
        const CInst& loaded = *pRead;
        const CInst& original = *p;
        EXPECT_EQ(typeid(loaded), typeid(original));
        EXPECT_EQ(pRead->GetLabel(), "web");
        EXPECT_EQ(pRead->GetX(), 5);
        EXPECT_EQ(SaveRecord(*pRead), record);
    }
}

} // namespace
