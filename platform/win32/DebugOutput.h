#pragma once
// The debugger output: OutputDebugString writes into a bounded in-process sink that tests read and
// that a program can echo to stderr. Each call is one entry, kept as written (with its own "\r\n").

#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

// Any thread may call.
void OutputDebugString(const char* pszText);
inline void OutputDebugStringA(const char* pszText) { OutputDebugString(pszText); }
// Converted to the ANSI code page. Any thread may call.
void OutputDebugStringW(const WCHAR* pwszText);

// The entries written since the last take (the oldest are dropped beyond kDebugOutputLimit).
// Any thread may call.
std::vector<CString> TakeDebugOutput();
// Any thread may call.
void ClearDebugOutput();
// Also write every entry to stderr (as UTF-8). Off by default. Any thread may call.
void SetDebugOutputEcho(bool bEcho);

constexpr size_t kDebugOutputLimit = 10000;
