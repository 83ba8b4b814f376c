// Stored records, chunk values and text-table rows of the single-value preset components.
#include <cfloat>
#include <cstdlib>
#include <functional>

#include "components/system/PresetParams.h"
#include "platform/mfc/Exceptions.h"
#include "tests/components/system/PresetParamsTestFixture.h"

using namespace preset_params_test;

namespace {

class PresetParamsRecordTest : public PresetParamsFixture {
protected:
    static int ValueType(WORD typeId)
    {
        return typeId == kTypeIdPresetFloat ? kConnectorFloat
               : typeId == kTypeIdPresetString ? kConnectorString : kConnectorBoolean;
    }
    static int DefaultInput(WORD typeId) { return typeId == kTypeIdPresetString ? 3 : 7; }

    // A component with programs holding values[i], made current in turn through the value input;
    // program `current` is current at the end.
    CInstPresetBase* MakeWithValues(WORD typeId, const std::vector<const char*>& values, int current)
    {
        CInstPresetBase* p = Make(typeId);
        p->L2R_SetNProgs(static_cast<int>(values.size()), false, 0);
        CSource* pValue = Source(p, 1, ValueType(typeId));
        for (size_t i = 0; i < values.size(); ++i) {
            p->L2R_SetCurrentProg(static_cast<int>(i), true, 0);
            Set(pValue, values[i]);
            p->L2R_TriggerId(p->NewTriggerId(), 1);
        }
        p->L2R_SetCurrentProg(current, true, 0);
        m_pLastValue = pValue;
        return p;
    }
    static void Set(CSource* p, const char* value)
    {
        p->m_text = value;
        p->m_float = static_cast<float>(std::atof(value));
        p->m_bool = std::atof(value) > 0.0;
    }
    // Changes only the live value: locked, then the value input.
    void SetLive(CInstPresetBase* p, const char* value)
    {
        p->L2R_SetLock(true, 0);
        Set(m_pLastValue, value);
        p->L2R_TriggerId(p->NewTriggerId(), 1);
        p->L2R_SetLock(false, 0);
    }
    void SetDefault(CInstPresetBase* p, const char* value) { Set(Source(p, DefaultInput(p->GetTypeId()), ValueType(p->GetTypeId())), value); }

    CSource* m_pLastValue = nullptr;
};

Bytes SaveData(CInst* p)
{
    return Write([&](CArchive& ar) { p->SaveData(ar); });
}

bool StartsWithBytes(const Bytes& all, const Bytes& prefix)
{
    return all.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), all.begin());
}

} // namespace

TEST_F(PresetParamsRecordTest, CurrentRecordsHoldTheirFieldsInOrderAndReadBack)
{
    struct SCase {
        WORD typeId;
        std::vector<const char*> values;
        const char* live;
        std::function<void(CArchive&)> expected;   // the record up to the track
    };
    const SCase cases[] = {
        {kTypeIdPresetFloat, {"0.25", "0.5"}, "0.75",
         [](CArchive& ar) { ar << 2 << 0.25f << 0.5f << BYTE(1) << 0.75f << 3.0f << BYTE(1); }},
        {kTypeIdPresetBool, {"0", "1"}, "0", [](CArchive& ar) { ar << 2 << BYTE(0) << BYTE(1) << BYTE(1) << BYTE(0) << 3.0f << BYTE(1); }},
        {kTypeIdPresetString, {"a", "b\tc"}, "live",
         [](CArchive& ar) { ar << 2 << CString("a") << CString("b\tc") << BYTE(1) << CString("live") << 3.0f; }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typeId);
        CInstPresetBase* p = MakeWithValues(c.typeId, c.values, 1);
        SetLive(p, c.live);
        p->L2R_SetLock(true, 0);
        Source(p, c.typeId == kTypeIdPresetString ? 4 : 9, kConnectorFloat)->m_float = 3.0f;
        p->L2R_TriggerId(p->NewTriggerId(), c.typeId == kTypeIdPresetString ? 4 : 9);
        if (c.typeId != kTypeIdPresetString) {
            Source(p, 8, kConnectorBoolean)->m_bool = true;
            p->L2R_TriggerId(p->NewTriggerId(), 8);
        }
        const Bytes record = SaveData(p);
        const Bytes expected = Write(c.expected);
        EXPECT_TRUE(StartsWithBytes(record, expected));
        if (c.typeId == kTypeIdPresetString) {
            EXPECT_EQ(record, expected);
        }

        CInstPresetBase* pCopy = Make(c.typeId);
        EXPECT_EQ(Read(record, [&](CArchive& ar) { pCopy->LoadData(ar, 171); }), 0u);
        EXPECT_EQ(AllText(pCopy), AllText(p));
        EXPECT_EQ(LiveText(pCopy), LiveText(p));
        EXPECT_TRUE(pCopy->IsLocked());
        EXPECT_EQ(pCopy->GetOrder(), 3.0f);
        EXPECT_EQ(SaveData(pCopy), record);
    }
}

