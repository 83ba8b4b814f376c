#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/stream/MemBlocks.h"
#include "platform/win32/Resources.h"
#include "sequencer/AudioFileReader.h"
#include "sequencer/WaveFileWriter.h"
#include "tests/sequencer/MediaTools.h"
#include "tests/support/TempDir.h"

namespace {

using AudioFile::CAbstractAudioFileReader;
using AudioFile::CMP3FileReader;
using AudioFile::CWaveFileReader;

std::vector<unsigned char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), {});
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

uint32_t U32(const std::vector<unsigned char>& b, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

uint16_t U16(const std::vector<unsigned char>& b, size_t at)
{
    uint16_t v = 0;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

void Put32(std::vector<unsigned char>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void Put16(std::vector<unsigned char>& b, uint16_t v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

void PutId(std::vector<unsigned char>& b, const char* id)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(id[i]));
}

// A wave file by hand: "fmt " of the given size and tag, then "data" with the bytes as given.
std::vector<unsigned char> HandMadeWave(uint16_t tag, uint16_t channels, uint16_t bits, const std::vector<unsigned char>& data,
                                        uint32_t fmtSize = 16, uint32_t claimedDataSize = 0xFFFFFFFF)
{
    std::vector<unsigned char> b;
    PutId(b, "RIFF");
    Put32(b, 0);
    PutId(b, "WAVE");
    PutId(b, "fmt ");
    Put32(b, fmtSize);
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, 8000);
    Put32(b, 8000u * channels * bits / 8);
    Put16(b, static_cast<uint16_t>(channels * bits / 8));
    Put16(b, bits);
    for (uint32_t i = 16; i < fmtSize; ++i)
        b.push_back(0);
    PutId(b, "data");
    Put32(b, claimedDataSize == 0xFFFFFFFF ? static_cast<uint32_t>(data.size()) : claimedDataSize);
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1)
        b.push_back(0);
    const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
    std::memcpy(b.data() + 4, &riff, 4);
    return b;
}

struct Samples {
    std::vector<float> values;
    int channels = 0;
    int rate = 0;
};

// Everything the reader gives, through ReadAll.
Samples ReadAllOf(CAbstractAudioFileReader& reader)
{
    Samples s;
    s.channels = reader.GetChannels();
    s.rate = reader.GetSampleRate();
    float* p = nullptr;
    const unsigned n = reader.ReadAll(&p, 0xFFFFFFFF);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    if (p)
        s.values.assign(p, p + n);
    CMemBlockOwner::FreeBuffer(p);
    return s;
}

std::vector<float> TestSignal(size_t n, int channels)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = 0.9f * std::sin(0.01f * float(i)) * (i % channels == 0 ? 1.0f : -0.5f);
    return v;
}

// One quantisation step of a sample format (the writer truncates toward zero).
float StepOf(int format)
{
    const float steps[] = {1.0f / 128, 1.0f / 32768, 1.0f / 8388608, 1.0f / 2147483648.0f, 0.0f};
    return steps[format];
}

