#pragma once
// Components that act on the windows around a schematic: the message box (18), the focus-mode close
// (1067) and the full-screen switch (485). They only pass requests on; the shell's windows carry
// them out. User-interface thread.

#include "core/Inst.h"
#include "core/Listeners.h"

// Shows a modal box on a trigger at input 0 and answers whether it closed with OK or Yes.
class CInstMsgBox : public CInst {
public:
    CInstMsgBox(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    // Linking an input must not show a box.
    bool IsInputLinked(int index) override;

private:
    int m_result = 1;
};

// Closes the application's main window while the application runs in focus mode.
class CInstFocusMode : public CInst {
public:
    CInstFocusMode(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
    bool IsInputLinked(int index) override;
};

// Asks for full screen to be switched; output 0 fires when the engine says it changed.
class CInstFullScreen : public CInst, public IFullScreenListener {
public:
    CInstFullScreen(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstFullScreen() override;
    CString GetName() override;
    CString GetDescription() override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    void L2R_TriggerId(DWORD id, int index) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    void OnFullScreenChanged() override;
};

// The notification code of a full-screen request to the main window (WM_NOTIFY's wParam).
constexpr WPARAM kFullScreenRequest = 99005;
