#pragma once
// Libraries that only some schematics need are reached through small shared objects of ours that
// sit beside the program or plug-in and are opened on first use, so that a plug-in using none of
// them maps none of their dependencies. Each object exports one function answering its table of
// functions; a missing or unloadable object answers null and the reason.

#include "platform/mfc/CString.h"

// The table that entryName (an extern "C" function taking no arguments) of fileName answers. The
// object is opened once per process and stays loaded; later calls answer the same table or the
// same error. The first failure is also said on the debug output. Any thread.
const void* OpenDynLib(const char* fileName, const char* entryName, CString* pError);

template <class T>
const T* OpenDynLibTable(const char* fileName, const char* entryName, CString* pError)
{
    return static_cast<const T*>(OpenDynLib(fileName, entryName, pError));
}

// The folder the objects are looked for in: the one holding the object our own code runs from.
CString GetDynLibFolder();
// Tests: another folder (empty: the real one again). What was opened is forgotten, not closed, so
// tables already handed out stay good.
void SetDynLibFolderForTests(const CString& folder);

// Exports carry the objects with them: copies every one found in fromFolder into toFolder (the
// exported file's own folder). False when a copy fails; an object not built is left out.
bool CopyDynLibs(const CString& fromFolder, const CString& toFolder);
