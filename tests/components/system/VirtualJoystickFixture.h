#pragma once
// SDL's joystick layer with virtual controllers that the test attaches and moves; a machine with a
// real controller attached skips, as it would take a place among them.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "tests/components/maths/AllMathsFixture.h"

// Subsystem: SDL_INIT_JOYSTICK or SDL_INIT_GAMECONTROLLER.
template <Uint32 Subsystem>
class TVirtualJoystickFixture : public AllMathsFixture {
protected:
    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ASSERT_EQ(SDL_InitSubSystem(Subsystem), 0) << SDL_GetError();
        if (SDL_NumJoysticks() != 0)
            GTEST_SKIP() << "a game controller is attached";
    }
    void TearDown() override
    {
        for (SDL_Joystick* p : m_handles)
            SDL_JoystickClose(p);
        m_handles.clear();
        while (SDL_NumJoysticks() > 0 && SDL_JoystickIsVirtual(0))
            SDL_JoystickDetachVirtual(0);
        SDL_QuitSubSystem(Subsystem);
        AllMathsFixture::TearDown();
    }
    // Attached and opened; the handle the test moves it with.
    SDL_Joystick* AttachVirtual(SDL_VirtualJoystickDesc desc)
    {
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* p = SDL_JoystickOpen(index);
        EXPECT_TRUE(p) << SDL_GetError();
        m_handles.push_back(p);
        return p;
    }
    // Closed and detached, as a controller pulled out.
    void Unplug(SDL_Joystick* p)
    {
        const SDL_JoystickID id = SDL_JoystickInstanceID(p);
        SDL_JoystickClose(p);
        std::erase(m_handles, p);
        for (int n = 0; n < SDL_NumJoysticks(); ++n) {
            if (SDL_JoystickGetDeviceInstanceID(n) == id) {
                ASSERT_EQ(SDL_JoystickDetachVirtual(n), 0);
            }
        }
    }

    std::vector<SDL_Joystick*> m_handles;
};
