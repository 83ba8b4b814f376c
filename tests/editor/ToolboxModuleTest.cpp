// Module files of the toolbox read and written on disk: every header version branch, the bare
// layout, malformed files, the save that keeps the old file on failure, and the placing of a
// module file's module.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/DrawSwitches.h"
#include "core/InstFactory.h"
#include "editor/SchematicViewport.h"
#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "tests/editor/SchematicFixture.h"
#include "plugin/Paths.h"
#include "tests/support/TempDir.h"

namespace {

constexpr WORD kAddTypeId = 1042;

struct SHeader {
    int version = 171;
    CString name = "Mixer";
    DWORD reserved = 0;
    std::vector<int> types;
    CString help = "help";
    CString oldTag;
    BYTE frontPanel = 0;
    float width = 7, height = 4;
    std::vector<CString> tags;
};

// An empty module as the record of that version stores it.
void WriteEmptyModule(CArchive& ar, int version)
{
    ar << static_cast<WORD>(1) << 8.0f << 0.0f << 0.0f << CString("inner");
    if (version <= 120)
        ar << static_cast<BYTE>(3) << static_cast<BYTE>(4);
    else
        ar << static_cast<WORD>(3) << static_cast<WORD>(4);
    ar << static_cast<BYTE>(0) << static_cast<SHORT>(0);   // components, links
    ar << 6 << 3;                                          // own size
    ar << static_cast<BYTE>(0) << static_cast<BYTE>(0) << static_cast<BYTE>(0) << static_cast<BYTE>(0)
       << static_cast<BYTE>(0);
    if (version >= 101)
        ar << static_cast<BYTE>(0);
}

void WriteHeaderFile(const std::string& path, const SHeader& h, bool withModule = true)
{
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    ar << static_cast<WORD>(h.version) << h.name << h.reserved;
    for (DWORD k = 0; k < h.reserved; ++k)
        ar << static_cast<BYTE>(0xAA);
    ar << static_cast<DWORD>(h.types.size());
    for (int t : h.types)
        ar << t;
    ar << static_cast<BYTE>(1);
    if (h.version < 156)
        ar << static_cast<BYTE>(0) << static_cast<BYTE>(0);
    ar << h.help;
    if (h.version >= 91)
        ar << h.oldTag;
    if (h.version >= 100 && h.version < 115)
        ar << static_cast<BYTE>(0);
    if (h.version >= 115)
        ar << static_cast<WORD>(0);
    if (h.version >= 122)
        ar << h.frontPanel;
    if (h.version >= 123)
        ar << h.width << h.height;
    if (h.version >= 130) {
        ar << static_cast<DWORD>(h.tags.size());
        for (const CString& t : h.tags)
            ar << t;
    }
    if (withModule)
        WriteEmptyModule(ar, h.version);
    ar.Close();
}

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A component whose record cannot be written.
class CUnsavable : public CBox {
public:
    explicit CUnsavable(CInstCustom* pParent) : CBox(pParent, 0, 0, Gdiplus::RectF(2, 2, 3, 3)) {}
    void Save(CArchive& ar) override
    {
        (void)ar;
        AfxThrowFileException(CFileException::diskFull);
    }
};

class ToolboxModuleTest : public SchematicFixture {
protected:
    std::string File(const char* name) const { return (m_dir.path() / name).string(); }
    CInstCustom* MakeSourceModule()
    {
        auto* pSource = static_cast<CInstCustom*>(CreateInstById(1, m_pModule, nullptr));
        for (int k = 0; k < 2; ++k) {
            const float at[2] = {static_cast<float>(10 * k + 2), 2};
            pSource->GetModuleContents().AddInst(CreateInstById(kAddTypeId, pSource, at));
        }
        pSource->SetLabel("Adder Pair");
        m_pModule->GetModuleContents().AddInst(pSource);
        return pSource;
    }

    TempDir m_dir;
};

} // namespace

