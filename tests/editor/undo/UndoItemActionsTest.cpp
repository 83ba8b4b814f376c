#include <gtest/gtest.h>

#include <functional>

#include "components/stream/MultiLineStateData.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/Wireless.h"
#include "editor/SchematicLink.h"
#include "editor/support/undo/ItemActions.h"
#include "tests/editor/undo/UndoFixture.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
using Gdiplus::SizeF;

namespace {

constexpr WORD kAddTypeId = 1042;

// Editor state that its record also saves.
class CDataBox : public CTextStateBox {
public:
    CDataBox(CInstCustom* pParent) : CTextStateBox(pParent, RectF(30, 2, 4, 4)) {}
    void SaveData(CArchive& ar) override { ar << m_text; }
};

// Counts the trigger ids reaching its inputs.
class CTriggerCounter : public CBox {
public:
    using CBox::CBox;
    void L2R_TriggerId(DWORD id, int index) override
    {
        (void)id, (void)index;
        ++m_triggers;
    }
    int m_triggers = 0;
};

class UndoItemActionsTest : public UndoFixture {
protected:
    void SetUp() override
    {
        UndoFixture::SetUp();
        m_pA = AddReal(m_pModule, 2, 2);
        m_pB = AddReal(m_pModule, 14, 2);
        const CSchematicItem a(m_pA);
        ASSERT_NE(a.AddLinkTo(a.GetInputCount(), CSchematicItem(m_pB), 0, false), nullptr);
        m_pInner = AddModule(m_pModule);
        m_pInner->SetZoom(8.0f);
        AddReal(m_pInner, 2, 2);
        m_pData = new CDataBox(m_pModule);
        m_pModule->GetModuleContents().AddInst(m_pData);
    }
    CInst* AddReal(CInstCustom* pModule, float x, float y)
    {
        const float at[2] = {x, y};
        CInst* p = CreateInstById(kAddTypeId, pModule, at);
        pModule->GetModuleContents().AddInst(p);
        return p;
    }
    std::vector<CSchematicItem> Items(std::initializer_list<CInst*> insts)
    {
        std::vector<CSchematicItem> items;
        for (CInst* p : insts)
            items.push_back(CSchematicItem(p));
        return items;
    }

    // Place in the shown module's contents, -1 when it is not there.
    int FindItemIndexIn(CInst* pInst) const
    {
        const std::vector<CInst*>& contents = m_pModule->GetContents();
        for (size_t k = 0; k < contents.size(); ++k) {
            if (contents[k] == pInst)
                return static_cast<int>(k);
        }
        return -1;
    }

    CInst* m_pA = nullptr;
    CInst* m_pB = nullptr;
    CInstCustom* m_pInner = nullptr;
    CDataBox* m_pData = nullptr;
};

} // namespace

TEST_F(UndoItemActionsTest, EveryActionRoundTripsTheSavedSchematic)
{
    using Make = std::function<CSchematicAction*()>;
    struct Case {
        const char* name;
        Make make;
    };
    const Case cases[] = {
        {"Add Items",
         [this] {
             std::vector<CSchematicItem> items{CSchematicItem(AddReal(m_pModule, 30, 20))};
             return new CSchematicActionAddItems(&View(), items);
         }},
        {"Delete Items",
         [this] {
             std::vector<CSchematicItem> items = Items({m_pA, m_pInner});
             return new CSchematicActionDeleteItems(&View(), items);
         }},
        {"Move Items",
         [this] {
             std::vector<CSchematicItem> items = Items({m_pA, m_pB});
             return new CSchematicActionMoveItems(&View(), items, PointF(16, 24));
         }},
        {"Resize Item",
         [this] {
             const RectF body = CSchematicItem(m_pInner).GetRect(1.0f);
             return new CSchematicActionResizeItem(&View(), CSchematicItem(m_pInner), SizeF(body.Width, body.Height),
                                                   SizeF(9, 7));
         }},
        {"Rename Item",
         [this] { return new CSchematicActionRenameItem(&View(), CSchematicItem(m_pA), "Alpha"); }},
        {"Make Module",
         [this] {
             View().SetSelected(CSchematicItem(m_pA), true);
             return new CSchematicActionMakeModule(&View());
         }},
        {"Change Data",
         [this] {
             auto* pNew = new CMultiLineStateData;
             pNew->m_text = "changed";
             return new CSchematicActionChangeData(&View(), CSchematicItem(m_pData), m_pData->GetData(), pNew,
                                                   false);
         }},
        {"Change Sync",
         [this] {
             return new CSchematicActionChangeSync(&View(), Items({m_pInner}), 7, true);
         }},
    };
    for (bool elsewhere : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (elsewhere ? " elsewhere" : ""));
            CSchematicAction* pAction = c.make();
            EXPECT_EQ(pAction->GetName(), c.name);
            const std::vector<BYTE> before = Saved();
            m_pWnd->PerformEdit(pAction);
            const std::vector<BYTE> after = Saved();
            EXPECT_NE(after, before);
            if (elsewhere) {
                // Another zoom and another module on screen until undo brings the edit's back.
                m_pModule->SetZoom(13.0f);
                m_pInner->SetZoom(13.0f);
                View().OpenModule(CSchematicItem(m_pInner), false);
            }
            ASSERT_TRUE(Manager().Undo());
            EXPECT_EQ(View().GetModuleItem(), CSchematicItem(m_pModule));
            m_pModule->SetZoom(8.0f);
            m_pInner->SetZoom(8.0f);
            EXPECT_EQ(Saved(), before);
            if (elsewhere) {
                m_pModule->SetZoom(5.0f);
                m_pInner->SetZoom(5.0f);
                View().OpenModule(CSchematicItem(m_pInner), false);
            }
            ASSERT_TRUE(Manager().Redo());
            m_pModule->SetZoom(8.0f);
            m_pInner->SetZoom(8.0f);
            EXPECT_EQ(Saved(), after);
            ASSERT_TRUE(Manager().Undo());
            View().ClearSelection(false);
        }
    }
}

