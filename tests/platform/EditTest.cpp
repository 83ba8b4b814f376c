#include <gtest/gtest.h>

#include <string>

#include "platform/gdiplus/Bitmap.h"
#include "platform/mfc/Dialog.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/Menu.h"
#include "platform/win32/ScrollBar.h"
#include "support/HeadlessFixture.h"

namespace {

// Keys in a sequence: a virtual key pressed and released; with kHold a modifier goes down, with
// kFree it comes up; text is typed.
constexpr UINT kHold = 0x1000, kFree = 0x2000;
struct SKey {
    UINT vk = 0;
    const char* text = nullptr;
};
SKey K(UINT vk) { return SKey{vk, nullptr}; }
SKey T(const char* text) { return SKey{0, text}; }

class EditTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        RegisterControlClasses();
        RegisterTestClass("EditParent", 0, ParentProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
        m_hParent = CreateWindowEx(0, "EditParent", "p", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                   nullptr, nullptr);
        s_notes.clear();
    }
    HWND MakeEdit(DWORD style, int id = 50)
    {
        HWND h = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, 10, 200, 60, m_hParent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        SetFocus(h);
        Headless::RunUntilIdle();
        s_notes.clear();
        return h;
    }
    static void Play(const std::vector<SKey>& keys)
    {
        for (const SKey& k : keys) {
            if (k.text)
                Headless::TypeText(k.text);
            else if (k.vk & kHold)
                Headless::Key(k.vk & 0xFF, true);
            else if (k.vk & kFree)
                Headless::Key(k.vk & 0xFF, false);
            else {
                Headless::Key(k.vk, true);
                Headless::Key(k.vk, false);
            }
        }
        Headless::RunUntilIdle();
    }
    static std::string Text(HWND h)
    {
        char buf[256];
        GetWindowText(h, buf, sizeof buf);
        return buf;
    }
    static int Count(UINT code)
    {
        int n = 0;
        for (UINT c : s_notes)
            n += c == code;
        return n;
    }
    static LRESULT ParentProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_COMMAND && lParam)
            s_notes.push_back(HIWORD(wParam));
        return DefWindowProc(hWnd, msg, wParam, lParam);
    }
    static inline std::vector<UINT> s_notes;
    HWND m_hParent = nullptr;
};

TEST_F(EditTest, KeySequences)
{
    struct Case {
        const char* name;
        DWORD style;
        std::vector<SKey> keys;
        std::string text;
        std::string clipboard;   // empty: not checked
    } cases[] = {
        {"cut all", ES_AUTOHSCROLL,
         {T("hello"), K(VK_HOME), K(VK_SHIFT | kHold), K(VK_END), K(VK_SHIFT | kFree), K(VK_CONTROL | kHold), K('X'),
          K(VK_CONTROL | kFree)},
         "", "hello"},
        {"word left and delete", ES_AUTOHSCROLL,
         {T("one two"), K(VK_CONTROL | kHold), K(VK_LEFT), K(VK_CONTROL | kFree), K(VK_SHIFT | kHold), K(VK_RIGHT),
          K(VK_RIGHT), K(VK_SHIFT | kFree), K(VK_DELETE)},
         "one o", ""},
        {"backspace and arrows", ES_AUTOHSCROLL, {T("abc"), K(VK_LEFT), K(VK_BACK), T("X")}, "aXc", ""},
        {"copy and paste", ES_AUTOHSCROLL,
         {T("ab"), K(VK_SHIFT | kHold), K(VK_HOME), K(VK_SHIFT | kFree), K(VK_CONTROL | kHold), K('C'), K(VK_END),
          K('V'), K('V'), K(VK_CONTROL | kFree)},
         "ababab", "ab"},
        {"want-return inserts a line break", ES_MULTILINE | ES_WANTRETURN, {T("a"), K(VK_RETURN), T("b")}, "a\r\nb", ""},
        {"single line ignores Enter", ES_AUTOHSCROLL, {T("a"), K(VK_RETURN), T("b")}, "ab", ""},
        {"undo restores the text before the last change", ES_AUTOHSCROLL,
         {T("ab"), K(VK_CONTROL | kHold), K('Z'), K(VK_CONTROL | kFree)}, "a", ""},
        {"read-only takes no keys", ES_READONLY, {T("ab"), K(VK_BACK)}, "", ""},
        {"home and end in a line", ES_MULTILINE | ES_WANTRETURN,
         {T("ab"), K(VK_RETURN), T("cd"), K(VK_HOME), T("X"), K(VK_UP), K(VK_END), T("Y")}, "abY\r\nXcd", ""},
    };
    for (const Case& c : cases) {
        SetClipboardTextAnsi(m_hParent, "");
        HWND h = MakeEdit(c.style);
        Play(c.keys);
        EXPECT_EQ(Text(h), c.text) << c.name;
        if (!c.clipboard.empty()) {
            std::string clip;
            EXPECT_TRUE(GetClipboardTextAnsi(m_hParent, clip));
            EXPECT_EQ(clip, c.clipboard) << c.name;
        }
        DestroyWindow(h);
    }
}

