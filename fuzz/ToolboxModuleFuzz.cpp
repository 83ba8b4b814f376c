// A toolbox module file: the first byte picks the layout (bit 0: the older ".rmo" without a header)
// and whether only the header is read (bit 1), as the toolbox lists its folders, or the whole module
// too, dropped into a schematic's module.
#include <filesystem>
#include <fstream>

#include "FuzzSupport.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "editor/support/toolbox/Module.h"
#include "engine/Synth.h"
#include "plugin/TempFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    static CTempFolder folder;
    if (nSize == 0 || (!folder.IsCreated() && !folder.Create()))
        return 0;
    const std::string path =
        (std::filesystem::path(folder.GetPath().GetString()) / ((pData[0] & 1) ? "in.rmo" : "in.hom")).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(pData + 1), static_cast<std::streamsize>(nSize - 1));
    const bool bHeaderOnly = (pData[0] & 2) != 0;
    FuzzTry([&] {
        CModule module;
        if (!module.Load(path.c_str(), bHeaderOnly) || bHeaderOnly)
            return;
        CSynth synth;
        auto* pTarget = new CInstCustom(1, synth.m_pTopModule, nullptr);
        synth.m_pTopModule->GetModuleContents().AddInst(pTarget);
        module.CreateInstance(pTarget, 10.0f, 10.0f, 1.0f);
    });
    return 0;
}
