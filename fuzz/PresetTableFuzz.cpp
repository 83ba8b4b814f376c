// The plain-text preset table read into a module's presets, all programs and the current one.
#include <vector>

#include "FuzzPresets.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    CFuzzPresets presets(1160);
    const CString text = FuzzText(pData, nSize);
    for (bool bCurrentOnly : {false, true})
        FuzzTry([&] {
            CString table = text;
            std::vector<CString> names;
            presets.Storage()->ReadPresetTable(table, names, bCurrentOnly);
        });
    return 0;
}
