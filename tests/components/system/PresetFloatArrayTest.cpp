// The float array preset component in a real engine and module: length, selection, element and
// whole-array inputs, host parameters, program operations, records, chunk values and text rows.
#include <algorithm>
#include <cfloat>
#include <functional>
#include <limits>

#include "components/system/PresetFloatArray.h"
#include "platform/mfc/Exceptions.h"
#include "tests/components/system/PresetParamsTestFixture.h"

using namespace preset_params_test;

namespace {

using Array = std::vector<float>;
using Arrays = std::vector<Array>;

class PresetFloatArrayTest : public PresetParamsFixture {
protected:
    // A component of the length with programs programs, the default input at def.
    CInstPresetFloatArray* MakeArray(int length, int programs = 1, float def = 0.0f, bool bEngine = true)
    {
        auto* p = Make<CInstPresetFloatArray>(kTypeIdPresetFloatArray, bEngine);
        m_pDefault = Source(p, 9, kConnectorFloat);
        m_pDefault->m_float = def;
        p->L2R_SetNProgs(programs, false, 0);
        CSource* pLength = Source(p, 1, kConnectorInt);
        pLength->m_int = length;
        p->L2R_TriggerId(p->NewTriggerId(), 1);
        p->SetFirstFlatIndex(0);
        m_pArray = nullptr;
        return p;
    }
    // Program p's array becomes values through the whole-array input (its one source, m_pArray).
    void Fill(CInstPresetFloatArray* p, const Arrays& programs)
    {
        CSource* pArray = ArraySource(p);
        for (size_t i = 0; i < programs.size(); ++i) {
            p->L2R_SetCurrentProg(static_cast<int>(i), true, 0);
            pArray->m_array = programs[i];
            p->L2R_TriggerId(p->NewTriggerId(), 10);
        }
        p->L2R_SetCurrentProg(0, true, 0);
    }

    CSource* ArraySource(CInstPresetFloatArray* p)
    {
        if (!m_pArray)
            m_pArray = Source(p, 10, kConnectorFloatArray);
        return m_pArray;
    }

    CSource* m_pDefault = nullptr;
    CSource* m_pArray = nullptr;
};

Bytes Values(CInstPresetBase* p, bool bCurrentOnly, bool bWithLive)
{
    return Write([&](CArchive& ar) { p->SaveValues(ar, bCurrentOnly, bWithLive); });
}

void PutArray(CArchive& ar, const Array& a)
{
    ar << static_cast<int>(a.size());
    for (float v : a)
        ar << v;
}

} // namespace

TEST_F(PresetFloatArrayTest, LengthInputResizesEveryArrayInTheEditorOnly)
{
    struct SCase {
        int runMode;
        int length;
        size_t expected;
        std::vector<int> fired;
    };
    const SCase cases[] = {
        {kRunModeEditor, 3, 3, {3, 0, 1, 4}},
        {kRunModeEditor, -2, 0, {3, 0, 1, 4}},
        {kRunModeVst3, 3, 2, {}},
        {kRunModeExe, 3, 2, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.runMode << " length " << c.length);
        CInstPresetFloatArray* p = MakeArray(2, 2, 0.5f);
        CSink* pSink = Sink(p);
        SetRunMode(c.runMode);
        CSource* pLength = Source(p, 1, kConnectorInt);
        pLength->m_int = c.length - 2;   // adds to the first length source
        p->L2R_TriggerId(p->NewTriggerId(), 1);
        SetRunMode(kRunModeEditor);
        EXPECT_EQ(pSink->Order(), c.fired);
        EXPECT_EQ(p->GetLiveArray(), Array(c.expected, 0.5f));
        EXPECT_EQ(p->GetProgramArrays(), Arrays(2, Array(c.expected, 0.5f)));
        EXPECT_EQ(p->GetParameterCount(), static_cast<int>(c.expected));
    }
}

