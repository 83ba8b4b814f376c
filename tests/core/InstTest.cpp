#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/FloatToInt.h"
#include "core/Inst.h"
#include "core/InstCustomFwd.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "engine/MidiMessage.h"
#include "engine/Synth.h"
#include "engine/TimedEvents.h"
#include "platform/win32/MessageSink.h"
#include "plugin/RunMode.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr WORD kGoalProgressId = 1072;  // Trigger in; Int, Int, String out
constexpr WORD kNoDescriptorId = 486;
// A free slot of the descriptor table (no type uses 1094 to 1104) for a stream test type.
constexpr WORD kStreamTestId = 1100;

// Inputs Mono, Float, StreamBoolean, Mono; outputs Stream, StreamDouble.
CInstSymbol* StreamTestSymbol()
{
    static CInstSymbol* s_pSymbol = [] {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kStreamTestId);
        p->SetFaceRect(RectF(-1, 0, 5, 8));
        p->AddInput(1, kConnectorMono, "", "");
        p->AddInput(3, kConnectorFloat, "", "");
        p->AddInput(5, kConnectorStreamBoolean, "", "");
        p->AddInput(7, kConnectorMono, "", "");
        p->AddOutput(1, kConnectorStream, "", "");
        p->AddOutput(3, kConnectorStreamDouble, "", "");
        return p;
    }();
    return s_pSymbol;
}

std::array<float, 2> At(float x, float y) { return {x, y}; }

// Records what the base operations call on the component itself.
class CProbeInst : public CInst {
public:
    CProbeInst(WORD typeId, CInstCustom* pParent = nullptr, CSynth* pSynth = nullptr, float x = 10, float y = 10)
        : CInst(typeId, pParent, At(x, y).data(), pSynth)
    {
    }
    void Detach(CInst* pArg) override { m_detached.push_back(pArg); }
    void Attach(CInst* pArg) override { m_attached.push_back(pArg); }
    void Init() override
    {
        ++m_inits;
        CInst::Init();
    }
    void DrawCustom(Gdiplus::Graphics*, const PointF& position, float scale, const RectF*, int) override
    {
        m_drawnAt.push_back(position);
        m_drawnScale = scale;
    }
    bool UsesTimedMidi(const CMidiMessage&, int) override { return m_timedMidi; }
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override
    {
        m_midi.push_back({id, message.GetStatus(), index});
    }

    struct Midi {
        DWORD id;
        BYTE status;
        int index;
    };
    std::vector<CInst*> m_detached, m_attached;
    std::vector<PointF> m_drawnAt;
    float m_drawnScale = 0;
    std::vector<Midi> m_midi;
    int m_inits = 0;
    bool m_timedMidi = false;
};

// The run mode is process-wide: every test leaves it as it found it.
class InstTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedMode = GetRunMode();
        StreamTestSymbol();
        SetMessageSinkHeadless(true);
        ClearMessageBoxes();
    }
    void TearDown() override { SetRunMode(m_savedMode); }

private:
    int m_savedMode = kRunModeUnset;
};

TEST(FloatToIntTest, MatchesTheProcessorsConversions)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        double value;
        int32_t rounded, truncated;
    };
    const Case cases[] = {
        {2.99999f, 3, 2},
        {-2.99999f, -3, -2},
        {2.5, 2, 2},
        {3.5, 4, 3},
        {-2.5, -2, -2},
        {-0.5, 0, 0},
        {0.49999997f, 0, 0},
        {2147483520.0f, 2147483520, 2147483520},
        {2147483647.4, 2147483647, 2147483647},
        {2147483647.5, INT32_MIN, 2147483647},
        {-2147483648.0f, INT32_MIN, INT32_MIN},
        {-2147483648.5, INT32_MIN, INT32_MIN},
        {-2147483648.9, INT32_MIN, INT32_MIN},
        {2147483648.0f, INT32_MIN, INT32_MIN},
        {-2147483904.0f, INT32_MIN, INT32_MIN},
        {3e9, INT32_MIN, INT32_MIN},
        {nan, INT32_MIN, INT32_MIN},
        {inf, INT32_MIN, INT32_MIN},
        {-inf, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FloatToIntRound(c.value), c.rounded);
        EXPECT_EQ(FloatToIntTrunc(c.value), c.truncated);
        const float single = static_cast<float>(c.value);
        if (static_cast<double>(single) == c.value || std::isnan(c.value)) {
            EXPECT_EQ(FloatToIntRound(single), c.rounded);
            EXPECT_EQ(FloatToIntTrunc(single), c.truncated);
        }
    }
    EXPECT_EQ(static_cast<uint32_t>(FloatToIntRound(nan)), 0x80000000u);
}

