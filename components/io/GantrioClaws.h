#pragma once
// The add-on modules of the Gantrio board (1075 to 1089 but 1085). Input 0 takes a claw address from
// the board; the module then sends its commands through the board and decodes what the board
// reports for that claw. Main thread.

#include "components/gui/MouseCursors.h"
#include "core/Inst.h"

class CInstGantrio;

class CInstGanBase : public CInst {
public:
    CInstGanBase(WORD typeId, CInstCustom* pParent, const float* pPosition);

    // The argument form stays reachable beside the private Attach() that joins the board.
    using CInst::Attach;
    void Init() override;
    bool HasError() override { return m_attachRefused != 0; }
    void OnInputLinkChanged(int inputIndex) override;
    bool IsInputLinked(int index) override;
    void DrawErrorOutline(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale) override;
    void OnMouseEvent(CGuiMouseEvent* pEvent) override;
    CMouseCursorInfo* HitTest(const Gdiplus::PointF& point) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    virtual int GetClawKind() { return 8; }
    virtual void OnClawData(DWORD id) { (void)id; }
    virtual void OnDetached();
    virtual void OnAttached();
    virtual void ResetValues() {}
    // pOldBoard is null when the old board is gone.
    virtual void OnReleased(CInstGantrio* pOldBoard, int oldClawIndex) { (void)pOldBoard, (void)oldClawIndex; }
    virtual void ShowAttachError();
    virtual bool CanAttach(CInstGantrio* pBoard, int claw) { (void)pBoard, (void)claw; return true; }

    // The board while it is still registered; a board that went away is never reached again.
    CInstGantrio* GetBoard() const;
    int GetClawIndex() const { return m_clawIndex; }
    bool IsAttachRefused() const { return m_attachRefused != 0; }

protected:
    // "#C" + claw + kind + payload; nothing while detached.
    void SendCommand(const CString& payload);
    // The board's data for the claw when it holds at least that many bytes, else empty.
    CString ClawData(int bytes) const;
    void Fire(int output, DWORD id);
    void FireAll(DWORD id);
    int InInt(int input, DWORD id);
    float InFloat(int input, DWORD id);
    bool InBool(int input, DWORD id);
    // Sets the value and fires the output when it changed.
    template <class T> void Update(T& field, T value, int output, DWORD id)
    {
        if (field == value)
            return;
        field = value;
        Fire(output, id);
    }

    // The message the error badge explains when clicked.
    UINT m_refusalText = 11237;

private:
    void Attach();
    int ReadAddress(DWORD id);
    void SendClawSetting();

    CMouseCursorInfo m_cursor;
    int m_clawSettingSent = 0;
    BYTE m_attachRefused = 0;
    CInstGantrio* m_pBoard = nullptr;
    int m_clawIndex = 0;
};

// Proximity, IR thermometer, CapSense, accelerometer and gyro: one of them per board side, but an
// accelerometer and a gyro may share one.
class CInstGanSideClaw : public CInstGanBase {
public:
    CInstGanSideClaw(WORD typeId, CInstCustom* pParent, const float* pPosition, bool mayShare);
    bool CanAttach(CInstGantrio* pBoard, int claw) override;

private:
    bool m_mayShare;
};

