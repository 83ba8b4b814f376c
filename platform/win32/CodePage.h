#pragma once
// Code-page conversions with Windows code-page numbers. The ANSI code page is Windows-1252.

#include <string>
#include <string_view>

#include "platform/win32/Types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF7 65000
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_NO_BEST_FIT_CHARS 0x00000400

// The code page that CP_ACP and CP_THREAD_ACP stand for.
UINT GetACP();
UINT GetOEMCP();

// Fast paths for the ANSI code page; unmappable characters become '?'.
std::u16string AnsiToUtf16(std::string_view text);
std::string Utf16ToAnsi(std::u16string_view text);

// Any code page (0 = ANSI) to UTF-16 and back. Returns false when the code page is unknown
// or, with bStrict, when the input holds a sequence the code page cannot express.
bool CodePageToUtf16(UINT codePage, std::string_view bytes, std::u16string& out, bool bStrict = false);
bool Utf16ToCodePage(UINT codePage, std::u16string_view text, std::string& out, bool bStrict = false);

// UTF-8 helpers used by every layer that talks to Linux interfaces (file names, pango, iconv).
std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// Win32 call shapes: with cchWideChar/cbMultiByte 0 they return the length needed.
int MultiByteToWideChar(UINT codePage, DWORD dwFlags, const char* lpMultiByteStr, int cbMultiByte,
                        WCHAR* lpWideCharStr, int cchWideChar);
int WideCharToMultiByte(UINT codePage, DWORD dwFlags, const WCHAR* lpWideCharStr, int cchWideChar,
                        char* lpMultiByteStr, int cbMultiByte, const char* lpDefaultChar, BOOL* lpUsedDefaultChar);
