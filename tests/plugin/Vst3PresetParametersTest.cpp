// The preset manager's host parameters as the plug-in publishes them: descriptions, host changes
// before the block, program changes, and automation from the schematic back to the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "components/system/PresetBase.h"
#include "components/system/PresetManager.h"
#include "core/Connector.h"
#include "plugin/Vst3Plugin.h"
#include "AllocationProbe.h"
#include "Vst3TestSchematic.h"

namespace {

using vst3_test::CHostRecorder;
using vst3_test::CQueueList;
using vst3_test::kPresetBypass;
using vst3_test::kPresetDepth;
using vst3_test::kPresetGain;

class Vst3PresetParametersTest : public ::testing::Test {
protected:
    // The plug-in over the preset schematic, with the recorder as its host.
    void Load(const vst3_test::SPresetSetup& setup = vst3_test::SPresetSetup())
    {
        m_setup = setup;
        m_pSchematic = std::make_unique<vst3_test::CRampSchematic>();
        ASSERT_TRUE(m_pSchematic->AddPresets(setup)) << m_pSchematic->m_failure;
        m_pPlugin = vst3_test::LoadPlugin(*m_pSchematic);
        ASSERT_NE(m_pPlugin, nullptr);
        ASSERT_NE(m_pPlugin->GetPresetManager(), nullptr);
        m_host.m_pPlugin = m_pPlugin.get();
        ASSERT_EQ(m_pPlugin->setComponentHandler(&m_host), qvst::kResultOk);
    }
    void TearDown() override
    {
        if (m_pPlugin)
            m_pPlugin->terminate();
    }
    CInstPresetManager& Manager() { return *m_pPlugin->GetPresetManager(); }
    bool Process(CQueueList* pChanges) { return vst3_test::ProcessBlock(*m_pPlugin, pChanges, m_left, m_right); }

    // The plug-in's run mode for the whole test, as in a host.
    vst3_test::CRunModeScope m_mode;
    vst3_test::SPresetSetup m_setup;
    std::unique_ptr<vst3_test::CRampSchematic> m_pSchematic;
    std::unique_ptr<CVst3Plugin> m_pPlugin;
    CHostRecorder m_host;
    std::vector<float> m_left, m_right;
};

TEST_F(Vst3PresetParametersTest, PresetsArePublishedAfterTheMidiParametersAndTheProgramChange)
{
    Load();
    ASSERT_EQ(m_pPlugin->getParameterCount(), 3 + 1 + 2080);
    struct Case {
        qvst::ParamID id;
        const char* title;
        const char* units;
        double defaultValue;
        int32_t stepCount;
        bool bBypass;
    };
    const Case cases[] = {
        {kPresetParamBase + 0, "Gain", "dB", 0.1f, 0, false},
        {kPresetParamBase + 1, "Depth", "%", 0.2f, 0, false},
        {kPresetParamBase + 2, "Bypass", "", 0.0, 1, true},
    };
    for (int k = 0; k < 3; ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.title);
        qvst::ParameterInfo info{};
        ASSERT_EQ(m_pPlugin->getParameterInfo(kMidiParamCount + 1 + k, info), qvst::kResultOk);
        EXPECT_EQ(info.id, c.id);
        EXPECT_EQ(vst3_test::Text(info.title), c.title);
        EXPECT_EQ(vst3_test::Text(info.units), c.units);
        EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, c.defaultValue);
        EXPECT_EQ(info.stepCount, c.stepCount);
        EXPECT_NE(info.flags & qvst::ParameterInfo::kCanAutomate, 0);
        EXPECT_EQ((info.flags & qvst::ParameterInfo::kIsBypass) != 0, c.bBypass);
        EXPECT_DOUBLE_EQ(m_pPlugin->getParamNormalized(c.id), c.defaultValue);
    }
    qvst::ParameterInfo info{};
    EXPECT_EQ(m_pPlugin->getParameterInfo(kMidiParamCount + 4, info), qvst::kInvalidArgument);

    // The program change steps through the one program list.
    ASSERT_EQ(m_pPlugin->getParameterInfo(kMidiParamCount, info), qvst::kResultOk);
    EXPECT_EQ(info.id, kProgramChangeParamId);
    EXPECT_EQ(info.stepCount, 3);
    EXPECT_NE(info.flags & qvst::ParameterInfo::kIsProgramChange, 0);
    ASSERT_EQ(m_pPlugin->getProgramListCount(), 1);
    qvst::ProgramListInfo list{};
    ASSERT_EQ(m_pPlugin->getProgramListInfo(0, list), qvst::kResultOk);
    EXPECT_EQ(list.programCount, 4);
    std::vector<std::string> names;
    for (int p = 0; p < list.programCount; ++p) {
        qvst::String128 name = u"?";
        ASSERT_EQ(m_pPlugin->getProgramName(list.id, p, name), qvst::kResultOk);
        names.push_back(vst3_test::Text(name));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Soft", "Loud", "Program 3", "Last"}));
    qvst::String128 name;
    EXPECT_EQ(m_pPlugin->getProgramName(list.id, 4, name), qvst::kInvalidArgument);
    EXPECT_EQ(m_pPlugin->getProgramListInfo(1, list), qvst::kInvalidArgument);
}

