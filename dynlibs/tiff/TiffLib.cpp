#include "dynlibs/tiff/TiffLib.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using namespace Gdiplus;

bool SideOk(unsigned long long w, unsigned long long h)
{
    return w > 0 && h > 0 && w <= unsigned(kMaxImageSide) && h <= unsigned(kMaxImageSide);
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

Status Decode(const uint8_t* pData, size_t nBytes, void* pClient, TiffAllocateFn pfnAllocate)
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
    uint32_t* pPixels = nullptr;
    Status status = pfnAllocate(pClient, w, h, extra > 0, &pPixels);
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
                pPixels[size_t(y) * w + x] = a << 24 | DWORD(q[0]) << 16 | DWORD(q[1]) << 8 | q[2];
            }
        }
    } else {
        // Anything else through the library's RGBA reader, which premultiplies alpha; its words are
        // made ours in place.
        ok = TIFFReadRGBAImageOriented(tiff, w, h, pPixels, ORIENTATION_TOPLEFT,
                                       0) != 0;
        for (uint32_t y = 0; ok && y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t v = pPixels[size_t(y) * w + x];
                DWORD a = extra > 0 ? TIFFGetA(v) : 255, r = TIFFGetR(v), g = TIFFGetG(v), b = TIFFGetB(v);
                if (a && a < 255)
                    r = std::min<DWORD>(255, r * 255 / a), g = std::min<DWORD>(255, g * 255 / a),
                    b = std::min<DWORD>(255, b * 255 / a);
                pPixels[size_t(y) * w + x] = a << 24 | r << 16 | g << 8 | b;
            }
    }
    TIFFClose(tiff);
    return ok ? Ok : InvalidParameter;
}

bool Encode(const uint32_t* pPixels, uint32_t width, uint32_t height, std::vector<uint8_t>* pOut)
{
    QuietTiff();
    pOut->clear();
    TiffMemory memory{nullptr, pOut, 0, 0};
    TIFF* tiff = TIFFClientOpen("image", "w", &memory, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                                TiffUnmap);
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<BYTE> line(size_t(width) * 4);
    bool ok = true;
    for (uint32_t y = 0; y < height && ok; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t v = pPixels[size_t(y) * width + x];
            line[4 * x] = BYTE(v >> 16), line[4 * x + 1] = BYTE(v >> 8), line[4 * x + 2] = BYTE(v);
            line[4 * x + 3] = BYTE(v >> 24);
        }
        ok = TIFFWriteScanline(tiff, line.data(), y, 0) >= 0;
    }
    TIFFClose(tiff);
    return ok;
}

const STiffLibTable g_table = {&Decode, &Encode};

} // namespace

extern "C" __attribute__((visibility("default"))) const void* QnTiffLibTable() { return &g_table; }
