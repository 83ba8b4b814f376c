#include "editor/support/ExportChecks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "plugin/AppSettings.h"
#include "plugin/Paths.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Resources.h"

namespace {

constexpr UINT IDS_EXE_TARGET_LOCKED = 11206;
constexpr UINT IDS_PLUGIN_TARGET_LOCKED = 11207;

// Stands in until the window layer installs the real dialog.
bool AskOverwriteByMessageBox(const CString& path)
{
    CString text;
    text.Format("%s already exists.\nDo you want to replace it?", path.GetString());
    return AfxMessageBox(text.GetString(), MB_YESNO | MB_ICONQUESTION, 0) == IDYES;
}

std::atomic<OverwriteDialogFn> s_pfnOverwriteDialog{&AskOverwriteByMessageBox};

enum class ETargetState { Missing, Writable, Protected };

// Opens the existing file the way the export's write would, without changing it. Protected: the
// open fails, it is no regular file, it carries the read-only attribute (no owner write bit, which
// a privileged open would ignore), or another program holds it under a lock.
ETargetState ProbeTarget(const CString& path)
{
    const std::string native = ToNativePath(path.GetString());
    // Non-blocking so that a FIFO in the path cannot hang the open.
    const int fd = open(native.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? ETargetState::Missing : ETargetState::Protected;
    struct stat st {};
    bool bWritable = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR);
    if (bWritable) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        bWritable = fcntl(fd, F_OFD_SETLK, &lock) == 0 || (errno != EAGAIN && errno != EACCES);
    }
    close(fd);
    return bWritable ? ETargetState::Writable : ETargetState::Protected;
}

bool CheckTarget(const CString& path, UINT nLockedMessage)
{
    if (!FileExists(path))
        return true;
    switch (ProbeTarget(path)) {
    case ETargetState::Missing:
        // Gone since the existence check: nothing left to overwrite.
        return true;
    case ETargetState::Writable:
        return AskOverwriteFile(path);
    case ETargetState::Protected:
        break;
    }
    CString text;
    text.Format(LoadResString(nLockedMessage).GetString(), path.GetString());
    AfxMessageBox(text.GetString(), MB_OK | MB_ICONWARNING, 0);
    return false;
}

} // namespace

void SetOverwriteDialog(OverwriteDialogFn pfnDialog)
{
    s_pfnOverwriteDialog = pfnDialog ? pfnDialog : &AskOverwriteByMessageBox;
}

bool AskOverwriteFile(const CString& path)
{
    if (!GetAppSettings().m_bWarnOverwrites)
        return true;
    return s_pfnOverwriteDialog.load()(path);
}

bool CheckExecutableTarget(const CString& path)
{
    return CheckTarget(path, IDS_EXE_TARGET_LOCKED);
}

bool CheckPluginTarget(const CString& path)
{
    return CheckTarget(path, IDS_PLUGIN_TARGET_LOCKED);
}