// Only a queue's last point reaches the manager, once, and before the block: the code component
// renders the new value from the block's first frame.
TEST_F(Vst3PresetParametersTest, HostChangesReachThePresetsOnceBeforeTheBlock)
{
    Load();
    struct Case {
        qvst::ParamID id;
        std::vector<double> points;
        float gain, depth, bypass;   // the manager's values afterwards
        int nGainFires, nDepthFires;
    };
    const Case cases[] = {
        {kPresetParamBase + 1, {0.7, 0.25}, 0.1f, 0.25f, 0.0f, 0, 1},
        {kPresetParamBase + 0, {0.9}, 0.9f, 0.25f, 0.0f, 1, 0},
        {kPresetParamBase + 0, {0.9}, 0.9f, 0.25f, 0.0f, 0, 0},   // unchanged: nothing fires
        {kPresetParamBase + 2, {0.7}, 0.9f, 0.25f, 1.0f, 0, 0},
        {kPresetParamBase + 2, {0.0}, 0.9f, 0.25f, 0.0f, 0, 0},
        {kPresetParamBase + 3, {0.5}, 0.9f, 0.25f, 0.0f, 0, 0},   // beyond the table
    };
    CInstPresetBase* pGain = vst3_test::FindPreset(*m_pPlugin, kPresetGain);
    CInstPresetBase* pDepth = vst3_test::FindPreset(*m_pPlugin, kPresetDepth);
    ASSERT_TRUE(pGain && pDepth);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " last " << c.points.back());
        const ULONGLONG gainFires = pGain->GetOutput(0)->GetTriggerCount();
        const ULONGLONG depthFires = pDepth->GetOutput(0)->GetTriggerCount();
        CQueueList changes;
        changes.Add(c.id, c.points);
        ASSERT_TRUE(Process(&changes));
        EXPECT_FLOAT_EQ(Manager().GetParameterValue(kPresetGain), c.gain);
        EXPECT_FLOAT_EQ(Manager().GetParameterValue(kPresetDepth), c.depth);
        EXPECT_FLOAT_EQ(Manager().GetParameterValue(kPresetBypass), c.bypass);
        EXPECT_EQ(pGain->GetOutput(0)->GetTriggerCount() - gainFires, static_cast<ULONGLONG>(c.nGainFires));
        EXPECT_EQ(pDepth->GetOutput(0)->GetTriggerCount() - depthFires, static_cast<ULONGLONG>(c.nDepthFires));
        EXPECT_EQ(m_left.front(), c.gain);
        EXPECT_EQ(m_right.front(), c.depth);
        EXPECT_EQ(m_right.back(), c.depth);
    }
    // The host's own changes are not told back to it.
    EXPECT_TRUE(m_host.Edits().empty());
}

// The program-change parameter selects program round(value × (count - 1)) and notifies: the
// presets take that program's values and the host is told to read them.
TEST_F(Vst3PresetParametersTest, ProgramChangeSelectsTheProgramAndRepublishes)
{
    Load();
    const std::pair<double, int> cases[] = {{1.0 / 3, 1}, {1.0, 3}, {0.5, 2}, {0.0, 0}, {0.4, 1}, {7.0, 3}};
    for (const auto& [value, program] : cases) {
        SCOPED_TRACE(testing::Message() << "value " << value);
        m_host.Clear();
        CQueueList changes;
        changes.Add(kProgramChangeParamId, {value});
        ASSERT_TRUE(Process(&changes));
        EXPECT_EQ(Manager().GetCurrentProgram(), program);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(Manager().GetParameterValue(i), m_setup.values[program][i]) << "flat index " << i;
        EXPECT_EQ(m_left.front(), m_setup.values[program][kPresetGain]);
        EXPECT_EQ(m_right.front(), m_setup.values[program][kPresetDepth]);
        // What the host read back after the restart it was asked for.
        ASSERT_FALSE(m_host.Restarts().empty());
        const CHostRecorder::SRestart restart = m_host.Restarts().back();
        EXPECT_NE(restart.flags & qvst::IComponentHandler::kParamValuesChanged, 0);
        EXPECT_DOUBLE_EQ(restart.program, program / 3.0);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(static_cast<float>(restart.values[i]), m_setup.values[program][i]);
        EXPECT_TRUE(m_host.Edits().empty());
    }
}

