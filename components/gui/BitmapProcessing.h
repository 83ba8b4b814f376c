#pragma once
// Components that make new bitmaps or write them out: views drawn into a new bitmap or onto a copy,
// resizing, sample and hold (kept in the schematic), and saving to an image file. Each owns the
// bitmap it answers, whatever the output index, and lends it until its next trigger. Main thread.

#include <memory>

#include "core/Inst.h"
#include "platform/gdiplus/Bitmap.h"

// The base of the components that own one bitmap.
class CInstOwnedBitmap : public CInst {
public:
    using CInst::CInst;
    Gdiplus::Bitmap* R2L_GetBitmap(DWORD id, int index) override;

protected:
    // Sends the draw request out of output 1 with a drawing surface on the bitmap (anti-aliased,
    // origin 0, the scale as the step, no clip, flags 4), then fires outputs 0 and 2 with the id.
    void DrawViews(DWORD id, float scale);
    // The input as a float when it is linked, else 8 pixels per grid unit.
    float PullScale(int input, DWORD id);

    std::unique_ptr<Gdiplus::Bitmap> m_pBitmap;
};

// 282: an empty bitmap of the input size (create, input 3) that linked views draw into; redraw (input
// 4) draws again onto the same pixels. Output 1 answers the view area, the size in grid units.
class CInstBitmapCreate : public CInstOwnedBitmap {
public:
    using CInstOwnedBitmap::CInstOwnedBitmap;
    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
    Gdiplus::RectF* R2L_GetViewArea(DWORD id, int index) override;

private:
    Gdiplus::RectF m_viewArea;
};

// 278: linked views draw onto a premultiplied copy of the input bitmap; nothing without one.
class CInstBitmapDrawToBitmap : public CInstOwnedBitmap {
public:
    using CInstOwnedBitmap::CInstOwnedBitmap;
    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
};

// 275: the input bitmap scaled by a factor (sides truncated) on a trigger at input 2.
class CInstBitmapResize : public CInstOwnedBitmap {
public:
    using CInstOwnedBitmap::CInstOwnedBitmap;
    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
};

// 281: a premultiplied copy of the input bitmap taken at a trigger at input 1, kept in the schematic
// in the format of input 2 ("none" keeps nothing).
class CInstBitmapSampleAndHold : public CInstOwnedBitmap {
public:
    using CInstOwnedBitmap::CInstOwnedBitmap;
    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    void L2R_TriggerId(DWORD id, int index) override;
};

// 274: writes the input bitmap to the path in the format of input 3 on a trigger at input 2, making
// missing folders; the path is used as it stands. Output 0 fires whether or not the write succeeded.
class CInstBitmapSave : public CInst {
public:
    using CInst::CInst;
    CString GetName() override;
    CString GetDescription() override;
    void L2R_TriggerId(DWORD id, int index) override;
};
