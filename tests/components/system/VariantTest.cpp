#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "components/system/Variant.h"
#include "platform/mfc/Exceptions.h"
#include "tests/support/ArchiveBytes.h"

using Gdiplus::Bitmap;
using Gdiplus::Color;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

std::unique_ptr<CVariant> New(int type)
{
    return std::unique_ptr<CVariant>(CVariant::NewInstance(type));
}

Bytes SaveBytes(const CVariant& v)
{
    return Write([&](CArchive& ar) { v.Save(ar); });
}

// Loads into a fresh value of the same type; the archive must be read to its end.
std::unique_ptr<CVariant> LoadBack(int type, const Bytes& bytes)
{
    auto p = New(type);
    EXPECT_EQ(Read(bytes, [&](CArchive& ar) { p->Load(ar); }), 0u);
    return p;
}

Bytes Le32(std::initializer_list<UINT32> words)
{
    Bytes b;
    for (UINT32 w : words)
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<BYTE>(w >> (8 * i)));
    return b;
}

}  // namespace

TEST(VariantTest, NewInstanceGivesEmptyValuesOfEveryType)
{
    const int types[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 100, 101, 102, 103, 104, 105, 106, 107};
    for (int type : types) {
        auto p = New(type);
        EXPECT_EQ(p->GetType(), type);
        EXPECT_EQ(p->GetValueAddress() == nullptr, type == 0) << type;
    }
    // Colours start opaque black on both sides.
    EXPECT_EQ(static_cast<CVariantColor*>(New(7).get())->Value().GetValue(), 0xFF000000u);
    EXPECT_EQ(*static_cast<UINT32*>(New(102)->GetValueAddress()), 0xFF000000u);
    EXPECT_EQ(*static_cast<float*>(New(2)->GetValueAddress()), 0.0f);
    EXPECT_EQ(static_cast<QnSdkStringArray*>(New(103)->GetValueAddress())->pItems, nullptr);

    for (int bad : {-1, 13, 99, 108, 1000}) {
        try {
            New(bad);
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "NewInstance: Not implemented");
        }
    }
}

