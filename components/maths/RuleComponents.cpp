#include "components/maths/RuleComponents.h"

#include <pthread.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include <boost/spirit/include/classic_core.hpp>
#include <boost/spirit/include/classic_stored_rule.hpp>

#include "core/Connector.h"
#include "core/InstCustom.h"
#include "engine/Synth.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Resources.h"

namespace sc = boost::spirit::classic;

namespace {

using RuleScanner = sc::scanner<const char*, sc::scanner_policies<sc::skipper_iteration_policy<>>>;
using StoredRule = sc::stored_rule<RuleScanner>;

// Each rule reference nests a parse one level deeper on the calling thread's stack, whatever thread that
// is; past the floor the reference fails and the parse reports the text as too deep. This also ends
// recursion that consumes nothing (a sequence whose first element is itself).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kSanitizerFactor = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr std::size_t kSanitizerFactor = 4;
#else
constexpr std::size_t kSanitizerFactor = 1;
#endif
#else
constexpr std::size_t kSanitizerFactor = 1;
#endif
// Room kept below the floor for what runs between two references and for the captures' triggers.
constexpr std::size_t kStackMargin = 128 * 1024 * kSanitizerFactor;
// Assumed room where the thread's stack cannot be told (the frame lies outside the stack it reports).
constexpr std::size_t kUnknownStackRoom = 64 * 1024;

std::uintptr_t FindStackFloor()
{
    const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    pthread_attr_t attr;
    void* pBase = nullptr;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        if (pthread_attr_getstack(&attr, &pBase, &size) != 0)
            size = 0;
        pthread_attr_destroy(&attr);
    }
    const auto low = reinterpret_cast<std::uintptr_t>(pBase);
    if (size == 0 || frame <= low || frame > low + size)
        return frame > kUnknownStackRoom ? frame - kUnknownStackRoom : frame;
    // A small stack keeps a quarter of itself as the margin.
    const std::size_t margin = std::min(kStackMargin, size / 4);
    return frame - low > margin ? low + margin : frame;
}

bool StackTooDeep()
{
    thread_local const std::uintptr_t tFloor = FindStackFloor();
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < tFloor;
}

// Set when a reference of the running parse on this thread failed for depth.
thread_local bool tTooDeep = false;

} // namespace

// The rule object of one rule component: its identity stays while its parser is replaced at each build.
class CRule : public std::enable_shared_from_this<CRule> {
public:
    StoredRule m_parser;
    // Cleared when the component goes, so captures of a rule that outlives it do nothing.
    CInstRule* m_pOwner = nullptr;
};

namespace {

// A parser whose match carries no value.
template <typename DerivedT> struct NilParser : sc::parser<DerivedT> {
    template <typename ScannerT> struct result {
        typedef typename sc::match_result<ScannerT, sc::nil_t>::type type;
    };
};

// Refers to a rule object, so it follows that object's later rebuilds.
struct RuleRef : NilParser<RuleRef> {
    typedef RuleRef self_t;

    explicit RuleRef(std::shared_ptr<CRule> p) : m_pRule(std::move(p)) {}

    template <typename ScannerT> typename sc::parser_result<self_t, ScannerT>::type parse(const ScannerT& scan) const
    {
        if (tTooDeep || StackTooDeep()) {
            tTooDeep = true;
            return scan.no_match();
        }
        // A copy shares the parser, which then lives through a rebuild that a capture may cause.
        const StoredRule parser = m_pRule->m_parser;
        return parser.parse(scan);
    }

    std::shared_ptr<CRule> m_pRule;
};

// Greedy repetition that ends at an iteration consuming nothing, so an operand matching the empty text
// cannot loop for ever.
struct Repeat : NilParser<Repeat> {
    typedef Repeat self_t;

    Repeat(RuleRef subject, int nMin) : m_subject(std::move(subject)), m_nMin(nMin) {}

