#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "components/gui/ColorComponents.h"
#include "core/Connector.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/LoadProgress.h"
#include "core/ModuleContents.h"
#include "engine/Synth.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Resources.h"
#include "plugin/BitmapStore.h"
#include "plugin/BundleReader.h"
#include "plugin/BundleWriter.h"
#include "plugin/Export.h"
#include "plugin/FontStore.h"
#include "plugin/Paths.h"
#include "plugin/PluginArchive.h"
#include "plugin/SdkModules.h"
#include "plugin/ZipContainer.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/TempDir.h"

namespace {

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The working copies go to the user data folder below HOME: keep them in the test's folder.
        const char* pszHome = std::getenv("HOME");
        m_bHadHome = pszHome != nullptr;
        m_savedHome = pszHome ? pszHome : "";
        std::filesystem::create_directories(m_dir.file("home"));
        setenv("HOME", m_dir.file("home").c_str(), 1);
        ForgetUserDataFolder();
        TakeMessageBoxes();
        m_pModule = std::unique_ptr<CInst>(CreateInstById(1, &m_top, nullptr));
        ASSERT_NE(m_pModule, nullptr);
        m_record.m_pluginName = "Test Synth";
        m_record.m_vendor = "Maker";
        m_record.m_email = "a@b.c";
        m_record.m_url = "http://x.y";
        m_record.m_nVersion = 7;
        m_record.m_nExportType = 24;
        m_record.m_nRubyLibraries = 0;
        m_record.m_folder = CString(m_dir.file("out").c_str());
        for (int i = 0; i < 16; ++i)
            reinterpret_cast<BYTE*>(&m_record.m_classId)[i] = static_cast<BYTE>(i + 1);
    }
    void TearDown() override
    {
        if (m_bHadHome)
            setenv("HOME", m_savedHome.c_str(), 1);
        else
            unsetenv("HOME");
        ForgetUserDataFolder();
    }
    CInstCustom* Module() { return static_cast<CInstCustom*>(m_pModule.get()); }

    TempDir m_dir;
    bool m_bHadHome = false;
    std::string m_savedHome;
    CSynth m_synth;
    CInstCustom m_top{0, nullptr, nullptr, &m_synth};
    std::unique_ptr<CInst> m_pModule;
    CExportVst3Settings m_record;
};

TEST_F(ExportTest, Vst3FileIsTemplatePlusBundleWhoseArchiveReadsBack)
{
    const std::string templ = m_dir.file("vst3_64.dll");
    WriteBytes(templ, "TEMPLATE-BYTES");
    const CString destination = m_record.GetTargetPath(" (64)");
    // An export of the older one-file layout gives way to the bundle folder.
    WriteBytes(destination.GetString(), "OLD");
    ASSERT_TRUE(ExportVst3FromTemplate(Module(), templ.c_str(), destination, m_record, true));
    EXPECT_TRUE(TakeMessageBoxes().empty());
    EXPECT_TRUE(std::filesystem::is_directory(destination.GetString()));
    EXPECT_FALSE(std::filesystem::exists(std::string(destination.GetString()) + "~"));
    const CString binary = GetVst3BundleBinaryPath(destination);
    EXPECT_EQ(std::string(binary.GetString()), std::string(destination.GetString()) + "/Contents/x86_64-linux/Test Synth (64).so");

    const std::string made = ReadBytes(binary.GetString());
    ASSERT_EQ(made.substr(0, 14), "TEMPLATE-BYTES");
    CBundleContents contents;
    ReadBundleFile(binary, CString(m_dir.file("extract").c_str()), contents);
    ASSERT_TRUE(contents.m_bHasSchematic);
    ASSERT_GE(contents.m_schematic.size(), 2u);
    EXPECT_EQ(contents.m_schematic[0], 'P');   // always the zipped form
    EXPECT_TRUE(contents.m_extracted.empty());

    CMemFile file(contents.m_schematic.data(), static_cast<UINT>(contents.m_schematic.size()));
    CZippedArchive zip(&file, CArchive::load);
    CFontStore fonts;
    CBitmapStore bitmaps;
    CSynth engine;
    CInstCustom top(0, nullptr, nullptr, &engine);
    CPluginArchiveContents archive;
    ReadPluginArchive(zip.GetArchive(), fonts, bitmaps, &top, archive);
    const CPluginHeader& h = archive.m_header;
    EXPECT_TRUE(h.m_bVst3);
    EXPECT_TRUE(h.m_b64Bit);
    EXPECT_EQ(h.m_version, 171);
    EXPECT_EQ(h.m_info.m_name, "Test Synth");
    EXPECT_EQ(h.m_info.m_vendor, "Maker");
    EXPECT_EQ(h.m_info.m_email, "a@b.c");
    EXPECT_EQ(h.m_info.m_url, "http://x.y");
    EXPECT_EQ(h.m_info.m_exportType, 24);
    EXPECT_EQ(h.m_nPluginVersion, 7);
    EXPECT_EQ(memcmp(&h.m_classId, &m_record.m_classId, sizeof(GUID)), 0);
    EXPECT_EQ(h.m_nProgramCount, 0);
    ASSERT_NE(archive.m_pRoot, nullptr);
    EXPECT_EQ(archive.m_pRoot->GetTypeId(), 1);
    EXPECT_TRUE(archive.m_presetManagerPath.empty());
    // The save ran for the 64-bit target and put the engine's flags back.
    EXPECT_EQ(ExportTarget, 2);
    EXPECT_EQ(m_synth.m_export, 0);
    EXPECT_EQ(m_synth.m_compiledForm, 0);
}

