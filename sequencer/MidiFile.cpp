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

// Where an event's bytes lie after its status: the message is the status and n bytes from skip on,
// and the event takes skip + n bytes of the body. A meta event keeps its length field in the
// message; system exclusive is stored without it, as a device takes it (the writer puts it back).
struct SEventSpan {
    size_t skip = 0;
    size_t n = 0;
};

enum class EventRead { Whole, Cut, Bad };

EventRead ReadEventSpan(BYTE status, const BYTE* pBody, size_t nBody, SEventSpan& span)
{
    span = SEventSpan{};
    size_t at = 0;
    DWORD value = 0;
    switch (status) {
    case 0xFF:
        at = 1;
        if (nBody < 1 || !ReadVarLen(pBody, nBody, at, value))
            return EventRead::Cut;
        span.n = at + value;
        break;
    case 0xF0:
    case 0xF7:
        if (!ReadVarLen(pBody, nBody, at, value))
            return EventRead::Cut;
        span.skip = at;
        span.n = value;
        break;
    default: {
        const int length = CMidiMessage::LengthFromStatus(&status, 1);
        if (length <= 0)
            return EventRead::Bad;
        span.n = static_cast<size_t>(length - 1);
        break;
    }
    }
    return span.skip + span.n > nBody ? EventRead::Cut : EventRead::Whole;
}

bool IsEndOfTrack(const CMidiMessage& message)
{
    return message.GetLength() >= 2 && message.GetStatus() == 0xFF && message.GetData()[1] == 0x2F;
}

// Where a meta event's data starts: after FF, the type and the length field.
size_t MetaDataOffset(const BYTE* p, size_t n)
{
    size_t at = 2;
    DWORD value = 0;
    return ReadVarLen(p, n, at, value) ? at : std::min<size_t>(3, n);
}

// The delta from the previous written tick (never backwards), then the message; system exclusive
// gets its length field after the status. Each time goes to its nearest tick, so that times read
// from a file land on the ticks they came from and no rounding piles up over a track.
void WriteEvent(CArchive& ar, const CMidiBuffer::CEntry& entry, double& previousTicks, double beatsPerTick)
{
    const double delta = std::round(entry.m_time / beatsPerTick) - previousTicks;
    const DWORD written = delta >= 1.0 ? static_cast<DWORD>(std::min(delta, double(kMaxVarLen))) : 0;
    WriteVarLen(ar, written);
    previousTicks += written;
    const CMidiMessage& message = *entry.m_pMessage;
    const BYTE* p = message.GetData();
    const UINT n = static_cast<UINT>(message.GetLength());
    if (n > 0 && (p[0] == 0xF0 || p[0] == 0xF7)) {
        ar << p[0];
        WriteVarLen(ar, n - 1);
        ar.Write(p + 1, n - 1);
    } else {
        ar.Write(p, n);
    }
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
    std::vector<BYTE> event;   // the status and the message bytes after it
    while (pos < nSize) {
        DWORD delta = 0;
        if (!ReadVarLen(pData, nSize, pos, delta))
            return false;
        if (pos == nSize)
            break;
        const bool bRunning = bHavePrevious && pData[pos] < 0x80;
        const BYTE status = bRunning ? previousStatus : pData[pos];
        const size_t bodyAt = bRunning ? pos : pos + 1;
        SEventSpan span;
        const EventRead read = ReadEventSpan(status, pData + bodyAt, nSize - bodyAt, span);
        if (read == EventRead::Bad)
            return false;
        time += delta * m_beatsPerTick;
        if (read == EventRead::Cut) {
            // An event cut off by the track's end is dropped, so that a file written back holds
            // only whole events; a cut end-of-track still ends the track.
            if (status == 0xFF && bodyAt < nSize && pData[bodyAt] == 0x2F) {
                static const BYTE kEnd[] = {0xFF, 0x2F, 0x00};
                auto* pEnd = new CMidiMessage;
                pEnd->AssignBytes(kEnd, 3);
                pTrack->Add(new CMidiBuffer::CEntry(time, pEnd));
            }
            break;
        }
        const BYTE* pBytes = pData + bodyAt + span.skip;
        event.assign(1, status);
        event.insert(event.end(), pBytes, pBytes + span.n);
        auto* pMessage = new CMidiMessage;
        pMessage->AssignBytes(event.data(), static_cast<int>(event.size()));
        if (status == 0xFF && event.size() >= 2 && event[1] == 0x03) {
            const size_t textAt = MetaDataOffset(event.data(), event.size());
            name = CString(reinterpret_cast<const char*>(event.data() + textAt), static_cast<int>(event.size() - textAt));
        }
        pTrack->Add(new CMidiBuffer::CEntry(time, pMessage));
        bHavePrevious = true;
        previousStatus = status;
        pos = bodyAt + span.skip + span.n;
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
    // Every track is written, also those a header that counted too few left out.
    const size_t nTracks = std::min<size_t>(std::max<size_t>(file.m_trackCount, file.m_tracks.size()), 0xFFFF);
    ar.Write("MThd", 4);
    WriteBE(ar, 6, 4);
    WriteBE(ar, file.m_format, 2);
    WriteBE(ar, static_cast<DWORD>(nTracks), 2);
    WriteBE(ar, file.m_division, 2);
    for (size_t i = 0; i < nTracks; ++i) {
        CMemFile data;
        {
            CArchive track(&data, CArchive::store);
            const CMidiBuffer* pBuffer = i < file.m_tracks.size() ? file.m_tracks[i] : nullptr;
            if (pBuffer) {
                double previousTicks = 0.0;
                // End-of-track goes last, whatever sorts after it at its time.
                const CMidiBuffer::CEntry* pEnd = nullptr;
                for (const CMidiBuffer::CEntry* pEntry : *pBuffer) {
                    if (!pEntry->m_pMessage)
                        continue;
                    if (IsEndOfTrack(*pEntry->m_pMessage))
                        pEnd = pEntry;
                    else
                        WriteEvent(track, *pEntry, previousTicks, file.m_beatsPerTick);
                }
                if (pEnd)
                    WriteEvent(track, *pEnd, previousTicks, file.m_beatsPerTick);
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
