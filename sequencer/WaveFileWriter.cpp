#include "sequencer/WaveFileWriter.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "sequencer/AudioFileReader.h"

namespace {

constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');

constexpr int kBits[] = {8, 16, 24, 32, 32};

// Truncation toward zero as the integer formats store it, within the field's range (a NaN is 0).
template <typename T>
T Clamped(double v, double lo, double hi)
{
    if (!(v == v))
        return 0;
    return static_cast<T>(v < lo ? lo : v > hi ? hi : v);
}

}  // namespace

CWaveFileWriter::~CWaveFileWriter() { Close(); }

bool CWaveFileWriter::Open(const char* pszPath, int nFormat, int nSampleRate, int nChannels)
{
    Close();
    m_fileName = pszPath ? pszPath : "";
    m_fileName.Trim();
    m_nFormat = nFormat;
    m_nSampleRate = nSampleRate;
    m_nChannels = nChannels;
    if (nFormat < WAVE_SAMPLE_UINT8 || nFormat > WAVE_SAMPLE_FLOAT32 || nChannels < 1 || nChannels > 0xFFFF ||
        m_fileName.IsEmpty())
        return false;
    m_hFile = mmioOpen(m_fileName, nullptr, MMIO_ALLOCBUF | MMIO_CREATE | MMIO_READWRITE);
    if (!m_hFile)
        return false;

    const bool bFloat = nFormat == WAVE_SAMPLE_FLOAT32;
    AudioFile::WaveFormatRecord format{};
    format.wFormatTag = bFloat ? AudioFile::WAVE_FORMAT_IEEE_FLOAT : AudioFile::WAVE_FORMAT_PCM;
    format.nChannels = static_cast<uint16_t>(nChannels);
    format.nSamplesPerSec = static_cast<uint32_t>(nSampleRate);
    format.wBitsPerSample = static_cast<uint16_t>(kBits[nFormat]);
    format.nBlockAlign = static_cast<uint16_t>(nChannels * kBits[nFormat] / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.cbSize = 0;

    m_riffChunk = MMCKINFO{};
    m_riffChunk.fccType = kWave;
    m_dataChunk = MMCKINFO{};
    m_dataChunk.ckid = kData;
    MMCKINFO fmt{};
    fmt.ckid = kFmt;
    fmt.cksize = bFloat ? 18 : 16;
    const bool ok = mmioCreateChunk(m_hFile, &m_riffChunk, MMIO_CREATERIFF) == MMSYSERR_NOERROR &&
                    mmioCreateChunk(m_hFile, &fmt, 0) == MMSYSERR_NOERROR &&
                    mmioWrite(m_hFile, reinterpret_cast<const char*>(&format), static_cast<LONG>(fmt.cksize)) ==
                        static_cast<LONG>(fmt.cksize) &&
                    mmioAscend(m_hFile, &fmt, 0) == MMSYSERR_NOERROR &&
                    mmioCreateChunk(m_hFile, &m_dataChunk, 0) == MMSYSERR_NOERROR;
    if (!ok) {
        mmioAscend(m_hFile, &m_dataChunk, 0);
        mmioAscend(m_hFile, &m_riffChunk, 0);
        mmioClose(m_hFile, 0);
        m_hFile = nullptr;
        return false;
    }
    return true;
}

bool CWaveFileWriter::WriteSamples(const float* pSamples, unsigned nCount)
{
    if (!m_hFile || nCount == 0 || !pSamples)
        return false;
    if (m_nFormat == WAVE_SAMPLE_FLOAT32)
        return uint64_t(nCount) * 4 <= 0xFFFFFFFFu && WriteBytes(pSamples, nCount * 4);
    const size_t nWidth = static_cast<size_t>(kBits[m_nFormat] / 8);
    if (uint64_t(nCount) * nWidth > 0xFFFFFFFFu)
        return false;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[nCount * nWidth]);
    if (!buffer)
        return false;
    unsigned char* p = buffer.get();
    for (unsigned i = 0; i < nCount; ++i) {
        const float x = pSamples[i];
        switch (m_nFormat) {
        case WAVE_SAMPLE_UINT8:
            *p++ = Clamped<unsigned char>((x + 1.0f) * 128.0f, 0.0, 255.0);
            break;
        case WAVE_SAMPLE_INT16: {
            const auto v = static_cast<uint16_t>(Clamped<int16_t>(x * 32768.0f, -32768.0, 32767.0));
            *p++ = static_cast<unsigned char>(v);
            *p++ = static_cast<unsigned char>(v >> 8);
            break;
        }
        default: {
            const auto v = static_cast<uint32_t>(Clamped<int32_t>(x * 2147483648.0, -2147483648.0, 2147483647.0));
            if (m_nFormat == WAVE_SAMPLE_INT32)
                *p++ = static_cast<unsigned char>(v);
            *p++ = static_cast<unsigned char>(v >> 8);
            *p++ = static_cast<unsigned char>(v >> 16);
            *p++ = static_cast<unsigned char>(v >> 24);
            break;
        }
        }
    }
    return WriteBytes(buffer.get(), static_cast<unsigned>(nCount * nWidth));
}

bool CWaveFileWriter::WriteBytes(const void* pBytes, unsigned nCount)
{
    if (!m_hFile || nCount == 0 || !pBytes)
        return false;
    MMIOINFO info{};
    if (mmioGetInfo(m_hFile, &info, 0) != MMSYSERR_NOERROR)
        return false;
    const auto* pSource = static_cast<const char*>(pBytes);
    for (unsigned done = 0; done < nCount;) {
        if (info.pchNext >= info.pchEndWrite) {
            info.dwFlags |= MMIO_DIRTY;
            if (mmioAdvance(m_hFile, &info, MMIO_WRITE) != MMSYSERR_NOERROR)
                return false;
        }
        const unsigned nRun = static_cast<unsigned>(std::min<uint64_t>(nCount - done, uint64_t(info.pchEndWrite - info.pchNext)));
        std::memcpy(info.pchNext, pSource + done, nRun);
        info.pchNext += nRun;
        done += nRun;
    }
    info.dwFlags |= MMIO_DIRTY;
    return mmioSetInfo(m_hFile, &info, 0) == MMSYSERR_NOERROR;
}

void CWaveFileWriter::Close()
{
    if (!m_hFile)
        return;
    mmioAscend(m_hFile, &m_dataChunk, 0);
    mmioAscend(m_hFile, &m_riffChunk, 0);
    mmioClose(m_hFile, 0);
    m_hFile = nullptr;
}
