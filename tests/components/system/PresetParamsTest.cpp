// The single-value preset components (Float, Bool, Bypass, String) in a real engine and module:
// value inputs, host values, program operations, names, automation upstream and the sequencer side.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "components/system/PresetParams.h"
#include "tests/components/system/PresetParamsTestFixture.h"
#include "engine/EngineSeams.h"
#include "sequencer/SeqManager.h"
#include "sequencer/SeqTrack.h"

using namespace preset_params_test;

namespace {

class PresetParamsTest : public PresetParamsFixture {};

struct SValueCase {
    WORD typeId;
    int valueType;
    const char* value;     // what the value source answers
    const char* liveText;  // the live value as the text table writes it
    bool locked;
};

void SetSourceValue(CSource* p, int type, const char* value)
{
    p->m_text = value;
    p->m_float = static_cast<float>(std::atof(value));
    p->m_bool = std::atof(value) > 0.0;
    (void)type;
}

} // namespace

// A value at input 1 fires before, value, after with its own trigger id; it reaches the stored
// program unless the component is locked, and the store of the current program writes it then.
TEST_F(PresetParamsTest, ValueInputChangesLiveValueAndStoredProgramUnlessLocked)
{
    const SValueCase cases[] = {
        {kTypeIdPresetFloat, kConnectorFloat, "0.25", "0.250000", false},
        {kTypeIdPresetFloat, kConnectorFloat, "0.25", "0.250000", true},
        {kTypeIdPresetBool, kConnectorBoolean, "1", "1", false},
        {kTypeIdPresetBool, kConnectorBoolean, "1", "1", true},
        {kTypeIdPresetBypass, kConnectorBoolean, "1", "1", true},
        {kTypeIdPresetString, kConnectorString, "abc", "abc", false},
        {kTypeIdPresetString, kConnectorString, "abc", "abc", true},
    };
    for (const SValueCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typeId << (c.locked ? " locked" : " unlocked"));
        CInstPresetBase* p = Make(c.typeId);
        ASSERT_NE(p, nullptr);
        p->L2R_SetNProgs(2, false, 0);
        p->L2R_SetCurrentProg(1, true, 0);
        const CString storedBefore = AllText(p);
        CSource* pValue = Source(p, 1, c.valueType);
        CSink* pSink = Sink(p);
        p->L2R_SetLock(c.locked, 0);
        SetSourceValue(pValue, c.valueType, c.value);
        const DWORD id = p->NewTriggerId();
        p->L2R_TriggerId(id, 1);

        EXPECT_EQ(pSink->Order(), (std::vector<int>{1, 0, 2}));
        for (const CSink::SFired& f : pSink->m_fired)
            EXPECT_EQ(f.id, id);
        EXPECT_EQ(LiveText(p), c.liveText);
        // Program 0 never changes; program 1 only when unlocked.
        const CString program0 = storedBefore.Left(storedBefore.Find('\t') + 1);
        if (c.locked) {
            EXPECT_EQ(AllText(p), storedBefore);
            p->L2R_SaveCurrentProg(0);
        }
        EXPECT_EQ(AllText(p), program0 + c.liveText);
    }
}

TEST_F(PresetParamsTest, ValueInputIsIgnoredWithABadCurrentIndex)
{
    // Not in presets, it keeps program 2 while the count shrinks below it.
    CInstPresetBase* p = Make(kTypeIdPresetFloat);
    p->L2R_SetNProgs(3, false, 0);
    p->L2R_SetCurrentProg(2, true, 0);
    Source(p, 6, kConnectorBoolean)->m_bool = false;
    p->L2R_SetNProgs(1, false, 0);
    Source(p, 1, kConnectorFloat)->m_float = 0.5f;
    CSink* pSink = Sink(p);
    p->L2R_TriggerId(p->NewTriggerId(), 1);
    EXPECT_TRUE(pSink->m_fired.empty());
    EXPECT_EQ(p->R2L_GetFloat(p->NewTriggerId(), 0), 0.0f);
    EXPECT_THROW(p->StoreInputValue(true), CPresetValueError);
    p->L2R_SaveCurrentProg(0);
    p->L2R_ClearCurrentProg(true, 0);
    EXPECT_EQ(AllText(p), "0.000000");
}

