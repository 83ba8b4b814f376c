#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/Connector.h"
#include "core/ModuleIO.h"
#include "engine/Synth.h"
#include "platform/win32/Guid.h"
#include "tests/editor/ExportFixture.h"

namespace {

class ExportModelsTest : public ExportFixture {
protected:
    // Inputs and outputs of the given types.
    void MakeShape(CInstCustom* pModule, const std::vector<int>& inputs, const std::vector<int>& outputs)
    {
        for (int type : inputs)
            CreateInstById(kAllInTypeId, pModule, nullptr)->GetOutput(0)->SetType(type);
        for (int type : outputs)
            CreateInstById(kAllOutTypeId, pModule, nullptr)->GetInput(0)->SetType(type);
        for (CInstAllIn* p : pModule->GetAllIns())
            pModule->GetModuleContents().AddInst(p);
        for (CInstAllOut* p : pModule->GetAllOuts())
            pModule->GetModuleContents().AddInst(p);
        int n = 0;
        for (int type : inputs)
            pModule->GetInput(n++)->SetType(type);
        n = 0;
        for (int type : outputs)
            pModule->GetOutput(n++)->SetType(type);
    }
};

}  // namespace

TEST_F(ExportModelsTest, NamesComeFromLabelThenPluginInfo)
{
    struct Case {
        const char* pszWhat;
        const char* pszLabel;
        bool bInfo;
        const char* pszInfoName;
        const char* pszExpected;
    };
    const CString defaultExe = GetAppSettings().m_exportExe.m_exe[0].m_name;
    const Case cases[] = {
        {"label only", "Lead", false, "", "Lead"},
        {"info with empty name keeps the label", "Lead", true, "", "Lead"},
        {"info name wins", "Lead", true, "Pad", "Pad"},
        {"no label, no info", "", false, "", defaultExe.GetString()},
    };
    m_pSynth->SetSchematicPath("/home/u/My Synth.qnm");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CInstCustom* pModule = AddModule(m_pModule);
        pModule->SetLabel(c.pszLabel);
        if (c.bInfo)
            AddPluginInfo(pModule).m_name = c.pszInfoName;
        CExeExportModel exe(pModule);
        CVstExportModel vst(pModule);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(exe.m_records.m_exe[i].m_name, c.pszExpected);
            // Without a label a plug-in is named after the schematic file.
            const char* pszPlugin = *c.pszLabel || *c.pszInfoName ? c.pszExpected : "My Synth";
            EXPECT_EQ(vst.m_records.m_vst2[i].m_pluginName, pszPlugin);
            EXPECT_EQ(vst.m_records.m_vst3[i].m_pluginName, pszPlugin);
        }
    }
}

TEST_F(ExportModelsTest, PluginInfoOverridesTheRecords)
{
    CInstCustom* pNested = AddModule(m_pModule);
    CPluginInfoDouble& info = AddPluginInfo(pNested);
    info.m_type = "Instrument|Synth";
    info.m_vendor = "Maker";
    info.m_version = "12";
    info.m_vst2Id = "AbCd";
    info.m_email = "m@x.test";
    info.m_url = "https://x.test";
    info.m_folder = "/out";
    info.m_classId = "{A0A1A2A3-A4A5-A6A7-A8A9-AAABACADAEAF}";
    info.m_bEmbed = true;
    info.m_bResizing = true;
    info.m_bWaveTables = false;
    CExeExportModel exe(m_pModule);
    CVstExportModel vst(m_pModule);
    GUID expectedId{};
    ASSERT_TRUE(StringToGuid("{A0A1A2A3-A4A5-A6A7-A8A9-AAABACADAEAF}", expectedId));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(exe.m_records.m_exe[i].m_folder, "/out");
        const CExportVst2Settings& v2 = vst.m_records.m_vst2[i];
        EXPECT_EQ(v2.m_nExportType, 1u);
        EXPECT_EQ(v2.m_vendor, "Maker");
        EXPECT_EQ(v2.m_nVersion, 12);
        EXPECT_EQ(v2.m_pluginId, "AbCd");
        EXPECT_EQ(v2.m_folder, "/out");
        EXPECT_EQ(v2.m_bEmbedModules, 1);
        EXPECT_EQ(v2.m_bWaveTableFiles, 0);
        const CExportVst3Settings& v3 = vst.m_records.m_vst3[i];
        EXPECT_EQ(v3.m_nExportType, 24u);   // "Instrument|Synth"
        EXPECT_EQ(v3.m_email, "m@x.test");
        EXPECT_EQ(v3.m_url, "https://x.test");
        EXPECT_EQ(v3.m_classId, expectedId);
        EXPECT_EQ(v3.m_bEditorResizing, 1);
        EXPECT_EQ(v3.m_bWaveTableFiles, 0);
    }
}

