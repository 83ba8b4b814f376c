// Component and module records through the factory: a 16-bit type id, then that class's record, read
// at the file version the first input byte picks, under a module of an engine.
#include <memory>

#include "FuzzSupport.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "engine/Synth.h"

namespace {

const WORD kVersions[] = {171, 160, 157, 150, 147, 120, 100, 83, 72, 71, 50, 20};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    if (nSize == 0)
        return 0;
    const WORD version = kVersions[pData[0] % (sizeof kVersions / sizeof kVersions[0])];
    CSynth synth;
    auto* pModule = new CInstCustom(1, synth.m_pTopModule, nullptr);
    synth.m_pTopModule->GetModuleContents().AddInst(pModule);
    FuzzReadArchive(pData + 1, nSize - 1, [&](CArchive& ar) {
        std::unique_ptr<CInst> pInst(ReadInstFromArchive(ar, version, pModule));
    });
    return 0;
}