TEST_F(ExportTest, MissingTemplatesFailWithTheKindsMessageAndWriteNothing)
{
    struct Case {
        const char* pszWhat;
        std::function<bool(const CString&)> run;
        CString message;
    };
    CExportVst2Settings vst2;
    vst2.m_nRubyLibraries = 0;
    CExportExeSettings exe;
    exe.m_nRubyLibraries = 0;
    const CString missing(m_dir.file("no-such-template.dll").c_str());
    const Case cases[] = {
        {"vst3", [&](const CString& d) { return ExportVst3FromTemplate(Module(), missing, d, m_record, true); },
         LoadResString(11201)},
        // No 32-bit template is built on this platform.
        {"vst3 32-bit", [&](const CString& d) { return ExportVst3(Module(), d, m_record, false); }, LoadResString(11201)},
        {"vst2", [&](const CString& d) { return ExportVst2FromTemplate(Module(), missing, d, vst2, true); },
         LoadResString(11199)},
        {"vst2 32-bit", [&](const CString& d) { return Module()->ExportVst2(d, vst2, false); }, LoadResString(11199)},
        {"exe", [&](const CString& d) { return Module()->ExportExe(d, exe, false); }, "Couldn't create Executable!"},
    };
    for (const Case& c : cases) {
        const CString destination(m_dir.file(std::string(c.pszWhat) + ".out").c_str());
        EXPECT_FALSE(c.run(destination)) << c.pszWhat;
        std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << c.pszWhat;
        EXPECT_EQ(boxes[0].text, c.message) << c.pszWhat;
        EXPECT_FALSE(c.message.IsEmpty()) << c.pszWhat;
        EXPECT_NE(boxes[0].type & MB_ICONWARNING, 0u) << c.pszWhat;
        EXPECT_FALSE(std::filesystem::exists(destination.GetString())) << c.pszWhat;
    }
    // A file of the older layout in the bundle's place survives a failed export.
    const CString old(m_dir.file("old.vst3").c_str());
    WriteBytes(old.GetString(), "OLD");
    EXPECT_FALSE(ExportVst3FromTemplate(Module(), missing, old, m_record, true));
    TakeMessageBoxes();
    EXPECT_EQ(ReadBytes(old.GetString()), "OLD");
}

