#include "asm/AsmDeclarations.h"

#include <cstring>

#include "asm/AsmState.h"
#include "asm/CodeModule.h"
#include "asm/CodeVariables.h"
#include "asm/Literals.h"

namespace {

CAsmDeclaration g_declaration;

CString TextOf(const char* first, const char* last) { return CString(first, static_cast<int>(last - first)); }

// Connector type codes of the connector-type table.
enum {
    kConnectorPoly = 5,
    kConnectorMono = 6,
    kConnectorFloatArray = 23,
    kConnectorIntArray = 24,
    kConnectorPolyBoolean = 25,
    kConnectorMem = 35,
    kConnectorMemArray = 36,
    kConnectorStream = 39,
    kConnectorStreamBoolean = 44,
    kConnectorStreamDouble = 45,
    kConnectorPolyDouble = 46,
    kConnectorMonoDouble = 47,
};

struct SConnectorKeyword {
    const char* pszStem;  // keyword without "in" / "out"
    int type;
    bool bDouble;
};
const SConnectorKeyword kConnectorKeywords[] = {
    {"stream", kConnectorStream, false},
    {"poly", kConnectorPoly, false},
    {"polyint", kConnectorPoly, false},
    {"mono", kConnectorMono, false},
    {"streamdouble", kConnectorStreamDouble, true},
    {"polydouble", kConnectorPolyDouble, true},
    {"monodouble", kConnectorMonoDouble, true},
    {"streambool", kConnectorStreamBoolean, false},
    {"polybool", kConnectorPolyBoolean, false},
};

const SConnectorKeyword* FindConnectorKeyword(const CString& keyword)
{
    for (const SConnectorKeyword& k : kConnectorKeywords) {
        const size_t n = std::strlen(k.pszStem);
        const char* psz = keyword.GetString();
        if (std::strncmp(psz, k.pszStem, n) == 0 && (std::strcmp(psz + n, "in") == 0 || std::strcmp(psz + n, "out") == 0))
            return &k;
    }
    return nullptr;
}

CCodeModule* Module() { return GetCurrentAsmModule(); }

void Append(CVar* pVar)
{
    if (CCodeModule* pModule = Module())
        pModule->m_variables.push_back(pVar);
    else
        delete pVar;
}

int Mask(int value) { return value != 0 ? -1 : 0; }

int ArrayCount() { return ParseIntLiteral(g_declaration.m_arraySize); }

// Bounds 0 to 1 unless rand(x) (0 to x) or rand(a, b) (a to b) says otherwise.
template <class A, class Parse>
void FillArray(A* pArray, Parse parse)
{
    const CAsmDeclaration& d = g_declaration;
    pArray->m_initKind = d.m_initKind;
    pArray->m_randMin = 1;
    if (!d.m_randFirst.IsEmpty())
        pArray->m_randMin = parse(d.m_randFirst);
    if (!d.m_randSecond.IsEmpty()) {
        pArray->m_randMax = parse(d.m_randSecond);
    } else {
        pArray->m_randMax = pArray->m_randMin;
        pArray->m_randMin = 0;
    }
    for (int lane = 0; lane < 4; ++lane)
        pArray->m_values[lane] = parse(d.m_laneValues[lane]);
}

int InputCount()
{
    CCodeModule* pModule = Module();
    return pModule ? static_cast<int>(pModule->m_inputs.size()) : 0;
}

void AddDeclaration(bool bInput, int type)
{
    CCodeModule* pModule = Module();
    if (!pModule)
        return;
    CConnectorDeclaration declaration;
    declaration.name = g_declaration.m_name;
    declaration.type = type;
    (bInput ? pModule->m_inputs : pModule->m_outputs).push_back(declaration);
}

void DeclareConnector(bool bInput)
{
    const SConnectorKeyword* pKeyword = FindConnectorKeyword(g_declaration.m_keyword);
    if (!pKeyword)
        return;
    const CString& name = g_declaration.m_name;
    if (pKeyword->bDouble)
        Append(new CVarDouble(Module(), name, 0.0, 0.0, 0.0, 0.0));
    else
        Append(new CVarFloat(Module(), name, 0.0f, 0.0f, 0.0f, 0.0f));
    AddDeclaration(bInput, pKeyword->type);
}

}  // namespace

CAsmDeclaration& GetAsmDeclaration() { return g_declaration; }

int ConnectorTypeOfKeyword(const CString& keyword)
{
    const SConnectorKeyword* pKeyword = FindConnectorKeyword(keyword);
    return pKeyword ? pKeyword->type : -1;
}

void SetDeclarationKeyword(const char* first, const char* last) { g_declaration.m_keyword = TextOf(first, last); }

void BeginDeclaration(const char* first, const char* last)
{
    CString keyword = g_declaration.m_keyword;
    g_declaration = CAsmDeclaration();
    g_declaration.m_keyword = keyword;
    g_declaration.m_name = TextOf(first, last);
}

