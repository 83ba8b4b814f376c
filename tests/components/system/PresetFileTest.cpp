#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "components/system/PresetFileComponents.h"
#include "core/InstFactory.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "tests/components/system/PresetFileTestFixture.h"
#include "tests/support/TempDir.h"

namespace {

using FileBytes = std::vector<unsigned char>;

FileBytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return FileBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const FileBytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int BigEndianAt(const FileBytes& b, size_t offset)
{
    return static_cast<int>((static_cast<unsigned>(b[offset]) << 24) | (static_cast<unsigned>(b[offset + 1]) << 16) |
                            (static_cast<unsigned>(b[offset + 2]) << 8) | static_cast<unsigned>(b[offset + 3]));
}

std::string TextAt(const FileBytes& b, size_t offset, size_t n)
{
    return std::string(b.begin() + static_cast<long>(offset), b.begin() + static_cast<long>(offset + n));
}

struct SSaveRig {
    CInstPresetSave* pSave = nullptr;
    CValueSource* pPath = nullptr;
    CValueSource* pNames = nullptr;
    CValueSource* pCurrentOnly = nullptr;
    CValueSource* pId = nullptr;
    CValueSource* pVersion = nullptr;
    CTriggerSink* pSink = nullptr;
};

struct SLoadRig {
    CInstPresetLoad* pLoad = nullptr;
    CValueSource* pPath = nullptr;
    CValueSource* pFlags = nullptr;
    CValueSource* pCurrentOnly = nullptr;
    CValueSource* pId = nullptr;
    CValueSource* pMin = nullptr;
    CTriggerSink* pSink = nullptr;
};

class PresetFileTest : public PresetFileFixture {
protected:
    // The preset components shared by every storage component of the test.
    void AddPresets(bool bEngine, int programs)
    {
        m_pFirst = AddStorage<CInstPresetToPlainText>(1160, bEngine);
        ASSERT_NE(m_pFirst, nullptr);
        m_pVolume = AddPreset(m_pFirst, kFloatId, "Volume", programs);
        m_pTitle = AddPreset(m_pFirst, kStringId, "Title", programs);
        ASSERT_NE(m_pVolume, nullptr);
        ASSERT_NE(m_pTitle, nullptr);
    }
    void LinkPresets(CInst* pStorage)
    {
        for (CInstPresetBase* p : {m_pVolume, m_pTitle})
            Connect(pStorage->GetOutput(0), p->GetInput(0), pStorage->GetParent());
    }
    CTriggerSink* Sink(CInst* pInst)
    {
        CInstCustom* pModule = pInst->GetParent();
        CTriggerSink* pSink = Own(new CTriggerSink(pModule, pInst->GetOutputCount()), pModule);
        for (int k = 1; k < pInst->GetOutputCount(); ++k)
            Connect(pInst->GetOutput(k), pSink->GetInput(k), pModule);
        return pSink;
    }
    SSaveRig AddSave(const std::string& path, const char* pszNames, bool bCurrentOnly, const char* pszId, int version,
                     bool bEngine = true)
    {
        SSaveRig rig;
        rig.pSave = AddStorage<CInstPresetSave>(1164, bEngine);
        if (!rig.pSave)
            return rig;
        CInstCustom* pModule = Module(bEngine);
        rig.pPath = Source(rig.pSave, 0, kConnectorString, pModule);
        rig.pPath->m_text = path.c_str();
        rig.pNames = Source(rig.pSave, 1, kConnectorString, pModule);
        rig.pNames->m_text = pszNames;
        rig.pCurrentOnly = Source(rig.pSave, 2, kConnectorBoolean, pModule);
        rig.pCurrentOnly->m_bool = bCurrentOnly;
        rig.pId = Source(rig.pSave, 3, kConnectorString, pModule);
        rig.pId->m_text = pszId;
        rig.pVersion = Source(rig.pSave, 4, kConnectorInt, pModule);
        rig.pVersion->m_int = version;
        rig.pSink = Sink(rig.pSave);
        LinkPresets(rig.pSave);
        return rig;
    }
    SLoadRig AddLoad(const std::string& path, bool bCurrentOnly, const char* pszId, int minVersion,
                     bool bEngine = true)
    {
        SLoadRig rig;
        rig.pLoad = AddStorage<CInstPresetLoad>(1163, bEngine);
        if (!rig.pLoad)
            return rig;
        CInstCustom* pModule = Module(bEngine);
        rig.pPath = Source(rig.pLoad, 0, kConnectorString, pModule);
        rig.pPath->m_text = path.c_str();
        rig.pFlags = Source(rig.pLoad, 1, kConnectorInt, pModule);
        rig.pCurrentOnly = Source(rig.pLoad, 2, kConnectorBoolean, pModule);
        rig.pCurrentOnly->m_bool = bCurrentOnly;
        rig.pId = Source(rig.pLoad, 3, kConnectorString, pModule);
        rig.pId->m_text = pszId;
        rig.pMin = Source(rig.pLoad, 4, kConnectorInt, pModule);
        rig.pMin->m_int = minVersion;
        rig.pSink = Sink(rig.pLoad);
        LinkPresets(rig.pLoad);
        return rig;
    }
    static void Save(const SSaveRig& rig) { rig.pSave->L2R_TriggerId(rig.pSave->NewTriggerId(), 5); }
    static void Load(const SLoadRig& rig) { rig.pLoad->L2R_TriggerId(rig.pLoad->NewTriggerId(), 6); }
    static CString Names(CInst* p) { return p->R2L_GetString(p->NewTriggerId(), 1); }
    static int LoadedVersion(CInst* p) { return p->R2L_GetInt(p->NewTriggerId(), 4); }
    static int LoadedProgram(CInst* p) { return p->R2L_GetInt(p->NewTriggerId(), 5); }

