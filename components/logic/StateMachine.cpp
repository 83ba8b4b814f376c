#include "components/logic/StateMachine.h"

#include <cstdlib>
#include <string>

#include <boost/spirit/include/classic_core.hpp>

#include "core/Connector.h"
#include "platform/win32/Resources.h"

namespace sp = boost::spirit::classic;

namespace {

constexpr UINT kIdsName = 25956;
constexpr UINT kIdsDescription = 25957;

// An optional sign directly followed by decimal digits, whose value fits a signed 32-bit integer.
class CInt32TextParser : public sp::parser<CInt32TextParser> {
public:
    typedef CInt32TextParser self_t;

    template <typename ScannerT>
    typename sp::parser_result<self_t, ScannerT>::type parse(ScannerT const& scan) const
    {
        typedef typename ScannerT::iterator_t iterator_t;
        const iterator_t start = scan.first;
        iterator_t it = scan.first;
        bool negative = false;
        if (it != scan.last && (*it == '+' || *it == '-')) {
            negative = *it == '-';
            ++it;
        }
        long long magnitude = 0;
        int digits = 0;
        while (it != scan.last && *it >= '0' && *it <= '9') {
            if (magnitude <= 2147483648LL)
                magnitude = magnitude * 10 + (*it - '0');
            ++it;
            ++digits;
        }
        if (digits == 0 || magnitude > (negative ? 2147483648LL : 2147483647LL))
            return scan.no_match();
        scan.first = it;
        return scan.create_match(static_cast<std::size_t>(it - start), sp::nil_t(), start, it);
    }
};

// The working data of one parse.
struct SMachineParse {
    std::vector<std::unique_ptr<CSMachState>> states;
    CSMachState* pDeclaring = nullptr;
    long first = 0;
    long second = 0;
};

// atol over the matched text.
struct StoreNumber {
    long& target;
    void operator()(const char* first, const char* last) const { target = std::atol(std::string(first, last).c_str()); }
};

struct DeclareState {
    SMachineParse& parse;
    void operator()(char) const
    {
        parse.states.push_back(std::make_unique<CSMachState>(static_cast<int>(parse.first)));
        parse.pDeclaring = parse.states.back().get();
    }
};

// A transition before the first state declaration has no state to go to and is dropped.
struct AddTransition {
    SMachineParse& parse;
    void operator()(char) const
    {
        if (parse.pDeclaring)
            parse.pDeclaring->AddTransition(static_cast<int>(parse.first), static_cast<int>(parse.second));
    }
};

} // namespace

// Character-level rules with explicit white space before each token: white space after the last
// statement is then left unread, which marks the definition as not read to its end.
class CInstStateMachine::calculator {
public:
    explicit calculator(SMachineParse& parse)
    {
        const CInt32TextParser number;
        ws = *sp::space_p;
        stateDeclaration = ws >> sp::ch_p('s') >> ws >> number[StoreNumber{parse.first}] >> ws >>
                           sp::ch_p(';')[DeclareState{parse}];
        transition = ws >> number[StoreNumber{parse.first}] >> ws >> sp::str_p("->") >> ws >>
                     number[StoreNumber{parse.second}] >> ws >> sp::ch_p(';')[AddTransition{parse}];
        definition = ws >> *(stateDeclaration | transition);
    }

    // True when the statements end at the very end of the text.
    bool Parse(const char* first, const char* last) const { return sp::parse(first, last, definition).full; }

private:
    typedef sp::rule<sp::scanner<const char*>> rule_t;
    rule_t ws;
    rule_t stateDeclaration;
    rule_t transition;
    rule_t definition;
};

CInstStateMachine::CInstStateMachine(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    // The machine that stands until the first definition: event 1 toggles between states 0 and 2.
    m_states.push_back(std::make_unique<CSMachState>(0));
    m_states.back()->AddTransition(1, 2);
    m_states.push_back(std::make_unique<CSMachState>(2));
    m_states.back()->AddTransition(1, 0);
    m_pCurrentState = m_states.front().get();
    m_pInitialState = m_pCurrentState;
    AddToSoundList();
}

CInstStateMachine::~CInstStateMachine() = default;

CString CInstStateMachine::GetName() { return LoadResString(kIdsName); }

CString CInstStateMachine::GetDescription() { return LoadResString(kIdsDescription); }

void CInstStateMachine::Init()
{
    CConnectorIn* pIn = GetInput(1);
    ParseDefinition(pIn ? pIn->GetString(NewTriggerId()) : CString());
}

bool CInstStateMachine::R2L_GetBoolean(DWORD id, int index)
{
    (void)id, (void)index;
    return m_bDefinitionValid != 0;
}

int CInstStateMachine::R2L_GetInt(DWORD id, int index)
{
    (void)id, (void)index;
    return m_currentStateId;
}

void CInstStateMachine::L2R_TriggerId(DWORD id, int index)
{
    switch (index) {
    case 0:
        OnEvent(id);
        break;
    case 1:
        if (CConnectorIn* pIn = GetInput(1))
            ParseDefinition(pIn->GetString(id));
        break;
    case 2:
        OnReset(id);
        break;
    default:
        break;
    }
}

void CInstStateMachine::ParseDefinition(const CString& text)
{
    m_pCurrentState = nullptr;
    m_pInitialState = nullptr;
    m_states.clear();

    SMachineParse parse;
    const calculator grammar(parse);
    const char* pszText = text;
    const char* pEnd = pszText + text.GetLength();
    m_bDefinitionValid = grammar.Parse(pszText, pEnd) ? 1 : 0;

    m_states = std::move(parse.states);
    m_pInitialState = m_states.empty() ? nullptr : m_states.front().get();
    m_pCurrentState = m_pInitialState;
    if (CConnectorOut* pOut = GetOutput(1))
        pOut->Trigger(NewTriggerId());
}

void CInstStateMachine::OnEvent(DWORD id)
{
    CConnectorIn* pIn = GetInput(0);
    if (!pIn)
        return;
    const int value = pIn->GetInt(id);
    if (!m_pCurrentState)
        return;
    const CSMachTransition* pTaken = nullptr;
    for (const auto& pTransition : m_pCurrentState->m_transitions) {
        if (pTransition->m_input == value) {
            pTaken = pTransition.get();
            break;
        }
    }
    if (!pTaken)
        return;
    m_currentStateId = pTaken->m_target;
    // The last state of that number; without one the machine stays where it was.
    for (auto it = m_states.rbegin(); it != m_states.rend(); ++it) {
        if ((*it)->m_id == pTaken->m_target) {
            m_pCurrentState = it->get();
            break;
        }
    }
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(id);
}

void CInstStateMachine::OnReset(DWORD id)
{
    m_pCurrentState = m_pInitialState;
    if (m_pInitialState)
        m_currentStateId = m_pInitialState->m_id;
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(id);
}
