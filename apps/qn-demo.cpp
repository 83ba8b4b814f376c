// Builds the demo schematic with our own code and exports it as a plug-in file: a stereo module
// whose DSP code components play a short repeating tone sequence, pass it through a tremolo and a
// gain and mix it into the host's stereo input; the tremolo depth and the gain are preset Floats,
// so the host sees them as parameters. The same module is the root of the demo schematic, saved
// beside the plug-in as demo.qnm: there a device output plays the mix as well, so that the
// schematic also runs as a program. Usage: qn-demo OUTPUT_FOLDER [TEMPLATE]
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "asm/CodeModule.h"
#include "components/stream/StreamCode.h"
#include "components/system/PresetBase.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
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
#include "engine/DeviceStreams.h"
#include "engine/Synth.h"
#include "platform/win32/Guid.h"
#include "platform/win32/Library.h"
#include "platform/win32/MessageSink.h"
#include "plugin/BundleReader.h"
#include "plugin/Export.h"
#include "plugin/RunMode.h"
#include "plugin/SchematicFile.h"

namespace {

// Four notes of a quarter second each at 44.1 kHz; the phase steps give 330, 440, 495 and 660 Hz.
// Each note rises from silence over its first 3 ms (132 frames) and fades back to silence by its
// end, so that no note starts or stops with a click.
const char kToneText[] =
    "streamout tone;\r\n"
    "float n = 0; float k = 0; float ph = 0; float step = 0; float rise = 0;\r\n"
    "n = n + 1;\r\n"
    "k = (n > 11025) ? ((k > 2.5) ? 0 : k + 1) : k;\r\n"
    "n = (n > 11025) ? 0 : n;\r\n"
    "step = (k < 0.5) ? 0.0074830 : ((k < 1.5) ? 0.0099773 : ((k < 2.5) ? 0.0112245 : 0.0149660));\r\n"
    "ph = ph + step;\r\n"
    "ph = (ph > 1) ? ph - 1 : ph;\r\n"
    "rise = (n < 132) ? n * 0.0075758 : 1;\r\n"
    "tone = sin1(ph) * rise * (1 - n * 0.0000907);\r\n";

// A 5 Hz tremolo of the given depth (0 none, 1 down to silence) and the output gain.
const char kTremoloText[] =
    "streamin x; streamin depth; streamin gain; streamout y;\r\n"
    "float lp = 0;\r\n"
    "lp = lp + 0.00011338;\r\n"
    "lp = (lp > 1) ? lp - 1 : lp;\r\n"
    "y = x * (1 - depth + depth * (0.5 + 0.5 * sin1(lp))) * gain;\r\n";

// The tone mixed into each channel of the host's input, which passes unchanged.
const char kMixText[] =
    "streamin x; streamin left; streamin right; streamout outl; streamout outr;\r\n"
    "outl = x + left;\r\n"
    "outr = x + right;\r\n";

// The synthesizer's voice: a band-limited saw (or, with the wave switch, a square made of two saws
// half a period apart), corrected at each wrap by a polynomial step, through a resonant state
// variable low-pass, under an envelope that rises in about 3 ms while the key is held and falls
// with the release knob after it (0.01 to 2 s). alive stays true while the envelope is heard, so
// a released voice sounds until it has faded.
const char kVoiceText[] =
    "polyin freq; polyin gate; polyin vel; polyin cutoff; polyin reso; polyin release; polyin wave;\r\n"
    "polyout out; polyboolout alive;\r\n"
    "float ph = 0; float p2 = 0; float e = 0; float dt = 0; float t = 0; float saw = 0; float half = 0; float x = 0;\r\n"
    "float f = 0; float q = 0; float low = 0; float band = 0; float high = 0; float env = 0; float rel = 0;\r\n"
    "dt = freq * 0.0000226757;\r\n"
    "e = 1 - dt;\r\n"
    "ph = ph + dt;\r\n"
    "ph = (ph >= 1) ? ph - 1 : ph;\r\n"
    "saw = ph + ph - 1;\r\n"
    "t = ph / dt;\r\n"
    "saw = (ph < dt) ? saw - (t + t - t * t - 1) : saw;\r\n"
    "t = (ph - 1) / dt;\r\n"
    "saw = (ph > e) ? saw - (t * t + t + t + 1) : saw;\r\n"
    "p2 = ph + 0.5;\r\n"
    "p2 = (p2 >= 1) ? p2 - 1 : p2;\r\n"
    "half = p2 + p2 - 1;\r\n"
    "t = p2 / dt;\r\n"
    "half = (p2 < dt) ? half - (t + t - t * t - 1) : half;\r\n"
    "t = (p2 - 1) / dt;\r\n"
    "half = (p2 > e) ? half - (t * t + t + t + 1) : half;\r\n"
    "x = (wave > 0.5) ? (saw - half) * 0.5 : saw * 0.5;\r\n"
    "f = min(exp(cutoff * 5.3) * 0.0142476, 0.7);\r\n"
    "q = 1 - reso * 0.85;\r\n"
    "low = low + f * band;\r\n"
    "high = x - low - q * band;\r\n"
    "band = band + f * high;\r\n"
    "rel = 1 - 1 / (441 + release * 88200);\r\n"
    "env = ((gate & 1) > 0.5) ? env + (1 - env) * 0.0075 : env * rel;\r\n"
    "out = low * env * (0.15 + 0.35 * vel);\r\n"
    "alive = env > 0.0003;\r\n";

// The voice through its envelope's gate, which keeps it sounding while alive.
const char kVoiceLevelText[] = "polyin x; polyin level; polyout y; y = x * level;\r\n";

// The voices' sum at the volume knob (squared, so that its travel sounds even) to both channels.
const char kVolumeText[] = "streamin x; streamin volume; streamout outl; streamout outr;\r\n"
                           "outl = x * volume * volume;\r\n"
                           "outr = outl;\r\n";

constexpr WORD kPresetManagerTypeId = 190;
constexpr WORD kPresetFloatTypeId = 189;
constexpr WORD kPresetStringTypeId = 536;

// A place on the module's grid, so that the editor shows the schematic laid out.
struct SAt {
    float xy[2];
};

CInstStreamCode* AddCode(CInstCustom* pModule, const char* pszText, SAt at)
{
    auto* pCode = static_cast<CInstStreamCode*>(CreateInstById(kDspCodeTypeId, pModule, at.xy));
    if (!pCode)
        return nullptr;
    pModule->GetModuleContents().AddInst(pCode);
    CMultiLineStateData state;
    state.m_text = pszText;
    pCode->SetData(&state);
    return pCode->GetCodeModule()->m_failed ? nullptr : pCode;
}

// A String preset outside the program list holding a fixed text: the name of a host parameter.
// Its record carries the text, as a saved schematic would.
CInst* AddText(CInstCustom* pModule, const char* pszText, SAt at)
{
    CInst* pText = CreateInstById(kPresetStringTypeId, pModule, at.xy);
    if (!pText)
        return nullptr;
    pModule->GetModuleContents().AddInst(pText);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << 1 << CString(pszText) << static_cast<BYTE>(0) << CString(pszText) << FLT_MAX;
        ar.Close();
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    pText->LoadData(ar, 171);
    return pText->GetOutputCount() > 0 ? pText : nullptr;
}

// A host parameter: a preset Float linked to the manager, named by a text, at a starting value.
CInstPresetBase* AddParameter(CInstCustom* pModule, CInst* pManager, const char* pszName, float value, SAt at)
{
    auto* pFloat = dynamic_cast<CInstPresetBase*>(CreateInstById(kPresetFloatTypeId, pModule, at.xy));
    if (!pFloat)
        return nullptr;
    pModule->GetModuleContents().AddInst(pFloat);
    CInst* pName = AddText(pModule, pszName, {{at.xy[0] - 12, at.xy[1]}});
    if (!pName || pFloat->GetInputCount() < 3)
        return nullptr;
    pModule->AddLink(pManager->GetOutput(0), pFloat->GetInput(0))->NotifyEnds();
    pModule->AddLink(pName->GetOutput(0), pFloat->GetInput(2))->NotifyEnds();
    pFloat->SetHostValue(0, value);
    return pFloat;
}

// The module's input and output components carry no face of their own in the catalogue: give
// each its one connector.
void EnsureModuleIoSymbols()
{
    if (!GetInstSymbol(kAllOutTypeId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kAllOutTypeId);
        p->SetFaceRect(Gdiplus::RectF(0, 0, 8, 2));
        p->AddInput(1, kConnectorTemplate, "", "");
    }
    if (!GetInstSymbol(kAllInTypeId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kAllInTypeId);
        p->SetFaceRect(Gdiplus::RectF(0, 0, 8, 2));
        p->AddOutput(1, kConnectorTemplate, "", "");
    }
}

CInst* AddInst(CInstCustom* pModule, WORD typeId, SAt at)
{
    CInst* p = CreateInstById(typeId, pModule, at.xy);
    if (p)
        pModule->GetModuleContents().AddInst(p);
    return p;
}

bool Link(CInstCustom* pModule, CInst* pFrom, int output, CInst* pTo, int input)
{
    if (!pFrom || !pTo || output >= pFrom->GetOutputCount() || input >= pTo->GetInputCount())
        return false;
    CLink* pLink = pModule->AddLink(pFrom->GetOutput(output), pTo->GetInput(input));
    if (!pLink)
        return false;
    pLink->NotifyEnds();
    return true;
}

constexpr WORD kMidiToVoicesTypeId = 365, kVoicesTypeId = 610, kPolyToMonoTypeId = 8, kEnvelopeTypeId = 481;
constexpr WORD kPresetBoolTypeId = 462;
// The export type hosts list as an instrument.
constexpr DWORD kSynthExportType = 24;

// The voices' outputs the voice code reads.
constexpr int kVoicesVelocity = 1, kVoicesFrequency = 2, kVoicesGate = 3;

// The synthesizer's host parameters, in the order the host numbers them.
struct SSynthParameter {
    const char* pszName;
    float value;
};
const SSynthParameter kSynthKnobs[] = {{"Cutoff", 0.6f}, {"Resonance", 0.3f}, {"Release", 0.25f}, {"Volume", 0.8f}};

// The poly synthesizer: the module's MIDI input to voices, each voice through the voice code and its
// envelope, summed, at the volume to two module outputs; four knobs and the wave switch are host
// parameters. Empty when built, else what failed.
std::string BuildSynth(CInstCustom* pModule, std::vector<CInstPresetBase*>& parameters)
{
    CInst* pMidi = AddInst(pModule, kAllInTypeId, {{2, 30}});
    CInst* pToVoices = AddInst(pModule, kMidiToVoicesTypeId, {{12, 30}});
    CInst* pVoices = AddInst(pModule, kVoicesTypeId, {{24, 30}});
    CInstStreamCode* pVoice = AddCode(pModule, kVoiceText, {{40, 30}});
    CInst* pEnvelope = AddInst(pModule, kEnvelopeTypeId, {{58, 40}});
    CInstStreamCode* pLevel = AddCode(pModule, kVoiceLevelText, {{70, 30}});
    CInst* pSum = AddInst(pModule, kPolyToMonoTypeId, {{84, 30}});
    CInstStreamCode* pVolume = AddCode(pModule, kVolumeText, {{94, 30}});
    if (!pMidi || !pToVoices || !pVoices || !pVoice || !pEnvelope || !pLevel || !pSum || !pVolume)
        return "a part of the synthesizer was not made (or its code did not compile)";
    if (pVoice->GetInputCount() != 7 || pVoice->GetOutputCount() != 3)
        return "the voice code has other connectors";
    bool ok = Link(pModule, pMidi, 0, pToVoices, 0) && Link(pModule, pToVoices, 0, pVoices, 0) &&
              Link(pModule, pVoices, kVoicesFrequency, pVoice, 0) && Link(pModule, pVoices, kVoicesGate, pVoice, 1) &&
              Link(pModule, pVoices, kVoicesVelocity, pVoice, 2) && Link(pModule, pVoice, 2, pEnvelope, 0) &&
              Link(pModule, pVoice, 1, pLevel, 0) && Link(pModule, pEnvelope, 0, pLevel, 1) &&
              Link(pModule, pLevel, 1, pSum, 0) && Link(pModule, pSum, 0, pVolume, 0);
    if (!ok)
        return "the voice's parts could not be linked";
    for (int channel = 0; channel < 2; ++channel) {
        CInst* pOut = AddInst(pModule, kAllOutTypeId, {{110, 30.0f + 4 * static_cast<float>(channel)}});
        if (!Link(pModule, pVolume, 1 + channel, pOut, 0))
            return "the module's outputs could not be made";
    }
    if (pModule->GetInputCount() != 1 || pModule->GetInput(0)->GetType() != kConnectorMidi)
        return "the module has no MIDI input";

    CInst* pManager = AddInst(pModule, kPresetManagerTypeId, {{2, 60}});
    if (!pManager || pManager->GetOutputCount() < 1)
        return "no preset manager";
    // Cutoff, resonance and release are the voice code's inputs 3 to 5, the volume the volume code's 1.
    const std::pair<CInst*, int> targets[] = {{pVoice, 3}, {pVoice, 4}, {pVoice, 5}, {pVolume, 1}};
    float x = 20;
    for (size_t i = 0; i < std::size(kSynthKnobs); ++i, x += 26) {
        CInstPresetBase* p = AddParameter(pModule, pManager, kSynthKnobs[i].pszName, kSynthKnobs[i].value, {{x, 60}});
        if (!p || !Link(pModule, p, 0, targets[i].first, targets[i].second))
            return std::string("the parameter ") + kSynthKnobs[i].pszName + " could not be made";
        parameters.push_back(p);
    }
    auto* pWave = dynamic_cast<CInstPresetBase*>(AddInst(pModule, kPresetBoolTypeId, {{x, 60}}));
    CInst* pWaveName = AddText(pModule, "Square", {{x - 12, 60}});
    if (!pWave || !pWaveName || !Link(pModule, pManager, 0, pWave, 0) || !Link(pModule, pWaveName, 0, pWave, 2) ||
        !Link(pModule, pWave, 0, pVoice, 6))
        return "the wave switch could not be made";
    parameters.push_back(pWave);
    return "";
}

// The tone demo: the tone sequence through the tremolo and the gain, mixed into the host's input
// and played by a device output as well. Empty when built, else what failed.
std::string BuildDemo(CInstCustom* pModule)
{
    CInstStreamCode* pTone = AddCode(pModule, kToneText, {{4, 4}});
    CInstStreamCode* pTremolo = AddCode(pModule, kTremoloText, {{30, 4}});
    CInstStreamCode* pMix = AddCode(pModule, kMixText, {{56, 4}});
    if (!pTone || !pTremolo || !pMix || pMix->GetInputCount() < 3 || pMix->GetOutputCount() < 3) {
        return "a code component did not compile";
    }
    pModule->AddLink(pTone->GetOutput(1), pTremolo->GetInput(0))->NotifyEnds();
    // Half depth and half gain: the tremolo swings between 0.25 and 0.5 of the tone.
    const SAt managerAt{{4, 30}};
    CInst* pManager = CreateInstById(kPresetManagerTypeId, pModule, managerAt.xy);
    if (!pManager || pManager->GetOutputCount() < 1) {
        return "no preset manager";
    }
    pModule->GetModuleContents().AddInst(pManager);
    CInstPresetBase* pGain = AddParameter(pModule, pManager, "Gain", 0.5f, {{30, 30}});
    CInstPresetBase* pDepth = AddParameter(pModule, pManager, "Tremolo Depth", 0.5f, {{54, 30}});
    if (!pGain || !pDepth || pTremolo->GetInputCount() < 3) {
        return "the host parameters could not be made";
    }
    pModule->AddLink(pDepth->GetOutput(0), pTremolo->GetInput(1))->NotifyEnds();
    pModule->AddLink(pGain->GetOutput(0), pTremolo->GetInput(2))->NotifyEnds();
    pModule->AddLink(pTremolo->GetOutput(1), pMix->GetInput(0))->NotifyEnds();
    for (int channel = 0; channel < 2; ++channel) {
        // Channel 0 above channel 1: module connectors are numbered by their inner places.
        const SAt inAt{{70, 26.0f + 4 * static_cast<float>(channel)}}, outAt{{84, 4.0f + 4 * static_cast<float>(channel)}};
        CInst* pIn = CreateInstById(kAllInTypeId, pModule, inAt.xy);
        CInst* pOut = CreateInstById(kAllOutTypeId, pModule, outAt.xy);
        if (!pIn || !pOut || pIn->GetOutputCount() < 1 || pOut->GetInputCount() < 1) {
            return "the module's inputs and outputs could not be made";
        }
        pModule->GetModuleContents().AddInst(pIn);
        pModule->GetModuleContents().AddInst(pOut);
        pModule->AddLink(pIn->GetOutput(0), pMix->GetInput(1 + channel))->NotifyEnds();
        pModule->AddLink(pMix->GetOutput(1 + channel), pOut->GetInput(0))->NotifyEnds();
    }

    const SAt deviceAt{{84, 14}};
    CInst* pDevice = CreateInstById(kTypeIdStreamDirectSoundOut, pModule, deviceAt.xy);
    if (!pDevice || pDevice->GetInputCount() < 2) {
        return "no device output";
    }
    pModule->GetModuleContents().AddInst(pDevice);
    for (int channel = 0; channel < 2; ++channel)
        pModule->AddLink(pMix->GetOutput(1 + channel), pDevice->GetInput(channel))->NotifyEnds();

    return "";
}

} // namespace

