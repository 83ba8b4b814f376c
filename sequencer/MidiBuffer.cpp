#include "sequencer/MidiBuffer.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace {

int PendingKey(int channel, int note) { return (channel & 15) << 8 | (note & 255); }

} // namespace

CMidiBuffer::CEntry::CEntry(double time, const CMidiMessage& message)
    : m_time(time), m_pMessage(new CMidiMessage(message))
{
}

CMidiBuffer::CEntry::CEntry(const CEntry& other)
    : m_time(other.m_time), m_pMessage(other.m_pMessage ? new CMidiMessage(*other.m_pMessage) : nullptr)
{
}

CMidiBuffer::CEntry& CMidiBuffer::CEntry::operator=(const CEntry& other)
{
    if (this == &other)
        return *this;
    CMidiMessage* pCopy = other.m_pMessage ? new CMidiMessage(*other.m_pMessage) : nullptr;
    delete m_pMessage;
    m_pMessage = pCopy;
    m_time = other.m_time;
    m_pPartner = nullptr;
    return *this;
}

CMidiBuffer::CEntry::~CEntry()
{
    delete m_pMessage;
}

BYTE CMidiBuffer::CEntry::GetKind() const
{
    if (!m_pMessage || m_pMessage->IsEmpty())
        return 0;
    const BYTE status = m_pMessage->GetStatus();
    return status < 0xF0 ? static_cast<BYTE>(status & 0xF0) : status;
}

int CMidiBuffer::CEntry::GetChannel() const
{
    return m_pMessage ? m_pMessage->GetChannel() : 0;
}

int CMidiBuffer::CEntry::GetNote() const
{
    return m_pMessage && m_pMessage->GetLength() > 1 ? m_pMessage->GetData()[1] : 0;
}

int CMidiBuffer::CEntry::GetVelocity() const
{
    return m_pMessage && m_pMessage->GetLength() > 2 ? m_pMessage->GetData()[2] : 0;
}

bool CMidiBuffer::CEntry::IsNoteOn() const
{
    return GetKind() == 0x90 && m_pMessage->GetLength() >= 3 && GetVelocity() > 0;
}

bool CMidiBuffer::CEntry::IsNoteOff() const
{
    const BYTE kind = GetKind();
    return kind == 0x80 || (kind == 0x90 && !IsNoteOn());
}

bool CMidiBuffer::CEntryOrder::operator()(const CEntry* a, const CEntry* b) const
{
    if (a->m_time != b->m_time)
        return a->m_time < b->m_time;
    if (!a->m_pMessage || !b->m_pMessage)
        return false;
    return a->GetKind() > b->GetKind();
}

CMidiBuffer::CMidiBuffer(const CMidiBuffer& other)
{
    *this = other;
}

CMidiBuffer& CMidiBuffer::operator=(const CMidiBuffer& other)
{
    if (this == &other)
        return *this;
    Clear();
    std::unordered_map<const CEntry*, CEntry*> copies;
    copies.reserve(other.m_entries.size());
    for (const CEntry* pEntry : other.m_entries) {
        CEntry* pCopy = new CEntry(*pEntry);
        copies.emplace(pEntry, pCopy);
        m_entries.insert(m_entries.end(), pCopy);
    }
    for (const auto& [pOld, pNew] : copies)
        if (pOld->m_pPartner) {
            auto it = copies.find(pOld->m_pPartner);
            pNew->m_pPartner = it != copies.end() ? it->second : nullptr;
        }
    for (const CEntry* pEntry = other.m_pPendingFirst; pEntry; pEntry = pEntry->m_pPendingNext) {
        auto it = copies.find(pEntry);
        if (it != copies.end())
            AddPending(it->second);
    }
    m_lowestNote = other.m_lowestNote;
    m_highestNote = other.m_highestNote;
    m_length = other.m_length;
    return *this;
}

CMidiBuffer::~CMidiBuffer()
{
    Clear();
    ReleaseSupply();
}

void CMidiBuffer::Clear()
{
    m_pendingByKey.clear();
    m_pPendingFirst = m_pPendingLast = nullptr;
    for (CEntry* pEntry : m_entries)
        delete pEntry;
    m_entries.clear();
    m_lowestNote = 127;
    m_highestNote = 0;
    m_length = 0.0;
}

