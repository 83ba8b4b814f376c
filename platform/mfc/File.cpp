#include "platform/mfc/File.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/FileSystem.h"

namespace {

// ENOENT covers both a missing file and a missing folder; tell them apart as the system does.
int OpenErrnoToCause(int err, const std::string& native)
{
    if (err == ENOENT) {
        size_t slash = native.find_last_of('/');
        if (slash != std::string::npos && slash > 0) {
            struct stat st;
            std::string parent = native.substr(0, slash);
            if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                return CFileException::badPath;
        }
    }
    return CFileException::ErrnoToCause(err);
}

LONG ErrnoAsOsError(int err) { return static_cast<LONG>(err); }

} // namespace

// ---------------------------------------------------------------- CFile

CFile::CFile() = default;

CFile::CFile(const char* pszFileName, UINT nOpenFlags)
{
    CFileException error;
    if (!Open(pszFileName, nOpenFlags, &error))
        throw error;
}

CFile::~CFile()
{
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        ::close(m_hFile);
}

BOOL CFile::Open(const char* pszFileName, UINT nOpenFlags, CFileException* pError)
{
    if (m_hFile != hFileNull)
        Abort();
    m_strFileName = pszFileName ? pszFileName : "";
    std::string native = ToNativePath(m_strFileName);

    int access;
    switch (nOpenFlags & 3) {
    case modeRead: access = O_RDONLY; break;
    case modeWrite: access = O_WRONLY; break;
    case modeReadWrite: access = O_RDWR; break;
    default: access = -1; break;
    }
    int err = 0;
    int fd = -1;
    if (access < 0 || native.empty()) {
        err = EINVAL;
    } else {
        int flags = access | O_CLOEXEC;
        if (nOpenFlags & modeCreate) {
            flags |= O_CREAT;
            if (!(nOpenFlags & modeNoTruncate))
                flags |= O_TRUNC;
        }
        do {
            fd = ::open(native.c_str(), flags, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            err = errno;
        } else {
            // A folder opens for reading on Linux; as a file it is not accessible.
            struct stat st;
            if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
                ::close(fd);
                fd = -1;
                err = EISDIR;
            }
        }
    }
    if (fd < 0) {
        if (pError) {
            pError->m_cause = err == EINVAL && access < 0 ? CFileException::genericException
                                                          : OpenErrnoToCause(err, native);
            pError->m_lOsError = ErrnoAsOsError(err);
            pError->m_strFileName = m_strFileName;
        }
        return FALSE;
    }
    m_hFile = fd;
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

void CFile::ThrowErrno(int err, int defaultCause) const
{
    int cause = CFileException::ErrnoToCause(err);
    if (cause == CFileException::genericException)
        cause = defaultCause;
    throw CFileException(cause, ErrnoAsOsError(err), m_strFileName);
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (m_hFile == hFileNull)
        throw CFileException(CFileException::invalidFile, -1, m_strFileName);
    char* p = static_cast<char*>(lpBuf);
    size_t total = 0;
    while (total < nCount) {
        ssize_t got = ::read(m_hFile, p + total, nCount - total);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno, CFileException::hardIO);
        }
        if (got == 0)
            break;
        total += static_cast<size_t>(got);
    }
    return static_cast<UINT>(total);
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (m_hFile == hFileNull)
        throw CFileException(CFileException::invalidFile, -1, m_strFileName);
    const char* p = static_cast<const char*>(lpBuf);
    size_t total = 0;
    while (total < nCount) {
        ssize_t put = ::write(m_hFile, p + total, nCount - total);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            // Writing a descriptor opened for reading only is an access fault, not a bad handle.
            if (errno == EBADF)
                throw CFileException(CFileException::accessDenied, ErrnoAsOsError(EBADF), m_strFileName);
            ThrowErrno(errno, CFileException::hardIO);
        }
        if (put == 0)
            throw CFileException(CFileException::diskFull, ErrnoAsOsError(ENOSPC), m_strFileName);
        total += static_cast<size_t>(put);
    }
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    if (m_hFile == hFileNull)
        throw CFileException(CFileException::invalidFile, -1, m_strFileName);
    int whence;
    switch (nFrom) {
    case begin: whence = SEEK_SET; break;
    case current: whence = SEEK_CUR; break;
    case end: whence = SEEK_END; break;
    default: throw CFileException(CFileException::badSeek, ErrnoAsOsError(EINVAL), m_strFileName);
    }
    off_t pos = ::lseek(m_hFile, static_cast<off_t>(lOff), whence);
    if (pos < 0)
        throw CFileException(CFileException::badSeek, ErrnoAsOsError(errno), m_strFileName);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const
{
    if (m_hFile == hFileNull)
        throw CFileException(CFileException::invalidFile, -1, m_strFileName);
    struct stat st;
    if (::fstat(m_hFile, &st) != 0)
        ThrowErrno(errno, CFileException::hardIO);
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    if (m_hFile == hFileNull)
        throw CFileException(CFileException::invalidFile, -1, m_strFileName);
    if (dwNewLen > static_cast<ULONGLONG>(LLONG_MAX))
        throw CFileException(CFileException::badSeek, ErrnoAsOsError(EINVAL), m_strFileName);
    int rc;
    do {
        rc = ::ftruncate(m_hFile, static_cast<off_t>(dwNewLen));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        ThrowErrno(errno == EINVAL ? EBADF : errno, CFileException::hardIO);
}

ULONGLONG CFile::GetPosition() const
{
    if (m_hFile == hFileNull)
        throw CFileException(CFileException::invalidFile, -1, m_strFileName);
    off_t pos = ::lseek(m_hFile, 0, SEEK_CUR);
    if (pos < 0)
        throw CFileException(CFileException::badSeek, ErrnoAsOsError(errno), m_strFileName);
    return static_cast<ULONGLONG>(pos);
}

void CFile::Flush()
{
    if (m_hFile == hFileNull)
        return;
    // Pipes and terminals cannot be synced; that is no failure of the file.
    if (::fsync(m_hFile) != 0 && errno != EINVAL && errno != EROFS)
        ThrowErrno(errno, CFileException::hardIO);
}

void CFile::Close()
{
    if (m_hFile == hFileNull)
        return;
    int fd = m_hFile;
    m_hFile = hFileNull;
    // The descriptor is gone even when close reports an error, so no retry on EINTR.
    if (::close(fd) != 0 && errno != EINTR)
        ThrowErrno(errno, CFileException::hardIO);
}

void CFile::Abort()
{
    if (m_hFile == hFileNull)
        return;
    ::close(m_hFile);
    m_hFile = hFileNull;
}

CString CFile::GetFileName() const
{
    int last = -1;
    for (int i = 0; i < m_strFileName.GetLength(); ++i) {
        char c = m_strFileName[i];
        if (c == '\\' || c == '/' || c == ':')
            last = i;
    }
    return last < 0 ? m_strFileName : m_strFileName.Mid(last + 1);
}

CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot > 0 ? name.Left(dot) : name;
}

