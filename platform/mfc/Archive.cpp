#include "platform/mfc/Archive.h"

#include <climits>
#include <cstring>
#include <string>

#include "platform/win32/CodePage.h"

namespace {
// Large strings are read in pieces, so that memory only grows as fast as data really arrives.
constexpr size_t kReadPiece = 1 << 20;
}

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf)
    : m_pFile(pFile), m_nMode(nMode)
{
    if (pFile)
        m_strFileName = pFile->GetFilePath();
    if (nBufSize <= 0)
        nBufSize = 4096;
    m_nBufSize = static_cast<size_t>(nBufSize);
    if (lpBuf) {
        m_lpBuf = static_cast<BYTE*>(lpBuf);
    } else {
        m_ownBuffer.resize(m_nBufSize);
        m_lpBuf = m_ownBuffer.data();
    }
}

CArchive::~CArchive()
{
    if (!m_pFile || (m_nMode & bNoFlushOnDelete))
        return;
    try {
        Close();
    } catch (...) {
        // A destructor cannot report; the caller closes explicitly to see write errors.
        m_pFile = nullptr;
    }
}

void CArchive::ThrowArchive(int cause) const { throw CArchiveException(cause, m_strFileName); }

void CArchive::CheckLoading()
{
    if (!m_pFile)
        ThrowArchive(CArchiveException::genericException);
    if (IsStoring())
        ThrowArchive(CArchiveException::writeOnly);
}

void CArchive::CheckStoring()
{
    if (!m_pFile)
        ThrowArchive(CArchiveException::genericException);
    if (IsLoading())
        ThrowArchive(CArchiveException::readOnly);
}

void CArchive::Flush()
{
    if (!m_pFile)
        return;
    if (IsLoading()) {
        size_t unread = m_nMax - m_nCur;
        m_nCur = m_nMax = 0;
        if (unread)
            m_pFile->Seek(-static_cast<LONGLONG>(unread), CFile::current);
        return;
    }
    if (m_nCur) {
        // Emptied first: a failing write must not be retried by the destructor.
        size_t n = m_nCur;
        m_nCur = 0;
        m_pFile->Write(m_lpBuf, static_cast<UINT>(n));
    }
}

void CArchive::Close()
{
    if (!m_pFile)
        return;
    try {
        Flush();
    } catch (...) {
        m_pFile = nullptr;
        throw;
    }
    m_pFile = nullptr;
}

void CArchive::Abort()
{
    m_nCur = m_nMax = 0;
    m_pFile = nullptr;
}

UINT CArchive::Read(void* lpBuf, UINT nMax)
{
    CheckLoading();
    BYTE* p = static_cast<BYTE*>(lpBuf);
    UINT total = 0;
    while (total < nMax) {
        size_t avail = m_nMax - m_nCur;
        if (avail) {
            size_t n = avail < nMax - total ? avail : nMax - total;
            std::memcpy(p + total, m_lpBuf + m_nCur, n);
            m_nCur += n;
            total += static_cast<UINT>(n);
            continue;
        }
        UINT want = nMax - total;
        if (want >= m_nBufSize) {
            // Big reads go straight to the caller's memory.
            UINT got = m_pFile->Read(p + total, want);
            if (got == 0)
                break;
            total += got;
        } else {
            m_nCur = 0;
            m_nMax = m_pFile->Read(m_lpBuf, static_cast<UINT>(m_nBufSize));
            if (m_nMax == 0)
                break;
        }
    }
    return total;
}

void CArchive::Write(const void* lpBuf, UINT nMax)
{
    CheckStoring();
    const BYTE* p = static_cast<const BYTE*>(lpBuf);
    size_t left = nMax;
    while (left) {
        if (m_nCur == 0 && left >= m_nBufSize) {
            m_pFile->Write(p, static_cast<UINT>(left));
            return;
        }
        size_t space = m_nBufSize - m_nCur;
        if (space == 0) {
            Flush();
            continue;
        }
        size_t n = space < left ? space : left;
        std::memcpy(m_lpBuf + m_nCur, p, n);
        m_nCur += n;
        p += n;
        left -= n;
    }
}

void CArchive::ReadExact(void* lpBuf, size_t nBytes)
{
    if (m_pFile && IsLoading() && m_nMax - m_nCur >= nBytes) {
        std::memcpy(lpBuf, m_lpBuf + m_nCur, nBytes);
        m_nCur += nBytes;
        return;
    }
    if (Read(lpBuf, static_cast<UINT>(nBytes)) != nBytes)
        ThrowArchive(CArchiveException::endOfFile);
}

void CArchive::WriteLE(ULONGLONG v, size_t nBytes)
{
    BYTE bytes[8];
    for (size_t i = 0; i < nBytes; ++i)
        bytes[i] = static_cast<BYTE>(v >> (8 * i));
    Write(bytes, static_cast<UINT>(nBytes));
}

