#pragma once
// CVst3Plugin, one plug-in instance: an engine over the schematic of the plug-in file, driven block
// by block by the host; and CVst3Editor, its editor view. The host creates and destroys instances
// on its main thread; process runs on its audio thread.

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
class CVst3HostOutput;

// Host parameters: per MIDI channel 130 ids (controllers 0-127, channel pressure, pitch bend) from
// 0; the program change; the preset manager's flat indices from kPresetParamBase.
constexpr int kMidiParamsPerChannel = 130;
constexpr int kMidiParamCount = 16 * kMidiParamsPerChannel;
constexpr qvst::ParamId kProgramChangeParamId = kMidiParamCount;
constexpr qvst::ParamId kPresetParamBase = 1048576;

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
    // Host audio thread. Cuts the block at each note event's offset, hands the piece's notes to the
    // host MIDI input and renders the piece.
    qvst::tresult process(qvst::SProcessData& data) override;
    // Refused without a preset manager.
    qvst::tresult getState(qvst::IByteStream* pStream) override;
    qvst::tresult setState(qvst::IByteStream* pStream) override;
    // The MIDI parameters and the program change; the preset parameters come with the preset manager.
    int32_t getParameterCount() override { return kMidiParamCount + 1; }
    qvst::tresult getParameterInfo(int32_t index, qvst::SParameterInfo& info) override;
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
    CInst* m_pPresetManager = nullptr;   // type 190, found by its stored path
    CInstVSTDelayCompensation* m_pDelayCompensation = nullptr;
    qvst::IComponentHandler* m_pHandler = nullptr;
    bool m_bApplyingHostChange = false;
    void DeliverMidi(const BYTE* pBytes, int n);
};