TEST(WaveFileWriter, WritesEachFormatAndReadsBackWithinItsQuantisation)
{
    TempDir dir;
    struct Case {
        int format, channels;
        unsigned samples;
        uint16_t tag, bits, fmtSize;
    };
    const Case cases[] = {
        {WAVE_SAMPLE_UINT8, 1, 101, 1, 8, 16},  {WAVE_SAMPLE_UINT8, 2, 200, 1, 8, 16},
        {WAVE_SAMPLE_INT16, 1, 300, 1, 16, 16}, {WAVE_SAMPLE_INT16, 2, 300, 1, 16, 16},
        {WAVE_SAMPLE_INT24, 1, 301, 1, 24, 16}, {WAVE_SAMPLE_INT24, 2, 300, 1, 24, 16},
        {WAVE_SAMPLE_INT32, 2, 300, 1, 32, 16}, {WAVE_SAMPLE_FLOAT32, 1, 300, 3, 32, 18},
        {WAVE_SAMPLE_FLOAT32, 2, 20000, 3, 32, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " channels " << c.channels);
        const std::string path = dir.file("w" + std::to_string(c.format) + "_" + std::to_string(c.channels) + ".wav");
        const std::vector<float> in = TestSignal(c.samples, c.channels);
        CWaveFileWriter writer;
        ASSERT_TRUE(writer.Open(("  " + path + " ").c_str(), c.format, 22050, c.channels));
        // Two pieces: the second continues the data chunk.
        ASSERT_TRUE(writer.WriteSamples(in.data(), c.samples / 2));
        ASSERT_TRUE(writer.WriteSamples(in.data() + c.samples / 2, c.samples - c.samples / 2));
        writer.Close();

        const std::vector<unsigned char> b = FileBytes(path);
        const size_t dataAt = 20 + c.fmtSize;
        const uint32_t dataBytes = c.samples * c.bits / 8;
        ASSERT_EQ(b.size(), dataAt + 8 + dataBytes + (dataBytes & 1));
        EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
        EXPECT_EQ(U32(b, 4), b.size() - 8);
        EXPECT_EQ(std::memcmp(b.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(U32(b, 16), c.fmtSize);
        EXPECT_EQ(U16(b, 20), c.tag);
        EXPECT_EQ(U16(b, 22), c.channels);
        EXPECT_EQ(U32(b, 24), 22050u);
        EXPECT_EQ(U16(b, 32), c.channels * c.bits / 8);
        EXPECT_EQ(U32(b, 28), 22050u * c.channels * c.bits / 8);
        EXPECT_EQ(U16(b, 34), c.bits);
        if (c.fmtSize == 18) {
            EXPECT_EQ(U16(b, 36), 0);
        }
        EXPECT_EQ(std::memcmp(b.data() + dataAt, "data", 4), 0);
        EXPECT_EQ(U32(b, dataAt + 4), dataBytes);
        if (dataBytes & 1) {
            EXPECT_EQ(b.back(), 0);
        }

        CWaveFileReader reader;
        ASSERT_TRUE(reader.Open(path.c_str()));
        const Samples out = ReadAllOf(reader);
        EXPECT_EQ(out.channels, c.channels);
        EXPECT_EQ(out.rate, 22050);
        ASSERT_EQ(out.values.size(), in.size());
        const float step = StepOf(c.format);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_NEAR(out.values[i], in[i], step * 1.01f + 1e-7f) << i;
        reader.Close();

        // Another program reads the same samples.
        SF_INFO info{};
        SNDFILE* pFile = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(pFile, nullptr) << sf_strerror(nullptr);
        std::vector<float> theirs(in.size());
        EXPECT_EQ(sf_read_float(pFile, theirs.data(), sf_count_t(theirs.size())), sf_count_t(theirs.size()));
        sf_close(pFile);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_NEAR(theirs[i], out.values[i], 1e-6f) << i;
    }
}

TEST(WaveFileWriter, StoresTheIntegerFieldsAsTruncatedAndClampsFullScale)
{
    TempDir dir;
    struct Case {
        int format;
        float sample;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {WAVE_SAMPLE_UINT8, -1.0f, {0x00}},
        {WAVE_SAMPLE_UINT8, 0.0f, {0x80}},
        {WAVE_SAMPLE_UINT8, 1.0f, {0xFF}},
        {WAVE_SAMPLE_INT16, 0.5f, {0x00, 0x40}},
        {WAVE_SAMPLE_INT16, -1.0f, {0x00, 0x80}},
        {WAVE_SAMPLE_INT16, 1.0f, {0xFF, 0x7F}},
        {WAVE_SAMPLE_INT16, -0.00004f, {0xFF, 0xFF}},
        {WAVE_SAMPLE_INT24, -1.0f, {0x00, 0x00, 0x80}},
        {WAVE_SAMPLE_INT24, 2.0f, {0xFF, 0xFF, 0x7F}},
        {WAVE_SAMPLE_INT32, 0.5f, {0x00, 0x00, 0x00, 0x40}},
        {WAVE_SAMPLE_INT32, std::nanf(""), {0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " sample " << c.sample);
        const std::string path = dir.file("one.wav");
        CWaveFileWriter writer;
        ASSERT_TRUE(writer.Open(path.c_str(), c.format, 44100, 1));
        ASSERT_TRUE(writer.WriteSamples(&c.sample, 1));
        writer.Close();
        const std::vector<unsigned char> b = FileBytes(path);
        ASSERT_GE(b.size(), 44 + c.bytes.size());
        EXPECT_EQ(std::vector<unsigned char>(b.begin() + 44, b.begin() + 44 + long(c.bytes.size())), c.bytes);
    }
}

TEST(WaveFileWriter, RefusesWhatItCannotWrite)
{
    TempDir dir;
    const float x = 0.25f;
    CWaveFileWriter writer;
    EXPECT_FALSE(writer.WriteSamples(&x, 1));
    EXPECT_FALSE(writer.WriteBytes(&x, 4));
    writer.Close();
    EXPECT_FALSE(writer.Open(dir.file("missing/folder/a.wav").c_str(), WAVE_SAMPLE_INT16, 44100, 2));
    EXPECT_FALSE(writer.Open(dir.file("a.wav").c_str(), 5, 44100, 2));
    EXPECT_FALSE(writer.Open(dir.file("a.wav").c_str(), WAVE_SAMPLE_INT16, 44100, 0));
    EXPECT_FALSE(writer.Open("   ", WAVE_SAMPLE_INT16, 44100, 1));

    // Opening again finishes the first file properly.
    ASSERT_TRUE(writer.Open(dir.file("first.wav").c_str(), WAVE_SAMPLE_FLOAT32, 48000, 1));
    EXPECT_FALSE(writer.WriteSamples(&x, 0));
    EXPECT_TRUE(writer.WriteSamples(&x, 1));
    ASSERT_TRUE(writer.Open(dir.file("second.wav").c_str(), WAVE_SAMPLE_INT16, 48000, 1));
    writer.Close();
    CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(dir.file("first.wav").c_str()));
    const Samples first = ReadAllOf(reader);
    EXPECT_EQ(first.values, std::vector<float>{x});
    ASSERT_TRUE(reader.Open(dir.file("second.wav").c_str()));
    EXPECT_TRUE(ReadAllOf(reader).values.empty());
}

// Files another program writes, in the layouts it offers.
TEST(WaveFileReader, ReadsWhatAnotherProgramWrites)
{
    TempDir dir;
    struct Case {
        int sfFormat;
        int channels;
        float tolerance;
    };
    const Case cases[] = {
        {SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 0.0f},   {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 0.0f},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 0.0f},   {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 0.0f},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, 1e-7f},  {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 0.0f},
        {SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, 0.0f}, {SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 6, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.sfFormat << std::dec << " channels " << c.channels);
        const std::string path = dir.file("sf.wav");
        const std::vector<float> signal = TestSignal(size_t(c.channels) * 5000, c.channels);
        SF_INFO info{};
        info.samplerate = 32000;
        info.channels = c.channels;
        info.format = c.sfFormat;
        SNDFILE* pFile = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(pFile, nullptr) << sf_strerror(nullptr);
        sf_write_float(pFile, signal.data(), sf_count_t(signal.size()));
        sf_close(pFile);
        pFile = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(pFile, nullptr);
        std::vector<float> theirs(signal.size());
        ASSERT_EQ(sf_read_float(pFile, theirs.data(), sf_count_t(theirs.size())), sf_count_t(theirs.size()));
        sf_close(pFile);

        std::unique_ptr<CAbstractAudioFileReader> reader(OpenAudioFileReader(path.c_str()));
        ASSERT_NE(dynamic_cast<CWaveFileReader*>(reader.get()), nullptr);
        const Samples ours = ReadAllOf(*reader);
        EXPECT_EQ(ours.channels, c.channels);
        EXPECT_EQ(ours.rate, 32000);
        ASSERT_EQ(ours.values.size(), theirs.size());
        for (size_t i = 0; i < theirs.size(); ++i)
            ASSERT_NEAR(ours.values[i], theirs[i], c.tolerance) << i;
    }
}

