#include "platform/win32/CommonDialogs.h"

#include <cstring>
#include <deque>
#include <mutex>

#include "platform/Check.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/MessageSink.h"

namespace {

struct SCommonState {
    std::mutex mutex;
    std::deque<CommonDialogAnswer> answers;
    std::vector<CommonDialogRecord> records;
};

SCommonState& State()
{
    static auto* s_p = new SCommonState;
    return *s_p;
}

bool TakeAnswer(CommonDialogAnswer& out)
{
    SCommonState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.answers.empty())
        return false;
    out = std::move(s.answers.front());
    s.answers.pop_front();
    return true;
}

void Record(const CommonDialogRecord& r)
{
    SCommonState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.records.size() >= 1000)
        s.records.erase(s.records.begin());
    s.records.push_back(r);
}

// The initial values as a confirmed answer: a file's folder and name joined.
CommonDialogAnswer InitialAnswer(const CommonDialogRecord& r)
{
    CommonDialogAnswer a;
    a.colour = r.colour;
    if (r.kind == ECommonDialog::Folder) {
        a.path = r.initialFolder;
    } else if (r.kind != ECommonDialog::Colour) {
        if (r.initialName.IsEmpty()) {
            a.bOk = false;   // nothing to confirm
        } else if (r.initialFolder.IsEmpty() || r.initialName.Find('/') >= 0 || r.initialName.Find('\\') >= 0) {
            a.path = r.initialName;
        } else {
            CString folder = r.initialFolder;
            const char last = folder.GetAt(folder.GetLength() - 1);
            if (last != '/' && last != '\\')
                folder += "/";
            a.path = folder + r.initialName;
        }
    }
    return a;
}

bool FileExists(const CString& path)
{
    const DWORD attr = GetFileAttributes(path.GetString());
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

void PushCommonDialogAnswer(CommonDialogAnswer answer)
{
    SCommonState& s = State();
    std::lock_guard lock(s.mutex);
    s.answers.push_back(std::move(answer));
}

void ClearCommonDialogAnswers()
{
    SCommonState& s = State();
    std::lock_guard lock(s.mutex);
    s.answers.clear();
    s.records.clear();
}

std::vector<CommonDialogRecord> TakeCommonDialogs()
{
    SCommonState& s = State();
    std::lock_guard lock(s.mutex);
    std::vector<CommonDialogRecord> out;
    out.swap(s.records);
    return out;
}

CommonDialogAnswer RunCommonDialog(const CommonDialogRecord& record)
{
    CommonDialogAnswer cancelled;
    cancelled.bOk = false;
    if (!IsUserInterfaceThread()) {
        // A modal loop here would hang an audio, script or worker thread.
        OutputDebugString("CommonDialog>on the user-interface thread\r\n");
        return cancelled;
    }
    if (!IsMessageSinkHeadless()) {
        // The desktop's chooser where the session offers one; it asks its own questions then.
        CommonDialogAnswer answer;
        if (TryPortalFileDialog(record, answer))
            return answer;
        return RunOwnCommonDialog(record);
    }
    Record(record);
    for (int round = 0; round < 1000; ++round) {
        CommonDialogAnswer a;
        if (!TakeAnswer(a))
            a = round == 0 ? InitialAnswer(record) : cancelled;
        if (!a.bOk)
            return cancelled;
        if (record.kind == ECommonDialog::SaveFile && (record.flags & OFN_OVERWRITEPROMPT) && FileExists(a.path)) {
            // Our own dialog asks before it accepts an existing file; No keeps it open.
            CString text = a.path + " already exists.\nDo you want to replace it?";
            const CString caption = record.title.IsEmpty() ? CString("Save As") : record.title;
            if (MessageBox(record.hWndOwner, text.GetString(), caption.GetString(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
                continue;
        }
        if ((record.kind == ECommonDialog::OpenFile) && (record.flags & OFN_FILEMUSTEXIST) && !FileExists(a.path)) {
            CString text = a.path + "\nFile not found.\nCheck the file name and try again.";
            MessageBox(record.hWndOwner, text.GetString(), record.title.GetString(), MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        return a;
    }
    return cancelled;
}

PIDLIST_ABSOLUTE SHBrowseForFolder(BROWSEINFO* lpbi)
{
    if (!lpbi)
        return nullptr;
    CommonDialogRecord r;
    r.kind = ECommonDialog::Folder;
    r.hWndOwner = lpbi->hwndOwner;
    r.title = lpbi->lpszTitle ? lpbi->lpszTitle : "";
    r.flags = lpbi->ulFlags;
    const CommonDialogAnswer a = RunCommonDialog(r);
    if (!a.bOk || a.path.IsEmpty())
        return nullptr;
    if (lpbi->pszDisplayName) {
        // The folder's own name, cut to MAX_PATH as the shell's buffer is.
        std::string path = a.path.str();
        while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
            path.pop_back();
        const size_t cut = path.find_last_of("/\\");
        std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
        if (name.size() >= MAX_PATH)
            name.clear();
        std::memcpy(lpbi->pszDisplayName, name.c_str(), name.size() + 1);
    }
    const std::string& path = a.path.str();
    char* p = new char[path.size() + 1];
    std::memcpy(p, path.c_str(), path.size() + 1);
    return p;
}

BOOL SHGetPathFromIDList(const void* pidl, LPSTR pszPath)
{
    if (!pidl || !pszPath)
        return FALSE;
    const char* p = static_cast<const char*>(pidl);
    const size_t n = std::strlen(p);
    if (n >= MAX_PATH) {
        pszPath[0] = '\0';
        return FALSE;
    }
    std::memcpy(pszPath, p, n + 1);
    return TRUE;
}

void CoTaskMemFree(void* pv) { delete[] static_cast<char*>(pv); }
