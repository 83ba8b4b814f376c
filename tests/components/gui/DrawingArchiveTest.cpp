#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "components/gui/DrawingArchive.h"
#include "platform/gdiplus/ImageCodecs.h"
#include "support/ArchiveBytes.h"
#include "support/ImageProbe.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

void PutInt(Bytes& bytes, int value)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(&value);
    bytes.insert(bytes.end(), p, p + 4);
}

int ArchiveErrorOf(const Bytes& bytes, const std::function<void(CArchive&)>& read)
{
    try {
        Read(bytes, read);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return CArchiveException::none;
}

} // namespace

TEST(DrawingArchiveTest, PointsAndRectanglesRoundTrip)
{
    const PointF point(1.5f, -2.25f);
    const RectF rect(3, 4, 5.5f, -6);
    const Bytes bytes = Write([&](CArchive& ar) {
        WritePointF(ar, point);
        WriteRectF(ar, rect);
    });
    ASSERT_EQ(bytes.size(), 24u);
    PointF p;
    RectF r;
    EXPECT_EQ(Read(bytes, [&](CArchive& ar) {
                  ReadPointF(ar, p);
                  ReadRectF(ar, r);
              }),
              0u);
    EXPECT_TRUE(p.Equals(point));
    EXPECT_TRUE(r.Equals(rect));
}