TEST_F(InstTest, ConnectorsComeFromTheDescriptorOutputsAndInputsInEntryOrder)
{
    CProbeInst inst(kGoalProgressId);
    const CInstSymbol* pSymbol = GetInstSymbol(kGoalProgressId);
    ASSERT_EQ(inst.GetSymbol(), pSymbol);
    ASSERT_EQ(inst.GetOutputCount(), 3);
    ASSERT_EQ(inst.GetInputCount(), 1);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(inst.GetOutput(n)->GetIndex(), n);
        EXPECT_EQ(inst.GetOutput(n)->GetOwner(), &inst);
        EXPECT_EQ(inst.GetOutput(n)->GetType(), pSymbol->GetOutput(n)->GetConnectorType());
    }
    EXPECT_EQ(inst.GetOutput(2)->GetType(), kConnectorString);
    EXPECT_EQ(inst.GetInput(0)->GetType(), kConnectorTrigger);
    EXPECT_EQ(inst.GetInput(0)->GetIndex(), 0);
    EXPECT_EQ(inst.GetInput(-1), nullptr);
    EXPECT_EQ(inst.GetInput(1), nullptr);
    EXPECT_EQ(inst.GetOutput(3), nullptr);

    CProbeInst bare(kNoDescriptorId);
    EXPECT_EQ(bare.GetSymbol(), nullptr);
    EXPECT_EQ(bare.GetInputCount() + bare.GetOutputCount(), 0);
    EXPECT_EQ(bare.GetTypeId(), kNoDescriptorId);
}

