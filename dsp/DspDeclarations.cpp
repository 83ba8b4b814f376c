#include "asm/Literals.h"
#include "dsp/DspTranslator.h"

namespace {

CString TextOf(const char* first, const char* last) { return CString(first, static_cast<int>(last - first)); }

CDspDeclaration& Current()
{
    SDspTranslatorState& state = CDspTranslator::State();
    if (!state.m_pCurrentDeclaration)
        state.m_pCurrentDeclaration = std::make_unique<CDspDeclaration>();
    return *state.m_pCurrentDeclaration;
}

bool IsDeclared(const CString& name)
{
    for (const CDspDeclaration& d : CDspTranslator::State().m_declarations)
        if (d.m_name == name)
            return true;
    return false;
}

void Declare(const CString& name, int type, bool bGeneratedConstant, const CString& initialiser)
{
    CDspDeclaration d;
    d.m_name = name;
    d.m_typeKeyword = CDspTranslator::GetTypeName(type);
    d.m_typeCode = type;
    d.m_generatedConstant = bGeneratedConstant;
    d.m_initialiser = initialiser;
    CDspTranslator::State().m_declarations.push_back(d);
}

char TypeLetter(int type) { return CDspTranslator::GetTypeName(type)[0]; }

}  // namespace

void CDspTranslator::OnDeclTypeKeyword(const char* first, const char* last)
{
    Current().m_typeKeyword = TextOf(first, last);
    Current().m_typeCode = GetTypeCode(Current().m_typeKeyword);
}

void CDspTranslator::OnDeclIoKeyword(const char* first, const char* last) { OnDeclTypeKeyword(first, last); }

void CDspTranslator::OnDeclName(const char* first, const char* last)
{
    CDspDeclaration& d = Current();
    d.m_generatedConstant = false;
    d.m_elementCount = 0;
    d.m_initialiser.Empty();
    d.m_name = TextOf(first, last);
}

void CDspTranslator::OnDeclArraySize(const char* first, const char* last)
{
    Current().m_elementCount = ParseIntLiteral(TextOf(first, last));
}

void CDspTranslator::OnDeclInit(const char* first, const char* last) { Current().m_initialiser = TextOf(first, last); }

void CDspTranslator::OnDeclNext(const char*, const char*)
{
    SDspTranslatorState& state = State();
    state.m_declarations.push_back(Current());
    auto pNext = std::make_unique<CDspDeclaration>();
    pNext->m_typeKeyword = state.m_declarations.back().m_typeKeyword;
    pNext->m_typeCode = state.m_declarations.back().m_typeCode;
    state.m_pCurrentDeclaration = std::move(pNext);
}

void CDspTranslator::OnDeclEnd(const char* first, const char* last) { OnDeclNext(first, last); }

void CDspTranslator::ClearDeclarations() { State().m_declarations.clear(); }

CString CDspTranslator::GetConstantName(const CString& valueText, int type)
{
    CString initialiser = "=" + valueText;
    for (const CDspDeclaration& d : State().m_declarations)
        if (d.m_generatedConstant && d.m_typeCode == type && d.m_initialiser == initialiser)
            return d.m_name;
    CString text = valueText;
    text.Trim();
    text.MakeUpper();
    text.Replace('.', 'P');
    text.Replace('-', 'M');
    text.Remove('+');
    CString name;
    name.Format("_%c_%s", TypeLetter(type) - 'a' + 'A', text.GetString());
    // Texts that differ only in blanks would give one name twice; share the first.
    if (!IsDeclared(name))
        Declare(name, type, true, initialiser);
    return name;
}

CString CDspTranslator::GetLaneMaskName(bool lane0, bool lane1, bool lane2, bool lane3)
{
    const bool lanes[4] = {lane0, lane1, lane2, lane3};
    CString name = "_m_";
    CString initialiser = "={";
    for (int i = 0; i < 4; ++i) {
        name += lanes[i] ? '1' : '0';
        if (i)
            initialiser += ',';
        initialiser += lanes[i] ? "0xffffffff" : "0";
    }
    initialiser += '}';
    if (!IsDeclared(name))
        Declare(name, DSP_FLOAT, true, initialiser);
    return name;
}

CString CDspTranslator::GetScratchName(const CString& base, int type)
{
    CString name;
    name.Format("_%c_%s", TypeLetter(type), base.GetString());
    if (!IsDeclared(name))
        Declare(name, type, false, CString());
    return name;
}

CString CDspTranslator::GetStackTempName(int type)
{
    for (int n = 1;; ++n) {
        CString name;
        name.Format("__%c_st%d", TypeLetter(type), n);
        bool bUsed = false;
        for (const CDspStackItem& item : State().m_stack)
            if (item.IsVar() && item.m_name == name) {
                bUsed = true;
                break;
            }
        if (bUsed)
            continue;
        if (!IsDeclared(name))
            Declare(name, type, false, CString());
        return name;
    }
}
