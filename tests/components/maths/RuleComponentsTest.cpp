#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/maths/RuleComponents.h"
#include "core/Link.h"
#include "engine/Synth.h"
#include "tests/components/maths/TextComponentFixture.h"

namespace {

constexpr WORD kParser = 243;
constexpr WORD kReal = 244, kInt = 245, kOr = 246, kString = 247, kStar = 248, kAction = 250, kAlnum = 251,
               kSequence = 252, kAlpha = 254, kPlus = 255, kOptional = 264, kRange = 265;

// One input whose triggers go to a shared log under a name, with the value read at that moment.
class CLogInput : public CInst {
public:
    CLogInput(CInstCustom* pParent, std::vector<std::string>* pLog, std::string name, int type)
        : CInst(0, pParent, nullptr), m_pLog(pLog), m_name(std::move(name))
    {
        auto* pIn = new CConnectorIn(this, 0, 0, 0);
        pIn->SetType(type);
        m_inputs.push_back(pIn);
    }
    void L2R_TriggerId(DWORD id, int) override
    {
        std::string entry = m_name;
        CConnectorIn* pIn = GetInput(0);
        if (pIn->GetType() == kConnectorInt)
            entry += "=" + std::to_string(pIn->GetInt(id));
        else if (pIn->GetType() == kConnectorString)
            entry += "=" + pIn->GetString(id).str();
        else if (pIn->GetType() == kConnectorFloat)
            entry += "=" + std::to_string(pIn->GetFloat(id));
        else if (pIn->GetType() == kConnectorBoolean)
            entry += pIn->GetBoolean(id) ? "=true" : "=false";
        m_pLog->push_back(entry);
    }

private:
    std::vector<std::string>* m_pLog;
    std::string m_name;
};

class RuleComponentsTest : public EngineModuleFixture {
protected:
    void SetUp() override
    {
        EngineModuleFixture::SetUp();
        m_pParser = Make(kParser);
        m_pText = Add(new CTextValueSource(m_root.get(), kConnectorString));
        m_root->AddLink(m_pText->GetOutput(0), m_pParser->GetInput(0));
        Log(m_pParser, 1, "matched", kConnectorBoolean);
        Log(m_pParser, 2, "before", kConnectorTrigger);
        Log(m_pParser, 3, "after", kConnectorTrigger);
    }
    // A rule component whose input 0 takes the rule of output n of the component on its left.
    CInst* Rule(CInst* pLeft, int n, WORD typeId, const char* text = nullptr)
    {
        CInst* p = Make(typeId);
        m_root->AddLink(pLeft->GetOutput(n), p->GetInput(0));
        if (text) {
            auto* pSource = Add(new CTextValueSource(m_root.get(), kConnectorString));
            pSource->m_text = text;
            m_root->AddLink(pSource->GetOutput(0), p->GetInput(1));
        }
        return p;
    }
    void Link(CInst* pLeft, int n, CInst* pRight) { m_root->AddLink(pLeft->GetOutput(n), pRight->GetInput(0)); }
    void Log(CInst* p, int output, const std::string& name, int type)
    {
        auto* pLog = Add(new CLogInput(m_root.get(), &m_log, name, type));
        m_root->AddLink(p->GetOutput(output), pLog->GetInput(0));
    }
    // Fetches the grammar again, as after a change, and parses the text.
    bool Parse(const std::string& text, bool bRebuild = true)
    {
        if (bRebuild)
            m_pParser->RebuildRules();
        m_pText->m_text = CString(text.c_str());
        m_log.clear();
        m_pParser->L2R_TriggerId(m_pParser->NewTriggerId(), 0);
        return m_pParser->R2L_GetBoolean(0, 1);
    }

    CInst* m_pParser = nullptr;
    CTextValueSource* m_pText = nullptr;
    std::vector<std::string> m_log;
};

struct GrammarCase {
    const char* name;
    std::function<void(RuleComponentsTest&, CInst* pParser)> build;
    std::vector<std::pair<std::string, bool>> texts;
};

} // namespace

