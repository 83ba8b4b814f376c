#pragma once
// The interfaces through which components hear of engine-wide events, the shared sample-memory
// block, the note record of the MIDI-to-voices components and the engine's play-state broadcaster.
// A listener is bound to one engine (or none) when it is made; Register and Unregister do nothing
// without an engine. The destructors of the simple interfaces do not unregister: every component
// unregisters itself before it goes.

#include <list>
#include <vector>

#include "platform/win32/Types.h"

class CSynth;
class CInstIsPlayingBool;
class CMonoSoundProcess;
class CCodeSink;

// Main thread unless a notice says otherwise.
class ISampleRateListener {
public:
    explicit ISampleRateListener(CSynth* pSynth) : m_pSynth(pSynth) {}
    virtual ~ISampleRateListener() = default;
    // Called on the thread that changed the rate.
    virtual void OnSampleRateChanged() {}

    void Register();
    void Unregister();

    CSynth* m_pSynth;
};

class IAudioDeviceListener {
public:
    explicit IAudioDeviceListener(CSynth* pSynth) : m_pSynth(pSynth) {}
    virtual ~IAudioDeviceListener() = default;
    // An audio input or output stream component was created, attached or detached.
    virtual void OnAudioStreamsChanged() {}
    // The audio driver was opened or closed.
    virtual void OnAudioDeviceChanged() {}

    void Register();
    void Unregister();

    CSynth* m_pSynth;
};

class IMidiOutputListener {
public:
    explicit IMidiOutputListener(CSynth* pSynth) : m_pSynth(pSynth) {}
    virtual ~IMidiOutputListener() = default;
    // A component claimed or released a MIDI output device.
    virtual void OnMidiOutputsChanged() {}
    // Asked to take the device (claim it and select it).
    virtual void TakeMidiOutput(int nDevice) { (void)nDevice; }
    // Asked to give the device up (deselect it and release it).
    virtual void GiveUpMidiOutput(int nDevice) { (void)nDevice; }

    void Register();
    void Unregister();

    CSynth* m_pSynth;
};

class IPreCompileListener {
public:
    explicit IPreCompileListener(CSynth* pSynth) : m_pSynth(pSynth) {}
    virtual ~IPreCompileListener() = default;
    // Before every recompilation of the stream code.
    virtual void OnPreCompile() {}

    void Register();
    void Unregister();

    CSynth* m_pSynth;
};

// Numbered engine events 0 to 3. Registers once per kind on construction and leaves every kind's
// list when destroyed.
class ISynthListener {
public:
    // The kinds are taken over; the caller's vector is left empty.
    ISynthListener(CSynth* pSynth, std::vector<int>& kinds);
    virtual ~ISynthListener();
    ISynthListener(const ISynthListener&) = delete;
    ISynthListener& operator=(const ISynthListener&) = delete;

    virtual void OnSynthEvent(int nKind) = 0;

    CSynth* m_pSynth;
    std::vector<int> m_kinds;
};

// Told before the schematic closes (the engine keeps the list but sends nothing).
class IAboutToCloseListener {
public:
    explicit IAboutToCloseListener(CSynth* pSynth) : m_pSynth(pSynth) {}
    virtual ~IAboutToCloseListener() = default;
    virtual void OnAboutToClose() {}
    virtual BOOL GetCloseAnswer() { return FALSE; }

    // Adds once / removes the first entry.
    void Register();
    void Unregister();

    CSynth* m_pSynth;
};

class IAfterLoadListener {
public:
    explicit IAfterLoadListener(CSynth* pSynth) : m_pSynth(pSynth) {}
    virtual ~IAfterLoadListener() = default;
    virtual void OnAfterLoad() {}

    // While the engine loads, appends without looking; otherwise adds once.
    void Register();
    void Unregister();

    CSynth* m_pSynth;
};

class IKeyboardListener {
public:
    explicit IKeyboardListener(CSynth* pSynth) : m_pSynth(pSynth) {}
    virtual ~IKeyboardListener() = default;
    // Answer true when the key was used.
    virtual bool OnKeyDown(char ch, int nVirtKey, int nRepeat, int nFlags) { (void)ch, (void)nVirtKey, (void)nRepeat, (void)nFlags; return false; }
    virtual bool OnKeyUp(char ch, int nVirtKey, int nRepeat, int nFlags) { (void)ch, (void)nVirtKey, (void)nRepeat, (void)nFlags; return false; }

    void Register();
    void Unregister();

    CSynth* m_pSynth;
};

// Told when the front panel's zoom changed; the engine keeps the registrations.
class IZoomListener {
public:
    virtual ~IZoomListener() = default;
    virtual void OnZoomChanged() {}
};

