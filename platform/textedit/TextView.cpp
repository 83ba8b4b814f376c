#include "platform/textedit/TextView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Fonts.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/StringFormat.h"
#include "platform/mfc/Menu.h"
#include "platform/win32/Controls.h"
#include "platform/win32/Resources.h"
#include "platform/win32/ScrollBar.h"

namespace {

const char kContextMenu[] = R"(BEGIN
POPUP "Edit"
BEGIN
MENUITEM "&Undo\tCtrl+Z", 3010
MENUITEM "&Redo\tCtrl+Y", 3011
MENUITEM SEPARATOR
MENUITEM "Cu&t\tCtrl+X", 3002
MENUITEM "&Copy\tCtrl+C", 3000
MENUITEM "&Paste\tCtrl+V", 3001
MENUITEM "&Delete\tDel", 3003
MENUITEM SEPARATOR
MENUITEM "Select &All\tCtrl+A", 3004
MENUITEM SEPARATOR
MENUITEM "&Find...\tCtrl+F", 3005
MENUITEM "R&eplace...\tCtrl+H", 3008
MENUITEM "&Go To Line...\tCtrl+G", 3009
MENUITEM SEPARATOR
MENUITEM "Toggle &Bookmark\tCtrl+F2", 3066
MENUITEM "&Next Bookmark\tF2", 3067
MENUITEM "Pre&vious Bookmark\tShift+F2", 3068
MENUITEM "C&lear All Bookmarks\tCtrl+Shift+F2", 3069
END
END
)";
const ResourceRegistrar g_contextMenu(RT_MENU, kTextEditContextMenuId, kContextMenu, sizeof kContextMenu - 1);

constexpr STextAccel kAccelerators[] = {
    {kAccelControl, 'C', ID_TEXTEDIT_COPY},
    {kAccelControl, VK_INSERT, ID_TEXTEDIT_COPY},
    {kAccelControl, 'V', ID_TEXTEDIT_PASTE},
    {kAccelShift, VK_INSERT, ID_TEXTEDIT_PASTE},
    {kAccelControl, 'X', ID_TEXTEDIT_CUT},
    {kAccelShift, VK_DELETE, ID_TEXTEDIT_CUT},
    {0, VK_DELETE, ID_TEXTEDIT_DELETE},
    {kAccelControl, 'A', ID_TEXTEDIT_SELECT_ALL},
    {kAccelControl, 'F', ID_TEXTEDIT_FIND},
    {0, VK_F3, ID_TEXTEDIT_FIND_NEXT},
    {kAccelShift, VK_F3, ID_TEXTEDIT_FIND_PREVIOUS},
    {kAccelControl, 'H', ID_TEXTEDIT_REPLACE},
    {kAccelControl, 'G', ID_TEXTEDIT_GOTO_LINE},
    {kAccelControl, 'Z', ID_TEXTEDIT_UNDO},
    {kAccelAlt, VK_BACK, ID_TEXTEDIT_UNDO},
    {kAccelControl, 'Y', ID_TEXTEDIT_REDO},
    {0, VK_LEFT, ID_TEXTEDIT_CHAR_LEFT},
    {0, VK_RIGHT, ID_TEXTEDIT_CHAR_RIGHT},
    {0, VK_UP, ID_TEXTEDIT_LINE_UP},
    {0, VK_DOWN, ID_TEXTEDIT_LINE_DOWN},
    {kAccelControl, VK_LEFT, ID_TEXTEDIT_WORD_LEFT},
    {kAccelControl, VK_RIGHT, ID_TEXTEDIT_WORD_RIGHT},
    {0, VK_HOME, ID_TEXTEDIT_HOME},
    {0, VK_END, ID_TEXTEDIT_LINE_END},
    {0, VK_PRIOR, ID_TEXTEDIT_PAGE_UP},
    {0, VK_NEXT, ID_TEXTEDIT_PAGE_DOWN},
    {kAccelControl, VK_HOME, ID_TEXTEDIT_TEXT_BEGIN},
    {kAccelControl, VK_END, ID_TEXTEDIT_TEXT_END},
    {kAccelShift, VK_LEFT, ID_TEXTEDIT_CHAR_LEFT + ID_TEXTEDIT_EXTEND_OFFSET},
    {kAccelShift, VK_RIGHT, ID_TEXTEDIT_CHAR_RIGHT + ID_TEXTEDIT_EXTEND_OFFSET},
    {kAccelShift, VK_UP, ID_TEXTEDIT_LINE_UP + ID_TEXTEDIT_EXTEND_OFFSET},
    {kAccelShift, VK_DOWN, ID_TEXTEDIT_LINE_DOWN + ID_TEXTEDIT_EXTEND_OFFSET},
    {kAccelShift | kAccelControl, VK_LEFT, ID_TEXTEDIT_WORD_LEFT + ID_TEXTEDIT_EXTEND_OFFSET},
    {kAccelShift | kAccelControl, VK_RIGHT, ID_TEXTEDIT_WORD_RIGHT + ID_TEXTEDIT_EXTEND_OFFSET},
    {kAccelShift, VK_HOME, ID_TEXTEDIT_HOME + ID_TEXTEDIT_EXTEND_OFFSET},
    {kAccelShift, VK_END, ID_TEXTEDIT_LINE_END + ID_TEXTEDIT_EXTEND_OFFSET},
    {kAccelShift, VK_PRIOR, ID_TEXTEDIT_PAGE_UP + ID_TEXTEDIT_EXTEND_OFFSET},
    {kAccelShift, VK_NEXT, ID_TEXTEDIT_PAGE_DOWN + ID_TEXTEDIT_EXTEND_OFFSET},
    {kAccelShift | kAccelControl, VK_HOME, ID_TEXTEDIT_TEXT_BEGIN + ID_TEXTEDIT_EXTEND_OFFSET},
    {kAccelShift | kAccelControl, VK_END, ID_TEXTEDIT_TEXT_END + ID_TEXTEDIT_EXTEND_OFFSET},
    {kAccelControl, VK_UP, ID_TEXTEDIT_SCROLL_UP},
    {kAccelControl, VK_DOWN, ID_TEXTEDIT_SCROLL_DOWN},
    {0, VK_TAB, ID_TEXTEDIT_TAB},
    {kAccelShift, VK_TAB, ID_TEXTEDIT_UNTAB},
    {0, VK_BACK, ID_TEXTEDIT_BACKSPACE},
    {kAccelShift, VK_BACK, ID_TEXTEDIT_BACKSPACE},
    {kAccelControl, VK_DELETE, ID_TEXTEDIT_DELETE_WORD},
    {kAccelControl, VK_BACK, ID_TEXTEDIT_DELETE_WORD_BACK},
    {0, VK_RETURN, ID_TEXTEDIT_NEWLINE},
    {kAccelShift, VK_RETURN, ID_TEXTEDIT_NEWLINE},
    {kAccelControl, VK_F2, ID_TEXTEDIT_TOGGLE_BOOKMARK},
    {0, VK_F2, ID_TEXTEDIT_NEXT_BOOKMARK},
    {kAccelShift, VK_F2, ID_TEXTEDIT_PREV_BOOKMARK},
    {kAccelShift | kAccelControl, VK_F2, ID_TEXTEDIT_CLEAR_ALL_BOOKMARKS},
    // Ctrl+Shift+digit toggles numbered bookmark n, Ctrl+digit goes to it.
    {kAccelShift | kAccelControl, '0', ID_TEXTEDIT_TOGGLE_BOOKMARK0 + 0},
    {kAccelShift | kAccelControl, '1', ID_TEXTEDIT_TOGGLE_BOOKMARK0 + 1},
    {kAccelShift | kAccelControl, '2', ID_TEXTEDIT_TOGGLE_BOOKMARK0 + 2},
    {kAccelShift | kAccelControl, '3', ID_TEXTEDIT_TOGGLE_BOOKMARK0 + 3},
    {kAccelShift | kAccelControl, '4', ID_TEXTEDIT_TOGGLE_BOOKMARK0 + 4},
    {kAccelShift | kAccelControl, '5', ID_TEXTEDIT_TOGGLE_BOOKMARK0 + 5},
    {kAccelShift | kAccelControl, '6', ID_TEXTEDIT_TOGGLE_BOOKMARK0 + 6},
    {kAccelShift | kAccelControl, '7', ID_TEXTEDIT_TOGGLE_BOOKMARK0 + 7},
    {kAccelShift | kAccelControl, '8', ID_TEXTEDIT_TOGGLE_BOOKMARK0 + 8},
    {kAccelShift | kAccelControl, '9', ID_TEXTEDIT_TOGGLE_BOOKMARK0 + 9},
    {kAccelControl, '0', ID_TEXTEDIT_GO_BOOKMARK0 + 0},
    {kAccelControl, '1', ID_TEXTEDIT_GO_BOOKMARK0 + 1},
    {kAccelControl, '2', ID_TEXTEDIT_GO_BOOKMARK0 + 2},
    {kAccelControl, '3', ID_TEXTEDIT_GO_BOOKMARK0 + 3},
    {kAccelControl, '4', ID_TEXTEDIT_GO_BOOKMARK0 + 4},
    {kAccelControl, '5', ID_TEXTEDIT_GO_BOOKMARK0 + 5},
    {kAccelControl, '6', ID_TEXTEDIT_GO_BOOKMARK0 + 6},
    {kAccelControl, '7', ID_TEXTEDIT_GO_BOOKMARK0 + 7},
    {kAccelControl, '8', ID_TEXTEDIT_GO_BOOKMARK0 + 8},
    {kAccelControl, '9', ID_TEXTEDIT_GO_BOOKMARK0 + 9},
};
const ResourceRegistrar g_accelerators(RT_ACCELERATOR, kTextEditAcceleratorsId, kAccelerators, sizeof kAccelerators);