TEST_F(ExportModelsTest, SynthesizersStartAsInstruments)
{
    const struct {
        const char* pszWhat;
        std::vector<int> inputs, outputs;
        bool bInstrument;
    } cases[] = {
        {"MIDI to stereo", {kConnectorMidi}, {kConnectorMono, kConnectorMono}, true},
        {"MIDI and a control to one output", {kConnectorMidi, kConnectorFloat}, {kConnectorStream}, true},
        {"MIDI and audio in", {kConnectorMidi, kConnectorMono}, {kConnectorMono, kConnectorMono}, false},
        {"audio only", {kConnectorStream, kConnectorStream}, {kConnectorStream, kConnectorStream}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CInstCustom* pModule = AddModule(m_pModule);
        MakeShape(pModule, c.inputs, c.outputs);
        CVstExportModel vst(pModule);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(vst.m_records.m_vst2[i].m_nExportType, c.bInstrument ? 1u : 0u);
            EXPECT_EQ(vst.m_records.m_vst3[i].m_nExportType, c.bInstrument ? 19u : 0u);
        }
    }
}

TEST_F(ExportModelsTest, FreshRecordsExportThe64BitVariantOnly)
{
    // Older settings with only the 32-bit variant on export the 64-bit one instead.
    GetAppSettings().m_exportExe.m_exe[0].m_bExport = 1;
    GetAppSettings().m_exportExe.m_exe[1].m_bExport = 0;
    GetAppSettings().m_exportVst.m_vst3[0].m_bExport = 1;
    GetAppSettings().m_exportVst.m_vst3[1].m_bExport = 0;
    CExeExportModel exe(m_pModule);
    CVstExportModel vst(m_pModule);
    EXPECT_EQ(exe.m_records.m_exe[0].m_bExport, 0);
    EXPECT_EQ(exe.m_records.m_exe[1].m_bExport, 1);
    EXPECT_EQ(vst.m_records.m_vst2[0].m_bExport, 0);
    EXPECT_EQ(vst.m_records.m_vst2[1].m_bExport, 1);
    EXPECT_EQ(vst.m_records.m_vst3[0].m_bExport, 0);
    EXPECT_EQ(vst.m_records.m_vst3[1].m_bExport, 1);
    for (const SExportControlStates& states : {exe.GetControlStates(), vst.GetVst2States(), vst.GetVst3States()}) {
        EXPECT_FALSE(states.bOffered[0]);
        EXPECT_TRUE(states.bOffered[1]);
        EXPECT_TRUE(states.bFinish);
    }
}

TEST_F(ExportModelsTest, CategoryOfTypeText)
{
    const struct {
        const char* pszText;
        int category;
        bool bEffect;
    } cases[] = {
        {"Fx|Reverb", 15, true},
        {"FX|REVERB", 15, true},
        {"  fx|reverb \t", 15, true},
        {"my instrument thing", 19, false},
        {"Instrument|Sampler", 23, false},
        {"Delay", 0, true},
        {"", 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Vst3CategoryIndexOf(c.pszText), c.category) << c.pszText;
        EXPECT_EQ(IsEffectTypeText(c.pszText), c.bEffect) << c.pszText;
    }
}

