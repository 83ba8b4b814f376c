#pragma once
// Every message box of the system goes through one sink: shown on screen, or, headless,
// recorded and answered from a queue that a test sets (default: the first button).

#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

void SetMessageSinkHeadless(bool bHeadless);