TEST_F(UndoItemActionsTest, DeletedItemsBelongToTheActionOnlyWhileDone)
{
    // Undone, then dropped with the redo list: the items stay in the schematic.
    std::vector<CSchematicItem> items = Items({m_pA});
    m_pWnd->PerformEdit(new CSchematicActionDeleteItems(&View(), items));
    Manager().Undo();
    std::vector<CSchematicItem> moved = Items({m_pB});
    m_pWnd->PerformEdit(new CSchematicActionMoveItems(&View(), moved, PointF(8, 0)));
    EXPECT_FALSE(Manager().CanRedo());
    EXPECT_EQ(m_pModule->GetContents()[0], m_pA);
    EXPECT_EQ(m_pA->GetOutput(0)->GetLinks().size(), 1u);

    // Done, then dropped: the action frees them (the sanitizer build sees a leak or a double free).
    items = Items({m_pA, m_pB});
    m_pWnd->PerformEdit(new CSchematicActionDeleteItems(&View(), items));
    EXPECT_EQ(m_pModule->GetContents().size(), 2u);
    delete m_pSynth->m_pActionManager;
    m_pSynth->m_pActionManager = new CActionManager(m_pSynth.get());
    EXPECT_EQ(m_pModule->GetContents().size(), 2u);
}

TEST_F(UndoItemActionsTest, RefusedAdditionLeavesTheSchematicAndFreesTheComponents)
{
    const std::vector<BYTE> before = Saved();
    std::vector<CSchematicItem> items{CSchematicItem(AddReal(m_pModule, 30, 20)),
                                      CSchematicItem(AddReal(m_pModule, 40, 20))};
    Manager().Lock();
    m_pWnd->PerformEdit(new CSchematicActionAddItems(&View(), items));
    Manager().Unlock();
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(Saved(), before);
    EXPECT_FALSE(Manager().CanUndo());
}

TEST_F(UndoItemActionsTest, MakeModuleRestoresTheItemsAndRedoesWithTheSameModule)
{
    View().SetSelected(CSchematicItem(m_pA), true);
    View().SetSelected(CSchematicItem(m_pB), true);
    auto* pAction = new CSchematicActionMakeModule(&View());
    m_pWnd->PerformEdit(pAction);
    ASSERT_EQ(pAction->GetNewModule().size(), 1u);
    CInst* pMade = pAction->GetNewModule()[0].GetInst();
    EXPECT_EQ(m_pA->GetParent(), m_pModule);
    EXPECT_EQ(FindItemIndexIn(m_pA), -1);
    EXPECT_NE(FindItemIndexIn(pMade), -1);

    Manager().Undo();
    EXPECT_EQ(FindItemIndexIn(m_pA), 0);
    EXPECT_EQ(FindItemIndexIn(m_pB), 1);
    EXPECT_EQ(FindItemIndexIn(pMade), -1);
    EXPECT_EQ(m_pA->GetOutput(0)->GetLinks().size(), 1u);

    Manager().Redo();
    EXPECT_NE(FindItemIndexIn(pMade), -1);
    EXPECT_EQ(FindItemIndexIn(m_pA), -1);
}

