#pragma once
// Opening documents and link targets with the desktop's opener, and starting programs. Both hand
// the path over as one argument to a program started directly: no shell reads it, so blanks,
// quotes and shell characters in a path stay what they are. User-interface thread.

#include <vector>

#include "platform/mfc/CString.h"

// The desktop's opener ("xdg-open") on the target, in workingFolder unless it is empty; true
// when it started.
bool ShellOpen(const CString& target, const CString& workingFolder);
// Tests put a recorder in its place; null restores the desktop's opener.
using ShellOpenFn = bool (*)(const CString& target, const CString& workingFolder);
void SetShellOpener(ShellOpenFn pfn);

// Starts the program with the arguments and does not wait; true when it started.
bool StartProgram(const CString& program, const std::vector<CString>& arguments);
