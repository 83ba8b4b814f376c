#pragma once
// Memory arrays: ordered lists of sample-memory blocks (an entry may be null, an empty slot) that a
// producer offers through R2L_GetMemArray and owns. A block to slices without copying, one block
// picked out of a list and watched, and the wave array that owns a converted copy of every wave it
// holds and keeps them in the file.
//
// Blocks go in the order of the single-block producers: the new list is stored and announced, then
// the old blocks are deleted (their dependents hear of it) and their bytes freed, under the global
// engine mutex. Each component runs on the thread that delivers its trigger; none takes a lock of
// its own.

#include <vector>

#include "core/Inst.h"
#include "core/Listeners.h"

// 362: Mem source, Int samples per slice; MemArray of slices (views over the source, 1 channel).
class CInstMemToMemArray : public CInst, public IMemDependent {
public:
    CInstMemToMemArray(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstMemToMemArray() override;

    CString GetName() override;
    CString GetDescription() override;
    void Attach(CInst* pArg) override;
    void Detach(CInst* pArg) override;
    void Init() override;
    void L2R_TriggerId(DWORD id, int index) override;
    std::vector<CMemBlock*>* R2L_GetMemArray(DWORD id, int index) override;
    // The source goes: so do its slices, without a firing.
    void OnMemBlockDeleted(CMemBlock* pBlock) override;

private:
    void Rebuild(DWORD id);
    void Unwatch();
    void DeleteRetired();

    std::vector<CMemBlock*> m_slices;
    std::vector<CMemBlock*> m_retired;
    CMemBlock* m_pSource = nullptr;
};

// 346: MemArray, Int index, Trigger; Mem the selected block (watched), Trigger.
class CInstMemArrayGetAt : public CInst, public IMemDependent {
public:
    CInstMemArrayGetAt(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstMemArrayGetAt() override;

    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
    CMemBlock* R2L_GetMem(DWORD id, int index) override;
    void OnMemBlockDeleted(CMemBlock* pBlock) override;

private:
    CMemBlock* m_pSelected = nullptr;
};

// 537, the wave array: Int slot count, Trigger resize, Trigger clear, Int index, Mem wave, Trigger
// store, Boolean mono; MemArray of slots, IntArray frames per slot, Int channel mode (1 or 2).
// Every stored wave is a copy in the array's channel mode; the slots are kept in the file.
class CInstMemArraySetAt : public CInst {
public:
    CInstMemArraySetAt(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstMemArraySetAt() override;

    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    void L2R_TriggerId(DWORD id, int index) override;
    std::vector<CMemBlock*>* R2L_GetMemArray(DWORD id, int index) override;
    std::vector<int>* R2L_GetIntArray(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
    // The read-out: slot count, then index, bytes, samples and channels of every slot.
    CString R2L_GetString(DWORD id, int index) override;
    // Mode (from version 85), slot count, then per slot float count, floats and frames (from version
    // 88). Counts are checked against the archive before anything is allocated; a bad record leaves
    // the slots as they were.
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    // The base's Resize stays reachable beside the private trigger handler of that name.
    using CInst::Resize;

    // A slot's block and the bytes under it; both null for an empty slot.
    struct SSlot {
        CMemBlock* pBlock = nullptr;
        void* pBuffer = nullptr;
    };

private:
    void Store(DWORD id);
    void Resize(DWORD id);
    void Clear(DWORD id);
    void ChangeMode(DWORD id);
    // Deletes the blocks (their dependents hear of it), then frees the bytes.
    static void Release(const std::vector<SSlot>& slots);

    std::vector<CMemBlock*> m_blocks;
    std::vector<void*> m_buffers;
    std::vector<int> m_frames;
    int m_mode = 2;
};
