#pragma once
// CSynth, the engine of one loaded schematic: its counters, flags and pointers, its mutexes, the
// redraw queues, the listener registries, the scheduler it forwards to, and the services components
// ask of it. Components read and set the flags and counters directly.
//
// Threads: the main (user-interface) thread creates, loads, edits and destroys the engine; the audio
// thread renders blocks under the global engine mutex. Functions another thread may call say so.

#include <atomic>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/Listeners.h"
#include "engine/ModuleExportSettings.h"
#include "engine/RedrawQueue.h"
#include "engine/RetiredLoadReport.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CArchive;
class CInst;
class CInstCustom;
class CInstModuleGui;
class CInstWirelessOut;
class CInstFontEmbed;
class CInstPresetManager;
class CInstGoalProgress;
class CInstAllTeachingGoal;
class CInstVoicesToPoly;
class CSchematicWnd;
class CEventScheduler;
class CTimedEventBase;
class CSeqManager;
class CMonoSoundProcess;
class IAudioOutputProcessing;
class CMidiMessage;
struct SBlockIO;
class CPolyVoicePool;
class CLoadProgress;
class CActionManager;
class CFontStore;
class CBitmapStore;
class IVstPlugin;
class IStartupNotifier;
class CRuntimeFrame;
class CAppHost;

namespace Gdiplus {
class PrivateFontCollection;
}

// Process-wide: true while a host-automation, MIDI-device, host-preset or MIDI-controller value
// change travels through a schematic. Any thread.
extern BYTE ExternalChangeActive;
// 1 or 2 while a writer saves the root module (1: code components assemble for 32 bits); normally 2.
extern int ExportTarget;
// While set, InitComponents does nothing.
extern BYTE g_suppressInitComponents;
// True on a thread while it renders a block (CSynth::RenderBlock), or while a plug-in's process
// hands it the block's host MIDI: the audio thread, which must not wait for other threads. Any thread.
bool IsInBlockLoop();
// Marks the calling thread as in the block loop for the scope's life.
class CBlockLoopScope {
public:
    CBlockLoopScope();
    ~CBlockLoopScope();
    CBlockLoopScope(const CBlockLoopScope&) = delete;
    CBlockLoopScope& operator=(const CBlockLoopScope&) = delete;

private:
    bool m_bOuter;
};


// Where following a sync or wireless link has got to in the editor.
struct SFollowState {
    CInst* pSyncStart = nullptr;
    CInst* pSyncCurrent = nullptr;
    int nIndex = 0;
    int nCount = 0;
    BYTE bOutOfSync = 0;
    CInst* pWirelessStart = nullptr;
    CInst* pWirelessCurrent = nullptr;
};

// The compile passes carry a section index; code written in stages (1 to 3 per sample, 0 for init)
// maps with this: 0->0, 1->2, 2->1, 3->3.
constexpr int StageToSection(int stage) { return stage == 1 ? 2 : stage == 2 ? 1 : stage; }

// Device callbacks render in slices of at most this many frames, each a full block.
constexpr int kMaxBlockSlice = 8192;

// Component kinds that may exist once per engine.
constexpr WORD kUniqueAsioIn = 158;
constexpr WORD kUniqueAsioOut = 160;
constexpr WORD kUniqueDirectSoundOut = 169;
constexpr WORD kUniqueDirectSoundIn = 552;
constexpr WORD kUniqueGoalProgress = 1072;

class CSynth {
public:
    CSynth();
    ~CSynth();
    CSynth(const CSynth&) = delete;
    CSynth& operator=(const CSynth&) = delete;

    // ---- counters ---------------------------------------------------------------------------------
    DWORD m_triggerId = 0;
    int m_fanOut = 0;
    // Redraws are suspended while it is above 0.
    int m_bulkDepth = 0;
    // Preset components fire no value output while it is not 0.
    int m_quietCount = 0;
    DWORD m_hwIoCount = 0;
    DWORD m_comPortCount = 0;
    BYTE m_goalUpdatesSuspended = 0;

