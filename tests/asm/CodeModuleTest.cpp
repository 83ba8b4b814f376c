#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "asm/CodeModule.h"
#include "asm/CodeVariables.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"

namespace {

constexpr int kCurrentVersion = 171;

std::vector<BYTE> Record(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    const BYTE* p = file.GetData();
    return std::vector<BYTE>(p, p + file.GetLength());
}

void LoadModule(CCodeModule& module, std::vector<BYTE> bytes, int version)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    module.Load(ar, version);
}

std::vector<BYTE> Section(CCodeModule& m, int index)
{
    const BYTE* p = m.GetSectionData(index);
    return std::vector<BYTE>(p, p + m.GetSectionSize(index));
}

DWORD DwordAt(CCodeModule& m, int section, int offset)
{
    DWORD v;
    std::memcpy(&v, m.GetSectionData(section) + offset, 4);
    return v;
}

// Stands in for the real tables, which are large and may be cached on disk.
alignas(16) float g_fakeSine[4];
alignas(16) float g_fakeSaw[4];

class CFakeWaveTables {
public:
    CFakeWaveTables() : m_saved(GetCodeModuleHooks().pfnGetWaveTable)
    {
        GetCodeModuleHooks().pfnGetWaveTable = [](const CString& name) -> const void* {
            if (name == "sine")
                return g_fakeSine;
            if (name == "sawtooth")
                return g_fakeSaw;
            return nullptr;
        };
    }
    ~CFakeWaveTables() { GetCodeModuleHooks().pfnGetWaveTable = m_saved; }

private:
    const void* (*m_saved)(const CString&);
};

// A module with a bit of everything.
void Fill(CCodeModule& m)
{
    m.m_inputs.push_back({"in", 6});
    m.m_outputs.push_back({"out", 39});
    m.m_outputs.push_back({"o2", 45});
    auto* pArray = new CVarFloatArray(&m, "arr", 3);
    pArray->m_initKind = 1;
    pArray->m_values[1] = 0.5f;
    m.m_variables.push_back(pArray);
    m.SelectSection(0);
    m.EmitByte(0x90);
    m.ReferenceVariable("arr", 16);
    m.SelectSection(2);
    for (int i = 0; i < 11; ++i)
        m.EmitByte(static_cast<BYTE>(i * 17));
    m.ReferenceVariable("_PI", 0);
    m.EmitSymbolRef64("buffer", 8);
    m.SelectSection(3);
    m.EmitSymbolRef32("count", -4);
}

TEST(CodeModuleTest, NewModuleIsReset)
{
    CCodeModule m;
    EXPECT_EQ(m.m_target, 2);
    EXPECT_EQ(m.m_currentSection, 1);
    EXPECT_FALSE(m.m_failed);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m.GetSectionSize(i), 0);
        EXPECT_GE(m.m_sections[i].capacity(), 1024u);
    }
    EXPECT_TRUE(m.m_variables.empty());
    EXPECT_TRUE(m.m_inputs.empty() && m.m_outputs.empty() && m.m_symbolRefs.empty());
}

TEST(CodeModuleTest, SectionAccessOutsideTheRange)
{
    struct Case {
        int select, expected;
    } cases[] = {{7, 3}, {-2, 0}, {2, 2}, {0, 0}, {3, 3}};
    CCodeModule m;
    for (const Case& c : cases) {
        m.SelectSection(c.select);
        EXPECT_EQ(m.m_currentSection, c.expected) << c.select;
    }
    for (int index : {-1, 4}) {
        EXPECT_EQ(m.GetSectionData(index), nullptr);
        EXPECT_EQ(m.GetSectionSize(index), 0);
        BYTE buffer[4] = {};
        EXPECT_EQ(m.CopySection(buffer, index), 0);
    }
}