// Friend-free access for the table: the fixture's helpers are protected.
class RuleGrammarTable : public RuleComponentsTest {
public:
    using RuleComponentsTest::Link;
    using RuleComponentsTest::Rule;
};

TEST_F(RuleGrammarTable, MatchesTheWholeTextOrNothing)
{
    const std::vector<GrammarCase> cases = {
        {"string then integer",
         [](RuleComponentsTest& t, CInst* p) {
             auto& f = static_cast<RuleGrammarTable&>(t);
             CInst* pSeq = f.Rule(p, 0, kSequence);
             f.Rule(pSeq, 0, kString, "hello");
             f.Rule(pSeq, 1, kInt);
         },
         {{"hello 42", true}, {"hello42", true}, {"  hello 42", true}, {"hello 42 ", false}, {"hello", false}}},
        {"plus over alpha",
         [](RuleComponentsTest& t, CInst* p) {
             auto& f = static_cast<RuleGrammarTable&>(t);
             f.Rule(f.Rule(p, 0, kPlus), 0, kAlpha);
         },
         {{"abc", true}, {"a b c", true}, {"abc1", false}, {"", false}}},
        {"integer range",
         [](RuleComponentsTest& t, CInst* p) { static_cast<RuleGrammarTable&>(t).Rule(p, 0, kInt); },
         {{"2147483648", false}, {"-2147483648", true}, {"+7", true}, {"2147483647", true}, {"- 7", false}}},
        {"real",
         [](RuleComponentsTest& t, CInst* p) { static_cast<RuleGrammarTable&>(t).Rule(p, 0, kReal); },
         {{"1.5", true}, {".5", true}, {"5.", true}, {"-2e3", true}, {".", false}, {"e3", false}}},
        {"range az",
         [](RuleComponentsTest& t, CInst* p) { static_cast<RuleGrammarTable&>(t).Rule(p, 0, kRange, "az"); },
         {{"q", true}, {"Q", false}, {"qq", false}}},
        {"one-character range leaves the rule as it was",
         [](RuleComponentsTest& t, CInst* p) { static_cast<RuleGrammarTable&>(t).Rule(p, 0, kRange, "a"); },
         {{"a", false}, {"", false}}},
        {"reversed range holds nothing",
         [](RuleComponentsTest& t, CInst* p) { static_cast<RuleGrammarTable&>(t).Rule(p, 0, kRange, "za"); },
         {{"q", false}}},
        {"or settles on its first choice",
         [](RuleComponentsTest& t, CInst* p) {
             auto& f = static_cast<RuleGrammarTable&>(t);
             CInst* pOr = f.Rule(p, 0, kOr);
             f.Rule(pOr, 0, kString, "ab");
             f.Rule(pOr, 1, kString, "abc");
         },
         {{"abc", false}, {"ab", true}}},
        {"sequence with an optional over itself",
         [](RuleComponentsTest& t, CInst* p) {
             auto& f = static_cast<RuleGrammarTable&>(t);
             CInst* pSeq = f.Rule(p, 0, kSequence);
             f.Rule(pSeq, 0, kString, "a");
             CInst* pOpt = f.Rule(pSeq, 1, kOptional);
             f.Link(pOpt, 0, pSeq);
         },
         {{"a", true}, {"aa", true}, {"a a a", true}, {"", false}, {"ab", false}}},
        {"star over an optional ends",
         [](RuleComponentsTest& t, CInst* p) {
             auto& f = static_cast<RuleGrammarTable&>(t);
             f.Rule(f.Rule(f.Rule(p, 0, kStar), 0, kOptional), 0, kString, "x");
         },
         {{"", true}, {"xxx", true}, {"xy", false}}},
        {"plus over an empty string ends",
         [](RuleComponentsTest& t, CInst* p) {
             auto& f = static_cast<RuleGrammarTable&>(t);
             f.Rule(f.Rule(p, 0, kPlus), 0, kString, "");
         },
         {{"", true}, {"a", false}}},
        {"left recursion fails instead of overflowing",
         [](RuleComponentsTest& t, CInst* p) {
             auto& f = static_cast<RuleGrammarTable&>(t);
             CInst* pSeq = f.Rule(p, 0, kSequence);
             f.Link(pSeq, 0, pSeq);
             f.Rule(pSeq, 1, kString, "a");
         },
         {{"a", false}, {"aaa", false}}},
        {"sequence with one operand takes it over",
         [](RuleComponentsTest& t, CInst* p) {
             auto& f = static_cast<RuleGrammarTable&>(t);
             f.Rule(f.Rule(p, 0, kSequence), 1, kAlnum);
         },
         {{"7", true}, {"77", false}}},
        {"unlinked operators match nothing",
         [](RuleComponentsTest& t, CInst* p) { static_cast<RuleGrammarTable&>(t).Rule(p, 0, kStar); },
         {{"", false}, {"a", false}}},
    };
    for (const GrammarCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.build(*this, m_pParser);
        for (const auto& [text, expected] : c.texts)
            EXPECT_EQ(Parse(text), expected) << '"' << text << '"';
    }
}

