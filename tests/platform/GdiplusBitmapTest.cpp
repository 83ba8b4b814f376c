#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdiplus/Bitmap.h"
#include "platform/win32/CodePage.h"
#include "support/TempDir.h"

using namespace Gdiplus;

namespace {

using Bytes = std::vector<BYTE>;

std::unique_ptr<Bitmap> MakeBitmap(INT w, INT h, PixelFormat format, const std::vector<ARGB>& pixels)
{
    auto pBitmap = std::make_unique<Bitmap>(w, h, format);
    for (INT y = 0; y < h; ++y)
        for (INT x = 0; x < w; ++x)
            pBitmap->SetPixel(x, y, Color(pixels[static_cast<size_t>(y * w + x)]));
    return pBitmap;
}

ARGB PixelOf(const Bitmap& bitmap, INT x, INT y)
{
    Color c;
    EXPECT_EQ(Ok, bitmap.GetPixel(x, y, &c));
    return c.GetValue();
}

DWORD Crc32(const BYTE* p, size_t n)
{
    DWORD crc = 0xFFFFFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void PutBE(Bytes& out, DWORD v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<BYTE>(v >> shift));
}

void PutChunk(Bytes& out, const char* type, const Bytes& data)
{
    PutBE(out, static_cast<DWORD>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBE(out, Crc32(body.data(), body.size()));
}

// A well-formed header claiming w x h RGBA pixels, followed by a few bytes of image data.
Bytes PngWithHeader(DWORD w, DWORD h)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    PutBE(ihdr, w);
    PutBE(ihdr, h);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    PutChunk(png, "IHDR", ihdr);
    PutChunk(png, "IDAT", {0x78, 0x9C, 0x01, 0x02});
    PutChunk(png, "IEND", {});
    return png;
}

// Straight-alpha pixels, some half transparent, that a premultiplied trip would change.
const std::vector<ARGB> kPixels = {0xFF102030, 0x80FF0000, 0x01FFFFFF, 0x00000000, 0xC0123456, 0xFFFFFFFF};

} // namespace

TEST(GdiplusBitmap, PngRoundTripThroughFileKeepsEveryPixel)
{
    TempDir dir;
    auto pOriginal = MakeBitmap(3, 2, PixelFormat32bppARGB, kPixels);
    std::u16string path = Utf8ToUtf16(dir.file("round.png"));
    ASSERT_EQ(Ok, pOriginal->SaveAsPng(path.c_str()));

    std::unique_ptr<Bitmap> pRead(Bitmap::FromFile(path.c_str()));
    ASSERT_EQ(Ok, pRead->GetLastStatus());
    EXPECT_EQ(3u, pRead->GetWidth());
    EXPECT_EQ(2u, pRead->GetHeight());
    EXPECT_EQ(PixelFormat32bppARGB, pRead->GetPixelFormat());
    for (INT i = 0; i < 6; ++i)
        EXPECT_EQ(kPixels[static_cast<size_t>(i)], PixelOf(*pRead, i % 3, i / 3)) << "pixel " << i;

    Bytes inMemory;
    ASSERT_EQ(Ok, pOriginal->SaveAsPng(inMemory));
    std::unique_ptr<Bitmap> pDecoded(Bitmap::FromMemory(inMemory.data(), inMemory.size()));
    ASSERT_EQ(Ok, pDecoded->GetLastStatus());
    EXPECT_EQ(0xC0123456u, PixelOf(*pDecoded, 1, 1));
}

TEST(GdiplusBitmap, FromFileOfMissingFileIsAnObjectWithAnError)
{
    std::unique_ptr<Bitmap> pBitmap(Bitmap::FromFile(u"/nonexistent/qn/none.png"));
    ASSERT_NE(nullptr, pBitmap);
    EXPECT_EQ(FileNotFound, pBitmap->GetLastStatus());
    EXPECT_EQ(0u, pBitmap->GetWidth());
}

