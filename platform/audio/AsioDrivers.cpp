#include "platform/audio/AsioDrivers.h"

int GetAsioDriverCount()
{
    return 0;
}

CString GetAsioDriverName(int nIndex)
{
    (void)nIndex;
    return CString();
}

bool OpenAsioDriver(int nIndex)
{
    return nIndex >= 0 && nIndex < GetAsioDriverCount();
}

void CloseAsioDriver() {}

bool IsAsioDriverOpen()
{
    return false;
}
