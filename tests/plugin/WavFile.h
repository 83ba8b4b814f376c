#pragma once
// Reads back the WAV files quarnel-host (float) and real hosts (16- or 24-bit PCM) write in the
// plug-in tests.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The interleaved samples of a WAV file as floats (PCM scaled to -1..1); empty when it is not one.
inline std::vector<float> ReadFloatWav(const std::string& path, int& nChannels)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> samples;
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return samples;
    int format = 0, bits = 0;
    for (size_t pos = 12; pos + 8 <= b.size();) {
        uint32_t size = 0;
        std::memcpy(&size, b.data() + pos + 4, 4);
        const char* pChunk = b.data() + pos + 8;
        if (pos + 8 + size > b.size())
            break;
        if (std::memcmp(b.data() + pos, "fmt ", 4) == 0 && size >= 16) {
            uint16_t tag = 0, channels = 0, width = 0;
            std::memcpy(&tag, pChunk, 2);
            std::memcpy(&channels, pChunk + 2, 2);
            std::memcpy(&width, pChunk + 14, 2);
            format = tag;
            bits = width;
            nChannels = channels;
        } else if (std::memcmp(b.data() + pos, "data", 4) == 0 && format == 3) {
            samples.resize(size / sizeof(float));
            std::memcpy(samples.data(), pChunk, samples.size() * sizeof(float));
        } else if (std::memcmp(b.data() + pos, "data", 4) == 0 && format == 1 && (bits == 16 || bits == 24)) {
            const size_t width = static_cast<size_t>(bits / 8);
            samples.resize(size / width);
            for (size_t i = 0; i < samples.size(); ++i) {
                const auto* p = reinterpret_cast<const unsigned char*>(pChunk + i * width);
                int32_t v = width == 2 ? static_cast<int16_t>(p[0] | (p[1] << 8))
                                       : static_cast<int32_t>(static_cast<uint32_t>(p[0] << 8 | p[1] << 16 | p[2] << 24)) >> 8;
                samples[i] = static_cast<float>(v) / (width == 2 ? 32768.0f : 8388608.0f);
            }
        }
        pos += 8 + size + (size & 1);
    }
    return samples;
}

// Writes interleaved float samples as a 32-bit float WAV file.
inline bool WriteFloatWav(const std::string& path, const std::vector<float>& samples, int nChannels, int rate)
{
    std::ofstream out(path, std::ios::binary);
    const auto put32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto put16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * sizeof(float));
    out.write("RIFF", 4);
    put32(36 + dataSize);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(3);
    put16(static_cast<uint16_t>(nChannels));
    put32(static_cast<uint32_t>(rate));
    put32(static_cast<uint32_t>(rate * nChannels * 4));
    put16(static_cast<uint16_t>(nChannels * 4));
    put16(32);
    out.write("data", 4);
    put32(dataSize);
    out.write(reinterpret_cast<const char*>(samples.data()), dataSize);
    return static_cast<bool>(out);
}