TEST_F(InstTest, PositionIsTruncatedTowardZeroInto16Bits)
{
    struct Case {
        float x, y;
        int gridX, gridY;
    };
    const Case cases[] = {
        {2.9f, -0.5f, 2, 0},
        {0.0f, 1020.99f, 0, 1020},
        {65535.9f, 7.0f, 65535, 7},
        {65536.0f, -1.0f, 0, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        CProbeInst inst(kGoalProgressId, nullptr, nullptr, c.x, c.y);
        EXPECT_EQ(inst.GetX(), c.gridX);
        EXPECT_EQ(inst.GetY(), c.gridY);
    }
    CInst atOrigin(kGoalProgressId, nullptr, nullptr);
    EXPECT_EQ(atOrigin.GetX(), 0);
    EXPECT_EQ(atOrigin.GetY(), 0);
}

TEST_F(InstTest, SoundInputsRegisterOnceAndOnlyWhileLoading)
{
    CSynth synth;
    const size_t before = synth.GetSoundList().size();
    {
        CProbeInst idle(kStreamTestId, nullptr, &synth);
        EXPECT_EQ(synth.GetSoundList().size(), before);
    }
    synth.m_loading = 1;
    CProbeInst twoMonoInputs(kStreamTestId, nullptr, &synth);
    CProbeInst noSoundInputs(kGoalProgressId, nullptr, &synth);
    synth.m_loading = 0;
    const std::vector<CInst*>& list = synth.GetSoundList();
    ASSERT_EQ(list.size(), before + 1);
    EXPECT_EQ(list.back(), &twoMonoInputs);
    synth.ClearSoundList();
}

TEST_F(InstTest, EngineAndParentComeFromWhereTheyAreGiven)
{
    CSynth synth, other;
    CInstCustom module(1, nullptr, At(0, 0).data(), &synth);
    CProbeInst fromParent(kGoalProgressId, &module);
    CProbeInst overridden(kGoalProgressId, &module, &other);
    EXPECT_EQ(fromParent.GetSynth(), &synth);
    EXPECT_EQ(fromParent.GetParent(), &module);
    EXPECT_EQ(overridden.GetSynth(), &other);
    EXPECT_EQ(CProbeInst(kGoalProgressId).GetSynth(), nullptr);
}

TEST_F(InstTest, NewTriggerIdWithAndWithoutEngine)
{
    CSynth synth;
    synth.m_triggerId = 5;
    CProbeInst engined(kGoalProgressId, nullptr, &synth);
    EXPECT_EQ(engined.NewTriggerId(), 6u);
    EXPECT_EQ(engined.NewTriggerId(), 7u);
    EXPECT_EQ(synth.m_triggerId, 7u);

    CProbeInst a(kGoalProgressId), b(kNoDescriptorId);
    const DWORD first = a.NewTriggerId();
    EXPECT_EQ(b.NewTriggerId(), first + 1);
    EXPECT_EQ(a.NewTriggerId(), first + 2);
    EXPECT_EQ(synth.m_triggerId, 7u);
}

TEST_F(InstTest, MoveByRoundsHalvesAwayFromZeroAndClamps)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float fromX, fromY;
        PointF delta;
        int x, y;
        bool changed;
    };
    const Case cases[] = {
        {10, 10, {0.5f, -0.5f}, 11, 9, true},
        {10, 10, {0.4f, 0.4f}, 10, 10, false},
        {10, 10, {-0.4f, 1.5f}, 10, 12, true},
        {10, 10, {-2.5f, 2.5f}, 7, 13, true},
        {0, 5, {-3.0f, 0.0f}, 0, 5, false},
        {65530, 65535, {10.0f, 1.0f}, 65535, 65535, true},
        {3, 3, {-1e10f, 70000.0f}, 0, 65535, true},
        // A delta beyond the int range converts to 0x80000000, as the processor does.
        {3, 3, {nan, 1e10f}, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.delta.X << ", " << c.delta.Y);
        CProbeInst inst(kGoalProgressId, nullptr, nullptr, c.fromX, c.fromY);
        EXPECT_EQ(inst.MoveBy(c.delta), c.changed);
        EXPECT_EQ(inst.GetX(), c.x);
        EXPECT_EQ(inst.GetY(), c.y);
    }
}

TEST_F(InstTest, BodyAndLabelGeometry)
{
    CProbeInst inst(kStreamTestId, nullptr, nullptr, 20, 30);
    const RectF body = inst.GetBodyRect(8);
    EXPECT_TRUE(body.Equals(RectF((-1 + 20) * 8, 30 * 8, 5 * 8, 8 * 8)));
    EXPECT_TRUE(inst.GetLabelRect(PointF(20, 30)).Equals(RectF(20, 28.5f, 5, 2)));

    CProbeInst bare(kNoDescriptorId, nullptr, nullptr, 20, 30);
    EXPECT_TRUE(bare.GetBodyRect(8).Equals(RectF(-999, -999, -999, -999)));
    EXPECT_TRUE(bare.GetLabelRect(PointF(1, 2)).Equals(RectF(1, 0.5f, 6, 2)));
}

