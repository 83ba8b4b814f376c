#pragma once
// The screen of the window tools: the X11 back-end on the display, or the headless screen, and a
// message pump that keeps the windows up for a while. User-interface thread.

#include <chrono>
#include <cstdio>
#include <thread>

#include <poll.h>
#include <unistd.h>

#include "platform/win32/Headless.h"
#include "platform/win32/Window.h"

// False, with the tool's name on stderr, when there is no X display.
inline bool StartToolScreen(bool bX11, const char* pszTool)
{
    if (!bX11) {
        Headless::Reset(1920, 1080);
        return true;
    }
    if (StartX11Backend(nullptr))
        return true;
    std::fprintf(stderr, "%s: no X display\n", pszTool);
    return false;
}

// True once standard input has reached its end (what it carries is read and ignored).
inline bool StdinClosed()
{
    pollfd in{STDIN_FILENO, POLLIN, 0};
    while (::poll(&in, 1, 0) > 0) {
        if (in.revents & (POLLERR | POLLNVAL))
            return true;
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            return true;
    }
    return false;
}

// Runs the loop at least once, and for holdMs milliseconds when that is more than 0. With
// untilStdinCloses the hold also ends when standard input closes, so a test driving the window
// can keep it up as long as it needs and no longer.
inline void PumpMessagesFor(int holdMs, bool untilStdinCloses = false)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(holdMs);
    do {
        PumpMessages();
        if (untilStdinCloses && StdinClosed())
            break;
        if (holdMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < until);
}
