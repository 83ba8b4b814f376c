#include "editor/support/ExportChecks.h"

#include <atomic>

#include "plugin/AppSettings.h"
#include "plugin/Paths.h"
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

bool CheckTarget(const CString& path, UINT nLockedMessage)
{
    if (!FileExists(path))
        return true;
    bool bReadable;
    try {
        bReadable = IsFileReadable(path);
    } catch (const CPathError&) {
        // Gone since the existence check: nothing left to overwrite.
        return true;
    }
    if (bReadable)
        return AskOverwriteFile(path);
    // The open can also lose that race; a missing file is no reason to refuse.
    if (!FileExists(path))
        return true;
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