constexpr UINT kScrollBarId = 1;
const char kViewClass[] = "QnTextView";

}  // namespace

const char* TextViewClassName()
{
    WNDCLASSEX wc{};
    if (GetClassInfoEx(nullptr, kViewClass, &wc))
        return kViewClass;
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
    wc.lpszClassName = kViewClass;
    RegisterClassEx(&wc);
    return kViewClass;
}

namespace {

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

Gdiplus::Color OpaqueOf(COLORREF c)
{
    return Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c));
}

}  // namespace

CTextView::CTextView() = default;

CTextView::~CTextView()
{
    if (m_pBuffer)
        m_pBuffer->RemoveView(this);
    if (m_hFont)
        ::DeleteObject(m_hFont);
}

void CTextView::AttachToBuffer(CTextBuffer* pBuffer)
{
    if (m_pBuffer == pBuffer)
        return;
    if (m_pBuffer)
        m_pBuffer->RemoveView(this);
    m_pBuffer = pBuffer;
    if (m_pBuffer)
        m_pBuffer->AddView(this);
    ResetView();
}

void CTextView::DetachBuffer(CTextBuffer* pBuffer)
{
    if (m_pBuffer == pBuffer) {
        m_pBuffer->RemoveView(this);
        m_pBuffer = nullptr;
    }
}

// ---- what the buffer tells its views ----

void CTextView::ResetView()
{
    m_topLine = 0;
    m_offsetChar = 0;
    m_caret = m_anchor = m_selStart = m_selEnd = STextPos{};
    m_preferredColumn = -1;
    m_hasBookmarks = false;
    if (m_hWnd) {
        UpdateScrollBar();
        Invalidate(FALSE);
    }
}

void CTextView::OnBufferChanged(CTextView* pSource, int firstLine, bool bLinesChanged)
{
    if (pSource != this) {
        m_caret = m_pBuffer->Clamp(m_caret);
        m_anchor = m_pBuffer->Clamp(m_anchor);
        m_selStart = m_pBuffer->Clamp(m_selStart);
        m_selEnd = m_pBuffer->Clamp(m_selEnd);
    }
    if (m_topLine >= GetLineCount())
        m_topLine = std::max(0, GetLineCount() - 1);
    if (m_hWnd) {
        if (bLinesChanged)
            UpdateScrollBar();
        InvalidateLines(firstLine, bLinesChanged ? -1 : firstLine, bLinesChanged);
    }
}

void CTextView::OnLineFlagsChanged(int line) { InvalidateLines(line, line, true); }

// ---- font, tabs, margin ----

void CTextView::SetFont(const char* pszFace, int height)
{
    m_faceName = pszFace ? pszFace : "Courier New";
    m_fontHeight = height < 2 ? 1 : height;
    if (m_hFont)
        ::DeleteObject(m_hFont);
    m_hFont = ::CreateFont(m_fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0, m_faceName);
    HDC hdc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = ::SelectObject(hdc, m_hFont);
    TEXTMETRIC tm{};
    SIZE ext{};
    if (::GetTextMetrics(hdc, &tm) && ::GetTextExtentPoint32(hdc, "XXXXXXXXXX", 10, &ext)) {
        m_lineHeight = std::max<int>(1, tm.tmHeight);
        m_charWidth = std::max<int>(1, static_cast<int>(std::lround(ext.cx / 10.0)));
    }
    ::SelectObject(hdc, hOld);
    ::DeleteDC(hdc);
    if (m_hWnd) {
        UpdateScrollBar();
        Invalidate(FALSE);
    }
}

