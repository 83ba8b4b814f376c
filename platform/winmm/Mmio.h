#pragma once
// Buffered multimedia file I/O (mmio*) with RIFF chunk navigation, as the wave readers and writers
// use it. A handle reads and writes a disk file or, with the "MEM " procedure, a caller's block of
// memory (fixed size: writing past its end fails). Every handle has its own buffer, so direct
// buffer access (mmioGetInfo, mmioAdvance, mmioSetInfo) works on all of them. A handle belongs to
// one thread at a time; different handles may be used on different threads.

#include <cstdint>

#include "platform/winmm/MidiApi.h"

using FOURCC = DWORD;
using HPSTR = char*;

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d)
{
    return static_cast<FOURCC>(static_cast<unsigned char>(a)) |
           static_cast<FOURCC>(static_cast<unsigned char>(b)) << 8 |
           static_cast<FOURCC>(static_cast<unsigned char>(c)) << 16 |
           static_cast<FOURCC>(static_cast<unsigned char>(d)) << 24;
}
#ifndef MAKEFOURCC
#define MAKEFOURCC(a, b, c, d) mmioFOURCC(a, b, c, d)
#endif

constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');
constexpr FOURCC FOURCC_DOS = mmioFOURCC('D', 'O', 'S', ' ');
constexpr FOURCC FOURCC_MEM = mmioFOURCC('M', 'E', 'M', ' ');

constexpr MMRESULT MMIOERR_BASE = 256;
constexpr MMRESULT MMIOERR_FILENOTFOUND = MMIOERR_BASE + 1;
constexpr MMRESULT MMIOERR_OUTOFMEMORY = MMIOERR_BASE + 2;
constexpr MMRESULT MMIOERR_CANNOTOPEN = MMIOERR_BASE + 3;
constexpr MMRESULT MMIOERR_CANNOTCLOSE = MMIOERR_BASE + 4;
constexpr MMRESULT MMIOERR_CANNOTREAD = MMIOERR_BASE + 5;
constexpr MMRESULT MMIOERR_CANNOTWRITE = MMIOERR_BASE + 6;
constexpr MMRESULT MMIOERR_CANNOTSEEK = MMIOERR_BASE + 7;
constexpr MMRESULT MMIOERR_CANNOTEXPAND = MMIOERR_BASE + 8;
constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = MMIOERR_BASE + 9;
constexpr MMRESULT MMIOERR_UNBUFFERED = MMIOERR_BASE + 10;

// mmioOpen flags.
constexpr DWORD MMIO_READ = 0x00000000;
constexpr DWORD MMIO_WRITE = 0x00000001;
constexpr DWORD MMIO_READWRITE = 0x00000002;
constexpr DWORD MMIO_EXCLUSIVE = 0x00000010;
constexpr DWORD MMIO_DENYWRITE = 0x00000020;
constexpr DWORD MMIO_DENYREAD = 0x00000030;
constexpr DWORD MMIO_DENYNONE = 0x00000040;
constexpr DWORD MMIO_CREATE = 0x00001000;
constexpr DWORD MMIO_PARSE = 0x00000100;
constexpr DWORD MMIO_DELETE = 0x00000200;
constexpr DWORD MMIO_EXIST = 0x00004000;
constexpr DWORD MMIO_ALLOCBUF = 0x00010000;
constexpr DWORD MMIO_GETTEMP = 0x00020000;
// MMIOINFO::dwFlags: the buffer holds bytes not yet written. MMCKINFO::dwFlags: the size is to be fixed.
constexpr DWORD MMIO_DIRTY = 0x10000000;
// mmioDescend flags.
constexpr UINT MMIO_FINDCHUNK = 0x0010;
constexpr UINT MMIO_FINDRIFF = 0x0020;
constexpr UINT MMIO_FINDLIST = 0x0040;
// mmioCreateChunk flags.
constexpr UINT MMIO_CREATERIFF = 0x0020;
constexpr UINT MMIO_CREATELIST = 0x0040;
// mmioFlush flag.
constexpr UINT MMIO_EMPTYBUF = 0x0010;

