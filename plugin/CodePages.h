#pragma once
// Code-page conversion of narrow texts and the code-page names of Windows' published identifier list.
// Any thread.

#include <cstddef>

#include "platform/mfc/CString.h"

// The bytes of text decoded from the source code page and encoded into the target one (Windows numbers,
// 0 = the ANSI code page). Characters the target lacks become '?'; the result ends at its first zero.
// False with an empty result when either code page is unknown; never throws.
bool ConvertCodePage(const CString& text, int nSourceCodePage, int nTargetCodePage, CString& result);

struct CodePageName {
    const char* pszName;   // lower case
    int nCodePage;
};

// The whole list in its published order; a name that appears twice keeps both rows.
const CodePageName* GetCodePageNames(size_t& nCount);

// The number for a name (trimmed, any case), the first row winning; -1 when the name is not listed.
int CodePageFromName(const CString& name);
