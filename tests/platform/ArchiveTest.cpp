#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "plugin/AllocationProbe.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes ContentsOf(CMemFile& file)
{
    const BYTE* p = file.GetData();
    return Bytes(p, p + file.GetLength());
}

// A memory file holding exactly these bytes, positioned at the start.
void Fill(CMemFile& file, const Bytes& bytes)
{
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
}

int ArchiveCause(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return -1;
}

// ---------------------------------------------------------------- archive strings

struct PrefixCase {
    size_t nLength;
    Bytes prefix;
};

TEST(ArchiveStringTest, LengthPrefixesAndRoundTrip)
{
    const PrefixCase cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE(c.nLength);
        CString text;
        for (size_t i = 0; i < c.nLength; ++i)
            text.AppendChar(static_cast<char>('a' + i % 26));
        CMemFile file(100000);
        {
            CArchive ar(&file, CArchive::store);
            ar << text << BYTE(0x5A);   // a marker after the string shows where it ends
        }
        Bytes bytes = ContentsOf(file);
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.nLength + 1);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(c.prefix.size())), c.prefix);

        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        CString back;
        BYTE marker = 0;
        ar >> back >> marker;
        EXPECT_TRUE(back == text);
        EXPECT_EQ(marker, 0x5A);
    }
}

TEST(ArchiveStringTest, SixteenBitCharactersReadAsAnsi)
{
    struct WideCase {
        const char* name;
        Bytes bytes;
        std::string expected;
    };
    Bytes longForm = {0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01};   // nested 16-bit length 300
    std::string longText;
    for (int i = 0; i < 300; ++i) {
        longForm.push_back(0xE9);
        longForm.push_back(0x00);
        longText.push_back('\xE9');
    }
    const WideCase cases[] = {
        {"short", {0xFF, 0xFE, 0xFF, 0x03, 'A', 0x00, 0xE9, 0x00, 0xAC, 0x20}, "A\xE9\x80"},
        {"empty", {0xFF, 0xFE, 0xFF, 0x00}, ""},
        {"unmappable", {0xFF, 0xFE, 0xFF, 0x01, 0x00, 0x4E}, "?"},
        {"nested 16-bit length", longForm, longText},
    };
    for (const WideCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMemFile file;
        Bytes bytes = c.bytes;
        bytes.push_back(0x7B);
        Fill(file, bytes);
        CArchive ar(&file, CArchive::load);
        CString s;
        BYTE after = 0;
        ar >> s >> after;
        EXPECT_EQ(s.str(), c.expected);
        EXPECT_EQ(after, 0x7B);
    }
}

TEST(ArchiveStringTest, ImpossibleLengthRaisesEndOfFileWithoutAllocating)
{
    struct LengthCase {
        const char* name;
        Bytes bytes;
    };
    const LengthCase cases[] = {
        {"32-bit length 2^31, 3 bytes left", {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 'a', 'b', 'c'}},
        {"16-bit chars, 2^30 of them", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x40, 'a', 'b', 'c'}},
        {"64-bit length", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x10, 'a', 'b', 'c'}},
        {"64-bit length of 16-bit chars that overflows",
         {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}},
        {"16-bit length 300, 3 bytes left", {0xFF, 0x2C, 0x01, 'a', 'b', 'c'}},
        {"prefix cut short", {0xFF, 0xFF}},
    };
    {
        // The tracker itself: a real 70000-byte string is seen.
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ar << CString('q', 70000);
        }
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        CString s;
        CAllocationProbe largest;
        ar >> s;
        EXPECT_GE(largest.Largest(), 70000u);
    }
    TempDir dir;
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            CMemFile file;
            Fill(file, c.bytes);
            CArchive ar(&file, CArchive::load);
            CString s;
            CAllocationProbe largest;
            EXPECT_EQ(ArchiveCause([&] { ar >> s; }), CArchiveException::endOfFile);
            EXPECT_LT(largest.Largest(), 64u * 1024);
        }
        {
            std::string path = dir.file("short.bin");
            {
                CFile out(path.c_str(), CFile::modeCreate | CFile::modeWrite);
                out.Write(c.bytes.data(), static_cast<UINT>(c.bytes.size()));
            }
            CFile in(path.c_str(), CFile::modeRead);
            CArchive ar(&in, CArchive::load);
            CString s;
            CAllocationProbe largest;
            EXPECT_EQ(ArchiveCause([&] { ar >> s; }), CArchiveException::endOfFile);
            EXPECT_LT(largest.Largest(), 64u * 1024);
        }
    }
}

