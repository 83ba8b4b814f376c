#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdiplus/GdiplusFlat.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/ImageCodecs.h"
#include "support/ImageProbe.h"

using namespace Gdiplus;

namespace {

constexpr ARGB kRed = 0xFFFF0000;
constexpr ARGB kBlue = 0xFF0000FF;
constexpr ARGB kWhite = 0xFFFFFFFF;
constexpr ARGB kBlack = 0xFF000000;

// A 2 x 2 tile: red, blue on top; blue, white below.
std::unique_ptr<Bitmap> Tile()
{
    auto pTile = std::make_unique<Bitmap>(2, 2);
    pTile->SetPixel(0, 0, Color(kRed));
    pTile->SetPixel(1, 0, Color(kBlue));
    pTile->SetPixel(0, 1, Color(kBlue));
    pTile->SetPixel(1, 1, Color(kWhite));
    return pTile;
}

std::unique_ptr<Bitmap> Fill(const Brush& brush, INT size = 16)
{
    auto pBitmap = std::make_unique<Bitmap>(size, size);
    Graphics g(pBitmap.get());
    g.FillRectangle(&brush, RectF(0, 0, REAL(size), REAL(size)));
    return pBitmap;
}

} // namespace

TEST(GdiplusImageBrushTest, BitmapLimitsAndCallerMemory)
{
    Bitmap huge(32767, 32767);
    EXPECT_EQ(OutOfMemory, huge.GetLastStatus());
    EXPECT_EQ(nullptr, huge.GetPixelData());
    Bitmap none(0, 5);
    EXPECT_EQ(InvalidParameter, none.GetLastStatus());

    std::vector<DWORD> memory(8 * 4, 0);
    Bitmap over(6, 4, 8 * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(memory.data()));
    ASSERT_EQ(Ok, over.GetLastStatus());
    memory[2 * 8 + 3] = kRed;   // row 2, column 3
    EXPECT_EQ(kRed, probe::At(over, 3, 2));
    over.SetPixel(5, 3, Color(kBlue));
    EXPECT_EQ(kBlue, memory[3 * 8 + 5]);
    Graphics g(&over);
    SolidBrush brush{Color(kBlack)};
    g.FillRectangle(&brush, RectF(0, 0, 1, 1));
    EXPECT_EQ(kBlack, memory[0]);
    std::unique_ptr<Image> pCopy(over.Clone());
    EXPECT_EQ(kRed, probe::At(*static_cast<Bitmap*>(pCopy.get()), 3, 2));

    Bitmap narrow(6, 4, 6 * 4 - 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(memory.data()));
    EXPECT_EQ(InvalidParameter, narrow.GetLastStatus());
    Bitmap odd(6, 4, 6 * 4 + 2, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(memory.data()));
    EXPECT_EQ(InvalidParameter, odd.GetLastStatus());
    Bitmap fresh(6, 4, 0, PixelFormat32bppARGB, nullptr);
    EXPECT_EQ(Ok, fresh.GetLastStatus());
}

TEST(GdiplusImageBrushTest, TextureWrapModesAndTransform)
{
    auto pTile = Tile();
    TextureBrush tile(pTile.get());
    auto t = Fill(tile);
    EXPECT_EQ(kRed, probe::At(*t, 0, 0));
    EXPECT_EQ(kRed, probe::At(*t, 2, 4));
    EXPECT_EQ(kWhite, probe::At(*t, 3, 5));

    TextureBrush flipX(pTile.get(), WrapModeTileFlipX);
    auto fx = Fill(flipX);
    EXPECT_EQ(kBlue, probe::At(*fx, 2, 0)) << "the second tile is mirrored left to right";
    EXPECT_EQ(kRed, probe::At(*fx, 3, 0));
    EXPECT_EQ(kRed, probe::At(*fx, 0, 2)) << "and not top to bottom";

    TextureBrush clamp(pTile.get(), WrapModeClamp);
    auto c = Fill(clamp);
    EXPECT_EQ(kRed, probe::At(*c, 0, 0));
    EXPECT_EQ(0u, probe::At(*c, 2, 0));
    EXPECT_EQ(0u, probe::At(*c, 5, 5));

    TextureBrush scaled(pTile.get());
    ASSERT_EQ(Ok, scaled.ScaleTransform(4, 4));
    auto s = Fill(scaled);
    EXPECT_EQ(kRed, probe::At(*s, 3, 3));
    EXPECT_EQ(kBlue, probe::At(*s, 4, 0));
    std::unique_ptr<Image> pImage(tile.GetImage());
    ASSERT_TRUE(pImage);
    EXPECT_EQ(2u, pImage->GetWidth());
    EXPECT_EQ(BrushTypeTextureFill, tile.GetType());

    // A pen filled with a 10 x 10 striped tile, scaled by an eighth, shows both colours along an outline.
    Bitmap stripes(10, 10);
    for (INT y = 0; y < 10; ++y)
        for (INT x = 0; x < 10; ++x)
            stripes.SetPixel(x, y, Color((x + y) % 10 < 5 ? kBlack : kWhite));
    TextureBrush striped(&stripes);
    striped.ScaleTransform(0.125f * 8, 0.125f * 8);
    Pen pen(&striped, 2);
    Bitmap outline(40, 40);
    Graphics og(&outline);
    og.DrawRectangle(&pen, RectF(5, 5, 30, 30));
    int black = 0, white = 0;
    for (INT x = 5; x <= 35; ++x) {
        black += probe::At(outline, x, 5) == kBlack;
        white += probe::At(outline, x, 5) == kWhite;
    }
    EXPECT_GT(black, 5);
    EXPECT_GT(white, 5);
}

