#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/InstFactory.h"
#include "core/Link.h"
#include "editor/SchematicSync.h"
#include "platform/win32/DebugOutput.h"
#include "ruby/RubyEdit.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/editor/SchematicFixture.h"

using Gdiplus::RectF;

namespace {

constexpr WORD kAddTypeId = 1042;

class SchematicSyncTest : public SchematicFixture {
protected:
    static CInst* AddAdder(CInstCustom* pModule, float x, float y)
    {
        const float position[2] = {x, y};
        CInst* p = CreateInstById(kAddTypeId, pModule, position);
        pModule->GetModuleContents().AddInst(p);
        return p;
    }
    // Two adders at (2, 2) and (12, 2), the first's output to both inputs of the second, and a nested
    // module holding one adder.
    CInstCustom* AddTwin()
    {
        CInstCustom* pModule = AddModule(m_pModule);
        CInst* pA = AddAdder(pModule, 2, 2);
        CInst* pB = AddAdder(pModule, 12, 2);
        pA->SetLabel("a");
        CSchematicItem(pA).AddLinkTo(2, CSchematicItem(pB), 0, false);
        CSchematicItem(pA).AddLinkTo(2, CSchematicItem(pB), 1, false);
        CInstCustom* pNested = AddModule(pModule);
        AddAdder(pNested, 3, 3);
        return pModule;
    }
    static CInst* Child(CInstCustom* pModule, int i)
    {
        return pModule->GetModuleContents().GetInsts()[static_cast<size_t>(i)];
    }
};

} // namespace