ULONGLONG CArchive::ReadLE(size_t nBytes)
{
    BYTE bytes[8];
    ReadExact(bytes, nBytes);
    ULONGLONG v = 0;
    for (size_t i = 0; i < nBytes; ++i)
        v |= static_cast<ULONGLONG>(bytes[i]) << (8 * i);
    return v;
}

ULONGLONG CArchive::GetBytesLeft() const
{
    if (!IsLoading())
        return 0;
    ULONGLONG buffered = m_nMax - m_nCur;
    if (!m_pFile)
        return buffered;
    try {
        ULONGLONG len = m_pFile->GetLength();
        ULONGLONG pos = m_pFile->GetPosition();
        return buffered + (len > pos ? len - pos : 0);
    } catch (const CFileException&) {
        return ULLONG_MAX;
    }
}

void CArchive::CheckAvailable(ULONGLONG nCount, ULONGLONG nElemSize)
{
    CheckLoading();
    if (nElemSize && nCount > ULLONG_MAX / nElemSize)
        ThrowArchive(CArchiveException::endOfFile);
    ULONGLONG need = nCount * nElemSize;
    if (need <= m_nMax - m_nCur)
        return;
    if (need > GetBytesLeft())
        ThrowArchive(CArchiveException::endOfFile);
}

// ---------------------------------------------------------------- text lines and counts

void CArchive::WriteString(const char* lpsz)
{
    if (lpsz)
        Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}

BOOL CArchive::ReadString(CString& rString)
{
    CheckLoading();
    rString.Empty();
    bool bAny = false;
    char ch;
    while (Read(&ch, 1) == 1) {
        bAny = true;
        if (ch == '\n') {
            int n = rString.GetLength();
            if (n && rString[n - 1] == '\r')
                rString.Truncate(n - 1);
            break;
        }
        rString.AppendChar(ch);
    }
    return bAny ? TRUE : FALSE;
}

char* CArchive::ReadString(char* lpsz, UINT nMax)
{
    CheckLoading();
    if (!lpsz || nMax == 0)
        return nullptr;
    UINT n = 0;
    char ch;
    while (n + 1 < nMax && Read(&ch, 1) == 1) {
        if (ch == '\n' && n && lpsz[n - 1] == '\r')
            --n;
        lpsz[n++] = ch;
        if (ch == '\n')
            break;
    }
    lpsz[n] = '\0';
    return n == 0 && nMax > 1 ? nullptr : lpsz;
}

void CArchive::WriteCount(DWORD_PTR dwCount)
{
    if (dwCount < 0xFFFF) {
        WriteLE(dwCount, 2);
        return;
    }
    WriteLE(0xFFFF, 2);
    if (dwCount < 0xFFFFFFFFu) {
        WriteLE(dwCount, 4);
        return;
    }
    WriteLE(0xFFFFFFFFu, 4);
    WriteLE(dwCount, 8);
}

DWORD_PTR CArchive::ReadCount()
{
    ULONGLONG n = ReadLE(2);
    if (n != 0xFFFF)
        return static_cast<DWORD_PTR>(n);
    n = ReadLE(4);
    if (n != 0xFFFFFFFFu)
        return static_cast<DWORD_PTR>(n);
    return static_cast<DWORD_PTR>(ReadLE(8));
}

// ---------------------------------------------------------------- archive strings

void CArchive::WriteStringLength(ULONGLONG nLength)
{
    if (nLength < 0xFF) {
        WriteLE(nLength, 1);
    } else if (nLength < 0xFFFE) {
        WriteLE(0xFF, 1);
        WriteLE(nLength, 2);
    } else if (nLength < 0xFFFFFFFFu) {
        WriteLE(0xFF, 1);
        WriteLE(0xFFFF, 2);
        WriteLE(nLength, 4);
    } else {
        WriteLE(0xFF, 1);
        WriteLE(0xFFFF, 2);
        WriteLE(0xFFFFFFFFu, 4);
        WriteLE(nLength, 8);
    }
}

ULONGLONG CArchive::ReadStringLength(int& nCharSize)
{
    nCharSize = 1;
    ULONGLONG n = ReadLE(1);
    if (n < 0xFF)
        return n;
    n = ReadLE(2);
    if (n == 0xFFFE) {
        // 16-bit characters; their own length prefix follows, in which 0xFFFE is a plain length.
        nCharSize = 2;
        n = ReadLE(1);
        if (n < 0xFF)
            return n;
        n = ReadLE(2);
    }
    if (n < 0xFFFF)
        return n;
    n = ReadLE(4);
    if (n < 0xFFFFFFFFu)
        return n;
    return ReadLE(8);
}

CArchive& CArchive::operator<<(const CString& s)
{
    WriteStringLength(static_cast<ULONGLONG>(s.GetLength()));
    if (s.GetLength())
        Write(s.GetString(), static_cast<UINT>(s.GetLength()));
    return *this;
}

CArchive& CArchive::operator<<(const char* psz)
{
    size_t n = psz ? std::strlen(psz) : 0;
    WriteStringLength(n);
    if (n)
        Write(psz, static_cast<UINT>(n));
    return *this;
}

