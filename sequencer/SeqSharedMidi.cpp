#include "sequencer/SeqSharedMidi.h"

#include <cmath>

#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "sequencer/MidiFile.h"
#include "sequencer/SeqManager.h"

namespace {

constexpr WORD kExportDivision = 96;
// Ten thousand events a second between the manager's top-ups every 50 ms.
constexpr size_t kTakeEvents = 512;

CMidiMessage MetaEvent(std::initializer_list<BYTE> bytes)
{
    const std::vector<BYTE> data(bytes);
    CMidiMessage message;
    message.Assign(data.data(), static_cast<int>(data.size()));
    return message;
}

} // namespace

void CSeqSharedMidi::Save(CArchive& ar)
{
    CSeqSharedMedia::Save(ar);
    if (!m_pBuffer) {
        ar << 0.0 << 0;
        return;
    }
    ar << m_pBuffer->GetLength();
    ar << static_cast<int>(m_pBuffer->GetCount());
    for (const CMidiBuffer::CEntry* pEntry : *m_pBuffer) {
        ar << pEntry->m_time;
        const DWORD bytes = pEntry->m_pMessage ? static_cast<DWORD>(pEntry->m_pMessage->GetLength()) : 0;
        ar << bytes;
        if (bytes)
            ar.Write(pEntry->m_pMessage->GetData(), bytes);
    }
}

void CSeqSharedMidi::Load(CArchive& ar, WORD version)
{
    CSeqSharedMedia::Load(ar, version);
    m_pBuffer.reset();
    double length = 0.0;
    int count = 0;
    ar >> length >> count;
    if (count < 0 || !std::isfinite(length))
        throw CArchiveException(CArchiveException::badIndex);
    if (count == 0 && length <= 0.0)
        return;
    // An entry takes at least its time and its byte count.
    ar.CheckAvailable(static_cast<ULONGLONG>(count), sizeof(double) + sizeof(DWORD));
    auto pBuffer = std::make_unique<CMidiBuffer>();
    std::vector<BYTE> bytes;
    for (int i = 0; i < count; ++i) {
        double time = 0.0;
        DWORD n = 0;
        ar >> time >> n;
        if (!std::isfinite(time))
            throw CArchiveException(CArchiveException::badSchema);
        ar.CheckAvailable(n);
        bytes.resize(n);
        if (n && ar.Read(bytes.data(), n) != n)
            throw CArchiveException(CArchiveException::endOfFile);
        CMidiMessage* pMessage = nullptr;
        if (n) {
            pMessage = new CMidiMessage();
            pMessage->Assign(bytes.data(), static_cast<int>(n));
        }
        pBuffer->Add(new CMidiBuffer::CEntry(time, pMessage));
    }
    pBuffer->SetLength(length);
    m_pBuffer = std::move(pBuffer);
}

CSeqLength CSeqSharedMidi::GetLength()
{
    CSeqLength length;
    length.m_unit = CSeqLength::kBeats;
    length.m_value = m_pBuffer ? m_pBuffer->GetLength() : 0.0;
    return length;
}

void CSeqSharedMidi::AddEvent(double time, const CMidiMessage& message)
{
    if (!m_pBuffer)
        m_pBuffer = std::make_unique<CMidiBuffer>();
    m_pBuffer->Add(time, message);
}

void CSeqSharedMidi::SupplyRecording()
{
    if (!m_pBuffer)
        m_pBuffer = std::make_unique<CMidiBuffer>();
    m_pBuffer->SupplyEntries(kTakeEvents);
}

void CSeqSharedMidi::ReleaseSupply()
{
    if (m_pBuffer)
        m_pBuffer->ReleaseSupply();
}

void CSeqSharedMidi::CloseOpenNotes(double time)
{
    if (m_pBuffer)
        m_pBuffer->CloseOpenNotes(time);
}

