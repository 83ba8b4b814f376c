#include "platform/win32/Library.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/FileSystem.h"
#include "platform/win32/LastError.h"

#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_BAD_EXE_FORMAT 193L

namespace {

thread_local std::string t_libraryError;

void SetLibraryError(const std::string& reason, DWORD dwError)
{
    t_libraryError = reason;
    SetLastError(dwError);
}

std::string LoaderText()
{
    const char* psz = dlerror();
    return psz ? psz : "unknown loader error";
}

HMODULE Open(const std::string& path, int mode)
{
    dlerror();
    void* h = dlopen(path.c_str(), mode | RTLD_LOCAL);
    if (!h) {
        SetLibraryError(LoaderText(), ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return static_cast<HMODULE>(h);
}

std::mutex g_memoryLoadLock;

}  // namespace

// Checks what the loader would otherwise find out by reading past the end of the block.
bool CheckElfImage(const void* pData, size_t nSize, std::string* pReason)
{
    Elf64_Ehdr header;
    if (!pData || nSize < sizeof(header)) {
        *pReason = "too short for an ELF header";
        return false;
    }
    std::memcpy(&header, pData, sizeof(header));
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        *pReason = "not an ELF image";
        return false;
    }
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB
        || header.e_machine != EM_X86_64 || header.e_type != ET_DYN) {
        *pReason = "not an x86-64 shared object";
        return false;
    }
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phoff > nSize
        || header.e_phnum > (nSize - header.e_phoff) / sizeof(Elf64_Phdr)) {
        *pReason = "the program headers lie past the end";
        return false;
    }
    const BYTE* pBytes = static_cast<const BYTE*>(pData);
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        std::memcpy(&segment, pBytes + header.e_phoff + i * sizeof(Elf64_Phdr), sizeof(segment));
        if (segment.p_offset > nSize || segment.p_filesz > nSize - segment.p_offset) {
            *pReason = "cut short: a segment lies past the end";
            return false;
        }
    }
    return true;
}

namespace {

// The whole file, or false with the reason.
bool ReadWholeFile(const char* pszPath, std::vector<BYTE>& bytes, std::string* pReason)
{
    const int fd = open(pszPath, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *pReason = fd < 0 ? std::string("cannot open the file: ") + std::strerror(errno) : "not a regular file";
        if (fd >= 0)
            close(fd);
        return false;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t nRead = 0;
    while (nRead < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + nRead, bytes.size() - nRead);
        if (n <= 0)
            break;
        nRead += static_cast<size_t>(n);
    }
    close(fd);
    bytes.resize(nRead);
    return true;
}

// The names the image's dynamic symbol table defines (global or weak, not undefined). The image
// has passed CheckElfImage; every table and name is checked against its size here as well.
std::vector<std::string> DefinedDynamicSymbols(const BYTE* pBytes, size_t nSize)
{
    std::vector<std::string> names;
    Elf64_Ehdr header;
    std::memcpy(&header, pBytes, sizeof(header));
    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shoff > nSize ||
        header.e_shnum > (nSize - header.e_shoff) / sizeof(Elf64_Shdr))
        return names;
    const auto section = [&](unsigned i) {
        Elf64_Shdr s;
        std::memcpy(&s, pBytes + header.e_shoff + i * sizeof(Elf64_Shdr), sizeof(s));
        return s;
    };
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM || symbols.sh_link >= header.e_shnum)
            continue;
        const Elf64_Shdr strings = section(symbols.sh_link);
        if (symbols.sh_offset > nSize || symbols.sh_size > nSize - symbols.sh_offset || strings.sh_offset > nSize ||
            strings.sh_size > nSize - strings.sh_offset)
            continue;
        const char* pStrings = reinterpret_cast<const char*>(pBytes + strings.sh_offset);
        for (size_t n = 0; n + sizeof(Elf64_Sym) <= symbols.sh_size; n += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, pBytes + symbols.sh_offset + n, sizeof(sym));
            const unsigned bind = ELF64_ST_BIND(sym.st_info);
            if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK) || sym.st_name >= strings.sh_size)
                continue;
            names.emplace_back(pStrings + sym.st_name, strnlen(pStrings + sym.st_name, strings.sh_size - sym.st_name));
        }
    }
    return names;
}

}  // namespace

bool CheckElfFile(const char* pszPath, std::string* pReason)
{
    std::vector<BYTE> bytes;
    return ReadWholeFile(pszPath, bytes, pReason) && CheckElfImage(bytes.data(), bytes.size(), pReason);
}

