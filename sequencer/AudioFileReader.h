#pragma once
// Audio files as interleaved 32-bit float samples: RIFF/WAVE files (and "WAVE"/"WAV" resources of
// the program) and MPEG audio files. Counts are samples of all channels together, not frames.
// A reader belongs to one caller on one thread; nothing here keeps global state.
//
// Reading: OpenAudioFileReader, GetSampleRate and GetChannels, Read in blocks or one ReadAll,
// Close, delete. ReadAll's array is 16-byte aligned, zero-padded to a multiple of 16 bytes and
// freed with CMemBlockOwner::FreeBuffer.

#include <cstdint>

#include "platform/mfc/CString.h"
#include "platform/winmm/Mmio.h"
#include "sequencer/Mp3FrameDecoder.h"

#include <cstdio>

namespace AudioFile {

class CAbstractAudioFileReader {
public:
    virtual ~CAbstractAudioFileReader() = default;
    // True when the file is open, its format known and the first sample ready.
    virtual bool Open(const char* pszPath) = 0;
    virtual bool IsOpen() = 0;
    // Safe when nothing is open.
    virtual void Close() = 0;
    // Samples written to pOut: at most nCount, 0 at the end or when closed.
    virtual unsigned Read(float* pOut, unsigned nCount) = 0;
    // Samples in a new array stored in *ppOut (null with 0); 0xFFFFFFFF as the maximum means all.
    virtual unsigned ReadAll(float** ppOut, unsigned nMaximum) = 0;
    virtual int GetChannels() { return 2; }
    virtual int GetSampleRate() { return 44100; }
};

// WAVEFORMATEX as stored in a "fmt " chunk.
#pragma pack(push, 1)
struct WaveFormatRecord {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};
#pragma pack(pop)

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// PCM of 8 (unsigned), 16, 24 or 32 bits, IEEE float, or extensible: float when its sub-format
// says so, else PCM by its bits. A header that promises more data than the file holds (a file
// written to a pipe, or cut short) gives what is there.
class CWaveFileReader : public CAbstractAudioFileReader {
public:
    CWaveFileReader() = default;
    CWaveFileReader(const CWaveFileReader&) = delete;
    CWaveFileReader& operator=(const CWaveFileReader&) = delete;
    ~CWaveFileReader() override;

    // The path trimmed of white space; a missing file may be a "WAVE" or "WAV" resource of that name.
    bool Open(const char* pszPath) override;
    bool IsOpen() override { return m_hFile != nullptr; }
    void Close() override;
    unsigned Read(float* pOut, unsigned nCount) override;
    unsigned ReadAll(float** ppOut, unsigned nMaximum) override;
    // 0 channels and 44100 Hz without a format.
    int GetChannels() override;
    int GetSampleRate() override;

private:
    bool OpenResource();
    unsigned RemainingSamples() const;

    CString m_fileName;
    unsigned char* m_pResourceCopy = nullptr;
    HMMIO m_hFile = nullptr;
    MMCKINFO m_riffChunk{};
    WaveFormatRecord* m_pFormat = nullptr;
    uint32_t m_nDataSize = 0;
    uint32_t m_nBytesConsumed = 0;
    bool m_bFloat = false;
};

// MPEG audio layers I to III, decoded frame by frame to 16-bit samples, trimmed of the encoder's
// delay and padding where an info frame gives them.
class CMP3FileReader : public CAbstractAudioFileReader {
public:
    static constexpr uint32_t kBufferSize = 32768;
    static constexpr int kPcmSamples = MP3DEC_MAX_SAMPLES_PER_FRAME;

    CMP3FileReader() = default;
    CMP3FileReader(const CMP3FileReader&) = delete;
    CMP3FileReader& operator=(const CMP3FileReader&) = delete;
    ~CMP3FileReader() override;

    bool Open(const char* pszPath) override;
    bool IsOpen() override { return m_pBuffer != nullptr; }
    void Close() override;
    unsigned Read(float* pOut, unsigned nCount) override;
    // Reads the whole rest of the file whatever the maximum.
    unsigned ReadAll(float** ppOut, unsigned nMaximum) override;
    // The first frame's values, 2 channels and 44100 Hz in place of 0 or less.
    int GetChannels() override;
    int GetSampleRate() override;

    // Throws std::runtime_error("Read pointer of MP3 buffer beyond actual data") when the window's
    // positions disagree.
    bool FillBuffer();
    bool DecodeFrame();

private:
    void CheckReadPointer() const;

    mp3dec_t m_decoder;
    mp3dec_frame_info_t m_frameInfo{};
    mp3dec_frame_info_t m_fileFormat{};
    FILE* m_pFile = nullptr;
    unsigned char* m_pBuffer = nullptr;
    uint32_t m_nFillLevel = 0;
    uint32_t m_nReadPos = 0;
    int16_t m_pcm[kPcmSamples]{};
    int m_nPcmCount = 0;
    int m_nPcmPos = 0;
};

}  // namespace AudioFile

// The wave reader if it takes the file, else the MPEG reader, else null; the extension plays no
// part. The caller closes and deletes the reader.
AudioFile::CAbstractAudioFileReader* OpenAudioFileReader(const char* pszPath);
