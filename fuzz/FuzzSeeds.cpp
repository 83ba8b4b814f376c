// Writes the seed inputs of every fuzz target with this project's own writers, one folder per
// target: fuzz_seeds OUTPUT_FOLDER.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "FuzzPresets.h"
#include "FuzzSupport.h"
#include "components/io/NetworkComponents.h"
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
#include "editor/support/ExportSettings.h"
#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/Tags.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/ImageCodecs.h"
#include "platform/mfc/File.h"
#include "plugin/AppInfo.h"
#include "plugin/BundleWriter.h"
#include "plugin/Export.h"
#include "plugin/Paths.h"
#include "plugin/SchematicFile.h"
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
#include "tests/support/HttpTestServer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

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

// The bytes of a zipped archive of what write writes.
std::vector<BYTE> Zipped(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    {
        CZippedArchive zip(&file, CArchive::store);
        write(zip.GetArchive());
        zip.Close();
    }
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

std::vector<BYTE> FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), {});
}

std::vector<BYTE> Prefixed(BYTE first, const std::vector<BYTE>& rest)
{
    std::vector<BYTE> bytes{first};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// A DSP code component feeding both outputs of pModule, with a preset manager and a Float.
void FillDemoModule(CInstCustom* pModule)
{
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
}

CInstCustom* DemoModule(CSynth& synth)
{
    auto* pModule = new CInstCustom(1, synth.m_pTopModule, nullptr);
    synth.m_pTopModule->GetModuleContents().AddInst(pModule);
    FillDemoModule(pModule);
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
    const std::vector<BYTE> zipped = Zipped([&](CArchive& ar) { WriteVst3Archive(pModule, ar, record, true); });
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

// Images of every encoder the drawing layer has, and icons holding a PNG and a bitmap.
void ImageSeeds()
{
    Gdiplus::Bitmap bitmap(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            bitmap.SetPixel(x, y, Gdiplus::Color(static_cast<BYTE>(60 * y), static_cast<BYTE>(60 * x), 200, 40));
    const struct {
        const CLSID* pClsid;
        const char* pszName;
    } encoders[] = {{&Gdiplus::kEncoderPng, "png"}, {&Gdiplus::kEncoderBmp, "bmp"}, {&Gdiplus::kEncoderJpeg, "jpeg"},
                    {&Gdiplus::kEncoderGif, "gif"}, {&Gdiplus::kEncoderTiff, "tiff"}};
    std::vector<BYTE> png, bmp;
    for (const auto& e : encoders) {
        std::vector<BYTE> bytes;
        if (bitmap.Encode(*e.pClsid, bytes) != Gdiplus::Ok)
            continue;
        Seed("image", e.pszName, bytes);
        if (e.pClsid == &Gdiplus::kEncoderPng)
            png = bytes;
        if (e.pClsid == &Gdiplus::kEncoderBmp)
            bmp = bytes;
    }
    // An icon directory of one entry, then the image: a PNG as it is, a bitmap without its file
    // header, its height doubled for the AND mask that follows it.
    const auto icon = [](std::vector<BYTE> image) {
        std::vector<BYTE> bytes = {0, 0, 1, 0, 1, 0, 4, 3, 0, 0, 1, 0, 32, 0};
        for (uint32_t v : {static_cast<uint32_t>(image.size()), uint32_t(22)})
            for (int shift : {0, 8, 16, 24})
                bytes.push_back(static_cast<BYTE>(v >> shift));
        bytes.insert(bytes.end(), image.begin(), image.end());
        return bytes;
    };
    if (!png.empty())
        Seed("image", "ico-png", icon(png));
    if (bmp.size() > 14 + 40) {
        std::vector<BYTE> dib(bmp.begin() + 14, bmp.end());
        dib[8] = static_cast<BYTE>(dib[8] * 2);
        dib.resize(dib.size() + 3 * 4, 0);
        Seed("image", "ico-bmp", icon(dib));
    }
}

void SvgSeeds()
{
    Seed("svg", "shapes",
         std::string("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"48\" "
                     "viewBox=\"0 0 32 24\"><g transform=\"translate(1,2) rotate(10)\" style=\"fill:#c03;stroke:red\">"
                     "<rect x=\"1\" y=\"1\" width=\"10\" height=\"6\" rx=\"2\"/><circle cx=\"20\" cy=\"8\" r=\"4\"/>"
                     "<path d=\"M1 20 L5 22 Q8 18 12 20 A4 3 30 0 1 20 20 C22 18 24 22 28 20 Z\" fill-rule=\"evenodd\"/>"
                     "</g><polyline points=\"1,1 5,5 9,1\" stroke-width=\"0.5mm\"/></svg>\n"));
    Seed("svg", "gradients",
         std::string("<svg width=\"2in\" height=\"50%\" preserveAspectRatio=\"xMidYMid slice\" viewBox=\"0 0 10 10\">"
                     "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"rgb(10,20,30)\"/>"
                     "<stop offset=\"1\" stop-color=\"blue\" stop-opacity=\".5\"/></linearGradient>"
                     "<radialGradient id=\"r\" cx=\"50%\"/></defs><ellipse rx=\"4\" ry=\"2\" fill=\"url(#g)\"/>"
                     "<polygon points=\"0,0 10,0 5,8\" fill=\"url(#r)\" opacity=\"0.7\"/><line x1=\"0\" y1=\"0\" x2=\"1em\" "
                     "y2=\"2ex\" stroke=\"#abc\" transform=\"matrix(1 0 0 1 2 2) skewX(5) scale(2)\"/></svg>"));
}

// A schematic of the demo module's components, as its file is saved plain and zipped.
void SchematicSeeds()
{
    CSchematicDocument document;
    FillDemoModule(document.GetRoot());
    const auto write = [&](CArchive& ar) { WriteSchematicFile(ar, document.GetSynth(), document.GetRoot()); };
    Seed("schematic", "plain", Written(write));
    Seed("schematic", "zipped", Zipped(write));
}

// A module file as the toolbox saves it (whole, and its header only), and the same module in the older
// layout of a skipped word, the version and the module's record.
void ToolboxModuleSeeds()
{
    CSynth synth;
    CInstCustom* pSource = DemoModule(synth);
    CTempFolder folder;
    if (!folder.Create())
        return;
    const fs::path path = fs::path(folder.GetPath().GetString()) / "seed.hom";
    CModule module("Seed", pSource);
    module.SetTags({"Seeds", "Filters"});
    if (module.Save(path.string().c_str())) {
        const std::vector<BYTE> bytes = FileBytes(path);
        Seed("toolboxmodule", "module", Prefixed(0, bytes));
        Seed("toolboxmodule", "header", Prefixed(2, bytes));
    }
    Seed("toolboxmodule", "older", Prefixed(1, Written([&](CArchive& ar) {
        ar << static_cast<DWORD>(0) << static_cast<WORD>(GetCurrentFileVersion());
        pSource->Save(ar);
    })));
}

// A tag file as the toolbox writes one for a tagged component type, and a "quick.setting" text.
void UserSettingsSeeds()
{
    CTempFolder home;
    if (!home.Create())
        return;
    const char* pszHome = std::getenv("HOME");
    const std::string savedHome = pszHome ? pszHome : "";
    setenv("HOME", home.GetPath().GetString(), 1);
    ForgetUserDataFolder();
    if (CInstSymbol* pSymbol = GetInstSymbol(kDspCodeTypeId)) {
        const std::vector<CString> saved = pSymbol->GetTags();
        pSymbol->GetTags() = {"Seed tag"};
        SaveAllTags({});
        pSymbol->GetTags() = saved;
        for (const auto& entry : fs::directory_iterator(GetTagsFolder().GetString()))
            Seed("usersettings", "tag-" + entry.path().stem().string(), Prefixed(0, FileBytes(entry.path())));
    }
    if (pszHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
    ForgetUserDataFolder();
    const std::string quick = "586=CTRL+SHIFT+S\n1074 = alt + f5\r\n189=SHIFT+NUMPAD7\n=X\n";
    Seed("usersettings", "quick", Prefixed(1, std::vector<BYTE>(quick.begin(), quick.end())));
}

// The first byte, then each part behind its length (less the bias) in nLengthBytes little-endian bytes.
std::vector<BYTE> Framed(BYTE first, const std::vector<std::string>& parts, int nLengthBytes, size_t bias)
{
    std::vector<BYTE> bytes{first};
    for (const std::string& part : parts) {
        for (int i = 0; i < nLengthBytes; ++i)
            bytes.push_back(static_cast<BYTE>((part.size() - bias) >> (8 * i)));
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

// Board replies, each chunk behind its length byte (length - 1).
void BoardSeeds()
{
    const auto chunks = [](BYTE kind, const std::vector<std::string>& parts) { return Framed(kind, parts, 1, 1); };
    Seed("board", "gantrio",
         chunks(0, {"#B\x05#D\x11"s, "#A\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a"s,
                    "#C\x01\x02\x10\x20#C\x05\x00"s, "#V\x02\x01\x05\x00\x00#H\x07"s,
                    "#Z\x00\x01#E"s}));
    std::string io("RBB", 3);
    io.append(21, '\x5a');
    Seed("board", "emacsys",
         chunks(1, {io, "RKA023", "RKB1,xxxx0,1", "RKN+CMGR: \"REC UNREAD\",\"+4912345\",hello there", "RKP+4912345",
                    "RKM", "RKS", "R\0D"s, "EKC"}));
    const std::string owl = "3,1,230.5,2,12.25,7,0.001";
    Seed("board", "owl", Prefixed(2, std::vector<BYTE>(owl.begin(), owl.end())));
}

// What a device sends over a serial line, behind the mode byte and the end byte.
void SerialSeeds()
{
    const struct {
        const char* pszName;
        std::string bytes;
    } lines[] = {
        {"text", "\0\0hello\r\n"s},
        {"hex", "\1\0\x00\x0a\xff"s},
        {"lines", "\2\nline one\nline two\npartial"s},
        {"hex-lines", "\3\xff\x01\x02\xff\x03\xff"s},
    };
    for (const auto& l : lines)
        Seed("serial", l.pszName, l.bytes);
}

// Blocks from a peer: the first byte picks the component and modes, a 16-bit length goes before
// each block.
void NetworkSeeds()
{
    const auto blocks = [](BYTE mode, const std::vector<std::string>& parts) { return Framed(mode, parts, 2, 0); };
    const std::string address(kSocketAddressSize, '\x7f');
    Seed("network", "client-text", blocks(0, {"hello", "second line\r\n"}));
    Seed("network", "server-text", blocks(1, {kNetworkHandshake, "data"}));
    Seed("network", "client-hex", blocks(2, {"\x00\x01\xfe\xff"s}));
    Seed("network", "server-datagrams", blocks(5, {address + "from a peer", address + kNetworkHandshake, address}));
}

// Web server answers: the first byte picks the component, then the raw answer.
void HttpAnswerSeeds()
{
    std::vector<BYTE> png;
    Gdiplus::Bitmap(2, 2).Encode(Gdiplus::kEncoderPng, png);
    const std::string image(png.begin(), png.end());
    const struct {
        BYTE first;
        const char* pszName;
        std::string answer;
    } answers[] = {
        {0, "text", CHttpTestServer::Ok("Hello, world")},
        {0, "chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n5\r\nHello\r\n0\r\n\r\n"},
        {0, "redirect", CHttpTestServer::Reply("302 Found", "text/html", "moved", "Location: /b\r\n")},
        {0, "cut", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\nConnection: close\r\n\r\nshort"},
        {1, "bitmap", CHttpTestServer::Ok(image, "image/png")},
        {2, "file", CHttpTestServer::Unsized("file bytes")},
        {6, "file-overwrite", CHttpTestServer::Ok("again", "application/octet-stream")},
    };
    for (const auto& a : answers)
        Seed("httpanswer", a.pszName, Prefixed(a.first, std::vector<BYTE>(a.answer.begin(), a.answer.end())));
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
    ImageSeeds();
    SvgSeeds();
    SchematicSeeds();
    ToolboxModuleSeeds();
    UserSettingsSeeds();
    BoardSeeds();
    SerialSeeds();
    NetworkSeeds();
    HttpAnswerSeeds();
    FuzzEndRun();
    std::printf("%d seeds in %s\n", g_written, argv[1]);
    return 0;
}
