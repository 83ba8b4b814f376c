#include "platform/gdiplus/Bitmap.h"

#include <cairo.h>
#include <png.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/win32/CodePage.h"

namespace Gdiplus {

namespace {

// Image files above this size are not read into memory.
constexpr size_t kMaxImageFileBytes = 256u << 20;

bool IsOurFormat(PixelFormat format)
{
    return format == PixelFormat32bppARGB || format == PixelFormat32bppPARGB || format == PixelFormat32bppRGB;
}

// round(c * a / 255) without a division.
inline DWORD MulAlpha(DWORD c, DWORD a)
{
    DWORD t = c * a + 128;
    return (t + (t >> 8)) >> 8;
}

inline DWORD Premultiply(DWORD argb)
{
    DWORD a = argb >> 24;
    if (a == 255)
        return argb;
    if (a == 0)
        return 0;
    return (a << 24) | (MulAlpha((argb >> 16) & 0xFF, a) << 16) | (MulAlpha((argb >> 8) & 0xFF, a) << 8) |
           MulAlpha(argb & 0xFF, a);
}

inline DWORD Unpremultiply(DWORD pargb)
{
    DWORD a = pargb >> 24;
    if (a == 255 || a == 0)
        return pargb;
    auto div = [a](DWORD c) {
        DWORD v = (c * 255 + a / 2) / a;
        return v > 255 ? 255u : v;
    };
    return (a << 24) | (div((pargb >> 16) & 0xFF) << 16) | (div((pargb >> 8) & 0xFF) << 8) | div(pargb & 0xFF);
}

inline DWORD ToStraight(DWORD v, PixelFormat from)
{
    if (from == PixelFormat32bppPARGB)
        return Unpremultiply(v);
    if (from == PixelFormat32bppRGB)
        return v | 0xFF000000;
    return v;
}

inline DWORD FromStraight(DWORD argb, PixelFormat to)
{
    if (to == PixelFormat32bppPARGB)
        return Premultiply(argb);
    if (to == PixelFormat32bppRGB)
        return argb | 0xFF000000;
    return argb;
}

inline DWORD ConvertPixel(DWORD v, PixelFormat from, PixelFormat to)
{
    if (from == to)
        return from == PixelFormat32bppRGB ? (v | 0xFF000000) : v;
    if (from == PixelFormat32bppRGB && to == PixelFormat32bppPARGB)
        return v | 0xFF000000;
    return FromStraight(ToStraight(v, from), to);
}

// Copies a block of width x height pixels between rows that may lie stride bytes apart.
void ConvertRows(const BYTE* pSrc, INT srcStride, PixelFormat from, BYTE* pDst, INT dstStride, PixelFormat to,
                 INT width, INT height)
{
    for (INT y = 0; y < height; ++y) {
        const DWORD* s = reinterpret_cast<const DWORD*>(pSrc + static_cast<ptrdiff_t>(y) * srcStride);
        DWORD* d = reinterpret_cast<DWORD*>(pDst + static_cast<ptrdiff_t>(y) * dstStride);
        if (from == to && from != PixelFormat32bppRGB) {
            std::memcpy(d, s, static_cast<size_t>(width) * 4);
            continue;
        }
        for (INT x = 0; x < width; ++x)
            d[x] = ConvertPixel(s[x], from, to);
    }
}

std::string NativePathFromWide(const WCHAR* filename)
{
    std::string path = Utf16ToUtf8(filename);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// The whole file, or false when it is missing, unreadable or too large to be an image we take.
bool ReadWholeFile(const WCHAR* filename, std::vector<BYTE>& out, Status& status)
{
    std::FILE* f = std::fopen(NativePathFromWide(filename).c_str(), "rb");
    if (!f) {
        status = FileNotFound;
        return false;
    }
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    if (size < 0 || static_cast<unsigned long>(size) > kMaxImageFileBytes || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        status = size < 0 ? Win32Error : OutOfMemory;
        return false;
    }
    try {
        out.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        std::fclose(f);
        status = OutOfMemory;
        return false;
    }
    ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    std::fclose(f);
    if (!ok)
        status = Win32Error;
    return ok;
}

} // namespace

// ---------------------------------------------------------------- Image

Image::~Image() = default;

UINT64 Image::NextSerial()
{
    static std::atomic<UINT64> s_next{1};
    return s_next++;
}

DWORD Image::StraightAt(INT x, INT y) const
{
    return ToStraight(PixelAt(x, y), m_format);
}

Status Image::GetLastStatus() const
{
    Status s = m_lastResult;
    m_lastResult = Ok;
    return s;
}

Status Image::SetStatus(Status status) const
{
    if (status != Ok)
        m_lastResult = status;
    return status;
}

Status Image::Allocate(INT width, INT height, PixelFormat format)
{
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide || !IsOurFormat(format))
        return InvalidParameter;
    if (static_cast<long long>(width) * height > kMaxImagePixels)
        return OutOfMemory;
    try {
        m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        m_pixels.clear();
        return OutOfMemory;
    }
    m_nWidth = width;
    m_nHeight = height;
    m_format = format;
    return Ok;
}

Status Image::DropPixels(Status reason)
{
    m_pixels = std::vector<DWORD>();
    m_nWidth = m_nHeight = 0;
    m_format = PixelFormatUndefined;
    return reason;
}

Status Image::DecodePng(const BYTE* pData, size_t nBytes)
{
    if (!pData || nBytes < 8 || png_sig_cmp(pData, 0, 8) != 0)
        return UnknownImageFormat;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, pData, nBytes))
        return InvalidParameter;
    unsigned long long w = image.width, h = image.height;
    // Checked before the pixels are allocated: the side cap, and a header that claims more rows
    // than the compressed bytes could expand to (at one bit per pixel).
    if (w == 0 || h == 0) {
        png_image_free(&image);
        return InvalidParameter;
    }
    if (w > kMaxImageSide || h > kMaxImageSide || h * (1 + (w + 7) / 8) > MaxInflatedBytes(nBytes)) {
        png_image_free(&image);
        return ValueOverflow;
    }
    Status status = Allocate(static_cast<INT>(w), static_cast<INT>(h), PixelFormat32bppARGB);
    if (status != Ok) {
        png_image_free(&image);
        return status;
    }
    // Files that cannot hold transparency decode to opaque pixels.
    const bool bAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // BGRA bytes are the little-endian words 0xAARRGGBB.
    image.format = PNG_FORMAT_BGRA;
    // Without a gamma chunk, 16-bit samples are sRGB like 8-bit ones, not linear light (which would
    // brighten every mid tone).
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    if (!png_image_finish_read(&image, nullptr, m_pixels.data(), GetStride(), nullptr))
        return DropPixels(InvalidParameter);
    if (!bAlpha)
        m_format = PixelFormat32bppRGB;
    MarkPixelsChanged();
    return Ok;
}