int CSeqSharedMidi::CollectRange(double from, double to, std::vector<CMidiMessage*>& messages) const
{
    int n = 0;
    if (!m_pBuffer)
        return 0;
    for (const CMidiBuffer::CEntry* pEntry : *m_pBuffer) {
        if (pEntry->m_time >= to)
            break;
        if (pEntry->m_time >= from && pEntry->m_pMessage) {
            messages.push_back(pEntry->m_pMessage);
            ++n;
        }
    }
    return n;
}

int CSeqSharedMidi::CollectSounding(double t, std::vector<CMidiMessage*>& messages) const
{
    int n = 0;
    if (!m_pBuffer)
        return 0;
    for (const CMidiBuffer::CEntry* pEntry : *m_pBuffer) {
        if (pEntry->m_time >= t)
            break;
        if (pEntry->m_pMessage && pEntry->m_pPartner && pEntry->m_pPartner->m_time >= t) {
            messages.push_back(pEntry->m_pMessage);
            ++n;
        }
    }
    return n;
}

int CSeqSharedMidi::CollectEnding(double t, std::vector<CMidiMessage*>& messages) const
{
    int n = 0;
    if (!m_pBuffer)
        return 0;
    for (auto it = m_pBuffer->rbegin(); it != m_pBuffer->rend(); ++it) {
        const CMidiBuffer::CEntry* pEntry = *it;
        if (pEntry->m_time < t)
            break;
        if (pEntry->m_pMessage && pEntry->m_pPartner && pEntry->m_pPartner->m_time < t) {
            messages.push_back(pEntry->m_pMessage);
            ++n;
        }
    }
    return n;
}

bool CSeqSharedMidi::ImportFile(const CString& sPath)
{
    std::unique_ptr<CMidiFile> pFile = LoadMidiFile(sPath);
    if (!pFile)
        return false;
    const std::vector<const CMidiBuffer*> tracks(pFile->m_tracks.begin(), pFile->m_tracks.end());
    m_pBuffer = CMidiBuffer::Merge(tracks, [](const CMidiBuffer::CEntry& entry) {
        return entry.m_pMessage && entry.m_pMessage->GetStatus() != 0xFF;
    });
    return true;
}

bool CSeqSharedMidi::ExportFile(const CString& sPath, double startBeats, double lengthBeats)
{
    CSeqManager* pManager = GetManager();
    if (!pManager)
        return false;
    CMidiFile file;
    file.m_format = 1;
    file.m_trackCount = 2;
    file.m_division = kExportDivision;
    file.m_beatsPerTick = 1.0 / kExportDivision;
    auto* pTempo = new CMidiBuffer();
    file.m_tracks.push_back(pTempo);
    auto* pNotes = new CMidiBuffer();
    file.m_tracks.push_back(pNotes);

    const DWORD micros = static_cast<DWORD>(pManager->GetSecondsPerBeat() * 1000000.0);
    pTempo->Add(0.0, MetaEvent({0xFF, 0x51, 0x03, static_cast<BYTE>(micros >> 16), static_cast<BYTE>(micros >> 8),
                                static_cast<BYTE>(micros)}));
    pTempo->Add(0.0, MetaEvent({0xFF, 0x2F, 0x00}));

    const double end = startBeats + lengthBeats;
    if (m_pBuffer) {
        for (const CMidiBuffer::CEntry* pEntry : *m_pBuffer) {
            if (pEntry->m_time >= end)
                break;
            if (!pEntry->m_pMessage)
                continue;
            if (pEntry->m_time < startBeats) {
                if (pEntry->m_pPartner && pEntry->m_pPartner->m_time >= startBeats)
                    pNotes->Add(0.0, *pEntry->m_pMessage);
            } else {
                pNotes->Add(pEntry->m_time - startBeats, *pEntry->m_pMessage);
            }
        }
    }
    pNotes->CloseOpenNotes(lengthBeats);
    pNotes->Add(lengthBeats, MetaEvent({0xFF, 0x2F, 0x00}));
    return SaveMidiFile(sPath, file);
}