TEST(WaveFileReader, ConvertsStoredSamplesExactly)
{
    TempDir dir;
    struct Case {
        uint16_t tag, bits;
        std::vector<unsigned char> bytes;
        std::vector<float> expect;
    };
    const Case cases[] = {
        {1, 8, {128, 0, 255}, {0.0f, -1.0f, 0.9921875f}},
        {1, 16, {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x40}, {-1.0f, 32767.0f / 32768.0f, 0.5f}},
        {1, 24, {0x00, 0x00, 0x80, 0x00, 0x00, 0x40}, {-1.0f, 0.5f}},
        {1, 32, {0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x80}, {0.5f, -1.0f}},
        {3, 32, {0x00, 0x00, 0xC0, 0x3F}, {1.5f}},
        {0xFFFE, 16, {0x00, 0xC0}, {-0.5f}},
        {1, 64, {1, 2, 3, 4, 5, 6, 7, 8}, {}},
        {1, 4, {0x12}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tag " << c.tag << " bits " << c.bits);
        const std::string path = dir.file("hand.wav");
        WriteBytes(path, HandMadeWave(c.tag, 1, c.bits, c.bytes, c.tag == 0xFFFE ? 40 : 16));
        CWaveFileReader reader;
        ASSERT_TRUE(reader.Open(path.c_str()));
        std::vector<float> out(c.expect.size() + 4, 99.0f);
        ASSERT_EQ(reader.Read(out.data(), unsigned(out.size())), c.expect.size());
        out.resize(c.expect.size());
        EXPECT_EQ(out, c.expect);
        float extra = 0;
        EXPECT_EQ(reader.Read(&extra, 1), 0u);
    }
}

TEST(WaveFileReader, ReadsInBlocksUpToTheMaximum)
{
    TempDir dir;
    const std::string path = dir.file("blocks.wav");
    const std::vector<float> in = TestSignal(25000, 2);
    CWaveFileWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str(), WAVE_SAMPLE_FLOAT32, 44100, 2));
    ASSERT_TRUE(writer.WriteSamples(in.data(), unsigned(in.size())));
    writer.Close();

    CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    std::vector<float> block(777);
    ASSERT_EQ(reader.Read(block.data(), 777), 777u);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), in.begin()));
    float* p = nullptr;
    ASSERT_EQ(reader.ReadAll(&p, 1000), 1000u);
    EXPECT_TRUE(std::equal(p, p + 1000, in.begin() + 777));
    CMemBlockOwner::FreeBuffer(p);
    std::vector<float> rest(30000);
    ASSERT_EQ(reader.Read(rest.data(), 30000), in.size() - 1777);
    EXPECT_TRUE(std::equal(rest.begin(), rest.begin() + long(in.size() - 1777), in.begin() + 1777));
    EXPECT_EQ(reader.ReadAll(&p, 0xFFFFFFFF), 0u);
    EXPECT_EQ(p, nullptr);
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.Read(block.data(), 1), 0u);
}

