#include "platform/win32/MessageSink.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "platform/win32/CodePage.h"
#include "platform/win32/Resources.h"

namespace {

// A long headless run must not grow without limit.
constexpr size_t kRecordLimit = 10000;

struct MessageSinkState {
    std::mutex mutex;
    bool bHeadless = false;
    std::function<int(const MessageBoxRecord&)> presenter;
    std::deque<int> answers;
    std::deque<MessageBoxRecord> records;
    CString appTitle;
};

// Never destroyed: a box may still be raised while the program exits.
MessageSinkState& State()
{
    static MessageSinkState* pState = new MessageSinkState;
    return *pState;
}

int ShowOnStderr(const MessageBoxRecord& record)
{
    std::string line = AnsiToUtf8(record.caption.str());
    if (!line.empty())
        line += ": ";
    line += AnsiToUtf8(record.text.str());
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return FirstButtonOf(record.type);
}

int Raise(MessageBoxRecord record)
{
    int nFirst = FirstButtonOf(record.type);
    if (nFirst == 0)
        return 0;
    MessageSinkState& state = State();
    std::function<int(const MessageBoxRecord&)> presenter;
    {
        std::lock_guard lock(state.mutex);
        if (state.bHeadless) {
            int nAnswer = nFirst;
            if (!state.answers.empty()) {
                nAnswer = state.answers.front();
                state.answers.pop_front();
            }
            if (state.records.size() >= kRecordLimit)
                state.records.pop_front();
            state.records.push_back(std::move(record));
            return nAnswer;
        }
        presenter = state.presenter;
    }
    // Shown outside the lock: a presenter runs a modal loop that may raise boxes of its own.
    return presenter ? presenter(record) : ShowOnStderr(record);
}

} // namespace

void SetMessageSinkHeadless(bool bHeadless)
{
    MessageSinkState& state = State();
    std::lock_guard lock(state.mutex);
    state.bHeadless = bHeadless;
}

bool IsMessageSinkHeadless()
{
    MessageSinkState& state = State();
    std::lock_guard lock(state.mutex);
    return state.bHeadless;
}

void SetMessageBoxPresenter(std::function<int(const MessageBoxRecord&)> presenter)
{
    MessageSinkState& state = State();
    std::lock_guard lock(state.mutex);
    state.presenter = std::move(presenter);
}

void PushMessageBoxAnswer(int nAnswer)
{
    MessageSinkState& state = State();
    std::lock_guard lock(state.mutex);
    state.answers.push_back(nAnswer);
}

void ClearMessageBoxAnswers()
{
    MessageSinkState& state = State();
    std::lock_guard lock(state.mutex);
    state.answers.clear();
}

std::vector<MessageBoxRecord> TakeMessageBoxes()
{
    MessageSinkState& state = State();
    std::lock_guard lock(state.mutex);
    std::vector<MessageBoxRecord> out(std::make_move_iterator(state.records.begin()),
                                      std::make_move_iterator(state.records.end()));
    state.records.clear();
    return out;
}

void ClearMessageBoxes()
{
    MessageSinkState& state = State();
    std::lock_guard lock(state.mutex);
    state.records.clear();
}

int FirstButtonOf(UINT uType)
{
    switch (uType & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL:
        return IDOK;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    case MB_CANCELTRYCONTINUE:
        return IDCANCEL;
    default:
        return 0;
    }
}

int MessageBox(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType)
{
    MessageBoxRecord record;
    record.hWndOwner = hWnd;
    record.text = lpText ? lpText : "";
    record.caption = lpCaption ? lpCaption : "";
    record.type = uType;
    return Raise(std::move(record));
}

int MessageBoxW(HWND hWnd, const WCHAR* lpText, const WCHAR* lpCaption, UINT uType)
{
    MessageBoxRecord record;
    record.hWndOwner = hWnd;
    record.text = lpText ? CString(lpText) : CString();
    record.caption = lpCaption ? CString(lpCaption) : CString();
    record.type = uType;
    return Raise(std::move(record));
}

void SetAppMessageBoxTitle(const CString& title)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().appTitle = title;
}

namespace {

CString AppTitle()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().appTitle;
}

} // namespace

int AfxMessageBox(const char* lpszText, UINT nType, UINT nIDHelp)
{
    MessageBoxRecord record;
    record.caption = AppTitle();
    record.text = lpszText ? lpszText : "";
    record.type = nType;
    record.helpId = nIDHelp;
    return Raise(std::move(record));
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    MessageBoxRecord record;
    record.caption = AppTitle();
    record.text = LoadResString(nIDPrompt);
    record.type = nType;
    record.helpId = nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp;
    return Raise(std::move(record));
}
