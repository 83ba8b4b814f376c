#pragma once
// Components over the audio devices: the list of output devices, and the choice of the device the
// "DirectSound" output opens. Main thread.

#include <vector>

#include "core/Inst.h"
#include "core/Listeners.h"

// Outputs: 0 the device count, 1 the device names. Read again whenever the audio device changes.
class CInstAudioDevices : public CInst, public IAudioDeviceListener {
public:
    CInstAudioDevices(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstAudioDevices() override;

    void Init() override;
    int R2L_GetInt(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    void OnAudioDeviceChanged() override { Refresh(); }

    // Reads the list again and fires both outputs.
    void Refresh();

private:
    bool m_bLayerUp = false;
    std::vector<CString> m_names;
};

// Input 0 the position in the device list; output 0 the position in force, -1 for the default
// device. A running output reopens on the new device.
class CInstAudioSelect : public CInst {
public:
    CInstAudioSelect(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstAudioSelect() override;

    void Init() override;
    void L2R_TriggerId(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;

    void ApplyChoice();
    int GetChosen() const { return m_chosen; }

private:
    bool m_bLayerUp = false;
    int m_chosen = -1;
};
