#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/win32/CodePage.h"
#include "plugin/BitmapStore.h"
#include "ruby/RubyDrawing.h"
#include "ruby/RubyDrawingFixture.h"
#include "ruby/RubyEdit.h"
#include "support/ImageProbe.h"
#include "support/TempDir.h"

using namespace Gdiplus;
using rubydraw::ErrorClass;
using rubydraw::ExpectInspections;
using rubydraw::Inspect;
using rubydraw::WithValue;

namespace {

std::string FileStart(const std::string& path, size_t n)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(n, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(n));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

}  // namespace

TEST(RubyBitmapTest, SizesInGridUnits)
{
    ExpectInspections({
        {"Bitmap.new.sizePixels", "[1, 1]"},
        {"Bitmap.new(4).sizePixels", "[32, 32]"},
        {"Bitmap.new(4, 2).sizePixels", "[32, 16]"},
        {"Bitmap.new([4, 2, 16]).sizePixels", "[64, 32]"},
        {"Bitmap.new(4, -1).sizePixels", "[32, 32]"},
        {"Bitmap.new(0.3).sizePixels", "[2, 2]"},
        {"Bitmap.new(-3, 1, 0).sizePixels", "[1, 8]"},
        {"Bitmap.new(4).width", "4.0"},
        {"Bitmap.new(4).width(16)", "2.0"},
        {"Bitmap.new(4).width(0)", "32.0"},
        {"Bitmap.new(4, 2).size", "[4.0, 2.0]"},
        {"Bitmap.new(4, 2).height(4)", "4.0"},
        {"Bitmap.new(4).widthPixels", "32"},
        {"Bitmap.new(4, 2).heightPixels", "16"},
        {"Bitmap.new('no such file here.png').sizePixels", "[1, 1]"},
        {"Bitmap.new(2).dup.sizePixels", "[16, 16]"},
    });
}

TEST(RubyBitmapTest, PixelsByPositionForms)
{
    ExpectInspections({
        {"Bitmap.new(1).getPixel(3)", "nil"},
        {"Bitmap.new(1).getPixel(1, 2, 3)", "nil"},
        {"Bitmap.new(1).getPixel([1, 2, 3])", "nil"},
        {"Bitmap.new(1).getPixel([-1, 0]).getARGB", "[255, 0, 0, 0]"},
        {"Bitmap.new(1).getPixel(8, 0).getARGB", "[255, 0, 0, 0]"},
        {"Bitmap.new(1).getPixel(0, 0).getARGB", "[0, 0, 0, 0]"},
        {"b = Bitmap.new(1); b.setPixel(2, 3, [1, 2, 3, 4]); b.getPixel([2, 3]).getARGB", "[1, 2, 3, 4]"},
        {"b = Bitmap.new(1); b.setPixel([2, 3], :red); b.getPixel(2, 3).getARGB", "[255, 255, 0, 0]"},
        {"b = Bitmap.new(1); b.setPixel(9, 0, :red); b.setPixel(2, :red); b.setPixel(0, 0)", "nil"},
        {"b = Bitmap.new(1); b.setPixel(1, 1, :red); c = b.dup; b.setPixel(1, 1, :blue); c.getPixel(1, 1).getARGB",
         "[255, 255, 0, 0]"},
    });
}

