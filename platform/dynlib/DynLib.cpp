#include "platform/dynlib/DynLib.h"

#include <dlfcn.h>
#include <link.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

#include "dynlibs/curl/CurlLib.h"
#include "dynlibs/mpg123/Mpg123Lib.h"
#include "dynlibs/portaudio/PortAudioLib.h"
#include "dynlibs/sdl/SdlLib.h"
#include "dynlibs/tiff/TiffLib.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/FileSystem.h"

namespace {

const char* const kDynLibFiles[] = {kCurlLibFile, kMpg123LibFile, kPortAudioLibFile, kSdlLibFile, kTiffLibFile};

struct SOpened {
    const void* pTable = nullptr;
    std::string error;
};

std::string OwnFolder()
{
    // The main program's link map has an empty name; a plug-in's names its file.
    Dl_info info{};
    link_map* pMap = nullptr;
    std::string path;
    if (dladdr1(reinterpret_cast<void*>(&OpenDynLib), &info, reinterpret_cast<void**>(&pMap), RTLD_DL_LINKMAP) &&
        pMap && pMap->l_name && pMap->l_name[0])
        path = pMap->l_name;
    if (path.empty()) {
        char buffer[4096];
        const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n > 0)
            path.assign(buffer, static_cast<size_t>(n));
    }
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

SOpened Open(const std::string& folder, const char* fileName, const char* entryName)
{
    SOpened opened;
    const std::string path = folder + "/" + fileName;
    void* pHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!pHandle) {
        const char* pReason = dlerror();
        opened.error = std::string("Cannot load ") + fileName + ": " + (pReason ? pReason : "not found");
        return opened;
    }
    using EntryFn = const void* (*)();
    auto pfnEntry = reinterpret_cast<EntryFn>(dlsym(pHandle, entryName));
    opened.pTable = pfnEntry ? pfnEntry() : nullptr;
    if (!opened.pTable) {
        opened.error = std::string("Cannot load ") + fileName + ": it has no " + entryName;
        // Nothing of it was used; it may go.
        dlclose(pHandle);
    }
    return opened;
}

std::mutex g_lock;
std::map<std::string, SOpened> g_opened;
std::string g_folderForTests;

} // namespace

CString GetDynLibFolder()
{
    static const std::string folder = OwnFolder();
    std::lock_guard<std::mutex> guard(g_lock);
    return CString(g_folderForTests.empty() ? folder.c_str() : g_folderForTests.c_str());
}

void SetDynLibFolderForTests(const CString& folder)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_folderForTests = folder.GetString();
    g_opened.clear();
}

const void* OpenDynLib(const char* fileName, const char* entryName, CString* pError)
{
    const CString folder = GetDynLibFolder();
    std::lock_guard<std::mutex> guard(g_lock);
    const std::string key = std::string(fileName) + '\n' + entryName;
    auto it = g_opened.find(key);
    if (it == g_opened.end()) {
        it = g_opened.emplace(key, Open(folder.GetString(), fileName, entryName)).first;
        if (!it->second.pTable)
            OutputDebugString((it->second.error + "\r\n").c_str());
    }
    if (!it->second.pTable && pError)
        *pError = CString(it->second.error.c_str());
    return it->second.pTable;
}

bool CopyDynLibs(const CString& fromFolder, const CString& toFolder)
{
    char* pFrom = realpath(fromFolder.GetString(), nullptr);
    char* pTo = realpath(toFolder.GetString(), nullptr);
    const bool bSame = pFrom && pTo && std::string(pFrom) == pTo;
    free(pFrom);
    free(pTo);
    if (bSame)
        return true;
    bool bAllCopied = true;
    for (const char* pszFile : kDynLibFiles) {
        const std::string from = std::string(fromFolder.GetString()) + "/" + pszFile;
        if (access(from.c_str(), R_OK) != 0)
            continue;
        const std::string to = std::string(toFolder.GetString()) + "/" + pszFile;
        if (!CopyFile(from.c_str(), to.c_str(), FALSE))
            bAllCopied = false;
    }
    return bAllCopied;
}
