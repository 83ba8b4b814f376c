#pragma once
// Game controllers as DirectInput 8 hands them out: one opened controller polled for its joystick
// state, and the list of attached controllers with their instance GUIDs. Backed by SDL's joystick
// layer (only its joystick subsystem is started, so no display is needed), in its own shared
// object: without it there are no controllers. One owner, one thread:
// the caller's (the joystick component polls from the user-interface thread).

#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

// DirectInput's standard joystick record (80 bytes). Axes and sliders run from 0 to 65535, 32768
// at rest; a hat is its direction in hundredths of a degree clockwise from north, 0xFFFFFFFF when
// centred; a button is pressed when bit 7 of its byte is set. What a controller lacks reads 0
// (axes, buttons) or centred (hats).
struct DIJOYSTATE {
    LONG lX, lY, lZ;
    LONG lRx, lRy, lRz;
    LONG rglSlider[2];
    DWORD rgdwPOV[4];
    BYTE rgbButtons[32];
};
static_assert(sizeof(DIJOYSTATE) == 80);

class CDirectInputJoystick {
public:
    CDirectInputJoystick();
    ~CDirectInputJoystick();
    CDirectInputJoystick(const CDirectInputJoystick&) = delete;
    CDirectInputJoystick& operator=(const CDirectInputJoystick&) = delete;

    // The controller of that instance GUID, or the first attached one when pInstance is null;
    // what was open is closed first. False when there is none to open.
    bool Open(const GUID* pInstance);
    // Safe when nothing is open.
    void Close();
    bool IsOpen() const;
    // The state now, or null when nothing is open or the controller cannot be read. A controller
    // that was unplugged is looked for again, by its instance GUID, at every poll.
    const DIJOYSTATE* Poll();

private:
    // The controllers' object's joystick, holding a reference on SDL's joystick subsystem.
    void* m_pDevice = nullptr;
    DIJOYSTATE m_state{};
};

// Fills both lists in step, in enumeration order: the product names and the instance GUIDs as
// "{...}" texts. True when the enumeration ran (also with no controller attached).
bool EnumerateDirectInputJoysticks(std::vector<CString>& names, std::vector<CString>& guids);

struct SSdlLibTable;
// The controllers' object's table, or null when it is missing.
const SSdlLibTable* GetSdlLib();
