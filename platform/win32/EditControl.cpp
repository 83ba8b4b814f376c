// The edit control: single and multi-line text with a caret and a selection, keys and mouse, undo
// of the last change, the clipboard, a limit, password characters, and notifications to the parent.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/Clipboard.h"
#include "platform/win32/Controls_p.h"
#include "platform/win32/Menu.h"
#include "platform/win32/ScrollBar.h"

namespace {

using namespace wl;

struct SEdit {
    std::string text;
    int anchor = 0;   // the selection runs from anchor to caret
    int caret = 0;
    int limit = kEditDefaultLimit;
    char password = 0;
    std::string undoText;
    int undoAnchor = 0, undoCaret = 0;
    bool bCanUndo = false;
    bool bModified = false;
    bool bFocus = false;
    bool bSelecting = false;
    int marginLeft = 1, marginRight = 1;
    int scrollX = 0;      // single-line: pixels scrolled out on the left
    int firstLine = 0;    // multi-line: the first line shown
    bool bCaretAtRowEnd = false;   // End put the caret at a wrap point: shown at the row's end
    HFONT hFont = nullptr;
};

LONG_PTR StyleOf(HWND h) { return GetWindowLongPtr(h, GWL_STYLE); }
bool IsMulti(HWND h) { return (StyleOf(h) & ES_MULTILINE) != 0; }
bool IsReadOnly(HWND h) { return (StyleOf(h) & ES_READONLY) != 0; }

int SelMin(const SEdit& s) { return std::min(s.anchor, s.caret); }
int SelMax(const SEdit& s) { return std::max(s.anchor, s.caret); }

// Line starts of the text (lines end at "\r\n" or a lone '\n').
std::vector<int> LineStarts(const std::string& t)
{
    std::vector<int> starts{0};
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == '\n')
            starts.push_back(static_cast<int>(i + 1));
    return starts;
}

int LineEnd(const std::string& t, int start)
{
    size_t e = t.find('\n', static_cast<size_t>(start));
    if (e == std::string::npos)
        return static_cast<int>(t.size());
    if (e > static_cast<size_t>(start) && t[e - 1] == '\r')
        --e;
    return static_cast<int>(e);
}