const char kUsage[] = "usage: qn-demo [--synth] OUTPUT_FOLDER [TEMPLATE]\n"
                      "Makes the demo plug-in file in OUTPUT_FOLDER (made when missing) from the plug-in\n"
                      "template (vst3_64.dll beside qn-demo) and prints its path; the demo schematic is\n"
                      "saved beside it as demo.qnm. With --synth it makes the poly synthesizer played by\n"
                      "MIDI notes instead, whose schematic is saved as synth.qnm.\n";

int main(int argc, char** argv)
{
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const bool bSynth = argc > 1 && !std::strcmp(argv[1], "--synth");
    if (bSynth) {
        --argc;
        ++argv;
    }
    if (argc < 2 || argc > 3) {
        std::fputs(kUsage, stderr);
        return 64;
    }
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "qn-demo: unknown option %s\n%s", argv[i], kUsage);
            return 64;
        }
    }
    namespace fs = std::filesystem;
    const fs::path binFolder = fs::path(GetOwnBinaryPath().GetString()).parent_path();
    const std::string templatePath = argc == 3 ? argv[2] : (binFolder / "vst3_64.dll").string();
    std::error_code ec;
    std::string reason;
    if (!CheckElfFile(templatePath.c_str(), &reason)) {
        std::fprintf(stderr, "qn-demo: %s is not a plug-in template: %s\n", templatePath.c_str(), reason.c_str());
        return 1;
    }
    if (fs::exists(argv[1], ec) && !fs::is_directory(argv[1], ec)) {
        std::fprintf(stderr, "qn-demo: %s is not a folder\n", argv[1]);
        return 1;
    }
    fs::create_directories(argv[1], ec);
    if (ec) {
        std::fprintf(stderr, "qn-demo: cannot make the folder %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    SetMessageSinkHeadless(true);
    InstallModuleSeams();
    EnsureModuleIoSymbols();

    CSchematicDocument document;
    CSynth& synth = document.GetSynth();
    CInstCustom* pModule = document.GetRoot();
    std::vector<CInstPresetBase*> parameters;
    const std::string failure = bSynth ? BuildSynth(pModule, parameters) : BuildDemo(pModule);
    if (!failure.empty()) {
        std::fprintf(stderr, "qn-demo: %s\n", failure.c_str());
        return 1;
    }
    CExportVst3Settings record;
    record.m_pluginName = bSynth ? "Quarnel Synth" : "Quarnel Demo";
    record.m_vendor = "Quarnel";
    record.m_nVersion = 1;
    // Fixed class ids, so a host that saw a demo once knows it again.
    StringToGuid(bSynth ? "{3D9B7C41-2E6F-4A85-B1C3-7F0E9D2A6B58}" : "{6A3E1F52-8C4D-4B7A-9E21-5D0C7B3A9F10}",
                 record.m_classId);
    if (bSynth)
        record.m_nExportType = kSynthExportType;
    record.m_nRubyLibraries = 0;
    record.m_folder = argv[1];
    const CString target = record.GetTargetPath("");
    if (!ExportVst3FromTemplate(pModule, templatePath.c_str(), target, record, true)) {
        for (const MessageBoxRecord& box : TakeMessageBoxes())
            std::fprintf(stderr, "qn-demo: %s\n", box.text.GetString());
        std::fprintf(stderr, "qn-demo: export failed\n");
        return 1;
    }
    // The schematic keeps both exports' settings, so that the editor exports it again as it is.
    auto pVst = std::make_unique<CExportVstSettingsSet>();
    pVst->m_vst3[1] = record;
    synth.StoreVstExportSettings(pModule, std::move(pVst));
    auto pExe = std::make_unique<CExportSettingsPair>();
    pExe->m_exe[1].m_name = record.m_pluginName;
    pExe->m_exe[1].m_folder = record.m_folder;
    pExe->m_exe[1].m_nRubyLibraries = 0;
    pExe->m_exe[1].m_bPack = 0;
    synth.StoreExeExportSettings(pModule, std::move(pExe));
    CString error;
    if (!document.Save((std::filesystem::path(argv[1]) / (bSynth ? "synth.qnm" : "demo.qnm")).c_str(), error)) {
        std::fprintf(stderr, "qn-demo: %s\n", error.GetString());
        return 1;
    }
    std::printf("%s\n", target.GetString());
    return 0;
}
