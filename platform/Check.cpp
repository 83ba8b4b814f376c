#include "platform/Check.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "platform/mfc/CString.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Threads.h"

namespace {

// The layer's id of the named thread; 0 while none is named.
std::atomic<DWORD> s_userInterfaceThread{0};

bool IsProcessMainThread()
{
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

} // namespace

void SetUserInterfaceThread()
{
    s_userInterfaceThread.store(GetCurrentThreadId());
}

void ClearUserInterfaceThread()
{
    s_userInterfaceThread.store(0);
}

bool IsUserInterfaceThread()
{
    const DWORD named = s_userInterfaceThread.load();
    if (named != 0)
        return named == GetCurrentThreadId();
    return IsProcessMainThread();
}

void ReportImpossibleState(const char* pszText)
{
    const char* pszShown = pszText ? pszText : "";
    if (!IsUserInterfaceThread()) {
        CString line(pszShown);
        line += "\r\n";
        OutputDebugString(line);
        return;
    }
    AfxMessageBox(pszShown, MB_OK);
}
