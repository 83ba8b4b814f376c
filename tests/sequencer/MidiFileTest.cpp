#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/mfc/Archive.h"
#include "sequencer/MidiFile.h"
#include "tests/sequencer/MediaTools.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/TempDir.h"

namespace {

using Entry = CMidiBuffer::CEntry;

Bytes Chunk(const char* id, const Bytes& data)
{
    Bytes out(id, id + 4);
    const size_t n = data.size();
    for (int shift : {24, 16, 8, 0})
        out.push_back(static_cast<BYTE>(n >> shift));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes Header(WORD format, WORD tracks, BYTE division0, BYTE division1)
{
    return Chunk("MThd", {0, static_cast<BYTE>(format), 0, static_cast<BYTE>(tracks), division0, division1});
}

Bytes Join(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& b : parts)
        out.insert(out.end(), b.begin(), b.end());
    return out;
}

std::unique_ptr<CMidiFile> Parse(const Bytes& bytes)
{
    static const BYTE kNothing = 0;
    return CMidiFile::Parse(bytes.empty() ? &kNothing : bytes.data(), bytes.size());
}

// "beats:HEX" per entry, beats with three decimals.
std::vector<std::string> Listing(const CMidiBuffer& buffer)
{
    std::vector<std::string> out;
    for (const Entry* p : buffer) {
        char time[32];
        std::snprintf(time, sizeof(time), "%.3f:", p->m_time);
        out.push_back(time + p->m_pMessage->ToHexText().str());
    }
    return out;
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

std::vector<std::string> NamesOf(const CMidiFile& file)
{
    std::vector<std::string> out;
    for (const CString& name : file.m_trackNames)
        out.push_back(name.str());
    return out;
}

// Format 0, 96 ticks per quarter note: a name, tempo changes, running status through a note-on of
// velocity 0, and a note left open.
const Bytes kFormat0 = Join({Header(0, 1, 0, 96),
                             Chunk("MTrk", {0x00, 0xFF, 0x03, 0x04, 'L', 'e', 'a', 'd',   //
                                            0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,     // 120 bpm
                                            0x30, 0x90, 0x3C, 0x40,                       // tick 48
                                            0x00, 0x3E, 0x40,                             // running status
                                            0x30, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,     // 60 bpm at tick 96
                                            0x60, 0x80, 0x3C, 0x00,                       // tick 192
                                            0x81, 0x00, 0x90, 0x3E, 0x00,                 // tick 320
                                            0x00, 0x90, 0x40, 0x50,                       // never ended
                                            0x60, 0xFF, 0x2F, 0x00})});

TEST(MidiFile, ReadsAFormat0FileToBeatTimes)
{
    auto pFile = Parse(kFormat0);
    ASSERT_NE(pFile, nullptr);
    EXPECT_TRUE(pFile->m_bHeaderRead);
    EXPECT_EQ(pFile->m_format, 0);
    EXPECT_EQ(pFile->m_trackCount, 1);
    EXPECT_EQ(pFile->m_division, 96);
    EXPECT_DOUBLE_EQ(pFile->m_beatsPerTick, 1.0 / 96);
    ASSERT_EQ(pFile->m_tracks.size(), 1u);
    EXPECT_EQ(NamesOf(*pFile), std::vector<std::string>{"Lead"});
    const CMidiBuffer& track = *pFile->m_tracks[0];
    EXPECT_EQ(Listing(track), (std::vector<std::string>{"0.000:FF03044C656164", "0.000:FF510307A120", "0.500:903C40",
                                                        "0.500:903E40", "1.000:FF51030F4240", "2.000:803C00",
                                                        "3.333:903E00", "3.333:904050", "4.333:FF2F00",
                                                        "4.333:804000"}));
    // Each note ends with its own note-off; the open one at the track's last event.
    std::vector<const Entry*> order(track.begin(), track.end());
    EXPECT_EQ(order[2]->m_pPartner, order[5]);
    EXPECT_EQ(order[3]->m_pPartner, order[6]);
    EXPECT_EQ(order[7]->m_pPartner, order[9]);
    EXPECT_DOUBLE_EQ(track.GetLength(), 416.0 / 96);
}

TEST(MidiFile, ReadsAFormat1FileWithRunningStatusAndSkipsForeignChunks)
{
    const Bytes bytes = Join({Header(1, 2, 0x01, 0xE0),   // 480 ticks per quarter note
                              Chunk("MTrk", {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,         //
                                             0x83, 0x60, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0,   // tick 480
                                             0x00, 0xFF, 0x2F, 0x00}),
                              Chunk("XFIH", {1, 2, 3}),
                              Chunk("MTrk", {0x00, 0xC1, 0x05,         //
                                             0x00, 0x91, 0x3C, 0x40,   //
                                             0x81, 0x70, 0x3E, 0x41,   // tick 240, running status
                                             0x81, 0x70, 0x3C, 0x00,   // tick 480, velocity 0
                                             0x00, 0x81, 0x3E, 0x00,   //
                                             0x00, 0xE1, 0x00, 0x40,   //
                                             0x00, 0x20, 0x40,         // running pitch bend
                                             0x00, 0xFF, 0x2F, 0x00})});
    auto pFile = Parse(bytes);
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(pFile->m_format, 1);
    EXPECT_EQ(pFile->m_division, 480);
    ASSERT_EQ(pFile->m_tracks.size(), 2u);
    EXPECT_EQ(NamesOf(*pFile), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(Listing(*pFile->m_tracks[0]),
              (std::vector<std::string>{"0.000:FF510307A120", "1.000:FF51030927C0", "1.000:FF2F00"}));
    EXPECT_EQ(Listing(*pFile->m_tracks[1]),
              (std::vector<std::string>{"0.000:C105", "0.000:913C40", "0.500:913E41", "1.000:FF2F00", "1.000:E10040",
                                        "1.000:E12040", "1.000:913C00", "1.000:813E00"}));
    EXPECT_TRUE(pFile->m_tracks[1]->GetPendingNoteOns().empty());
}

TEST(MidiFile, ConvertsTicksWithTheDivision)
{
    const struct {
        const char* name;
        BYTE division0, division1;
        double expectBeatsPerTick;
    } cases[] = {
        {"96 per quarter note", 0x00, 96, 1.0 / 96},
        {"SMPTE 25 frames of 40 ticks", 0xE7, 40, 0.002},
        {"SMPTE 30 frames of 80 ticks", 0xE2, 80, 1.0 / 1200},
    };
    for (const auto& c : cases) {
        auto pFile = Parse(Join({Header(0, 1, c.division0, c.division1), Chunk("MTrk", {0x30, 0xB0, 7, 100})}));
        ASSERT_NE(pFile, nullptr) << c.name;
        EXPECT_DOUBLE_EQ(pFile->m_beatsPerTick, c.expectBeatsPerTick) << c.name;
        EXPECT_DOUBLE_EQ((*pFile->m_tracks[0]->begin())->m_time, 48 * c.expectBeatsPerTick) << c.name;
    }
}

TEST(MidiFile, ReadsLongMetaEventsBySystemExclusiveRunsAndTrailingDeltas)
{
    const std::string text(200, 'x');
    Bytes track = {0x00, 0xFF, 0x03, 0x81, 0x48};   // 200 bytes of name
    track.insert(track.end(), text.begin(), text.end());
    track.insert(track.end(), {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7,   // by its length field
                               0x00, 0xF7, 0x02, 0xF3, 0x01,                     // an escaped run
                               0x00, 0x90, 0x3C, 0x40,                           //
                               0x10, 0x80, 0x3C, 0x00,                           //
                               0x20});                                           // a delta and nothing
    auto pFile = Parse(Join({Header(0, 1, 0, 16), Chunk("MTrk", track)}));
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(NamesOf(*pFile), std::vector<std::string>{text});
    const std::vector<std::string> listing = Listing(*pFile->m_tracks[0]);
    ASSERT_EQ(listing.size(), 5u);
    EXPECT_EQ(listing[0].substr(0, 14), "0.000:FF038148");
    EXPECT_EQ(listing[0].size(), 14u + 2 * text.size());
    // System exclusive is kept as a device takes it, without the file's length field.
    EXPECT_EQ(std::vector<std::string>(listing.begin() + 1, listing.end()),
              (std::vector<std::string>{"0.000:F7F301", "0.000:F07E7F0901F7", "0.000:903C40", "1.000:803C00"}));
}

TEST(MidiFile, RefusesBrokenImages)
{
    const Bytes track = Chunk("MTrk", {0x00, 0x90, 0x3C, 0x40});
    const Bytes header = Header(0, 1, 0, 96);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"fewer than 8 bytes", {'M', 'T', 'h', 'd', 0, 0}},
        {"header only", header},
        {"header shorter than 6 bytes", Join({Chunk("MThd", {0, 0, 0, 1, 0}), track})},
        {"track before the header", Join({track, header})},
        {"no track count", Join({Header(0, 0, 0, 96), track})},
        {"division 0", Join({Header(0, 1, 0, 0), track})},
        {"SMPTE without ticks per frame", Join({Header(0, 1, 0xE7, 0), track})},
        {"chunk longer than the data", Join({header, Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 9, 0x00, 0x90, 0x3C}})},
        {"delta of five bytes", Join({header, Chunk("MTrk", {0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 0x3C, 0x40})})},
        {"delta cut short", Join({header, Chunk("MTrk", {0x00, 0x90, 0x3C, 0x40, 0x81})})},
        {"data byte before any status", Join({header, Chunk("MTrk", {0x00, 0x3C, 0x40})})},
        {"undefined status", Join({header, Chunk("MTrk", {0x00, 0x90, 0x3C, 0x40, 0x00, 0xF4})})},
        {"a bad second track", Join({header, track, Chunk("MTrk", {0x00, 0xFD})})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.bytes), nullptr) << c.name;
    EXPECT_THROW(CMidiFile::Parse(nullptr, 10), std::invalid_argument);
}

