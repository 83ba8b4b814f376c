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

// Owns one of posix_spawn's setting objects for the length of one start.
template <class T, int (*Init)(T*), int (*Destroy)(T*)>
class CSpawnObject {
public:
    CSpawnObject() { m_bReady = Init(&m_object) == 0; }
    ~CSpawnObject()
    {
        if (m_bReady)
            Destroy(&m_object);
    }
    CSpawnObject(const CSpawnObject&) = delete;
    CSpawnObject& operator=(const CSpawnObject&) = delete;
    bool Ready() const { return m_bReady; }
    T* Get() { return &m_object; }

private:
    T m_object;
    bool m_bReady = false;
};

using CSpawnActions =
    CSpawnObject<posix_spawn_file_actions_t, &posix_spawn_file_actions_init, &posix_spawn_file_actions_destroy>;
using CSpawnAttributes = CSpawnObject<posix_spawnattr_t, &posix_spawnattr_init, &posix_spawnattr_destroy>;

} // namespace

CProcessOutput RunProcess(const CString& program, const std::vector<CString>& arguments, const CString& workingFolder,
                          bool bWait, bool bPump, const std::function<void(int pid)>& onStarted)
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
    CSpawnAttributes attributes;
    bOk = bOk && attributes.Ready();
    if (onStarted) {
        bOk = bOk && posix_spawnattr_setpgroup(attributes.Get(), 0) == 0;
        bOk = bOk && posix_spawnattr_setflags(attributes.Get(), POSIX_SPAWN_SETPGROUP) == 0;
    }
    pid_t pid = -1;
    const int spawnError =
        bOk ? posix_spawn(&pid, path.c_str(), actions.Get(), attributes.Get(), argv.data(), environ) : -1;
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
    if (onStarted)
        onStarted(static_cast<int>(pid));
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
