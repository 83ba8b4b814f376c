#include "editor/support/controls/ShellOpen.h"

#include <unistd.h>

#include "platform/win32/DebugOutput.h"
#include "plugin/ProcessCapture.h"

namespace {

ShellOpenFn s_pfnOpener = nullptr;

const char* const kDesktopOpener = "/usr/bin/xdg-open";

bool DesktopOpen(const CString& target, const CString& workingFolder)
{
    if (access(kDesktopOpener, X_OK) != 0) {
        CString message;
        message.Format("Cannot open %s: the desktop's opener xdg-open is not installed\n", target.GetString());
        OutputDebugStringA(message);
        return false;
    }
    return RunProcess(kDesktopOpener, {target}, workingFolder, false, false).bStarted;
}

}  // namespace

bool ShellOpen(const CString& target, const CString& workingFolder)
{
    if (target.IsEmpty())
        return false;
    return (s_pfnOpener ? s_pfnOpener : &DesktopOpen)(target, workingFolder);
}

void SetShellOpener(ShellOpenFn pfn)
{
    s_pfnOpener = pfn;
}

bool StartProgram(const CString& program, const std::vector<CString>& arguments)
{
    if (program.IsEmpty())
        return false;
    return RunProcess(program, arguments, CString(), false, false).bStarted;
}
