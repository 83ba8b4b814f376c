#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "components/logic/FlowComponents.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "editor/support/FacePrimitives.h"
#include "platform/mfc/Exceptions.h"
#include "engine/EngineMutex.h"
#include "platform/mfc/CrtFormat.h"
#include "tests/components/maths/AllMathsFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

class FlowTest : public AllMathsFixture {
protected:
    CMathsSink* SinkOn(CInst* p, int output)
    {
        CMathsSink* pSink = Sink(p->GetOutput(output)->GetType());
        Connect(p, output, pSink, 0);
        pSink->m_triggers.clear();
        return pSink;
    }
};

TEST_F(FlowTest, NotAnswersTheComplementAndPassesTriggers)
{
    auto* p = Make<CInstBoolNot>(256);
    CMathsSource* pIn = Feed(p, 0, kConnectorBoolean);
    CMathsSink* pOut = SinkOn(p, 0);
    pIn->m_b = true;
    EXPECT_FALSE(p->R2L_GetBoolean(NewId(), 0));
    pIn->m_b = false;
    EXPECT_TRUE(p->R2L_GetBoolean(NewId(), 0));
    const DWORD id = NewId();
    p->L2R_TriggerId(id, 0);
    EXPECT_EQ(pOut->m_triggers, std::vector<DWORD>{id});
}

TEST_F(FlowTest, IntNotAnswersTheBitwiseComplementAndPassesTriggers)
{
    auto* p = Make<CInstIntNot>(1023);
    CMathsSource* pIn = Feed(p, 0, kConnectorInt);
    CMathsSink* pOut = SinkOn(p, 0);
    for (int v : {0, -1, 5, INT_MAX, INT_MIN}) {
        pIn->m_i = v;
        EXPECT_EQ(p->R2L_GetInt(NewId(), 0), ~v) << v;
    }
    const DWORD id = NewId();
    p->L2R_TriggerId(id, 0);
    EXPECT_EQ(pOut->m_triggers, std::vector<DWORD>{id});
}

TEST_F(FlowTest, IfThenElseAnswersTheResultOfTheFirstPassingCase)
{
    struct Case {
        const char* type;
        const char* value;
        const char* op;
        std::vector<CString> cases;
        std::vector<CString> results;
        const char* expected;
    };
    const Case cases[] = {
        {"INT", "5", "=>", {"3", "5", "7"}, {"a", "b", "c"}, "b"},
        {"int", "7", "=", {"3", "5", "7"}, {"a", "b"}, "default"},
        {"int", "4", "<", {"10", "3"}, {"a", "b"}, "a"},
        {"int", "3", "<=", {"2", "3"}, {"a", "b"}, "b"},
        {"int", "0", "", {"x", "1"}, {"a", "b"}, "a"},
        {"int", "2147483647", "=", {"99999999999"}, {"a"}, "a"},
        {"Float", "2.5", ">=", {"3.0", "2.5"}, {"a", "b"}, "b"},
        {"float", "nan", "=", {"nan"}, {"a"}, "default"},
        {"float", "0.1", "=", {"0.1"}, {"a"}, "a"},
        {"text", "b", "<", {"a", "c"}, {"a", "c"}, "c"},
        {"", "B", "=", {"b", "B"}, {"lower", "upper"}, "upper"},
        {"", "b", ">", {"b"}, {"a"}, "default"},
        {"int", "1", "=", {}, {}, "default"},
    };
    auto* p = Make<CInstIfThenElse>(1006);
    CMathsSource* pType = Feed(p, 0, kConnectorString);
    CMathsSource* pValue = Feed(p, 1, kConnectorString);
    CMathsSource* pOp = Feed(p, 2, kConnectorString);
    CMathsSource* pCases = Feed(p, 3, kConnectorStringArray);
    CMathsSource* pResults = Feed(p, 4, kConnectorStringArray);
    CMathsSource* pDefault = Feed(p, 5, kConnectorString);
    pDefault->m_s = "default";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value + " " + c.op);
        pType->m_s = c.type;
        pValue->m_s = c.value;
        pValue->m_i = std::atoi(c.value);
        pValue->m_f = static_cast<float>(std::atof(c.value));
        pOp->m_s = c.op;
        pCases->m_strings = c.cases;
        pResults->m_strings = c.results;
        EXPECT_EQ(p->R2L_GetString(NewId(), 0), c.expected);
    }

    // Without either array the default answers.
    for (int input : {3, 4}) {
        auto* pAlone = Make<CInstIfThenElse>(1006);
        Connect(pDefault, 0, pAlone, 5);
        Connect(input == 3 ? pResults : pCases, 0, pAlone, input == 3 ? 4 : 3);
        EXPECT_EQ(pAlone->R2L_GetString(NewId(), 0), "default") << input;
    }
    CMathsSink* pOut = SinkOn(p, 0);
    const DWORD id = NewId();
    p->L2R_TriggerId(id, 1);
    EXPECT_EQ(pOut->m_triggers, std::vector<DWORD>{id});
}

