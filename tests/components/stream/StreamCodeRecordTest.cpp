// The code component's stored record: both layouts, the module choice, the export branch, the line
// flags of the editor state and the upgrade of old stage statements.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "asm/AsmState.h"
#include "asm/CodeModule.h"
#include "components/stream/StreamCode.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "StreamCodeFixture.h"
#include "tests/support/ArchiveBytes.h"

using namespace streamcode_test;

namespace {

typedef std::vector<BYTE> Bytes;

Bytes SaveData(CInstStreamCode& inst)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        inst.SaveData(ar);
        ar.Close();
    }
    const BYTE* p = file.GetData();
    return Bytes(p, p + file.GetLength());
}

void LoadData(CInstStreamCode& inst, const Bytes& bytes, short version)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    inst.LoadData(ar, version);
}

// Builds record bytes piece by piece, as the archive writes them.
class CRecordWriter {
public:
    CRecordWriter() : m_ar(&m_file, CArchive::store) {}
    template <class T> CRecordWriter& operator<<(const T& value)
    {
        m_ar << value;
        return *this;
    }
    // withTarget false: the module layout of files before version 154, which had no target byte.
    CRecordWriter& Module(const char* pszText, int target, bool withTarget = true)
    {
        std::unique_ptr<CCodeModule> p(AssembleCode(pszText, target));
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            p->Save(ar);
            ar.Close();
        }
        const UINT skip = withTarget ? 0 : 1;
        m_ar.Write(file.GetData() + skip, static_cast<UINT>(file.GetLength()) - skip);
        return *this;
    }
    Bytes Take()
    {
        m_ar.Close();
        const BYTE* p = m_file.GetData();
        return Bytes(p, p + m_file.GetLength());
    }

private:
    CMemFile m_file;
    CArchive m_ar;
};

float FloatAt(const Bytes& b, size_t at)
{
    float f = 0;
    std::memcpy(&f, b.data() + at, sizeof f);
    return f;
}

class StreamCodeRecord : public StreamCodeFixture {
protected:
    void TearDown() override
    {
        ExportTarget = 2;
        m_synth.m_export = 0;
        StreamCodeFixture::TearDown();
    }
    CInstStreamCode* Fresh(WORD typeId) { return Add<CInstStreamCodeMaker>(typeId); }
};

TEST_F(StreamCodeRecord, SaveLoadSaveGivesTheSameBytes)
{
    struct SCase {
        WORD typeId;
        const char* pszText;
    } cases[] = {
        {kAsmCodeTypeId,
         "streamin a, b; streamout c; float k = 0.25;\r\nmovaps xmm0, a;\r\naddps xmm0, k;\r\nmovaps c, xmm0;"},
        {kDspCodeTypeId, "streamin a; streamout y; y = a + 0.5;"},
        {kAsmCodeTypeId, "streamin a; bogus;"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszText);
        CInstStreamCode* p = AddCode(c.typeId, c.pszText);
        p->GetState().m_lineFlags = {{2, 1}, {7, 4}};
        const Bytes first = SaveRecord(*p);
        CInstStreamCode* pCopy = Fresh(c.typeId);
        EXPECT_EQ(c.typeId, LoadRecord(*pCopy, first, 171));
        EXPECT_EQ(first, SaveRecord(*pCopy));
        EXPECT_EQ(Describe(p->GetInputs()), Describe(pCopy->GetInputs()));
        EXPECT_EQ(Describe(p->GetOutputs()), Describe(pCopy->GetOutputs()));
        EXPECT_EQ(c.pszText, pCopy->GetState().m_text);
    }
}

TEST_F(StreamCodeRecord, CountsAndLineFlagsAreStoredAsTheLayoutSays)
{
    CInstStreamCode* p = AddCode(kAsmCodeTypeId, "streamin a, b, c; streamout x, y, z;");
    p->GetState().m_lineFlags = {{2, 1}, {7, 4}};
    const Bytes b = SaveData(*p);
    ASSERT_GT(b.size(), 12u);
    EXPECT_EQ(20.0f, FloatAt(b, 0));
    EXPECT_EQ(p->GetTextHeight(), FloatAt(b, 4));
    EXPECT_EQ(3, b[8]);
    EXPECT_EQ(3, b[9]);

    CRecordWriter expected;
    expected << p->GetState().m_text << 2 << 2 << 1 << 7 << 4;
    const Bytes tail = expected.Take();
    ASSERT_GT(b.size(), 10 + tail.size());
    EXPECT_EQ(tail, Bytes(b.begin() + 10, b.begin() + 10 + static_cast<long>(tail.size())));
    EXPECT_EQ(1, b[10 + tail.size()]);   // one module follows
}

