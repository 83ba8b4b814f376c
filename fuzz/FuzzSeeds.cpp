// Writes the seed inputs of every fuzz target with this project's own writers, one folder per
// target: fuzz_seeds OUTPUT_FOLDER.
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "FuzzPresets.h"
#include "FuzzSupport.h"
#include "components/stream/StreamCode.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleIO.h"
#include "editor/support/ExportSettings.h"
#include "engine/Synth.h"
#include "platform/mfc/File.h"
#include "plugin/BundleWriter.h"
#include "plugin/Export.h"
#include "plugin/TempFolder.h"
#include "plugin/ZipContainer.h"
#include "engine/MidiMessage.h"
#include "sequencer/MidiFile.h"
#include "sequencer/SeqClip.h"
#include "sequencer/SeqIO.h"
#include "sequencer/SeqManager.h"
#include "sequencer/SeqBlock.h"
#include "sequencer/SeqTrack.h"
#include "sequencer/SeqTrackComponents.h"
#include "sequencer/WaveFileWriter.h"

namespace {

namespace fs = std::filesystem;

fs::path g_out;
int g_written = 0;

void Seed(const char* pszTarget, const std::string& name, const std::vector<BYTE>& bytes)
{
    fs::create_directories(g_out / pszTarget);
    std::ofstream(g_out / pszTarget / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ++g_written;
}

void Seed(const char* pszTarget, const std::string& name, const std::string& text)
{
    Seed(pszTarget, name, std::vector<BYTE>(text.begin(), text.end()));
}

std::vector<BYTE> Written(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

// A module of a DSP code component feeding both outputs, with a preset manager and a Float.
CInstCustom* DemoModule(CSynth& synth)
{
    auto* pModule = new CInstCustom(1, synth.m_pTopModule, nullptr);
    synth.m_pTopModule->GetModuleContents().AddInst(pModule);
    auto* pCode = static_cast<CInstStreamCode*>(CreateInstById(kDspCodeTypeId, pModule, nullptr));
    if (pCode) {
        pModule->GetModuleContents().AddInst(pCode);
        CMultiLineStateData state;
        state.m_text = "streamout out; float t = 0; t = t + 0.01; out = t;";
        pCode->SetData(&state);
        for (int channel = 0; channel < 2; ++channel) {
            CInst* pOut = CreateInstById(kAllOutTypeId, pModule, nullptr);
            if (!pOut || pCode->GetOutputCount() < 2)
                break;
            pModule->GetModuleContents().AddInst(pOut);
            pModule->AddLink(pCode->GetOutput(1), pOut->GetInput(0))->NotifyEnds();
        }
    }
    for (WORD typeId : {WORD(190), WORD(189), WORD(409)})
        if (CInst* p = CreateInstById(typeId, pModule, nullptr))
            pModule->GetModuleContents().AddInst(p);
    return pModule;
}

void PluginSeeds()
{
    CSynth synth;
    CInstCustom* pModule = DemoModule(synth);
    CExportVst3Settings record;
    record.m_pluginName = "Seed";
    record.m_nRubyLibraries = 0;
    const std::vector<BYTE> plain = Written([&](CArchive& ar) { WriteVst3Archive(pModule, ar, record, true); });
    CMemFile zippedFile;
    {
        CZippedArchive zip(&zippedFile, CArchive::store);
        WriteVst3Archive(pModule, zip.GetArchive(), record, true);
        zip.Close();
    }
    const std::vector<BYTE> zipped(zippedFile.GetData(), zippedFile.GetData() + zippedFile.GetLength());
    Seed("pluginheader", "archive", plain);
    Seed("pluginarchive", "archive", plain);
    Seed("plugin", "plain", plain);
    Seed("plugin", "zipped", zipped);
    Seed("zip", "plugin", zipped);
    Seed("zip", "plain", plain);
    std::vector<BYTE> small;
    CString error;
    const std::string text = "QnPg a small entry, zipped";
    if (ZipSingleEntry(reinterpret_cast<const BYTE*>(text.data()), text.size(), kZipEntryName, 5, small, error))
        Seed("zip", "small", small);

    // Records: one byte for the version (0: the newest), then the record as a module writes it.
    for (WORD typeId : {WORD(1), WORD(kAsmCodeTypeId), WORD(kDspCodeTypeId), WORD(189), WORD(190), WORD(409),
                        WORD(462), WORD(536), WORD(403), WORD(1159), WORD(1163)}) {
        CInst* p = CreateInstById(typeId, pModule, nullptr);
        if (!p)
            continue;
        std::vector<BYTE> bytes = {0};
        const std::vector<BYTE> rec = Written([&](CArchive& ar) { p->Save(ar); });
        bytes.insert(bytes.end(), rec.begin(), rec.end());
        Seed("records", "type-" + std::to_string(typeId), bytes);
        delete p;
    }
    std::vector<BYTE> module = {0};
    const std::vector<BYTE> rec = Written([&](CArchive& ar) { pModule->Save(ar); });
    module.insert(module.end(), rec.begin(), rec.end());
    Seed("records", "module", module);

    // A bundle over a small template: the schematic and a file entry.
    CTempFolder folder;
    if (folder.Create()) {
        const fs::path base(folder.GetPath().GetString());
        std::ofstream(base / "template", std::ios::binary) << "a template's bytes";
        std::ofstream(base / "lib.rb", std::ios::binary) << "puts 1";
        CBundleWriter writer((base / "template").c_str(), folder.GetPath());
        CMemFile schematic;
        schematic.Write(zipped.data(), static_cast<UINT>(zipped.size()));
        if (writer.AddEntry("mod.qns", BundleType::Memory, BundleRole::Schematic, &schematic) &&
            writer.AddFileEntry("lib.rb", BundleType::File, BundleRole::Library, (base / "lib.rb").c_str()) &&
            writer.Write((base / "bundled").c_str()) == CBundleWriter::writeOk) {
            std::ifstream in(base / "bundled", std::ios::binary);
            Seed("bundle", "bundle", std::vector<BYTE>((std::istreambuf_iterator<char>(in)), {}));
        }
    }
}

void PresetSeeds()
{
    CFuzzPresets presets(1160);
    std::vector<CString> names = {"First", "Second", "Third"};
    Seed("presetchunk", "all", Written([&](CArchive& ar) { presets.Storage()->WritePresetChunk(ar, names, false, true); }));
    Seed("presetchunk", "current", Written([&](CArchive& ar) { presets.Storage()->WritePresetChunk(ar, names, true, false); }));
    for (bool bCurrentOnly : {false, true}) {
        CString table;
        presets.Storage()->WritePresetTable(table, names, bCurrentOnly);
        Seed("presettable", bCurrentOnly ? "current" : "all", table.str());
    }
    CTempFolder folder;
    if (!folder.Create())
        return;
    for (bool bCurrentOnly : {false, true}) {
        const std::string path = (fs::path(folder.GetPath().GetString()) / "preset.fxb").string();
        CFuzzPresets saving(1164);
        saving.FeedText(0, path.c_str());
        saving.FeedText(1, "First\r\nSecond\r\nThird");
        saving.FeedBool(2, bCurrentOnly);
        saving.FeedText(3, "QnSd");
        saving.FeedInt(4, 1);
        saving.Storage()->L2R_TriggerId(saving.Storage()->NewTriggerId(), 5);
        std::ifstream in(path, std::ios::binary);
        if (in)
            Seed("presetfile", bCurrentOnly ? "program" : "bank", std::vector<BYTE>((std::istreambuf_iterator<char>(in)), {}));
    }
}

void TextSeeds()
{
    const struct {
        const char* pszTarget;
        const char* pszName;
        const char* pszText;
    } texts[] = {
        {"asm", "stream", "streamin a; streamout b; movaps xmm0, a; mulps xmm0, xmm0; movaps b, xmm0;"},
        {"asm", "labels", "float f = 0.5; int n = 3; loop: movss xmm1, f; dec eax; jnz loop; mov eax, n;"},
        {"asm", "stages", "x86_64; stage(2); streamout o; float c = 1; movaps xmm0, c; movaps o, xmm0;"},
        {"dsp", "tone", "streamout tone; float ph = 0; ph = ph + 0.01; ph = (ph > 1) ? ph - 1 : ph; tone = sin1(ph);"},
        {"dsp", "gain", "streamin x; streamin g; streamout y; y = x * g;"},
        {"dsp", "arrays", "streamout o; float a[4]; int i = 0; a[i] = 1; o = a[0] + max(1, 2) - abs(-3);"},
        {"evaluator", "sum", "1 + 2 * 3 - 4 / 5"},
        {"evaluator", "vars", "a = 3; b = a ^ 2; sin(b) + cos(a) * sqrt(2)"},
        {"evaluator", "calls", "min(1, max(2, 3)) + pow(2, 10) % 7"},
        {"format", "number", "%d items at %.2f, %s"},
        {"format", "widths", "%-8.3f|%+5d|%x|%%|%e"},
        {"styles", "values", "ColorSchematicBackground = #F3F3F3\nGridSize = 8\nLinkWidth = 1.5\n"},
        {"styles", "reference", "ColorA = #102030\nColorB = ColorA\n// comment\n"},
    };
    for (const auto& t : texts)
        Seed(t.pszTarget, t.pszName, std::string(t.pszText));
    // The first byte chooses the read size.
    Seed("midi", "notes", std::vector<BYTE>{0, 0x90, 60, 100, 62, 90, 0x80, 60, 0, 0xF8, 0xB0, 7, 127});
    Seed("midi", "sysex", std::vector<BYTE>{3, 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7, 0xE0, 0, 64, 0xFE, 0xC0, 5});
}

// Wave files of every sample format the writer has, each behind the block-size byte.
void AudioFileSeeds()
{
    const fs::path temp = fs::temp_directory_path() / ("qn-fuzz-seed-" + std::to_string(getpid()) + ".wav");
    const float samples[] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.25f, -0.25f};
    for (int format = WAVE_SAMPLE_UINT8; format <= WAVE_SAMPLE_FLOAT32; ++format) {
        CWaveFileWriter writer;
        if (!writer.Open(temp.string().c_str(), format, 44100, 1 + format % 2))
            continue;
        writer.WriteSamples(samples, 7);
        writer.Close();
        std::ifstream in(temp, std::ios::binary);
        std::vector<BYTE> bytes{3};
        bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), {});
        Seed("audiofile", "wave-" + std::to_string(format), bytes);
    }
    std::error_code ec;
    fs::remove(temp, ec);
    // Three silent MPEG-1 layer III frames (128 kbit/s, 44.1 kHz, mono) of 417 bytes each.
    std::vector<BYTE> mpeg{0};
    for (int i = 0; i < 3; ++i) {
        const BYTE header[] = {0xFF, 0xFB, 0x90, 0xC0};
        mpeg.insert(mpeg.end(), header, header + 4);
        mpeg.resize(mpeg.size() + 413, 0);
    }
    Seed("audiofile", "mpeg", mpeg);
}