TEST(VariantTest, ScalarArchiveFormsAreExactBytes)
{
    const float f = 1.5f;
    const INT32 n = -2;
    const BYTE yes = 7;
    const QnSdkPoint pt{1.0f, 2.0f};
    const QnSdkArea area{1.0f, 2.0f, 3.0f, 4.0f};
    const UINT32 argb = 0x80112233;
    const PointF hostPt(1.0f, 2.0f);
    struct Case {
        const char* what;
        std::shared_ptr<CVariant> value;
        Bytes bytes;
    } cases[] = {
        {"nothing", std::make_shared<CVariantNothing>(), {}},
        {"float", std::make_shared<CVariantFloat>(&f), Le32({0x3FC00000})},
        {"int", std::make_shared<CVariantInt>(&n), Le32({0xFFFFFFFE})},
        {"bool from any non-zero byte", std::make_shared<CVariantBool>(&yes), {1}},
        {"point", std::make_shared<CVariantPoint>(&pt), Le32({0x3F800000, 0x40000000})},
        {"area", std::make_shared<CVariantArea>(&area), Le32({0x3F800000, 0x40000000, 0x40400000, 0x40800000})},
        {"colour", std::make_shared<CVariantColor>(&argb), Le32({0x80112233})},
        {"sdk point", std::make_shared<CVariantSdkPoint>(&hostPt), Le32({0x3F800000, 0x40000000})},
        {"sdk colour", std::make_shared<CVariantSdkColor>(nullptr), Le32({0xFF000000})},
        {"empty sdk array", std::make_shared<CVariantSdkFloatArray>(nullptr), Le32({0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes saved = SaveBytes(*c.value);
        EXPECT_EQ(saved, c.bytes);
        auto back = LoadBack(c.value->GetType(), saved);
        EXPECT_EQ(SaveBytes(*back), saved);
    }
}

TEST(VariantTest, NullModulePointersGiveDefaults)
{
    EXPECT_EQ(CVariantString(static_cast<const char*>(nullptr)).Value(), "");
    EXPECT_EQ(CVariantFloat(nullptr).Value(), 0.0f);
    EXPECT_FALSE(CVariantBool(nullptr).Value());
    EXPECT_EQ(CVariantColor(nullptr).Value().GetValue(), 0xFF000000u);
    EXPECT_TRUE(CVariantFloatVector(static_cast<const QnSdkFloatArray*>(nullptr)).Value().empty());
    QnSdkStringArray noItems{3, nullptr};
    EXPECT_TRUE(CVariantStringVector(&noItems).Value().empty());
    EXPECT_EQ(CVariantBitmap(static_cast<const QnSdkBitmap*>(nullptr)).Value(), nullptr);
}

TEST(VariantTest, TextsKeepTheirBytesThroughTheArchive)
{
    for (int len : {0, 1, 254, 255, 256, 70000}) {
        std::string text(static_cast<size_t>(len), 'a');
        for (int i = 0; i < len; ++i)
            text[static_cast<size_t>(i)] = static_cast<char>(1 + i % 250);
        CVariantString v(CString(text.c_str()));
        auto back = LoadBack(kVariantString, SaveBytes(v));
        EXPECT_EQ(static_cast<CVariantString*>(back.get())->Value().str(), text) << len;

        // The module-side string array copies each text with its terminator.
        std::vector<CString> list{CString(text.c_str()), CString("x")};
        CVariantSdkStringArray arr(&list);
        auto backArr = LoadBack(kVariantSdkStringArray, SaveBytes(arr));
        auto* pArr = static_cast<QnSdkStringArray*>(backArr->GetValueAddress());
        ASSERT_EQ(pArr->count, 2u);
        EXPECT_EQ(std::string(pArr->pItems[0]), text);
        EXPECT_STREQ(pArr->pItems[1], "x");
    }
}

TEST(VariantTest, ArraysConvertBothWaysAndSurviveTheArchive)
{
    const std::vector<float> floats{1.0f, -2.5f, 3.0f};
    const std::vector<INT32> ints{7, -8};
    const std::vector<PointF> points{{1, 2}, {3, 4}};
    const std::vector<CString> texts{"one", "", "three"};

    CVariantSdkFloatArray sf(&floats);
    CVariantSdkIntArray si(&ints);
    CVariantSdkPointArray sp(&points);
    CVariantSdkStringArray ss(&texts);

    // Back to host values from the module-side records, as a module's outputs come.
    EXPECT_EQ(CVariantFloatVector(static_cast<QnSdkFloatArray*>(sf.GetValueAddress())).Value(), floats);
    EXPECT_EQ(CVariantIntVector(static_cast<QnSdkIntArray*>(si.GetValueAddress())).Value(), ints);
    auto hostPoints = CVariantPointVector(static_cast<QnSdkPointArray*>(sp.GetValueAddress())).Value();
    ASSERT_EQ(hostPoints.size(), 2u);
    EXPECT_TRUE(hostPoints[1].Equals(PointF(3, 4)));
    EXPECT_EQ(CVariantStringVector(static_cast<QnSdkStringArray*>(ss.GetValueAddress())).Value(), texts);

    struct Case {
        CVariant* value;
        size_t nBytes;   // count plus elements
    } cases[] = {{&sf, 4 + 12}, {&si, 4 + 8}, {&sp, 4 + 16}};
    for (const Case& c : cases) {
        const Bytes saved = SaveBytes(*c.value);
        EXPECT_EQ(saved.size(), c.nBytes) << c.value->GetType();
        EXPECT_EQ(SaveBytes(*LoadBack(c.value->GetType(), saved)), saved) << c.value->GetType();
    }
    // Host vectors save in the same form as their module-side twins.
    CVariantFloatVector hf{std::vector<float>(floats)};
    EXPECT_EQ(SaveBytes(hf), SaveBytes(sf));
    CVariantStringVector hs{std::vector<CString>(texts)};
    EXPECT_EQ(SaveBytes(hs), SaveBytes(ss));
}

TEST(VariantTest, EmptyHostVectorGivesNullModuleArray)
{
    const std::vector<INT32> none;
    for (auto p : {std::shared_ptr<CVariant>(new CVariantSdkIntArray(&none)),
                   std::shared_ptr<CVariant>(new CVariantSdkStringArray(static_cast<const std::vector<CString>*>(nullptr)))}) {
        auto* pRec = static_cast<QnSdkIntArray*>(p->GetValueAddress());
        EXPECT_EQ(pRec->count, 0u);
        EXPECT_EQ(pRec->pItems, nullptr);
        auto back = LoadBack(p->GetType(), SaveBytes(*p));
        EXPECT_EQ(static_cast<QnSdkIntArray*>(back->GetValueAddress())->pItems, nullptr);
    }
}

TEST(VariantTest, LoadRejectsCountsBeyondTheArchive)
{
    // A count far beyond the data must fail before anything is allocated.
    for (int type : {8, 9, 10, 11, 103, 104, 105, 106}) {
        const Bytes bytes = Le32({0x7FFFFFFF, 1});
        auto p = New(type);
        EXPECT_THROW(Read(bytes, [&](CArchive& ar) { p->Load(ar); }), CArchiveException) << type;
    }
    // A module bitmap whose rows are shorter than its pixels, or which claims more than is there.
    for (const Bytes& bytes : {Le32({4, 1, 8}), Le32({1, 100000, 4, 0})}) {
        auto p = New(kVariantSdkBitmap);
        EXPECT_THROW(Read(bytes, [&](CArchive& ar) { p->Load(ar); }), CArchiveException);
    }
}

TEST(VariantTest, SaveOnLoadingArchiveRaisesTheArchiveError)
{
    const Bytes bytes = Le32({1});
    CVariantInt v;
    EXPECT_THROW(Read(bytes, [&](CArchive& ar) { v.Save(ar); }), CArchiveException);
}

TEST(VariantTest, ModuleBitmapIsBuiltOverTheModulesPixels)
{
    // Two pixels per row with a padded stride of 12 bytes.
    BYTE pixels[2 * 12] = {};
    const UINT32 argb[4] = {0xFF102030, 0x80405060, 0x01020304, 0xFFFFFFFF};
    std::memcpy(pixels, &argb[0], 8);
    std::memcpy(pixels + 12, &argb[2], 8);
    QnSdkBitmap rec{2, 2, 12, pixels};
    CVariantBitmap v(&rec);
    ASSERT_NE(v.Value(), nullptr);
    EXPECT_EQ(v.Value()->GetWidth(), 2u);
    EXPECT_EQ(v.Value()->GetHeight(), 2u);
    Color c;
    v.Value()->GetPixel(0, 1, &c);
    EXPECT_EQ(c.GetValue(), 0x01020304u);
    // What the module writes into its memory later is what the bitmap shows.
    const UINT32 changed = 0xFF00FF00;
    std::memcpy(pixels + 12 + 4, &changed, 4);
    v.Value()->GetPixel(1, 1, &c);
    EXPECT_EQ(c.GetValue(), changed);

    // Through the archive as a PNG image.
    auto back = LoadBack(kVariantBitmap, SaveBytes(v));
    Bitmap* pBack = static_cast<CVariantBitmap*>(back.get())->Value();
    ASSERT_NE(pBack, nullptr);
    pBack->GetPixel(0, 0, &c);
    EXPECT_EQ(c.GetValue(), 0xFF102030u);

    // And back to the module side, a copy with the stride of the module's rows.
    CVariantSdkBitmap sdk(v.Value());
    const QnSdkBitmap& s = sdk.Value();
    ASSERT_NE(s.pPixels, nullptr);
    EXPECT_NE(s.pPixels, pixels);
    EXPECT_EQ(s.stride, 12);
    UINT32 first = 0;
    std::memcpy(&first, s.pPixels + 12, 4);
    EXPECT_EQ(first, 0x01020304u);
    EXPECT_EQ(SaveBytes(*LoadBack(kVariantSdkBitmap, SaveBytes(sdk))), SaveBytes(sdk));
}

TEST(VariantTest, UnusableModuleBitmapsGiveNoBitmap)
{
    BYTE pixels[16] = {};
    const QnSdkBitmap cases[] = {
        {2, 2, 8, nullptr}, {0, 2, 8, pixels}, {2, 0, 8, pixels},
        {2, 2, 4, pixels},    // rows shorter than their pixels
        {2, 2, -8, pixels},
        {1, 2, 6, pixels},    // rows that do not hold whole pixels
    };
    for (const QnSdkBitmap& rec : cases) {
        CVariantBitmap v(&rec);
        EXPECT_EQ(v.Value(), nullptr);
        EXPECT_EQ(SaveBytes(v), Bytes{0});
    }
    // Pixels with width 0 save as three zeros and load back empty.
    CVariantSdkBitmap sdk;
    sdk.Value().pPixels = new BYTE[4];
    sdk.Value().height = 1;
    sdk.Value().stride = 4;
    EXPECT_EQ(SaveBytes(sdk), Le32({0, 0, 0}));
    auto back = LoadBack(kVariantSdkBitmap, Le32({0, 0, 0}));
    EXPECT_EQ(static_cast<QnSdkBitmap*>(back->GetValueAddress())->pPixels, nullptr);
}

TEST(VariantTest, PremultipliedBitmapReachesTheModuleAsStraightArgb)
{
    Bitmap bmp(3, 1, PixelFormat32bppPARGB);
    bmp.SetPixel(2, 0, Color(0x80, 0xFF, 0, 0));
    CVariantSdkBitmap sdk(&bmp);
    const QnSdkBitmap& s = sdk.Value();
    ASSERT_NE(s.pPixels, nullptr);
    EXPECT_EQ(s.width, 3u);
    EXPECT_EQ(s.stride, 12);
    UINT32 px = 0;
    std::memcpy(&px, s.pPixels + 8, 4);
    EXPECT_EQ(px >> 24, 0x80u);
    EXPECT_GE((px >> 16) & 0xFF, 0xFCu);   // straight red, within rounding

    EXPECT_EQ(CVariantSdkBitmap(nullptr).Value().pPixels, nullptr);
}
