// The file, folder and colour dialogs of our own: a path field over the folder's entries (folders,
// then the files the chosen filter lets through, with their sizes and dates), and a colour dialog
// of basic and custom colours with a swatch and red, green and blue fields. What the user types is
// taken as it stands: no `~` or variables are expanded; a plain pattern such as "*.txt" only
// filters the list.

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "platform/Check.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/CommonDialogs.h"
#include "platform/win32/Controls_p.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/MessageSink.h"

namespace {

constexpr char kEntryListClass[] = "FileEntryList";
constexpr char kColourGridClass[] = "ColourGrid";
constexpr int kFolderId = 1088;
constexpr int kListId = 1120;
constexpr int kTypeId = 1136;
constexpr int kNameId = 1152;
constexpr int kRedId = 706;
constexpr int kGreenId = 707;
constexpr int kBlueId = 708;
constexpr int kAddId = 712;
constexpr int kBasicId = 720;
constexpr int kCustomId = 721;
constexpr int kSwatchId = 709;
constexpr int kRowHeight = 16;
constexpr int kSizeColumn = 70;    // pixels: a file's size, right-aligned
constexpr int kDateColumn = 110;   // its date of change
// The list's notifications (as a list box's).
constexpr UINT kNotifySelChange = 1;
constexpr UINT kNotifyDblClk = 2;

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    const char last = folder.back();
    return (last == '/' || last == '\\') ? folder + name : folder + "/" + name;
}

bool IsFolder(const std::string& path)
{
    const DWORD attr = GetFileAttributes(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::string& path)
{
    const DWORD attr = GetFileAttributes(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ParentOf(const std::string& folder)
{
    std::string f = folder;
    while (f.size() > 1 && (f.back() == '/' || f.back() == '\\'))
        f.pop_back();
    const size_t cut = f.find_last_of("/\\");
    if (cut == std::string::npos)
        return f;
    return cut == 0 ? std::string("/") : f.substr(0, cut);
}

// ---- the entry list: rows of names, one selected, wheel and arrows scroll it ----

struct SEntry {
    std::string name;   // Windows-1252, as the dialog hands it on
    bool bFolder = false;
    bool bStat = false;   // size and date known
    unsigned long long size = 0;
    time_t changed = 0;
};

// "0 KB", "1 KB" for 1 to 1,024 bytes, "1,234 KB": kilobytes rounded up, thousands grouped.
std::string SizeText(unsigned long long bytes)
{
    const std::string digits = std::to_string((bytes + 1023) / 1024);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out + " KB";
}

std::string DateText(time_t t)
{
    std::tm local{};
    char buf[32] = "";
    if (localtime_r(&t, &local))
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &local);
    return buf;
}

struct SEntryList {
    std::vector<SEntry> entries;
    int sel = -1;
    int top = 0;
};

SEntryList* ListOf(HWND h) { return reinterpret_cast<SEntryList*>(GetWindowLongPtr(h, GWLP_USERDATA)); }

int VisibleRows(HWND h)
{
    RECT rc;
    GetClientRect(h, &rc);
    return std::max(1, static_cast<int>(rc.bottom - 2) / kRowHeight);
}

void SelectEntry(HWND h, SEntryList& l, int index, UINT notify)
{
    if (l.entries.empty())
        return;
    index = std::clamp(index, 0, static_cast<int>(l.entries.size()) - 1);
    l.sel = index;
    const int rows = VisibleRows(h);
    if (index < l.top)
        l.top = index;
    else if (index >= l.top + rows)
        l.top = index - rows + 1;
    InvalidateRect(h, nullptr, TRUE);
    SendMessage(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), notify), reinterpret_cast<LPARAM>(h));
}

