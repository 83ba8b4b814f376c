#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/FileSystem.h"
#include "plugin/FontDescription.h"
#include "plugin/FontStore.h"
#include "tests/support/ArchiveBytes.h"

namespace {


const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// A font that is on the system as a file but not among its installed fonts.
const char* const kUninstalledFont = "/usr/lib/ruby/3.1.0/rdoc/generator/template/darkfish/fonts/SourceCodePro-Regular.ttf";

Bytes FileBytes(const char* path)
{
    CFile file(path, CFile::modeRead | CFile::typeBinary);
    Bytes bytes(static_cast<size_t>(file.GetLength()));
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

std::string FamilyOf(Gdiplus::Font* pFont)
{
    Gdiplus::FontFamily family;
    if (!pFont || pFont->GetFamily(&family) != Gdiplus::Ok)
        return "";
    return family.GetNameUtf8();
}

// What "Arial" turns into on this machine.
std::string ArialHere()
{
    Gdiplus::FontFamily arial(u"Arial");
    return arial.IsAvailable() ? arial.GetNameUtf8() : Gdiplus::FontFamily::GenericSansSerif()->GetNameUtf8();
}

} // namespace

TEST(FontStore, FontsBlockRoundTripsByteExact)
{
    CFontStore store;
    ASSERT_TRUE(store.AddFontFile(kDejaVuSans));
    Bytes font = FileBytes(kDejaVuSans);
    Bytes block = Write([&](CArchive& ar) { store.Save(ar); });

    Bytes expected = Write([&](CArchive& ar) {
        ar << 1u << static_cast<UINT>(font.size());
        ar.Write(font.data(), static_cast<UINT>(font.size()));
    });
    EXPECT_EQ(expected, block);

    CFontStore loaded;
    EXPECT_EQ(0u, Read(block, [&](CArchive& ar) { loaded.Load(ar, 171); }));
    EXPECT_EQ(1, loaded.GetFontCount());
    EXPECT_EQ(block, Write([&](CArchive& ar) { loaded.Save(ar); }));

    std::vector<CString> embedded;
    loaded.AppendFamilyNames(embedded, kFontNamesEmbedded);
    EXPECT_EQ(std::vector<CString>{"DejaVu Sans"}, embedded);
}

TEST(FontStore, FamilyNamesListEmbeddedBeforeInstalled)
{
    CFontStore store;
    ASSERT_TRUE(store.AddFontFile(kDejaVuSans));
    std::vector<CString> installed;
    store.AppendFamilyNames(installed, kFontNamesInstalled);
    ASSERT_FALSE(installed.empty());

    std::vector<CString> both = {"kept"};
    store.AppendFamilyNames(both, kFontNamesEmbedded | kFontNamesInstalled);
    ASSERT_EQ(installed.size() + 2, both.size());
    EXPECT_EQ("kept", both[0]);
    EXPECT_EQ("DejaVu Sans", both[1]);
    EXPECT_TRUE(std::equal(installed.begin(), installed.end(), both.begin() + 2));
}

TEST(FontStore, RefusesWhatIsNoFont)
{
    CFontStore store;
    Bytes garbage(4096, 0x33);
    EXPECT_FALSE(store.AddFontData(garbage.data(), garbage.size()));
    EXPECT_FALSE(store.AddFontFile("/nonexistent/qn/font.ttf"));
    EXPECT_EQ(0, store.GetFontCount());

    // Read from a block, such bytes stay, so that a save writes back what was read.
    Bytes block = Write([&](CArchive& ar) {
        ar << 1u << static_cast<UINT>(garbage.size());
        ar.Write(garbage.data(), static_cast<UINT>(garbage.size()));
    });
    Read(block, [&](CArchive& ar) { store.Load(ar, 171); });
    EXPECT_EQ(1, store.GetFontCount());
    EXPECT_EQ(block, Write([&](CArchive& ar) { store.Save(ar); }));
    std::vector<CString> names;
    store.AppendFamilyNames(names, kFontNamesEmbedded);
    EXPECT_TRUE(names.empty());
}

TEST(FontStore, MalformedFontsBlockRaisesAndKeepsTheFonts)
{
    struct Case {
        const char* name;
        Bytes block;
    } cases[] = {
        {"empty", {}},
        {"more than 256 fonts", Write([](CArchive& ar) { ar << 257u; })},
        {"count beyond the bytes", Write([](CArchive& ar) { ar << 200u << 0u; })},
        {"font above 32 MiB", Write([](CArchive& ar) { ar << 1u << ((32u << 20) + 1); })},
        {"length beyond the bytes", Write([](CArchive& ar) { ar << 1u << 1000u << 0u; })},
    };
    for (const Case& c : cases) {
        CFontStore store;
        ASSERT_TRUE(store.AddFontFile(kDejaVuSans));
        EXPECT_THROW(Read(c.block, [&](CArchive& ar) { store.Load(ar, 171); }), CArchiveException) << c.name;
        EXPECT_EQ(1, store.GetFontCount()) << c.name;
    }
}

TEST(FontSpec, EmptyFaceBecomesArial)
{
    EXPECT_EQ("Arial", CFontSpec("", 2.0f, 1).GetFace());
    EXPECT_EQ("Arial", CFontSpec("", {"Lato"}, 2.0f, 1).GetFace());
    EXPECT_EQ("Arial", CFontSpec().GetFace());
    CFontSpec desc("Lato", {"DejaVu Sans"}, 3.0f, 2);
    EXPECT_EQ("Lato", GetFontFaceName(&desc));
    EXPECT_EQ("", GetFontFaceName(nullptr));
}

TEST(FontSpec, LoadReadsFallbacksOnlyAboveVersion170)
{
    Bytes fields = Write([](CArchive& ar) {
        ar << CString("DejaVu Sans") << 12.5f << 3;
        ar << 2 << CString("Lato") << CString("DejaVu Serif");
    });
    struct Case {
        int version;
        size_t fallbacks;
        ULONGLONG unread;
    } cases[] = {{160, 0, 4 + 5 + 13}, {170, 0, 4 + 5 + 13}, {171, 2, 0}};
    for (const Case& c : cases) {
        CFontSpec desc("Other", {"x"}, 1.0f, 0);
        EXPECT_EQ(c.unread, Read(fields, [&](CArchive& ar) { desc.Load(ar, c.version); })) << c.version;
        EXPECT_EQ("DejaVu Sans", desc.GetFace());
        EXPECT_EQ(12.5f, desc.GetSize());
        EXPECT_EQ(3, desc.GetStyle());
        EXPECT_EQ(c.fallbacks, desc.GetFallbacks().size()) << c.version;
    }

    // Save always writes the fallbacks, and reads back at the current version.
    CFontSpec written("Lato", {"DejaVu Sans", "DejaVu Serif"}, 7.0f, 9);
    Bytes saved = Write([&](CArchive& ar) { written.Save(ar); });
    CFontSpec read;
    Read(saved, [&](CArchive& ar) { read.Load(ar, 171); });
    EXPECT_EQ(written.GetFallbacks(), read.GetFallbacks());
    EXPECT_EQ(9, read.GetStyle());

    for (int count : {-1, 1000}) {
        Bytes lying = Write([count](CArchive& ar) { ar << CString("A") << 1.0f << 0 << count; });
        CFontSpec desc;
        EXPECT_THROW(Read(lying, [&](CArchive& ar) { desc.Load(ar, 171); }), CArchiveException) << count;
    }
}

TEST(FontSpec, CopiesKeepTheDescriptionButNotTheFont)
{
    CFontSpec desc("DejaVu Sans", {"Lato"}, 4.0f, 1);
    Gdiplus::Font* pFont = desc.GetGdiplusFont(nullptr);
    ASSERT_NE(nullptr, pFont);
    EXPECT_EQ(pFont, desc.GetGdiplusFont(nullptr)) << "made once";

    std::unique_ptr<CFontSpec> pClone(CloneWithSize(&desc, 9.0f));
    ASSERT_NE(nullptr, pClone);
    EXPECT_EQ(9.0f, pClone->GetSize());
    EXPECT_EQ(desc.GetFallbacks(), pClone->GetFallbacks());
    EXPECT_EQ(9.0f, pClone->GetGdiplusFont(nullptr)->GetSize());
    EXPECT_EQ(nullptr, CloneWithSize(nullptr, 1.0f));

    CFontSpec copy;
    copy.CopyFrom(desc);
    EXPECT_EQ("DejaVu Sans", copy.GetFace());
    EXPECT_NE(pFont, copy.GetGdiplusFont(nullptr));
    // A face that setup.sh installs, so that the family shows which description made the font.
    desc = CFontSpec("DejaVu Serif", 2.0f, 0);
    EXPECT_EQ("DejaVu Serif", FamilyOf(desc.GetGdiplusFont(nullptr))) << "assignment drops the cached font";
}

TEST(FontSpec, DrawingFontComesFromInstalledThenEmbeddedThenFallbacksThenArial)
{
    CFontStore store;
    bool haveUninstalled = PathFileExists(kUninstalledFont) && !Gdiplus::FontFamily(u"Source Code Pro").IsAvailable() &&
                           store.AddFontFile(kUninstalledFont);
    std::string arial = ArialHere();
    struct Case {
        const char* face;
        std::vector<CString> fallbacks;
        bool withStore;
        std::string family;
        bool needsUninstalled;
    } cases[] = {
        {"DejaVu Sans", {}, false, "DejaVu Sans", false},
        {"dejavu serif", {}, true, "DejaVu Serif", false},
        {"No Such Face", {"Also Missing", "DejaVu Serif", "Lato"}, false, "DejaVu Serif", false},
        {"No Such Face", {}, false, arial, false},
        {"Source Code Pro", {}, true, "Source Code Pro", true},
        {"Source Code Pro", {}, false, arial, true},
        {"No Such Face", {"Source Code Pro"}, true, "Source Code Pro", true},
    };
    for (const Case& c : cases) {
        if (c.needsUninstalled && !haveUninstalled)
            continue;
        CFontSpec desc(c.face, c.fallbacks, 6.5f, 1 | 8 | 32);
        Gdiplus::Font* pFont = desc.GetGdiplusFont(c.withStore ? &store : nullptr);
        ASSERT_NE(nullptr, pFont) << c.face;
        EXPECT_EQ(Gdiplus::Ok, pFont->GetLastStatus()) << c.face;
        EXPECT_EQ(c.family, FamilyOf(pFont)) << c.face << (c.withStore ? " with store" : "");
        EXPECT_EQ(6.5f, pFont->GetSize());
        EXPECT_EQ(Gdiplus::UnitPixel, pFont->GetUnit());
        EXPECT_EQ(1 | 8, pFont->GetStyle()) << "only the four style bits";
    }
    if (!haveUninstalled)
        GTEST_SKIP() << "no font file outside the installed fonts to embed";
}
