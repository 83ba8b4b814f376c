#include "editor/ComponentPlacement.h"

#include <algorithm>
#include <vector>

#include "core/InstCustom.h"
#include "engine/Synth.h"

namespace {

// Module inputs and outputs, bus and wireless ends and the other kinds that only mean something
// inside a module.
constexpr int kInsideModuleOnly[] = {2,   3,   4,   5,   23,  24,  60,  61,  73,  74,  75,  76,  80,  81,  82,
                                     83,  91,  92,  112, 113, 114, 115, 122, 123, 135, 136, 138, 139, 419, 702};
// One of each per schematic: the engine keeps a slot per kind.
constexpr int kOnePerSchematic[] = {158, 160, 169, 552};

bool Contains(const int* pBegin, const int* pEnd, int typeId) { return std::find(pBegin, pEnd, typeId) != pEnd; }

} // namespace

int CanPlaceType(CSynth* pSynth, int typeId)
{
    if (!pSynth)
        return 0;
    CInstCustom* pShown = pSynth->m_pShownModule;
    const bool bInNonRootModule = pShown && pShown != pSynth->m_pRootModule;
    if (Contains(std::begin(kInsideModuleOnly), std::end(kInsideModuleOnly), typeId))
        return bInNonRootModule ? -1 : 0;
    if (Contains(std::begin(kOnePerSchematic), std::end(kOnePerSchematic), typeId))
        return pSynth->GetUniqueSlot(static_cast<WORD>(typeId)) ? 0 : 1;
    switch (typeId) {
    case 6:
        return pSynth->HasVstMidiInput() ? 0 : 1;
    case kUniqueGoalProgress:
        // Placeable while the slot is empty, as the other slot kinds. Deliberately not "only while the
        // slot is set": only a goal-progress component fills its slot, so the first could never be placed.
        return pSynth->GetGoalProgress() ? 0 : 1;
    case kHelpComponentTypeId:
        return bInNonRootModule && !pShown->FindHelpComponent() ? 1 : 0;
    case 190:
        return bInNonRootModule && !pShown->GetPresetManager() ? 1 : 0;
    case 453:
    case 607: {
        if (!bInNonRootModule)
            return 0;
        std::vector<CInst*> found;
        pShown->FindComponentsByType(found, static_cast<WORD>(typeId), 1);
        return found.empty() ? 1 : 0;
    }
    case 1191:
        return bInNonRootModule && (!pShown->HasFrontPanelGui() || pShown->UsesImplicitGui()) ? 1 : 0;
    case 1192:
        return bInNonRootModule && (!pShown->HasPropertiesGui() || pShown->UsesImplicitProperties()) ? 1 : 0;
    default:
        return -1;
    }
}

bool IsTypePlaceable(CSynth* pSynth, int typeId)
{
    const int answer = CanPlaceType(pSynth, typeId);
    return answer == -1 || answer == 1;
}
