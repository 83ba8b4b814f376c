#include "sequencer/SeqSharedWave.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "sequencer/AudioFileReader.h"
#include "sequencer/DlgSeqExportWave.h"
#include "sequencer/SeqManager.h"
#include "sequencer/WaveFileWriter.h"

namespace {

constexpr size_t kReservedChunks = 64;
// About 2.7 seconds of four lanes at 48 kHz ahead of the recording position; the manager's
// ticker tops it up every 50 ms.
constexpr size_t kTakeChunks = 2;

} // namespace

CSeqSharedWave::CSeqSharedWave(CSeqMediaPool* pPool) : CSeqSharedMedia(pPool) { m_chunks.reserve(kReservedChunks); }

CSeqSharedWave::~CSeqSharedWave()
{
    FreeChunks();
    ReleaseSupply();
}

void CSeqSharedWave::SupplyChunks(size_t n)
{
    if (m_channels == 0)
        return;
    m_bSupplied = true;
    m_supply.reserve(n);
    if (m_chunks.capacity() < m_chunks.size() + n + 1)
        m_chunks.reserve(std::max(m_chunks.size() + n + 1, m_chunks.capacity() * 2));
    while (m_supply.size() < n) {
        float* p = NewChunk(kChunkFrames);
        if (!p)
            return;
        m_supply.push_back(p);
    }
}

void CSeqSharedWave::SupplyRecording()
{
    if (m_channels == 0)
        SetFormat(4, 0);
    SupplyChunks(kTakeChunks);
}

void CSeqSharedWave::ReleaseSupply()
{
    for (float* p : m_supply)
        std::free(p);
    m_supply.clear();
    m_bSupplied = false;
}

float* CSeqSharedWave::NewChunk(DWORD frames) const
{
    // Whole 16-byte units, as the aligned allocation asks.
    const size_t bytes =
        (static_cast<size_t>(std::max<DWORD>(frames, 1)) * std::max<DWORD>(m_channels, 1) * sizeof(float) + 15) & ~size_t(15);
    auto* p = static_cast<float*>(std::aligned_alloc(16, bytes));
    if (p)
        std::memset(p, 0, bytes);
    return p;
}

void CSeqSharedWave::FreeChunks()
{
    for (float* p : m_chunks)
        std::free(p);
    m_chunks.clear();
    m_lastChunkFrames = 0;
}

bool CSeqSharedWave::AddChunk(DWORD frames)
{
    float* p = NewChunk(frames);
    if (!p)
        return false;
    m_chunks.push_back(p);
    m_lastChunkFrames = frames;
    return true;
}

bool CSeqSharedWave::GrowLastChunk()
{
    // Doubling, so that adding to a wide medium asks for about what it adds.
    const DWORD frames = std::min(kChunkFrames, std::max<DWORD>(m_lastChunkFrames * 2, 16));
    float* p = NewChunk(frames);
    if (!p)
        return false;
    std::copy(m_chunks.back(), m_chunks.back() + static_cast<size_t>(m_lastChunkFrames) * m_channels, p);
    std::free(m_chunks.back());
    m_chunks.back() = p;
    m_lastChunkFrames = frames;
    return true;
}

void CSeqSharedWave::Clear()
{
    FreeChunks();
    m_chunks.reserve(kReservedChunks);
    m_frames = m_channels = m_sampleRate = 0;
}

void CSeqSharedWave::SetFormat(DWORD channels, DWORD sampleRate)
{
    // The chunks are laid out for one channel count.
    if (channels != m_channels) {
        Clear();
        ReleaseSupply();
    }
    m_channels = channels;
    m_sampleRate = sampleRate;
}

CSeqLength CSeqSharedWave::GetLength()
{
    CSeqLength length;
    length.m_unit = CSeqLength::kSamples;
    length.m_value = static_cast<double>(m_frames);
    return length;
}

void CSeqSharedWave::AppendFrames(const float* pValues, DWORD frames, DWORD stride)
{
    if (!pValues || m_channels == 0 || stride == 0)
        return;
    const DWORD lanes = std::min(m_channels, stride);
    for (DWORD i = 0; i < frames; ++i) {
        const DWORD frame = m_frames;
        const size_t chunk = frame / kChunkFrames;
        if (chunk >= m_chunks.size() && m_bSupplied) {
            // A take that outgrows its supply keeps what fit.
            if (m_supply.empty() || m_chunks.size() == m_chunks.capacity()) {
                m_lostFrames += frames - i;
                return;
            }
            m_chunks.push_back(m_supply.back());
            m_supply.pop_back();
            m_lastChunkFrames = kChunkFrames;
        }
        // A loaded or imported medium's last chunk holds only its frames.
        if (chunk >= m_chunks.size() ? !AddChunk(kChunkFrames)
                                     : frame % kChunkFrames >= m_lastChunkFrames && !GrowLastChunk())
            return;
        float* pDest = m_chunks[chunk] + static_cast<size_t>(frame % kChunkFrames) * m_channels;
        const float* pSource = pValues + static_cast<size_t>(i) * stride;
        std::copy(pSource, pSource + lanes, pDest);
        ++m_frames;
    }
}