void CTextView::SetTabSize(int tabSize)
{
    m_tabSize = std::clamp(tabSize, 1, 64);
    if (m_hWnd)
        Invalidate(FALSE);
}

void CTextView::SetSelectionMargin(bool bShow)
{
    if (m_marginShown == bShow)
        return;
    m_marginShown = bShow;
    if (m_hWnd)
        Invalidate(FALSE);
}

int CTextView::GetLineNumberDigits() const
{
    int digits = 1;
    for (int n = GetLineCount(); n >= 10; n /= 10)
        ++digits;
    return std::max(2, digits);
}

int CTextView::GetMarginWidth() const
{
    return m_marginShown ? m_charWidth * (GetLineNumberDigits() + 1) + m_charWidth / 2 : m_charWidth / 2;
}

// ---- lines and scrolling ----

int CTextView::GetLineCount() const
{
    return m_pBuffer && m_pBuffer->GetLineCount() > 0 ? m_pBuffer->GetLineCount() : 1;
}

void CTextView::GetViewRect(CRect& rc) const
{
    if (!m_rcOverride.IsRectEmpty()) {
        rc = m_rcOverride;
        return;
    }
    rc.SetRectEmpty();
    if (!m_hWnd)
        return;
    ::GetClientRect(m_hWnd, &rc);
    if (m_hScrollBar && ::IsWindowVisible(m_hScrollBar))
        rc.right = std::max<LONG>(rc.left, rc.right - ::GetSystemMetrics(SM_CXVSCROLL));
}

int CTextView::GetScreenLines() const
{
    CRect rc;
    GetViewRect(rc);
    return std::max(0, rc.Height() / std::max(1, m_lineHeight));
}

void CTextView::ScrollToLine(int line)
{
    line = std::clamp(line, 0, GetLineCount() - 1);
    if (line == m_topLine)
        return;
    m_topLine = line;
    if (m_hWnd) {
        UpdateScrollBar();
        Invalidate(FALSE);
    }
}

void CTextView::InvalidateLines(int first, int last, bool bMargin)
{
    if (!m_hWnd)
        return;
    CRect rc;
    GetViewRect(rc);
    const int top = rc.top + (std::max(first, m_topLine) - m_topLine) * m_lineHeight;
    int bottom = rc.bottom;
    if (last >= 0) {
        if (last < m_topLine)
            return;
        bottom = std::min<int>(rc.bottom, rc.top + (last - m_topLine + 1) * m_lineHeight);
    }
    if (top >= bottom)
        return;
    CRect r(bMargin ? rc.left : rc.left + GetMarginWidth(), top, rc.right, bottom);
    ::InvalidateRect(m_hWnd, &r, FALSE);
}

void CTextView::UpdateScrollBar()
{
    if (!m_hScrollBar)
        return;
    SCROLLINFO si{sizeof si, SIF_ALL | SIF_DISABLENOSCROLL, 0, GetLineCount() - 1,
                  static_cast<UINT>(std::max(1, GetScreenLines())), m_topLine, 0};
    ::SetScrollInfo(m_hScrollBar, SB_CTL, &si, TRUE);
}

// ---- caret and selection ----

void CTextView::SetCursorPos(STextPos pos)
{
    if (m_pBuffer)
        pos = m_pBuffer->Clamp(pos);
    const int old = m_caret.line;
    m_caret = pos;
    InvalidateLines(old, old, false);
    InvalidateLines(pos.line, pos.line, false);
}

void CTextView::SetSelection(STextPos start, STextPos end)
{
    if (m_pBuffer) {
        start = m_pBuffer->Clamp(start);
        end = m_pBuffer->Clamp(end);
    }
    const int lo = std::min({start.line, end.line, m_selStart.line, m_selEnd.line});
    const int hi = std::max({start.line, end.line, m_selStart.line, m_selEnd.line});
    m_selStart = std::min(start, end);
    m_selEnd = std::max(start, end);
    InvalidateLines(lo, hi, false);
}

void CTextView::GetSelection(STextPos& start, STextPos& end) const
{
    start = m_selStart;
    end = m_selEnd;
}

void CTextView::CollapseSelection(STextPos pos)
{
    SetSelection(pos, pos);
    m_anchor = pos;
    SetCursorPos(pos);
}

void CTextView::MoveCaret(STextPos pos, bool bExtend)
{
    if (m_pBuffer)
        pos = m_pBuffer->Clamp(pos);
    if (!bExtend)
        m_anchor = pos;
    SetCursorPos(pos);
    SetSelection(m_anchor, pos);
    EnsureVisible(pos);
    if (m_pBuffer)
        m_pBuffer->EndUndoGroup();
}

void CTextView::EnsureVisible(STextPos pos)
{
    const int screen = std::max(1, GetScreenLines());
    int top = m_topLine;
    if (pos.line < top)
        top = pos.line;
    else if (pos.line >= top + screen)
        top = pos.line - screen + 1;
    CRect rc;
    GetViewRect(rc);
    const int cols = std::max(1, (rc.Width() - GetMarginWidth()) / std::max(1, m_charWidth));
    const int col = OffsetToColumn(pos.line, pos.ch);
    int offset = m_offsetChar;
    if (col < offset)
        offset = col;
    else if (col >= offset + cols)
        offset = col - cols + 1;
    if (offset != m_offsetChar) {
        m_offsetChar = offset;
        if (m_hWnd)
            Invalidate(FALSE);
    }
    ScrollToLine(top);
}

STextPos CTextView::ClientToText(CPoint point) const
{
    CRect rc;
    GetViewRect(rc);
    const int line = std::clamp(m_topLine + (point.y - rc.top) / std::max(1, m_lineHeight), 0, GetLineCount() - 1);
    const int x = point.x - rc.left - GetMarginWidth();
    if (x < 0)
        return {line, 0};
    const int column = m_offsetChar + (x + m_charWidth / 2) / std::max(1, m_charWidth);
    return {line, ColumnToOffset(line, column)};
}

int CTextView::OffsetToColumn(int line, int offset) const
{
    if (!m_pBuffer)
        return 0;
    const char* p = m_pBuffer->GetLineChars(line);
    const int n = std::min(offset, m_pBuffer->GetLineLength(line));
    int col = 0;
    for (int i = 0; i < n; ++i)
        col = p[i] == '\t' ? (col / m_tabSize + 1) * m_tabSize : col + 1;
    return col;
}