TEST_F(RuleGrammarTable, CapturesFireDuringTheParseBeforeTheResult)
{
    CInst* pSeq = Rule(m_pParser, 0, kSequence);
    Rule(pSeq, 0, kString, "hello");
    CInst* pInt = Rule(pSeq, 1, kInt);
    Log(pInt, 1, "int", kConnectorInt);
    EXPECT_TRUE(Parse("hello 42"));
    EXPECT_EQ(m_log, (std::vector<std::string>{"before", "int=42", "matched=true", "after"}));
}

TEST_F(RuleGrammarTable, ActionCapturesTrimmedTextOfItsSubject)
{
    CInst* pAction = Rule(m_pParser, 0, kAction);
    Rule(pAction, 0, kString, "=");
    Rule(Rule(pAction, 1, kPlus), 0, kAlnum);
    Log(pAction, 2, "text", kConnectorString);
    EXPECT_TRUE(Parse(" name ="));
    EXPECT_EQ(m_log, (std::vector<std::string>{"before", "text=name", "matched=true", "after"}));
}

TEST_F(RuleGrammarTable, CaptureInAFailingSequenceStillFires)
{
    CInst* pSeq = Rule(m_pParser, 0, kSequence);
    CInst* pReal = Rule(pSeq, 0, kReal);
    Rule(pSeq, 1, kString, "x");
    Log(pReal, 1, "real", kConnectorFloat);
    EXPECT_FALSE(Parse("2.5 y"));
    EXPECT_EQ(m_log, (std::vector<std::string>{"before", "real=2.500000", "matched=false", "after"}));
}

TEST_F(RuleGrammarTable, WithoutGrammarOnlyTheResultFires)
{
    EXPECT_FALSE(Parse("anything"));
    EXPECT_EQ(m_log, (std::vector<std::string>{"matched=false"}));
}

TEST_F(RuleGrammarTable, OneTriggerIdBuildsOnceAndTextsTakeEffectAtTheNextRebuild)
{
    CInst* pString = Rule(m_pParser, 0, kString, "one");
    EXPECT_TRUE(Parse("one"));
    auto* pSource = dynamic_cast<CTextValueSource*>(pString->GetInput(1)->GetLinks()[0]->GetFrom()->GetOwner());
    ASSERT_NE(pSource, nullptr);
    pSource->m_text = "two";
    EXPECT_TRUE(Parse("one", false));
    const DWORD id = m_pParser->NewTriggerId();
    pString->L2R_GetRule(id, 0);
    pSource->m_text = "three";
    pString->L2R_GetRule(id, 0);
    EXPECT_TRUE(Parse("two", false));
    EXPECT_TRUE(Parse("three"));
}

TEST_F(RuleGrammarTable, DeletingAReferredRuleLeavesNoDanglingElement)
{
    CInst* pPlus = Rule(m_pParser, 0, kPlus);
    CInst* pAlpha = Rule(pPlus, 0, kAlpha);
    EXPECT_TRUE(Parse("ab"));
    auto& contents = m_root->GetContents();
    contents.erase(std::find(contents.begin(), contents.end(), pAlpha));
    delete pAlpha;
    // The plus keeps its element; the deleted component's rule is empty now.
    EXPECT_FALSE(Parse("ab", false));
    EXPECT_FALSE(Parse("ab"));
}

