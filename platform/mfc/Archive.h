#pragma once
// A buffered archive over a CFile: little-endian integers, IEEE floats and the length-prefixed
// archive strings, byte by byte. Failures raise CArchiveException (or the file's CFileException).
// An archive belongs to the thread that loads or saves through it.

#include <vector>

#include "platform/mfc/CString.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "platform/win32/Types.h"

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    // lpBuf, when given, is used as the buffer of nBufSize bytes and stays the caller's.
    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    // Writes what a storing archive still buffers; never raises.
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    CFile* GetFile() const { return m_pFile; }

    // Storing: hands the buffer to the file. Loading: moves the file back to the first unread byte.
    void Flush();
    void Close();
    // Detaches from the file, dropping anything buffered.
    void Abort();

    // Bytes read; fewer than nMax at the end of the data.
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);

    // Text lines: WriteString writes the text as it is; ReadString reads up to "\n" and strips
    // it and a CR before it, FALSE at the end of the data.
    void WriteString(const char* lpsz);
    BOOL ReadString(CString& rString);
    // Up to nMax - 1 characters, stopping after a line end (kept as "\n"); nullptr at the end of the data.
    char* ReadString(char* lpsz, UINT nMax);

    // Element counts: 16-bit below 0xFFFF, else 0xFFFF and 32 bits (0xFFFFFFFF and 64 bits beyond).
    void WriteCount(DWORD_PTR dwCount);
    DWORD_PTR ReadCount();

    // Loading: the bytes still to be read (buffered plus the rest of the file); ULLONG_MAX when the
    // file cannot tell its length.
    ULONGLONG GetBytesLeft() const;
    // Loading: raises endOfFile unless nCount elements of nElemSize bytes can still be read.
    // Readers call it with every count they read, before allocating for it.
    void CheckAvailable(ULONGLONG nCount, ULONGLONG nElemSize = 1);

    CArchive& operator<<(bool b);
    CArchive& operator<<(char ch);
    CArchive& operator<<(signed char ch);
    CArchive& operator<<(BYTE by);
    CArchive& operator<<(short n);
    CArchive& operator<<(WORD w);
    CArchive& operator<<(WCHAR wch);
    CArchive& operator<<(int n);           // also LONG
    CArchive& operator<<(unsigned n);      // also DWORD, UINT
    CArchive& operator<<(LONGLONG n);
    CArchive& operator<<(ULONGLONG n);
    CArchive& operator<<(long long n);
    CArchive& operator<<(unsigned long long n);
    CArchive& operator<<(float f);
    CArchive& operator<<(double d);
    CArchive& operator<<(const CString& s);
    CArchive& operator<<(const char* psz);  // as an archive string
    // Any other pointer would silently become a bool.
    template <class T> CArchive& operator<<(const T*) = delete;
    CArchive& operator<<(const CStringW&) = delete;

    CArchive& operator>>(bool& b);
    CArchive& operator>>(char& ch);
    CArchive& operator>>(signed char& ch);
    CArchive& operator>>(BYTE& by);
    CArchive& operator>>(short& n);
    CArchive& operator>>(WORD& w);
    CArchive& operator>>(WCHAR& wch);
    CArchive& operator>>(int& n);
    CArchive& operator>>(unsigned& n);
    CArchive& operator>>(LONGLONG& n);
    CArchive& operator>>(ULONGLONG& n);
    CArchive& operator>>(long long& n);
    CArchive& operator>>(unsigned long long& n);
    CArchive& operator>>(float& f);
    CArchive& operator>>(double& d);
    CArchive& operator>>(CString& s);
    CArchive& operator>>(CStringW&) = delete;

    CString m_strFileName;

private:
    void CheckLoading();
    void CheckStoring();
    void WriteLE(ULONGLONG v, size_t nBytes);
    ULONGLONG ReadLE(size_t nBytes);
    void ReadExact(void* lpBuf, size_t nBytes);
    void WriteStringLength(ULONGLONG nLength);
    ULONGLONG ReadStringLength(int& nCharSize);
    [[noreturn]] void ThrowArchive(int cause) const;

    CFile* m_pFile;
    UINT m_nMode;
    std::vector<BYTE> m_ownBuffer;
    BYTE* m_lpBuf;
    size_t m_nBufSize;
    size_t m_nCur = 0;   // next byte of the buffer
    size_t m_nMax = 0;   // loading: end of the buffered bytes
};
