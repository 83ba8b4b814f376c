#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "asm/CodeModule.h"
#include "asm/CodeVariables.h"
#include "engine/DataBlockLayout.h"
#include "engine/PolyCodeSet.h"
#include "engine/SoundProcess.h"
#include "engine/Synth.h"
#include "engine/VoicePool.h"

namespace {

constexpr int kVoiceSize = DataBlock::kStreamDataStart + 64;

DWORD Lane(const CPolySoundProcess* p, int offset, int lane)
{
    DWORD v;
    std::memcpy(&v, p->GetDataBlock() + offset + 4 * lane, 4);
    return v;
}

float FloatLane(const CPolySoundProcess* p, int offset, int lane)
{
    float v;
    std::memcpy(&v, p->GetDataBlock() + offset + 4 * lane, 4);
    return v;
}

// The permissions of the mapping that holds an address, as /proc/self/maps gives them ("" when none).
std::string MappingPermissions(const void* p)
{
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    std::FILE* pMaps = std::fopen("/proc/self/maps", "r");
    if (!pMaps)
        return "";
    std::string found;
    unsigned long long start = 0, end = 0;
    char perms[8] = {};
    char line[512];
    while (std::fgets(line, sizeof line, pMaps)) {
        if (std::sscanf(line, "%llx-%llx %7s", &start, &end, perms) == 3 && address >= start && address < end) {
            found = perms;
            break;
        }
    }
    std::fclose(pMaps);
    return found;
}

// Generated code indexes the voice table; a read just past its end must fault, not see other data.
TEST(VoiceTableGuard, TheTableEndsAtAPageWithNoAccess)
{
    CPolyVoicePool pool(nullptr);
    const SVoiceTable* pTable = pool.GetVoiceTable();
    EXPECT_EQ(0, pTable->count);
    EXPECT_EQ(nullptr, pTable->blocks[kMaxVoiceProcesses - 1]);
    EXPECT_EQ('r', MappingPermissions(&pTable->count)[0]);
    EXPECT_EQ("---p", MappingPermissions(reinterpret_cast<const BYTE*>(pTable) + sizeof(SVoiceTable)));
}

class VoicePoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_module.m_variables.push_back(m_pVar);
        m_pVar->m_offset = DataBlock::kStreamDataStart;
        m_codeSet.Reset(7);
        m_codeSet.AddCodePart(m_pVar);
        m_pool.Prepare(4, &m_codeSet, kVoiceSize);
    }
    std::vector<CPolySoundProcess*> Start(int n)
    {
        std::vector<CPolySoundProcess*> started;
        for (int i = 0; i < n; ++i)
            started.push_back(m_pool.AcquireVoice(nullptr));
        return started;
    }

    CSynth m_synth;
    CCodeModule m_module;
    CVarFloat* m_pVar = new CVarFloat(&m_module, "x", 1.0f, 2.0f, 3.0f, 4.0f);
    CPolyCodeSet m_codeSet;
    CPolyVoicePool m_pool{&m_synth};
};

TEST_F(VoicePoolTest, VoicesFillTheLanesOfTheNewestProcessFirst)
{
    struct SCase {
        int voices;
        int processes;
        std::vector<int> laneBits;
    };
    const SCase cases[] = {
        {1, 1, {0x1}},
        {4, 1, {0xF}},
        {5, 2, {0xF, 0x1}},
        {8, 2, {0xF, 0xF}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.voices);
        m_pool.ReleaseAll();
        Start(c.voices);
        ASSERT_EQ(m_pool.GetProcessCount(), c.processes);
        EXPECT_EQ(m_pool.GetVoiceCount(), c.voices);
        for (int i = 0; i < c.processes; ++i) {
            EXPECT_EQ(m_pool.GetLaneBits(i), c.laneBits[i]);
            auto* pBlock = m_pool.GetVoiceTable()->blocks[i];
            for (int lane = 0; lane < kVoiceLanes; ++lane) {
                DWORD mask;
                std::memcpy(&mask, pBlock + DataBlock::kChannelMaskLanes + 4 * lane, 4);
                EXPECT_EQ(mask, (c.laneBits[i] >> lane) & 1 ? 0xFFFFFFFFu : 0u) << "process " << i << " lane " << lane;
            }
        }
    }
}

TEST_F(VoicePoolTest, ReleasingClearsTheLaneAndAnEmptyProcessLeavesTheTable)
{
    std::vector<CPolySoundProcess*> v = Start(5);
    CPolySoundProcess* pFirst = v[0];
    CPolySoundProcess* pSecond = v[4];
    m_pool.ReleaseVoice(pFirst, 1);
    EXPECT_EQ(Lane(pFirst, DataBlock::kChannelMaskLanes, 1), 0u);
    EXPECT_EQ(Lane(pFirst, DataBlock::kGateLanes, 1), 0u);
    EXPECT_EQ(Lane(pFirst, DataBlock::kChannelMaskLanes, 0), 0xFFFFFFFFu);
    EXPECT_EQ(m_pool.GetProcessCount(), 2);

    for (int lane : {0, 2, 3})
        m_pool.ReleaseVoice(pFirst, lane);
    ASSERT_EQ(m_pool.GetProcessCount(), 1);
    EXPECT_EQ(m_pool.GetVoiceTable()->blocks[0], pSecond->GetDataBlock());
    EXPECT_EQ(m_pool.GetVoiceTable()->blocks[1], nullptr);
}