LRESULT EntryListProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    SEntryList* l = ListOf(hWnd);
    if (!l)
        return DefWindowProc(hWnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hWnd, &ps);
        RECT rc;
        GetClientRect(hWnd, &rc);
        FillRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOW));
        HGDIOBJ hOld = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(hdc, TRANSPARENT);
        const bool bFocus = GetFocus() == hWnd;
        for (int i = l->top; i < static_cast<int>(l->entries.size()); ++i) {
            const int y = 1 + (i - l->top) * kRowHeight;
            if (y >= rc.bottom)
                break;
            RECT row{1, y, rc.right - 1, y + kRowHeight};
            const bool bSel = i == l->sel;
            if (bSel)
                FillRect(hdc, &row, GetSysColorBrush(bFocus ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            SetTextColor(hdc, GetSysColor(bSel && bFocus ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            const SEntry& e = l->entries[static_cast<size_t>(i)];
            const std::string shown = e.bFolder ? e.name + "/" : e.name;
            const LONG dateLeft = row.right - kDateColumn, sizeRight = dateLeft - 8;
            RECT t{row.left + 3, row.top, sizeRight - kSizeColumn, row.bottom};
            DrawText(hdc, shown.c_str(), static_cast<int>(shown.size()), &t,
                     DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
            if (e.bStat) {
                if (!e.bFolder) {
                    const std::string size = SizeText(e.size);
                    RECT rs{sizeRight - kSizeColumn, row.top, sizeRight, row.bottom};
                    DrawText(hdc, size.c_str(), static_cast<int>(size.size()), &rs, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
                }
                const std::string date = DateText(e.changed);
                RECT rd{dateLeft, row.top, row.right, row.bottom};
                DrawText(hdc, date.c_str(), static_cast<int>(date.size()), &rd, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
            }
        }
        FrameRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
        SelectObject(hdc, hOld);
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(hWnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(hWnd);
        const int index = l->top + (GET_Y_LPARAM(lParam) - 1) / kRowHeight;
        if (index >= 0 && index < static_cast<int>(l->entries.size()))
            SelectEntry(hWnd, *l, index, msg == WM_LBUTTONDOWN ? kNotifySelChange : kNotifyDblClk);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        const int maxTop = std::max(0, static_cast<int>(l->entries.size()) - VisibleRows(hWnd));
        l->top = std::clamp(l->top - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3, 0, maxTop);
        InvalidateRect(hWnd, nullptr, TRUE);
        return 0;
    }
    case WM_KEYDOWN: {
        const int rows = VisibleRows(hWnd);
        const int last = static_cast<int>(l->entries.size()) - 1;
        int to = l->sel;
        switch (wParam) {
        case VK_UP: to = l->sel - 1; break;
        case VK_DOWN: to = l->sel + 1; break;
        case VK_PRIOR: to = l->sel - rows; break;
        case VK_NEXT: to = l->sel + rows; break;
        case VK_HOME: to = 0; break;
        case VK_END: to = last; break;
        default: return 0;
        }
        SelectEntry(hWnd, *l, std::max(0, to), kNotifySelChange);
        return 0;
    }
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

// ---- a grid of colour cells (the basic and custom colours; a 1 x 1 grid is the swatch) ----

struct SColourGrid {
    COLORREF* colours = nullptr;
    int columns = 1;
    int rows = 1;
    int sel = -1;
};

RECT CellRect(HWND h, const SColourGrid& g, int index)
{
    RECT rc;
    GetClientRect(h, &rc);
    const int cw = rc.right / g.columns, ch = rc.bottom / g.rows;
    const int x = (index % g.columns) * cw, y = (index / g.columns) * ch;
    return RECT{x, y, x + cw, y + ch};
}

LRESULT ColourGridProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* g = reinterpret_cast<SColourGrid*>(GetWindowLongPtr(hWnd, GWLP_USERDATA));
    if (!g || !g->colours)
        return DefWindowProc(hWnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hWnd, &ps);
        RECT rc;
        GetClientRect(hWnd, &rc);
        FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
        const bool bSwatch = g->columns * g->rows == 1;
        for (int i = 0; i < g->columns * g->rows; ++i) {
            RECT cell = CellRect(hWnd, *g, i);
            if (!bSwatch)
                cell = RECT{cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2};
            HBRUSH hbr = CreateSolidBrush(g->colours[i]);
            FillRect(hdc, &cell, hbr);
            DeleteObject(hbr);
            FrameRect(hdc, &cell, GetSysColorBrush(i == g->sel ? COLOR_HIGHLIGHT : COLOR_BTNSHADOW));
        }
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN: {
        RECT rc;
        GetClientRect(hWnd, &rc);
        const int col = GET_X_LPARAM(lParam) * g->columns / std::max(1, static_cast<int>(rc.right));
        const int row = GET_Y_LPARAM(lParam) * g->rows / std::max(1, static_cast<int>(rc.bottom));
        if (col < 0 || row < 0 || col >= g->columns || row >= g->rows)
            return 0;
        g->sel = row * g->columns + col;
        InvalidateRect(hWnd, nullptr, FALSE);
        // The cell's index as the notification code.
        SendMessage(GetParent(hWnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hWnd), g->sel), reinterpret_cast<LPARAM>(hWnd));
        return 0;
    }
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

SDialogControl Control(const char* cls, const std::string& text, int id, DWORD style, RECT rc)
{
    return SDialogControl{cls, text, id, static_cast<DWORD>(style | WS_CHILD | WS_VISIBLE), 0, rc};
}

HWND OwnerRoot(HWND hOwner) { return hOwner ? GetAncestor(hOwner, GA_ROOT) : GetActiveWindow(); }

// ---- the file and folder dialog ----

struct SFileState {
    const CommonDialogRecord* record = nullptr;
    std::vector<SFileFilter> filters;
    std::string folder;
    SEntryList list;
    std::string chosen;
    std::string typedPattern;   // "*.txt;*.md" typed in the name field, in place of the filter's
    // The layout as made, which a sizing border stretches.
    SIZE madeClient{0, 0}, madeWindow{0, 0};
    std::vector<std::pair<HWND, RECT>> madeRects;
};

// A typed name that is a pattern for the list rather than a file: wildcards and no folder part.
bool IsTypedPattern(const std::string& typed)
{
    return typed.find_first_of("*?") != std::string::npos && typed.find_first_of("/\\") == std::string::npos;
}

bool FolderMode(const SFileState& s) { return s.record->kind == ECommonDialog::Folder; }

bool PassesFilter(const SFileState& s, HWND hDlg, const std::string& name)
{
    if (!s.typedPattern.empty()) {
        for (size_t at = 0; at <= s.typedPattern.size();) {
            const size_t end = std::min(s.typedPattern.find(';', at), s.typedPattern.size());
            const std::string one = s.typedPattern.substr(at, end - at);
            if (!one.empty() && MatchFileNamePattern(one.c_str(), name.c_str()))
                return true;
            at = end + 1;
        }
        return false;
    }
    if (s.filters.empty())
        return true;
    const LRESULT sel = SendDlgItemMessage(hDlg, kTypeId, CB_GETCURSEL, 0, 0);
    const size_t index = sel >= 0 && static_cast<size_t>(sel) < s.filters.size() ? static_cast<size_t>(sel) : 0;
    for (const CString& pattern : s.filters[index].patterns)
        if (MatchFileNamePattern(pattern.GetString(), name.c_str()))
            return true;
    return false;
}

void FillEntries(HWND hDlg, SFileState& s)
{
    s.list = SEntryList{};
    std::vector<SEntry> folders, files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(ToNativePath(s.folder.c_str()), ec), end; !ec && it != end;
         it.increment(ec)) {
        // Names are listed, never opened or followed beyond the one stat a listing needs.
        const std::string name = FromNativePath(it->path().filename().string()).str();
        struct stat st {};
        const bool bStat = ::stat(it->path().c_str(), &st) == 0;
        SEntry e{name, bStat && S_ISDIR(st.st_mode), bStat, bStat ? static_cast<unsigned long long>(st.st_size) : 0,
                 bStat ? st.st_mtime : 0};
        if (e.bFolder)
            folders.push_back(e);
        else if (!FolderMode(s) && PassesFilter(s, hDlg, name))
            files.push_back(e);
    }
    auto byName = [](const SEntry& a, const SEntry& b) { return strcasecmp(a.name.c_str(), b.name.c_str()) < 0; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    if (ParentOf(s.folder) != s.folder)
        s.list.entries.push_back(SEntry{"..", true});
    s.list.entries.insert(s.list.entries.end(), folders.begin(), folders.end());
    s.list.entries.insert(s.list.entries.end(), files.begin(), files.end());
    SetDlgItemText(hDlg, kFolderId, s.folder.c_str());
    InvalidateRect(GetDlgItem(hDlg, kListId), nullptr, TRUE);
}

void EnterFolder(HWND hDlg, SFileState& s, const std::string& folder)
{
    s.folder = folder;
    FillEntries(hDlg, s);
}

bool HasExtension(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}

// OK: the typed name taken as it stands (relative to the folder shown), a folder entered, the
// checks the flags ask for made through the sink; true when the dialog may end.
bool Accept(HWND hDlg, SFileState& s)
{
    const CommonDialogRecord& r = *s.record;
    char buf[MAX_PATH * 4];
    GetDlgItemText(hDlg, kNameId, buf, sizeof buf);
    const std::string typed = buf;
    if (!FolderMode(s) && IsTypedPattern(typed) && !IsFile(JoinPath(s.folder, typed))) {
        // The list shows what the pattern lets through; the dialog stays open.
        s.typedPattern = typed;
        FillEntries(hDlg, s);
        return false;
    }
    if (typed.empty()) {
        if (!FolderMode(s))
            return false;
        s.chosen = s.folder;
        return true;
    }
    std::string path = typed[0] == '/' ? typed : typed == ".." ? ParentOf(s.folder) : JoinPath(s.folder, typed);
    if (IsFolder(path)) {
        if (FolderMode(s)) {
            s.chosen = path;
            return true;
        }
        SetDlgItemText(hDlg, kNameId, "");
        EnterFolder(hDlg, s, path);
        return false;
    }
    const CString caption = r.title.IsEmpty() ? CString(FolderMode(s) ? "Browse For Folder" : "Open") : r.title;
    if (FolderMode(s)) {
        const std::string text = path + "\nThe folder does not exist.";
        MessageBox(hDlg, text.c_str(), caption.GetString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (r.kind == ECommonDialog::SaveFile && !r.defaultExt.IsEmpty() && !HasExtension(path))
        path += "." + r.defaultExt.str();
    if (r.kind == ECommonDialog::SaveFile && (r.flags & OFN_OVERWRITEPROMPT) && IsFile(path)) {
        const std::string text = path + " already exists.\nDo you want to replace it?";
        const CString saveCaption = r.title.IsEmpty() ? CString("Save As") : r.title;
        if (MessageBox(hDlg, text.c_str(), saveCaption.GetString(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return false;
    }
    if (r.kind == ECommonDialog::OpenFile && (r.flags & OFN_FILEMUSTEXIST) && !IsFile(path)) {
        const std::string text = path + "\nFile not found.\nCheck the file name and try again.";
        MessageBox(hDlg, text.c_str(), caption.GetString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if ((r.flags & OFN_PATHMUSTEXIST) && !IsFolder(ParentOf(path))) {
        const std::string text = path + "\nPath does not exist.\nCheck the path and try again.";
        MessageBox(hDlg, text.c_str(), caption.GetString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    s.chosen = path;
    return true;
}

// With a sizing border: the list takes what the dialog grows by, the fields under it widen and
// move down with it, the buttons keep to the right. Never smaller than as made.
void LayOut(HWND hDlg, const SFileState& s, int cx, int cy)
{
    const int dx = std::max(0, cx - static_cast<int>(s.madeClient.cx));
    const int dy = std::max(0, cy - static_cast<int>(s.madeClient.cy));
    RECT list{};
    for (const auto& [h, r] : s.madeRects)
        if (GetDlgCtrlID(h) == kListId)
            list = r;
    for (const auto& [h, r] : s.madeRects) {
        const int id = GetDlgCtrlID(h);
        const bool bButton = id == IDOK || id == IDCANCEL;
        const bool bWide = id == kListId || id == kFolderId || id == kNameId || id == kTypeId;
        const int x = r.left + (bButton ? dx : 0), y = r.top + (r.top >= list.bottom ? dy : 0);
        const int w = r.right - r.left + (bWide ? dx : 0), h2 = r.bottom - r.top + (id == kListId ? dy : 0);
        SetWindowPos(h, nullptr, x, y, w, h2, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(hDlg, nullptr, TRUE);
}

INT_PTR FileDialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* s = reinterpret_cast<SFileState*>(GetWindowLongPtr(hDlg, DWLP_USER));
    if (msg == WM_INITDIALOG) {
        s = reinterpret_cast<SFileState*>(lParam);
        SetWindowLongPtr(hDlg, DWLP_USER, lParam);
        SetWindowLongPtr(GetDlgItem(hDlg, kListId), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s->list));
        for (const SFileFilter& f : s->filters)
            SendDlgItemMessage(hDlg, kTypeId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.GetString()));
        SendDlgItemMessage(hDlg, kTypeId, CB_SETCURSEL, 0, 0);
        const CommonDialogRecord& r = *s->record;
        std::string name = FolderMode(*s) ? std::string() : r.initialName.str();
        const size_t cut = name.find_last_of("/\\");
        if (cut != std::string::npos) {
            // A name with a folder in it opens that folder.
            if (r.initialFolder.IsEmpty() || name[0] == '/')
                s->folder = cut == 0 ? "/" : name.substr(0, cut);
            else
                s->folder = JoinPath(r.initialFolder.str(), name.substr(0, cut));
            name = name.substr(cut + 1);
        }
        if (!IsFolder(s->folder)) {
            char cwd[MAX_PATH * 4];
            s->folder = IsFolder(r.initialFolder.str()) ? r.initialFolder.str()
                        : GetCurrentDirectory(sizeof cwd, cwd) ? std::string(cwd) : std::string("/");
        }
        SetDlgItemText(hDlg, kNameId, name.c_str());
        FillEntries(hDlg, *s);
        SendMessage(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(hDlg, kNameId)), TRUE);
        RECT rc;
        GetClientRect(hDlg, &rc);
        s->madeClient = SIZE{rc.right, rc.bottom};
        RECT wr;
        GetWindowRect(hDlg, &wr);
        s->madeWindow = SIZE{wr.right - wr.left, wr.bottom - wr.top};
        for (HWND h = GetWindow(hDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
            RECT r;
            GetWindowRect(h, &r);
            POINT tl{r.left, r.top};
            ScreenToClient(hDlg, &tl);
            s->madeRects.emplace_back(h, RECT{tl.x, tl.y, tl.x + r.right - r.left, tl.y + r.bottom - r.top});
        }
        return FALSE;
    }
    if (s && msg == WM_GETMINMAXINFO && !s->madeRects.empty() && (s->record->flags & OFN_ENABLESIZING)) {
        auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
        mmi->ptMinTrackSize = POINT{s->madeWindow.cx, s->madeWindow.cy};
        return TRUE;
    }
    if (s && msg == WM_SIZE && !s->madeRects.empty()) {
        LayOut(hDlg, *s, LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    }
    if (!s || msg != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == kListId && s->list.sel >= 0) {
        const SEntry e = s->list.entries[static_cast<size_t>(s->list.sel)];
        if (code == kNotifySelChange && (!e.bFolder || FolderMode(*s)) && e.name != "..") {
            SetDlgItemText(hDlg, kNameId, e.name.c_str());
        } else if (code == kNotifyDblClk && e.bFolder) {
            SetDlgItemText(hDlg, kNameId, "");
            EnterFolder(hDlg, *s, e.name == ".." ? ParentOf(s->folder) : JoinPath(s->folder, e.name));
        } else if (code == kNotifyDblClk) {
            SetDlgItemText(hDlg, kNameId, e.name.c_str());
            if (Accept(hDlg, *s))
                EndDialog(hDlg, IDOK);
        }
        return TRUE;
    }
    if (id == kTypeId && code == CBN_SELCHANGE) {
        s->typedPattern.clear();   // the chosen type replaces a typed pattern
        FillEntries(hDlg, *s);
        return TRUE;
    }
    if (id == IDOK && code == BN_CLICKED) {
        if (Accept(hDlg, *s))
            EndDialog(hDlg, IDOK);
        return TRUE;
    }
    if (id == IDCANCEL && code == BN_CLICKED) {
        EndDialog(hDlg, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

CommonDialogAnswer RunFileDialog(const CommonDialogRecord& record)
{
    RegisterControlClasses();
    wl::RegisterControlClass(kEntryListClass, EntryListProc, CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW));
    SFileState s;
    s.record = &record;
    const bool bFolder = record.kind == ECommonDialog::Folder;
    if (!bFolder)
        s.filters = ParseFileFilter(record.filter);

    SDialogTemplate tpl;
    tpl.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | ((record.flags & OFN_ENABLESIZING) ? WS_THICKFRAME : DS_MODALFRAME);
    tpl.caption = !record.title.IsEmpty()                    ? record.title.str()
                  : bFolder                                  ? "Browse For Folder"
                  : record.kind == ECommonDialog::SaveFile ? "Save As"
                                                             : "Open";
    tpl.rc = RECT{0, 0, 280, bFolder ? 182 : 196};
    const DWORD plain = SS_LEFT | 0x80;   // labels and the folder are shown as plain text
    tpl.controls.push_back(Control("Static", "Look in:", -1, plain, RECT{7, 8, 50, 18}));
    tpl.controls.push_back(Control("Static", "", kFolderId, plain, RECT{52, 8, 273, 18}));
    tpl.controls.push_back(Control(kEntryListClass, "", kListId, WS_TABSTOP | WS_GROUP, RECT{7, 21, 273, 140}));
    tpl.controls.push_back(Control("Static", bFolder ? "&Folder:" : "File &name:", -1, SS_LEFT, RECT{7, 148, 55, 158}));
    tpl.controls.push_back(Control("Edit", "", kNameId, WS_TABSTOP | WS_GROUP | WS_BORDER | ES_AUTOHSCROLL,
                                   RECT{58, 146, 216, 158}));
    if (!bFolder) {
        tpl.controls.push_back(Control("Static", "Files of &type:", -1, SS_LEFT, RECT{7, 166, 55, 176}));
        tpl.controls.push_back(Control("ComboBox", "", kTypeId, WS_TABSTOP | WS_GROUP | CBS_DROPDOWNLIST,
                                       RECT{58, 164, 216, 260}));
    }
    const char* okText = bFolder ? "OK" : record.kind == ECommonDialog::SaveFile ? "&Save" : "&Open";
    tpl.controls.push_back(Control("Button", okText, IDOK, WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, RECT{223, 145, 273, 159}));
    tpl.controls.push_back(Control("Button", "Cancel", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, RECT{223, 163, 273, 177}));

    CommonDialogAnswer a;
    a.bOk = false;
    HWND hOwner = OwnerRoot(record.hWndOwner);
    HWND hDlg = CreateDialogFromTemplate(tpl, hOwner, FileDialogProc, reinterpret_cast<LPARAM>(&s));
    if (!hDlg)
        return a;
    if (RunModalDialogCentred(hDlg, hOwner) == IDOK && !s.chosen.empty()) {
        a.bOk = true;
        a.path = s.chosen;
    }
    return a;
}

// ---- the colour dialog ----

// Eight hues in five shades, then a row of greys.
std::vector<COLORREF> BasicColours()
{
    static const int hues[8][3] = {{255, 0, 0},   {255, 128, 0}, {255, 255, 0}, {0, 192, 0},
                                   {0, 192, 192}, {0, 0, 255},   {128, 0, 192}, {255, 0, 255}};
    static const int shade[5] = {50, 75, 100, 140, 180};   // percent: darker, then towards white
    std::vector<COLORREF> out;
    for (int row = 0; row < 5; ++row)
        for (const auto& h : hues) {
            int c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = shade[row] <= 100 ? h[k] * shade[row] / 100 : h[k] + (255 - h[k]) * (shade[row] - 100) / 100;
            out.push_back(RGB(c[0], c[1], c[2]));
        }
    for (int k = 0; k < 8; ++k) {
        const int v = k * 255 / 7;
        out.push_back(RGB(v, v, v));
    }
    return out;
}

struct SColourState {
    COLORREF colour = 0;
    std::vector<COLORREF> basic = BasicColours();
    COLORREF custom[16]{};
    COLORREF swatch[1]{};
    SColourGrid basicGrid, customGrid, swatchGrid;
    int nextCustom = 0;
    bool bSetting = false;
};

void ShowColour(HWND hDlg, SColourState& s, bool bFields)
{
    s.swatch[0] = s.colour;
    InvalidateRect(GetDlgItem(hDlg, kSwatchId), nullptr, FALSE);
    if (!bFields)
        return;
    s.bSetting = true;
    SetDlgItemInt(hDlg, kRedId, GetRValue(s.colour), FALSE);
    SetDlgItemInt(hDlg, kGreenId, GetGValue(s.colour), FALSE);
    SetDlgItemInt(hDlg, kBlueId, GetBValue(s.colour), FALSE);
    s.bSetting = false;
}

INT_PTR ColourDialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* s = reinterpret_cast<SColourState*>(GetWindowLongPtr(hDlg, DWLP_USER));
    if (msg == WM_INITDIALOG) {
        s = reinterpret_cast<SColourState*>(lParam);
        SetWindowLongPtr(hDlg, DWLP_USER, lParam);
        SetWindowLongPtr(GetDlgItem(hDlg, kBasicId), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s->basicGrid));
        SetWindowLongPtr(GetDlgItem(hDlg, kCustomId), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s->customGrid));
        SetWindowLongPtr(GetDlgItem(hDlg, kSwatchId), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s->swatchGrid));
        for (int id : {kRedId, kGreenId, kBlueId})
            SendDlgItemMessage(hDlg, id, EM_LIMITTEXT, 3, 0);
        ShowColour(hDlg, *s, true);
        return TRUE;
    }
    if (!s || msg != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == kBasicId || id == kCustomId) {
        const COLORREF* from = id == kBasicId ? s->basic.data() : s->custom;
        s->colour = from[code];
        ShowColour(hDlg, *s, true);
        return TRUE;
    }
    if ((id == kRedId || id == kGreenId || id == kBlueId) && code == EN_CHANGE && !s->bSetting) {
        auto field = [&](int fid) { return std::min<UINT>(255, GetDlgItemInt(hDlg, fid, nullptr, FALSE)); };
        s->colour = RGB(field(kRedId), field(kGreenId), field(kBlueId));
        ShowColour(hDlg, *s, false);
        return TRUE;
    }
    if (id == kAddId && code == BN_CLICKED) {
        const int slot = s->customGrid.sel >= 0 ? s->customGrid.sel : s->nextCustom;
        s->custom[slot] = s->colour;
        s->nextCustom = (slot + 1) % 16;
        s->customGrid.sel = -1;
        InvalidateRect(GetDlgItem(hDlg, kCustomId), nullptr, FALSE);
        return TRUE;
    }
    if ((id == IDOK || id == IDCANCEL) && code == BN_CLICKED) {
        EndDialog(hDlg, id);
        return TRUE;
    }
    return FALSE;
}

CommonDialogAnswer RunColourDialog(const CommonDialogRecord& record)
{
    RegisterControlClasses();
    wl::RegisterControlClass(kColourGridClass, ColourGridProc, 0, LoadCursor(nullptr, IDC_ARROW));
    SColourState s;
    s.colour = record.colour & 0xFFFFFF;
    for (int i = 0; i < 16; ++i)
        s.custom[i] = record.pCustomColours ? record.pCustomColours[i] & 0xFFFFFF : RGB(255, 255, 255);
    s.basicGrid = SColourGrid{s.basic.data(), 8, 6, -1};
    s.customGrid = SColourGrid{s.custom, 8, 2, -1};
    s.swatchGrid = SColourGrid{s.swatch, 1, 1, -1};

    SDialogTemplate tpl;
    tpl.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    tpl.caption = record.title.IsEmpty() ? "Color" : record.title.str();
    tpl.rc = RECT{0, 0, 228, 170};
    tpl.controls.push_back(Control("Static", "&Basic colors:", -1, SS_LEFT, RECT{7, 5, 140, 14}));
    tpl.controls.push_back(Control(kColourGridClass, "", kBasicId, WS_TABSTOP | WS_GROUP, RECT{7, 15, 140, 87}));
    tpl.controls.push_back(Control("Static", "&Custom colors:", -1, SS_LEFT, RECT{7, 92, 140, 101}));
    tpl.controls.push_back(Control(kColourGridClass, "", kCustomId, WS_TABSTOP | WS_GROUP, RECT{7, 102, 140, 126}));
    tpl.controls.push_back(Control("Button", "&Add to Custom Colors", kAddId, WS_TABSTOP | WS_GROUP, RECT{7, 131, 140, 145}));
    tpl.controls.push_back(Control(kColourGridClass, "", kSwatchId, 0, RECT{150, 15, 221, 60}));
    const char* labels[3] = {"&Red:", "&Green:", "Bl&ue:"};
    const int ids[3] = {kRedId, kGreenId, kBlueId};
    for (int k = 0; k < 3; ++k) {
        const int y = 68 + k * 17;
        tpl.controls.push_back(Control("Static", labels[k], -1, SS_LEFT, RECT{150, y + 2, 180, y + 12}));
        tpl.controls.push_back(Control("Edit", "", ids[k], WS_TABSTOP | WS_GROUP | WS_BORDER | ES_NUMBER, RECT{182, y, 221, y + 12}));
    }
    tpl.controls.push_back(Control("Button", "OK", IDOK, WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, RECT{111, 150, 161, 164}));
    tpl.controls.push_back(Control("Button", "Cancel", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, RECT{171, 150, 221, 164}));

    CommonDialogAnswer a;
    a.bOk = false;
    HWND hOwner = OwnerRoot(record.hWndOwner);
    HWND hDlg = CreateDialogFromTemplate(tpl, hOwner, ColourDialogProc, reinterpret_cast<LPARAM>(&s));
    if (!hDlg)
        return a;
    if (RunModalDialogCentred(hDlg, hOwner) == IDOK) {
        a.bOk = true;
        a.colour = s.colour;
    }
    // The custom colours are kept even when cancelled, as Win32's dialog keeps them.
    if (record.pCustomColours)
        std::copy(std::begin(s.custom), std::end(s.custom), record.pCustomColours);
    return a;
}

}  // namespace

std::vector<SFileFilter> ParseFileFilter(const CString& filter)
{
    std::vector<SFileFilter> out;
    const std::string& f = filter.str();
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < f.size()) {
        const size_t bar = f.find('|', start);
        parts.push_back(f.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() && parts[i + 1].empty())
            break;   // "||" ends the list
        SFileFilter entry;
        entry.description = parts[i];
        const std::string& pats = parts[i + 1];
        size_t p = 0;
        while (p <= pats.size()) {
            const size_t semi = pats.find(';', p);
            std::string one = pats.substr(p, semi == std::string::npos ? std::string::npos : semi - p);
            while (!one.empty() && one.front() == ' ')
                one.erase(one.begin());
            while (!one.empty() && one.back() == ' ')
                one.pop_back();
            if (!one.empty())
                entry.patterns.push_back(CString(one));
            if (semi == std::string::npos)
                break;
            p = semi + 1;
        }
        if (entry.patterns.empty())
            break;
        out.push_back(std::move(entry));
    }
    return out;
}

CommonDialogAnswer RunOwnCommonDialog(const CommonDialogRecord& record)
{
    if (!IsUserInterfaceThread()) {
        OutputDebugString("CommonDialog>on the user-interface thread\r\n");
        return CommonDialogAnswer{false, CString(), 0};
    }
    return record.kind == ECommonDialog::Colour ? RunColourDialog(record) : RunFileDialog(record);
}
