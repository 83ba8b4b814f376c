// A whole schematic file (plain or zipped) opened as the editor opens one: read, initialised and
// compiled in a fresh document.
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "FuzzSupport.h"
#include "plugin/SchematicFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    const int fd = memfd_create("schematic", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (write(fd, pData, nSize) == static_cast<ssize_t>(nSize)) {
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        FuzzTry([&] {
            CString error;
            std::unique_ptr<CSchematicDocument> pDocument = CSchematicDocument::Load(path.c_str(), error);
        });
    }
    close(fd);
    return 0;
}