TEST_F(ExportModelsTest, FolderLosesOneTrailingBackslash)
{
    const struct {
        const char* pszIn;
        const char* pszOut;
    } cases[] = {{"C:\\Out\\", "C:\\Out"}, {"C:\\Out\\\\", "C:\\Out\\"}, {"C:\\Out", "C:\\Out"}, {"", ""}, {"\\", ""}};
    for (const auto& c : cases) {
        CString path = c.pszIn;
        StripTrailingBackslash(path);
        EXPECT_EQ(path, c.pszOut) << c.pszIn;
    }
}

TEST_F(ExportModelsTest, FinishButtonNeedsACompleteCheckedVariant)
{
    const struct {
        const char* pszWhat;
        BYTE bExport[2];
        const char* pszFolders[2];
        bool bFinish;
    } cases[] = {
        {"both unchecked", {0, 0}, {"/a", "/b"}, false},
        {"32-bit complete", {1, 0}, {"/a", ""}, true},
        {"64-bit checked with empty folder", {1, 1}, {"/a", ""}, false},
        {"64-bit only, complete", {0, 1}, {"", "/b"}, true},
    };
    for (const auto& c : cases) {
        CExeExportModel exe(m_pModule);
        for (int i = 0; i < 2; ++i) {
            exe.m_records.m_exe[i].m_name = "Name";
            exe.m_records.m_exe[i].m_bExport = c.bExport[i];
            exe.m_records.m_exe[i].m_folder = c.pszFolders[i];
        }
        const SExportControlStates states = exe.GetControlStates();
        EXPECT_EQ(states.bFinish, c.bFinish) << c.pszWhat;
        EXPECT_EQ(states.bVariant[0], c.bExport[0] != 0) << c.pszWhat;
        EXPECT_EQ(states.bVariant[1], c.bExport[1] != 0) << c.pszWhat;
    }
    CExeExportModel exe(m_pModule);
    exe.m_records.m_exe[0].m_bExport = 1;
    exe.m_records.m_exe[0].m_folder = "/a";
    exe.m_records.m_exe[0].m_name = "";
    EXPECT_FALSE(exe.GetControlStates().bFinish);
}

TEST_F(ExportModelsTest, GeneratedVst2IdsStayInTheirRange)
{
    SYSTEMTIME t{};
    for (int n = 0; n < 1000; ++n) {
        t.wMilliseconds = static_cast<WORD>(n % 1000);
        t.wSecond = static_cast<WORD>(n % 60);
        t.wMinute = static_cast<WORD>(n / 60);
        const CString id = GenerateVst2UniqueId(t);
        ASSERT_EQ(id.GetLength(), 4);
        for (int i = 0; i < 4; ++i) {
            const int code = static_cast<unsigned char>(id[i]);
            EXPECT_GE(code, 35);
            EXPECT_LE(code, 124);
            EXPECT_TRUE(code != 37 && code != 38 && code != 60 && code != 62) << code;
        }
    }
    // The same time gives the same id, and the shared generator's sequence is left alone.
    std::srand(77);
    const int first = std::rand();
    std::srand(77);
    EXPECT_EQ(GenerateVst2UniqueId(t), GenerateVst2UniqueId(t));
    EXPECT_EQ(std::rand(), first);
}