Status Image::DecodeFile(const WCHAR* filename)
{
    if (!filename)
        return InvalidParameter;
    std::vector<BYTE> bytes;
    Status status = Ok;
    if (!ReadWholeFile(filename, bytes, status))
        return status;
    return Decode(bytes.data(), bytes.size());
}

Image* Image::FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement)
{
    return Bitmap::FromFile(filename, useEmbeddedColorManagement);
}

Image* Image::Clone() const
{
    if (!HasPixels()) {
        SetStatus(InvalidParameter);
        return nullptr;
    }
    std::unique_ptr<Bitmap> pCopy;
    try {
        pCopy.reset(new Bitmap());
        pCopy->m_pixels.resize(static_cast<size_t>(m_nWidth) * m_nHeight);
        for (INT y = 0; y < m_nHeight; ++y)
            std::memcpy(&pCopy->m_pixels[static_cast<size_t>(y) * m_nWidth], GetPixelData() + static_cast<ptrdiff_t>(y) * GetStride(),
                        static_cast<size_t>(m_nWidth) * 4);
    } catch (const std::bad_alloc&) {
        SetStatus(OutOfMemory);
        return nullptr;
    }
    pCopy->m_nWidth = m_nWidth;
    pCopy->m_nHeight = m_nHeight;
    pCopy->m_format = m_format;
    return pCopy.release();
}