// Older Float records lack fields; what they lack keeps its start value or is derived.
TEST_F(PresetParamsRecordTest, OlderFloatRecordsReadTheFieldsOfTheirVersion)
{
    struct SCase {
        short version;
        std::function<void(CArchive&)> record;
        bool locked;
        const char* live;
        float order;
        bool initMark;
    };
    const SCase cases[] = {
        {146, [](CArchive& ar) { ar << 1 << 0.3f << BYTE(1) << 0.4f << 7 << BYTE(0); }, true, "0.400000", 7.0f, false},
        {100, [](CArchive& ar) { ar << 1 << 0.3f << BYTE(0) << 0.4f << 2; }, false, "0.400000", 2.0f, true},
        {161, [](CArchive& ar) { ar << 1 << 0.3f << BYTE(0) << 0.4f << 2.5f << BYTE(0); }, false, "0.400000", 2.5f, false},
        {82, [](CArchive& ar) { ar << 1 << 0.3f << BYTE(1) << 0.4f; }, true, "0.400000", FLT_MAX, true},
        {71, [](CArchive& ar) { ar << 1 << 0.3f << BYTE(1); }, true, "0.300000", FLT_MAX, true},
        {22, [](CArchive& ar) { ar << 1 << 0.3f; }, false, "0.300000", FLT_MAX, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.version);
        auto* p = Make<CInstPresetFloat>(kTypeIdPresetFloat);
        EXPECT_EQ(Read(Write(c.record), [&](CArchive& ar) { p->LoadData(ar, c.version); }), 0u);
        EXPECT_EQ(AllText(p), "0.300000");
        EXPECT_EQ(LiveText(p), c.live);
        EXPECT_EQ(p->IsLocked(), c.locked);
        EXPECT_EQ(p->GetOrder(), c.order);
        EXPECT_EQ(p->HasInitMark(), c.initMark);
        // Init takes the edit gesture from its input only for records without one.
        Source(p, 8, kConnectorBoolean)->m_bool = true;
        p->Init();
        EXPECT_EQ(p->GetEditGesture(), c.initMark);
    }
}

TEST_F(PresetParamsRecordTest, OlderStringRecordsStoreTheOrderAsAnInteger)
{
    CInstPresetBase* p = Make(kTypeIdPresetString);
    const Bytes record = Write([](CArchive& ar) { ar << 1 << CString("x") << BYTE(0) << CString("y") << -4; });
    EXPECT_EQ(Read(record, [&](CArchive& ar) { p->LoadData(ar, 146); }), 0u);
    EXPECT_EQ(AllText(p), "x");
    EXPECT_EQ(LiveText(p), "y");
    EXPECT_EQ(p->GetOrder(), -4.0f);
}

TEST_F(PresetParamsRecordTest, BrokenRecordsRaiseArchiveErrors)
{
    struct SCase {
        WORD typeId;
        std::function<void(CArchive&)> record;
    };
    const SCase cases[] = {
        {kTypeIdPresetFloat, [](CArchive& ar) { ar << -1; }},
        {kTypeIdPresetFloat, [](CArchive& ar) { ar << 0x40000000 << 1.0f; }},
        {kTypeIdPresetBool, [](CArchive& ar) { ar << 3 << BYTE(1); }},
        {kTypeIdPresetString, [](CArchive& ar) { ar << 2000000000; }},
    };
    for (const SCase& c : cases) {
        CInstPresetBase* p = Make(c.typeId);
        EXPECT_THROW(Read(Write(c.record), [&](CArchive& ar) { p->LoadData(ar, 171); }), CArchiveException);
        EXPECT_EQ(p->GetProgramCount(), 1);
    }
}

TEST_F(PresetParamsRecordTest, ZeroStoredValuesStillLeaveOneProgram)
{
    CInstPresetBase* p = Make(kTypeIdPresetFloat);
    const Bytes record = Write([](CArchive& ar) { ar << 0 << BYTE(0) << 0.5f << 1.0f << BYTE(0); });
    EXPECT_EQ(Read(record, [&](CArchive& ar) { p->LoadData(ar, 161); }), 0u);
    EXPECT_EQ(p->GetProgramCount(), 1);
    EXPECT_EQ(LiveText(p), "0.500000");
}