int CTextView::ColumnToOffset(int line, int column) const
{
    if (!m_pBuffer)
        return 0;
    const char* p = m_pBuffer->GetLineChars(line);
    const int n = m_pBuffer->GetLineLength(line);
    int col = 0;
    for (int i = 0; i < n; ++i) {
        const int next = p[i] == '\t' ? (col / m_tabSize + 1) * m_tabSize : col + 1;
        if (column < next)
            return column - col <= next - column ? i : i + 1;
        col = next;
    }
    return n;
}

// ---- colours ----

COLORREF CTextView::GetColor(int part)
{
    switch (part) {
    case kColorBackground:
        return RGB(255, 255, 255);
    case kColorText:
        return RGB(0, 0, 0);
    case kColorMarginBackground:
        return RGB(232, 232, 232);
    case kColorMarginText:
        return RGB(128, 128, 128);
    case kColorMarginSeparator:
        return RGB(192, 192, 192);
    case kColorSelectionBackground:
        return RGB(51, 153, 255);
    case kColorSelectionText:
        return RGB(255, 255, 255);
    case kColorBookmarkFill:
        return RGB(0, 0, 160);
    case kColorInfoFill:
        return RGB(0, 128, 0);
    case kColorWarningFill:
        return RGB(224, 160, 0);
    case kColorErrorFill:
        return RGB(200, 0, 0);
    case kColorBookmarkText:
    case kColorInfoText:
    case kColorWarningText:
    case kColorErrorText:
        return RGB(255, 255, 255);
    case kColorCurrentLine:
        return RGB(240, 240, 255);
    default:
        return kTextColorNone;
    }
}

void CTextView::GetLineColors(int line, COLORREF& background, COLORREF& text)
{
    const DWORD flags = GetLineFlags(line);
    int bk = -1;
    if (flags & kLineErrorMask)
        bk = kColorErrorLineBackground;
    else if (flags & kLineWarningMask)
        bk = kColorWarningLineBackground;
    else if (flags & kLineInfoMask)
        bk = kColorInfoLineBackground;
    else if (flags & kLineBookmark)
        bk = kColorBookmarkLineBackground;
    else if (flags & kLineNrBookmarkMask)
        bk = kColorNrBookmarkLineBackground;
    background = bk < 0 ? kTextColorNone : GetColor(bk);
    text = bk < 0 ? kTextColorNone : GetColor(bk + 1);
    if (text == kTextColorNone)
        text = GetColor(kColorText);
    if (background == kTextColorNone)
        background = GetColor(IsFocusedForPaint() && line == m_caret.line ? kColorCurrentLine : kColorBackground);
}

bool CTextView::IsFocusedForPaint() const
{
    return m_hWnd && (m_modalDialogOpen || ::GetFocus() == m_hWnd);
}

// ---- line flags and markers ----

DWORD CTextView::GetLineFlags(int line) const { return m_pBuffer ? m_pBuffer->GetLineFlags(line) : 0; }

void CTextView::SetLineFlag(int line, DWORD mask, bool bSet, bool bExclusive)
{
    if (!m_pBuffer || line < 0 || line >= m_pBuffer->GetLineCount())
        return;
    const DWORD old = m_pBuffer->GetLineFlags(line);
    const DWORD flags = bSet ? old | mask : old & ~mask;
    if (flags == old)
        return;
    if (bSet && bExclusive) {
        for (int other = FindLineWithFlag(mask); other >= 0; other = FindLineWithFlag(mask, other + 1))
            if (other != line) {
                m_pBuffer->SetLineFlags(other, m_pBuffer->GetLineFlags(other) & ~mask);
                break;
            }
    }
    m_pBuffer->SetLineFlags(line, flags);
}

void CTextView::SetErrorMarker(int line, int n, bool bExclusive)
{
    if (line < 0) {
        ClearErrorMarker(n);
        return;
    }
    if (n >= 0 && n < 8)
        SetLineFlag(line, DWORD(1) << n, true, bExclusive);
}

void CTextView::SetWarningMarker(int line, int n, bool bExclusive)
{
    if (line < 0) {
        ClearWarningMarker(n);
        return;
    }
    if (n >= 0 && n < 8)
        SetLineFlag(line, DWORD(1) << (8 + n), true, bExclusive);
}

void CTextView::SetInfoMarker(int line, int n, bool bExclusive)
{
    if (line < 0) {
        ClearInfoMarker(n);
        return;
    }
    if (n >= 0 && n < 5)
        SetLineFlag(line, DWORD(1) << (16 + n), true, bExclusive);
}

namespace {
void ClearOnAllLines(CTextView& view, DWORD mask)
{
    for (int line = view.FindLineWithFlag(mask); line >= 0; line = view.FindLineWithFlag(mask, line + 1))
        view.SetLineFlag(line, mask, false, false);
}
}  // namespace

void CTextView::ClearErrorMarker(int n) { ClearOnAllLines(*this, n < 0 ? kLineErrorMask : DWORD(1) << (n & 7)); }

void CTextView::ClearWarningMarker(int n)
{
    ClearOnAllLines(*this, n < 0 ? kLineWarningMask : DWORD(1) << (8 + (n & 7)));
}

void CTextView::ClearInfoMarker(int n)
{
    ClearOnAllLines(*this, n < 0 || n > 4 ? kLineInfoMask : DWORD(1) << (16 + n));
}

void CTextView::ToggleBookmark(int line, int n)
{
    if (!m_pBuffer || line < 0 || line >= m_pBuffer->GetLineCount())
        return;
    const DWORD flags = m_pBuffer->GetLineFlags(line);
    if (n < 0) {
        if (flags & kLineBookmark)
            SetLineFlag(line, kLineBookmark, false, false);
        else if (!(flags & kLineNrBookmarkMask))
            SetLineFlag(line, kLineBookmark, true, false);
    } else if (n <= 9) {
        const DWORD bit = LineNrBookmark(n);
        if (flags & bit) {
            SetLineFlag(line, bit, false, false);
        } else {
            SetLineFlag(line, kLineAnyBookmarkMask, false, false);
            SetLineFlag(line, bit, true, true);
        }
    }
    RecomputeHasBookmarks();
}

int CTextView::FindLineWithFlag(DWORD mask, int from) const
{
    if (!m_pBuffer)
        return -1;
    for (int line = std::max(0, from); line < m_pBuffer->GetLineCount(); ++line)
        if (m_pBuffer->GetLineFlags(line) & mask)
            return line;
    return -1;
}

void CTextView::RecomputeHasBookmarks() { m_hasBookmarks = FindLineWithFlag(kLineAnyBookmarkMask) >= 0; }

