#pragma once
// Raster images of the drawing layer: Image and Bitmap with 32-bit pixels, locking, cloning and
// the PNG codec. Pixels are 32-bit words 0xAARRGGBB in rows of Width words (the stride is
// Width * 4, the same as a cairo ARGB32 image), so the drawing layer can wrap them directly.
// An image belongs to one thread at a time.

#include <cstddef>
#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/win32/Stream.h"

typedef struct _cairo_surface cairo_surface_t;

namespace Gdiplus {

using PixelFormat = INT;

constexpr PixelFormat PixelFormatIndexed = 0x00010000;
constexpr PixelFormat PixelFormatGDI = 0x00020000;
constexpr PixelFormat PixelFormatAlpha = 0x00040000;
constexpr PixelFormat PixelFormatPAlpha = 0x00080000;
constexpr PixelFormat PixelFormatCanonical = 0x00200000;
constexpr PixelFormat PixelFormatUndefined = 0;
constexpr PixelFormat PixelFormatDontCare = 0;
constexpr PixelFormat PixelFormat24bppRGB = 8 | (24 << 8) | PixelFormatGDI;
constexpr PixelFormat PixelFormat32bppRGB = 9 | (32 << 8) | PixelFormatGDI;
constexpr PixelFormat PixelFormat32bppARGB = 10 | (32 << 8) | PixelFormatAlpha | PixelFormatGDI | PixelFormatCanonical;
constexpr PixelFormat PixelFormat32bppPARGB = 11 | (32 << 8) | PixelFormatAlpha | PixelFormatPAlpha | PixelFormatGDI;

inline UINT GetPixelFormatSize(PixelFormat format) { return (static_cast<UINT>(format) >> 8) & 0xFF; }
inline BOOL IsAlphaPixelFormat(PixelFormat format) { return (format & PixelFormatAlpha) != 0; }

// Images and their decoded sides are refused above this many pixels per side, and whole images
// above this many pixels (OutOfMemory).
constexpr INT kMaxImageSide = 32767;
constexpr long long kMaxImagePixels = 1LL << 26;
// The most bytes a compressed stream of nBytes is taken to decode to, for a codec that expands its input
// at most ratio times (deflate about 1032 times); small files get a header's worth of room. A header that
// claims more is refused before pixels are allocated.
constexpr unsigned long long MaxInflatedBytes(unsigned long long nBytes, unsigned long long ratio = 1032)
{
    return (nBytes + 1024) * ratio;
}

enum ImageLockMode {
    ImageLockModeRead = 1,
    ImageLockModeWrite = 2,
    ImageLockModeUserInputBuf = 4,
};

struct BitmapData {
    UINT Width = 0;
    UINT Height = 0;
    INT Stride = 0;
    Gdiplus::PixelFormat PixelFormat = PixelFormatUndefined;
    void* Scan0 = nullptr;
    UINT_PTR Reserved = 0;
};

class Bitmap;

class Image {
public:
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Never null: a file that is missing or does not decode gives an image whose status says so.
    static Image* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);

    UINT GetWidth() const { return static_cast<UINT>(m_nWidth); }
    UINT GetHeight() const { return static_cast<UINT>(m_nHeight); }
    Gdiplus::PixelFormat GetPixelFormat() const { return m_format; }
    // The status of the last call, then Ok until the next failure.
    Status GetLastStatus() const;
    virtual Image* Clone() const;

    // The PNG codec: 8-bit RGBA with straight alpha, whatever the pixel format.
    Status SaveAsPng(const WCHAR* filename) const;
    Status SaveAsPng(std::vector<BYTE>& out) const;
    // Encoded by the encoder of that class id (see ImageCodecs.h); encoder parameters are not
    // taken. A file is written beside its target and renamed onto it.
    Status Save(const WCHAR* filename, const CLSID* clsidEncoder, const void* encoderParams = nullptr) const;
    Status Save(IStream* stream, const CLSID* clsidEncoder, const void* encoderParams = nullptr) const;
    Status Encode(const CLSID& clsidEncoder, std::vector<BYTE>& out) const;

    // For the drawing layer: the pixel rows (GetStride() bytes apart). Whoever writes through
    // GetPixelData calls MarkPixelsChanged afterwards.
    const BYTE* GetPixelData() const
    {
        return m_pExternal ? m_pExternal : reinterpret_cast<const BYTE*>(m_pixels.data());
    }
    BYTE* GetPixelData() { return m_pExternal ? m_pExternal : reinterpret_cast<BYTE*>(m_pixels.data()); }
    INT GetStride() const { return m_pExternal ? m_nExternalStride : m_nWidth * 4; }
    // Grows whenever the pixels change, so that caches of them (hashes) can tell they are stale.
    UINT GetChangeStamp() const { return m_nChangeStamp; }
    void MarkPixelsChanged() { ++m_nChangeStamp; }
    // One number per image, never given again: tells an image from a later one at its address.
    UINT64 GetSerial() const { return m_serial; }

protected:
    Image() = default;
    Status SetStatus(Status status) const;
    // Allocates transparent pixels; Ok or the reason it failed.
    Status Allocate(INT width, INT height, Gdiplus::PixelFormat format);
    // Frees the pixels of a decode that failed for reason, and gives reason.
    Status DropPixels(Status reason);
    // Decodes an encoded image (chosen by its first bytes) into 32-bit pixels.
    Status Decode(const BYTE* pData, size_t nBytes);
    Status DecodePng(const BYTE* pData, size_t nBytes);
    Status DecodeBmp(const BYTE* pData, size_t nBytes);
    Status EncodeBmp(std::vector<BYTE>& out) const;
    Status DecodeJpeg(const BYTE* pData, size_t nBytes);
    Status EncodeJpeg(std::vector<BYTE>& out) const;
    Status DecodeGif(const BYTE* pData, size_t nBytes);
    Status EncodeGif(std::vector<BYTE>& out) const;
    Status DecodeTiff(const BYTE* pData, size_t nBytes);
    Status EncodeTiff(std::vector<BYTE>& out) const;
    Status DecodeIco(const BYTE* pData, size_t nBytes);
    Status DecodeFile(const WCHAR* filename);
    // The pixel as straight 0xAARRGGBB.
    DWORD StraightAt(INT x, INT y) const;
    bool HasPixels() const { return m_pExternal || !m_pixels.empty(); }
    DWORD& PixelAt(INT x, INT y)
    {
        return reinterpret_cast<DWORD*>(GetPixelData() + static_cast<ptrdiff_t>(y) * GetStride())[x];
    }
    DWORD PixelAt(INT x, INT y) const
    {
        return reinterpret_cast<const DWORD*>(GetPixelData() + static_cast<ptrdiff_t>(y) * GetStride())[x];
    }

