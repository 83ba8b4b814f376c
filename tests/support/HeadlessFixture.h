#pragma once
// A fresh headless screen and fake clock around each case, and window classes registered once.

#include <gtest/gtest.h>

#include "platform/win32/DebugOutput.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Headless.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"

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
