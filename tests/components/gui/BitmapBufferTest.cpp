#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "components/gui/BitmapBuffer.h"

using Gdiplus::Rect;

namespace {

constexpr Gdiplus::ARGB kBlue = 0xFF0000FF;
constexpr Gdiplus::ARGB kWhite = 0xFFFFFFFF;

// A buffer of the size filled with blue.
void Fill(CBitmapBuffer& buffer)
{
    Gdiplus::Graphics* pGraphics = buffer.GetGraphics();
    ASSERT_NE(pGraphics, nullptr);
    pGraphics->Clear(Gdiplus::Color(kBlue));
}

Gdiplus::ARGB PixelAt(const Gdiplus::Bitmap& bitmap, int x, int y)
{
    Gdiplus::Color c;
    bitmap.GetPixel(x, y, &c);
    return c.GetValue();
}

} // namespace

TEST(BitmapBufferTest, DrawCopiesOnlyThePartOfTheRectangleOnThePicture)
{
    struct Case {
        const char* name;
        bool hasRect;
        Rect rect;
        Rect expected;   // the part that turns blue on the target (empty: nothing)
    };
    const Case cases[] = {
        {"left edge cut", true, {-10, 40, 30, 30}, {0, 40, 20, 10}},
        {"inside", true, {10, 5, 20, 10}, {10, 5, 20, 10}},
        {"right and bottom cut", true, {90, 45, 20, 20}, {90, 45, 10, 5}},
        {"off the picture", true, {100, 0, 10, 10}, {0, 0, 0, 0}},
        {"no width", true, {10, 10, 0, 10}, {0, 0, 0, 0}},
        {"huge", true, {-2147483647, -2147483647, 2147483647, 2147483647}, {0, 0, 0, 0}},
        {"no rectangle: all", false, {}, {0, 0, 100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBitmapBuffer buffer;
        buffer.SetSize(100, 50);
        Fill(buffer);
        Gdiplus::Bitmap target(120, 70, PixelFormat32bppARGB);
        Gdiplus::Graphics g(&target);
        g.Clear(Gdiplus::Color(kWhite));
        EXPECT_TRUE(buffer.Draw(&g, c.hasRect ? &c.rect : nullptr));

        int blue = 0;
        for (int y = 0; y < 70; ++y) {
            for (int x = 0; x < 120; ++x) {
                const bool in = x >= c.expected.X && x < c.expected.X + c.expected.Width && y >= c.expected.Y &&
                                y < c.expected.Y + c.expected.Height;
                const Gdiplus::ARGB pixel = PixelAt(target, x, y);
                blue += pixel == kBlue;
                if (in != (pixel == kBlue)) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << pixel;
                    y = 70;
                    break;
                }
            }
        }
        EXPECT_EQ(blue, c.expected.Width * c.expected.Height);
    }
}

TEST(BitmapBufferTest, PictureLivesUntilTheSizeChangesOrItIsReleased)
{
    CBitmapBuffer buffer;
    Gdiplus::Bitmap target(100, 100, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&target);

    buffer.SetSize(30, 20);
    EXPECT_FALSE(buffer.Draw(&g)) << "no picture yet: the caller draws it first";
    ASSERT_NE(buffer.GetBitmap(), nullptr);
    EXPECT_EQ(buffer.GetBitmap()->GetPixelFormat(), PixelFormat32bppPARGB);
    Fill(buffer);
    const Gdiplus::Bitmap* pFirst = buffer.GetBitmap();
    EXPECT_TRUE(buffer.Draw(&g));
    EXPECT_EQ(PixelAt(target, 29, 19), kBlue);

    buffer.SetSize(30, 20);
    EXPECT_EQ(buffer.GetBitmap(), pFirst) << "the same size keeps the picture";
    EXPECT_TRUE(buffer.Draw(&g));

    buffer.SetSize(60, 40);
    EXPECT_EQ(buffer.GetBitmap(), nullptr);
    EXPECT_FALSE(buffer.Draw(&g));
    ASSERT_NE(buffer.GetBitmap(), nullptr);
    EXPECT_EQ(buffer.GetBitmap()->GetWidth(), 60u);
    EXPECT_EQ(buffer.GetBitmap()->GetHeight(), 40u);
    EXPECT_NE(buffer.GetGraphics(), nullptr);

    buffer.Release();
    EXPECT_EQ(buffer.GetBitmap(), nullptr);
    EXPECT_FALSE(buffer.Draw(&g)) << "a released picture must be drawn again";
}

// The memory of a released picture serves the next one of the same size: that one must start
// transparent all over and be a new image, not the old one with its pixels.
TEST(BitmapBufferTest, PictureAfterReleaseIsNewAndTransparent)
{
    CBitmapBuffer buffer;
    buffer.SetSize(30, 20);
    Fill(buffer);
    const UINT64 firstSerial = buffer.GetBitmap()->GetSerial();
    buffer.Release();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "same size" : "after a new size");
        Gdiplus::Graphics* pGraphics = buffer.GetGraphics();
        ASSERT_NE(pGraphics, nullptr);
        const Gdiplus::Bitmap& picture = *buffer.GetBitmap();
        EXPECT_EQ(picture.GetLastStatus(), Gdiplus::Ok);
        EXPECT_NE(picture.GetSerial(), firstSerial);
        for (const auto& [x, y] : {std::pair{0, 0}, {29, 19}, {15, 10}, {29, 0}})
            EXPECT_EQ(PixelAt(picture, x, y), 0u) << x << ", " << y;
        Fill(buffer);
        buffer.Release();
        buffer.SetSize(31, 20);
        buffer.SetSize(30, 20);
    }
}

