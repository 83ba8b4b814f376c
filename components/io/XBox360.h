#pragma once
// An XBox 360 pad in a schematic: polled every 10 ms on the user-interface thread while enabled,
// its 14 buttons firing on change, its sticks and triggers at every poll, its two motors driven
// from inputs.

#include "engine/TickerComponents.h"
#include "platform/xinput/XInput.h"

// The last state read from one user slot; no slot (-1) while closed.
class CXInputPad {
public:
    // The pad in that slot when it answers; otherwise no slot.
    bool Open(int userIndex);
    void Close() { m_userIndex = -1; }
    bool IsOpen() const { return m_userIndex >= 0; }
    int GetUserIndex() const { return m_userIndex; }
    // False when the pad no longer answers; the state keeps the last read.
    bool Poll();
    // Nothing without a slot.
    void SetVibration(WORD left, WORD right);
    const XINPUT_GAMEPAD& GetGamepad() const { return m_state.Gamepad; }

private:
    XINPUT_STATE m_state{};
    int m_userIndex = -1;
};

// Type id 1093. Inputs 0 Int (user index 0 to 3), 1 Boolean (enable), 2 and 3 Float (left and right
// motor, 0 to 1). Outputs 0 Boolean (connected), 1 to 14 Boolean (A, B, X, Y, pad up, down, left,
// right, left and right shoulder, start, back, left and right stick press), 15 to 20 Float (left
// stick X and Y, right stick X and Y, -1 to 1; left and right trigger, 0 to 1).
class CInstXBox360 : public CInstTicker10 {
public:
    CInstXBox360(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstXBox360() override;

    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    bool IsInputLinked(int index) override;
    int GetDeviceQuery() override;
    // User-interface thread.
    void OnTick() override;

    void Connect();
    void Disconnect();
    void UpdateButtons();
    void UpdateAnalog();
    bool IsConnected() const { return m_bConnected != 0; }

private:
    void Vibrate();

    CXInputPad m_pad;
    BYTE m_bConnected = 0;
    BYTE m_buttons[14] = {};
    float m_analog[6] = {};
};
