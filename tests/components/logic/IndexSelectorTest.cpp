// The index selector: options from the text, sorting, selection by text, what it fires, its values,
// property mode with the drop-list panel, and the record.
#include <gtest/gtest.h>

#include "components/gui/DropList.h"
#include "components/logic/IndexSelector.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "engine/Synth.h"
#include "core/PropertyInsts.h"
#include "tests/components/logic/RoutingFixture.h"
#include "tests/support/ArchiveBytes.h"

namespace {

class IndexSelectorTest : public RoutingFixture {
protected:
    void SetUp() override
    {
        RoutingFixture::SetUp();
        // The panel's property inputs read the owner through these.
        InstallPropertyLinkSeams();
    }
    CInstIndexSelector* Selector(const char* pszOptions, bool bSort = false)
    {
        CInstIndexSelector* p = Make<CInstIndexSelector>(kIndexSelectorId);
        m_pText = Text(p, 0, pszOptions);
        m_pSort = Feed(p, 1, kConnectorBoolean);
        m_pSort->m_b = bSort;
        p->Init();
        return p;
    }
    static std::vector<std::string> Options(CInstIndexSelector* p) { return Texts(&p->GetOptions()); }

    CArraySource* m_pText = nullptr;
    CArraySource* m_pSort = nullptr;
};

} // namespace