Status Image::SaveAsPng(std::vector<BYTE>& out) const
{
    if (!HasPixels())
        return SetStatus(InvalidParameter);
    // Opaque formats are written without alpha, so that they read back opaque.
    const bool bAlpha = IsAlphaPixelFormat(m_format);
    std::vector<BYTE> rows;
    const void* pRows = m_pixels.data();
    INT stride = GetStride();
    if (m_format != PixelFormat32bppARGB || m_pExternal) {
        stride = m_nWidth * (bAlpha ? 4 : 3);
        try {
            rows.resize(static_cast<size_t>(stride) * m_nHeight);
        } catch (const std::bad_alloc&) {
            return SetStatus(OutOfMemory);
        }
        for (INT y = 0; y < m_nHeight; ++y) {
            BYTE* d = rows.data() + static_cast<size_t>(y) * stride;
            for (INT x = 0; x < m_nWidth; ++x) {
                const DWORD v = ToStraight(PixelAt(x, y), m_format);
                *d++ = BYTE(v), *d++ = BYTE(v >> 8), *d++ = BYTE(v >> 16);
                if (bAlpha)
                    *d++ = BYTE(v >> 24);
            }
        }
        pRows = rows.data();
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(m_nWidth);
    image.height = static_cast<png_uint_32>(m_nHeight);
    image.format = bAlpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, pRows, stride, nullptr))
        return SetStatus(GenericError);
    try {
        out.resize(size);
    } catch (const std::bad_alloc&) {
        return SetStatus(OutOfMemory);
    }
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pRows, stride, nullptr)) {
        out.clear();
        return SetStatus(GenericError);
    }
    out.resize(size);
    return Ok;
}

Status Image::SaveAsPng(const WCHAR* filename) const
{
    if (!filename)
        return SetStatus(InvalidParameter);
    std::vector<BYTE> bytes;
    Status status = SaveAsPng(bytes);
    if (status != Ok)
        return status;
    std::FILE* f = std::fopen(NativePathFromWide(filename).c_str(), "wb");
    if (!f)
        return SetStatus(Win32Error);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    return SetStatus(ok ? Ok : Win32Error);
}

// ---------------------------------------------------------------- Bitmap

Bitmap::Bitmap(INT width, INT height, PixelFormat format)
{
    SetStatus(Allocate(width, height, format));
}

Bitmap::Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0)
{
    if (!scan0 && stride == 0) {
        SetStatus(Allocate(width, height, format));
        return;
    }
    if (!scan0 || width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide ||
        (format != PixelFormat32bppARGB && format != PixelFormat32bppPARGB) || stride < width * 4 || stride % 4 != 0) {
        SetStatus(InvalidParameter);
        return;
    }
    if (static_cast<long long>(width) * height > kMaxImagePixels) {
        SetStatus(OutOfMemory);
        return;
    }
    m_pExternal = scan0;
    m_nExternalStride = stride;
    m_nWidth = width;
    m_nHeight = height;
    m_format = format;
}

Bitmap::Bitmap(const WCHAR* filename, BOOL)
{
    SetStatus(DecodeFile(filename));
}

Bitmap* Bitmap::FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement)
{
    return new Bitmap(filename, useEmbeddedColorManagement);
}

Bitmap* Bitmap::FromMemory(const void* pData, size_t nBytes)
{
    auto* pBitmap = new Bitmap();
    pBitmap->SetStatus(pBitmap->Decode(static_cast<const BYTE*>(pData), nBytes));
    return pBitmap;
}

Bitmap* Bitmap::FromStream(IStream* stream, BOOL)
{
    auto* pBitmap = new Bitmap();
    if (!stream) {
        pBitmap->SetStatus(InvalidParameter);
        return pBitmap;
    }
    std::vector<BYTE> bytes;
    BYTE chunk[65536];
    for (;;) {
        ULONG read = 0;
        if (FAILED(stream->Read(chunk, sizeof chunk, &read))) {
            pBitmap->SetStatus(Win32Error);
            return pBitmap;
        }
        if (read == 0)
            break;
        if (bytes.size() + read > kMaxImageFileBytes) {
            pBitmap->SetStatus(OutOfMemory);
            return pBitmap;
        }
        bytes.insert(bytes.end(), chunk, chunk + read);
    }
    pBitmap->SetStatus(pBitmap->Decode(bytes.data(), bytes.size()));
    return pBitmap;
}