// "a", then optionally the same rule again: each repetition nests one level deeper.
class RuleDepthTest : public RuleGrammarTable {
public:
    using RuleComponentsTest::m_pParser;
    using RuleComponentsTest::Parse;

protected:
    void SetUp() override
    {
        RuleGrammarTable::SetUp();
        CInst* pSeq = Rule(m_pParser, 0, kSequence);
        Rule(pSeq, 0, kString, "a");
        Link(Rule(pSeq, 1, kOptional), 0, pSeq);
    }
    static std::string Repeated(size_t n) { return std::string(n, 'a'); }
};

// Each case parses on a thread of its own with the given stack, as parses run on whatever thread
// delivers the trigger; sanitizer builds spend many times the stack per level of a normal build.
TEST_F(RuleDepthTest, RightRecursionFollowsTheThreadsStackAndReportsTooDeepAsAnError)
{
    struct SDepthCase {
        size_t stackKiB;
        size_t repetitions;
        bool matched;
        bool error;
    };
    const SDepthCase cases[] = {
        {64 * 1024, 600, true, false},
        {64 * 1024, 5000, true, false},
        // Past any stack here; the short one after it clears the error.
        {64 * 1024, 4000000, false, true},
        {64 * 1024, 3, true, false},
        {256, 20, true, false},
        {256, 5000, false, true},
    };
    for (const SDepthCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.repetitions << " on " << c.stackKiB << " KiB");
        struct SRun {
            RuleDepthTest* pTest;
            size_t repetitions;
            bool matched;
        } run{this, c.repetitions, false};
        auto body = [](void* pArg) -> void* {
            auto* pRun = static_cast<SRun*>(pArg);
            pRun->matched = pRun->pTest->Parse(Repeated(pRun->repetitions));
            return nullptr;
        };
        pthread_attr_t attr;
        ASSERT_EQ(pthread_attr_init(&attr), 0);
        ASSERT_EQ(pthread_attr_setstacksize(&attr, c.stackKiB * 1024), 0);
        pthread_t thread;
        ASSERT_EQ(pthread_create(&thread, &attr, body, &run), 0);
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attr);
        EXPECT_EQ(run.matched, c.matched);
        EXPECT_EQ(m_pParser->HasError(), c.error);
        EXPECT_EQ(m_root->HasError(), c.error);
    }
    // The test's own thread, whatever its stack.
    EXPECT_TRUE(Parse(Repeated(600)));
}

// Name and description as the catalogue's text files give them; a missing text loads as an empty one.
TEST_F(RuleComponentsTest, NamesAndDescriptionsComeFromTheTextFiles)
{
    struct TextCase {
        WORD typeId;
        const char* name;
        const char* description;
    };
    const TextCase cases[] = {
        {kAlpha, "Alpha", "Rule: matches one letter"},
        {kAlnum, "Alphanumeric", "Rule: matches one letter or digit"},
        {kRange, "Range", "Rule: matches one character between the two given ones"},
        {kString, "String", "Rule: matches the given text"},
        {kInt, "Integer", "Rule: matches a signed integer and captures its value"},
        {kReal, "Real", "Rule: matches a real number and captures its value"},
        {kSequence, "Sequence", "Rule: matches the first rule, then the second"},
        {kOr, "Or", "Rule: matches the first choice, or else the second"},
        {kStar, "Star", "Rule: matches its operand zero times or more"},
        {kPlus, "Plus", "Rule: matches its operand once or more"},
        {kOptional, "Optional", "Rule: matches its operand once, or nothing"},
        {kAction, "Action", "Rule: captures the text that its subject matches"},
        {kParser, "Custom Parser", "Parses a text with the grammar of the linked rule components"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.typeId);
        CInst* p = Make(c.typeId);
        EXPECT_EQ(p->GetName().str(), c.name);
        EXPECT_EQ(p->GetDescription().str(), c.description);
    }
}
