#pragma once
// Code-page conversions with Windows code-page numbers. The ANSI code page is Windows-1252.
// Every function here may be called from any thread.

#include <string>
#include <string_view>

#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF7 65000
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400
#ifndef ERROR_NO_UNICODE_TRANSLATION
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#endif

// The code page that CP_ACP and CP_THREAD_ACP stand for.
UINT GetACP();
UINT GetOEMCP();
// True for the code-page numbers the conversions below know (0 to 3 included).
BOOL IsValidCodePage(UINT codePage);

// Fast paths for the ANSI code page; unmappable characters become '?'. The five bytes that
// Windows-1252 leaves unassigned map to the C1 controls of the same value, both ways.
std::u16string AnsiToUtf16(std::string_view text);
std::string Utf16ToAnsi(std::u16string_view text);

// Any code page (0 = ANSI) to UTF-16 and back. Returns false when the code page is unknown
// or, with bStrict, when the input holds a sequence the code page cannot express; without it
// such a character becomes '?' (U+FFFD for the Unicode encodings).
bool CodePageToUtf16(UINT codePage, std::string_view bytes, std::u16string& out, bool bStrict = false);
bool Utf16ToCodePage(UINT codePage, std::u16string_view text, std::string& out, bool bStrict = false);

// UTF-8 helpers used by every layer that talks to Linux interfaces (file names, pango, iconv).
// Invalid UTF-8 (overlong forms, encoded surrogates, beyond U+10FFFF, cut sequences) becomes one
// U+FFFD per maximal bad subsequence; a lone surrogate in UTF-16 becomes U+FFFD.
std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// Win32 call shapes. A length of -1 means zero-terminated, and the count then includes the
// terminator; an output size of 0 returns the length needed; a too-small buffer returns 0 with
// ERROR_INSUFFICIENT_BUFFER; MB_ERR_INVALID_CHARS (and WC_ERR_INVALID_CHARS for UTF-8) make
// invalid input fail with ERROR_NO_UNICODE_TRANSLATION; an unknown code page fails with
// ERROR_INVALID_PARAMETER.
int MultiByteToWideChar(UINT codePage, DWORD dwFlags, const char* lpMultiByteStr, int cbMultiByte,
                        WCHAR* lpWideCharStr, int cchWideChar);
int WideCharToMultiByte(UINT codePage, DWORD dwFlags, const WCHAR* lpWideCharStr, int cchWideChar,
                        char* lpMultiByteStr, int cbMultiByte, const char* lpDefaultChar, BOOL* lpUsedDefaultChar);