TEST(GdiplusImageBrushTest, HatchStylesLineUpInDeviceSpace)
{
    HatchBrush checker(HatchStyleLargeCheckerBoard, Color(kBlack), Color(kWhite));
    auto c = Fill(checker);
    EXPECT_EQ(kBlack, probe::At(*c, 0, 0));
    EXPECT_EQ(kBlack, probe::At(*c, 3, 3));
    EXPECT_EQ(kWhite, probe::At(*c, 4, 0));
    EXPECT_EQ(kWhite, probe::At(*c, 0, 4));
    EXPECT_EQ(kBlack, probe::At(*c, 4, 4));

    // Wide downward diagonals run from top left to bottom right, upward ones the other way.
    HatchBrush down(HatchStyleWideDownwardDiagonal, Color(kBlack), Color(kWhite));
    HatchBrush up(HatchStyleWideUpwardDiagonal, Color(kBlack), Color(kWhite));
    auto d = Fill(down), u = Fill(up);
    for (INT y = 0; y < 8; ++y)
        for (INT x = 0; x < 8; ++x) {
            if (probe::At(*d, x, y) == kBlack) {
                EXPECT_EQ(kBlack, probe::At(*d, x + 1, y + 1)) << x << "," << y;
            }
            if (probe::At(*u, x + 1, y) == kBlack) {
                EXPECT_EQ(kBlack, probe::At(*u, x, y + 1)) << x << "," << y;
            }
        }

    // Two fills at different places, and a scaled one, all follow the same device grid.
    Bitmap page(32, 32), scaledPage(32, 32);
    Graphics g(&page), gs(&scaledPage);
    g.FillRectangle(&checker, RectF(0, 0, 13, 32));
    g.FillRectangle(&checker, RectF(13, 0, 19, 32));
    gs.ScaleTransform(2, 2);
    gs.FillRectangle(&checker, RectF(0, 0, 16, 16));
    auto whole = Fill(checker, 32);
    EXPECT_TRUE(probe::SameImage(page, *whole, 0));
    EXPECT_TRUE(probe::SameImage(scaledPage, *whole, 0));
    EXPECT_EQ(InvalidParameter, HatchBrush(static_cast<HatchStyle>(53), Color(kBlack)).GetInitStatus());
}