TEST(WaveFileReader, RefusesFilesThatAreNotWave)
{
    TempDir dir;
    const std::vector<unsigned char> pcm = {1, 2, 3, 4};
    std::vector<unsigned char> notWave = HandMadeWave(1, 1, 16, pcm);
    std::memcpy(notWave.data() + 8, "AVI ", 4);
    std::vector<unsigned char> notRiff = HandMadeWave(1, 1, 16, pcm);
    std::memcpy(notRiff.data(), "RIFX", 4);
    std::vector<unsigned char> noData = HandMadeWave(1, 1, 16, pcm);
    std::memcpy(noData.data() + 36, "junk", 4);
    std::vector<unsigned char> shortFmt = HandMadeWave(1, 1, 16, pcm);
    shortFmt[16] = 14;
    const std::vector<unsigned char> hugeFmt = [&] {
        std::vector<unsigned char> b = HandMadeWave(1, 1, 16, pcm);
        const uint32_t size = 0x7FFFFFF0;
        std::memcpy(b.data() + 16, &size, 4);
        return b;
    }();
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"not WAVE", notWave},
        {"not RIFF", notRiff},
        {"ADPCM", HandMadeWave(2, 1, 4, pcm)},
        {"fmt of 14 bytes", shortFmt},
        {"fmt larger than any", hugeFmt},
        {"no data chunk", noData},
        {"header cut", std::vector<unsigned char>(notWave.begin(), notWave.begin() + 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("bad.wav");
        WriteBytes(path, c.bytes);
        CWaveFileReader reader;
        EXPECT_FALSE(reader.Open(path.c_str()));
        EXPECT_FALSE(reader.IsOpen());
        EXPECT_EQ(reader.GetChannels(), 0);
        EXPECT_EQ(reader.GetSampleRate(), 44100);
        float x = 0;
        EXPECT_EQ(reader.Read(&x, 1), 0u);
    }
    CWaveFileReader reader;
    EXPECT_FALSE(reader.Open(dir.file("missing.wav").c_str()));
    EXPECT_FALSE(reader.Open(dir.path().string().c_str()));
    EXPECT_FALSE(reader.Open(""));
}

