#include "plugin/BundleWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "platform/win32/FileSystem.h"

namespace {

constexpr size_t kChunkSize = 64 * 1024;

BYTE KeyAt(UINT64 nIndex)
{
    return static_cast<BYTE>(0xA5 + 0x3B * (nIndex & 0xFF));
}


// Copies everything readable from fdIn to fdOut.
bool CopyAll(int fdIn, int fdOut)
{
    std::vector<BYTE> buffer(kChunkSize);
    for (;;) {
        const ssize_t r = read(fdIn, buffer.data(), buffer.size());
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (r == 0)
            return true;
        if (!WriteAllToFd(fdOut, buffer.data(), static_cast<size_t>(r)))
            return false;
    }
}

void PutLE(std::vector<BYTE>& out, UINT64 v, int nBytes)
{
    for (int i = 0; i < nBytes; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Removes a file name on every way out of a scope.
struct CUnlinkOnExit {
    std::string m_path;
    ~CUnlinkOnExit()
    {
        if (!m_path.empty())
            unlink(m_path.c_str());
    }
};

struct CFdCloser {
    int m_fd = -1;
    ~CFdCloser()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
};

}  // namespace

BYTE ScrambleByte(BYTE b, UINT64 nIndex)
{
    const BYTE rotated = static_cast<BYTE>((b << 3) | (b >> 5));
    return static_cast<BYTE>(rotated ^ KeyAt(nIndex));
}

BYTE UnscrambleByte(BYTE c, UINT64 nIndex)
{
    const BYTE x = static_cast<BYTE>(c ^ KeyAt(nIndex));
    return static_cast<BYTE>((x >> 3) | (x << 5));
}

void WriteScrambled(BYTE* pData, size_t n, UINT64 nFirstIndex)
{
    for (size_t i = 0; i < n; ++i)
        pData[i] = ScrambleByte(pData[i], nFirstIndex + i);
}

void ReadScrambled(BYTE* pData, size_t n, UINT64 nFirstIndex)
{
    for (size_t i = 0; i < n; ++i)
        pData[i] = UnscrambleByte(pData[i], nFirstIndex + i);
}

CBundleEntry::CBundleEntry(const CString& name, BundleType type, BundleRole role, CFile* pFile, bool bOwned)
    : m_name(name), m_pFile(pFile), m_bOwned(bOwned ? 1 : 0), m_type(type), m_role(role)
{
}

CBundleEntry::CBundleEntry(CBundleEntry&& other) noexcept
    : m_name(std::move(other.m_name)),
      m_pFile(other.m_pFile),
      m_bOwned(other.m_bOwned),
      m_type(other.m_type),
      m_role(other.m_role),
      m_offset(other.m_offset),
      m_size(other.m_size)
{
    other.m_pFile = nullptr;
    other.m_bOwned = 0;
}

CBundleEntry& CBundleEntry::operator=(CBundleEntry&& other) noexcept
{
    if (this != &other) {
        Release();
        m_name = std::move(other.m_name);
        m_pFile = other.m_pFile;
        m_bOwned = other.m_bOwned;
        m_type = other.m_type;
        m_role = other.m_role;
        m_offset = other.m_offset;
        m_size = other.m_size;
        other.m_pFile = nullptr;
        other.m_bOwned = 0;
    }
    return *this;
}

CBundleEntry::~CBundleEntry()
{
    Release();
}

void CBundleEntry::Release() noexcept
{
    if (m_bOwned && m_pFile) {
        // Abort: a destructor cannot report a failed close.
        m_pFile->Abort();
        delete m_pFile;
    }
    m_pFile = nullptr;
    m_bOwned = 0;
}

CBundleWriter::CBundleWriter(const CString& templatePath, const CString& workFolder)
    : m_templatePath(templatePath), m_workFolder(workFolder)
{
}

CBundleWriter::~CBundleWriter()
{
    // Explicitly first to last; the vector's own destruction order is up to the library.
    for (CBundleEntry& entry : m_entries)
        entry.Release();
    m_entries.clear();
}

bool CBundleWriter::AddEntry(const CString& name, BundleType type, BundleRole role, CMemFile* pFile)
{
    if (!pFile)
        return false;
    CBundleEntry entry(name, type, role, pFile, false);
    entry.m_size = pFile->GetLength();
    m_entries.push_back(std::move(entry));
    return true;
}

bool CBundleWriter::AddFileEntry(const CString& name, BundleType type, BundleRole role, const CString& path)
{
    auto pFile = std::make_unique<CFile>();
    if (!pFile->Open(path.GetString(), CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
        return false;
    m_entries.reserve(m_entries.size() + 1);
    CBundleEntry entry(name, type, role, pFile.release(), true);
    entry.m_size = entry.m_pFile->GetLength();
    m_entries.push_back(std::move(entry));
    return true;
}

int CBundleWriter::Write(const CString& destination)
{
    if (m_entries.empty())
        return writeNoEntries;
    if (m_entries.size() > kBundleMaxEntries)
        return writeFileError;
    for (const CBundleEntry& entry : m_entries) {
        const size_t nName = static_cast<size_t>(entry.m_name.GetLength());
        if (nName == 0 || nName > kBundleMaxNameLength || entry.m_name.str().find('\0') != std::string::npos ||
            static_cast<UINT32>(entry.m_role) > static_cast<UINT32>(BundleRole::Certificate))
            return writeFileError;
    }

    // 1. A private working copy of the template.
    std::string workFolder = ToNativePath(m_workFolder.GetString());
    if (workFolder.empty()) {
        char temp[4096];
        const DWORD n = GetTempPath(sizeof temp, temp);
        if (n == 0 || n >= sizeof temp)
            return writeCopyFailed;
        workFolder = ToNativePath(temp);
    }
    while (workFolder.size() > 1 && workFolder.back() == '/')
        workFolder.pop_back();
    std::string workPath = workFolder + "/tempdll-XXXXXX";
    CFdCloser work{mkstemp(workPath.data())};
    if (work.m_fd < 0)
        return writeCopyFailed;
    CUnlinkOnExit removeWork{workPath};
    struct stat templateStat {};
    {
        CFdCloser templ{open(ToNativePath(m_templatePath.GetString()).c_str(), O_RDONLY | O_CLOEXEC)};
        if (templ.m_fd < 0 || fstat(templ.m_fd, &templateStat) != 0 || !S_ISREG(templateStat.st_mode) ||
            !CopyAll(templ.m_fd, work.m_fd))
            return writeCopyFailed;
    }
    close(work.Release());

    // 2. Append the data, the directory and the trailer.
    CFdCloser out{open(workPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)};
    if (out.m_fd < 0)
        return writeFileError;
    std::vector<BYTE> directory;
    UINT64 nDataSize = 0;
    try {
        std::vector<BYTE> buffer(kChunkSize);
        for (CBundleEntry& entry : m_entries) {
            UINT64 nSize = 0;
            uLong crc = crc32(0L, Z_NULL, 0);
            if (entry.m_pFile) {
                entry.m_pFile->SeekToBegin();
                for (;;) {
                    const UINT r = entry.m_pFile->Read(buffer.data(), static_cast<UINT>(buffer.size()));
                    if (r == 0)
                        break;
                    if (nSize + r > kBundleMaxEntrySize)
                        return writeFileError;
                    crc = crc32(crc, buffer.data(), r);
                    WriteScrambled(buffer.data(), r, nSize);
                    if (!WriteAllToFd(out.m_fd, buffer.data(), r))
                        return writeFileError;
                    nSize += r;
                }
            }
            entry.m_offset = nDataSize;
            entry.m_size = nSize;
            nDataSize += nSize;

            const std::string& name = entry.m_name.str();
            PutLE(directory, name.size(), 2);
            directory.insert(directory.end(), name.begin(), name.end());
            PutLE(directory, static_cast<UINT32>(entry.m_type), 4);
            PutLE(directory, static_cast<UINT32>(entry.m_role), 4);
            PutLE(directory, entry.m_offset, 8);
            PutLE(directory, entry.m_size, 8);
            PutLE(directory, crc, 4);
        }
    } catch (const std::exception&) {
        return writeFileError;
    }
    std::vector<BYTE> trailer;
    PutLE(trailer, kBundleFormatVersion, 4);
    PutLE(trailer, m_entries.size(), 4);
    PutLE(trailer, nDataSize, 8);
    PutLE(trailer, nDataSize + directory.size() + kBundleTrailerSize, 8);
    PutLE(trailer, crc32(crc32(0L, Z_NULL, 0), directory.data(), static_cast<uInt>(directory.size())), 4);
    trailer.insert(trailer.end(), kBundleMagic, kBundleMagic + 4);
    if (!WriteAllToFd(out.m_fd, directory.data(), directory.size()) || !WriteAllToFd(out.m_fd, trailer.data(), trailer.size()) ||
        fsync(out.m_fd) != 0 || close(out.Release()) != 0)
        return writeFileError;

    // 3. Into the destination's folder under a temporary name, then over the destination.
    const std::string destPath = ToNativePath(destination.GetString());
    if (destPath.empty())
        return writeCopyFailed;
    std::string stagePath = FolderOf(destPath) + "/" + destPath.substr(destPath.find_last_of('/') + 1) + ".tmp-XXXXXX";
    CFdCloser stage{mkstemp(stagePath.data())};
    if (stage.m_fd < 0)
        return writeCopyFailed;
    CUnlinkOnExit removeStage{stagePath};
    {
        CFdCloser in{open(workPath.c_str(), O_RDONLY | O_CLOEXEC)};
        if (in.m_fd < 0 || !CopyAll(in.m_fd, stage.m_fd))
            return writeCopyFailed;
    }
    // The output is a program or a shared object like its template.
    if (fchmod(stage.m_fd, templateStat.st_mode & 0777) != 0 || fsync(stage.m_fd) != 0 || close(stage.Release()) != 0)
        return writeCopyFailed;
    if (rename(stagePath.c_str(), destPath.c_str()) != 0)
        return writeCopyFailed;
    removeStage.m_path.clear();
    return writeOk;
}
