#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "components/io/Ximea.h"
#include "core/ConnectorTypes.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/win32/MessageSink.h"
#include "plugin/RunMode.h"
#include "tests/components/logic/ArrayFixture.h"
#include "tests/components/io/RecordRoundTrip.h"

namespace {

// A camera that records its calls and hands out the frame the test set.
struct SFakeCamera {
    std::vector<std::string> calls;
    std::map<std::string, double> params;
    int openResult = 0;
    int format = 0;
    DWORD width = 0;
    DWORD height = 0;
    std::vector<BYTE> buffer;   // empty: the grab times out
    DWORD bufferSize = 0;
};
SFakeCamera* g_pCamera = nullptr;
int g_handle = 3;

const SXimeaApi kFakeApi = {
    [](DWORD index, void** pHandle) {
        g_pCamera->calls.push_back("open " + std::to_string(index));
        *pHandle = g_pCamera->openResult == 0 ? &g_handle : nullptr;
        return g_pCamera->openResult;
    },
    [](void* handle) {
        EXPECT_EQ(handle, &g_handle);
        g_pCamera->calls.push_back("close");
        return 0;
    },
    [](void*, const char* pszName, void* pValue, DWORD size, int type) {
        g_pCamera->calls.push_back(std::string("set ") + pszName);
        EXPECT_EQ(size, 4u);
        g_pCamera->params[pszName] = type == kXimeaTypeFloat ? *static_cast<float*>(pValue) : *static_cast<int*>(pValue);
        return 0;
    },
    [](void*, DWORD timeoutMs, SXimeaImage* pImage) {
        EXPECT_EQ(timeoutMs, 1000u);
        EXPECT_EQ(pImage->size, 64u);
        EXPECT_EQ(pImage->pBuffer, nullptr);
        g_pCamera->calls.push_back("grab");
        if (g_pCamera->buffer.empty())
            return 10;
        pImage->pBuffer = g_pCamera->buffer.data();
        pImage->bufferSize = g_pCamera->bufferSize ? g_pCamera->bufferSize : static_cast<DWORD>(g_pCamera->buffer.size());
        pImage->format = g_pCamera->format;
        pImage->width = g_pCamera->width;
        pImage->height = g_pCamera->height;
        return 0;
    },
};

enum { kDeviceIndex = 0, kOpen = 1, kClose = 2, kGrab = 3, kFormat = 6 };

class XimeaTest : public ArrayFixture {
protected:
    void SetUp() override
    {
        ArrayFixture::SetUp();
        g_pCamera = &m_camera;
        SetXimeaApiOverride(&kFakeApi);
        m_pCam = Make<CInstXimea>(1024);
        m_pIndex = Feed(m_pCam, kDeviceIndex, kConnectorInt);
        m_pIndex->m_i = 1;
        m_pOut = Watch(m_pCam);
    }
    void TearDown() override
    {
        ArrayFixture::TearDown();
        SetXimeaApiOverride(nullptr);
        g_pCamera = nullptr;
    }
    void Deliver(int format, DWORD width, DWORD height, std::vector<BYTE> bytes)
    {
        m_camera.format = format;
        m_camera.width = width;
        m_camera.height = height;
        m_camera.buffer = std::move(bytes);
    }
    DWORD Pixel(int x, int y)
    {
        Gdiplus::Color c;
        EXPECT_EQ(m_pCam->R2L_GetBitmap(NewId(), 0)->GetPixel(x, y, &c), Gdiplus::Ok);
        return c.GetValue();
    }

    SFakeCamera m_camera;
    CInstXimea* m_pCam = nullptr;
    CArraySource* m_pIndex = nullptr;
    CArrayRecorder* m_pOut = nullptr;
};

TEST_F(XimeaTest, OpenAppliesOnlyLinkedParametersAndEachInputSetsItsOwn)
{
    CArraySource* pDown = Feed(m_pCam, 10, kConnectorInt);
    CArraySource* pFormat = Feed(m_pCam, kFormat, kConnectorInt);
    CArraySource* pGain = Feed(m_pCam, 9, kConnectorFloat);
    CArraySource* pRate = Feed(m_pCam, 7, kConnectorInt);
    pGain->m_f = 1.5f;
    pRate->m_i = 30;
    Fire(m_pCam, kOpen);
    EXPECT_TRUE(m_pCam->IsOpen());
    EXPECT_EQ(m_camera.calls,
              (std::vector<std::string>{"open 1", "set imgdataformat", "set framerate", "set gain", "set downsampling"}));
    EXPECT_DOUBLE_EQ(m_camera.params["gain"], 1.5);
    EXPECT_DOUBLE_EQ(m_camera.params["framerate"], 30);
    EXPECT_FALSE(m_pCam->IsInputLinked(kDeviceIndex));
    EXPECT_TRUE(m_pCam->IsInputLinked(10));
    EXPECT_FALSE(m_pCam->IsInputLinked(4));

    struct SCase {
        CArraySource* pSource;
        int input;
        int value;
        const char* name;
        int sent;
    };
    const SCase cases[] = {
        {pDown, 10, 3, "downsampling", 2}, {pDown, 10, 7, "downsampling", 4}, {pDown, 10, -1, "downsampling", 1},
        {pDown, 10, 1, "downsampling", 1}, {pDown, 10, 4, "downsampling", 4}, {pFormat, kFormat, 5, "imgdataformat", 3},
        {pFormat, kFormat, -2, "imgdataformat", 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        c.pSource->m_i = c.value;
        Fire(m_pCam, c.input);
        EXPECT_DOUBLE_EQ(m_camera.params[c.name], c.sent);
    }
    // A new data format re-opens the camera.
    m_camera.calls.clear();
    Fire(m_pCam, kFormat);
    ASSERT_GE(m_camera.calls.size(), 2u);
    EXPECT_EQ(m_camera.calls[0], "close");
    EXPECT_EQ(m_camera.calls[1], "open 1");
}

TEST_F(XimeaTest, GrabGivesAnOpaqueBitmapOfEachFormat)
{
    struct SCase {
        int format;
        std::vector<BYTE> bytes;   // two pixels side by side
        DWORD left, right;
    };
    const SCase cases[] = {
        {0, {0, 255}, 0xFF000000, 0xFFFFFFFF},
        {1, {0x34, 0x12, 0xFF, 0x80}, 0xFF121212, 0xFF808080},
        {2, {1, 2, 3, 4, 5, 6}, 0xFF030201, 0xFF060504},
        {3, {1, 2, 3, 0, 7, 8, 9, 0}, 0xFF030201, 0xFF090807},
        {9, {1, 2, 3, 0, 7, 8, 9, 0}, 0xFF030201, 0xFF090807},
    };
    Fire(m_pCam, kOpen);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.format);
        m_pOut->m_triggers.clear();
        Deliver(c.format, 2, 1, c.bytes);
        Fire(m_pCam, kGrab);
        EXPECT_EQ(m_pOut->Fired(), std::vector<int>{0});
        Gdiplus::Bitmap* pFrame = m_pCam->R2L_GetBitmap(NewId(), 0);
        ASSERT_NE(pFrame, nullptr);
        EXPECT_EQ(pFrame->GetWidth(), 2u);
        EXPECT_EQ(pFrame->GetHeight(), 1u);
        EXPECT_EQ(Pixel(0, 0), c.left);
        EXPECT_EQ(Pixel(1, 0), c.right);
    }
}