TEST(GdiplusBitmap, DecoderRefusesBadDataBeforeAllocating)
{
    Bytes valid;
    MakeBitmap(3, 2, PixelFormat32bppARGB, kPixels)->SaveAsPng(valid);
    struct Case {
        const char* name;
        Bytes bytes;
        Status expected;
    } cases[] = {
        {"empty", {}, UnknownImageFormat},
        {"not a png", Bytes(64, 'x'), UnknownImageFormat},
        {"cut after the header", Bytes(valid.begin(), valid.begin() + 40), InvalidParameter},
        {"cut in the image data", Bytes(valid.begin(), valid.end() - 20), InvalidParameter},
        {"broken image data", PngWithHeader(4, 4), InvalidParameter},
        {"wider than the cap", PngWithHeader(40000, 1), ValueOverflow},
        {"taller than the cap", PngWithHeader(1, 40000), ValueOverflow},
        {"more pixels than the bytes can expand to", PngWithHeader(30000, 30000), ValueOverflow},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Bitmap> pBitmap(Bitmap::FromMemory(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(c.expected, pBitmap->GetLastStatus()) << c.name;
        EXPECT_EQ(0u, pBitmap->GetWidth()) << c.name;
    }
}

TEST(GdiplusBitmap, ConstructorRefusesBadSizesAndFormats)
{
    struct Case {
        INT w, h;
        PixelFormat format;
        Status expected;
    } cases[] = {
        {1, 1, PixelFormat32bppARGB, Ok},
        {kMaxImageSide, 1, PixelFormat32bppPARGB, Ok},
        {0, 5, PixelFormat32bppARGB, InvalidParameter},
        {5, -1, PixelFormat32bppARGB, InvalidParameter},
        {kMaxImageSide + 1, 1, PixelFormat32bppARGB, InvalidParameter},
        {2, 2, PixelFormat24bppRGB, InvalidParameter},
    };
    for (const Case& c : cases) {
        Bitmap bitmap(c.w, c.h, c.format);
        EXPECT_EQ(c.expected, bitmap.GetLastStatus()) << c.w << "x" << c.h;
        if (c.expected == Ok) {
            EXPECT_EQ(0u, PixelOf(bitmap, 0, 0)) << "new pixels are transparent";
        }
    }
}

TEST(GdiplusBitmap, PixelFormatsConvertWhenLocked)
{
    // Each case: a pixel set through SetPixel (straight ARGB), then read as raw words.
    struct Case {
        PixelFormat bitmapFormat, lockFormat;
        ARGB set;
        DWORD word;
    } cases[] = {
        {PixelFormat32bppARGB, PixelFormat32bppARGB, 0x80FF4020, 0x80FF4020},
        {PixelFormat32bppARGB, PixelFormat32bppPARGB, 0x80FF4020, 0x80802010},
        {PixelFormat32bppPARGB, PixelFormat32bppPARGB, 0x80FF4020, 0x80802010},
        {PixelFormat32bppPARGB, PixelFormat32bppARGB, 0x80FF4020, 0x80FF4020},
        {PixelFormat32bppARGB, PixelFormat32bppPARGB, 0x00FFFFFF, 0x00000000},
        {PixelFormat32bppRGB, PixelFormat32bppARGB, 0x12345678, 0xFF345678},
    };
    for (const Case& c : cases) {
        Bitmap bitmap(2, 1, c.bitmapFormat);
        bitmap.SetPixel(1, 0, Color(c.set));
        BitmapData data;
        ASSERT_EQ(Ok, bitmap.LockBits(nullptr, ImageLockModeRead, c.lockFormat, &data));
        EXPECT_EQ(c.word, static_cast<const DWORD*>(data.Scan0)[1]) << std::hex << c.set;
        EXPECT_EQ(Ok, bitmap.UnlockBits(&data));
    }
}

TEST(GdiplusBitmap, WritesThroughLockBitsReachThePixels)
{
    Bitmap bitmap(4, 3, PixelFormat32bppARGB);
    UINT stamp = bitmap.GetChangeStamp();
    Rect area(1, 1, 2, 2);
    BitmapData data;
    ASSERT_EQ(Ok, bitmap.LockBits(&area, ImageLockModeWrite, PixelFormat32bppPARGB, &data));
    EXPECT_EQ(2u, data.Width);
    static_cast<DWORD*>(data.Scan0)[0] = 0x80402010;   // premultiplied
    Color c;
    EXPECT_EQ(WrongState, bitmap.GetPixel(0, 0, &c));
    BitmapData second;
    EXPECT_EQ(WrongState, bitmap.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &second));
    ASSERT_EQ(Ok, bitmap.UnlockBits(&data));
    EXPECT_EQ(0x80804020u, PixelOf(bitmap, 1, 1));
    EXPECT_NE(stamp, bitmap.GetChangeStamp());

    // A caller's buffer, read then written back.
    DWORD mine[2] = {0, 0};
    BitmapData user;
    user.Scan0 = mine;
    user.Stride = 8;
    Rect row(0, 2, 2, 1);
    ASSERT_EQ(Ok, bitmap.LockBits(&row, ImageLockModeRead | ImageLockModeWrite | ImageLockModeUserInputBuf,
                                  PixelFormat32bppARGB, &user));
    mine[1] = 0xFF00FF00;
    ASSERT_EQ(Ok, bitmap.UnlockBits(&user));
    EXPECT_EQ(0xFF00FF00u, PixelOf(bitmap, 1, 2));

    Rect outside(3, 0, 2, 1);
    EXPECT_EQ(InvalidParameter, bitmap.LockBits(&outside, ImageLockModeRead, PixelFormat32bppARGB, &data));
}

TEST(GdiplusBitmap, CloneCopiesAnAreaInAnotherFormat)
{
    auto pSource = MakeBitmap(3, 2, PixelFormat32bppARGB, kPixels);
    std::unique_ptr<Bitmap> pClone(pSource->Clone(Rect(1, 0, 2, 2), PixelFormat32bppPARGB));
    ASSERT_NE(nullptr, pClone);
    EXPECT_EQ(2u, pClone->GetWidth());
    EXPECT_EQ(PixelFormat32bppPARGB, pClone->GetPixelFormat());
    EXPECT_EQ(0x80FF0000u, PixelOf(*pClone, 0, 0));
    EXPECT_EQ(0xFFFFFFFFu, PixelOf(*pClone, 1, 1));
    EXPECT_EQ(nullptr, pSource->Clone(Rect(2, 0, 2, 1), PixelFormat32bppARGB));
    EXPECT_EQ(InvalidParameter, pSource->GetLastStatus());
}

TEST(GdiplusBitmap, CairoDrawsIntoACopyAndBack)
{
    Bitmap bitmap(4, 4, PixelFormat32bppARGB);
    bitmap.SetPixel(3, 3, Color(0x80FF0000));
    cairo_surface_t* pSurface = bitmap.CreateCairoSurface();
    ASSERT_NE(nullptr, pSurface);
    cairo_t* cr = cairo_create(pSurface);
    cairo_set_source_rgba(cr, 0, 0, 1, 1);
    cairo_rectangle(cr, 0, 0, 2, 2);
    cairo_fill(cr);
    cairo_destroy(cr);

    std::unique_ptr<Bitmap> pBack(Bitmap::FromCairoSurface(pSurface, PixelFormat32bppARGB));
    cairo_surface_destroy(pSurface);
    ASSERT_NE(nullptr, pBack);
    EXPECT_EQ(0xFF0000FFu, PixelOf(*pBack, 1, 1));
    EXPECT_EQ(0x00000000u, PixelOf(*pBack, 2, 2));
    EXPECT_EQ(0x80FF0000u, PixelOf(*pBack, 3, 3));
}