std::vector<CMidiBuffer::CEntry*> CMidiBuffer::GetPendingNoteOns() const
{
    std::vector<CEntry*> notes;
    for (CEntry* pEntry = m_pPendingFirst; pEntry; pEntry = pEntry->m_pPendingNext)
        notes.push_back(pEntry);
    return notes;
}

void CMidiBuffer::SupplyEntries(size_t n)
{
    m_pendingByKey.reserve(kKeys);
    // Each new key comes with a new entry.
    m_keySupply.Fill(n, [] { return KeyQueues::value_type(0, SKeyQueue()); });
    m_supply.Fill(n, [] { return new CEntry(0.0, CMidiMessage()); });
}

void CMidiBuffer::ReleaseSupply()
{
    m_supply.Release([](Entries::node_type& node) { delete node.value(); });
    m_keySupply.Release([](KeyQueues::node_type&) {});
    for (auto it = m_pendingByKey.begin(); it != m_pendingByKey.end();)
        it = it->second.m_pFirst ? std::next(it) : m_pendingByKey.erase(it);
}

CMidiBuffer::CEntry* CMidiBuffer::NewEntry(double time, const CMidiMessage& message, Entries::node_type& node)
{
    if (!m_supply.IsActive())
        return new CEntry(time, message);
    node = m_supply.Take();
    if (node.empty())
        return nullptr;
    CEntry* pEntry = node.value();
    pEntry->m_time = time;
    *pEntry->m_pMessage = message;
    pEntry->m_pPartner = nullptr;
    return pEntry;
}

void CMidiBuffer::Insert(CEntry* pEntry, Entries::node_type& node)
{
    if (node.empty())
        m_entries.insert(pEntry);
    else
        m_entries.insert(std::move(node));
    m_length = std::max(m_length, pEntry->m_time);
}

bool CMidiBuffer::AddPending(CEntry* pOn)
{
    const int key = PendingKey(pOn->GetChannel(), pOn->GetNote());
    auto it = m_pendingByKey.find(key);
    if (it == m_pendingByKey.end()) {
        if (m_keySupply.IsActive()) {
            KeyQueues::node_type node = m_keySupply.Take();
            if (node.empty())
                return false;
            node.key() = key;
            node.mapped() = SKeyQueue();
            it = m_pendingByKey.insert(std::move(node)).position;
        } else {
            it = m_pendingByKey.emplace(key, SKeyQueue()).first;
        }
    }
    SKeyQueue& queue = it->second;
    pOn->m_pPendingPrev = m_pPendingLast;
    pOn->m_pPendingNext = nullptr;
    pOn->m_pNextSameKey = nullptr;
    (m_pPendingLast ? m_pPendingLast->m_pPendingNext : m_pPendingFirst) = pOn;
    m_pPendingLast = pOn;
    (queue.m_pLast ? queue.m_pLast->m_pNextSameKey : queue.m_pFirst) = pOn;
    queue.m_pLast = pOn;
    return true;
}

CMidiBuffer::CEntry* CMidiBuffer::TakePending(int channel, int note)
{
    const auto it = m_pendingByKey.find(PendingKey(channel, note));
    if (it == m_pendingByKey.end() || !it->second.m_pFirst)
        return nullptr;
    SKeyQueue& queue = it->second;
    CEntry* pOn = queue.m_pFirst;
    queue.m_pFirst = pOn->m_pNextSameKey;
    if (!queue.m_pFirst) {
        queue.m_pLast = nullptr;
        if (!m_keySupply.IsActive())
            m_pendingByKey.erase(it);
    }
    (pOn->m_pPendingPrev ? pOn->m_pPendingPrev->m_pPendingNext : m_pPendingFirst) = pOn->m_pPendingNext;
    (pOn->m_pPendingNext ? pOn->m_pPendingNext->m_pPendingPrev : m_pPendingLast) = pOn->m_pPendingPrev;
    pOn->m_pPendingPrev = pOn->m_pPendingNext = pOn->m_pNextSameKey = nullptr;
    return pOn;
}

