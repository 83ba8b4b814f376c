#include "components/stream/EngineCells.h"

#include <cstdlib>
#include <cstring>
#include <new>

CEngineCells::~CEngineCells()
{
    for (auto& entry : m_cells)
        std::free(entry.second.p);
}

void* CEngineCells::Acquire(const CSynth* pSynth)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SCell& cell = m_cells[pSynth];
    if (!cell.p) {
        const size_t size = (m_nBytes + 15) / 16 * 16;
        cell.p = std::aligned_alloc(16, size);
        if (!cell.p) {
            m_cells.erase(pSynth);
            throw std::bad_alloc();
        }
        std::memset(cell.p, 0, size);
    }
    ++cell.count;
    return cell.p;
}

void CEngineCells::Release(const CSynth* pSynth)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_cells.find(pSynth);
    if (it == m_cells.end())
        return;
    if (--it->second.count > 0)
        return;
    std::free(it->second.p);
    m_cells.erase(it);
}

void* CEngineCells::Find(const CSynth* pSynth) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_cells.find(pSynth);
    return it == m_cells.end() ? nullptr : it->second.p;
}

int CEngineCells::GetCount(const CSynth* pSynth) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_cells.find(pSynth);
    return it == m_cells.end() ? 0 : it->second.count;
}