TEST_F(InstTest, DrawingHappensOnlyWithDescriptorScaleAndOverlap)
{
    CProbeInst inst(kStreamTestId, nullptr, nullptr, 20, 30);  // body at scale 1: (19, 30, 5, 8)
    struct Case {
        const char* name;
        RectF clip;
        bool drawn;
    };
    const Case cases[] = {
        {"inside", RectF(20, 31, 1, 1), true},
        {"touches the right edge", RectF(24, 30, 4, 4), false},
        {"touches the bottom edge", RectF(19, 38, 4, 4), false},
        {"overlaps a corner", RectF(23.5f, 37.5f, 4, 4), true},
        {"far away", RectF(100, 100, 4, 4), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inst.m_drawnAt.clear();
        inst.DrawInArea(nullptr, 1.0f, &c.clip, 0);
        ASSERT_EQ(inst.m_drawnAt.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            EXPECT_TRUE(inst.m_drawnAt[0].Equals(PointF(20, 30)));
        }
    }
    inst.m_drawnAt.clear();
    inst.DrawInArea(nullptr, 1.0f, nullptr, 0);
    inst.Draw(nullptr, PointF(1, 1), 0.0f, nullptr, 0);
    EXPECT_EQ(inst.m_drawnAt.size(), 1u);

    CProbeInst bare(kNoDescriptorId);
    bare.Draw(nullptr, PointF(1, 1), 8.0f, nullptr, 0);
    EXPECT_TRUE(bare.m_drawnAt.empty());
}

TEST_F(InstTest, DrawFittedScalesTheBodyIntoTheRectangle)
{
    const bool shadow = GetInstShadowSwitch();
    CProbeInst inst(kStreamTestId, nullptr, nullptr, 0, 0);  // body (-1, 0, 5, 8)
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        SetInstShadowSwitch(on);
        inst.m_drawnAt.clear();
        inst.DrawFitted(nullptr, RectF(0, 0, 110, 200), 3);
        ASSERT_EQ(inst.m_drawnAt.size(), 1u);
        const float scale = on ? 20.0f : 22.0f;  // min(200 / 8, 110 / (5 + 0.5 or 0))
        EXPECT_FLOAT_EQ(inst.m_drawnScale, scale);
        EXPECT_FLOAT_EQ(inst.m_drawnAt[0].X, 1.0f);
        EXPECT_FLOAT_EQ(inst.m_drawnAt[0].Y, 0.0f);
    }
    SetInstShadowSwitch(shadow);
}

TEST_F(InstTest, IsRemovedOnlyInTheEditorAndThroughParents)
{
    CSynth synth;
    CInstCustom module(1, nullptr, At(0, 0).data(), &synth);
    CProbeInst child(kGoalProgressId, &module);
    CProbeInst orphan(kGoalProgressId);
    module.MarkRemoved();

    struct Case {
        int mode;
        bool recursive;
        bool child, module;
    };
    const Case cases[] = {
        {kRunModeEditor, false, false, true},
        {kRunModeEditor, true, true, true},
        {kRunModeVst3, true, false, false},
        {kRunModeExe, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.recursive);
        SetRunMode(c.mode);
        EXPECT_EQ(child.IsRemoved(c.recursive), c.child);
        EXPECT_EQ(module.IsRemoved(c.recursive), c.module);
        EXPECT_FALSE(orphan.IsRemoved(c.recursive));
    }
}

TEST_F(InstTest, IsInsideModuleWalksEveryAncestor)
{
    CInstCustom outer(1, nullptr, At(0, 0).data());
    CInstCustom inner(1, &outer, At(0, 0).data());
    CInstCustom elsewhere(1, nullptr, At(0, 0).data());
    CProbeInst inst(kGoalProgressId, &inner);
    EXPECT_TRUE(inst.IsInsideModule(&inner));
    EXPECT_TRUE(inst.IsInsideModule(&outer));
    EXPECT_FALSE(inst.IsInsideModule(&elsewhere));
    EXPECT_FALSE(inst.IsInsideModule(nullptr));
    EXPECT_FALSE(outer.IsInsideModule(&outer));
}

