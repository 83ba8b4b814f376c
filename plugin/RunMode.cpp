#include "plugin/RunMode.h"

#include <atomic>
#include <string>

#include "platform/win32/FileSystem.h"
#include "plugin/Paths.h"

namespace {

std::atomic<int> g_runMode{kRunModeUnset};
std::atomic<BYTE> g_runtimeViewFlag{0};
std::atomic<BYTE> g_focusModeFlag{0};
std::atomic<bool> g_exeTemplatesPresent{false};

bool TemplatesBesideProgram()
{
    const CString folder = GetAppFolder();
    if (folder.IsEmpty())
        return false;
    for (const char* name : {"/exe_32.dll", "/exe_64.dll"}) {
        const CString path = folder + name;
        if (PathFileExists(path.GetString()) && !PathIsDirectory(path.GetString()))
            return true;
    }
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