TEST_F(PresetFloatArrayTest, HostParametersAreTitledByElement)
{
    CInstPresetFloatArray* p = MakeArray(3, 1, 0.25f);
    Source(p, 4, kConnectorString)->m_text = "Gains";
    Source(p, 6, kConnectorString)->m_text = "dB";
    Source(p, 5, kConnectorString)->m_text = "extra";
    p->SetFirstFlatIndex(-1);
    EXPECT_EQ(p->GetHostTitle(0), "Gains");   // no flat index yet
    p->SetFirstFlatIndex(10);
    struct SCase {
        int flat;
        const char* title;
        int element;
    };
    const SCase cases[] = {{10, "Gains-1", 0}, {11, "Gains-2", 1}, {12, "Gains-3", 2}, {15, "Gains-3", 2}, {9, "Gains", -1}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.flat);
        EXPECT_EQ(p->GetHostTitle(c.flat), c.title);
        EXPECT_EQ(p->FlatIndexToElement(c.flat), c.element);
    }
    EXPECT_EQ(p->ElementToFlatIndex(2), 12);
    EXPECT_EQ(p->ElementToFlatIndex(3), 10);
    EXPECT_EQ(p->GetHostValue(9), 0.25f);   // no element: the default
    p->SetHostValue(11, 0.75f);
    EXPECT_EQ(p->GetHostValue(11), 0.75f);
    EXPECT_EQ(p->GetParameterName(), "Gains");
    EXPECT_EQ(p->GetHostUnits(10), "dB");
    EXPECT_EQ(p->GetExtraText(), "extra");
    EXPECT_EQ(p->GetPresetKind(), kPresetKindFloatArray);
    EXPECT_EQ(p->GetTypeName(), "Float Array");
}

TEST_F(PresetFloatArrayTest, SelectedIndexIsHeldInsideTheArray)
{
    struct SCase {
        int length;
        int input;
        int selected;
        float element;
    };
    const SCase cases[] = {{4, 10, 3, 4.0f}, {4, -2, 0, 1.0f}, {4, 2, 2, 3.0f}, {0, 5, 0, 0.0f}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.input);
        CInstPresetFloatArray* p = MakeArray(c.length);
        if (c.length > 0)
            Fill(p, {{1.0f, 2.0f, 3.0f, 4.0f}});
        CSink* pSink = Sink(p);
        Source(p, 2, kConnectorInt)->m_int = c.input;
        p->L2R_TriggerId(p->NewTriggerId(), 2);
        EXPECT_EQ(pSink->Order(), std::vector<int>{2});
        EXPECT_EQ(p->GetSelectedIndex(), c.selected);
        EXPECT_EQ(p->R2L_GetInt(p->NewTriggerId(), 2), c.selected);
        EXPECT_EQ(p->R2L_GetFloat(p->NewTriggerId(), 1), c.element);
    }
}

TEST_F(PresetFloatArrayTest, ElementInputWritesTheSelectedElement)
{
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        CInstPresetFloatArray* p = MakeArray(3, 2);
        p->SetFirstFlatIndex(4);
        CUpstream* pUp = Upstream(p);
        Source(p, 2, kConnectorInt)->m_int = 1;
        p->L2R_TriggerId(p->NewTriggerId(), 2);
        p->L2R_SetLock(locked, 0);
        Source(p, 3, kConnectorFloat)->m_float = 0.5f;
        CSink* pSink = Sink(p);
        p->L2R_TriggerId(p->NewTriggerId(), 3);
        EXPECT_EQ(pSink->Order(), (std::vector<int>{3, 0, 1, 4}));
        EXPECT_EQ(p->GetLiveArray(), (Array{0.0f, 0.5f, 0.0f}));
        EXPECT_EQ(p->GetProgramArrays()[0], (locked ? Array(3, 0.0f) : Array{0.0f, 0.5f, 0.0f}));
        EXPECT_EQ(p->GetProgramArrays()[1], Array(3, 0.0f));
        EXPECT_EQ(pUp->m_values, (std::vector<std::pair<int, float>>{{5, 0.5f}}));
    }
}

TEST_F(PresetFloatArrayTest, ElementInputIgnoresAStaleSelection)
{
    CInstPresetFloatArray* p = MakeArray(4);
    Source(p, 2, kConnectorInt)->m_int = 3;
    p->L2R_TriggerId(p->NewTriggerId(), 2);
    CSource* pLength = Source(p, 1, kConnectorInt);
    pLength->m_int = -2;
    p->L2R_TriggerId(p->NewTriggerId(), 1);   // length 2, selection stays 3
    EXPECT_EQ(p->GetSelectedIndex(), 3);
    Source(p, 3, kConnectorFloat)->m_float = 0.5f;
    CSink* pSink = Sink(p);
    p->L2R_TriggerId(p->NewTriggerId(), 3);
    EXPECT_TRUE(pSink->m_fired.empty());
    EXPECT_EQ(p->GetLiveArray(), Array(2, 0.0f));
}