TEST_F(ExportTest, RubyLibraryEntriesByMode)
{
    const std::string app = m_dir.file("app");
    WriteBytes(app + "/RubyInc/json/common.rb", "1");
    WriteBytes(app + "/RubyInc/readme.txt", "2");
    WriteBytes(app + "/RubyBin64/x.rb", "3");
    WriteBytes(app + "/RubyBin32/y.rb", "4");
    struct Case {
        const char* pszWhat;
        bool bCertificate;
        bool bLoadedOnly;
        bool b64;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"64-bit files", true, false, true, {"RubyInc\\json\\common.rb", "RubyBin64\\x.rb", "cert.pem"}},
        {"32-bit files", true, false, false, {"RubyInc\\json\\common.rb", "RubyBin32\\y.rb", "cert.pem"}},
        {"no certificate", false, false, true, {"RubyInc\\json\\common.rb", "RubyBin64\\x.rb"}},
        {"loaded only, no interpreter", true, true, true, {"cert.pem"}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(app + "/cert.pem");
        if (c.bCertificate)
            WriteBytes(app + "/cert.pem", "c");
        CBundleWriter writer("", "");
        AddRubyLibraryEntries(writer, app.c_str(), c.bLoadedOnly, c.b64);
        std::vector<std::string> names;
        for (const CBundleEntry& e : writer.GetEntries()) {
            names.push_back(e.m_name.GetString());
            const bool bCert = names.back() == "cert.pem";
            EXPECT_EQ(e.m_type, BundleType::File) << c.pszWhat;
            EXPECT_EQ(e.m_role, bCert ? BundleRole::Certificate : BundleRole::Library) << c.pszWhat;
        }
        EXPECT_EQ(names, c.names) << c.pszWhat;
    }
}

// Records its arguments and folder, then marks the file it was given as packed.
constexpr const char* kPackerScript = R"(#!/usr/bin/python3
import os, sys
with open(os.path.join(os.path.dirname(sys.argv[0]), "packer.log"), "w") as log:
    log.write("|".join(sys.argv[1:]) + "\n" + os.getcwd() + "\n")
with open(sys.argv[-1], "ab") as f:
    f.write(b"-PACKED")
)";

TEST_F(ExportTest, ExecutableWorkingCopyGetsPackerAndIsRemoved)
{
    const std::string templ = m_dir.file("exe_64.dll");
    WriteBytes(templ, "EXE-TEMPLATE");
    const std::string packer = m_dir.file("tools/upx");
    WriteBytes(packer, kPackerScript);
    std::filesystem::permissions(packer, std::filesystem::perms::owner_all);
    const std::string packerFolder = m_dir.file("appfolder");
    std::filesystem::create_directories(packerFolder);
    const CExeExportFiles files{templ.c_str(), packer.c_str(), packerFolder.c_str()};
    // Each export's working copy is a file of its own there, gone once the export ends.
    const std::string workCopy = std::string(GetUserDataFolder().GetString()) + "/exesrc-";
    const auto workCopiesLeft = [&] {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(GetUserDataFolder().GetString()))
            n += entry.path().filename().string().rfind("exesrc", 0) == 0;
        return n;
    };
    // A well-formed icon of one 4-byte image; this template is no program, so the icon step fails
    // and the export goes on.
    const std::string icon("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0\4\0\0\0\x16\0\0\0ABCD", 26);
    WriteBytes(m_dir.file("app.ico"), icon);

    struct Case {
        const char* pszWhat;
        bool bPack;
        const char* pszIcon;   // a missing icon file is skipped, a refused icon step is not fatal
        std::string prefix;
    };
    const Case cases[] = {
        {"packed", true, "none.ico", "EXE-TEMPLATE-PACKED"},
        {"not packed", false, "none.ico", "EXE-TEMPLATE"},
        {"icon step refused", true, "app.ico", "EXE-TEMPLATE-PACKED"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(m_dir.file("tools/packer.log"));
        CExportExeSettings record(true);
        record.m_name = "App";
        record.m_folder = CString(m_dir.file(std::string("exe ") + c.pszWhat).c_str());
        record.m_nRubyLibraries = 0;
        record.m_bPack = c.bPack;
        record.m_iconPath = CString(m_dir.file(c.pszIcon).c_str());
        const CString destination = record.GetTargetPath(" (64)");
        ASSERT_TRUE(ExportExeFromFiles(Module(), files, destination, record, true)) << c.pszWhat;
        EXPECT_TRUE(TakeMessageBoxes().empty()) << c.pszWhat;
        const std::string made = ReadBytes(destination.GetString());
        EXPECT_EQ(made.substr(0, c.prefix.size()), c.prefix) << c.pszWhat;
        EXPECT_NE(made.substr(c.prefix.size(), 7), "-PACKED") << c.pszWhat;   // packed once only
        EXPECT_EQ(ReadBytes(templ), "EXE-TEMPLATE") << c.pszWhat;
        EXPECT_EQ(workCopiesLeft(), 0) << c.pszWhat;
        const std::string log = ReadBytes(m_dir.file("tools/packer.log"));
        if (c.bPack) {
            const std::string head = "--compress-resources=0|" + workCopy, tail = ".dll\n" + packerFolder + "\n";
            EXPECT_EQ(log.size(), head.size() + 6 + tail.size()) << log;
            EXPECT_EQ(log.rfind(head, 0), 0u) << log;
            EXPECT_TRUE(log.size() >= tail.size() && log.compare(log.size() - tail.size(), tail.size(), tail) == 0)
                << log;
        } else {
            EXPECT_TRUE(log.empty()) << c.pszWhat;
        }
        CBundleContents contents;
        ReadBundleFile(destination, CString(m_dir.file("extract").c_str()), contents);
        EXPECT_TRUE(contents.m_bHasSchematic) << c.pszWhat;
    }
}

