#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "support/TempDir.h"

namespace {

std::string ReadAll(const std::string& nativePath)
{
    std::ifstream in(nativePath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& nativePath, const std::string& bytes)
{
    std::ofstream out(nativePath, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string WithBackslashes(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

int FileCause(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const CFileException& e) {
        return e.m_cause;
    }
    return -1;
}

// ---------------------------------------------------------------- CFile

TEST(FileTest, OpenFailuresGiveTheirCause)
{
    TempDir dir;
    struct OpenCase {
        const char* name;
        std::string path;
        UINT nFlags;
        int cause;
    };
    const OpenCase cases[] = {
        {"missing file", dir.file("missing.dat"), CFile::modeRead, CFileException::fileNotFound},
        {"missing file, write without create", dir.file("missing.dat"), CFile::modeWrite, CFileException::fileNotFound},
        {"missing folder", dir.file("nofolder/x.dat"), CFile::modeCreate | CFile::modeWrite, CFileException::badPath},
        {"a folder", dir.path().string(), CFile::modeRead, CFileException::accessDenied},
        {"empty path", "", CFile::modeRead, CFileException::badPath},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(c.path.c_str(), c.nFlags, &error));
        EXPECT_EQ(error.m_cause, c.cause);
        EXPECT_TRUE(error.m_strFileName == c.path.c_str());
        EXPECT_EQ(file.m_hFile, CFile::hFileNull);
        EXPECT_EQ(FileCause([&] { CFile thrown(c.path.c_str(), c.nFlags); }), c.cause);
    }
    CFile file;
    CFileException error;
    file.Open(dir.file("missing.dat").c_str(), CFile::modeRead, &error);
    EXPECT_EQ(error.m_lOsError, ENOENT);
    EXPECT_NE(std::string(error.what()).find("missing.dat"), std::string::npos);
}

TEST(FileTest, BackslashAndAnsiPaths)
{
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "sub");
    // "caf\xE9" is the ANSI spelling; on disk the name is UTF-8.
    std::string systemPath = WithBackslashes(dir.file("sub")) + "\\caf\xE9.txt";
    {
        CFile file(systemPath.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite);
        file.Write("abc", 3);
        EXPECT_TRUE(file.GetFilePath() == systemPath.c_str());
        EXPECT_TRUE(file.GetFileName() == "caf\xE9.txt");
        EXPECT_TRUE(file.GetFileTitle() == "caf\xE9");
    }
    EXPECT_EQ(ReadAll((dir.path() / "sub" / "caf\xC3\xA9.txt").string()), "abc");
}

TEST(FileTest, CreateTruncatesUnlessNoTruncate)
{
    TempDir dir;
    std::string path = dir.file("data.bin");
    struct FlagCase {
        const char* name;
        UINT nFlags;
        const char* expected;
    };
    const FlagCase cases[] = {
        {"create empties", CFile::modeCreate | CFile::modeWrite, "XY"},
        {"no truncate keeps the rest", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite, "XY3456"},
        {"write without create keeps the rest", CFile::modeWrite, "XY3456"},
        {"read-write keeps the rest", CFile::modeReadWrite, "XY3456"},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(path, "123456");
        CFile file(path.c_str(), c.nFlags);
        file.Write("XY", 2);
        file.Close();
        EXPECT_EQ(ReadAll(path), c.expected);
    }
}

TEST(FileTest, ReadSeekAndLength)
{
    TempDir dir;
    std::string path = dir.file("data.bin");
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
    file.Write("0123456789", 10);
    EXPECT_EQ(file.GetLength(), 10u);
    EXPECT_EQ(file.GetPosition(), 10u);
    EXPECT_EQ(file.Seek(-3, CFile::end), 7u);
    char buf[8] = {};
    EXPECT_EQ(file.Read(buf, 8), 3u);   // short at the end, not an error
    EXPECT_STREQ(buf, "789");
    EXPECT_EQ(file.Read(buf, 8), 0u);
    file.SeekToBegin();
    EXPECT_EQ(file.Seek(2, CFile::current), 2u);
    EXPECT_EQ(file.Read(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "23");
    EXPECT_EQ(FileCause([&] { file.Seek(-1, CFile::begin); }), CFileException::badSeek);
    file.SetLength(4);
    EXPECT_EQ(file.GetLength(), 4u);
    EXPECT_EQ(file.SeekToEnd(), 4u);
    file.Flush();
    file.Close();
    EXPECT_EQ(ReadAll(path), "0123");
}

TEST(FileTest, WriteToReadOnlyFileRaises)
{
    TempDir dir;
    std::string path = dir.file("data.bin");
    WriteAll(path, "abc");
    CFile file(path.c_str(), CFile::modeRead);
    EXPECT_EQ(FileCause([&] { file.Write("x", 1); }), CFileException::accessDenied);
    EXPECT_EQ(ReadAll(path), "abc");
}

TEST(FileTest, RemoveAndRename)
{
    TempDir dir;
    std::string a = dir.file("a.txt"), b = dir.file("b.txt"), c = dir.file("c.txt");
    WriteAll(a, "A");
    WriteAll(b, "B");
    // Renaming onto an existing file fails and leaves both as they were.
    EXPECT_EQ(FileCause([&] { CFile::Rename(a.c_str(), b.c_str()); }), CFileException::accessDenied);
    EXPECT_EQ(ReadAll(a), "A");
    EXPECT_EQ(ReadAll(b), "B");
    CFile::Rename(WithBackslashes(a).c_str(), WithBackslashes(c).c_str());
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_EQ(ReadAll(c), "A");
    CFile::Remove(WithBackslashes(c).c_str());
    EXPECT_FALSE(std::filesystem::exists(c));
    EXPECT_EQ(FileCause([&] { CFile::Remove(c.c_str()); }), CFileException::fileNotFound);
    EXPECT_EQ(FileCause([&] { CFile::Remove(dir.path().string().c_str()); }), CFileException::accessDenied);
}

TEST(FileTest, ErrorMessageIsCutAndTerminated)
{
    CArchiveException e(CArchiveException::endOfFile, "song.qn");
    char big[256];
    ASSERT_TRUE(e.GetErrorMessage(big, sizeof big));
    EXPECT_STREQ(big, e.what());
    EXPECT_NE(std::string(big).find("song.qn"), std::string::npos);
    char small[6];
    std::memset(small, 'x', sizeof small);
    ASSERT_TRUE(e.GetErrorMessage(small, sizeof small));
    EXPECT_EQ(std::strlen(small), 5u);
    EXPECT_EQ(std::string(small), std::string(big).substr(0, 5));
}

// ---------------------------------------------------------------- CMemFile

TEST(FileMemTest, GrowsAndReadsBack)
{
    CMemFile file(7);   // small steps: many regrowths
    std::string expected;
    for (int i = 0; i < 500; ++i) {
        std::string piece = std::to_string(i) + ",";
        file.Write(piece.data(), static_cast<UINT>(piece.size()));
        expected += piece;
    }
    ASSERT_EQ(file.GetLength(), expected.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetData()), expected.size()), expected);
    file.Seek(-4, CFile::end);
    char buf[10] = {};
    EXPECT_EQ(file.Read(buf, 10), 4u);
    EXPECT_STREQ(buf, "499,");
    EXPECT_EQ(file.Read(buf, 10), 0u);
}

TEST(FileMemTest, SeekPastEndLeavesZeroGap)
{
    CMemFile file;
    file.Write("ab", 2);
    EXPECT_EQ(file.Seek(5, CFile::begin), 5u);
    char none;
    EXPECT_EQ(file.Read(&none, 1), 0u);
    file.Write("z", 1);
    ASSERT_EQ(file.GetLength(), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetData()), 6), std::string("ab\0\0\0z", 6));
    EXPECT_EQ(FileCause([&] { file.Seek(-7, CFile::current); }), CFileException::badSeek);
    file.SetLength(3);
    EXPECT_EQ(file.GetPosition(), 3u);
    file.SetLength(5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetData()), 5), std::string("ab\0\0\0", 5));
}

