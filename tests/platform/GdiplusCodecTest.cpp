#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/ImageCodecs.h"
#include "platform/mfc/OleStream.h"
#include "platform/win32/CodePage.h"
#include "plugin/AllocationProbe.h"
#include "support/ImageProbe.h"
#include "support/TempDir.h"

using namespace Gdiplus;

namespace {

// A colour ramp, with an alpha ramp when the format keeps alpha.
std::unique_ptr<Bitmap> Ramp(PixelFormat format)
{
    auto p = std::make_unique<Bitmap>(13, 7, format);
    for (INT y = 0; y < 7; ++y)
        for (INT x = 0; x < 13; ++x)
            p->SetPixel(x, y, Color(format == PixelFormat32bppRGB ? 255 : BYTE(40 + 16 * x), BYTE(19 * x), BYTE(36 * y), BYTE(200 - 9 * x)));
    return p;
}

bool FindEncoder(const char16_t* mime, CLSID* pClsid)
{
    UINT count = 0, size = 0;
    GetImageEncodersSize(&count, &size);
    std::vector<BYTE> buffer(size);
    auto* pCodecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    if (GetImageEncoders(count, size, pCodecs) != Ok)
        return false;
    for (UINT i = 0; i < count; ++i)
        if (std::u16string(pCodecs[i].MimeType) == mime) {
            *pClsid = pCodecs[i].Clsid;
            return true;
        }
    return false;
}

std::vector<BYTE> Bytes(const Image& image, const CLSID& clsid)
{
    std::vector<BYTE> out;
    EXPECT_EQ(Ok, image.Encode(clsid, out));
    return out;
}

} // namespace

TEST(GdiplusCodecTest, EncoderListHoldsTheFiveMimeTypes)
{
    CLSID clsid;
    for (const char16_t* mime : {u"image/bmp", u"image/jpeg", u"image/gif", u"image/tiff", u"image/png"})
        EXPECT_TRUE(FindEncoder(mime, &clsid)) << Utf16ToUtf8(mime);
    ASSERT_TRUE(FindEncoder(u"image/png", &clsid));
    EXPECT_TRUE(clsid == kEncoderPng);
    EXPECT_FALSE(FindEncoder(u"IMAGE/PNG", &clsid));
    UINT count = 0, size = 0;
    ASSERT_EQ(Ok, GetImageDecodersSize(&count, &size));
    std::vector<BYTE> small(size - 1);
    EXPECT_EQ(InvalidParameter, GetImageDecoders(count, size - 1, reinterpret_cast<ImageCodecInfo*>(small.data())));
}