TEST_F(ToolboxModuleTest, SavedModuleFileReadsBackTheSame)
{
    CModule made("Adder Pair", MakeSourceModule());
    made.SetTags({"maths", "a/b"});
    ASSERT_NE(made.GetLoadedModule(), nullptr);
    EXPECT_EQ(made.GetLoadedModule()->GetX(), 0);
    const std::string path = File("sub/Adder Pair.hom");
    ASSERT_TRUE(made.Save(path.c_str()));
    EXPECT_EQ(made.GetPath(), CString(path.c_str()));
    EXPECT_TRUE(g_useSharedBitmapStore);

    CModule read;
    int version = 0;
    ASSERT_TRUE(read.Load(path.c_str(), true, &version));
    EXPECT_EQ(version, 171);
    EXPECT_EQ(read.GetName(), CString("Adder Pair"));
    EXPECT_EQ(read.GetTags(), made.GetTags());
    EXPECT_EQ(read.GetConnectorTypes(), made.GetConnectorTypes());
    EXPECT_EQ(read.GetHelpText(), made.GetHelpText());
    EXPECT_EQ(read.GetWidth(1), made.GetWidth(1));
    EXPECT_EQ(read.GetHeight(1), made.GetHeight(1));
    ASSERT_NE(read.GetLoadedModule(), nullptr);
    EXPECT_EQ(read.GetLoadedModule()->GetModuleContents().GetInstCount(), 2);

    read.ReleaseModule();
    EXPECT_EQ(read.GetLoadedModule(), nullptr);
    EXPECT_EQ(read.GetName(), CString("Adder Pair"));
    made.SetCreating(true);
    made.ReleaseModule();
    EXPECT_NE(made.GetLoadedModule(), nullptr);
}

