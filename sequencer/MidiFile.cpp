#include "sequencer/MidiFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"

namespace {

constexpr DWORD kMaxVarLen = 0x0FFFFFFF;

DWORD ReadBE32(const BYTE* p)
{
    return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | DWORD(p[3]);
}

WORD ReadBE16(const BYTE* p)
{
    return static_cast<WORD>((p[0] << 8) | p[1]);
}

void WriteBE(CArchive& ar, DWORD value, int nBytes)
{
    for (int shift = (nBytes - 1) * 8; shift >= 0; shift -= 8)
        ar << static_cast<BYTE>(value >> shift);
}

// A variable-length quantity of at most four bytes at pos, which moves past it; false when it runs
// longer or past the end.
bool ReadVarLen(const BYTE* p, size_t n, size_t& pos, DWORD& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= n)
            return false;
        const BYTE b = p[pos++];
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// The bytes of an event with this status, the status counted, never more than the status and the
// nBody bytes after it; 0 for no event. System exclusive runs up to and including the next F7, so
// that its SMF length bytes stay in the message, as the writer puts them back. A meta event runs
// as far as its variable-length field says, so that texts of 128 bytes and more leave the
// following events in step.
size_t EventLength(BYTE status, const BYTE* pBody, size_t nBody)
{
    const size_t avail = nBody + 1;
    size_t want = 0;
    switch (status) {
    case 0xFF: {
        if (nBody < 2)
            return 1;
        size_t at = 1;
        DWORD value = 0;
        want = ReadVarLen(pBody, nBody, at, value) ? 1 + at + value : avail;
        break;
    }
    case 0xF0:
    case 0xF7: {
        const void* pEnd = nBody ? std::memchr(pBody, 0xF7, nBody) : nullptr;
        want = pEnd ? 2 + static_cast<size_t>(static_cast<const BYTE*>(pEnd) - pBody) : avail;
        break;
    }
    default:
        want = static_cast<size_t>(std::max(CMidiMessage::LengthFromStatus(&status, 1), 0));
        break;
    }
    return std::min(want, avail);
}

// Where a meta event's data starts: after FF, the type and the length field.
size_t MetaDataOffset(const BYTE* p, size_t n)
{
    size_t at = 2;
    DWORD value = 0;
    return ReadVarLen(p, n, at, value) ? at : std::min<size_t>(3, n);
}

} // namespace

CMidiFile::~CMidiFile()
{
    for (CMidiBuffer* pTrack : m_tracks)
        delete pTrack;
}

std::unique_ptr<CMidiFile> CMidiFile::Parse(const BYTE* pData, size_t nSize)
{
    if (!pData)
        throw std::invalid_argument("CMidiFile::Parse>no image");
    auto pFile = std::make_unique<CMidiFile>();
    size_t pos = 0;
    for (;;) {
        if (nSize - pos < 8) {
            if (pFile->m_bHeaderRead && pFile->m_trackCount != 0 && !pFile->m_tracks.empty())
                return pFile;
            return nullptr;
        }
        const BYTE* pId = pData + pos;
        const DWORD length = ReadBE32(pData + pos + 4);
        if (length > nSize - pos - 8)
            return nullptr;
        const BYTE* pChunk = pData + pos + 8;
        if (std::memcmp(pId, "MThd", 4) == 0) {
            if (!pFile->ReadHeader(pChunk, length))
                return nullptr;
        } else if (std::memcmp(pId, "MTrk", 4) == 0) {
            if (!pFile->ReadTrack(pChunk, length))
                return nullptr;
        }
        pos += 8 + size_t(length);
    }
}

bool CMidiFile::ReadHeader(const BYTE* pData, size_t nSize)
{
    if (nSize < 6)
        return false;
    m_format = ReadBE16(pData);
    m_trackCount = ReadBE16(pData + 2);
    m_division = ReadBE16(pData + 4);
    if (!(pData[4] & 0x80)) {
        // No ticks per quarter note would put every event after the first at an infinite time.
        if (m_division == 0)
            return false;
        m_beatsPerTick = 1.0 / m_division;
    } else {
        // SMPTE time: a beat is taken to last half a second.
        const int framesPerSecond = -static_cast<signed char>(pData[4]);
        const int ticksPerFrame = pData[5];
        if (ticksPerFrame == 0)
            return false;
        m_beatsPerTick = 1.0 / (framesPerSecond * ticksPerFrame * 0.5);
    }
    m_bHeaderRead = true;
    return true;
}

