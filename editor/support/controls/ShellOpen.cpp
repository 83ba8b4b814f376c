#include "editor/support/controls/ShellOpen.h"

#include "plugin/ProcessCapture.h"

namespace {

ShellOpenFn s_pfnOpener = nullptr;

bool DesktopOpen(const CString& target, const CString& workingFolder)
{
    return RunProcess("/usr/bin/xdg-open", {target}, workingFolder, false, false).bStarted;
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