// ---------------------------------------------------------------- scalars

TEST(ArchiveTest, TruncatedScalarRaisesEndOfFile)
{
    struct TruncCase {
        const char* name;
        size_t nSize;
        std::function<void(CArchive&)> read;
    };
    const TruncCase cases[] = {
        {"BYTE", 1, [](CArchive& ar) { BYTE v; ar >> v; }},
        {"bool", 1, [](CArchive& ar) { bool v; ar >> v; }},
        {"char", 1, [](CArchive& ar) { char v; ar >> v; }},
        {"WORD", 2, [](CArchive& ar) { WORD v; ar >> v; }},
        {"short", 2, [](CArchive& ar) { short v; ar >> v; }},
        {"DWORD", 4, [](CArchive& ar) { DWORD v; ar >> v; }},
        {"LONG", 4, [](CArchive& ar) { LONG v; ar >> v; }},
        {"float", 4, [](CArchive& ar) { float v; ar >> v; }},
        {"double", 8, [](CArchive& ar) { double v; ar >> v; }},
        {"LONGLONG", 8, [](CArchive& ar) { LONGLONG v; ar >> v; }},
        {"ULONGLONG", 8, [](CArchive& ar) { ULONGLONG v; ar >> v; }},
        {"count", 6, [](CArchive& ar) { ar.ReadCount(); }},
    };
    for (const TruncCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMemFile file;
        Bytes bytes(c.nSize - 1, 0xFF);
        if (std::string(c.name) == "count")
            bytes[2] = 0x00;   // 0xFFFF announces a 32-bit count, of which one byte is missing
        bytes.insert(bytes.begin(), 0x11);   // one byte read fine first
        Fill(file, bytes);
        CArchive ar(&file, CArchive::load);
        BYTE first;
        ar >> first;
        EXPECT_EQ(ArchiveCause([&] { c.read(ar); }), CArchiveException::endOfFile);
    }
}

void WriteEveryScalar(CArchive& ar)
{
    ar << BYTE(0xAB) << char('z') << true << false << WORD(0xBEEF) << short(-2) << DWORD(0xDEADBEEF)
       << LONG(-3) << int(-4) << unsigned(5) << LONGLONG(-6) << ULONGLONG(0x0102030405060708ull) << 1.5f
       << -0.25 << CString("hi");
}

const Bytes kEveryScalar = {
    0xAB, 'z', 0x01, 0x00, 0xEF, 0xBE, 0xFE, 0xFF, 0xEF, 0xBE, 0xAD, 0xDE,
    0xFD, 0xFF, 0xFF, 0xFF, 0xFC, 0xFF, 0xFF, 0xFF, 0x05, 0x00, 0x00, 0x00,
    0xFA, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
    0x00, 0x00, 0xC0, 0x3F,                          // 1.5f
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0, 0xBF,  // -0.25
    0x02, 'h', 'i',
};

void ReadEveryScalar(CArchive& ar)
{
    BYTE by; char ch; bool t, f; WORD w; short sh; DWORD dw; LONG l; int i; unsigned u;
    LONGLONG ll; ULONGLONG ull; float fl; double d; CString s;
    ar >> by >> ch >> t >> f >> w >> sh >> dw >> l >> i >> u >> ll >> ull >> fl >> d >> s;
    EXPECT_EQ(by, 0xAB);
    EXPECT_EQ(ch, 'z');
    EXPECT_TRUE(t);
    EXPECT_FALSE(f);
    EXPECT_EQ(w, 0xBEEF);
    EXPECT_EQ(sh, -2);
    EXPECT_EQ(dw, 0xDEADBEEFu);
    EXPECT_EQ(l, -3);
    EXPECT_EQ(i, -4);
    EXPECT_EQ(u, 5u);
    EXPECT_EQ(ll, -6);
    EXPECT_EQ(ull, 0x0102030405060708ull);
    EXPECT_EQ(fl, 1.5f);
    EXPECT_EQ(d, -0.25);
    EXPECT_TRUE(s == "hi");
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
}

TEST(ArchiveTest, EveryScalarThroughMemoryFile)
{
    CMemFile file(16);
    {
        CArchive ar(&file, CArchive::store);
        WriteEveryScalar(ar);
        ar.Close();
    }
    EXPECT_EQ(ContentsOf(file), kEveryScalar);
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    ReadEveryScalar(ar);
}

