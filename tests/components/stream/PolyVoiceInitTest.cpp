// The stage-0 code of a poly section, compiled from DSP text, runs once for every voice before the
// voice's first sample and sees its note; a voice that joins a process whose other lanes already
// play starts alone, and the others play on; a re-link that gives the live voices their starting
// data again runs it again.
#include <gtest/gtest.h>

#include "PolyToMonoFixture.h"
#include "components/stream/StreamCode.h"

using namespace polytomono_test;

namespace {

using Lanes = std::array<float, 4>;

class PolyVoiceInit : public PolyToMonoFixture {
protected:
    // A DSP code component of the text on the voices' note output, summed lane by lane.
    CInstStreamPolyToMonoBase* BuildVoices(const char* pszText)
    {
        CInstStreamCode* pCode = AddCode(kDspCodeTypeId, pszText);
        if (pCode->GetCodeModule()->m_failed || pCode->GetInputCount() != 1 || pCode->GetOutputCount() != 2) {
            ADD_FAILURE() << "the code does not build: " << pszText;
            return nullptr;
        }
        Connect(m_pVoices->GetOutput(0), pCode->GetInput(0));
        CInstStreamPolyToMonoBase* pEnd = AddEnd(1173, pCode->GetOutput(1));
        if (pEnd)
            BuildSound({pEnd->GetOutput(0)});
        return pEnd;
    }
    void Note(int note) { m_pVoices->L2R_VoiceNew(m_synth.NewPassId(), ++m_voiceId, note, 127, 0.0f, nullptr, 0); }

    int m_voiceId = 0;
};

struct SFirstSampleCase {
    const char* name;
    const char* text;
    float first;   // lane 0 in the voice's first sample (note 60)
};

const SFirstSampleCase kFirstSampleCases[] = {
    {"StageZeroConstant", "polyin note; polyout out; float y; stage(0) { y = 5; } out = y;", 5},
    {"StageZeroReadsTheNote", "polyin note; polyout out; float y; stage(0) { y = note; } out = y;", 60},
    {"StageZeroDouble", "polyin note; polyout out; double d; stage(0) { d = note; } out = d;", 60},
    {"HopFiresInTheFirstSample", "polyin note; polyout out; float y; hop(4096) { y = note; } out = y;", 60},
    {"StartingValueWithoutStageZero", "polyin note; polyout out; float y = 5; out = y;", 5},
};

class PolyVoiceFirstSample : public PolyVoiceInit, public ::testing::WithParamInterface<SFirstSampleCase> {};

TEST_P(PolyVoiceFirstSample, VoiceStartsWithItsInitCode)
{
    const SFirstSampleCase& c = GetParam();
    CInstStreamPolyToMonoBase* pEnd = BuildVoices(c.text);
    ASSERT_NE(nullptr, pEnd);
    // Samples before the note put the output's counter off any power of two.
    RenderEnd(pEnd, 7);
    Note(60);
    for (const Lanes& frame : RenderEnd(pEnd, 3))
        EXPECT_EQ((Lanes{c.first, 0, 0, 0}), frame);
}

INSTANTIATE_TEST_SUITE_P(Texts, PolyVoiceFirstSample, ::testing::ValuesIn(kFirstSampleCases),
                         [](const ::testing::TestParamInfo<SFirstSampleCase>& info) { return info.param.name; });

// Four voices into the lanes of one process, one after another: each counts from its own note's
// stage-0 value, the voices already playing count on. Floats and doubles have lanes of their
// own widths.
class PolyVoiceJoiningLane : public PolyVoiceInit, public ::testing::WithParamInterface<const char*> {};

TEST_P(PolyVoiceJoiningLane, StartsAloneAndTheOthersPlayOn)
{
    CInstStreamPolyToMonoBase* pEnd = BuildVoices(GetParam());
    ASSERT_NE(nullptr, pEnd);
    Lanes expected{};
    for (int v = 0; v < 4; ++v) {
        Note(v + 1);
        ASSERT_EQ(1, m_pVoices->GetVoicePool().GetProcessCount());
        expected[v] = 100.0f * static_cast<float>(v + 1);
        for (int k = 0; k < 3; ++k) {
            for (int lane = 0; lane <= v; ++lane)
                expected[lane] += 1;
            ASSERT_EQ(expected, RenderEnd(pEnd, 1).back()) << "voice " << v << " frame " << k;
        }
    }
    // A fifth voice takes a process of its own; the first four play on.
    Note(9);
    ASSERT_EQ(2, m_pVoices->GetVoicePool().GetProcessCount());
    EXPECT_EQ((Lanes{113 + 901, 210, 307, 404}), RenderEnd(pEnd, 1).back());
}

INSTANTIATE_TEST_SUITE_P(
    Widths, PolyVoiceJoiningLane,
    ::testing::Values("polyin note; polyout out; float c; stage(0) { c = note * 100; } c = c + 1; out = c;",
                      "polyin note; polyout out; double c; stage(0) { c = note * 100; } c = c + 1; out = c;"),
    [](const ::testing::TestParamInfo<const char*>& info) { return info.index == 0 ? "Float" : "Double"; });

// A re-link writes the live voices' starting data again, and their stage-0 code runs again.
TEST_F(PolyVoiceInit, AReLinkRunsTheInitCodeOfTheLiveVoices)
{
    CInstStreamPolyToMonoBase* pEnd =
        BuildVoices("polyin note; polyout out; float y, n; stage(0) { y = note; } n = n + 1; out = y + n;");
    ASSERT_NE(nullptr, pEnd);
    Note(60);
    RenderEnd(pEnd, 2);
    Note(62);
    EXPECT_EQ((Lanes{63, 63, 0, 0}), RenderEnd(pEnd, 1).back());
    m_pVoices->ReLinkVoices(m_synth.NewPassId());
    m_pOutput->Rebuild(m_synth.NewPassId());
    EXPECT_EQ((Lanes{61, 63, 0, 0}), RenderEnd(pEnd, 1).back());
}

} // namespace
