#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "components/stream/MemBlocks.h"
#include "platform/win32/FileSystem.h"
#include "sequencer/AudioFileReader.h"

namespace AudioFile {

namespace {

constexpr uint32_t kHalfBuffer = CMP3FileReader::kBufferSize / 2;
constexpr unsigned kReadAllBlock = 262144;

}  // namespace

CMP3FileReader::~CMP3FileReader() { Close(); }

void CMP3FileReader::Close()
{
    if (m_pFile)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    delete[] m_pBuffer;
    m_pBuffer = nullptr;
    m_nFillLevel = 0;
    m_nReadPos = 0;
    m_nPcmCount = 0;
    m_nPcmPos = 0;
    m_frameInfo = mp3dec_frame_info_t{};
    m_fileFormat = mp3dec_frame_info_t{};
}

bool CMP3FileReader::Open(const char* pszPath)
{
    Close();
    if (!pszPath || !*pszPath)
        return false;
    m_pFile = std::fopen(ToNativePath(pszPath).c_str(), "rb");
    if (!m_pFile)
        return false;
    mp3dec_init(&m_decoder);
    m_frameInfo = mp3dec_frame_info_t{};
    m_pBuffer = new (std::nothrow) unsigned char[kBufferSize];
    if (!m_pBuffer) {
        Close();
        return false;
    }
    m_nFillLevel = 0;
    m_nReadPos = 0;
    // Open means the first samples are decoded: a file with no MPEG frame in it (any other
    // format, random bytes) gets no reader.
    bool bDecoding = FillBuffer();
    while (bDecoding && m_nPcmCount == 0)
        bDecoding = DecodeFrame();
    if (!bDecoding) {
        Close();
        return false;
    }
    m_fileFormat = m_frameInfo;
    return true;
}

void CMP3FileReader::CheckReadPointer() const
{
    if (m_nReadPos > m_nFillLevel)
        throw std::runtime_error("Read pointer of MP3 buffer beyond actual data");
}

bool CMP3FileReader::FillBuffer()
{
    CheckReadPointer();
    // Unread bytes move to the front once the read position has passed the middle. A window read
    // to its very end starts again empty, so that a long stretch of non-audio data (a large tag)
    // does not end the stream.
    if ((m_nReadPos != m_nFillLevel && m_nReadPos > kHalfBuffer) || (m_nReadPos == m_nFillLevel && m_nReadPos > 0)) {
        std::memmove(m_pBuffer, m_pBuffer + m_nReadPos, m_nFillLevel - m_nReadPos);
        m_nFillLevel -= m_nReadPos;
        m_nReadPos = 0;
    }
    if (m_nFillLevel == kBufferSize || !m_pFile)
        return false;
    const size_t got = std::fread(m_pBuffer + m_nFillLevel, 1, kBufferSize - m_nFillLevel, m_pFile);
    if (got == 0)
        return false;
    m_nFillLevel += static_cast<uint32_t>(got);
    return true;
}

bool CMP3FileReader::DecodeFrame()
{
    if (!m_pBuffer)
        return false;
    if (m_nFillLevel == kBufferSize && m_nReadPos > kHalfBuffer)
        FillBuffer();
    CheckReadPointer();
    if (m_nReadPos == m_nFillLevel)
        return false;
    const int frames = mp3dec_decode_frame(&m_decoder, m_pBuffer + m_nReadPos, static_cast<int>(m_nFillLevel - m_nReadPos),
                                           m_pcm, &m_frameInfo);
    m_nPcmCount = frames * m_frameInfo.channels;
    m_nPcmPos = 0;
    if (m_frameInfo.frame_bytes == 0)
        return false;
    m_nReadPos += static_cast<uint32_t>(m_frameInfo.frame_bytes);
    return true;
}

unsigned CMP3FileReader::Read(float* pOut, unsigned nCount)
{
    if (!IsOpen() || !pOut)
        return 0;
    for (unsigned i = 0; i < nCount; ++i) {
        while (m_nPcmPos >= m_nPcmCount)
            if (!DecodeFrame())
                return i;
        pOut[i] = static_cast<float>(m_pcm[m_nPcmPos++]) * 0.000030517578125f;
    }
    return nCount;
}

unsigned CMP3FileReader::ReadAll(float** ppOut, unsigned)
{
    if (!ppOut)
        return 0;
    *ppOut = nullptr;
    std::vector<std::unique_ptr<float[]>> blocks;
    blocks.reserve(1024);
    uint64_t nTotal = 0;
    unsigned nLast = 0;
    for (;;) {
        std::unique_ptr<float[]> block(new (std::nothrow) float[kReadAllBlock]);
        if (!block)
            break;
        nLast = Read(block.get(), kReadAllBlock);
        if (nLast > 0) {
            blocks.push_back(std::move(block));
            nTotal += nLast;
        }
        if (nLast < kReadAllBlock || nTotal > 0xFFFFFFFFull - kReadAllBlock)
            break;
    }
    if (nTotal == 0)
        return 0;
    auto* pSamples = static_cast<float*>(CMemBlockOwner::AllocateBuffer(size_t(nTotal) * sizeof(float)));
    if (!pSamples)
        return 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const size_t n = i + 1 < blocks.size() ? kReadAllBlock : size_t(nTotal - uint64_t(i) * kReadAllBlock);
        std::memcpy(pSamples + i * size_t(kReadAllBlock), blocks[i].get(), n * sizeof(float));
    }
    *ppOut = pSamples;
    return static_cast<unsigned>(nTotal);
}

int CMP3FileReader::GetChannels() { return m_fileFormat.channels > 0 ? m_fileFormat.channels : 2; }

int CMP3FileReader::GetSampleRate() { return m_fileFormat.hz > 0 ? m_fileFormat.hz : 44100; }

}  // namespace AudioFile

AudioFile::CAbstractAudioFileReader* OpenAudioFileReader(const char* pszPath)
{
    std::unique_ptr<AudioFile::CAbstractAudioFileReader> pReader(new AudioFile::CWaveFileReader);
    if (pReader->Open(pszPath))
        return pReader.release();
    pReader.reset(new AudioFile::CMP3FileReader);
    if (pReader->Open(pszPath))
        return pReader.release();
    return nullptr;
}
