#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plugin/ExeIcon.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<BYTE>;

void Put16(Bytes& b, unsigned v)
{
    b.push_back(BYTE(v));
    b.push_back(BYTE(v >> 8));
}

void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

struct ImageSpec {
    BYTE width, height, colors;
    WORD planes, bits;
    Bytes data;
};

// An icon file: header, directory, then the images in the order given (or at the offsets given).
Bytes IconFile(const std::vector<ImageSpec>& images)
{
    Bytes file;
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, unsigned(images.size()));
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (const ImageSpec& image : images) {
        file.insert(file.end(), {image.width, image.height, image.colors, 0});
        Put16(file, image.planes);
        Put16(file, image.bits);
        Put32(file, uint32_t(image.data.size()));
        Put32(file, offset);
        offset += uint32_t(image.data.size());
    }
    for (const ImageSpec& image : images)
        file.insert(file.end(), image.data.begin(), image.data.end());
    return file;
}

const std::vector<ImageSpec> kTwoImages = {
    {16, 16, 0, 1, 32, {1, 2, 3}},
    {0, 0, 16, 1, 8, {9, 8, 7, 6, 5}},   // 256 x 256
};

std::string Write(const TempDir& dir, const char* pszName, const Bytes& bytes)
{
    const std::string path = dir.file(pszName);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(ExeIconTest, ParsesTheImagesInFileOrder)
{
    const Bytes file = IconFile(kTwoImages);
    std::vector<CIconImage> images;
    ASSERT_TRUE(ParseIconFile(file.data(), file.size(), images));
    ASSERT_EQ(images.size(), kTwoImages.size());
    for (size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(images[i].width, kTwoImages[i].width);
        EXPECT_EQ(images[i].height, kTwoImages[i].height);
        EXPECT_EQ(images[i].colorCount, kTwoImages[i].colors);
        EXPECT_EQ(images[i].planes, kTwoImages[i].planes);
        EXPECT_EQ(images[i].bitCount, kTwoImages[i].bits);
        EXPECT_EQ(images[i].bytes, kTwoImages[i].data);
    }
}

TEST(ExeIconTest, RefusesBrokenIconFiles)
{
    const Bytes good = IconFile(kTwoImages);
    auto with = [&](size_t at, std::initializer_list<BYTE> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
        return b;
    };
    struct Case {
        const char* pszLabel;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"short header", {0, 0, 1, 0, 1}},
        {"reserved word set", with(0, {1})},
        {"cursor file", with(2, {2})},
        {"no image", with(4, {0, 0})},
        {"more entries than bytes", with(4, {0xFF, 0xFF})},
        {"directory cut short", Bytes(good.begin(), good.begin() + 6 + 16 + 8)},
        {"image past the end", Bytes(good.begin(), good.end() - 1)},
        {"offset past the end", with(6 + 12, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"size wraps the offset", with(6 + 8, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"zero-byte image", with(6 + 8, {0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszLabel);
        std::vector<CIconImage> images(1);
        EXPECT_FALSE(ParseIconFile(c.bytes.data(), c.bytes.size(), images));
        EXPECT_TRUE(images.empty());
    }
}

TEST(ExeIconTest, GroupResourceListsTheImagesAsIdsOneToN)
{
    const Bytes file = IconFile(kTwoImages);
    std::vector<CIconImage> images;
    ASSERT_TRUE(ParseIconFile(file.data(), file.size(), images));
    const Bytes expected = {
        0, 0, 1, 0, 2, 0,                                  // header, two entries
        16, 16, 0, 0, 1, 0, 32, 0, 3, 0, 0, 0, 1, 0,       // id 1
        0, 0, 16, 0, 1, 0, 8, 0, 5, 0, 0, 0, 2, 0,         // id 2
    };
    EXPECT_EQ(BuildGroupIconResource(images), expected);
}

// An ELF program keeps no icon: success, untouched. Anything unreadable or broken fails.
TEST(ExeIconTest, ReplaceExeIcon)
{
    TempDir dir;
    const Bytes elf = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0};
    const std::string elfPath = Write(dir, "program", elf);
    const std::string pePath = Write(dir, "program.exe", {'M', 'Z', 0x90, 0, 3, 0});
    const std::string tinyPath = Write(dir, "tiny", {0x7F, 'E'});
    const std::string iconPath = Write(dir, "icon.ico", IconFile(kTwoImages));
    const std::string brokenIconPath = Write(dir, "broken.ico", {0, 0, 1, 0, 9, 0});
    struct Case {
        const char* pszLabel;
        std::string exe, icon;
        bool bResult;
    };
    const Case cases[] = {
        {"ELF", elfPath, iconPath, true},
        {"ELF, broken icon", elfPath, brokenIconPath, false},
        {"ELF, missing icon", elfPath, dir.file("missing.ico"), false},
        {"ELF, icon is a folder", elfPath, dir.path().string(), false},
        {"other executable kind", pePath, iconPath, false},
        {"file too short to tell", tinyPath, iconPath, false},
        {"missing executable", dir.file("missing"), iconPath, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszLabel);
        EXPECT_EQ(ReplaceExeIcon(c.exe.c_str(), c.icon.c_str()), c.bResult);
    }
    EXPECT_EQ(ReadAll(elfPath), elf);
}