TEST(GdiplusCodecTest, PngAndBmpRoundTripsKeepEveryPixel)
{
    struct Case {
        const char* name;
        const CLSID* pEncoder;
        PixelFormat format;
    };
    const Case cases[] = {
        {"png with alpha", &kEncoderPng, PixelFormat32bppARGB},
        {"png opaque", &kEncoderPng, PixelFormat32bppRGB},
        {"bmp with alpha", &kEncoderBmp, PixelFormat32bppARGB},
        {"bmp opaque", &kEncoderBmp, PixelFormat32bppRGB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pImage = Ramp(c.format);
        const std::vector<BYTE> bytes = Bytes(*pImage, *c.pEncoder);
        std::unique_ptr<Bitmap> pBack(Bitmap::FromMemory(bytes.data(), bytes.size()));
        ASSERT_EQ(Ok, pBack->GetLastStatus());
        EXPECT_EQ(c.format, pBack->GetPixelFormat());
        EXPECT_TRUE(probe::SameImage(*pBack, *pImage, 0));
    }
}

TEST(GdiplusCodecTest, BmpVariantsDecode)
{
    // A 3 x 2 8-bit palette image, bottom-up, and the same as RLE8.
    auto header = [](std::vector<BYTE>& b, LONG w, LONG h, WORD bpp, DWORD compression, DWORD colours,
                     size_t dataSize) {
        const DWORD offset = 14 + 40 + 4 * colours;
        auto put32 = [&](DWORD v) {
            for (int i = 0; i < 4; ++i)
                b.push_back(BYTE(v >> (8 * i)));
        };
        b = {'B', 'M'};
        put32(DWORD(offset + dataSize));
        put32(0);
        put32(offset);
        put32(40);
        put32(DWORD(w));
        put32(DWORD(h));
        b.push_back(1), b.push_back(0), b.push_back(BYTE(bpp)), b.push_back(0);
        put32(compression);
        put32(DWORD(dataSize));
        put32(0), put32(0), put32(colours), put32(0);
        put32(0x000000FF);   // index 0: blue
        put32(0x0000FF00);   // index 1: green
    };
    std::vector<BYTE> plain;
    header(plain, 3, 2, 8, 0, 2, 8);
    const BYTE rows[8] = {0, 1, 0, 0, 1, 1, 1, 0};   // bottom row first
    plain.insert(plain.end(), rows, rows + 8);
    std::unique_ptr<Bitmap> pPlain(Bitmap::FromMemory(plain.data(), plain.size()));
    ASSERT_EQ(Ok, pPlain->GetLastStatus());
    EXPECT_EQ(PixelFormat32bppRGB, pPlain->GetPixelFormat());
    EXPECT_EQ(0xFF00FF00u, probe::At(*pPlain, 0, 0));
    EXPECT_EQ(0xFF0000FFu, probe::At(*pPlain, 0, 1));
    EXPECT_EQ(0xFF00FF00u, probe::At(*pPlain, 1, 1));

    std::vector<BYTE> rle;
    const BYTE runs[] = {1, 0, 1, 1, 1, 0, 0, 0, 3, 1, 0, 1};
    header(rle, 3, 2, 8, 1, 2, sizeof runs);
    rle.insert(rle.end(), runs, runs + sizeof runs);
    std::unique_ptr<Bitmap> pRle(Bitmap::FromMemory(rle.data(), rle.size()));
    ASSERT_EQ(Ok, pRle->GetLastStatus());
    EXPECT_TRUE(probe::SameImage(*pRle, *pPlain, 0));
}

TEST(GdiplusCodecTest, BrokenDataFailsWithoutPixels)
{
    auto pImage = Ramp(PixelFormat32bppARGB);
    const std::vector<BYTE> png = Bytes(*pImage, kEncoderPng), bmp = Bytes(*pImage, kEncoderBmp);
    std::vector<BYTE> hugeBmp = bmp;
    hugeBmp[18] = 0xA0, hugeBmp[19] = 0x86, hugeBmp[20] = 0x01, hugeBmp[21] = 0;   // 100,000 wide
    hugeBmp[22] = 0x60, hugeBmp[23] = 0x79, hugeBmp[24] = 0xFE, hugeBmp[25] = 0xFF;  // 100,000 high, top-down
    // A PNG whose header claims 30,000 x 30,000 pixels over a few bytes.
    std::vector<BYTE> hugePng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                 0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30, 8, 6, 0, 0, 0};
    const uLong crc = crc32(crc32(0, nullptr, 0), hugePng.data() + 12, 17);
    for (int i = 3; i >= 0; --i)
        hugePng.push_back(BYTE(crc >> (8 * i)));
    hugePng.insert(hugePng.end(), png.begin() + 33, png.end());
    std::vector<BYTE> noise = {'B', 'M'};
    for (int i = 0; i < 200; ++i)
        noise.push_back(BYTE(i * 73 + 11));
    const std::vector<std::vector<BYTE>> broken = {
        std::vector<BYTE>(png.begin(), png.begin() + png.size() / 2),
        std::vector<BYTE>(bmp.begin(), bmp.begin() + bmp.size() / 2),
        noise, hugeBmp, hugePng, {}, {0x47, 0x49, 0x46, 0x38, 0x39, 0x61}, {'x', 'y', 'z', 'w', 1, 2, 3, 4},
    };
    for (size_t i = 0; i < broken.size(); ++i) {
        SCOPED_TRACE(i);
        std::unique_ptr<Bitmap> p(Bitmap::FromMemory(broken[i].data(), broken[i].size()));
        EXPECT_NE(Ok, p->GetLastStatus());
        EXPECT_EQ(nullptr, p->GetPixelData());
    }
    std::unique_ptr<Bitmap> pUnknown(Bitmap::FromMemory("not an image", 12));
    EXPECT_EQ(UnknownImageFormat, pUnknown->GetLastStatus());
}