TEST(WaveFileReader, ShortDataGivesWhatIsThere)
{
    TempDir dir;
    struct Case {
        const char* name;
        uint32_t claimed;
        unsigned maximum;
        unsigned expect;
    };
    const Case cases[] = {
        {"4 GB promised", 0xFFFFFFF0, 0xFFFFFFFF, 6},
        {"one byte more promised", 7, 0xFFFFFFFF, 6},
        {"as promised", 6, 0xFFFFFFFF, 6},
        {"fewer asked for", 0xFFFFFFFF, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("short.wav");
        WriteBytes(path, HandMadeWave(1, 1, 8, {128, 0, 255, 128, 128, 0}, 16, c.claimed));
        CWaveFileReader reader;
        ASSERT_TRUE(reader.Open(path.c_str()));
        float* p = nullptr;
        ASSERT_EQ(reader.ReadAll(&p, c.maximum), c.expect);
        ASSERT_NE(p, nullptr);
        const std::vector<float> all = {0.0f, -1.0f, 0.9921875f, 0.0f, 0.0f, -1.0f};
        EXPECT_EQ(std::vector<float>(p, p + c.expect), std::vector<float>(all.begin(), all.begin() + c.expect));
        CMemBlockOwner::FreeBuffer(p);
    }
}

// Wave files as sox and ffmpeg write them (extensible float, streamed to a pipe with sizes of
// 0xFFFFFFFF or a length they could not know, cut short) hold the samples of the 16-bit source.
TEST(WaveFileReader, ReadsWhatSoxAndFfmpegWrite)
{
    SKIP_WITHOUT_PROGRAM("sox");
    SKIP_WITHOUT_PROGRAM("ffmpeg");
    TempDir dir;
    const std::string synth = "sox -D -n -r 44100 -c 2 -b 16 ";
    const std::string tone = " synth 0.5 sine 440 sine 660 gain -3";
    const std::string src = dir.file("src.wav");
    ASSERT_TRUE(RunCommand(synth + "'" + src + "'" + tone));
    SF_INFO info{};
    SNDFILE* pFile = sf_open(src.c_str(), SFM_READ, &info);
    ASSERT_NE(pFile, nullptr);
    std::vector<float> reference(size_t(info.frames) * 2);
    ASSERT_EQ(sf_read_float(pFile, reference.data(), sf_count_t(reference.size())), sf_count_t(reference.size()));
    sf_close(pFile);

    struct Case {
        const char* name;
        std::string command; // OUT stands for the file's path
        unsigned lostSamples;
    };
    const std::string ffmpeg = "ffmpeg -nostdin -v error -y -i '" + src + "' ";
    const Case cases[] = {
        {"ffmpeg 32-bit float, extensible", ffmpeg + "-c:a pcm_f32le OUT", 0},
        {"ffmpeg 32-bit float to a pipe", ffmpeg + "-c:a pcm_f32le -f wav - | cat > OUT", 0},
        {"ffmpeg 16-bit to a pipe", ffmpeg + "-c:a pcm_s16le -f wav - | cat > OUT", 0},
        {"sox 32-bit float", "sox '" + src + "' -e floating-point -b 32 OUT", 0},
        {"sox 24-bit, extensible", "sox '" + src + "' -b 24 OUT", 0},
        {"sox of a length it did not know, to a pipe", synth + "-t wav -" + tone + " 2> /dev/null | cat > OUT", 0},
        {"sox 24-bit cut one byte short", "sox '" + src + "' -b 24 OUT && truncate -s -1 OUT", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("out.wav");
        std::string command = c.command;
        for (size_t at; (at = command.find("OUT")) != std::string::npos;)
            command.replace(at, 3, "'" + path + "'");
        ASSERT_TRUE(RunCommand(command)) << command;
        std::unique_ptr<CAbstractAudioFileReader> reader(OpenAudioFileReader(path.c_str()));
        ASSERT_NE(dynamic_cast<CWaveFileReader*>(reader.get()), nullptr);
        const Samples ours = ReadAllOf(*reader);
        EXPECT_EQ(ours.channels, 2);
        EXPECT_EQ(ours.rate, 44100);
        ASSERT_EQ(ours.values.size(), reference.size() - c.lostSamples);
        for (size_t i = 0; i < ours.values.size(); ++i)
            ASSERT_EQ(ours.values[i], reference[i]) << i;
    }
}

TEST(WaveFileReader, ReadsAWaveResourceWhenNoFileHasTheName)
{
    static const std::vector<unsigned char> wave = HandMadeWave(1, 2, 16, {0x00, 0x40, 0x00, 0xC0});
    static const std::vector<unsigned char> wav = HandMadeWave(1, 1, 8, {0, 255});
    ASSERT_TRUE(RegisterNamedResource("WAVE", "TestDing", wave.data(), wave.size()));
    ASSERT_TRUE(RegisterNamedResource("WAV", "TestDong", wav.data(), wav.size()));
    struct Case {
        const char* name;
        int channels;
        std::vector<float> expect;
    };
    const Case cases[] = {{" TestDing\t", 2, {0.5f, -0.5f}}, {"TestDong", 1, {-1.0f, 0.9921875f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CAbstractAudioFileReader> reader(OpenAudioFileReader(c.name));
        ASSERT_NE(dynamic_cast<CWaveFileReader*>(reader.get()), nullptr);
        const Samples s = ReadAllOf(*reader);
        EXPECT_EQ(s.channels, c.channels);
        EXPECT_EQ(s.values, c.expect);
        reader->Close();
    }
}

// An MPEG layer III file made by another program's encoder, with its own decoding for reference.
struct Mp3File {
    std::string path;
    std::vector<float> reference;
};

Mp3File MakeMp3(const TempDir& dir, const std::string& name, int channels, int rate, size_t frames)
{
    Mp3File m;
    m.path = dir.file(name);
    std::vector<float> signal(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int k = 0; k < channels; ++k)
            signal[i * size_t(channels) + size_t(k)] = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * float(i) / float(rate) + float(k));
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* pFile = sf_open(m.path.c_str(), SFM_WRITE, &info);
    if (!pFile)
        return m;
    sf_write_float(pFile, signal.data(), sf_count_t(signal.size()));
    sf_close(pFile);
    pFile = sf_open(m.path.c_str(), SFM_READ, &info);
    if (!pFile)
        return m;
    m.reference.resize(size_t(info.frames) * size_t(info.channels));
    m.reference.resize(size_t(sf_read_float(pFile, m.reference.data(), sf_count_t(m.reference.size()))));
    sf_close(pFile);
    return m;
}

// Our decoding holds the reference at some lag (the encoder's delay, which the other reader trims).
void ExpectHoldsReference(const std::vector<float>& ours, const std::vector<float>& reference, int channels)
{
    ASSERT_GE(reference.size(), 8000u);
    ASSERT_GE(ours.size(), reference.size());
    const size_t from = reference.size() / 4, count = 4000;
    size_t bestLag = 0;
    double bestError = 1e30;
    for (size_t lag = 0; lag + from + count <= ours.size() && lag < 10000; lag += size_t(channels)) {
        double e = 0;
        for (size_t i = 0; i < count && e < bestError; ++i)
            e += std::fabs(ours[from + lag + i] - reference[from + i]);
        if (e < bestError)
            bestError = e, bestLag = lag;
    }
    EXPECT_LT(bestError / count, 1e-3) << "lag " << bestLag;
}

TEST(Mp3FileReader, DecodesWhatAnotherProgramEncodes)
{
    TempDir dir;
    struct Case {
        int channels, rate;
    };
    const Case cases[] = {{2, 44100}, {1, 22050}, {1, 8000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
        const Mp3File m = MakeMp3(dir, "tone.mp3", c.channels, c.rate, size_t(c.rate));
        ASSERT_FALSE(m.reference.empty()) << "no MPEG encoder: " << sf_strerror(nullptr);
        std::unique_ptr<CAbstractAudioFileReader> reader(OpenAudioFileReader(m.path.c_str()));
        ASSERT_NE(dynamic_cast<CMP3FileReader*>(reader.get()), nullptr);
        EXPECT_EQ(reader->GetChannels(), c.channels);
        EXPECT_EQ(reader->GetSampleRate(), c.rate);
        float* p = nullptr;
        // The maximum does not apply to MPEG files.
        const unsigned n = reader->ReadAll(&p, 10);
        ASSERT_NE(p, nullptr);
        const std::vector<float> ours(p, p + n);
        CMemBlockOwner::FreeBuffer(p);
        EXPECT_EQ(n % unsigned(c.channels), 0u);
        ExpectHoldsReference(ours, m.reference, c.channels);
        float x = 0;
        EXPECT_EQ(reader->Read(&x, 1), 0u);
        reader->Close();
        EXPECT_FALSE(reader->IsOpen());
    }
}

TEST(Mp3FileReader, ReadsInBlocksPastALongTagAndStopsAtACutFrame)
{
    TempDir dir;
    const Mp3File m = MakeMp3(dir, "tone.mp3", 2, 44100, 88200);
    ASSERT_FALSE(m.reference.empty());
    std::vector<unsigned char> bytes = FileBytes(m.path);

    // Non-audio bytes longer than the decoding window ahead of the frames.
    std::vector<unsigned char> tagged(100000, 0x00);
    tagged.insert(tagged.end(), bytes.begin(), bytes.end());
    WriteBytes(dir.file("tagged.mp3"), tagged);
    CMP3FileReader reader;
    ASSERT_TRUE(reader.Open(dir.file("tagged.mp3").c_str()));
    std::vector<float> ours;
    std::vector<float> block(1000);
    for (unsigned n; (n = reader.Read(block.data(), 1000)) > 0;)
        ours.insert(ours.end(), block.begin(), block.begin() + n);
    ExpectHoldsReference(ours, m.reference, 2);

    // Cut inside the last frame.
    bytes.resize(bytes.size() * 2 / 3 + 7);
    WriteBytes(dir.file("cut.mp3"), bytes);
    ASSERT_TRUE(reader.Open(dir.file("cut.mp3").c_str()));
    float* p = nullptr;
    const unsigned n = reader.ReadAll(&p, 0xFFFFFFFF);
    CMemBlockOwner::FreeBuffer(p);
    EXPECT_GT(n, ours.size() / 2);
    EXPECT_LT(n, ours.size() * 3 / 4);
}

// Reads a wave file whole through libsndfile.
std::vector<float> SndfileSamples(const std::string& path, int& channels)
{
    SF_INFO info{};
    SNDFILE* pFile = sf_open(path.c_str(), SFM_READ, &info);
    if (!pFile)
        return {};
    std::vector<float> samples(size_t(info.frames) * size_t(info.channels));
    samples.resize(size_t(sf_read_float(pFile, samples.data(), sf_count_t(samples.size()))));
    sf_close(pFile);
    channels = info.channels;
    return samples;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The encoder's own info frame gives its delay and padding: the file decodes to its source's
// length, in step with the encoder's own decoding from the first sample.
TEST(Mp3FileReader, TrimsTheEncodersDelayAndPaddingFromItsInfoFrame)
{
    SKIP_WITHOUT_PROGRAM("sox");
    SKIP_WITHOUT_PROGRAM("lame");
    TempDir dir;
    struct Case {
        int channels, rate;
        const char* lameOptions;
    };
    const Case cases[] = {{2, 44100, "-b 128"}, {1, 48000, "-V 4"}, {1, 32000, "-b 64"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate << ", lame " << c.lameOptions);
        const std::string src = dir.file("src.wav"), mp3 = dir.file("src.mp3"), decoded = dir.file("decoded.wav");
        const size_t frames = size_t(c.rate) * 3;
        ASSERT_TRUE(RunCommand("sox -D -n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) + " -b 16 " +
                               Quoted(src) + " synth 3 sine 440 sine 660 gain -3"));
        ASSERT_TRUE(RunCommand("lame --quiet " + std::string(c.lameOptions) + " " + Quoted(src) + " " + Quoted(mp3)));
        ASSERT_TRUE(RunCommand("lame --quiet --decode " + Quoted(mp3) + " " + Quoted(decoded)));
        int channels = 0;
        const std::vector<float> theirs = SndfileSamples(decoded, channels);
        ASSERT_EQ(channels, c.channels);

        std::unique_ptr<CAbstractAudioFileReader> reader(OpenAudioFileReader(mp3.c_str()));
        ASSERT_NE(dynamic_cast<CMP3FileReader*>(reader.get()), nullptr);
        const Samples ours = ReadAllOf(*reader);
        EXPECT_EQ(ours.channels, c.channels);
        EXPECT_EQ(ours.rate, c.rate);
        const size_t ourFrames = ours.values.size() / size_t(c.channels);
        EXPECT_LE(ourFrames, frames + 1);
        EXPECT_GE(ourFrames + 1, frames);
        const size_t n = std::min(ours.values.size(), theirs.size());
        ASSERT_GT(n, frames * size_t(c.channels) / 2);
        double error = 0, power = 0;
        for (size_t i = 0; i < n; ++i) {
            error += double(ours.values[i] - theirs[i]) * double(ours.values[i] - theirs[i]);
            power += double(theirs[i]) * double(theirs[i]);
        }
        EXPECT_LT(10.0 * std::log10(error / power), -60.0);
    }
}

// Files with no MPEG frame in them get no reader at all.
TEST(Mp3FileReader, NoReaderForAFileWithoutAnMpegFrame)
{
    SKIP_WITHOUT_PROGRAM("sox");
    TempDir dir;
    const std::string src = dir.file("src.wav");
    ASSERT_TRUE(RunCommand("sox -D -n -r 8000 -c 1 -b 16 " + Quoted(src) + " synth 2 sine 440 gain -3"));
    const std::vector<unsigned char> wave = FileBytes(src);
    std::vector<unsigned char> noise(100000);
    uint32_t state = 12345;
    for (unsigned char& b : noise)
        b = static_cast<unsigned char>((state = state * 1664525u + 1013904223u) >> 24);
    struct Case {
        const char* name;
        std::string soxEncoding; // empty: the bytes below
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"u-law wave", "u-law", {}},
        {"IMA ADPCM wave", "ima-adpcm", {}},
        {"GSM wave", "gsm-full-rate", {}},
        {"random bytes", "", noise},
        {"a wave cut before its data", "", std::vector<unsigned char>(wave.begin(), wave.begin() + 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("other.wav");
        if (c.soxEncoding.empty())
            WriteBytes(path, c.bytes);
        else
            ASSERT_TRUE(RunCommand("sox " + Quoted(src) + " -e " + c.soxEncoding + " " + Quoted(path)));
        const std::unique_ptr<CAbstractAudioFileReader> pAny(OpenAudioFileReader(path.c_str()));
        EXPECT_EQ(pAny, nullptr);
        CMP3FileReader reader;
        EXPECT_FALSE(reader.Open(path.c_str()));
        EXPECT_FALSE(reader.IsOpen());
    }
}

TEST(Mp3FileReader, WithoutAFileReportsStereoAt44100)
{
    TempDir dir;
    CMP3FileReader reader;
    EXPECT_EQ(reader.GetChannels(), 2);
    EXPECT_EQ(reader.GetSampleRate(), 44100);
    EXPECT_FALSE(reader.Open(dir.file("missing.mp3").c_str()));
    WriteBytes(dir.file("empty.mp3"), {});
    EXPECT_FALSE(reader.Open(dir.file("empty.mp3").c_str()));
    EXPECT_EQ(OpenAudioFileReader(dir.file("empty.mp3").c_str()), nullptr);
    float x = 0;
    EXPECT_EQ(reader.Read(&x, 1), 0u);
}

}  // namespace
