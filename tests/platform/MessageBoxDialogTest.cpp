#include <gtest/gtest.h>

#include "platform/win32/Dialog.h"
#include "platform/win32/MessageBoxDialog.h"
#include "support/HeadlessFixture.h"

namespace {

class MessageBoxDialogTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        Headless::ClearDialogScripts();
    }
    static void Press(UINT vk)
    {
        Headless::Key(vk, true);
        Headless::Key(vk, false);
    }
};

TEST_F(MessageBoxDialogTest, KeysAnswerAsTheButtonsSay)
{
    struct Case {
        UINT type;
        std::vector<UINT> keys;
        int answer;
    } cases[] = {
        {MB_OK, {VK_RETURN}, IDOK},
        {MB_OK, {VK_ESCAPE}, IDOK},
        {MB_YESNO, {VK_RETURN}, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, {VK_RETURN}, IDNO},
        {MB_YESNO, {VK_ESCAPE, VK_TAB, VK_RETURN}, IDNO},   // no cancelling button: Escape does nothing
        {MB_YESNOCANCEL | MB_ICONQUESTION, {VK_ESCAPE}, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {VK_RETURN}, IDIGNORE},
        {MB_RETRYCANCEL | MB_ICONHAND, {VK_ESCAPE}, IDCANCEL},
    };
    for (const Case& c : cases) {
        Headless::PushDialogScript([&](HWND) {
            for (UINT k : c.keys)
                Press(k);
        });
        MessageBoxRecord r;
        r.text = "Save changes to \"50% & more.fsm\"?";
        r.caption = "Quarnel";
        r.type = c.type;
        EXPECT_EQ(ShowMessageBoxDialog(r), c.answer) << std::hex << c.type;
    }
}

TEST_F(MessageBoxDialogTest, TheTextIsShownPlainAndWrapped)
{
    HWND hText = nullptr;
    RECT rcText{};
    Headless::PushDialogScript([&](HWND hDlg) {
        hText = GetDlgItem(hDlg, 0xFFFF);
        GetClientRect(hText, &rcText);
        char buf[256];
        GetWindowText(hText, buf, sizeof buf);
        EXPECT_STREQ(buf, "%s & %d: a long text that certainly needs more than one line in a message box of ours");
        EXPECT_TRUE(GetWindowLongPtr(hText, GWL_STYLE) & 0x80);   // no '&' markup
        Press(VK_RETURN);
    });
    MessageBoxRecord r;
    r.text = "%s & %d: a long text that certainly needs more than one line in a message box of ours";
    r.type = MB_OK | MB_ICONINFORMATION;
    EXPECT_EQ(ShowMessageBoxDialog(r), IDOK);
    EXPECT_GT(rcText.bottom, 20);   // wrapped to more than one line
}

}  // namespace