std::string Shown(const SEdit& s, int from, int to)
{
    if (s.password)
        return std::string(static_cast<size_t>(std::max(0, to - from)), s.password);
    return s.text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

int TextWidth(HDC hdc, const std::string& t)
{
    if (t.empty())
        return 0;
    SIZE sz{0, 0};
    GetTextExtentPoint32(hdc, t.c_str(), static_cast<int>(t.size()), &sz);
    return sz.cx;
}

int LineHeight(HDC hdc)
{
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    return std::max(1, static_cast<int>(tm.tmHeight + tm.tmExternalLeading));
}

// A device context measuring with the control's font.
class CMeasure {
public:
    CMeasure(HFONT hFont) : m_hdc(CreateCompatibleDC(nullptr)), m_hOld(SelectObject(m_hdc, ControlFont(hFont))) {}
    ~CMeasure()
    {
        SelectObject(m_hdc, m_hOld);
        DeleteDC(m_hdc);
    }
    operator HDC() const { return m_hdc; }

private:
    HDC m_hdc;
    HGDIOBJ m_hOld;
};

void Notify(HWND hWnd, UINT code) { NotifyParent(hWnd, code); }

struct SRow {
    int start;
    int end;   // before the line break, or where the row wraps
};

bool Wraps(HWND h) { return IsMulti(h) && !(StyleOf(h) & ES_AUTOHSCROLL); }

// The rows shown: the text's lines, each wrapped at the client width in a multi-line control that
// does not scroll sideways (after the spaces that end a word; a word wider than a row is broken).
std::vector<SRow> Rows(HWND hWnd, const SEdit& s)
{
    std::vector<SRow> rows;
    const std::string& t = s.text;
    const std::vector<int> starts = LineStarts(t);
    if (!Wraps(hWnd)) {
        for (int start : starts)
            rows.push_back(SRow{start, LineEnd(t, start)});
        return rows;
    }
    CMeasure dc(s.hFont);
    RECT rc;
    GetClientRect(hWnd, &rc);
    const int width = std::max(1, static_cast<int>(rc.right) - s.marginLeft - s.marginRight);
    auto at = [&](int i) { return t[static_cast<size_t>(i)]; };
    for (int start : starts) {
        const int end = LineEnd(t, start);
        int from = start;
        while (TextWidth(dc, Shown(s, from, end)) > width) {
            int cut = from;
            for (int p = from; p < end;) {
                int q = p;
                while (q < end && at(q) != ' ')
                    ++q;
                if (TextWidth(dc, Shown(s, from, q)) > width)
                    break;
                while (q < end && at(q) == ' ')
                    ++q;
                cut = p = q;
            }
            if (cut == from) {
                cut = from + 1;
                while (cut < end && TextWidth(dc, Shown(s, from, cut + 1)) <= width)
                    ++cut;
            }
            rows.push_back(SRow{from, cut});
            from = cut;
        }
        rows.push_back(SRow{from, end});
    }
    return rows;
}

// The row holding a position; a wrap point belongs to the row it starts.
int RowOf(const std::vector<SRow>& rows, int pos)
{
    auto it = std::upper_bound(rows.begin(), rows.end(), pos, [](int p, const SRow& r) { return p < r.start; });
    return std::max(0, static_cast<int>(it - rows.begin()) - 1);
}

int CaretRow(const std::vector<SRow>& rows, const SEdit& s)
{
    const int r = RowOf(rows, s.caret);
    return s.bCaretAtRowEnd && r > 0 && rows[static_cast<size_t>(r)].start == s.caret ? r - 1 : r;
}

void ScrollToCaret(HWND hWnd, SEdit& s)
{
    CMeasure dc(s.hFont);
    RECT rc;
    GetClientRect(hWnd, &rc);
    const int width = std::max(1, static_cast<int>(rc.right) - s.marginLeft - s.marginRight);
    const std::vector<SRow> rows = Rows(hWnd, s);
    const int line = CaretRow(rows, s);
    const int start = rows[static_cast<size_t>(line)].start;
    const int x = TextWidth(dc, Shown(s, start, s.caret));
    if (Wraps(hWnd))
        s.scrollX = 0;
    else if (x < s.scrollX)
        s.scrollX = std::max(0, x - width / 3);
    else if (x > s.scrollX + width)
        s.scrollX = x - width + width / 3;
    if (IsMulti(hWnd)) {
        const int rows = std::max(1, static_cast<int>(rc.bottom) / LineHeight(dc));
        if (line < s.firstLine)
            s.firstLine = line;
        else if (line >= s.firstLine + rows)
            s.firstLine = line - rows + 1;
    }
}

void Changed(HWND hWnd, SEdit& s)
{
    s.bModified = true;
    s.bCaretAtRowEnd = false;
    DefWindowProc(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s.text.c_str()));
    ScrollToCaret(hWnd, s);
    InvalidateRect(hWnd, nullptr, TRUE);
    Notify(hWnd, EN_UPDATE);
    Notify(hWnd, EN_CHANGE);
}

