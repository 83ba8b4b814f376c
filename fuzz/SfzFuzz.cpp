// SFZ instrument files loaded from disk into the loader's arrays (sample names resolve in the
// file's folder, where a "smpl" loop is looked for).
#include <filesystem>
#include <fstream>
#include <memory>

#include "FuzzSupport.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "engine/Synth.h"
#include "plugin/TempFolder.h"
#include "sequencer/SfzLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    static CTempFolder folder;
    if (!folder.IsCreated() && !folder.Create())
        return 0;
    const std::string path = (std::filesystem::path(folder.GetPath().GetString()) / "in.sfz").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(pData), static_cast<std::streamsize>(nSize));
    CSynth synth;
    auto* pModule = new CInstCustom(1, synth.m_pTopModule, nullptr);
    synth.m_pTopModule->GetModuleContents().AddInst(pModule);
    FuzzTry([&] {
        std::unique_ptr<CInst> pInst(CreateInstById(489, pModule, nullptr));
        if (auto* pSfz = dynamic_cast<CInstSFZ*>(pInst.get())) {
            pSfz->SetPath(path.c_str());
            pSfz->Load();
        }
    });
    FuzzEndRun();
    return 0;
}
