#pragma once
// CVst3Plugin, one plug-in instance: an engine over the schematic of the plug-in file, driven block
// by block by the host; and CVst3Editor, its editor view. The host creates and destroys instances
// on its main thread; process runs on its audio thread.

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/vst3/Vst3Interfaces.h"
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

// Host parameters: per MIDI channel 130 ids (controllers 0-127, channel pressure, pitch bend) from
// 0; the program change; the preset manager's flat indices from kPresetParamBase. Parameter
// indices follow the same order: the MIDI ones, the program change, then the presets.
constexpr int kMidiParamsPerChannel = 130;
constexpr int kMidiParamCount = 16 * kMidiParamsPerChannel;
constexpr qvst::ParamId kProgramChangeParamId = kMidiParamCount;
constexpr qvst::ParamId kPresetParamBase = 1048576;
constexpr int32_t kProgramListId = 1;
// The largest state frame setState reads.
constexpr uint32_t kMaxStateBytes = 64u << 20;

// The MIDI message of a MIDI parameter id at a normalised value; false for another id.
bool MakeMidiParamMessage(qvst::ParamId id, double value, BYTE (&bytes)[3], int& nBytes);

class CVst3Editor : public qvst::IPlugView {
public:
    explicit CVst3Editor(CVst3Plugin* pPlugin) : m_pPlugin(pPlugin) {}
    virtual ~CVst3Editor() = default;

    // No window system yet: the view only marks the engine's editor as shown.
    qvst::tresult attached(void* parent) override;
    qvst::tresult removed() override;
    // The root module's panel times the header's zoom, truncated.
    qvst::tresult getSize(qvst::SViewRect* pSize) override;
    // The host's size is taken as it is; the panel is not rescaled.
    qvst::tresult onSize(const qvst::SViewRect* pSize) override;
    qvst::tresult canResize() override;
    void release() override { delete this; }
    // The root module's front panel at the header's zoom over the schematic's background colour.
    // Host main thread.
    qvst::tresult renderOffscreen(uint32_t* pPixels, int32_t width, int32_t height) override;

private:
    CVst3Plugin* m_pPlugin;
    bool m_bAttached = false;
};

class CVst3Plugin : public qvst::IPlugin, public IVstPlugin {
public:
    // Loads the schematic (zipped or plain) into a new engine. Raises what the readers raise
    // (CInstLoadError, CArchiveException, std::runtime_error); nothing is left behind then.
    explicit CVst3Plugin(const std::vector<BYTE>& schematic);
    virtual ~CVst3Plugin();
    CVst3Plugin(const CVst3Plugin&) = delete;
    CVst3Plugin& operator=(const CVst3Plugin&) = delete;

    // qvst::IPlugin
    qvst::tresult initialize(qvst::IComponentHandler* pHandler) override;
    qvst::tresult terminate() override;
    int32_t getBusCount(bool bInput) override;
    qvst::tresult getBusInfo(bool bInput, int32_t index, qvst::SBusInfo& info) override;
    qvst::tresult setupProcessing(const qvst::SProcessSetup& setup) override;
    qvst::tresult setActive(bool bActive) override;
    // The Int input of the delay-compensation component the file names; 0 without one. Main thread.
    uint32_t getLatencySamples() override;
    // Host audio thread. Applies the last point of each parameter queue before the block (preset
    // values to the manager without the engine mutex, the program change as a program selection,
    // MIDI parameters as messages), cuts the block at each note event's offset, hands the piece's
    // notes to the host MIDI input and renders the piece.
    qvst::tresult process(qvst::SProcessData& data) override;
    // The manager's programs behind a u32 length. Both refuse without a preset manager or with no
    // program; setState also refuses a length beyond the stream, changing nothing. Host main thread.
    qvst::tresult getState(qvst::IByteStream* pStream) override;
    qvst::tresult setState(qvst::IByteStream* pStream) override;
    // The MIDI parameters, the program change and the preset manager's host parameters as they
    // were after loading.
    int32_t getParameterCount() override
    {
        return kMidiParamCount + 1 + static_cast<int32_t>(m_presetParams.size());
    }
    qvst::tresult getParameterInfo(int32_t index, qvst::SParameterInfo& info) override;
    // The program and preset values of the last UpdateParameters (the defaults before); 0 for
    // others. Any thread.
    double getParamNormalized(qvst::ParamId id) override;
    // One list with the manager's programs; none without a manager.
    int32_t getProgramListCount() override;
    qvst::tresult getProgramListInfo(int32_t index, qvst::SProgramListInfo& info) override;
    qvst::tresult getProgramName(int32_t listId, int32_t programIndex, char (&name)[128]) override;
    // "editor" only.
    qvst::IPlugView* createView(const char* pszName) override;
    void release() override { delete this; }

    // IVstPlugin: host-bound calls go to the component handler given to initialize.
    int GetPluginVersion() override { return m_header.m_nPluginVersion; }
    void SetParameterAutomated(int index, float value) override;
    void BeginEndParameterEdit(int index, bool bBegin) override;
    void UpdateParameters() override;
    void OnModuleGuiAreaChanged(CInstModuleGui* pGui) override { (void)pGui; }

    const CPluginHeader& GetHeader() const { return m_header; }
    CSynth* GetSynth() const { return m_pSynth.get(); }
    CInstCustom* GetRoot() const { return m_pRoot; }
    CInstPresetManager* GetPresetManager() const { return m_pPresetManager; }
    // Tests: told the frame count of every piece rendered, and every MIDI message given to the
    // host MIDI input. Host audio thread.
    std::function<void(int)> m_onPieceDone;
    std::function<void(const BYTE* pBytes, int n)> m_onHostMidi;

private:
    CPluginHeader m_header;
    std::unique_ptr<CFontStore> m_pFonts;
    std::unique_ptr<CBitmapStore> m_pBitmaps;
    std::unique_ptr<CSynth> m_pSynth;
    // Destroyed before the engine.
    std::unique_ptr<CVst3HostOutput> m_pHostOutput;
    CInstCustom* m_pRoot = nullptr;
    CInstPresetManager* m_pPresetManager = nullptr;   // type 190, found by its stored path
    CInstVSTDelayCompensation* m_pDelayCompensation = nullptr;
    qvst::IComponentHandler* m_pHandler = nullptr;
    // Set while the host's own change is applied, so that it is not echoed back as an edit.
    std::atomic<bool> m_bApplyingHostChange{false};
    // The preset parameters as described after loading; their published values, then the
    // program change's. Sized once, so publishing allocates nothing.
    std::vector<qvst::SParameterInfo> m_presetParams;
    std::unique_ptr<std::atomic<double>[]> m_pPublished;

    void DescribePresetParameters();
    // The program change's normalised value for a program.
    double ProgramToNormalized(int program) const;
    void DeliverMidi(const BYTE* pBytes, int n);
};
