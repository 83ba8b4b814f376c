// JPEG, GIF, TIFF and ICO through their maintained libraries (ICO by our own bounds-checked reader;
// TIFF in its own shared object, as libtiff brings many more).
// Sizes are checked against the image limits before pixels are allocated; library errors come
// back as statuses.

#include "platform/gdiplus/Bitmap.h"

#include "dynlibs/tiff/TiffLib.h"
#include "platform/dynlib/DynLib.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gif_lib.h>
// The layer's own INT32 stands; libjpeg takes it instead of defining one.
#define XMD_H
#include <jpeglib.h>

namespace Gdiplus {

namespace {

bool SideOk(unsigned long long w, unsigned long long h)
{
    return w > 0 && h > 0 && w <= unsigned(kMaxImageSide) && h <= unsigned(kMaxImageSide);
}

// ---- JPEG

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}
void JpegNoMessage(j_common_ptr) {}

// A row of bytes from the library's per-image pool. The functions that catch the library's error jump hold
// nothing with a destructor: the jump would pass it.
JSAMPROW LibraryRow(j_common_ptr info, JDIMENSION bytes)
{
    return (*info->mem->alloc_sarray)(info, JPOOL_IMAGE, bytes, 1)[0];
}

// ---- GIF over memory

struct GifMemory {
    const BYTE* pData;
    size_t size, position;
    std::vector<BYTE>* pOut;
};

int GifRead(GifFileType* gif, GifByteType* buf, int size)
{
    auto* m = static_cast<GifMemory*>(gif->UserData);
    const size_t n = std::min<size_t>(size_t(size), m->size - m->position);
    std::memcpy(buf, m->pData + m->position, n);
    m->position += n;
    return int(n);
}

int GifWrite(GifFileType* gif, const GifByteType* buf, int size)
{
    auto* m = static_cast<GifMemory*>(gif->UserData);
    m->pOut->insert(m->pOut->end(), buf, buf + size);
    return size;
}

inline DWORD U32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

} // namespace

// ---------------------------------------------------------------- JPEG