// A value change inside the schematic is an edit for the host; the same change caused by the
// host's own parameter change is not echoed back.
TEST_F(Vst3PresetParametersTest, SchematicChangesReachTheHostButTheHostsOwnAreNotEchoed)
{
    vst3_test::SPresetSetup setup;
    setup.bGainDrivesDepth = true;
    Load(setup);
    CInstPresetBase* pGain = vst3_test::FindPreset(*m_pPlugin, kPresetGain);
    ASSERT_NE(pGain, nullptr);

    // The host moves gain; depth follows inside the schematic, and neither is an edit.
    CQueueList changes;
    changes.Add(kPresetParamBase + kPresetGain, {0.35});
    ASSERT_TRUE(Process(&changes));
    EXPECT_FLOAT_EQ(Manager().GetParameterValue(kPresetDepth), 0.35f);
    EXPECT_TRUE(m_host.Edits().empty());

    // The same chain started inside the schematic (gain's value input, unlinked: 0) is told.
    pGain->L2R_TriggerId(pGain->NewTriggerId(), 1);
    std::vector<std::pair<qvst::ParamID, double>> edits = m_host.Edits();
    std::sort(edits.begin(), edits.end());
    EXPECT_EQ(edits, (std::vector<std::pair<qvst::ParamID, double>>{{kPresetParamBase + kPresetGain, 0.0},
                                                                    {kPresetParamBase + kPresetDepth, 0.0}}));
}

// With preset queues in every block the audio thread still allocates nothing once settled.
TEST_F(Vst3PresetParametersTest, PresetQueuesAllocateNothingPerBlock)
{
    Load();
    CQueueList changes;
    changes.Add(kPresetParamBase + kPresetGain, {0.2, 0.3});
    changes.Add(kPresetParamBase + kPresetDepth, {0.4});
    changes.Add(kPresetParamBase + kPresetBypass, {1.0});
    changes.Add(7, {0.5});
    ASSERT_TRUE(Process(&changes));
    float left[64], right[64];
    float* channels[2] = {left, right};
    qvst::AudioBusBuffers out = vst3_test::MakeBus(2, channels);
    qvst::ProcessData data = vst3_test::MakeProcessData(64, &out, &changes, nullptr);
    int nAllocations = 0;
    {
        CAllocationProbe probe;
        for (int block = 0; block < 4; ++block) {
            // A new value each block, so that every block really changes the presets.
            changes.m_queues[0].m_points[1].second = 0.3 + 0.1 * block;
            m_pPlugin->process(data);
        }
        nAllocations = probe.Count();
    }
    EXPECT_EQ(nAllocations, 0);
    EXPECT_FLOAT_EQ(left[63], 0.6f);
    EXPECT_FLOAT_EQ(right[63], 0.4f);
}

