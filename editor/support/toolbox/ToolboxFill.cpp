// Filling the toolbox, and the usage (favourites, last use, use counts) kept from one run to the
// next in a text file of ours: a first line "QNUSAGE 1", then one line per entry that has any
// usage: "T", type id, favourite, last use, count for a component type; "M", favourite, last use,
// count, path for a module file; tab-separated.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/InstFactory.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "editor/support/toolbox/FolderWatcher.h"
#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/Tags.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "editor/support/toolbox/ToolboxWnd.h"
#include "plugin/Paths.h"

namespace {

constexpr const char* kUsageHeader = "QNUSAGE 1";
// A usage line longer than this is not ours.
constexpr size_t kMaxUsageLine = 8192;

// Every type that some preference can bring into the list: the show preferences are applied when
// the list is rebuilt, so that changing them needs no refill.
bool CanEverBeListed(const CInstSymbol* pSymbol)
{
    return pSymbol && IsListedInToolbox(pSymbol->GetFlags(), [](DWORD) { return true; });
}

void CollectModuleFiles(const CString& folder, std::vector<CString>& files)
{
    if (!folder.IsEmpty())
        CollectFilesRecursive(folder, files, {".hom", ".rmo"}, true, CString(), -1);
}

CString ModuleFolder(const CString& base, const char* pszKind)
{
    return base.IsEmpty() ? CString() : base + "/" + pszKind;
}

// The entry of one module file, or null when the file is not a module file we can list.
CGOToolboxItem* ReadModuleEntry(CToolboxWnd* pOwner, const CString& path)
{
    auto pModule = std::make_unique<CModule>();
    CString ext = path.Mid(std::max(0, path.ReverseFind('.')));
    ext.MakeLower();
    // A bare file has no header: it is read whole once for its connectors and size.
    const bool headerOnly = ext != ".rmo";
    try {
        if (!pModule->Load(path, headerOnly))
            return nullptr;
    } catch (const std::exception&) {
        // A malformed file: the entry stays, without a module that could be placed.
    }
    pModule->ReleaseModule();
    return new CGOToolboxItem(pOwner, std::move(pModule));
}

bool ParseInt64(const std::string& text, long long& value)
{
    if (text.empty() || text.size() > 20)
        return false;
    errno = 0;
    char* pEnd = nullptr;
    value = std::strtoll(text.c_str(), &pEnd, 10);
    return errno == 0 && pEnd && *pEnd == '\0';
}

std::vector<std::string> SplitTabs(const std::string& line, size_t maxFields)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (fields.size() + 1 < maxFields) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string::npos)
            break;
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

struct SUsage {
    bool favourite = false;
    long long lastUse = -1;
    long long count = 0;
};

bool ParseUsage(const std::string& fav, const std::string& last, const std::string& count, SUsage& usage)
{
    long long f = 0;
    if (!ParseInt64(fav, f) || !ParseInt64(last, usage.lastUse) || !ParseInt64(count, usage.count))
        return false;
    if ((f != 0 && f != 1) || usage.lastUse < -1 || usage.count < 0)
        return false;
    usage.favourite = f == 1;
    return true;
}

void ApplyUsage(CGOToolboxItem* pEntry, const SUsage& usage)
{
    pEntry->SetFavourite(usage.favourite);
    pEntry->SetLastUse(usage.lastUse);
    pEntry->SetUseCount(static_cast<uint64_t>(usage.count));
}

bool HasUsage(const CGOToolboxItem* pEntry)
{
    return pEntry->IsFavourite() || pEntry->GetLastUse() != -1 || pEntry->GetUseCount() != 0;
}

} // namespace

