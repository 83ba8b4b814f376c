#pragma once
// An off-screen picture a window repaints from: a 32-bit premultiplied bitmap with a graphics on
// it. On a resize the window calls SetSize; to repaint it calls Draw, and when that answers false
// it fills the buffer through GetGraphics and draws again; Release forces a full redraw.
// Belongs to the thread of its window.

#include <vector>

#include "platform/gdiplus/Graphics.h"

class CBitmapBuffer {
public:
    CBitmapBuffer() = default;
    ~CBitmapBuffer();
    CBitmapBuffer(const CBitmapBuffer&) = delete;
    CBitmapBuffer& operator=(const CBitmapBuffer&) = delete;

    // A new size drops the picture; the same size keeps it.
    void SetSize(int width, int height);
    // A fresh, transparent picture of the stored size (what was held before is dropped). With no
    // width or height nothing is made and the present graphics (null after Release) comes back.
    Gdiplus::Graphics* GetGraphics();
    // Copies the picture, or the part of it under pRect, to the same place on the target. False
    // when there was no picture: one is made and the caller must draw its content first. A buffer
    // without width or height draws nothing and answers true.
    bool Draw(Gdiplus::Graphics* pTarget, const Gdiplus::Rect* pRect = nullptr);
    // Drops the picture; its pixel memory is kept for the next picture of the same size, so that a
    // full redraw does not map and fault in a new buffer every time.
    void Release();

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    Gdiplus::Bitmap* GetBitmap() const { return m_pBitmap; }

private:
    Gdiplus::Bitmap* MakePicture();

    std::vector<DWORD> m_pixels;   // the picture's memory, kept while the size stays
    Gdiplus::Bitmap* m_pBitmap = nullptr;
    Gdiplus::Graphics* m_pGraphics = nullptr;
    int m_width = 0;
    int m_height = 0;
    bool m_bFresh = false;   // made by Draw, nothing drawn on it since
    UINT m_freshStamp = 0;
};
