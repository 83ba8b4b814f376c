#pragma once
// The checks an export puts each target file through before it writes anything. A check keeps
// no file open. User-interface thread.

#include "platform/mfc/CString.h"

// The overwrite dialog: true when the user confirms replacing the file at the path.
using OverwriteDialogFn = bool (*)(const CString& path);

// Installs the overwrite dialog (null restores the default question box). User-interface thread.
void SetOverwriteDialog(OverwriteDialogFn pfnDialog);

// True at once while "Warn Overwrites" is off; otherwise what the overwrite dialog answers.
bool AskOverwriteFile(const CString& path);

// True when the executable export may write the file: nothing (or a folder) at the path, or an
// existing file that the user agrees to replace. A file that cannot be opened for writing
// (write-protected, no regular file, or held by another program) is reported at once (string
// 11206) and answers false, before any question.
bool CheckExecutableTarget(const CString& path);
// The same for the plug-in exports, reported with string 11207.
bool CheckPluginTarget(const CString& path);