TEST_F(SchematicSyncTest, OnlyTheSameStructureCanBeSynced)
{
    struct Case {
        const char* what;
        std::function<void(CInstCustom*)> change;
        bool syncable;
    };
    const Case cases[] = {
        {"identical", [](CInstCustom*) {}, true},
        {"one child a square to the right", [](CInstCustom* p) { Child(p, 1)->MoveBy(Gdiplus::PointF(1, 0)); }, false},
        {"another label", [](CInstCustom* p) { Child(p, 0)->SetLabel("b"); }, false},
        {"links stored in the other order",
         [](CInstCustom* p) { std::swap(p->GetModuleContents().GetLinks()[0], p->GetModuleContents().GetLinks()[1]); },
         false},
        {"another input-side order",
         [](CInstCustom* p) { p->GetModuleContents().GetLinks()[1]->SetToOrder(4); }, false},
        {"another inner structure",
         [](CInstCustom* p) { AddAdder(static_cast<CInstCustom*>(Child(p, 2)), 9, 9); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstCustom* pA = AddTwin();
        CInstCustom* pB = AddTwin();
        c.change(pB);
        EXPECT_EQ(CSchematicItem(pA).CanSyncWith(CSchematicItem(pB)), c.syncable);
        EXPECT_EQ(CSchematicItem(pB).CanSyncWith(CSchematicItem(pA)), c.syncable);
    }
    EXPECT_FALSE(CSchematicItem(AddTwin()).CanSyncWith(CSchematicItem(Child(AddTwin(), 0))));
    // Components without a type descriptor never compare equal.
    CInstCustom* pA = AddModule(m_pModule);
    CInstCustom* pB = AddModule(m_pModule);
    AddBox(pA, 0, 0, RectF(2, 2, 2, 2));
    AddBox(pB, 0, 0, RectF(2, 2, 2, 2));
    EXPECT_FALSE(CSchematicItem(pA).CanSyncWith(CSchematicItem(pB)));
}

TEST_F(SchematicSyncTest, ScriptComponentsCompareTheirCode)
{
    auto addScript = [](CInstCustom* pModule, const char* pszCode) {
        const float position[2] = {2, 2};
        CInst* p = CreateInstById(CInstRubyEdit::kTypeId, pModule, position);
        pModule->GetModuleContents().AddInst(p);
        Read(Write([&](CArchive& ar) { ar << CString(pszCode) << 20.0f << 18.0f; }),
             [&](CArchive& ar) { p->LoadData(ar, 115); });
    };
    CInstCustom* pA = AddModule(m_pModule);
    CInstCustom* pB = AddModule(m_pModule);
    CInstCustom* pC = AddModule(m_pModule);
    addScript(pA, "output 0, 1");
    addScript(pB, "output 0, 1");
    addScript(pC, "output 0, 2");
    EXPECT_TRUE(CSchematicItem(pA).CanSyncWith(CSchematicItem(pB)));
    EXPECT_FALSE(CSchematicItem(pA).CanSyncWith(CSchematicItem(pC)));
}

TEST_F(SchematicSyncTest, ALinkToAComponentOutsideTheListIsNotedAndComparedByPosition)
{
    CInstCustom* pA = AddTwin();
    CInstCustom* pB = AddTwin();
    // Parented but not listed: the compare counts it at the end of the child list.
    std::unique_ptr<CBox> pStrayA(new CBox(pA, 1, 0, RectF(30, 2, 4, 4)));
    std::unique_ptr<CBox> pStrayB(new CBox(pB, 1, 0, RectF(30, 2, 4, 4)));
    CSchematicItem(Child(pA, 1)).AddLinkTo(2, CSchematicItem(pStrayA.get()), 0, false);
    CSchematicItem(Child(pB, 1)).AddLinkTo(2, CSchematicItem(pStrayB.get()), 0, false);
    ClearDebugOutput();
    EXPECT_TRUE(CSchematicItem(pA).CanSyncWith(CSchematicItem(pB)));
    const std::vector<CString> notes = TakeDebugOutput();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front(), CString("=============== CanSyncWith failed when comparing links\r\n"));
    pStrayA.reset();
    pStrayB.reset();
}

TEST_F(SchematicSyncTest, SyncIdQueries)
{
    CInstCustom* pA = AddModule(m_pModule);
    CInstCustom* pB = AddModule(m_pModule);
    const CSchematicItem a(pA), b(pB);
    EXPECT_EQ(a.GetSyncCount(), 0);
    EXPECT_FALSE(a.SharesSyncId(b));
    a.EnsureSyncId();
    EXPECT_GT(a.GetSyncId(), 0);
    EXPECT_FALSE(a.IsSynced());
    b.SetSyncId(a.GetSyncId());
    EXPECT_TRUE(a.SharesSyncId(b));
    EXPECT_TRUE(a.IsSynced());
    EXPECT_EQ(a.GetSyncCount(), 2);
    CBox* pInside = AddBox(pB, 0, 0, RectF(2, 2, 2, 2));
    EXPECT_EQ(FindSyncedAncestor(CSchematicItem(pInside)), b);
    EXPECT_EQ(FindSyncedAncestor(b), b);
    EXPECT_TRUE(FindSyncedAncestor(CSchematicItem(m_pModule)).IsEmpty());

    CInstCustom loose(kModuleTypeId, nullptr, nullptr);
    loose.SetSyncId(5);
    EXPECT_EQ(CSchematicItem(&loose).GetSyncCount(), 1);
}

TEST_F(SchematicSyncTest, PastedCopiesKeepOnlyTheIdsTheyShare)
{
    CInstCustom* pOriginal = AddModule(m_pModule);
    pOriginal->SetSyncId(7);
    CInstCustom* pCopy1 = AddModule(m_pModule);
    CInstCustom* pCopy2 = AddModule(m_pModule);
    CInstCustom* pLoner = AddModule(m_pModule);
    CInstCustom* pWrapper = AddModule(m_pModule);
    CInstCustom* pNested1 = AddModule(pWrapper);
    CInstCustom* pNested2 = AddModule(pWrapper);
    for (CInstCustom* p : {pCopy1, pCopy2, pLoner})
        p->SetSyncId(p == pLoner ? 9 : 7);
    pNested1->SetSyncId(11);
    pNested2->SetSyncId(11);

    const std::vector<CSchematicItem> pasted = {CSchematicItem(pCopy1), CSchematicItem(pCopy2), CSchematicItem(pLoner),
                                                CSchematicItem(pWrapper)};
    RenewSyncIds(pasted);
    EXPECT_EQ(pOriginal->GetSyncId(), 7);
    EXPECT_GT(pCopy1->GetSyncId(), 0);
    EXPECT_NE(pCopy1->GetSyncId(), 7);
    EXPECT_EQ(pCopy2->GetSyncId(), pCopy1->GetSyncId());
    EXPECT_EQ(pLoner->GetSyncId(), 0);
    EXPECT_GT(pNested1->GetSyncId(), 0);
    EXPECT_NE(pNested1->GetSyncId(), pCopy1->GetSyncId());
    EXPECT_EQ(pNested2->GetSyncId(), pNested1->GetSyncId());
    EXPECT_TRUE(CSchematicItem(pCopy1).IsSynced());
}
