#pragma once
// The schematic of the plug-in tests: an engine whose module holds a DSP code component making
// the ramp 0.125, 0.25, ... and two module outputs carrying it (left and right); or a preset
// manager with two Floats and a Bypass whose Floats drive the two outputs.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "components/stream/StreamCode.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleIO.h"
#include "core/SymbolTable.h"
#include "components/system/PresetBase.h"
#include "components/system/PresetManager.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "platform/vst3/Vst3HostObjects.h"
#include "platform/vst3/Vst3Text.h"
#include "plugin/DemoSchematics.h"
#include "plugin/Export.h"
#include "plugin/RunMode.h"
#include "plugin/Vst3Plugin.h"
#include "plugin/VstPlugin.h"
#include "plugin/ZipContainer.h"
#include "tests/support/RunModeScope.h"

namespace vst3_test {

// A source of fixed values, standing in for the edit boxes, which have no body yet: one output per
// value, typed Int, Float or String; the values are its record, so they travel with the schematic.
// It takes a type id that has no class, registered with the factory while a test runs.
constexpr WORD kConstantTypeId = 14;

class CTestConstant : public CInst {
public:
    struct SValue {
        int type;
        std::string text;
    };
    CTestConstant(WORD typeId, CInstCustom* pParent, const float* pPosition) : CInst(typeId, pParent, pPosition) {}
    void SetValues(const std::vector<SValue>& values)
    {
        m_values = values;
        for (size_t i = m_outputs.size(); i < m_values.size(); ++i) {
            m_outputs.push_back(new CConnectorOut(this, static_cast<int>(i), 0, 0));
            m_outputs.back()->SetType(m_values[i].type);
        }
    }
    void SetText(int index, const std::string& text) { m_values.at(index).text = text; }
    int R2L_GetInt(DWORD, int index) override { return std::atoi(Text(index)); }
    float R2L_GetFloat(DWORD, int index) override { return static_cast<float>(std::atof(Text(index))); }
    CString R2L_GetString(DWORD, int index) override { return Text(index); }
    void SaveData(CArchive& ar) override
    {
        ar << static_cast<int>(m_values.size());
        for (const SValue& v : m_values)
            ar << v.type << CString(v.text.c_str());
    }
    void LoadData(CArchive& ar, short) override
    {
        int n = 0;
        ar >> n;
        std::vector<SValue> values(n < 0 || n > 64 ? 0 : n);
        for (SValue& v : values) {
            CString text;
            ar >> v.type >> text;
            v.text = text.GetString();
        }
        SetValues(values);
    }

private:
    const char* Text(int index) const
    {
        return index >= 0 && index < static_cast<int>(m_values.size()) ? m_values[index].text.c_str() : "";
    }
    std::vector<SValue> m_values;
};

// Puts the constant into the factory for the lifetime of the object.
class CConstantRegistration {
public:
    CConstantRegistration() : m_previous(GetInstCreatorTable()[kConstantTypeId])
    {
        GetInstCreatorTable()[kConstantTypeId] = [](WORD typeId, CInstCustom* pParent, const float* pPosition) -> CInst* {
            return new CTestConstant(typeId, pParent, pPosition);
        };
    }
    ~CConstantRegistration() { GetInstCreatorTable()[kConstantTypeId] = m_previous; }
    CConstantRegistration(const CConstantRegistration&) = delete;
    CConstantRegistration& operator=(const CConstantRegistration&) = delete;

private:
    InstCreatorFn m_previous;
};

// The preset schematic's parts. Flat indices follow the link order: gain 0, depth 1, bypass 2.
constexpr int kPresetGain = 0, kPresetDepth = 1, kPresetBypass = 2;
struct SPresetSetup {
    int nPrograms = 4;
    // Per program: gain, depth, bypass (0 or 1). Program 0 is current when the schematic is saved.
    std::vector<std::vector<float>> values = {{0.1f, 0.2f, 0.0f}, {0.3f, 0.4f, 1.0f}, {0.5f, 0.6f, 0.0f}, {0.7f, 0.8f, 1.0f}};
    std::vector<std::string> programNames = {"Soft", "Loud", "", "Last"};
    // Gain's value output also drives depth's value input, so a change of gain is a change of depth
    // made inside the schematic.
    bool bGainDrivesDepth = false;
    // The gain's stream passes a multiplexer (149) whose index is the bypass, to the left output
    // (bypass off) or the right one (on): a change of bypass is a change of routing.
    bool bBypassRoutesGain = false;
};

constexpr float kRampStep = 0.125f;

// Seams and descriptors before the engine is made, which takes its top module from the seams.
struct SRampSetup {
    SRampSetup()
    {
        InstallModuleSeams();
        EnsureModuleIoSymbols();
    }
};

class CRampSchematic {
public:
    CRampSchematic()
    {
        m_pModule = new CInstCustom(1, m_synth.m_pTopModule, nullptr);
        m_synth.m_pTopModule->GetModuleContents().AddInst(m_pModule);
    }
    // The code and the two outputs; false when a part could not be made.
    bool AddRamp()
    {
        auto* pCode = static_cast<CInstStreamCode*>(CreateInstById(kDspCodeTypeId, m_pModule, nullptr));
        if (!pCode)
            return false;
        m_pModule->GetModuleContents().AddInst(pCode);
        CMultiLineStateData state;
        state.m_text = "streamout y; float t = 0; t = t + 0.125; y = t;";
        pCode->SetData(&state);
        if (pCode->GetOutputCount() != 2)
            return false;
        for (int c = 0; c < 2; ++c) {
            CInst* pOut = CreateInstById(kAllOutTypeId, m_pModule, nullptr);
            if (!pOut)
                return false;
            m_pModule->GetModuleContents().AddInst(pOut);
            m_pModule->AddLink(pCode->GetOutput(1), pOut->GetInput(0))->NotifyEnds();
        }
        return m_pModule->GetOutputCount() == 2;
    }
    // Two module inputs through one code component to two module outputs: left = in0, right = in1.
    bool AddPassThrough()
    {
        auto* pCode = static_cast<CInstStreamCode*>(CreateInstById(kDspCodeTypeId, m_pModule, nullptr));
        if (!pCode)
            return false;
        m_pModule->GetModuleContents().AddInst(pCode);
        CMultiLineStateData state;
        state.m_text = "streamin a; streamin b; streamout l; streamout r; l = a; r = b;";
        pCode->SetData(&state);
        if (pCode->GetInputCount() < 2 || pCode->GetOutputCount() != 3)
            return false;
        for (int c = 0; c < 2; ++c) {
            CInst* pIn = CreateInstById(kAllInTypeId, m_pModule, nullptr);
            CInst* pOut = CreateInstById(kAllOutTypeId, m_pModule, nullptr);
            if (!pIn || !pOut)
                return false;
            m_pModule->GetModuleContents().AddInst(pIn);
            m_pModule->GetModuleContents().AddInst(pOut);
            m_pModule->AddLink(pIn->GetOutput(0), pCode->GetInput(c))->NotifyEnds();
            m_pModule->AddLink(pCode->GetOutput(1 + c), pOut->GetInput(0))->NotifyEnds();
        }
        return m_pModule->GetInputCount() == 2 && m_pModule->GetOutputCount() == 2;
    }
    // The host's notes as poly voices: a MIDI module input, MIDI to voices, the voices, a poly code
    // component of the text (one Poly input fed the voice's note, one Poly output; by default it
    // passes the note on), and the poly-to-mono sum at both module outputs. A MIDI filter of
    // filterTypeId may stand between the MIDI input and the voices: its parameter from a constant
    // (registered by the caller), its output filterOutput to the voices.
    bool AddPolyNotes(const char* pszCode = "polyin note; polyout out; out = note;", WORD filterTypeId = 0,
                      int filterParameter = 0, int filterOutput = 0)
    {
        auto add = [this](WORD typeId) {
            CInst* p = CreateInstById(typeId, m_pModule, nullptr);
            if (p)
                m_pModule->GetModuleContents().AddInst(p);
            return p;
        };
        constexpr WORD kMidiToVoices = 365, kVoices = 610, kPolySum = 8;
        CInst* pMidi = add(kAllInTypeId);
        CInst* pToVoices = add(kMidiToVoices);
        CInst* pVoices = add(kVoices);
        auto* pCode = static_cast<CInstStreamCode*>(add(kDspCodeTypeId));
        CInst* pSum = add(kPolySum);
        CInst* pOuts[2] = {add(kAllOutTypeId), add(kAllOutTypeId)};
        if (!pMidi || !pToVoices || !pVoices || !pCode || !pSum || !pOuts[0] || !pOuts[1])
            return Fail("a part of the poly patch is not made");
        CMultiLineStateData state;
        state.m_text = pszCode;
        pCode->SetData(&state);
        if (pCode->GetInputCount() != 1 || pCode->GetOutputCount() != 2)
            return Fail("the poly code has other connectors");
        auto link = [this](CInst* pFrom, int out, CInst* pTo, int in) {
            m_pModule->AddLink(pFrom->GetOutput(out), pTo->GetInput(in))->NotifyEnds();
        };
        if (filterTypeId) {
            CInst* pFilter = add(filterTypeId);
            auto* pConstant = dynamic_cast<CTestConstant*>(add(kConstantTypeId));
            if (!pFilter || !pConstant)
                return Fail("the MIDI filter or its parameter is not made");
            pConstant->SetValues({{kConnectorInt, std::to_string(filterParameter)}});
            link(pMidi, 0, pFilter, 0);
            link(pConstant, 0, pFilter, 1);
            link(pFilter, filterOutput, pToVoices, 0);
        } else {
            link(pMidi, 0, pToVoices, 0);
        }
        link(pToVoices, 0, pVoices, 0);
        link(pVoices, 0, pCode, 0);
        link(pCode, 1, pSum, 0);
        for (CInst* pOut : pOuts)
            link(pSum, 0, pOut, 0);
        if (m_pModule->GetInputCount() != 1 || m_pModule->GetInput(0)->GetType() != kConnectorMidi)
            return Fail("the module has no MIDI input");
        return m_pModule->GetOutputCount() == 2 || Fail("the module has no two outputs");
    }
    // A manager with the programs of setup; gain "Gain" in "dB", depth "Depth" in "%", a Bypass
    // "Bypass"; a code component passes gain to the left output and depth to the right. The value
    // source's output 7 is a Float 0.6 at depth's value input (unless gain drives it).
    bool AddPresets(const SPresetSetup& setup = SPresetSetup())
    {
        m_pConstant = dynamic_cast<CTestConstant*>(CreateInstById(kConstantTypeId, m_pModule, nullptr));
        m_pManager = dynamic_cast<CInstPresetManager*>(CreateInstById(190, m_pModule, nullptr));
        if (!m_pConstant || !m_pManager)
            return Fail("constant or manager not made");
        m_pModule->GetModuleContents().AddInst(m_pConstant);
        m_pConstant->SetValues({{kConnectorInt, std::to_string(setup.nPrograms)},
                                {kConnectorString, "Gain"},
                                {kConnectorString, "dB"},
                                {kConnectorString, "Depth"},
                                {kConnectorString, "%"},
                                {kConnectorString, "Bypass"},
                                {kConnectorString, ""},
                                {kConnectorFloat, "0.6"}});
        m_pModule->GetModuleContents().AddInst(m_pManager);
        const WORD kinds[] = {189, 189, 463};
        for (int i = 0; i < 3; ++i) {
            m_pPresets[i] = dynamic_cast<CInstPresetBase*>(CreateInstById(kinds[i], m_pModule, nullptr));
            if (!m_pPresets[i])
                return Fail("a preset component is not made");
            m_pModule->GetModuleContents().AddInst(m_pPresets[i]);
            m_pModule->AddLink(m_pManager->GetOutput(0), m_pPresets[i]->GetInput(0))->NotifyEnds();
        }
        const int nameOutputs[3] = {1, 3, 5}, unitOutputs[3] = {2, 4, 6};
        for (int i = 0; i < 3; ++i) {
            m_pModule->AddLink(m_pConstant->GetOutput(nameOutputs[i]), m_pPresets[i]->GetInput(2))->NotifyEnds();
            m_pModule->AddLink(m_pConstant->GetOutput(unitOutputs[i]), m_pPresets[i]->GetInput(4))->NotifyEnds();
        }
        m_pModule->AddLink(setup.bGainDrivesDepth ? m_pPresets[kPresetGain]->GetOutput(0) : m_pConstant->GetOutput(7),
                           m_pPresets[kPresetDepth]->GetInput(1))->NotifyEnds();
        m_pModule->AddLink(m_pConstant->GetOutput(0), m_pManager->GetInput(0))->NotifyEnds();

        auto* pCode = static_cast<CInstStreamCode*>(CreateInstById(kDspCodeTypeId, m_pModule, nullptr));
        if (!pCode)
            return Fail("no code component");
        m_pModule->GetModuleContents().AddInst(pCode);
        CMultiLineStateData state;
        state.m_text = "streamin a; streamin b; streamout l; streamout r; l = a; r = b;";
        pCode->SetData(&state);
        if (pCode->GetInputCount() < 2 || pCode->GetOutputCount() != 3)
            return Fail("the code has other connectors");
        CInst* pMux = nullptr;
        for (int c = 0; c < 2; ++c) {
            m_pModule->AddLink(m_pPresets[c]->GetOutput(0), pCode->GetInput(c))->NotifyEnds();
            CInst* pOut = CreateInstById(kAllOutTypeId, m_pModule, nullptr);
            if (!pOut)
                return Fail("no module output");
            m_pModule->GetModuleContents().AddInst(pOut);
            if (setup.bBypassRoutesGain) {
                if (!pMux && !(pMux = CreateInstById(149, m_pModule, nullptr)))
                    return Fail("no multiplexer");
                if (c == 0) {
                    m_pModule->GetModuleContents().AddInst(pMux);
                    m_pModule->AddLink(m_pPresets[kPresetBypass]->GetOutput(0), pMux->GetInput(0))->NotifyEnds();
                    m_pModule->AddLink(pCode->GetOutput(1), pMux->GetInput(1))->NotifyEnds();
                }
                m_pModule->AddLink(pMux->GetOutput(c), pOut->GetInput(0))->NotifyEnds();
                continue;
            }
            m_pModule->AddLink(pCode->GetOutput(1 + c), pOut->GetInput(0))->NotifyEnds();
        }
        m_pManager->Init();
        if (m_pManager->GetProgramCount() != setup.nPrograms)
            return Fail("the manager did not take the program count");
        // Each program's values as the host would set them, then back to program 0.
        for (int p = static_cast<int>(setup.values.size()) - 1; p >= 0; --p) {
            m_pManager->SelectProgram(p, false, false);
            for (int i = 0; i < 3; ++i)
                m_pPresets[i]->SetHostValue(i, setup.values[p][i]);
        }
        for (size_t p = 0; p < setup.programNames.size(); ++p)
            m_pManager->SetProgramName(static_cast<int>(p), setup.programNames[p].c_str());
        return m_pManager->GetCurrentProgram() == 0 || Fail("program 0 is not current");
    }
    // The change flags of the first preset manager in the module (1 keeps the audio running, 2
    // the voices, 4 skips the recompile), from a constant of their own.
    bool SetChangeFlags(int flags)
    {
        CInstPresetManager* pManager = nullptr;
        for (CInst* p : m_pModule->GetContents())
            if (!pManager)
                pManager = dynamic_cast<CInstPresetManager*>(p);
        auto* pFlags = dynamic_cast<CTestConstant*>(CreateInstById(kConstantTypeId, m_pModule, nullptr));
        if (!pManager || !pFlags)
            return Fail("no manager or no constant for its flags");
        m_pModule->GetModuleContents().AddInst(pFlags);
        pFlags->SetValues({{kConnectorInt, std::to_string(flags)}});
        m_pModule->AddLink(pFlags->GetOutput(0), pManager->GetInput(6))->NotifyEnds();
        return true;
    }
    bool Fail(const char* pszWhy)
    {
        m_failure = pszWhy;
        return false;
    }
    CInstCustom* Module() const { return m_pModule; }