void CTextView::ClearAllLineFlags()
{
    if (m_pBuffer)
        for (int line = FindLineWithFlag(0xFFFFFFFF); line >= 0; line = FindLineWithFlag(0xFFFFFFFF, line + 1))
            m_pBuffer->SetLineFlags(line, 0);
    m_hasBookmarks = false;
}

// ---- painting ----

void CTextView::PaintInto(CDC* pdc, const CRect& rc)
{
    const HGDIOBJ hOld = pdc->SelectObject(m_hFont);
    const int lh = std::max(1, m_lineHeight);
    for (int y = rc.top, line = m_topLine; y < rc.bottom; y += lh, ++line)
        DrawSingleLine(pdc, CRect(rc.left, y, rc.right, std::min<int>(y + lh, rc.bottom)), line);
    pdc->SelectObject(hOld);
}

void CTextView::DrawSingleLine(CDC* pdc, const CRect& rcLine, int line)
{
    const int marginWidth = GetMarginWidth();
    CRect rcMargin(rcLine.left, rcLine.top, std::min<int>(rcLine.right, rcLine.left + marginWidth), rcLine.bottom);
    CRect rcText(rcMargin.right, rcLine.top, rcLine.right, rcLine.bottom);
    COLORREF bk, text;
    GetLineColors(line, bk, text);
    pdc->FillSolidRect(&rcText, bk);
    if (line < GetLineCount() && !rcText.IsRectEmpty()) {
        pdc->SetBkColor(bk);
        pdc->SetTextColor(text);
        pdc->SetBkMode(OPAQUE);
        CPoint origin(rcText.left - m_offsetChar * m_charWidth, rcText.top);
        m_paintLine = line;
        m_paintLineLeft = origin.x;
        m_paintLineBk = bk;
        DrawLineText(pdc, origin, rcText, line);
        m_paintLine = -1;
        if (line == m_caret.line && m_hWnd && ::GetFocus() == m_hWnd && m_rcOverride.IsRectEmpty()) {
            const int x = rcText.left + (OffsetToColumn(line, m_caret.ch) - m_offsetChar) * m_charWidth;
            if (x >= rcText.left && x < rcText.right)
                pdc->FillSolidRect(x, rcText.top, 2, rcText.Height(), GetColor(kColorText));
        }
    }
    if (!rcMargin.IsRectEmpty())
        DrawMargin(pdc, rcMargin, line);
}

void CTextView::DrawLineText(CDC* pdc, CPoint& origin, const CRect& rcClip, int line)
{
    if (!m_pBuffer)
        return;
    const int n = m_pBuffer->GetLineLength(line);
    if (n > 0)
        DrawLineRun(pdc, origin, rcClip, m_pBuffer->GetLineChars(line), 0, n);
}

void CTextView::DrawLineRun(CDC* pdc, CPoint& origin, const CRect& rcClip, const char* pszLine, int offset,
                            int count)
{
    if (count <= 0 || !pszLine)
        return;
    const int cw = std::max(1, m_charWidth);
    int col = (origin.x - m_paintLineLeft) / cw;
    // The selected part of this line, in character offsets.
    int selFrom = 0, selTo = 0;
    if (m_paintLine >= 0 && m_selStart != m_selEnd && m_paintLine >= m_selStart.line && m_paintLine <= m_selEnd.line) {
        selFrom = m_paintLine == m_selStart.line ? m_selStart.ch : 0;
        selTo = m_paintLine == m_selEnd.line ? m_selEnd.ch : 0x7FFFFFFF;
    }
    const COLORREF bk = pdc->GetBkColor();
    const COLORREF fg = ::GetTextColor(pdc->m_hDC);
    int i = offset;
    const int end = offset + count;
    std::string piece;
    while (i < end) {
        const bool bSelected = i >= selFrom && i < selTo;
        const int stop = bSelected ? std::min(end, selTo) : (i < selFrom ? std::min(end, selFrom) : end);
        piece.clear();
        const int startCol = col;
        for (int k = i; k < stop; ++k) {
            if (pszLine[k] == '\t') {
                const int next = (col / m_tabSize + 1) * m_tabSize;
                piece.append(static_cast<size_t>(next - col), ' ');
                col = next;
            } else {
                piece.push_back(pszLine[k]);
                ++col;
            }
        }
        const int x = origin.x + (startCol - (origin.x - m_paintLineLeft) / cw) * cw;
        CRect rc(x, rcClip.top, x + (col - startCol) * cw, rcClip.bottom);
        rc.IntersectRect(&rc, &rcClip);
        if (!rc.IsRectEmpty()) {
            if (bSelected) {
                pdc->SetBkColor(GetColor(kColorSelectionBackground));
                pdc->SetTextColor(GetColor(kColorSelectionText));
            }
            // The row is filled with the line's background already: a run on it needs no fill.
            const bool bFill = pdc->GetBkColor() != m_paintLineBk;
            if (!bFill)
                pdc->SetBkMode(TRANSPARENT);
            ::ExtTextOut(pdc->m_hDC, x, rcClip.top, (bFill ? ETO_OPAQUE : 0) | ETO_CLIPPED, &rc, piece.c_str(),
                         static_cast<UINT>(piece.size()), nullptr);
            if (!bFill)
                pdc->SetBkMode(OPAQUE);
            if (bSelected) {
                pdc->SetBkColor(bk);
                pdc->SetTextColor(fg);
            }
        }
        i = stop;
    }
    origin.x = m_paintLineLeft + col * cw;
}