void SetLaneValues(const char* first, const char* last)
{
    const CString text = TextOf(first, last);
    for (CString& value : g_declaration.m_laneValues)
        value = text;
    g_declaration.m_initKind = kAsmInitValues;
}

void SetLaneValue(int lane, const char* first, const char* last)
{
    if (lane < 0 || lane > 3)
        return;
    g_declaration.m_laneValues[lane] = TextOf(first, last);
    g_declaration.m_initKind = kAsmInitValues;
}

void SetArraySize(const char* first, const char* last) { g_declaration.m_arraySize = TextOf(first, last); }
void SetRandFirst(const char* first, const char* last) { g_declaration.m_randFirst = TextOf(first, last); }
void SetRandSecond(const char* first, const char* last) { g_declaration.m_randSecond = TextOf(first, last); }
void SetRandMode(const char*, const char*) { g_declaration.m_initKind = kAsmInitRand; }

void DeclareFloat()
{
    const CString* v = g_declaration.m_laneValues;
    Append(new CVarFloat(Module(), g_declaration.m_name, ParseFloatLiteral(v[0]), ParseFloatLiteral(v[1]),
                         ParseFloatLiteral(v[2]), ParseFloatLiteral(v[3])));
}

void DeclareDouble()
{
    const CString* v = g_declaration.m_laneValues;
    Append(new CVarDouble(Module(), g_declaration.m_name, ParseDoubleLiteral(v[0]), ParseDoubleLiteral(v[1]),
                          ParseDoubleLiteral(v[2]), ParseDoubleLiteral(v[3])));
}

void DeclareInt()
{
    const CString* v = g_declaration.m_laneValues;
    Append(new CVarInt(Module(), g_declaration.m_name, ParseIntLiteral(v[0]), ParseIntLiteral(v[1]),
                       ParseIntLiteral(v[2]), ParseIntLiteral(v[3])));
}

void DeclareBool()
{
    const CString* v = g_declaration.m_laneValues;
    Append(new CVarInt(Module(), g_declaration.m_name, Mask(ParseIntLiteral(v[0])), Mask(ParseIntLiteral(v[1])),
                       Mask(ParseIntLiteral(v[2])), Mask(ParseIntLiteral(v[3]))));
}

void DeclareFloatArray()
{
    CVarFloatArray* pArray = new CVarFloatArray(Module(), g_declaration.m_name, ArrayCount());
    FillArray(pArray, [](const CString& s) { return ParseFloatLiteral(s); });
    Append(pArray);
}

void DeclareDoubleArray()
{
    CVarDoubleArray* pArray = new CVarDoubleArray(Module(), g_declaration.m_name, ArrayCount());
    FillArray(pArray, [](const CString& s) { return ParseDoubleLiteral(s); });
    Append(pArray);
}

void DeclareIntArray()
{
    CVarIntArray* pArray = new CVarIntArray(Module(), g_declaration.m_name, ArrayCount());
    FillArray(pArray, [](const CString& s) { return ParseIntLiteral(s); });
    Append(pArray);
}

void DeclareBoolArray()
{
    // Bool arrays keep the constructor's rand range.
    CVarIntArray* pArray = new CVarIntArray(Module(), g_declaration.m_name, ArrayCount());
    pArray->m_initKind = g_declaration.m_initKind;
    for (int lane = 0; lane < 4; ++lane)
        pArray->m_values[lane] = Mask(ParseIntLiteral(g_declaration.m_laneValues[lane]));
    Append(pArray);
}

void DeclareInput() { DeclareConnector(true); }
void DeclareOutput() { DeclareConnector(false); }

void DeclareArrayInput()
{
    const CString& keyword = g_declaration.m_keyword;
    const int count = ArrayCount();
    const int inputIndex = InputCount();
    int type = kConnectorMem;
    if (keyword == "intarrayin") {
        CVarIntArray* pArray = new CVarIntArray(Module(), g_declaration.m_name, count);
        pArray->m_initKind = CVAR_INIT_INPUT;
        pArray->m_inputIndex = inputIndex;
        Append(pArray);
        type = kConnectorIntArray;
    } else {
        CVarFloatArray* pArray = new CVarFloatArray(Module(), g_declaration.m_name, count);
        pArray->m_initKind = CVAR_INIT_INPUT;
        pArray->m_inputIndex = inputIndex;
        Append(pArray);
        if (keyword == "floatarrayin")
            type = kConnectorFloatArray;
    }
    AddDeclaration(true, type);
}

void DeclareMemRefInput()
{
    CVarMemRef* pRef = new CVarMemRef(Module(), g_declaration.m_name);
    pRef->m_inputIndex = InputCount();
    Append(pRef);
    AddDeclaration(true, kConnectorMem);
}

void DeclareMemArrayRefInput()
{
    CVarMemArrayRef* pRef = new CVarMemArrayRef(Module(), g_declaration.m_name);
    pRef->m_inputIndex = InputCount();
    Append(pRef);
    AddDeclaration(true, kConnectorMemArray);
}
