#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "asm/CodeModule.h"
#include "asm/PredefinedConstants.h"
#include "core/Connector.h"
#include "engine/DataBlockLayout.h"
#include "engine/SoundProcess.h"

namespace {

DWORD Lane(const BYTE* pBlock, int offset, int lane)
{
    DWORD v;
    std::memcpy(&v, pBlock + offset + 4 * lane, sizeof v);
    return v;
}

int Int(const BYTE* pBlock, int offset)
{
    int v;
    std::memcpy(&v, pBlock + offset, sizeof v);
    return v;
}

// A fresh main block: aligned, zero everywhere but the channel mask (all ones) and the global ids (-1).
TEST(SoundProcess, FreshMainBlockLayout)
{
    CMonoSoundProcess process(DataBlock::kStreamDataStart + 100);
    const BYTE* pBlock = process.GetDataBlock();
    ASSERT_NE(pBlock, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pBlock) % 16, 0u);
    EXPECT_GE(process.GetBlockSize(), DataBlock::kStreamDataStart + 100);
    EXPECT_EQ(process.GetBlockSize() % 16, 0);
    for (int offset = 0; offset < process.GetBlockSize(); ++offset) {
        const bool bOnes = (offset >= DataBlock::kChannelMaskLanes && offset < DataBlock::kChannelMaskLanes + 16) ||
                           (offset >= DataBlock::kChannelGlobalIdLanes && offset < DataBlock::kChannelGlobalIdLanes + 16);
        ASSERT_EQ(pBlock[offset], bOnes ? 0xFF : 0x00) << "offset " << offset;
    }
}

TEST(SoundProcess, SmallRequestStillGetsTheFixedArea)
{
    CMonoSoundProcess process(0);
    EXPECT_EQ(process.GetBlockSize(), DataBlock::kStreamDataStart);
    EXPECT_EQ(process.GetDataSize(), 0);
}

// Voices: the channel mask covers the sounding lanes; the poly flag is set only in a block larger
// than 4,255 bytes.
TEST(SoundProcess, VoiceLanesAndPolyFlag)
{
    struct Case {
        int nDataSize;
        int nSounding;
        bool bPoly;
    };
    const Case cases[] = {
        {4255, 4, false}, {4256, 4, true}, {12608, 2, true}, {20000, 1, true}, {100, 0, false},
    };
    for (const Case& c : cases) {
        CPolySoundProcess voice(c.nDataSize, c.nSounding);
        const BYTE* pBlock = voice.GetDataBlock();
        for (int lane = 0; lane < 4; ++lane) {
            EXPECT_EQ(Lane(pBlock, DataBlock::kPolyFlagLanes, lane), c.bPoly ? 0xFFFFFFFFu : 0u) << c.nDataSize;
            EXPECT_EQ(Lane(pBlock, DataBlock::kChannelMaskLanes, lane), lane < c.nSounding ? 0xFFFFFFFFu : 0u)
                << c.nDataSize << " lane " << lane;
            EXPECT_EQ(Lane(pBlock, DataBlock::kChannelGlobalIdLanes, lane), 0xFFFFFFFFu);
        }
    }
}

// The assembler's stream-field names and the engine's layout are one set of numbers.
TEST(SoundProcess, StreamFieldNamesUseTheLayout)
{
    struct Case {
        const char* pszName;
        int nOffset;
    };
    const Case cases[] = {
        {"_CHANNEL_GATE_OFFSET", 4112},      {"_CHANNEL_TRIGGER_OFFSET", 4128}, {"_SAMPLE_POS_OFFSET", 4144},
        {"_FRAME_POS_OFFSET", 4160},         {"_CHANNEL_MASK_OFFSET", 4176},    {"_CHANNEL_GLOBAL_ID_OFFSET", 4192},
        {"_IS_POLY_PROCESS", 4240},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetStreamOffset(c.pszName), c.nOffset) << c.pszName;
    const int capture[] = {DataBlock::kCaptureDataOffset, DataBlock::kCaptureDoubleFlag, DataBlock::kCaptureCounter,
                           DataBlock::kCaptureMinimum,    DataBlock::kCaptureMaximum,    DataBlock::kCaptureRing};
    const int expected[] = {4336, 4340, 4344, 4352, 4384, 4416};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(capture[i], expected[i]);
    EXPECT_EQ(DataBlock::kXmm6Save, 4208);
    EXPECT_EQ(DataBlock::kXmm7Save, 4224);
}

// Attaching goes both ways; clearing or deleting the process makes every module forget it.
TEST(SoundProcess, CodeModulesForgetAClearedOrDeletedProcess)
{
    for (bool bDelete : {false, true}) {
        CCodeModule a, b;
        auto* pProcess = new CMonoSoundProcess(DataBlock::kStreamDataStart);
        a.AddSoundProcess(pProcess);
        b.AddSoundProcess(pProcess);
        a.AddSoundProcess(pProcess);
        EXPECT_EQ(pProcess->GetCodeModules().size(), 2u);
        if (bDelete) {
            delete pProcess;
        } else {
            pProcess->ClearCodeModules();
            EXPECT_TRUE(pProcess->GetCodeModules().empty());
            delete pProcess;
        }
        EXPECT_TRUE(a.m_soundProcesses.empty());
        EXPECT_TRUE(b.m_soundProcesses.empty());
    }
}

TEST(SoundProcess, ModuleDetachLeavesTheProcessSet)
{
    CMonoSoundProcess process(DataBlock::kStreamDataStart);
    CCodeModule module;
    module.AddSoundProcess(&process);
    module.DetachAll();
    EXPECT_TRUE(process.GetCodeModules().empty());
}