TEST_F(InstTest, AttachListHoldsAComponentOnceInTheEditorOnly)
{
    CSynth synth;
    CInstCustom module(1, nullptr, At(0, 0).data(), &synth);
    for (int mode : {kRunModeEditor, kRunModeVst3}) {
        SCOPED_TRACE(mode);
        SetRunMode(mode);
        {
            CProbeInst inst(kGoalProgressId, &module);
            inst.AddToAttachList();
            inst.AddToAttachList();
            EXPECT_EQ(module.GetAttachList().size(), mode == kRunModeEditor ? 1u : 0u);
        }
        EXPECT_TRUE(module.GetAttachList().empty());
    }
    SetRunMode(kRunModeEditor);
    CProbeInst free(kGoalProgressId);
    free.AddToAttachList();
    CInstCustom noEngine(1, nullptr, At(0, 0).data());
    CProbeInst unengined(kGoalProgressId, &noEngine);
    unengined.AddToAttachList();
    EXPECT_TRUE(noEngine.GetAttachList().empty());
}

TEST_F(InstTest, RemovalAndReturnDetachAndAttachTheComponent)
{
    CSynth synth;
    CProbeInst inst(kGoalProgressId, nullptr, &synth);
    inst.MarkRemoved();
    EXPECT_TRUE(inst.IsMarkedRemoved());
    inst.DetachIfPresent(nullptr);
    inst.AttachIfPresent(nullptr);
    inst.Restore();
    EXPECT_FALSE(inst.IsMarkedRemoved());
    inst.DetachIfPresent(nullptr);
    inst.AttachIfPresent(nullptr);
    EXPECT_EQ(inst.m_detached, (std::vector<CInst*>{&inst, nullptr}));
    EXPECT_EQ(inst.m_attached, (std::vector<CInst*>{&inst, nullptr}));

    // While the engine closes, removal only marks.
    CProbeInst closing(kGoalProgressId, nullptr, &synth);
    synth.m_closing = 1;
    closing.MarkRemoved();
    synth.m_closing = 0;
    EXPECT_TRUE(closing.IsMarkedRemoved());
    EXPECT_TRUE(closing.m_detached.empty());
}

TEST_F(InstTest, ConnectorQueriesOutsideTheConnectorsAnswerFalse)
{
    CProbeInst inst(kStreamTestId);
    EXPECT_TRUE(inst.IsOutputStream(0));
    EXPECT_TRUE(inst.IsOutputStreamDouble(1));
    EXPECT_TRUE(inst.IsInputStreamBoolean(2));
    for (int index : {-1, 4}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(inst.IsInputStream(index));
        EXPECT_FALSE(inst.IsInputTemplate(index));
        EXPECT_FALSE(inst.IsInputStreamBoolean(index));
        EXPECT_FALSE(inst.IsInputLinked(index));
        EXPECT_FALSE(inst.IsOutputStream(index - 2));
    }
    inst.SetInputType(1, kConnectorTemplate);
    inst.SetInputType(9, kConnectorTemplate);
    EXPECT_TRUE(inst.IsInputTemplate(1));
    EXPECT_TRUE(inst.SupportsType(kConnectorMono));
    EXPECT_TRUE(inst.SupportsType(kConnectorPolyBoolean));  // through the StreamBoolean entry
    EXPECT_FALSE(inst.SupportsType(kConnectorBitmap));
}

TEST_F(InstTest, BaseComponentAnswersEmptyAndGetDataReports)
{
    CProbeInst bare(kNoDescriptorId);
    EXPECT_TRUE(bare.GetName().IsEmpty());
    EXPECT_FALSE(bare.IsSuperseded());
    EXPECT_FALSE(bare.IsModule());
    EXPECT_FALSE(bare.HasError());
    EXPECT_EQ(bare.GetInputListEditMode(), -1);
    EXPECT_EQ(bare.R2L_GetFloat(1, 0), 0.0f);
    EXPECT_TRUE(bare.R2L_GetString(1, 0).IsEmpty());
    EXPECT_TRUE(bare.R2L_GetPoint(1, 0).Equals(PointF(0, 0)));
    EXPECT_EQ(bare.R2L_GetFloatArray(1, 0), nullptr);
    EXPECT_FALSE(bare.HasInputMonoProcess(nullptr));
    EXPECT_FALSE(bare.IsInRootModule());

    ClearMessageBoxes();
    EXPECT_EQ(bare.GetData(), nullptr);
    const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error: GetData");
}

