// The sound system modules as the toolbox gives them: each read from its file in the system module
// folder beside the programs, placed in a plug-in's schematic and rendered through the engine at
// the host's sample rate; and the controls as the demos make them, for a range of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/support/toolbox/Module.h"
#include "asm/AssemblerSeams.h"
#include "plugin/BundleReader.h"
#include "plugin/ModuleKit.h"
#include "plugin/SystemModules.h"
#include "tests/plugin/ToneMagnitude.h"
#include "tests/plugin/Vst3TestSchematic.h"

namespace {

constexpr WORD kMidiToVoicesTypeId = 365, kVoicesTypeId = 610, kPolyToMonoTypeId = 8;
constexpr int kVoicesGate = 3;
constexpr int kBlock = 512;

std::string SystemModulePath(const char* pszName)
{
    return (std::filesystem::path(GetOwnBinaryPath().GetString()).parent_path() / "Modules" / "System" /
            (std::string(pszName) + ".hom"))
        .string();
}

class SystemModuleSoundTest : public ::testing::Test {
protected:
    void SetUp() override { InstallAssemblerSeams(); }
    CInstCustom* Root() const { return m_schematic.Module(); }
    // The module read from its file and placed in the root, as a drop from the toolbox places it.
    CInstCustom* Place(const char* pszName)
    {
        m_files.push_back(std::make_unique<CModule>());
        CModule& file = *m_files.back();
        EXPECT_TRUE(file.Load(SystemModulePath(pszName).c_str(), false)) << pszName;
        return file.CreateInstance(Root(), 80, 80, 8);
    }
    // Output n of pFrom to both channels of the plug-in.
    bool ToBothOutputs(CInst* pFrom, int output)
    {
        return AddModuleOutput(Root(), "", pFrom, output, {{200, 0}}) && AddModuleOutput(Root(), "", pFrom, output, {{200, 4}});
    }
    // The left channel of the given seconds at the rate: a note 69 at the start, let go at noteOff
    // seconds (never when negative).
    std::vector<float> Render(double rate, double seconds, double noteOff = -1)
    {
        std::unique_ptr<CVst3Plugin> pPlugin = vst3_test::LoadPlugin(Root());
        EXPECT_NE(pPlugin, nullptr);
        if (!pPlugin)
            return {};
        EXPECT_TRUE(vst3_test::SetUpProcessing(*pPlugin, rate));
        const long total = std::lround(rate * seconds), off = noteOff < 0 ? -1 : std::lround(rate * noteOff);
        std::vector<float> left(kBlock), right(kBlock), all;
        for (long frame = 0; frame < total; frame += kBlock) {
            float* channels[2] = {left.data(), right.data()};
            qvst::AudioBusBuffers out = vst3_test::MakeBus(2, channels);
            qvst::CHostEventList events;
            if (frame == 0)
                events.AddNote(true, 0, 0, 69, 1.0f);
            if (off >= frame && off < frame + kBlock)
                events.AddNote(false, static_cast<qvst::int32>(off - frame), 0, 69, 0.0f);
            qvst::ProcessData data = vst3_test::MakeProcessData(kBlock, &out, nullptr, &events);
            EXPECT_EQ(pPlugin->process(data), qvst::kResultOk);
            all.insert(all.end(), left.begin(), left.end());
        }
        all.resize(static_cast<size_t>(total));
        pPlugin->terminate();
        return all;
    }

    vst3_test::CRunModeScope m_mode;
    vst3_test::CRampSchematic m_schematic;
    std::vector<std::unique_ptr<CModule>> m_files;
};

const double kRates[] = {44100.0, 48000.0};

} // namespace

