#include "platform/mfc/OleStream.h"

COleStreamFile::COleStreamFile(IStream* pStream) : m_pStream(pStream) {}

COleStreamFile::~COleStreamFile()
{
    Close();
}

BOOL COleStreamFile::CreateMemoryStream(CFileException* pError)
{
    IStream* pStream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &pStream))) {
        if (pError)
            *pError = CFileException(CFileException::genericException);
        return FALSE;
    }
    Attach(pStream);
    return TRUE;
}

void COleStreamFile::Attach(IStream* pStream)
{
    if (m_pStream && m_pStream != pStream)
        m_pStream->Release();
    m_pStream = pStream;
}

IStream* COleStreamFile::Detach()
{
    IStream* pStream = m_pStream;
    m_pStream = nullptr;
    return pStream;
}

BOOL COleStreamFile::Open(const char*, UINT, CFileException* pError)
{
    // Stream files hold streams, never named files.
    if (pError)
        *pError = CFileException(CFileException::genericException);
    return FALSE;
}

UINT COleStreamFile::Read(void* lpBuf, UINT nCount)
{
    if (!m_pStream)
        AfxThrowFileException(CFileException::genericException);
    ULONG read = 0;
    if (FAILED(m_pStream->Read(lpBuf, nCount, &read)))
        AfxThrowFileException(CFileException::genericException);
    return read;
}

void COleStreamFile::Write(const void* lpBuf, UINT nCount)
{
    if (!m_pStream)
        AfxThrowFileException(CFileException::genericException);
    ULONG written = 0;
    if (FAILED(m_pStream->Write(lpBuf, nCount, &written)) || written != nCount)
        AfxThrowFileException(CFileException::diskFull);
}

ULONGLONG COleStreamFile::Seek(LONGLONG lOff, UINT nFrom)
{
    if (!m_pStream)
        AfxThrowFileException(CFileException::genericException);
    LARGE_INTEGER move;
    move.QuadPart = lOff;
    ULARGE_INTEGER position;
    if (FAILED(m_pStream->Seek(move, nFrom, &position)))
        AfxThrowFileException(CFileException::badSeek);
    return position.QuadPart;
}

ULONGLONG COleStreamFile::GetLength() const
{
    STATSTG stat;
    if (!m_pStream || FAILED(m_pStream->Stat(&stat, STATFLAG_NONAME)))
        return 0;
    return stat.cbSize.QuadPart;
}

void COleStreamFile::SetLength(ULONGLONG dwNewLen)
{
    ULARGE_INTEGER size;
    size.QuadPart = dwNewLen;
    if (!m_pStream || FAILED(m_pStream->SetSize(size)))
        AfxThrowFileException(CFileException::diskFull);
}

ULONGLONG COleStreamFile::GetPosition() const
{
    if (!m_pStream)
        return 0;
    LARGE_INTEGER none;
    none.QuadPart = 0;
    ULARGE_INTEGER position;
    if (FAILED(m_pStream->Seek(none, STREAM_SEEK_CUR, &position)))
        return 0;
    return position.QuadPart;
}

void COleStreamFile::Close()
{
    if (m_pStream) {
        m_pStream->Release();
        m_pStream = nullptr;
    }
}
