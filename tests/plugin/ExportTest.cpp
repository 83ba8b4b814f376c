#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "engine/Synth.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Resources.h"
#include "plugin/BitmapStore.h"
#include "plugin/BundleReader.h"
#include "plugin/BundleWriter.h"
#include "plugin/Export.h"
#include "plugin/FontStore.h"
#include "plugin/PluginArchive.h"
#include "plugin/ZipContainer.h"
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
    CInstCustom* Module() { return static_cast<CInstCustom*>(m_pModule.get()); }

    TempDir m_dir;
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
    ASSERT_TRUE(ExportVst3FromTemplate(Module(), templ.c_str(), destination, m_record, true));
    EXPECT_TRUE(TakeMessageBoxes().empty());

    const std::string made = ReadBytes(destination.GetString());
    ASSERT_EQ(made.substr(0, 14), "TEMPLATE-BYTES");
    CBundleContents contents;
    ReadBundleFile(destination, CString(m_dir.file("extract").c_str()), contents);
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
        {"vst2", [&](const CString& d) { return ExportVst2(Module(), d, vst2, true); }, LoadResString(11199)},
        {"exe", [&](const CString& d) { return ExportExe(Module(), d, exe, false); }, "Couldn't create Executable!"},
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

} // namespace
