// The header that opens a plug-in archive.
#include "FuzzSupport.h"
#include "plugin/PluginHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    FuzzReadArchive(pData, nSize, [](CArchive& ar) {
        CPluginHeader header;
        header.Read(ar);
    });
    return 0;
}
