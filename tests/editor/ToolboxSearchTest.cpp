// The toolbox's list: filters, the search scores, the order of the sort modes and the names, the
// usage it records, user modules made from the schematic, and entries that the shown module
// cannot take.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/InstFactory.h"
#include "core/InstSymbol.h"
#include "core/ModuleIO.h"
#include "core/SymbolTable.h"
#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "editor/support/toolbox/ToolboxWnd.h"
#include "platform/win32/Time.h"
#include "plugin/AppSettings.h"
#include "tests/editor/SchematicWndFixture.h"
#include "tests/support/HomeScope.h"
#include "tests/support/TempDir.h"

namespace {

constexpr WORD kListedTypeId = 1042;

// A listed component type with the name and description a case wants.
class CNamedInst : public CInst {
public:
    CNamedInst(const char* pszName, const char* pszDescription)
        : CInst(kListedTypeId, nullptr, nullptr), m_name(pszName), m_description(pszDescription)
    {
    }
    CString GetName() override { return m_name; }
    CString GetDescription() override { return m_description; }
    bool SupportsType(int type) override { return type == kConnectorFloat; }

    CString m_name, m_description;
};

class ToolboxSearchTest : public SchematicWndTest {
protected:
    CGOToolboxItem* AddModuleEntry(const char* pszName)
    {
        auto pModule = std::make_unique<CModule>();
        pModule->SetName(pszName);
        auto* pEntry = new CGOToolboxItem(&m_toolbox, std::move(pModule));
        m_toolbox.AddEntry(pEntry);
        return pEntry;
    }
    CGOToolboxItem* AddComponentEntry(const char* pszName, const char* pszDescription = "")
    {
        auto* pEntry = new CGOToolboxItem(&m_toolbox, new CNamedInst(pszName, pszDescription));
        m_toolbox.AddEntry(pEntry);
        return pEntry;
    }
    std::vector<CString> Search(const char* pszText)
    {
        m_toolbox.GetFilter().m_search = pszText;
        m_toolbox.RebuildList(true);
        std::vector<CString> names;
        for (const CGOToolboxItem* pEntry : m_toolbox.GetItemsWnd().GetItems())
            names.push_back(pEntry->GetName());
        return names;
    }

    CToolboxWnd m_toolbox;
};

using Gdiplus::PointF;
using Names = std::vector<CString>;

} // namespace

TEST_F(ToolboxSearchTest, NameMatchesScoreByWhereTheTermFalls)
{
    CGOToolboxItem* pOsc = AddModuleEntry("Oscillator");
    CGOToolboxItem* pSine = AddModuleEntry("Sine Osc");
    CGOToolboxItem* pExact = AddModuleEntry("osc");
    AddModuleEntry("Noise");
    EXPECT_EQ(Search("osc"), (Names{"osc", "Oscillator", "Sine Osc"}));
    EXPECT_EQ(pExact->GetSearchScore(), 800664);
    EXPECT_EQ(pOsc->GetSearchScore(), 656);
    EXPECT_EQ(pSine->GetSearchScore(), 264);
    EXPECT_EQ(m_toolbox.GetItemsWnd().GetCurrentItem(), pExact);

    // The first term weighs 12, the second 8, and both must be there.
    EXPECT_EQ(Search("sine, osc"), (Names{"Sine Osc"}));
    EXPECT_EQ(pSine->GetSearchScore(), 83 * 12 + 33 * 8);
    EXPECT_EQ(Search("osc sine"), (Names{"Sine Osc"}));
    EXPECT_EQ(Search("zz"), Names{});
    EXPECT_EQ(m_toolbox.GetItemsWnd().GetCurrentItem(), nullptr);
}

TEST_F(ToolboxSearchTest, DescriptionMatchesScoreTheNumberOfTerms)
{
    ASSERT_NE(GetInstSymbol(kListedTypeId), nullptr);
    CGOToolboxItem* pReverb = AddComponentEntry("Zq Room", "A lush hall reverb");
    AddComponentEntry("Zq Plain", "Nothing of the kind");
    EXPECT_EQ(Search("lush reverb"), (Names{"Zq Room"}));
    EXPECT_EQ(pReverb->GetSearchScore(), 2);
    EXPECT_EQ(Search("lush missing"), Names{});
    // A name match outranks any description match; a first term in the name and a second one
    // only in the description rejects the entry.
    EXPECT_EQ(Search("zq"), (Names{"Zq Plain", "Zq Room"}));
    EXPECT_EQ(Search("zq reverb"), Names{});
}