TEST_F(SystemModuleSoundTest, StereoOutputPassesBothChannelsOn)
{
    CInstCustom* pOutput = Place("Stereo Output");
    ASSERT_NE(pOutput, nullptr);
    ASSERT_EQ(pOutput->GetInputCount(), 2);
    ASSERT_EQ(pOutput->GetOutputCount(), 2);
    CInstStreamCode* pCode = AddCode(Root(), "streamout a; streamout b; a = 0.25; b = -0.5;", {{0, 0}});
    ASSERT_TRUE(Link(Root(), pCode, 1, pOutput, 0) && Link(Root(), pCode, 2, pOutput, 1));
    ASSERT_TRUE(AddModuleOutput(Root(), "", pOutput, 0, {{200, 0}}) && AddModuleOutput(Root(), "", pOutput, 1, {{200, 4}}));
    std::unique_ptr<CVst3Plugin> pPlugin = vst3_test::LoadPlugin(Root());
    ASSERT_NE(pPlugin, nullptr);
    std::vector<float> left, right;
    ASSERT_TRUE(vst3_test::ProcessBlock(*pPlugin, nullptr, left, right));
    EXPECT_EQ(left.back(), 0.25f);
    EXPECT_EQ(right.back(), -0.5f);
}

// At full depth a steady input swings between silence and itself five times a second, whatever
// the rate.
TEST_F(SystemModuleSoundTest, TremoloSwingsFiveTimesASecondAtEveryRate)
{
    CInstCustom* pTremolo = Place("Tremolo");
    ASSERT_NE(pTremolo, nullptr);
    ASSERT_EQ(pTremolo->GetInputCount(), 3);
    CInstStreamCode* pOne = AddCode(Root(), "streamout one; one = 1;", {{0, 0}});
    ASSERT_TRUE(Link(Root(), pOne, 1, pTremolo, 0));
    CInst* pFull = AddFloatBox(Root(), 1, {{0, 10}});
    ASSERT_TRUE(Link(Root(), pFull, 0, pTremolo, 1) && Link(Root(), pFull, 0, pTremolo, 2));
    ASSERT_TRUE(ToBothOutputs(pTremolo, 0));
    for (double rate : kRates) {
        SCOPED_TRACE(rate);
        const std::vector<float> y = Render(rate, 1.1);
        ASSERT_FALSE(y.empty());
        std::vector<size_t> rises;
        float low = 1, high = 0;
        for (size_t k = 1; k < y.size(); ++k) {
            if (y[k - 1] < 0.5f && y[k] >= 0.5f)
                rises.push_back(k);
            low = std::min(low, y[k]);
            high = std::max(high, y[k]);
        }
        // From the middle at the start, up through it again every 0.2 s (the phase adds up in
        // single precision, so a little late or early by the end).
        ASSERT_EQ(rises.size(), 5u);
        for (size_t i = 0; i < rises.size(); ++i) {
            const double expected = rate * 0.2 * static_cast<double>(i + 1);
            EXPECT_NEAR(static_cast<double>(rises[i]), expected, expected * 0.001) << i;
        }
        EXPECT_LT(low, 0.01f);
        EXPECT_GT(high, 0.99f);
    }
}

// Note 69 sounds at 440 Hz at every rate, not at the pitch another rate would give it.
TEST_F(SystemModuleSoundTest, PolySynthVoicePlaysTheNotesPitchAtEveryRate)
{
    CInstCustom* pVoice = Place("Poly Synth Voice");
    ASSERT_NE(pVoice, nullptr);
    ASSERT_EQ(pVoice->GetInputCount(), 5);
    ASSERT_TRUE(Link(Root(), AddInst(Root(), kAllInTypeId, {{0, 0}}), 0, pVoice, 0));
    ASSERT_TRUE(Link(Root(), AddFloatBox(Root(), 0.6f, {{0, 10}}), 0, pVoice, 1)) << "cutoff";
    ASSERT_TRUE(ToBothOutputs(pVoice, 0));
    for (double rate : kRates) {
        SCOPED_TRACE(rate);
        const std::vector<float> y = Render(rate, 0.5);
        ASSERT_EQ(y.size(), static_cast<size_t>(rate / 2));
        const size_t from = static_cast<size_t>(rate * 0.1), n = static_cast<size_t>(rate * 0.3);
        const double at = ToneMagnitude(y, rate, 440.0, from, n);
        EXPECT_GT(at, 0.02);
        for (double other : {440.0 * 44100.0 / 48000.0, 440.0 * 48000.0 / 44100.0})
            EXPECT_GT(at, 10 * ToneMagnitude(y, rate, other, from, n)) << other;
    }
}