    template <typename ScannerT> typename sc::parser_result<self_t, ScannerT>::type parse(const ScannerT& scan) const
    {
        auto hit = scan.empty_match();
        int n = 0;
        for (;;) {
            const char* save = scan.first;
            auto next = m_subject.parse(scan);
            if (!next) {
                scan.first = save;
                break;
            }
            scan.concat_match(hit, next);
            ++n;
            if (scan.first == save)
                break;
        }
        if (n < m_nMin)
            return scan.no_match();
        return hit;
    }

    RuleRef m_subject;
    int m_nMin;
};

// Reports the characters its subject matched, from after the skipped whitespace, to the owner.
template <typename P> struct Capture : NilParser<Capture<P>> {
    typedef Capture<P> self_t;

    Capture(P subject, std::shared_ptr<CRule> pRule) : m_subject(std::move(subject)), m_pRule(std::move(pRule)) {}

    template <typename ScannerT> typename sc::parser_result<self_t, ScannerT>::type parse(const ScannerT& scan) const
    {
        scan.at_end(); // lets the skipper run
        const char* first = scan.first;
        auto hit = m_subject.parse(scan);
        if (!hit)
            return scan.no_match();
        if (m_pRule->m_pOwner)
            m_pRule->m_pOwner->OnCapture(first, scan.first);
        return scan.create_match(hit.length(), sc::nil_t(), first, scan.first);
    }

    P m_subject;
    std::shared_ptr<CRule> m_pRule;
};

// A literal held by value: the text it was built from may change after the build.
struct Literal : NilParser<Literal> {
    typedef Literal self_t;

    explicit Literal(std::string text) : m_text(std::move(text)) {}

    template <typename ScannerT> typename sc::parser_result<self_t, ScannerT>::type parse(const ScannerT& scan) const
    {
        const char* p = m_text.data();
        auto hit = sc::strlit<const char*>(p, p + m_text.size()).parse(scan);
        if (!hit)
            return scan.no_match();
        return scan.create_match(hit.length(), sc::nil_t(), scan.first, scan.first);
    }

    std::string m_text;
};

// The primitive, then next where next is linked.
template <typename P> void SetThenNext(StoredRule& target, const P& p, const std::shared_ptr<CRule>& pNext)
{
    if (pNext)
        target = p >> RuleRef(pNext);
    else
        target = p;
}

std::string Trimmed(const char* first, const char* last)
{
    while (first < last && std::isspace(static_cast<unsigned char>(*first)))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(last[-1])))
        --last;
    return std::string(first, last);
}

UINT NameId(ERuleKind kind)
{
    static const UINT ids[] = {25099, 25097, 25109, 25117, 25101, 25111, 25113, 25105, 25115, 25107, 25103, 25095};
    return ids[static_cast<int>(kind)];
}

} // namespace

CInstRule::CInstRule(WORD typeId, CInstCustom* pParent, const float* pPosition, UINT nameId, UINT descriptionId)
    : CInst(typeId, pParent, pPosition), m_pRule(std::make_shared<CRule>()), m_nameId(nameId),
      m_descriptionId(descriptionId)
{
    m_pRule->m_pOwner = this;
}

CInstRule::~CInstRule()
{
    // Elements elsewhere may still refer to the object; emptying it also ends any cycle through it.
    m_pRule->m_pOwner = nullptr;
    m_pRule->m_parser = StoredRule();
}

CString CInstRule::GetName() { return LoadResString(m_nameId); }

CString CInstRule::GetDescription() { return LoadResString(m_descriptionId); }

CRule* CInstRule::L2R_GetRule(DWORD id, int index)
{
    (void)index;
    if (id != m_lastBuild) {
        m_lastBuild = id;
        Build(id);
    }
    return m_pRule.get();
}

void CInstRule::OnCapture(const char* first, const char* last)
{
    (void)first;
    (void)last;
}

std::shared_ptr<CRule> CInstRule::OutputRule(int n, DWORD id)
{
    CConnectorOut* pOut = GetOutput(n);
    CRule* p = pOut ? pOut->L2R_GetRule(id) : nullptr;
    return p ? p->shared_from_this() : nullptr;
}

