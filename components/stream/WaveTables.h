#pragma once
// Band-limited wave tables: from one cycle of a wave given as a float array, one block of tables
// with a growing number of harmonics, each the inverse transform of the wave's spectrum cut to its
// harmonics. The tables are rebuilt when the schematic starts and on a trigger; they are not stored.
//
// Runs on the thread that delivers its trigger; no locks beyond the block replacement's.

#include "components/stream/MemBlocks.h"

// 1178: FloatArray wave, Boolean keep the constant part, IntArray harmonic counts (optional),
// Trigger build; Mem tables, Trigger built.
class CInstCreateWaveTable : public CInst {
public:
    static constexpr int kMaxTableLength = 16384;

    CInstCreateWaveTable(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    void L2R_TriggerId(DWORD id, int index) override;
    CMemBlock* R2L_GetMem(DWORD id, int index) override;

    // The table length D of a wave of n samples: the largest power of two within min(n, 16384), 0
    // below 2.
    static int TableLength(size_t n);

private:
    void Build(DWORD id);

    CMemBlockOwner m_block;
};
