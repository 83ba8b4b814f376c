#pragma once
// Grammar components: each rule component contributes one element of a text grammar, drawn from left
// (the top element) to right (its details) over Rule links; the custom parser matches a text with the
// grammar found at its output 0. Rule objects are shared by count, so an element that refers to the rule
// of a deleted component keeps a live (emptied) object rather than a dangling one.
//
// Building, parsing and captures run on the thread that delivers the request or the trigger.

#include <memory>

#include "core/Inst.h"

class CInstRule;

// Base of the twelve rule components: one rule object and the trigger id of its last build.
class CInstRule : public CInst {
public:
    CInstRule(WORD typeId, CInstCustom* pParent, const float* pPosition, UINT nameId, UINT descriptionId);
    ~CInstRule() override;

    CString GetName() override;
    CString GetDescription() override;
    // Builds once per trigger id; a cycle of rule components ends at the one being built.
    CRule* L2R_GetRule(DWORD id, int index) override;

    // A capture element of this component matched [first, last).
    virtual void OnCapture(const char* first, const char* last);

protected:
    // Makes the element of this component and sets it as the rule object's parser.
    virtual void Build(DWORD id) = 0;
    // The rule answered over output n for the id, or none when the output has no rule behind it.
    std::shared_ptr<CRule> OutputRule(int n, DWORD id);
    std::shared_ptr<CRule> m_pRule;

private:
    UINT m_nameId;
    UINT m_descriptionId;
    DWORD m_lastBuild = static_cast<DWORD>(-1);
};

enum class ERuleKind { Alpha, Alnum, Range, String, Int, Real, Sequence, Or, Star, Plus, Optional, Action };

// One class per element kind; the kind comes from the type id.
class CInstRuleElement : public CInstRule {
public:
    CInstRuleElement(WORD typeId, CInstCustom* pParent, const float* pPosition, ERuleKind kind);
    int R2L_GetInt(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    void OnCapture(const char* first, const char* last) override;

protected:
    void Build(DWORD id) override;

private:
    ERuleKind m_kind;
    CString m_text;
    int m_capturedInt = 0;
    float m_capturedReal = 0.0f;
    CString m_capturedText;
};

#define QN_RULE_CLASS(NAME, KIND)                                                                                 \
    class NAME : public CInstRuleElement {                                                                         \
    public:                                                                                                        \
        NAME(WORD typeId, CInstCustom* pParent, const float* pPosition)                                            \
            : CInstRuleElement(typeId, pParent, pPosition, ERuleKind::KIND)                                        \
        {                                                                                                          \
        }                                                                                                          \
    };
QN_RULE_CLASS(CInstRuleAlpha, Alpha)
QN_RULE_CLASS(CInstRuleAlnum, Alnum)
QN_RULE_CLASS(CInstRuleRange, Range)
QN_RULE_CLASS(CInstRuleString, String)
QN_RULE_CLASS(CInstRuleInt, Int)
QN_RULE_CLASS(CInstRuleReal, Real)
QN_RULE_CLASS(CInstRuleSequence, Sequence)
QN_RULE_CLASS(CInstRuleOr, Or)
QN_RULE_CLASS(CInstRuleStar, Star)
QN_RULE_CLASS(CInstRulePlus, Plus)
QN_RULE_CLASS(CInstRuleOptional, Optional)
QN_RULE_CLASS(CInstRuleAction, Action)
#undef QN_RULE_CLASS

// 243. Parses the text at input 0 with the grammar at output 0; output 1 tells whether all of it matched.
class CInstCustomParser : public CInst {
public:
    CInstCustomParser(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    void RebuildRules() override;
    void L2R_TriggerId(DWORD id, int index) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    bool IsInputLinked(int index) override;
    // The last text nested deeper than the parsing thread's stack allows.
    bool HasError() override { return m_bTooDeep; }

    bool IsMatched() const { return m_bMatched; }

private:
    void FetchGrammar();
    void SetTooDeep(bool bTooDeep);

    std::shared_ptr<CRule> m_pGrammar;
    bool m_bMatched = false;
    bool m_bTooDeep = false;
};

enum class ERuleMatch { NoMatch, Match, TooDeep };

// Matches text with the rule as the parser does: leading whitespace skipped, a match only when the rule
// matched and consumed everything. An empty rule matches nothing. A text whose parse would nest past the
// calling thread's stack is too deep, never a crash.
ERuleMatch MatchRuleText(CRule& rule, const char* text);
