#pragma once
// The cursor and tooltip a component under the mouse asks for, the cursor names that schematics and
// scripts use, and the cursor id the window loads for each cursor type (LoadAppCursor). Any thread.

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

// The answer to a cursor question; owned by the component that answers.
class CMouseCursorInfo {
public:
    // -1: no cursor chosen.
    int m_cursorType = -1;
    CString m_tooltip;
};

// 1 to 23 for a known name (trimmed, any case) or a number up to 23; 0 for anything else.
int CursorTypeFromName(const CString& name);
// The program's cursors are ids 5003 to 5023, the system's 32512 on; 5011 for 0, -1 and unknown types.
UINT CursorResourceFromType(int type);
