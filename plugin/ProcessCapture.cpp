#include "plugin/ProcessCapture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win32/CodePage.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/FileSystem.h"

extern char** environ;

namespace {

constexpr size_t kPieceBytes = 100;

std::mutex g_pumpMutex;
std::function<void()> g_pump;

void Pump()
{
    std::function<void()> pump;
    {
        std::lock_guard lock(g_pumpMutex);
        pump = g_pump;
    }
    if (pump)
        pump();
}

int WaitForExit(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Owns the spawn attributes for the length of one start.
class CSpawnActions {
public:
    CSpawnActions() { m_bReady = posix_spawn_file_actions_init(&m_actions) == 0; }
    ~CSpawnActions()
    {
        if (m_bReady)
            posix_spawn_file_actions_destroy(&m_actions);
    }
    CSpawnActions(const CSpawnActions&) = delete;
    CSpawnActions& operator=(const CSpawnActions&) = delete;
    bool Ready() const { return m_bReady; }
    posix_spawn_file_actions_t* Get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
    bool m_bReady = false;
};

} // namespace

CProcessOutput RunProcess(const CString& program, const std::vector<CString>& arguments, const CString& workingFolder,
                          bool bWait, bool bPump)
{
    CProcessOutput result;
    const std::string path = ToNativePath(program);
    if (path.empty())
        return result;
    std::vector<std::string> args;
    args.reserve(arguments.size() + 1);
    args.push_back(path);
    for (const CString& argument : arguments)
        args.push_back(AnsiToUtf8(argument.str()));
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    if (bWait && pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    CSpawnActions actions;
    bool bOk = actions.Ready();
    bOk = bOk && posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0) == 0;
    if (bWait) {
        bOk = bOk && posix_spawn_file_actions_adddup2(actions.Get(), pipeFds[1], 1) == 0;
        bOk = bOk && posix_spawn_file_actions_adddup2(actions.Get(), pipeFds[1], 2) == 0;
    } else {
        bOk = bOk && posix_spawn_file_actions_addopen(actions.Get(), 1, "/dev/null", O_WRONLY, 0) == 0;
        bOk = bOk && posix_spawn_file_actions_adddup2(actions.Get(), 1, 2) == 0;
    }
    // Descriptors the program opened without close-on-exec stay with it.
    bOk = bOk && posix_spawn_file_actions_addclosefrom_np(actions.Get(), 3) == 0;
    std::string folder;
    if (!workingFolder.IsEmpty()) {
        folder = ToNativePath(workingFolder);
        bOk = bOk && posix_spawn_file_actions_addchdir_np(actions.Get(), folder.c_str()) == 0;
    }
    pid_t pid = -1;
    const int spawnError = bOk ? posix_spawn(&pid, path.c_str(), actions.Get(), nullptr, argv.data(), environ) : -1;
    if (bWait)
        close(pipeFds[1]);
    if (spawnError != 0) {
        if (bWait)
            close(pipeFds[0]);
        CString message;
        message.Format("RunProcess: could not start %s\n", program.GetString());
        OutputDebugStringA(message);
        return result;
    }
    result.bStarted = true;
    if (!bWait) {
        // Nobody waits for it, so reap it in the background rather than leave a zombie.
        std::thread([pid] { WaitForExit(pid); }).detach();
        return result;
    }
    std::string text;
    char piece[kPieceBytes];
    for (;;) {
        const ssize_t n = read(pipeFds[0], piece, sizeof piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(piece, static_cast<size_t>(n));
        if (bPump)
            Pump();
    }
    close(pipeFds[0]);
    result.nExitCode = WaitForExit(pid);
    result.text = CString(std::move(text));
    return result;
}

CString RunProcessCapture(const CString& program, const std::vector<CString>& arguments,
                          const CString& workingFolder, bool bWait, bool bPump)
{
    return RunProcess(program, arguments, workingFolder, bWait, bPump).text;
}

void SetProcessCapturePump(std::function<void()> pump)
{
    std::lock_guard lock(g_pumpMutex);
    g_pump = std::move(pump);
}
