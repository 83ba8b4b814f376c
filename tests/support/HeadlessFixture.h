#pragma once
// A fresh headless screen and fake clock around each case, and window classes registered once.

#include <gtest/gtest.h>

#include "platform/win32/DebugOutput.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Headless.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"

// Presses and releases a key, with a modifier key held around it, and lets the loop run.
inline void PressHeadlessKey(UINT vk, UINT modifier = 0)
{
    if (modifier)
        Headless::Key(modifier, true);
    Headless::Key(vk, true);
    Headless::Key(vk, false);
    if (modifier)
        Headless::Key(modifier, false);
    Headless::RunUntilIdle();
}

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Headless::Reset();
        ClearDebugOutput();
    }
    void TearDown() override
    {
        Headless::Reset();
        ClearFakeClock();
        TakeDebugOutput();
    }
    // Registers a class the first time its name is seen.
    static void RegisterTestClass(const char* pszName, UINT style, WNDPROC proc, HBRUSH hbrBackground = nullptr)
    {
        WNDCLASSEX wc{};
        if (GetClassInfoEx(nullptr, pszName, &wc))
            return;
        wc.cbSize = sizeof wc;
        wc.style = style;
        wc.lpfnWndProc = proc;
        wc.hbrBackground = hbrBackground;
        wc.lpszClassName = pszName;
        ASSERT_NE(RegisterClassEx(&wc), 0);
    }
};
