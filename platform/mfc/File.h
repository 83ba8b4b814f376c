#pragma once
// Files: CFile over a POSIX descriptor, CMemFile in memory, CStdioFile for text lines.
// Paths are the system's (ANSI text, '\' or '/' separators); failures raise CFileException.
// A file object belongs to one thread at a time.

#include <string>

#include "platform/mfc/CString.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/Types.h"

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,      // the share modes are accepted and ignored
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,    // descriptors are always close-on-exec
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };
    static constexpr int hFileNull = -1;

    CFile();
    // Opens at once; raises CFileException on failure.
    CFile(const char* pszFileName, UINT nOpenFlags);
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // FALSE on failure, with the cause in *pError when given.
    virtual BOOL Open(const char* pszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    // Bytes read; fewer than nCount only at the end of the file.
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    // New position from the start; nFrom is begin, current or end.
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG dwNewLen);
    virtual ULONGLONG GetPosition() const;
    virtual void Flush();
    virtual void Close();
    // Closes without raising anything.
    virtual void Abort();

    // The path as given to Open, its last component, and that without its extension.
    virtual CString GetFilePath() const { return m_strFileName; }
    virtual void SetFilePath(const char* pszNewName) { m_strFileName = pszNewName ? pszNewName : ""; }
    virtual CString GetFileName() const;
    virtual CString GetFileTitle() const;

    // Rename fails when pszNewName exists: it never replaces a file.
    static void Rename(const char* pszOldName, const char* pszNewName);
    static void Remove(const char* pszFileName);

    int m_hFile = hFileNull;   // the descriptor
    BOOL m_bCloseOnDelete = TRUE;

protected:
    [[noreturn]] void ThrowErrno(int err, int defaultCause = CFileException::genericException) const;

    CString m_strFileName;
};

// A file in memory: growing in steps of nGrowBytes, or over a caller's buffer.
class CMemFile : public CFile {
public:
    explicit CMemFile(UINT nGrowBytes = 1024);
    // Over the caller's buffer (Attach).
    CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    ~CMemFile() override;

    // With nGrowBytes 0 the file is the whole buffer and cannot grow; otherwise it starts empty
    // and, once it outgrows the buffer, moves to memory of its own (the caller's buffer is left alone).
    void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    // Hands the memory to the caller and empties the file. Memory the file allocated itself
    // (anything but the attached buffer) is the caller's to free() afterwards.
    BYTE* Detach();
    // The file's bytes (GetLength() of them); valid until the next write or close.
    const BYTE* GetData() const { return m_lpBuffer; }
    BYTE* GetData() { return m_lpBuffer; }

    BOOL Open(const char* pszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetLength() const override { return m_nFileSize; }
    void SetLength(ULONGLONG dwNewLen) override;
    ULONGLONG GetPosition() const override { return m_nPosition; }
    void Flush() override {}
    void Close() override;
    void Abort() override { Close(); }

private:
    void Grow(ULONGLONG nNewSize);
    void Release();

    BYTE* m_lpBuffer = nullptr;
    size_t m_nBufferSize = 0;
    size_t m_nFileSize = 0;
    size_t m_nPosition = 0;
    UINT m_nGrowBytes = 1024;
    bool m_bAutoDelete = true;   // m_lpBuffer is ours (malloc)
};

// Text lines. In text mode (typeText, the default) CR LF reads as LF and LF writes as CR LF;
// typeBinary passes bytes as they are.
class CStdioFile : public CFile {
public:
    CStdioFile() = default;
    // Opens at once; raises CFileException on failure.
    CStdioFile(const char* pszFileName, UINT nOpenFlags);
    ~CStdioFile() override;

    // Next line without its line end; FALSE at the end of the file.
    virtual BOOL ReadString(CString& rString);
    // Up to nMax - 1 characters, stopping after a line end (kept as "\n"); nullptr at the end of the file.
    virtual char* ReadString(char* lpsz, UINT nMax);
    virtual void WriteString(const char* lpsz);

    BOOL Open(const char* pszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetLength() const override;
    void SetLength(ULONGLONG dwNewLen) override;
    ULONGLONG GetPosition() const override;
    void Flush() override;
    void Close() override;
    void Abort() override;

private:
    int NextChar();     // one character after text-mode translation, -1 at the end
    int PeekRaw();
    bool FillReadAhead();
    void FlushPending();
    void DropReadAhead();
    void AppendPending(const char* p, size_t n);

    bool m_bText = true;
    std::string m_readAhead;     // raw bytes read from the descriptor, not yet consumed
    size_t m_nReadPos = 0;
    std::string m_pending;       // raw bytes written, not yet handed to the descriptor
};