    CConstantRegistration m_registration;
    SRampSetup m_setup;
    CSynth m_synth;
    CInstCustom* m_pModule;
    CTestConstant* m_pConstant = nullptr;
    CInstPresetManager* m_pManager = nullptr;
    CInstPresetBase* m_pPresets[3] = {};
    std::string m_failure;   // why AddPresets answered false
};

// The run mode for a scope: the plug-in's (3) while an instance loads and runs, as in a host.
using ::CRunModeScope;

// setupProcessing as a host calls it before the first block.
inline bool SetUpProcessing(CVst3Plugin& plugin, double rate, int maxBlock = 4096)
{
    qvst::ProcessSetup setup{qvst::kRealtime, qvst::kSample32, maxBlock, rate};
    return plugin.setupProcessing(setup) == qvst::kResultOk;
}

// The plug-in over a test schematic, loaded from its exported archive as the host would.
inline std::unique_ptr<CVst3Plugin> LoadPlugin(CInstCustom* pModule, int version = 0)
{
    InstallVstPluginSeams();
    CMemFile file;
    CZippedArchive zip(&file, CArchive::store);
    CExportVst3Settings record;
    record.m_nVersion = version;
    WriteVst3Archive(pModule, zip.GetArchive(), record, true);
    if (!zip.Close())
        return nullptr;
    CRunModeScope mode;
    auto pPlugin = std::make_unique<CVst3Plugin>(std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength()));
    SetUpProcessing(*pPlugin, pPlugin->GetSynth()->GetSampleRate());
    return pPlugin;
}