    // ---- flags ------------------------------------------------------------------------------------
    BYTE m_closing = 0;
    // A count, read as a flag: raised while the engine or a component is being deleted.
    int m_busy = 0;
    bool IsBusy() const { return m_busy > 0; }
    BYTE m_loading = 0;
    BYTE m_reading = 0;
    BYTE m_started = 0;
    BYTE m_creatingPropertyModules = 0;
    BYTE m_export = 0;
    BYTE m_compiledForm = 0;
    BYTE m_codeRewritten = 0;
    BYTE m_viewNotice = 1;
    BYTE m_loopChanged = 0;
    BYTE m_polyLayout = 0;
    BYTE m_compiling = 0;
    BYTE m_bulkChangeActive = 0;
    BYTE m_programChangeActive = 0;
    BYTE m_editorShown = 0;
    BYTE m_silenced = 0;
    // Set by the plug-in when the host drives the blocks: components cannot change the rate then.
    BYTE m_hostDriven = 0;

    // ---- pointers and plain fields ----------------------------------------------------------------
    CInstCustom* m_pTopModule = nullptr;
    CInstCustom* m_pRootModule = nullptr;
    CInstCustom* m_pShownModule = nullptr;
    CSchematicWnd* m_pWnd = nullptr;
    // The shown module's pixels per grid unit and scroll position (pixels), for RedrawItem.
    float m_viewZoom = 1.0f;
    float m_viewScrollX = 0.0f;
    float m_viewScrollY = 0.0f;
    CInst* m_pMouseSource = nullptr;
    CInst* m_pCaptureHolder = nullptr;
    std::vector<CInst*> m_captureList;
    CLoadProgress* m_pLoadProgress = nullptr;
    IStartupNotifier* m_pStartupNotifier = nullptr;
    CActionManager* m_pActionManager = nullptr;
    SFollowState m_follow;
    CInst* m_pVstMidiInput = nullptr;
    // The component of PC-keyboard MIDI; set by the editor.
    CInst* m_pPcKeyboardMidiInput = nullptr;
    CString m_errorText;
    DWORD m_backgroundColour = 0xFFFFFFFF;
    std::time_t m_creationTime = 0;
    CRuntimeFrame* m_pRuntimeFrame = nullptr;
    CAppHost* m_pAppHost = nullptr;
    IVstPlugin* m_pVstPlugin = nullptr;
    CFontStore* m_pFontStore = nullptr;
    CBitmapStore* m_pBitmapStore = nullptr;
    Gdiplus::PrivateFontCollection* m_pPrivateFonts = nullptr;
    CMonoSoundProcess* m_pMainSoundProcess = nullptr;
    CString m_schematicPath;

    // ---- locks ------------------------------------------------------------------------------------
    // Second mutex: only the float-array and point-array merges at inputs. Any thread.
    void LockEngine() { m_engineMutex.lock(); }
    void UnlockEngine() { m_engineMutex.unlock(); }
    std::recursive_mutex m_engineMutex;
    // Around every drawing, mouse delivery and engine call into the window; user-interface thread
    // only, after the global engine mutex.
    std::recursive_mutex m_viewMutex;

    // The thread that may paint; the one that made the engine unless the window says otherwise.
    void SetUiThread(DWORD threadId) { m_uiThreadId = threadId; }
    bool IsUiThread() const;

    // ---- unique component slots -------------------------------------------------------------------
    CInst* GetUniqueSlot(WORD kind) const;
    void SetUniqueSlot(WORD kind, CInst* pInst);
    // Clears the slot only when pInst holds it.
    void ClearUniqueSlot(WORD kind, CInst* pInst);
    bool HasVstMidiInput() const { return m_pVstMidiInput != nullptr; }

