#pragma once
// A private X server (Xvfb) for a test case, and the test's own connection to it as another
// program's would be. Get() is null where Xvfb is missing or does not start.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// Include it after everything but the other X headers: Xlib's macros (None, Status) clash with
// names of ours; the includer undefines them after its last X header.
#include <X11/Xlib.h>

extern char** environ;

// A private X server for the case: its own display number, ended with the case.
class CXvfb {
public:
    CXvfb()
    {
        if (!std::filesystem::exists("/usr/bin/Xvfb"))
            return;
        for (int n = 90 + getpid() % 300; n < 990; ++n) {
            if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
                std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)))
                continue;
            m_name = ":" + std::to_string(n);
            break;
        }
        if (m_name.empty())
            return;
        std::string args[] = {"/usr/bin/Xvfb", m_name, "-screen", "0", "640x480x24", "-nolisten", "tcp"};
        char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(),
                        args[5].data(), args[6].data(), nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&m_pid, argv[0], &fa, nullptr, argv, environ) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&fa);
        for (int i = 0; m_pid && i < 100 && !m_pDisplay; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            m_pDisplay = XOpenDisplay(m_name.c_str());
        }
    }
    ~CXvfb()
    {
        if (m_managerPid) {
            kill(m_managerPid, SIGTERM);
            waitpid(m_managerPid, nullptr, 0);
        }
        if (m_pDisplay)
            XCloseDisplay(m_pDisplay);
        if (m_pid) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Display* Get() const { return m_pDisplay; }
    // A real window manager (openbox) on the server, ready once it names itself on the root;
    // false where it is missing or does not come up.
    bool StartWindowManager()
    {
        if (!m_pDisplay || !std::filesystem::exists("/usr/bin/openbox"))
            return false;
        const std::string display = "DISPLAY=" + m_name;
        std::vector<char*> envp{const_cast<char*>(display.c_str())};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "DISPLAY=", 8) != 0)
                envp.push_back(*e);
        envp.push_back(nullptr);
        std::string args[] = {"/usr/bin/openbox", "--sm-disable"};
        char* argv[] = {args[0].data(), args[1].data(), nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&m_managerPid, argv[0], &fa, nullptr, argv, envp.data()) != 0)
            m_managerPid = 0;
        posix_spawn_file_actions_destroy(&fa);
        // The manager names itself early in its start; it manages new windows once it has also
        // told the work area.
        auto has = [&](const char* pszAtom) {
            Atom type = 0;
            int format = 0;
            unsigned long n = 0, after = 0;
            unsigned char* p = nullptr;
            XGetWindowProperty(m_pDisplay, DefaultRootWindow(m_pDisplay), XInternAtom(m_pDisplay, pszAtom, False), 0, 1,
                               False, AnyPropertyType, &type, &format, &n, &after, &p);
            const bool bThere = p && n >= 1;
            if (p)
                XFree(p);
            return bThere;
        };
        for (int i = 0; m_managerPid && i < 200; ++i) {
            if (has("_NET_SUPPORTING_WM_CHECK") && has("_NET_WORKAREA"))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
    pid_t m_pid = 0;
    pid_t m_managerPid = 0;
    Display* m_pDisplay = nullptr;   // the test's own connection, as another program's would be
};
