// qn-bundle: writes a bundle onto a template, lists a bundle, or verifies one.
//   qn-bundle write TEMPLATE OUTPUT [--work FOLDER] (--entry NAME TYPE ROLE FILE)...
//   qn-bundle list FILE
//   qn-bundle verify FILE
// Exit codes: 0 ok; write: the writer's result (1 no entries, 2 copy failed, 3 write failed);
// list and verify: 1 for a broken bundle; 64 for a bad command line.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/win32/MessageSink.h"
#include "plugin/BundleReader.h"
#include "plugin/BundleWriter.h"
#include "plugin/TempFolder.h"

namespace {

constexpr int kUsage = 64;

int Usage(std::FILE* pTo = stderr)
{
    std::fputs("usage: qn-bundle write TEMPLATE OUTPUT [--work FOLDER] (--entry NAME TYPE ROLE FILE)...\n"
               "       qn-bundle list FILE\n"
               "       qn-bundle verify FILE\n"
               "TYPE: 0 file, 1 memory; ROLE: 0 schematic, 1 SDK image, 2 SDK file, 3 library, 4 certificate\n",
               pTo);
    return kUsage;
}

// A file to read must be a regular file; one to list or verify must also end in a bundle's trailer,
// so that a file of another kind is told apart from a broken bundle ("File corrupted!").
bool CheckFile(const char* pszPath, bool bBundle)
{
    struct stat st {};
    if (stat(pszPath, &st) != 0) {
        std::fprintf(stderr, "qn-bundle: cannot open %s: %s\n", pszPath, std::strerror(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "qn-bundle: %s is not a regular file\n", pszPath);
        return false;
    }
    if (!bBundle)
        return true;
    char trailer[kBundleTrailerSize] = {};
    const int fd = open(pszPath, O_RDONLY | O_CLOEXEC);
    const bool bRead = fd >= 0 && st.st_size >= static_cast<off_t>(kBundleTrailerSize) &&
                       pread(fd, trailer, sizeof trailer, st.st_size - static_cast<off_t>(kBundleTrailerSize)) ==
                           static_cast<ssize_t>(sizeof trailer);
    if (fd >= 0)
        close(fd);
    if (!bRead || std::memcmp(trailer + 28, kBundleMagic, sizeof kBundleMagic) != 0) {
        std::fprintf(stderr, "qn-bundle: %s holds no bundle (it is not a plug-in or program file)\n", pszPath);
        return false;
    }
    return true;
}

bool ParseSmall(const char* psz, unsigned nMax, unsigned& out)
{
    char* pEnd = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(psz, &pEnd, 10);
    if (!*psz || *pEnd || errno || v > nMax)
        return false;
    out = static_cast<unsigned>(v);
    return true;
}

int Write(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    CString work;
    struct Item {
        CString name;
        unsigned type;
        unsigned role;
        CString path;
    };
    std::vector<Item> items;
    for (int i = 4; i < argc;) {
        if (std::strcmp(argv[i], "--work") == 0 && i + 1 < argc) {
            work = argv[i + 1];
            i += 2;
        } else if (std::strcmp(argv[i], "--entry") == 0 && i + 4 < argc) {
            Item item{argv[i + 1], 0, 0, argv[i + 4]};
            if (!ParseSmall(argv[i + 2], 1, item.type) || !ParseSmall(argv[i + 3], 4, item.role)) {
                std::fprintf(stderr, "qn-bundle: bad type or role for %s\n", argv[i + 1]);
                return kUsage;
            }
            items.push_back(item);
            i += 5;
        } else {
            return Usage();
        }
    }
    if (!CheckFile(argv[2], false))
        return CBundleWriter::writeCopyFailed;
    for (const Item& item : items)
        if (!CheckFile(item.path.GetString(), false))
            return CBundleWriter::writeCopyFailed;
    CBundleWriter writer(argv[2], work);
    for (const Item& item : items) {
        if (!writer.AddFileEntry(item.name, static_cast<BundleType>(item.type), static_cast<BundleRole>(item.role),
                                 item.path)) {
            std::fprintf(stderr, "qn-bundle: cannot open %s\n", item.path.GetString());
            return CBundleWriter::writeCopyFailed;
        }
    }
    const int result = writer.Write(argv[3]);
    if (result != CBundleWriter::writeOk)
        std::fprintf(stderr, "qn-bundle: writing %s failed (%d)\n", argv[3], result);
    return result;
}

int List(const char* pszPath)
{
    if (!CheckFile(pszPath, true))
        return 1;
    const int fd = open(pszPath, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        std::fprintf(stderr, "qn-bundle: cannot open %s\n", pszPath);
        if (fd >= 0)
            close(fd);
        return 1;
    }
    try {
        UINT64 nStart = 0;
        const std::vector<CBundleRecord> records = ReadBundleDirectory(fd, static_cast<UINT64>(st.st_size), nStart);
        close(fd);
        std::printf("bundle at %llu, %zu entries\n", static_cast<unsigned long long>(nStart), records.size());
        for (const CBundleRecord& r : records)
            std::printf("%u %u %llu %llu %08x %s\n", r.m_type, r.m_role, static_cast<unsigned long long>(r.m_offset),
                        static_cast<unsigned long long>(r.m_size), r.m_crc, r.m_name.GetString());
        return 0;
    } catch (const std::exception& e) {
        close(fd);
        std::fprintf(stderr, "qn-bundle: %s\n", e.what());
        return 1;
    }
}

int Verify(const char* pszPath)
{
    if (!CheckFile(pszPath, true))
        return 1;
    CTempFolder folder;
    if (!folder.Create()) {
        std::fputs("qn-bundle: no temporary folder\n", stderr);
        return 1;
    }
    try {
        CBundleContents contents;
        ReadBundleFile(pszPath, folder.GetPath(), contents);
        std::printf("ok: schematic %zu bytes, %zu SDK images, %zu files, %zu refused\n", contents.m_schematic.size(),
                    contents.m_sdkImages.size(), contents.m_extracted.size(), contents.m_refused.size());
        return contents.m_refused.empty() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qn-bundle: %s\n", e.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Refused entries are reported on stderr, never in a box.
    SetMessageSinkHeadless(false);
    SetMessageBoxPresenter(nullptr);
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        Usage(stdout);
        return 0;
    }
    if (command == "write")
        return Write(argc, argv);
    if (command == "list" && argc == 3)
        return List(argv[2]);
    if (command == "verify" && argc == 3)
        return Verify(argv[2]);
    return Usage();
}