TEST(RubyBitmapTest, SavesByTypeAndLoadsAFile)
{
    TempDir dir;
    const auto path = [&](const char* name) { return dir.file(name); };
    struct Case {
        const char* name;
        const char* type;   // nil for none
        std::string magic;
    };
    const Case cases[] = {
        {"out.JPG", nullptr, "\xFF\xD8"},
        {"out.webp", nullptr, "\x89PNG"},
        {"out.bin", "'.Gif'", "GIF8"},
        {"out.png", nullptr, "\x89PNG"},
        {"out.bmp", nullptr, "BM"},
    };
    for (const Case& c : cases) {
        const std::string code = "b = Bitmap.new(2); b.setPixel(1, 1, :red); b.save('" + path(c.name) + "'" +
                                 (c.type ? std::string(", ") + c.type : std::string()) + ")";
        EXPECT_EQ(Inspect(code), "true") << c.name;
        EXPECT_EQ(FileStart(path(c.name), c.magic.size()), c.magic) << c.name;
    }
    ExpectInspections({
        {"Bitmap.new(1).save('')", "false"},
        {"Bitmap.new(1).save", "false"},
        {("Bitmap.new(1).save('" + dir.file("missing/folder/x.png") + "')").c_str(), "false"},
    });

    // A PNG written here comes back with its pixels.
    Bitmap written(3, 2, PixelFormat32bppARGB);
    written.SetPixel(2, 1, Color(255, 0, 200, 0));
    ASSERT_EQ(written.SaveAsPng(reinterpret_cast<const WCHAR*>(AnsiToUtf16(path("in.png")).c_str())), Ok);
    ExpectInspections({
        {("b = Bitmap.new('" + path("in.png") + "'); [b.sizePixels, b.getPixel(2, 1).getARGB]").c_str(),
         "[[3, 2], [255, 0, 200, 0]]"},
        {("Bitmap.new(:'" + path("in.png") + "').widthPixels").c_str(), "3"},
    });
    // A file that does not decode gives an object without an image that still answers.
    std::ofstream(path("junk.png")) << "not an image";
    ExpectInspections({
        {("b = Bitmap.new('" + path("junk.png") + "'); [b.sizePixels, b.getPixel(0, 0).getARGB, b.save('" +
          path("j2.png") + "'), b.dup.widthPixels, b.lock.toArray, TextureBrush.new(b)]")
             .c_str(),
         "[[0, 0], [255, 0, 0, 0], false, 0, [], nil]"},
    });
}

TEST(RubyBitmapTest, MarshalsAsPngHexOrStoreIndex)
{
    ExpectInspections({
        {"Bitmap.new(1)._dump(0)[0, 8]", "\"89504e47\""},
        {"Bitmap.new(1)._dump(0).size.even?", "true"},
        {"b = Bitmap.new(1); b.setPixel(3, 4, [9, 8, 7, 6]); c = Bitmap._load(b._dump(0)); "
         "[c.sizePixels, c.getPixel(3, 4).getARGB]",
         "[[8, 8], [9, 8, 7, 6]]"},
        {"b = Bitmap.new(2, 1); b.setPixel(0, 0, :red); Marshal.load(Marshal.dump(b)).getPixel(0, 0).getARGB",
         "[255, 255, 0, 0]"},
        {"Bitmap._load('')", "nil"},
        {"Bitmap._load('00999999').sizePixels", "[0, 0]"},
        {"Bitmap._load('0099999')", "nil"},
        {"Bitmap._load('00-12')", "nil"},
        {"Bitmap._load('zz').sizePixels", "[0, 0]"},
    });
    // An odd-length text names the store's bitmap by index, the index padded to an odd length.
    Bitmap stored(5, 3, PixelFormat32bppARGB);
    stored.SetPixel(4, 2, Color(255, 1, 2, 3));
    CBitmapStore& store = GetGlobalBitmapStore();
    CSharedBitmap* pEntry = store.AddBitmap(&stored);
    const int index = store.IndexOfEntry(pEntry);
    std::string text = "00" + std::to_string(index);
    if (std::to_string(index).size() % 2 == 0)
        text += " ";
    EXPECT_EQ(Inspect("b = Bitmap._load('" + text + "'); [b.sizePixels, b.getPixel(4, 2).getARGB]"),
              "[[5, 3], [255, 1, 2, 3]]");
    store.ReleaseEntry(pEntry);
}

