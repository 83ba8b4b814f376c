#include "editor/support/toolbox/Tags.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "core/InstFactory.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "plugin/AppInfo.h"
#include "plugin/Paths.h"
#include "plugin/StringHelpers.h"

namespace {

constexpr const char* kTagPrefix = "tag:";
constexpr BYTE kRecordEnd = 0;
constexpr BYTE kRecordTypeId = 1;
constexpr BYTE kRecordText = 2;

std::vector<CString> ListTagFiles(const CString& folder)
{
    std::vector<CString> files;
    DIR* pDir = ::opendir(folder.GetString());
    if (!pDir)
        return files;
    while (const dirent* pEntry = ::readdir(pDir)) {
        const std::string name = pEntry->d_name;
        if (name == "." || name == ".." || name.size() < 4 || name.compare(name.size() - 4, 4, ".tag") != 0)
            continue;
        const CString path = folder + "/" + name.c_str();
        struct stat info {};
        if (::stat(path.GetString(), &info) == 0 && S_ISREG(info.st_mode))
            files.push_back(path);
    }
    ::closedir(pDir);
    std::sort(files.begin(), files.end());
    return files;
}

bool EndsWithNoCase(const CString& path, const CString& tail)
{
    return path.GetLength() >= tail.GetLength() && path.Right(tail.GetLength()).CompareNoCase(tail) == 0;
}

// The tag's file name, with "-n" added while an earlier tag of this run took the same name.
CString ChooseFileName(const CString& tag, std::set<std::string>& taken)
{
    CString base = MakeSafeFileName(tag);
    CString name = base;
    for (int n = 1; taken.count(name.str()) != 0; ++n)
        name = base + FormatString("-%d", n);
    taken.insert(name.str());
    return name + ".tag";
}

void WriteTagFile(CArchive& ar, const CString& tag, const std::vector<CGOToolboxItem*>& entries)
{
    ar << static_cast<WORD>(GetCurrentFileVersion());
    ar << kRecordText << (CString(kTagPrefix) + tag);
    for (const CGOToolboxItem* pEntry : entries)
        if (pEntry->GetModule() && pEntry->HasTag(tag))
            ar << kRecordText << pEntry->GetModule()->GetPath();
    for (int typeId = 0; typeId < kInstCreatorCount; ++typeId) {
        const CInstSymbol* pSymbol = GetInstSymbol(typeId);
        if (pSymbol && pSymbol->HasTag(tag))
            ar << kRecordTypeId << static_cast<WORD>(typeId);
    }
    ar << kRecordEnd;
}

void AddTag(std::vector<CString>& tags, const CString& tag)
{
    if (std::find(tags.begin(), tags.end(), tag) == tags.end())
        tags.push_back(tag);
}

struct STagFile {
    CString tag;
    std::vector<CString> paths;
    std::vector<int> typeIds;
};

// False for a file that is not a complete tag file.
bool ReadTagFile(const CString& path, STagFile& out)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary))
        return false;
    try {
        CArchive ar(&file, CArchive::load);
        WORD version = 0;
        ar >> version;
        for (bool first = true;; first = false) {
            BYTE kind = 0;
            ar >> kind;
            if (kind == kRecordEnd)
                break;
            if (kind == kRecordTypeId && !first) {
                WORD typeId = 0;
                ar >> typeId;
                out.typeIds.push_back(typeId);
            } else if (kind == kRecordText) {
                CString text;
                ar >> text;
                if (!first)
                    out.paths.push_back(text);
                else if (text.Left(4) == kTagPrefix)
                    out.tag = text.Mid(4);
                else
                    return false;
            } else {
                return false;
            }
        }
    } catch (const std::exception&) {
        return false;
    }
    return !out.tag.IsEmpty();
}

} // namespace

CString GetTagsFolder() { return HasUserDataFolder() ? GetUserDataFolder() + "/Tags" : CString(); }

void SaveAllTags(const std::vector<CGOToolboxItem*>& entries)
{
    const CString folder = GetTagsFolder();
    if (folder.IsEmpty())
        return;
    std::set<CString> tags;
    for (const CGOToolboxItem* pEntry : entries)
        if (pEntry->GetModule())
            for (const CString& tag : pEntry->GetModule()->GetTags())
                if (!tag.IsEmpty())
                    tags.insert(tag);
    for (int typeId = 0; typeId < kInstCreatorCount; ++typeId)
        if (const CInstSymbol* pSymbol = GetInstSymbol(typeId))
            for (const CString& tag : pSymbol->GetTags())
                if (!tag.IsEmpty())
                    tags.insert(tag);
    std::vector<CString> stale = ListTagFiles(folder);
    std::set<std::string> taken;
    for (const CString& tag : tags) {
        const CString relative = "/" + ChooseFileName(tag, taken);
        stale.erase(std::remove_if(stale.begin(), stale.end(),
                                   [&](const CString& path) { return EndsWithNoCase(path, relative); }),
                    stale.end());
        const CString path = folder + relative;
        CreateFolderPath(folder);
        CFile file;
        if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
            continue;
        try {
            CArchive ar(&file, CArchive::store);
            WriteTagFile(ar, tag, entries);
            ar.Close();
            file.Close();
        } catch (const std::exception&) {
            file.Abort();
        }
    }
    for (const CString& path : stale)
        std::remove(path.GetString());
}

void ReadAllTags(const std::vector<CGOToolboxItem*>& entries)
{
    const CString folder = GetTagsFolder();
    if (folder.IsEmpty())
        return;
    std::map<std::string, CModule*> byPath;
    for (CGOToolboxItem* pEntry : entries)
        if (CModule* pModule = pEntry->GetModule())
            byPath.emplace(pModule->GetPath().str(), pModule);
    for (const CString& path : ListTagFiles(folder)) {
        STagFile file;
        if (!ReadTagFile(path, file))
            continue;
        for (const CString& modulePath : file.paths) {
            const auto it = byPath.find(modulePath.str());
            if (it == byPath.end())
                continue;
            std::vector<CString> tags = it->second->GetTags();
            AddTag(tags, file.tag);
            it->second->SetTags(tags);
        }
        for (int typeId : file.typeIds)
            if (CInstSymbol* pSymbol = GetInstSymbol(typeId))
                AddTag(pSymbol->GetTags(), file.tag);
    }
}