TEST(ArchiveTest, EveryScalarThroughFileWithTinyBuffer)
{
    TempDir dir;
    std::string path = dir.file("scalars.bin");
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store, 5);
        WriteEveryScalar(ar);
        // No Close: the destructor must write the rest.
    }
    CFile file(path.c_str(), CFile::modeRead);
    Bytes bytes(file.GetLength());
    ASSERT_EQ(file.Read(bytes.data(), static_cast<UINT>(bytes.size())), bytes.size());
    EXPECT_EQ(bytes, kEveryScalar);
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load, 5);
    ReadEveryScalar(ar);
}

TEST(ArchiveTest, BlocksAcrossBufferEdges)
{
    // Reads and writes of every size around the buffer size, mixed with single bytes.
    const int kBuf = 8;
    Bytes blob(200);
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<BYTE>(i * 7 + 3);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store, kBuf);
        for (UINT n = 0; n <= 2 * kBuf + 1; ++n) {
            ar << BYTE(n);
            ar.Write(blob.data(), n);
        }
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load, kBuf);
    for (UINT n = 0; n <= 2 * kBuf + 1; ++n) {
        BYTE tag = 0;
        ar >> tag;
        ASSERT_EQ(tag, n);
        Bytes got(n + 1, 0);
        ASSERT_EQ(ar.Read(got.data(), n), n);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + n, blob.begin()));
    }
    BYTE extra[4];
    EXPECT_EQ(ar.Read(extra, sizeof extra), 0u);
}

TEST(ArchiveTest, WrongModeRaises)
{
    CMemFile file;
    Fill(file, {1, 2, 3, 4});
    {
        CArchive ar(&file, CArchive::load);
        EXPECT_EQ(ArchiveCause([&] { ar << DWORD(1); }), CArchiveException::readOnly);
        EXPECT_EQ(ArchiveCause([&] { ar << CString("x"); }), CArchiveException::readOnly);
        EXPECT_EQ(ArchiveCause([&] { ar.WriteString("x"); }), CArchiveException::readOnly);
    }
    CMemFile out;
    CArchive ar(&out, CArchive::store);
    DWORD v;
    CString s;
    EXPECT_EQ(ArchiveCause([&] { ar >> v; }), CArchiveException::writeOnly);
    EXPECT_EQ(ArchiveCause([&] { ar >> s; }), CArchiveException::writeOnly);
}

TEST(ArchiveTest, ClosingALoadingArchiveLeavesFileAtFirstUnreadByte)
{
    CMemFile file;
    Fill(file, {0x10, 0x00, 0xAA, 0xBB, 0xCC});
    {
        CArchive ar(&file, CArchive::load);
        WORD w;
        ar >> w;
        EXPECT_EQ(w, 0x10);
        ar.Close();
    }
    EXPECT_EQ(file.GetPosition(), 2u);
}

TEST(ArchiveTest, CountForms)
{
    struct CountCase {
        DWORD_PTR nCount;
        size_t nBytes;
    };
    const CountCase cases[] = {
        {0, 2}, {0xFFFE, 2}, {0xFFFF, 6}, {0xFFFFFFFEull, 6}, {0xFFFFFFFFull, 14}, {0x123456789ull, 14},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.nCount);
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ar.WriteCount(c.nCount);
        }
        EXPECT_EQ(file.GetLength(), c.nBytes);
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        EXPECT_EQ(ar.ReadCount(), c.nCount);
    }
}

TEST(ArchiveTest, CheckAvailableRejectsCountsBeyondData)
{
    CMemFile file;
    Fill(file, Bytes(10, 0));
    CArchive ar(&file, CArchive::load, 4);
    BYTE b;
    ar >> b;   // 9 left, some buffered and some not
    ar.CheckAvailable(9);
    ar.CheckAvailable(3, 3);
    EXPECT_EQ(ArchiveCause([&] { ar.CheckAvailable(10); }), CArchiveException::endOfFile);
    EXPECT_EQ(ArchiveCause([&] { ar.CheckAvailable(5, 2); }), CArchiveException::endOfFile);
    EXPECT_EQ(ArchiveCause([&] { ar.CheckAvailable(1ull << 62, 8); }), CArchiveException::endOfFile);
}

TEST(ArchiveTest, TextLines)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.WriteString("one\r\ntwo\n\nthree\rstill three\nlast");
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load, 4);
    std::vector<std::string> lines;
    CString line;
    while (ar.ReadString(line))
        lines.push_back(line.str());
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "three\rstill three", "last"}));
}

} // namespace
