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

// A component that hears the engine's audio device notices for as long as it lives.
class CInstAudioDeviceWatcher : public CInst, public IAudioDeviceListener {
public:
    CInstAudioDeviceWatcher(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstAudioDeviceWatcher() override;
};

// The ASIO driver's panel. There are no ASIO drivers on this system, so it has nothing to show.
class CInstASIOPanel : public CInstAudioDeviceWatcher {
public:
    using CInstAudioDeviceWatcher::CInstAudioDeviceWatcher;
};

// The channel counts the "DirectSound" output opens, read again whenever the streams or the
// device change: outputs 0 the inputs, 1 the outputs, both fired after each reading.
class CInstAudioInOuts : public CInstAudioDeviceWatcher {
public:
    using CInstAudioDeviceWatcher::CInstAudioDeviceWatcher;
    void Init() override;
    int R2L_GetInt(DWORD id, int index) override;
    void OnAudioStreamsChanged() override { Refresh(); }
    void OnAudioDeviceChanged() override { Refresh(); }
    void Refresh();
    int GetInputs() const { return m_nInputs; }
    int GetOutputs() const { return m_nOutputs; }

private:
    int m_nInputs = 0;
    int m_nOutputs = 0;
};

// The names of the input devices, read again whenever the audio device changes; as 545 answers,
// 0 the count and 1 the names, both fired after each reading.
class CInstDirectSoundInDevices : public CInstAudioDeviceWatcher {
public:
    using CInstAudioDeviceWatcher::CInstAudioDeviceWatcher;
    ~CInstDirectSoundInDevices() override;
    void Init() override;
    void OnAudioDeviceChanged() override { Refresh(); }
    int R2L_GetInt(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    void Refresh();
    const std::vector<CString>& GetNames() const { return m_names; }

private:
    bool m_bLayerUp = false;
    std::vector<CString> m_names;
};

// The choice of the input device the "DirectSound" output opens beside its output device: a
// trigger at input 0 chooses the position it gives; output 0 the position in force, -1 for none.
class CInstDirectSoundInSelect : public CInst {
public:
    CInstDirectSoundInSelect(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstDirectSoundInSelect() override;
    void L2R_TriggerId(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    // The position in the input device list; any other value opens no input. A running stream of
    // this engine reopens. Main thread.
    void Choose(int position);
    int GetChosen() const { return m_chosen; }

private:
    bool m_bLayerUp = false;
    int m_chosen = -1;
};

// A trigger at input 0 clears the engine's sound state: voices released, delay lines and buffers
// back to their initial data. Main thread.
class CInstClearAudio : public CInst {
public:
    CInstClearAudio(WORD typeId, CInstCustom* pParent, const float* pPosition);
    void L2R_TriggerId(DWORD id, int index) override;
};