class CInstGan7SegLED : public CInstGanBase {
public:
    CInstGan7SegLED(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    int GetClawKind() override { return 0; }
    void L2R_TriggerId(DWORD id, int index) override;
};

class CInstGanBuzzer : public CInstGanBase {
public:
    CInstGanBuzzer(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    int GetClawKind() override { return 1; }
    void L2R_TriggerId(DWORD id, int index) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    void OnClawData(DWORD id) override;
    void OnAttached() override;
    void ResetValues() override { m_active = false; }
    void OnReleased(CInstGantrio* pOldBoard, int oldClawIndex) override;
    bool CanAttach(CInstGantrio* pBoard, int claw) override;

private:
    bool m_active = false;
};

class CInstGanCapSense : public CInstGanSideClaw {
public:
    CInstGanCapSense(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    int GetClawKind() override { return 2; }
    void OnClawData(DWORD id) override;
    void ResetValues() override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;

private:
    bool m_buttons[2] = {};
    int m_value = 0;
};

class CInstGan8x8LED : public CInstGanBase {
public:
    CInstGan8x8LED(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    int GetClawKind() override { return 3; }
    void L2R_TriggerId(DWORD id, int index) override;
    void OnAttached() override {}
};

class CInstGanProximity : public CInstGanSideClaw {
public:
    CInstGanProximity(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    int GetClawKind() override { return 4; }
    void OnClawData(DWORD id) override;
    void ResetValues() override { m_value = 0; }
    float R2L_GetFloat(DWORD id, int index) override;

private:
    int m_value = 0;
};

class CInstGanTempIR : public CInstGanSideClaw {
public:
    CInstGanTempIR(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    int GetClawKind() override { return 5; }
    void OnClawData(DWORD id) override;
    void ResetValues() override { m_object = m_ambient = 0.0f; }
    float R2L_GetFloat(DWORD id, int index) override;

private:
    float m_object = 0.0f;
    float m_ambient = 0.0f;
};

// The relays and the digital outputs: a bit of the mask for each boolean input, sent whole.
class CInstGanMaskClaw : public CInstGanBase {
public:
    using CInstGanBase::CInstGanBase;
    void L2R_TriggerId(DWORD id, int index) override;

private:
    int m_mask = 0;
};

class CInstGanRelay : public CInstGanMaskClaw {
public:
    CInstGanRelay(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    int GetClawKind() override { return 6; }
};

class CInstGanAccel : public CInstGanSideClaw {
public:
    CInstGanAccel(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    int GetClawKind() override { return 7; }
    void OnClawData(DWORD id) override;
    void ResetValues() override;
    float R2L_GetFloat(DWORD id, int index) override;

private:
    float m_axes[3] = {};
};

class CInstGanDigitalIO : public CInstGanMaskClaw {
public:
    CInstGanDigitalIO(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    int GetClawKind() override { return 8; }
    void OnClawData(DWORD id) override;
    void ResetValues() override;
    bool R2L_GetBoolean(DWORD id, int index) override;

private:
    bool m_inputs[3] = {};
};

class CInstGanSpeakup : public CInstGanBase {
public:
    CInstGanSpeakup(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    int GetClawKind() override { return 9; }
    void OnClawData(DWORD id) override;
    void ResetValues() override { m_value = -1; }
    int R2L_GetInt(DWORD id, int index) override;

private:
    int m_value = -1;
};

class CInstGanGyro : public CInstGanSideClaw {
public:
    CInstGanGyro(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    int GetClawKind() override { return 10; }
    void OnClawData(DWORD id) override;
    void ResetValues() override;
    int R2L_GetInt(DWORD id, int index) override;

private:
    int m_axes[3] = {};
};

class CInstGanRFID : public CInstGanBase {
public:
    CInstGanRFID(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    int GetClawKind() override { return 11; }
    void OnClawData(DWORD id) override;
    void ResetValues() override { m_tag.Empty(); }
    CString R2L_GetString(DWORD id, int index) override;

private:
    CString m_tag;
};

class CInstGanSegway : public CInstGanBase {
public:
    CInstGanSegway(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    int GetClawKind() override { return 12; }
    void L2R_TriggerId(DWORD id, int index) override;
    void OnClawData(DWORD id) override;
    void OnAttached() override;
    void ResetValues() override;
    float R2L_GetFloat(DWORD id, int index) override;

private:
    // Inputs 1 to 10; index 0 unused.
    float m_params[11] = {};
    float m_reading = 0.0f;
};

class CInstGanLEDStrip : public CInstGanBase {
public:
    CInstGanLEDStrip(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    int GetClawKind() override { return 13; }
    void L2R_TriggerId(DWORD id, int index) override;
    void OnAttached() override {}
};