TEST(DrawingArchiveTest, PathsRoundTripWithFillModeAndPointTypes)
{
    struct Case {
        const char* what;
        Gdiplus::FillMode mode;
        int points;   // 0, or a triangle of 3
        size_t bytes;
    };
    const Case cases[] = {
        {"empty alternate", Gdiplus::FillModeAlternate, 0, 8},
        {"empty winding", Gdiplus::FillModeWinding, 0, 8},
        {"closed triangle", Gdiplus::FillModeWinding, 3, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Gdiplus::GraphicsPath path(c.mode);
        if (c.points) {
            const PointF triangle[] = {{0, 0}, {10, 0}, {5, 8}};
            path.AddPolygon(triangle, 3);
        }
        const Bytes bytes = Write([&](CArchive& ar) { WriteGraphicsPath(ar, path); });
        EXPECT_EQ(bytes.size(), c.bytes);
        std::unique_ptr<Gdiplus::GraphicsPath> pRead;
        EXPECT_EQ(Read(bytes, [&](CArchive& ar) { pRead.reset(ReadGraphicsPath(ar)); }), 0u);
        ASSERT_TRUE(pRead);
        EXPECT_EQ(pRead->GetFillMode(), c.mode);
        ASSERT_EQ(pRead->GetPointCount(), path.GetPointCount());
        std::vector<PointF> a(c.points), b(c.points);
        std::vector<BYTE> ta(c.points), tb(c.points);
        if (c.points) {
            path.GetPathPoints(a.data(), c.points);
            pRead->GetPathPoints(b.data(), c.points);
            path.GetPathTypes(ta.data(), c.points);
            pRead->GetPathTypes(tb.data(), c.points);
        }
        for (int i = 0; i < c.points; ++i)
            EXPECT_TRUE(a[i].Equals(b[i])) << i;
        EXPECT_EQ(ta, tb);
        if (c.points) {
            EXPECT_EQ(tb.back() & Gdiplus::PathPointTypeCloseSubpath, Gdiplus::PathPointTypeCloseSubpath);
        }
    }
}

TEST(DrawingArchiveTest, TruncatedRecordsRaiseEndOfFileBeforeAllocating)
{
    // A path claiming two billion points in 12 bytes, an image claiming 4 GB in 8.
    Bytes path;
    PutInt(path, 0);
    PutInt(path, 0x7FFFFFFF);
    PutInt(path, 0);
    EXPECT_EQ(ArchiveErrorOf(path, [](CArchive& ar) { delete ReadGraphicsPath(ar); }), CArchiveException::endOfFile);
    Bytes image;
    PutInt(image, -1);
    PutInt(image, 0x474E5089);
    EXPECT_EQ(ArchiveErrorOf(image, [](CArchive& ar) { delete ReadImage(ar); }), CArchiveException::endOfFile);
    // One point short.
    Bytes shortPath;
    PutInt(shortPath, 0);
    PutInt(shortPath, 2);
    shortPath.resize(shortPath.size() + 9, 0);
    EXPECT_EQ(ArchiveErrorOf(shortPath, [](CArchive& ar) { delete ReadGraphicsPath(ar); }),
              CArchiveException::endOfFile);
}

TEST(DrawingArchiveTest, ImagesRoundTripAsEncodedFiles)
{
    Gdiplus::Bitmap bitmap(3, 2, PixelFormat32bppARGB);
    bitmap.SetPixel(0, 0, Gdiplus::Color(0xFFFF0000));
    bitmap.SetPixel(2, 1, Gdiplus::Color(0x800000FF));
    struct Case {
        const char* mime;
        bool written;
    };
    const Case cases[] = {{"image/png", true}, {"image/bmp", true}, {"IMAGE/PNG", false}, {"image/webp", false},
                          {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mime);
        const Bytes bytes = Write([&](CArchive& ar) { WriteBitmap(ar, &bitmap, c.mime); });
        ASSERT_GE(bytes.size(), 4u);
        DWORD length = 0;
        std::memcpy(&length, bytes.data(), 4);
        EXPECT_EQ(length + 4, bytes.size());
        EXPECT_EQ(length != 0, c.written);
        std::unique_ptr<Gdiplus::Bitmap> pBitmap;
        std::unique_ptr<Gdiplus::Image> pImage;
        EXPECT_EQ(Read(bytes, [&](CArchive& ar) { pBitmap.reset(ReadBitmap(ar)); }), 0u);
        Read(bytes, [&](CArchive& ar) { pImage.reset(ReadImage(ar)); });
        if (!c.written) {
            EXPECT_FALSE(pBitmap) << "a record of length 0 is no image";
            EXPECT_FALSE(pImage);
            continue;
        }
        ASSERT_TRUE(pBitmap && pImage);
        ASSERT_EQ(pBitmap->GetLastStatus(), Gdiplus::Ok);
        EXPECT_EQ(pImage->GetWidth(), 3u);
        EXPECT_EQ(pBitmap->GetHeight(), 2u);
        EXPECT_EQ(probe::At(*pBitmap, 0, 0), 0xFFFF0000u);
        if (std::string(c.mime) == "image/png") {
            EXPECT_EQ(probe::At(*pBitmap, 2, 1), 0x800000FFu);
        }
    }
    EXPECT_EQ(Write([](CArchive& ar) { WriteImage(ar, nullptr, "image/png"); }), Bytes(4, 0));
}

TEST(DrawingArchiveTest, BytesThatDoNotDecodeGiveAnObjectWithoutImage)
{
    Bytes record;
    PutInt(record, 5);
    for (BYTE b : {1, 2, 3, 4, 5})
        record.push_back(b);
    std::unique_ptr<Gdiplus::Bitmap> pBitmap;
    EXPECT_EQ(Read(record, [&](CArchive& ar) { pBitmap.reset(ReadBitmap(ar)); }), 0u);
    ASSERT_TRUE(pBitmap);
    EXPECT_NE(pBitmap->GetLastStatus(), Gdiplus::Ok);
    EXPECT_EQ(pBitmap->GetWidth(), 0u);
}

TEST(DrawingArchiveTest, EncoderLookUpIsExactAndInListOrder)
{
    UINT count = 0, size = 0;
    ASSERT_EQ(Gdiplus::GetImageEncodersSize(&count, &size), Gdiplus::Ok);
    std::vector<BYTE> buffer(size);
    auto* pEncoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    ASSERT_EQ(Gdiplus::GetImageEncoders(count, size, pEncoders), Gdiplus::Ok);
    CLSID clsid{};
    const int png = GetEncoderClsid("image/png", &clsid);
    ASSERT_GE(png, 0);
    EXPECT_LT(png, static_cast<int>(count));
    EXPECT_EQ(std::memcmp(&clsid, &Gdiplus::kEncoderPng, sizeof clsid), 0);
    EXPECT_EQ(std::memcmp(&pEncoders[png].Clsid, &clsid, sizeof clsid), 0);
    CLSID untouched{};
    std::memset(&untouched, 0xAB, sizeof untouched);
    const CLSID before = untouched;
    EXPECT_EQ(GetEncoderClsid("IMAGE/PNG", &untouched), -1);
    EXPECT_EQ(GetEncoderClsid("image/png ", &untouched), -1);
    EXPECT_EQ(std::memcmp(&untouched, &before, sizeof before), 0);
}