bool CMidiFile::ReadTrack(const BYTE* pData, size_t nSize)
{
    if (!m_bHeaderRead)
        return false;
    auto* pTrack = new CMidiBuffer;
    m_tracks.push_back(pTrack);
    m_trackNames.emplace_back();
    CString& name = m_trackNames.back();

    size_t pos = 0;
    double time = 0.0;
    bool bHavePrevious = false;
    BYTE previousStatus = 0;
    std::vector<BYTE> run;   // an event under running status, its status put in front
    while (pos < nSize) {
        DWORD delta = 0;
        if (!ReadVarLen(pData, nSize, pos, delta))
            return false;
        if (pos == nSize)
            break;
        const bool bRunning = bHavePrevious && pData[pos] < 0x80;
        const BYTE status = bRunning ? previousStatus : pData[pos];
        const size_t bodyAt = bRunning ? pos : pos + 1;
        const size_t length = EventLength(status, pData + bodyAt, nSize - bodyAt);
        if (length == 0)
            return false;
        const BYTE* pEvent = pData + pos;
        if (bRunning) {
            run.assign(1, status);
            run.insert(run.end(), pData + bodyAt, pData + bodyAt + (length - 1));
            pEvent = run.data();
        }
        auto* pMessage = new CMidiMessage;
        pMessage->AssignBytes(pEvent, static_cast<int>(length));
        if (status == 0xFF && length >= 2 && pEvent[1] == 0x03) {
            const size_t textAt = MetaDataOffset(pEvent, length);
            name = CString(reinterpret_cast<const char*>(pEvent + textAt), static_cast<int>(length - textAt));
        }
        time += delta * m_beatsPerTick;
        pTrack->Add(new CMidiBuffer::CEntry(time, pMessage));
        bHavePrevious = true;
        previousStatus = status;
        pos = bodyAt + (length - 1);
    }
    pTrack->CloseOpenNotes(pTrack->GetLength());
    return true;
}

std::unique_ptr<CMidiFile> LoadMidiFile(const CString& sPath)
{
    std::vector<BYTE> image;
    try {
        CFile file;
        if (!file.Open(sPath, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
            return nullptr;
        const ULONGLONG size = file.SeekToEnd();
        if (size == 0 || size > 0xFFFFFFFFull)
            return nullptr;
        file.SeekToBegin();
        image.resize(static_cast<size_t>(size));
        if (file.Read(image.data(), static_cast<UINT>(size)) != size)
            return nullptr;
        file.Close();
    } catch (const CException&) {
        return nullptr;
    }
    const size_t size = image.size();
    if (size < 8 || std::memcmp(image.data(), "RIFF", 4) != 0)
        return CMidiFile::Parse(image.data(), size);
    // RIFF RMID: "RIFF", size, "RMID", "data", the data size (little-endian), the MIDI file.
    if (size <= 19 || std::memcmp(image.data() + 8, "RMIDdata", 8) != 0)
        return nullptr;
    const BYTE* p = image.data() + 16;
    const size_t dataSize = DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
    return CMidiFile::Parse(image.data() + 20, std::min(dataSize, size - 20));
}

void WriteVarLen(CArchive& ar, DWORD value)
{
    value = std::min(value, kMaxVarLen);
    for (int shift : {21, 14, 7})
        if (value >> shift)
            ar << static_cast<BYTE>((value >> shift) | 0x80);
    ar << static_cast<BYTE>(value & 0x7F);
}

bool SaveMidiFile(const CString& sPath, const CMidiFile& file)
{
    // Deltas are divided by it.
    if (!(file.m_beatsPerTick > 0.0))
        return false;
    CFile out;
    if (!out.Open(sPath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
        return false;
    CArchive ar(&out, CArchive::store);
    ar.Write("MThd", 4);
    WriteBE(ar, 6, 4);
    WriteBE(ar, file.m_format, 2);
    WriteBE(ar, file.m_trackCount, 2);
    WriteBE(ar, file.m_division, 2);
    for (size_t i = 0; i < file.m_trackCount; ++i) {
        CMemFile data;
        {
            CArchive track(&data, CArchive::store);
            const CMidiBuffer* pBuffer = i < file.m_tracks.size() ? file.m_tracks[i] : nullptr;
            if (pBuffer) {
                double previous = 0.0;
                for (const CMidiBuffer::CEntry* pEntry : *pBuffer) {
                    if (!pEntry->m_pMessage)
                        continue;
                    const double ticks = std::trunc((pEntry->m_time - previous) / file.m_beatsPerTick);
                    // A delta cannot go backwards: negative or undefined differences write 0.
                    const DWORD delta = ticks >= 1.0 ? static_cast<DWORD>(std::min(ticks, double(kMaxVarLen))) : 0;
                    WriteVarLen(track, delta);
                    track.Write(pEntry->m_pMessage->GetData(), static_cast<UINT>(pEntry->m_pMessage->GetLength()));
                    previous = pEntry->m_time;
                }
            }
            track.Close();
        }
        ar.Write("MTrk", 4);
        WriteBE(ar, static_cast<DWORD>(data.GetLength()), 4);
        ar.Write(data.GetData(), static_cast<UINT>(data.GetLength()));
    }
    ar.Close();
    out.Close();
    return true;
}
