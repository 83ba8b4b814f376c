#include "platform/win32/DebugOutput.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "platform/win32/CodePage.h"

namespace {

struct DebugSink {
    std::mutex mutex;
    std::deque<CString> entries;
    bool bEcho = false;
};

// Never destroyed: threads may still write while the program exits.
DebugSink& Sink()
{
    static DebugSink* pSink = new DebugSink;
    return *pSink;
}

void Write(CString text)
{
    DebugSink& sink = Sink();
    std::lock_guard lock(sink.mutex);
    if (sink.bEcho) {
        std::string utf8 = AnsiToUtf8(text.str());
        std::fwrite(utf8.data(), 1, utf8.size(), stderr);
        std::fflush(stderr);
    }
    if (sink.entries.size() >= kDebugOutputLimit)
        sink.entries.pop_front();
    sink.entries.push_back(std::move(text));
}

} // namespace

void OutputDebugString(const char* pszText)
{
    if (pszText)
        Write(CString(pszText));
}

void OutputDebugStringW(const WCHAR* pwszText)
{
    if (pwszText)
        Write(CString(Utf16ToAnsi(std::u16string_view(pwszText))));
}

std::vector<CString> TakeDebugOutput()
{
    DebugSink& sink = Sink();
    std::lock_guard lock(sink.mutex);
    std::vector<CString> out(std::make_move_iterator(sink.entries.begin()),
                             std::make_move_iterator(sink.entries.end()));
    sink.entries.clear();
    return out;
}

void ClearDebugOutput()
{
    DebugSink& sink = Sink();
    std::lock_guard lock(sink.mutex);
    sink.entries.clear();
}

void SetDebugOutputEcho(bool bEcho)
{
    DebugSink& sink = Sink();
    std::lock_guard lock(sink.mutex);
    sink.bEcho = bEcho;
}
