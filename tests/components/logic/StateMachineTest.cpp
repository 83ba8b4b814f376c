// The state machine component: what a definition text declares (and how much of a faulty one stays
// in force), the stepping on events, resets, and the outputs it fires.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "components/logic/StateMachine.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"

namespace {

constexpr WORD kStateMachineId = 268;

// Output 0 the event value, output 1 the definition text. Type id 0 has no descriptor.
class CMachineSource : public CInst {
public:
    explicit CMachineSource(CInstCustom* pParent) : CInst(0, pParent, nullptr)
    {
        auto* pEvent = new CConnectorOut(this, 0, 0, 1);
        pEvent->SetType(kConnectorInt);
        m_outputs.push_back(pEvent);
        auto* pText = new CConnectorOut(this, 1, 0, 3);
        pText->SetType(kConnectorString);
        m_outputs.push_back(pText);
    }
    int R2L_GetInt(DWORD, int) override { return m_event; }
    CString R2L_GetString(DWORD, int) override { return m_text; }

    int m_event = 0;
    CString m_text;
};

// Input 0 hears output 0 (state), input 1 output 1 (valid).
class CMachineSink : public CInst {
public:
    explicit CMachineSink(CInstCustom* pParent) : CInst(0, pParent, nullptr)
    {
        for (int i = 0; i < 2; ++i) {
            auto* pIn = new CConnectorIn(this, i, 0, static_cast<SHORT>(2 * i + 1));
            pIn->SetType(i == 0 ? kConnectorInt : kConnectorBoolean);
            m_inputs.push_back(pIn);
        }
    }
    void L2R_TriggerId(DWORD id, int index) override { m_fired.emplace_back(index, id); }
    std::vector<std::pair<int, DWORD>> m_fired;
};

// A state as the tests write it: its number and its transitions (event, target).
struct SState {
    int id;
    std::vector<std::pair<int, int>> transitions;
    bool operator==(const SState&) const = default;
};

std::vector<SState> Describe(const CInstStateMachine& machine)
{
    std::vector<SState> states;
    for (const auto& pState : machine.GetStates()) {
        SState s{pState->m_id, {}};
        for (const auto& pTransition : pState->m_transitions)
            s.transitions.emplace_back(pTransition->m_input, pTransition->m_target);
        states.push_back(s);
    }
    return states;
}

class StateMachineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pMachine = Add(dynamic_cast<CInstStateMachine*>(CreateInstById(kStateMachineId, &m_root, nullptr)));
        ASSERT_NE(m_pMachine, nullptr);
        m_pSource = Add(new CMachineSource(&m_root));
        m_pSink = Add(new CMachineSink(&m_root));
        m_root.AddLink(m_pSource->GetOutput(0), m_pMachine->GetInput(0));
        m_root.AddLink(m_pSource->GetOutput(1), m_pMachine->GetInput(1));
        m_root.AddLink(m_pMachine->GetOutput(0), m_pSink->GetInput(0));
        m_root.AddLink(m_pMachine->GetOutput(1), m_pSink->GetInput(1));
    }

    template <class T> T* Add(T* p)
    {
        p->SetContentsIndex(static_cast<short>(m_root.GetContents().size()));
        m_root.GetContents().push_back(p);
        return p;
    }

    // Far above the ids the engine-less counter hands out, so "an id of its own" can be told apart.
    static constexpr DWORD kDefineId = 0xF0000000u;

    void Define(const char* text)
    {
        m_pSource->m_text = text;
        m_pMachine->L2R_TriggerId(kDefineId, 1);
    }
    // Sends an event; the reported state afterwards, or -999 when output 0 did not fire.
    int Event(int value, DWORD id = 60)
    {
        m_pSink->m_fired.clear();
        m_pSource->m_event = value;
        m_pMachine->L2R_TriggerId(id, 0);
        const bool fired = !m_pSink->m_fired.empty();
        if (fired) {
            EXPECT_EQ(m_pSink->m_fired, (std::vector<std::pair<int, DWORD>>{{0, id}}));
        }
        return fired ? m_pMachine->GetOutput(0)->GetInt(id + 1) : -999;
    }

    CInstCustom m_root{1, nullptr, nullptr};
    CInstStateMachine* m_pMachine = nullptr;
    CMachineSource* m_pSource = nullptr;
    CMachineSink* m_pSink = nullptr;
};

