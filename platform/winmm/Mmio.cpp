#include "platform/winmm/Mmio.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/FileSystem.h"

// The buffer state lives in info: bytes [pchBuffer, pchEndRead) mirror the file from lBufOffset
// on; pchNext is the current position. Dirty bytes are written back as one run when the buffer
// moves, on seeks out of it and on close.
struct HMMIO__ {
    MMIOINFO info{};
    std::unique_ptr<char[]> buffer;
    int fd = -1;
    char* pMemory = nullptr;
    LONG nMemorySize = 0;
    bool bWritable = false;

    int64_t Position() const { return int64_t(info.lBufOffset) + (info.pchNext - info.pchBuffer); }
    int64_t BufferEnd() const { return int64_t(info.lBufOffset) + (info.pchEndRead - info.pchBuffer); }

    LONG DiskRead(int64_t offset, char* p, LONG n)
    {
        if (pMemory) {
            if (offset >= nMemorySize)
                return 0;
            const LONG got = static_cast<LONG>(std::min<int64_t>(n, nMemorySize - offset));
            std::memcpy(p, pMemory + offset, static_cast<size_t>(got));
            return got;
        }
        LONG total = 0;
        while (total < n) {
            const ssize_t got = pread(fd, p + total, static_cast<size_t>(n - total), offset + total);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return total > 0 ? total : -1;
            if (got == 0)
                break;
            total += static_cast<LONG>(got);
        }
        return total;
    }

    bool DiskWrite(int64_t offset, const char* p, LONG n)
    {
        if (!bWritable)
            return false;
        if (pMemory) {
            if (offset + n > nMemorySize)
                return false;
            std::memcpy(pMemory + offset, p, static_cast<size_t>(n));
            return true;
        }
        LONG total = 0;
        while (total < n) {
            const ssize_t put = pwrite(fd, p + total, static_cast<size_t>(n - total), offset + total);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            total += static_cast<LONG>(put);
        }
        return true;
    }

    int64_t DiskSize() const
    {
        if (pMemory)
            return nMemorySize;
        struct stat st {};
        return fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
    }

    // Bytes written at pchNext through direct access count as buffer contents.
    void TakeWrittenEnd()
    {
        if ((info.dwFlags & MMIO_DIRTY) && info.pchNext > info.pchEndRead)
            info.pchEndRead = info.pchNext;
    }

    bool Flush()
    {
        TakeWrittenEnd();
        if (!(info.dwFlags & MMIO_DIRTY))
            return true;
        info.dwFlags &= ~MMIO_DIRTY;
        const LONG n = static_cast<LONG>(info.pchEndRead - info.pchBuffer);
        if (n > 0 && !DiskWrite(info.lBufOffset, info.pchBuffer, n))
            return false;
        info.lDiskOffset = info.lBufOffset + n;
        return true;
    }

    // An empty buffer at the given file position; false where the buffer would pass the 2 GiB
    // that 32-bit offsets reach.
    bool PlaceBuffer(int64_t offset)
    {
        if (offset < 0 || offset + info.cchBuffer > 0x7FFFFFFF)
            return false;
        info.lBufOffset = static_cast<LONG>(offset);
        info.pchNext = info.pchEndRead = info.pchBuffer;
        info.pchEndWrite = info.pchBuffer + info.cchBuffer;
        return true;
    }

    // Fills the buffer from the current position; false on a read error.
    bool Refill()
    {
        const int64_t pos = Position();
        if (!PlaceBuffer(pos))
            return false;
        const LONG got = DiskRead(pos, info.pchBuffer, info.cchBuffer);
        if (got < 0)
            return false;
        info.pchEndRead = info.pchBuffer + got;
        info.lDiskOffset = static_cast<LONG>(pos + got);
        return true;
    }
};

namespace {

void CopyOut(const HMMIO__* h, LPMMIOINFO out)
{
    if (out)
        *out = h->info;
}

// The state a caller hands back after direct access.
void TakeCallerState(HMMIO h, const MMIOINFO* in)
{
    char* pNext = in->pchNext;
    char* pEndRead = in->pchEndRead;
    if (pNext < h->info.pchBuffer || pNext > h->info.pchEndWrite)
        pNext = h->info.pchNext;
    if (pEndRead < h->info.pchBuffer || pEndRead > h->info.pchEndWrite)
        pEndRead = h->info.pchEndRead;
    h->info.pchNext = pNext;
    h->info.pchEndRead = pEndRead;
    if (in->dwFlags & MMIO_DIRTY)
        h->info.dwFlags |= MMIO_DIRTY;
    h->TakeWrittenEnd();
}

bool ReadDword(HMMIO h, DWORD& v)
{
    return mmioRead(h, reinterpret_cast<char*>(&v), 4) == 4;
}

}  // namespace

