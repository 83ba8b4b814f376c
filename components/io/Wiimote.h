#pragma once
// Wii remotes in a schematic: the remote component connects one and drives its LEDs and rumble,
// and offers the remote's number, by which the IR and nunchuk components read the same remote.

#include <vector>

#include "engine/TickerComponents.h"
#include "platform/wiimote/Wiimote.h"

// The remotes that components connected, in the order they connected; a component's remote number
// is its 1-based position here. User-interface thread only.
extern std::vector<wiimote*> ConnectedWiiRemotes;

// Type id 583. Inputs 0 Trigger (connect), 1 to 4 Boolean (LEDs 1 to 4), 5 Boolean (rumble).
// Outputs 0 Boolean (connected), 1 to 11 Boolean (A, B, up, down, left, right, minus, plus, home,
// one, two), 12 to 16 Float (pitch, roll in degrees, acceleration X, Y, Z in g), 17 Int (number).
class CInstWiimote : public CInstTicker10 {
public:
    CInstWiimote(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstWiimote() override;

    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    void Detach(CInst* pArg) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    // User-interface thread.
    void OnTick() override;

    void Connect();
    void UpdateButtons();
    void UpdateMotion();
    int GetRemoteNumber() const { return m_number; }
    wiimote& GetRemote() { return m_remote; }

    // The remote's reader thread: asks for the report mode that the attached extension needs.
    static void OnWiimoteChanged(wiimote& remote, DWORD changes, const wiimote_state& newState);

private:
    void SetLedsFromInputs(DWORD id);
    void Unlist();

    wiimote m_remote;
    int m_number = 0;
    BYTE m_bConnected = 0;
    BYTE m_buttons[11] = {};
    float m_motion[5] = {};
};

// The components that read the remote whose number input 0 gives: they look it up again on every
// trigger and when a link to the input is made or removed.
class CInstWiiRemoteReader : public CInst {
public:
    CInstWiiRemoteReader(WORD typeId, CInstCustom* pParent, const float* pPosition);

    void Init() override;
    void OnInputLinkChanged(int inputIndex) override;
    void L2R_TriggerId(DWORD id, int index) override;
    // Reads the remote and fires the outputs with id.
    virtual void Update(DWORD id) = 0;

protected:
    wiimote* LookUp(DWORD id);

    wiimote* m_pRemote = nullptr;   // not owned; never read outside a look-up's trigger
};

// Type id 584. Input 0 Int (remote number). Outputs 0 Boolean (remote found), then per dot i
// (0 to 3) 1+3i Boolean (visible), 2+3i Float (X), 3+3i Float (Y), 0 to 1 across the camera's view.
class CInstWiimoteIR : public CInstWiiRemoteReader {
public:
    CInstWiimoteIR(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    void Update(DWORD id) override;

private:
    BYTE m_visible[4] = {};
    BYTE m_previous[4] = {};
    float m_values[12] = {};   // X of dots 1-4, Y of dots 1-4, size of dots 1-4
};

// Type id 585. Input 0 Int (remote number). Outputs 0 Boolean (remote found), 1 C, 2 Z, 3 and 4
// Float (stick X, Y, -1 to 1), 5 and 6 (pitch, roll), 7 to 9 (acceleration X, Y, Z).
class CInstWiiNunchuck : public CInstWiiRemoteReader {
public:
    CInstWiiNunchuck(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    void Update(DWORD id) override;

private:
    BYTE m_buttons[2] = {};
    float m_values[7] = {};
};