TEST_F(InstTest, TimedMidiArrivesLaterWithIndex99)
{
    CSynth synth;
    CMidiMessage note;
    note.FromShort(0x90, 60, 100);

    CProbeInst direct(kGoalProgressId, nullptr, &synth);
    direct.OnMidiIn(note, 2);
    ASSERT_EQ(direct.m_midi.size(), 1u);
    EXPECT_EQ(direct.m_midi[0].index, 2);
    EXPECT_EQ(direct.m_midi[0].status, 0x90);

    CProbeInst timed(kGoalProgressId, nullptr, &synth);
    timed.m_timedMidi = true;
    timed.OnMidiIn(note, 2);
    EXPECT_TRUE(timed.m_midi.empty());
    synth.CancelEvents(&timed, true, {});

    // The scheduler hands the queued event back with index 99.
    CTimedEventMIDI event(&timed);
    event.m_message = note;
    timed.T_Event(&event, kTimedMidiIndex);
    ASSERT_EQ(timed.m_midi.size(), 1u);
    EXPECT_EQ(timed.m_midi[0].index, kTimedMidiIndex);

    // Any other index goes through OnMidiIn again.
    direct.T_Event(&event, 3);
    ASSERT_EQ(direct.m_midi.size(), 2u);
    EXPECT_EQ(direct.m_midi[1].index, 3);
}

TEST_F(InstTest, StartDoesWhatInitDoes)
{
    CProbeInst inst(kStreamTestId);
    const int waveBefore = inst.GetLastWaveId();
    inst.Start();
    EXPECT_EQ(inst.m_inits, 1);
    // Init sent a re-link wave for each Mono input; the component saw the last one.
    EXPECT_NE(inst.GetLastWaveId(), waveBefore);
}

TEST_F(InstTest, SetTypeWaveRetypesGenericConnectorsOncePerId)
{
    struct Case {
        int wave;
        int input2, output0, output1;
    };
    const Case cases[] = {
        {kConnectorMono, kConnectorMonoBoolean, kConnectorMono, kConnectorMonoDouble},
        {kConnectorPoly, kConnectorPolyBoolean, kConnectorPoly, kConnectorPolyDouble},
        {kConnectorMono4, kConnectorMonoBoolean, kConnectorMono4, kConnectorMono4Double},
        {kConnectorPolyDouble, kConnectorPolyBoolean, kConnectorPoly, kConnectorPolyDouble},
        {kConnectorStream, kConnectorStreamBoolean, kConnectorStream, kConnectorStreamDouble},
        {kConnectorFloat, kConnectorStreamBoolean, kConnectorStream, kConnectorStreamDouble},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wave);
        CProbeInst inst(kStreamTestId);
        inst.R2L_SetInOutType(500, c.wave, 0);
        EXPECT_EQ(inst.GetLastWaveId(), 500);
        EXPECT_EQ(inst.GetInput(2)->GetType(), c.input2);
        EXPECT_EQ(inst.GetOutput(0)->GetType(), c.output0);
        EXPECT_EQ(inst.GetOutput(1)->GetType(), c.output1);
        EXPECT_EQ(inst.GetInput(0)->GetType(), kConnectorMono);
        // The same id again changes nothing.
        inst.R2L_SetInOutType(500, kConnectorPoly, 0);
        EXPECT_EQ(inst.GetOutput(0)->GetType(), c.output0);
    }
}

} // namespace