Bitmap* Bitmap::FromCairoSurface(cairo_surface_t* pSurface, PixelFormat format)
{
    if (!pSurface || cairo_surface_status(pSurface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(pSurface) != CAIRO_SURFACE_TYPE_IMAGE || !IsOurFormat(format))
        return nullptr;
    cairo_format_t cf = cairo_image_surface_get_format(pSurface);
    if (cf != CAIRO_FORMAT_ARGB32 && cf != CAIRO_FORMAT_RGB24)
        return nullptr;
    cairo_surface_flush(pSurface);
    auto* pBitmap = new Bitmap(cairo_image_surface_get_width(pSurface), cairo_image_surface_get_height(pSurface), format);
    if (!pBitmap->HasPixels()) {
        delete pBitmap;
        return nullptr;
    }
    // cairo's ARGB32 is premultiplied; RGB24 leaves the top byte undefined.
    ConvertRows(cairo_image_surface_get_data(pSurface), cairo_image_surface_get_stride(pSurface),
                cf == CAIRO_FORMAT_ARGB32 ? PixelFormat32bppPARGB : PixelFormat32bppRGB, pBitmap->GetPixelData(),
                pBitmap->GetStride(), format, pBitmap->m_nWidth, pBitmap->m_nHeight);
    return pBitmap;
}

cairo_surface_t* Bitmap::CreateCairoSurface() const
{
    if (!HasPixels())
        return nullptr;
    cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_nWidth, m_nHeight);
    if (cairo_surface_status(pSurface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(pSurface);
        return nullptr;
    }
    cairo_surface_flush(pSurface);
    ConvertRows(GetPixelData(), GetStride(), m_format, cairo_image_surface_get_data(pSurface),
                cairo_image_surface_get_stride(pSurface), PixelFormat32bppPARGB, m_nWidth, m_nHeight);
    cairo_surface_mark_dirty(pSurface);
    return pSurface;
}

Status Bitmap::GetPixel(INT x, INT y, Color* color) const
{
    if (!color || x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight)
        return SetStatus(InvalidParameter);
    if (IsLocked())
        return SetStatus(WrongState);
    color->SetValue(ToStraight(PixelAt(x, y), m_format));
    return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& color)
{
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight)
        return SetStatus(InvalidParameter);
    if (IsLocked())
        return SetStatus(WrongState);
    PixelAt(x, y) = FromStraight(color.GetValue(), m_format);
    MarkPixelsChanged();
    return Ok;
}

Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* lockedBitmapData)
{
    if (!lockedBitmapData || !HasPixels() || !IsOurFormat(format) ||
        (flags & (ImageLockModeRead | ImageLockModeWrite)) == 0)
        return SetStatus(InvalidParameter);
    if (IsLocked())
        return SetStatus(WrongState);
    Rect r = rect ? *rect : Rect(0, 0, m_nWidth, m_nHeight);
    if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || r.Width > m_nWidth - r.X ||
        r.Height > m_nHeight - r.Y)
        return SetStatus(InvalidParameter);

    Lock lock;
    lock.rect = r;
    lock.flags = flags;
    lock.format = format;
    BYTE* pOrigin = GetPixelData() + static_cast<ptrdiff_t>(r.Y) * GetStride() + static_cast<ptrdiff_t>(r.X) * 4;
    if (flags & ImageLockModeUserInputBuf) {
        INT minStride = r.Width * 4;
        if (!lockedBitmapData->Scan0 || (lockedBitmapData->Stride < minStride && -lockedBitmapData->Stride < minStride))
            return SetStatus(InvalidParameter);
        lock.pScan0 = static_cast<BYTE*>(lockedBitmapData->Scan0);
        lock.nStride = lockedBitmapData->Stride;
        lock.bCopied = true;
    } else if (format == m_format) {
        lock.pScan0 = pOrigin;
        lock.nStride = GetStride();
    } else {
        try {
            lock.buffer.resize(static_cast<size_t>(r.Width) * static_cast<size_t>(r.Height));
        } catch (const std::bad_alloc&) {
            return SetStatus(OutOfMemory);
        }
        lock.pScan0 = reinterpret_cast<BYTE*>(lock.buffer.data());
        lock.nStride = r.Width * 4;
        lock.bCopied = true;
    }
    if (lock.bCopied && (flags & ImageLockModeRead))
        ConvertRows(pOrigin, GetStride(), m_format, lock.pScan0, lock.nStride, format, r.Width, r.Height);

    m_lock = std::move(lock);
    m_lock.bActive = true;
    lockedBitmapData->Width = static_cast<UINT>(r.Width);
    lockedBitmapData->Height = static_cast<UINT>(r.Height);
    lockedBitmapData->Stride = m_lock.nStride;
    lockedBitmapData->PixelFormat = format;
    lockedBitmapData->Scan0 = m_lock.pScan0;
    lockedBitmapData->Reserved = reinterpret_cast<UINT_PTR>(this);
    return Ok;
}