// Replaces the selection; what goes beyond the limit is cut (and the parent hears EN_MAXTEXT).
void Replace(HWND hWnd, SEdit& s, std::string insert, bool bUndoable)
{
    if (!IsMulti(hWnd)) {
        // A single line keeps what comes before the first line break.
        const size_t cut = insert.find_first_of("\r\n");
        if (cut != std::string::npos)
            insert.resize(cut);
    }
    const int from = SelMin(s), to = SelMax(s);
    const int room = s.limit - (static_cast<int>(s.text.size()) - (to - from));
    bool bCut = false;
    if (static_cast<int>(insert.size()) > std::max(0, room)) {
        insert.resize(static_cast<size_t>(std::max(0, room)));
        if (!insert.empty() && insert.back() == '\r')
            insert.pop_back();   // never half a line break
        bCut = true;
    }
    if (insert.empty() && from == to) {
        if (bCut)
            Notify(hWnd, EN_MAXTEXT);
        return;
    }
    if (bUndoable) {
        s.undoText = s.text;
        s.undoAnchor = s.anchor;
        s.undoCaret = s.caret;
        s.bCanUndo = true;
    }
    s.text.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), insert);
    s.anchor = s.caret = from + static_cast<int>(insert.size());
    s.bCaretAtRowEnd = false;
    Changed(hWnd, s);
    if (bCut)
        Notify(hWnd, EN_MAXTEXT);
}

void Undo(HWND hWnd, SEdit& s)
{
    if (!s.bCanUndo)
        return;
    // Undo of an undo redoes, as the edit control's one-level undo does.
    std::swap(s.text, s.undoText);
    std::swap(s.anchor, s.undoAnchor);
    std::swap(s.caret, s.undoCaret);
    Changed(hWnd, s);
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0xC0; }

int WordLeft(const std::string& t, int pos)
{
    while (pos > 0 && !IsWordChar(t[static_cast<size_t>(pos - 1)]))
        --pos;
    while (pos > 0 && IsWordChar(t[static_cast<size_t>(pos - 1)]))
        --pos;
    return pos;
}

int WordRight(const std::string& t, int pos)
{
    const int n = static_cast<int>(t.size());
    while (pos < n && IsWordChar(t[static_cast<size_t>(pos)]))
        ++pos;
    while (pos < n && !IsWordChar(t[static_cast<size_t>(pos)]))
        ++pos;
    return pos;
}

// One step left or right, over a whole "\r\n".
int StepLeft(const std::string& t, int pos)
{
    if (pos >= 2 && t[static_cast<size_t>(pos - 1)] == '\n' && t[static_cast<size_t>(pos - 2)] == '\r')
        return pos - 2;
    return std::max(0, pos - 1);
}

int StepRight(const std::string& t, int pos)
{
    const int n = static_cast<int>(t.size());
    if (pos + 1 < n && t[static_cast<size_t>(pos)] == '\r' && t[static_cast<size_t>(pos + 1)] == '\n')
        return pos + 2;
    return std::min(n, pos + 1);
}

// The character position nearest a client point.
int PosFromPoint(HWND hWnd, SEdit& s, int x, int y)
{
    CMeasure dc(s.hFont);
    const std::vector<SRow> rows = Rows(hWnd, s);
    int line = 0;
    if (IsMulti(hWnd))
        line = std::clamp(s.firstLine + y / LineHeight(dc), 0, static_cast<int>(rows.size()) - 1);
    const int start = rows[static_cast<size_t>(line)].start;
    const int end = rows[static_cast<size_t>(line)].end;
    const int target = x - s.marginLeft + s.scrollX;
    int best = start;
    int bestDist = std::abs(target);
    for (int p = start + 1; p <= end; ++p) {
        const int d = std::abs(TextWidth(dc, Shown(s, start, p)) - target);
        if (d < bestDist) {
            best = p;
            bestDist = d;
        }
    }
    return best;
}

void Copy(HWND hWnd, const SEdit& s)
{
    if (s.password || SelMin(s) == SelMax(s))
        return;   // a password is never handed out
    SetClipboardTextAnsi(hWnd, s.text.substr(static_cast<size_t>(SelMin(s)), static_cast<size_t>(SelMax(s) - SelMin(s))));
}

void Paste(HWND hWnd, SEdit& s)
{
    std::string text;
    if (IsReadOnly(hWnd) || !GetClipboardTextAnsi(hWnd, text))
        return;
    Replace(hWnd, s, text, true);
}

