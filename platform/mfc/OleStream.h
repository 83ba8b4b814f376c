#pragma once
// A file over a COM-style stream, as MFC's stream file is: reads, writes and seeks go to the stream.

#include "platform/mfc/File.h"
#include "platform/win32/Stream.h"

class COleStreamFile : public CFile {
public:
    // Takes over the caller's reference to the stream, if any.
    explicit COleStreamFile(IStream* pStream = nullptr);
    ~COleStreamFile() override;

    // A new in-memory stream; FALSE on failure, with the cause in *pError when given.
    BOOL CreateMemoryStream(CFileException* pError = nullptr);
    // Takes over the caller's reference; the stream held before is released.
    void Attach(IStream* pStream);
    // Hands the stream's reference to the caller.
    IStream* Detach();
    // The stream, without a new reference.
    IStream* GetStream() const { return m_pStream; }

    BOOL Open(const char* pszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    UINT Read(void* lpBuf, UINT nCount) override;
    // Raises CFileException (diskFull) when the stream takes fewer bytes.
    void Write(const void* lpBuf, UINT nCount) override;
    // Raises CFileException (badSeek) for a position before the start.
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetLength() const override;
    void SetLength(ULONGLONG dwNewLen) override;
    ULONGLONG GetPosition() const override;
    void Flush() override {}
    void Close() override;
    void Abort() override { Close(); }

private:
    IStream* m_pStream = nullptr;
};