    // ---- redraw -----------------------------------------------------------------------------------
    // Area in grid units relative to the item; pItem null means the whole view. Nothing without a
    // visible window, while loading, for a removed item or while BulkDepth > 0. Any thread.
    void QueueRedraw(CInst* pItem, const Gdiplus::RectF& area, bool bMerge);
    // Drops the items from both queues. Any thread.
    void RemoveRedrawItems(const std::vector<CInst*>& items);
    // Paints at once on the user-interface thread; from any other thread it queues instead.
    void RedrawItem(CInst* pItem, const Gdiplus::RectF* pArea, UINT nFlags);
    void RedrawConnectorStrips(CInst* pInst, bool bWide);
    void RedrawConnectorSides(CInst* pInst, bool bWide) { RedrawConnectorStrips(pInst, bWide); }
    // The post-pass of the main-thread pump: repaints what was queued. User-interface thread.
    void DrainRedraws();
    void ShowModule(CInstCustom* pModule);

    // ---- scheduler --------------------------------------------------------------------------------
    CEventScheduler* GetScheduler() const { return m_pScheduler.get(); }
    // The engine takes the event. Any thread.
    void PostEvent(CTimedEventBase* pEvent);
    void ScheduleEvent(CTimedEventBase* pEvent);
    // Deletes the owner's queued events in both heaps unless their kind is kept. Any thread.
    void CancelEvents(CInst* pOwner, bool bDispose, const std::vector<int>& keepKinds);
    // The scheduler's clock in seconds. Any thread.
    double GetEventTime() const;
    // Device MIDI for pInst, from a reader thread: queued as a timed MIDI event for the next
    // sample, with ExternalChangeActive set while it travels.
    void OnMidiIn(CInst* pInst, const CMidiMessage& message);
    // The host's MIDI for the host MIDI input (component 6), on the audio thread: delivered at
    // once under the global engine mutex, ExternalChangeActive set around it. Nothing without such
    // an input.
    void ReceiveHostMidi(const CMidiMessage& message);

    // ---- listener registries (add once, remove the first entry, notices in order) -----------------
    void AddSampleRateListener(ISampleRateListener* p);
    void RemoveSampleRateListener(ISampleRateListener* p);
    void AddAudioDeviceListener(IAudioDeviceListener* p);
    void RemoveAudioDeviceListener(IAudioDeviceListener* p);
    void NotifyAudioStreamsChanged();
    void NotifyAudioDeviceChanged();

    void AddMidiOutputListener(IMidiOutputListener* p);
    void RemoveMidiOutputListener(IMidiOutputListener* p);
    // One claimant per device; each change tells every MIDI-output listener.
    void ClaimMidiOutput(int nDevice, IMidiOutputListener* p);
    // Nothing unless p holds the device.
    void ReleaseMidiOutput(int nDevice, IMidiOutputListener* p);
    void ReleaseMidiOutputs(IMidiOutputListener* p);
    IMidiOutputListener* GetMidiOutputClaimant(int nDevice) const;

    void AddPreCompileListener(IPreCompileListener* p);
    void RemovePreCompileListener(IPreCompileListener* p);

    // Kinds 0 to 3.
    void AddSynthListener(ISynthListener* p, int nKind);
    void RemoveSynthListener(ISynthListener* p, int nKind);
    void SignalSynthEvent(int nKind);

    void AddFontEmbed(CInstFontEmbed* p);
    void RemoveFontEmbed(CInstFontEmbed* p);

    void AddAboutToCloseListener(IAboutToCloseListener* p);
    void RemoveAboutToCloseListener(IAboutToCloseListener* p);

    // While loading, appends without looking.
    void AddAfterLoadListener(IAfterLoadListener* p);
    void RemoveAfterLoadListener(IAfterLoadListener* p);
    void NotifyAfterLoad();

    void AddKeyboardListener(IKeyboardListener* p);
    void RemoveKeyboardListener(IKeyboardListener* p);

    void AddZoomListener(IZoomListener* p);
    void RemoveZoomListener(IZoomListener* p);
    void AddFullScreen(IFullScreenListener* p);
    void RemoveFullScreen(IFullScreenListener* p);
    void NotifyFullScreenChanged();