// After a failed Draw the caller asks for a fresh picture: the one Draw made is given while
// nothing has drawn on it, else a new transparent one.
TEST(BitmapBufferTest, PictureMadeByDrawIsTheFreshOneWhileUntouched)
{
    CBitmapBuffer buffer;
    Gdiplus::Bitmap target(40, 40, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&target);
    buffer.SetSize(30, 20);
    ASSERT_FALSE(buffer.Draw(&g));
    const Gdiplus::Bitmap* pMade = buffer.GetBitmap();
    ASSERT_NE(buffer.GetGraphics(), nullptr);
    EXPECT_EQ(buffer.GetBitmap(), pMade);
    EXPECT_EQ(PixelAt(*buffer.GetBitmap(), 5, 5), 0u);
    Fill(buffer);   // a second call makes a new picture, as before
    EXPECT_EQ(PixelAt(*buffer.GetBitmap(), 5, 5), kBlue);

    buffer.Release();
    ASSERT_FALSE(buffer.Draw(&g));
    buffer.GetBitmap()->SetPixel(5, 5, Gdiplus::Color(kWhite));
    ASSERT_NE(buffer.GetGraphics(), nullptr);
    EXPECT_EQ(PixelAt(*buffer.GetBitmap(), 5, 5), 0u) << "a drawn-on picture is not given as fresh";
}

TEST(BitmapBufferTest, BufferWithoutAreaNeverMakesAPicture)
{
    const int sizes[][2] = {{0, 50}, {50, 0}, {0, 0}, {-5, 10}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size[0]);
        SCOPED_TRACE(size[1]);
        CBitmapBuffer buffer;
        buffer.SetSize(size[0], size[1]);
        Gdiplus::Bitmap target(10, 10, PixelFormat32bppARGB);
        Gdiplus::Graphics g(&target);
        EXPECT_TRUE(buffer.Draw(&g));
        EXPECT_EQ(buffer.GetGraphics(), nullptr);
        EXPECT_EQ(buffer.GetBitmap(), nullptr);
    }

    // Shrinking to nothing drops the picture and GetGraphics then has none to give.
    CBitmapBuffer buffer;
    buffer.SetSize(10, 10);
    ASSERT_NE(buffer.GetGraphics(), nullptr);
    buffer.SetSize(0, 10);
    EXPECT_EQ(buffer.GetGraphics(), nullptr);
}
