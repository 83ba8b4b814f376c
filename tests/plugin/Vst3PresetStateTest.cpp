// The plug-in state: the manager's programs framed by a length, restored into a fresh instance,
// refused whole when anything is wrong, and never seen half-applied by a block.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "components/system/PresetBase.h"
#include "components/system/PresetManager.h"
#include "core/Connector.h"
#include "plugin/Vst3Plugin.h"
#include "Vst3TestSchematic.h"

namespace {

using vst3_test::CHostRecorder;
using vst3_test::CMemoryStream;
using vst3_test::CQueueList;
using vst3_test::kPresetDepth;
using vst3_test::kPresetGain;

constexpr int kVersion = 7;

class Vst3PresetStateTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_schematic.AddPresets()) << m_schematic.m_failure; }
    std::unique_ptr<CVst3Plugin> Load(CHostRecorder* pHost = nullptr)
    {
        std::unique_ptr<CVst3Plugin> pPlugin = vst3_test::LoadPlugin(m_schematic, kVersion);
        EXPECT_TRUE(pPlugin && pPlugin->GetPresetManager());
        if (pPlugin && pHost) {
            pHost->m_pPlugin = pPlugin.get();
            pPlugin->setComponentHandler(pHost);
        }
        return pPlugin;
    }
    static std::vector<BYTE> State(CVst3Plugin& plugin)
    {
        CMemoryStream stream;
        EXPECT_EQ(vst3_test::Component(plugin).getState(&stream), qvst::kResultOk);
        return stream.m_bytes;
    }
    static std::vector<float> Values(CVst3Plugin& plugin)
    {
        std::vector<float> values;
        for (int i = 0; i < 3; ++i)
            values.push_back(plugin.GetPresetManager()->GetParameterValue(i));
        return values;
    }

    // The plug-in's run mode for the whole test, as in a host.
    vst3_test::CRunModeScope m_mode;
    vst3_test::CRampSchematic m_schematic;
    vst3_test::SPresetSetup m_setup;
};