inline std::unique_ptr<CVst3Plugin> LoadPlugin(CRampSchematic& schematic, int version = 0)
{
    return LoadPlugin(schematic.Module(), version);
}

// The host's side of a block: queues of parameter points (point i at offset i), and a state
// stream in memory.
class CQueueList : public qvst::CHostParameterChanges {
public:
    void Add(qvst::ParamID id, const std::vector<double>& points)
    {
        for (size_t i = 0; i < points.size(); ++i)
            qvst::CHostParameterChanges::Add(id, static_cast<qvst::int32>(i), points[i]);
    }
};

using CMemoryStream = qvst::CHostMemoryStream;

// The component's side of the one object, whose state methods share their names with the
// controller's.
inline qvst::IComponent& Component(CVst3Plugin& plugin) { return plugin; }
inline qvst::IEditController& Controller(CVst3Plugin& plugin) { return plugin; }

// An interface text as our narrow text.
inline std::string Text(const qvst::char16* p) { return Utf16ToAnsi(qvst::StringView(p)); }

// A block of n frames over the given buses, as a host fills it.
inline qvst::ProcessData MakeProcessData(int n, qvst::AudioBusBuffers* pOut, qvst::IParameterChanges* pChanges,
                                         qvst::IEventList* pEvents, qvst::AudioBusBuffers* pIn = nullptr)
{
    qvst::ProcessData data{};
    data.processMode = qvst::kRealtime;
    data.symbolicSampleSize = qvst::kSample32;
    data.numSamples = n;
    data.numInputs = pIn ? 1 : 0;
    data.numOutputs = pOut ? 1 : 0;
    data.inputs = pIn;
    data.outputs = pOut;
    data.inputParameterChanges = pChanges;
    data.inputEvents = pEvents;
    return data;
}