void CToolboxWnd::FillEntries()
{
    if (m_pWatcher)
        m_pWatcher->Stop();
    DeleteAllEntries();
    for (int typeId = 1; typeId < kInstCreatorCount; ++typeId) {
        if (!CanEverBeListed(GetInstSymbol(typeId)))
            continue;
        try {
            if (CInst* pSpecimen = CreateInstById(static_cast<DWORD>(typeId), nullptr, nullptr))
                m_entries.push_back(new CGOToolboxItem(this, pSpecimen));
        } catch (const std::exception&) {
            // A type that cannot be made here is not listed.
        }
    }
    const CString systemFolder = ModuleFolder(GetModulesFolder(), "System");
    const CString userFolder = HasUserDataFolder() ? ModuleFolder(GetUserModulesFolder(), "User") : CString();
    std::vector<CString> files;
    CollectModuleFiles(systemFolder, files);
    CollectModuleFiles(userFolder, files);
    for (const CString& path : files)
        if (CGOToolboxItem* pEntry = ReadModuleEntry(this, path))
            m_entries.push_back(pEntry);
    ReadAllTags(m_entries);
    LoadUsage();

    auto pWatcher = std::make_unique<CFolderWatcher>();
    for (const CString& folder : {systemFolder, userFolder})
        if (!folder.IsEmpty())
            pWatcher->AddFolder(folder);
    pWatcher->Start();
    m_pWatcher = std::move(pWatcher);
    m_filled = true;
}

CString CToolboxWnd::GetUsageFilePath()
{
    return HasUserDataFolder() ? GetUserDataFolder() + "/Settings/toolbox.usage" : CString();
}

void CToolboxWnd::LoadUsage()
{
    const CString path = GetUsageFilePath();
    if (path.IsEmpty())
        return;
    std::ifstream in(path.GetString(), std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || line != kUsageHeader)
        return;
    std::map<int, SUsage> byType;
    std::map<std::string, SUsage> byPath;
    while (std::getline(in, line)) {
        if (line.size() > kMaxUsageLine)
            continue;
        const std::vector<std::string> f = SplitTabs(line, 5);
        if (f.size() != 5)
            continue;
        SUsage usage;
        long long typeId = 0;
        if (f[0] == "T" && ParseInt64(f[1], typeId) && typeId > 0 && typeId < kInstCreatorCount &&
            ParseUsage(f[2], f[3], f[4], usage))
            byType[static_cast<int>(typeId)] = usage;
        else if (f[0] == "M" && !f[4].empty() && ParseUsage(f[1], f[2], f[3], usage))
            byPath[f[4]] = usage;
    }
    for (CGOToolboxItem* pEntry : m_entries) {
        if (const CModule* pModule = pEntry->GetModule()) {
            const auto it = byPath.find(pModule->GetPath().str());
            if (it != byPath.end())
                ApplyUsage(pEntry, it->second);
        } else {
            const auto it = byType.find(pEntry->GetTypeId());
            if (it != byType.end())
                ApplyUsage(pEntry, it->second);
        }
    }
}

void CToolboxWnd::SaveUsageIfChanged()
{
    if (!m_usageChanged)
        return;
    m_usageChanged = 0;
    const CString path = GetUsageFilePath();
    if (path.IsEmpty() || !CreateFolderPath(GetFolderPart(path)))
        return;
    std::ostringstream out;
    out << kUsageHeader << '\n';
    for (const CGOToolboxItem* pEntry : m_entries) {
        if (!HasUsage(pEntry))
            continue;
        const char* pszFavourite = pEntry->IsFavourite() ? "1" : "0";
        if (const CModule* pModule = pEntry->GetModule()) {
            // A path with a line break could not be read back.
            if (pModule->GetPath().IsEmpty() || pModule->GetPath().FindOneOf("\r\n") >= 0)
                continue;
            out << "M\t" << pszFavourite << '\t' << pEntry->GetLastUse() << '\t' << pEntry->GetUseCount() << '\t'
                << pModule->GetPath().GetString() << '\n';
        } else if (pEntry->GetTypeId() > 0) {
            out << "T\t" << pEntry->GetTypeId() << '\t' << pszFavourite << '\t' << pEntry->GetLastUse() << '\t'
                << pEntry->GetUseCount() << '\n';
        }
    }
    const std::string temp = path.str() + ".saving";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file << out.str();
        if (!file.flush()) {
            file.close();
            std::remove(temp.c_str());
            m_usageChanged = 1;
            return;
        }
    }
    if (std::rename(temp.c_str(), path.GetString()) != 0) {
        std::remove(temp.c_str());
        m_usageChanged = 1;
    }
}
