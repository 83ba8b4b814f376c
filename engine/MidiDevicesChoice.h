#pragma once
// The device a MIDI selector component has chosen, kept through the process-wide device table.
// A device that cannot be opened is caught here: the choice is then empty and shows
// "<no devices>", and no exception reaches the component. Main thread.

#include "core/Listeners.h"
#include "engine/MidiMessage.h"
#include "platform/mfc/CString.h"

class CInst;
class CSynth;

extern const char* const kNoMidiDevicesText;

// An input: the owner gets the device's messages as timed MIDI events (input kTimedMidiIndex).
class CMidiInputChoice {
public:
    CMidiInputChoice(CSynth* pSynth, CInst* pOwner) : m_pSynth(pSynth), m_pOwner(pOwner) {}
    ~CMidiInputChoice() { Close(); }
    CMidiInputChoice(const CMidiInputChoice&) = delete;
    CMidiInputChoice& operator=(const CMidiInputChoice&) = delete;

    // Leaves the previous device first. False (and no device) when nDevice cannot be opened.
    bool Choose(int nDevice);
    void Close();
    // -1 for none.
    int GetDevice() const { return m_nDevice; }
    // The device's name, or "<no devices>".
    CString GetDisplayName() const;
    // The text of the last failure, empty after a success.
    const CString& GetLastError() const { return m_lastError; }

private:
    CSynth* m_pSynth;
    CInst* m_pOwner;
    int m_nDevice = -1;
    CString m_lastError;
};

// An output: one claimant per device in an engine; a choice that loses its device to another
// claimant stops sending to it.
class CMidiOutputChoice : public IMidiOutputListener {
public:
    explicit CMidiOutputChoice(CSynth* pSynth);
    ~CMidiOutputChoice() override;
    CMidiOutputChoice(const CMidiOutputChoice&) = delete;
    CMidiOutputChoice& operator=(const CMidiOutputChoice&) = delete;

    // Opens and claims nDevice, giving up the previous one. False when it cannot be opened.
    bool Choose(int nDevice);
    // Gives up the device; nothing when this choice does not hold it.
    void Release();
    int GetDevice() const { return m_nDevice; }
    bool HoldsClaim() const;
    CString GetDisplayName() const;
    const CString& GetLastError() const { return m_lastError; }
    // False when nothing is held or the device refused the message.
    bool Send(const CMidiMessage& message);

    void OnMidiOutputsChanged() override;
    void TakeMidiOutput(int nDevice) override { Choose(nDevice); }
    void GiveUpMidiOutput(int nDevice) override;

protected:
    // After every change of claims in the engine, this choice's own state already updated.
    virtual void OnClaimsChanged() {}

private:
    void CloseDevice();

    int m_nDevice = -1;
    // The device-table output this choice keeps open, -1 for none.
    int m_nOpened = -1;
    CString m_lastError;
};
