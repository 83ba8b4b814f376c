// A host's program change in process starts the sound again from the program's values on the code
// in place. What the plug-in renders from then on is what a full recompile at the same point
// renders, sample for sample: with notes ringing and starting after the change, with the voices
// let go or kept, and with the presets' values flowing into code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "asm/AssemblerSeams.h"
#include "engine/AudioOutput.h"
#include "engine/Synth.h"
#include "plugin/DemoSchematics.h"
#include "tests/plugin/Vst3TestSchematic.h"

namespace {

using vst3_test::CRampSchematic;

constexpr int kBlock = 32;
constexpr int kBlocks = 24;
// Notes start in these blocks; a program change comes in every fourth block from the fourth on.
constexpr int kNoteBlocks[] = {0, 9};

struct SRun {
    std::vector<float> left, right;
    // Program changes after which the main code was another buffer.
    int nNewCode = 0;
};

// The blocks through process. With bFullCompile each change is told first that the code is stale,
// as a change of layout meanwhile would, so that it compiles everything again.
SRun Render(CVst3Plugin& plugin, const std::vector<double>& programs, bool bFullCompile)
{
    SRun run;
    std::vector<float> left(kBlock), right(kBlock);
    float* channels[2] = {left.data(), right.data()};
    qvst::AudioBusBuffers out = vst3_test::MakeBus(2, channels);
    CSynth* pSynth = plugin.GetSynth();
    for (int b = 0; b < kBlocks; ++b) {
        qvst::CHostEventList notes;
        for (int noteBlock : kNoteBlocks)
            if (b == noteBlock)
                for (int i = 0; i < 3; ++i)
                    notes.AddNote(true, i * 5, 0, static_cast<qvst::int16>(57 + 4 * i), 0.8f);
        vst3_test::CQueueList changes;
        const size_t change = static_cast<size_t>(b / 4 - 1);
        const bool bChange = b % 4 == 0 && b >= 4 && change < programs.size();
        if (bChange)
            changes.Add(kProgramChangeParamId, {programs[change]});
        if (bChange && bFullCompile)
            pSynth->MarkSoundCodeStale();
        const CCodeBuffer* pBefore = pSynth->GetActiveAudioOutput()->GetSampleCode();
        qvst::ProcessData data = vst3_test::MakeProcessData(kBlock, &out, bChange ? &changes : nullptr, &notes);
        EXPECT_EQ(plugin.process(data), qvst::kResultOk);
        if (bChange && pSynth->GetActiveAudioOutput()->GetSampleCode() != pBefore)
            ++run.nNewCode;
        run.left.insert(run.left.end(), left.begin(), left.end());
        run.right.insert(run.right.end(), right.begin(), right.end());
    }
    return run;
}

bool BuildSynth(CRampSchematic& s) { return BuildSynthDemo(s.Module()).empty(); }
bool BuildTone(CRampSchematic& s) { return BuildToneDemo(s.Module()).empty(); }
bool BuildPresets(CRampSchematic& s) { return s.AddPresets(); }
bool BuildRoutingPresets(CRampSchematic& s)
{
    vst3_test::SPresetSetup setup;
    setup.bBypassRoutesGain = true;
    return s.AddPresets(setup);
}

TEST(Vst3ProgramChangeSoundTest, AProgramChangeRendersAsAFullRecompileDoes)
{
    vst3_test::CRunModeScope mode;
    // The poly-to-mono sum takes its code from the assembler's cache, as the plug-in's start-up sets up.
    InstallAssemblerSeams();
    const struct {
        const char* what;
        bool (*build)(CRampSchematic&);
        int flags;   // the manager's change flags; -1 leaves them unlinked
        std::vector<double> programs;
        // Changes that route a stream anew compile in full on both ways.
        int nRoutingChanges;
    } cases[] = {
        {"synth, voices let go", BuildSynth, 0, {0.0, 0.0, 0.0}, 0},
        {"synth, voices kept", BuildSynth, 2, {0.0, 0.0, 0.0}, 0},
        {"synth, audio and voices kept", BuildSynth, 3, {0.0, 0.0}, 0},
        {"tone demo", BuildTone, -1, {0.0, 0.0}, 0},
        {"presets into code", BuildPresets, -1, {1.0 / 3, 1.0, 0.0, 2.0 / 3}, 0},
        // Programs 1, 3, 0, 2: the bypass goes on, stays, goes off, stays.
        {"a preset routing a stream", BuildRoutingPresets, -1, {1.0 / 3, 1.0, 0.0, 2.0 / 3}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRampSchematic schematic;
        ASSERT_TRUE(c.build(schematic)) << schematic.m_failure;
        if (c.flags >= 0) {
            ASSERT_TRUE(schematic.SetChangeFlags(c.flags));
        }
        std::unique_ptr<CVst3Plugin> pReinitialised = vst3_test::LoadPlugin(schematic.Module());
        std::unique_ptr<CVst3Plugin> pRecompiled = vst3_test::LoadPlugin(schematic.Module());
        ASSERT_TRUE(pReinitialised && pRecompiled);
        const SRun reinitialised = Render(*pReinitialised, c.programs, false);
        const SRun recompiled = Render(*pRecompiled, c.programs, true);
        EXPECT_EQ(reinitialised.nNewCode, c.nRoutingChanges);
        EXPECT_EQ(recompiled.nNewCode, static_cast<int>(c.programs.size()));
        EXPECT_EQ(reinitialised.left, recompiled.left);
        EXPECT_EQ(reinitialised.right, recompiled.right);
        float peak = 0.0f;
        for (float v : reinitialised.left)
            peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.01f);
    }
}

} // namespace