TEST_F(ExportModelsTest, ClassIdTextRoundTripsWithOrWithoutBraces)
{
    GUID id{};
    ASSERT_TRUE(StringToGuid("{0123ABCD-4567-89AB-CDEF-0123456789AB}", id));
    EXPECT_EQ(ClassIdToText(id), "0123ABCD-4567-89AB-CDEF-0123456789AB");
    const struct {
        const char* pszText;
        bool bParses;
    } cases[] = {
        {"0123ABCD-4567-89AB-CDEF-0123456789AB", true},
        {"{0123abcd-4567-89ab-cdef-0123456789ab}", true},
        {"  {{0123ABCD-4567-89AB-CDEF-0123456789AB}} ", true},
        {"0123ABCD-4567", false},
        {"", false},
    };
    for (const auto& c : cases) {
        GUID parsed{};
        parsed.Data1 = 5;
        EXPECT_EQ(ClassIdFromText(c.pszText, parsed), c.bParses) << c.pszText;
        if (c.bParses)
            EXPECT_EQ(parsed, id) << c.pszText;
        else
            EXPECT_TRUE(IsZeroClassId(parsed)) << c.pszText;
    }
    CVstExportModel vst(m_pModule);
    vst.NewClassId();
    EXPECT_FALSE(IsZeroClassId(vst.m_records.m_vst3[0].m_classId));
    EXPECT_EQ(vst.m_records.m_vst3[0].m_classId, vst.m_records.m_vst3[1].m_classId);
}

TEST_F(ExportModelsTest, RubyLibrariesValueSplitsIntoComboAndCheck)
{
    for (int value : {0, 1, 16, 17}) {
        EXPECT_EQ(RubyLibrariesValue(RubyLibrariesIndex(value), RubyLibrariesCheck(value)), value) << value;
    }
    EXPECT_EQ(RubyLibrariesIndex(17), 1);
    EXPECT_EQ(RubyLibrariesCheck(17), 1);
    EXPECT_EQ(RubyLibrariesCheck(1), 0);
}

TEST_F(ExportModelsTest, ConfirmedRecordsComeBackForTheSameModuleOnly)
{
    CInstCustom* pFirst = AddModule(m_pModule);
    pFirst->SetLabel("First");
    CInstCustom* pSecond = AddModule(m_pModule);
    pSecond->SetLabel("Second");

    CExeExportModel exe(pFirst);
    exe.m_records.m_exe[0].m_folder = "/first";
    exe.Confirm();
    CVstExportModel vst(pFirst);
    vst.m_records.m_vst3[0].m_vendor = "First Maker";
    vst.FinishExport(3, 1);

    // The first module starts from its own values, although its label changed meanwhile.
    pFirst->SetLabel("Renamed");
    EXPECT_EQ(CExeExportModel(pFirst).m_records.m_exe[0].m_folder, "/first");
    EXPECT_EQ(CExeExportModel(pFirst).m_records.m_exe[0].m_name, "First");
    EXPECT_EQ(CVstExportModel(pFirst).m_records.m_vst3[0].m_vendor, "First Maker");
    // The second starts from the last values used, with its own label.
    CExeExportModel other(pSecond);
    EXPECT_EQ(other.m_records.m_exe[0].m_folder, "/first");
    EXPECT_EQ(other.m_records.m_exe[0].m_name, "Second");
    EXPECT_EQ(CVstExportModel(pSecond).m_records.m_vst3[0].m_pluginName, "Second");

    // Storing again replaces the entry.
    CExeExportModel again(pFirst);
    again.m_records.m_exe[0].m_folder = "/again";
    again.Confirm();
    EXPECT_EQ(CExeExportModel(pFirst).m_records.m_exe[0].m_folder, "/again");
}

TEST_F(ExportModelsTest, FinishExportRecordsTheResultAndTheShownPage)
{
    EXPECT_EQ(CVstExportModel(m_pModule).GetInitialPage(), 0);
    CVstExportModel vst(m_pModule);
    vst.FinishExport(3, 1);
    EXPECT_EQ(vst.m_nResult, 3);
    EXPECT_TRUE(GetAppSettings().m_bExportedVst3Last);
    EXPECT_EQ(CVstExportModel(m_pModule).GetInitialPage(), 1);
    EXPECT_NE(m_pSynth->FindVstExportSettings(m_pModule), nullptr);
    CVstExportModel again(m_pModule);
    again.FinishExport(1, 0);
    EXPECT_FALSE(GetAppSettings().m_bExportedVst3Last);
    EXPECT_EQ(again.m_nResult, 1);
}