CInstRuleElement::CInstRuleElement(WORD typeId, CInstCustom* pParent, const float* pPosition, ERuleKind kind)
    : CInstRule(typeId, pParent, pPosition, NameId(kind), NameId(kind) - 1), m_kind(kind)
{
}

int CInstRuleElement::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    (void)index;
    return m_kind == ERuleKind::Int ? m_capturedInt : 0;
}

float CInstRuleElement::R2L_GetFloat(DWORD id, int index)
{
    (void)id;
    (void)index;
    return m_kind == ERuleKind::Real ? m_capturedReal : 0.0f;
}

CString CInstRuleElement::R2L_GetString(DWORD id, int index)
{
    (void)id;
    (void)index;
    return m_kind == ERuleKind::Action ? m_capturedText : CString();
}

void CInstRuleElement::OnCapture(const char* first, const char* last)
{
    const std::string text = Trimmed(first, last);
    int output = 1;
    switch (m_kind) {
    case ERuleKind::Int:
        m_capturedInt = static_cast<int>(std::atol(text.c_str()));
        break;
    case ERuleKind::Real:
        m_capturedReal = static_cast<float>(std::atof(text.c_str()));
        break;
    case ERuleKind::Action:
        m_capturedText = CString(text.c_str());
        output = 2;
        break;
    default:
        return;
    }
    if (CConnectorOut* pOut = GetOutput(output))
        pOut->Trigger(NewTriggerId());
}

void CInstRuleElement::Build(DWORD id)
{
    StoredRule& target = m_pRule->m_parser;
    switch (m_kind) {
    case ERuleKind::Alpha:
        SetThenNext(target, sc::alpha_p, OutputRule(0, id));
        return;
    case ERuleKind::Alnum:
        SetThenNext(target, sc::alnum_p, OutputRule(0, id));
        return;
    case ERuleKind::Range: {
        std::shared_ptr<CRule> pNext = OutputRule(0, id);
        CConnectorIn* pIn = GetInput(1);
        m_text = pIn ? pIn->GetString(id) : CString();
        if (m_text.GetLength() < 2)
            return;
        const char first = m_text.GetString()[0];
        const char last = m_text.GetString()[1];
        // The range parser insists on first <= last; a reversed range holds no character.
        if (last < first)
            SetThenNext(target, sc::nothing_p, pNext);
        else
            SetThenNext(target, sc::range_p(first, last), pNext);
        return;
    }
    case ERuleKind::String: {
        std::shared_ptr<CRule> pNext = OutputRule(0, id);
        CConnectorIn* pIn = GetInput(1);
        m_text = pIn ? pIn->GetString(id) : CString();
        SetThenNext(target, Literal(m_text.GetString()), pNext);
        return;
    }
    case ERuleKind::Int:
        SetThenNext(target, Capture<std::decay_t<decltype(sc::int_p)>>(sc::int_p, m_pRule), OutputRule(0, id));
        return;
    case ERuleKind::Real:
        SetThenNext(target, Capture<std::decay_t<decltype(sc::real_p)>>(sc::real_p, m_pRule), OutputRule(0, id));
        return;
    case ERuleKind::Sequence:
    case ERuleKind::Or: {
        std::shared_ptr<CRule> pFirst = OutputRule(0, id);
        std::shared_ptr<CRule> pSecond = OutputRule(1, id);
        if (pFirst && pSecond) {
            if (m_kind == ERuleKind::Sequence)
                target = RuleRef(pFirst) >> RuleRef(pSecond);
            else
                target = RuleRef(pFirst) | RuleRef(pSecond);
        } else if (pFirst || pSecond) {
            target = (pFirst ? pFirst : pSecond)->m_parser;
        }
        return;
    }
    case ERuleKind::Star:
    case ERuleKind::Plus:
    case ERuleKind::Optional: {
        std::shared_ptr<CRule> pOperand = OutputRule(0, id);
        if (!pOperand)
            return;
        if (m_kind == ERuleKind::Optional)
            target = !RuleRef(pOperand);
        else
            target = Repeat(RuleRef(pOperand), m_kind == ERuleKind::Plus ? 1 : 0);
        return;
    }
    case ERuleKind::Action: {
        std::shared_ptr<CRule> pNext = OutputRule(0, id);
        std::shared_ptr<CRule> pSubject = OutputRule(1, id);
        if (pSubject)
            SetThenNext(target, Capture<RuleRef>(RuleRef(pSubject), m_pRule), pNext);
        else if (pNext)
            target = pNext->m_parser;
        return;
    }
    }
}