TEST(CodeModuleTest, EmitIsLittleEndianAndCopies)
{
    CCodeModule m;
    m.EmitByte(0xAB);
    m.EmitDword(0x11223344);
    m.EmitQword(0x0102030405060708ull);
    std::vector<BYTE> expected = {0xAB, 0x44, 0x33, 0x22, 0x11, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(Section(m, 1), expected);
    std::vector<BYTE> buffer(13);
    EXPECT_EQ(m.CopySection(buffer.data(), 1), 13);
    EXPECT_EQ(buffer, expected);
}

TEST(CodeModuleTest, ReferencesToVariablesStreamFieldsAndConstants)
{
    CCodeModule m;
    m.ReferenceVariable("_PI", 0);
    m.ReferenceVariable("_PI", 4);
    ASSERT_EQ(m.m_variables.size(), 1u);
    CVar* pPi = m.m_variables[0];
    EXPECT_EQ(pPi->m_kind, CVAR_FLOAT);
    EXPECT_EQ(pPi->m_name, CString("_PI"));
    ASSERT_EQ(pPi->GetFixUpCount(), 2);
    EXPECT_EQ(pPi->GetFixUp(1)->addend, 4);
    EXPECT_EQ(Section(m, 1), std::vector<BYTE>(8, 0));
    m.SetVariableOffset("_PI", 4352);
    EXPECT_EQ(DwordAt(m, 1, 0), 4352u);
    EXPECT_EQ(DwordAt(m, 1, 4), 4356u);
    EXPECT_EQ(pPi->m_offset, 4352);
    m.SetVariableOffset("_PI", 16);  // may be placed again
    EXPECT_EQ(DwordAt(m, 1, 4), 20u);

    m.ReferenceVariable("_SAMPLE_POS_OFFSET", 8);
    EXPECT_EQ(m.m_variables.size(), 1u);
    EXPECT_EQ(Section(m, 1).size(), 12u);
    EXPECT_EQ(DwordAt(m, 1, 8), 4144u);

    m.ReferenceVariable("unknown", 0);
    ASSERT_EQ(m.m_variables.size(), 2u);
    auto* pUnknown = dynamic_cast<CVarFloat*>(m.m_variables[1]);
    ASSERT_TRUE(pUnknown);
    for (float v : pUnknown->m_values)
        EXPECT_EQ(v, 0.0f);
    m.SetVariableOffset("nobody", 8);  // nothing happens
}

TEST(CodeModuleTest, PredefinedConstantBitPatterns)
{
    auto f = [](float v) {
        uint32_t b;
        std::memcpy(&b, &v, 4);
        return static_cast<uint64_t>(b);
    };
    auto d = [](double v) {
        uint64_t b;
        std::memcpy(&b, &v, 8);
        return b;
    };
    struct Case {
        const char* name;
        bool isDouble;
        uint64_t bits;
    } cases[] = {
        {"_PI", false, f(std::numbers::pi_v<float>)},  {"_E", false, f(std::numbers::e_v<float>)},
        {"_SQRT2", false, f(std::sqrt(2.0f))},         {"_ABS", false, 0x7FFFFFFF},
        {"_SIGN", false, f(-0.0f)},                    {"_DENORM", false, f(1e-18f)},
        {"_ZERO", false, f(0.0f)},                     {"_ONE", false, f(1.0f)},
        {"_MONE", false, f(-1.0f)},                    {"_DPI", true, d(std::numbers::pi)},
        {"_DE", true, d(std::numbers::e)},             {"_DSQRT2", true, d(std::sqrt(2.0))},
        {"_DABS", true, 0x7FFFFFFFFFFFFFFFull},        {"_DSIGN", true, d(-0.0)},
        {"_DDENORM", true, d(1e-200)},                 {"_DZERO", true, d(0.0)},
        {"_DONE", true, d(1.0)},                       {"_DMONE", true, d(-1.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCodeModule m;
        m.ReferenceVariable(c.name, 0);
        ASSERT_EQ(m.m_variables.size(), 1u);
        if (c.isDouble) {
            auto* p = dynamic_cast<CVarDouble*>(m.m_variables[0]);
            ASSERT_TRUE(p);
            for (double v : p->m_values)
                EXPECT_EQ(d(v), c.bits);
        } else {
            auto* p = dynamic_cast<CVarFloat*>(m.m_variables[0]);
            ASSERT_TRUE(p);
            for (float v : p->m_values)
                EXPECT_EQ(f(v), c.bits);
        }
    }
}

TEST(CodeModuleTest, BindSymbolPatchesEveryMatchingPlace)
{
    CCodeModule m;
    m.EmitSymbolRef32("buf", 4);
    m.SelectSection(0);
    m.EmitSymbolRef64("buf", -8);
    m.EmitSymbolRef32("other", 0);
    EXPECT_EQ(DwordAt(m, 1, 0), 4u);  // the addend until bound
    m.BindSymbol("buf", 0x123456789ull);
    EXPECT_EQ(DwordAt(m, 1, 0), 0x2345678Du);
    uint64_t v;
    std::memcpy(&v, m.GetSectionData(0), 8);
    EXPECT_EQ(v, 0x123456781ull);
    EXPECT_EQ(DwordAt(m, 0, 8), 0u);
    m.BindSymbol("none", 5);
    ASSERT_EQ(m.m_symbolRefs.size(), 3u);
    EXPECT_TRUE(m.m_symbolRefs[1].is64);
    EXPECT_EQ(m.m_symbolRefs[2].offset, 8);
}

TEST(CodeModuleTest, WaveTableReferencesHoldTheTableAddress)
{
    CFakeWaveTables fake;
    CCodeModule m;
    m.EmitSymbolRef64("sine", 8);
    m.EmitSymbolRef32("sawtooth", 0);
    m.EmitSymbolRef32("triangle", 0);  // not a table here: the bytes hold the addend
    uint64_t v;
    std::memcpy(&v, m.GetSectionData(1), 8);
    EXPECT_EQ(v, reinterpret_cast<uintptr_t>(g_fakeSine) + 8);
    EXPECT_EQ(DwordAt(m, 1, 8), static_cast<DWORD>(reinterpret_cast<uintptr_t>(g_fakeSaw)));
    EXPECT_EQ(DwordAt(m, 1, 12), 0u);

    // A loaded record is bound to the tables of this run, whatever the stored bytes say.
    CCodeModule saved;
    saved.SelectSection(1);
    saved.EmitQword(0);
    saved.m_symbolRefs.push_back({"sine", true, 1, 0, 8});
    CCodeModule loaded;
    LoadModule(loaded, Record([&](CArchive& ar) { saved.Save(ar); }), kCurrentVersion);
    std::memcpy(&v, loaded.GetSectionData(1), 8);
    EXPECT_EQ(v, reinterpret_cast<uintptr_t>(g_fakeSine) + 8);
}

TEST(CodeModuleTest, DumpTexts)
{
    CCodeModule empty;
    EXPECT_STREQ(static_cast<const char*>(empty.Dump()),
                 "----- inputs -----\r\n----- outputs -----\r\n----- vars -----\r\n"
                 "\r\n----- stage0 -----\r\nsize=0\r\n----- stage1 -----\r\nsize=0"
                 "\r\n----- stage2 -----\r\nsize=0\r\n----- stage3 -----\r\nsize=0");

    CCodeModule m;
    Fill(m);
    EXPECT_STREQ(static_cast<const char*>(m.Dump()),
                 "----- inputs -----\r\ntype=6 name=in\r\n"
                 "----- outputs -----\r\ntype=39 name=out\r\ntype=45 name=o2\r\n"
                 "----- vars -----\r\n"
                 "arr[3]={0.000000,0.500000,0.000000,0.000000}\r\n  0.1,\r\n"
                 "_PI={3.141593,3.141593,3.141593,3.141593}\r\n  2.11,\r\n"
                 "\r\n----- stage0 -----\r\nsize=5\r\n000--90 00 00 00 00 "
                 "\r\n----- stage1 -----\r\nsize=23"
                 "\r\n000--00 11 22 33 44 55 66 77 88 99 "
                 "\r\n010--AA 00 00 00 00 08 00 00 00 00 "
                 "\r\n020--00 00 00 "
                 "\r\n----- stage2 -----\r\nsize=0"
                 "\r\n----- stage3 -----\r\nsize=4\r\n000--FC FF FF FF ");
}

TEST(CodeModuleTest, SavedModuleLoadsToTheSameDump)
{
    CCodeModule m;
    Fill(m);
    m.m_target = 1;
    std::vector<BYTE> bytes = Record([&](CArchive& ar) { m.Save(ar); });
    CCodeModule loaded;
    LoadModule(loaded, bytes, kCurrentVersion);
    EXPECT_EQ(loaded.Dump(), m.Dump());
    EXPECT_EQ(loaded.m_target, 1);
    ASSERT_EQ(loaded.m_symbolRefs.size(), 2u);
    EXPECT_EQ(loaded.m_symbolRefs[0].name, CString("buffer"));
    EXPECT_TRUE(loaded.m_symbolRefs[0].is64);
    EXPECT_EQ(loaded.m_symbolRefs[1].addend, -4);
    EXPECT_EQ(loaded.m_variables[0]->m_pModule, &loaded);
}

TEST(CodeModuleTest, CloneCopiesContentsButNotState)
{
    CCodeModule m;
    Fill(m);
    m.m_target = 1;
    m.m_failed = true;
    m.m_variables[0]->m_offset = 64;
    std::unique_ptr<CCodeModule> pCopy(m.Clone());
    EXPECT_EQ(pCopy->m_target, 2);
    EXPECT_FALSE(pCopy->m_failed);
    EXPECT_EQ(pCopy->m_currentSection, 1);
    EXPECT_EQ(pCopy->m_variables.size(), 2u);
    EXPECT_EQ(pCopy->m_variables[0]->m_offset, 64);
    EXPECT_EQ(pCopy->m_variables[0]->m_pModule, pCopy.get());
    EXPECT_EQ(pCopy->m_symbolRefs.size(), 2u);
    // Arrays come over with their count only.
    EXPECT_NE(pCopy->Dump(), m.Dump());
    EXPECT_NE(pCopy->Dump().Find("arr[3]=Zero"), -1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Section(*pCopy, i), Section(m, i));
}

// Old module records, field by field; sections and declarations are small on purpose.
TEST(CodeModuleTest, OldRecordsLoadByTheirVersion)
{
    CFakeWaveTables fake;
    auto noDeclsNoVars = [](CArchive& ar) { ar << BYTE(0) << BYTE(0) << short(0); };
    auto sections = [](CArchive& ar, int first) {
        for (int i = first; i < 4; ++i) {
            ar << 8;
            for (int k = 0; k < 8; ++k)
                ar << BYTE(i);
        }
    };
    struct Case {
        const char* what;
        int version;
        std::function<void(CArchive&)> write;
        std::function<void(CCodeModule&)> check;
    } cases[] = {
        {"no target byte, legacy type", 153,
         [&](CArchive& ar) {
             ar << BYTE(1) << BYTE(26) << CString("p") << BYTE(0) << short(0);
             sections(ar, 0);
             ar << 0;
         },
         [](CCodeModule& m) {
             EXPECT_EQ(m.m_target, 2);
             ASSERT_EQ(m.m_inputs.size(), 1u);
             EXPECT_EQ(m.m_inputs[0].type, 5);
             EXPECT_EQ(m.GetSectionSize(0), 8);
         }},
        {"three sections", 36,
         [&](CArchive& ar) {
             noDeclsNoVars(ar);
             sections(ar, 1);
             ar << BYTE(0);
         },
         [](CCodeModule& m) {
             EXPECT_EQ(m.GetSectionSize(0), 0);
             EXPECT_EQ(Section(m, 3), std::vector<BYTE>(8, 3));
         }},
        {"coded references and the second list", 140,
         [&](CArchive& ar) {
             noDeclsNoVars(ar);
             sections(ar, 0);
             ar << BYTE(1) << BYTE(52) << short(4);
             ar << BYTE(1) << BYTE(1) << short(0);
         },
         [](CCodeModule& m) {
             ASSERT_EQ(m.m_symbolRefs.size(), 2u);
             EXPECT_EQ(m.m_symbolRefs[0].name, CString("sawtooth"));
             EXPECT_EQ(m.m_symbolRefs[0].section, 2);
             EXPECT_EQ(m.m_symbolRefs[0].offset, 4);
             EXPECT_EQ(m.m_symbolRefs[1].name, CString("sine"));
             EXPECT_EQ(m.m_symbolRefs[1].section, 0);
         }},
        {"no second list before 92", 91,
         [&](CArchive& ar) {
             noDeclsNoVars(ar);
             sections(ar, 0);
             ar << BYTE(1) << BYTE(3) << short(0);
         },
         [](CCodeModule& m) {
             ASSERT_EQ(m.m_symbolRefs.size(), 1u);
             EXPECT_EQ(m.m_symbolRefs[0].name, CString("triangle"));
             EXPECT_EQ(m.m_symbolRefs[0].section, 1);
         }},
        {"wave-table codes with addends", 142,
         [&](CArchive& ar) {
             noDeclsNoVars(ar);
             sections(ar, 0);
             ar << 2 << BYTE(2) << BYTE(3) << 0 << 4 << BYTE(9) << BYTE(1) << 4 << 0;
         },
         [](CCodeModule& m) {
             ASSERT_EQ(m.m_symbolRefs.size(), 2u);
             EXPECT_EQ(m.m_symbolRefs[0].name, CString("sawtooth"));
             EXPECT_EQ(m.m_symbolRefs[0].addend, 4);
             EXPECT_FALSE(m.m_symbolRefs[0].is64);
             EXPECT_EQ(m.m_symbolRefs[1].name, CString());
             EXPECT_EQ(m.m_symbolRefs[1].section, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCodeModule m;
        LoadModule(m, Record(c.write), c.version);
        c.check(m);
    }
}

TEST(CodeModuleTest, BadRecordsAreRejected)
{
    auto head = [](CArchive& ar, BYTE varKind) {
        ar << BYTE(2) << BYTE(0) << BYTE(0) << short(1) << varKind << CString("v");
    };
    auto fourSections = [](CArchive& ar) {
        for (int i = 0; i < 4; ++i)
            ar << 4 << 0;
    };
    struct Case {
        const char* what;
        std::function<void(CArchive&)> write;
    } cases[] = {
        {"reference past its section",
         [&](CArchive& ar) {
             ar << BYTE(2) << BYTE(0) << BYTE(0) << short(0);
             fourSections(ar);
             ar << 1 << CString("x") << BYTE(0) << BYTE(1) << 2 << 0;
         }},
        {"reference in section 4",
         [&](CArchive& ar) {
             ar << BYTE(2) << BYTE(0) << BYTE(0) << short(0);
             fourSections(ar);
             ar << 1 << CString("x") << BYTE(0) << BYTE(4) << 0 << 0;
         }},
        {"fix-up past its section",
         [&](CArchive& ar) {
             head(ar, 3);
             ar << 1 << 2 << 3 << 4 << 0 << short(1) << 1 << BYTE(0) << 0;
             fourSections(ar);
             ar << 0;
         }},
        {"section longer than the data",
         [&](CArchive& ar) { ar << BYTE(2) << BYTE(0) << BYTE(0) << short(0) << 1000; }},
        {"reference count past the end",
         [&](CArchive& ar) {
             ar << BYTE(2) << BYTE(0) << BYTE(0) << short(0);
             fourSections(ar);
             ar << 100000;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCodeModule m;
        EXPECT_THROW(LoadModule(m, Record(c.write), kCurrentVersion), CArchiveException);
    }

    CCodeModule m;
    {
        std::vector<BYTE> bytes(16);
        CMemFile file(bytes.data(), 16);
        CArchive loading(&file, CArchive::load);
        EXPECT_THROW(m.Save(loading), CArchiveException);
        CMemFile out;
        CArchive storing(&out, CArchive::store);
        EXPECT_THROW(m.Load(storing, kCurrentVersion), CArchiveException);
    }
    try {
        LoadModule(m, Record([&](CArchive& ar) { head(ar, 9); }), kCurrentVersion);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Missing Loader for VarType");
    }
}

// Stand-ins for the engine's processes and pools, reached through the hooks.
struct SEngineLog {
    std::vector<std::pair<char, void*>> calls;
    std::vector<BYTE> blocks[3];
    BYTE* bases[3] = {};
};
SEngineLog* g_pLog = nullptr;

class CodeModuleLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = GetCodeModuleHooks();
        g_pLog = &m_log;
        for (int i = 0; i < 3; ++i) {
            m_log.blocks[i].assign(64, 0);
            m_log.bases[i] = m_log.blocks[i].data();
        }
        CCodeModuleHooks& h = GetCodeModuleHooks();
        h.pfnProcessAddModule = [](CMonoSoundProcess* p, CCodeModule*) { g_pLog->calls.push_back({'A', p}); };
        h.pfnProcessRemoveModule = [](CMonoSoundProcess* p, CCodeModule*) { g_pLog->calls.push_back({'R', p}); };
        h.pfnPoolRemoveModule = [](CPolyVoicePool* p, CCodeModule*) { g_pLog->calls.push_back({'P', p}); };
        h.pfnProcessDataBlock = [](CMonoSoundProcess*) { return &g_pLog->bases[0]; };
        h.pfnPoolVoiceDataBlocks = [](CPolyVoicePool*, std::vector<BYTE**>& blocks) {
            blocks = {&g_pLog->bases[1], &g_pLog->bases[2]};
        };
    }
    void TearDown() override
    {
        GetCodeModuleHooks() = m_saved;
        g_pLog = nullptr;
    }

    CCodeModuleHooks m_saved;
    SEngineLog m_log;
    CMonoSoundProcess* const m_pProcess = reinterpret_cast<CMonoSoundProcess*>(0x100);
    CPolyVoicePool* const m_pPool = reinterpret_cast<CPolyVoicePool*>(0x200);
};

TEST_F(CodeModuleLinkTest, LinksAreMadeOnceAndDetachedFromBothSides)
{
    CCodeModule m;
    EXPECT_TRUE(m.AddSoundProcess(m_pProcess));
    EXPECT_FALSE(m.AddSoundProcess(m_pProcess));
    EXPECT_TRUE(m.AddVoicePool(m_pPool));
    EXPECT_FALSE(m.AddVoicePool(m_pPool));
    ASSERT_EQ(m_log.calls.size(), 1u);
    EXPECT_EQ(m_log.calls[0].first, 'A');

    m.DetachAll();
    EXPECT_TRUE(m.m_soundProcesses.empty());
    EXPECT_TRUE(m.m_voicePools.empty());
    ASSERT_EQ(m_log.calls.size(), 3u);
    EXPECT_EQ(m_log.calls[1], std::make_pair('R', static_cast<void*>(m_pProcess)));
    EXPECT_EQ(m_log.calls[2], std::make_pair('P', static_cast<void*>(m_pPool)));

    m.AddSoundProcess(m_pProcess);
    m.RemoveSoundProcess(m_pProcess);  // no call back
    EXPECT_EQ(m_log.calls.size(), 4u);
}

TEST_F(CodeModuleLinkTest, InitialValuesReachEveryProcessAndVoice)
{
    {
        CCodeModule m;
        m.m_variables.push_back(new CVarInt(&m, "k", 1, 2, 3, 4));
        m.SetVariableOffset("k", 16);
        m.AddSoundProcess(m_pProcess);
        m.AddVoicePool(m_pPool);
        m.InitVariableInProcesses("k", 1);
        m.InitVariableInProcesses("missing", 1);
        for (auto& block : m_log.blocks) {
            int v;
            std::memcpy(&v, block.data() + 16 + 12, 4);
            EXPECT_EQ(v, 4);
            EXPECT_EQ(block[15], 0);
        }
    }
    // The module's destructor detaches it.
    EXPECT_EQ(m_log.calls.back().first, 'P');
}

} // namespace
