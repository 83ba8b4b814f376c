#include "platform/gdiplus/ImageCodecs.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "platform/gdiplus/Bitmap.h"
#include "platform/win32/CodePage.h"

namespace Gdiplus {

// The class ids and format ids the other system documents for its built-in codecs.
const CLSID kEncoderBmp = {0x557CF400, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
const CLSID kEncoderJpeg = {0x557CF401, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
const CLSID kEncoderGif = {0x557CF402, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
const CLSID kEncoderTiff = {0x557CF405, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
const CLSID kEncoderPng = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

namespace {

constexpr GUID FormatId(DWORD first) { return {first, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}}; }

constexpr DWORD kCodecBuiltin = 0x00010000, kCodecEncoder = 0x1, kCodecDecoder = 0x2, kCodecSupportBitmap = 0x4;

struct Codec {
    const CLSID* pClsid;
    GUID format;
    const char16_t* name;
    const char16_t* description;
    const char16_t* extensions;
    const char16_t* mime;
};

const Codec kCodecs[] = {
    {&kEncoderBmp, FormatId(0xB96B3CAB), u"Built-in BMP Codec", u"BMP", u"*.BMP;*.DIB;*.RLE", u"image/bmp"},
    {&kEncoderJpeg, FormatId(0xB96B3CAE), u"Built-in JPEG Codec", u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg"},
    {&kEncoderGif, FormatId(0xB96B3CB0), u"Built-in GIF Codec", u"GIF", u"*.GIF", u"image/gif"},
    {&kEncoderTiff, FormatId(0xB96B3CB1), u"Built-in TIFF Codec", u"TIFF", u"*.TIF;*.TIFF", u"image/tiff"},
    {&kEncoderPng, FormatId(0xB96B3CAF), u"Built-in PNG Codec", u"PNG", u"*.PNG", u"image/png"},
};
constexpr UINT kCodecCount = sizeof(kCodecs) / sizeof(kCodecs[0]);

Status FillCodecs(UINT count, UINT size, ImageCodecInfo* pInfo, DWORD kind)
{
    if (!pInfo || count != kCodecCount || size < kCodecCount * sizeof(ImageCodecInfo))
        return InvalidParameter;
    for (UINT i = 0; i < kCodecCount; ++i) {
        const Codec& c = kCodecs[i];
        pInfo[i] = ImageCodecInfo{*c.pClsid, c.format, c.name, nullptr, c.description, c.extensions, c.mime,
                                  kCodecBuiltin | kind | kCodecSupportBitmap, 1, 0, 0, nullptr, nullptr};
    }
    return Ok;
}

// ---- BMP

inline DWORD U32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
inline WORD U16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }

// The value of the bits of mask in v, scaled to 0..255.
BYTE Field(DWORD v, DWORD mask)
{
    if (!mask)
        return 0;
    int shift = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    const DWORD value = (v >> shift) & mask;
    return static_cast<BYTE>(mask >= 255 ? (value >> (std::bit_width(mask) - 8)) : value * 255 / mask);
}

void Put32(std::vector<BYTE>& out, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(BYTE(v >> (8 * i)));
}
void Put16(std::vector<BYTE>& out, WORD v)
{
    out.push_back(BYTE(v));
    out.push_back(BYTE(v >> 8));
}

bool WriteFileReplacing(const std::string& target, const std::vector<BYTE>& bytes)
{
    const std::string temp = target + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(temp.c_str(), target.c_str()) == 0)
        return true;
    unlink(temp.c_str());
    return false;
}

} // namespace

Status GetImageEncodersSize(UINT* numEncoders, UINT* size)
{
    if (!numEncoders || !size)
        return InvalidParameter;
    *numEncoders = kCodecCount;
    *size = kCodecCount * sizeof(ImageCodecInfo);
    return Ok;
}

Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders)
{
    return FillCodecs(numEncoders, size, encoders, kCodecEncoder);
}

Status GetImageDecodersSize(UINT* numDecoders, UINT* size)
{
    return GetImageEncodersSize(numDecoders, size);
}

Status GetImageDecoders(UINT numDecoders, UINT size, ImageCodecInfo* decoders)
{
    return FillCodecs(numDecoders, size, decoders, kCodecDecoder);
}

// ---------------------------------------------------------------- decoding

Status Image::Decode(const BYTE* pData, size_t nBytes)
{
    if (!pData || nBytes < 4)
        return UnknownImageFormat;
    if (nBytes >= 8 && pData[0] == 0x89 && pData[1] == 'P' && pData[2] == 'N' && pData[3] == 'G')
        return DecodePng(pData, nBytes);
    if (pData[0] == 'B' && pData[1] == 'M')
        return DecodeBmp(pData, nBytes);
    if (pData[0] == 0xFF && pData[1] == 0xD8 && pData[2] == 0xFF)
        return DecodeJpeg(pData, nBytes);
    if (std::memcmp(pData, "GIF8", 4) == 0)
        return DecodeGif(pData, nBytes);
    if (std::memcmp(pData, "II*\0", 4) == 0 || std::memcmp(pData, "MM\0*", 4) == 0)
        return DecodeTiff(pData, nBytes);
    if (pData[0] == 0 && pData[1] == 0 && pData[2] == 1 && pData[3] == 0)
        return DecodeIco(pData, nBytes);
    return UnknownImageFormat;
}

Status Image::DecodeBmp(const BYTE* p, size_t n)
{
    if (n < 14 + 40)
        return InvalidParameter;
    const DWORD dataOffset = U32(p + 10);
    const DWORD headerSize = U32(p + 14);
    if (headerSize < 40 || 14 + size_t(headerSize) > n)
        return InvalidParameter;
    const LONG width = static_cast<LONG>(U32(p + 18));
    const LONG rawHeight = static_cast<LONG>(U32(p + 22));
    const WORD bpp = U16(p + 28);
    const DWORD compression = U32(p + 30);
    DWORD colours = U32(p + 46);
    if (width <= 0 || rawHeight == 0 || rawHeight == LONG(0x80000000))
        return InvalidParameter;
    const bool topDown = rawHeight < 0;
    const LONG height = topDown ? -rawHeight : rawHeight;
    if (width > kMaxImageSide || height > kMaxImageSide)
        return ValueOverflow;
    if (static_cast<long long>(width) * height > kMaxImagePixels)
        return OutOfMemory;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return InvalidParameter;
    const bool rle = compression == 1 || compression == 2;
    if ((compression == 1 && bpp != 8) || (compression == 2 && bpp != 4) ||
        (compression != 0 && !rle && compression != 3 && compression != 6))
        return InvalidParameter;
    // Masks: in the header from version 4 on, else after it for bit fields.
    DWORD rMask = 0, gMask = 0, bMask = 0, aMask = 0;
    const bool fields = compression == 3 || compression == 6;
    if (bpp == 16) {
        rMask = 0x7C00, gMask = 0x03E0, bMask = 0x001F;
    } else if (bpp == 24 || bpp == 32) {
        rMask = 0xFF0000, gMask = 0xFF00, bMask = 0xFF, aMask = bpp == 32 ? 0xFF000000 : 0;
    }
    if (fields) {
        const size_t at = headerSize >= 52 ? 14 + 40 : 14 + size_t(headerSize);
        const size_t count = headerSize >= 56 || compression == 6 ? 4 : 3;
        if (at + 4 * count > n)
            return InvalidParameter;
        rMask = U32(p + at), gMask = U32(p + at + 4), bMask = U32(p + at + 8);
        aMask = count == 4 ? U32(p + at + 12) : 0;
    }
    std::vector<DWORD> palette;
    if (bpp <= 8) {
        const DWORD most = 1u << bpp;
        if (colours == 0 || colours > most)
            colours = most;
        const size_t at = 14 + size_t(headerSize) + (fields ? 12 : 0);
        if (at + 4 * size_t(colours) > n)
            return InvalidParameter;
        for (DWORD i = 0; i < colours; ++i)
            palette.push_back(0xFF000000 | (U32(p + at + 4 * i) & 0xFFFFFF));
        palette.resize(most, 0xFF000000);
    }
    if (dataOffset >= n)
        return InvalidParameter;
    const size_t rowBytes = ((size_t(bpp) * width + 31) / 32) * 4;
    if (!rle && rowBytes * height > n - dataOffset)
        return InvalidParameter;
    // Two bytes of runs hold at most 255 pixels; the escapes that leave pixels transparent get a
    // header's worth of room, not an image of any size.
    if (rle && static_cast<unsigned long long>(width) * height > (n - dataOffset + 1024ull) * 255 / 2)
        return InvalidParameter;
    const bool alpha = bpp == 32 && aMask != 0;
    Status status = Allocate(width, height, alpha ? PixelFormat32bppARGB : PixelFormat32bppRGB);
    if (status != Ok)
        return status;
    auto row = [&](LONG fileRow) { return topDown ? fileRow : height - 1 - fileRow; };
    if (rle) {
        // Run-length rows: runs of one index, or escapes (end of line, end of image, delta, literal run).
        const BYTE* q = p + dataOffset;
        const BYTE* end = p + n;
        LONG x = 0, y = 0;
        auto set = [&](BYTE index) {
            if (x < width && y < height)
                PixelAt(x, row(y)) = palette[index];
            ++x;
        };
        while (q + 1 < end && y < height) {
            const BYTE count = q[0], value = q[1];
            q += 2;
            if (count) {
                for (int i = 0; i < count; ++i)
                    set(bpp == 8 ? value : BYTE(i % 2 ? value & 0x0F : value >> 4));
                continue;
            }
            if (value == 0) {
                x = 0, ++y;
            } else if (value == 1) {
                break;
            } else if (value == 2) {
                if (q + 1 >= end)
                    break;
                x += q[0], y += q[1];
                q += 2;
            } else {
                const size_t bytes = bpp == 8 ? value : (value + 1) / 2;
                if (q + bytes > end)
                    break;
                for (int i = 0; i < value; ++i)
                    set(bpp == 8 ? q[i] : BYTE(i % 2 ? q[i / 2] & 0x0F : q[i / 2] >> 4));
                q += (bytes + 1) & ~size_t(1);
            }
        }
    } else {
        bool anyAlpha = false;
        for (LONG y = 0; y < height; ++y) {
            const BYTE* r = p + dataOffset + rowBytes * size_t(y);
            DWORD* out = &PixelAt(0, row(y));
            for (LONG x = 0; x < width; ++x) {
                DWORD v;
                switch (bpp) {
                case 1:
                    v = palette[(r[x / 8] >> (7 - x % 8)) & 1];
                    break;
                case 4:
                    v = palette[(r[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F];
                    break;
                case 8:
                    v = palette[r[x]];
                    break;
                case 16: {
                    const DWORD raw = U16(r + 2 * x);
                    v = 0xFF000000 | DWORD(Field(raw, rMask)) << 16 | DWORD(Field(raw, gMask)) << 8 | Field(raw, bMask);
                    break;
                }
                case 24:
                    v = 0xFF000000 | DWORD(r[3 * x + 2]) << 16 | DWORD(r[3 * x + 1]) << 8 | r[3 * x];
                    break;
                default: {
                    const DWORD raw = U32(r + 4 * x);
                    const DWORD a = aMask ? Field(raw, aMask) : 255;
                    anyAlpha |= a != 0;
                    v = a << 24 | DWORD(Field(raw, rMask)) << 16 | DWORD(Field(raw, gMask)) << 8 | Field(raw, bMask);
                    break;
                }
                }
                out[x] = v;
            }
        }
        // Alpha bytes all zero mean the writer kept no alpha: the pixels are opaque.
        if (alpha && !anyAlpha)
            for (LONG y = 0; y < height; ++y)
                for (LONG x = 0; x < width; ++x)
                    PixelAt(x, y) |= 0xFF000000;
    }
    MarkPixelsChanged();
    return Ok;
}

// ---------------------------------------------------------------- encoding

Status Image::EncodeBmp(std::vector<BYTE>& out) const
{
    if (!HasPixels())
        return InvalidParameter;
    // 24-bit without alpha; with alpha 32-bit with its bit fields in a version 4 header.
    const bool alpha = IsAlphaPixelFormat(m_format);
    const size_t bpp = alpha ? 32 : 24, header = alpha ? 108 : 40;
    const size_t rowBytes = ((bpp * m_nWidth + 31) / 32) * 4;
    const size_t offset = 14 + header, total = offset + rowBytes * m_nHeight;
    out.clear();
    out.reserve(total);
    out.push_back('B');
    out.push_back('M');
    Put32(out, DWORD(total));
    Put32(out, 0);
    Put32(out, DWORD(offset));
    Put32(out, DWORD(header));
    Put32(out, DWORD(m_nWidth));
    Put32(out, DWORD(-m_nHeight));   // top-down rows
    Put16(out, 1);
    Put16(out, WORD(bpp));
    Put32(out, alpha ? 3 : 0);
    Put32(out, DWORD(rowBytes * m_nHeight));
    Put32(out, 3780);   // 96 dots per inch
    Put32(out, 3780);
    Put32(out, 0);
    Put32(out, 0);
    if (alpha) {
        Put32(out, 0x00FF0000);
        Put32(out, 0x0000FF00);
        Put32(out, 0x000000FF);
        Put32(out, 0xFF000000);
        Put32(out, 0x73524742);   // sRGB
        out.resize(out.size() + 36 + 12, 0);
    }
    for (INT y = 0; y < m_nHeight; ++y) {
        const size_t start = out.size();
        for (INT x = 0; x < m_nWidth; ++x) {
            const DWORD v = StraightAt(x, y);
            out.push_back(BYTE(v));
            out.push_back(BYTE(v >> 8));
            out.push_back(BYTE(v >> 16));
            if (alpha)
                out.push_back(BYTE(v >> 24));
        }
        out.resize(start + rowBytes, 0);
    }
    return Ok;
}

Status Image::Encode(const CLSID& clsidEncoder, std::vector<BYTE>& out) const
{
    if (clsidEncoder == kEncoderPng)
        return SaveAsPng(out);
    if (clsidEncoder == kEncoderBmp)
        return SetStatus(EncodeBmp(out));
    if (clsidEncoder == kEncoderJpeg)
        return SetStatus(EncodeJpeg(out));
    if (clsidEncoder == kEncoderGif)
        return SetStatus(EncodeGif(out));
    if (clsidEncoder == kEncoderTiff)
        return SetStatus(EncodeTiff(out));
    return SetStatus(FileNotFound);
}

namespace {

// Encoder parameters are not taken.
Status EncodeFor(const Image& image, const void* target, const CLSID* clsidEncoder, const void* encoderParams,
                 std::vector<BYTE>& bytes)
{
    if (!target || !clsidEncoder)
        return InvalidParameter;
    if (encoderParams)
        return NotImplemented;
    return image.Encode(*clsidEncoder, bytes);
}

} // namespace

Status Image::Save(const WCHAR* filename, const CLSID* clsidEncoder, const void* encoderParams) const
{
    std::vector<BYTE> bytes;
    const Status status = EncodeFor(*this, filename, clsidEncoder, encoderParams, bytes);
    if (status != Ok)
        return SetStatus(status);
    std::string path = Utf16ToUtf8(filename);
    std::replace(path.begin(), path.end(), '\\', '/');
    return SetStatus(WriteFileReplacing(path, bytes) ? Ok : Win32Error);
}

Status Image::Save(IStream* stream, const CLSID* clsidEncoder, const void* encoderParams) const
{
    std::vector<BYTE> bytes;
    const Status status = EncodeFor(*this, stream, clsidEncoder, encoderParams, bytes);
    if (status != Ok)
        return SetStatus(status);
    ULONG written = 0;
    if (FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) || written != bytes.size())
        return SetStatus(Win32Error);
    return Ok;
}

} // namespace Gdiplus