TEST_F(PresetFloatArrayTest, WholeArrayAndResetInputs)
{
    struct SCase {
        const char* what;
        int input;
        Array given;   // at input 10
        Array live;
        std::vector<int> fired;
    };
    const SCase cases[] = {
        {"short array", 10, {1.0f, 2.0f}, {1.0f, 2.0f, 0.5f}, {3, 0, 1, 4}},
        {"long array", 10, {1.0f, 2.0f, 3.0f, 4.0f}, {1.0f, 2.0f, 3.0f}, {3, 0, 1, 4}},
        {"empty array", 10, {}, {9.0f, 9.0f, 9.0f}, {3}},
        {"reset", 11, {}, {0.5f, 0.5f, 0.5f}, {3, 0, 1, 4}},
    };
    for (const SCase& c : cases) {
        for (bool locked : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (locked ? " locked" : ""));
            CInstPresetFloatArray* p = MakeArray(3, 1, 0.5f);
            p->SetFirstFlatIndex(0);
            Fill(p, {{9.0f, 9.0f, 9.0f}});
            CUpstream* pUp = Upstream(p);
            ArraySource(p)->m_array = c.given;
            p->L2R_SetLock(locked, 0);
            CSink* pSink = Sink(p);
            p->L2R_TriggerId(p->NewTriggerId(), c.input);
            EXPECT_EQ(pSink->Order(), c.fired);
            EXPECT_EQ(p->GetLiveArray(), c.live);
            EXPECT_EQ(p->GetProgramArrays()[0], locked ? Array(3, 9.0f) : c.live);
            std::vector<std::pair<int, float>> automation;
            if (c.fired.size() > 1) {
                for (int i = 0; i < 3; ++i)
                    automation.emplace_back(i, c.live[static_cast<size_t>(i)]);
            }
            EXPECT_EQ(pUp->m_values, automation);
        }
    }
}

TEST_F(PresetFloatArrayTest, NotAutomatableSendsNothingUpstream)
{
    CInstPresetFloatArray* p = MakeArray(2);
    CUpstream* pUp = Upstream(p);
    Source(p, 7, kConnectorBoolean)->m_bool = false;
    p->L2R_TriggerId(p->NewTriggerId(), 11);
    Source(p, 3, kConnectorFloat)->m_float = 1.0f;
    p->L2R_TriggerId(p->NewTriggerId(), 3);
    Source(p, 12, kConnectorBoolean)->m_bool = true;
    p->L2R_TriggerId(p->NewTriggerId(), 12);
    EXPECT_TRUE(pUp->m_values.empty());
    EXPECT_TRUE(pUp->m_gestures.empty());
    EXPECT_TRUE(p->GetEditGesture());
}

TEST_F(PresetFloatArrayTest, EditGestureReportsTheSelectedElement)
{
    CInstPresetFloatArray* p = MakeArray(3);
    p->SetFirstFlatIndex(7);
    CUpstream* pUp = Upstream(p);
    Source(p, 2, kConnectorInt)->m_int = 2;
    p->L2R_TriggerId(p->NewTriggerId(), 2);
    CSource* pGesture = Source(p, 12, kConnectorBoolean);
    pGesture->m_bool = true;
    p->L2R_TriggerId(p->NewTriggerId(), 12);
    // While the gesture runs host values are ignored.
    p->SetHostValue(8, 0.5f);
    EXPECT_EQ(p->GetLiveArray(), Array(3, 0.0f));
    pGesture->m_bool = false;
    p->L2R_TriggerId(p->NewTriggerId(), 12);
    EXPECT_EQ(pUp->m_gestures, (std::vector<std::pair<int, bool>>{{9, true}, {9, false}}));
}

