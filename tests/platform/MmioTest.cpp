// Buffered multimedia file I/O: reads and writes that cross the buffer and seek back into data not
// yet written out, chunk search inside a parent, and memory files of a fixed size.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/winmm/Mmio.h"
#include "support/TempDir.h"

namespace {

std::vector<char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), {});
}

TEST(Mmio, WritesAcrossTheBufferAndPatchesDataNotYetWritten)
{
    TempDir dir;
    const std::string path = dir.file("bytes.bin");
    HMMIO h = mmioOpen(path.c_str(), nullptr, MMIO_ALLOCBUF | MMIO_CREATE | MMIO_READWRITE);
    ASSERT_NE(nullptr, h);
    std::vector<char> expect(3 * MMIO_DEFAULTBUFFER + 123);
    for (size_t i = 0; i < expect.size(); ++i)
        expect[i] = static_cast<char>(i * 7);
    ASSERT_EQ(LONG(expect.size()), mmioWrite(h, expect.data(), LONG(expect.size())));
    // Back into what the buffer still holds, and back to the start, long written out.
    for (LONG at : {LONG(expect.size() - 10), LONG(5)}) {
        ASSERT_EQ(at, mmioSeek(h, at, SEEK_SET));
        ASSERT_EQ(4, mmioWrite(h, "abcd", 4));
        std::copy_n("abcd", 4, expect.begin() + at);
    }
    EXPECT_EQ(LONG(expect.size()), mmioSeek(h, 0, SEEK_END));
    ASSERT_EQ(0, mmioSeek(h, 0, SEEK_SET));
    std::vector<char> back(expect.size() + 10);
    EXPECT_EQ(LONG(expect.size()), mmioRead(h, back.data(), LONG(back.size())));
    back.resize(expect.size());
    EXPECT_EQ(expect, back);
    EXPECT_EQ(-1, mmioSeek(h, -1, SEEK_SET));
    EXPECT_EQ(MMSYSERR_NOERROR, mmioClose(h, 0));
    EXPECT_EQ(expect, FileBytes(path));
}

TEST(Mmio, FindsChunksInsideTheirParentOnly)
{
    // RIFF "TEST" { "aaaa"(3 bytes + pad) LIST "INFO" { "bbbb"(2) } "cccc"(1 + pad) } "dddd"(0) outside.
    std::vector<char> b;
    const auto id = [&](const char* s) { b.insert(b.end(), s, s + 4); };
    const auto size = [&](DWORD v) { b.insert(b.end(), reinterpret_cast<char*>(&v), reinterpret_cast<char*>(&v) + 4); };
    id("RIFF"), size(4 + 12 + 22 + 10), id("TEST");
    id("aaaa"), size(3), b.insert(b.end(), {1, 2, 3, 0});
    id("LIST"), size(4 + 10), id("INFO"), id("bbbb"), size(2), b.insert(b.end(), {4, 5});
    id("cccc"), size(1), b.insert(b.end(), {6, 0});
    id("dddd"), size(0);
    MMIOINFO info{};
    info.fccIOProc = FOURCC_MEM;
    info.pchBuffer = b.data();
    info.cchBuffer = LONG(b.size());
    HMMIO h = mmioOpen(nullptr, &info, MMIO_ALLOCBUF | MMIO_READ);
    ASSERT_NE(nullptr, h);

    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('T', 'E', 'S', 'T');
    ASSERT_EQ(MMSYSERR_NOERROR, mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF));
    EXPECT_EQ(8u, riff.dwDataOffset);
    struct Case {
        const char* id;
        UINT flags;
        MMRESULT result;
        DWORD offset, size;
    };
    const Case cases[] = {
        {"cccc", MMIO_FINDCHUNK, MMSYSERR_NOERROR, 54, 1},
        {"aaaa", MMIO_FINDCHUNK, MMSYSERR_NOERROR, 20, 3},
        {"INFO", MMIO_FINDLIST, MMSYSERR_NOERROR, 32, 14},
        {"bbbb", MMIO_FINDCHUNK, MMIOERR_CHUNKNOTFOUND, 0, 0},
        {"dddd", MMIO_FINDCHUNK, MMIOERR_CHUNKNOTFOUND, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_EQ(12, mmioSeek(h, 12, SEEK_SET));
        MMCKINFO ck{};
        if (c.flags == MMIO_FINDLIST)
            ck.fccType = mmioFOURCC(c.id[0], c.id[1], c.id[2], c.id[3]);
        else
            ck.ckid = mmioFOURCC(c.id[0], c.id[1], c.id[2], c.id[3]);
        ASSERT_EQ(c.result, mmioDescend(h, &ck, &riff, c.flags));
        if (c.result != MMSYSERR_NOERROR)
            continue;
        EXPECT_EQ(c.offset, ck.dwDataOffset);
        EXPECT_EQ(c.size, ck.cksize);
        EXPECT_EQ(MMSYSERR_NOERROR, mmioAscend(h, &ck, 0));
        EXPECT_EQ(LONG(c.offset + c.size + (c.size & 1)), mmioSeek(h, 0, SEEK_CUR));
    }
    // A memory file keeps its size: nothing is written past it, and reading stops at its end.
    EXPECT_EQ(-1, mmioWrite(h, "x", 1));
    ASSERT_EQ(LONG(b.size()) - 2, mmioSeek(h, -2, SEEK_END));
    char tail[8];
    EXPECT_EQ(2, mmioRead(h, tail, 8));
    EXPECT_EQ(0, mmioRead(h, tail, 8));
    EXPECT_EQ(MMSYSERR_NOERROR, mmioClose(h, 0));
}

TEST(Mmio, RefusesWhatItCannotOpen)
{
    TempDir dir;
    MMIOINFO info{};
    EXPECT_EQ(nullptr, mmioOpen(dir.file("missing.bin").c_str(), &info, MMIO_READ));
    EXPECT_EQ(MMIOERR_FILENOTFOUND, info.wErrorRet);
    EXPECT_EQ(nullptr, mmioOpen(dir.path().string().c_str(), &info, MMIO_READ));
    EXPECT_EQ(MMIOERR_CANNOTOPEN, info.wErrorRet);
    EXPECT_EQ(nullptr, mmioOpen(dir.file("a.bin").c_str(), &info, MMIO_READ | MMIO_EXIST));
    EXPECT_EQ(MMSYSERR_INVALFLAG, info.wErrorRet);
    EXPECT_EQ(nullptr, mmioOpen("", nullptr, MMIO_READ));
}

} // namespace