// Small files that once read freed memory, leaked, shifted by an undefined count or allocated hundreds of
// megabytes for a header: each decodes or is refused, allocating no more than its bytes can fill.
TEST(GdiplusCodecTest, HostileFilesDecodeOrAreRefusedInProportion)
{
    struct Case {
        const char* file;
        Status status;
        ARGB pixel;   // of the one pixel, when it decodes
    };
    const Case cases[] = {
        {"gif-zero-width.gif", InvalidParameter, 0},
        {"jpeg-fails-in-scanline.jpg", InvalidParameter, 0},
        // Red is a mask of all 32 bits: its top byte.
        {"bmp-bitfield-full-mask.bmp", Ok, 0xFF442211},
        {"tiff-8192-square-short-strip.tif", InvalidParameter, 0},
        {"bmp-rle-8192-square-in-1k.bmp", InvalidParameter, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::ifstream in(std::filesystem::path(QUARNEL_FIXTURES) / "images" / c.file, std::ios::binary);
        const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        CAllocationProbe allocations;
        std::unique_ptr<Bitmap> p(Bitmap::FromMemory(bytes.data(), bytes.size()));
        EXPECT_LT(allocations.Largest(), 64u * 1024);
        EXPECT_EQ(c.status, p->GetLastStatus());
        if (c.status != Ok)
            EXPECT_EQ(nullptr, p->GetPixelData());
        else if (p->GetWidth() == 1)
            EXPECT_EQ(c.pixel, probe::At(*p, 0, 0));
        else
            ADD_FAILURE() << "width " << p->GetWidth();
    }
}

TEST(GdiplusCodecTest, MemoryStreamsAndImagesThroughThem)
{
    IStream* pStream = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &pStream));
    ULONG done = 0;
    EXPECT_EQ(S_OK, pStream->Write("hello stream", 12, &done));
    EXPECT_EQ(12u, done);
    LARGE_INTEGER at;
    at.QuadPart = 6;
    ULARGE_INTEGER position;
    EXPECT_EQ(S_OK, pStream->Seek(at, STREAM_SEEK_SET, &position));
    char buf[16] = {};
    EXPECT_EQ(S_FALSE, pStream->Read(buf, 16, &done));
    EXPECT_EQ(6u, done);
    EXPECT_STREQ("stream", buf);
    at.QuadPart = -1;
    EXPECT_EQ(STG_E_INVALIDFUNCTION, pStream->Seek(at, STREAM_SEEK_SET, &position));
    STATSTG stat;
    EXPECT_EQ(S_OK, pStream->Stat(&stat, STATFLAG_NONAME));
    EXPECT_EQ(12u, stat.cbSize.QuadPart);
    IStream* pClone = nullptr;
    ASSERT_EQ(S_OK, pStream->Clone(&pClone));
    pClone->Release();

    // An image record through a stream file, as image forms store them.
    auto pImage = Ramp(PixelFormat32bppARGB);
    CLSID png;
    ASSERT_TRUE(FindEncoder(u"image/png", &png));
    COleStreamFile file;
    ASSERT_TRUE(file.CreateMemoryStream());
    ASSERT_EQ(Ok, pImage->Save(file.GetStream(), &png));
    EXPECT_GT(file.GetLength(), 0u);
    file.SeekToBegin();
    std::unique_ptr<Bitmap> pBack(Bitmap::FromStream(file.GetStream()));
    ASSERT_EQ(Ok, pBack->GetLastStatus());
    EXPECT_TRUE(probe::SameImage(*pBack, *pImage, 0));
    pStream->Release();

    TempDir dir;
    const std::u16string path = Utf8ToUtf16((dir.path() / "ramp.bmp").string());
    ASSERT_EQ(Ok, pImage->Save(path.c_str(), &kEncoderBmp));
    std::unique_ptr<Bitmap> pFile(Bitmap::FromFile(path.c_str()));
    ASSERT_EQ(Ok, pFile->GetLastStatus());
    EXPECT_TRUE(probe::SameImage(*pFile, *pImage, 0));
}