TEST_F(PresetFloatArrayTest, SetHostValueFollowsItsRules)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct SCase {
        int flat;
        float x;
        bool fires;
    };
    // Flat indices from 2; live array {0.5, 0.5}.
    const SCase cases[] = {{3, 0.25f, true}, {3, 0.5f, false}, {1, 0.25f, false}, {2, nan, true}, {9, 0.1f, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.flat);
        CInstPresetFloatArray* p = MakeArray(2, 1, 0.5f);
        p->SetFirstFlatIndex(2);
        CUpstream* pUp = Upstream(p);
        CSink* pSink = Sink(p);
        p->SetHostValue(c.flat, c.x);
        EXPECT_EQ(pSink->Order(), (c.fires ? std::vector<int>{3, 0, 1, 4} : std::vector<int>{}));
        for (const CSink::SFired& f : pSink->m_fired)
            EXPECT_TRUE(f.external);
        EXPECT_EQ(ExternalChangeActive, 0);
        EXPECT_TRUE(pUp->m_values.empty());
        if (c.fires && c.x == c.x) {
            const size_t e = static_cast<size_t>(std::min(c.flat - 2, 1));
            EXPECT_EQ(p->GetLiveArray()[e], c.x);
            EXPECT_EQ(p->GetProgramArrays()[0][e], c.x);
        }
    }
}