TEST_F(ToolboxSearchTest, EmptySearchOrdersBySortKeyThenUpperCaseName)
{
    CGOToolboxItem* pBeta = AddModuleEntry("beta");
    CGOToolboxItem* pAlpha = AddModuleEntry("Alpha");
    CGOToolboxItem* pUnder = AddModuleEntry("_under");
    pUnder->SetUseCount(5);
    pBeta->SetLastUse(100);
    pUnder->SetLastUse(50);
    pAlpha->SetFavourite(true);
    struct Row {
        int mode;
        Names expected;
    };
    const Row rows[] = {
        {0, {"Alpha", "beta", "_under"}},
        {kSortFavouritesFirst, {"Alpha", "beta", "_under"}},
        {kSortRecentFirst, {"beta", "_under", "Alpha"}},
        {kSortMostUsedFirst, {"_under", "Alpha", "beta"}},
    };
    for (const Row& row : rows) {
        m_toolbox.SetSortMode(row.mode);
        EXPECT_EQ(Search(""), row.expected) << row.mode;
    }
    pBeta->SetFavourite(true);
    pAlpha->SetFavourite(false);
    m_toolbox.SetSortMode(kSortFavouritesFirst);
    EXPECT_EQ(Search(""), (Names{"beta", "Alpha", "_under"}));
    EXPECT_EQ(m_toolbox.GetFavouriteEntries(), (std::vector<CGOToolboxItem*>{pBeta}));
    EXPECT_EQ(m_toolbox.GetRecentEntries(), (std::vector<CGOToolboxItem*>{pBeta, pUnder}));
}

TEST_F(ToolboxSearchTest, FiltersSelectByKindTagAndConnectorType)
{
    CGOToolboxItem* pModule = AddModuleEntry("Mod");
    CGOToolboxItem* pComponent = AddComponentEntry("Comp");
    pModule->SetTags({"fx"});
    struct Row {
        int kindMask;
        std::vector<CString> tags;
        std::vector<int> types;
        Names expected;
    };
    const Row rows[] = {
        {0, {}, {}, {"Comp", "Mod"}},
        {kToolboxKindComponent, {}, {}, {"Comp"}},
        {kToolboxKindModule, {}, {}, {"Mod"}},
        {kToolboxKindModuleWithPanel, {}, {}, {}},
        {0, {"fx"}, {}, {"Mod"}},
        {0, {"FX"}, {}, {}},
        // The module has no connectors at all; the component takes Float only.
        {0, {}, {kConnectorFloat}, {"Comp"}},
        {0, {}, {kConnectorInt}, {}},
    };
    for (const Row& row : rows) {
        CToolboxFilter& filter = m_toolbox.GetFilter();
        filter.m_kindMask = row.kindMask;
        filter.m_tags = row.tags;
        filter.m_connectorTypes = row.types;
        EXPECT_EQ(Search(""), row.expected);
    }
    (void)pComponent;
}

TEST_F(ToolboxSearchTest, InsertionsOfListedTypesAreRecorded)
{
    CGOToolboxItem* pComponent = AddComponentEntry("Comp");
    m_toolbox.RecordInsertion(999);
    EXPECT_FALSE(m_toolbox.IsUsageChanged());
    EXPECT_EQ(pComponent->GetUseCount(), 0u);
    EXPECT_EQ(pComponent->GetLastUse(), -1);
    m_toolbox.RecordInsertion(kListedTypeId);
    EXPECT_TRUE(m_toolbox.IsUsageChanged());
    EXPECT_EQ(pComponent->GetUseCount(), 1u);
    EXPECT_GT(pComponent->GetLastUse(), 0);
}

TEST_F(ToolboxSearchTest, SelectedStateCannotBeSetDirectly)
{
    CGOToolboxItem* pEntry = AddModuleEntry("Mod");
    EXPECT_THROW(pEntry->SetSelected(true), std::runtime_error);
    EXPECT_THROW(pEntry->GetFavoriteButton().SetSelected(true), std::runtime_error);
    EXPECT_FALSE(pEntry->IsSelected());
    Search("");
    EXPECT_TRUE(pEntry->IsSelected());
    EXPECT_EQ(pEntry->GetInsertCount(), 1);
    pEntry->SetFavourite(true);
    EXPECT_TRUE(pEntry->GetFavoriteButton().IsSelected());
}

TEST_F(ToolboxSearchTest, DroppedModulesBecomeSavedUserEntries)
{
    TempDir home;
    const CHomeScope scope(home.path().string());
    CBox* pFirst = AddBox(m_pModule, 1, 1, Gdiplus::RectF(2, 2, 3, 3));
    CInstCustom* pModule = AddModule(m_pModule);
    pModule->SetLabel("My Mod");
    CBox* pLast = AddBox(m_pModule, 1, 1, Gdiplus::RectF(2, 9, 3, 3));
    m_toolbox.GetFilter().m_tags = {"mine"};
    m_toolbox.GetFilter().m_search = "zz";
    SetFakeClock(1000);
    m_toolbox.AddModulesFromSchematic({CSchematicItem(pFirst), CSchematicItem(pModule), CSchematicItem(pLast)});
    EXPECT_EQ(timeGetTime(), 1750u);
    ASSERT_EQ(m_toolbox.GetEntries().size(), 1u);
    CGOToolboxItem* pEntry = m_toolbox.GetEntries().front();
    EXPECT_EQ(pEntry->GetName(), CString("My Mod"));
    EXPECT_EQ(pEntry->GetTags(), (std::vector<CString>{"mine"}));
    EXPECT_TRUE(m_toolbox.GetFilter().m_search.IsEmpty());
    EXPECT_EQ(m_toolbox.GetItemsWnd().GetCurrentItem(), pEntry);
    EXPECT_FALSE(pEntry->GetModule()->IsCreating());
    const CString path = pEntry->GetModule()->GetPath();
    EXPECT_TRUE(std::filesystem::exists(path.GetString())) << path.GetString();
}

