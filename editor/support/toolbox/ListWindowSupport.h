#pragma once
// What the toolbox's and the navigator's small windows share: the status-text notification to the
// main window, the mouse move that makes them compute their hover state anew, their window class
// and the immediate repaint. User-interface thread.

#include "platform/mfc/CString.h"
#include "platform/mfc/Wnd.h"

// wParam of the WM_NOTIFY that carries a CStatusTextRecord.
constexpr WPARAM kStatusTextNotifyId = 99002;

// The two texts of the status bar. A posted record was made with new and carries the delete flag; the
// receiver deletes it. A sent one lives on the sender's stack.
struct CStatusTextRecord {
    NMHDR hdr{};
    CString first;
    CString second;
    BYTE deleteFlag = 0;
};

// To the main window when there is one: sent at once with bSend, else posted on the heap.
void PostStatusText(const CWnd& source, const CString& first, const CString& second, bool bSend);

// A mouse move at the cursor's place in the window, with CTRL and SHIFT as they are held.
void ResendMouseMove(CWnd& wnd);

// A visible child window of the shared class.
bool CreateListChildWindow(CWnd& wnd, CWnd* pParent, UINT id, const CRect& rect);

// Invalidates, erases and paints the window, its frame and children at once.
void RepaintNow(CWnd& wnd);
