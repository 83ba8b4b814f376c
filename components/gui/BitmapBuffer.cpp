#include "components/gui/BitmapBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

CBitmapBuffer::~CBitmapBuffer() { Release(); }

Gdiplus::Bitmap* CBitmapBuffer::MakePicture()
{
    const size_t count = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    const bool fits = m_width <= Gdiplus::kMaxImageSide && m_height <= Gdiplus::kMaxImageSide &&
                      static_cast<long long>(count) <= Gdiplus::kMaxImagePixels;
    if (fits) {
        try {
            if (m_pixels.size() == count)
                std::memset(m_pixels.data(), 0, count * sizeof(DWORD));
            else
                std::vector<DWORD>(count, 0u).swap(m_pixels);
            return new Gdiplus::Bitmap(m_width, m_height, m_width * 4, PixelFormat32bppPARGB,
                                       reinterpret_cast<BYTE*>(m_pixels.data()));
        } catch (const std::bad_alloc&) {
            std::vector<DWORD>().swap(m_pixels);
        }
    }
    // Too big or no memory: the bitmap's own allocation reports why.
    return new Gdiplus::Bitmap(m_width, m_height, PixelFormat32bppPARGB);
}

void CBitmapBuffer::SetSize(int width, int height)
{
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    Release();
    std::vector<DWORD>().swap(m_pixels);
}

Gdiplus::Graphics* CBitmapBuffer::GetGraphics()
{
    if (m_width <= 0 || m_height <= 0)
        return m_pGraphics;
    // The picture a failed Draw just made is still fresh and transparent: making another would
    // allocate and clear the whole buffer a second time on every full repaint.
    if (m_pBitmap && m_bFresh && m_pBitmap->GetChangeStamp() == m_freshStamp) {
        m_bFresh = false;
        return m_pGraphics;
    }
    Release();
    m_pBitmap = MakePicture();
    m_pGraphics = new Gdiplus::Graphics(m_pBitmap);
    return m_pGraphics;
}

bool CBitmapBuffer::Draw(Gdiplus::Graphics* pTarget, const Gdiplus::Rect* pRect)
{
    if (m_width <= 0 || m_height <= 0)
        return true;
    if (!m_pBitmap) {
        GetGraphics();
        m_bFresh = true;
        m_freshStamp = m_pBitmap ? m_pBitmap->GetChangeStamp() : 0;
        return false;
    }
    if (!pTarget)
        return true;
    if (!pRect) {
        pTarget->DrawImage(m_pBitmap, 0.0f, 0.0f);
        return true;
    }
    // The part of the rectangle that lies on the picture.
    const long long left = std::max<long long>(pRect->X, 0);
    const long long top = std::max<long long>(pRect->Y, 0);
    const long long right = std::min<long long>(static_cast<long long>(pRect->X) + pRect->Width, m_width);
    const long long bottom = std::min<long long>(static_cast<long long>(pRect->Y) + pRect->Height, m_height);
    if (right - left < 1 || bottom - top < 1)
        return true;
    const auto x = static_cast<Gdiplus::REAL>(left);
    const auto y = static_cast<Gdiplus::REAL>(top);
    const auto w = static_cast<Gdiplus::REAL>(right - left);
    const auto h = static_cast<Gdiplus::REAL>(bottom - top);
    pTarget->DrawImage(m_pBitmap, x, y, x, y, w, h, Gdiplus::UnitPixel);
    return true;
}

void CBitmapBuffer::Release()
{
    delete m_pGraphics;
    m_pGraphics = nullptr;
    delete m_pBitmap;
    m_pBitmap = nullptr;
    m_bFresh = false;
}