    void SetValues(const std::vector<float>& volumes, const std::vector<CString>& titles)
    {
        SetNumbers(m_pVolume, volumes);
        SetTexts(m_pTitle, titles);
    }
    void SelectProgram(int program)
    {
        m_pVolume->L2R_SetCurrentProg(program, true, 0);
        m_pTitle->L2R_SetCurrentProg(program, true, 0);
    }

    TempDir m_temp;
    CInstPresetStorage* m_pFirst = nullptr;
    CInstPresetBase* m_pVolume = nullptr;
    CInstPresetBase* m_pTitle = nullptr;
};

// ---- the five types ----------------------------------------------------------------------------------

struct STypeCase {
    WORD typeId;
    std::vector<int> inputs;
    std::vector<int> outputs;
};

const STypeCase kTypeCases[] = {
    {1163,
     {kConnectorString, kConnectorInt, kConnectorBoolean, kConnectorString, kConnectorInt, kConnectorInt,
      kConnectorTrigger},
     {kConnectorPreset, kConnectorString, kConnectorTrigger, kConnectorTrigger, kConnectorInt, kConnectorInt}},
    {1164,
     {kConnectorString, kConnectorString, kConnectorBoolean, kConnectorString, kConnectorInt, kConnectorTrigger},
     {kConnectorPreset, kConnectorTrigger, kConnectorTrigger}},
    {1159,
     {kConnectorString, kConnectorInt, kConnectorBoolean, kConnectorTrigger},
     {kConnectorPreset, kConnectorString, kConnectorTrigger, kConnectorTrigger}},
    {1160, {kConnectorString, kConnectorBoolean, kConnectorTrigger}, {kConnectorPreset, kConnectorString, kConnectorTrigger}},
    {1161, {kConnectorBoolean, kConnectorTrigger}, {kConnectorPreset, kConnectorString}},
};

std::vector<int> InputTypes(CInst& inst)
{
    std::vector<int> types;
    for (int i = 0; i < inst.GetInputCount(); ++i)
        types.push_back(inst.GetInput(i)->GetType());
    return types;
}

std::vector<int> OutputTypes(CInst& inst)
{
    std::vector<int> types;
    for (int i = 0; i < inst.GetOutputCount(); ++i)
        types.push_back(inst.GetOutput(i)->GetType());
    return types;
}

TEST(PresetFileTypes, EachTypeHasItsConnectorsNameAndRecord)
{
    for (const STypeCase& c : kTypeCases) {
        SCOPED_TRACE(c.typeId);
        std::unique_ptr<CInst> pInst(CreateInstById(c.typeId, nullptr, nullptr));
        ASSERT_NE(dynamic_cast<CInstPresetFileBase*>(pInst.get()), nullptr);
        EXPECT_EQ(pInst->GetTypeId(), c.typeId);
        EXPECT_EQ(InputTypes(*pInst), c.inputs);
        EXPECT_EQ(OutputTypes(*pInst), c.outputs);
        EXPECT_FALSE(pInst->GetName().IsEmpty());
        EXPECT_FALSE(pInst->GetDescription().IsEmpty());
        EXPECT_NE(pInst->GetName(), pInst->GetDescription());

        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            pInst->Save(ar);
            ar.Close();
        }
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        std::unique_ptr<CInst> pCopy(ReadInstFromArchive(ar, 171, nullptr));
        ASSERT_NE(pCopy, nullptr);
        EXPECT_EQ(pCopy->GetTypeId(), c.typeId);
        EXPECT_EQ(InputTypes(*pCopy), c.inputs);
        EXPECT_EQ(OutputTypes(*pCopy), c.outputs);
    }
}

