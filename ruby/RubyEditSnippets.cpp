// The two submenus of the code editor's context menu: the code snippets kept as text files in the
// user's snippets folder, and stubs of the methods the code may define.

#include <vector>

#include "platform/mfc/Menu.h"
#include "platform/win32/FileSystem.h"
#include "plugin/Paths.h"
#include "ruby/RubyEdit.h"

namespace {

// Cleared by the first scan: the application's snippets are copied into the user's folder then.
bool s_copyAppSnippets = true;

struct SSnippetEntry {
    CString name;
    int level = 0;
    bool folder = false;
    CString text;
};

// The snippet files of one folder in listing order; "{default}" is the default code, not a snippet.
void AddFolderSnippets(const CString& folder, int level, std::vector<SSnippetEntry>& entries)
{
    WIN32_FIND_DATA fd;
    const HANDLE h = FindFirstFile((AddTrailingBackslash(folder) + "*.txt").GetString(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        CString name = fd.cFileName;
        StripFileExtension(name);
        CString text;
        if (name == "{default}" || !ReadTextFile(AddTrailingBackslash(folder) + fd.cFileName, text))
            continue;
        entries.push_back({name, level + 1, false, text});
    } while (FindNextFile(h, &fd));
    FindClose(h);
}

}  // namespace

const std::vector<CInstRubyEdit::SFunctionStub>& CInstRubyEdit::GetFunctionStubs()
{
    static const std::vector<SFunctionStub> s_stubs = {
        {"draw", "i, v"},
        {"dropListCanceled", "id"},
        {"dropListFinished", "id, index, name"},
        {"editChanged", "id, text"},
        {"editFinished", "id, text"},
        {"event", "i, v, t"},
        {"init", ""},
        {"isInMousePoint", "i, x, y"},
        {"keyDown", "c, k, r, f"},
        {"keyUp", "c, k, r, f"},
        {"loadState", "v"},
        {"messageBoxFinished", "id, result"},
        {"mouseCursor", "i, x, y"},
        {"mouseDragLeave", "i, x, y, files"},
        {"mouseDragOver", "i, x, y, files"},
        {"mouseDrop", "i, x, y, files"},
        {"mouseEnter", "i"},
        {"mouseLDouble", "i, x, y"},
        {"mouseLDown", "i, x, y"},
        {"mouseLUp", "i, x, y"},
        {"mouseLUpCaptured", "i, x, y"},
        {"mouseLeave", "i"},
        {"mouseMove", "i, x, y"},
        {"mouseMoveCaptured", "i, x, y"},
        {"mouseRDouble", "i, x, y"},
        {"mouseRDown", "i, x, y"},
        {"mouseRUp", "i, x, y"},
        {"mouseTooltip", "i, x, y"},
        {"mouseWheel", "i, x, y, delta"},
        {"mouseWheelCaptured", "i, x, y, delta"},
        {"ready", ""},
        {"saveState", ""},
        {"viewSize", "i, x, y, w, h"},
    };
    return s_stubs;
}

void CInstRubyEdit::ResetSnippetCopyForTests() { s_copyAppSnippets = true; }

void CInstRubyEdit::ScanSnippets()
{
    m_snippetFolders.clear();
    m_snippetLevels.clear();
    m_snippetFiles.clear();
    if (!HasUserDataFolder())
        return;
    const CString root = GetUserDataFolder() + "/Snippets";
    if (s_copyAppSnippets) {
        CreateFolderPath(root);
        const CString app = GetAppFolder();
        // The user's own edits of a copied snippet are kept.
        if (!app.IsEmpty())
            CopyFolderRecursive(app + "/Snippets", root, false);
        s_copyAppSnippets = false;
    }
    std::vector<CString> folders{root};
    std::vector<int> levels{0};
    CollectSubfolders(root, folders, levels, 0);

    std::vector<SSnippetEntry> entries;
    for (size_t i = 0; i < folders.size(); ++i) {
        if (levels[i] > 0)
            entries.push_back({GetFileNamePart(folders[i]), levels[i], true, CString()});
        AddFolderSnippets(folders[i], levels[i], entries);
    }
    // A folder with no snippet below it would take a command id of its own and shift the ids of
    // every later snippet away from its text, so it is left out.
    std::vector<bool> keep(entries.size(), false);
    int nextKeptLevel = -1;
    for (size_t i = entries.size(); i-- > 0;) {
        keep[i] = !entries[i].folder || nextKeptLevel > entries[i].level;
        if (keep[i])
            nextKeptLevel = entries[i].level;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!keep[i])
            continue;
        m_snippetFolders.push_back(entries[i].name);
        m_snippetLevels.push_back(entries[i].level);
        if (!entries[i].folder)
            m_snippetFiles.push_back(entries[i].text);
    }
}

void CInstRubyEdit::BuildSnippetsMenu(CMenu* pMenu)
{
    if (!pMenu)
        return;
    ScanSnippets();
    std::vector<HMENU> open{pMenu->GetSafeHmenu()};
    UINT nextId = kCmdFirstSnippet;
    const size_t count = m_snippetFolders.size();
    for (size_t i = 0; i < count; ++i) {
        const int level = m_snippetLevels[i];
        if (i > 0)
            for (int k = level; k < m_snippetLevels[i - 1] && open.size() > 1; ++k)
                open.pop_back();
        const char* pszText = m_snippetFolders[i].GetString();
        if (i + 1 < count && m_snippetLevels[i + 1] > level) {
            const HMENU hSub = ::CreatePopupMenu();
            ::AppendMenu(open.back(), MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(hSub), pszText);
            open.push_back(hSub);
        } else {
            ::AppendMenu(open.back(), MF_STRING, nextId++, pszText);
        }
    }
    pMenu->AppendMenu(MF_SEPARATOR);
    pMenu->AppendMenu(MF_STRING, kCmdSetDefault, "Set Default");
    pMenu->AppendMenu(MF_STRING, kCmdSaveSnippet, "Save Snippet...");
    pMenu->AppendMenu(MF_STRING, kCmdOpenSnippetsFolder, "Open Snippets Folder...");
}

void CInstRubyEdit::BuildFunctionsMenu(CMenu* pMenu)
{
    if (!pMenu)
        return;
    const std::vector<SFunctionStub>& stubs = GetFunctionStubs();
    for (size_t k = 0; k < stubs.size(); ++k)
        pMenu->AppendMenu(MF_STRING, kCmdFirstFunction + static_cast<UINT>(k), stubs[k].pszName);
}