    // Appends without a duplicate test.
    void AddPresetManager(CInstPresetManager* p);
    void RemovePresetManager(CInstPresetManager* p);
    void NotifyPresetManagers();

    // Both take the global engine mutex. Any thread.
    void AddBufferedInput(IBufferedInput* p);
    void RemoveBufferedInput(IBufferedInput* p);
    // Audio thread, before each block.
    void TickBlockListeners(int nFrames);

    void AddMainSoundProcessListener(IMainSoundProcessListener* p);
    void RemoveMainSoundProcessListener(IMainSoundProcessListener* p);
    void NotifyMainSoundProcessListeners();

    // Both take the global engine mutex. Any thread.
    void AddStreamEndPoint(IStreamEndPoint* p);
    void RemoveStreamEndPoint(IStreamEndPoint* p);
    // Audio thread, after each block, under the global engine mutex: no end point waits there for
    // another thread.
    void NotifyEndPoints(int nFrames);

    void AddVoicePool(CPolyVoicePool* p);
    void RemoveVoicePool(CPolyVoicePool* p);
    bool IsLiveVoicePool(const CPolyVoicePool* p) const;

    void AddVoicesComponent(CInstVoicesToPoly* p);
    void RemoveVoicesComponent(CInstVoicesToPoly* p);
    void ReLinkAllVoices(DWORD passId);

    void AddTeachingGoal(CInstAllTeachingGoal* p);
    void RemoveTeachingGoal(CInstAllTeachingGoal* p);

    // While reading, appends without looking; otherwise adds once.
    void AddWirelessOut(CInstWirelessOut* p);
    // Removes every entry of the sender.
    void RemoveWirelessOut(CInstWirelessOut* p);
    void UnlinkAllWireless();
    // Takes the global engine mutex.
    void ReLinkAllWireless();
    void ResolveAllWireless();

    // The lists, for the loops of other subsystems and for tests.
    const std::vector<ISampleRateListener*>& GetSampleRateListeners() const { return m_sampleRateListeners; }
    const std::vector<IAudioDeviceListener*>& GetAudioDeviceListeners() const { return m_audioDeviceListeners; }
    const std::vector<IMidiOutputListener*>& GetMidiOutputListeners() const { return m_midiOutputListeners; }
    const std::vector<IPreCompileListener*>& GetPreCompileListeners() const { return m_preCompileListeners; }
    const std::vector<ISynthListener*>& GetSynthListeners(int nKind) const;
    const std::vector<CInstFontEmbed*>& GetFontEmbeds() const { return m_fontEmbeds; }
    const std::vector<IAboutToCloseListener*>& GetAboutToCloseListeners() const { return m_closeListeners; }
    const std::vector<IAfterLoadListener*>& GetAfterLoadListeners() const { return m_afterLoadListeners; }
    const std::vector<IKeyboardListener*>& GetKeyboardListeners() const { return m_keyboardListeners; }
    const std::vector<IZoomListener*>& GetZoomListeners() const { return m_zoomListeners; }
    const std::vector<IFullScreenListener*>& GetFullScreenListeners() const { return m_fullScreenListeners; }
    const std::vector<CInstPresetManager*>& GetPresetManagers() const { return m_presetManagers; }
    const std::vector<IBufferedInput*>& GetBufferedInputs() const { return m_bufferedInputs; }
    const std::vector<IMainSoundProcessListener*>& GetMainSoundProcessListeners() const { return m_mainProcessListeners; }
    const std::vector<IStreamEndPoint*>& GetStreamEndPoints() const { return m_streamEndPoints; }
    const std::vector<CPolyVoicePool*>& GetVoicePools() const { return m_voicePools; }
    const std::vector<CInstVoicesToPoly*>& GetVoicesComponents() const { return m_voicesComponents; }
    const std::vector<CInstAllTeachingGoal*>& GetTeachingGoals() const { return m_teachingGoals; }
    const std::vector<CInstWirelessOut*>& GetWirelessOuts() const { return m_wirelessOuts; }

