#pragma once
// CVst3Plugin, one plug-in instance: an engine over the schematic of the plug-in file, driven block
// by block by the host; and CVst3Editor, its editor view. The host creates and destroys instances
// on its main thread; process runs on its audio thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/vst3/Vst3Interfaces.h"
#include "platform/vst3/Vst3Ref.h"
#include "platform/win32/Types.h"
#include "plugin/PluginHeader.h"
#include "plugin/VstPlugin.h"

class CSynth;
class CInstCustom;
class CFontStore;
class CBitmapStore;
class CVst3Plugin;
class CInst;
class CInstVSTDelayCompensation;
class CInstPresetManager;
class CVst3HostOutput;
class CSchematicWnd;
class CVst3RunLoopLink;

// Host parameters: per MIDI channel 130 ids (controllers 0-127, channel pressure, pitch bend) from
// 0; the program change; the preset manager's flat indices from kPresetParamBase. Parameter
// indices follow the same order: the MIDI ones, the program change, then the presets.
constexpr int kMidiParamsPerChannel = 130;
constexpr int kMidiParamCount = 16 * kMidiParamsPerChannel;
constexpr qvst::ParamID kProgramChangeParamId = kMidiParamCount;
constexpr qvst::ParamID kPresetParamBase = 1048576;
constexpr int32_t kProgramListId = 1;
// The largest state frame setState reads.
constexpr uint32_t kMaxStateBytes = 64u << 20;

// The MIDI message of a MIDI parameter id at a normalised value; false for another id.
bool MakeMidiParamMessage(qvst::ParamID id, double value, BYTE (&bytes)[3], int& nBytes);

// The editor view of one plug-in: a fixed-size panel. Attached, it shows the plug-in's schematic
// window inside the host's X11 window; the host's keys, wheel and focus reach that window. Host main
// thread.
class CVst3Editor : public qvst::IPlugView, public qvst::IOffscreenView {
public:
    explicit CVst3Editor(CVst3Plugin* pPlugin);
    virtual ~CVst3Editor();
    CVst3Editor(const CVst3Editor&) = delete;
    CVst3Editor& operator=(const CVst3Editor&) = delete;

    qvst::tresult queryInterface(const qvst::TUID iid, void** obj) override;
    qvst::uint32 addRef() override { return ++m_refs; }
    qvst::uint32 release() override;

    // "X11EmbedWindowID" only.
    qvst::tresult isPlatformTypeSupported(qvst::FIDString type) override;
    // Sets the schematic window into the host's window at (0, 0) and shows it; the X connection
    // is opened when the id names no window known yet. False for another platform, a second
    // attach or an id that names no window.
    qvst::tresult attached(void* parent, qvst::FIDString type) override;
    // Hides the window and puts it back on the root window before the host's window goes; the run
    // loop the frame gave is let go.
    qvst::tresult removed() override;
    // A wheel message at the pointer; refused while not attached.
    qvst::tresult onWheel(float distance) override;
    // The host's keys reach the engine's keyboard listeners while the window takes no keys of its
    // own; kResultTrue only when a listener took the key.
    qvst::tresult onKeyDown(qvst::char16 key, qvst::int16 keyCode, qvst::int16 modifiers) override;
    qvst::tresult onKeyUp(qvst::char16 key, qvst::int16 keyCode, qvst::int16 modifiers) override;
    qvst::tresult onFocus(qvst::TBool state) override;
    // The root module's panel times the header's zoom, truncated.
    qvst::tresult getSize(qvst::ViewRect* size) override;
    // The host's rectangle is kept and the window moved and sized to it; the panel is not rescaled.
    qvst::tresult onSize(qvst::ViewRect* newSize) override;
    // Keeps the frame and the run loop it offers.
    qvst::tresult setFrame(qvst::IPlugFrame* frame) override;
    // A fixed panel: no resizing, and every rectangle is clamped to the panel's size.
    qvst::tresult canResize() override { return qvst::kResultFalse; }
    qvst::tresult checkSizeConstraint(qvst::ViewRect* rect) override;
    // What the schematic window paints, from its frame buffer after a paint.
    qvst::tresult renderOffscreen(qvst::uint32* pixels, qvst::int32 width, qvst::int32 height,
                                  qvst::int32 stride) override;