TEST_F(VoicePoolTest, ANewVoiceStartsGatedAndTriggeredWithTheStartingValues)
{
    CPolySoundProcess* p = Start(1)[0];
    // A voice that sounded before leaves nothing behind in its lane.
    m_pVar->m_values[1] = 9.0f;
    int lane = -1;
    ASSERT_EQ(m_pool.AcquireVoice(nullptr, &lane), p);
    EXPECT_EQ(lane, 1);
    EXPECT_EQ(FloatLane(p, DataBlock::kStreamDataStart, 0), 1.0f);
    EXPECT_EQ(FloatLane(p, DataBlock::kStreamDataStart, 1), 9.0f);
    EXPECT_EQ(Lane(p, DataBlock::kGateLanes, 1), 0xFFFFFFFFu);
    EXPECT_EQ(Lane(p, DataBlock::kTriggerLanes, 1), 0xFFFFFFFFu);
    EXPECT_EQ(Lane(p, DataBlock::kGateLanes, 2), 0u);
    m_pool.GateOff(p, 1);
    EXPECT_EQ(Lane(p, DataBlock::kGateLanes, 1), 0u);
    EXPECT_EQ(Lane(p, DataBlock::kChannelMaskLanes, 1), 0xFFFFFFFFu);
}

TEST_F(VoicePoolTest, AFullTableRefusesTheNextVoice)
{
    Start(kMaxVoiceProcesses * kVoiceLanes);
    ASSERT_EQ(m_pool.GetProcessCount(), kMaxVoiceProcesses);
    EXPECT_EQ(m_pool.AcquireVoice(nullptr), nullptr);
    EXPECT_EQ(m_pool.GetProcessCount(), kMaxVoiceProcesses);
    EXPECT_EQ(m_pool.GetVoiceCount(), kMaxVoiceProcesses * kVoiceLanes);
}

TEST_F(VoicePoolTest, WithoutATemplateNoVoiceStarts)
{
    CPolyVoicePool fresh(&m_synth);
    EXPECT_EQ(fresh.AcquireVoice(nullptr), nullptr);
    EXPECT_EQ(fresh.GetProcessCount(), 0);
}

TEST_F(VoicePoolTest, ModulesKnowThePoolUntilItGoes)
{
    EXPECT_EQ(m_module.m_voicePools.count(&m_pool), 1u);
    {
        CPolyVoicePool other(&m_synth);
        other.Prepare(4, &m_codeSet, kVoiceSize);
        EXPECT_TRUE(m_synth.IsLiveVoicePool(&other));
        EXPECT_EQ(m_module.m_voicePools.count(&other), 1u);
    }
    EXPECT_EQ(m_module.m_voicePools.size(), 1u);
    // A module that goes first leaves the pool and the code set.
    m_module.DetachAll();
    EXPECT_TRUE(m_pool.GetCodeModules().empty());
    EXPECT_TRUE(m_codeSet.GetCodeParts().empty());
}

TEST_F(VoicePoolTest, VariablesAndValuesReachEveryLiveVoice)
{
    std::vector<CPolySoundProcess*> v = Start(5);
    m_pVar->m_values[3] = 11.0f;
    m_pool.WriteVariable(8, m_pVar);
    m_pool.WriteValue(DataBlock::kStreamDataStart + 16, 0.25f);
    for (CPolySoundProcess* p : {v[0], v[4]}) {
        EXPECT_EQ(FloatLane(p, DataBlock::kStreamDataStart, 3), 11.0f);
        EXPECT_EQ(FloatLane(p, DataBlock::kStreamDataStart + 16, 2), 0.25f);
    }
    // The module's own write reaches the voices through the pool.
    m_pVar->m_values[0] = -3.0f;
    m_module.InitVariableInProcesses("x", 9);
    EXPECT_EQ(FloatLane(v[4], DataBlock::kStreamDataStart, 0), -3.0f);
}

TEST_F(VoicePoolTest, ANewLayoutEndsTheLiveVoices)
{
    Start(3);
    m_pool.Prepare(-1, &m_codeSet, kVoiceSize);
    EXPECT_EQ(m_pool.GetVoiceCount(), 3);
    m_pool.Prepare(4, &m_codeSet, kVoiceSize + 32);
    EXPECT_EQ(m_pool.GetVoiceCount(), 0);
    ASSERT_NE(m_pool.AcquireVoice(nullptr), nullptr);
}

} // namespace