TEST(FileMemTest, FixedAttachedBuffer)
{
    BYTE buffer[4] = {'w', 'x', 'y', 'z'};
    CMemFile file(buffer, sizeof buffer);   // the file is the whole buffer and cannot grow
    EXPECT_EQ(file.GetLength(), 4u);
    char got[8] = {};
    EXPECT_EQ(file.Read(got, 8), 4u);
    EXPECT_STREQ(got, "wxyz");
    file.Seek(1, CFile::begin);
    file.Write("Q", 1);
    EXPECT_EQ(buffer[1], 'Q');
    file.SeekToEnd();
    EXPECT_EQ(FileCause([&] { file.Write("!", 1); }), CFileException::diskFull);
    EXPECT_EQ(file.Detach(), buffer);
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(FileMemTest, GrowableAttachedBufferMovesOutWhenFull)
{
    BYTE buffer[4] = {'-', '-', '-', '-'};
    CMemFile file;
    file.Attach(buffer, sizeof buffer, 16);
    EXPECT_EQ(file.GetLength(), 0u);   // starts empty, the buffer is room to write into
    file.Write("ab", 2);
    EXPECT_EQ(buffer[0], 'a');
    file.Write("cdefg", 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), 4), "ab--");   // left alone once outgrown
    ASSERT_EQ(file.GetLength(), 7u);
    BYTE* p = file.Detach();
    ASSERT_NE(p, buffer);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 7), "abcdefg");
    std::free(p);
}