TEST(GdiplusImageBrushTest, PathGradientFromCentreToBoundary)
{
    GraphicsPath ellipse;
    ellipse.AddEllipse(0, 0, 64, 64);
    PathGradientBrush brush(&ellipse);
    ASSERT_EQ(Ok, brush.GetInitStatus());
    brush.SetCenterColor(Color(kRed));
    Color blue(kBlue);
    INT one = 1;
    ASSERT_EQ(Ok, brush.SetSurroundColors(&blue, &one));
    PointF centre;
    brush.GetCenterPoint(&centre);
    EXPECT_NEAR(centre.X, 32, 0.1);
    EXPECT_NEAR(centre.Y, 32, 0.1);
    Bitmap bitmap(64, 64);
    Graphics g(&bitmap);
    g.FillPath(&brush, &ellipse);
    EXPECT_TRUE(probe::Near(probe::At(bitmap, 32, 32), kRed, 12));
    EXPECT_TRUE(probe::Near(probe::At(bitmap, 32, 1), kBlue, 24));
    EXPECT_TRUE(probe::Near(probe::At(bitmap, 1, 32), kBlue, 24));

    // Focus scales of a half: the inner half is all centre colour.
    brush.SetFocusScales(0.5f, 0.5f);
    Bitmap focused(64, 64);
    Graphics gf(&focused);
    gf.FillPath(&brush, &ellipse);
    EXPECT_TRUE(probe::Near(probe::At(focused, 32 + 14, 32), kRed, 4));
    EXPECT_FALSE(probe::Near(probe::At(bitmap, 32 + 14, 32), kRed, 4));

    // Per-point colours blend along the edges of a square.
    const PointF square[4] = {PointF(0, 0), PointF(40, 0), PointF(40, 40), PointF(0, 40)};
    PathGradientBrush corners(square, 4);
    const Color colours[4] = {Color(kRed), Color(kBlue), Color(kBlue), Color(kRed)};
    INT four = 4;
    ASSERT_EQ(Ok, corners.SetSurroundColors(colours, &four));
    const Color five[5] = {Color(kRed), Color(kRed), Color(kRed), Color(kRed), Color(kRed)};
    INT tooMany = 5;
    EXPECT_EQ(InvalidParameter, corners.SetSurroundColors(five, &tooMany));
    EXPECT_EQ(4, corners.GetSurroundColorCount());
    Bitmap sq(40, 40);
    Graphics gq(&sq);
    gq.FillRectangle(&corners, RectF(0, 0, 40, 40));
    EXPECT_GT(probe::Channel(probe::At(sq, 2, 1), 16), 200) << "red near the first corner";
    EXPECT_GT(probe::Channel(probe::At(sq, 37, 1), 0), 200) << "blue near the second";
    const ARGB middle = probe::At(sq, 20, 0);
    EXPECT_GT(probe::Channel(middle, 16), 80);
    EXPECT_GT(probe::Channel(middle, 0), 80);
}

