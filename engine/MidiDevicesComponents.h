#pragma once
// Components over the MIDI devices: the lists of input and output devices (names and ids), and
// the input that passes one device's messages out of its MIDI output. Main thread, except where
// a function says otherwise.

#include <memory>
#include <vector>

#include "core/Inst.h"
#include "engine/MidiDevicesChoice.h"
#include "engine/TickerComponents.h"

// Outputs: 0 the device count, 1 the names, 2 the ids (the devices' indices); read at Init.
class CInstMidiDeviceList : public CInst {
public:
    CInstMidiDeviceList(WORD typeId, CInstCustom* pParent, const float* pPosition, bool bOutputs);

    int R2L_GetInt(DWORD id, int index) override;
    std::vector<CString>* R2L_GetStringArray(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    void Init() override;

    // Reads the device list again and fires the three outputs.
    void Refresh();

private:
    void ReadList();

    bool m_bOutputs;
    std::vector<CString> m_names;
    std::vector<int> m_ids;
};

class CInstMidiInDevices : public CInstMidiDeviceList {
public:
    CInstMidiInDevices(WORD typeId, CInstCustom* pParent, const float* pPosition)
        : CInstMidiDeviceList(typeId, pParent, pPosition, false)
    {
    }
};

class CInstMidiOutDevices : public CInstMidiDeviceList {
public:
    CInstMidiOutDevices(WORD typeId, CInstCustom* pParent, const float* pPosition)
        : CInstMidiDeviceList(typeId, pParent, pPosition, true)
    {
    }
};

// Input 0 the device index; outputs 0 the device's MIDI, 1 the open device (-1 for none),
// 2 a trigger after each change of device.
class CInstMidiInSelect : public CInst {
public:
    CInstMidiInSelect(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstMidiInSelect() override;

    void Init() override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    void L2R_TriggerId(DWORD id, int index) override;
    // Audio thread, from the timed queue: the device's messages leave by output 0.
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override;
    int R2L_GetInt(DWORD id, int index) override;

    // Opens the device input 0 names; a device that cannot be opened leaves none.
    void OpenChosenDevice();
    CString GetDisplayName() const;
    int GetOpenDevice() const { return m_pChoice ? m_pChoice->GetDevice() : -1; }

private:
    std::unique_ptr<CMidiInputChoice> m_pChoice;
};

// Inputs 0 MIDI to send and 1 the device index; outputs 0 the device held (-1 for none) and 1 a
// trigger after each change. One selector per device holds it in an engine; the last to choose
// a device takes it from the one before.
class CInstMidiOutSelect : public CInst {
public:
    CInstMidiOutSelect(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstMidiOutSelect() override;

    void Init() override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    void L2R_TriggerId(DWORD id, int index) override;
    // Any thread that carries MIDI: sends it to the device held.
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override;
    int R2L_GetInt(DWORD id, int index) override;

    // Claims the device input 1 names.
    void OpenChosenDevice();
    int GetHeldDevice() const;
    CString GetDisplayName() const;

private:
    class CChoice;
    void OnChoiceChanged();

    std::unique_ptr<CChoice> m_pChoice;
    int m_lastShown = -1;
};

// A list of the MIDI input devices; the selected one is opened and its messages leave by output 0.
// A device that cannot be opened empties the list, which then shows "<no devices>".
class CInstMidiInputSelector : public CInstOptionSelector {
public:
    CInstMidiInputSelector(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstMidiInputSelector() override;

    // Reads the device list and opens the selected device (after a load, the saved choice).
    void Init() override;
    void Detach(CInst* pArg) override;
    void Select(int position, bool bNotify) override;
    void Deselect() override;
    // Audio thread, from the timed queue.
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override;

    int GetOpenDevice() const { return m_pChoice ? m_pChoice->GetDevice() : -1; }

private:
    void OpenSelected();

    std::unique_ptr<CMidiInputChoice> m_pChoice;
};

// A list of the MIDI output devices; MIDI at input 0 goes to the selected one while this selector
// holds it. Another selector taking the device clears the selection here.
class CInstMidiOutputSelector : public CInstOptionSelector {
public:
    CInstMidiOutputSelector(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstMidiOutputSelector() override;

    void Init() override;
    void Detach(CInst* pArg) override;
    void Select(int position, bool bNotify) override;
    void Deselect() override;
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override;

    int GetHeldDevice() const;

private:
    class CChoice;
    void OpenSelected();
    void OnChoiceChanged();

    std::unique_ptr<CChoice> m_pChoice;
    // Set while this selector changes its own claim, whose notices say nothing new to it.
    bool m_bChoosing = false;
};
