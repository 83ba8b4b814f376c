#pragma once
// Writes RIFF/WAVE files from interleaved 32-bit float samples: a "fmt " chunk (16 bytes for PCM,
// 18 with a zero extra size for float) and a "data" chunk, nothing else. The sizes are written
// when the file is closed. A writer belongs to one caller on one thread.

#include <cstdint>

#include "platform/mfc/CString.h"
#include "platform/winmm/Mmio.h"

enum WaveSampleFormat : int {
    WAVE_SAMPLE_UINT8 = 0,
    WAVE_SAMPLE_INT16 = 1,
    WAVE_SAMPLE_INT24 = 2,
    WAVE_SAMPLE_INT32 = 3,
    WAVE_SAMPLE_FLOAT32 = 4,
};

class CWaveFileWriter {
public:
    CWaveFileWriter() = default;
    CWaveFileWriter(const CWaveFileWriter&) = delete;
    CWaveFileWriter& operator=(const CWaveFileWriter&) = delete;
    virtual ~CWaveFileWriter();

    // True when the file is created and its "data" chunk open; an open file is closed first.
    // A format code outside 0 to 4, or a channel count outside 1 to 65535, fails.
    bool Open(const char* pszPath, int nFormat, int nSampleRate, int nChannels);
    // Converts and writes; false when nothing is open, nCount is 0 or a write failed. Samples past
    // full scale are clamped to it.
    bool WriteSamples(const float* pSamples, unsigned nCount);
    bool WriteBytes(const void* pBytes, unsigned nCount);
    // Finishes both chunks (an odd data size gets its pad byte) and closes; safe when closed.
    void Close();

private:
    CString m_fileName;
    int m_nFormat = WAVE_SAMPLE_INT16;
    int m_nSampleRate = 44100;
    int m_nChannels = 2;
    HMMIO m_hFile = nullptr;
    MMCKINFO m_riffChunk{};
    MMCKINFO m_dataChunk{};
};