TEST_F(StateMachineTest, ConnectorsComeFromTheDescriptor)
{
    const int inputs[] = {kConnectorInt, kConnectorString, kConnectorTrigger};
    const int outputs[] = {kConnectorInt, kConnectorBoolean};
    ASSERT_EQ(m_pMachine->GetInputCount(), 3);
    ASSERT_EQ(m_pMachine->GetOutputCount(), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_pMachine->GetInput(i)->GetType(), inputs[i]);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(m_pMachine->GetOutput(i)->GetType(), outputs[i]);
    EXPECT_FALSE(m_pMachine->GetName().IsEmpty());
}

TEST_F(StateMachineTest, DefinitionsDeclareStatesAndTransitions)
{
    const struct {
        const char* text;
        bool valid;
        std::vector<SState> states;
    } cases[] = {
        {"", true, {}},
        {" \t\r\n\v\f", true, {}},
        {"s 0; 1 -> 2; 3 -> 0; s 2; 1 -> 0;", true, {{0, {{1, 2}, {3, 0}}}, {2, {{1, 0}}}}},
        {"\n  s1;1->2;s2;", true, {{1, {{1, 2}}}, {2, {}}}},
        {"s\t5 ;\n-1\n->\n+7\n;", true, {{5, {{-1, 7}}}}},
        {"s 0; 1 -> 2;\n", false, {{0, {{1, 2}}}}},         // white space after the last statement
        {"s 0; 1 -> 2; ", false, {{0, {{1, 2}}}}},
        {"s 1; 2 -> 3", false, {{1, {}}}},                   // breaks off before ';'
        {"s 1; 2 -> 3; go", false, {{1, {{2, 3}}}}},
        {"s 1; 2 - > 3;", false, {{1, {}}}},
        {"S 1;", false, {}},
        {"s + 1;", false, {}},
        {"4 -> 5; s 1; 6 -> 7;", true, {{1, {{6, 7}}}}},     // before any state: dropped
        {"s 1; s 1; 1 -> 1;", true, {{1, {}}, {1, {{1, 1}}}}},
        {"s -2147483648; 2147483647 -> 0;", true, {{-2147483648, {{2147483647, 0}}}}},
        {"s 2147483648;", false, {}},
        {"s 0; -2147483649 -> 1;", false, {{0, {}}}},
        {"s 00012; +3 -> -0;", true, {{12, {{3, 0}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        m_pSink->m_fired.clear();
        Define(c.text);
        EXPECT_EQ(m_pMachine->IsDefinitionValid(), c.valid);
        EXPECT_EQ(m_pMachine->GetOutput(1)->GetBoolean(1), c.valid);
        EXPECT_EQ(Describe(*m_pMachine), c.states);
        const CSMachState* pFirst = c.states.empty() ? nullptr : m_pMachine->GetStates().front().get();
        EXPECT_EQ(m_pMachine->GetInitialState(), pFirst);
        EXPECT_EQ(m_pMachine->GetCurrentState(), pFirst);
        // Output 1 fires with an id of its own; output 0 stays quiet.
        ASSERT_EQ(m_pSink->m_fired.size(), 1u);
        EXPECT_EQ(m_pSink->m_fired[0].first, 1);
        EXPECT_NE(m_pSink->m_fired[0].second, kDefineId);
    }
}

TEST_F(StateMachineTest, TheDefaultMachineTogglesOnEventOne)
{
    EXPECT_FALSE(m_pMachine->IsDefinitionValid());
    EXPECT_EQ(Describe(*m_pMachine), (std::vector<SState>{{0, {{1, 2}}}, {2, {{1, 0}}}}));
    EXPECT_EQ(Event(0), -999);
    EXPECT_EQ(Event(1), 2);
    EXPECT_EQ(Event(1), 0);
    EXPECT_EQ(Event(1), 2);
}

TEST_F(StateMachineTest, EventsFollowTheCurrentStatesTransitions)
{
    const struct {
        const char* text;
        std::vector<std::pair<int, int>> steps;   // event, reported state or -999 when nothing fires
    } cases[] = {
        {"s 0; 1 -> 1; 2 -> 2; s 1; 0 -> 0; s 2; 0 -> 1;", {{1, 1}, {1, -999}, {0, 0}, {2, 2}, {0, 1}, {5, -999}}},
        {"s 0; 7 -> 1; 7 -> 2; s 1; s 2;", {{7, 1}}},                       // the first declared wins
        {"s 3; 1 -> 4; s 4; 1 -> 3; s 4; 2 -> 3;", {{1, 4}, {1, -999}, {2, 3}}},   // the later copy
        {"s 0; 1 -> 9; 2 -> 5;", {{1, 9}, {2, 5}, {1, 9}}},                 // no state 9: stays in 0
        {"", {{1, -999}, {0, -999}}},
        {"s 0; 1 -> 1; s 1; 1 -> 0;", {{-1, -999}, {1, 1}, {1, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Define(c.text);
        for (const auto& step : c.steps) {
            SCOPED_TRACE(step.first);
            EXPECT_EQ(Event(step.first), step.second);
        }
    }
}

TEST_F(StateMachineTest, ANewDefinitionKeepsTheReportedNumberUntilTheNextStep)
{
    Define("s 4; 1 -> 5; s 5;");
    EXPECT_EQ(m_pMachine->GetCurrentStateId(), 0);
    EXPECT_EQ(Event(1), 5);
    Define("s 8; 1 -> 9; s 9; 2 -> 8;");
    EXPECT_EQ(m_pMachine->GetCurrentStateId(), 5);
    EXPECT_EQ(m_pMachine->GetOutput(0)->GetInt(3), 5);
    EXPECT_EQ(Event(2), -999);   // matched against the new first state, 8
    EXPECT_EQ(Event(1), 9);
}

TEST_F(StateMachineTest, ResetReturnsToTheFirstStateAndAlwaysFires)
{
    Define("s 3; 1 -> 6; s 6; 1 -> 3;");
    EXPECT_EQ(Event(1), 6);
    m_pSink->m_fired.clear();
    m_pMachine->L2R_TriggerId(70, 2);
    EXPECT_EQ(m_pMachine->GetCurrentStateId(), 3);
    EXPECT_EQ(m_pSink->m_fired, (std::vector<std::pair<int, DWORD>>{{0, 70}}));
    EXPECT_EQ(Event(1), 6);

    Define("   ");
    m_pSink->m_fired.clear();
    m_pMachine->L2R_TriggerId(71, 2);
    EXPECT_EQ(m_pMachine->GetCurrentStateId(), 6);   // no first state: the number stays
    EXPECT_EQ(m_pSink->m_fired, (std::vector<std::pair<int, DWORD>>{{0, 71}}));

    m_pSink->m_fired.clear();
    m_pMachine->L2R_TriggerId(72, 3);   // no such input
    EXPECT_TRUE(m_pSink->m_fired.empty());
}

TEST_F(StateMachineTest, InitReadsTheDefinition)
{
    m_pSource->m_text = "s 11; 1 -> 12;";
    m_pSink->m_fired.clear();
    m_pMachine->Init();
    EXPECT_TRUE(m_pMachine->IsDefinitionValid());
    EXPECT_EQ(Describe(*m_pMachine), (std::vector<SState>{{11, {{1, 12}}}}));
    ASSERT_EQ(m_pSink->m_fired.size(), 1u);
    EXPECT_EQ(m_pSink->m_fired[0].first, 1);
}

TEST_F(StateMachineTest, LongAndHostileDefinitionsAreReadWithoutTrouble)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "s " + std::to_string(i) + "; 1 -> " + std::to_string(i + 1) + ";";
    Define(text.c_str());
    EXPECT_TRUE(m_pMachine->IsDefinitionValid());
    EXPECT_EQ(m_pMachine->GetStates().size(), 20000u);
    EXPECT_EQ(Event(1), 1);

    for (const char* bad : {"s 99999999999999999999999;", "s 1; 1 ->", "\xFF\xFE s 1;", "->;;;", "s;"}) {
        SCOPED_TRACE(bad);
        Define(bad);
        EXPECT_FALSE(m_pMachine->IsDefinitionValid());
    }
}

} // namespace