TEST_F(PresetFloatArrayTest, SetNProgsKeepsLengthForNewPrograms)
{
    struct SCase {
        int length;
        int count;
        bool clear;
        Arrays expected;
    };
    // Before each case: program 0 holds {1, 2} (or is empty), the default is 0.5.
    const SCase cases[] = {
        {0, 5, false, Arrays(5)},
        {2, 3, false, {{1.0f, 2.0f}, {0.5f, 0.5f}, {0.5f, 0.5f}}},
        {2, 2, true, {{0.5f, 0.5f}, {0.5f, 0.5f}}},
        {2, 0, false, {{1.0f, 2.0f}}},
        {2, 0, true, {{0.5f, 0.5f}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.count << (c.clear ? " clear" : ""));
        CInstPresetFloatArray* p = MakeArray(c.length, 1, 0.5f);
        if (c.length > 0)
            Fill(p, {{1.0f, 2.0f}});
        p->L2R_SetNProgs(c.count, c.clear, 0);
        EXPECT_EQ(p->GetProgramArrays(), c.expected);
    }
}

TEST_F(PresetFloatArrayTest, ProgramOperations)
{
    CInstPresetFloatArray* p = MakeArray(2, 3, 0.5f);
    Fill(p, {{1.0f, 1.0f}, {2.0f, 2.0f}, {3.0f, 3.0f}});
    CSink* pSink = Sink(p);
    p->L2R_SetCurrentProg(2, false, 0);
    EXPECT_EQ(p->GetLiveArray(), Array(2, 3.0f));
    EXPECT_EQ(pSink->Order(), (std::vector<int>{0, 1}));
    EXPECT_EQ(pSink->m_fired[0].id, pSink->m_fired[1].id);
    pSink->m_fired.clear();
    p->L2R_SetCurrentProg(2, false, 0);
    p->L2R_SetCurrentProg(3, true, 0);
    EXPECT_TRUE(pSink->m_fired.empty());
    p->L2R_SetCurrentProg(-1, true, 0);
    EXPECT_EQ(pSink->Order(), (std::vector<int>{0, 1}));

    p->L2R_SetLock(true, 0);
    p->SetHostValue(0, 7.0f);
    p->L2R_SaveCurrentProg(0);
    EXPECT_EQ(p->GetProgramArrays()[2], (Array{7.0f, 3.0f}));
    pSink->m_fired.clear();
    p->L2R_ClearCurrentProg(true, 0);
    EXPECT_EQ(p->GetProgramArrays()[2], Array(2, 0.5f));
    EXPECT_EQ(p->GetLiveArray(), Array(2, 0.5f));
    EXPECT_EQ(pSink->Order(), std::vector<int>{0});

    // Not in presets: program changes pass it by; the count then shrinks below its index.
    Source(p, 8, kConnectorBoolean)->m_bool = false;
    p->L2R_SetCurrentProg(0, true, 0);
    EXPECT_EQ(p->GetCurrentIndex(), 2);
    p->L2R_SetNProgs(1, false, 0);
    p->L2R_ClearCurrentProg(true, 0);
    p->L2R_SaveCurrentProg(0);
    EXPECT_EQ(p->GetProgramArrays(), Arrays{Array(2, 1.0f)});
    EXPECT_THROW(p->StoreInputValue(true), CPresetValueError);
    p->StoreInputValue(false);
    EXPECT_EQ(p->GetProgramArrays(), Arrays{Array(2, 0.5f)});
}

TEST_F(PresetFloatArrayTest, InitTakesGestureAndSelectionAndFiresUnlessQuiet)
{
    for (bool quiet : {false, true}) {
        CInstPresetFloatArray* p = MakeArray(3);
        Source(p, 12, kConnectorBoolean)->m_bool = true;
        Source(p, 2, kConnectorInt)->m_int = 8;
        CSink* pSink = Sink(p);
        m_pSynth->m_quietCount = quiet ? 1 : 0;
        p->Init();
        m_pSynth->m_quietCount = 0;
        EXPECT_TRUE(p->GetEditGesture());
        EXPECT_EQ(p->GetSelectedIndex(), 2);
        EXPECT_EQ(pSink->Order(), (quiet ? std::vector<int>{} : std::vector<int>{0, 1}));
    }
    CInstPresetFloatArray* pBare = MakeArray(3, 1, 0.0f, false);
    Source(pBare, 12, kConnectorBoolean)->m_bool = true;
    pBare->Init();
    EXPECT_FALSE(pBare->GetEditGesture());
}

TEST_F(PresetFloatArrayTest, RecordRoundTripAndOlderVersions)
{
    CInstPresetFloatArray* p = MakeArray(2, 2, 0.5f);
    Fill(p, {{1.0f, 2.0f}, {3.0f, 4.0f}});
    p->L2R_SetLock(true, 0);
    p->SetHostValue(0, 9.0f);
    Source(p, 13, kConnectorFloat)->m_float = 6.0f;
    p->L2R_TriggerId(p->NewTriggerId(), 13);
    const Bytes record = Write([&](CArchive& ar) { p->SaveData(ar); });
    EXPECT_EQ(record, Write([](CArchive& ar) {
                  ar << 2 << 2 << 1.0f << 2.0f << 3.0f << 4.0f << BYTE(1) << 9.0f << 2.0f << 6.0f;
              }));

    struct SCase {
        short version;
        Bytes bytes;
        Array live;
        float order;
    };
    const SCase cases[] = {
        {171, record, {9.0f, 2.0f}, 6.0f},
        {146, Write([](CArchive& ar) { ar << 2 << 2 << 1.0f << 2.0f << 3.0f << 4.0f << BYTE(1) << 9.0f << 2.0f << 6; }),
         {9.0f, 2.0f}, 6.0f},
        {82, Write([](CArchive& ar) { ar << 2 << 2 << 1.0f << 2.0f << 3.0f << 4.0f << BYTE(1) << 9.0f << 2.0f; }),
         {9.0f, 2.0f}, FLT_MAX},
        {71, Write([](CArchive& ar) { ar << 2 << 2 << 1.0f << 2.0f << 3.0f << 4.0f << BYTE(1); }), {1.0f, 2.0f}, FLT_MAX},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.version);
        auto* q = Make<CInstPresetFloatArray>(kTypeIdPresetFloatArray);
        EXPECT_EQ(Read(c.bytes, [&](CArchive& ar) { q->LoadData(ar, c.version); }), 0u);
        EXPECT_EQ(q->GetProgramArrays(), (Arrays{{1.0f, 2.0f}, {3.0f, 4.0f}}));
        EXPECT_EQ(q->GetLiveArray(), c.live);
        EXPECT_TRUE(q->IsLocked());
        EXPECT_EQ(q->GetOrder(), c.order);
    }
}

