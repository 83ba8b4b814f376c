#pragma once
// The clipboard: one store of formats, opened by one window at a time. Text (CF_TEXT, Windows-1252
// bytes) and wide text (CF_UNICODETEXT) are each made from the other when asked; a bitmap
// (CF_BITMAP) is a bitmap handle the clipboard then owns. Headless the store is in-process.
// User-interface thread (a window opens it); the queries marked so may come from any thread.

#include <string>

#include "platform/win32/Types.h"

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_UNICODETEXT 13
#define CF_HDROP 15
#define CF_LOCALE 16
#define CF_DIBV5 17

BOOL OpenClipboard(HWND hWndNewOwner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// The clipboard takes the handle (global memory, or a bitmap for CF_BITMAP); null on failure.
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
// The clipboard's own handle (do not free it); null when the format is not there.
HANDLE GetClipboardData(UINT uFormat);
BOOL IsClipboardFormatAvailable(UINT format);   // any thread
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats();   // any thread
// The same name (case-insensitive) gives the same number, from 0xC000 on; 0 for an empty name.
UINT RegisterClipboardFormat(LPCSTR lpszFormat);   // any thread
int GetClipboardFormatName(UINT format, LPSTR lpszFormatName, int cchMaxCount);   // any thread
HWND GetClipboardOwner();   // any thread
HWND GetOpenClipboardWindow();   // any thread

// Text the clipboard holds, made from either text format (outside text is cut at 64 MiB).
bool GetClipboardTextAnsi(HWND hWnd, std::string& out);
bool SetClipboardTextAnsi(HWND hWnd, const std::string& text);
