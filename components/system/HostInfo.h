#pragma once
// Components that bring the host's and the engine's audio setting into the schematic: the sample
// rate and a request to change it, the host's tempo, time signature and offline flag, and the older
// selector of a few engine settings.

#include "core/Inst.h"
#include "core/Listeners.h"
#include "engine/TickerComponents.h"
#include "plugin/HostTimeInfo.h"

// Output 0: the engine's sample rate, fired when it changes.
class CInstSampleRate : public CInst, public ISampleRateListener {
public:
    CInstSampleRate(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstSampleRate() override;

    CString GetName() override;
    CString GetDescription() override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    // The thread that changed the rate.
    void OnSampleRateChanged() override;
    float R2L_GetFloat(DWORD id, int index) override;

    // Reads the engine's rate (44100 without one); stores it and fires output 0 when it changed.
    void Refresh();

private:
    float m_rate;
};

// A trigger at input 1 asks the engine for the rate at input 0, bounded to 1000 to 192000 Hz;
// output 0 fires when the rate could not be set exactly as asked. The triggering thread.
class CInstSetSampleRate : public CInst {
public:
    CInstSetSampleRate(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
};

// The base of the components that follow items of the host time-info store while attached.
class CInstHostInfoBase : public CInst, public IPlaybackInfoListener {
public:
    ~CInstHostInfoBase() override;

    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    // Audio thread.
    bool NewPlaybackTriggerId(UINT& triggerId) override;

protected:
    CInstHostInfoBase(WORD typeId, CInstCustom* pParent, const float* pPosition, std::vector<int> items);
    void FireOutput(int n, UINT triggerId);

private:
    std::vector<int> m_items;
};

// Output 0: the host's tempo in beats per minute.
class CInstTempo : public CInstHostInfoBase {
public:
    CInstTempo(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void OnPlaybackInfoChanged(int item, UINT triggerId) override;
    float R2L_GetFloat(DWORD id, int index) override;
};

// Outputs 0 and 1: the numerator and denominator of the host's time signature.
class CInstTimeSignature : public CInstHostInfoBase {
public:
    CInstTimeSignature(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void OnPlaybackInfoChanged(int item, UINT triggerId) override;
    float R2L_GetFloat(DWORD id, int index) override;
};

// Output 0: whether the host renders offline.
class CInstOfflineMode : public CInstHostInfoBase {
public:
    CInstOfflineMode(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void OnPlaybackInfoChanged(int item, UINT triggerId) override;
    bool R2L_GetBoolean(DWORD id, int index) override;
};

// The older selector of engine settings; output 0 gives the selected setting. Main thread.
class CInstXSettings : public CInstOptionSelector {
public:
    CInstXSettings(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void Select(int position, bool bNotify) override;
    int GetRowCount() override;
    float R2L_GetFloat(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;

    // The selected setting's value; 0 with none selected.
    double GetSettingValue();
};
