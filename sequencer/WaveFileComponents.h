#pragma once
// Components between audio files and sample memory: one file into one block (340), an array of
// blocks each from its own file in one channel mode (364), and a block written to a wave file (539).
// Files are read whole (wave and MPEG) and written inside the trigger that asks, on the thread that
// delivers it. A new block is fired before the old one is deleted, and old blocks go under the
// global engine mutex (CMemBlockOwner's rule).

#include <vector>

#include "components/stream/MemBlocks.h"
#include "core/Inst.h"

// 340. Inputs: String path, Trigger load, Trigger clear, Int channel (0 as the file, n > 0 that
// channel alone, below 0 the mean of all). Outputs: Mem, Int rate, Int channels, Int frames, Int status.
class CInstWaveLoad : public CInst {
public:
    enum Status { kEmpty = 0, kReading = 1, kLoaded = 2, kNoSamples = 3, kNotOpened = 4 };

    CInstWaveLoad(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    void L2R_TriggerId(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    CMemBlock* R2L_GetMem(DWORD id, int index) override;
    // Rate, channels, sample count, the samples; a count beyond the record is refused before
    // anything is allocated.
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    // The base's Load stays reachable beside the private trigger handler of that name.
    using CInst::Load;

private:
    void Load(DWORD id);
    void Clear(DWORD id);
    void SetStatus(int status);

    int m_nSampleRate = 0;
    int m_nChannels = 0;
    int m_nSampleCount = 0;
    CMemBlockOwner m_block;
    int m_nStatus = kEmpty;
};

// 364. Inputs: Int count, Trigger set count, Trigger clear entry, Int index, String path, Trigger
// load entry, Boolean mono, Trigger clear all, Boolean keep samples out of the schematic.
// Outputs: MemArray, IntArray rates, IntArray frame counts, Int channel mode.
class CInstWaveFileArray : public CInst {
public:
    CInstWaveFileArray(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstWaveFileArray() override;

    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    void L2R_TriggerId(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    std::vector<CMemBlock*>* R2L_GetMemArray(DWORD id, int index) override;
    // Mode (from version 85), count, then per entry its floats and (from version 88) rate and frames.
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;

    using CInst::Resize;
    void Resize(DWORD id);
    void ClearEntry(DWORD id);
    void LoadEntry(DWORD id);
    void ClearAll(DWORD id);
    void ToMono(DWORD id);
    void ToStereo(DWORD id);

private:
    // Deletes the blocks, then frees the arrays.
    static void Release(const std::vector<CMemBlock*>& blocks, const std::vector<float*>& arrays);
    // Every entry's block rebuilt over a new array made from its samples; empty entries stay empty.
    void Remake(DWORD id, int mode, size_t (*newCount)(size_t), float (*sample)(const float*, size_t));

    std::vector<CMemBlock*> m_blocks;
    std::vector<float*> m_data;
    std::vector<int> m_rates;
    std::vector<int> m_frames;
    int m_nChannelMode = 2;
};

// 539. Inputs: Mem, Trigger save, String path, Int rate, String sample format ("float32", "int24",
// "int32", "int8", anything else 16-bit). Outputs: Trigger saved, Trigger failed.
class CInstWaveSave : public CInst {
public:
    using CInst::CInst;

    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;

    // The sample format code of a format text.
    static int FormatOfText(const CString& text);
    // The base's Save stays reachable beside the private trigger handler of that name.
    using CInst::Save;

private:
    bool Save(DWORD id);
};
