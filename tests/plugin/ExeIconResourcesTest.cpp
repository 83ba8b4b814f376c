#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plugin/ExeIcon.h"
#include "plugin/ExeIconResources.h"
#include "plugin/ProcessCapture.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<BYTE>;

void Set16(Bytes& b, size_t at, unsigned v)
{
    b[at] = BYTE(v);
    b[at + 1] = BYTE(v >> 8);
}

void Set32(Bytes& b, size_t at, uint32_t v)
{
    Set16(b, at, v & 0xFFFF);
    Set16(b, at + 2, v >> 16);
}

uint32_t Get32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

constexpr size_t kPeAt = 0x40;
constexpr size_t kOptionalAt = kPeAt + 24;
constexpr size_t kSectionsAt = kOptionalAt + 240;
constexpr uint32_t kFileAlignment = 0x200;
// A 32-bit image's optional header is shorter, and its directories start earlier.
constexpr size_t kOptionalBytes32 = 224;
constexpr size_t kDirectoriesAt32 = kOptionalAt + 96;

struct SectionSpec {
    const char* pszName;
    uint32_t nRva;
    Bytes bytes;
};

// A 64-bit Windows executable with the sections given (laid out one after another in the file),
// the resource directory pointing at nResourceRva, and extra bytes after the sections.
Bytes BuildPe(const std::vector<SectionSpec>& sections, uint32_t nResourceRva, const Bytes& extra = {});

// The 32-bit form of an image with one code section and no resources.
Bytes BuildPe32()
{
    Bytes b = BuildPe({{".text", 0x1000, Text("code")}}, 0);
    const Bytes section(b.begin() + kSectionsAt, b.begin() + kSectionsAt + 40);
    std::fill(b.begin() + kOptionalAt, b.begin() + 0x200, 0);
    Set16(b, kPeAt + 20, kOptionalBytes32);
    Set16(b, kPeAt + 4, 0x14C);
    Set16(b, kOptionalAt, 0x10B);
    Set32(b, kOptionalAt + 16, 0x1000);
    Set32(b, kOptionalAt + 28, 0x400000);   // image base
    Set32(b, kOptionalAt + 32, 0x1000);
    Set32(b, kOptionalAt + 36, kFileAlignment);
    Set16(b, kOptionalAt + 48, 6);
    Set32(b, kOptionalAt + 56, 0x2000);
    Set32(b, kOptionalAt + 60, 0x200);
    Set16(b, kOptionalAt + 68, 2);
    Set32(b, kOptionalAt + 92, 16);
    std::copy(section.begin(), section.end(), b.begin() + kOptionalAt + kOptionalBytes32);
    return b;
}

Bytes BuildPe(const std::vector<SectionSpec>& sections, uint32_t nResourceRva, const Bytes& extra)
{
    Bytes b(0x200, 0);
    b[0] = 'M';
    b[1] = 'Z';
    Set32(b, 0x3C, kPeAt);
    std::copy_n("PE\0\0", 4, b.begin() + kPeAt);
    Set16(b, kPeAt + 4, 0x8664);
    Set16(b, kPeAt + 6, unsigned(sections.size()));
    Set16(b, kPeAt + 20, 240);
    Set16(b, kPeAt + 22, 0x22);
    Set16(b, kOptionalAt, 0x20B);
    Set32(b, kOptionalAt + 16, 0x1000);        // entry point
    Set32(b, kOptionalAt + 28, 1);             // image base 0x100000000
    Set32(b, kOptionalAt + 32, 0x1000);
    Set32(b, kOptionalAt + 36, kFileAlignment);
    Set16(b, kOptionalAt + 48, 6);             // subsystem version
    Set32(b, kOptionalAt + 60, 0x200);
    Set16(b, kOptionalAt + 68, 2);
    Set32(b, kOptionalAt + 108, 16);
    uint32_t nImageEnd = 0x1000;
    for (size_t i = 0; i < sections.size(); ++i) {
        const SectionSpec& s = sections[i];
        const size_t h = kSectionsAt + 40 * i;
        std::copy_n(s.pszName, std::min<size_t>(8, std::char_traits<char>::length(s.pszName)), b.begin() + long(h));
        const uint32_t nRaw = uint32_t((s.bytes.size() + kFileAlignment - 1) / kFileAlignment * kFileAlignment);
        Set32(b, h + 8, uint32_t(s.bytes.size()));
        Set32(b, h + 12, s.nRva);
        Set32(b, h + 16, nRaw);
        Set32(b, h + 20, uint32_t(b.size()));
        Set32(b, h + 36, 0x40000040u);
        if (s.nRva == nResourceRva) {
            Set32(b, kOptionalAt + 112 + 16, s.nRva);
            Set32(b, kOptionalAt + 112 + 20, uint32_t(s.bytes.size()));
        }
        b.insert(b.end(), s.bytes.begin(), s.bytes.end());
        b.resize(b.size() + (nRaw - s.bytes.size()), 0);
        nImageEnd = std::max(nImageEnd, (s.nRva + uint32_t(s.bytes.size()) + 0xFFF) / 0x1000 * 0x1000);
    }
    Set32(b, kOptionalAt + 56, nImageEnd);
    b.insert(b.end(), extra.begin(), extra.end());
    return b;
}