TEST_F(ToolboxSearchTest, ModuleInputsCannotGoIntoTheRoot)
{
    Open();
    auto* pInput = new CGOToolboxItem(&m_toolbox, CreateInstById(kAllInTypeId, nullptr, nullptr));
    m_toolbox.AddEntry(pInput);
    EXPECT_FALSE(m_toolbox.CanInsertEntry(pInput));
    m_toolbox.AttachSchematicWindow(m_pWnd.get());
    EXPECT_EQ(m_pWnd->GetToolbox(), &m_toolbox);
    Show(m_pSynth->m_pRootModule);
    EXPECT_FALSE(m_toolbox.CanInsertEntry(pInput));
    Show(m_pModule);
    EXPECT_TRUE(m_toolbox.CanInsertEntry(pInput));
    m_pWnd.reset();
    EXPECT_EQ(m_toolbox.GetSchematicWindow(), nullptr);
}

TEST_F(ToolboxSearchTest, ShowPreferencesHideTheTypesTheyName)
{
    int dmxType = 0;
    for (int typeId = 1; typeId < 1200 && !dmxType; ++typeId) {
        const CInstSymbol* pSymbol = GetInstSymbol(typeId);
        if (pSymbol && (pSymbol->GetFlags() & kSymbolFlagDmx) && (pSymbol->GetFlags() & kSymbolFlagToolbox))
            dmxType = typeId;
    }
    ASSERT_NE(dmxType, 0);
    m_toolbox.AddEntry(new CGOToolboxItem(&m_toolbox, CreateInstById(static_cast<DWORD>(dmxType), nullptr, nullptr)));
    CAppSettings& settings = GetAppSettings();
    const BYTE saved = settings.m_bShowDmx;
    for (BYTE on : {BYTE(0), BYTE(1)}) {
        settings.m_bShowDmx = on;
        EXPECT_EQ(Search("").size(), on ? 1u : 0u);
    }
    settings.m_bShowDmx = saved;
}

TEST_F(ToolboxSearchTest, ReadoutsComeFromTheToolboxEntryOfTheirName)
{
    Open();
    const PointF at(40, 40);
    EXPECT_TRUE(m_pWnd->CreateComponentByCode(at, -kConnectorMono).IsEmpty());
    CInstCustom* pSource = AddModule(m_pModule);
    pSource->GetModuleContents().AddInst(CreateInstById(kListedTypeId, pSource, nullptr));
    m_toolbox.AddEntry(new CGOToolboxItem(&m_toolbox, std::make_unique<CModule>("mono readout", pSource)));
    m_toolbox.AttachSchematicWindow(m_pWnd.get());
    const CSchematicItem made = m_pWnd->CreateComponentByCode(at, -kConnectorMono);
    ASSERT_TRUE(made.IsModule());
    EXPECT_EQ(made.GetModule()->GetModuleContents().GetInstCount(), 1);
    // One square right of and above the point: (48, 32) at zoom 8.
    EXPECT_EQ(made.GetInst()->GetX(), 6);
    EXPECT_EQ(made.GetInst()->GetY(), 4);
}

TEST_F(ToolboxSearchTest, NewUserModuleClearsTheSearchFieldAndTheFilterButtons)
{
    TempDir home;
    const CHomeScope scope(home.path().string());
    Open();
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "QnToolboxTest";
    RegisterClassEx(&wc);
    ASSERT_TRUE(m_toolbox.CreateEx(0, "QnToolboxTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 300, nullptr, nullptr));
    struct CFlagButton : CGOButton {
        using CGOButton::CGOButton;
        void Draw(Gdiplus::Graphics*, float, const Gdiplus::PointF&) override {}
    };
    auto pButton = std::make_unique<CFlagButton>(Gdiplus::RectF(0, 0, 10, 10), true);
    pButton->SetSelected(true);
    CGOButton* pHeld = pButton.get();
    m_toolbox.GetFilterWnd().AddButton(std::move(pButton));
    m_toolbox.GetSearchWnd().GetEdit().SetWindowText("zz");
    Headless::RunUntilIdle();
    ASSERT_EQ(m_toolbox.GetSearchWnd().GetText(), CString("zz"));

    CInstCustom* pModule = AddModule(m_pModule);
    SetFakeClock(0);
    m_toolbox.AddModulesFromSchematic({CSchematicItem(pModule)});
    EXPECT_TRUE(m_toolbox.GetSearchWnd().GetText().IsEmpty());
    EXPECT_FALSE(pHeld->IsSelected());
    EXPECT_EQ(CWnd::GetFocus(), &m_toolbox.GetSearchWnd().GetEdit());
    m_toolbox.DestroyWindow();
}