// Chunk values: the current program alone or every program, the live value in place of the current
// program's stored one on request; reading takes what the component has room for.
TEST_F(PresetParamsRecordTest, ChunkValuesRoundTripInBothModes)
{
    struct SCase {
        WORD typeId;
        std::vector<const char*> values;   // program 1 current
        const char* live;
        const char* def;
        std::function<void(CArchive&, const char*)> put;   // one value in chunk form
    };
    const SCase cases[] = {
        {kTypeIdPresetFloat, {"0.1", "0.2", "0.3"}, "0.9", "0.5",
         [](CArchive& ar, const char* v) { ar << static_cast<float>(std::atof(v)); }},
        {kTypeIdPresetBool, {"1", "0", "1"}, "1", "1",
         [](CArchive& ar, const char* v) { ar << BYTE(std::atof(v) > 0 ? 1 : 0); }},
        {kTypeIdPresetString, {"a", "b", "c"}, "z", "d", [](CArchive& ar, const char* v) { ar << CString(v); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typeId);
        CInstPresetBase* p = MakeWithValues(c.typeId, c.values, 1);
        SetLive(p, c.live);
        const auto save = [&](bool bCurrentOnly, bool bWithLive) {
            return Write([&](CArchive& ar) { p->SaveValues(ar, bCurrentOnly, bWithLive); });
        };
        EXPECT_EQ(save(true, true), Write([&](CArchive& ar) { c.put(ar, c.live); }));
        EXPECT_EQ(save(true, false), Write([&](CArchive& ar) { c.put(ar, c.values[1]); }));
        EXPECT_EQ(save(false, false), Write([&](CArchive& ar) {
                      ar << 3;
                      for (const char* v : c.values)
                          c.put(ar, v);
                  }));
        const Bytes all = save(false, true);
        EXPECT_EQ(all, Write([&](CArchive& ar) {
                      ar << 3;
                      c.put(ar, c.values[0]);
                      c.put(ar, c.live);
                      c.put(ar, c.values[2]);
                  }));

        // Fewer programs: the surplus is read past. More programs: the rest take the default.
        for (int programs : {2, 4}) {
            SCOPED_TRACE(programs);
            CInstPresetBase* q = Make(c.typeId);
            q->L2R_SetNProgs(programs, false, 0);
            SetDefault(q, c.def);
            const CString liveBefore = LiveText(q);
            EXPECT_EQ(Read(all, [&](CArchive& ar) { q->LoadValues(ar, false, 2); }), 0u);
            std::vector<const char*> expected = {c.values[0], c.live, c.values[2], c.def};
            expected.resize(static_cast<size_t>(programs));
            CInstPresetBase* pExpected = MakeWithValues(c.typeId, expected, 0);
            EXPECT_EQ(AllText(q), AllText(pExpected));
            EXPECT_EQ(LiveText(q), liveBefore);
        }

        // The current program alone; the live value stays.
        CInstPresetBase* q = MakeWithValues(c.typeId, c.values, 2);
        const CString liveBefore = LiveText(q);
        EXPECT_EQ(Read(save(true, true), [&](CArchive& ar) { q->LoadValues(ar, true, 2); }), 0u);
        EXPECT_EQ(AllText(q), AllText(MakeWithValues(c.typeId, {c.values[0], c.values[1], c.live}, 0)));
        EXPECT_EQ(LiveText(q), liveBefore);
    }
}

TEST_F(PresetParamsRecordTest, CurrentOnlyReadsFailWithoutAValidCurrentProgram)
{
    for (WORD typeId : {kTypeIdPresetFloat, kTypeIdPresetBool, kTypeIdPresetString}) {
        SCOPED_TRACE(typeId);
        CInstPresetBase* p = Make(typeId);
        p->L2R_SetNProgs(3, false, 0);
        p->L2R_SetCurrentProg(2, true, 0);
        p->L2R_SetNProgs(2, false, 0);
        const Bytes value = Write([&](CArchive& ar) { ar << CString("1") << 1.0f; });
        EXPECT_THROW(Read(value, [&](CArchive& ar) { p->LoadValues(ar, true, 2); }), CPresetValueError);
        CString text = "1\r\n";
        EXPECT_THROW(p->ReadText(text, true), CPresetValueError);
        EXPECT_THROW(p->StoreInputValue(true), CPresetValueError);
        EXPECT_NO_THROW(p->StoreInputValue(false));
    }
}

TEST_F(PresetParamsRecordTest, NegativeChunkCountFails)
{
    CInstPresetBase* p = Make(kTypeIdPresetFloat);
    EXPECT_THROW(Read(Write([](CArchive& ar) { ar << -2; }), [&](CArchive& ar) { p->LoadValues(ar, false, 2); }),
                 CPresetValueError);
}

TEST_F(PresetParamsRecordTest, TextRowsWriteAndReadBackPerKind)
{
    struct SCase {
        WORD typeId;
        std::vector<const char*> values;   // program 0 current
        const char* all;
        const char* current;
    };
    const SCase cases[] = {
        {kTypeIdPresetFloat, {"0.5", "0.75"}, "0.500000\t0.750000", "0.500000"},
        {kTypeIdPresetBool, {"0", "1"}, "0\t1", "0"},
        {kTypeIdPresetString, {"a\tb", "c\\d\r\n"}, "a\\tb\tc\\\\d\\r\\n", "a\\tb"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typeId);
        CInstPresetBase* p = MakeWithValues(c.typeId, c.values, 0);
        EXPECT_EQ(AllText(p), c.all);
        EXPECT_EQ(LiveText(p), c.current);

        CInstPresetBase* q = Make(c.typeId);
        q->L2R_SetNProgs(2, false, 0);
        CString text = CString(c.all) + "\ttail\r\nNext";
        q->ReadText(text, false);
        EXPECT_EQ(text, "\r\nNext");
        EXPECT_EQ(AllText(q), c.all);

        CInstPresetBase* r = Make(c.typeId);
        r->L2R_SetNProgs(2, false, 0);
        r->L2R_SetCurrentProg(1, true, 0);
        text = CString(c.current) + "\r\n";
        r->ReadText(text, true);
        EXPECT_EQ(text, "\r\n");
        CString expected = AllText(Make(c.typeId));   // program 0 at its start value
        EXPECT_EQ(AllText(r), expected + "\t" + c.current);
    }
}

// Missing values take the default, values beyond the programs are ignored; an empty String cell is
// not seen, so the next text moves left and the last program gets the default.
TEST_F(PresetParamsRecordTest, TextRowsWithMissingOrSurplusValues)
{
    struct SCase {
        WORD typeId;
        const char* def;
        const char* row;
        const char* stored;
    };
    const SCase cases[] = {
        {kTypeIdPresetFloat, "0.5", "0.25\r\n", "0.250000\t0.500000\t0.500000"},
        {kTypeIdPresetFloat, "0.5", "1\t2\t3\t4\t5\r\n", "1.000000\t2.000000\t3.000000"},
        {kTypeIdPresetBool, "1", "0\r\n", "0\t1\t1"},
        {kTypeIdPresetBool, "0", "-1\t0.5\tx\r\n", "0\t1\t0"},
        {kTypeIdPresetString, "d", "\tb\tc\r\n", "b\tc\td"},
        {kTypeIdPresetString, "d", "a\r\n", "a\td\td"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.row);
        CInstPresetBase* p = Make(c.typeId);
        p->L2R_SetNProgs(3, false, 0);
        SetDefault(p, c.def);
        CString text = c.row;
        p->ReadText(text, false);
        EXPECT_EQ(AllText(p), c.stored);
        EXPECT_EQ(text, "\r\n");
    }
}

// Exported archives carry no track: the record ends with the edit gesture and reads back so.
TEST_F(PresetParamsRecordTest, ExportedRecordsCarryNoTrack)
{
    for (WORD typeId : {kTypeIdPresetFloat, kTypeIdPresetBool}) {
        SCOPED_TRACE(typeId);
        CInstPresetBase* p = MakeWithValues(typeId, {"1"}, 0);
        m_pSynth->m_export = 1;
        const Bytes record = SaveData(p);
        const Bytes expected = typeId == kTypeIdPresetFloat
                                   ? Write([](CArchive& ar) { ar << 1 << 1.0f << BYTE(0) << 1.0f << FLT_MAX << BYTE(0); })
                                   : Write([](CArchive& ar) { ar << 1 << BYTE(1) << BYTE(0) << BYTE(1) << FLT_MAX << BYTE(0); });
        EXPECT_EQ(record, expected);
        CInstPresetBase* pCopy = Make(typeId);
        EXPECT_EQ(Read(record, [&](CArchive& ar) { pCopy->LoadData(ar, 171); }), 0u);
        m_pSynth->m_export = 0;
        EXPECT_EQ(AllText(pCopy), AllText(p));
        EXPECT_GT(SaveData(p).size(), record.size());
    }
}
