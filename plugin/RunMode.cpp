#include "plugin/RunMode.h"

#include <atomic>
#include <string>

#include "platform/win32/FileSystem.h"

namespace {

std::atomic<int> g_runMode{kRunModeUnset};
std::atomic<BYTE> g_runtimeViewFlag{0};
std::atomic<BYTE> g_focusModeFlag{0};
std::atomic<bool> g_exeTemplatesPresent{false};

bool TemplatesBesideProgram()
{
    char path[4096];
    DWORD n = GetModuleFileName(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return false;
    std::string folder(path, n);
    size_t slash = folder.find_last_of("/\\");
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    for (const char* name : {"/exe_32.dll", "/exe_64.dll"})
        if (PathFileExists((folder + name).c_str()) && !PathIsDirectory((folder + name).c_str()))
            return true;
    return false;
}

} // namespace

void SetRunMode(int mode)
{
    g_runMode.store(mode, std::memory_order_relaxed);
    if (mode == kRunModeEditor)
        g_exeTemplatesPresent.store(TemplatesBesideProgram(), std::memory_order_relaxed);
}

int GetRunMode() { return g_runMode.load(std::memory_order_relaxed); }

BYTE GetRuntimeViewFlag() { return g_runtimeViewFlag.load(std::memory_order_relaxed); }
void SetRuntimeViewFlag(BYTE value) { g_runtimeViewFlag.store(value, std::memory_order_relaxed); }

bool IsEditorApplication() { return GetRunMode() == kRunModeEditor && GetRuntimeViewFlag() == 0; }

BYTE GetFocusModeFlag() { return g_focusModeFlag.load(std::memory_order_relaxed); }
void SetFocusModeFlag(BYTE value) { g_focusModeFlag.store(value, std::memory_order_relaxed); }

bool ExeTemplatesPresent() { return g_exeTemplatesPresent.load(std::memory_order_relaxed); }
