#pragma once
// The common dialogs (files, folders, colours) go through the message sink as boxes do: headless
// each one is recorded with its arguments and answered from a queue a test sets (by default it
// confirms its initial values); off the user-interface thread it answers at once as cancelled.
// User-interface thread, except where noted.

#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_EXPLORER 0x00080000
#define OFN_ENABLESIZING 0x00800000

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_ANYCOLOR 0x00000100

#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_EDITBOX 0x00000010
#define BIF_NEWDIALOGSTYLE 0x00000040
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)

enum class ECommonDialog { OpenFile, SaveFile, Folder, Colour };

struct CommonDialogRecord {
    ECommonDialog kind = ECommonDialog::OpenFile;
    HWND hWndOwner = nullptr;
    CString title;
    CString filter;        // as the caller gave it ("description|pattern|...|")
    CString defaultExt;
    CString initialFolder;
    CString initialName;
    DWORD flags = 0;
    COLORREF colour = 0;   // the initial colour
    COLORREF* pCustomColours = nullptr;   // colours: 16 kept by the caller, or none
};

struct CommonDialogAnswer {
    bool bOk = true;
    CString path;          // files and folders: exactly the path chosen
    COLORREF colour = 0;
};

// Headless answers, one per dialog in the order pushed (a save dialog whose overwrite question is
// answered No takes the next one, as the dialog stays open). Any thread may call.
void PushCommonDialogAnswer(CommonDialogAnswer answer);
void ClearCommonDialogAnswers();
std::vector<CommonDialogRecord> TakeCommonDialogs();

// Runs a dialog through the sink: the answer, or bOk false for a cancel.
CommonDialogAnswer RunCommonDialog(const CommonDialogRecord& record);

// The filter form split into its pairs; a description without patterns ends the list.
struct SFileFilter {
    CString description;
    std::vector<CString> patterns;   // "*.fsm" ...
};
std::vector<SFileFilter> ParseFileFilter(const CString& filter);

// The file, folder and colour dialogs drawn by the layer, where no desktop chooser answers. Modal on
// the user-interface thread (headless too, so tests drive them with dialog scripts).
CommonDialogAnswer RunOwnCommonDialog(const CommonDialogRecord& record);

// The desktop's file chooser through its portal on the session bus: false when there is no bus or
// no portal on it (our own dialog is shown then), else true with the answer (a cancel, or the
// local path the portal chose). User-interface thread.
bool TryPortalFileDialog(const CommonDialogRecord& record, CommonDialogAnswer& answer);

// ---- the shell's folder browser ----
struct BROWSEINFO {
    HWND hwndOwner;
    const void* pidlRoot;
    LPSTR pszDisplayName;   // at least MAX_PATH characters: the chosen folder's name
    LPCSTR lpszTitle;
    UINT ulFlags;
    void* lpfn;
    LPARAM lParam;
    int iImage;
};
using PIDLIST_ABSOLUTE = void*;
using LPITEMIDLIST = void*;
// Null when cancelled; free the answer with CoTaskMemFree.
PIDLIST_ABSOLUTE SHBrowseForFolder(BROWSEINFO* lpbi);
// FALSE when the path does not fit MAX_PATH characters (nothing is copied then).
BOOL SHGetPathFromIDList(const void* pidl, LPSTR pszPath);
void CoTaskMemFree(void* pv);