// ---- save and load ---------------------------------------------------------------------------------

TEST_F(PresetFileTest, BankFileRoundTripGivesNamesCurrentProgramAndVersion)
{
    AddPresets(true, 3);
    const std::string path = m_temp.file("bank.fxb");
    SSaveRig save = AddSave(path, " A , B\r\nC ", false, "AB", 7);
    SLoadRig load = AddLoad(path, false, "AB", 0);
    ASSERT_NE(save.pSave, nullptr);
    ASSERT_NE(load.pLoad, nullptr);
    SetValues({0.1f, 0.2f, 0.3f}, {"x", "y", "z"});
    SelectProgram(2);

    Save(save);
    EXPECT_EQ(save.pSink->Order(), std::vector<int>{1});

    const FileBytes b = ReadBytes(path);
    ASSERT_GT(b.size(), 160u);
    EXPECT_EQ(TextAt(b, 0, 4), "CcnK");
    EXPECT_EQ(BigEndianAt(b, 4), static_cast<int>(b.size()) - 8);
    EXPECT_EQ(TextAt(b, 8, 4), "FBCh");
    EXPECT_EQ(BigEndianAt(b, 12), 1);
    EXPECT_EQ(TextAt(b, 16, 4), "AB  ");
    EXPECT_EQ(BigEndianAt(b, 20), 7);
    EXPECT_EQ(BigEndianAt(b, 24), 3);
    for (size_t i = 28; i < 156; ++i)
        ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(BigEndianAt(b, 156), static_cast<int>(b.size()) - 160);
    // The version header, then an all-programs chunk.
    EXPECT_EQ(TextAt(b, 160, 3), "/C/");
    EXPECT_EQ(TextAt(b, 167, 4), "QnCa");

    SetValues({9.0f, 9.0f, 9.0f}, {"-", "-", "-"});
    SelectProgram(0);
    Load(load);
    EXPECT_EQ(load.pSink->Order(), (std::vector<int>{1, 4, 5, 2}));
    EXPECT_EQ(load.pSink->m_fired[1].second, load.pSink->m_fired[3].second);
    EXPECT_EQ(Names(load.pLoad), "A\r\nB\r\nC");
    EXPECT_EQ(LoadedVersion(load.pLoad), 7);
    EXPECT_EQ(LoadedProgram(load.pLoad), 2);
    // The components re-applied their own current program (0) after the read.
    EXPECT_FLOAT_EQ(m_pVolume->GetHostValue(0), 0.1f);
    EXPECT_EQ(Numbers(m_pVolume), (std::vector<float>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(Texts(m_pTitle), (std::vector<CString>{"x", "y", "z"}));
    EXPECT_EQ(m_pSynth->m_bulkChangeActive, 0);
    EXPECT_EQ(m_pSynth->m_bulkDepth, 0);
}

TEST_F(PresetFileTest, ProgramFileFillsOnlyTheCurrentProgram)
{
    AddPresets(true, 3);
    const std::string path = m_temp.file("one.fxp");
    SSaveRig save = AddSave(path, "A,B,C", true, "Qn01", 4);
    SLoadRig load = AddLoad(path, true, "Qn01", 0);
    ASSERT_NE(save.pSave, nullptr);
    ASSERT_NE(load.pLoad, nullptr);
    SetValues({0.1f, 0.2f, 0.3f}, {"x", "y", "z"});
    SelectProgram(1);
    Save(save);

    const FileBytes b = ReadBytes(path);
    ASSERT_GT(b.size(), 60u);
    EXPECT_EQ(TextAt(b, 8, 4), "FPCh");
    EXPECT_EQ(BigEndianAt(b, 4), static_cast<int>(b.size()) - 8);
    EXPECT_EQ(BigEndianAt(b, 24), 1);
    EXPECT_EQ(TextAt(b, 28, 1), "B");
    EXPECT_EQ(b[29], 0);
    EXPECT_EQ(BigEndianAt(b, 56), static_cast<int>(b.size()) - 60);
    EXPECT_EQ(TextAt(b, 67, 4), "QnCc");

    SetValues({5.0f, 6.0f, 7.0f}, {"p", "q", "r"});
    SelectProgram(1);
    Load(load);
    EXPECT_EQ(load.pSink->Order(), (std::vector<int>{1, 4, 5, 2}));
    EXPECT_EQ(Names(load.pLoad), "B");
    EXPECT_EQ(LoadedVersion(load.pLoad), 4);
    EXPECT_EQ(LoadedProgram(load.pLoad), 0);   // a program file leaves it alone
    EXPECT_EQ(Numbers(m_pVolume), (std::vector<float>{5.0f, 0.2f, 7.0f}));
    EXPECT_EQ(Texts(m_pTitle), (std::vector<CString>{"p", "y", "r"}));
}

TEST_F(PresetFileTest, ProgramNameIsCutInTheHeaderButKeptInTheChunk)
{
    AddPresets(true, 1);
    const std::string path = m_temp.file("long.fxp");
    const CString name = "A program name of forty characters......";
    ASSERT_EQ(name.GetLength(), 40);
    SSaveRig save = AddSave(path, name, true, "AB", 1);
    SLoadRig load = AddLoad(path, true, "AB", 0);
    ASSERT_NE(save.pSave, nullptr);
    ASSERT_NE(load.pLoad, nullptr);
    Save(save);

    const FileBytes b = ReadBytes(path);
    ASSERT_GT(b.size(), 60u);
    EXPECT_EQ(TextAt(b, 28, 27), std::string(name.Left(27).GetString()));
    EXPECT_EQ(b[55], 0);
    Load(load);
    EXPECT_EQ(Names(load.pLoad), name);
}

TEST_F(PresetFileTest, PluginIdIsPaddedToFourAndComparedExactly)
{
    AddPresets(true, 1);
    const std::string path = m_temp.file("id.fxp");
    struct SCase {
        const char* pszSaved;
        const char* pszWritten;
        const char* pszLoaded;
        bool ok;
    };
    const SCase cases[] = {
        {"AB", "AB  ", "AB", true},     {"AB", "AB  ", "AB  ", true},  {"AB", "AB  ", "ab", false},
        {"AB", "AB  ", "ABC", false},   {"", "    ", "", true},        {"ABCDE", "ABCD", "ABCDX", true},
        {"ABCDE", "ABCD", "ABC", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.pszSaved) + "/" + c.pszLoaded);
        SSaveRig save = AddSave(path, "P", true, c.pszSaved, 1);
        SLoadRig load = AddLoad(path, true, c.pszLoaded, 0);
        ASSERT_NE(save.pSave, nullptr);
        ASSERT_NE(load.pLoad, nullptr);
        Save(save);
        EXPECT_EQ(TextAt(ReadBytes(path), 16, 4), c.pszWritten);
        Load(load);
        EXPECT_EQ(load.pSink->Count(2), c.ok ? 1 : 0);
        EXPECT_EQ(load.pSink->Count(3), c.ok ? 0 : 1);
    }
}

TEST_F(PresetFileTest, FileVersionMustLieInTheAcceptedRange)
{
    AddPresets(true, 1);
    const std::string path = m_temp.file("v3.fxb");
    SSaveRig save = AddSave(path, "P", false, "AB", 3);
    ASSERT_NE(save.pSave, nullptr);
    Save(save);

    struct SCase {
        int min;
        bool bMaxLinked;
        int max;
        bool ok;
    };
    const SCase cases[] = {
        {0, false, 0, true}, {3, false, 0, true},  {4, false, 0, false}, {1, true, 3, true},
        {1, true, 2, false}, {5, true, 2, false},  {-5, true, -1, false}, {-5, true, 3, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.min << " " << c.bMaxLinked << " " << c.max);
        SLoadRig load = AddLoad(path, false, "AB", c.min);
        ASSERT_NE(load.pLoad, nullptr);
        if (c.bMaxLinked)
            Source(load.pLoad, 5, kConnectorInt, m_pModule.get())->m_int = c.max;
        Load(load);
        EXPECT_EQ(load.pSink->Count(2), c.ok ? 1 : 0);
        EXPECT_EQ(load.pSink->Count(3), c.ok ? 0 : 1);
    }
}

TEST_F(PresetFileTest, VersionHeaderInsideTheFileIsCheckedAndReplacesTheHeaderVersion)
{
    AddPresets(true, 1);
    const std::string path = m_temp.file("inner.fxb");
    SSaveRig save = AddSave(path, "P", false, "AB", 3);
    ASSERT_NE(save.pSave, nullptr);
    Save(save);
    FileBytes b = ReadBytes(path);
    ASSERT_GT(b.size(), 167u);
    ASSERT_EQ(TextAt(b, 160, 3), "/C/");
    b[163] = 9;   // the version header's little-endian int32: 9 inside, 3 in the file header
    WriteBytes(path, b);

    SLoadRig wide = AddLoad(path, false, "AB", 0);
    ASSERT_NE(wide.pLoad, nullptr);
    Load(wide);
    EXPECT_EQ(wide.pSink->Count(2), 1);
    EXPECT_EQ(LoadedVersion(wide.pLoad), 9);

    SLoadRig narrow = AddLoad(path, false, "AB", 0);
    ASSERT_NE(narrow.pLoad, nullptr);
    Source(narrow.pLoad, 5, kConnectorInt, m_pModule.get())->m_int = 5;
    Load(narrow);
    EXPECT_EQ(narrow.pSink->Count(3), 1);

    // Both versions are checked: an out-of-range file header fails even with an inner one in range.
    FileBytes outerOnly = b;
    outerOnly[163] = 3;
    outerOnly[23] = 9;
    WriteBytes(path, outerOnly);
    SLoadRig outer = AddLoad(path, false, "AB", 0);
    ASSERT_NE(outer.pLoad, nullptr);
    Source(outer.pLoad, 5, kConnectorInt, m_pModule.get())->m_int = 5;
    Load(outer);
    EXPECT_EQ(outer.pSink->Count(3), 1);

    // A file without a version header is read from the chunk's first byte.
    b.erase(b.begin() + 160, b.begin() + 167);
    WriteBytes(path, b);
    SLoadRig bare = AddLoad(path, false, "AB", 0);
    ASSERT_NE(bare.pLoad, nullptr);
    Load(bare);
    EXPECT_EQ(bare.pSink->Count(2), 1);
    EXPECT_EQ(LoadedVersion(bare.pLoad), 3);
}

TEST_F(PresetFileTest, FailedLoadsFireFailedAndKeepThePreviousResults)
{
    AddPresets(true, 2);
    const std::string good = m_temp.file("good.fxb");
    SSaveRig save = AddSave(good, "A,B", false, "AB", 6);
    ASSERT_NE(save.pSave, nullptr);
    SetValues({0.1f, 0.2f}, {"x", "y"});
    SelectProgram(1);
    Save(save);
    const FileBytes bank = ReadBytes(good);

    FileBytes shortFile(bank.begin(), bank.begin() + 100);
    FileBytes foreignMagic = bank;
    foreignMagic[0] = 'X';
    FileBytes badFormat = bank;
    badFormat[15] = 2;
    FileBytes badChunk = bank;
    badChunk[167] = 'X';   // the chunk's tag
    FileBytes truncatedChunk(bank.begin(), bank.end() - 3);
    struct SCase {
        const char* pszName;
        const FileBytes* pBytes;   // null: no file at all
        bool bCurrentOnly;
    };
    const SCase cases[] = {
        {"missing file", nullptr, false},     {"short header", &shortFile, false},
        {"foreign magic", &foreignMagic, false}, {"format version 2", &badFormat, false},
        {"refused chunk", &badChunk, false},  {"truncated chunk", &truncatedChunk, false},
        {"bank read as a program file", &bank, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        SLoadRig load = AddLoad(good, false, "AB", 0);
        ASSERT_NE(load.pLoad, nullptr);
        Load(load);
        ASSERT_EQ(load.pSink->Count(2), 1);
        ASSERT_EQ(LoadedProgram(load.pLoad), 1);

        const std::string path = m_temp.file("bad.fxb");
        std::filesystem::remove(path);
        if (c.pBytes)
            WriteBytes(path, *c.pBytes);
        load.pPath->m_text = path.c_str();
        load.pCurrentOnly->m_bool = c.bCurrentOnly;
        load.pSink->m_fired.clear();
        Load(load);
        EXPECT_EQ(load.pSink->Order(), (std::vector<int>{1, 3}));
        EXPECT_EQ(Names(load.pLoad), "");
        EXPECT_EQ(LoadedVersion(load.pLoad), 6);
        EXPECT_EQ(LoadedProgram(load.pLoad), 1);
        EXPECT_EQ(m_pSynth->m_bulkDepth, 0);
    }
}

TEST_F(PresetFileTest, SaveWritesTheStoredProgramNotALockedLiveValue)
{
    AddPresets(true, 1);
    const std::string path = m_temp.file("locked.fxp");
    SSaveRig save = AddSave(path, "P", true, "AB", 1);
    SLoadRig load = AddLoad(path, true, "AB", 0);
    ASSERT_NE(save.pSave, nullptr);
    ASSERT_NE(load.pLoad, nullptr);
    SetNumbers(m_pVolume, {0.5f});
    m_pVolume->L2R_SetLock(true, 0);
    m_pVolume->SetHostValue(0, 0.9f);
    ASSERT_FLOAT_EQ(m_pVolume->GetHostValue(0), 0.9f);
    Save(save);

    Load(load);
    EXPECT_EQ(load.pSink->Count(2), 1);
    EXPECT_FLOAT_EQ(m_pVolume->GetHostValue(0), 0.5f);
}

TEST_F(PresetFileTest, SaveMakesMissingFoldersAndReportsFailure)
{
    AddPresets(true, 1);
    const std::string nested = m_temp.file("a/b/c/nested.fxp");
    SSaveRig save = AddSave(nested, "P", true, "AB", 1);
    ASSERT_NE(save.pSave, nullptr);
    Save(save);
    EXPECT_EQ(save.pSink->Order(), std::vector<int>{1});
    EXPECT_TRUE(std::filesystem::is_regular_file(nested));

    // A folder part that is a file cannot be made.
    WriteBytes(m_temp.file("plain"), {1, 2, 3});
    save.pPath->m_text = m_temp.file("plain/sub/x.fxp").c_str();
    save.pSink->m_fired.clear();
    Save(save);
    EXPECT_EQ(save.pSink->Order(), std::vector<int>{2});
}

TEST_F(PresetFileTest, ChangeFlagsChooseWhetherTheAudioIsSilencedDuringTheChange)
{
    AddPresets(true, 1);
    const std::string path = m_temp.file("flags.fxb");
    SSaveRig save = AddSave(path, "P", false, "AB", 1);
    ASSERT_NE(save.pSave, nullptr);
    Save(save);
    auto* pApply = AddStorage<CInstPresetFromPlainText>(1159);
    ASSERT_NE(pApply, nullptr);
    Source(pApply, 0, kConnectorString, m_pModule.get())->m_text =
        "Preset Table Format\r\nNumber of programs = 1\r\nNumber of parameters = 1\r\n"
        "Parameter\tType\tA\r\nVolume\tFloat\t3\r\n";
    CValueSource* pApplyFlags = Source(pApply, 1, kConnectorInt, m_pModule.get());
    CTriggerSink* pApplySink = Sink(pApply);
    LinkPresets(pApply);
    SLoadRig load = AddLoad(path, false, "AB", 0);
    ASSERT_NE(load.pLoad, nullptr);

    struct SSeen {
        int depth = -1;
        int active = -1;
        int silenced = -1;
    };
    struct SCase {
        int flags;
        int silenced;
    };
    for (const SCase& c : {SCase{0, 1}, SCase{1, 0}, SCase{6, 1}}) {
        SCOPED_TRACE(c.flags);
        load.pFlags->m_int = c.flags;
        pApplyFlags->m_int = c.flags;
        for (CTriggerSink* pSink : {load.pSink, pApplySink}) {
            SSeen seen;
            pSink->m_onTrigger = [&](int index) {
                if (index != 1)
                    return;
                seen = {m_pSynth->m_bulkDepth, m_pSynth->m_bulkChangeActive, m_pSynth->m_silenced};
            };
            if (pSink == load.pSink)
                Load(load);
            else
                pApply->L2R_TriggerId(pApply->NewTriggerId(), 3);
            pSink->m_onTrigger = nullptr;
            // Output 1 fires inside the change, after the change-active flag was cleared.
            EXPECT_EQ(seen.depth, 1);
            EXPECT_EQ(seen.active, 0);
            EXPECT_EQ(seen.silenced, c.silenced);
            EXPECT_EQ(m_pSynth->m_bulkDepth, 0);
            EXPECT_EQ(m_pSynth->m_silenced, 0);
        }
    }
}

TEST_F(PresetFileTest, WithoutAnEngineLoadAndTextChangeValuesButFireNothing)
{
    AddPresets(false, 2);
    const std::string path = m_temp.file("bare.fxb");
    SSaveRig save = AddSave(path, "A,B", false, "AB", 1, false);
    SLoadRig load = AddLoad(path, false, "AB", 0, false);
    ASSERT_NE(save.pSave, nullptr);
    ASSERT_NE(load.pLoad, nullptr);
    SetValues({0.1f, 0.2f}, {"x", "y"});
    Save(save);
    EXPECT_EQ(save.pSink->Order(), std::vector<int>{1});

    SetValues({5.0f, 6.0f}, {"p", "q"});
    Load(load);
    EXPECT_TRUE(load.pSink->m_fired.empty());
    EXPECT_EQ(Numbers(m_pVolume), (std::vector<float>{0.1f, 0.2f}));
    EXPECT_EQ(Names(load.pLoad), "A\r\nB");

    auto* pApply = AddStorage<CInstPresetFromPlainText>(1159, false);
    ASSERT_NE(pApply, nullptr);
    Source(pApply, 0, kConnectorString, Module(false))->m_text =
        "Preset Table Format\r\nNumber of programs = 2\r\nNumber of parameters = 1\r\n"
        "Parameter\tType\tA\tB\r\nVolume\tFloat\t3\t4\r\n";
    CTriggerSink* pSink = Sink(pApply);
    LinkPresets(pApply);
    pApply->L2R_TriggerId(pApply->NewTriggerId(), 3);
    EXPECT_TRUE(pSink->m_fired.empty());
    EXPECT_EQ(Numbers(m_pVolume), (std::vector<float>{3.0f, 4.0f}));
    EXPECT_EQ(Names(pApply), "A\r\nB");
}

// ---- text components ---------------------------------------------------------------------------------

TEST_F(PresetFileTest, FromPlainTextAppliesTheTableAndReappliesTheCurrentProgram)
{
    AddPresets(true, 2);
    auto* pApply = AddStorage<CInstPresetFromPlainText>(1159);
    ASSERT_NE(pApply, nullptr);
    CValueSource* pText = Source(pApply, 0, kConnectorString, m_pModule.get());
    CTriggerSink* pSink = Sink(pApply);
    LinkPresets(pApply);
    SetValues({0.1f, 0.2f}, {"x", "y"});
    SelectProgram(1);

    pText->m_text = "Preset Table Format\r\nNumber of programs = 2\r\nNumber of parameters = 2\r\n"
                    "Parameter\tType\tOne\tTwo\r\nVolume\tFloat\t3\t4\r\nTitle\tString\tp\tq\r\n";
    pApply->L2R_TriggerId(pApply->NewTriggerId(), 3);
    EXPECT_EQ(pSink->Order(), (std::vector<int>{1, 2}));
    EXPECT_EQ(Names(pApply), "One\r\nTwo");
    // The live value of the current program follows at once.
    EXPECT_FLOAT_EQ(m_pVolume->GetHostValue(0), 4.0f);
    EXPECT_EQ(m_pTitle->R2L_GetString(m_pTitle->NewTriggerId(), 0), "q");
    EXPECT_EQ(m_pSynth->m_bulkDepth, 0);

    pText->m_text = "Not a table";
    pSink->m_fired.clear();
    pApply->L2R_TriggerId(pApply->NewTriggerId(), 3);
    EXPECT_EQ(pSink->Order(), (std::vector<int>{1, 3}));
    EXPECT_EQ(Names(pApply), "");
}

TEST_F(PresetFileTest, ToPlainTextWritesTheTableFromTheNameList)
{
    AddPresets(true, 3);
    auto* pWrite = AddStorage<CInstPresetToPlainText>(1160);
    ASSERT_NE(pWrite, nullptr);
    Source(pWrite, 0, kConnectorString, m_pModule.get())->m_text = "A, B\r\nC";
    CValueSource* pCurrentOnly = Source(pWrite, 1, kConnectorBoolean, m_pModule.get());
    CTriggerSink* pSink = Sink(pWrite);
    LinkPresets(pWrite);

    pWrite->L2R_TriggerId(pWrite->NewTriggerId(), 2);
    ASSERT_EQ(pSink->Order(), (std::vector<int>{1, 2}));
    EXPECT_NE(pSink->m_fired[0].second, pSink->m_fired[1].second);
    const CString table = Names(pWrite);
    EXPECT_NE(table.Find("Number of programs = 3\r\n"), -1);
    EXPECT_NE(table.Find("Parameter\tType\tA\tB\tC\r\n"), -1) << table.GetString();

    pCurrentOnly->m_bool = true;
    pWrite->L2R_TriggerId(pWrite->NewTriggerId(), 2);
    EXPECT_NE(Names(pWrite).Find("Number of programs = 1\r\n"), -1);
    // Only the trigger input acts.
    pSink->m_fired.clear();
    pWrite->L2R_TriggerId(pWrite->NewTriggerId(), 0);
    EXPECT_TRUE(pSink->m_fired.empty());
}

TEST_F(PresetFileTest, ShowOrderListsByOrderOrInHostOrder)
{
    auto* pShow = AddStorage<CInstPresetShowOrder>(1161);
    ASSERT_NE(pShow, nullptr);
    CInstPresetBase* pA = AddPreset(pShow, kFloatId, "A", 1);
    CInstPresetBase* pB = AddPreset(pShow, kFloatId, "B", 1);
    CInstPresetBase* pC = AddPreset(pShow, kStringId, "C", 1);
    ASSERT_NE(pA, nullptr);
    ASSERT_NE(pB, nullptr);
    ASSERT_NE(pC, nullptr);
    struct SOrder {
        CInstPresetBase* p;
        int input;
        float order;
    };
    for (const SOrder& o : {SOrder{pA, 9, 2.0f}, SOrder{pB, 9, 1.0f}, SOrder{pC, 4, 0.0f}}) {
        Source(o.p, o.input, kConnectorFloat, m_pModule.get())->m_float = o.order;
        o.p->L2R_TriggerId(o.p->NewTriggerId(), o.input);
    }
    // B is not automatable; String components never are.
    Source(pB, 5, kConnectorBoolean, m_pModule.get())->m_bool = false;
    CValueSource* pHostOrder = Source(pShow, 0, kConnectorBoolean, m_pModule.get());
    CTriggerSink* pSink = Sink(pShow);

    struct SCase {
        bool bHostOrder;
        const char* pszList;
    };
    for (const SCase& c : {SCase{false, "C\r\nB\r\nA"}, SCase{true, "A\r\nC\r\nB"}}) {
        pHostOrder->m_bool = c.bHostOrder;
        pSink->m_fired.clear();
        pShow->L2R_TriggerId(pShow->NewTriggerId(), 1);
        EXPECT_EQ(pSink->Order(), std::vector<int>{1});
        EXPECT_EQ(Names(pShow), c.pszList);
    }
}

} // namespace
