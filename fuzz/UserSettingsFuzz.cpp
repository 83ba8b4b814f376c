// The user's settings files read at start-up from the user data folder: the first byte picks a tag
// file (even) or "quick.setting" (odd), the rest is the file.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "FuzzSupport.h"
#include "core/InstFactory.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "editor/support/toolbox/ShortcutKeys.h"
#include "editor/support/toolbox/Tags.h"
#include "plugin/Paths.h"
#include "plugin/RunMode.h"
#include "plugin/TempFolder.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const uint8_t* pData, size_t nSize)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(pData), static_cast<std::streamsize>(nSize));
}

// The component types' tags as the catalogue gave them: a tag file adds to them, and each run starts
// from these again.
std::vector<std::vector<CString>>& CatalogueTags()
{
    static std::vector<std::vector<CString>> s_tags = [] {
        std::vector<std::vector<CString>> tags(kInstCreatorCount);
        for (int typeId = 0; typeId < kInstCreatorCount; ++typeId)
            if (const CInstSymbol* pSymbol = GetInstSymbol(typeId))
                tags[static_cast<size_t>(typeId)] = pSymbol->GetTags();
        return tags;
    }();
    return s_tags;
}

void RestoreCatalogueTags()
{
    const std::vector<std::vector<CString>>& tags = CatalogueTags();
    for (int typeId = 0; typeId < kInstCreatorCount; ++typeId)
        if (CInstSymbol* pSymbol = GetInstSymbol(typeId))
            if (pSymbol->GetTags().size() != tags[static_cast<size_t>(typeId)].size())
                pSymbol->GetTags() = tags[static_cast<size_t>(typeId)];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    static CTempFolder home;
    if (!home.IsCreated()) {
        if (!home.Create())
            return 0;
        setenv("HOME", home.GetPath().GetString(), 1);
        ForgetUserDataFolder();
        SetRunMode(kRunModeEditor);
        CatalogueTags();
    }
    if (nSize == 0 || !HasUserDataFolder())
        return 0;
    const fs::path user(GetUserDataFolder().GetString());
    if (pData[0] & 1) {
        Write(user / "Settings" / "quick.setting", pData + 1, nSize - 1);
        FuzzTry([] {
            ResetShortcutTableForTest();
            LoadShortcutTable();
        });
    } else {
        Write(fs::path(GetTagsFolder().GetString()) / "in.tag", pData + 1, nSize - 1);
        FuzzTry([] { ReadAllTags({}); });
        RestoreCatalogueTags();
    }
    return 0;
}
