// JPEG, GIF, TIFF and ICO through their maintained libraries (ICO by our own bounds-checked reader).
// Sizes are checked against the image limits before pixels are allocated; library errors come
// back as statuses.

#include "platform/gdiplus/Bitmap.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gif_lib.h>
#include <tiffio.h>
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

// ---- TIFF over memory

struct TiffMemory {
    const BYTE* pData = nullptr;
    std::vector<BYTE>* pOut = nullptr;
    size_t size = 0, position = 0;
};

tsize_t TiffRead(thandle_t h, tdata_t buf, tsize_t size)
{
    auto* m = static_cast<TiffMemory*>(h);
    const size_t n = m->position < m->size ? std::min<size_t>(size_t(size), m->size - m->position) : 0;
    if (n)
        std::memcpy(buf, (m->pOut ? m->pOut->data() : m->pData) + m->position, n);
    m->position += n;
    return tsize_t(n);
}

tsize_t TiffWrite(thandle_t h, tdata_t buf, tsize_t size)
{
    auto* m = static_cast<TiffMemory*>(h);
    if (!m->pOut)
        return 0;
    if (m->pOut->size() < m->position + size_t(size))
        m->pOut->resize(m->position + size_t(size));
    std::memcpy(m->pOut->data() + m->position, buf, size_t(size));
    m->position += size_t(size);
    m->size = std::max(m->size, m->position);
    return size;
}

toff_t TiffSeek(thandle_t h, toff_t offset, int whence)
{
    auto* m = static_cast<TiffMemory*>(h);
    long long base = whence == SEEK_CUR ? (long long)m->position : whence == SEEK_END ? (long long)m->size : 0;
    const long long to = base + (long long)offset;
    if (to < 0)
        return toff_t(-1);
    if (!m->pOut && size_t(to) > m->size)
        return toff_t(-1);
    m->position = size_t(to);
    return toff_t(to);
}

// How many times a codec's bytes may expand at most; 0 where no bound is known.
unsigned long long TiffExpansion(TIFF* tiff, uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64;   // two bytes repeat one 128 times
    case COMPRESSION_LZW:
        return 4096;   // a code of 9 bits or more stands for at most the table's size
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
        return 1032;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
        return 8 * (unsigned long long)TIFFScanlineSize64(tiff);   // a row takes a bit at least
    default:
        return 0;
    }
}

// Whether the strips or tiles the header lists, as far as they lie in the file, could decode to the image:
// uncompressed they must hold every byte, compressed no more than their codec can expand to.
bool FileHoldsStrips(TIFF* tiff, uint32_t height, size_t nBytes)
{
    uint16_t planar = 0, samples = 0, compression = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    const unsigned long long ratio = TiffExpansion(tiff, compression);
    if (ratio == 0)
        return true;
    const bool tiled = TIFFIsTiled(tiff);
    const uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    unsigned long long held = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t offset = TIFFGetStrileOffset(tiff, i), size = TIFFGetStrileByteCount(tiff, i);
        if (offset < nBytes)
            held += std::min<uint64_t>(size, nBytes - offset);
    }
    // The library gives 0 for sizes it finds absurd.
    const unsigned long long piece = tiled ? TIFFTileSize64(tiff) : TIFFVStripSize64(tiff, height);
    const unsigned long long pieces = tiled ? count : planar == PLANARCONFIG_SEPARATE ? samples : 1;
    unsigned long long decoded = 0;
    if (piece == 0 || __builtin_mul_overflow(piece, pieces, &decoded))
        return false;
    return compression == COMPRESSION_NONE ? decoded <= held : decoded <= MaxInflatedBytes(held, ratio);
}

int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TiffMemory*>(h)->size; }
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