TEST_F(PresetFloatArrayTest, RecordWritesTheDefaultWhereArraysAreShortAndRejectsBrokenCounts)
{
    auto* q = Make<CInstPresetFloatArray>(kTypeIdPresetFloatArray);
    EXPECT_EQ(Read(Write([](CArchive& ar) { ar << 0 << 3 << BYTE(0) << 1.0f << 2.0f << 3.0f << 0.0f; }),
                   [&](CArchive& ar) { q->LoadData(ar, 171); }),
              0u);
    EXPECT_EQ(q->GetProgramCount(), 1);
    EXPECT_EQ(q->GetLiveArray(), (Array{1.0f, 2.0f, 3.0f}));

    const std::function<void(CArchive&)> broken[] = {
        [](CArchive& ar) { ar << -1 << 2; },
        [](CArchive& ar) { ar << 2 << -1; },
        [](CArchive& ar) { ar << 0x10000 << 0x10000 << 1.0f; },
        [](CArchive& ar) { ar << 0x7FFFFFFF << 0; },
        // No programs bound no length: 17 bytes once claimed 8 GiB.
        [](CArchive& ar) { ar << 0 << 0x7FFFFFFF << BYTE(0) << 0.0f << 0.0f; },
    };
    for (const auto& record : broken) {
        auto* r = Make<CInstPresetFloatArray>(kTypeIdPresetFloatArray);
        EXPECT_THROW(Read(Write(record), [&](CArchive& ar) { r->LoadData(ar, 171); }), CArchiveException);
        EXPECT_EQ(r->GetProgramCount(), 1);
    }
    // Before the live array was stored, a record without programs holds no floats at all.
    auto* old = Make<CInstPresetFloatArray>(kTypeIdPresetFloatArray);
    EXPECT_THROW(Read(Write([](CArchive& ar) { ar << 0 << 0x7FFFFFFF << BYTE(0); }),
                      [&](CArchive& ar) { old->LoadData(ar, 71); }),
                 CArchiveException);
}

TEST_F(PresetFloatArrayTest, ChunkValuesInBothModes)
{
    CInstPresetFloatArray* p = MakeArray(2, 2);
    Fill(p, {{1.0f, 2.0f}, {3.0f, 4.0f}});
    p->L2R_SetLock(true, 0);
    p->SetHostValue(0, 9.0f);   // live {9, 2}, program 0 stays {1, 2}
    EXPECT_EQ(Values(p, true, true), Write([](CArchive& ar) { PutArray(ar, {9.0f, 2.0f}); }));
    EXPECT_EQ(Values(p, true, false), Write([](CArchive& ar) { PutArray(ar, {1.0f, 2.0f}); }));
    EXPECT_EQ(Values(p, false, false), Write([](CArchive& ar) {
                  ar << 2;
                  PutArray(ar, {1.0f, 2.0f});
                  PutArray(ar, {3.0f, 4.0f});
              }));
    EXPECT_EQ(Values(p, false, true), Write([](CArchive& ar) {
                  ar << 2;
                  PutArray(ar, {9.0f, 2.0f});
                  PutArray(ar, {3.0f, 4.0f});
              }));
}

