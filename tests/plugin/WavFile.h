#pragma once
// Reads back the WAV files quarnel-host (float) and real hosts (16- or 24-bit PCM) write in the
// plug-in tests, and writes the float WAV files they feed in, with the program's own wave reader
// and writer.
#include <memory>
#include <string>
#include <vector>

#include "components/stream/MemBlocks.h"
#include "sequencer/AudioFileReader.h"
#include "sequencer/WaveFileWriter.h"

// The interleaved samples of a WAV file as floats (PCM scaled to -1..1); empty when it is not one.
inline std::vector<float> ReadFloatWav(const std::string& path, int& nChannels)
{
    std::vector<float> samples;
    AudioFile::CWaveFileReader reader;
    if (!reader.Open(path.c_str()))
        return samples;
    nChannels = reader.GetChannels();
    float* p = nullptr;
    const unsigned n = reader.ReadAll(&p, 0xFFFFFFFF);
    if (p)
        samples.assign(p, p + n);
    CMemBlockOwner::FreeBuffer(p);
    return samples;
}

// Writes interleaved float samples as a 32-bit float WAV file.
inline bool WriteFloatWav(const std::string& path, const std::vector<float>& samples, int nChannels, int rate)
{
    CWaveFileWriter writer;
    if (!writer.Open(path.c_str(), WAVE_SAMPLE_FLOAT32, rate, nChannels))
        return false;
    const bool ok = samples.empty() || writer.WriteSamples(samples.data(), static_cast<unsigned>(samples.size()));
    writer.Close();
    return ok;
}
