#pragma once
// CMidiBuffer: timed MIDI messages in time order, every note-on linked with the note-off that ends
// it, so that the notes sounding at any time can be found and drawn as bars. Times are beats from
// the start of the buffer. No lock of its own: it is used under the sequencer manager's lock or by a
// single caller. A recording buffer is supplied with entries ahead (SupplyEntries), so that adding
// messages and closing notes on the audio thread allocates nothing.

#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/MidiMessage.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "sequencer/NodeSupply.h"

class CMidiBuffer {
public:
    class CEntry {
    public:
        CEntry() = default;
        CEntry(double time, const CMidiMessage& message);
        // Takes ownership of the message (none: an entry that Add discards).
        CEntry(double time, CMidiMessage* pMessage) : m_time(time), m_pMessage(pMessage) {}
        // Time and a deep copy of the message; the copy has no partner, since the partner lives in
        // the other entry's buffer.
        CEntry(const CEntry& other);
        CEntry& operator=(const CEntry& other);
        ~CEntry();

        // Status with the channel nibble cleared for channel messages, the whole status otherwise;
        // 0 without a message.
        BYTE GetKind() const;
        int GetChannel() const;
        // Second byte (0 when the message has only one); third byte for the velocity.
        int GetNote() const;
        int GetVelocity() const;
        bool IsNoteOn() const;
        // 0x80, or 0x90 with velocity 0 or fewer than three bytes.
        bool IsNoteOff() const;

        double m_time = 0.0;
        CMidiMessage* m_pMessage = nullptr;
        CEntry* m_pPartner = nullptr;

    private:
        friend class CMidiBuffer;
        // A pending note-on's neighbours in the order they came, and the next of its channel and note.
        CEntry* m_pPendingPrev = nullptr;
        CEntry* m_pPendingNext = nullptr;
        CEntry* m_pNextSameKey = nullptr;
    };

    // Time ascending; at equal times the higher kind first (meta, control, note-on, note-off);
    // an entry without a message compares by time only.
    struct CEntryOrder {
        bool operator()(const CEntry* a, const CEntry* b) const;
    };
    // Equal entries keep insertion order: a multiset inserts at the end of an equal range.
    using Entries = std::multiset<CEntry*, CEntryOrder>;
    using Filter = std::function<bool(const CEntry&)>;

    CMidiBuffer() = default;
    // Deep copies: the entries, their partner links and the pending note-ons are rebuilt on the
    // copy's own entries.
    CMidiBuffer(const CMidiBuffer& other);
    CMidiBuffer& operator=(const CMidiBuffer& other);
    ~CMidiBuffer();

    // Takes ownership. Note-ons join the pending list; a note-off pairs with the first pending
    // note-on of its channel and note and is discarded when there is none; an entry without a
    // message is discarded.
    void Add(CEntry* pEntry);
    // The same for a copy of the message; with a supply, the entry comes from it (none ready: the
    // message is counted as lost; a message longer than a channel message still copies its bytes
    // to the heap).
    void Add(double time, const CMidiMessage& message);
    // Ends every pending note-on with a new note-off (velocity 0) at the time. With a supply that
    // runs out, the notes left stay pending.
    void CloseOpenNotes(double time);
    // Not on the audio thread: keeps n entries ready for Add(time, message) and CloseOpenNotes.
    void SupplyEntries(size_t n);
    // Not on the audio thread: frees the ready entries; adding allocates again.
    void ReleaseSupply();
    bool HasSupply() const { return m_supply.IsActive(); }
    // Messages and note ends that found no ready entry.
    unsigned GetLostCount() const { return m_supply.GetLostCount() + m_keySupply.GetLostCount(); }
    // False when the time equals the length, or lies before the last entry.
    bool SetLength(double time);
    // The bar of a paired note-on, normalised to 0..1 over the length and at least ten note rows
    // (higher notes nearer the top); a zero rectangle for anything else.
    Gdiplus::RectF GetNoteRect(const CEntry* pEntry) const;
    // A new buffer of deep copies of the entries that pass the filter (none: all), buffer by
    // buffer, as long as the longest given buffer, with the notes left open closed at that length.
    static std::unique_ptr<CMidiBuffer> Merge(const std::vector<const CMidiBuffer*>& buffers, const Filter& filter);
    // Deletes every entry and returns to the empty state.
    void Clear();

    double GetLength() const { return m_length; }
    BYTE GetLowestNote() const { return m_lowestNote; }
    BYTE GetHighestNote() const { return m_highestNote; }
    // In the order they came.
    std::vector<CEntry*> GetPendingNoteOns() const;
    const Entries& GetEntries() const { return m_entries; }
    bool IsEmpty() const { return m_entries.empty(); }
    size_t GetCount() const { return m_entries.size(); }
    Entries::const_iterator begin() const { return m_entries.begin(); }
    Entries::const_iterator end() const { return m_entries.end(); }
    Entries::const_reverse_iterator rbegin() const { return m_entries.rbegin(); }
    Entries::const_reverse_iterator rend() const { return m_entries.rend(); }

private:
    // The pending note-ons of one channel and note, in the order they came.
    struct SKeyQueue {
        CEntry* m_pFirst = nullptr;
        CEntry* m_pLast = nullptr;
    };
    using KeyQueues = std::unordered_map<int, SKeyQueue>;
    static constexpr size_t kKeys = 16 * 256;

    // A new entry with a copy of the message, from the supply when there is one (null when it is
    // empty; node then holds it).
    CEntry* NewEntry(double time, const CMidiMessage& message, Entries::node_type& node);
    // Into the entries: node's when it holds one, else pEntry.
    void Insert(CEntry* pEntry, Entries::node_type& node);
    // Pairs a note-off with its note-on, or makes a note-on pending; false for a note-off that
    // finds none, or a note-on that finds no room in the supply.
    bool Link(CEntry* pEntry);
    bool AddPending(CEntry* pOn);
    // The first pending note-on of the channel and note, taken off the lists; null when none.
    CEntry* TakePending(int channel, int note);

    Entries m_entries;
    BYTE m_lowestNote = 127;
    BYTE m_highestNote = 0;
    CEntry* m_pPendingFirst = nullptr;
    CEntry* m_pPendingLast = nullptr;
    // Per channel and note with notes pending: a note-off finds its note-on at once however many
    // notes are held. With a supply, a key stays once used (its node came from the supply, and
    // the map has room for every key).
    KeyQueues m_pendingByKey;
    CNodeSupply<Entries> m_supply;
    CNodeSupply<KeyQueues> m_keySupply;
    double m_length = 0.0;
};