TEST_F(FlowTest, RiseAndFallFireOnTheirEdgeOnly)
{
    struct Case {
        WORD typeId;
        std::vector<bool> inputs;
        std::vector<bool> fires;
    };
    const Case cases[] = {
        {197, {true, true, false, true}, {true, false, false, true}},
        {198, {true, false, false, true, false}, {false, true, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeId);
        auto* p = Make<CInstBoolEdge>(c.typeId);
        CMathsSource* pIn = Feed(p, 0, kConnectorBoolean);
        CMathsSink* pOut = SinkOn(p, 0);
        for (size_t i = 0; i < c.inputs.size(); ++i) {
            pOut->m_triggers.clear();
            pIn->m_b = c.inputs[i];
            p->L2R_TriggerId(NewId(), 0);
            EXPECT_EQ(!pOut->m_triggers.empty(), c.fires[i]) << i;
        }
    }
}

TEST_F(FlowTest, RiseLoadedWithTrueWaitsForAFalse)
{
    auto* p = Make<CInstBoolEdge>(197);
    CMathsSource* pIn = Feed(p, 0, kConnectorBoolean);
    CMathsSink* pOut = SinkOn(p, 0);
    EXPECT_EQ(Read(Bytes{1}, [&](CArchive& ar) { p->LoadData(ar, 40); }), 0u);
    EXPECT_EQ(Write([&](CArchive& ar) { p->SaveData(ar); }), Bytes{1});
    for (bool value : {true, false, true}) {
        pIn->m_b = value;
        p->L2R_TriggerId(NewId(), 0);
    }
    EXPECT_EQ(pOut->m_triggers.size(), 1u);
    // Older records hold no byte.
    CInstBoolToTrue old(197, &m_module, nullptr);
    EXPECT_EQ(Read(Bytes{1}, [&](CArchive& ar) { old.LoadData(ar, 39); }), 1u);
    EXPECT_FALSE(old.m_bLast);
}

TEST_F(FlowTest, LoopRunsAtMostAThousandStepsUnlessUnlimited)
{
    struct Case {
        int count;
        int start;
        bool noLimit;
        size_t steps;
    };
    const Case cases[] = {{5000, 7, false, 1000}, {1500, 0, true, 1500}, {0, 3, false, 0}, {-4, 3, false, 0},
                          {3, 2147483646, false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        auto* p = Make<CInstIntLoop>(272);
        CMathsSource* pCount = Feed(p, 0, kConnectorInt);
        CMathsSource* pStart = Feed(p, 1, kConnectorInt);
        CMathsSource* pNoLimit = Feed(p, 3, kConnectorBoolean);
        CMathsSink* pSteps = SinkOn(p, 1);
        CMathsSink* pDone = SinkOn(p, 2);
        pCount->m_i = c.count;
        pStart->m_i = c.start;
        pNoLimit->m_b = c.noLimit;
        p->L2R_TriggerId(NewId(), 2);
        EXPECT_EQ(pSteps->m_triggers.size(), c.steps);
        EXPECT_EQ(pDone->m_triggers.size(), 1u);
        if (c.steps > 0) {
            EXPECT_EQ(p->m_current, static_cast<int>(c.start + static_cast<long long>(c.steps) - 1));
        }
        EXPECT_FALSE(p->m_bRunning);
    }
}

TEST_F(FlowTest, LoopFedBackIntoItselfMarksTheLinkAndCompletes)
{
    auto* p = Make<CInstIntLoop>(272);
    CMathsSource* pCount = Feed(p, 0, kConnectorInt);
    CMathsSink* pDone = SinkOn(p, 2);
    // The new link runs the loop once; with no step nothing comes back through it.
    CLink* pBack = Connect(p, 1, p, 2);
    EXPECT_FALSE(pBack->IsTriggerLooping());
    pDone->m_triggers.clear();
    pCount->m_i = 3;
    p->L2R_TriggerId(NewId(), 2);
    EXPECT_TRUE(pBack->IsTriggerLooping());
    EXPECT_EQ(pDone->m_triggers.size(), 1u);
    EXPECT_EQ(p->m_current, 2);
}

TEST_F(FlowTest, DividerPassesEveryNthTrigger)
{
    auto* p = Make<CInstTriggerDiv>(231);
    CMathsSource* pDivisor = Source(kConnectorInt);
    pDivisor->m_i = 3;
    Connect(pDivisor, 0, p, 1);
    EXPECT_EQ(p->m_divisor, 3);
    EXPECT_TRUE(p->IsInputLinked(1));
    EXPECT_FALSE(p->IsInputLinked(0));
    CMathsSink* pOut = SinkOn(p, 0);
    std::vector<int> passed;
    for (int i = 1; i <= 9; ++i) {
        const size_t before = pOut->m_triggers.size();
        p->L2R_TriggerId(NewId(), 0);
        if (pOut->m_triggers.size() > before)
            passed.push_back(i);
    }
    EXPECT_EQ(passed, (std::vector<int>{3, 6, 9}));
}

// Counts triggers and the threads they arrive on.
class CThreadSink : public CMathsSink {
public:
    using CMathsSink::CMathsSink;
    void L2R_TriggerId(DWORD, int) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_count;
        m_threads.insert(std::this_thread::get_id());
    }
    std::mutex m_lock;
    int m_count = 0;
    std::set<std::thread::id> m_threads;
};

TEST_F(FlowTest, TriggerThreadFiresOnOneWorkerWithoutMakingTheCallerWait)
{
    auto* p = Make<CInstTriggerThread>(262);
    auto* pSink = Adopt(std::make_unique<CThreadSink>(&m_module, kConnectorTrigger));
    Connect(p, 0, pSink, 0);
    pSink->m_count = 0;
    pSink->m_threads.clear();
    constexpr int kBurst = 10000;
    {
        // While the caller holds the engine mutex nothing can fire, so returning proves it did not wait.
        CEngineLock lock(g_engineMutex);
        for (int i = 0; i < kBurst; ++i)
            p->L2R_TriggerId(NewId(), 0);
        EXPECT_GT(p->GetPending(), 0u);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (p->GetPending() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard<std::mutex> guard(pSink->m_lock);
    EXPECT_EQ(pSink->m_count, kBurst);
    ASSERT_EQ(pSink->m_threads.size(), 1u);
    EXPECT_NE(*pSink->m_threads.begin(), std::this_thread::get_id());
}

TEST_F(FlowTest, TriggerToIndexGrowsWithItsLinksAndAnswersTheInputTriggeredLast)
{
    auto* p = Make<CInstTriggerToIndex>(1085);
    ASSERT_EQ(p->GetInputCount(), 1);
    ASSERT_EQ(p->GetOutputCount(), 1);
    EXPECT_EQ(p->GetOutput(0)->GetType(), kConnectorInt);
    CMathsSink* pOut = SinkOn(p, 0);
    std::vector<CLink*> links;
    for (int n = 0; n < 3; ++n) {
        pOut->m_triggers.clear();
        links.push_back(Connect(Source(kConnectorTrigger), 0, p, n));
        ASSERT_EQ(p->GetInputCount(), n + 2) << "a new free input after the linked one";
        EXPECT_FALSE(pOut->m_triggers.empty()) << "a link change fires output 0";
    }
    for (int n = 0; n < p->GetInputCount(); ++n) {
        EXPECT_EQ(p->GetInput(n)->GetType(), kConnectorTrigger);
        EXPECT_EQ(p->GetInput(n)->GetPinX(), 0);
        EXPECT_EQ(p->GetInput(n)->GetPinY(), 2 * n + 3);
    }
    pOut->m_triggers.clear();
    const DWORD id = NewId();
    p->L2R_TriggerId(id, 2);
    EXPECT_EQ(p->R2L_GetInt(NewId(), 0), 2);
    EXPECT_EQ(pOut->m_triggers, std::vector<DWORD>{id});

    // Unlinking from the end takes the surplus off; one input always stays.
    const std::vector<int> left = {3, 2, 1};
    for (int k = 2; k >= 0; --k) {
        pOut->m_triggers.clear();
        Disconnect(links[static_cast<size_t>(k)]);
        EXPECT_EQ(p->GetInputCount(), left[static_cast<size_t>(2 - k)]) << k;
        ASSERT_EQ(pOut->m_triggers.size(), 1u);
        EXPECT_NE(pOut->m_triggers[0], id) << "with a new trigger id";
    }
    EXPECT_EQ(p->GetSpareInputs().size(), 3u);
    Connect(Source(kConnectorTrigger), 0, p, 0);
    EXPECT_EQ(p->GetInputCount(), 2);
    EXPECT_EQ(p->GetSpareInputs().size(), 2u) << "a spare is reused";
}

TEST_F(FlowTest, TriggerToIndexRecordsOfEveryVersionBranch)
{
    auto* p = Make<CInstTriggerToIndex>(1085);
    for (int n = 0; n < 3; ++n)
        Connect(Source(kConnectorTrigger), 0, p, n);
    ASSERT_EQ(p->GetInputCount(), 4);
    const Bytes saved = Write([&](CArchive& ar) { p->SaveData(ar); });
    EXPECT_EQ(saved, (Bytes{3, 0, 0, 0})) << "the free input is not counted";

    struct Case {
        short version;
        std::function<void(CArchive&)> write;
        int inputs;
    };
    const Case cases[] = {
        {171, [&](CArchive& ar) { ar.Write(saved.data(), static_cast<UINT>(saved.size())); }, 4},
        {148, [](CArchive& ar) { ar << int(1); }, 2},
        {147, [](CArchive& ar) { ar << BYTE(1) << int(77) << int(2) << int(78); }, 3},
        {128, [](CArchive& ar) { ar << BYTE(0) << int(77) << int(0) << int(78); }, 1},
        {127, [](CArchive& ar) { ar << int(2) << int(77) << int(78); }, 4},
        {100, [](CArchive& ar) { ar << int(0) << int(77) << int(78); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        auto* pLoaded = Make<CInstTriggerToIndex>(1085);
        EXPECT_EQ(Read(Write(c.write), [&](CArchive& ar) { pLoaded->LoadData(ar, c.version); }), 0u);
        ASSERT_EQ(pLoaded->GetInputCount(), c.inputs);
        EXPECT_EQ(pLoaded->GetInput(c.inputs - 1)->GetPinY(), 2 * (c.inputs - 1) + 3);
        EXPECT_EQ(pLoaded->GetInput(c.inputs - 1)->GetType(), kConnectorTrigger);
    }

    // A negative count, or one whose last row leaves the 16-bit pin range, is refused.
    for (int count : {-1, 16383, INT_MAX}) {
        for (short version : {short(171), short(100)}) {
            SCOPED_TRACE(std::to_string(count) + " " + std::to_string(version));
            auto* pBad = Make<CInstTriggerToIndex>(1085);
            const Bytes bad = Write([&](CArchive& ar) { ar << count << int(0) << int(0); });
            EXPECT_THROW(Read(bad, [&](CArchive& ar) { pBad->LoadData(ar, version); }), CArchiveException);
            EXPECT_EQ(pBad->GetInputCount(), 1);
        }
    }
}

namespace {

// Digits one grid unit wide, dots a quarter.
class CNarrowDotMeasurer : public ITextMeasurer {
public:
    Gdiplus::SizeF MeasureString(const CString& text, const CFaceFont&) override
    {
        float width = 0;
        for (char c : text.str())
            width += c == '.' ? 0.25f : 1.0f;
        return Gdiplus::SizeF(width, 1.0f);
    }
};

} // namespace

TEST_F(FlowTest, TriggerToIndexFaceGrowsAndCutsWideIndexLabels)
{
    auto* p = Make<CInstTriggerToIndex>(1085);
    ASSERT_NE(p->GetSymbol(), nullptr);
    CNarrowDotMeasurer measure;
    EXPECT_TRUE(LayOutIndexLabels(*p, false, &measure, CInstTriggerToIndex::kLabelFitWidth).empty())
        << "only the free input";
    EXPECT_FLOAT_EQ(p->GetBodyRect(1).Height, 5.0f) << "2 x (1 input + 1) + 1";
    EXPECT_EQ(Read(Write([](CArchive& ar) { ar << int(101); }), [&](CArchive& ar) { p->LoadData(ar, 171); }), 0u);
    ASSERT_EQ(p->GetInputCount(), 102);
    EXPECT_FLOAT_EQ(p->GetBodyRect(2).Height, 2.0f * (2 * 103 + 1));
    const Gdiplus::RectF strip = p->GetLabelRect(Gdiplus::PointF(3, 4));
    EXPECT_TRUE(strip.Equals(Gdiplus::RectF(3, 2.5f, 6, 2)));

    const auto labels = LayOutIndexLabels(*p, false, &measure, CInstTriggerToIndex::kLabelFitWidth);
    ASSERT_EQ(labels.size(), 101u) << "every input but the free one";
    struct Case {
        size_t index;
        const char* text;
        float width;
    };
    // "99": 2 + 1.75 room fits 4; "100" (4.75) and "10..." (4.5) do not, "1..." (3.5) does.
    for (const Case& c : {Case{0, "0", 2.75f}, Case{99, "99", 3.75f}, Case{100, "1...", 3.5f}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(labels[c.index]->GetText(), CString(c.text));
        EXPECT_FLOAT_EQ(labels[c.index]->GetRect().Width, c.width);
        EXPECT_FLOAT_EQ(labels[c.index]->GetRect().X, 0.0f);
        EXPECT_EQ(labels[c.index]->GetKind(), kKindStdPrimitiveInputLabel);
    }
}

TEST_F(FlowTest, RandomSeededWithOneRepeatsAFreshThreadsSequence)
{
    std::vector<int> fresh;
    std::thread([&] {
        for (int i = 0; i < 4; ++i)
            fresh.push_back(CrtRand());
    }).join();

    auto* p = Make<CInstIntRand>(483);
    CMathsSource* pSeed = Feed(p, 1, kConnectorInt);
    CMathsSink* pOut = SinkOn(p, 0);
    pSeed->m_i = 1;
    p->L2R_TriggerId(NewId(), 1);
    EXPECT_TRUE(pOut->m_triggers.empty());
    std::vector<int> drawn;
    for (int i = 0; i < 4; ++i) {
        p->L2R_TriggerId(NewId(), 0);
        drawn.push_back(p->R2L_GetInt(NewId(), 0));
    }
    EXPECT_EQ(drawn, fresh);
    EXPECT_EQ(pOut->m_triggers.size(), 4u);

    CInstIntRand copy(483, &m_module, nullptr);
    EXPECT_EQ(Read(Write([&](CArchive& ar) { p->SaveData(ar); }), [&](CArchive& ar) { copy.LoadData(ar, 1); }),
              0u);
    EXPECT_EQ(copy.m_value, drawn.back());
}

} // namespace
