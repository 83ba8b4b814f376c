// The tag files under the user data folder: names, bytes, stale files, colliding names, reading
// back, and the filled toolbox with its usage kept from one run to the next.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "core/ToolboxListing.h"
#include "editor/support/toolbox/FolderWatcher.h"
#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/Tags.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "editor/support/toolbox/ToolboxWnd.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "plugin/Paths.h"
#include "tests/editor/SchematicFixture.h"
#include "tests/support/HomeScope.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kTaggedTypeId = 1042;

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ArchiveString(const std::string& text) { return std::string(1, static_cast<char>(text.size())) + text; }

class ToolboxTagsTest : public SchematicFixture {
protected:
    void SetUp() override
    {
        SchematicFixture::SetUp();
        m_pHome = std::make_unique<CHomeScope>(m_home.path().string());
        m_pSymbol = GetInstSymbol(kTaggedTypeId);
        ASSERT_NE(m_pSymbol, nullptr);
        m_savedTags = m_pSymbol->GetTags();
        m_pSymbol->GetTags().clear();
    }
    void TearDown() override
    {
        m_pSymbol->GetTags() = m_savedTags;
        m_pHome.reset();
        SchematicFixture::TearDown();
    }
    CGOToolboxItem* AddModuleEntry(const char* pszPath, std::vector<CString> tags)
    {
        const std::filesystem::path file = m_home.path() / pszPath;
        std::filesystem::create_directories(file.parent_path());
        auto* pSource = new CInstCustom(kModuleTypeId, m_pModule, nullptr);
        m_pModule->GetModuleContents().AddInst(pSource);
        auto pModule = std::make_unique<CModule>("M", pSource);
        pModule->SetTags(tags);
        EXPECT_TRUE(pModule->Save(file.string().c_str()));
        auto* pEntry = new CGOToolboxItem(&m_toolbox, std::move(pModule));
        m_toolbox.AddEntry(pEntry);
        return pEntry;
    }
    std::filesystem::path Tags() const { return std::filesystem::path(GetTagsFolder().GetString()); }

    TempDir m_home;
    std::unique_ptr<CHomeScope> m_pHome;
    CInstSymbol* m_pSymbol = nullptr;
    std::vector<CString> m_savedTags;
    CToolboxWnd m_toolbox;
};

} // namespace

TEST_F(ToolboxTagsTest, EachTagGetsOneFileInRecordOrder)
{
    CGOToolboxItem* pFirst = AddModuleEntry("m/one.hom", {"con", "a/b"});
    CGOToolboxItem* pSecond = AddModuleEntry("m/two.hom", {"con"});
    m_pSymbol->GetTags() = {"con"};
    std::filesystem::create_directories(Tags());
    std::ofstream(Tags() / "stale.tag") << "x";
    std::ofstream(Tags() / "keep.txt") << "x";
    SaveAllTags(m_toolbox.GetEntries());

    EXPECT_FALSE(std::filesystem::exists(Tags() / "stale.tag"));
    EXPECT_TRUE(std::filesystem::exists(Tags() / "keep.txt"));
    ASSERT_TRUE(std::filesystem::exists(Tags() / "a_b.tag"));
    const std::string expected = std::string("\xAB\x00", 2) + '\x02' + ArchiveString("tag:con") + '\x02' +
                                 ArchiveString(pFirst->GetModule()->GetPath().str()) + '\x02' +
                                 ArchiveString(pSecond->GetModule()->GetPath().str()) + '\x01' +
                                 std::string("\x12\x04", 2) + std::string(1, '\0');
    EXPECT_EQ(ReadBytes(Tags() / "fn_con.tag"), expected);

    // With no tags left every tag file goes.
    pFirst->SetTags({});
    pSecond->SetTags({});
    m_pSymbol->GetTags().clear();
    SaveAllTags(m_toolbox.GetEntries());
    EXPECT_FALSE(std::filesystem::exists(Tags() / "fn_con.tag"));
    EXPECT_FALSE(std::filesystem::exists(Tags() / "a_b.tag"));
}

TEST_F(ToolboxTagsTest, CollidingNamesKeepBothTagsAndReadBack)
{
    CGOToolboxItem* pEntry = AddModuleEntry("m/one.hom", {"a/b", "a:b", "..hidden"});
    SaveAllTags(m_toolbox.GetEntries());
    EXPECT_TRUE(std::filesystem::exists(Tags() / "a_b.tag"));
    EXPECT_TRUE(std::filesystem::exists(Tags() / "a_b-1.tag"));
    for (const auto& file : std::filesystem::directory_iterator(Tags()))
        EXPECT_NE(file.path().filename().string()[0], '.') << file.path();

    pEntry->SetTags({});
    m_pSymbol->GetTags().clear();
    // A record of a module the toolbox does not hold is ignored; a broken file costs only itself.
    std::ofstream(Tags() / "broken.tag") << "\xAB";
    ReadAllTags(m_toolbox.GetEntries());
    std::vector<CString> tags = pEntry->GetTags();
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, (std::vector<CString>{"..hidden", "a/b", "a:b"}));
}