TEST(GdiplusCodecTest, JpegGifTiffRoundTrips)
{
    auto pImage = Ramp(PixelFormat32bppARGB);
    // TIFF keeps every pixel and its alpha.
    const std::vector<BYTE> tiff = Bytes(*pImage, kEncoderTiff);
    std::unique_ptr<Bitmap> pTiff(Bitmap::FromMemory(tiff.data(), tiff.size()));
    ASSERT_EQ(Ok, pTiff->GetLastStatus());
    EXPECT_EQ(PixelFormat32bppARGB, pTiff->GetPixelFormat());
    EXPECT_TRUE(probe::SameImage(*pTiff, *pImage, 0));

    // JPEG comes back close, and opaque.
    auto pOpaque = Ramp(PixelFormat32bppRGB);
    const std::vector<BYTE> jpeg = Bytes(*pOpaque, kEncoderJpeg);
    std::unique_ptr<Bitmap> pJpeg(Bitmap::FromMemory(jpeg.data(), jpeg.size()));
    ASSERT_EQ(Ok, pJpeg->GetLastStatus());
    EXPECT_EQ(PixelFormat32bppRGB, pJpeg->GetPixelFormat());
    double error = 0;
    for (INT y = 0; y < 7; ++y)
        for (INT x = 0; x < 13; ++x)
            for (int shift : {0, 8, 16})
                error += std::abs(probe::Channel(probe::At(*pJpeg, x, y), shift) -
                                  probe::Channel(probe::At(*pOpaque, x, y), shift));
    EXPECT_LT(error / (13 * 7 * 3), 12);

    // GIF: at most 256 colours, fully transparent pixels stay transparent.
    pImage->SetPixel(4, 4, Color(0, 0, 0, 0));
    const std::vector<BYTE> gif = Bytes(*pImage, kEncoderGif);
    std::unique_ptr<Bitmap> pGif(Bitmap::FromMemory(gif.data(), gif.size()));
    ASSERT_EQ(Ok, pGif->GetLastStatus());
    EXPECT_EQ(PixelFormat32bppARGB, pGif->GetPixelFormat());
    EXPECT_EQ(0u, probe::At(*pGif, 4, 4) >> 24);
    EXPECT_EQ(255u, probe::At(*pGif, 5, 4) >> 24);
    EXPECT_TRUE(probe::Near(probe::At(*pGif, 5, 4) | 0xFF000000, probe::At(*pOpaque, 5, 4), 30));
}

TEST(GdiplusCodecTest, IconFirstImageDecodes)
{
    // An icon holding one 2 x 2 24-bit image whose AND mask hides its last pixel.
    std::vector<BYTE> dib = {40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 24, 0};
    dib.resize(40, 0);
    const BYTE colours[] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};   // bottom row first
    dib.insert(dib.end(), colours, colours + sizeof colours);
    const BYTE mask[] = {0x40, 0, 0, 0, 0x00, 0, 0, 0};   // bottom row: second pixel masked
    dib.insert(dib.end(), mask, mask + sizeof mask);
    std::vector<BYTE> ico = {0, 0, 1, 0, 1, 0, 2, 2, 0, 0, 1, 0, 24, 0};
    const DWORD size = DWORD(dib.size()), offset = 22;
    for (int i = 0; i < 4; ++i)
        ico.push_back(BYTE(size >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        ico.push_back(BYTE(offset >> (8 * i)));
    ico.insert(ico.end(), dib.begin(), dib.end());
    std::unique_ptr<Bitmap> pIcon(Bitmap::FromMemory(ico.data(), ico.size()));
    ASSERT_EQ(Ok, pIcon->GetLastStatus());
    EXPECT_EQ(PixelFormat32bppARGB, pIcon->GetPixelFormat());
    EXPECT_EQ(0xFF0000FFu, probe::At(*pIcon, 0, 0));
    EXPECT_EQ(0xFFFF0000u, probe::At(*pIcon, 0, 1));
    EXPECT_EQ(0u, probe::At(*pIcon, 1, 1));
}