// Attack 0.01 s, decay 0.2 s, sustain 0.6 and release 0.3 s: the envelope of a held note rises
// in a line to full, falls towards the sustain level, and after the note fades with the release,
// the voice sounding on while it does.
TEST_F(SystemModuleSoundTest, AdsrEnvelopeRisesDecaysToSustainAndReleases)
{
    CInstCustom* pAdsr = Place("ADSR Envelope");
    ASSERT_NE(pAdsr, nullptr);
    ASSERT_EQ(pAdsr->GetInputCount(), 5);
    CInst* pMidi = AddInst(Root(), kAllInTypeId, {{0, 0}});
    CInst* pToVoices = AddInst(Root(), kMidiToVoicesTypeId, {{10, 0}});
    CInst* pVoices = AddInst(Root(), kVoicesTypeId, {{20, 0}});
    CInst* pSum = AddInst(Root(), kPolyToMonoTypeId, {{40, 0}});
    ASSERT_TRUE(Link(Root(), pMidi, 0, pToVoices, 0) && Link(Root(), pToVoices, 0, pVoices, 0) &&
                Link(Root(), pVoices, kVoicesGate, pAdsr, 0) && Link(Root(), pAdsr, 0, pSum, 0));
    const float times[] = {0.01f, 0.2f, 0.6f, 0.3f};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Link(Root(), AddFloatBox(Root(), times[i], {{0, 10 + 4.0f * static_cast<float>(i)}}), 0, pAdsr, 1 + i));
    ASSERT_TRUE(ToBothOutputs(pSum, 0));
    const double rate = 48000;
    const std::vector<float> y = Render(rate, 1.5, 0.5);
    ASSERT_FALSE(y.empty());
    auto at = [&](double seconds) { return y[static_cast<size_t>(seconds * rate)]; };
    // Decay and release fall by e in their times.
    const double held = 0.6 + 0.4 * std::exp(-(0.49 - 0.01) / 0.2);
    EXPECT_NEAR(at(0.005), 0.5, 0.05) << "rising";
    EXPECT_GT(at(0.0105), 0.95f) << "full after the attack";
    EXPECT_NEAR(at(0.49), held, 0.01) << "towards the sustain level";
    EXPECT_NEAR(at(0.8), held * std::exp(-1.0), 0.01) << "a release time after the note";
    EXPECT_NEAR(at(1.49), held * std::exp(-0.99 / 0.3), 0.005) << "still fading";
}

// A knob or slider made for a range gives its start value scaled to the range; the switch its
// state.
TEST_F(SystemModuleSoundTest, ControlsGiveTheirValueInTheirRange)
{
    struct SCase {
        const char* pszWhat;
        CInstCustom* (*pfnAdd)(CInstCustom*, const SControlDefaults&, SAt, std::string&);
        SControlDefaults defaults;
        float expected;
    };
    const SCase cases[] = {
        {"knob", &AddKnobModule, {"Cutoff", 100, 300, 0.25f}, 150},
        {"knob downwards", &AddKnobModule, {"Pan", 1, -1, 0.75f}, -0.5f},
        {"switch", &AddSwitchModule, {"On", 0, 1, 1}, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        std::string failure;
        CInstCustom* pControl = c.pfnAdd(Root(), c.defaults, {{0, 0}}, failure);
        ASSERT_NE(pControl, nullptr) << failure;
        ASSERT_EQ(pControl->GetOutputCount(), 1);
        EXPECT_FLOAT_EQ(pControl->GetOutput(0)->GetFloat(pControl->NewTriggerId()), c.expected);
    }
}
