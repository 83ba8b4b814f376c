// Declarations of assembler texts: the variables and connector declarations each statement makes.
// Each variable is written as one line of text so that a case lists the whole module's contents.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "asm/AsmState.h"
#include "asm/CodeModule.h"
#include "asm/CodeVariables.h"

namespace {

typedef std::vector<std::string> Lines;

template <class V>
std::string Lanes(const V (&values)[4])
{
    std::string s;
    for (int i = 0; i < 4; ++i) {
        if (i)
            s += ",";
        if constexpr (std::is_same_v<V, int>) {
            s += std::to_string(values[i]);
        } else {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(values[i]));
            s += buffer;
        }
    }
    return s;
}

template <class A>
std::string ArrayLine(const char* kind, A* p)
{
    std::string s = std::string(kind) + " " + p->m_name.GetString() + "[" + std::to_string(p->m_count) + "] init" +
                    std::to_string(p->m_initKind);
    A probe(nullptr, "", 1);
    if (p->m_randMin != probe.m_randMin || p->m_randMax != probe.m_randMax)
        s += " rand " + Lanes<decltype(p->m_randMin)>({p->m_randMin, p->m_randMax, 0, 0});
    s += " {" + Lanes(p->m_values) + "}";
    if (p->m_inputIndex >= 0)
        s += " input" + std::to_string(p->m_inputIndex);
    return s;
}

std::string Describe(CVar* pVar)
{
    const std::string name = pVar->m_name.GetString();
    switch (pVar->m_kind) {
    case CVAR_FLOAT:
        return "float " + name + " {" + Lanes(static_cast<CVarFloat*>(pVar)->m_values) + "}";
    case CVAR_INT:
        return "int " + name + " {" + Lanes(static_cast<CVarInt*>(pVar)->m_values) + "}";
    case CVAR_DOUBLE:
        return "double " + name + " {" + Lanes(static_cast<CVarDouble*>(pVar)->m_values) + "}";
    case CVAR_FLOAT_ARRAY:
        return ArrayLine("floats", static_cast<CVarFloatArray*>(pVar));
    case CVAR_DOUBLE_ARRAY:
        return ArrayLine("doubles", static_cast<CVarDoubleArray*>(pVar));
    case CVAR_INT_ARRAY:
        return ArrayLine("ints", static_cast<CVarIntArray*>(pVar));
    case CVAR_MEM_REF:
        return "memref " + name + " input" + std::to_string(static_cast<CVarMemRef*>(pVar)->m_inputIndex);
    case CVAR_MEM_ARRAY_REF:
        return "memarrayref " + name + " input" + std::to_string(static_cast<CVarMemArrayRef*>(pVar)->m_inputIndex);
    }
    return "kind " + std::to_string(pVar->m_kind);
}

std::string Connectors(const std::vector<CConnectorDeclaration>& list)
{
    std::string s;
    for (const CConnectorDeclaration& d : list)
        s += std::string(s.empty() ? "" : " ") + d.name.GetString() + ":" + std::to_string(d.type);
    return s;
}

struct SDeclarationCase {
    const char* text;
    Lines variables;
    const char* inputs;
    const char* outputs;
};