ERuleMatch MatchRuleText(CRule& rule, const char* text)
{
    const char* it = text;
    const char* last = text + std::strlen(text);
    while (it != last && std::isspace(static_cast<unsigned char>(*it)))
        ++it;
    RuleScanner scan(it, last);
    const StoredRule parser = rule.m_parser;
    // A capture's trigger may run another parse on this thread inside this one.
    const bool bOuterTooDeep = std::exchange(tTooDeep, false);
    const auto hit = parser.parse(scan);
    const bool bTooDeep = std::exchange(tTooDeep, bOuterTooDeep);
    if (bTooDeep)
        return ERuleMatch::TooDeep;
    return hit && it == last ? ERuleMatch::Match : ERuleMatch::NoMatch;
}

CInstCustomParser::CInstCustomParser(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToSoundList();
}

CString CInstCustomParser::GetName() { return LoadResString(21167); }

CString CInstCustomParser::GetDescription() { return LoadResString(21166); }

void CInstCustomParser::FetchGrammar()
{
    if (!GetSynth())
        return;
    CConnectorOut* pOut = GetOutput(0);
    CRule* p = pOut ? pOut->L2R_GetRule(NewTriggerId()) : nullptr;
    m_pGrammar = p ? p->shared_from_this() : nullptr;
}

void CInstCustomParser::Init() { FetchGrammar(); }

void CInstCustomParser::RebuildRules() { FetchGrammar(); }

void CInstCustomParser::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    CConnectorIn* pIn = GetInput(0);
    const CString text = pIn ? pIn->GetString(id) : CString();
    if (!m_pGrammar) {
        m_bMatched = false;
        if (CConnectorOut* pOut = GetOutput(1))
            pOut->Trigger(id);
        return;
    }
    // Held for the parse: a capture's trigger may fetch the grammar again.
    const std::shared_ptr<CRule> pGrammar = m_pGrammar;
    if (CConnectorOut* pOut = GetOutput(2))
        pOut->Trigger(id);
    const ERuleMatch match = MatchRuleText(*pGrammar, text.GetString());
    m_bMatched = match == ERuleMatch::Match;
    SetTooDeep(match == ERuleMatch::TooDeep);
    if (CConnectorOut* pOut = GetOutput(1))
        pOut->Trigger(id);
    if (CConnectorOut* pOut = GetOutput(3))
        pOut->Trigger(id);
}

void CInstCustomParser::SetTooDeep(bool bTooDeep)
{
    if (bTooDeep == m_bTooDeep)
        return;
    m_bTooDeep = bTooDeep;
    if (bTooDeep)
        OutputDebugString(GetName() + ": the text nests too deep to parse\n");
    if (m_pParentInstCustom) {
        if (bTooDeep)
            m_pParentInstCustom->SetErrorInside();
        else
            m_pParentInstCustom->UpdateErrorInside(true);
    }
    if (GetSynth())
        GetSynth()->QueueRedraw(this, Gdiplus::RectF(), false);
}

bool CInstCustomParser::R2L_GetBoolean(DWORD id, int index)
{
    (void)id;
    return index == 1 && m_bMatched;
}

bool CInstCustomParser::IsInputLinked(int index)
{
    (void)index;
    return false;
}