TEST_F(EditTest, LimitStopsTypingAndPastingAndSaysSo)
{
    HWND h = MakeEdit(ES_AUTOHSCROLL);
    EXPECT_EQ(SendMessage(h, EM_GETLIMITTEXT, 0, 0), kEditDefaultLimit);
    SendMessage(h, EM_LIMITTEXT, 3, 0);
    Play({T("abcdef")});
    EXPECT_EQ(Text(h), "abc");
    EXPECT_EQ(Count(EN_MAXTEXT), 3);
    EXPECT_EQ(Count(EN_CHANGE), 3);
    SendMessage(h, EM_SETSEL, 1, 1);
    SetClipboardTextAnsi(m_hParent, "XYZ");
    SendMessage(h, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(h), "abc");
    SendMessage(h, EM_SETSEL, 0, -1);
    SendMessage(h, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(h), "XYZ");
    SetWindowText(h, "toolong");
    EXPECT_EQ(Text(h), "too");
    // A multi-line paste into a single line keeps its first line.
    SendMessage(h, EM_LIMITTEXT, 0, 0);
    SendMessage(h, EM_SETSEL, 0, -1);
    SendMessage(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("first\r\nsecond"));
    EXPECT_EQ(Text(h), "first");
}

TEST_F(EditTest, FocusAndChangeNotificationsArriveWhenTheyShould)
{
    HWND h = MakeEdit(ES_AUTOHSCROLL);
    HWND hOther = MakeEdit(ES_AUTOHSCROLL, 51);
    SetFocus(h);
    s_notes.clear();
    Play({K(VK_LEFT)});   // no change: no notification
    EXPECT_TRUE(s_notes.empty());
    Play({T("x")});
    EXPECT_EQ(Count(EN_UPDATE), 1);
    EXPECT_EQ(Count(EN_CHANGE), 1);
    SetFocus(hOther);
    EXPECT_EQ(Count(EN_KILLFOCUS), 1);
    EXPECT_EQ(Count(EN_SETFOCUS), 1);
}

TEST_F(EditTest, PasswordShowsItsCharacterAndNeverTheLetters)
{
    HWND hPw = MakeEdit(ES_PASSWORD | ES_AUTOHSCROLL);
    Play({T("abc")});
    EXPECT_EQ(Text(hPw), "abc");
    SetFocus(m_hParent);   // no caret in either picture
    Headless::RunUntilIdle();
    auto shot = [&](HWND h) {
        std::vector<DWORD> px;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x)
                px.push_back(Headless::ClientPixel(m_hParent, 10 + x, 10 + y));
        (void)h;
        return px;
    };
    const auto password = shot(hPw);
    DestroyWindow(hPw);
    HWND hStars = MakeEdit(ES_AUTOHSCROLL);
    SetWindowText(hStars, "***");
    SetFocus(m_hParent);
    Headless::RunUntilIdle();
    EXPECT_EQ(shot(hStars), password);
    SetWindowText(hStars, "abc");
    Headless::RunUntilIdle();
    EXPECT_NE(shot(hStars), password);
    // Nor can it be copied out.
    HWND hPw2 = MakeEdit(ES_PASSWORD);
    SetWindowText(hPw2, "secret");
    SetClipboardTextAnsi(m_hParent, "before");
    SendMessage(hPw2, EM_SETSEL, 0, -1);
    SendMessage(hPw2, WM_COPY, 0, 0);
    std::string clip;
    GetClipboardTextAnsi(m_hParent, clip);
    EXPECT_EQ(clip, "before");
}