    const qvst::ViewRect& GetRect() const { return m_rect; }
    qvst::IPlugFrame* GetFrame() const { return m_frame.Get(); }
    bool IsAttached() const { return m_hHost != nullptr; }

private:
    std::atomic<qvst::uint32> m_refs{1};
    CVst3Plugin* m_pPlugin;   // counted
    qvst::ViewRect m_rect{};
    qvst::CRef<qvst::IPlugFrame> m_frame;
    HWND m_hHost = nullptr;   // the host's window, wrapped, while attached

    qvst::tresult DeliverKey(bool bDown, qvst::char16 key, qvst::int16 keyCode, qvst::int16 modifiers);
};

// The component's and the controller's state methods have one name and signature; each side
// forwards to a method of its own so that the one object keeps two states.
class CVst3ComponentSide : public qvst::IComponent {
public:
    qvst::tresult setState(qvst::IBStream* state) final { return SetComponentState(state); }
    qvst::tresult getState(qvst::IBStream* state) final { return GetComponentState(state); }

protected:
    virtual qvst::tresult SetComponentState(qvst::IBStream* state) = 0;
    virtual qvst::tresult GetComponentState(qvst::IBStream* state) = 0;
    ~CVst3ComponentSide() = default;
};

class CVst3ControllerSide : public qvst::IEditController {
public:
    qvst::tresult setState(qvst::IBStream* state) final { return SetControllerState(state); }
    qvst::tresult getState(qvst::IBStream* state) final { return GetControllerState(state); }

protected:
    virtual qvst::tresult SetControllerState(qvst::IBStream* state) = 0;
    virtual qvst::tresult GetControllerState(qvst::IBStream* state) = 0;
    ~CVst3ControllerSide() = default;
};