HMMIO mmioOpen(const char* szFilename, LPMMIOINFO lpmmioinfo, DWORD dwOpenFlags)
{
    const auto fail = [lpmmioinfo](UINT code) -> HMMIO {
        if (lpmmioinfo)
            lpmmioinfo->wErrorRet = code;
        return nullptr;
    };
    if (dwOpenFlags & (MMIO_PARSE | MMIO_DELETE | MMIO_EXIST | MMIO_GETTEMP))
        return fail(MMSYSERR_INVALFLAG);
    const DWORD access = dwOpenFlags & 3;
    if (access == 3)
        return fail(MMSYSERR_INVALFLAG);
    auto h = std::make_unique<HMMIO__>();
    h->bWritable = access != MMIO_READ;
    LONG nBuffer = MMIO_DEFAULTBUFFER;
    if (lpmmioinfo && lpmmioinfo->fccIOProc == FOURCC_MEM) {
        if (!lpmmioinfo->pchBuffer || lpmmioinfo->cchBuffer < 0)
            return fail(MMSYSERR_INVALPARAM);
        h->pMemory = lpmmioinfo->pchBuffer;
        h->nMemorySize = lpmmioinfo->cchBuffer;
    } else {
        if (!szFilename || !*szFilename)
            return fail(MMIOERR_FILENOTFOUND);
        if (lpmmioinfo && lpmmioinfo->cchBuffer > 0)
            nBuffer = lpmmioinfo->cchBuffer;
        int flags = access == MMIO_READ ? O_RDONLY : access == MMIO_WRITE ? O_WRONLY : O_RDWR;
        if (dwOpenFlags & MMIO_CREATE)
            flags |= O_CREAT | O_TRUNC;
        const std::string native = ToNativePath(szFilename);
        h->fd = ::open(native.c_str(), flags | O_CLOEXEC, 0666);
        if (h->fd < 0)
            return fail(errno == ENOENT ? MMIOERR_FILENOTFOUND : MMIOERR_CANNOTOPEN);
        struct stat st {};
        if (fstat(h->fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(h->fd);
            return fail(MMIOERR_CANNOTOPEN);
        }
    }
    h->buffer = std::make_unique<char[]>(static_cast<size_t>(nBuffer));
    h->info.dwFlags = dwOpenFlags & ~MMIO_DIRTY;
    h->info.fccIOProc = h->pMemory ? FOURCC_MEM : FOURCC_DOS;
    h->info.cchBuffer = nBuffer;
    h->info.pchBuffer = h->buffer.get();
    if (!h->PlaceBuffer(0)) {
        if (h->fd >= 0)
            ::close(h->fd);
        return fail(MMSYSERR_INVALPARAM);
    }
    h->info.hmmio = h.get();
    if (lpmmioinfo)
        lpmmioinfo->wErrorRet = MMSYSERR_NOERROR;
    return h.release();
}

MMRESULT mmioClose(HMMIO hmmio, UINT)
{
    if (!hmmio)
        return MMSYSERR_INVALHANDLE;
    const bool flushed = hmmio->Flush();
    bool closed = true;
    if (hmmio->fd >= 0)
        closed = ::close(hmmio->fd) == 0;
    delete hmmio;
    if (!flushed)
        return MMIOERR_CANNOTWRITE;
    return closed ? MMSYSERR_NOERROR : MMIOERR_CANNOTCLOSE;
}

LONG mmioRead(HMMIO hmmio, HPSTR pch, LONG cch)
{
    if (!hmmio || cch < 0 || (cch > 0 && !pch))
        return -1;
    LONG total = 0;
    while (total < cch) {
        LONG avail = static_cast<LONG>(hmmio->info.pchEndRead - hmmio->info.pchNext);
        if (avail <= 0) {
            if (!hmmio->Flush() || !hmmio->Refill())
                return total > 0 ? total : -1;
            avail = static_cast<LONG>(hmmio->info.pchEndRead - hmmio->info.pchNext);
            if (avail <= 0)
                break;
        }
        const LONG n = std::min(avail, cch - total);
        std::memcpy(pch + total, hmmio->info.pchNext, static_cast<size_t>(n));
        hmmio->info.pchNext += n;
        total += n;
    }
    return total;
}

LONG mmioWrite(HMMIO hmmio, const char* pch, LONG cch)
{
    if (!hmmio || !hmmio->bWritable || cch < 0 || (cch > 0 && !pch))
        return -1;
    LONG total = 0;
    while (total < cch) {
        LONG room = static_cast<LONG>(hmmio->info.pchEndWrite - hmmio->info.pchNext);
        if (room <= 0) {
            if (!hmmio->Flush() || !hmmio->PlaceBuffer(hmmio->Position()))
                return total > 0 ? total : -1;
            room = hmmio->info.cchBuffer;
        }
        const LONG n = std::min(room, cch - total);
        std::memcpy(hmmio->info.pchNext, pch + total, static_cast<size_t>(n));
        hmmio->info.pchNext += n;
        hmmio->info.dwFlags |= MMIO_DIRTY;
        hmmio->TakeWrittenEnd();
        total += n;
    }
    return total;
}

LONG mmioSeek(HMMIO hmmio, LONG lOffset, int iOrigin)
{
    if (!hmmio)
        return -1;
    hmmio->TakeWrittenEnd();
    int64_t target = 0;
    switch (iOrigin) {
    case SEEK_SET: target = lOffset; break;
    case SEEK_CUR: target = hmmio->Position() + lOffset; break;
    case SEEK_END: target = std::max(hmmio->DiskSize(), hmmio->BufferEnd()) + lOffset; break;
    default: return -1;
    }
    if (target < 0 || target > 0x7FFFFFFF)
        return -1;
    if (target >= hmmio->info.lBufOffset && target <= hmmio->BufferEnd()) {
        hmmio->info.pchNext = hmmio->info.pchBuffer + (target - hmmio->info.lBufOffset);
    } else {
        if (!hmmio->Flush() || !hmmio->PlaceBuffer(target))
            return -1;
    }
    return static_cast<LONG>(target);
}

MMRESULT mmioFlush(HMMIO hmmio, UINT uFlags)
{
    if (!hmmio)
        return MMSYSERR_INVALHANDLE;
    if (!hmmio->Flush())
        return MMIOERR_CANNOTWRITE;
    if ((uFlags & MMIO_EMPTYBUF) && !hmmio->PlaceBuffer(hmmio->Position()))
        return MMIOERR_CANNOTSEEK;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioGetInfo(HMMIO hmmio, LPMMIOINFO lpmmioinfo, UINT)
{
    if (!hmmio)
        return MMSYSERR_INVALHANDLE;
    if (!lpmmioinfo)
        return MMSYSERR_INVALPARAM;
    CopyOut(hmmio, lpmmioinfo);
    return MMSYSERR_NOERROR;
}

MMRESULT mmioSetInfo(HMMIO hmmio, const MMIOINFO* lpmmioinfo, UINT)
{
    if (!hmmio)
        return MMSYSERR_INVALHANDLE;
    if (!lpmmioinfo)
        return MMSYSERR_INVALPARAM;
    TakeCallerState(hmmio, lpmmioinfo);
    return MMSYSERR_NOERROR;
}

MMRESULT mmioAdvance(HMMIO hmmio, LPMMIOINFO lpmmioinfo, UINT uFlags)
{
    if (!hmmio)
        return MMSYSERR_INVALHANDLE;
    if (uFlags != MMIO_READ && uFlags != MMIO_WRITE)
        return MMSYSERR_INVALFLAG;
    if (lpmmioinfo)
        TakeCallerState(hmmio, lpmmioinfo);
    if (!hmmio->Flush())
        return MMIOERR_CANNOTWRITE;
    if (uFlags == MMIO_READ) {
        if (!hmmio->Refill())
            return MMIOERR_CANNOTREAD;
    } else {
        if (!hmmio->bWritable || !hmmio->PlaceBuffer(hmmio->Position()))
            return MMIOERR_CANNOTWRITE;
    }
    CopyOut(hmmio, lpmmioinfo);
    return MMSYSERR_NOERROR;
}

MMRESULT mmioDescend(HMMIO hmmio, LPMMCKINFO lpck, const MMCKINFO* lpckParent, UINT uFlags)
{
    if (!hmmio)
        return MMSYSERR_INVALHANDLE;
    if (!lpck)
        return MMSYSERR_INVALPARAM;
    const int64_t parentEnd = lpckParent ? int64_t(lpckParent->dwDataOffset) + lpckParent->cksize : INT64_MAX;
    const FOURCC wantId = uFlags & MMIO_FINDRIFF   ? FOURCC_RIFF
                          : uFlags & MMIO_FINDLIST ? FOURCC_LIST
                                                   : lpck->ckid;
    const FOURCC wantType = lpck->fccType;
    const bool bFind = (uFlags & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST)) != 0;
    for (;;) {
        const int64_t start = hmmio->Position();
        if (start + 8 > parentEnd)
            return MMIOERR_CHUNKNOTFOUND;
        MMCKINFO ck{};
        if (!ReadDword(hmmio, ck.ckid) || !ReadDword(hmmio, ck.cksize))
            return MMIOERR_CHUNKNOTFOUND;
        ck.dwDataOffset = static_cast<DWORD>(start + 8);
        const bool bForm = ck.ckid == FOURCC_RIFF || ck.ckid == FOURCC_LIST;
        if (bForm && !ReadDword(hmmio, ck.fccType))
            return MMIOERR_CHUNKNOTFOUND;
        const bool bMatch = !bFind || (ck.ckid == wantId && (!(uFlags & (MMIO_FINDRIFF | MMIO_FINDLIST)) || ck.fccType == wantType));
        if (bMatch) {
            *lpck = ck;
            return MMSYSERR_NOERROR;
        }
        const int64_t next = int64_t(ck.dwDataOffset) + ck.cksize + (ck.cksize & 1);
        if (next > 0x7FFFFFFF || mmioSeek(hmmio, static_cast<LONG>(next), SEEK_SET) < 0)
            return MMIOERR_CHUNKNOTFOUND;
    }
}

MMRESULT mmioAscend(HMMIO hmmio, LPMMCKINFO lpck, UINT)
{
    if (!hmmio)
        return MMSYSERR_INVALHANDLE;
    if (!lpck)
        return MMSYSERR_INVALPARAM;
    if (lpck->dwFlags & MMIO_DIRTY) {
        const LONG pos = mmioSeek(hmmio, 0, SEEK_CUR);
        if (pos < 0 || static_cast<DWORD>(pos) < lpck->dwDataOffset)
            return MMIOERR_CANNOTSEEK;
        const DWORD size = static_cast<DWORD>(pos) - lpck->dwDataOffset;
        if (size & 1) {
            const char pad = 0;
            if (mmioWrite(hmmio, &pad, 1) != 1)
                return MMIOERR_CANNOTWRITE;
        }
        if (size != lpck->cksize) {
            lpck->cksize = size;
            if (mmioSeek(hmmio, static_cast<LONG>(lpck->dwDataOffset - 4), SEEK_SET) < 0)
                return MMIOERR_CANNOTSEEK;
            if (mmioWrite(hmmio, reinterpret_cast<const char*>(&size), 4) != 4)
                return MMIOERR_CANNOTWRITE;
        }
        lpck->dwFlags = 0;
    }
    const int64_t end = int64_t(lpck->dwDataOffset) + lpck->cksize + (lpck->cksize & 1);
    if (end > 0x7FFFFFFF || mmioSeek(hmmio, static_cast<LONG>(end), SEEK_SET) < 0)
        return MMIOERR_CANNOTSEEK;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioCreateChunk(HMMIO hmmio, LPMMCKINFO lpck, UINT uFlags)
{
    if (!hmmio)
        return MMSYSERR_INVALHANDLE;
    if (!lpck)
        return MMSYSERR_INVALPARAM;
    if (uFlags & MMIO_CREATERIFF)
        lpck->ckid = FOURCC_RIFF;
    else if (uFlags & MMIO_CREATELIST)
        lpck->ckid = FOURCC_LIST;
    const LONG pos = mmioSeek(hmmio, 0, SEEK_CUR);
    if (pos < 0)
        return MMIOERR_CANNOTSEEK;
    const bool bForm = (uFlags & (MMIO_CREATERIFF | MMIO_CREATELIST)) != 0;
    DWORD header[3] = {lpck->ckid, lpck->cksize, lpck->fccType};
    const LONG n = bForm ? 12 : 8;
    if (mmioWrite(hmmio, reinterpret_cast<const char*>(header), n) != n)
        return MMIOERR_CANNOTWRITE;
    lpck->dwDataOffset = static_cast<DWORD>(pos) + 8;
    lpck->dwFlags = MMIO_DIRTY;
    return MMSYSERR_NOERROR;
}