// Stored arrays longer than the component's are read past so that the next value reads correctly;
// shorter ones and missing programs take the default.
TEST_F(PresetFloatArrayTest, ChunkReadsFitTheComponentsLength)
{
    struct SCase {
        const char* what;
        bool bCurrentOnly;
        int programs;
        std::function<void(CArchive&)> chunk;
        Arrays expected;
    };
    const Array eight = {1, 2, 3, 4, 5, 6, 7, 8};
    const SCase cases[] = {
        {"current, longer", true, 2, [&](CArchive& ar) { PutArray(ar, eight); }, {{1, 2, 3, 4}, {0, 0, 0, 0}}},
        {"current, shorter", true, 2, [](CArchive& ar) { PutArray(ar, {7, 8}); }, {{7, 8, 0.5f, 0.5f}, {0, 0, 0, 0}}},
        {"all, longer and shorter", false, 2,
         [&](CArchive& ar) {
             ar << 2;
             PutArray(ar, eight);
             PutArray(ar, {9});
         },
         {{1, 2, 3, 4}, {9, 0.5f, 0.5f, 0.5f}}},
        {"all, surplus programs", false, 1,
         [&](CArchive& ar) {
             ar << 3;
             PutArray(ar, {1});
             PutArray(ar, eight);
             PutArray(ar, eight);
         },
         {{1, 0.5f, 0.5f, 0.5f}}},
        {"all, missing programs", false, 3, [](CArchive& ar) { ar << 1 << 0; },
         {{0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CInstPresetFloatArray* p = MakeArray(4, c.programs);
        m_pDefault->m_float = 0.5f;
        const Bytes bytes = Write([&](CArchive& ar) {
            c.chunk(ar);
            ar << 42.0f;
        });
        float next = 0.0f;
        Read(bytes, [&](CArchive& ar) {
            p->LoadValues(ar, c.bCurrentOnly, 2);
            ar >> next;
        });
        EXPECT_EQ(next, 42.0f);
        EXPECT_EQ(p->GetProgramArrays(), c.expected);
        EXPECT_EQ(p->GetLiveArray(), Array(4, 0.0f));
    }
}

TEST_F(PresetFloatArrayTest, TextRowsWriteEveryElementOnALine)
{
    CInstPresetFloatArray* p = MakeArray(2, 2);
    Fill(p, {{1.0f, 2.0f}, {3.0f, 4.0f}});
    p->L2R_SetLock(true, 0);
    p->SetHostValue(1, 9.0f);
    CString current, all;
    p->WriteText(current, true);
    p->WriteText(all, false);
    EXPECT_EQ(current, "(2)\r\n1\t\t1.000000\r\n2\t\t9.000000");
    EXPECT_EQ(all, "(2)\r\n1\t\t1.000000\t3.000000\r\n2\t\t2.000000\t4.000000");

    auto* q = Make<CInstPresetFloatArray>(kTypeIdPresetFloatArray);
    q->L2R_SetNProgs(2, false, 0);
    CSource* pLength = Source(q, 1, kConnectorInt);
    pLength->m_int = 2;
    q->L2R_TriggerId(q->NewTriggerId(), 1);
    CString text = all + "\r\nNext";
    q->ReadText(text, false);
    EXPECT_EQ(text, "\r\nNext");
    EXPECT_EQ(q->GetProgramArrays(), (Arrays{{1.0f, 2.0f}, {3.0f, 4.0f}}));
    text = current + "\r\n";
    q->L2R_SetCurrentProg(1, true, 0);
    q->ReadText(text, true);
    EXPECT_EQ(q->GetProgramArrays(), (Arrays{{1.0f, 2.0f}, {1.0f, 9.0f}}));
}

TEST_F(PresetFloatArrayTest, TextRowsWithOtherLengths)
{
    struct SCase {
        const char* row;
        bool bCurrentOnly;
        Arrays expected;   // length 3, two programs, default 0.5, program 0 current
    };
    const SCase cases[] = {
        {" (1)\r\n1\t\t7\t8\r\n", false, {{7, 0.5f, 0.5f}, {8, 0.5f, 0.5f}}},
        {"(4)\r\n1\t\t1\t2\r\n2\t\t3\r\n3\t\t5\t6\r\n4\t\t9\t9\r\n", false, {{1, 3, 5}, {2, 0.5f, 6}}},
        {"(4)\r\n1\t\t1\r\n2\t\t2\r\n3\t\t3\r\n4\t\t4\r\n", true, {{1, 2, 3}, {0, 0, 0}}},
        {"(0)\r\n", true, {{0.5f, 0.5f, 0.5f}, {0, 0, 0}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.row);
        CInstPresetFloatArray* p = MakeArray(3, 2);
        m_pDefault->m_float = 0.5f;
        CString text = c.row;
        p->ReadText(text, c.bCurrentOnly);
        EXPECT_EQ(p->GetProgramArrays(), c.expected);
        EXPECT_EQ(text, "\r\n");
    }
}

TEST_F(PresetFloatArrayTest, ACountBeyondTheTextEndsWithTheText)
{
    // A row that claims far more lines than follow must not spin over an empty text.
    CInstPresetFloatArray* p = MakeArray(3, 2);
    m_pDefault->m_float = 0.5f;
    CString text = "(2000000000)\r\n1\t\t7\t8\r\n";
    p->ReadText(text, false);
    EXPECT_EQ(p->GetProgramArrays(), (Arrays{{7, 0.5f, 0.5f}, {8, 0.5f, 0.5f}}));
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(PresetFloatArrayTest, TextRowsWithoutParenthesesFail)
{
    for (const char* row : {"2)\r\n", "(2\r\n", "", "[2]"}) {
        SCOPED_TRACE(row);
        CInstPresetFloatArray* p = MakeArray(2);
        CString text = row;
        EXPECT_THROW(p->ReadText(text, false), CPresetValueError);
    }
}