TEST_F(StreamCodeRecord, StoredModuleIsUsedOnlyWhenCurrentAndForThisTarget)
{
    struct SCase {
        short version;
        int target;
        bool assembled;   // at load, so Init fires output 0
    } cases[] = {{171, 2, false}, {170, 2, true}, {171, 1, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.version * 10 + c.target);
        CRecordWriter w;
        w << 20.0f << 18.0f << static_cast<BYTE>(1) << static_cast<BYTE>(1) << CString("streamin a; streamout b;")
          << 0 << static_cast<BYTE>(1);
        // The stored module differs from the text, so it shows which one the component kept.
        w.Module("streamin a; streamout b, c;", c.target);
        CInstStreamCode* p = Fresh(kAsmCodeTypeId);
        CProbe* pProbe = Add<CProbe>();
        LoadData(*p, w.Take(), c.version);
        Connect(p->GetOutput(0), pProbe->GetInput(0));
        EXPECT_EQ(c.assembled ? ":1 b:39" : ":1 b:39 c:39", Describe(p->GetOutputs()));
        EXPECT_EQ(c.assembled, p->WillFireOnInit());
        const int before = pProbe->m_textTriggers;
        p->Init();
        EXPECT_EQ(before + (c.assembled ? 1 : 0), pProbe->m_textTriggers);
    }
}

TEST_F(StreamCodeRecord, LoadKeepsTheSurplusConnectorsOfTheRecord)
{
    // The record says two outputs while the text declares one: the surplus one is kept at load.
    CRecordWriter w;
    w << 20.0f << 18.0f << static_cast<BYTE>(0) << static_cast<BYTE>(2) << CString("streamout b;") << 0
      << static_cast<BYTE>(0);
    CInstStreamCode* p = Fresh(kAsmCodeTypeId);
    LoadData(*p, w.Take(), 171);
    EXPECT_EQ(":1 b:39 :20", Describe(p->GetOutputs()));
}

TEST_F(StreamCodeRecord, ExportStoresCodeForTheTargetAndNoSource)
{
    CInstStreamCode* p = AddCode(kAsmCodeTypeId, "streamin a; streamout b;");
    ExportTarget = 1;
    m_synth.m_export = 1;
    const Bytes b = SaveData(*p);
    ASSERT_GT(b.size(), 12u);
    EXPECT_EQ(1, b[10]);   // module count right after the counts
    EXPECT_EQ(1, b[11]);   // the module's target
    // The component's own module is untouched.
    EXPECT_EQ(2, p->GetCodeModule()->m_target);

    // This runtime reads it back in export mode: the module is dropped and there is no source.
    ExportTarget = 2;
    CInstStreamCode* pBack = Fresh(kAsmCodeTypeId);
    LoadData(*pBack, b, 171);
    EXPECT_EQ("", pBack->GetText());
    ASSERT_NE(nullptr, pBack->GetCodeModule());
    EXPECT_TRUE(pBack->GetCodeModule()->m_inputs.empty());
    EXPECT_TRUE(pBack->WillFireOnInit());
    EXPECT_TRUE(EngineMutexIsFree());
}

TEST_F(StreamCodeRecord, DspSourceWaitsForTranslationOnlyWithAnEngine)
{
    CRecordWriter w;
    w << 20.0f << 18.0f << static_cast<BYTE>(0) << static_cast<BYTE>(0) << CString("streamout y; y = 0.5;") << 0
      << static_cast<BYTE>(0);
    const Bytes b = w.Take();

    CInstStreamCode* p = Fresh(kDspCodeTypeId);
    LoadData(*p, b, 171);
    EXPECT_EQ(":1 y:39", Describe(p->GetOutputs()));
    EXPECT_FALSE(p->IsTranslatePending());

    CInstCustom loose(0, nullptr, nullptr);
    CInstStreamCode code(kDspCodeTypeId, &loose, nullptr);
    LoadData(code, b, 171);
    EXPECT_EQ("", code.GetText());
    EXPECT_EQ(nullptr, code.GetCodeModule());
    EXPECT_FALSE(code.WillFireOnInit());
    EXPECT_EQ("streamout y; y = 0.5;", code.GetState().m_text);
}