Status Image::DecodeJpeg(const BYTE* pData, size_t nBytes)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    error.manager.emit_message = JpegQuiet;
    error.manager.output_message = JpegNoMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return DropPixels(InvalidParameter);
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = 512L << 20;
    jpeg_mem_src(&info, pData, static_cast<unsigned long>(nBytes));
    jpeg_read_header(&info, TRUE);
    if (!SideOk(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return ValueOverflow;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    Status status = Allocate(INT(info.image_width), INT(info.image_height), PixelFormat32bppRGB);
    if (status != Ok) {
        jpeg_destroy_decompress(&info);
        return status;
    }
    jpeg_start_decompress(&info);
    // Freed with the decompressor, as the error jump passes destructors.
    const JSAMPROW line = cmyk ? LibraryRow(reinterpret_cast<j_common_ptr>(&info), info.output_width * 4) : nullptr;
    while (info.output_scanline < info.output_height) {
        const INT y = INT(info.output_scanline);
        JSAMPROW row = cmyk ? line : reinterpret_cast<JSAMPROW>(&PixelAt(0, y));
        jpeg_read_scanlines(&info, &row, 1);
        DWORD* out = &PixelAt(0, y);
        for (INT x = 0; x < m_nWidth; ++x) {
            if (cmyk) {
                // Stored inverted, as writers of CMYK JPEG do.
                const unsigned c = line[4 * x], mg = line[4 * x + 1], ye = line[4 * x + 2], k = line[4 * x + 3];
                out[x] = 0xFF000000 | (c * k / 255) << 16 | (mg * k / 255) << 8 | (ye * k / 255);
            } else {
                out[x] |= 0xFF000000;
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    MarkPixelsChanged();
    return Ok;
}

Status Image::EncodeJpeg(std::vector<BYTE>& out) const
{
    if (!HasPixels())
        return InvalidParameter;
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    error.manager.emit_message = JpegQuiet;
    error.manager.output_message = JpegNoMessage;
    unsigned char* pBuffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(pBuffer);
        return GenericError;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &pBuffer, &size);
    info.image_width = JDIMENSION(m_nWidth);
    info.image_height = JDIMENSION(m_nHeight);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 75, TRUE);
    jpeg_start_compress(&info, TRUE);
    const JSAMPROW line = LibraryRow(reinterpret_cast<j_common_ptr>(&info), JDIMENSION(m_nWidth) * 3);
    while (info.next_scanline < info.image_height) {
        const INT y = INT(info.next_scanline);
        for (INT x = 0; x < m_nWidth; ++x) {
            // Translucent pixels go over white, as a format without alpha shows them.
            const DWORD v = StraightAt(x, y);
            const unsigned a = v >> 24;
            for (int c = 0; c < 3; ++c) {
                const unsigned ch = (v >> (16 - 8 * c)) & 0xFF;
                line[3 * x + c] = BYTE((ch * a + 255 * (255 - a) + 127) / 255);
            }
        }
        JSAMPROW row = line;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    out.assign(pBuffer, pBuffer + size);
    std::free(pBuffer);
    return Ok;
}

// ---------------------------------------------------------------- TIFF

namespace {

const STiffLibTable* TiffLib() { return OpenDynLibTable<STiffLibTable>(kTiffLibFile, kTiffLibEntry, nullptr); }

} // namespace

// Without the codec's object a TIFF reads as a format this build does not know.
Status Image::DecodeTiff(const BYTE* pData, size_t nBytes)
{
    const STiffLibTable* pLib = TiffLib();
    if (!pLib)
        return UnknownImageFormat;
    struct SClient {
        Image* pImage;
        bool bAllocated;
    } client{this, false};
    auto allocate = [](void* pClient, uint32_t w, uint32_t h, bool bAlpha, uint32_t** ppPixels) {
        auto* p = static_cast<SClient*>(pClient);
        const Status status = p->pImage->Allocate(INT(w), INT(h), bAlpha ? PixelFormat32bppARGB : PixelFormat32bppRGB);
        static_assert(sizeof(uint32_t) == sizeof(DWORD));
        p->bAllocated = status == Ok;
        *ppPixels = p->bAllocated ? reinterpret_cast<uint32_t*>(p->pImage->m_pixels.data()) : nullptr;
        return status;
    };
    const Status status = pLib->pfnDecode(pData, nBytes, &client, allocate);
    if (status != Ok)
        return client.bAllocated ? DropPixels(status) : status;
    MarkPixelsChanged();
    return Ok;
}

Status Image::EncodeTiff(std::vector<BYTE>& out) const
{
    if (!HasPixels())
        return InvalidParameter;
    const STiffLibTable* pLib = TiffLib();
    if (!pLib)
        return GenericError;
    std::vector<uint32_t> straight(size_t(m_nWidth) * size_t(m_nHeight));
    for (INT y = 0; y < m_nHeight; ++y)
        for (INT x = 0; x < m_nWidth; ++x)
            straight[size_t(y) * size_t(m_nWidth) + size_t(x)] = StraightAt(x, y);
    return pLib->pfnEncode(straight.data(), uint32_t(m_nWidth), uint32_t(m_nHeight), &out) ? Ok : GenericError;
}

// ---------------------------------------------------------------- GIF

Status Image::DecodeGif(const BYTE* pData, size_t nBytes)
{
    GifMemory memory{pData, nBytes, 0, nullptr};
    int error = 0;
    GifFileType* gif = DGifOpen(&memory, GifRead, &error);
    if (!gif)
        return InvalidParameter;
    if (!SideOk(unsigned(std::max(gif->SWidth, 0)), unsigned(std::max(gif->SHeight, 0)))) {
        const Status status = gif->SWidth > 0 ? ValueOverflow : InvalidParameter;
        DGifCloseFile(gif, &error);
        return status;
    }
    // Only the first frame is decoded, a row at a time as its bytes come: a frame may claim any size
    // up to 65535 square, which the file need not hold.
    GraphicsControlBlock control;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    bool framed = false;
    while (!framed && DGifGetRecordType(gif, &type) == GIF_OK && type != TERMINATE_RECORD_TYPE) {
        if (type == IMAGE_DESC_RECORD_TYPE) {
            framed = DGifGetImageDesc(gif) == GIF_OK;
            break;
        }
        if (type != EXTENSION_RECORD_TYPE)
            continue;
        int code = 0;
        GifByteType* pBlock = nullptr;
        bool ok = DGifGetExtension(gif, &code, &pBlock) == GIF_OK;
        if (ok && code == GRAPHICS_EXT_FUNC_CODE && pBlock)
            DGifExtensionToGCB(pBlock[0], pBlock + 1, &control);
        while (ok && pBlock)
            ok = DGifGetExtensionNext(gif, &pBlock) == GIF_OK;
        if (!ok)
            break;
    }
    const GifImageDesc& d = gif->Image;
    const ColorMapObject* pMap = d.ColorMap ? d.ColorMap : gif->SColorMap;
    const int transparent = control.TransparentColor;
    Status status = framed ? Allocate(gif->SWidth, gif->SHeight,
                                      transparent != NO_TRANSPARENT_COLOR ? PixelFormat32bppARGB : PixelFormat32bppRGB)
                           : InvalidParameter;
    if (status != Ok || !pMap) {
        DGifCloseFile(gif, &error);
        return DropPixels(status != Ok ? status : InvalidParameter);
    }
    std::vector<GifPixelType> row(size_t(std::max(d.Width, 0)));
    // Interlaced rows come in four passes.
    const int kFirst[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = d.Interlace ? 0 : 3; pass < 4 && status == Ok; ++pass)
        for (int y = d.Interlace ? kFirst[pass] : 0; y < d.Height && status == Ok; y += d.Interlace ? kStep[pass] : 1) {
            if (!row.empty() && DGifGetLine(gif, row.data(), d.Width) != GIF_OK) {
                status = InvalidParameter;
                break;
            }
            const int py = d.Top + y;
            for (int x = 0; x < d.Width; ++x) {
                const int px = d.Left + x;
                const int index = row[size_t(x)];
                if (px < 0 || py < 0 || px >= m_nWidth || py >= m_nHeight || index == transparent ||
                    index >= pMap->ColorCount)
                    continue;
                const GifColorType& c = pMap->Colors[index];
                PixelAt(px, py) = 0xFF000000 | DWORD(c.Red) << 16 | DWORD(c.Green) << 8 | c.Blue;
            }
        }
    DGifCloseFile(gif, &error);
    if (status != Ok)
        return DropPixels(status);
    if (transparent == NO_TRANSPARENT_COLOR)
        for (INT y = 0; y < m_nHeight; ++y)
            for (INT x = 0; x < m_nWidth; ++x)
                PixelAt(x, y) |= 0xFF000000;
    MarkPixelsChanged();
    return Ok;
}

Status Image::EncodeGif(std::vector<BYTE>& out) const
{
    if (!HasPixels())
        return InvalidParameter;
    // Our palette: 6 x 7 x 6 levels of red, green and blue, and a transparent entry.
    constexpr int kTransparent = 252;
    ColorMapObject* pMap = GifMakeMapObject(256, nullptr);
    if (!pMap)
        return OutOfMemory;
    for (int i = 0; i < 256; ++i) {
        const int r = i / 42, g = (i / 6) % 7, b = i % 6;
        pMap->Colors[i] = i < kTransparent ? GifColorType{GifByteType(r * 51), GifByteType(g * 255 / 6), GifByteType(b * 51)}
                                           : GifColorType{0, 0, 0};
    }
    out.clear();
    GifMemory memory{nullptr, 0, 0, &out};
    int error = 0;
    GifFileType* gif = EGifOpen(&memory, GifWrite, &error);
    if (!gif) {
        GifFreeMapObject(pMap);
        return GenericError;
    }
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, m_nWidth, m_nHeight, 8, 0, pMap) == GIF_OK;
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.TransparentColor = kTransparent;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK;
    ok = ok && EGifPutImageDesc(gif, 0, 0, m_nWidth, m_nHeight, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<size_t>(m_nWidth));
    for (INT y = 0; y < m_nHeight && ok; ++y) {
        for (INT x = 0; x < m_nWidth; ++x) {
            const DWORD v = StraightAt(x, y);
            if ((v >> 24) == 0) {
                line[x] = kTransparent;
                continue;
            }
            const int r = (((v >> 16) & 0xFF) * 5 + 127) / 255, g = (((v >> 8) & 0xFF) * 6 + 127) / 255,
                      b = ((v & 0xFF) * 5 + 127) / 255;
            line[x] = GifPixelType(r * 42 + g * 6 + b);
        }
        ok = EGifPutLine(gif, line.data(), m_nWidth) == GIF_OK;
    }
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    GifFreeMapObject(pMap);
    return ok ? Ok : GenericError;
}

// ---------------------------------------------------------------- ICO

Status Image::DecodeIco(const BYTE* p, size_t n)
{
    // The first image of the directory: PNG, or a DIB whose height counts its AND mask too.
    if (n < 6 + 16 || p[0] || p[1] || p[2] != 1 || p[3] || (p[4] | p[5] << 8) == 0)
        return InvalidParameter;
    const DWORD size = U32(p + 6 + 8), offset = U32(p + 6 + 12);
    if (offset >= n || size > n - offset || size < 40)
        return InvalidParameter;
    const BYTE* image = p + offset;
    if (image[0] == 0x89 && image[1] == 'P')
        return DecodePng(image, size);
    const DWORD header = U32(image);
    const LONG width = LONG(U32(image + 4)), height = LONG(U32(image + 8)) / 2;
    const WORD bpp = WORD(image[14] | image[15] << 8);
    if (header < 40 || header > size || width <= 0 || height <= 0)
        return InvalidParameter;
    // Made into a BMP file of the colour rows, then masked by the AND rows.
    std::vector<BYTE> bmp(14 + size);
    bmp[0] = 'B', bmp[1] = 'M';
    std::memcpy(bmp.data() + 14, image, size);
    const DWORD colours = bpp <= 8 ? (U32(image + 32) ? U32(image + 32) : (1u << bpp)) : 0;
    const DWORD dataOffset = 14 + header + 4 * colours;
    for (int i = 0; i < 4; ++i) {
        bmp[10 + i] = BYTE(dataOffset >> (8 * i));
        bmp[14 + 8 + i] = BYTE(DWORD(height) >> (8 * i));
    }
    Status status = DecodeBmp(bmp.data(), bmp.size());
    if (status != Ok)
        return status;
    const size_t colourRow = ((size_t(bpp) * width + 31) / 32) * 4, maskRow = ((size_t(width) + 31) / 32) * 4;
    const size_t maskAt = dataOffset - 14 + colourRow * height;
    const bool hasMask = maskAt + maskRow * height <= size;
    bool anyAlpha = false;
    for (INT y = 0; y < m_nHeight; ++y)
        for (INT x = 0; x < m_nWidth; ++x)
            anyAlpha |= (PixelAt(x, y) >> 24) != 0xFF;
    if (bpp < 32 || !anyAlpha) {
        m_format = PixelFormat32bppARGB;
        if (hasMask)
            for (INT y = 0; y < m_nHeight; ++y) {
                const BYTE* row = image + maskAt + maskRow * size_t(m_nHeight - 1 - y);
                for (INT x = 0; x < m_nWidth; ++x)
                    if (row[x / 8] & (0x80 >> (x % 8)))
                        PixelAt(x, y) = 0;
            }
    }
    m_format = PixelFormat32bppARGB;
    return Ok;
}

} // namespace Gdiplus
