// Which variables of an assembled text the code only reads: stores, exchanges and the x87 stores
// write; an index register or a displacement past a variable's end leaves the module with none;
// clones keep the list and stored modules have none.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "asm/AsmState.h"
#include "asm/CodeModule.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"

namespace {

struct SAccessCase {
    const char* text;
    std::set<std::string> readOnly;
};

void PrintTo(const SAccessCase& c, std::ostream* os) { *os << c.text; }

std::set<std::string> ReadOnlyOf(const CCodeModule& module)
{
    std::set<std::string> names;
    for (const CString& name : module.m_readOnlyVariables)
        names.insert(name.GetString());
    return names;
}

class AsmVariableAccess : public ::testing::TestWithParam<SAccessCase> {};

TEST_P(AsmVariableAccess, ReadOnlyVariablesOfTheText)
{
    std::unique_ptr<CCodeModule> pModule(AssembleCode(GetParam().text, ARCH_X86_64));
    ASSERT_FALSE(pModule->m_failed);
    EXPECT_EQ(GetParam().readOnly, ReadOnlyOf(*pModule));
}

const SAccessCase kAccessCases[] = {
    {"float a=1;float b;movaps xmm0,a;movaps b,xmm0;", {"a"}},
    {"float a=1;float b;addps xmm0,a;movss b,xmm0;", {"a"}},
    {"float c=2;float d;fld c;fstp d;", {"c"}},
    {"float c=2;fld c;fst c;", {}},
    {"double e=1.0;double f;dfld e[2];dfstp f[2];", {"e"}},
    {"double e=1.0;movapd xmm0,e[0];movapd xmm1,e[2];", {"e"}},
    {"int g=3;int h=4;mov eax,g;xchg eax,h;", {"g"}},
    {"int g=3;mov g,eax;", {}},
    {"int g=3;add g,1;", {}},
    // Names made on first use and the predefined constants count too.
    {"movaps xmm0,tmp1;movaps xmm1,_ONE;", {"tmp1", "_ONE"}},
    // Reached past its place: the neighbours may be read through it.
    {"float k=1;float m=2;mov eax,0;movss xmm0,k[eax];", {}},
    {"float k=1;float m=2;movss xmm0,k[4];", {}},
};
INSTANTIATE_TEST_SUITE_P(Texts, AsmVariableAccess, ::testing::ValuesIn(kAccessCases));

TEST(AsmVariableAccessModule, ClonesKeepTheListAndStoredModulesHaveNone)
{
    std::unique_ptr<CCodeModule> pModule(AssembleCode("float a=1;float b;movaps xmm0,a;movaps b,xmm0;", ARCH_X86_64));
    std::unique_ptr<CCodeModule> pClone(pModule->Clone());
    EXPECT_EQ(std::set<std::string>{"a"}, ReadOnlyOf(*pClone));

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        pModule->Save(ar);
        ar.Close();
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CCodeModule loaded;
    loaded.Load(ar, 171);
    EXPECT_EQ(2u, loaded.m_variables.size());
    EXPECT_TRUE(loaded.m_readOnlyVariables.empty());
}

TEST(AsmVariableAccessModule, AFailedTextHasNone)
{
    std::unique_ptr<CCodeModule> pModule(AssembleCode("float a=1;movaps xmm0,a;jmp nowhere;", ARCH_X86_64));
    EXPECT_TRUE(pModule->m_readOnlyVariables.empty());
}

} // namespace