TEST_F(StreamCodeRecord, OldLayoutIsReadAndItsTextUpgraded)
{
    struct SCase {
        short version;
        const char* pszStored;
        const char* pszLoaded;
        std::map<int, int> flags;
    } cases[] = {
        {100, "streamout o;\r\nstage 1;", "# COMPATIBILITY_3_0_8 // remove this line and check for errors\r\n"
                                          "streamout o;\r\nstage2;", {}},
        {150, "streamout o;", "streamout o;", {{0, 3}, {2, 5}}},
        {153, "streamout o;", "streamout o;", {{4, 8}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.version);
        m_synth.m_codeRewritten = 0;
        CRecordWriter w;
        // Modules of these layouts are read and dropped; the one of version 100 is left out.
        const bool modules = c.version >= 143;
        w << static_cast<BYTE>(modules);
        if (modules)
            w.Module("streamout x;", 2, false);
        w << CString(c.pszStored) << 20.0f << 18.0f << static_cast<BYTE>(0) << static_cast<BYTE>(1)
          << CString("dropped") << static_cast<BYTE>(7) << static_cast<BYTE>(modules);
        if (modules)
            w.Module("streamout x, z;", 2, false);
        if (c.version == 150)
            w << 3 << 3 << 0 << 5;
        if (c.version == 153)
            w << 1 << 4 << 8;
        CInstStreamCode* p = Fresh(kAsmCodeTypeId);
        LoadData(*p, w.Take(), c.version);
        EXPECT_EQ(c.pszLoaded, p->GetState().m_text);
        EXPECT_EQ(c.flags, p->GetState().m_lineFlags);
        EXPECT_EQ(c.version == 100, m_synth.m_codeRewritten != 0);
        // An old file never supplies the module: the text is assembled.
        EXPECT_EQ(":1 o:39", Describe(p->GetOutputs()));
        EXPECT_TRUE(p->WillFireOnInit());
    }
}

TEST_F(StreamCodeRecord, TruncatedRecordRaisesTheArchiveError)
{
    CInstStreamCode* p = AddCode(kAsmCodeTypeId, "streamin a; streamout b;");
    p->GetState().m_lineFlags = {{1, 1}};
    const Bytes whole = SaveData(*p);
    const size_t cuts[] = {3, 9, 12, whole.size() - 1};
    for (size_t cut : cuts) {
        SCOPED_TRACE(cut);
        CInstStreamCode* pCopy = Fresh(kAsmCodeTypeId);
        EXPECT_THROW(LoadData(*pCopy, Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)), 171),
                     CArchiveException);
    }
}

TEST_F(StreamCodeRecord, LineFlagCountsBeyondTheDataAreRefused)
{
    CRecordWriter w;
    w << 20.0f << 18.0f << static_cast<BYTE>(0) << static_cast<BYTE>(0) << CString("") << 0x7FFFFFFF;
    CInstStreamCode* p = Fresh(kAsmCodeTypeId);
    EXPECT_THROW(LoadData(*p, w.Take(), 171), CArchiveException);
}

// ---- the stage upgrade of old texts ----------------------------------------------------------------

struct SUpgradeCase {
    bool dsp;
    int version;
    const char* pszText;
    const char* pszUpgraded;   // without the compatibility line
    bool rewritten;
    bool compatibilityLine;
};

const SUpgradeCase kUpgradeCases[] = {
    {false, 100, "stage 1;\r\nmovaps xmm0, a;\r\nstage 1 ;", "stage2;\r\nmovaps xmm0, a;\r\nstage2;", true, true},
    {false, 100, "stage2;\r\nstage 3;", "stage2;\r\nstage 3;", false, true},
    {false, 112, "stage1;", "stage2;", true, true},
    {false, 113, "stage1;", "stage1;", false, true},
    // No ";" after the last "stage": left alone, nothing read past the end.
    {false, 100, "stage1; stage", "stage2; stage", true, true},
    {false, 100, "stage 1", "stage 1", false, true},
    {true, 100, "stage( 1 ) { y = 1; }", "stage(2) { y = 1; }", true, true},
    {true, 100, "stage(3) { }", "stage(3) { }", false, true},
    {true, 100, "stage ( 1", "stage ( 1", false, true},
    {true, 100, "y = stage", "y = stage", false, true},
    {true, 100, "stagex(1)", "stagex(1)", false, true},
    {true, 120, "stage(1)", "stage(1)", false, true},
    {false, 139, "stage1;", "stage1;", false, false},
};

class StreamCodeUpgrade : public ::testing::TestWithParam<SUpgradeCase> {};

TEST_P(StreamCodeUpgrade, StageStatementsAndCompatibilityLine)
{
    const SUpgradeCase& c = GetParam();
    CString text(c.pszText);
    EXPECT_EQ(c.rewritten, UpgradeStageText(text, c.dsp, c.version));
    CString expected(c.pszUpgraded);
    if (c.compatibilityLine)
        expected = CString("# COMPATIBILITY_3_0_8 // remove this line and check for errors\r\n") + expected;
    EXPECT_EQ(expected, text);
}

INSTANTIATE_TEST_SUITE_P(Texts, StreamCodeUpgrade, ::testing::ValuesIn(kUpgradeCases),
                         [](const ::testing::TestParamInfo<SUpgradeCase>& info) {
                             return std::string(info.param.dsp ? "Dsp" : "Asm") + std::to_string(info.param.version) +
                                    "_" + std::to_string(info.index);
                         });

} // namespace