bool CheckElfExports(const char* pszPath, std::initializer_list<const char*> names, std::string* pReason)
{
    std::vector<BYTE> bytes;
    if (!ReadWholeFile(pszPath, bytes, pReason) || !CheckElfImage(bytes.data(), bytes.size(), pReason))
        return false;
    const std::vector<std::string> defined = DefinedDynamicSymbols(bytes.data(), bytes.size());
    std::string missing;
    for (const char* pszName : names)
        if (std::find(defined.begin(), defined.end(), pszName) == defined.end())
            missing += (missing.empty() ? "" : ", ") + std::string(pszName);
    if (missing.empty())
        return true;
    *pReason = "it does not export " + missing;
    return false;
}

HMODULE LoadLibrary(const char* pszPath) { return LoadLibraryEx(pszPath, nullptr, 0); }

HMODULE LoadLibraryEx(const char* pszPath, HANDLE hFile, DWORD dwFlags)
{
    if (!pszPath || !*pszPath || hFile) {
        SetLibraryError(hFile ? "a file handle is not taken" : "no library path given", ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (dwFlags & ~DWORD(DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE | LOAD_WITH_ALTERED_SEARCH_PATH)) {
        SetLibraryError("unknown load flags", ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (dwFlags & LOAD_LIBRARY_AS_DATAFILE) {
        SetLibraryError("loading a library as a data file is not supported", ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    return Open(ToNativePath(pszPath), (dwFlags & DONT_RESOLVE_DLL_REFERENCES) ? RTLD_LAZY : RTLD_NOW);
}

FARPROC GetProcAddress(HMODULE hModule, const char* pszProcName)
{
    if (!hModule) {
        SetLibraryError("no library handle given", ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!pszProcName) {
        SetLibraryError("no entry point name given", ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Windows lets a value below 64K stand for an ordinal; shared objects have none.
    if (reinterpret_cast<uintptr_t>(pszProcName) < 0x10000) {
        SetLibraryError("entry points by ordinal are not supported", ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    dlerror();
    void* p = dlsym(hModule, pszProcName);
    if (!p) {
        SetLibraryError(LoaderText(), ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(p);
}

BOOL FreeLibrary(HMODULE hModule)
{
    if (!hModule) {
        SetLibraryError("no library handle given", ERROR_INVALID_HANDLE);
        return FALSE;
    }
    dlerror();
    if (dlclose(hModule) != 0) {
        SetLibraryError(LoaderText(), ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

HMODULE LoadLibraryFromMemory(const void* pData, size_t nSize, const char* pszNameHint)
{
    std::string reason;
    if (!CheckElfImage(pData, nSize, &reason)) {
        SetLibraryError(reason, ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    std::string name = pszNameHint && *pszNameHint ? pszNameHint : "library";
    name.resize(std::min<size_t>(name.size(), 200));   // memfd names are short

    std::lock_guard<std::mutex> lock(g_memoryLoadLock);
    int fd = memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        SetLibraryError(std::string("memfd_create: ") + std::strerror(errno), Win32ErrorFromErrno(errno));
        return nullptr;
    }
    if (!WriteAllToFd(fd, pData, nSize)) {
        const int err = errno;
        close(fd);
        SetLibraryError(std::string("writing the library: ") + std::strerror(err), Win32ErrorFromErrno(err));
        return nullptr;
    }
    // Sealed, so that nothing can change the code between the checks and the load.
    if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        const int err = errno;
        close(fd);
        SetLibraryError(std::string("sealing the library: ") + std::strerror(err), Win32ErrorFromErrno(err));
        return nullptr;
    }
    // The loader answers a path it knows with the library already loaded under it, and a closed
    // descriptor's number comes back for the next block: move to a number no loaded library uses.
    std::string path;
    for (;;) {
        path = "/proc/self/fd/" + std::to_string(fd);
        void* pLoaded = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!pLoaded)
            break;
        dlclose(pLoaded);
        const int next = fcntl(fd, F_DUPFD_CLOEXEC, fd + 1);
        const int err = errno;
        close(fd);
        if (next < 0) {
            SetLibraryError(std::string("no free descriptor: ") + std::strerror(err), Win32ErrorFromErrno(err));
            return nullptr;
        }
        fd = next;
    }
    HMODULE h = Open(path, RTLD_NOW);
    close(fd);
    return h;
}

CString GetLibraryError() { return CString(t_libraryError); }