// Float and Bool send the new value upstream unless their automatable input reads false; Bypass
// always does in the plug-in.
TEST_F(PresetParamsTest, ValueInputSendsAutomationUpstream)
{
    struct SCase {
        WORD typeId;
        int runMode;
        int automatable;   // -1 unlinked, else the Boolean it reads
        bool sent;
    };
    const SCase cases[] = {
        {kTypeIdPresetFloat, kRunModeEditor, -1, true},  {kTypeIdPresetFloat, kRunModeEditor, 1, true},
        {kTypeIdPresetFloat, kRunModeEditor, 0, false},  {kTypeIdPresetBool, kRunModeEditor, 0, false},
        {kTypeIdPresetBool, kRunModeEditor, -1, true},   {kTypeIdPresetBypass, kRunModeEditor, 0, false},
        {kTypeIdPresetBypass, kRunModeVst3, 0, true},    {kTypeIdPresetString, kRunModeEditor, -1, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typeId << " mode " << c.runMode << " automatable " << c.automatable);
        SetRunMode(c.runMode);
        CInstPresetBase* p = Make(c.typeId);
        ASSERT_NE(p, nullptr);
        p->SetFirstFlatIndex(5);
        CUpstream* pUp = Upstream(p);
        if (c.automatable >= 0)
            Source(p, 5, kConnectorBoolean)->m_bool = c.automatable != 0;
        CSource* pValue = Source(p, 1, c.typeId == kTypeIdPresetFloat ? kConnectorFloat : kConnectorBoolean);
        pValue->m_float = 0.75f;
        pValue->m_bool = true;
        pValue->m_text = "x";
        p->L2R_TriggerId(p->NewTriggerId(), 1);
        if (c.sent) {
            ASSERT_EQ(pUp->m_values.size(), 1u);
            EXPECT_EQ(pUp->m_values[0].first, 5);
            EXPECT_EQ(pUp->m_values[0].second, c.typeId == kTypeIdPresetFloat ? 0.75f : 1.0f);
        } else {
            EXPECT_TRUE(pUp->m_values.empty());
        }
        SetRunMode(kRunModeEditor);
    }
}

// A component whose value output feeds back into its own value input fires and automates once.
TEST_F(PresetParamsTest, BusyGuardStopsAValueThatComesBack)
{
    CInstPresetBase* p = Make(kTypeIdPresetFloat);
    CUpstream* pUp = Upstream(p);
    CSource* pValue = Source(p, 1, kConnectorFloat);
    pValue->m_float = 0.5f;
    m_pModule->AddLink(p->GetOutput(0), p->GetInput(1));
    CSink* pSink = Sink(p);
    p->L2R_TriggerId(p->NewTriggerId(), 1);
    int valueFires = 0;
    for (const CSink::SFired& f : pSink->m_fired)
        valueFires += f.input == 0;
    EXPECT_EQ(valueFires, 1);
    EXPECT_EQ(pUp->m_values.size(), 1u);
}

TEST_F(PresetParamsTest, EditGestureInputReportsBeginAndEndUnlessNotAutomatable)
{
    for (WORD typeId : {kTypeIdPresetFloat, kTypeIdPresetBool}) {
        for (bool automatable : {true, false}) {
            SCOPED_TRACE(testing::Message() << typeId << " automatable " << automatable);
            CInstPresetBase* pPreset = Make(typeId);
            pPreset->SetFirstFlatIndex(3);
            CUpstream* pUp = Upstream(pPreset);
            Source(pPreset, 5, kConnectorBoolean)->m_bool = automatable;
            CSource* pGesture = Source(pPreset, 8, kConnectorBoolean);
            for (bool flag : {true, false}) {
                pGesture->m_bool = flag;
                pPreset->L2R_TriggerId(pPreset->NewTriggerId(), 8);
            }
            if (automatable)
                EXPECT_EQ(pUp->m_gestures, (std::vector<std::pair<int, bool>>{{3, true}, {3, false}}));
            else
                EXPECT_TRUE(pUp->m_gestures.empty());
        }
    }
}