void CFile::Rename(const char* pszOldName, const char* pszNewName)
{
    std::string oldNative = ToNativePath(pszOldName);
    std::string newNative = ToNativePath(pszNewName);
    int rc = ::renameat2(AT_FDCWD, oldNative.c_str(), AT_FDCWD, newNative.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL) {
        // Some file systems lack RENAME_NOREPLACE: check, then rename.
        struct stat st;
        if (::lstat(newNative.c_str(), &st) == 0) {
            errno = EEXIST;
        } else {
            rc = ::rename(oldNative.c_str(), newNative.c_str());
        }
    }
    if (rc != 0) {
        int err = errno;
        throw CFileException(OpenErrnoToCause(err, oldNative), ErrnoAsOsError(err), pszOldName);
    }
}

void CFile::Remove(const char* pszFileName)
{
    std::string native = ToNativePath(pszFileName);
    if (::unlink(native.c_str()) != 0) {
        int err = errno;
        throw CFileException(OpenErrnoToCause(err, native), ErrnoAsOsError(err), pszFileName);
    }
}

// ---------------------------------------------------------------- CMemFile

CMemFile::CMemFile(UINT nGrowBytes) : m_nGrowBytes(nGrowBytes) {}

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) { Attach(lpBuffer, nBufferSize, nGrowBytes); }

CMemFile::~CMemFile() { Release(); }

void CMemFile::Release()
{
    if (m_bAutoDelete)
        std::free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    m_bAutoDelete = true;
}

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
{
    Release();
    m_lpBuffer = lpBuffer;
    m_nBufferSize = lpBuffer ? nBufferSize : 0;
    m_nFileSize = nGrowBytes == 0 ? m_nBufferSize : 0;
    m_nPosition = 0;
    m_nGrowBytes = nGrowBytes;
    m_bAutoDelete = false;
}

BYTE* CMemFile::Detach()
{
    BYTE* p = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    m_bAutoDelete = true;
    return p;
}

