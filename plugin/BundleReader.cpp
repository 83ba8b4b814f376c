#include "plugin/BundleReader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/win32/FileSystem.h"
#include "platform/win32/MessageSink.h"
#include "plugin/BundleWriter.h"

namespace {

constexpr size_t kChunkSize = 64 * 1024;

[[noreturn]] void Corrupted()
{
    throw std::runtime_error("File corrupted!");
}

UINT64 GetLE(const BYTE* p, int nBytes)
{
    UINT64 v = 0;
    for (int i = nBytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Exactly n bytes at offset, or false.
bool ReadAt(int fd, void* pBuffer, size_t n, UINT64 offset)
{
    BYTE* p = static_cast<BYTE*>(pBuffer);
    while (n > 0) {
        const ssize_t r = pread(fd, p, n, static_cast<off_t>(offset));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<size_t>(r);
        offset += static_cast<UINT64>(r);
    }
    return true;
}


struct CFd {
    int m_fd = -1;
    CFd() = default;
    explicit CFd(int fd) : m_fd(fd) {}
    CFd(CFd&& o) noexcept : m_fd(o.m_fd) { o.m_fd = -1; }
    CFd& operator=(CFd&& o) noexcept
    {
        if (this != &o) {
            Reset();
            m_fd = o.m_fd;
            o.m_fd = -1;
        }
        return *this;
    }
    ~CFd() { Reset(); }
    void Reset()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }
};

// Streams an entry's data in chunks; the consumer sees plain bytes. False when the CRC differs.
template <class Consumer>
void ReadEntryData(int fd, UINT64 nStart, const CBundleRecord& record, Consumer&& consume)
{
    std::vector<BYTE> buffer(static_cast<size_t>(std::min<UINT64>(record.m_size, kChunkSize)));
    uLong crc = crc32(0L, Z_NULL, 0);
    for (UINT64 done = 0; done < record.m_size;) {
        const size_t n = static_cast<size_t>(std::min<UINT64>(record.m_size - done, kChunkSize));
        if (!ReadAt(fd, buffer.data(), n, nStart + record.m_offset + done))
            Corrupted();
        ReadScrambled(buffer.data(), n, done);
        crc = crc32(crc, buffer.data(), static_cast<uInt>(n));
        consume(buffer.data(), n);
        done += n;
    }
    if (static_cast<UINT32>(crc) != record.m_crc)
        throw std::runtime_error("crc");
}

void Refuse(const CBundleRecord& record, CBundleContents& out)
{
    out.m_refused.push_back(record.m_name);
    AfxMessageBox(CString("Bundle entry refused: ") + record.m_name, MB_OK);
}

// Writes a file entry below the folder handle; false when the name or the place is refused.
// A CRC mismatch removes the file and raises "File corrupted!".
bool ExtractFileEntry(int fd, UINT64 nStart, const CBundleRecord& record, int rootFd)
{
    std::vector<std::string> components;
    if (!SplitBundleEntryName(record.m_name, components))
        return false;
    CFd dir(fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    if (dir.m_fd < 0)
        return false;
    for (size_t i = 0; i + 1 < components.size(); ++i) {
        if (mkdirat(dir.m_fd, components[i].c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        CFd next(openat(dir.m_fd, components[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.m_fd < 0)
            return false;
        dir = std::move(next);
    }
    const char* pszLeaf = components.back().c_str();
    CFd file(openat(dir.m_fd, pszLeaf, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.m_fd < 0)
        return false;
    struct stat st {};
    if (fstat(file.m_fd, &st) != 0 || !S_ISREG(st.st_mode) || fchmod(file.m_fd, 0600) != 0)
        return false;
    bool bWritten = true;
    try {
        ReadEntryData(fd, nStart, record, [&](const BYTE* p, size_t n) {
            if (bWritten)
                bWritten = WriteAllToFd(file.m_fd, p, n);
        });
    } catch (const std::exception&) {
        unlinkat(dir.m_fd, pszLeaf, 0);
        Corrupted();
    }
    if (!bWritten) {
        unlinkat(dir.m_fd, pszLeaf, 0);
        return false;
    }
    return true;
}

}  // namespace

std::vector<CBundleRecord> ReadBundleDirectory(int fd, UINT64 nFileSize, UINT64& nBundleStart)
{
    if (nFileSize < kBundleTrailerSize)
        Corrupted();
    BYTE trailer[kBundleTrailerSize];
    if (!ReadAt(fd, trailer, sizeof trailer, nFileSize - kBundleTrailerSize))
        Corrupted();
    if (std::memcmp(trailer + 28, kBundleMagic, 4) != 0 || GetLE(trailer, 4) != kBundleFormatVersion)
        Corrupted();
    const UINT64 nEntries = GetLE(trailer + 4, 4);
    const UINT64 nDirectoryOffset = GetLE(trailer + 8, 8);
    const UINT64 nBundleSize = GetLE(trailer + 16, 8);
    const UINT32 nDirectoryCrc = static_cast<UINT32>(GetLE(trailer + 24, 4));
    if (nEntries < 1 || nEntries > kBundleMaxEntries || nBundleSize > nFileSize ||
        nBundleSize < kBundleTrailerSize + kBundleRecordFixedSize ||
        nDirectoryOffset > nBundleSize - kBundleTrailerSize - kBundleRecordFixedSize)
        Corrupted();
    const UINT64 nDirectorySize = nBundleSize - kBundleTrailerSize - nDirectoryOffset;
    if (nDirectorySize < nEntries * kBundleRecordFixedSize ||
        nDirectorySize > nEntries * (kBundleRecordFixedSize + kBundleMaxNameLength))
        Corrupted();
    nBundleStart = nFileSize - nBundleSize;

    std::vector<BYTE> directory(static_cast<size_t>(nDirectorySize));
    if (!ReadAt(fd, directory.data(), directory.size(), nBundleStart + nDirectoryOffset))
        Corrupted();
    if (static_cast<UINT32>(crc32(crc32(0L, Z_NULL, 0), directory.data(), static_cast<uInt>(directory.size()))) !=
        nDirectoryCrc)
        Corrupted();

    std::vector<CBundleRecord> records;
    records.reserve(static_cast<size_t>(nEntries));
    size_t pos = 0;
    for (UINT64 i = 0; i < nEntries; ++i) {
        if (directory.size() - pos < kBundleRecordFixedSize)
            Corrupted();
        const BYTE* p = directory.data() + pos;
        const size_t nName = static_cast<size_t>(GetLE(p, 2));
        if (nName < 1 || nName > kBundleMaxNameLength || directory.size() - pos < kBundleRecordFixedSize + nName)
            Corrupted();
        CBundleRecord record;
        record.m_name = CString(reinterpret_cast<const char*>(p + 2), static_cast<int>(nName));
        if (record.m_name.str().find('\0') != std::string::npos)
            Corrupted();
        p += 2 + nName;
        record.m_type = static_cast<UINT32>(GetLE(p, 4));
        record.m_role = static_cast<UINT32>(GetLE(p + 4, 4));
        record.m_offset = GetLE(p + 8, 8);
        record.m_size = GetLE(p + 16, 8);
        record.m_crc = static_cast<UINT32>(GetLE(p + 24, 4));
        if (record.m_role > static_cast<UINT32>(BundleRole::Certificate) || record.m_size > kBundleMaxEntrySize ||
            record.m_offset > nDirectoryOffset || record.m_size > nDirectoryOffset - record.m_offset)
            Corrupted();
        records.push_back(std::move(record));
        pos += kBundleRecordFixedSize + nName;
    }
    if (pos != directory.size())
        Corrupted();
    return records;
}

bool SplitBundleEntryName(const CString& name, std::vector<std::string>& components)
{
    components.clear();
    std::string text = name.str();
    if (text.empty() || text.find('\0') != std::string::npos)
        return false;
    for (char& c : text)
        if (c == '\\')
            c = '/';
    if (text[0] == '/')
        return false;
    if (text.size() >= 2 && text[1] == ':' &&
        ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')))
        return false;
    size_t start = 0;
    for (;;) {
        const size_t slash = text.find('/', start);
        std::string part = text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        components.push_back(std::move(part));
        if (components.size() > static_cast<size_t>(kBundleMaxPathLevels))
            return false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return true;
}

void ReadBundleFile(const CString& path, const CString& tempFolder, CBundleContents& out)
{
    out = CBundleContents();
    CFd fd(open(ToNativePath(path.GetString()).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (fd.m_fd < 0 || fstat(fd.m_fd, &st) != 0 || !S_ISREG(st.st_mode))
        Corrupted();
    UINT64 nStart = 0;
    const std::vector<CBundleRecord> records = ReadBundleDirectory(fd.m_fd, static_cast<UINT64>(st.st_size), nStart);

    // Checked before anything is written out.
    bool bAnySchematic = false;
    for (const CBundleRecord& record : records)
        bAnySchematic |= record.m_type == static_cast<UINT32>(BundleType::Memory) &&
                         record.m_role == static_cast<UINT32>(BundleRole::Schematic);
    if (!bAnySchematic)
        Corrupted();

    CFd root;
    for (const CBundleRecord& record : records) {
        if (record.m_type == static_cast<UINT32>(BundleType::Memory)) {
            const bool bSchematic = record.m_role == static_cast<UINT32>(BundleRole::Schematic);
            const bool bImage = record.m_role == static_cast<UINT32>(BundleRole::SdkModuleImage);
            bool bKeep = (bSchematic && !out.m_bHasSchematic);
            if (bImage) {
                bKeep = true;
                for (const CBundleImage& image : out.m_sdkImages)
                    if (image.m_name.str() == record.m_name.str())
                        bKeep = false;
            }
            std::vector<BYTE> data;
            if (bKeep)
                data.reserve(static_cast<size_t>(record.m_size));
            try {
                ReadEntryData(fd.m_fd, nStart, record, [&](const BYTE* p, size_t n) {
                    if (bKeep)
                        data.insert(data.end(), p, p + n);
                });
            } catch (const std::exception&) {
                Corrupted();
            }
            if (!bKeep)
                continue;
            if (bSchematic) {
                out.m_bHasSchematic = true;
                out.m_schematic = std::move(data);
            } else {
                out.m_sdkImages.push_back(CBundleImage{record.m_name, std::move(data)});
            }
        } else if (record.m_type == static_cast<UINT32>(BundleType::File)) {
            if (root.m_fd < 0) {
                root = CFd(open(ToNativePath(tempFolder.GetString()).c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (root.m_fd < 0)
                    throw std::runtime_error("The temporary folder cannot be opened");
            }
            if (ExtractFileEntry(fd.m_fd, nStart, record, root.m_fd))
                out.m_extracted.push_back(record.m_name);
            else
                Refuse(record, out);
        }
        // Other types come from a newer writer: skipped.
    }
}

CString GetOwnBinaryPath()
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<void*>(&GetOwnBinaryPath), &info) != 0 && info.dli_fname &&
        std::strchr(info.dli_fname, '/'))
        return CString(info.dli_fname);
    // Linked into the program itself: the loader names it as it was started; the kernel knows the file.
    char resolved[4096];
    const ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
    if (n <= 0)
        return CString();
    return CString(resolved, static_cast<int>(n));
}

void ReadBundle(const CString& tempFolder, CBundleContents& out)
{
    ReadBundleFile(GetOwnBinaryPath(), tempFolder, out);
}
