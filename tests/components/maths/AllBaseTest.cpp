#include <gtest/gtest.h>

#include <vector>

#include "components/maths/AllBase.h"
#include "components/maths/Arithmetic.h"
#include "components/maths/Functions.h"
#include "core/ConnectorTypes.h"
#include "platform/mfc/Exceptions.h"
#include "tests/components/maths/AllMathsFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

constexpr int T = kConnectorTemplate;
constexpr int F = kConnectorFloat;
constexpr int I = kConnectorInt;
constexpr int S = kConnectorString;
constexpr int FA = kConnectorFloatArray;
constexpr int IA = kConnectorIntArray;
constexpr int SA = kConnectorStringArray;
constexpr int P = kConnectorPoint;
constexpr int PA = kConnectorPointArray;
constexpr int A = kConnectorArea;
constexpr int C = kConnectorColour;
constexpr int kNoLink = -1;

constexpr WORD kAdd = 1042;
constexpr WORD kSin = 651;

class AllBaseTest : public AllMathsFixture {};

// What each connector becomes for the types linked to it (kNoLink: left unlinked).
TEST_F(AllBaseTest, LinkedTypesPickTheBestCombination)
{
    struct SCase {
        WORD typeId;
        std::vector<int> linked; // inputs, then the type of a sink on output 0
        std::vector<int> expected;
    };
    const SCase cases[] = {
        {kAdd, {kNoLink, kNoLink, kNoLink}, {T, T, T}},
        {kAdd, {F, kNoLink, kNoLink}, {F, F, F}},
        {kAdd, {F, FA, kNoLink}, {F, FA, FA}},
        {kAdd, {kNoLink, I, kNoLink}, {I, I, I}},
        {kAdd, {I, IA, kNoLink}, {I, IA, IA}},
        {kAdd, {IA, F, kNoLink}, {IA, F, FA}},
        {kAdd, {S, kNoLink, kNoLink}, {S, S, S}},
        {kAdd, {SA, S, kNoLink}, {SA, S, SA}},
        {kAdd, {A, P, kNoLink}, {A, P, A}},
        {kAdd, {P, PA, kNoLink}, {P, PA, PA}},
        // A type no combination admits at its place does not count.
        {kAdd, {C, kNoLink, kNoLink}, {T, T, T}},
        {kAdd, {C, I, kNoLink}, {I, I, I}},
        // Only the output linked: the first combination with that output type.
        {kAdd, {kNoLink, kNoLink, FA}, {F, FA, FA}},
        {kAdd, {F, F, I}, {F, F, F}},
        {kSin, {FA, kNoLink}, {FA, FA}},
        {kSin, {I, kNoLink}, {T, T}},
        {kSin, {kNoLink, PA}, {PA, PA}},
        {1172, {SA, kNoLink}, {SA, I}},
        {1172, {kNoLink, kNoLink}, {T, I}},
        {1168, {IA, kNoLink}, {IA, I}},
        {1166, {P, kNoLink}, {P, P}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type id " << c.typeId << ", case " << (&c - cases));
        CInstAllBase* p = Make(c.typeId);
        ASSERT_NE(p, nullptr);
        const int inputs = p->GetInputCount();
        for (int n = 0; n < inputs; ++n) {
            if (c.linked[n] != kNoLink)
                Feed(p, n, c.linked[n]);
        }
        if (c.linked[inputs] != kNoLink)
            Connect(p, 0, Sink(c.linked[inputs]), 0);
        EXPECT_EQ(Types(p), c.expected);
    }
}

TEST_F(AllBaseTest, RemovingLinksFallsBackToTheOtherConnectors)
{
    CInstAllBase* p = Make(kAdd);
    CLink* pFirst = Connect(Source(I), 0, p, 0);
    CLink* pSecond = Connect(Source(I), 0, p, 1);
    ASSERT_EQ(Types(p), (std::vector<int>{I, I, I}));
    Disconnect(pFirst);
    EXPECT_EQ(Types(p), (std::vector<int>{I, I, I}));
    Disconnect(pSecond);
    EXPECT_EQ(Types(p), (std::vector<int>{T, T, T}));
}

TEST_F(AllBaseTest, AdmissibleTypesListTemplateFirstThenAscending)
{
    CInstAllBase* pAdd = Make(kAdd);
    EXPECT_EQ(pAdd->GetInputTypes(0), (std::vector<int>{T, S, F, I, A, FA, IA, PA, SA, P}));
    EXPECT_EQ(pAdd->GetOutputTypes(0), (std::vector<int>{T, S, F, I, A, FA, IA, PA, SA, P}));
    EXPECT_TRUE(pAdd->GetInputTypes(2).empty());
    EXPECT_TRUE(pAdd->GetOutputTypes(1).empty());
    EXPECT_TRUE(pAdd->SupportsType(SA));
    CInstAllBase* pSin = Make(kSin);
    EXPECT_EQ(pSin->GetInputTypes(0), (std::vector<int>{T, F, FA, PA, P}));
    EXPECT_EQ(Make(1172)->GetOutputTypes(0), (std::vector<int>{I}));
}

TEST_F(AllBaseTest, OlderIdsFixInputsThatLinksDoNotMove)
{
    CInstAllBase* p = Make(59);
    ASSERT_EQ(Types(p), (std::vector<int>{F, F, T}));
    EXPECT_EQ(p->GetFixedInputs(), (std::vector<int>{0, 1}));
    EXPECT_EQ(p->GetTypeId(), kAdd);
    // A link at a fixed input runs no resolution at all.
    Connect(Source(I), 0, p, 0);
    EXPECT_EQ(Types(p), (std::vector<int>{F, F, T}));
    // A link elsewhere resolves with the fixed types weighing in.
    Connect(p, 0, Sink(F), 0);
    EXPECT_EQ(Types(p), (std::vector<int>{F, F, F}));
}

TEST_F(AllBaseTest, ChosenTypesWinAndFireTheOutput)
{
    CInstAllBase* p = Make(kAdd);
    Feed(p, 0, F);
    Feed(p, 1, F);
    CMathsSink* pSink = Sink(T);
    Connect(p, 0, pSink, 0);
    ASSERT_EQ(Types(p), (std::vector<int>{F, F, F}));
    const size_t triggersBefore = pSink->m_triggers.size();

    p->SetInputType(0, I);
    EXPECT_EQ(Types(p), (std::vector<int>{I, I, I}));
    EXPECT_EQ(p->GetFixedInputs(), (std::vector<int>{0}));
    EXPECT_EQ(pSink->m_triggers.size(), triggersBefore + 1);

    // Not admissible, or out of range, or a non-selectable output: nothing changes.
    p->SetInputType(0, C);
    p->SetInputType(2, F);
    p->SetOutputType(0, FA);
    EXPECT_EQ(Types(p), (std::vector<int>{I, I, I}));
    EXPECT_EQ(pSink->m_triggers.size(), triggersBefore + 1);

    // Template releases the choice; the link's type comes back.
    p->SetInputType(0, T);
    EXPECT_TRUE(p->GetFixedInputs().empty());
    EXPECT_EQ(Types(p), (std::vector<int>{F, F, F}));
}

TEST_F(AllBaseTest, ChoiceAgainstAFixedConnectorReleasesIt)
{
    CInstAllBase* p = Make(59);
    p->SetInputType(0, S);
    EXPECT_EQ(Types(p), (std::vector<int>{S, S, S}));
    EXPECT_EQ(p->GetFixedInputs(), (std::vector<int>{0}));
}

TEST_F(AllBaseTest, OneOperandOutputsAreSelectable)
{
    CInstAllBase* p = Make(kSin);
    p->SetOutputType(0, PA);
    EXPECT_EQ(Types(p), (std::vector<int>{PA, PA}));
    EXPECT_EQ(p->GetFixedOutputs(), (std::vector<int>{0}));
    // A link at a fixed output changes nothing.
    Connect(p, 0, Sink(F), 0);
    EXPECT_EQ(Types(p), (std::vector<int>{PA, PA}));
}

// The hooks are told once per change: a fresh notice that leaves everything Template tells nobody.
class CCountingAdd : public CInstAllAdd {
public:
    using CInstAllAdd::CInstAllAdd;
    void OnTypesChanged(DWORD id) override
    {
        m_changes.push_back(id);
        CInstAllAdd::OnTypesChanged(id);
    }
    std::vector<DWORD> m_changes;
};

TEST_F(AllBaseTest, TypesChangedOnlyOnARealChange)
{
    CCountingAdd* p = Adopt(std::make_unique<CCountingAdd>(kAdd, &m_module, nullptr));
    p->OnInputLinkChanged(0);
    EXPECT_TRUE(p->m_changes.empty());
    Feed(p, 0, F);
    EXPECT_EQ(p->m_changes.size(), 1u);
    p->OnInputLinkChanged(7);
    EXPECT_EQ(p->m_changes.size(), 1u);
}

// A component without outputs fires nothing when a type is chosen.
class COutputless : public CInstAllBase {
public:
    explicit COutputless(CInstCustom* pParent) : CInstAllBase(0, pParent, nullptr)
    {
        m_inputs.push_back(new CConnectorIn(this, 0, 0, 0));
        m_inputs[0]->SetType(T);
    }
    bool CanInputTakeType(int) override { return true; }
    const CTypeCombinationList& GetTypeCombinations() override
    {
        static const CTypeCombinationList s_list = {{T}, {F}};
        return s_list;
    }
};

TEST_F(AllBaseTest, ChoosingOnAComponentWithoutOutputs)
{
    COutputless* p = Adopt(std::make_unique<COutputless>(&m_module));
    p->SetInputType(0, F);
    EXPECT_EQ(Types(p), (std::vector<int>{F}));
}

// ---- records ------------------------------------------------------------------------------------------

Bytes TypeRecord(std::vector<int> inputs, std::vector<int> outputs, std::vector<int> fixedIn,
                 std::vector<int> fixedOut)
{
    return Write([&](CArchive& ar) {
        for (const std::vector<int>* pList : {&inputs, &outputs, &fixedIn, &fixedOut}) {
            ar << static_cast<int>(pList->size());
            for (int v : *pList)
                ar << v;
        }
    });
}

TEST_F(AllBaseTest, TypesAndChoicesSurviveARecord)
{
    CInstAllBase* p = Make(kAdd);
    Feed(p, 1, IA);
    p->SetInputType(0, I);
    ASSERT_EQ(Types(p), (std::vector<int>{I, IA, IA}));
    const Bytes data = Write([&](CArchive& ar) { p->SaveData(ar); });
    EXPECT_EQ(data, TypeRecord({I, IA}, {IA}, {0}, {}));

    CInstAllBase* pCopy = Make(kAdd);
    EXPECT_EQ(Read(data, [&](CArchive& ar) { pCopy->LoadData(ar, 171); }), 0u);
    EXPECT_EQ(Types(pCopy), (std::vector<int>{I, IA, IA}));
    EXPECT_EQ(pCopy->GetFixedInputs(), (std::vector<int>{0}));
}

TEST_F(AllBaseTest, RecordsOfEveryLayoutLoad)
{
    const Bytes oneType = Write([](CArchive& ar) { ar << BYTE(1) << F; });
    struct SCase {
        const char* pszWhat;
        WORD typeId;
        short version;
        Bytes data;
        std::vector<int> expected;
        std::vector<int> fixedIn;
        std::vector<int> fixedOut;
    };
    const SCase cases[] = {
        {"before 128 nothing is read", kAdd, 127, {}, {T, T, T}, {}, {}},
        {"one type for every admitting connector", kAdd, 140, oneType, {F, F, F}, {0, 1}, {}},
        {"one type, one-operand: output typed, not fixed", 668, 147, oneType, {F, F}, {0}, {}},
        {"surplus types are read and dropped", kAdd, 171, TypeRecord({I, I, I}, {I}, {0, 5}, {}), {I, I, I}, {0}, {}},
        {"a type not admitted is dropped, then resolved", kAdd, 171, TypeRecord({C, IA}, {IA}, {}, {}),
         {I, IA, IA}, {}, {}},
        {"fixed output of a one-operand class", kSin, 171, TypeRecord({FA}, {FA}, {}, {0, 0}), {FA, FA}, {}, {0, 0}},
        {"fixed output where outputs are not selectable", kAdd, 171, TypeRecord({F, F}, {F}, {}, {0}), {F, F, F},
         {}, {}},
        {"from 170 only: an older file reads nothing", 675, 169, {}, {T, T, T}, {}, {}},
        {"length reads types from 152", 1172, 151, {}, {T, I}, {}, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CInstAllBase* p = Make(c.typeId);
        EXPECT_EQ(Read(c.data, [&](CArchive& ar) { p->LoadData(ar, c.version); }), 0u);
        EXPECT_EQ(Types(p), c.expected);
        EXPECT_EQ(p->GetFixedInputs(), c.fixedIn);
        EXPECT_EQ(p->GetFixedOutputs(), c.fixedOut);
    }
}

TEST_F(AllBaseTest, OlderIdsWithoutTypeDataReadNothing)
{
    struct SCase {
        WORD typeId;
        std::vector<int> expected;
    };
    const SCase cases[] = {
        {128, {S, S, S}}, {304, {F, F}}, {547, {FA, FA}}, {148, {FA, F}}, {66, {F, F, F}}, {301, {I, I, I}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typeId);
        CInstAllBase* p = Make(c.typeId);
        EXPECT_FALSE(p->AreTypesSaved());
        const Bytes junk = TypeRecord({T}, {T}, {}, {});
        EXPECT_EQ(Read(junk, [&](CArchive& ar) { p->LoadData(ar, 171); }), junk.size());
        EXPECT_EQ(Types(p), c.expected);
    }
}

TEST_F(AllBaseTest, OldStringAddIsSavedUnderTheCurrentId)
{
    CInstAllBase* p = Make(128);
    const Bytes record = SaveRecord(*p);
    ASSERT_GE(record.size(), 2u);
    EXPECT_EQ(record[0] | (record[1] << 8), kAdd);
    // No resolution has run yet, so the output is still untyped.
    const Bytes expected = TypeRecord({S, S}, {T}, {0, 1}, {});
    const Bytes tail(record.end() - static_cast<long>(expected.size()), record.end());
    EXPECT_EQ(tail, expected);
}

TEST_F(AllBaseTest, TruncatedRecordRaisesTheArchiveError)
{
    const Bytes whole = TypeRecord({I, I}, {I}, {0}, {});
    for (size_t cut : {size_t{0}, size_t{3}, whole.size() - 1}) {
        SCOPED_TRACE(cut);
        CInstAllBase* p = Make(kAdd);
        const Bytes part(whole.begin(), whole.begin() + static_cast<long>(cut));
        EXPECT_THROW(Read(part, [&](CArchive& ar) { p->LoadData(ar, 171); }), CArchiveException);
    }
}

TEST_F(AllBaseTest, DivideFromId174TakesItsTypesFromTheLinksAtInit)
{
    CInstAllDivide* p = Make<CInstAllDivide>(174);
    ASSERT_TRUE(p->AreTypesFromLinks());
    auto* pLink = new CLink(&m_module);
    pLink->SetFrom(Source(I)->GetOutput(0));
    pLink->SetTo(p->GetInput(0));
    m_module.GetLinks().push_back(pLink);
    // Loading reads nothing and keeps the types; Init takes them from the links.
    EXPECT_EQ(Read({}, [&](CArchive& ar) { p->LoadData(ar, 171); }), 0u);
    EXPECT_EQ(Types(p), (std::vector<int>{T, T, T}));
    p->Init();
    EXPECT_EQ(Types(p), (std::vector<int>{I, I, I}));
}

TEST_F(AllBaseTest, TriggersPassOnWithTheSameId)
{
    for (WORD typeId : {kAdd, kSin, WORD(1168), WORD(1166), WORD(1172)}) {
        SCOPED_TRACE(typeId);
        CInst* p = Make(typeId);
        CMathsSink* pSink = Sink(T);
        Connect(p, 0, pSink, 0);
        pSink->m_triggers.clear();
        p->L2R_TriggerId(4711, p->GetInputCount() - 1);
        EXPECT_EQ(pSink->m_triggers, (std::vector<DWORD>{4711}));
    }
}

} // namespace
