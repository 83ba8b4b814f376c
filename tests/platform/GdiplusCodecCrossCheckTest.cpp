// Our decoders and encoders against an independent image library: files it writes decode to the
// pixels it reads from them, and files we write read back in it with our pixels.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/ImageCodecs.h"
#include "support/ImageProbe.h"
#include "support/StreamOracle.h"
#include "support/TempDir.h"

using namespace Gdiplus;

namespace {

std::vector<BYTE> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What the oracle read: width, height and R, G, B, A per pixel.
struct SPixels {
    int width = 0, height = 0;
    std::vector<BYTE> rgba;
    ARGB At(int x, int y) const
    {
        const BYTE* p = &rgba[4 * (static_cast<size_t>(y) * width + x)];
        return Color::MakeARGB(p[3], p[0], p[1], p[2]);
    }
};

SPixels ReadPixels(const std::string& path)
{
    SPixels out;
    const std::vector<BYTE> bytes = ReadBytes(path);
    const auto end = std::find(bytes.begin(), bytes.end(), BYTE('\n'));
    if (end == bytes.end() || std::sscanf(std::string(bytes.begin(), end).c_str(), "%d %d", &out.width, &out.height) != 2)
        return SPixels();
    out.rgba.assign(end + 1, bytes.end());
    if (out.rgba.size() != 4u * out.width * out.height)
        return SPixels();
    return out;
}

std::string RunOracle(const TempDir& dir, const std::string& arguments)
{
    return RunOracleScript(dir, "image_oracle.py", arguments);
}

// Pixels that differ by more than tolerance in a channel; colour is not compared where both are
// fully transparent, and alpha only when asked.
int Mismatches(const Bitmap& ours, const SPixels& theirs, int tolerance, bool bAlpha)
{
    int bad = 0;
    for (int y = 0; y < theirs.height; ++y)
        for (int x = 0; x < theirs.width; ++x) {
            const ARGB a = probe::At(ours, x, y), b = theirs.At(x, y);
            if (bAlpha && probe::Channel(a, 24) == 0 && probe::Channel(b, 24) == 0)
                continue;
            if (!probe::Near(bAlpha ? a : a | 0xFF000000, bAlpha ? b : b | 0xFF000000, tolerance))
                ++bad;
        }
    return bad;
}

} // namespace

TEST(GdiplusCodecCrossCheck, FilesOfAnotherLibraryDecodeToItsPixels)
{
    TempDir dir;
    const std::string failed = RunOracle(dir, "make '" + dir.file("") + "'");
    ASSERT_EQ("", failed);
    struct SCase {
        const char* file;
        PixelFormat format;
        int tolerance;
        bool bAlpha;   // the other library reads alpha from this file as we do
    };
    const SCase cases[] = {
        {"png_grey.png", PixelFormat32bppRGB, 0, true},
        {"png_palette.png", PixelFormat32bppRGB, 0, true},
        {"png_grey16.png", PixelFormat32bppRGB, 0, true},
        {"png_rgba.png", PixelFormat32bppARGB, 0, true},
        {"png_interlaced.png", PixelFormat32bppARGB, 0, true},
        {"png_interlaced_tiny.png", PixelFormat32bppRGB, 0, true},
        {"bmp_palette8.bmp", PixelFormat32bppRGB, 0, true},
        {"bmp_top_down.bmp", PixelFormat32bppRGB, 0, true},
        // It reads a 32-bit BMP as opaque; we keep its alpha.
        {"bmp_rgba32.bmp", PixelFormat32bppARGB, 0, false},
        {"jpeg_grey.jpg", PixelFormat32bppRGB, 2, true},
        {"jpeg_progressive.jpg", PixelFormat32bppRGB, 2, true},
        {"gif_transparent.gif", PixelFormat32bppARGB, 0, true},
        {"gif_interlaced.gif", PixelFormat32bppRGB, 0, true},
        {"tiff_lzw.tif", PixelFormat32bppRGB, 0, true},
        {"tiff_deflate_grey.tif", PixelFormat32bppRGB, 0, true},
        {"tiff_packbits_palette.tif", PixelFormat32bppRGB, 0, true},
        {"ico_rgba.ico", PixelFormat32bppARGB, 0, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<BYTE> bytes = ReadBytes(dir.file(c.file));
        ASSERT_FALSE(bytes.empty());
        const SPixels theirs = ReadPixels(dir.file(std::string(c.file) + ".rgba"));
        ASSERT_GT(theirs.width, 0);
        std::unique_ptr<Bitmap> pOurs(Bitmap::FromMemory(bytes.data(), bytes.size()));
        ASSERT_EQ(Ok, pOurs->GetLastStatus());
        EXPECT_EQ(c.format, pOurs->GetPixelFormat());
        ASSERT_EQ(UINT(theirs.width), pOurs->GetWidth());
        ASSERT_EQ(UINT(theirs.height), pOurs->GetHeight());
        EXPECT_EQ(0, Mismatches(*pOurs, theirs, c.tolerance, c.bAlpha));
    }
}

TEST(GdiplusCodecCrossCheck, FilesWeWriteReadBackInAnotherLibrary)
{
    TempDir dir;
    auto pImage = std::make_unique<Bitmap>(13, 7, PixelFormat32bppARGB);
    for (INT y = 0; y < 7; ++y)
        for (INT x = 0; x < 13; ++x)
            pImage->SetPixel(x, y, Color(BYTE(40 + 16 * x), BYTE(19 * x), BYTE(36 * y), BYTE(200 - 9 * x)));
    struct SCase {
        const char* file;
        const CLSID* pEncoder;
        int tolerance;
        bool bAlpha;
    };
    const SCase cases[] = {
        {"ours.png", &kEncoderPng, 0, true},
        // The other library reads a 32-bit BMP as opaque.
        {"ours.bmp", &kEncoderBmp, 0, false},
        {"ours.tif", &kEncoderTiff, 0, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.file(c.file);
        std::vector<BYTE> bytes;
        ASSERT_EQ(Ok, pImage->Encode(*c.pEncoder, bytes));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ASSERT_EQ("", RunOracle(dir, "dump '" + path + "' '" + path + ".rgba'"));
        const SPixels theirs = ReadPixels(path + ".rgba");
        ASSERT_EQ(13, theirs.width);
        ASSERT_EQ(7, theirs.height);
        EXPECT_EQ(0, Mismatches(*pImage, theirs, c.tolerance, c.bAlpha));
    }
}
