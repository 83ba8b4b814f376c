#include <gtest/gtest.h>

#include <vector>

#include "components/maths/NoteName.h"
#include "core/ConnectorTypes.h"
#include "tests/components/maths/AllMathsFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr int T = kConnectorTemplate;
constexpr int I = kConnectorInt;
constexpr int S = kConnectorString;
constexpr int F = kConnectorFloat;
constexpr int IA = kConnectorIntArray;
constexpr int SA = kConnectorStringArray;

constexpr WORD kToName = 682, kFromName = 681;

TEST(NoteNameTest, WritesNames)
{
    struct SCase {
        int note;
        const char* pszName;
    };
    const SCase cases[] = {
        {0, "C--1"}, {11, "B--1"}, {12, "C-0"}, {60, "C-4"}, {66, "F#4"}, {69, "A-4"},
        {70, "A#4"}, {127, "G-9"}, {128, ""},   {-1, ""},    {-1000, ""}, {0x7FFFFFFF, ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(NoteNameOf(c.note), CString(c.pszName)) << c.note;
}

TEST(NoteNameTest, ReadsNames)
{
    struct SCase {
        const char* pszName;
        int note;
    };
    const SCase cases[] = {
        {"C-4", 60}, {"c4", 60},   {"c-4", 60},   {"C 4", 60},  {"  C-4", 60}, {"\t C 4", 60},
        {"D#4", 63}, {"Eb4", 63},  {"EB4", 63},   {"Cb4", 59},  {"B#3", 60},   {"A", 9},
        {"Cb", -1},  {"G-9", 127}, {"C--1", 0},   {"", 0},      {"   ", 0},    {"H4", 60},
        {"C10", 24}, {"x", 0},     {"F#4xyz", 66}, {"9", 0},    {"A-49", 69},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(NoteNumberOf(c.pszName), c.note) << "'" << c.pszName << "'";
}

TEST(NoteNameTest, EveryWrittenNameReadsBack)
{
    for (int note = 0; note <= 127; ++note)
        EXPECT_EQ(NoteNumberOf(NoteNameOf(note)), note) << static_cast<const char*>(NoteNameOf(note));
}

class NoteNameComponentTest : public AllMathsFixture {
protected:
    CInstAllBase* Fed(WORD typeId, int type)
    {
        CInstAllBase* p = Make(typeId);
        m_pIn = Feed(p, 0, type);
        return p;
    }

    CMathsSource* m_pIn = nullptr;
};

TEST_F(NoteNameComponentTest, SingleValues)
{
    CInstAllBase* pTo = Fed(kToName, I);
    ASSERT_EQ(Types(pTo), (std::vector<int>{I, S}));
    m_pIn->m_i = 66;
    EXPECT_EQ(pTo->R2L_GetString(NewId(), 0), CString("F#4"));
    EXPECT_EQ(pTo->R2L_GetStringArray(NewId(), 0), nullptr);

    CInstAllBase* pFrom = Fed(kFromName, S);
    ASSERT_EQ(Types(pFrom), (std::vector<int>{S, I}));
    m_pIn->m_s = "Eb3";
    EXPECT_EQ(pFrom->R2L_GetInt(NewId(), 0), 51);
    EXPECT_EQ(pFrom->R2L_GetInt(NewId(), 1), 0);
    EXPECT_EQ(pFrom->R2L_GetIntArray(NewId(), 0), nullptr);
}

TEST_F(NoteNameComponentTest, ArraysConvertEveryElementAndAreKeptPerTriggerId)
{
    CInstAllBase* pTo = Fed(kToName, IA);
    ASSERT_EQ(Types(pTo), (std::vector<int>{IA, SA}));
    EXPECT_EQ(pTo->R2L_GetString(NewId(), 0), CString());
    m_pIn->m_ints = {60, 200, 69};
    const DWORD toId = NewId();
    const std::vector<CString>* pNames = pTo->R2L_GetStringArray(toId, 0);
    ASSERT_TRUE(pNames);
    EXPECT_EQ(*pNames, (std::vector<CString>{"C-4", "", "A-4"}));
    m_pIn->m_ints = {1};
    EXPECT_EQ(*pTo->R2L_GetStringArray(toId, 0), (std::vector<CString>{"C-4", "", "A-4"}));
    EXPECT_EQ(*pTo->R2L_GetStringArray(NewId(), 0), (std::vector<CString>{"C#-1"}));

    CInstAllBase* pFrom = Fed(kFromName, SA);
    ASSERT_EQ(Types(pFrom), (std::vector<int>{SA, IA}));
    m_pIn->m_strings = {"A-4", "x"};
    const DWORD fromId = NewId();
    const std::vector<int>* pNotes = pFrom->R2L_GetIntArray(fromId, 0);
    ASSERT_TRUE(pNotes);
    EXPECT_EQ(*pNotes, (std::vector<int>{69, 0}));
    m_pIn->m_strings = {};
    EXPECT_EQ(*pFrom->R2L_GetIntArray(fromId, 0), (std::vector<int>{69, 0}));
    EXPECT_TRUE(pFrom->R2L_GetIntArray(NewId(), 0)->empty());
}

TEST_F(NoteNameComponentTest, UnlinkedArrayInputGivesAnEmptyArray)
{
    CInstAllBase* pTo = Make(kToName);
    pTo->SetInputType(0, IA);
    ASSERT_EQ(Types(pTo), (std::vector<int>{IA, SA}));
    ASSERT_TRUE(pTo->R2L_GetStringArray(NewId(), 0));
    EXPECT_TRUE(pTo->R2L_GetStringArray(NewId(), 0)->empty());
}

TEST_F(NoteNameComponentTest, InadmissibleLinksLeaveTheComponentTemplate)
{
    EXPECT_EQ(Types(Fed(kToName, S)), (std::vector<int>{T, T}));
    EXPECT_EQ(Types(Fed(kToName, F)), (std::vector<int>{T, T}));
    EXPECT_EQ(Types(Fed(kFromName, I)), (std::vector<int>{T, T}));
}

TEST_F(NoteNameComponentTest, OlderIdFixesTheTextInput)
{
    CInstAllBase* p = Make(267);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetTypeId(), kFromName);
    EXPECT_EQ(Read({}, [&](CArchive& ar) { p->LoadData(ar, 160); }), 0u);
    EXPECT_EQ(Types(p), (std::vector<int>{S, I}));
    EXPECT_EQ(p->GetFixedInputs(), std::vector<int>{0});
    Feed(p, 0, SA);
    EXPECT_EQ(Types(p), (std::vector<int>{S, I}));
}

TEST_F(NoteNameComponentTest, TypesAreSavedAndReloaded)
{
    for (WORD id : {kToName, kFromName}) {
        CInstAllBase* p = Make(id);
        p->SetOutputType(0, id == kToName ? SA : IA);
        const std::vector<int> chosen = Types(p);
        ASSERT_EQ(chosen[0], id == kToName ? IA : SA) << id;
        const Bytes data = Write([&](CArchive& ar) { p->SaveData(ar); });
        CInstAllBase* pCopy = Make(id);
        EXPECT_EQ(Read(data, [&](CArchive& ar) { pCopy->LoadData(ar, 171); }), 0u) << id;
        EXPECT_EQ(Types(pCopy), chosen) << id;
    }
}

TEST_F(NoteNameComponentTest, TriggersPassThroughAndNamesExist)
{
    for (WORD id : {kToName, kFromName}) {
        CInstAllBase* p = Make(id);
        CMathsSink* pSink = Sink(T);
        Connect(p, 0, pSink, 0);
        pSink->m_triggers.clear();
        p->L2R_TriggerId(90, 0);
        EXPECT_EQ(pSink->m_triggers, std::vector<DWORD>{90}) << id;
        EXPECT_FALSE(p->GetName().IsEmpty()) << id;
        EXPECT_FALSE(p->GetDescription().IsEmpty()) << id;
    }
}

} // namespace