TEST_F(EditTest, SelectionLinesAndMouse)
{
    HWND h = MakeEdit(ES_MULTILINE);
    SetWindowText(h, "ab\r\ncdef\r\ng");
    EXPECT_EQ(SendMessage(h, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(h, EM_LINEINDEX, 1, 0), 4);
    EXPECT_EQ(SendMessage(h, EM_LINEINDEX, 5, 0), -1);
    EXPECT_EQ(SendMessage(h, EM_LINELENGTH, 5, 0), 4);
    EXPECT_EQ(SendMessage(h, EM_LINEFROMCHAR, 10, 0), 2);
    SendMessage(h, EM_SETSEL, 4, 6);
    DWORD a = 0, b = 0;
    SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 4u);
    EXPECT_EQ(b, 6u);
    SendMessage(h, EM_SETSEL, 0, 99);
    SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(b, 11u);
    // A click far right of the first line puts the caret at its end.
    Headless::Click(Headless::Left, 10 + 190, 10 + 3);
    Headless::RunUntilIdle();
    SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 2u);
    EXPECT_EQ(b, 2u);
}

TEST_F(EditTest, ContextMenuOffersTheEditCommands)
{
    HWND h = MakeEdit(ES_AUTOHSCROLL);
    SetWindowText(h, "word");
    SendMessage(h, EM_SETSEL, 0, -1);
    Headless::PushMenuAnswer(WM_CUT);
    Headless::Click(Headless::Right, 20, 20);
    Headless::RunUntilIdle();
    EXPECT_EQ(Text(h), "");
    std::string clip;
    GetClipboardTextAnsi(m_hParent, clip);
    EXPECT_EQ(clip, "word");
    const auto shown = Headless::TakeShownMenus();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].items[0].text, "&Undo");
    EXPECT_TRUE(shown[0].items[0].flags & MF_GRAYED);   // nothing to undo yet
}

}  // namespace

namespace {

// Whether any pixel of a client band of the control is darker than the background.
bool InkIn(HWND h, int top, int bottom)
{
    RECT rc;
    GetClientRect(h, &rc);
    for (int y = top; y < bottom && y < rc.bottom; ++y)
        for (int x = 0; x < rc.right; ++x)
            if ((Headless::ClientPixel(h, x, y) & 0xFF) < 0x80)
                return true;
    return false;
}

TEST_F(EditTest, MultiLineTextWrapsAtTheWidthUnlessItScrollsSideways)
{
    const std::string words = "the quick brown fox jumps over the lazy dog and keeps running far away";
    const std::string longWord(90, 'm');
    struct Case {
        DWORD style;
        const std::string& text;
        bool bWraps;
    } cases[] = {
        {ES_MULTILINE, words, true},
        {ES_MULTILINE, longWord, true},
        {ES_MULTILINE | ES_AUTOHSCROLL, words, false},
        {0, words, false},
    };
    for (const Case& c : cases) {
        HWND h = MakeEdit(c.style);
        SetWindowText(h, c.text.c_str());
        Headless::RunUntilIdle();
        const int lines = static_cast<int>(SendMessage(h, EM_GETLINECOUNT, 0, 0));
        EXPECT_EQ(lines > 1, c.bWraps) << c.style << " " << c.text;
        int covered = 0;
        for (int i = 0; i < lines; ++i) {
            const int start = static_cast<int>(SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(i), 0));
            EXPECT_EQ(start, covered);   // rows follow each other without gaps
            if (c.bWraps && i > 0 && c.text == words) {
                EXPECT_EQ(c.text[static_cast<size_t>(start - 1)], ' ') << i;   // broken after a space
            }
            covered = start + static_cast<int>(SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(start), 0));
        }
        EXPECT_EQ(covered, static_cast<int>(c.text.size()));
        // The second row is drawn where the rows say.
        TEXTMETRIC tm{};
        HDC hdc = GetDC(h);
        SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
        GetTextMetrics(hdc, &tm);
        ReleaseDC(h, hdc);
        if (c.style & ES_MULTILINE) {
            EXPECT_EQ(InkIn(h, tm.tmHeight + 2, 2 * tm.tmHeight - 2), c.bWraps) << c.style;
        }
        if (c.bWraps) {
            // Down goes to the next row; End stays on the row it is on.
            SendMessage(h, EM_SETSEL, 0, 0);
            Play({K(VK_DOWN)});
            EXPECT_EQ(SendMessage(h, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 1);
            Play({K(VK_END)});
            EXPECT_EQ(SendMessage(h, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 1);
            EXPECT_EQ(SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(-1), 0), SendMessage(h, EM_LINEINDEX, 1, 0));
        }
        DestroyWindow(h);
    }
}

}  // namespace

