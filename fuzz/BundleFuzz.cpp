// The bundle reader: the directory of a file's appended bundle, then the whole bundle read into a
// temporary folder as a plug-in's start reads its own file.
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "FuzzSupport.h"
#include "plugin/BundleReader.h"
#include "plugin/TempFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    static CTempFolder s_folder;
    if (!s_folder.IsCreated() && !s_folder.Create())
        return 0;
    const int fd = memfd_create("fuzz-bundle", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (nSize == 0 || write(fd, pData, nSize) == static_cast<ssize_t>(nSize)) {
        FuzzTry([&] {
            UINT64 nStart = 0;
            ReadBundleDirectory(fd, nSize, nStart);
        });
        FuzzTry([&] {
            CBundleContents contents;
            ReadBundleFile(("/proc/self/fd/" + std::to_string(fd)).c_str(), s_folder.GetPath(), contents);
        });
    }
    close(fd);
    return 0;
}
