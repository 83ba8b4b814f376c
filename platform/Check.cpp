#include "platform/Check.h"

#include "platform/win32/MessageSink.h"

void ReportImpossibleState(const char* pszText)
{
    AfxMessageBox(pszText ? pszText : "", MB_OK);
}
