#pragma once
// A data cell that every instance of one stream class in one engine shares: made (zeroed, 16-byte
// aligned) for the first instance of the class in an engine and freed with the last. Each engine
// has its own cell, so two engines in one process (two plug-in instances in a host) never read or
// write each other's value. Instances made without an engine share the cell of "no engine".
//
// Acquire and Release on any thread that constructs or destroys components; the cell itself is
// written without a lock by its users.

#include <cstddef>
#include <map>
#include <mutex>

class CSynth;

class CEngineCells {
public:
    explicit CEngineCells(size_t nBytes) : m_nBytes(nBytes) {}
    CEngineCells(const CEngineCells&) = delete;
    CEngineCells& operator=(const CEngineCells&) = delete;
    ~CEngineCells();

    // The engine's cell, counted once per call.
    void* Acquire(const CSynth* pSynth);
    // Undoes one Acquire; the cell goes with the engine's last one.
    void Release(const CSynth* pSynth);
    // The engine's cell, null when no instance holds it.
    void* Find(const CSynth* pSynth) const;
    int GetCount(const CSynth* pSynth) const;

private:
    struct SCell {
        void* p = nullptr;
        int count = 0;
    };
    size_t m_nBytes;
    mutable std::mutex m_mutex;
    std::map<const CSynth*, SCell> m_cells;
};
