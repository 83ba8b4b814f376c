#pragma once
// XInput 9.1.0 as the pad component calls it: four user slots of game controllers, their button
// word, triggers and sticks, and their two motors. Backed by SDL's game-controller layer (in the
// controllers' shared object; without it every slot is empty): an attached controller takes the lowest free slot and keeps it until it is unplugged. Any thread
// (the calls are serialised).

#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

#define XUSER_MAX_COUNT 4

#define XINPUT_GAMEPAD_DPAD_UP 0x0001
#define XINPUT_GAMEPAD_DPAD_DOWN 0x0002
#define XINPUT_GAMEPAD_DPAD_LEFT 0x0004
#define XINPUT_GAMEPAD_DPAD_RIGHT 0x0008
#define XINPUT_GAMEPAD_START 0x0010
#define XINPUT_GAMEPAD_BACK 0x0020
#define XINPUT_GAMEPAD_LEFT_THUMB 0x0040
#define XINPUT_GAMEPAD_RIGHT_THUMB 0x0080
#define XINPUT_GAMEPAD_LEFT_SHOULDER 0x0100
#define XINPUT_GAMEPAD_RIGHT_SHOULDER 0x0200
#define XINPUT_GAMEPAD_A 0x1000
#define XINPUT_GAMEPAD_B 0x2000
#define XINPUT_GAMEPAD_X 0x4000
#define XINPUT_GAMEPAD_Y 0x8000

// Triggers 0 to 255; sticks -32768 to 32767, positive to the right and up.
struct XINPUT_GAMEPAD {
    WORD wButtons;
    BYTE bLeftTrigger;
    BYTE bRightTrigger;
    SHORT sThumbLX;
    SHORT sThumbLY;
    SHORT sThumbRX;
    SHORT sThumbRY;
};
static_assert(sizeof(XINPUT_GAMEPAD) == 12);

// The packet number changes whenever the pad's state does.
struct XINPUT_STATE {
    DWORD dwPacketNumber;
    XINPUT_GAMEPAD Gamepad;
};
static_assert(sizeof(XINPUT_STATE) == 16);

// The left motor is the low-frequency one. A speed stays until it is set again.
struct XINPUT_VIBRATION {
    WORD wLeftMotorSpeed;
    WORD wRightMotorSpeed;
};

// ERROR_SUCCESS, ERROR_DEVICE_NOT_CONNECTED for an empty slot, ERROR_BAD_ARGUMENTS for an index
// past the last slot or a null pointer.
DWORD XInputGetState(DWORD dwUserIndex, XINPUT_STATE* pState);
// The same answers; a connected controller without motors answers ERROR_SUCCESS.
DWORD XInputSetState(DWORD dwUserIndex, XINPUT_VIBRATION* pVibration);