// Values as texts both ways, plain values of stepped parameters, and the root unit with its list.
TEST_F(Vst3PresetParametersTest, ValuesAsTextsPlainValuesAndTheRootUnit)
{
    Load();
    struct Case {
        qvst::ParamID id;
        double value;
        const char16_t* text;
    };
    const Case cases[] = {
        {kPresetParamBase + kPresetGain, 0.25, u"0.250"},
        {kPresetParamBase + kPresetBypass, 1.0, u"On"},
        {kPresetParamBase + kPresetBypass, 0.0, u"Off"},
        {kProgramChangeParamId, 1.0, u"Last"},
        {kProgramChangeParamId, 1.0 / 3, u"Loud"},
        {2 * 130 + 7, 1.0, u"127"},
        {129, 0.0, u"-8192"},
    };
    for (const Case& c : cases) {
        qvst::String128 text = {};
        ASSERT_EQ(m_pPlugin->getParamStringByValue(c.id, c.value, text), qvst::kResultOk) << c.id;
        EXPECT_EQ(std::u16string(qvst::StringView(text)), c.text) << c.id;
        qvst::ParamValue back = -1;
        ASSERT_EQ(m_pPlugin->getParamValueByString(c.id, text, back), qvst::kResultOk) << c.id;
        EXPECT_NEAR(back, c.value, 1e-3) << c.id;
    }
    qvst::String128 text = {};
    EXPECT_EQ(m_pPlugin->getParamStringByValue(kPresetParamBase + 9, 0.5, text), qvst::kInvalidArgument);
    qvst::TChar junk[] = u"loud?";
    qvst::ParamValue value = 0;
    EXPECT_EQ(m_pPlugin->getParamValueByString(kProgramChangeParamId, junk, value), qvst::kResultFalse);
    EXPECT_EQ(m_pPlugin->getParamValueByString(kPresetParamBase, junk, value), qvst::kResultFalse);

    // The program change counts its programs; an unstepped value is its own plain value.
    EXPECT_EQ(m_pPlugin->normalizedParamToPlain(kProgramChangeParamId, 2.0 / 3), 2.0);
    EXPECT_DOUBLE_EQ(m_pPlugin->plainParamToNormalized(kProgramChangeParamId, 3.0), 1.0);
    EXPECT_DOUBLE_EQ(m_pPlugin->normalizedParamToPlain(kPresetParamBase, 0.3), 0.3);
    // The controller's view of a value follows the host; ids that are nobody's are refused.
    EXPECT_EQ(m_pPlugin->setParamNormalized(kPresetParamBase + kPresetDepth, 0.9), qvst::kResultOk);
    EXPECT_DOUBLE_EQ(m_pPlugin->getParamNormalized(kPresetParamBase + kPresetDepth), 0.9);
    EXPECT_EQ(m_pPlugin->setParamNormalized(kPresetParamBase + 9, 0.9), qvst::kInvalidArgument);

    ASSERT_EQ(m_pPlugin->getUnitCount(), 1);
    qvst::UnitInfo unit{};
    ASSERT_EQ(m_pPlugin->getUnitInfo(0, unit), qvst::kResultOk);
    EXPECT_EQ(unit.id, qvst::kRootUnitId);
    EXPECT_EQ(unit.parentUnitId, qvst::kNoParentUnitId);
    EXPECT_EQ(unit.programListId, kProgramListId);
    EXPECT_EQ(m_pPlugin->getUnitInfo(1, unit), qvst::kInvalidArgument);
}

// The buses the root module gives, the arrangements they take and the sample sizes.
TEST_F(Vst3PresetParametersTest, BusesArrangementsAndSampleSizes)
{
    Load();
    qvst::BusInfo bus{};
    ASSERT_EQ(m_pPlugin->getBusCount(qvst::kEvent, qvst::kInput), 1);
    ASSERT_EQ(m_pPlugin->getBusInfo(qvst::kEvent, qvst::kInput, 0, bus), qvst::kResultOk);
    EXPECT_EQ(bus.channelCount, 16);
    EXPECT_EQ(m_pPlugin->getBusCount(qvst::kEvent, qvst::kOutput), 0);
    EXPECT_EQ(m_pPlugin->getBusCount(qvst::kAudio, qvst::kInput), 0);
    ASSERT_EQ(m_pPlugin->getBusCount(qvst::kAudio, qvst::kOutput), 1);
    ASSERT_EQ(m_pPlugin->getBusInfo(qvst::kAudio, qvst::kOutput, 0, bus), qvst::kResultOk);
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(bus.busType, qvst::kMain);
    EXPECT_EQ(m_pPlugin->getBusInfo(qvst::kAudio, qvst::kOutput, 1, bus), qvst::kInvalidArgument);

    qvst::SpeakerArrangement stereo = qvst::kStereo, mono = qvst::kMono;
    EXPECT_EQ(m_pPlugin->setBusArrangements(nullptr, 0, &stereo, 1), qvst::kResultTrue);
    EXPECT_EQ(m_pPlugin->setBusArrangements(nullptr, 0, &mono, 1), qvst::kResultFalse);
    EXPECT_EQ(m_pPlugin->setBusArrangements(&stereo, 1, &stereo, 1), qvst::kResultFalse);
    EXPECT_EQ(m_pPlugin->setBusArrangements(nullptr, 0, nullptr, 1), qvst::kResultFalse);
    qvst::SpeakerArrangement arrangement = 0;
    ASSERT_EQ(m_pPlugin->getBusArrangement(qvst::kOutput, 0, arrangement), qvst::kResultOk);
    EXPECT_EQ(arrangement, qvst::kStereo);
    EXPECT_EQ(m_pPlugin->canProcessSampleSize(qvst::kSample32), qvst::kResultTrue);
    EXPECT_EQ(m_pPlugin->canProcessSampleSize(qvst::kSample64), qvst::kResultFalse);
    EXPECT_EQ(m_pPlugin->getLatencySamples(), 0u);
}

} // namespace