    // ---- sound list and load sequence -------------------------------------------------------------
    // Appends only while loading.
    void AddToSoundList(CInst* pInst);
    std::vector<CInst*>& GetSoundList() { return m_soundList; }
    // Init of every entry in order, entries appended meanwhile included.
    void InitComponents();
    void ClearSoundList() { m_soundList.clear(); }
    // The end of a plug-in load: init, empty the list, compile, after-load notices, loading cleared.
    void FinishLoad();
    // Tells the user once what the load met of retired component types (a message box in the
    // editor, the debugger output elsewhere) and forgets it.
    void ReportRetiredLoad();
    // Filled by the retired components while m_loading is set.
    CRetiredLoadReport m_retiredReport;

    // ---- compile and rebuild ----------------------------------------------------------------------
    // With the global engine mutex held: pre-compile notices, then CompileSound.
    void RecompileAll();
    void CompileSound();
    // What a recompile does when the code it would build is the code that runs: the pre-compile
    // notices, then the voices' and the main process's starting data and init code again, in the
    // order and with the values a recompile gives them, on the buffers and blocks in place.
    // Allocates nothing once the listener lists have settled. Takes the global engine mutex.
    void ReinitialiseSound();
    // Something the compile reads changed without a compile after it (a re-link, a rebuild held
    // back by a bulk change, another output): the next bulk change compiles in full. Any thread.
    void MarkSoundCodeStale() { m_soundCodeStale.store(true, std::memory_order_relaxed); }
    // Whether a compile has run and nothing it reads has changed since.
    bool IsSoundCodeCurrent() const { return m_compiledOnce && !m_soundCodeStale.load(std::memory_order_relaxed); }
    // Nothing while a bulk change runs but the mark that the code is stale. Takes the global
    // engine mutex.
    void RequestRebuild(bool bRecompile, bool bRelink, bool bReinitialise);
    DWORD NewPassId() { return ++m_triggerId; }
    // Once the engine has compiled: the active audio output rebuilds for the re-link wave.
    void ReLinkAudioOutput(DWORD passId);

    // ---- the block loop -----------------------------------------------------------------------------
    // The output whose main process and code run in RenderBlock; null for none. It leaves by
    // itself when destroyed. Main thread; takes the global engine mutex.
    void SetActiveAudioOutput(IAudioOutputProcessing* pOutput);
    IAudioOutputProcessing* GetActiveAudioOutput() const { return m_pActiveOutput; }
    // Audio thread (host or device callback). Under the global engine mutex: block listeners, the
    // sequencer plan (device path), every frame with its due timed events and one call of the
    // per-sample code, the play position; then, outside it, the end points and the sequencer's
    // finish. Device blocks go in slices of at most kMaxBlockSlice frames. While silenced the
    // outputs get zeros. Allocates nothing.
    void RenderBlock(int nFrames, const SBlockIO* pIO, bool bDevicePath);
    // Play position in samples and host song position in quarter notes; both move while playing.
    double GetPlayPosition() const { return m_playPosition; }
    void SetPlayPosition(double samples) { m_playPosition = samples; }
    double GetSongPosition() const { return m_songPosition; }
    void SetSongPosition(double quarters) { m_songPosition = quarters; }
    double GetTempo() const { return m_tempo; }
    void SetTempo(double bpm) { m_tempo = bpm > 0.0 ? bpm : m_tempo; }
    // Main thread: the timer that fires timed events while no audio block arrives.
    void StartFallbackTimer();
    void StopFallbackTimer();

    // Window timer 5 (editor): with a fault recorded and no error text yet, stops the audio, puts
    // the crash text with the code listing into the error text and has it shown.
    void ReportCodeCrash();
    void ReportCodeFault() { ReportCodeCrash(); }

