#pragma once
// Sample-memory blocks as event components make and use them: the buffer rule and the replacement
// order that every producer follows (CMemBlockOwner), the block factory with its stored record, and
// the components that inspect, cut, copy, convert and summarise blocks.
//
// A producer stores its new block, fires its Mem output so that consumers pull the new one, and only
// then deletes the old block (its dependents hear of it) and frees the old buffer, under the global
// engine mutex so that code running on the audio thread never sees a freed buffer mid-block.
//
// Each component runs on the thread that delivers its trigger or pull; none takes a lock of its own.

#include <cstddef>
#include <functional>
#include <vector>

#include "core/Inst.h"
#include "core/Listeners.h"

// A producer's current block and the buffer under it.
class CMemBlockOwner {
public:
    CMemBlockOwner() = default;
    CMemBlockOwner(const CMemBlockOwner&) = delete;
    CMemBlockOwner& operator=(const CMemBlockOwner&) = delete;
    // Frees the buffer and deletes the block (its dependents are told).
    ~CMemBlockOwner();

    CMemBlock* Get() const { return m_pBlock; }
    void* GetBuffer() const { return m_pBuffer; }

    // nBytes (above 0) rounded up to 16, 16-byte aligned and zero-filled; null when nBytes is 0 or
    // the memory cannot be had.
    static void* AllocateBuffer(size_t nBytes);
    static void FreeBuffer(void* pBuffer);
    // Passes over n bytes of a record whose buffer could not be had; a short record raises the
    // archive's end-of-file exception.
    static void SkipBytes(CArchive& ar, size_t n);

    // Stores the block and its buffer (both may be null) as current, runs fire, then deletes the old
    // block and frees the old buffer unless the new block uses it.
    void Replace(void* pBuffer, CMemBlock* pBlock, const std::function<void()>& fire);
    // A new block of nBytes with the channel count over a fresh buffer that fill writes into, or no
    // block when nBytes is 0 or the buffer cannot be had; then Replace.
    void ReplaceWithNew(size_t nBytes, int channels, const std::function<void(BYTE*)>& fill,
                        const std::function<void()>& fire);

private:
    void* m_pBuffer = nullptr;
    CMemBlock* m_pBlock = nullptr;
};

// 344: Int size, Trigger create, Trigger free, Boolean stereo; Mem out. Stores its block in the file.
class CInstMemCreate : public CInst {
public:
    CInstMemCreate(WORD typeId, CInstCustom* pParent, const float* pPosition);

    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    void L2R_TriggerId(DWORD id, int index) override;
    CMemBlock* R2L_GetMem(DWORD id, int index) override;
    // Size, channels (from version 106), bytes; counts are checked against the archive before anything
    // is allocated.
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;

private:
    CMemBlockOwner m_block;
};

// 1181: Mem target, Int byte offset, Mem source, Trigger; no outputs.
class CInstMemCopy : public CInst {
public:
    CInstMemCopy(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
};

// 1182: Mem; Int address high, Int address low, Int size, Int channels.
class CInstMemInfo : public CInst {
public:
    CInstMemInfo(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
    void L2R_ReLinkType(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;

private:
    void Update(DWORD id);

    unsigned long long m_address = 0;
    int m_size = 0;
    int m_channels = 0;
};

// 378: Mem, Int byte index, Trigger; Int byte (-9999 without a block, 9999 outside it).
class CInstMemReadByte : public CInst {
public:
    CInstMemReadByte(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;
};

// 380: Mem, Int byte index, Int value, Trigger; no outputs.
class CInstMemWriteByte : public CInst {
public:
    CInstMemWriteByte(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
};

// 1180: Mem source, Int byte offset, Int byte length, Trigger; Mem copy of the section.
class CInstMemSection : public CInst {
public:
    CInstMemSection(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
    CMemBlock* R2L_GetMem(DWORD id, int index) override;

private:
    CMemBlockOwner m_block;
};

// 1179: Mem, Int offset in floats, Int count, Trigger; FloatArray of the floats.
class CInstMemToFloatArray : public CInst {
public:
    CInstMemToFloatArray(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;

private:
    std::vector<float> m_values;
};

// The array-to-memory converters: a block of 4n bytes and 1 channel from an array of n elements,
// rebuilt on a trigger at the input and at Init.
class CInstArrayToMemBase : public CInst {
public:
    void Init() override;
    void L2R_TriggerId(DWORD id, int index) override;
    CMemBlock* R2L_GetMem(DWORD id, int index) override;

protected:
    CInstArrayToMemBase(WORD typeId, CInstCustom* pParent, const float* pPosition);
    // The element count of the input's array with the id, and the writer of its 32-bit values.
    virtual size_t ReadInput(DWORD id, std::function<void(BYTE*)>& fill) = 0;

private:
    void Rebuild(DWORD id);

    CMemBlockOwner m_block;
};

// 457: FloatArray; floats copied.
class CInstFloatArrayToFloatMem : public CInstArrayToMemBase {
public:
    CInstFloatArrayToFloatMem(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;

protected:
    size_t ReadInput(DWORD id, std::function<void(BYTE*)>& fill) override;
};

// 458: IntArray; each integer as a float.
class CInstIntArrayToFloatMem : public CInstArrayToMemBase {
public:
    CInstIntArrayToFloatMem(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;

protected:
    size_t ReadInput(DWORD id, std::function<void(BYTE*)>& fill) override;
};

// 490: IntArray; the integers copied.
class CInstIntArrayToIntMem : public CInstArrayToMemBase {
public:
    CInstIntArrayToIntMem(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;

protected:
    size_t ReadInput(DWORD id, std::function<void(BYTE*)>& fill) override;
};

// 347: Mem, Int frames per point; FloatArray left minima, left maxima, right minima, right maxima,
// Int number of points.
class CInstMemMinMax : public CInst {
public:
    CInstMemMinMax(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
    void OnInputLinkChanged(int inputIndex) override;
    std::vector<float>* R2L_GetFloatArray(DWORD id, int index) override;
    int R2L_GetInt(DWORD id, int index) override;

private:
    void Recompute(DWORD id);

    std::vector<float> m_arrays[4];
};