CSynth* s_pCancelSynth = nullptr;

bool CancelPump()
{
    if (s_pCancelSynth && s_pCancelSynth->m_pLoadProgress)
        s_pCancelSynth->m_pLoadProgress->Cancel();
    return false;
}

TEST_F(ExportTest, CancelledExportsWriteNothingAndSayNothing)
{
    const std::string templ = m_dir.file("template.dll");
    WriteBytes(templ, "TEMPLATE");
    const CExeExportFiles files{templ.c_str(), "", ""};
    CExportExeSettings exe;
    exe.m_nRubyLibraries = 0;
    CExportVst2Settings vst2;
    vst2.m_nRubyLibraries = 0;
    struct Case {
        const char* pszWhat;
        std::function<bool(const CString&)> run;
    };
    std::vector<Case> cases = {
        {"vst3", [&](const CString& d) { return ExportVst3FromTemplate(Module(), templ.c_str(), d, m_record, true); }},
        {"exe", [&](const CString& d) { return ExportExeFromFiles(Module(), files, d, exe, true); }},
    };
    // The VST 2 export checks its template's entry point before the archive: the built one.
    const std::string vst2Template =
        (std::filesystem::path(GetOwnBinaryPath().GetString()).parent_path() / "vst2_64.dll").string();
    if (std::filesystem::exists(vst2Template))
        cases.push_back(
            {"vst2", [&](const CString& d) { return ExportVst2FromTemplate(Module(), vst2Template.c_str(), d, vst2, true); }});
    // The counter moves (and pumps) as nested modules are saved.
    Module()->GetModuleContents().AddInst(CreateInstById(1, Module(), nullptr));
    s_pCancelSynth = &m_synth;
    SetProgressMessagePump(&CancelPump);
    for (const Case& c : cases) {
        const CString destination(m_dir.file(std::string(c.pszWhat) + ".out").c_str());
        EXPECT_FALSE(c.run(destination)) << c.pszWhat;
        EXPECT_TRUE(TakeMessageBoxes().empty()) << c.pszWhat;
        EXPECT_FALSE(std::filesystem::exists(destination.GetString())) << c.pszWhat;
        EXPECT_EQ(m_synth.m_pLoadProgress, nullptr) << c.pszWhat;
    }
    SetProgressMessagePump(nullptr);
    s_pCancelSynth = nullptr;
    // Without a cancel the same export goes through.
    const CString destination(m_dir.file("after.out").c_str());
    EXPECT_TRUE(ExportVst3FromTemplate(Module(), templ.c_str(), destination, m_record, true));
}

