#pragma once
// Bitmap values and the components that bring bitmaps into a schematic. A producer lends its bitmap:
// the pointer it answers stays valid until its next trigger, load or destruction, and a consumer that
// keeps an image past the request copies it. Kept copies are premultiplied (32bpp PARGB); bitmaps made
// empty are 32bpp ARGB and start transparent. Main thread.

#include <vector>

#include "core/PropertyInsts.h"
#include "platform/gdiplus/Bitmap.h"

class CBitmapStore;
class CSharedBitmap;

// A copy of the whole image in the format; null for no bitmap or when the copy cannot be made.
Gdiplus::Bitmap* CopyWholeBitmap(const Gdiplus::Bitmap* pBitmap, Gdiplus::PixelFormat format = PixelFormat32bppPARGB);
// "image/" and the format when it is "bmp", "jpeg", "gif", "tiff" or "png" (case counts), else "image/png".
CString ImageFormatMimeType(const CString& format);
// The image in the encoding of the MIME type; false (and out empty) when that fails.
bool EncodeBitmap(const Gdiplus::Bitmap& bitmap, const CString& mimeType, std::vector<BYTE>& out);
// The engine's bitmap store, or the process-wide one for a component without an engine (or an engine
// without a store).
CBitmapStore& BitmapStoreOf(const CInst& inst);

// 105: an image from a file, the clipboard or its property panel, held as a reference to an entry of
// the bitmap store, so equal images exist once. Inputs: path, load, paste, clear; outputs: bitmap,
// width, height.
class CInstBitmapFile : public CInstProperty {
public:
    CInstBitmapFile(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstBitmapFile() override;

    CString GetName() override;
    CString GetDescription() override;
    // The record holds a store index or an inline PNG (SaveBitmapsByStoreIndex); files up to version
    // 78 hold the inline image without the flag. A bad index gives no entry; nothing fires.
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    // Detached with an engine, the component keeps the entry's index instead of a reference.
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    bool IsInputLinked(int index) override;
    void OnPropertyEdit() override;
    void OnPropertyValueChanged(DWORD id, int outputIndex) override;
    void CreatePropertyModule() override;
    int R2L_GetInt(DWORD id, int index) override;
    Gdiplus::Bitmap* R2L_GetBitmap(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    CSharedBitmap* GetEntry() const { return m_pEntry; }
    // The picture of a file, or a copy of a GDI bitmap; no entry when it cannot be had.
    void LoadFile(const CString& path);
    void PasteBitmap(HBITMAP hBitmap);

private:
    void PasteFromClipboard();
    void ReleaseBitmap();
    void FireBitmapOutputs();

    CSharedBitmap* m_pEntry = nullptr;
    int m_detachedIndex = -1;
};

// 226: width and height of the input bitmap in pixels; 0 without one.
class CInstBitmapSize : public CInst {
public:
    using CInst::CInst;
    CString GetName() override;
    CString GetDescription() override;
    int R2L_GetInt(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
};

// 399: (0, 0, width, height) of the input bitmap in pixels; null without one.
class CInstBitmapArea : public CInst {
public:
    using CInst::CInst;
    CString GetName() override;
    CString GetDescription() override;
    Gdiplus::RectF* R2L_GetArea(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

private:
    Gdiplus::RectF m_area;
};