inline qvst::AudioBusBuffers MakeBus(int nChannels, float** ppChannels)
{
    qvst::AudioBusBuffers bus{};
    bus.numChannels = nChannels;
    bus.channelBuffers32 = ppChannels;
    return bus;
}

// The host's component handler: records edits and restarts; at a restart it reads back the
// program and preset values, as a host re-reads them. Any thread.
class CHostRecorder : public qvst::CHostObject<qvst::IComponentHandler> {
public:
    struct SRestart {
        int32_t flags = 0;
        double program = 0.0;
        std::vector<double> values;
    };
    qvst::tresult beginEdit(qvst::ParamID) override { return qvst::kResultOk; }
    qvst::tresult endEdit(qvst::ParamID) override { return qvst::kResultOk; }
    qvst::tresult performEdit(qvst::ParamID id, double value) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_edits.emplace_back(id, value);
        return qvst::kResultOk;
    }
    qvst::tresult restartComponent(int32_t flags) override
    {
        SRestart restart;
        restart.flags = flags;
        if (m_pPlugin) {
            restart.program = m_pPlugin->getParamNormalized(kProgramChangeParamId);
            for (int32_t i = kMidiParamCount + 1; i < m_pPlugin->getParameterCount(); ++i)
                restart.values.push_back(m_pPlugin->getParamNormalized(kPresetParamBase + (i - kMidiParamCount - 1)));
        }
        std::lock_guard<std::mutex> lock(m_lock);
        m_restarts.push_back(restart);
        return qvst::kResultOk;
    }
    std::vector<std::pair<qvst::ParamID, double>> Edits() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_edits;
    }
    std::vector<SRestart> Restarts() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_restarts;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_edits.clear();
        m_restarts.clear();
    }
    CVst3Plugin* m_pPlugin = nullptr;

private:
    mutable std::mutex m_lock;
    std::vector<std::pair<qvst::ParamID, double>> m_edits;
    std::vector<SRestart> m_restarts;
};

// Renders one block of n frames with the given queues; left and right come back.
inline bool ProcessBlock(CVst3Plugin& plugin, CQueueList* pChanges, std::vector<float>& left, std::vector<float>& right,
                         int n = 16)
{
    left.assign(n, -1.0f);
    right.assign(n, -1.0f);
    float* channels[2] = {left.data(), right.data()};
    qvst::AudioBusBuffers out = MakeBus(2, channels);
    qvst::ProcessData data = MakeProcessData(n, &out, pChanges, nullptr);
    return plugin.process(data) == qvst::kResultOk;
}

// A preset component of a loaded plug-in, by its flat index.
inline CInstPresetBase* FindPreset(CVst3Plugin& plugin, int flatIndex)
{
    for (CInst* p : plugin.GetRoot()->GetContents())
        if (auto* pPreset = dynamic_cast<CInstPresetBase*>(p); pPreset && pPreset->GetFirstFlatIndex() == flatIndex)
            return pPreset;
    return nullptr;
}

} // namespace vst3_test
