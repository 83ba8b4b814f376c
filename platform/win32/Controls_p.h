#pragma once
// What the control procedures share: the per-window state behind extra bytes, notifications to the
// parent, colours asked of the parent and the font.

#include "platform/win32/Controls.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Window.h"

namespace wl {

// The state object at extra offset 0 of a control window.
template <class T>
T* ControlState(HWND hWnd)
{
    return reinterpret_cast<T*>(GetWindowLongPtr(hWnd, 0));
}

// WM_COMMAND with the control's id and the code, to the parent.
void NotifyParent(HWND hWnd, UINT code);
// Asks the parent for the background brush (WM_CTLCOLOR...), the text colours set on hdc; the
// default brush when the parent gives none.
HBRUSH ParentColours(HWND hWnd, HDC hdc, UINT ctlColorMsg, int defaultBrushIndex);
// The font a control draws with (WM_SETFONT, else the GUI font).
HFONT ControlFont(HFONT hSet);
// Registers one control class with room for the state pointer.
void RegisterControlClass(const char* pszName, WNDPROC proc, UINT style, HCURSOR hCursor);
// The first control of the group holding hCtl: the nearest one at or before it with WS_GROUP.
HWND GroupStart(HWND hParent, HWND hCtl);
LRESULT EditProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ComboBoxProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ProgressProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT TabControlProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ScrollBarProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The messages every control answers alike: its state object made and freed, the font kept, a new
// text or enabling redrawn. True when handled, with the answer in result.
template <class T>
bool CommonControlMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    T* s = ControlState<T>(hWnd);
    result = 0;
    switch (msg) {
    case WM_NCCREATE:
        if (!s)
            SetWindowLongPtr(hWnd, 0, reinterpret_cast<LONG_PTR>(new T));
        result = TRUE;
        return true;
    case WM_NCDESTROY:
        delete s;
        SetWindowLongPtr(hWnd, 0, 0);
        return true;
    }
    if (!s) {
        result = DefWindowProc(hWnd, msg, wParam, lParam);
        return true;
    }
    switch (msg) {
    case WM_ENABLE:
        InvalidateRect(hWnd, nullptr, TRUE);
        return true;
    case WM_SETTEXT:
        result = DefWindowProc(hWnd, msg, wParam, lParam);
        InvalidateRect(hWnd, nullptr, TRUE);
        return true;
    case WM_SETFONT:
        s->hFont = reinterpret_cast<HFONT>(wParam);
        if (lParam)
            InvalidateRect(hWnd, nullptr, TRUE);
        return true;
    case WM_GETFONT:
        result = reinterpret_cast<LRESULT>(s->hFont);
        return true;
    }
    return false;
}

}  // namespace wl