TEST(RubyBitmapTest, LockedPixelData)
{
    ExpectInspections({
        {"b = Bitmap.new(0.25); d = b.lock; [d.width, d.height, d.bpp, d.toArray.size]", "[2, 2, 4, 16]"},
        {"b = Bitmap.new(0.25); d = b.lock; d.fromArray((1..20).to_a); a = d.toArray; b.unlock(d); "
         "[a.size, a[0, 4], b.getPixel(0, 0).getARGB]",
         "[16, [1, 2, 3, 4], [4, 3, 2, 1]]"},
        {"b = Bitmap.new(0.25); d = b.lock; d.fromArray([300, 2.7]); a = d.toArray[0, 2]; b.unlock(d); a", "[44, 2]"},
        {"b = Bitmap.new(0.25); d = b.lock; d.fromArray(7); b.unlock(d); [d.toArray, d.width]", "[[], 2]"},
        {"b = Bitmap.new(0.25); d = b.lock; b.unlock(d); b.unlock(d); b.lock.toArray.size", "16"},
        {"b = Bitmap.new(0.25); d = b.lock; (d.fromArray([1, 'x']) rescue $!.class)", "TypeError"},
        {"b = Bitmap.new(0.25); d = b.lock; d.pixels.is_a?(Integer)", "true"},
        {"(Bitmap.new(1).unlock(3) rescue $!.class)", "TypeError"},
        // Locked rows keep their bitmap alive; a view keeps the image it draws into.
        {"d = Bitmap.new(0.25).lock; GC.start; d.toArray.size", "16"},
        {"v = Bitmap.new(1).view; GC.start; v.fill(:red); v.sizePixels", "[8.0, 8.0]"},
    });
}

TEST(RubyBitmapTest, DumpNamesTheEnginesStoredBitmapByIndex)
{
    // A script component of an engine whose store holds 13 one-pixel bitmaps, pixel i at alpha i.
    CSynth synth;
    CInstCustom root(1, nullptr, nullptr, &synth);
    std::unique_ptr<CInst> pRuby(CreateInstById(CInstRubyEdit::kTypeId, &root, nullptr));
    ASSERT_NE(dynamic_cast<CInstRubyEdit*>(pRuby.get()), nullptr);
    CBitmapStore store;
    synth.m_pBitmapStore = &store;
    for (int i = 0; i < 13; ++i) {
        Bitmap one(1, 1, PixelFormat32bppARGB);
        one.SetPixel(0, 0, Color(static_cast<BYTE>(i + 1), 0, 0, 0));
        store.AddBitmap(&one);
    }
    struct Case {
        const char* code;
        bool bReferences;
        const char* expected;
    };
    const Case cases[] = {
        {"b = Bitmap.new; b.setPixel(0, 0, [6, 0, 0, 0]); b._dump(0)", true, "\"005\""},
        {"b = Bitmap.new; b.setPixel(0, 0, [13, 0, 0, 0]); b._dump(0)", true, "\"0012 \""},
        {"b = Bitmap.new; b.setPixel(0, 0, [13, 0, 0, 0]); b._dump(0)[0, 8]", false, "\"89504e47\""},
        {"b = Bitmap.new; b.setPixel(0, 0, [99, 0, 0, 0]); b._dump(0)[0, 8]", true, "\"89504e47\""},
        {"Bitmap._load('005').getPixel(0, 0).getARGB", true, "[6, 0, 0, 0]"},
        {"Bitmap._load('0012 ').getPixel(0, 0).getARGB", true, "[13, 0, 0, 0]"},
        {"Bitmap._load('0013 ')", true, "nil"},
    };
    for (const Case& c : cases) {
        UseBitmapStoreReferences = c.bReferences;
        std::string result;
        StartRubyThread();
        GetRubyInterpreter()->PostEvent(new CRubyThreadEventCustom(static_cast<CInstRubyEdit*>(pRuby.get()), [&] {
            int state = 0;
            const RubyValue v = RubyEvalProtected((std::string("(") + c.code + ").inspect").c_str(), state);
            result = state == 0 ? RubyValueToText(v).GetString() : RubyTakeErrorText().GetString();
        }, false, "Test"));
        EXPECT_EQ(result, c.expected) << c.code;
    }
    UseBitmapStoreReferences = true;
    synth.m_pBitmapStore = nullptr;
}
