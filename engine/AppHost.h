#pragma once
// The application host around an engine (CSynth::m_pAppHost): the shell's window that carries out
// requests a schematic makes of it. Set by the shell; user-interface thread.

#include "platform/win32/Types.h"

class CAppHost {
public:
    virtual ~CAppHost() = default;
    // A full-screen component was triggered (its trigger id and input).
    virtual void FullScreen(DWORD id, int index) { (void)id, (void)index; }
    // A quit component was triggered (its trigger id and input): the application is asked to end.
    virtual void Quit(DWORD id, int index) { (void)id, (void)index; }
};