CResourceEntry Entry(CResourceId type, CResourceId name, WORD nLanguage, const std::string& data)
{
    CResourceEntry e;
    e.type = std::move(type);
    e.name = std::move(name);
    e.nLanguage = nLanguage;
    e.data = Text(data);
    return e;
}

CResourceId Named(const char16_t* psz)
{
    return {true, 0, psz};
}

CResourceId Num(WORD n)
{
    return CResourceId::Number(n);
}

// One line per resource: "type/name/language: data".
std::vector<std::string> Listing(const std::vector<CResourceEntry>& entries)
{
    auto id = [](const CResourceId& i) {
        return i.bNamed ? std::string(i.name.begin(), i.name.end()) : std::to_string(i.nId);
    };
    std::vector<std::string> lines;
    for (const CResourceEntry& e : entries)
        lines.push_back(id(e.type) + "/" + id(e.name) + "/" + std::to_string(e.nLanguage) + ": "
                        + std::string(e.data.begin(), e.data.end()));
    return lines;
}

// An icon file of two images whose bytes are "first" and "second!".
Bytes IconFile()
{
    const Bytes images[] = {Text("first"), Text("second!")};
    Bytes b(6 + 2 * 16, 0);
    Set16(b, 2, 1);
    Set16(b, 4, 2);
    for (int i = 0; i < 2; ++i) {
        const size_t e = 6 + 16 * size_t(i);
        b[e] = BYTE(16 * (i + 1));
        b[e + 1] = BYTE(16 * (i + 1));
        Set16(b, e + 4, 1);
        Set16(b, e + 6, 32);
        Set32(b, e + 8, uint32_t(images[i].size()));
        Set32(b, e + 12, uint32_t(b.size()));
        b.insert(b.end(), images[i].begin(), images[i].end());
    }
    return b;
}

std::string GroupText()
{
    std::vector<CIconImage> images;
    const Bytes icon = IconFile();
    EXPECT_TRUE(ParseIconFile(icon.data(), icon.size(), images));
    const Bytes group = BuildGroupIconResource(images);
    return std::string(group.begin(), group.end());
}

