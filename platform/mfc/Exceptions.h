#pragma once
// The exceptions of the file and archive classes. They are thrown by value and caught by
// reference (`catch (const CArchiveException& e)`); all derive from std::exception.

#include <exception>
#include <string>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CException : public std::exception {
public:
    CException() = default;
    CException(const CException&) = default;
    CException& operator=(const CException&) = default;
    ~CException() override = default;

    // Copies the readable text into lpszError (always terminated, cut to nMaxError - 1 characters).
    virtual BOOL GetErrorMessage(char* lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;
    const char* what() const noexcept override;
    // Kept for code written against heap-allocated exceptions; nothing to free here.
    void Delete() {}

protected:
    virtual std::string Describe() const;

private:
    mutable std::string m_strWhat;
};

class CFileException : public CException {
public:
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    // lOsError is the errno value behind the failure, -1 when there is none.
    explicit CFileException(int cause = none, LONG lOsError = -1, const char* pszFileName = nullptr);

    // The cause that an errno value stands for.
    static int ErrnoToCause(int err);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;

protected:
    std::string Describe() const override;
};

class CArchiveException : public CException {
public:
    enum {
        none,
        genericException,
        readOnly,    // written to while loading
        endOfFile,
        writeOnly,   // read from while storing
        badIndex,
        badClass,
        badSchema,
    };

    explicit CArchiveException(int cause = none, const char* pszArchiveName = nullptr);

    int m_cause;
    CString m_strFileName;

protected:
    std::string Describe() const override;
};

[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1, const char* pszFileName = nullptr);
[[noreturn]] void AfxThrowArchiveException(int cause, const char* pszArchiveName = nullptr);