void MoveCaret(HWND hWnd, SEdit& s, int pos, bool bExtend)
{
    s.caret = std::clamp(pos, 0, static_cast<int>(s.text.size()));
    s.bCaretAtRowEnd = false;
    if (!bExtend)
        s.anchor = s.caret;
    ScrollToCaret(hWnd, s);
    InvalidateRect(hWnd, nullptr, TRUE);
}

void KeyDown(HWND hWnd, SEdit& s, UINT vk)
{
    const bool bShift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool bCtrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const std::string& t = s.text;
    const std::vector<SRow> rows = Rows(hWnd, s);
    const int line = CaretRow(rows, s);
    const int lineStart = rows[static_cast<size_t>(line)].start;
    const int lineEnd = rows[static_cast<size_t>(line)].end;
    switch (vk) {
    case VK_LEFT:
        if (!bShift && SelMin(s) != SelMax(s) && !bCtrl)
            MoveCaret(hWnd, s, SelMin(s), false);
        else
            MoveCaret(hWnd, s, bCtrl ? WordLeft(t, s.caret) : StepLeft(t, s.caret), bShift);
        break;
    case VK_RIGHT:
        if (!bShift && SelMin(s) != SelMax(s) && !bCtrl)
            MoveCaret(hWnd, s, SelMax(s), false);
        else
            MoveCaret(hWnd, s, bCtrl ? WordRight(t, s.caret) : StepRight(t, s.caret), bShift);
        break;
    case VK_HOME:
        MoveCaret(hWnd, s, (bCtrl || !IsMulti(hWnd)) ? 0 : lineStart, bShift);
        break;
    case VK_END:
        MoveCaret(hWnd, s, (bCtrl || !IsMulti(hWnd)) ? static_cast<int>(t.size()) : lineEnd, bShift);
        s.bCaretAtRowEnd = IsMulti(hWnd) && !bCtrl;
        ScrollToCaret(hWnd, s);
        break;
    case VK_UP:
    case VK_DOWN: {
        if (!IsMulti(hWnd))
            break;
        const int target = line + (vk == VK_UP ? -1 : 1);
        if (target < 0 || target >= static_cast<int>(rows.size()))
            break;
        const int col = s.caret - lineStart;
        const SRow& to = rows[static_cast<size_t>(target)];
        MoveCaret(hWnd, s, std::min(to.start + col, to.end), bShift);
        break;
    }
    case VK_DELETE:
        if (IsReadOnly(hWnd))
            break;
        if (bShift) {
            SendMessage(hWnd, WM_CUT, 0, 0);
            break;
        }
        if (SelMin(s) == SelMax(s))
            s.caret = bCtrl ? WordRight(t, s.caret) : StepRight(t, s.caret);
        Replace(hWnd, s, "", true);
        break;
    case VK_INSERT:
        if (bCtrl)
            SendMessage(hWnd, WM_COPY, 0, 0);
        else if (bShift)
            SendMessage(hWnd, WM_PASTE, 0, 0);
        break;
    }
}

void Char(HWND hWnd, SEdit& s, UINT ch)
{
    const bool bCtrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    switch (ch) {
    case 1:   // Ctrl+A
        s.anchor = 0;
        MoveCaret(hWnd, s, static_cast<int>(s.text.size()), true);
        return;
    case 3:   // Ctrl+C
        SendMessage(hWnd, WM_COPY, 0, 0);
        return;
    case 22:   // Ctrl+V
        SendMessage(hWnd, WM_PASTE, 0, 0);
        return;
    case 24:   // Ctrl+X
        SendMessage(hWnd, WM_CUT, 0, 0);
        return;
    case 26:   // Ctrl+Z
        SendMessage(hWnd, WM_UNDO, 0, 0);
        return;
    }
    if (IsReadOnly(hWnd))
        return;
    if (ch == VK_BACK) {
        if (SelMin(s) == SelMax(s))
            s.caret = bCtrl ? WordLeft(s.text, s.caret) : StepLeft(s.text, s.caret);
        Replace(hWnd, s, "", true);
        return;
    }
    if (ch == '\r' || ch == '\n') {
        if (IsMulti(hWnd))
            Replace(hWnd, s, "\r\n", true);
        return;
    }
    if (ch == '\t') {
        if (IsMulti(hWnd) && !GetParent(hWnd))
            Replace(hWnd, s, "\t", true);
        return;
    }
    if (ch < 32 || ch == 127 || ch > 255)
        return;
    if ((StyleOf(hWnd) & ES_NUMBER) && !std::isdigit(static_cast<int>(ch)))
        return;
    std::string one(1, static_cast<char>(ch));
    if (StyleOf(hWnd) & ES_UPPERCASE)
        one[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(one[0])));
    if (StyleOf(hWnd) & ES_LOWERCASE)
        one[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(one[0])));
    Replace(hWnd, s, one, true);
}