TEST(MidiFile, SurvivesEveryCutAndCorruptedByte)
{
    for (size_t n = 0; n < kFormat0.size(); ++n)
        EXPECT_EQ(CMidiFile::Parse(kFormat0.data(), n), nullptr) << n;
    for (size_t i = 0; i < kFormat0.size(); ++i)
        for (BYTE value : {0x00, 0x01, 0x7F, 0x80, 0x90, 0xF0, 0xF7, 0xFF}) {
            Bytes bytes = kFormat0;
            bytes[i] = value;
            auto pFile = Parse(bytes);
            if (!pFile)
                continue;
            for (const CMidiBuffer* pTrack : pFile->m_tracks) {
                double previous = 0.0;
                for (const Entry* p : *pTrack) {
                    ASSERT_NE(p->m_pMessage, nullptr);
                    EXPECT_GE(p->m_time, previous) << i << " " << int(value);
                    previous = p->m_time;
                }
            }
        }
}

TEST(MidiFile, LoadsPlainAndRiffFiles)
{
    TempDir dir;
    auto riff = [&](const std::string& form, DWORD dataSize, const Bytes& tail) {
        Bytes out = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
        out.insert(out.end(), form.begin(), form.end());
        for (int shift : {0, 8, 16, 24})
            out.push_back(static_cast<BYTE>(dataSize >> shift));
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    const DWORD size = static_cast<DWORD>(kFormat0.size());
    const struct {
        const char* name;
        Bytes bytes;
        bool expectRead;
    } cases[] = {
        {"plain", kFormat0, true},
        {"RMID", riff("RMIDdata", size, kFormat0), true},
        {"RMID with a chunk after its data", riff("RMIDdata", size, Join({kFormat0, Chunk("LIST", {1, 2, 3, 4})})), true},
        {"RMID data size past the end", riff("RMIDdata", size + 100, kFormat0), true},
        {"RMID data size short of the track", riff("RMIDdata", size - 1, kFormat0), false},
        {"RIFF of another form", riff("WAVEdata", size, kFormat0), false},
        {"RIFF of 19 bytes", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a', 0, 0, 0}, false},
        {"empty", {}, false},
        {"five bytes", {'M', 'T', 'h', 'd', 0}, false},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file("case.mid");
        WriteFile(path, c.bytes);
        auto pFile = LoadMidiFile(path.c_str());
        EXPECT_EQ(pFile != nullptr, c.expectRead) << c.name;
        if (pFile && c.expectRead) {
            EXPECT_EQ(pFile->m_tracks[0]->GetCount(), 10u) << c.name;
        }
    }
    EXPECT_EQ(LoadMidiFile(dir.file("missing.mid").c_str()), nullptr);
    EXPECT_EQ(LoadMidiFile(dir.path().string().c_str()), nullptr);
}

TEST(MidiFile, WritesVariableLengthQuantities)
{
    const struct {
        DWORD value;
        Bytes expect;
    } cases[] = {
        {0, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {144, {0x81, 0x10}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x200000, {0x81, 0x80, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
        {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Write([&](CArchive& ar) { WriteVarLen(ar, c.value); }), c.expect) << c.value;
}

CMidiMessage Message(const Bytes& bytes)
{
    CMidiMessage m;
    m.Assign(bytes.data(), static_cast<int>(bytes.size()));
    return m;
}

// Format 1 at 96 ticks per quarter note, as the MIDI export describes its files.
void DescribeAsExported(CMidiFile& file, WORD trackCount)
{
    file.m_format = 1;
    file.m_trackCount = trackCount;
    file.m_division = 96;
    file.m_beatsPerTick = 1.0 / 96;
}

TEST(MidiFile, WritesHeaderTracksAndDeltasAsStored)
{
    TempDir dir;
    CMidiFile file;
    DescribeAsExported(file, 3);
    file.m_tracks = {new CMidiBuffer, nullptr};
    file.m_tracks[0]->Add(0.5, Message({0x90, 0x3C, 0x40}));
    file.m_tracks[0]->Add(1.0, Message({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));   // as recorded
    file.m_tracks[0]->Add(2.0, Message({0x90, 0x3C, 0x00}));
    file.m_tracks[0]->Add(2.0, Message({0xFF, 0x2F, 0x00}));
    const std::string path = dir.file("out.mid");
    ASSERT_TRUE(SaveMidiFile(path.c_str(), file));
    // 1.5 beats at 96 ticks per quarter note are 144 ticks; system exclusive gets its length field
    // back, and end-of-track goes last although it sorts before the note at its time.
    EXPECT_EQ(ReadFile(path), Join({Chunk("MThd", {0, 1, 0, 3, 0, 96}),
                                    Chunk("MTrk", {0x30, 0x90, 0x3C, 0x40, 0x30, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01,
                                                   0xF7, 0x60, 0x90, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00}),
                                    Chunk("MTrk", {}), Chunk("MTrk", {})}));

    EXPECT_FALSE(SaveMidiFile(dir.file("missing/out.mid").c_str(), file));
    file.m_beatsPerTick = 0.0;
    EXPECT_FALSE(SaveMidiFile(dir.file("zero.mid").c_str(), file));
}

TEST(MidiFile, RoundTripsTracksThroughAFile)
{
    TempDir dir;
    CMidiFile file;
    DescribeAsExported(file, 2);
    file.m_tracks = {new CMidiBuffer, new CMidiBuffer};
    const std::string name(150, 'n');
    Bytes longName = {0xFF, 0x03, 0x81, 0x16};
    longName.insert(longName.end(), name.begin(), name.end());
    CMidiMessage nameMessage;
    nameMessage.AssignBytes(longName.data(), static_cast<int>(longName.size()));
    file.m_tracks[0]->Add(0.0, nameMessage);
    file.m_tracks[0]->Add(0.0, Message({0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}));
    file.m_tracks[0]->Add(3.0, Message({0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}));
    file.m_tracks[0]->Add(3.0, Message({0xFF, 0x2F, 0x00}));
    CMidiBuffer& notes = *file.m_tracks[1];
    for (const auto& [time, bytes] : std::vector<std::pair<double, Bytes>>{
             {0.0, {0xC0, 0x05}},
             {0.0, {0x90, 0x3C, 0x64}},
             {0.25, {0x91, 0x3C, 0x50}},
             {0.5, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
             {1.0, {0x80, 0x3C, 0x00}},
             {1.0, {0xB0, 0x07, 0x7F}},
             {1.5, {0xE0, 0x00, 0x40}},
             {2.75, {0x81, 0x3C, 0x00}},
             {4.0, {0xFF, 0x2F, 0x00}},
         })
        notes.Add(time, Message(bytes));
    const std::string path = dir.file("round.mid");
    ASSERT_TRUE(SaveMidiFile(path.c_str(), file));
    auto pRead = LoadMidiFile(path.c_str());
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->m_format, 1);
    EXPECT_EQ(pRead->m_trackCount, 2);
    EXPECT_EQ(pRead->m_division, 96);
    ASSERT_EQ(pRead->m_tracks.size(), 2u);
    EXPECT_EQ(NamesOf(*pRead), (std::vector<std::string>{name, ""}));
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(Listing(*pRead->m_tracks[i]), Listing(*file.m_tracks[i])) << i;
    EXPECT_DOUBLE_EQ(pRead->m_tracks[1]->GetLength(), 4.0);
}

// The notes of a track: "on time:channel:note:off time".
std::vector<std::string> NotesOf(const CMidiBuffer& buffer)
{
    std::vector<std::string> out;
    for (const Entry* p : buffer)
        if (p->IsNoteOn()) {
            char text[64];
            std::snprintf(text, sizeof(text), "%.3f:%d:%d:%.3f", p->m_time, p->GetChannel(), p->GetNote(),
                          p->m_pPartner ? p->m_pPartner->m_time : -1.0);
            out.push_back(text);
        }
    return out;
}

TEST(MidiFile, ReadsTheSameNotesOnEveryTrackAfterWritingBack)
{
    TempDir dir;
    const Bytes note = {0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00};
    const Bytes end = {0x00, 0xFF, 0x2F, 0x00};
    const struct {
        const char* name;
        Bytes bytes;
        std::vector<size_t> expectNotes;   // per track
    } cases[] = {
        {"a note-off on the tick of end-of-track",
         Join({Header(0, 1, 0, 96), Chunk("MTrk", {0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00})}),
         {1}},
        {"a header counting one of two tracks", Join({Header(1, 1, 0, 96), Chunk("MTrk", Join({note, end})),
                                                      Chunk("MTrk", Join({note, end}))}),
         {1, 1}},
        {"a header counting three of two tracks", Join({Header(1, 3, 0, 96), Chunk("MTrk", Join({note, end})),
                                                        Chunk("MTrk", Join({note, end}))}),
         {1, 1, 0}},
        {"a note-on cut at the track's end", Join({Header(0, 1, 0, 96), Chunk("MTrk", Join({note, {0x00, 0x90, 0x3E}}))}),
         {1}},
        {"end-of-track cut", Join({Header(0, 1, 0, 96), Chunk("MTrk", Join({note, {0x00, 0xFF, 0x2F, 0x04}}))}), {1}},
        {"system exclusive cut", Join({Header(0, 1, 0, 96), Chunk("MTrk", Join({note, {0x00, 0xF0, 0x05, 0x7E}}))}),
         {1}},
        {"meta event cut", Join({Header(0, 1, 0, 96), Chunk("MTrk", Join({note, {0x00, 0xFF, 0x03, 0x05, 'L'}}))}), {1}},
        {"one key held three times, ended in turn",
         Join({Header(0, 1, 0, 96), Chunk("MTrk", {0x00, 0x90, 0x3C, 0x40, 0x10, 0x3C, 0x41, 0x10, 0x3C, 0x42,   //
                                                   0x10, 0x80, 0x3C, 0x00, 0x10, 0x3C, 0x00, 0x10, 0x90, 0x3C, 0x00,
                                                   0x00, 0xFF, 0x2F, 0x00})}),
         {3}},
        {"system exclusive between notes on two channels",
         Join({Header(1, 1, 0, 96), Chunk("MTrk", {0x00, 0x90, 0x3C, 0x40, 0x00, 0x91, 0x3C, 0x40,          //
                                                   0x08, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7,          //
                                                   0x08, 0x81, 0x3C, 0x00, 0x08, 0x80, 0x3C, 0x00, 0x00, 0xFF,
                                                   0x2F, 0x00})}),
         {2}},
        {"a file with a cut event at its end, as a fuzzer found it",
         {0x4d, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00, 0x02, 0x01, 0xe0, 0x4d, 0x54,
          0x72, 0x6b, 0x00, 0x00, 0x00, 0x3a, 0x00, 0xff, 0x03, 0x05, 0x4c, 0x65, 0x61, 0x64, 0x00, 0xff,
          0x51, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x18, 0x08, 0x00, 0x90, 0x3c,
          0x64, 0x60, 0x3e, 0x64, 0x60, 0x80, 0x3c, 0x00, 0x00, 0x1e, 0x00, 0x0a, 0xb0, 0x07, 0x50, 0x05,
          0xe0, 0x00, 0x40, 0x05, 0xc0, 0x05, 0x05, 0xf0, 0x90, 0xf7, 0x00, 0xff, 0x2f, 0x04, 0x4d, 0x54},
         {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string first = dir.file("first.mid"), second = dir.file("second.mid");
        WriteFile(first, c.bytes);
        auto pFirst = LoadMidiFile(first.c_str());
        ASSERT_NE(pFirst, nullptr);
        ASSERT_TRUE(SaveMidiFile(second.c_str(), *pFirst));
        auto pSecond = LoadMidiFile(second.c_str());
        ASSERT_NE(pSecond, nullptr);
        ASSERT_EQ(pSecond->m_tracks.size(), c.expectNotes.size());
        EXPECT_EQ(pSecond->m_trackCount, c.expectNotes.size());
        for (size_t i = 0; i < c.expectNotes.size(); ++i) {
            const CMidiBuffer* pTrack = i < pFirst->m_tracks.size() ? pFirst->m_tracks[i] : nullptr;
            EXPECT_EQ(pTrack ? NotesOf(*pTrack).size() : 0u, c.expectNotes[i]) << "track " << i;
            if (pTrack) {
                EXPECT_EQ(NotesOf(*pSecond->m_tracks[i]), NotesOf(*pTrack)) << "track " << i;
                EXPECT_EQ(Listing(*pSecond->m_tracks[i]), Listing(*pTrack)) << "track " << i;
            }
        }
        // Written back, every track's last event is its end-of-track.
        const Bytes written = ReadFile(second);
        for (size_t at = 14; at + 8 <= written.size();) {
            const size_t n = size_t(written[at + 4]) << 24 | size_t(written[at + 5]) << 16 | size_t(written[at + 6]) << 8 |
                             written[at + 7];
            const Bytes body(written.begin() + long(at + 8), written.begin() + long(at + 8 + n));
            const Bytes tail = n >= 3 ? Bytes(body.end() - 3, body.end()) : Bytes();
            const bool bHasEnd = std::search(body.begin(), body.end(), end.begin() + 1, end.end()) != body.end();
            if (bHasEnd) {
                EXPECT_EQ(tail, Bytes(end.begin() + 1, end.end())) << "track at " << at;
            }
            at += 8 + n;
        }
    }
}

// Python's mido writes a file (or lists one's messages per track, one line each).
constexpr const char* kMidoScript = R"(import sys
import mido
if sys.argv[1] == 'write':
    f = mido.MidiFile(type=1, ticks_per_beat=96)
    tempo = mido.MidiTrack([mido.MetaMessage('track_name', name='Tempo', time=0),
                            mido.MetaMessage('set_tempo', tempo=500000, time=0),
                            mido.MetaMessage('end_of_track', time=384)])
    notes = mido.MidiTrack([mido.Message('program_change', channel=1, program=5, time=0),
                            mido.Message('note_on', channel=1, note=60, velocity=100, time=0),
                            mido.Message('sysex', data=[0x7E, 0x7F, 0x09, 0x01], time=48),
                            mido.Message('note_on', channel=1, note=64, velocity=90, time=24),
                            mido.Message('note_off', channel=1, note=60, velocity=0, time=24),
                            mido.Message('sysex', data=list(range(100)) * 2, time=48),
                            mido.Message('note_off', channel=1, note=64, velocity=0, time=96),
                            mido.MetaMessage('end_of_track', time=0)])
    f.tracks += [tempo, notes]
    f.save(sys.argv[2])
else:
    f = mido.MidiFile(sys.argv[2])
    print('type', f.type, 'ticks', f.ticks_per_beat, 'tracks', len(f.tracks))
    for i, track in enumerate(f.tracks):
        for message in track:
            print(i, message)
)";

// What mido writes reads with system exclusive as a device takes it; written back, mido reads the
// same messages in the same order, end-of-track last.
TEST(MidiFile, ReadsAndWritesWhatMidoDoes)
{
    SKIP_WITHOUT_MIDO();
    TempDir dir;
    const std::string script = dir.file("mido_file.py"), theirs = dir.file("theirs.mid"), ours = dir.file("ours.mid");
    std::ofstream(script) << kMidoScript;
    const std::string python = std::string("'") + QUARNEL_PYTHON + "' '" + script + "' ";
    ASSERT_TRUE(RunCommand(python + "write '" + theirs + "'"));
    auto pFile = LoadMidiFile(theirs.c_str());
    ASSERT_NE(pFile, nullptr);
    ASSERT_EQ(pFile->m_tracks.size(), 2u);
    EXPECT_EQ(NamesOf(*pFile), (std::vector<std::string>{"Tempo", ""}));
    std::vector<std::string> sysex;
    for (const std::string& line : Listing(*pFile->m_tracks[1]))
        if (line.find(":F0") != std::string::npos)
            sysex.push_back(line.substr(0, 20));
    EXPECT_EQ(sysex, (std::vector<std::string>{"0.500:F07E7F0901F7", "1.500:F0000102030405"}));
    EXPECT_EQ(NotesOf(*pFile->m_tracks[1]), (std::vector<std::string>{"0.000:1:60:1.000", "0.750:1:64:2.500"}));
    ASSERT_TRUE(SaveMidiFile(ours.c_str(), *pFile));

    const auto listing = [&](const std::string& path) {
        const std::string out = dir.file("listing.txt");
        EXPECT_TRUE(RunCommand(python + "list '" + path + "' > '" + out + "'"));
        std::ifstream in(out);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string expected = listing(theirs);
    EXPECT_NE(expected.find("1 MetaMessage('end_of_track', time=0)\n"), std::string::npos) << expected;
    EXPECT_EQ(listing(ours), expected);
}

} // namespace