TEST(GdiplusImageBrushTest, FlatImageAndBrushCalls)
{
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(Ok, GdipCreateBitmapFromScan0(20, 10, 0, PixelFormat32bppARGB, nullptr, &bitmap));
    UINT w = 0, h = 0;
    EXPECT_EQ(Ok, GdipGetImageWidth(bitmap, &w));
    EXPECT_EQ(Ok, GdipGetImageHeight(bitmap, &h));
    EXPECT_EQ(20u, w);
    EXPECT_EQ(10u, h);
    EXPECT_EQ(Ok, GdipBitmapSetPixel(bitmap, 3, 4, kRed));
    ARGB colour = 0;
    EXPECT_EQ(Ok, GdipBitmapGetPixel(bitmap, 3, 4, &colour));
    EXPECT_EQ(kRed, colour);
    GpGraphics* graphics = nullptr;
    ASSERT_EQ(Ok, GdipGetImageGraphicsContext(bitmap, &graphics));

    GpHatch* hatch = nullptr;
    ASSERT_EQ(Ok, GdipCreateHatchBrush(HatchStyleLargeCheckerBoard, kBlack, kWhite, &hatch));
    EXPECT_EQ(Ok, GdipFillRectangle(graphics, hatch, 8, 0, 12, 10));
    EXPECT_EQ(kBlack, probe::At(*bitmap, 8, 0));
    EXPECT_EQ(kWhite, probe::At(*bitmap, 12, 0));

    GpBitmap* area = nullptr;
    ASSERT_EQ(Ok, GdipCloneBitmapAreaI(2, 3, 4, 4, PixelFormat32bppPARGB, bitmap, &area));
    EXPECT_EQ(kRed, probe::At(*area, 1, 1));
    GpTexture* texture = nullptr;
    ASSERT_EQ(Ok, GdipCreateTexture(area, WrapModeTile, &texture));
    EXPECT_EQ(Ok, GdipScaleTextureTransform(texture, 2, 2, MatrixOrderPrepend));
    EXPECT_EQ(Ok, GdipRotateTextureTransform(texture, 90, MatrixOrderAppend));
    EXPECT_EQ(Ok, GdipTranslateTextureTransform(texture, 1, 1, MatrixOrderPrepend));
    EXPECT_EQ(Ok, GdipResetTextureTransform(texture));
    EXPECT_EQ(Ok, GdipSetTextureWrapMode(texture, WrapModeTileFlipXY));

    const PointF triangle[3] = {PointF(0, 0), PointF(10, 0), PointF(5, 8)};
    GpPathGradient* gradient = nullptr;
    ASSERT_EQ(Ok, GdipCreatePathGradient(triangle, 3, WrapModeClamp, &gradient));
    INT points = 0;
    EXPECT_EQ(Ok, GdipGetPathGradientPointCount(gradient, &points));
    EXPECT_EQ(3, points);
    const ARGB surround[4] = {kRed, kBlue, kWhite, kBlack};
    INT four = 4, two = 2;
    EXPECT_EQ(InvalidParameter, GdipSetPathGradientSurroundColorsWithCount(gradient, surround, &four));
    EXPECT_EQ(Ok, GdipSetPathGradientSurroundColorsWithCount(gradient, surround, &two));
    EXPECT_EQ(Ok, GdipSetPathGradientCenterColor(gradient, kWhite));
    const PointF centre(5, 3);
    EXPECT_EQ(Ok, GdipSetPathGradientCenterPoint(gradient, &centre));
    EXPECT_EQ(Ok, GdipSetPathGradientFocusScales(gradient, 0.2f, 0.2f));
    const REAL factors[2] = {0, 1}, positions[2] = {0, 1};
    EXPECT_EQ(Ok, GdipSetPathGradientBlend(gradient, factors, positions, 2));
    EXPECT_EQ(Ok, GdipSetPathGradientLinearBlend(gradient, 0.5f, 1));
    EXPECT_EQ(Ok, GdipSetPathGradientSigmaBlend(gradient, 0.5f, 1));
    EXPECT_EQ(Ok, GdipSetPathGradientPresetBlend(gradient, surround, positions, 2));
    EXPECT_EQ(Ok, GdipSetPathGradientWrapMode(gradient, WrapModeTile));
    EXPECT_EQ(Ok, GdipRotatePathGradientTransform(gradient, 10, MatrixOrderPrepend));
    EXPECT_EQ(Ok, GdipScalePathGradientTransform(gradient, 1, 2, MatrixOrderPrepend));
    EXPECT_EQ(Ok, GdipTranslatePathGradientTransform(gradient, 1, 0, MatrixOrderPrepend));
    EXPECT_EQ(Ok, GdipResetPathGradientTransform(gradient));
    EXPECT_EQ(Ok, GdipFillRectangle(graphics, gradient, 0, 0, 10, 8));

    GpImageAttributes* attributes = nullptr;
    ASSERT_EQ(Ok, GdipCreateImageAttributes(&attributes));
    ColorMatrix grey{};
    for (int i = 0; i < 5; ++i)
        grey.m[i][i] = 1;
    EXPECT_EQ(Ok, GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeDefault, TRUE, &grey, nullptr,
                                                    ColorMatrixFlagsDefault));
    EXPECT_EQ(Ok, GdipDrawImageRectRect(graphics, area, 0, 0, 4, 4, 0, 0, 4, 4, UnitPixel, attributes, nullptr, nullptr));
    EXPECT_EQ(Ok, GdipDrawImageRect(graphics, area, 10, 0, 4, 4));

    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    EXPECT_EQ(Ok, GdipSaveImageToStream(bitmap, stream, &kEncoderPng, nullptr));
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    GpBitmap* back = nullptr;
    ASSERT_EQ(Ok, GdipCreateBitmapFromStream(stream, &back));
    EXPECT_TRUE(probe::SameImage(*back, *bitmap, 0));
    stream->Release();

    GpBitmap* refused = nullptr;
    std::vector<DWORD> memory(20 * 10);
    EXPECT_EQ(InvalidParameter, GdipCreateBitmapFromScan0(20, 10, 20 * 4 - 4, PixelFormat32bppARGB,
                                                          reinterpret_cast<BYTE*>(memory.data()), &refused));
    EXPECT_EQ(nullptr, refused);
    EXPECT_EQ(InvalidParameter, GdipCreateHatchBrush(static_cast<HatchStyle>(60), kBlack, kWhite, &hatch));
    EXPECT_EQ(InvalidParameter, GdipBitmapSetPixel(nullptr, 0, 0, 0));
    EXPECT_EQ(InvalidParameter, GdipCreateTexture(nullptr, WrapModeTile, &texture));

    EXPECT_EQ(Ok, GdipDisposeImageAttributes(attributes));
    EXPECT_EQ(Ok, GdipDeleteBrush(gradient));
    EXPECT_EQ(Ok, GdipDeleteBrush(texture));
    EXPECT_EQ(Ok, GdipDeleteBrush(hatch));
    EXPECT_EQ(Ok, GdipDeleteGraphics(graphics));
    EXPECT_EQ(Ok, GdipDisposeImage(back));
    EXPECT_EQ(Ok, GdipDisposeImage(area));
    EXPECT_EQ(Ok, GdipDisposeImage(bitmap));
}