    INT m_nWidth = 0;
    INT m_nHeight = 0;
    Gdiplus::PixelFormat m_format = PixelFormatUndefined;
    std::vector<DWORD> m_pixels;
    BYTE* m_pExternal = nullptr;   // the caller's pixels, used in place
    INT m_nExternalStride = 0;
    UINT m_nChangeStamp = 0;
    mutable Status m_lastResult = Ok;
    const UINT64 m_serial = NextSerial();

    static UINT64 NextSerial();
    friend class Bitmap;
};

class Bitmap : public Image {
public:
    // Fully transparent pixels. The formats: PixelFormat32bppARGB, PixelFormat32bppPARGB and
    // PixelFormat32bppRGB; any other gives InvalidParameter.
    Bitmap(INT width, INT height, Gdiplus::PixelFormat format = PixelFormat32bppARGB);
    explicit Bitmap(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
    // Over the caller's pixels, used in place (the caller keeps them alive and in place): 32bppARGB
    // or 32bppPARGB rows stride bytes apart. A stride below a row or not a multiple of 4 is refused.
    // A null scan0 with a stride of 0 makes fresh pixels instead.
    Bitmap(INT width, INT height, INT stride, Gdiplus::PixelFormat format, BYTE* scan0);

    // Never null; the status tells whether the file decoded.
    static Bitmap* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
    // An encoded image in memory; never null, the status tells whether it decoded.
    static Bitmap* FromMemory(const void* pData, size_t nBytes);
    // The rest of the stream, decoded; never null.
    static Bitmap* FromStream(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
    // A copy of a cairo image surface (ARGB32 or RGB24), converted to the given format; null when
    // the surface is no image or the format is not one of ours.
    // A copy of a GDI bitmap's pixels, opaque (palettes are not used); never null, the status says
    // whether the handle named a bitmap.
    static Bitmap* FromHBITMAP(HBITMAP hbm, HPALETTE hpal);
    // A new GDI bitmap of the pixels over an opaque background colour; the caller deletes it.
    Status GetHBITMAP(const Color& colorBackground, HBITMAP* hbmReturn);
    static Bitmap* FromCairoSurface(cairo_surface_t* pSurface, Gdiplus::PixelFormat format = PixelFormat32bppPARGB);

    // A premultiplied ARGB32 copy for cairo to draw from or into; the caller destroys it. Null on failure.
    cairo_surface_t* CreateCairoSurface() const;

    Status GetPixel(INT x, INT y, Color* color) const;
    Status SetPixel(INT x, INT y, const Color& color);

    // rect null means the whole image. One lock at a time; while locked, pixel calls give WrongState.
    Status LockBits(const Rect* rect, UINT flags, Gdiplus::PixelFormat format, BitmapData* lockedBitmapData);
    Status UnlockBits(BitmapData* lockedBitmapData);

    // Null when the area leaves the image or the format is not one of ours (the status says why).
    Bitmap* Clone(const Rect& rect, Gdiplus::PixelFormat format) const;
    Bitmap* Clone(INT x, INT y, INT width, INT height, Gdiplus::PixelFormat format) const;
    Bitmap* Clone(const RectF& rect, Gdiplus::PixelFormat format) const;
    Image* Clone() const override;

private:
    Bitmap() = default;
    bool IsLocked() const { return m_lock.bActive; }

    struct Lock {
        bool bActive = false;
        Rect rect;
        UINT flags = 0;
        Gdiplus::PixelFormat format = PixelFormatUndefined;
        std::vector<DWORD> buffer;   // a converted copy, when the pixels are not handed out directly
        BYTE* pScan0 = nullptr;
        INT nStride = 0;
        bool bCopied = false;
    };
    Lock m_lock;

    friend class Image;
    friend class Graphics;   // refuses to draw while the pixels are locked
};

} // namespace Gdiplus

// Callers name the pixel formats without the namespace, as the system's code always has.
using Gdiplus::PixelFormat24bppRGB;
using Gdiplus::PixelFormat32bppARGB;
using Gdiplus::PixelFormat32bppPARGB;
using Gdiplus::PixelFormat32bppRGB;
