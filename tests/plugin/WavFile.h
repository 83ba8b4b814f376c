#pragma once
// Reads back the WAV files quarnel-host writes in the plug-in tests.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The interleaved float samples of a WAV file the host wrote; empty when it is not one.
inline std::vector<float> ReadFloatWav(const std::string& path, int& nChannels)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> samples;
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return samples;
    int format = 0;
    for (size_t pos = 12; pos + 8 <= b.size();) {
        uint32_t size = 0;
        std::memcpy(&size, b.data() + pos + 4, 4);
        const char* pChunk = b.data() + pos + 8;
        if (pos + 8 + size > b.size())
            break;
        if (std::memcmp(b.data() + pos, "fmt ", 4) == 0 && size >= 16) {
            uint16_t tag = 0, channels = 0;
            std::memcpy(&tag, pChunk, 2);
            std::memcpy(&channels, pChunk + 2, 2);
            format = tag;
            nChannels = channels;
        } else if (std::memcmp(b.data() + pos, "data", 4) == 0 && format == 3) {
            samples.resize(size / sizeof(float));
            std::memcpy(samples.data(), pChunk, samples.size() * sizeof(float));
        }
        pos += 8 + size + (size & 1);
    }
    return samples;
}
