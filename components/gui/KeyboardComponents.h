#pragma once
// Keyboard components: key down (210) and key up (211) fire for the keys of the running front
// panel that the engine hands its keyboard listeners; is-key-pressed (253) asks the keyboard state
// when pulled. User-interface thread.

#include <vector>

#include "core/Inst.h"
#include "core/Listeners.h"

// What the key-down and key-up components share: the inputs (enabled, key filter), the last key and
// the firing of outputs 0 to 3.
class CInstKeyBase : public CInst, public IKeyboardListener {
public:
    CInstKeyBase(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstKeyBase() override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    void Init() override;
    void OnInputLinkChanged(int inputIndex) override;
    void L2R_TriggerId(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;

protected:
    // False, firing nothing, while disabled or for a key outside a non-empty filter.
    bool HandleKey(char ch, int nVirtKey, int nRepeat, int nFlags);

private:
    void ReadInputs(DWORD id);

    BYTE m_bEnabled = 0;
    int m_virtKey = 0;
    int m_repeat = 0;
    int m_flags = 0;
    CString m_char;
    std::vector<int> m_filter;
};

class CInstKeyDown : public CInstKeyBase {
public:
    using CInstKeyBase::CInstKeyBase;
    CString GetName() override;
    CString GetDescription() override;
    bool OnKeyDown(char ch, int nVirtKey, int nRepeat, int nFlags) override;
};

class CInstKeyUp : public CInstKeyBase {
public:
    using CInstKeyBase::CInstKeyBase;
    CString GetName() override;
    CString GetDescription() override;
    bool OnKeyUp(char ch, int nVirtKey, int nRepeat, int nFlags) override;
};

class CInstIsKeyPressed : public CInst {
public:
    CInstIsKeyPressed(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
};

// The virtual-key code a key text names: a positive number as itself, names holding "CTRL" or
// "CONTROL", "SHIFT" or "ALT", else the key of the first character; 0 for none.
int KeyTextToVirtualKey(const CString& text);
