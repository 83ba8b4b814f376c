#pragma once
// LabJack U3 devices in a schematic. A line configuration text makes each line an analog input
// ("AI4", "AI4-SE", "AI5-7"), a digital input ("DI6") or a digital output ("DO5"); a timer text
// ("2,48/10,PWM8,32768,FIRMCOUNTER,5": timers, clock, then mode and value per timer) sets up the
// timers and counters on consecutive pins. The 10 ms tick reads the device in one batch and fires
// the line outputs whose values changed; the line connectors take the type of their line's role.
//
// Inputs 0 Trigger (connect), 1 String (address), 2 String (line text), 3 Trigger (apply lines),
// 4 Int (timer pin offset), 5 String (timer text), 6 Int (counters), 7 Trigger (apply timers),
// 8 Int (reset: 1 timer 0, 2 timer 1, 3 counter 0, 4 counter 1), 9 and 10 Float (analog outputs),
// 11 on Boolean (digital outputs of the flexible lines). Outputs 0 Boolean (connected), 1 Float
// (temperature, degrees Celsius), 2 to 21 lines 0 to 19.

#include "components/io/IOComponentBases.h"
#include "components/io/LabJackU3.h"
#include "core/InstSymbol.h"

class CInstLabJackBase : public CInstIOComponentTickerBase {
public:
    CInstLabJackBase(WORD typeId, CInstCustom* pParent, const float* pPosition, bool bHV);

    void Init() override;
    void Detach(CInst* pArg) override;
    bool IsInputLinked(int index) override;
    int GetDeviceQuery() override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    // Updates the face, then draws as every component does.
    void Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale, const Gdiplus::RectF* pClip,
              int flags) override;
    // The line numbers beside the line outputs.
    void DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                    const Gdiplus::RectF* pClip, int flags) override;
    // User-interface thread.
    void OnTick() override;

    void Connect();
    void ApplyLineConfig(const CString& text);
    void ApplyTimerConfig(const CString& text, int counters, int pinOffset);
    void Poll();
    // The labels follow the lines: an output line shows its input's label, any other line its output's,
    // and timer and counter pins read "TIM0" or "CTR1". Kept for this component alone.
    void UpdateFace();
    const CFaceEntryOverrides& GetFaceEntries() const { return m_face; }

    CLabJackU3& GetDevice() { return m_device; }
    bool IsConnected() const { return m_bConnected != 0; }

private:
    // The first line whose role the configuration may change (4 on the HV, 0 on the LV).
    int FirstFlexibleLine() const { return m_device.IsHV() ? 4 : 0; }
    int LastLineInput() const { return m_firstLineInput + CLabJackU3::kLines - 1 - FirstFlexibleLine(); }
    // Index into the device's timer and counter values of a timer or counter pin; -1 for other lines.
    int TimerCounterSlot(int line) const;
    void RetypeLine(int line);
    void Redraw();
    void Fire(int output, DWORD id);

    CLabJackU3 m_device;
    BYTE m_bConnected = 0;
    BYTE m_bLastOpen = 0;
    BYTE m_lastDigital[CLabJackU3::kLines] = {};
    float m_lastAnalog[CLabJackU3::kLines] = {};
    int m_lastTC[4] = {};
    float m_lastTemperature = 0;
    WORD m_firstLineOutput = 2;
    WORD m_firstLineInput = 11;
    CFaceEntryOverrides m_face;
};

// Type id 1013: the U3-HV, lines 0 to 3 analog only; inputs 11 to 26 drive lines 4 to 19.
class CInstLabJack : public CInstLabJackBase {
public:
    CInstLabJack(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
};

// Type id 1014: the U3-LV, all 20 lines flexible; inputs 11 to 30 drive lines 0 to 19.
class CInstLabJackLV : public CInstLabJackBase {
public:
    CInstLabJackLV(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
};
