// The binary preset chunk (a plug-in's program and bank state) read into a module's presets, all
// programs and the current one.
#include <vector>

#include "FuzzPresets.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    CFuzzPresets presets(1160);
    for (bool bCurrentOnly : {false, true})
        FuzzReadArchive(pData, nSize, [&](CArchive& ar) {
            std::vector<CString> names;
            presets.Storage()->ReadPresetChunk(ar, names, bCurrentOnly);
        });
    return 0;
}
