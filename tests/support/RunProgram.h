#pragma once
// Runs a program of build/bin in a given folder, as a user at a shell would, and collects what it
// printed (stdout and stderr) and how it ended.

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

inline std::filesystem::path BinFolder() { return QUARNEL_BIN_DIR; }

// A word for sh, whatever it holds.
inline std::string ShellQuoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct SRun {
    int exitCode = -1;   // -1: ended by a signal (a crash, or the time limit)
    std::string out;
};

// program is a name in build/bin or a path; it has at most timeoutSeconds to finish.
inline SRun RunIn(const std::filesystem::path& folder, const std::string& program, const std::vector<std::string>& args,
                  int timeoutSeconds = 30)
{
    const std::filesystem::path path =
        program.find('/') == std::string::npos ? BinFolder() / program : std::filesystem::path(program);
    std::string command = "cd " + ShellQuoted(folder.string()) + " && timeout -s KILL " +
                          std::to_string(timeoutSeconds) + " " + ShellQuoted(path.string());
    for (const std::string& a : args)
        command += " " + ShellQuoted(a);
    command += " 2>&1";
    SRun r;
    std::FILE* pPipe = popen(command.c_str(), "r");
    if (!pPipe)
        return r;
    char buffer[512];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pPipe)) > 0;)
        r.out.append(buffer, n);
    const int status = pclose(pPipe);
    r.exitCode = WIFEXITED(status) && WEXITSTATUS(status) != 137 ? WEXITSTATUS(status) : -1;
    return r;
}
