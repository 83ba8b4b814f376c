#include <gtest/gtest.h>

#include <cstring>

#include "platform/mfc/Dialog.h"
#include "platform/mfc/Wnd.h"
#include "support/HeadlessFixture.h"

namespace {

class CPanelWnd : public CWnd {
    DECLARE_DYNAMIC(CPanelWnd)
};
IMPLEMENT_DYNAMIC(CPanelWnd, CWnd)

// Declares nothing: it is what its base says.
class CPlainPanelWnd : public CPanelWnd {};

class CListPanelWnd : public CPlainPanelWnd {
    DECLARE_DYNAMIC(CListPanelWnd)
};
IMPLEMENT_DYNAMIC(CListPanelWnd, CPlainPanelWnd)

class CNamedEdit : public CEdit {
    DECLARE_DYNAMIC(CNamedEdit)
};
IMPLEMENT_DYNAMIC(CNamedEdit, CEdit)

class RuntimeClassTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        RegisterTestClass("QnRuntimeClassTest", 0, DefWindowProc, nullptr);
    }
};

} // namespace

TEST_F(RuntimeClassTest, ObjectsAreKindsOfTheirClassAndEveryBaseOnly)
{
    CWnd wnd;
    CPanelWnd panel;
    CPlainPanelWnd plain;
    CListPanelWnd list;
    CNamedEdit edit;
    struct Case {
        const CWnd* pObject;
        const char* name;
        bool wnd, panel, list, edit;
    };
    const Case cases[] = {
        {&wnd, "CWnd", true, false, false, false},
        {&panel, "CPanelWnd", true, true, false, false},
        {&plain, "CPanelWnd", true, true, false, false},
        {&list, "CListPanelWnd", true, true, true, false},
        {&edit, "CNamedEdit", true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.pObject->GetRuntimeClass()->m_lpszClassName, c.name);
        EXPECT_EQ(c.pObject->IsKindOf(RUNTIME_CLASS(CWnd)) != FALSE, c.wnd);
        EXPECT_EQ(c.pObject->IsKindOf(RUNTIME_CLASS(CPanelWnd)) != FALSE, c.panel);
        EXPECT_EQ(c.pObject->IsKindOf(RUNTIME_CLASS(CListPanelWnd)) != FALSE, c.list);
        EXPECT_EQ(c.pObject->IsKindOf(RUNTIME_CLASS(CNamedEdit)) != FALSE, c.edit);
        EXPECT_FALSE(c.pObject->IsKindOf(nullptr));
    }
    // The record skips the class that declares none.
    EXPECT_EQ(RUNTIME_CLASS(CListPanelWnd)->m_pBaseClass, RUNTIME_CLASS(CPanelWnd));
}

TEST_F(RuntimeClassTest, AWindowFoundByItsHandleTellsItsClass)
{
    CListPanelWnd list;
    ASSERT_TRUE(list.CreateEx(0, "QnRuntimeClassTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    CWnd* pFound = CWnd::FromHandlePermanent(list.m_hWnd);
    ASSERT_EQ(pFound, &list);
    EXPECT_TRUE(pFound->IsKindOf(RUNTIME_CLASS(CPanelWnd)));
    list.DestroyWindow();
}