    // ---- bulk changes -----------------------------------------------------------------------------
    void BeginBulkChange(bool bNotify, bool bSilenceAudio, bool bReleaseVoices);
    void EndBulkChange(bool bNotify, bool bSilenceAudio, bool bRedraw, bool bRecompile);
    // A bare hold on the bulk depth around changes that bracket themselves (a state read around its
    // program selection): the last release ends the change as the outermost EndBulkChange does.
    void RaiseBulkDepth();
    void LowerBulkDepth();

    // ---- sync references ----------------------------------------------------------------------------
    // The smallest id in 1..32766 without references, 0 when all are in use.
    short NewSyncId() const;
    void AddSyncRef(short id);
    // Nothing for an id without references.
    void ReleaseSyncRef(short id);
    DWORD GetSyncRefCount(short id) const;

    // ---- export settings (the module is not owned) --------------------------------------------------
    CModuleExportSettings* FindExeExportSettings(CInstCustom* pModule) const;
    CModuleExportSettings* FindVstExportSettings(CInstCustom* pModule) const;
    void StoreExeExportSettings(CInstCustom* pModule, std::unique_ptr<CModuleExportSettings> pSettings);
    void StoreVstExportSettings(CInstCustom* pModule, std::unique_ptr<CModuleExportSettings> pSettings);
    void RemoveExeExportSettings(CInstCustom* pModule);
    void RemoveVstExportSettings(CInstCustom* pModule);
    void ForgetModuleExportSettings(CInstCustom* pModule);

    // ---- goals --------------------------------------------------------------------------------------
    void SetGoalProgress(CInstGoalProgress* p);
    // Forgets it only when it is the held one.
    void ClearGoalProgress(CInstGoalProgress* p);
    CInstGoalProgress* GetGoalProgress() const { return m_pGoalProgress; }
    void UpdateGoalProgress();
    int CountGoals() const { return static_cast<int>(m_teachingGoals.size()); }
    int CountCompletedGoals() const;
    void ResetGoals();
    void GetGoalLines(std::vector<CString>& lines) const;

    // ---- fonts, panels, folders, keys, mouse, tasks ---------------------------------------------------
    void UpdateEmbeddedFonts();
    void OnModuleGuiAreaChanged(CInstModuleGui* pGui);
    CString GetDocumentFolder() const;
    CString GetSchematicPath() const { return m_schematicPath; }
    void SetSchematicPath(const CString& sPath) { m_schematicPath = sPath; }
    // The OR of the keyboard listeners' answers.
    bool OnKeyDown(int nVirtKey, int nRepeat, int nFlags);
    bool OnKeyUp(int nVirtKey, int nRepeat, int nFlags);
    void CaptureMouse();
    // Capture sets the holder and appends; release clears the holder and removes the first entry.
    void AddMouseCapture(CInst* pHolder);
    void RemoveMouseCapture(CInst* pHolder);
    void ReleaseMouseCaptures();
    // A task runs on each RunTasks until it answers true (done). Any thread may queue.
    void QueueTask(std::function<bool()> task);
    void RunTasks();
    bool IsPcKeyboardMidiOn() const;
    void SetPcKeyboardMidiOn(bool bOn) { m_pcKeyboardMidiOn = bOn; }
    // True when vk is a note key whose state changed.
    bool OnPcKeyboardMidi(UINT nVirtKey, bool bDown);

    // ---- play state and sound reset -------------------------------------------------------------------
    CPlayStateBroadcaster& GetPlayStateBroadcaster() { return *m_pBroadcaster; }
    // False while the last reset has not been re-armed.
    bool ResetSound();
    void RearmSoundReset();

    // ---- sample rate, host wiring -----------------------------------------------------------------------
    float GetSampleRate() const { return m_sampleRate; }
    // bHostSet marks a rate the host sets; a component cannot change a host-driven rate.
    bool SetSampleRate(float rate, bool bHostSet = false);
    CSeqManager* GetSeqManager() const { return m_pSeqManager; }
    // Creates the host-side MIDI in/out, audio in/out components in the top module and links them.
    void WireHostComponents();
    CMonoSoundProcess* GetMainSoundProcess() const { return m_pMainSoundProcess; }

private:
    DWORD m_uiThreadId = 0;
    CRedrawQueue m_redrawQueue;
    std::unique_ptr<CEventScheduler> m_pScheduler;
    std::unique_ptr<CPlayStateBroadcaster> m_pBroadcaster;
    CSeqManager* m_pSeqManager = nullptr;
    float m_sampleRate = 44100.0f;

