#include <gtest/gtest.h>

#include "platform/mfc/Wnd.h"
#include "platform/win32/Controls.h"
#include "support/HeadlessFixture.h"

namespace {

constexpr UINT kTabChange = static_cast<UINT>(-551);

class CMapped : public CWnd {
public:
    LRESULT m_user = 0;
    int m_saves = 0;
    UINT m_preset = 0;
    int m_clicks = 0;
    int m_changes = 0;
    int m_notes = 0;
    LRESULT OnUser(WPARAM w, LPARAM l)
    {
        m_user = static_cast<LRESULT>(w) + l;
        return 42;
    }
    LRESULT OnRegistered(WPARAM, LPARAM) { return 7; }
    void OnSave() { ++m_saves; }
    void OnPreset(UINT id) { m_preset = id; }
    void OnApplyClicked() { ++m_clicks; }
    void OnNameChange() { ++m_changes; }
    void OnTabChange(NMHDR*, LRESULT* pResult)
    {
        ++m_notes;
        *pResult = 5;
    }
    static UINT s_registered;
    DECLARE_MESSAGE_MAP()
};
UINT CMapped::s_registered = 0;

BEGIN_MESSAGE_MAP(CMapped, CWnd)
    ON_WM_PAINT()
    ON_MESSAGE(WM_USER + 1, OnUser)
    ON_REGISTERED_MESSAGE(CMapped::s_registered, OnRegistered)
    ON_COMMAND(100, OnSave)
    ON_COMMAND_RANGE(200, 205, OnPreset)
    ON_BN_CLICKED(7, OnApplyClicked)
    ON_EN_CHANGE(8, OnNameChange)
    ON_NOTIFY(kTabChange, 9, OnTabChange)
END_MESSAGE_MAP()

// A derived map: its own entry for a command comes first, the base's others still count.
class CMappedMore : public CMapped {
public:
    int m_ownSaves = 0;
    void OnOwnSave() { ++m_ownSaves; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMappedMore, CMapped)
    ON_COMMAND(100, OnOwnSave)
END_MESSAGE_MAP()

class MessageMapTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        RegisterTestClass("QnMapTest", 0, DefWindowProc);
        if (!CMapped::s_registered)
            CMapped::s_registered = RegisterWindowMessage("QnMapTest.Registered");
    }
    static LRESULT Command(CWnd& w, UINT id, UINT code, HWND hCtl = nullptr)
    {
        return SendMessage(w.m_hWnd, WM_COMMAND, MAKELONG(id, code), reinterpret_cast<LPARAM>(hCtl));
    }
};

TEST_F(MessageMapTest, EntriesReachTheirMembersAndDerivedMapsComeFirst)
{
    CMappedMore w;
    ASSERT_TRUE(w.CreateEx(0, "QnMapTest", "map", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
    HWND hCtl = CreateWindowEx(0, "QnMapTest", "", WS_CHILD, 0, 0, 5, 5, w.m_hWnd, nullptr, nullptr, nullptr);
    EXPECT_EQ(SendMessage(w.m_hWnd, WM_USER + 1, 2, 3), 42);
    EXPECT_EQ(w.m_user, 5);
    EXPECT_EQ(SendMessage(w.m_hWnd, CMapped::s_registered, 0, 0), 7);
    EXPECT_EQ(SendMessage(w.m_hWnd, WM_USER + 2, 0, 0), 0);   // no entry: the default procedure
    struct Case {
        UINT id, code;
        int saves, ownSaves, clicks, changes;
        UINT preset;
    } cases[] = {
        {100, 0, 0, 1, 0, 0, 0},            // the derived map's entry, not the base's
        {203, 0, 0, 1, 0, 0, 203},          // a range of the base map
        {206, 0, 0, 1, 0, 0, 203},          // outside the range
        {7, BN_CLICKED, 0, 1, 1, 0, 203},   // a control's click, as a command of code 0
        {8, EN_KILLFOCUS, 0, 1, 1, 0, 203}, // another code of the control: no entry
        {8, EN_CHANGE, 0, 1, 1, 1, 203},
    };
    for (const Case& c : cases) {
        Command(w, c.id, c.code, c.code ? hCtl : nullptr);
        EXPECT_EQ(w.m_saves, c.saves) << c.id;
        EXPECT_EQ(w.m_ownSaves, c.ownSaves) << c.id;
        EXPECT_EQ(w.m_clicks, c.clicks) << c.id;
        EXPECT_EQ(w.m_changes, c.changes) << c.id;
        EXPECT_EQ(w.m_preset, c.preset) << c.id;
    }
    NMHDR nm{hCtl, 9, kTabChange};
    EXPECT_EQ(SendMessage(w.m_hWnd, WM_NOTIFY, 9, reinterpret_cast<LPARAM>(&nm)), 5);
    nm.idFrom = 10;
    EXPECT_EQ(SendMessage(w.m_hWnd, WM_NOTIFY, 10, reinterpret_cast<LPARAM>(&nm)), 0);
    EXPECT_EQ(w.m_notes, 1);
    w.DestroyWindow();
}

}  // namespace