TEST_F(XimeaTest, FailedGrabKeepsThePreviousFrameAndStillFires)
{
    Fire(m_pCam, kOpen);
    Deliver(0, 2, 2, {10, 20, 30, 40});
    Fire(m_pCam, kGrab);
    const DWORD before = Pixel(1, 1);
    struct SCase {
        const char* name;
        int format;
        DWORD width, height, bufferSize;
        std::vector<BYTE> bytes;
    };
    const SCase cases[] = {
        {"timed out", 0, 2, 2, 0, {}},
        {"buffer shorter than the frame", 3, 2, 2, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"no width", 0, 0, 2, 0, {1}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_pOut->m_triggers.clear();
        Deliver(c.format, c.width, c.height, c.bytes);
        m_camera.bufferSize = c.bufferSize;
        Fire(m_pCam, kGrab);
        EXPECT_EQ(m_pOut->Fired(), std::vector<int>{0});
        ASSERT_NE(m_pCam->R2L_GetBitmap(NewId(), 0), nullptr);
        EXPECT_EQ(Pixel(1, 1), before);
    }
}

TEST_F(XimeaTest, CloseTellsConsumersOnceThenDropsTheFrame)
{
    Fire(m_pCam, kOpen);
    Deliver(0, 1, 1, {7});
    Fire(m_pCam, kGrab);
    m_pOut->m_triggers.clear();
    m_camera.calls.clear();
    Fire(m_pCam, kClose);
    EXPECT_EQ(m_pOut->Fired(), std::vector<int>{0});
    EXPECT_EQ(m_pCam->R2L_GetBitmap(NewId(), 0), nullptr);
    EXPECT_EQ(m_camera.calls, std::vector<std::string>{"close"});
    EXPECT_FALSE(m_pCam->IsOpen());

    // Closed, the other triggers do nothing.
    m_pOut->m_triggers.clear();
    m_camera.calls.clear();
    for (int input : {int(kGrab), 4, int(kFormat), int(kClose)})
        Fire(m_pCam, input);
    EXPECT_TRUE(m_pOut->m_triggers.empty());
    EXPECT_TRUE(m_camera.calls.empty());
}

TEST_F(XimeaTest, FailedOpenLeavesTheCameraClosed)
{
    m_camera.openResult = 56;
    Fire(m_pCam, kOpen);
    EXPECT_FALSE(m_pCam->IsOpen());
    Deliver(0, 1, 1, {7});
    Fire(m_pCam, kGrab);
    EXPECT_EQ(m_camera.calls, std::vector<std::string>{"open 1"});
    EXPECT_EQ(m_pCam->R2L_GetBitmap(NewId(), 0), nullptr);
}

TEST(XimeaWithoutLibrary, ShowsTheNoticeOnceAndIgnoresTriggers)
{
    const int savedMode = GetRunMode();
    SetRunMode(kRunModeEditor);
    ClearMessageBoxes();
    std::unique_ptr<CInst> p(CreateInstById(1024, nullptr, nullptr));
    for (int trigger : {int(kOpen), int(kOpen), int(kGrab), int(kClose)})
        p->L2R_TriggerId(1, trigger);
    const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.str(), "To interface to a Ximea camera you need m3api.dll installed on your system. "
                                   "Download and install the Ximea drivers to resolve this");
    EXPECT_EQ(p->R2L_GetBitmap(1, 0), nullptr);
    SetRunMode(savedMode);
}

TEST(XimeaRecord, RoundTrip)
{
    const float at[2] = {3, 4};
    std::unique_ptr<CInst> p(CreateInstById(1024, nullptr, at));
    ASSERT_NE(p, nullptr);
    const CInst& inst = *p;
    EXPECT_EQ(typeid(inst), typeid(CInstXimea));
    EXPECT_EQ(p->GetInputCount(), 11);
    EXPECT_EQ(p->GetOutputCount(), 1);
    EXPECT_EQ(p->GetDeviceQuery(), 32);
    EXPECT_EQ(p->GetName(), "Ximea Camera");
    ExpectRecordRoundTrip(*p, "cam");
}

} // namespace