// A multi-line edit's rows shown at once, at least one.
int VisibleRows(HWND hWnd, const SEdit& s)
{
    CMeasure dc(s.hFont);
    RECT rc;
    GetClientRect(hWnd, &rc);
    return std::max(1, static_cast<int>(rc.bottom) / LineHeight(dc));
}

// The vertical bar of a multi-line edit follows its rows; it stays, disabled, while all rows fit.
void UpdateVerticalBar(HWND hWnd, const SEdit& s)
{
    if (!IsMulti(hWnd) || !(StyleOf(hWnd) & WS_VSCROLL))
        return;
    const int count = static_cast<int>(Rows(hWnd, s).size());
    SCROLLINFO si{sizeof si, SIF_ALL | SIF_DISABLENOSCROLL, 0, std::max(0, count - 1),
                  static_cast<UINT>(VisibleRows(hWnd, s)), s.firstLine, 0};
    SetScrollInfo(hWnd, SB_VERT, &si, FALSE);
}

void ScrollRows(HWND hWnd, SEdit& s, UINT code)
{
    const int count = static_cast<int>(Rows(hWnd, s).size());
    const int page = VisibleRows(hWnd, s);
    int first = s.firstLine;
    switch (code) {
    case SB_LINEUP: --first; break;
    case SB_LINEDOWN: ++first; break;
    case SB_PAGEUP: first -= page; break;
    case SB_PAGEDOWN: first += page; break;
    case SB_TOP: first = 0; break;
    case SB_BOTTOM: first = count; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(hWnd, SB_VERT, &si);
        first = si.nTrackPos;
        break;
    }
    default: return;
    }
    first = std::clamp(first, 0, std::max(0, count - page));
    if (first == s.firstLine)
        return;
    s.firstLine = first;
    InvalidateRect(hWnd, nullptr, TRUE);
}