void CTextView::DrawMargin(CDC* pdc, const CRect& rc, int line)
{
    COLORREF bk, text;
    GetLineColors(line, bk, text);
    pdc->FillSolidRect(&rc, bk);
    if (!m_marginShown)
        return;
    const int w = m_charWidth;
    CRect rcBack(rc.left, rc.top, rc.right - w, rc.bottom);
    pdc->FillSolidRect(&rcBack, GetColor(kColorMarginBackground));
    // The separator: the pixels a one-pixel pen would cover from the top to the bottom edge.
    pdc->FillSolidRect(rc.right - w, rc.top, 1, rc.Height(), GetColor(kColorMarginSeparator));
    const int innerLeft = rc.left + w / 4;
    const int innerRight = rc.right - w - w / 4;
    if (line < 0)
        return;
    const DWORD flags = line < GetLineCount() ? GetLineFlags(line) : 0;
    int fillPart = -1;
    CString marker;
    if (flags & kLineAnyBookmarkMask) {
        fillPart = kColorBookmarkFill;
        if (!(flags & kLineBookmark))
            for (int n = 0; n < 10; ++n)
                if (flags & LineNrBookmark(n)) {
                    marker.Format("%d", n);
                    break;
                }
    }
    if (flags & kLineInfoMask)
        fillPart = kColorInfoFill, marker = "?";
    if (flags & kLineWarningMask)
        fillPart = kColorWarningFill, marker = "?";
    if (flags & kLineErrorMask)
        fillPart = kColorErrorFill, marker = "!";
    if (fillPart < 0) {
        CString format, number;
        format.Format("%%0%dd", GetLineNumberDigits());
        number.Format(format, line + 1);
        CRect rcNumber(innerLeft, rc.top, innerRight, rc.bottom);
        pdc->SetTextColor(GetColor(kColorMarginText));
        pdc->SetBkMode(TRANSPARENT);
        ::DrawText(pdc->m_hDC, number, number.GetLength(), &rcNumber, DT_RIGHT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        pdc->SetBkMode(OPAQUE);
        return;
    }
    Gdiplus::Graphics g(pdc->m_hDC);
    g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    const float d = static_cast<float>(rc.Height()) * 0.9f;
    const Gdiplus::RectF circle(static_cast<float>(innerRight) - d, static_cast<float>(rc.top), d, d);
    Gdiplus::SolidBrush fill(OpaqueOf(GetColor(fillPart)));
    g.FillEllipse(&fill, circle);
    if (marker.IsEmpty())
        return;
    const Gdiplus::FontFamily family(u"Arial");
    const Gdiplus::Font font(&family, d * 0.8f, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    const Gdiplus::RectF box(circle.X + d * 0.04f, circle.Y + d * 0.12f, d, d);
    Gdiplus::SolidBrush brush(OpaqueOf(GetColor(fillPart + 1)));
    const CStringW wide = marker.ToWide();
    g.DrawString(wide, wide.GetLength(), &font, box, &format, &brush);
}

// ---- window ----

int CTextView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    RegisterControlClasses();
    m_hScrollBar = ::CreateWindowEx(0, WC_SCROLLBAR, "", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0, 1, 1, m_hWnd,
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kScrollBarId)), nullptr, nullptr);
    if (!m_hFont)
        SetFont(m_faceName, m_fontHeight);
    UpdateScrollBar();
    return 0;
}

void CTextView::OnDestroy()
{
    m_hScrollBar = nullptr;
    CWnd::OnDestroy();
}

void CTextView::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    if (m_hScrollBar) {
        const int sb = ::GetSystemMetrics(SM_CXVSCROLL);
        ::MoveWindow(m_hScrollBar, std::max(0, cx - sb), 0, sb, cy, TRUE);
    }
    UpdateScrollBar();
}

BOOL CTextView::OnEraseBkgnd(CDC*) { return TRUE; }

void CTextView::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetViewRect(rc);
    const int lh = std::max(1, m_lineHeight);
    CRect paint;
    if (!paint.IntersectRect(&rc, &dc.m_ps.rcPaint))
        return;
    // Only the rows in the update region, each drawn off-screen and copied once: a device context
    // of a window pays for every call with the whole window's picture.
    CDC mem;
    CBitmap row;
    if (!mem.CreateCompatibleDC(&dc) || !row.CreateCompatibleBitmap(&dc, rc.Width(), lh)) {
        PaintInto(&dc, rc);
        return;
    }
    const HGDIOBJ hOldBitmap = mem.SelectObject(&row);
    const HGDIOBJ hOldFont = mem.SelectObject(m_hFont);
    const int first = (paint.top - rc.top) / lh, last = (paint.bottom - 1 - rc.top) / lh;
    for (int r = first; r <= last; ++r) {
        DrawSingleLine(&mem, CRect(0, 0, rc.Width(), lh), m_topLine + r);
        const int y = rc.top + r * lh;
        dc.BitBlt(rc.left, y, rc.Width(), std::min<int>(lh, rc.bottom - y), &mem, 0, 0, SRCCOPY);
    }
    mem.SelectObject(hOldFont);
    mem.SelectObject(hOldBitmap);
}

void CTextView::OnSetFocus(CWnd* pOldWnd)
{
    CWnd::OnSetFocus(pOldWnd);
    InvalidateLines(m_caret.line, m_caret.line, true);
}

void CTextView::OnKillFocus(CWnd* pNewWnd)
{
    CWnd::OnKillFocus(pNewWnd);
    m_dragSelecting = false;
    InvalidateLines(m_caret.line, m_caret.line, true);
}

BOOL CTextView::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (nHitTest == HTCLIENT) {
        ::SetCursor(::LoadCursor(nullptr, IDC_IBEAM));
        return TRUE;
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CTextView::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (::GetFocus() != m_hWnd)
        ::SetFocus(m_hWnd);
    const STextPos pos = ClientToText(point);
    CRect rc;
    GetViewRect(rc);
    if (point.x < rc.left + GetMarginWidth() && m_marginShown) {
        // A click in the margin selects the line.
        m_anchor = {pos.line, 0};
        const STextPos end = pos.line + 1 < GetLineCount() ? STextPos{pos.line + 1, 0}
                                                           : STextPos{pos.line, m_pBuffer ? m_pBuffer->GetLineLength(pos.line) : 0};
        SetCursorPos(end);
        SetSelection(m_anchor, end);
    } else {
        MoveCaret(pos, (nFlags & MK_SHIFT) != 0);
    }
    m_dragSelecting = true;
    ::SetCapture(m_hWnd);
}

void CTextView::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_dragSelecting && ::GetCapture() == m_hWnd && (nFlags & MK_LBUTTON))
        MoveCaret(ClientToText(point), true);
}

void CTextView::OnLButtonUp(UINT, CPoint)
{
    if (m_dragSelecting) {
        m_dragSelecting = false;
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
    }
}

void CTextView::OnLButtonDblClk(UINT, CPoint point)
{
    if (!m_pBuffer)
        return;
    const STextPos pos = ClientToText(point);
    const char* p = m_pBuffer->GetLineChars(pos.line);
    const int n = m_pBuffer->GetLineLength(pos.line);
    int a = pos.ch, b = pos.ch;
    while (a > 0 && IsWordChar(p[a - 1]))
        --a;
    while (b < n && IsWordChar(p[b]))
        ++b;
    m_anchor = {pos.line, a};
    SetCursorPos({pos.line, b});
    SetSelection(m_anchor, {pos.line, b});
}

BOOL CTextView::OnMouseWheel(UINT, short zDelta, CPoint)
{
    ScrollToLine(m_topLine - zDelta / WHEEL_DELTA * 3);
    return TRUE;
}