// One plug-in instance: component, processor, controller, units and MIDI mapping in one counted
// object, dying at its last release.
class CVst3Plugin : public CVst3ComponentSide,
                    public qvst::IAudioProcessor,
                    public CVst3ControllerSide,
                    public qvst::IUnitInfo,
                    public qvst::IMidiMapping,
                    public IVstPlugin {
public:
    // Loads the schematic (zipped or plain) into a new engine. Raises what the readers raise
    // (CInstLoadError, CArchiveException, std::runtime_error); nothing is left behind then.
    explicit CVst3Plugin(const std::vector<BYTE>& schematic);
    virtual ~CVst3Plugin();
    CVst3Plugin(const CVst3Plugin&) = delete;
    CVst3Plugin& operator=(const CVst3Plugin&) = delete;

    // FUnknown: every interface above; the reference count starts at 1. Any thread.
    qvst::tresult queryInterface(const qvst::TUID iid, void** obj) override;
    qvst::uint32 addRef() override { return ++m_refs; }
    qvst::uint32 release() override;

    // IPluginBase: keeps the run loop the context offers.
    qvst::tresult initialize(qvst::FUnknown* context) override;
    qvst::tresult terminate() override;

    // IComponent. One event input bus (16 channels), the audio buses the root module's host
    // components give.
    qvst::tresult getControllerClassId(qvst::TUID classId) override;
    qvst::tresult setIoMode(qvst::IoMode mode) override;
    qvst::int32 getBusCount(qvst::MediaType type, qvst::BusDirection dir) override;
    qvst::tresult getBusInfo(qvst::MediaType type, qvst::BusDirection dir, qvst::int32 index,
                             qvst::BusInfo& bus) override;
    qvst::tresult getRoutingInfo(qvst::RoutingInfo& inInfo, qvst::RoutingInfo& outInfo) override;
    qvst::tresult activateBus(qvst::MediaType type, qvst::BusDirection dir, qvst::int32 index,
                              qvst::TBool state) override;
    qvst::tresult setActive(qvst::TBool state) override;

    // IAudioProcessor. Buses take only the arrangements getBusArrangement answers (mono for one
    // channel, stereo for two); 32-bit samples only.
    qvst::tresult setBusArrangements(qvst::SpeakerArrangement* inputs, qvst::int32 numIns,
                                     qvst::SpeakerArrangement* outputs, qvst::int32 numOuts) override;
    qvst::tresult getBusArrangement(qvst::BusDirection dir, qvst::int32 index, qvst::SpeakerArrangement& arr) override;
    qvst::tresult canProcessSampleSize(qvst::int32 symbolicSampleSize) override;
    // The Int input of the delay-compensation component the file names; 0 without one. Main thread.
    qvst::uint32 getLatencySamples() override;
    qvst::tresult setupProcessing(qvst::ProcessSetup& setup) override;
    qvst::tresult setProcessing(qvst::TBool state) override;
    // Host audio thread. Refuses a block before setupProcessing, longer than its maximum, of
    // 64-bit samples or with a missing bus. Applies the last point of each parameter queue before
    // the block, under the engine mutex (preset values to the manager, the program change as a
    // program selection, MIDI parameters as messages), cuts the block at each note event's offset,
    // hands the piece's notes to the host MIDI input and renders the piece. The input may share the
    // output's buffers; its NaN and infinite samples are taken as silence.
    qvst::tresult process(qvst::ProcessData& data) override;
    qvst::uint32 getTailSamples() override { return 0; }

    // IEditController. The MIDI parameters, the program change and the preset manager's host
    // parameters as they were after loading.
    qvst::tresult setComponentState(qvst::IBStream* state) override;
    qvst::int32 getParameterCount() override
    {
        return kMidiParamCount + 1 + static_cast<qvst::int32>(m_presetParams.size());
    }
    qvst::tresult getParameterInfo(qvst::int32 paramIndex, qvst::ParameterInfo& info) override;
    qvst::tresult getParamStringByValue(qvst::ParamID id, qvst::ParamValue valueNormalized,
                                        qvst::String128 string) override;
    qvst::tresult getParamValueByString(qvst::ParamID id, qvst::TChar* string, qvst::ParamValue& valueNormalized) override;
    // Stepped parameters count their steps; the others are their normalised value.
    qvst::ParamValue normalizedParamToPlain(qvst::ParamID id, qvst::ParamValue valueNormalized) override;
    qvst::ParamValue plainParamToNormalized(qvst::ParamID id, qvst::ParamValue plainValue) override;
    // The program and preset values of the last UpdateParameters (the defaults before) or of the
    // host's setParamNormalized; 0 for others. Any thread.
    qvst::ParamValue getParamNormalized(qvst::ParamID id) override;
    qvst::tresult setParamNormalized(qvst::ParamID id, qvst::ParamValue value) override;
    qvst::tresult setComponentHandler(qvst::IComponentHandler* handler) override;
    // "editor" only.
    qvst::IPlugView* createView(qvst::FIDString name) override;

    // IUnitInfo: the root unit with the one program list of the manager's programs (none without a
    // manager).
    qvst::int32 getUnitCount() override { return 1; }
    qvst::tresult getUnitInfo(qvst::int32 unitIndex, qvst::UnitInfo& info) override;
    qvst::int32 getProgramListCount() override;
    qvst::tresult getProgramListInfo(qvst::int32 listIndex, qvst::ProgramListInfo& info) override;
    qvst::tresult getProgramName(qvst::ProgramListID listId, qvst::int32 programIndex, qvst::String128 name) override;
    qvst::tresult getProgramInfo(qvst::ProgramListID listId, qvst::int32 programIndex, qvst::CStringA attributeId,
                                 qvst::String128 attributeValue) override;
    qvst::tresult hasProgramPitchNames(qvst::ProgramListID listId, qvst::int32 programIndex) override;
    qvst::tresult getProgramPitchName(qvst::ProgramListID listId, qvst::int32 programIndex, qvst::int16 midiPitch,
                                      qvst::String128 name) override;
    qvst::UnitID getSelectedUnit() override { return qvst::kRootUnitId; }
    qvst::tresult selectUnit(qvst::UnitID unitId) override;
    qvst::tresult getUnitByBus(qvst::MediaType type, qvst::BusDirection dir, qvst::int32 busIndex, qvst::int32 channel,
                               qvst::UnitID& unitId) override;
    qvst::tresult setUnitProgramData(qvst::int32 listOrUnitId, qvst::int32 programIndex, qvst::IBStream* data) override;

    // IMidiMapping: controller n of channel c on the event bus is parameter c·130+n (channel
    // pressure 128, pitch bend 129).
    qvst::tresult getMidiControllerAssignment(qvst::int32 busIndex, qvst::int16 channel,
                                              qvst::CtrlNumber midiControllerNumber, qvst::ParamID& id) override;

    // IVstPlugin: host-bound calls go to the component handler.
    int GetPluginVersion() override { return m_header.m_nPluginVersion; }
    void SetParameterAutomated(int index, float value) override;
    void BeginEndParameterEdit(int index, bool bBegin) override;
    void UpdateParameters() override;
    void OnModuleGuiAreaChanged(CInstModuleGui* pGui) override { (void)pGui; }

    const CPluginHeader& GetHeader() const { return m_header; }
    CSynth* GetSynth() const { return m_pSynth.get(); }
    CInstCustom* GetRoot() const { return m_pRoot; }
    CInstPresetManager* GetPresetManager() const { return m_pPresetManager; }
    // The host run loop known last: the editor frame's, else the initialize context's, else the
    // factory's host context's; null while none is known. Host main thread.
    qvst::IRunLoop* GetHostRunLoop() const;
    // Takes a counted reference (null lets the frame's run loop go) and links the run loops anew.
    void SetFrameRunLoop(qvst::IRunLoop* pRunLoop);
    bool HasFrameRunLoop() const { return m_frameRunLoop.Get() != nullptr; }
    // Registers on every run loop known that is not linked yet (and on the X connection once it is
    // open); lets go of links whose run loop was let go. Host main thread.
    void LinkRunLoops();
    size_t GetRunLoopLinkCount() const { return m_runLoopLinks.size(); }
    // The schematic window, made at construction; null when it could not be made.
    CSchematicWnd* GetWindow() const { return m_pWnd.get(); }
    // The host's window id as a window of ours, opening the X connection when the id is not known
    // yet; null for an id that names no window.
    HWND WrapHostWindow(unsigned long id);
    // Tests: told the frame count of every piece rendered, and every MIDI message given to the
    // host MIDI input. Host audio thread.
    std::function<void(int)> m_onPieceDone;
    std::function<void(const BYTE* pBytes, int n)> m_onHostMidi;

protected:
    qvst::tresult SetComponentState(qvst::IBStream* state) override;
    qvst::tresult GetComponentState(qvst::IBStream* state) override;
    // The controller keeps no state of its own: the component's carries everything.
    qvst::tresult SetControllerState(qvst::IBStream* state) override;
    qvst::tresult GetControllerState(qvst::IBStream* state) override;

private:
    std::atomic<qvst::uint32> m_refs{1};
    CPluginHeader m_header;
    std::unique_ptr<CFontStore> m_pFonts;
    std::unique_ptr<CBitmapStore> m_pBitmaps;
    std::unique_ptr<CSynth> m_pSynth;
    // Destroyed before the engine.
    std::unique_ptr<CVst3HostOutput> m_pHostOutput;
    std::unique_ptr<CSchematicWnd> m_pWnd;
    std::vector<CVst3RunLoopLink*> m_runLoopLinks;   // counted
    CInstCustom* m_pRoot = nullptr;
    CInstPresetManager* m_pPresetManager = nullptr;   // type 190, found by its stored path
    CInstVSTDelayCompensation* m_pDelayCompensation = nullptr;
    qvst::CRef<qvst::IComponentHandler> m_handler;
    qvst::CRef<qvst::IRunLoop> m_factoryRunLoop, m_contextRunLoop, m_frameRunLoop;
    // Set while the host's own change is applied, so that it is not echoed back as an edit.
    std::atomic<bool> m_bApplyingHostChange{false};
    // setupProcessing's block maximum; 0 until then.
    std::atomic<qvst::int32> m_maxSamplesPerBlock{0};
    // The host's input as the engine reads it, a block of each input channel: hosts may hand the
    // same buffers for output, and a NaN or infinity would ring on in every filter. Sized by
    // setupProcessing.
    std::vector<float> m_inputCopy;
    int m_nInputCopyChannels = 0;
    // The preset parameters as described after loading; their published values, then the
    // program change's. Sized once, so publishing allocates nothing.
    std::vector<qvst::ParameterInfo> m_presetParams;
    std::vector<int> m_presetKinds;
    std::unique_ptr<std::atomic<double>[]> m_pPublished;

    void DescribePresetParameters();
    // The program change's normalised value for a program.
    double ProgramToNormalized(int program) const;
    int32_t StepCount(qvst::ParamID id) const;
    void DeliverMidi(const BYTE* pBytes, int n);
    void ApplyParameterChanges(qvst::IParameterChanges* pChanges);
};
