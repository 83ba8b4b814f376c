// Preset files (program and bank files) read by the load component from a file, all programs and
// the current one.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "FuzzPresets.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    static const std::string s_path = "/tmp/qn-fuzz-preset-" + std::to_string(getpid()) + ".fxp";
    std::FILE* pFile = std::fopen(s_path.c_str(), "wb");
    if (!pFile)
        return 0;
    const bool bWritten = std::fwrite(pData, 1, nSize, pFile) == nSize;
    if (std::fclose(pFile) != 0 || !bWritten)
        return 0;
    for (bool bCurrentOnly : {false, true}) {
        CFuzzPresets presets(1163);
        presets.FeedText(0, s_path.c_str());
        presets.FeedBool(2, bCurrentOnly);
        FuzzTry([&] { presets.Storage()->L2R_TriggerId(presets.Storage()->NewTriggerId(), 6); });
    }
    return 0;
}