TEST_F(ExportTest, SdkModuleFilesByKindAndTarget)
{
    const std::string mods = m_dir.file("mods");
    WriteBytes(mods + "/Osc.qn64", "o64");
    WriteBytes(mods + "/Osc.qn32", "o32");
    WriteBytes(mods + "/Filter.qn64", "f64");
    WriteBytes(mods + "/Locked.qn64", "l64");
    const CString osc((mods + "/Osc.qn64").c_str());
    const CString filter((mods + "/Filter.qn64").c_str());
    const CString locked((mods + "/Locked.qn64").c_str());
    struct Entry {
        std::string name;
        BundleType type;
        BundleRole role;
    };
    struct Case {
        const char* pszWhat;
        std::vector<CSdkModuleEmbed> modules;
        bool b64;
        std::vector<Entry> entries;
        std::string missing;   // the names after the lead-in text; empty: no message
    };
    const Case cases[] = {
        {"memory image, 64-bit", {{"Osc", osc, 0}}, true,
         {{"Osc.qn64", BundleType::Memory, BundleRole::SdkModuleImage}}, ""},
        {"32-bit takes the sibling file", {{"Osc", osc, 0}}, false,
         {{"Osc.qn32", BundleType::Memory, BundleRole::SdkModuleImage}}, ""},
        {"file kind", {{"Filter", filter, 1}}, true, {{"Filter.qn64", BundleType::File, BundleRole::SdkModuleFile}}, ""},
        {"no 32-bit file", {{"Filter", filter, 0}}, false, {}, "Filter.qn32"},
        {"kind 2 never embedded", {{"Locked", locked, 2}}, true, {}, "Locked.qn64"},
        {"one entry per user, missing ones listed a line each",
         {{"Osc", osc, 0}, {"Locked", locked, 2}, {"Osc", osc, 0}, {"Gone", "", 0}}, true,
         {{"Osc.qn64", BundleType::Memory, BundleRole::SdkModuleImage},
          {"Osc.qn64", BundleType::Memory, BundleRole::SdkModuleImage}},
         "Locked.qn64\nGone.qn64"},
    };
    for (const Case& c : cases) {
        CBundleWriter writer("", "");
        AddSdkModuleFileEntries(writer, c.modules, c.b64);
        ASSERT_EQ(writer.GetEntries().size(), c.entries.size()) << c.pszWhat;
        for (size_t i = 0; i < c.entries.size(); ++i) {
            const CBundleEntry& e = writer.GetEntries()[i];
            EXPECT_EQ(std::string(e.m_name.GetString()), c.entries[i].name) << c.pszWhat;
            EXPECT_EQ(e.m_type, c.entries[i].type) << c.pszWhat;
            EXPECT_EQ(e.m_role, c.entries[i].role) << c.pszWhat;
        }
        std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
        if (c.missing.empty()) {
            EXPECT_TRUE(boxes.empty()) << c.pszWhat;
        } else {
            ASSERT_EQ(boxes.size(), 1u) << c.pszWhat;
            EXPECT_EQ(std::string(boxes[0].text.GetString()), std::string(LoadResString(11205).GetString()) + c.missing)
                << c.pszWhat;
        }
    }
}

TEST_F(ExportTest, HeaderCarriesTheBackgroundColourAndThePresetCounts)
{
    const auto place = [](CInstCustom* pModule, WORD typeId) {
        CInst* p = CreateInstById(typeId, pModule, nullptr);
        p->SetContentsIndex(static_cast<short>(pModule->GetContents().size()));
        pModule->GetContents().push_back(p);
        return p;
    };
    CPluginHeader bare = MakeModulePluginHeader(Module(), true, true);
    EXPECT_EQ(bare.m_backgroundColor, 0xFFFFFFFFu);
    EXPECT_EQ(bare.m_nProgramCount, 0);
    EXPECT_EQ(bare.m_nParameterCount, 0);

    // The colour sits one module down; the manager drives two Float presets.
    auto* pInner = static_cast<CInstCustom*>(place(Module(), 1));
    Read(Bytes{0x20, 0x40, 0x60}, [&](CArchive& ar) { place(pInner, 1055)->LoadData(ar, 171); });
    CInst* pManager = place(Module(), 190);
    for (int i = 0; i < 2; ++i)
        Module()->AddLink(pManager->GetOutput(0), place(Module(), 189)->GetInput(0))->NotifyEnds();

    const CPluginHeader h = MakeModulePluginHeader(Module(), true, true);
    EXPECT_EQ(h.m_backgroundColor, 0xFF204060u);
    EXPECT_EQ(h.m_nProgramCount, 1);
    EXPECT_EQ(h.m_nParameterCount, 2);
}

} // namespace