void CTextView::OnVScroll(UINT nSBCode, UINT nPos, CWnd*)
{
    const int page = std::max(1, GetScreenLines() - 1);
    switch (nSBCode) {
    case SB_LINEUP:
        ScrollToLine(m_topLine - 1);
        break;
    case SB_LINEDOWN:
        ScrollToLine(m_topLine + 1);
        break;
    case SB_PAGEUP:
        ScrollToLine(m_topLine - page);
        break;
    case SB_PAGEDOWN:
        ScrollToLine(m_topLine + page);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        ScrollToLine(static_cast<int>(nPos));
        break;
    case SB_TOP:
        ScrollToLine(0);
        break;
    case SB_BOTTOM:
        ScrollToLine(GetLineCount() - 1);
        break;
    default:
        break;
    }
}

void CTextView::FillContextMenu(CMenu& menu) { menu.LoadMenu(kTextEditContextMenuId); }

void CTextView::OnContextMenu(CWnd*, CPoint pos)
{
    CPoint client = pos;
    if (pos.x == -1 && pos.y == -1) {
        // From the keyboard: at the centre of the client area.
        CRect rc;
        GetViewRect(rc);
        client = rc.CenterPoint();
        pos = client;
        ClientToScreen(&pos);
    } else {
        ScreenToClient(&client);
        CRect rc;
        GetViewRect(rc);
        if (client.x < rc.left + GetMarginWidth())
            return;
    }
    CMenu menu;
    FillContextMenu(menu);
    if (!menu.m_hMenu)
        return;
    HMENU hSub = ::GetSubMenu(menu.m_hMenu, 0);
    if (!hSub)
        return;
    ::TrackPopupMenu(hSub, TPM_LEFTALIGN | TPM_RIGHTBUTTON, pos.x, pos.y, 0, m_hWnd, nullptr);
}

bool CTextView::TranslateAccelerator(UINT vk)
{
    HRSRC hRes = ::FindResource(nullptr, MAKEINTRESOURCE(kTextEditAcceleratorsId), RT_ACCELERATOR);
    if (!hRes)
        return false;
    const auto* pTable = static_cast<const STextAccel*>(::LockResource(::LoadResource(nullptr, hRes)));
    const size_t n = ::SizeofResource(nullptr, hRes) / sizeof(STextAccel);
    BYTE mods = 0;
    if (::GetKeyState(VK_SHIFT) < 0)
        mods |= kAccelShift;
    if (::GetKeyState(VK_CONTROL) < 0)
        mods |= kAccelControl;
    if (::GetKeyState(VK_MENU) < 0)
        mods |= kAccelAlt;
    for (size_t i = 0; pTable && i < n; ++i)
        if (pTable[i].vk == vk && pTable[i].mods == mods) {
            SendMessage(WM_COMMAND, pTable[i].cmd, 0);
            return true;
        }
    return false;
}

void CTextView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (!TranslateAccelerator(nChar))
        CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

LRESULT CTextView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GETDLGCODE)
        return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTTAB | DLGC_WANTARROWS;
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CTextView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (lParam && reinterpret_cast<HWND>(lParam) == m_hScrollBar)
        return TRUE;
    if (id >= ID_TEXTEDIT_FIRST && id <= ID_TEXTEDIT_RANGE_LAST) {
        OnViewCommand(id);
        return TRUE;
    }
    OnEditorCommand(id);
    return TRUE;
}

bool CTextView::FindText(const CString& what, bool bMatchCase, bool bForward, bool bWrap)
{
    if (!m_pBuffer || what.IsEmpty())
        return false;
    m_lastFind = what;
    m_findMatchCase = bMatchCase;
    const int count = m_pBuffer->GetLineCount();
    std::string needle = what.str();
    auto fold = [bMatchCase](std::string s) {
        if (!bMatchCase)
            for (char& c : s)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    needle = fold(needle);
    const STextPos from = bForward ? m_selEnd : m_selStart;
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < count; ++k) {
            const int line = bForward ? (pass == 0 ? from.line + k : k) : (pass == 0 ? from.line - k : count - 1 - k);
            if (line < 0 || line >= count || (pass == 1 && (bForward ? line > from.line : line < from.line)))
                continue;
            const std::string hay = fold(m_pBuffer->GetLineChars(line));
            size_t at = std::string::npos;
            if (bForward) {
                const size_t start = pass == 0 && line == from.line ? static_cast<size_t>(from.ch) : 0;
                at = hay.find(needle, start);
            } else if (pass == 0 && line == from.line) {
                at = from.ch >= static_cast<int>(needle.size()) ? hay.rfind(needle, static_cast<size_t>(from.ch) - needle.size())
                                                                 : std::string::npos;
            } else {
                at = hay.rfind(needle);
            }
            if (at != std::string::npos) {
                const STextPos a{line, static_cast<int>(at)}, b{line, static_cast<int>(at + needle.size())};
                m_anchor = a;
                SetCursorPos(b);
                SetSelection(a, b);
                EnsureVisible(b);
                return true;
            }
        }
        if (!bWrap)
            break;
    }
    return false;
}

