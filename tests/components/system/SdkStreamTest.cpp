#include <gtest/gtest.h>

#include "components/stream/StreamRenderRig.h"
#include "components/system/Sdk.h"
#include "tests/support/ArchiveBytes.h"

namespace {

class SdkStreamTest : public streamrender_test::StreamRenderFixture {
protected:
    void SetUp() override
    {
        StreamRenderFixture::SetUp();
        GetSdkModuleRegistry().Clear();
        GetSdkModuleRegistry().SetSearchFolders({CString(QUARNEL_SDK_FIXTURE_DIR)});
    }
    void TearDown() override
    {
        StreamRenderFixture::TearDown();
        GetSdkModuleRegistry().Clear();
        GetSdkModuleRegistry().SetSearchFolders({});
    }
    // A component bound to the fixture module: Float, String and Mono in; Float, String, Int and Mono out.
    CInstSdk* AddBound()
    {
        CInstSdk* p = AddStream<CInstSdk>(kSdkModuleTypeId);
        const Bytes record = Write([](CArchive& ar) {
            ar << CString("FixtureSdk") << CString("Fix") << 0u << 0u << 0u << 0u;
        });
        Read(record, [&](CArchive& ar) { p->LoadData(ar, 200); });
        return p;
    }
};

}  // namespace

TEST_F(SdkStreamTest, SoundCodeCountsSamplesUntilTheBlockCall)
{
    CInstSdk* p = AddBound();
    ASSERT_NE(p->GetModule(), nullptr);
    ASSERT_NE(p->GetCodeModule(), nullptr);
    Build({p->GetOutput(3)});
    Run(10);
    EXPECT_EQ(p->GetBlockRecord().nCounter, 40u);
    p->BlockDone(10);
    EXPECT_EQ(p->GetBlockRecord().nCounter, 0u);
    Run(3);
    EXPECT_EQ(p->GetBlockRecord().nCounter, 12u);
    // Without a block call the ring of 16384 samples wraps.
    p->BlockDone(3);
    Run(16385);
    EXPECT_EQ(p->GetBlockRecord().nCounter, 4u);
}

TEST_F(SdkStreamTest, StreamsMoveThroughTheModuleBuffersSampleBySample)
{
    CInstSdk* p = AddBound();
    Build({p->GetOutput(3)});
    const QnSdkBlock& block = p->GetBlockRecord();
    // What the module left at the start of its output buffer plays during the next block.
    for (int k = 0; k < 4; ++k)
        for (int lane = 0; lane < 4; ++lane)
            block.ppOutputs[0][4 * k + lane] = static_cast<float>(10 * k + lane);
    const int inSlot = InputSlot(p, 2);
    ASSERT_GE(inSlot, 0);
    const auto frames = Collect<float>(p, 3, 4, [&](BYTE* pBlock, int nFrame) {
        streamrender_test::PutLanes<float>(pBlock, inSlot, {float(nFrame), 0.5f, 0, -1});
    });
    ASSERT_EQ(frames.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(frames[static_cast<size_t>(k)][0], 10.0f * k) << k;
        EXPECT_EQ(frames[static_cast<size_t>(k)][3], 10.0f * k + 3) << k;
        EXPECT_EQ(block.ppInputs[0][4 * k], float(k)) << k;
        EXPECT_EQ(block.ppInputs[0][4 * k + 1], 0.5f) << k;
    }
}
