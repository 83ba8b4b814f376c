#pragma once
// Files and paths: the system's paths are ANSI (Windows-1252) text with '\' or '/' separators.

#include <string>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

// The path as Linux wants it: separators made '/', text converted from the ANSI code page to UTF-8.
std::string ToNativePath(const char* pszPath);
// Back from a Linux path to the system's form (UTF-8 to ANSI; separators stay '/').
CString FromNativePath(const std::string& native);