namespace {

TEST_F(EditTest, AMultiLineEditsVerticalBarFollowsAndScrollsItsRows)
{
    HWND h = MakeEdit(ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL);
    std::string text;
    for (int i = 1; i <= 10; ++i)
        text += "row " + std::to_string(i) + (i < 10 ? "\r\n" : "");
    SetWindowText(h, text.c_str());
    Headless::RunUntilIdle();
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &si));
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 9);
    const int page = static_cast<int>(si.nPage);
    ASSERT_GT(page, 1);
    ASSERT_LT(page, 10);
    EXPECT_EQ(si.nPos, 0);

    // The bar's parts scroll the rows (the bar lies right of the 200 x 60 control at 10, 10).
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    const int x = 10 + 200 - bar / 2;
    struct Case {
        POINT at;
        int pos;
    } cases[] = {
        {{x, 10 + 60 - 3}, 1},                                 // the lower arrow
        {{x, 10 + 60 - bar - 2}, std::min(1 + page, 10 - page)},   // the track below the thumb
        {{x, 10 + 3}, std::min(1 + page, 10 - page) - 1},          // the upper arrow
    };
    for (const Case& c : cases) {
        Headless::Click(Headless::Left, c.at.x, c.at.y);
        Headless::RunUntilIdle();
        EXPECT_EQ(GetScrollPos(h, SB_VERT), c.pos) << c.at.y;
    }
    // Scrolled rows are drawn from the first shown row: the top row's pixels change.
    auto topRow = [&] {
        std::vector<DWORD> px;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 60; ++x)
                px.push_back(Headless::ClientPixel(h, x, y));
        return px;
    };
    SendMessage(h, WM_VSCROLL, SB_TOP, 0);
    Headless::RunUntilIdle();
    const std::vector<DWORD> first = topRow();
    SendMessage(h, WM_VSCROLL, SB_BOTTOM, 0);
    Headless::RunUntilIdle();
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 10 - page);
    EXPECT_NE(topRow(), first);
    // The caret moving to the start brings the bar back.
    Play({K(VK_CONTROL | kHold), K(VK_HOME), K(VK_CONTROL | kFree)});
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);

    // Rows that fit keep the bar, disabled: its arrows do nothing.
    SetWindowText(h, "one row");
    Headless::RunUntilIdle();
    EXPECT_TRUE(GetWindowLongPtr(h, GWL_STYLE) & WS_VSCROLL);
    Headless::Click(Headless::Left, x, 10 + 60 - 3);
    Headless::RunUntilIdle();
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);
    DestroyWindow(h);
}

}  // namespace
