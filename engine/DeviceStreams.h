#pragma once
// The device stream components: the ASIO and "DirectSound" outputs, which are the engine's active
// audio output and feed the device buffers, and the matching inputs, whose streams carry the
// device's input samples. One of each kind per schematic: each takes its engine slot while it
// exists and the editor places no second one while the slot is held.
//
// Threads: construction, Init, Attach, Detach and the device start run on the main thread; the
// cells are moved on the audio thread under the global engine mutex.

#include "core/Inst.h"
#include "engine/AudioDevices.h"
#include "engine/AudioOutput.h"
#include "engine/StreamBase.h"

constexpr WORD kTypeIdStreamAsioIn = 158;
constexpr WORD kTypeIdStreamAsioOut = 160;
constexpr WORD kTypeIdStreamDirectSoundOut = 169;
constexpr WORD kTypeIdStreamDirectSoundIn = 552;

// The slot a device stream component holds, sending OnAudioStreamsChanged whenever it takes or
// leaves the schematic.
class CDeviceStreamSlot {
public:
    CDeviceStreamSlot(CInst* pOwner, WORD kind);
    ~CDeviceStreamSlot();
    CDeviceStreamSlot(const CDeviceStreamSlot&) = delete;
    CDeviceStreamSlot& operator=(const CDeviceStreamSlot&) = delete;

    void Attach();
    void Detach();

private:
    void Notify();
    CInst* m_pOwner;
    WORD m_kind;
};

// Stream inputs from a device. The active output writes the frame's device samples into every
// lane of one cell per device channel before each frame runs; the component's cached code copies
// cell n to output n. Without an assembler at hand the outputs themselves are the cells.
class CInstDeviceStreamIn : public CInstStreamBase {
public:
    CInstDeviceStreamIn(WORD typeId, WORD kind, CInstCustom* pParent, const float* pPosition);
    void Attach(CInst* pArg) override;
    void Detach(CInst* pArg) override;
    // Whether the build of passId placed the outputs.
    bool WasPlacedIn(DWORD passId) const { return m_lastAllocId == static_cast<int>(passId); }
    // The offset the device's channel goes to in the last build; -1 for none.
    int GetCellOffset(int channel) const;

private:
    CDeviceStreamSlot m_slot;
};

class CInstStreamAsioIn : public CInstDeviceStreamIn {
public:
    CInstStreamAsioIn(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// Built as 552 (500 is its old id).
class CInstStreamDirectSoundIn : public CInstDeviceStreamIn {
public:
    CInstStreamDirectSoundIn(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// A device output: its stream inputs go to the device channels in order; output 0 (String) shows
// the code listing, or the engine's error text after a crash in generated code.
class CInstDeviceStreamOut : public CInst, public IAudioOutputProcessing {
public:
    CInstDeviceStreamOut(WORD typeId, WORD kind, EAudioDriver driver, CInstCustom* pParent, const float* pPosition);
    ~CInstDeviceStreamOut() override;

    // Becomes the engine's active output and builds the sound; not in the plug-in run modes.
    void Init() override;
    void Attach(CInst* pArg) override;
    void Detach(CInst* pArg) override;
    CString R2L_GetString(DWORD id, int index) override;
    // The device consumes every stream that reaches it.
    bool L2R_StreamIsActive(DWORD id, int index) override { return (void)id, (void)index, true; }

    // Binds the engine to this output's device and starts it (run modes 0 and 1); an error goes
    // to pError when given, else it is shown. Main thread.
    bool StartDevice(CString* pError = nullptr);
    void StopDevice();
    CAudioDeviceOutput& GetDevice() const;
    // Fires output 0 so that its readers show the current text. Main thread.
    void ShowText();

protected:
    void PlaceFrameCells(DWORD passId, std::vector<SCellLink>& inputs, std::vector<SCellLink>& outputs) override;

private:
    static constexpr int kMaxCells = 2;
    const EAudioDriver m_driver;
    const WORD m_inputKind;
    CDeviceStreamSlot m_slot;
};

class CInstStreamAsioOut : public CInstDeviceStreamOut {
public:
    CInstStreamAsioOut(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// Built as 169 (487 is its old id).
class CInstStreamDirectSoundOut : public CInstDeviceStreamOut {
public:
    CInstStreamDirectSoundOut(WORD typeId, CInstCustom* pParent, const float* pPosition);
};

// Fires output 0 of the engine's device outputs (the error-text seam of the sound side).
void ShowDeviceStreamErrorText(CSynth* pSynth);
