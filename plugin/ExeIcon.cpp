#include "plugin/ExeIcon.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/win32/DebugOutput.h"
#include "platform/win32/FileSystem.h"
#include "plugin/ExeIconResources.h"

namespace {

constexpr size_t kHeaderBytes = 6;
constexpr size_t kEntryBytes = 16;
constexpr size_t kGroupEntryBytes = 14;
constexpr WORD kGroupIconId = 128;
constexpr WORD kGroupIconLanguage = 1033;

WORD Word(const BYTE* p)
{
    return static_cast<WORD>(p[0] | p[1] << 8);
}

DWORD Dword(const BYTE* p)
{
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

void PutWord(std::vector<BYTE>& out, WORD v)
{
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
}

void PutDword(std::vector<BYTE>& out, DWORD v)
{
    PutWord(out, static_cast<WORD>(v));
    PutWord(out, static_cast<WORD>(v >> 16));
}

// The whole file; false when it cannot be read, is no plain file or is longer than nLimit.
bool ReadFileBytes(const CString& path, size_t nLimit, std::vector<BYTE>& bytes)
{
    const std::string native = ToNativePath(path);
    const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool bOk = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) <= nLimit;
    if (bOk) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t nDone = 0;
        while (bOk && nDone < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + nDone, bytes.size() - nDone);
            if (n > 0)
                nDone += static_cast<size_t>(n);
            else if (n == 0 || errno != EINTR)
                bOk = false;
        }
    }
    close(fd);
    return bOk;
}

bool ReadFileStart(const CString& path, BYTE* pBytes, size_t nBytes)
{
    const std::string native = ToNativePath(path);
    const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t n = pread(fd, pBytes, nBytes, 0);
    close(fd);
    return n == static_cast<ssize_t>(nBytes);
}

} // namespace

bool ParseIconFile(const BYTE* pData, size_t nSize, std::vector<CIconImage>& images)
{
    images.clear();
    if (!pData || nSize < kHeaderBytes || Word(pData) != 0 || Word(pData + 2) != 1)
        return false;
    const size_t nCount = Word(pData + 4);
    if (nCount == 0 || nCount > (nSize - kHeaderBytes) / kEntryBytes)
        return false;
    std::vector<CIconImage> found(nCount);
    for (size_t i = 0; i < nCount; ++i) {
        const BYTE* pEntry = pData + kHeaderBytes + i * kEntryBytes;
        CIconImage& image = found[i];
        image.width = pEntry[0];
        image.height = pEntry[1];
        image.colorCount = pEntry[2];
        image.reserved = pEntry[3];
        image.planes = Word(pEntry + 4);
        image.bitCount = Word(pEntry + 6);
        const size_t nBytes = Dword(pEntry + 8);
        const size_t nOffset = Dword(pEntry + 12);
        if (nBytes == 0 || nOffset > nSize || nBytes > nSize - nOffset)
            return false;
        image.bytes.assign(pData + nOffset, pData + nOffset + nBytes);
    }
    images = std::move(found);
    return true;
}

std::vector<BYTE> BuildGroupIconResource(const std::vector<CIconImage>& images)
{
    std::vector<BYTE> out;
    out.reserve(kHeaderBytes + images.size() * kGroupEntryBytes);
    PutWord(out, 0);
    PutWord(out, 1);
    PutWord(out, static_cast<WORD>(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        const CIconImage& image = images[i];
        out.push_back(image.width);
        out.push_back(image.height);
        out.push_back(image.colorCount);
        out.push_back(image.reserved);
        PutWord(out, image.planes);
        PutWord(out, image.bitCount);
        PutDword(out, static_cast<DWORD>(image.bytes.size()));
        PutWord(out, static_cast<WORD>(i + 1));
    }
    return out;
}

bool ReplaceExeIcon(const CString& exePath, const CString& iconPath)
{
    std::vector<BYTE> iconBytes;
    std::vector<CIconImage> images;
    if (!ReadFileBytes(iconPath, kMaxIconFileBytes, iconBytes)
        || !ParseIconFile(iconBytes.data(), iconBytes.size(), images)) {
        CString message;
        message.Format("ReplaceExeIcon: %s is not an icon file\n", iconPath.GetString());
        OutputDebugStringA(message);
        return false;
    }
    BYTE magic[4];
    if (!ReadFileStart(exePath, magic, sizeof magic))
        return false;
    if (std::memcmp(magic, "\x7F" "ELF", 4) == 0)
        return true;   // nothing to put the icon in
    std::vector<BYTE> exe;
    std::vector<CResourceEntry> resources;
    if (magic[0] == 'M' && magic[1] == 'Z' && ReadFileBytes(exePath, kMaxExecutableBytes, exe)
        && ReadPeResources(exe, resources)) {
        // Later entries replace earlier ones with the same type, name and language.
        CResourceEntry group;
        group.type = CResourceId::Number(kResourceTypeGroupIcon);
        group.name = CResourceId::Number(kGroupIconId);
        group.nLanguage = kGroupIconLanguage;
        group.data = BuildGroupIconResource(images);
        resources.push_back(std::move(group));
        for (size_t i = 0; i < images.size(); ++i) {
            CResourceEntry icon;
            icon.type = CResourceId::Number(kResourceTypeIcon);
            icon.name = CResourceId::Number(static_cast<WORD>(i + 1));
            icon.data = images[i].bytes;
            resources.push_back(std::move(icon));
        }
        return WritePeResources(exe, resources) && WriteFileAtomically(exePath, exe.data(), exe.size());
    }
    CString message;
    message.Format("ReplaceExeIcon: cannot set the icon of %s\n", exePath.GetString());
    OutputDebugStringA(message);
    return false;
}