// ---------------------------------------------------------------- CStdioFile

TEST(FileStdioTest, ReadLineEndings)
{
    struct ReadCase {
        const char* name;
        std::string raw;
        UINT nType;
        std::vector<std::string> lines;
    };
    const ReadCase cases[] = {
        {"CR LF, text", "a\r\nb\r\n", CFile::typeText, {"a", "b"}},
        {"LF, text", "a\nb\n", CFile::typeText, {"a", "b"}},
        {"last line without end", "a\r\nb", CFile::typeText, {"a", "b"}},
        {"empty lines", "\r\n\n\r\nx", CFile::typeText, {"", "", "", "x"}},
        {"lone CR stays", "a\rb\r\n", CFile::typeText, {"a\rb"}},
        {"CR at the end", "a\r", CFile::typeText, {"a\r"}},
        {"default is text", "a\r\nb", 0, {"a", "b"}},
        {"CR LF, binary", "a\r\nb\n", CFile::typeBinary, {"a\r", "b"}},
        {"empty file", "", CFile::typeText, {}},
    };
    TempDir dir;
    std::string path = dir.file("lines.txt");
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(path, c.raw);
        CStdioFile file(path.c_str(), CFile::modeRead | c.nType);
        std::vector<std::string> lines;
        CString line;
        while (file.ReadString(line))
            lines.push_back(line.str());
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(FileStdioTest, LineEndsAcrossTheReadBuffer)
{
    // CR and LF on either side of the 4096-byte read-ahead.
    TempDir dir;
    std::string path = dir.file("long.txt");
    std::string first(4095, 'a');
    WriteAll(path, first + "\r\nnext\r\n");
    CStdioFile file(path.c_str(), CFile::modeRead);
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line.GetLength(), 4095);
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_TRUE(line == "next");
    EXPECT_FALSE(file.ReadString(line));
}

TEST(FileStdioTest, WriteLineEndings)
{
    struct WriteCase {
        const char* name;
        UINT nType;
        const char* text;
        std::string raw;
    };
    const WriteCase cases[] = {
        {"text", CFile::typeText, "a\nb\n", "a\r\nb\r\n"},
        {"text doubles a written CR", CFile::typeText, "a\r\n", "a\r\r\n"},
        {"binary", CFile::typeBinary, "a\nb\r\n", "a\nb\r\n"},
    };
    TempDir dir;
    std::string path = dir.file("out.txt");
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            CStdioFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite | c.nType);
            file.WriteString(c.text);
        }
        EXPECT_EQ(ReadAll(path), c.raw);
    }
}

TEST(FileStdioTest, PositionFollowsLinesNotReadAhead)
{
    TempDir dir;
    std::string path = dir.file("mixed.txt");
    WriteAll(path, "one\r\ntwo\r\nthree\r\n");
    CStdioFile file(path.c_str(), CFile::modeReadWrite);
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(file.GetPosition(), 5u);
    // A write after a read lands where the reading stopped.
    file.WriteString("TWO\n");
    EXPECT_EQ(file.GetPosition(), 10u);
    EXPECT_EQ(file.GetLength(), 17u);
    file.Seek(-7, CFile::end);
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_TRUE(line == "three");
    file.Close();
    EXPECT_EQ(ReadAll(path), "one\r\nTWO\r\nthree\r\n");
}

} // namespace