BOOL CMemFile::Open(const char*, UINT, CFileException* pError)
{
    if (pError) {
        pError->m_cause = CFileException::genericException;
        pError->m_lOsError = -1;
    }
    return FALSE;
}

void CMemFile::Grow(ULONGLONG nNewSize)
{
    if (nNewSize <= m_nBufferSize)
        return;
    if (m_nGrowBytes == 0 || nNewSize > SIZE_MAX / 2)
        throw CFileException(CFileException::diskFull, -1, m_strFileName);
    // Steps of nGrowBytes, but never less than half again, so that a long run of writes stays linear.
    size_t want = static_cast<size_t>(nNewSize);
    size_t step = m_nGrowBytes;
    size_t rounded = (want + step - 1) / step * step;
    size_t geometric = m_nBufferSize + m_nBufferSize / 2;
    size_t newSize = rounded > geometric ? rounded : geometric;
    BYTE* p;
    if (m_bAutoDelete) {
        p = static_cast<BYTE*>(std::realloc(m_lpBuffer, newSize));
    } else {
        p = static_cast<BYTE*>(std::malloc(newSize));
        if (p && m_nFileSize)
            std::memcpy(p, m_lpBuffer, m_nFileSize);
    }
    if (!p)
        throw CFileException(CFileException::diskFull, ErrnoAsOsError(ENOMEM), m_strFileName);
    m_lpBuffer = p;
    m_nBufferSize = newSize;
    m_bAutoDelete = true;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount)
{
    if (m_nPosition >= m_nFileSize || nCount == 0)
        return 0;
    size_t n = m_nFileSize - m_nPosition;
    if (n > nCount)
        n = nCount;
    std::memcpy(lpBuf, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    ULONGLONG end = static_cast<ULONGLONG>(m_nPosition) + nCount;
    Grow(end);
    // A seek past the end leaves a gap; it reads as zeros.
    if (m_nPosition > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memcpy(m_lpBuffer + m_nPosition, lpBuf, nCount);
    m_nPosition = static_cast<size_t>(end);
    if (m_nPosition > m_nFileSize)
        m_nFileSize = m_nPosition;
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LONGLONG base;
    switch (nFrom) {
    case begin: base = 0; break;
    case current: base = static_cast<LONGLONG>(m_nPosition); break;
    case end: base = static_cast<LONGLONG>(m_nFileSize); break;
    default: throw CFileException(CFileException::badSeek, -1, m_strFileName);
    }
    if ((lOff < 0 && base + lOff < 0) || (lOff > 0 && lOff > LLONG_MAX / 2 - base))
        throw CFileException(CFileException::badSeek, -1, m_strFileName);
    m_nPosition = static_cast<size_t>(base + lOff);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG dwNewLen)
{
    Grow(dwNewLen);
    size_t n = static_cast<size_t>(dwNewLen);
    if (n > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, n - m_nFileSize);
    m_nFileSize = n;
    if (m_nPosition > n)
        m_nPosition = n;
}

void CMemFile::Close() { Release(); }

// ---------------------------------------------------------------- CStdioFile

namespace {
constexpr size_t kStdioBuffer = 4096;
}

CStdioFile::CStdioFile(const char* pszFileName, UINT nOpenFlags)
{
    CFileException error;
    if (!Open(pszFileName, nOpenFlags, &error))
        throw error;
}

CStdioFile::~CStdioFile()
{
    try {
        FlushPending();
    } catch (...) {
        // Nothing can be reported from a destructor; the base closes the descriptor.
    }
}

BOOL CStdioFile::Open(const char* pszFileName, UINT nOpenFlags, CFileException* pError)
{
    m_readAhead.clear();
    m_nReadPos = 0;
    m_pending.clear();
    m_bText = !(nOpenFlags & typeBinary);
    return CFile::Open(pszFileName, nOpenFlags, pError);
}

bool CStdioFile::FillReadAhead()
{
    FlushPending();
    m_readAhead.resize(kStdioBuffer);
    m_nReadPos = 0;
    UINT got = CFile::Read(m_readAhead.data(), static_cast<UINT>(kStdioBuffer));
    m_readAhead.resize(got);
    return got > 0;
}

void CStdioFile::FlushPending()
{
    if (m_pending.empty())
        return;
    std::string out;
    out.swap(m_pending);
    CFile::Write(out.data(), static_cast<UINT>(out.size()));
}

void CStdioFile::DropReadAhead()
{
    size_t unread = m_readAhead.size() - m_nReadPos;
    m_readAhead.clear();
    m_nReadPos = 0;
    if (unread)
        CFile::Seek(-static_cast<LONGLONG>(unread), current);
}

void CStdioFile::AppendPending(const char* p, size_t n)
{
    if (m_nReadPos < m_readAhead.size())
        DropReadAhead();
    if (n >= kStdioBuffer) {
        FlushPending();
        CFile::Write(p, static_cast<UINT>(n));
        return;
    }
    m_pending.append(p, n);
    if (m_pending.size() >= kStdioBuffer)
        FlushPending();
}

int CStdioFile::PeekRaw()
{
    if (m_nReadPos >= m_readAhead.size() && !FillReadAhead())
        return -1;
    return static_cast<unsigned char>(m_readAhead[m_nReadPos]);
}

int CStdioFile::NextChar()
{
    int c = PeekRaw();
    if (c < 0)
        return -1;
    ++m_nReadPos;
    if (m_bText && c == '\r' && PeekRaw() == '\n') {
        ++m_nReadPos;
        return '\n';
    }
    return c;
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount)
{
    char* p = static_cast<char*>(lpBuf);
    UINT total = 0;
    if (m_bText) {
        while (total < nCount) {
            int c = NextChar();
            if (c < 0)
                break;
            p[total++] = static_cast<char>(c);
        }
        return total;
    }
    FlushPending();
    size_t avail = m_readAhead.size() - m_nReadPos;
    size_t n = avail < nCount ? avail : nCount;
    std::memcpy(p, m_readAhead.data() + m_nReadPos, n);
    m_nReadPos += n;
    total = static_cast<UINT>(n);
    if (total < nCount)
        total += CFile::Read(p + total, nCount - total);
    return total;
}

void CStdioFile::Write(const void* lpBuf, UINT nCount)
{
    const char* p = static_cast<const char*>(lpBuf);
    if (!m_bText) {
        AppendPending(p, nCount);
        return;
    }
    UINT start = 0;
    for (UINT i = 0; i < nCount; ++i) {
        if (p[i] == '\n') {
            AppendPending(p + start, i - start);
            AppendPending("\r\n", 2);
            start = i + 1;
        }
    }
    AppendPending(p + start, nCount - start);
}

BOOL CStdioFile::ReadString(CString& rString)
{
    rString.Empty();
    bool bAny = false;
    for (;;) {
        int c = NextChar();
        if (c < 0)
            break;
        bAny = true;
        if (c == '\n')
            break;
        rString.AppendChar(static_cast<char>(c));
    }
    return bAny ? TRUE : FALSE;
}

char* CStdioFile::ReadString(char* lpsz, UINT nMax)
{
    if (!lpsz || nMax == 0)
        return nullptr;
    UINT n = 0;
    while (n + 1 < nMax) {
        int c = NextChar();
        if (c < 0)
            break;
        lpsz[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    lpsz[n] = '\0';
    return n == 0 && nMax > 1 ? nullptr : lpsz;
}

void CStdioFile::WriteString(const char* lpsz)
{
    if (lpsz)
        Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom)
{
    FlushPending();
    if (nFrom == current)
        lOff -= static_cast<LONGLONG>(m_readAhead.size() - m_nReadPos);
    m_readAhead.clear();
    m_nReadPos = 0;
    return CFile::Seek(lOff, nFrom);
}

ULONGLONG CStdioFile::GetLength() const
{
    ULONGLONG len = CFile::GetLength();
    if (!m_pending.empty()) {
        ULONGLONG pendingEnd = CFile::GetPosition() + m_pending.size();
        if (pendingEnd > len)
            len = pendingEnd;
    }
    return len;
}

void CStdioFile::SetLength(ULONGLONG dwNewLen)
{
    FlushPending();
    DropReadAhead();
    CFile::SetLength(dwNewLen);
}

ULONGLONG CStdioFile::GetPosition() const
{
    return CFile::GetPosition() - (m_readAhead.size() - m_nReadPos) + m_pending.size();
}

void CStdioFile::Flush()
{
    FlushPending();
    CFile::Flush();
}

void CStdioFile::Close()
{
    try {
        FlushPending();
    } catch (...) {
        m_pending.clear();
        m_readAhead.clear();
        m_nReadPos = 0;
        CFile::Abort();
        throw;
    }
    m_readAhead.clear();
    m_nReadPos = 0;
    CFile::Close();
}

void CStdioFile::Abort()
{
    m_pending.clear();
    m_readAhead.clear();
    m_nReadPos = 0;
    CFile::Abort();
}