const SDeclarationCase kCases[] = {
    {"float a, b[4] = rand(2), c = {1,2,3,4};",
     {"float a {0,0,0,0}", "floats b[4] init2 rand 0,2,0,0 {0,0,0,0}", "float c {1,2,3,4}"}, "", ""},
    {"float v = 0.5; double d = -1e3;", {"float v {0.5,0.5,0.5,0.5}", "double d {-1000,-1000,-1000,-1000}"}, "", ""},
    {"float h = 0x3F800000; double e = 0x4000000000000000;", {"float h {1,1,1,1}", "double e {2,2,2,2}"}, "", ""},
    {"int k = 0x10; int m = {-1, 0xFFFFFFFF, true, false};", {"int k {16,16,16,16}", "int m {-1,-1,-1,0}"}, "", ""},
    {"int n[8] = rand(3,9); int p[8];", {"ints n[8] init2 rand 3,9,0,0 {0,0,0,0}", "ints p[8] init0 rand 0,1,0,0 {0,0,0,0}"}, "", ""},
    {"float t[16] = rand(); double u[2] = rand(-1, 1);",
     {"floats t[16] init2 {0,0,0,0}", "doubles u[2] init2 rand -1,1,0,0 {0,0,0,0}"}, "", ""},
    {"float w[3] = {1,2,3,4}; int z[0x10] = 7;",
     {"floats w[3] init1 {1,2,3,4}", "ints z[16] init1 rand 0,1,0,0 {7,7,7,7}"}, "", ""},
    {"bool m = {1,0,true,false}; bool q = 5;", {"int m {-1,0,-1,0}", "int q {-1,-1,-1,-1}"}, "", ""},
    {"bool r[4] = {2,0,0,1};", {"ints r[4] init1 {-1,0,0,-1}"}, "", ""},
    {"streamin in0, in1; streamout out0;", {"float in0 {0,0,0,0}", "float in1 {0,0,0,0}", "float out0 {0,0,0,0}"},
     "in0:39 in1:39", "out0:39"},
    {"polyin a; polyintin b; monoin c; polyboolin d; streamboolout e; polyout f; polyintout g; monoout h; polyboolout i;",
     {"float a {0,0,0,0}", "float b {0,0,0,0}", "float c {0,0,0,0}", "float d {0,0,0,0}", "float e {0,0,0,0}",
      "float f {0,0,0,0}", "float g {0,0,0,0}", "float h {0,0,0,0}", "float i {0,0,0,0}"},
     "a:5 b:5 c:6 d:25", "e:44 f:5 g:5 h:6 i:25"},
    {"streamdoublein a; polydoublein b; monodoublein c; streamdoubleout d; polydoubleout e; monodoubleout f; streamboolin g;",
     {"double a {0,0,0,0}", "double b {0,0,0,0}", "double c {0,0,0,0}", "double d {0,0,0,0}", "double e {0,0,0,0}",
      "double f {0,0,0,0}", "float g {0,0,0,0}"},
     "a:45 b:46 c:47 g:44", "d:45 e:46 f:47"},
    {"memin buf[1024]; memrefin r; floatarrayin fa[4]; intarrayin ia[0x8]; memarrayrefin mr;",
     {"floats buf[1024] init3 {0,0,0,0} input0", "memref r input1", "floats fa[4] init3 {0,0,0,0} input2",
      "ints ia[8] init3 {0,0,0,0} input3",
      "memarrayref mr input4"},
     "buf:35 r:35 fa:23 ia:24 mr:36", ""},
    {"__const k, j; float x;", {"float x {0,0,0,0}"}, "", ""},
    {"#COMPATIBILITY_3_0_8\nfloat sine = 1; int _PI;", {"float sine {1,1,1,1}", "int _PI {0,0,0,0}"}, "", ""},
    {"x86_32; streamin a; x86_64; monoout b;", {"float a {0,0,0,0}", "float b {0,0,0,0}"}, "a:39", "b:6"},
};

class AsmDeclarations : public ::testing::TestWithParam<SDeclarationCase> {};

TEST_P(AsmDeclarations, StatementsMakeTheirVariablesAndConnectors)
{
    const SDeclarationCase& c = GetParam();
    for (int target : {ARCH_X86_64, ARCH_X86_32}) {
        std::unique_ptr<CCodeModule> pModule(AssembleCode(c.text, target));
        ASSERT_FALSE(pModule->m_failed) << c.text;
        Lines actual;
        for (CVar* pVar : pModule->m_variables)
            actual.push_back(Describe(pVar));
        EXPECT_EQ(actual, c.variables) << c.text;
        EXPECT_EQ(Connectors(pModule->m_inputs), c.inputs) << c.text;
        EXPECT_EQ(Connectors(pModule->m_outputs), c.outputs) << c.text;
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(pModule->m_sections[i].empty()) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, AsmDeclarations, ::testing::ValuesIn(kCases));

// Variables belong to the module: using a declared name refers to that variable, not a new one.
TEST(AsmDeclarationUse, OperandsReferToTheDeclaredVariable)
{
    std::unique_ptr<CCodeModule> pModule(AssembleCode("double d[4]; int n; movsd xmm0, d[3]; mov eax, n;", ARCH_X86_64));
    ASSERT_FALSE(pModule->m_failed);
    ASSERT_EQ(pModule->m_variables.size(), 2u);
    CVar* pDouble = pModule->FindVariable("d");
    CVar* pInt = pModule->FindVariable("n");
    ASSERT_TRUE(pDouble && pInt);
    ASSERT_EQ(pDouble->GetFixUpCount(), 1);
    EXPECT_EQ(pDouble->GetFixUp(0)->addend, 24);
    EXPECT_EQ(pInt->GetFixUpCount(), 1);
}

}  // namespace
