#pragma once
// Game controllers in a schematic: the list of attached controllers, and one opened controller
// polled every 10 ms whose axes, hats and buttons fire only when they change. User-interface
// thread.

#include <vector>

#include "engine/TickerComponents.h"
#include "platform/dinput/DirectInputJoystick.h"

// Input 0 the instance GUID text (empty: the first controller), input 1 opens (true) or closes.
// Outputs: 0 open, 1 the 32 buttons (0 or 1), 2 to 4 the axes X, Y, Z, 5 to 7 the rotations,
// 8 and 9 the sliders (all -1 to 1), 10 to 13 the hats (degrees clockwise from north, -1 centred).
class CInstDirectInputJoystick : public CInstTicker10 {
public:
    CInstDirectInputJoystick(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstDirectInputJoystick() override;

    CString GetName() override;
    CString GetDescription() override;
    void Detach(CInst* pArg) override;
    void Init() override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    void OnTick() override;

private:
    void OpenOrClose();

    DIJOYSTATE m_state{};
    bool m_bOpen = false;
    std::vector<int> m_buttons;
    CDirectInputJoystick m_device;
};

// Input 0 refreshes; outputs 0 the product names, 1 the instance GUIDs, in the same order.
class CInstDirectInputJoystickList : public CInst {
public:
    CInstDirectInputJoystickList(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

private:
    std::vector<CString> m_names;
    std::vector<CString> m_guids;
};
