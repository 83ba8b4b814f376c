#include "platform/win32/FileSystem.h"

#include "platform/win32/CodePage.h"

std::string ToNativePath(const char* pszPath)
{
    std::string s = AnsiToUtf8(pszPath ? pszPath : "");
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

CString FromNativePath(const std::string& native) { return CString(Utf8ToAnsi(native)); }
