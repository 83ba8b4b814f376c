#include <algorithm>
#include <cstring>
#include <new>

#include "components/stream/MemBlocks.h"
#include "platform/win32/Resources.h"
#include "sequencer/AudioFileReader.h"

namespace AudioFile {

namespace {

constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');
// WAVEFORMATEX's extra size is 16-bit: no honest "fmt " chunk is larger.
constexpr DWORD kMaxFormatChunk = 18 + 0xFFFF;
// The extensible record's sub-format GUID begins with the format tag it stands for, at this offset
// (after the valid bits and the channel mask).
constexpr size_t kSubFormatAt = 24;

}  // namespace

CWaveFileReader::~CWaveFileReader() { Close(); }

void CWaveFileReader::Close()
{
    if (m_hFile)
        mmioClose(m_hFile, 0);
    m_hFile = nullptr;
    delete[] m_pResourceCopy;
    m_pResourceCopy = nullptr;
    delete[] reinterpret_cast<unsigned char*>(m_pFormat);
    m_pFormat = nullptr;
    m_riffChunk = MMCKINFO{};
    m_nDataSize = 0;
    m_nBytesConsumed = 0;
    m_bFloat = false;
}

bool CWaveFileReader::OpenResource()
{
    for (const char* pszType : {"WAVE", "WAV"}) {
        HRSRC hInfo = FindResource(nullptr, m_fileName, pszType);
        if (!hInfo)
            continue;
        const DWORD nSize = SizeofResource(nullptr, hInfo);
        const void* pBytes = LockResource(LoadResource(nullptr, hInfo));
        if (!pBytes || nSize == 0 || nSize > 0x7FFFFFFF)
            continue;
        m_pResourceCopy = new (std::nothrow) unsigned char[nSize];
        if (!m_pResourceCopy)
            return false;
        std::memcpy(m_pResourceCopy, pBytes, nSize);
        MMIOINFO info{};
        info.fccIOProc = FOURCC_MEM;
        info.pchBuffer = reinterpret_cast<char*>(m_pResourceCopy);
        info.cchBuffer = static_cast<LONG>(nSize);
        m_hFile = mmioOpen(nullptr, &info, MMIO_ALLOCBUF | MMIO_READ);
        if (m_hFile)
            return true;
        delete[] m_pResourceCopy;
        m_pResourceCopy = nullptr;
    }
    return false;
}

bool CWaveFileReader::Open(const char* pszPath)
{
    Close();
    m_fileName = pszPath ? pszPath : "";
    m_fileName.Trim();
    if (m_fileName.IsEmpty())
        return false;
    m_hFile = mmioOpen(m_fileName, nullptr, MMIO_ALLOCBUF | MMIO_READ);
    if (!m_hFile && !OpenResource())
        return false;

    const auto fail = [this] {
        Close();
        return false;
    };
    if (mmioDescend(m_hFile, &m_riffChunk, nullptr, 0) != MMSYSERR_NOERROR || m_riffChunk.ckid != FOURCC_RIFF ||
        m_riffChunk.fccType != kWave)
        return fail();

    MMCKINFO format{};
    format.ckid = kFmt;
    if (mmioDescend(m_hFile, &format, &m_riffChunk, MMIO_FINDCHUNK) != MMSYSERR_NOERROR || format.cksize < 16 ||
        format.cksize > kMaxFormatChunk)
        return fail();
    const size_t nRecord = std::max<size_t>(format.cksize, sizeof(WaveFormatRecord));
    auto* pRecord = new (std::nothrow) unsigned char[nRecord]();
    if (!pRecord)
        return fail();
    m_pFormat = reinterpret_cast<WaveFormatRecord*>(pRecord);
    if (mmioRead(m_hFile, reinterpret_cast<char*>(pRecord), static_cast<LONG>(format.cksize)) !=
            static_cast<LONG>(format.cksize) ||
        mmioAscend(m_hFile, &format, 0) != MMSYSERR_NOERROR)
        return fail();
    const uint16_t tag = m_pFormat->wFormatTag;
    if (tag != WAVE_FORMAT_PCM && tag != WAVE_FORMAT_IEEE_FLOAT && tag != WAVE_FORMAT_EXTENSIBLE)
        return fail();
    m_bFloat = tag == WAVE_FORMAT_IEEE_FLOAT;
    if (tag == WAVE_FORMAT_EXTENSIBLE && format.cksize >= kSubFormatAt + 16 && m_pFormat->cbSize >= kSubFormatAt + 16 - 18) {
        uint32_t subFormat = 0;
        std::memcpy(&subFormat, pRecord + kSubFormatAt, 4);
        m_bFloat = subFormat == WAVE_FORMAT_IEEE_FLOAT;
    }

    if (mmioSeek(m_hFile, static_cast<LONG>(m_riffChunk.dwDataOffset + 4), SEEK_SET) < 0)
        return fail();
    MMCKINFO data{};
    data.ckid = kData;
    if (mmioDescend(m_hFile, &data, &m_riffChunk, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
        return fail();
    m_nDataSize = data.cksize;
    m_nBytesConsumed = 0;
    return true;
}

unsigned CWaveFileReader::RemainingSamples() const
{
    if (!m_pFormat)
        return 0;
    // Sizes below 8 bits give no whole bytes per sample; such data is not read.
    const unsigned nBytes = m_pFormat->wBitsPerSample / 8u;
    if (nBytes == 0 || nBytes > 4 || m_nBytesConsumed >= m_nDataSize)
        return 0;
    return (m_nDataSize - m_nBytesConsumed) / nBytes;
}

unsigned CWaveFileReader::Read(float* pOut, unsigned nCount)
{
    if (!m_hFile || !pOut)
        return 0;
    const unsigned n = std::min(nCount, RemainingSamples());
    if (n == 0)
        return 0;
    const unsigned b = m_pFormat->wBitsPerSample / 8u;

    MMIOINFO info{};
    if (mmioGetInfo(m_hFile, &info, 0) != MMSYSERR_NOERROR)
        return 0;
    auto* pSlots = reinterpret_cast<unsigned char*>(pOut);
    uint64_t nCopied = 0;
    const uint64_t nWanted = uint64_t(n) * b;
    while (nCopied < nWanted) {
        if (info.pchNext >= info.pchEndRead) {
            if (mmioAdvance(m_hFile, &info, MMIO_READ) != MMSYSERR_NOERROR || info.pchNext >= info.pchEndRead)
                break;
        }
        const uint64_t nRun = std::min<uint64_t>(nWanted - nCopied, uint64_t(info.pchEndRead - info.pchNext));
        for (uint64_t i = 0; i < nRun; ++i, ++nCopied) {
            const uint64_t slot = nCopied / b;
            const unsigned k = static_cast<unsigned>(nCopied % b);
            unsigned char* pSlot = pSlots + slot * 4;
            pSlot[k] = static_cast<unsigned char>(*info.pchNext++);
            if (k + 1 == b)
                std::memset(pSlot + b, 0, 4 - b);
        }
    }
    mmioSetInfo(m_hFile, &info, 0);
    m_nBytesConsumed += static_cast<uint32_t>(nCopied);
    const unsigned nSlots = static_cast<unsigned>(nCopied / b);

    const bool bFloat = m_bFloat;
    for (unsigned i = 0; i < nSlots; ++i) {
        uint32_t v;
        std::memcpy(&v, pSlots + uint64_t(i) * 4, 4);
        float x;
        if (bFloat)
            std::memcpy(&x, &v, 4);
        else if (b == 1)
            x = static_cast<float>(v) * 0.0078125f - 1.0f;
        else if (b == 2)
            x = static_cast<float>(static_cast<int16_t>(v)) * 0.000030517578125f;
        else if (b == 3)
            x = static_cast<float>(static_cast<int32_t>(v << 8)) * 4.656612873077392578125e-10f;
        else
            x = static_cast<float>(static_cast<int32_t>(v)) * 4.656612873077392578125e-10f;
        pOut[i] = x;
    }
    return nSlots;
}

unsigned CWaveFileReader::ReadAll(float** ppOut, unsigned nMaximum)
{
    if (!ppOut)
        return 0;
    *ppOut = nullptr;
    const unsigned nWanted = std::min(RemainingSamples(), nMaximum);
    if (nWanted == 0)
        return 0;
    // A header may promise more than the file holds (0xFFFFFFFF from a pipe, or a file cut
    // short): the array is sized by the bytes that are there.
    const unsigned b = m_pFormat->wBitsPerSample / 8u;
    const LONG nHere = mmioSeek(m_hFile, 0, SEEK_CUR);
    const LONG nEnd = mmioSeek(m_hFile, 0, SEEK_END);
    if (nHere < 0 || nEnd < nHere || mmioSeek(m_hFile, nHere, SEEK_SET) != nHere)
        return 0;
    const unsigned n = static_cast<unsigned>(std::min<uint64_t>(nWanted, uint64_t(nEnd - nHere) / b));
    if (n == 0)
        return 0;
    auto* pSamples = static_cast<float*>(CMemBlockOwner::AllocateBuffer(size_t(n) * sizeof(float)));
    if (!pSamples)
        return 0;
    const unsigned nRead = Read(pSamples, n);
    if (nRead == 0) {
        CMemBlockOwner::FreeBuffer(pSamples);
        return 0;
    }
    *ppOut = pSamples;
    return nRead;
}

int CWaveFileReader::GetChannels() { return m_pFormat ? m_pFormat->nChannels : 0; }

int CWaveFileReader::GetSampleRate() { return m_pFormat ? static_cast<int>(m_pFormat->nSamplesPerSec) : 44100; }

}  // namespace AudioFile
