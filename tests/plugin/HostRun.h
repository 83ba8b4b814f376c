#pragma once
// Runs quarnel-host beside the test program, as a user runs it, and keeps what it printed.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "plugin/BundleReader.h"

struct SHostRun {
    int exitCode = -1;
    std::string out;
};

// The host with the arguments (quoted as the shell takes them), the environment's assignments
// before it; stderr goes into the output too.
inline SHostRun RunHost(const std::string& args, const std::string& env = "")
{
    SHostRun r;
    const std::filesystem::path host = std::filesystem::path(GetOwnBinaryPath().GetString()).parent_path() / "quarnel-host";
    const std::string command = env + " '" + host.string() + "' " + args + " 2>&1";
    std::FILE* pPipe = popen(command.c_str(), "r");
    if (!pPipe)
        return r;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pPipe)) > 0)
        r.out.append(buffer, n);
    const int status = pclose(pPipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