TEST_F(IndexSelectorTest, OptionsComeFromCommasAndLineBreaks)
{
    struct SCase {
        const char* text;
        std::vector<std::string> options;
    };
    const SCase cases[] = {
        {"a,,b", {"a", "", "b"}}, {"a,\nb", {"a", "b"}}, {"a,", {"a"}},
        {"a\r\nb\nc", {"a", "b", "c"}}, {"", {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        CInstIndexSelector* p = Selector(c.text);
        EXPECT_EQ(Options(p), c.options);
        EXPECT_EQ(p->GetSelected(), c.options.empty() ? -1 : 0);
    }
    CInstIndexSelector* pSorted = Selector("b,C,a", true);
    EXPECT_EQ(Options(pSorted), (std::vector<std::string>{"C", "a", "b"}));
}

TEST_F(IndexSelectorTest, SortingDecidesWhetherEveryTriggerFires)
{
    for (bool bSort : {false, true}) {
        SCOPED_TRACE(bSort);
        CInstIndexSelector* p = Selector("x,y", bSort);
        CArrayRecorder* pWatch = Watch(p);
        Fire(p, 1);
        Fire(p, 2);
        EXPECT_EQ(pWatch->Fired().size(), bSort ? 0u : 4u);
        pWatch->m_triggers.clear();
        m_pText->m_s = "x,y,z";
        Fire(p, 0);
        EXPECT_EQ(pWatch->Fired(), (std::vector<int>{0, 1}));
    }
}

TEST_F(IndexSelectorTest, ATextOnInputTwoSelectsTheFirstEqualOptionUnlessTheSelectionIsEqual)
{
    CInstIndexSelector* p = Selector("x,y,x");
    CArraySource* pPick = Text(p, 2, "x");
    p->Select(2, false);
    Fire(p, 2);
    EXPECT_EQ(p->GetSelected(), 2) << "the selection already shows the text";
    pPick->m_s = "y";
    Fire(p, 2);
    EXPECT_EQ(p->GetSelected(), 1);
    pPick->m_s = "nothing";
    Fire(p, 2);
    EXPECT_EQ(p->GetSelected(), 1);

    EXPECT_EQ(p->R2L_GetInt(NewId(), 0), 1);
    EXPECT_EQ(p->R2L_GetInt(NewId(), 1), 0);
    EXPECT_EQ(p->R2L_GetString(NewId(), 1), "y");
    m_pText->m_s = "a,,b";
    Fire(p, 0);
    EXPECT_EQ(p->R2L_GetString(NewId(), 2), "a,b") << "the non-empty options joined";
}

TEST_F(IndexSelectorTest, TheUsersChoiceFiresBothOutputsAndCannotBeCleared)
{
    CInstIndexSelector* p = Selector("x,y");
    CArrayRecorder* pWatch = Watch(p);
    pWatch->m_triggers.clear();
    p->Select(1, true);
    EXPECT_EQ(pWatch->Fired(), (std::vector<int>{0, 1}));
    EXPECT_EQ(pWatch->m_triggers[0].first, pWatch->m_triggers[1].first);
    p->Deselect();
    EXPECT_EQ(p->GetSelected(), 1);
    EXPECT_EQ(p->GetRowCount(), std::max(2 * 3 + 3, 2 * 2 + 3));
}

TEST_F(IndexSelectorTest, InitKeepsTheBodyAtTheModulesZoomAsTheListRectangleOnlyInAnEngine)
{
    CInstIndexSelector* pLoose = Selector("x,y");
    EXPECT_EQ(pLoose->m_listRect.Width, 0.0f) << "without an engine nothing is stored";

    auto pSynth = std::make_unique<CSynth>();
    auto pModule = std::make_unique<CInstCustom>(0, nullptr, nullptr, pSynth.get());
    pModule->SetZoom(2);
    const float at[2] = {3, 4};
    auto* p = dynamic_cast<CInstIndexSelector*>(CreateInstById(kIndexSelectorId, pModule.get(), at));
    ASSERT_NE(p, nullptr);
    pModule->GetModuleContents().AddInst(p);
    ASSERT_NE(p->GetSynth(), nullptr);
    p->Init();
    const Gdiplus::RectF body = p->GetBodyRect(2);
    EXPECT_GT(body.X, 0.0f) << "placed away from the origin";
    EXPECT_EQ(p->m_listRect.X, body.X);
    EXPECT_EQ(p->m_listRect.Y, body.Y);
    EXPECT_EQ(p->m_listRect.Width, body.Width);
    EXPECT_EQ(p->m_listRect.Height, body.Height);
    pModule.reset();
    pSynth.reset();
}

TEST_F(IndexSelectorTest, PropertyModeBuildsTheDropListPanelAndTheRecordKeepsIt)
{
    CInstIndexSelector* p = Selector("x,y,z");
    p->Select(2, false);
    p->OnPropertyEdit();
    EXPECT_TRUE(p->IsProperty());
    CPropertyLink* pLink = p->GetPropertyLink();
    ASSERT_NE(pLink, nullptr);
    CInstCustom* pPanel = pLink->GetModule();
    ASSERT_NE(pPanel, nullptr);
    EXPECT_EQ(pPanel->GetInputCount(), 4);
    EXPECT_EQ(pPanel->GetOutputCount(), 1);
    EXPECT_EQ(pLink->GetInt(NewId(), 0), 2) << "the panel's output 0 answers the chosen index";

    const Bytes saved = SaveRecord(*p);
    CInstIndexSelector* pCopy = Make<CInstIndexSelector>(kIndexSelectorId);
    LoadRecord(*pCopy, saved, 171);
    EXPECT_TRUE(pCopy->IsProperty());
    EXPECT_NE(pCopy->GetPropertyLink(), nullptr);
    EXPECT_EQ(pCopy->GetSelected(), 2);
    EXPECT_EQ(SaveRecord(*pCopy), saved);

    p->OnPropertyEdit();
    EXPECT_FALSE(p->IsProperty());
    p->ReleasePropertyModule();
    EXPECT_EQ(pLink->GetModule(), nullptr);
}

TEST_F(IndexSelectorTest, ThePanelHearsOptionChangesAndItsOwnChoiceSelects)
{
    CInstIndexSelector* p = Selector("x,y,z");
    p->OnPropertyEdit();
    CInstCustom* pPanel = p->GetPropertyLink()->GetModule();
    ASSERT_NE(pPanel, nullptr);
    ASSERT_EQ(pPanel->GetAllIns().size(), 4u);
    ASSERT_EQ(pPanel->GetAllOuts().size(), 1u);
    // What reaches the panel's inputs 1 and 3, in order.
    auto* pHeard = Own(pPanel, new CArrayRecorder(pPanel, {kConnectorInt, kConnectorString}));
    LinkIn(pPanel, pPanel->GetAllIns()[1]->GetOutput(0), pHeard->GetInput(0));
    LinkIn(pPanel, pPanel->GetAllIns()[3]->GetOutput(0), pHeard->GetInput(1));
    m_pText->m_s = "x,y,z,w";
    Fire(p, 0);
    EXPECT_EQ(pHeard->Fired(), (std::vector<int>{1, 0})) << "input 3, then input 1";

    // A choice in the panel's drop list: the selector follows and fires both outputs.
    CInstGuiDropList* pList = nullptr;
    for (CInst* pPart : pPanel->GetModuleContents().GetInsts())
        if (auto* pDrop = dynamic_cast<CInstGuiDropList*>(pPart))
            pList = pDrop;
    ASSERT_NE(pList, nullptr);
    p->Select(1, true);
    EXPECT_EQ(pList->GetSelected(), 1) << "the owner's choice moves the list's";
    EXPECT_EQ(p->GetPropertyLink()->GetInt(NewId(), 0), 1) << "the panel answers the list's index";
    CArrayRecorder* pWatch = Watch(p);
    pList->SelectItem(3);
    EXPECT_EQ(p->GetSelected(), 3);
    EXPECT_EQ(p->R2L_GetString(NewId(), 1), "w");
    EXPECT_EQ(pWatch->Fired(), (std::vector<int>{0, 1}));
}
