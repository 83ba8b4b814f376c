#pragma once
// Band-limited wave tables: from one cycle of a wave given as a float array, one block of tables
// with a growing number of harmonics, each the inverse transform of the wave's spectrum cut to its
// harmonics. The tables are rebuilt when the schematic starts and on a trigger; they are not stored.
// Mip-maps: from a block of waves, a memory array of levels whose bandwidth halves every given
// number of levels, by low-pass filtering or by clearing transform bins.
//
// Runs on the thread that delivers its trigger; no locks beyond the block replacement's.

#include <memory>
#include <vector>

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

// 448: Mem source (d waves of W samples one after the other), Int W, Float cut-off of level 0 in
// Hz, Float levels per octave, Int filter stages, Boolean FFT mode instead of filtering; MemArray of
// the levels, Int (answers 0). Every level holds a band-limited copy of all d waves, the bandwidth
// halving every given number of levels; the levels live in one allocation of their own and the
// blocks are views into it (channel count 0), level by level and wave by wave.
class CInstMemToMipmap : public CInst, public IMemDependent {
public:
    // More levels per octave than this are not told apart by ear, and would only cost memory.
    static constexpr float kMaxLevelsPerOctave = 64;

    CInstMemToMipmap(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstMemToMipmap() override;

    CString GetName() override;
    CString GetDescription() override;
    void Attach(CInst* pArg) override;
    void Detach(CInst* pArg) override;
    void Init() override;
    void L2R_TriggerId(DWORD id, int index) override;
    // The last link gone from the source input empties the levels.
    void OnInputLinkChanged(int inputIndex) override;
    std::vector<CMemBlock*>* R2L_GetMemArray(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    // The read-out: the number of level blocks, then index and size in bytes of each.
    CString R2L_GetString(DWORD id, int index) override;
    // The source goes: so do the levels, without a firing.
    void OnMemBlockDeleted(CMemBlock* pBlock) override;

    // The number of levels for waves of w samples at p levels per octave (p held to 64), 0 when
    // there are none.
    static int LevelCount(int w, float p);

private:
    void Rebuild(DWORD id);
    void RebuildAndFire(DWORD id);
    void Unwatch();
    // Deletes the blocks (their dependents hear of it), then frees the memory under them.
    static void Drop(std::vector<CMemBlock*>& levels, std::unique_ptr<float[]>& pMemory);

    std::vector<CMemBlock*> m_levels;
    std::unique_ptr<float[]> m_pMemory;
    std::vector<CMemBlock*> m_previous;
    std::unique_ptr<float[]> m_pPreviousMemory;
    CMemBlock* m_pSource = nullptr;
};