std::string Write(const TempDir& dir, const std::string& name, const Bytes& bytes)
{
    const std::string path = dir.file(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::vector<CResourceEntry> kExisting = {
    Entry(Num(16), Num(1), 1033, "version"),
    Entry(Named(u"MODULE"), Num(4000), 0, "module"),
    Entry(Num(3), Num(1), 0, "old icon"),
    Entry(Num(3), Num(1), 1033, "old US icon"),
};

} // namespace

// The resource table written for a section reads back entry for entry, sorted, named types first.
TEST(ExeIconResourcesTest, TableRoundTrips)
{
    const Bytes section = BuildResourceSection(kExisting, 0x2000);
    const Bytes pe = BuildPe({{".text", 0x1000, Text("code")}, {".rsrc", 0x2000, section}}, 0x2000);
    std::vector<CResourceEntry> read;
    ASSERT_TRUE(ReadPeResources(pe, read));
    EXPECT_EQ(Listing(read), (std::vector<std::string>{"MODULE/4000/0: module", "3/1/0: old icon",
                                                       "3/1/1033: old US icon", "16/1/1033: version"}));

    std::vector<CResourceEntry> none{Entry(Num(1), Num(1), 0, "x")};
    EXPECT_TRUE(ReadPeResources(BuildPe({{".text", 0x1000, Text("code")}}, 0), none));
    EXPECT_TRUE(none.empty());
}

// Where the icon goes, by the image's layout; every other resource and the bytes after the sections stay.
TEST(ExeIconResourcesTest, ReplaceExeIconInWindowsExecutables)
{
    const std::string group = GroupText();
    const std::vector<std::string> newOnly = {"3/1/0: first", "3/2/0: second!", "14/128/1033: " + group};
    const std::vector<std::string> merged = {"MODULE/4000/0: module", "3/1/0: first",  "3/1/1033: old US icon",
                                             "3/2/0: second!",        "14/128/1033: " + group, "16/1/1033: version"};
    const Bytes table = BuildResourceSection(kExisting, 0x2000);
    const Bytes extra = Text("appended bundle bytes");
    struct Case {
        const char* pszLabel;
        Bytes pe;
        std::vector<std::string> expected;
        size_t nSections;
        Bytes tail;
        size_t nDirectoriesAt = kOptionalAt + 112;
        const char* pszFormat = "pei-x86-64";
    };
    const Case cases[] = {
        {"no resources yet", BuildPe({{".text", 0x1000, Text("code")}}, 0), newOnly, 2, {}},
        {"32-bit image", BuildPe32(), newOnly, 2, {}, kDirectoriesAt32, "pei-i386"},
        {"resource section last", BuildPe({{".text", 0x1000, Text("code")}, {".rsrc", 0x2000, table}}, 0x2000),
         merged, 2, {}},
        {"resource section before another",
         BuildPe({{".text", 0x1000, Text("code")}, {".rsrc", 0x2000, table}, {".reloc", 0x3000, Text("relocs")}},
                 0x2000),
         merged, 4, {}},
        {"bytes after the sections",
         BuildPe({{".text", 0x1000, Text("code")}, {".rsrc", 0x2000, table}}, 0x2000, extra), merged, 2, extra},
        {"no resources, bytes after", BuildPe({{".text", 0x1000, Text("code")}}, 0, extra), newOnly, 2, extra},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszLabel);
        TempDir dir;
        const std::string exe = Write(dir, "program.exe", c.pe);
        const std::string icon = Write(dir, "icon.ico", IconFile());
        ASSERT_TRUE(ReplaceExeIcon(exe.c_str(), icon.c_str()));
        const Bytes after = ReadAll(exe);
        std::vector<CResourceEntry> read;
        ASSERT_TRUE(ReadPeResources(after, read));
        EXPECT_EQ(Listing(read), c.expected);
        EXPECT_EQ(after[kPeAt + 6], c.nSections);
        EXPECT_TRUE(std::equal(c.tail.rbegin(), c.tail.rend(), after.rbegin()));
        // The code section is where it was.
        EXPECT_EQ(std::string(after.begin() + 0x200, after.begin() + 0x204), "code");
        const uint32_t nImageSize = Get32(after, kOptionalAt + 56);
        EXPECT_EQ(nImageSize % 0x1000, 0u);
        EXPECT_GT(nImageSize, Get32(after, c.nDirectoriesAt + 16));
        EXPECT_NE(Get32(after, c.nDirectoriesAt + 20), 0u);

        // The system's own object tool reads the result as a well-formed image.
        CProcessOutput dump = RunProcess("/usr/bin/objdump", {"-p", exe.c_str()}, "", true, false);
        if (!dump.bStarted)
            continue;
        EXPECT_EQ(dump.nExitCode, 0) << dump.text.str();
        EXPECT_EQ(dump.text.Find("warning"), -1) << dump.text.str();
        EXPECT_NE(dump.text.Find(c.pszFormat), -1) << dump.text.str();
        // Its walk of the table finds the same leaves, in the same order, of the same sizes.
        std::vector<size_t> leafSizes, expectedSizes;
        const std::string text = dump.text.str();
        for (size_t at = text.find("Leaf:"); at != std::string::npos; at = text.find("Leaf:", at + 1)) {
            const size_t sizeAt = text.find("Size: 0x", at);
            ASSERT_NE(sizeAt, std::string::npos);
            leafSizes.push_back(std::stoul(text.substr(sizeAt + 8, 8), nullptr, 16));
        }
        for (const std::string& line : c.expected)
            expectedSizes.push_back(line.size() - line.find(": ") - 2);
        EXPECT_EQ(leafSizes, expectedSizes);
    }
}