bool CMidiBuffer::Link(CEntry* pEntry)
{
    if (pEntry->IsNoteOn()) {
        if (!AddPending(pEntry))
            return false;
        const BYTE note = static_cast<BYTE>(pEntry->GetNote());
        m_lowestNote = std::min(m_lowestNote, note);
        m_highestNote = std::max(m_highestNote, note);
    } else if (pEntry->IsNoteOff()) {
        CEntry* pOn = TakePending(pEntry->GetChannel(), pEntry->GetNote());
        if (!pOn)
            return false;
        pEntry->m_pPartner = pOn;
        pOn->m_pPartner = pEntry;
    }
    return true;
}

void CMidiBuffer::Add(CEntry* pEntry)
{
    if (!pEntry)
        return;
    if (!pEntry->m_pMessage || !Link(pEntry)) {
        delete pEntry;
        return;
    }
    Entries::node_type none;
    Insert(pEntry, none);
}

void CMidiBuffer::Add(double time, const CMidiMessage& message)
{
    Entries::node_type node;
    CEntry* pEntry = NewEntry(time, message, node);
    if (!pEntry)
        return;
    if (Link(pEntry)) {
        Insert(pEntry, node);
    } else if (node.empty()) {
        delete pEntry;
    } else {
        m_supply.Give(std::move(node));
    }
}

void CMidiBuffer::CloseOpenNotes(double time)
{
    while (CEntry* pOn = m_pPendingFirst) {
        CMidiMessage off;
        off.FromShort(0x80 | pOn->GetChannel(), pOn->GetNote(), 0);
        Entries::node_type node;
        CEntry* pOff = NewEntry(time, off, node);
        if (!pOff)
            return;
        // The first pending note-on is the first of its channel and note.
        TakePending(pOn->GetChannel(), pOn->GetNote());
        pOff->m_pPartner = pOn;
        pOn->m_pPartner = pOff;
        Insert(pOff, node);
    }
}

bool CMidiBuffer::SetLength(double time)
{
    if (time == m_length)
        return false;
    if (!m_entries.empty() && time < (*m_entries.rbegin())->m_time)
        return false;
    m_length = time;
    return true;
}

Gdiplus::RectF CMidiBuffer::GetNoteRect(const CEntry* pEntry) const
{
    if (!(m_length > 0.0) || m_highestNote < m_lowestNote || !pEntry || !pEntry->IsNoteOn())
        return {};
    const CEntry* pOff = pEntry->m_pPartner;
    if (!pOff || !pOff->m_pMessage || !(pEntry->m_time < pOff->m_time))
        return {};
    const int range = m_highestNote - m_lowestNote;
    const int rows = range > 8 ? range + 1 : 10;
    const int spare = std::max(9 - range, 0);
    const float row = static_cast<float>(pEntry->GetNote() - (m_lowestNote - spare / 2)) / static_cast<float>(rows);
    const float x = std::clamp(static_cast<float>(pEntry->m_time / m_length), 0.0f, 1.0f);
    const float right = std::clamp(static_cast<float>(pOff->m_time / m_length), 0.0f, 1.0f);
    const float height = 1.0f / static_cast<float>(rows);
    return {x, 1.0f - (std::clamp(row, 0.0f, 1.0f) + height), right - x, height};
}

std::unique_ptr<CMidiBuffer> CMidiBuffer::Merge(const std::vector<const CMidiBuffer*>& buffers, const Filter& filter)
{
    auto pMerged = std::make_unique<CMidiBuffer>();
    double length = 0.0;
    for (const CMidiBuffer* pBuffer : buffers)
        if (pBuffer)
            length = std::max(length, pBuffer->m_length);
    pMerged->m_length = length;
    for (const CMidiBuffer* pBuffer : buffers) {
        if (!pBuffer)
            continue;
        for (const CEntry* pEntry : pBuffer->m_entries)
            if (!filter || filter(*pEntry))
                pMerged->Add(new CEntry(*pEntry));
    }
    pMerged->CloseOpenNotes(length);
    return pMerged;
}