void Paint(HWND hWnd, SEdit& s)
{
    UpdateVerticalBar(hWnd, s);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hWnd, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(hWnd, &rc);
    const bool bStatic = IsReadOnly(hWnd) || !IsWindowEnabled(hWnd);
    HBRUSH hbr = ParentColours(hWnd, hdc, bStatic ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, bStatic ? COLOR_BTNFACE : COLOR_WINDOW);
    FillRect(hdc, &rc, hbr);
    const COLORREF ink = GetTextColor(hdc);
    HGDIOBJ hOld = SelectObject(hdc, ControlFont(s.hFont));
    SetBkMode(hdc, TRANSPARENT);
    const int lh = LineHeight(hdc);
    const std::vector<SRow> lines = Rows(hWnd, s);
    const int caretRow = CaretRow(lines, s);
    const int first = IsMulti(hWnd) ? s.firstLine : 0;
    const int rows = IsMulti(hWnd) ? static_cast<int>(rc.bottom) / lh + 1 : 1;
    const int y0 = IsMulti(hWnd) ? 0 : std::max(0, (static_cast<int>(rc.bottom) - lh) / 2);
    const int selA = SelMin(s), selB = SelMax(s);
    for (int row = 0; row < rows && first + row < static_cast<int>(lines.size()); ++row) {
        const int start = lines[static_cast<size_t>(first + row)].start;
        const int end = lines[static_cast<size_t>(first + row)].end;
        const int y = y0 + row * lh;
        const int x0 = s.marginLeft - s.scrollX;
        const std::string shown = Shown(s, start, end);
        SetTextColor(hdc, ink);
        TextOut(hdc, x0, y, shown.c_str(), static_cast<int>(shown.size()));
        const int a = std::clamp(selA, start, end), b = std::clamp(selB, start, end);
        if (a < b && s.bFocus) {
            const int xa = x0 + TextWidth(hdc, Shown(s, start, a));
            const int xb = x0 + TextWidth(hdc, Shown(s, start, b));
            RECT hi{xa, y, xb, y + lh};
            FillRect(hdc, &hi, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            const std::string part = Shown(s, a, b);
            TextOut(hdc, xa, y, part.c_str(), static_cast<int>(part.size()));
        }
        if (s.bFocus && s.caret >= start && s.caret <= end && caretRow == first + row) {
            const int xc = x0 + TextWidth(hdc, Shown(s, start, s.caret));
            RECT caret{xc, y, xc + 1, y + lh};
            FillRect(hdc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
    }
    SelectObject(hdc, hOld);
    EndPaint(hWnd, &ps);
}

void ContextMenu(HWND hWnd, SEdit& s, LPARAM lParam)
{
    enum { kUndo = 0x304, kCut = 0x300, kCopy = 0x301, kPaste = 0x302, kClear = 0x303, kSelectAll = 0xB1 };
    const bool bSel = SelMin(s) != SelMax(s);
    const bool bRO = IsReadOnly(hWnd);
    const bool bPw = s.password != 0;
    auto grey = [](bool bOn) { return bOn ? MF_ENABLED : MF_GRAYED; };
    HMENU h = CreatePopupMenu();
    AppendMenu(h, MF_STRING | grey(s.bCanUndo && !bRO), kUndo, "&Undo");
    AppendMenu(h, MF_SEPARATOR, 0, nullptr);
    AppendMenu(h, MF_STRING | grey(bSel && !bRO && !bPw), kCut, "Cu&t");
    AppendMenu(h, MF_STRING | grey(bSel && !bPw), kCopy, "&Copy");
    AppendMenu(h, MF_STRING | grey(!bRO && IsClipboardFormatAvailable(CF_TEXT)), kPaste, "&Paste");
    AppendMenu(h, MF_STRING | grey(bSel && !bRO), kClear, "&Delete");
    AppendMenu(h, MF_SEPARATOR, 0, nullptr);
    AppendMenu(h, MF_STRING | grey(!s.text.empty()), kSelectAll, "Select &All");
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (lParam == -1) {
        p = POINT{0, 0};
        ClientToScreen(hWnd, &p);
    }
    const UINT_PTR cmd = TrackPopupMenuEx(h, TPM_RETURNCMD | TPM_RIGHTBUTTON, p.x, p.y, hWnd, nullptr);
    DestroyMenu(h);
    if (cmd == kSelectAll)
        SendMessage(hWnd, EM_SETSEL, 0, -1);
    else if (cmd)
        SendMessage(hWnd, static_cast<UINT>(cmd), 0, 0);
}

}  // namespace

namespace wl {

LRESULT EditProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    SEdit* s = ControlState<SEdit>(hWnd);
    switch (msg) {
    case WM_NCCREATE: {
        auto* p = new SEdit;
        const CREATESTRUCT* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        if (cs && (cs->style & ES_PASSWORD))
            p->password = '*';
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            p->text = cs->lpszName;
        if (static_cast<int>(p->text.size()) > p->limit)
            p->text.resize(static_cast<size_t>(p->limit));
        SetWindowLongPtr(hWnd, 0, reinterpret_cast<LONG_PTR>(p));
        DefWindowProc(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(p->text.c_str()));
        return TRUE;
    }
    }
    LRESULT result = 0;
    if (msg != WM_SETTEXT && CommonControlMessage<SEdit>(hWnd, msg, wParam, lParam, result))
        return result;
    if (!s)
        return DefWindowProc(hWnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT:
        Paint(hWnd, *s);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        const MSG* m = reinterpret_cast<const MSG*>(lParam);
        if (IsMulti(hWnd) && m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN &&
            (StyleOf(hWnd) & ES_WANTRETURN))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_SETFOCUS:
        s->bFocus = true;
        InvalidateRect(hWnd, nullptr, TRUE);
        Notify(hWnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->bFocus = false;
        s->bSelecting = false;
        InvalidateRect(hWnd, nullptr, TRUE);
        Notify(hWnd, EN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN:
        KeyDown(hWnd, *s, static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR:
        Char(hWnd, *s, static_cast<UINT>(wParam) & 0xFF);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(hWnd);
        SetCapture(hWnd);
        s->bSelecting = true;
        MoveCaret(hWnd, *s, PosFromPoint(hWnd, *s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)),
                  (wParam & MK_SHIFT) != 0);
        return 0;
    case WM_MOUSEMOVE:
        if (s->bSelecting && GetCapture() == hWnd)
            MoveCaret(hWnd, *s, PosFromPoint(hWnd, *s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), true);
        return 0;
    case WM_LBUTTONUP:
        s->bSelecting = false;
        if (GetCapture() == hWnd)
            ReleaseCapture();
        return 0;
    case WM_LBUTTONDBLCLK: {
        const int p = PosFromPoint(hWnd, *s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        int a = p, b = p;
        while (a > 0 && IsWordChar(s->text[static_cast<size_t>(a - 1)]))
            --a;
        while (b < static_cast<int>(s->text.size()) && IsWordChar(s->text[static_cast<size_t>(b)]))
            ++b;
        s->anchor = a;
        MoveCaret(hWnd, *s, b, true);
        return 0;
    }
    case WM_CONTEXTMENU:
        ContextMenu(hWnd, *s, lParam);
        return 0;
    case WM_SETTEXT: {
        std::string t = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        if (static_cast<int>(t.size()) > s->limit)
            t.resize(static_cast<size_t>(s->limit));
        s->text = t;
        s->anchor = s->caret = 0;
        s->scrollX = 0;
        s->firstLine = 0;
        s->bCanUndo = false;
        s->bModified = false;
        DefWindowProc(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s->text.c_str()));
        InvalidateRect(hWnd, nullptr, TRUE);
        Notify(hWnd, EN_UPDATE);
        Notify(hWnd, EN_CHANGE);
        return TRUE;
    }
    case WM_CUT:
        if (s->password || IsReadOnly(hWnd))
            return 0;
        Copy(hWnd, *s);
        Replace(hWnd, *s, "", true);
        return 0;
    case WM_COPY:
        Copy(hWnd, *s);
        return 0;
    case WM_PASTE:
        Paste(hWnd, *s);
        return 0;
    case WM_CLEAR:
        if (!IsReadOnly(hWnd))
            Replace(hWnd, *s, "", true);
        return 0;
    case WM_UNDO:
    case EM_UNDO:
        if (!s->bCanUndo)
            return FALSE;
        Undo(hWnd, *s);
        return TRUE;
    case EM_CANUNDO:
        return s->bCanUndo;
    case EM_EMPTYUNDOBUFFER:
        s->bCanUndo = false;
        return 0;
    case EM_GETSEL: {
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(SelMin(*s));
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(SelMax(*s));
        return MAKELONG(std::min(SelMin(*s), 0xFFFF), std::min(SelMax(*s), 0xFFFF));
    }
    case EM_SETSEL: {
        const int n = static_cast<int>(s->text.size());
        const int a = static_cast<int>(static_cast<LONG>(wParam));
        const int b = static_cast<int>(static_cast<LONG>(lParam));
        if (a == -1) {
            s->anchor = s->caret;   // no selection, the caret stays
        } else {
            s->anchor = std::clamp(a, 0, n);
            s->caret = b < 0 ? n : std::clamp(b, 0, n);
            s->bCaretAtRowEnd = false;
        }
        ScrollToCaret(hWnd, *s);
        InvalidateRect(hWnd, nullptr, TRUE);
        return 0;
    }
    case EM_REPLACESEL:
        Replace(hWnd, *s, lParam ? reinterpret_cast<LPCSTR>(lParam) : "", wParam != 0);
        return 0;
    case EM_LIMITTEXT:
        s->limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE));
        return 0;
    case EM_GETLIMITTEXT:
        return s->limit;
    case EM_SETPASSWORDCHAR:
        s->password = static_cast<char>(wParam);
        InvalidateRect(hWnd, nullptr, TRUE);
        return 0;
    case EM_GETPASSWORDCHAR:
        return static_cast<unsigned char>(s->password);
    case EM_SETMARGINS:
        if (wParam & EC_LEFTMARGIN)
            s->marginLeft = LOWORD(lParam);
        if (wParam & EC_RIGHTMARGIN)
            s->marginRight = HIWORD(lParam);
        InvalidateRect(hWnd, nullptr, TRUE);
        return 0;
    case EM_GETMARGINS:
        return MAKELONG(s->marginLeft, s->marginRight);
    case WM_VSCROLL:
        if (IsMulti(hWnd))
            ScrollRows(hWnd, *s, LOWORD(wParam));
        return 0;
    case EM_SCROLLCARET:
        ScrollToCaret(hWnd, *s);
        InvalidateRect(hWnd, nullptr, TRUE);
        return TRUE;
    case EM_GETLINECOUNT:
        return IsMulti(hWnd) ? static_cast<LRESULT>(Rows(hWnd, *s).size()) : 1;
    case EM_LINEINDEX: {
        // Lines as shown: a wrapped line counts as its rows.
        const std::vector<SRow> rows = Rows(hWnd, *s);
        const int line = static_cast<int>(static_cast<LONG>(wParam)) < 0 ? CaretRow(rows, *s)
                                                                           : static_cast<int>(wParam);
        return line < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(line)].start : -1;
    }
    case EM_LINEFROMCHAR: {
        const int pos = static_cast<int>(static_cast<LONG>(wParam));
        const std::vector<SRow> rows = Rows(hWnd, *s);
        return pos < 0 ? CaretRow(rows, *s) : RowOf(rows, std::min(pos, static_cast<int>(s->text.size())));
    }
    case EM_LINELENGTH: {
        const int pos = std::min(static_cast<int>(wParam), static_cast<int>(s->text.size()));
        const std::vector<SRow> rows = Rows(hWnd, *s);
        const SRow& r = rows[static_cast<size_t>(RowOf(rows, pos))];
        return r.end - r.start;
    }
    case EM_GETLINE: {
        // The buffer's first WORD holds its size; the line is copied without a terminator.
        const std::vector<SRow> rows = Rows(hWnd, *s);
        if (!lParam || wParam >= rows.size())
            return 0;
        char* buf = reinterpret_cast<char*>(lParam);
        WORD cap = 0;
        std::memcpy(&cap, buf, sizeof cap);
        const int start = rows[wParam].start;
        const int len = std::min<int>(rows[wParam].end - start, cap);
        std::memcpy(buf, s->text.data() + start, static_cast<size_t>(len));
        return len;
    }
    case EM_SETREADONLY: {
        const LONG_PTR style = StyleOf(hWnd);
        SetWindowLongPtr(hWnd, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~LONG_PTR(ES_READONLY)));
        InvalidateRect(hWnd, nullptr, TRUE);
        return TRUE;
    }
    case EM_GETMODIFY:
        return s->bModified;
    case EM_SETMODIFY:
        s->bModified = wParam != 0;
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

}  // namespace wl