class CRemoveProbe : public IRemoveListener {
public:
    void OnRemove(CMonoSoundProcess* pProcess) override
    {
        ++m_nTold;
        if (m_pLeaveWith)
            pProcess->RemoveRemoveListener(m_pLeaveWith);
    }
    int m_nTold = 0;
    IRemoveListener* m_pLeaveWith = nullptr;
};

// Each listener is told once; one that takes itself or the next one out while told breaks nothing.
TEST(SoundProcess, RemoveListenersAreToldOnce)
{
    struct Case {
        int nLeaver;       // which probe leaves with whom, -1 none
        int nLeaves;
        std::vector<int> expectedTold;
    };
    const Case cases[] = {{-1, -1, {1, 1, 1}}, {0, 0, {1, 1, 1}}, {0, 1, {1, 0, 1}}, {2, 0, {1, 1, 1}}};
    for (const Case& c : cases) {
        CMonoSoundProcess process(DataBlock::kStreamDataStart);
        CRemoveProbe probes[3];
        for (CRemoveProbe& p : probes) {
            process.AddRemoveListener(&p);
            process.AddRemoveListener(&p);
        }
        EXPECT_EQ(process.GetRemoveListeners().size(), 3u);
        if (c.nLeaver >= 0)
            probes[c.nLeaver].m_pLeaveWith = &probes[c.nLeaves];
        process.NotifyRemoved();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(probes[i].m_nTold, c.expectedTold[i]) << "probe " << i;
    }
}

// A re-aim writes the request words and restarts the counter; one whose value would reach past the
// block is refused.
TEST(SoundProcess, ReAimStaysInsideTheBlock)
{
    struct Case {
        int nOffset;
        bool bDouble;
        bool bAccepted;
    };
    CMonoSoundProcess probe(DataBlock::kStreamDataStart + 64);
    const int size = probe.GetBlockSize();
    const Case cases[] = {
        {12608, false, true}, {size - 16, false, true}, {size - 15, false, false}, {size - 32, true, true},
        {size - 16, true, false}, {-16, false, false},
    };
    for (const Case& c : cases) {
        CMonoSoundProcess process(DataBlock::kStreamDataStart + 64);
        EXPECT_EQ(process.ReAimReadout(c.nOffset, c.bDouble), c.bAccepted) << c.nOffset;
        const BYTE* pBlock = process.GetDataBlock();
        EXPECT_EQ(Int(pBlock, DataBlock::kCaptureDataOffset), c.bAccepted ? c.nOffset : 0);
        EXPECT_EQ(Int(pBlock, DataBlock::kCaptureDoubleFlag), c.bAccepted && c.bDouble ? 1 : 0);
        EXPECT_EQ(Int(pBlock, DataBlock::kCaptureCounter), c.bAccepted ? -1 : 0);
    }
}

// The connectors re-aim by writing into the request; the process applies it to the block and
// reports it filled once the running code moved the counter, the ring pointing into the block.
TEST(SoundProcess, ReadoutRequestGoesThroughTheBlock)
{
    CMonoSoundProcess process(DataBlock::kStreamDataStart + 64);
    BYTE* pBlock = process.GetDataBlock();
    SStreamReadout* pReadout = process.GetReadout();
    pReadout->offset = 12624;
    pReadout->bDouble = true;
    pReadout->state = -1;
    pReadout = process.GetReadout();
    EXPECT_EQ(Int(pBlock, DataBlock::kCaptureDataOffset), 12624);
    EXPECT_EQ(Int(pBlock, DataBlock::kCaptureDoubleFlag), 1);
    EXPECT_EQ(pReadout->state, -1);

    // What the capture stub leaves after six samples.
    const int counter = 5;
    std::memcpy(pBlock + DataBlock::kCaptureCounter, &counter, sizeof counter);
    pReadout = process.GetReadout();
    EXPECT_EQ(pReadout->offset, 12624);
    EXPECT_TRUE(pReadout->bDouble);
    EXPECT_EQ(pReadout->state, 5);
    EXPECT_EQ(pReadout->write, 5);
    EXPECT_EQ(pReadout->pRing, pBlock + DataBlock::kCaptureRing);
    EXPECT_EQ(pReadout->pSummaryA, pBlock + DataBlock::kCaptureMinimum);
    EXPECT_EQ(pReadout->pSummaryB, pBlock + DataBlock::kCaptureMaximum);

    // A request past the block is dropped: the block keeps the last good one.
    pReadout->offset = process.GetBlockSize();
    pReadout = process.GetReadout();
    EXPECT_EQ(pReadout->offset, 12624);
    EXPECT_EQ(pReadout->state, 5);
}

// The connectors reach processes through the access table the first process installs.
TEST(SoundProcess, ConnectorAccessReachesTheProcess)
{
    CMonoSoundProcess process(DataBlock::kStreamDataStart + 32);
    const SSoundProcessAccess& access = GetSoundProcessAccess();
    ASSERT_NE(access.pfnGetDataBlock, nullptr);
    int size = 0;
    EXPECT_EQ(access.pfnGetDataBlock(&process, &size), process.GetDataBlock());
    EXPECT_EQ(size, process.GetBlockSize());
    EXPECT_EQ(access.pfnGetReadout(&process), process.GetReadout());
    ASSERT_NE(GetCodeModuleHooks().pfnProcessDataBlock, nullptr);
    EXPECT_EQ(*GetCodeModuleHooks().pfnProcessDataBlock(&process), process.GetDataBlock());
}

}  // namespace