void QuietTiff()
{
    static const bool once = [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    (void)once;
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

Status Image::DecodeTiff(const BYTE* pData, size_t nBytes)
{
    QuietTiff();
    TiffMemory memory{pData, nullptr, nBytes, 0};
    TIFF* tiff = TIFFClientOpen("image", "rm", &memory, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                                TiffUnmap);
    if (!tiff)
        return InvalidParameter;
    uint32_t w = 0, h = 0;
    uint16_t extra = 0;
    uint16_t* pExtraTypes = nullptr;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra, &pExtraTypes);
    if (!SideOk(w, h)) {
        TIFFClose(tiff);
        return ValueOverflow;
    }
    if (!FileHoldsStrips(tiff, h, nBytes)) {
        TIFFClose(tiff);
        return InvalidParameter;
    }
    Status status = Allocate(INT(w), INT(h), extra > 0 ? PixelFormat32bppARGB : PixelFormat32bppRGB);
    if (status != Ok) {
        TIFFClose(tiff);
        return status;
    }
    uint16_t bits = 0, samples = 0, photometric = 0, planar = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    const bool associated = extra > 0 && pExtraTypes && pExtraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
    bool ok = true;
    if (bits == 8 && (samples == 3 || samples == 4) && photometric == PHOTOMETRIC_RGB && planar == PLANARCONFIG_CONTIG &&
        !TIFFIsTiled(tiff) && !associated) {
        // Plain 8-bit RGB(A) rows: read as they are, so that straight alpha stays exact.
        std::vector<BYTE> line(size_t(TIFFScanlineSize(tiff)));
        for (uint32_t y = 0; y < h && ok; ++y) {
            ok = line.size() >= size_t(w) * samples && TIFFReadScanline(tiff, line.data(), y, 0) >= 0;
            for (uint32_t x = 0; ok && x < w; ++x) {
                const BYTE* q = line.data() + size_t(x) * samples;
                const DWORD a = samples == 4 ? q[3] : 255;
                PixelAt(INT(x), INT(y)) = a << 24 | DWORD(q[0]) << 16 | DWORD(q[1]) << 8 | q[2];
            }
        }
    } else {
        // Anything else through the library's RGBA reader, which premultiplies alpha; its words are
        // made ours in place.
        static_assert(sizeof(uint32_t) == sizeof(DWORD));
        ok = TIFFReadRGBAImageOriented(tiff, w, h, reinterpret_cast<uint32_t*>(m_pixels.data()), ORIENTATION_TOPLEFT,
                                       0) != 0;
        for (uint32_t y = 0; ok && y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t v = PixelAt(INT(x), INT(y));
                DWORD a = extra > 0 ? TIFFGetA(v) : 255, r = TIFFGetR(v), g = TIFFGetG(v), b = TIFFGetB(v);
                if (a && a < 255)
                    r = std::min<DWORD>(255, r * 255 / a), g = std::min<DWORD>(255, g * 255 / a),
                    b = std::min<DWORD>(255, b * 255 / a);
                PixelAt(INT(x), INT(y)) = a << 24 | r << 16 | g << 8 | b;
            }
    }
    TIFFClose(tiff);
    if (!ok)
        return DropPixels(InvalidParameter);
    MarkPixelsChanged();
    return Ok;
}

Status Image::EncodeTiff(std::vector<BYTE>& out) const
{
    if (!HasPixels())
        return InvalidParameter;
    QuietTiff();
    out.clear();
    TiffMemory memory{nullptr, &out, 0, 0};
    TIFF* tiff = TIFFClientOpen("image", "w", &memory, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                                TiffUnmap);
    if (!tiff)
        return GenericError;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(m_nWidth));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(m_nHeight));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(m_nHeight));
    std::vector<BYTE> line(size_t(m_nWidth) * 4);
    bool ok = true;
    for (INT y = 0; y < m_nHeight && ok; ++y) {
        for (INT x = 0; x < m_nWidth; ++x) {
            const DWORD v = StraightAt(x, y);
            line[4 * x] = BYTE(v >> 16), line[4 * x + 1] = BYTE(v >> 8), line[4 * x + 2] = BYTE(v);
            line[4 * x + 3] = BYTE(v >> 24);
        }
        ok = TIFFWriteScanline(tiff, line.data(), uint32_t(y), 0) >= 0;
    }
    TIFFClose(tiff);
    return ok ? Ok : GenericError;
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
