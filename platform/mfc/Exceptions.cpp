#include "platform/mfc/Exceptions.h"

#include <cerrno>
#include <cstring>

BOOL CException::GetErrorMessage(char* lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (!lpszError || nMaxError == 0)
        return FALSE;
    std::string text;
    try {
        text = Describe();
    } catch (...) {
        lpszError[0] = '\0';
        return FALSE;
    }
    size_t n = text.size() < nMaxError - 1 ? text.size() : nMaxError - 1;
    std::memcpy(lpszError, text.data(), n);
    lpszError[n] = '\0';
    return TRUE;
}

const char* CException::what() const noexcept
{
    // Built on demand: the cause and file name are public fields that callers may change.
    try {
        m_strWhat = Describe();
        return m_strWhat.c_str();
    } catch (...) {
        return "An unknown error occurred.";
    }
}

std::string CException::Describe() const { return "An unknown error occurred."; }

CFileException::CFileException(int cause, LONG lOsError, const char* pszFileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(pszFileName ? pszFileName : "")
{
}

int CFileException::ErrnoToCause(int err)
{
    switch (err) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EEXIST: return accessDenied;
    case EBADF: return invalidFile;
    case ENOTEMPTY: return removeCurrentDir;
    case ESPIPE: return badSeek;
    case EIO: return hardIO;
    case ETXTBSY:
    case EBUSY: return sharingViolation;
    case ENOLCK:
    case EDEADLK: return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    default: return genericException;
    }
}

std::string CFileException::Describe() const
{
    std::string name = m_strFileName.IsEmpty() ? std::string("an unnamed file") : "'" + m_strFileName.str() + "'";
    std::string text;
    switch (m_cause) {
    case none: text = "No error occurred on " + name + "."; break;
    case fileNotFound: text = name + " was not found."; break;
    case badPath: text = "All or part of the path of " + name + " is invalid."; break;
    case tooManyOpenFiles: text = name + " could not be opened: too many files are open."; break;
    case accessDenied: text = "Access to " + name + " was denied."; break;
    case invalidFile: text = "An invalid file handle was used with " + name + "."; break;
    case removeCurrentDir: text = "The directory " + name + " cannot be removed."; break;
    case directoryFull: text = "There are no more directory entries for " + name + "."; break;
    case badSeek: text = "Seeking in " + name + " failed."; break;
    case hardIO: text = "A hardware I/O error was reported while accessing " + name + "."; break;
    case sharingViolation: text = "A sharing violation occurred while accessing " + name + "."; break;
    case lockViolation: text = "A locking violation occurred while accessing " + name + "."; break;
    case diskFull: text = "The disk is full while accessing " + name + "."; break;
    case endOfFile: text = "An attempt was made to access " + name + " past its end."; break;
    default: text = "An unexpected error occurred while accessing " + name + "."; break;
    }
    if (m_lOsError > 0) {
        char buf[128];
        text += " (";
        text += strerror_r(static_cast<int>(m_lOsError), buf, sizeof(buf));   // GNU form: returns the text
        text += ")";
    }
    return text;
}

CArchiveException::CArchiveException(int cause, const char* pszArchiveName)
    : m_cause(cause), m_strFileName(pszArchiveName ? pszArchiveName : "")
{
}

std::string CArchiveException::Describe() const
{
    std::string name = m_strFileName.IsEmpty() ? std::string("an unnamed file") : "'" + m_strFileName.str() + "'";
    switch (m_cause) {
    case none: return "No error occurred while reading or writing " + name + ".";
    case readOnly: return "An attempt was made to write to " + name + " while it was opened for loading.";
    case endOfFile: return "Unexpected end of file while reading " + name + ".";
    case writeOnly: return "An attempt was made to read from " + name + " while it was opened for storing.";
    case badIndex: return name + " has an invalid format.";
    case badClass: return "An object of the wrong type was read from " + name + ".";
    case badSchema: return name + " holds an object of an unsupported version.";
    default: return "An unexpected error occurred while reading or writing " + name + ".";
    }
}

void AfxThrowFileException(int cause, LONG lOsError, const char* pszFileName)
{
    throw CFileException(cause, lOsError, pszFileName);
}

void AfxThrowArchiveException(int cause, const char* pszArchiveName)
{
    throw CArchiveException(cause, pszArchiveName);
}