class IFullScreenListener {
public:
    virtual ~IFullScreenListener() = default;
    virtual void OnFullScreenChanged() {}
};

// Told before each audio block; audio thread.
class IBufferedInput {
public:
    explicit IBufferedInput(CSynth* pSynth) : m_pSynth(pSynth) {}
    virtual ~IBufferedInput() = default;
    virtual void OnBlockStart(int nFrames) { (void)nFrames; }

    // Both take the global engine mutex.
    void Register();
    void Unregister();

    CSynth* m_pSynth;
};

class IMainSoundProcessListener {
public:
    explicit IMainSoundProcessListener(CSynth* pSynth) : m_pSynth(pSynth) {}
    virtual ~IMainSoundProcessListener() = default;
    // The active audio output made a new main sound process.
    virtual void OnMainSoundProcessCreated() {}

    void Register();
    void Unregister();

    CSynth* m_pSynth;
};

// A component whose code the engine compiles into the main per-sample code after what the audio
// outputs reach. The passes carry a section index, not a stage.
class IStreamEndPoint {
public:
    explicit IStreamEndPoint(CSynth* pSynth) : m_pSynth(pSynth) {}
    virtual ~IStreamEndPoint() = default;
    // Appends the end point's code of the section (bounded: see CCodeSink).
    virtual void Compile(DWORD id, int section, CCodeSink& sink) { (void)id, (void)section, (void)sink; }
    virtual void AllocateOffsets(DWORD id, int& offset) { (void)id, (void)offset; }
    virtual void InitData(DWORD id, CMonoSoundProcess* pProcess) { (void)id, (void)pProcess; }
    // Audio thread, after each block, under the global engine mutex; it must not wait for another thread.
    virtual void BlockDone(int nFrames) { (void)nFrames; }

    // Both take the global engine mutex; add once.
    void Register();
    void Unregister();

    CSynth* m_pSynth;
};

class CMemBlock;

// A component that reads a memory block it does not own.
class IMemDependent {
public:
    virtual ~IMemDependent() = default;
    virtual void OnMemBlockDeleted(CMemBlock* pBlock) = 0;
};

// Samples shared between components; the dependents hear when the block goes away. The owner of
// the samples frees them separately.
class CMemBlock {
public:
    CMemBlock(void* pData, UINT nSize, int nTag) : m_pData(pData), m_nSize(nSize), m_nTag(nTag) {}
    ~CMemBlock();
    CMemBlock(const CMemBlock&) = delete;
    CMemBlock& operator=(const CMemBlock&) = delete;

    // Appends, duplicates included; a component that must be told once checks for itself.
    void AddDependent(IMemDependent* pDependent);
    // Removes every entry of the dependent.
    void RemoveDependent(IMemDependent* pDependent);

    void* m_pData;
    UINT m_nSize;
    std::vector<IMemDependent*> m_dependents;
    int m_nTag;
};

// The note record of the MIDI-to-voices components.
struct CVoiceNote {
    CVoiceNote(int nVoiceId, int nNote, float fVelocity, float fSecond, int nExtra)
        : m_nVoiceId(nVoiceId), m_nNote(nNote), m_fVelocity(fVelocity), m_fSecond(fSecond), m_nExtra(nExtra) {}

    int m_nVoiceId;
    int m_nNote;
    float m_fVelocity;
    float m_fSecond;
    int m_nExtra;
    int m_nActive = 1;
};

// What the broadcaster tells an is-playing component; the component's class installs the calls.
struct SPlayStateNotices {
    // The play state changed; called in list order under the global engine mutex.
    void (*pfnStateChanged)(CInstIsPlayingBool* pComponent, bool bPlaying) = nullptr;
    // The engine resets its sound.
    void (*pfnSoundReset)(CInstIsPlayingBool* pComponent) = nullptr;
};
SPlayStateNotices& GetPlayStateNotices();

// The engine's list of is-playing components. Appending does not look for the component first;
// taking one out removes every entry of it.
class CPlayStateBroadcaster {
public:
    CPlayStateBroadcaster() = default;
    CPlayStateBroadcaster(const CPlayStateBroadcaster&) = delete;
    CPlayStateBroadcaster& operator=(const CPlayStateBroadcaster&) = delete;

    void Append(CInstIsPlayingBool* pComponent);
    void RemoveAll(CInstIsPlayingBool* pComponent);

    // Host audio thread; both take the global engine mutex.
    void SetPlaying(bool bPlaying);
    void NotifyReset();

    bool IsPlaying() const { return m_bPlaying != 0; }

    std::list<CInstIsPlayingBool*> m_components;
    BYTE m_bSoundResetDone = 0;
    BYTE m_bPlaying = 0;
};