constexpr LONG MMIO_DEFAULTBUFFER = 8192;

struct HMMIO__;
using HMMIO = HMMIO__*;

struct MMIOINFO {
    DWORD dwFlags;
    FOURCC fccIOProc;
    void* pIOProc;
    UINT wErrorRet;
    void* htask;
    LONG cchBuffer;
    HPSTR pchBuffer;
    HPSTR pchNext;
    HPSTR pchEndRead;
    HPSTR pchEndWrite;
    LONG lBufOffset;
    LONG lDiskOffset;
    DWORD adwInfo[3];
    DWORD dwReserved1;
    DWORD dwReserved2;
    HMMIO hmmio;
};
using LPMMIOINFO = MMIOINFO*;

struct MMCKINFO {
    FOURCC ckid;
    DWORD cksize;
    FOURCC fccType;
    DWORD dwDataOffset;
    DWORD dwFlags;
};
using LPMMCKINFO = MMCKINFO*;

// A file by path (szFilename; '\' or '/'), or memory when lpmmioinfo->fccIOProc is FOURCC_MEM
// (pchBuffer and cchBuffer give the block; szFilename is ignored). Null on failure, with the
// reason in lpmmioinfo->wErrorRet when one is given. MMIO_PARSE, MMIO_DELETE, MMIO_EXIST and
// MMIO_GETTEMP are not offered and fail with MMSYSERR_INVALFLAG.
HMMIO mmioOpen(const char* szFilename, LPMMIOINFO lpmmioinfo, DWORD dwOpenFlags);
inline HMMIO mmioOpenA(const char* szFilename, LPMMIOINFO lpmmioinfo, DWORD dwOpenFlags)
{
    return mmioOpen(szFilename, lpmmioinfo, dwOpenFlags);
}
// Writes what the buffer still holds and closes; MMIOERR_CANNOTWRITE when that write failed.
MMRESULT mmioClose(HMMIO hmmio, UINT uFlags);
// Bytes read (0 at the end) or -1.
LONG mmioRead(HMMIO hmmio, HPSTR pch, LONG cch);
// Bytes written or -1.
LONG mmioWrite(HMMIO hmmio, const char* pch, LONG cch);
// The new position, or -1 (a position before the start).
LONG mmioSeek(HMMIO hmmio, LONG lOffset, int iOrigin);
MMRESULT mmioFlush(HMMIO hmmio, UINT uFlags);
// Direct buffer access: a copy of the buffer state; hand it back with mmioSetInfo (MMIO_DIRTY set
// in dwFlags when bytes were written at pchNext).
MMRESULT mmioGetInfo(HMMIO hmmio, LPMMIOINFO lpmmioinfo, UINT uFlags);
MMRESULT mmioSetInfo(HMMIO hmmio, const MMIOINFO* lpmmioinfo, UINT uFlags);
// Moves the buffer on to the current position: writes it when dirty, then for MMIO_READ fills it
// from the file (pchEndRead == pchNext at the end of the file) or for MMIO_WRITE empties it.
MMRESULT mmioAdvance(HMMIO hmmio, LPMMIOINFO lpmmioinfo, UINT uFlags);
// Reads the chunk header at the current position (with a find flag: the first chunk that matches
// lpck's ckid, or RIFF/LIST with lpck's fccType), within lpckParent when given. Leaves the position
// at the chunk's data (behind the form type for RIFF and LIST).
MMRESULT mmioDescend(HMMIO hmmio, LPMMCKINFO lpck, const MMCKINFO* lpckParent, UINT uFlags);
// Leaves the chunk: a chunk made by mmioCreateChunk gets its size written and an odd size a pad byte.
MMRESULT mmioAscend(HMMIO hmmio, LPMMCKINFO lpck, UINT uFlags);
// Writes a chunk header (RIFF or LIST with its form type under the create flags) at the position.
MMRESULT mmioCreateChunk(HMMIO hmmio, LPMMCKINFO lpck, UINT uFlags);
