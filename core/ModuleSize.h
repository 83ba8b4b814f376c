#pragma once
// What the module's view toggles ask of the schematic window beyond the window seam: the size of the
// window's client area. The editor installs it; without it nothing counts as beyond the window edge.
// Main thread, at start-up or around a test.

class CInstCustom;

struct SModuleWindowAccess {
    // The client area of the window that shows pModule, in pixels; false when there is none.
    bool (*pfnGetClientSize)(CInstCustom* pModule, int& width, int& height) = nullptr;
};
SModuleWindowAccess& GetModuleWindowAccess();