// Host values: equal values and values during an edit gesture are ignored; a NaN never equals.
TEST_F(PresetParamsTest, SetHostValueFollowsItsRules)
{
    struct SCase {
        WORD typeId;
        float live;      // set first through the host
        bool gesture;
        float x;
        bool fires;
        const char* liveText;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SCase cases[] = {
        {kTypeIdPresetFloat, 0.5f, false, 0.25f, true, "0.250000"},
        {kTypeIdPresetFloat, 0.5f, false, 0.5f, false, "0.500000"},
        {kTypeIdPresetFloat, 0.5f, true, 0.25f, false, "0.500000"},
        {kTypeIdPresetFloat, nan, false, nan, true, nullptr},
        {kTypeIdPresetBool, 0.0f, false, 0.7f, true, "1"},
        {kTypeIdPresetBool, 0.0f, false, -0.5f, false, "0"},
        {kTypeIdPresetBool, 0.0f, false, 0.2f, true, "1"},
        {kTypeIdPresetBool, 1.0f, false, 0.0f, true, "0"},
        {kTypeIdPresetBool, 0.0f, true, 1.0f, false, "0"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typeId << " live " << c.live << " x " << c.x);
        CInstPresetBase* p = Make(c.typeId);
        CUpstream* pUp = Upstream(p);
        p->SetHostValue(0, c.live);
        CSource* pGesture = Source(p, 8, kConnectorBoolean);
        pGesture->m_bool = c.gesture;
        p->L2R_TriggerId(p->NewTriggerId(), 8);
        CSink* pSink = Sink(p);
        p->SetHostValue(0, c.x);
        if (!c.fires) {
            EXPECT_TRUE(pSink->m_fired.empty());
        } else {
            EXPECT_EQ(pSink->Order(), (std::vector<int>{1, 0, 2}));
            for (const CSink::SFired& f : pSink->m_fired) {
                EXPECT_EQ(f.id, pSink->m_fired[0].id);
                EXPECT_TRUE(f.external);
            }
        }
        EXPECT_EQ(ExternalChangeActive, 0);
        if (c.liveText) {
            EXPECT_EQ(LiveText(p), c.liveText);
            EXPECT_EQ(AllText(p), c.liveText);
        } else {
            EXPECT_TRUE(std::isnan(p->GetHostValue(0)));
        }
        EXPECT_TRUE(pUp->m_values.empty());
    }
}

TEST_F(PresetParamsTest, SetHostValueWhileLockedLeavesTheStoredProgram)
{
    CInstPresetBase* p = Make(kTypeIdPresetFloat);
    p->L2R_SetLock(true, 0);
    p->SetHostValue(0, 0.8f);
    EXPECT_EQ(p->GetHostValue(0), 0.8f);
    EXPECT_EQ(AllText(p), "0.000000");
    p->L2R_SetLock(false, 0);
    p->L2R_SaveCurrentProg(0);
    EXPECT_EQ(AllText(p), "0.800000");
}

TEST_F(PresetParamsTest, SetNProgsKeepsAtLeastOneProgramAndFillsWithTheDefault)
{
    struct SStep {
        int count;
        bool clear;
        const char* stored;
    };
    // Programs hold 0.1, 0.2 before each sequence; the default is 0.5.
    const std::vector<std::vector<SStep>> sequences = {
        {{0, false, "0.100000"}},
        {{3, true, "0.500000\t0.500000\t0.500000"}},
        {{4, false, "0.100000\t0.200000\t0.500000\t0.500000"}, {1, false, "0.100000"}},
        {{-3, true, "0.500000"}},
    };
    for (const std::vector<SStep>& steps : sequences) {
        CInstPresetBase* p = Make(kTypeIdPresetFloat);
        p->L2R_SetNProgs(2, false, 0);
        p->L2R_SetCurrentProg(0, true, 0);
        p->SetHostValue(0, 0.1f);
        p->L2R_SetCurrentProg(1, true, 0);
        p->SetHostValue(0, 0.2f);
        Source(p, 7, kConnectorFloat)->m_float = 0.5f;
        for (const SStep& s : steps) {
            SCOPED_TRACE(testing::Message() << s.count << (s.clear ? " clear" : ""));
            p->L2R_SetNProgs(s.count, s.clear, 0);
            EXPECT_EQ(AllText(p), s.stored);
            EXPECT_EQ(p->GetCurrentIndex(), 1);
        }
    }
}

TEST_F(PresetParamsTest, SetCurrentProgEdgeCases)
{
    struct SCase {
        const char* what;
        int program;
        bool force;
        int inPresets;   // -1 unlinked
        bool quiet;
        bool bEngine;
        int current;     // expected current index
        bool fires;
    };
    // Three programs 0.1, 0.2, 0.3; program 2 current before each case.
    const SCase cases[] = {
        {"other program", 0, false, -1, false, true, 0, true},
        {"negative re-applies", -1, true, -1, false, true, 2, true},
        {"negative without force", -1, false, -1, false, true, 2, false},
        {"same without force", 2, false, -1, false, true, 2, false},
        {"same with force", 2, true, -1, false, true, 2, true},
        {"beyond the count", 3, true, -1, false, true, 2, false},
        {"not in presets", 0, true, 0, false, true, 2, false},
        {"in presets linked true", 0, true, 1, false, true, 0, true},
        {"quiet engine", 0, true, -1, true, true, 0, false},
        {"no engine", 0, true, -1, false, false, 0, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CInstPresetBase* p = Make(kTypeIdPresetFloat, c.bEngine);
        p->L2R_SetNProgs(3, false, 0);
        for (int i = 0; i < 3; ++i) {
            p->L2R_SetCurrentProg(i, true, 0);
            p->SetHostValue(0, 0.1f * static_cast<float>(i + 1));
        }
        if (c.inPresets >= 0)
            Source(p, 6, kConnectorBoolean)->m_bool = c.inPresets != 0;
        // A changed live value shows whether the program was applied again.
        p->L2R_SetLock(true, 0);
        p->SetHostValue(0, 0.9f);
        CSink* pSink = Sink(p);
        m_pSynth->m_quietCount = c.quiet ? 1 : 0;
        p->L2R_SetCurrentProg(c.program, c.force, 0);
        m_pSynth->m_quietCount = 0;
        EXPECT_EQ(p->GetCurrentIndex(), c.current);
        EXPECT_EQ(pSink->Order(), c.fires ? std::vector<int>{0} : std::vector<int>{});
        const bool applied = p->GetHostValue(0) != 0.9f;
        EXPECT_EQ(applied, c.fires || c.quiet || !c.bEngine);
    }
}

TEST_F(PresetParamsTest, ClearCurrentProgWritesTheDefaultAndNotifiesOnRequest)
{
    for (WORD typeId : {kTypeIdPresetFloat, kTypeIdPresetBool, kTypeIdPresetString}) {
        for (bool notify : {true, false}) {
            SCOPED_TRACE(testing::Message() << typeId << " notify " << notify);
            CInstPresetBase* p = Make(typeId);
            p->L2R_SetNProgs(2, false, 0);
            const int defaultInput = typeId == kTypeIdPresetString ? 3 : 7;
            const int type = typeId == kTypeIdPresetFloat ? kConnectorFloat
                             : typeId == kTypeIdPresetBool ? kConnectorBoolean : kConnectorString;
            CSource* pDefault = Source(p, defaultInput, type);
            pDefault->m_float = 0.5f;
            pDefault->m_bool = true;
            pDefault->m_text = "d";
            CSink* pSink = Sink(p);
            p->L2R_ClearCurrentProg(notify, 0);
            const char* expected = typeId == kTypeIdPresetFloat ? "0.500000" : typeId == kTypeIdPresetBool ? "1" : "d";
            EXPECT_EQ(LiveText(p), expected);
            EXPECT_EQ(AllText(p), CString(expected) + "\t" + (typeId == kTypeIdPresetFloat ? "0.000000"
                                                              : typeId == kTypeIdPresetBool ? "0" : ""));
            EXPECT_EQ(pSink->Order(), notify ? std::vector<int>{0} : std::vector<int>{});
        }
    }
}

TEST_F(PresetParamsTest, ParameterNameFallsBackToParamAndTheFlatIndex)
{
    struct SCase {
        WORD typeId;
        const char* name;
        int first;
        const char* expected;
    };
    const SCase cases[] = {
        {kTypeIdPresetFloat, "", -1, "Param"},     {kTypeIdPresetFloat, "", 5, "Param5"},
        {kTypeIdPresetFloat, "Gain", 5, "Gain"},   {kTypeIdPresetBool, "", 0, "Param0"},
        {kTypeIdPresetBypass, "", -1, "Param"},    {kTypeIdPresetString, "", 5, ""},
        {kTypeIdPresetString, "Title", 5, "Title"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typeId << " '" << c.name << "' " << c.first);
        CInstPresetBase* p = Make(c.typeId);
        if (*c.name)
            Source(p, 2, kConnectorString)->m_text = c.name;
        p->SetFirstFlatIndex(c.first);
        EXPECT_EQ(p->GetParameterName(), c.expected);
        EXPECT_EQ(p->GetHostTitle(c.first), c.expected);
    }
}

TEST_F(PresetParamsTest, KindsAnswerTheirWordsAndBooleanInputs)
{
    struct SCase {
        WORD typeId;
        int kind;
        const char* word;
        int inPresetsInput;
        int automatableInput;   // -1: never automatable
    };
    const SCase cases[] = {
        {kTypeIdPresetFloat, kPresetKindFloat, "Float", 6, 5},
        {kTypeIdPresetBool, kPresetKindBool, "Bool", 6, 5},
        {kTypeIdPresetBypass, kPresetKindBypass, "Bypass", 6, 5},
        {kTypeIdPresetString, kPresetKindString, "String", 5, -1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.word);
        CInstPresetBase* p = Make(c.typeId);
        EXPECT_EQ(p->GetPresetKind(), c.kind);
        EXPECT_EQ(p->GetTypeName(), c.word);
        EXPECT_TRUE(p->IsInPresets());
        EXPECT_EQ(p->IsAutomatable(), c.automatableInput >= 0);
        std::vector<CInst*> list;
        p->L2R_GetPresetInsts(list, 0);
        EXPECT_EQ(list.size(), 1u);
        Source(p, c.inPresetsInput, kConnectorBoolean)->m_bool = false;
        if (c.automatableInput >= 0)
            Source(p, c.automatableInput, kConnectorBoolean)->m_bool = false;
        EXPECT_FALSE(p->IsInPresets());
        EXPECT_FALSE(p->IsAutomatable());
        list.clear();
        p->L2R_GetPresetInsts(list, 0);
        EXPECT_TRUE(list.empty());
    }
}

TEST_F(PresetParamsTest, UnitsAndExtraTextComeFromTheirInputs)
{
    CInstPresetBase* p = Make(kTypeIdPresetBool);
    Source(p, 3, kConnectorString)->m_text = "extra";
    Source(p, 4, kConnectorString)->m_text = "dB";
    EXPECT_EQ(p->GetExtraText(), "extra");
    EXPECT_EQ(p->GetHostUnits(0), "dB");
    CInstPresetBase* pString = Make(kTypeIdPresetString);
    Source(pString, 3, kConnectorString)->m_text = "default";
    EXPECT_EQ(pString->GetHostUnits(0), "");
    EXPECT_EQ(pString->GetExtraText(), "");
}

// In the plug-in the bypass parameter follows every program change and is always automatable.
TEST_F(PresetParamsTest, BypassInThePluginIgnoresItsInPresetsAndAutomatableInputs)
{
    SetRunMode(kRunModeVst3);
    CInstPresetBase* p = Make(kTypeIdPresetBypass);
    CInstPresetBase* pBool = Make(kTypeIdPresetBool);
    for (CInstPresetBase* q : {p, pBool}) {
        q->L2R_SetNProgs(2, false, 0);
        Source(q, 6, kConnectorBoolean)->m_bool = false;
        Source(q, 5, kConnectorBoolean)->m_bool = false;
        q->L2R_SetCurrentProg(1, false, 0);
    }
    EXPECT_TRUE(p->IsInPresets());
    EXPECT_TRUE(p->IsAutomatable());
    EXPECT_EQ(p->GetCurrentIndex(), 1);
    EXPECT_FALSE(pBool->IsInPresets());
    EXPECT_EQ(pBool->GetCurrentIndex(), 0);
}

TEST_F(PresetParamsTest, OrderInputStoresTheOrder)
{
    CInstPresetBase* p = Make(kTypeIdPresetFloat);
    CInstPresetBase* pString = Make(kTypeIdPresetString);
    EXPECT_EQ(p->GetOrder(), FLT_MAX);
    Source(p, 9, kConnectorFloat)->m_float = 2.5f;
    Source(pString, 4, kConnectorFloat)->m_float = -1.0f;
    p->L2R_TriggerId(p->NewTriggerId(), 9);
    pString->L2R_TriggerId(pString->NewTriggerId(), 4);
    EXPECT_EQ(p->GetOrder(), 2.5f);
    EXPECT_EQ(pString->GetOrder(), -1.0f);
}

TEST_F(PresetParamsTest, SequencerSideAnswersForTheComponent)
{
    auto* p = Make<CInstPresetFloat>(kTypeIdPresetFloat);
    auto* pBool = Make<CInstPresetBool>(kTypeIdPresetBool);
    ASSERT_NE(p->GetTrack(), nullptr);
    EXPECT_EQ(p->GetTrack()->GetFlags().flag0, 0);
    EXPECT_EQ(p->GetTrack()->GetOwner(), static_cast<ISeqIO*>(p));
    EXPECT_FALSE(p->CanNameTrack());
    Source(p, 2, kConnectorString)->m_text = "Cutoff";
    p->SetTrackName("Other");
    EXPECT_EQ(p->GetTrackName(), "Cutoff");

    EXPECT_TRUE(p->SetAutomationValue(0.4f));
    EXPECT_EQ(p->GetMeterLevel(), 0.4f);
    EXPECT_FALSE(p->SetAutomationValue(0.4f));
    EXPECT_TRUE(pBool->SetAutomationValue(1.0f));
    EXPECT_EQ(pBool->GetMeterLevel(), 1.0f);
    EXPECT_FALSE(pBool->SetAutomationValue(0.5f));
    EXPECT_TRUE(pBool->R2L_GetBoolean(pBool->NewTriggerId(), 0));
}

// With a sequencer, Float and Bool tracks are listed while the component is in the schematic.
TEST_F(PresetParamsTest, TracksFollowAttachAndDetach)
{
    const SHostSeam saved = GetHostSeam();
    InstallSequencerSeams();
    {
        CSynth synth;
        CInstCustom module(0, nullptr, nullptr, &synth);
        ASSERT_NE(synth.GetSeqManager(), nullptr);
        const auto listed = [&](ISeqIO* p) {
            const std::vector<ISeqIO*> tracks = synth.GetSeqManager()->GetTracks();
            return std::find(tracks.begin(), tracks.end(), p) != tracks.end();
        };
        for (WORD typeId : {kTypeIdPresetFloat, kTypeIdPresetBool, kTypeIdPresetBypass}) {
            SCOPED_TRACE(typeId);
            CInst* p = CreateInstById(typeId, &module, nullptr);
            module.GetModuleContents().AddInst(p);
            auto* pTrackOwner = dynamic_cast<ISeqIO*>(p);
            ASSERT_NE(pTrackOwner, nullptr);
            EXPECT_TRUE(listed(pTrackOwner));
            p->Detach(nullptr);
            EXPECT_FALSE(listed(pTrackOwner));
            p->Attach(nullptr);
            EXPECT_TRUE(listed(pTrackOwner));
        }
        CInst* pString = CreateInstById(kTypeIdPresetString, &module, nullptr);
        module.GetModuleContents().AddInst(pString);
        EXPECT_EQ(dynamic_cast<ISeqIO*>(pString), nullptr);
        EXPECT_EQ(synth.GetSeqManager()->GetTracks().size(), 3u);
    }
    GetHostSeam() = saved;
}

// In the editor a value at input 1 is recorded into a recording, playing track; elsewhere it is not.
TEST_F(PresetParamsTest, ValueInputRecordsIntoTheTrackInTheEditorOnly)
{
    const SHostSeam saved = GetHostSeam();
    InstallSequencerSeams();
    for (int runMode : {kRunModeEditor, kRunModeVst3}) {
        SCOPED_TRACE(runMode);
        SetRunMode(runMode);
        CSynth synth;
        CInstCustom module(0, nullptr, nullptr, &synth);
        ASSERT_NE(synth.GetSeqManager(), nullptr);
        for (WORD typeId : {kTypeIdPresetFloat, kTypeIdPresetBool}) {
            CInst* p = CreateInstById(typeId, &module, nullptr);
            module.GetModuleContents().AddInst(p);
            auto* pOwner = dynamic_cast<ISeqIO*>(p);
            ASSERT_NE(pOwner, nullptr);
            CSeqTrackFlags flags = pOwner->GetTrack()->GetFlags();
            flags.record = 1;
            pOwner->GetTrack()->SetFlags(flags);
            synth.GetSeqManager()->SetPlaying(true);
            auto* pValue = new CSource(&module, typeId == kTypeIdPresetFloat ? kConnectorFloat : kConnectorBoolean);
            module.GetModuleContents().AddInst(pValue);
            module.AddLink(pValue->GetOutput(0), p->GetInput(1));
            pValue->m_float = 0.5f;
            pValue->m_bool = true;
            p->L2R_TriggerId(p->NewTriggerId(), 1);
            EXPECT_EQ(pOwner->GetTrack()->GetRecordingClip() != nullptr, runMode == kRunModeEditor) << typeId;
        }
    }
    SetRunMode(kRunModeEditor);
    GetHostSeam() = saved;
}