TEST_F(ToolboxTagsTest, DescriptorTagsGoByTypeId)
{
    m_pSymbol->GetTags() = {"maths"};
    SaveAllTags({});
    m_pSymbol->GetTags().clear();
    ReadAllTags({});
    EXPECT_EQ(m_pSymbol->GetTags(), (std::vector<CString>{"maths"}));
}

TEST_F(ToolboxTagsTest, FilledToolboxListsTypesAndModulesAndKeepsUsage)
{
    const std::filesystem::path user(GetUserModulesFolder().GetString());
    std::filesystem::create_directories(user / "User");
    {
        auto* pSource = new CInstCustom(kModuleTypeId, m_pModule, nullptr);
        m_pModule->GetModuleContents().AddInst(pSource);
        CModule module("Saved", pSource);
        module.SetTags({"mine"});
        ASSERT_TRUE(module.Save((user / "User/Saved.hom").string().c_str()));
    }
    std::ofstream(user / "User/junk.hom") << "junk";
    CString savedPath;
    {
        CToolboxWnd toolbox;
        toolbox.FillEntries();
        ASSERT_NE(toolbox.FindEntryIndexByTypeId(kTaggedTypeId), -1);
        CGOToolboxItem* pSaved = toolbox.FindItemByName("saved");
        ASSERT_NE(pSaved, nullptr);
        savedPath = pSaved->GetModule()->GetPath();
        EXPECT_EQ(pSaved->GetTags(), (std::vector<CString>{"mine"}));
        EXPECT_EQ(pSaved->GetModule()->GetLoadedModule(), nullptr);
        ASSERT_NE(toolbox.GetFolderWatcher(), nullptr);
        EXPECT_TRUE(toolbox.GetFolderWatcher()->IsRunning());
        toolbox.RecordInsertion(kTaggedTypeId);
        EXPECT_FALSE(toolbox.IsUsageChanged());
        toolbox.RecordInsertion(kTaggedTypeId);
        // A favourite toggled by a click raises the flag; the closing toolbox writes it.
        pSaved->SetFavourite(true);
        toolbox.SetUsageChanged(true);
    }
    CToolboxWnd again;
    again.FillEntries();
    const CGOToolboxItem* pType = again.GetEntries()[static_cast<size_t>(again.FindEntryIndexByTypeId(kTaggedTypeId))];
    EXPECT_EQ(pType->GetUseCount(), 2u);
    EXPECT_GT(pType->GetLastUse(), 0);
    const CGOToolboxItem* pSaved = again.FindItemByName("Saved");
    ASSERT_NE(pSaved, nullptr);
    EXPECT_EQ(pSaved->GetModule()->GetPath(), savedPath);
    EXPECT_TRUE(pSaved->IsFavourite());

    // Every type the catalogue lists under the preferences is listed.
    size_t listedTypes = 0;
    for (int typeId = 1; typeId < 1200; ++typeId)
        listedTypes += IsSymbolListedInToolbox(GetInstSymbol(typeId)) ? 1 : 0;
    again.RebuildList(true);
    const auto& items = again.GetItemsWnd().GetItems();
    EXPECT_GT(listedTypes, 100u);
    EXPECT_EQ(static_cast<size_t>(std::count_if(items.begin(), items.end(),
                                                [](const CGOToolboxItem* p) { return !p->IsModuleEntry(); })),
              listedTypes);
}

TEST_F(ToolboxTagsTest, MalformedUsageLinesAreSkipped)
{
    const std::filesystem::path file(CToolboxWnd::GetUsageFilePath().GetString());
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "QNUSAGE 1\nT\t1042\t1\t77\t3\nT\t1042x\t1\t1\t1\nT\t99999\t1\t1\t1\nM\t2\t1\t1\t/x\n";
    CToolboxWnd toolbox;
    toolbox.FillEntries();
    const CGOToolboxItem* pType =
        toolbox.GetEntries()[static_cast<size_t>(toolbox.FindEntryIndexByTypeId(kTaggedTypeId))];
    EXPECT_TRUE(pType->IsFavourite());
    EXPECT_EQ(pType->GetLastUse(), 77);
    EXPECT_EQ(pType->GetUseCount(), 3u);
}