// A broken image, or one without room for another section header, is left as it was.
TEST(ExeIconResourcesTest, BrokenImagesAreLeftAlone)
{
    const Bytes good = BuildPe({{".text", 0x1000, Text("code")}, {".rsrc", 0x2000, BuildResourceSection(kExisting, 0x2000)}},
                               0x2000);
    auto changed = [&](size_t at, uint32_t v) {
        Bytes b = good;
        Set32(b, at, v);
        return b;
    };
    const Bytes fourSections = BuildPe({{".a", 0x1000, Text("a")}, {".b", 0x2000, Text("b")},
                                        {".c", 0x3000, Text("c")}, {".d", 0x4000, Text("d")}},
                                       0);
    const size_t nTableAt = 0x400;   // the resource section's bytes in the file
    // Three levels of 1,000 entries, each level's entries all sharing one directory below: a
    // billion leaves for a walk that does not notice.
    Bytes shared(3 * (16 + 8 * 1000) + 16, 0);
    for (uint32_t level = 0; level < 3; ++level) {
        const size_t at = level * (16 + 8 * 1000);
        Set16(shared, at + 14, 1000);
        const uint32_t nNext = uint32_t(at + 16 + 8 * 1000);
        for (uint32_t i = 0; i < 1000; ++i) {
            Set32(shared, at + 16 + 8 * i, i);
            Set32(shared, at + 16 + 8 * i + 4, level < 2 ? 0x80000000u | nNext : nNext);
        }
    }
    Set32(shared, shared.size() - 16, 0x2000);   // one valid leaf: the section's first byte
    Set32(shared, shared.size() - 12, 1);
    struct Case {
        const char* pszLabel;
        Bytes pe;
    };
    const Case cases[] = {
        {"signature offset past the end", changed(0x3C, 0x7FFFFFF0)},
        {"no signature", changed(kPeAt, 0x12345678)},
        {"unknown optional header", changed(kOptionalAt, 0x30B)},
        {"section bytes past the end", changed(kSectionsAt + 40 + 20, 0x7FFF0000)},
        {"too many sections", changed(kPeAt + 4, 0xFFFF8664)},
        {"directory entry count past the table", changed(nTableAt + 12, 0xFFFF0000)},
        {"subdirectory past the table", changed(nTableAt + 16 + 4, 0x80007FF0)},
        {"data outside every section",
         BuildPe({{".text", 0x1000, Text("code")}, {".rsrc", 0x2000, BuildResourceSection(kExisting, 0x9000)}}, 0x2000)},
        {"no room for another section header", fourSections},
        {"directories shared between entries", BuildPe({{".text", 0x1000, Text("code")}, {".rsrc", 0x2000, shared}}, 0x2000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszLabel);
        TempDir dir;
        const std::string exe = Write(dir, "program.exe", c.pe);
        const std::string icon = Write(dir, "icon.ico", IconFile());
        EXPECT_FALSE(ReplaceExeIcon(exe.c_str(), icon.c_str()));
        EXPECT_EQ(ReadAll(exe), c.pe);
    }
}