void CSeqSharedWave::Save(CArchive& ar)
{
    CSeqSharedMedia::Save(ar);
    ar << m_frames << m_channels << m_sampleRate;
    DWORD remaining = m_frames;
    for (size_t i = 0; remaining > 0 && i < m_chunks.size(); ++i) {
        const DWORD frames = std::min(remaining, kChunkFrames);
        ar.Write(m_chunks[i], frames * m_channels * static_cast<UINT>(sizeof(float)));
        remaining -= frames;
    }
}

void CSeqSharedWave::Load(CArchive& ar, WORD version)
{
    CSeqSharedMedia::Load(ar, version);
    Clear();
    DWORD frames = 0, channels = 0, rate = 0;
    ar >> frames >> channels >> rate;
    if (frames > 0 && channels == 0)
        throw CArchiveException(CArchiveException::badSchema);
    // The samples must be there before room is made for them.
    ar.CheckAvailable(static_cast<ULONGLONG>(frames) * channels, sizeof(float));
    m_channels = channels;
    m_sampleRate = rate;
    DWORD remaining = frames;
    while (remaining > 0) {
        const DWORD n = std::min(remaining, kChunkFrames);
        const ULONGLONG bytes = static_cast<ULONGLONG>(n) * channels * sizeof(float);
        if (bytes > UINT_MAX)
            throw CArchiveException(CArchiveException::badSchema);
        // Sized by the frames it holds, so the record's channel count asks only for bytes it has.
        if (!AddChunk(n))
            throw CArchiveException(CArchiveException::genericException);
        if (ar.Read(m_chunks.back(), static_cast<UINT>(bytes)) != bytes)
            throw CArchiveException(CArchiveException::endOfFile);
        m_frames += n;
        remaining -= n;
    }
}

bool CSeqSharedWave::ImportFile(const CString& sPath)
{
    std::unique_ptr<AudioFile::CAbstractAudioFileReader> pReader(OpenAudioFileReader(sPath.GetString()));
    if (!pReader)
        return false;
    const int rate = pReader->GetSampleRate();
    const int channels = pReader->GetChannels();
    // Read beside the current data: a file that gives no frame leaves the medium as it was. The
    // header's channel count sizes nothing before the file gives that many samples.
    CSeqSharedWave read(nullptr);
    if (rate > 0 && channels > 0) {
        read.m_channels = static_cast<DWORD>(channels);
        read.m_sampleRate = static_cast<DWORD>(rate);
        constexpr size_t kPiece = 65536;
        const size_t room = static_cast<size_t>(kChunkFrames) * read.m_channels;
        std::vector<float> samples;
        for (unsigned count = 1; count > 0;) {
            const size_t kept = samples.size();
            samples.resize(kept + std::min(kPiece, room - kept));
            count = pReader->Read(samples.data() + kept, static_cast<unsigned>(samples.size() - kept));
            samples.resize(kept + count);
            if (samples.size() < room && count > 0)
                continue;
            // A whole chunk, or the last one with the frames it holds.
            const DWORD n = static_cast<DWORD>(samples.size() / read.m_channels);
            if (n == 0 || !read.AddChunk(n))
                break;
            std::copy(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(n) * read.m_channels),
                      read.m_chunks.back());
            read.m_frames += n;
            samples.clear();
        }
    }
    pReader->Close();
    if (read.m_frames == 0)
        return false;
    m_chunks.swap(read.m_chunks);
    std::swap(m_lastChunkFrames, read.m_lastChunkFrames);
    std::swap(m_frames, read.m_frames);
    std::swap(m_channels, read.m_channels);
    std::swap(m_sampleRate, read.m_sampleRate);
    return true;
}

bool CSeqSharedWave::ExportFile(const CString& sPath, double startBeats, double lengthBeats)
{
    if (!GetManager())
        return false;
    CDlgSeqExportWave dialog(static_cast<int>(m_channels));
    if (dialog.DoModal() != IDOK)
        return false;
    const std::vector<int> channels = dialog.GetChannels();
    if (channels.empty())
        return false;
    return ExportChannels(sPath, startBeats, lengthBeats, channels, dialog.GetFormat());
}

bool CSeqSharedWave::ExportChannels(const CString& sPath, double startBeats, double lengthBeats,
                                    const std::vector<int>& channels, int format)
{
    CSeqManager* pManager = GetManager();
    if (!pManager || channels.empty())
        return false;
    for (int c : channels)
        if (c < 0 || static_cast<DWORD>(c) >= m_channels)
            return false;
    const double s = pManager->GetSamplesPerBeat();
    const double first = std::trunc(std::max(0.0, startBeats) * s);
    if (first > static_cast<double>(m_frames))
        return false;
    const DWORD start = static_cast<DWORD>(first);
    const DWORD n = static_cast<DWORD>(
        std::min<double>(m_frames - start, std::trunc(std::max(0.0, lengthBeats) * s)));
    if (n == 0)
        return false;
    std::vector<float> samples;
    samples.reserve(static_cast<size_t>(n) * channels.size());
    for (DWORD i = 0; i < n; ++i)
        for (int c : channels)
            samples.push_back(GetSample(start + i, static_cast<DWORD>(c)));
    CWaveFileWriter writer;
    if (!writer.Open(sPath.GetString(), format, static_cast<int>(m_sampleRate), static_cast<int>(channels.size())))
        return false;
    const bool bWritten = writer.WriteSamples(samples.data(), static_cast<unsigned>(samples.size()));
    writer.Close();
    return bWritten;
}