bool CTextView::OnViewCommand(UINT id)
{
    if (!m_pBuffer)
        return false;
    const bool bExtend = id >= ID_TEXTEDIT_CHAR_LEFT + ID_TEXTEDIT_EXTEND_OFFSET &&
                         id <= ID_TEXTEDIT_TEXT_END + ID_TEXTEDIT_EXTEND_OFFSET;
    const UINT move = bExtend ? id - ID_TEXTEDIT_EXTEND_OFFSET : id;
    STextPos pos = m_caret;
    const int count = m_pBuffer->GetLineCount();
    auto lineLen = [this](int line) { return m_pBuffer->GetLineLength(line); };
    auto keepColumn = [&](int line) {
        if (m_preferredColumn < 0)
            m_preferredColumn = OffsetToColumn(m_caret.line, m_caret.ch);
        line = std::clamp(line, 0, count - 1);
        return STextPos{line, ColumnToOffset(line, m_preferredColumn)};
    };
    if (move >= ID_TEXTEDIT_CHAR_LEFT && move <= ID_TEXTEDIT_TEXT_END) {
        const bool bVertical = move == ID_TEXTEDIT_LINE_UP || move == ID_TEXTEDIT_LINE_DOWN ||
                               move == ID_TEXTEDIT_PAGE_UP || move == ID_TEXTEDIT_PAGE_DOWN;
        if (!bVertical)
            m_preferredColumn = -1;
        const int page = std::max(1, GetScreenLines() - 1);
        switch (move) {
        case ID_TEXTEDIT_CHAR_LEFT:
            if (!bExtend && IsSelection())
                pos = m_selStart;
            else if (pos.ch > 0)
                --pos.ch;
            else if (pos.line > 0)
                pos = {pos.line - 1, lineLen(pos.line - 1)};
            break;
        case ID_TEXTEDIT_CHAR_RIGHT:
            if (!bExtend && IsSelection())
                pos = m_selEnd;
            else if (pos.ch < lineLen(pos.line))
                ++pos.ch;
            else if (pos.line + 1 < count)
                pos = {pos.line + 1, 0};
            break;
        case ID_TEXTEDIT_LINE_UP:
            pos = keepColumn(pos.line - 1);
            break;
        case ID_TEXTEDIT_LINE_DOWN:
            pos = keepColumn(pos.line + 1);
            break;
        case ID_TEXTEDIT_PAGE_UP:
            ScrollToLine(m_topLine - page);
            pos = keepColumn(pos.line - page);
            break;
        case ID_TEXTEDIT_PAGE_DOWN:
            ScrollToLine(m_topLine + page);
            pos = keepColumn(pos.line + page);
            break;
        case ID_TEXTEDIT_WORD_LEFT: {
            const char* p = m_pBuffer->GetLineChars(pos.line);
            if (pos.ch == 0 && pos.line > 0) {
                pos = {pos.line - 1, lineLen(pos.line - 1)};
                break;
            }
            while (pos.ch > 0 && !IsWordChar(p[pos.ch - 1]))
                --pos.ch;
            while (pos.ch > 0 && IsWordChar(p[pos.ch - 1]))
                --pos.ch;
            break;
        }
        case ID_TEXTEDIT_WORD_RIGHT: {
            const char* p = m_pBuffer->GetLineChars(pos.line);
            const int n = lineLen(pos.line);
            if (pos.ch == n && pos.line + 1 < count) {
                pos = {pos.line + 1, 0};
                break;
            }
            while (pos.ch < n && IsWordChar(p[pos.ch]))
                ++pos.ch;
            while (pos.ch < n && !IsWordChar(p[pos.ch]))
                ++pos.ch;
            break;
        }
        case ID_TEXTEDIT_HOME: {
            // First to the indentation, then to column 0.
            const char* p = m_pBuffer->GetLineChars(pos.line);
            int indent = 0;
            while (indent < lineLen(pos.line) && (p[indent] == ' ' || p[indent] == '\t'))
                ++indent;
            pos.ch = pos.ch == indent ? 0 : indent;
            break;
        }
        case ID_TEXTEDIT_LINE_END:
            pos.ch = lineLen(pos.line);
            break;
        case ID_TEXTEDIT_TEXT_BEGIN:
            pos = {0, 0};
            break;
        case ID_TEXTEDIT_TEXT_END:
            pos = {count - 1, lineLen(count - 1)};
            break;
        default:
            break;
        }
        MoveCaret(pos, bExtend);
        return true;
    }
    if (id >= ID_TEXTEDIT_TOGGLE_BOOKMARK0 && id < ID_TEXTEDIT_TOGGLE_BOOKMARK0 + 10) {
        ToggleBookmark(m_caret.line, static_cast<int>(id - ID_TEXTEDIT_TOGGLE_BOOKMARK0));
        return true;
    }
    if (id >= ID_TEXTEDIT_GO_BOOKMARK0 && id < ID_TEXTEDIT_GO_BOOKMARK0 + 10) {
        const int line = FindLineWithFlag(LineNrBookmark(static_cast<int>(id - ID_TEXTEDIT_GO_BOOKMARK0)));
        if (line >= 0)
            MoveCaret({line, 0}, false);
        return true;
    }
    switch (id) {
    case ID_TEXTEDIT_SELECT_ALL:
        m_anchor = {0, 0};
        SetCursorPos({count - 1, lineLen(count - 1)});
        SetSelection(m_anchor, m_caret);
        return true;
    case ID_TEXTEDIT_SELECT_LINE:
        m_anchor = {m_caret.line, 0};
        MoveCaret(m_caret.line + 1 < count ? STextPos{m_caret.line + 1, 0} : STextPos{m_caret.line, lineLen(m_caret.line)}, true);
        return true;
    case ID_TEXTEDIT_SCROLL_UP:
        ScrollToLine(m_topLine - 1);
        return true;
    case ID_TEXTEDIT_SCROLL_DOWN:
        ScrollToLine(m_topLine + 1);
        return true;
    case ID_TEXTEDIT_FIND:
        RunFindDialog();
        return true;
    case ID_TEXTEDIT_FIND_NEXT:
    case ID_TEXTEDIT_FIND_PREVIOUS:
        if (m_lastFind.IsEmpty())
            RunFindDialog();
        else
            FindText(m_lastFind, m_findMatchCase, id == ID_TEXTEDIT_FIND_NEXT, true);
        return true;
    case ID_TEXTEDIT_REPLACE:
        RunReplaceDialog();
        return true;
    case ID_TEXTEDIT_GOTO_LINE:
        RunGoToDialog();
        return true;
    case ID_TEXTEDIT_CLEAR_NR_BOOKMARKS:
        for (int n = 0; n < 10; ++n)
            if (int line = FindLineWithFlag(LineNrBookmark(n)); line >= 0)
                SetLineFlag(line, LineNrBookmark(n), false, false);
        RecomputeHasBookmarks();
        return true;
    case ID_TEXTEDIT_TOGGLE_BOOKMARK:
        ToggleBookmark(m_caret.line, -1);
        return true;
    case ID_TEXTEDIT_NEXT_BOOKMARK:
    case ID_TEXTEDIT_PREV_BOOKMARK: {
        if (!m_hasBookmarks)
            return true;
        const bool bNext = id == ID_TEXTEDIT_NEXT_BOOKMARK;
        // From the line after (before) the caret's to the end (start), then once around.
        for (int k = 1; k <= count; ++k) {
            const int line = bNext ? (m_caret.line + k) % count : (m_caret.line - k + count) % count;
            if (GetLineFlags(line) & kLineAnyBookmarkMask) {
                MoveCaret({line, 0}, false);
                break;
            }
        }
        return true;
    }
    case ID_TEXTEDIT_CLEAR_ALL_BOOKMARKS:
        for (int line = FindLineWithFlag(kLineAnyBookmarkMask); line >= 0;
             line = FindLineWithFlag(kLineAnyBookmarkMask, line + 1))
            SetLineFlag(line, kLineAnyBookmarkMask, false, false);
        m_hasBookmarks = false;
        return true;
    default:
        return false;
    }
}