// Little-endian writers for the bytes the state must hold.
void PutInt(std::vector<BYTE>& b, int32_t v)
{
    for (int k = 0; k < 4; ++k)
        b.push_back(static_cast<BYTE>(static_cast<uint32_t>(v) >> (8 * k)));
}
void PutFloat(std::vector<BYTE>& b, float f)
{
    int32_t v;
    std::memcpy(&v, &f, 4);
    PutInt(b, v);
}
void PutText(std::vector<BYTE>& b, const std::string& s)
{
    b.push_back(static_cast<BYTE>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

TEST_F(Vst3PresetStateTest, StateIsTheLengthThenTheVersionHeaderAndEveryProgram)
{
    std::unique_ptr<CVst3Plugin> pPlugin = Load();
    ASSERT_TRUE(pPlugin);
    const std::vector<BYTE> state = State(*pPlugin);

    std::vector<BYTE> chunk = {'/', 'C', '/'};
    PutInt(chunk, kVersion);
    chunk.insert(chunk.end(), {'Q', 'n', 'C', 'a'});
    PutInt(chunk, 2);
    PutInt(chunk, 4);   // programs
    PutInt(chunk, 0);   // current
    for (const char* name : {"Soft", "Loud", "Program 3", "Last"})
        PutText(chunk, name);
    PutInt(chunk, 3);
    for (int i = 0; i < 3; ++i) {
        PutInt(chunk, i < 2 ? kPresetKindFloat : kPresetKindBypass);
        PutInt(chunk, 4);
        for (int p = 0; p < 4; ++p) {
            if (i < 2)
                PutFloat(chunk, m_setup.values[p][i]);
            else
                chunk.push_back(m_setup.values[p][i] > 0 ? 1 : 0);
        }
    }
    std::vector<BYTE> expected;
    PutInt(expected, static_cast<int32_t>(chunk.size()));
    expected.insert(expected.end(), chunk.begin(), chunk.end());
    EXPECT_EQ(state, expected);
}

// The state of one instance, after host changes in two programs, restores a fresh one: the
// values, the current program, and what the host reads back after the restart it is asked for.
TEST_F(Vst3PresetStateTest, SetStateRestoresAFreshInstanceAndTellsTheHost)
{
    std::unique_ptr<CVst3Plugin> pFirst = Load();
    ASSERT_TRUE(pFirst);
    std::vector<float> left, right;
    CQueueList inProgram0;
    inProgram0.Add(kPresetParamBase + kPresetGain, {0.45});
    ASSERT_TRUE(vst3_test::ProcessBlock(*pFirst, &inProgram0, left, right));
    CQueueList toProgram2;
    toProgram2.Add(kProgramChangeParamId, {2.0 / 3});
    toProgram2.Add(kPresetParamBase + kPresetDepth, {0.55});
    ASSERT_TRUE(vst3_test::ProcessBlock(*pFirst, &toProgram2, left, right));
    ASSERT_EQ(pFirst->GetPresetManager()->GetCurrentProgram(), 2);
    const std::vector<float> values = Values(*pFirst);
    ASSERT_EQ(values[kPresetDepth], 0.55f);
    CMemoryStream stream(State(*pFirst));

    CHostRecorder host;
    std::unique_ptr<CVst3Plugin> pSecond = Load(&host);
    ASSERT_TRUE(pSecond);
    ASSERT_NE(Values(*pSecond), values);
    ASSERT_EQ(vst3_test::Component(*pSecond).setState(&stream), qvst::kResultOk);
    EXPECT_EQ(pSecond->GetPresetManager()->GetCurrentProgram(), 2);
    EXPECT_EQ(Values(*pSecond), values);
    ASSERT_TRUE(vst3_test::ProcessBlock(*pSecond, nullptr, left, right));
    EXPECT_EQ(left.front(), values[kPresetGain]);
    EXPECT_EQ(right.front(), values[kPresetDepth]);
    ASSERT_FALSE(host.Restarts().empty());
    const CHostRecorder::SRestart restart = host.Restarts().back();
    EXPECT_NE(restart.flags & qvst::IComponentHandler::kParamValuesChanged, 0);
    EXPECT_DOUBLE_EQ(restart.program, 2.0 / 3);
    ASSERT_EQ(restart.values.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(static_cast<float>(restart.values[i]), values[i]);
    EXPECT_TRUE(host.Edits().empty());

    // The other programs came along: program 0 holds the gain set there.
    CQueueList toProgram0;
    toProgram0.Add(kProgramChangeParamId, {0.0});
    ASSERT_TRUE(vst3_test::ProcessBlock(*pSecond, &toProgram0, left, right));
    EXPECT_FLOAT_EQ(pSecond->GetPresetManager()->GetParameterValue(kPresetGain), 0.45f);
}

// A refused state changes nothing: neither values nor the program, and the host is not told.
TEST_F(Vst3PresetStateTest, BadStatesAreRefusedWithNothingChanged)
{
    std::unique_ptr<CVst3Plugin> pSource = Load();
    ASSERT_TRUE(pSource);
    CQueueList changes;
    changes.Add(kPresetParamBase + kPresetGain, {0.95});
    changes.Add(kProgramChangeParamId, {1.0});
    std::vector<float> left, right;
    ASSERT_TRUE(vst3_test::ProcessBlock(*pSource, &changes, left, right));
    const std::vector<BYTE> good = State(*pSource);

    auto withLength = [&](uint32_t length) {
        std::vector<BYTE> b = good;
        std::memcpy(b.data(), &length, 4);
        return b;
    };
    std::vector<BYTE> badTag = good;
    badTag[4 + 3 + 4 + 3] = 'x';   // "QnCa" becomes "QnCx"
    struct Case {
        const char* pszWhat;
        std::vector<BYTE> bytes;
    };
    const Case cases[] = {
        {"length beyond the stream", withLength(static_cast<uint32_t>(good.size() - 4 + 1))},
        {"length beyond the cap", withLength(0xFFFFFFF0u)},
        {"short frame", std::vector<BYTE>(good.begin(), good.begin() + 3)},
        {"empty stream", {}},
        {"broken chunk", badTag},
    };
    CHostRecorder host;
    std::unique_ptr<CVst3Plugin> pPlugin = Load(&host);
    ASSERT_TRUE(pPlugin);
    const std::vector<float> before = Values(*pPlugin);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        host.Clear();
        CMemoryStream stream(c.bytes);
        EXPECT_EQ(vst3_test::Component(*pPlugin).setState(&stream), qvst::kResultFalse);
        EXPECT_EQ(Values(*pPlugin), before);
        EXPECT_EQ(pPlugin->GetPresetManager()->GetCurrentProgram(), 0);
        for (const CHostRecorder::SRestart& r : host.Restarts())
            for (int i = 0; i < 3; ++i)
                EXPECT_FLOAT_EQ(static_cast<float>(r.values[i]), before[i]);
    }

    // No program left: the program count input goes to 0 and the manager takes it.
    vst3_test::CTestConstant* pConstant = nullptr;
    for (CInst* p : pPlugin->GetRoot()->GetContents())
        if (auto* pC = dynamic_cast<vst3_test::CTestConstant*>(p))
            pConstant = pC;
    ASSERT_NE(pConstant, nullptr);
    pConstant->SetText(0, "0");
    CInstPresetManager* pManager = pPlugin->GetPresetManager();
    pManager->L2R_TriggerId(pManager->NewTriggerId(), 0);
    ASSERT_EQ(pManager->GetProgramCount(), 0);
    CMemoryStream out;
    EXPECT_EQ(vst3_test::Component(*pPlugin).getState(&out), qvst::kResultFalse);
    EXPECT_TRUE(out.m_bytes.empty());
    CMemoryStream in(good);
    EXPECT_EQ(vst3_test::Component(*pPlugin).setState(&in), qvst::kResultFalse);
    EXPECT_EQ(Values(*pPlugin), before);
}

// setState on the host's thread while the audio thread renders, with real threads: gain and depth
// always change together, so every rendered frame pairs the two values of one state (or the
// silence of the change itself), never one value of each.
TEST_F(Vst3PresetStateTest, SetStateDuringProcessIsNeverSeenHalfApplied)
{
    std::unique_ptr<CVst3Plugin> pSource = Load();
    ASSERT_TRUE(pSource);
    std::vector<BYTE> states[2];
    const float levels[2] = {0.25f, 0.75f};
    std::vector<float> left, right;
    for (int k = 0; k < 2; ++k) {
        CQueueList changes;
        changes.Add(kPresetParamBase + kPresetGain, {levels[k]});
        changes.Add(kPresetParamBase + kPresetDepth, {levels[k]});
        ASSERT_TRUE(vst3_test::ProcessBlock(*pSource, &changes, left, right));
        states[k] = State(*pSource);
    }

    std::unique_ptr<CVst3Plugin> pPlugin = Load();
    ASSERT_TRUE(pPlugin);
    auto isWhole = [&](float l, float r) {
        return (l == 0.0f && r == 0.0f) || (l == m_setup.values[0][0] && r == m_setup.values[0][1]) ||
               (l == levels[0] && r == levels[0]) || (l == levels[1] && r == levels[1]);
    };
    std::atomic<bool> bStop{false};
    std::atomic<int> nBlocks{0}, nTorn{0};
    std::atomic<float> tornLeft{0}, tornRight{0};
    std::thread audio([&] {
        std::vector<float> l(32), r(32);
        float* channels[2] = {l.data(), r.data()};
        qvst::AudioBusBuffers out = vst3_test::MakeBus(2, channels);
        qvst::ProcessData data = vst3_test::MakeProcessData(32, &out, nullptr, nullptr);
        while (!bStop) {
            pPlugin->process(data);
            for (int k = 0; k < 32; ++k)
                if (!isWhole(l[k], r[k])) {
                    tornLeft = l[k];
                    tornRight = r[k];
                    ++nTorn;
                }
            ++nBlocks;
        }
    });
    while (nBlocks == 0)
        std::this_thread::yield();
    int nRefused = 0;
    for (int round = 0; round < 200; ++round) {
        CMemoryStream stream(states[round % 2]);
        nRefused += vst3_test::Component(*pPlugin).setState(&stream) == qvst::kResultOk ? 0 : 1;
        // Let the audio thread in between some of the changes.
        if (round % 4 == 0)
            std::this_thread::yield();
    }
    while (nBlocks < 50)
        std::this_thread::yield();
    bStop = true;
    audio.join();
    EXPECT_EQ(nRefused, 0);
    EXPECT_EQ(nTorn, 0) << "last torn pair " << tornLeft << ", " << tornRight;
    EXPECT_EQ(Values(*pPlugin)[kPresetGain], levels[1]);
}

// A schematic without a preset manager has no state in either direction.
TEST_F(Vst3PresetStateTest, NoManagerNoState)
{
    vst3_test::CRampSchematic ramp;
    ASSERT_TRUE(ramp.AddRamp());
    std::unique_ptr<CVst3Plugin> pPlugin = vst3_test::LoadPlugin(ramp);
    ASSERT_TRUE(pPlugin);
    EXPECT_EQ(pPlugin->GetPresetManager(), nullptr);
    CMemoryStream out;
    EXPECT_EQ(vst3_test::Component(*pPlugin).getState(&out), qvst::kResultFalse);
    EXPECT_TRUE(out.m_bytes.empty());
    std::unique_ptr<CVst3Plugin> pSource = Load();
    ASSERT_TRUE(pSource);
    CMemoryStream in(State(*pSource));
    EXPECT_EQ(vst3_test::Component(*pPlugin).setState(&in), qvst::kResultFalse);
    EXPECT_EQ(pPlugin->getParameterCount(), kMidiParamCount + 1);
    EXPECT_EQ(pPlugin->getProgramListCount(), 0);
}

} // namespace
