#include "plugin/AppMessageBox.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/win32/CodePage.h"
#include "platform/win32/Resources.h"
#include "plugin/AppInfo.h"
#include "plugin/RunMode.h"

namespace {

struct CallbackState {
    // Held while the callback runs, so that removing it waits for a running call;
    // recursive because the callback may raise a box of its own.
    std::recursive_mutex mutex;
    AppMessageCallback pCallback = nullptr;
    void* pContext = nullptr;
};

// Never destroyed: a box may still be raised while the program exits.
CallbackState& Callback()
{
    static CallbackState* pState = new CallbackState;
    return *pState;
}

// 0 until a thread is named: then the main thread is the user-interface thread.
std::atomic<pid_t> g_uiThread{0};

pid_t CurrentTid()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

int ReportUnshown(const char* pszText, const char* pszCaption, UINT nType)
{
    std::string text = AnsiToUtf8(pszText);
    std::string caption = AnsiToUtf8(pszCaption);
    std::string line = caption.empty() ? text : caption + ": " + text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);

    CallbackState& state = Callback();
    std::lock_guard lock(state.mutex);
    if (state.pCallback)
        state.pCallback(state.pContext, text.c_str(), caption.c_str(), nType);
    return UnshownMessageBoxAnswer(nType);
}

} // namespace

void SetAppMessageCallback(AppMessageCallback pCallback, void* pContext)
{
    CallbackState& state = Callback();
    std::lock_guard lock(state.mutex);
    state.pCallback = pCallback;
    state.pContext = pContext;
}

void SetAppUiThread()
{
    g_uiThread.store(CurrentTid(), std::memory_order_relaxed);
}

bool IsAppUiThread()
{
    pid_t ui = g_uiThread.load(std::memory_order_relaxed);
    return CurrentTid() == (ui != 0 ? ui : ::getpid());
}

int UnshownMessageBoxAnswer(UINT nType)
{
    switch (nType & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL:
        return IDOK;
    case MB_YESNO:
        return IDNO;
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
    case MB_CANCELTRYCONTINUE:
        return IDCANCEL;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return 0;
    }
}

int AppMessageBox(const char* pszText, UINT nType, const char* pszCaption)
{
    if (FirstButtonOf(nType) == 0)
        return 0;
    CString caption = pszCaption ? CString(pszCaption) : GetProductName();
    const char* pszShown = pszText ? pszText : "";
    if (GetRunMode() == kRunModeEditor && IsAppUiThread())
        return MessageBox(nullptr, pszShown, caption, nType);
    return ReportUnshown(pszShown, caption, nType);
}

int AppMessageBox(UINT nIDPrompt, UINT nType)
{
    return AppMessageBox(LoadResString(nIDPrompt), nType);
}
