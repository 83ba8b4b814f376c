#pragma once
// CSeqPendingRecords: the values and MIDI messages a track was given while another thread held the
// sequencer's lock. Any number of threads push without waiting; the next holder of the lock pops
// them in order. A fixed ring: nothing is allocated once made (a message longer than a channel
// message still copies its bytes to the heap).

#include <atomic>

#include "engine/MidiMessage.h"

struct SSeqPendingRecord {
    double m_beats = 0.0;      // the position when it was given
    bool m_playing = false;    // the transport when it was given
    bool m_bMidi = false;
    float m_value = 0.0f;
    CMidiMessage m_message;
};

class CSeqPendingRecords {
public:
    static constexpr unsigned kSlots = 256;

    CSeqPendingRecords()
    {
        for (unsigned i = 0; i < kSlots; ++i)
            m_cells[i].m_sequence.store(i, std::memory_order_relaxed);
    }
    CSeqPendingRecords(const CSeqPendingRecords&) = delete;
    CSeqPendingRecords& operator=(const CSeqPendingRecords&) = delete;

    // Any thread; false when the ring is full (the record is counted as lost).
    bool Push(const SSeqPendingRecord& record)
    {
        unsigned pos = m_write.load(std::memory_order_relaxed);
        for (;;) {
            SCell& cell = m_cells[pos % kSlots];
            const int diff = static_cast<int>(cell.m_sequence.load(std::memory_order_acquire) - pos);
            if (diff == 0) {
                if (m_write.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                    break;
            } else if (diff < 0) {
                m_lost.fetch_add(1, std::memory_order_relaxed);
                return false;
            } else {
                pos = m_write.load(std::memory_order_relaxed);
            }
        }
        SCell& cell = m_cells[pos % kSlots];
        cell.m_record = record;
        cell.m_sequence.store(pos + 1, std::memory_order_release);
        return true;
    }

    // The holder of the sequencer's lock only: the oldest record into out; false when none is ready.
    bool Pop(SSeqPendingRecord& out)
    {
        const unsigned pos = m_read.load(std::memory_order_relaxed);
        SCell& cell = m_cells[pos % kSlots];
        if (static_cast<int>(cell.m_sequence.load(std::memory_order_acquire) - (pos + 1)) < 0)
            return false;
        out = cell.m_record;
        m_read.store(pos + 1, std::memory_order_relaxed);
        cell.m_sequence.store(pos + kSlots, std::memory_order_release);
        return true;
    }

    unsigned GetLostCount() const { return m_lost.load(std::memory_order_relaxed); }

private:
    struct SCell {
        std::atomic<unsigned> m_sequence{0};
        SSeqPendingRecord m_record;
    };
    SCell m_cells[kSlots];
    std::atomic<unsigned> m_write{0};
    std::atomic<unsigned> m_read{0};
    std::atomic<unsigned> m_lost{0};
};