    std::map<WORD, CInst*> m_uniqueSlots;
    std::vector<CInst*> m_soundList;

    std::vector<ISampleRateListener*> m_sampleRateListeners;
    std::vector<IAudioDeviceListener*> m_audioDeviceListeners;
    std::vector<IMidiOutputListener*> m_midiOutputListeners;
    std::map<int, IMidiOutputListener*> m_midiOutputClaims;
    std::vector<IPreCompileListener*> m_preCompileListeners;
    std::vector<ISynthListener*> m_synthListeners[4];
    std::vector<CInstFontEmbed*> m_fontEmbeds;
    std::vector<IAboutToCloseListener*> m_closeListeners;
    std::vector<IAfterLoadListener*> m_afterLoadListeners;
    std::vector<IKeyboardListener*> m_keyboardListeners;
    std::vector<IZoomListener*> m_zoomListeners;
    std::vector<IFullScreenListener*> m_fullScreenListeners;
    std::vector<CInstPresetManager*> m_presetManagers;
    std::vector<IBufferedInput*> m_bufferedInputs;
    std::vector<IMainSoundProcessListener*> m_mainProcessListeners;
    std::vector<IStreamEndPoint*> m_streamEndPoints;
    std::vector<CPolyVoicePool*> m_voicePools;
    std::vector<CInstVoicesToPoly*> m_voicesComponents;
    std::vector<CInstAllTeachingGoal*> m_teachingGoals;
    std::vector<CInstWirelessOut*> m_wirelessOuts;
    CInstGoalProgress* m_pGoalProgress = nullptr;

    std::map<short, DWORD> m_syncRefs;
    std::map<CInstCustom*, std::unique_ptr<CModuleExportSettings>> m_exeExportSettings;
    std::map<CInstCustom*, std::unique_ptr<CModuleExportSettings>> m_vstExportSettings;

    std::mutex m_taskLock;
    std::vector<std::shared_ptr<std::function<bool()>>> m_tasks;
    bool m_pcKeyboardMidiOn = false;
    std::vector<BYTE> m_pcKeysDown;
    // Silencing begins that stopped a running stream, to restart at depth 0.
    bool m_bulkStoppedAudio = false;
    void RestartBulkStoppedAudio();
    bool m_compiledOnce = false;
    std::atomic<bool> m_soundCodeStale{false};
    // The pre-compile listeners told, copied into room kept as the list grows.
    std::vector<IPreCompileListener*> m_preCompileSnapshot;
    bool m_bNotifyingPreCompile = false;
    void NotifyPreCompile();

    void RenderSlice(int nFirst, int nFrames, const SBlockIO* pIO, bool bDevicePath);
    IAudioOutputProcessing* m_pActiveOutput = nullptr;
    double m_playPosition = 0.0;
    double m_songPosition = 0.0;
    double m_tempo = 120.0;
    // The end points told after a block, copied under the mutex into room kept between blocks.
    std::vector<IStreamEndPoint*> m_endPointSnapshot;
    std::vector<IBufferedInput*> m_bufferedSnapshot;
};

// The goal list of a schematic file, "name,flag" or "name,flag,value" per goal; empty when the file
// is missing, unreadable or corrupt. Main thread.
std::vector<CString> ReadSchematicGoals(const CString& sPath);
// The opening of a schematic file: its version (5000 taken off a value above it) and, from 136, the
// goal lines as ReadSchematicGoals gives them. A damaged list raises CArchiveException.
std::vector<CString> ReadSchematicGoalList(CArchive& ar, WORD& version);