// A format 1 file of a tempo track and a note track, as the MIDI export writes it, plain and
// inside a RIFF RMID file.
void MidiFileSeeds()
{
    CTempFolder folder;
    if (!folder.Create())
        return;
    CMidiFile file;
    file.m_format = 1;
    file.m_trackCount = 2;
    file.m_division = 96;
    file.m_beatsPerTick = 1.0 / 96;
    file.m_tracks = {new CMidiBuffer, new CMidiBuffer};
    const std::vector<std::pair<double, std::vector<BYTE>>> events[2] = {
        {{0.0, {0xFF, 0x03, 0x04, 'S', 'e', 'e', 'd'}}, {0.0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}, {0.0, {0xFF, 0x2F, 0x00}}},
        {{0.0, {0xC0, 0x05}}, {0.0, {0x90, 60, 100}}, {0.5, {0x90, 64, 90}}, {0.5, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
         {1.0, {0x80, 60, 0}}, {1.5, {0xB0, 7, 127}}, {2.0, {0x90, 64, 0}}, {2.0, {0xE0, 0, 64}}, {2.0, {0xFF, 0x2F, 0x00}}},
    };
    for (int track = 0; track < 2; ++track)
        for (const auto& [time, bytes] : events[track]) {
            CMidiMessage message;
            message.Assign(bytes.data(), static_cast<int>(bytes.size()));
            file.m_tracks[track]->Add(time, message);
        }
    const std::string path = (fs::path(folder.GetPath().GetString()) / "seed.mid").string();
    if (!SaveMidiFile(path.c_str(), file))
        return;
    std::ifstream in(path, std::ios::binary);
    const std::vector<BYTE> smf((std::istreambuf_iterator<char>(in)), {});
    Seed("midifile", "format1", smf);
    std::vector<BYTE> rmid = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'};
    for (int shift : {0, 8, 16, 24})
        rmid.push_back(static_cast<BYTE>(smf.size() >> shift));
    rmid.insert(rmid.end(), smf.begin(), smf.end());
    Seed("midifile", "rmid", rmid);

    // Shapes that once went wrong: an event cut off at the track's end, a note-off on the tick of
    // end-of-track, a header counting fewer tracks than the file holds.
    const std::vector<BYTE> head = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96};
    const std::vector<BYTE> track = {'M', 'T', 'r', 'k', 0, 0, 0, 12, 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
    std::vector<BYTE> cut = head;
    cut.insert(cut.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 7, 0x00, 0x90, 60, 100, 0x00, 0xF0, 0x05});
    Seed("midifile", "cut-event", cut);
    std::vector<BYTE> twoTracks = head;
    for (int i = 0; i < 2; ++i)
        twoTracks.insert(twoTracks.end(), track.begin(), track.end());
    Seed("midifile", "uncounted-track", twoTracks);
    // Seeds under slow/ run alone under a time-out, not in the smoke run: 100,000 notes held at
    // once, then ended (a note-off once searched the held notes from the front).
    constexpr uint32_t kHeld = 100000;
    std::vector<BYTE> held = head;
    const uint32_t nBytes = kHeld * 4 * 2 + 4;
    held.insert(held.end(), {'M', 'T', 'r', 'k', BYTE(nBytes >> 24), BYTE(nBytes >> 16), BYTE(nBytes >> 8), BYTE(nBytes)});
    for (BYTE status : {0x90, 0x80})
        for (uint32_t i = 0; i < kHeld; ++i)
            held.insert(held.end(), {0x00, status, 60, 64});
    held.insert(held.end(), {0x00, 0xFF, 0x2F, 0x00});
    Seed("slow/midifile", "held-notes", held);
}