TEST_F(ToolboxModuleTest, HeaderVersionsAreReadByTheirOwnLayout)
{
    struct Row {
        int version;
        bool read;
        std::vector<int> stored, expected;
        const char* oldTag;
        std::vector<CString> tags, expectedTags;
    };
    const Row rows[] = {
        {77, false, {}, {}, "", {}, {}},
        {78, true, {2, 6}, {2, 5}, "", {}, {}},
        {95, true, {}, {}, "old", {}, {"old"}},
        {110, true, {7}, {6}, "", {}, {}},
        {129, true, {}, {}, "old", {}, {"old"}},
        {130, true, {}, {}, "old", {"x", "y"}, {"x", "y"}},
        {145, true, {6}, {5}, "", {}, {}},
        {146, true, {6}, {6}, "", {}, {}},
        {155, true, {}, {}, "", {}, {}},
        {171, true, {1, 20}, {1, 20}, "", {"t"}, {"t"}},
        {172, false, {}, {}, "", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        SHeader h;
        h.version = row.version;
        h.types = row.stored;
        h.oldTag = row.oldTag;
        h.tags = row.tags;
        h.reserved = 3;
        const std::string path = File("v.hom");
        WriteHeaderFile(path, h);
        CModule module;
        int version = 0;
        ASSERT_EQ(module.Load(path.c_str(), false, &version), row.read);
        EXPECT_EQ(version, row.version);
        EXPECT_EQ(module.IsUnloadable(), !row.read);
        if (!row.read) {
            // Refused for good, even once the file is fine.
            h.version = 171;
            WriteHeaderFile(path, h);
            EXPECT_FALSE(module.Load(path.c_str(), false));
            continue;
        }
        EXPECT_EQ(module.GetName(), CString("Mixer"));
        EXPECT_EQ(module.GetTags(), row.expectedTags);
        ASSERT_NE(module.GetLoadedModule(), nullptr);
        // The loaded module's own connectors replace what the header said; the header's list is
        // seen through a header-only read of a module that is not loaded in full.
        CModule headerOnly;
        WriteHeaderFile(path, h, false);
        EXPECT_TRUE(headerOnly.Load(path.c_str(), true));
        EXPECT_EQ(headerOnly.GetConnectorTypes(), row.expected);
        EXPECT_EQ(headerOnly.GetLoadedModule(), nullptr);
    }
}

TEST_F(ToolboxModuleTest, EmptyNameIsUnnamedAndBareFilesCarryNoHeader)
{
    SHeader h;
    h.name = "";
    const std::string path = File("x.hom");
    WriteHeaderFile(path, h);
    CModule unnamed;
    ASSERT_TRUE(unnamed.Load(path.c_str(), true));
    EXPECT_EQ(unnamed.GetName(), CString("Unnamed Module"));

    const std::string bare = File("old.RMO");
    {
        CFile file(bare.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        ar << static_cast<DWORD>(0x12345678) << static_cast<WORD>(150);
        WriteEmptyModule(ar, 150);
        ar.Close();
    }
    CModule rmo;
    EXPECT_FALSE(rmo.Load(bare.c_str(), true));
    ASSERT_TRUE(rmo.Load(bare.c_str(), false));
    EXPECT_TRUE(rmo.GetName().IsEmpty());
    EXPECT_TRUE(rmo.GetTags().empty());
    ASSERT_NE(rmo.GetLoadedModule(), nullptr);

    CModule missing;
    EXPECT_FALSE(missing.Load(File("none.hom").c_str(), true));
    EXPECT_FALSE(missing.Load("", true));
    EXPECT_FALSE(missing.IsUnloadable());
}

TEST_F(ToolboxModuleTest, MalformedCountsFailBeforeAnythingIsAllocated)
{
    struct Row {
        const char* what;
        DWORD reserved;
        std::vector<int> types;
        bool cutTags;
    };
    const Row rows[] = {{"reserved block", 0x7FFFFFF0, {}, false}, {"tag count", 0, {}, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = File("bad.hom");
        {
            CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
            CArchive ar(&file, CArchive::store);
            ar << static_cast<WORD>(171) << CString("Bad") << row.reserved;
            if (row.cutTags) {
                ar << static_cast<DWORD>(0) << static_cast<BYTE>(1) << CString() << CString() << static_cast<WORD>(0)
                   << static_cast<BYTE>(0) << 1.0f << 1.0f << static_cast<DWORD>(0x40000000);
            }
            ar.Close();
        }
        CModule module;
        EXPECT_THROW(module.Load(path.c_str(), false), CArchiveException);
        EXPECT_EQ(module.GetLoadedModule(), nullptr);
        // The file was closed: it can be replaced at once.
        EXPECT_TRUE(std::filesystem::remove(path));
    }
}

TEST_F(ToolboxModuleTest, FailedSaveKeepsTheOldFile)
{
    CModule good("Keep", MakeSourceModule());
    const std::string path = File("Keep.hom");
    ASSERT_TRUE(good.Save(path.c_str()));
    const std::string before = ReadBytes(path);

    CInstCustom* pSource = MakeSourceModule();
    pSource->GetModuleContents().AddInst(new CUnsavable(pSource));
    // A module that cannot be copied makes an entry without module.
    EXPECT_EQ(CModule("Keep", pSource).GetLoadedModule(), nullptr);
    CModule bad("Keep", MakeSourceModule());
    ASSERT_NE(bad.GetLoadedModule(), nullptr);
    bad.GetLoadedModule()->GetModuleContents().AddInst(new CUnsavable(bad.GetLoadedModule()));
    EXPECT_FALSE(bad.Save(path.c_str()));
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(g_useSharedBitmapStore);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 1);
    EXPECT_TRUE(bad.GetPath().IsEmpty());
}

TEST_F(ToolboxModuleTest, InstancesLandOnTheGridSquareOfTheirPixels)
{
    CModule entry("Pair", MakeSourceModule());
    EXPECT_EQ(entry.CreateInstance(nullptr, 0, 0, 8), nullptr);
    const int before = m_pModule->GetModuleContents().GetInstCount();
    CInstCustom* pMade = entry.CreateInstance(m_pModule, 100, 37, 8);
    ASSERT_NE(pMade, nullptr);
    EXPECT_EQ(m_pModule->GetModuleContents().GetInstCount(), before + 1);
    EXPECT_EQ(pMade->GetX(), 13);   // 100 / 8 + 0.5, truncated
    EXPECT_EQ(pMade->GetY(), 5);    // 37 / 8 + 0.5
    EXPECT_EQ(pMade->GetModuleContents().GetInstCount(), 2);
    EXPECT_EQ(m_pSynth->m_bulkDepth, 0);

    CSchematicViewport viewport(nullptr);
    viewport.BindEngine(m_pSynth.get());
    Show(m_pModule);
    const float z = viewport.GetZoom();
    const CSchematicItem placed = viewport.CreateFromModuleFile(Gdiplus::PointF(-50, 3.9f * z), &entry);
    ASSERT_FALSE(placed.IsEmpty());
    EXPECT_EQ(placed.GetInst()->GetX(), 2);   // at least two squares in
    EXPECT_EQ(placed.GetInst()->GetY(), 4);
    EXPECT_TRUE(viewport.CreateFromModuleFile(Gdiplus::PointF(0, 0), nullptr).IsEmpty());
}

TEST_F(ToolboxModuleTest, SystemModulesAreThoseUnderTheSystemFolder)
{
    CModule entry;
    EXPECT_FALSE(entry.IsSystemModule());
    SetAppFolderForTests(m_dir.path().string().c_str());
    std::filesystem::create_directories(m_dir.path() / "Modules/System");
    SHeader h;
    for (const char* name : {"Modules/System/s.hom", "Modules/s.hom"}) {
        WriteHeaderFile(File(name), h);
        ASSERT_TRUE(entry.Load(File(name).c_str(), true));
        EXPECT_EQ(entry.IsSystemModule(), std::string(name).find("System") != std::string::npos) << name;
    }
    SetAppFolderForTests("");
}

TEST_F(ToolboxModuleTest, ConnectorTypesOfTheModuleDecideWhatItAccepts)
{
    struct Row {
        std::vector<int> types;
        int code;
        bool accepted;
    };
    const Row rows[] = {
        {{kConnectorTemplate}, kConnectorMidi, true},   // untyped takes anything
        {{kConnectorFloat}, kConnectorFloat, true},
        {{kConnectorFloat}, kConnectorInt, false},
        {{kConnectorStream}, kConnectorMono, true},      // Stream stands for the float streams
        {{kConnectorStream}, kConnectorMonoDouble, false},
        {{kConnectorStreamDouble}, kConnectorPolyDouble, true},
        {{kConnectorStreamBoolean}, kConnectorMonoBoolean, true},
        {{kConnectorStreamBoolean}, kConnectorMono, false},
        {{}, kConnectorFloat, false},
    };
    for (const Row& row : rows) {
        SHeader h;
        h.types = row.types;
        const std::string path = File("t.hom");
        WriteHeaderFile(path, h, false);   // no module: the header's types stay
        CModule module;
        ASSERT_TRUE(module.Load(path.c_str(), true));
        EXPECT_EQ(module.AcceptsConnectorType(row.code), row.accepted) << row.code;
    }
}

TEST_F(ToolboxModuleTest, ToolboxItemsArePlacedByTypeOrByModule)
{
    CSchematicViewport viewport(nullptr);
    viewport.BindEngine(m_pSynth.get());
    Show(m_pModule);
    CGOToolboxItem component(nullptr, CreateInstById(kAddTypeId, nullptr, nullptr));
    EXPECT_EQ(viewport.CanPlaceToolboxItem(&component), -1);
    const float z = viewport.GetZoom();
    const CSchematicItem made = viewport.CreateFromToolboxItem(Gdiplus::PointF(5 * z, 6 * z), &component);
    ASSERT_FALSE(made.IsEmpty());
    EXPECT_EQ(made.GetTypeId(), kAddTypeId);
    EXPECT_EQ(made.GetInst()->GetX(), 5);

    CGOToolboxItem module(nullptr, std::make_unique<CModule>("Pair", MakeSourceModule()));
    EXPECT_EQ(viewport.CanPlaceToolboxItem(&module), -1);
    const CSchematicItem placed = viewport.CreateFromToolboxItem(Gdiplus::PointF(9 * z, 6 * z), &module);
    ASSERT_TRUE(placed.IsModule());
    EXPECT_EQ(placed.GetModule()->GetModuleContents().GetInstCount(), 2);
    EXPECT_TRUE(viewport.CreateFromToolboxItem(Gdiplus::PointF(0, 0), nullptr).IsEmpty());
}

TEST_F(ToolboxModuleTest, ToolboxCopiesHaveTheirPanelAtTheOriginWithoutAttachedEdges)
{
    CInstCustom* pSource = MakeSourceModule();
    auto* pGui = new CInstModuleGui(kFrontPanelGuiTypeId, pSource, nullptr, true);
    pSource->GetModuleContents().AddInst(pGui);
    pGui->SetPanelArea(false, Gdiplus::RectF(5, 6, 4, 3));
    pGui->SetEdgeFlags(false, 1 | 2 | 4 | 8, true);
    ASSERT_EQ(pSource->GetFrontPanelGui(), pGui);

    std::unique_ptr<CInstCustom> pClone(CloneModuleForToolbox(pSource, nullptr));
    ASSERT_NE(pClone, nullptr);
    CInstModuleGui* pCopy = pClone->GetFrontPanelGui();
    ASSERT_NE(pCopy, nullptr);
    const Gdiplus::RectF area = pCopy->GetPanelArea();
    EXPECT_EQ(area.X, 0);
    EXPECT_EQ(area.Y, 0);
    EXPECT_EQ(area.Width, 4);
    EXPECT_EQ(area.Height, 3);
    EXPECT_FALSE(pCopy->HasEdgeFlag(1 | 2 | 4 | 8));
    // The source keeps its own.
    EXPECT_EQ(pGui->GetPanelArea().X, 5);
    EXPECT_TRUE(pGui->HasEdgeFlag(1));
}