CArchive& CArchive::operator>>(CString& s)
{
    CheckLoading();
    int nCharSize;
    ULONGLONG nLength = ReadStringLength(nCharSize);
    CheckAvailable(nLength, static_cast<ULONGLONG>(nCharSize));
    size_t nBytes = static_cast<size_t>(nLength) * static_cast<size_t>(nCharSize);
    // Grown piece by piece: the length check above may be an estimate for files that translate text.
    std::string bytes;
    for (size_t done = 0; done < nBytes;) {
        size_t piece = nBytes - done < kReadPiece ? nBytes - done : kReadPiece;
        bytes.resize(done + piece);
        ReadExact(bytes.data() + done, piece);
        done += piece;
    }
    if (nCharSize == 1) {
        s = CString(std::move(bytes));
        return *this;
    }
    std::u16string wide(static_cast<size_t>(nLength), u'\0');
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(static_cast<BYTE>(bytes[2 * i]) | (static_cast<BYTE>(bytes[2 * i + 1]) << 8));
    s = CString(Utf16ToAnsi(wide));
    return *this;
}

// ---------------------------------------------------------------- scalars

CArchive& CArchive::operator<<(bool b) { WriteLE(b ? 1 : 0, 1); return *this; }
CArchive& CArchive::operator<<(char ch) { WriteLE(static_cast<BYTE>(ch), 1); return *this; }
CArchive& CArchive::operator<<(signed char ch) { WriteLE(static_cast<BYTE>(ch), 1); return *this; }
CArchive& CArchive::operator<<(BYTE by) { WriteLE(by, 1); return *this; }
CArchive& CArchive::operator<<(short n) { WriteLE(static_cast<WORD>(n), 2); return *this; }
CArchive& CArchive::operator<<(WORD w) { WriteLE(w, 2); return *this; }
CArchive& CArchive::operator<<(WCHAR wch) { WriteLE(static_cast<WORD>(wch), 2); return *this; }
CArchive& CArchive::operator<<(int n) { WriteLE(static_cast<DWORD>(n), 4); return *this; }
CArchive& CArchive::operator<<(unsigned n) { WriteLE(n, 4); return *this; }
CArchive& CArchive::operator<<(LONGLONG n) { WriteLE(static_cast<ULONGLONG>(n), 8); return *this; }
CArchive& CArchive::operator<<(ULONGLONG n) { WriteLE(n, 8); return *this; }
CArchive& CArchive::operator<<(long long n) { WriteLE(static_cast<ULONGLONG>(n), 8); return *this; }
CArchive& CArchive::operator<<(unsigned long long n) { WriteLE(static_cast<ULONGLONG>(n), 8); return *this; }

CArchive& CArchive::operator<<(float f)
{
    DWORD bits;
    std::memcpy(&bits, &f, sizeof bits);
    WriteLE(bits, 4);
    return *this;
}

CArchive& CArchive::operator<<(double d)
{
    ULONGLONG bits;
    std::memcpy(&bits, &d, sizeof bits);
    WriteLE(bits, 8);
    return *this;
}

CArchive& CArchive::operator>>(bool& b) { b = ReadLE(1) != 0; return *this; }
CArchive& CArchive::operator>>(char& ch) { ch = static_cast<char>(ReadLE(1)); return *this; }
CArchive& CArchive::operator>>(signed char& ch) { ch = static_cast<signed char>(ReadLE(1)); return *this; }
CArchive& CArchive::operator>>(BYTE& by) { by = static_cast<BYTE>(ReadLE(1)); return *this; }
CArchive& CArchive::operator>>(short& n) { n = static_cast<short>(ReadLE(2)); return *this; }
CArchive& CArchive::operator>>(WORD& w) { w = static_cast<WORD>(ReadLE(2)); return *this; }
CArchive& CArchive::operator>>(WCHAR& wch) { wch = static_cast<WCHAR>(ReadLE(2)); return *this; }
CArchive& CArchive::operator>>(int& n) { n = static_cast<int>(static_cast<DWORD>(ReadLE(4))); return *this; }
CArchive& CArchive::operator>>(unsigned& n) { n = static_cast<unsigned>(ReadLE(4)); return *this; }
CArchive& CArchive::operator>>(LONGLONG& n) { n = static_cast<LONGLONG>(ReadLE(8)); return *this; }
CArchive& CArchive::operator>>(ULONGLONG& n) { n = ReadLE(8); return *this; }
CArchive& CArchive::operator>>(long long& n) { n = static_cast<long long>(ReadLE(8)); return *this; }
CArchive& CArchive::operator>>(unsigned long long& n) { n = static_cast<unsigned long long>(ReadLE(8)); return *this; }

CArchive& CArchive::operator>>(float& f)
{
    DWORD bits = static_cast<DWORD>(ReadLE(4));
    std::memcpy(&f, &bits, sizeof bits);
    return *this;
}

CArchive& CArchive::operator>>(double& d)
{
    ULONGLONG bits = ReadLE(8);
    std::memcpy(&d, &bits, sizeof bits);
    return *this;
}