Status Bitmap::UnlockBits(BitmapData* lockedBitmapData)
{
    if (!lockedBitmapData)
        return SetStatus(InvalidParameter);
    if (!IsLocked())
        return SetStatus(WrongState);
    const Rect& r = m_lock.rect;
    if (m_lock.flags & ImageLockModeWrite) {
        if (m_lock.bCopied) {
            BYTE* pOrigin =
                GetPixelData() + static_cast<ptrdiff_t>(r.Y) * GetStride() + static_cast<ptrdiff_t>(r.X) * 4;
            ConvertRows(m_lock.pScan0, m_lock.nStride, m_lock.format, pOrigin, GetStride(), m_format, r.Width,
                        r.Height);
        } else if (m_format == PixelFormat32bppRGB) {
            // Writers may leave anything in the top byte of an opaque format.
            ConvertRows(m_lock.pScan0, m_lock.nStride, m_format, m_lock.pScan0, m_lock.nStride, m_format, r.Width,
                        r.Height);
        }
        MarkPixelsChanged();
    }
    m_lock = Lock();
    return Ok;
}

Bitmap* Bitmap::Clone(const Rect& rect, PixelFormat format) const
{
    if (format == PixelFormatDontCare)
        format = m_format;
    if (!HasPixels() || !IsOurFormat(format) || rect.X < 0 || rect.Y < 0 || rect.Width <= 0 ||
        rect.Height <= 0 || rect.Width > m_nWidth - rect.X || rect.Height > m_nHeight - rect.Y) {
        SetStatus(InvalidParameter);
        return nullptr;
    }
    auto* pCopy = new Bitmap(rect.Width, rect.Height, format);
    if (!pCopy->HasPixels()) {
        delete pCopy;
        SetStatus(OutOfMemory);
        return nullptr;
    }
    const BYTE* pOrigin =
        GetPixelData() + static_cast<ptrdiff_t>(rect.Y) * GetStride() + static_cast<ptrdiff_t>(rect.X) * 4;
    ConvertRows(pOrigin, GetStride(), m_format, pCopy->GetPixelData(), pCopy->GetStride(), format, rect.Width,
                rect.Height);
    return pCopy;
}

Bitmap* Bitmap::Clone(INT x, INT y, INT width, INT height, PixelFormat format) const
{
    return Clone(Rect(x, y, width, height), format);
}

Bitmap* Bitmap::Clone(const RectF& rect, PixelFormat format) const
{
    return Clone(Rect(static_cast<INT>(std::lround(rect.X)), static_cast<INT>(std::lround(rect.Y)),
                      static_cast<INT>(std::lround(rect.Width)), static_cast<INT>(std::lround(rect.Height))),
                 format);
}

Image* Bitmap::Clone() const
{
    return Image::Clone();
}

} // namespace Gdiplus