// SFZ texts: groups and regions, comments, a sample name with spaces; and, under slow/, a long
// sample name that never reaches its extension.
void SfzSeeds()
{
    Seed("sfz", "regions",
         std::string("// piano\r\n<group> lokey=c4 hikey=72 ampeg_release=0.5\r\n<region> sample=a b.wav key=60\n"
                     "<group>\tloop_mode=one_shot\n<region>\tsample=c.WAV\tlovel=10 hivel=99 count=2\r"));
    std::string slow = "<region> sample=a";
    while (slow.size() < 40000)
        slow += " b";
    Seed("slow/sfz", "sample-join", slow);
}

// Each track component with a clip of its kind over a medium, then the media pool; the first
// byte picks the newest version and the component, as the target reads it.
void SequencerSeeds()
{
    InstallSequencerSeams();
    const struct {
        WORD typeId;
        BYTE kind;
        const char* name;
    } tracks[] = {{804, 0, "audio"}, {805, 1, "midi"}, {189, 2, "automation"}};
    for (const auto& t : tracks) {
        CSynth synth;
        CSeqManager* pManager = synth.GetSeqManager();
        auto* pModule = new CInstCustom(1, synth.m_pTopModule, nullptr);
        synth.m_pTopModule->GetModuleContents().AddInst(pModule);
        CInst* pInst = CreateInstById(t.typeId, pModule, nullptr);
        auto* pOwner = dynamic_cast<ISeqIO*>(pInst);
        if (!pManager || !pOwner || !pOwner->GetTrack()) {
            delete pInst;
            continue;
        }
        pModule->GetModuleContents().AddInst(pInst);
        CSeqTrack* pTrack = pOwner->GetTrack();
        CSeqClip* pClip = pTrack->CreateClip(t.kind);
        pClip->SetStart(1.0, 0);
        // Each kind records into a new medium of the pool, as a recording does.
        if (auto* pStream = dynamic_cast<CInstSeqStream*>(pInst)) {
            pStream->m_mode = -1;
            pStream->m_counter = 12;
            CSeqBlockInfo block;
            block.m_samplesPerBeat = 22050.0;
            CSeqSegment segment;
            segment.m_frames = 3;
            pClip->RecordWave(pOwner, &block, &segment);
        }
        CMidiMessage note;
        note.FromShort(0x90, 60, 100);
        pClip->AddMidi(0.5, note);
        pClip->AddPoint(0.5, 0.75f);
        pTrack->AddClip(pClip);
        pManager->PrepareForSave();
        std::vector<BYTE> bytes = {static_cast<BYTE>(4 * t.kind)};
        const std::vector<BYTE> rec = Written([&](CArchive& ar) {
            pInst->SaveData(ar);
            pManager->SaveMedia(ar);
        });
        bytes.insert(bytes.end(), rec.begin(), rec.end());
        Seed("seqrecords", t.name, bytes);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: fuzz_seeds OUTPUT_FOLDER\n", stderr);
        return 64;
    }
    g_out = argv[1];
    FuzzStartUp();
    TextSeeds();
    PresetSeeds();
    PluginSeeds();
    AudioFileSeeds();
    MidiFileSeeds();
    SfzSeeds();
    SequencerSeeds();
    FuzzEndRun();
    std::printf("%d seeds in %s\n", g_written, argv[1]);
    return 0;
}
