#pragma once
// The headless screen: a virtual screen with one monitor where each visible top-level window is an
// image. Tests send input at screen points (routed like real input: capture, hit test, focus,
// hooks), advance the fake clock, run the loop until idle, save windows as PNG and read the message
// log of a window. User-interface thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/Window.h"

namespace Gdiplus {
class Bitmap;
}

namespace Headless {

// Destroys every window and forgets timers, hooks, focus, capture, key states and logs; the screen
// gets the given size. The fake clock starts (at a non-zero time) so that tests control time.
void Reset(int cxScreen = 1920, int cyScreen = 1080);

enum EButton { Left = 0, Right = 1, Middle = 2 };
void MouseMove(int x, int y);
void MouseButton(EButton button, bool bDown, int x, int y);
void Click(EButton button, int x, int y);   // press and release
void Wheel(int notches, int x, int y);      // positive: away from the user
void Key(UINT vk, bool bDown);              // a key-down of a held key is an auto-repeat
void TypeText(const char* pszText);         // presses and releases the keys of each character

// Runs the loop until nothing is due (sent, posted, input, paint, timers).
void RunUntilIdle();
// Moves the fake clock on in steps of at most stepMs, running the loop after each step.
void Advance(ULONGLONG ms, ULONGLONG stepMs = 10);

// The image of a top-level window (the whole window, frame included); null for others.
Gdiplus::Bitmap* WindowImage(HWND hWnd);
// A copy of the screen: the visible top-level windows over a black desktop.
std::unique_ptr<Gdiplus::Bitmap> CaptureScreen();
// The colour at a client point of a window as 0x00RRGGBB, or 0xFFFFFFFF outside.
DWORD ClientPixel(HWND hWnd, int x, int y);
bool SaveWindowPng(HWND hWnd, const std::string& path);
bool SaveScreenPng(const std::string& path);

HCURSOR CurrentCursor();

struct SLogged {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Starts (or restarts) recording what reaches a window's procedure.
void StartLog(HWND hWnd);
std::vector<SLogged> TakeLog(HWND hWnd);

// A stand-in for a host program's window: a foreign window at a screen place; the id it gives
// may be handed to AttachForeignWindow (as an X window id would be).
unsigned long CreateHostWindow(int x, int y, int cx, int cy);

}  // namespace Headless
