// Sequencer records: the first byte picks the file version and the track component (audio, MIDI or
// automation); then that component's track record (its clips) and the media pool after it, as a
// schematic holds them, read under an engine with a sequencer.
#include <memory>

#include "FuzzSupport.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "engine/Synth.h"
#include "sequencer/SeqManager.h"

namespace {

const WORD kVersions[] = {171, 164, 163, 150};
const WORD kTrackTypeIds[] = {804, 805, 189};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    static const bool s_bSequencer = (InstallSequencerSeams(), true);
    (void)s_bSequencer;
    if (nSize == 0)
        return 0;
    const WORD version = kVersions[pData[0] % 4];
    const WORD typeId = kTrackTypeIds[(pData[0] / 4) % 3];
    CSynth synth;
    auto* pModule = new CInstCustom(1, synth.m_pTopModule, nullptr);
    synth.m_pTopModule->GetModuleContents().AddInst(pModule);
    std::unique_ptr<CInst> pInst(CreateInstById(typeId, pModule, nullptr));
    CSeqManager* pManager = synth.GetSeqManager();
    if (!pInst || !pManager)
        return 0;
    FuzzReadArchive(pData + 1, nSize - 1, [&](CArchive& ar) {
        pInst->LoadData(ar, static_cast<short>(version));
        pManager->LoadMedia(ar, version);
    });
    return 0;
}