TEST_F(UndoItemActionsTest, ChangeSyncIsNeverCopiedAndKeepsTheSyncPickMode)
{
    CInstCustom* pTwin = AddModule(m_pModule);
    pTwin->SetSyncId(3);
    m_pInner->SetSyncId(3);
    View().OpenModule(CSchematicItem(m_pInner), false);
    // An edit inside the module is copied to the twin...
    std::vector<CSchematicItem> items = Items({m_pInner->GetContents()[0]});
    m_pWnd->PerformEdit(new CSchematicActionMoveItems(&View(), items, PointF(8, 0)));
    EXPECT_EQ(Manager().GetUndoList().size(), 2u);

    // ...its sync change is not.
    m_pWnd->SetSyncSource(CSchematicItem(pTwin));
    m_pWnd->PerformEdit(new CSchematicActionChangeSync(&View(), Items({m_pInner}), 0, true));
    EXPECT_EQ(Manager().GetUndoList().size(), 3u);
    EXPECT_EQ(m_pInner->GetSyncId(), 0);
    EXPECT_EQ(pTwin->GetSyncId(), 3);
    EXPECT_FALSE(m_pWnd->GetSyncSource().IsEmpty());
    Manager().Undo();
    EXPECT_EQ(m_pInner->GetSyncId(), 3);
}

TEST_F(UndoItemActionsTest, DataChangeIsCopiedOnlyToAComponentOfTheSameType)
{
    CInstCustom* pLeft = AddModule(m_pModule);
    CInstCustom* pRight = AddModule(m_pModule);
    CInstCustom* pOther = AddModule(m_pModule);
    for (CInstCustom* p : {pLeft, pRight, pOther})
        p->SetSyncId(4);
    auto* pData = new CDataBox(pLeft);
    pLeft->GetModuleContents().AddInst(pData);
    auto* pTwin = new CDataBox(pRight);
    pRight->GetModuleContents().AddInst(pTwin);
    AddReal(pOther, 2, 2);   // at the same place, of another type
    View().OpenModule(CSchematicItem(pLeft), false);

    auto* pNew = new CMultiLineStateData;
    pNew->m_text = "changed";
    m_pWnd->PerformEdit(new CSchematicActionChangeData(&View(), CSchematicItem(pData), pData->GetData(), pNew, false));
    EXPECT_EQ(Manager().GetUndoList().size(), 2u);
    EXPECT_EQ(pTwin->m_text, "changed");
    Manager().Undo();
    EXPECT_EQ(pData->m_text, "typed");
    EXPECT_EQ(pTwin->m_text, "typed");
}

TEST_F(UndoItemActionsTest, RenamingAWirelessOutputRefiresOnlyTheListenersOfTheNameItLeft)
{
    InstallWirelessSeams();
    CInstWirelessOut* pSender = AddWirelessOut(m_pModule, 401, "a");
    // One listener per name, each feeding a counter.
    CTriggerCounter* counters[3] = {};
    const char* names[3] = {"a", "b", "c"};
    for (int k = 0; k < 3; ++k) {
        CInstCustom* pInside = AddModule(m_pModule);
        CInstWirelessIn* pListener = AddWirelessIn(pInside, 402, names[k]);
        counters[k] = new CTriggerCounter(pInside, 1, 0, RectF(10, 2, 4, 4));
        pInside->GetModuleContents().AddInst(counters[k]);
        pInside->AddLink(pListener->GetOutput(0), counters[k]->GetInput(0));
    }
    pSender->ReLink();
    const auto fired = [&] {
        std::vector<int> out;
        for (CTriggerCounter* p : counters) {
            out.push_back(p->m_triggers);
            p->m_triggers = 0;
        }
        return out;
    };
    fired();

    // The listener of the name left fires once more (it lost its sender), the one of the name taken
    // hears the sender once through its new link, and "c" hears nothing: both ways.
    m_pWnd->PerformEdit(new CSchematicActionRenameItem(&View(), CSchematicItem(pSender), "b"));
    EXPECT_EQ(pSender->GetWirelessName(), "b");
    EXPECT_EQ(fired(), (std::vector<int>{1, 1, 0}));
    ASSERT_TRUE(Manager().Undo());
    EXPECT_EQ(pSender->GetWirelessName(), "a");
    EXPECT_EQ(fired(), (std::vector<int>{1, 1, 0}));
    ASSERT_TRUE(Manager().Redo());
    EXPECT_EQ(pSender->GetWirelessName(), "b");
    EXPECT_EQ(fired(), (std::vector<int>{1, 1, 0}));
}
