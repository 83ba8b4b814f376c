#pragma once
// Bitmap lists: two builders fill a list slot by slot, from image files or from incoming bitmaps, and
// keep it in the schematic in a chosen format; a third picks one bitmap out of a list. Each owns its
// bitmaps and lends them until its next trigger; empty slots are null. Main thread.

#include <memory>
#include <vector>

#include "core/Inst.h"
#include "platform/gdiplus/Bitmap.h"

// Slots beyond this index (and negative ones) are ignored, so a stray index cannot make a list of
// billions of empty slots.
constexpr int kMaxBitmapArrayIndex = 65535;

// The builders' shared part: the list, its record and the clear trigger (input 4, which fires nothing).
class CInstBitmapListBase : public CInst {
public:
    using CInst::CInst;
    ~CInstBitmapListBase() override;
    // Count, then per slot a present byte and an encoded image in the format of input 3 ("none" and
    // empty slots store none). Loading appends only the slots that hold an image.
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    std::vector<Gdiplus::Bitmap*>* R2L_GetBitmapArray(DWORD id, int index) override;
    const std::vector<Gdiplus::Bitmap*>& GetList() const { return m_list; }

protected:
    void Clear();
    // The slot at the index after the list has grown to hold it, emptied; null for an index outside
    // 0 to kMaxBitmapArrayIndex.
    Gdiplus::Bitmap** EmptySlot(int index);
    // Fires output 0 and then output 1, each with a new id.
    void FireList();

    std::vector<Gdiplus::Bitmap*> m_list;
};

// 269: loads the file of input 0 into the slot of input 1 on a trigger at input 2.
class CInstBitmapArrayFromFile : public CInstBitmapListBase {
public:
    using CInstBitmapListBase::CInstBitmapListBase;
    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;

private:
    void LoadAt(int index, const CString& path);
};

// 280: puts a premultiplied copy of the bitmap of input 0 (or null) into the slot of input 1 on a
// trigger at input 2.
class CInstBitmapArrayFromBitmap : public CInstBitmapListBase {
public:
    using CInstBitmapListBase::CInstBitmapListBase;
    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;

private:
    void SetAt(int index);
};

// 270: a copy of the list entry at the index, taken at start and on a trigger at input 2.
class CInstBitmapArrayGetAt : public CInst {
public:
    CInstBitmapArrayGetAt(WORD typeId, CInstCustom* pParent, const float* pPosition);
    CString GetName() override;
    CString GetDescription() override;
    void Init() override;
    Gdiplus::Bitmap* R2L_GetBitmap(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

private:
    void Update();

    std::unique_ptr<Gdiplus::Bitmap> m_pBitmap;
};
