#pragma once
// The ASIO driver list and driver calls. There are no ASIO drivers on this system: the list is
// empty and every open fails, so callers show their own error text. Any thread.

#include "platform/mfc/CString.h"

int GetAsioDriverCount();
// Empty for an index outside the list.
CString GetAsioDriverName(int nIndex);
// False: no driver can be loaded.
bool OpenAsioDriver(int nIndex);
void CloseAsioDriver();
bool IsAsioDriverOpen();
