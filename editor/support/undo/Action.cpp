#include "editor/support/undo/Action.h"

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/ModuleGui.h"
#include "editor/SchematicViewport.h"
#include "editor/SchematicWnd.h"
#include "engine/Synth.h"

namespace {

constexpr int kBusType = 21;

CInstModuleGui* ModuleGuiOf(CInst* pInst)
{
    if (!pInst || pInst->GetInputCount() < 1)
        return nullptr;
    return pInst->GetInput(0)->R2L_GetModuleGui(pInst->NewTriggerId());
}

} // namespace

bool IsRecompileType(int connectorType)
{
    return connectorType == kBusType || IsConnectorTypeInGroup(connectorType, 0);
}

// ---- CSchematicAction ---------------------------------------------------------------------------

CSchematicAction::CSchematicAction(CSchematicViewport* pViewport)
    : m_pViewport(pViewport), m_moduleItem(pViewport ? pViewport->GetModuleItem() : CSchematicItem())
{
}

void CSchematicAction::Execute(int type, int phase)
{
    switch (phase) {
    case 0:
        if (type == kActionDo)
            Do();
        else if (type == kActionUndo)
            Undo();
        else
            Redo();
        m_done = type != kActionUndo;
        return;
    case 1:
        RelinkPhase(type);
        return;
    case 2:
        RetriggerPhase(type);
        return;
    case 4:
        break;
    default:
        return;
    }
    if (SkipsRefresh() || !m_pViewport)
        return;
    CSynth* pSynth = m_pViewport->GetEngine();
    if (type != kActionDo)
        m_pViewport->OpenModule(m_moduleItem, false);
    else if (!KeepsSyncMode() && pSynth && pSynth->m_pWnd)
        pSynth->m_pWnd->EndSyncMode();
    if (pSynth)
        pSynth->RequestRebuild(NeedsRecompile(), false, true);
}

// ---- CSchematicGuiAction ------------------------------------------------------------------------

CSchematicGuiAction::CSchematicGuiAction(CSchematicViewport* pViewport, CInst* pGuiComponent)
    : CSchematicAction(pViewport), m_pModuleGui(ModuleGuiOf(pGuiComponent))
{
}

void CSchematicGuiAction::Execute(int type, int phase)
{
    CSchematicAction::Execute(type, phase);
    if (phase != 4)
        return;
    // Each panel that shows the item drops its cached objects, out to the outermost panel.
    for (CInstModuleGui* pGui = m_pModuleGui; pGui; pGui = ModuleGuiOf(pGui))
        pGui->ReleasePanelCache();
}

// ---- batches ------------------------------------------------------------------------------------

void ExecuteActionBatch(const CActionBatch& batch, int type)
{
    for (int phase = 0; phase < kActionPhaseCount; ++phase) {
        for (CAction* pAction : batch)
            pAction->Execute(type, phase);
    }
}

void AddSyncedActionCopies(CActionBatch& batch, CSchematicAction* pAction, const CSchematicItem& source,
                           const CSchematicItem& node)
{
    CInstCustom* pNode = node.GetModule();
    if (!pNode)
        return;
    const short sourceId = source.GetSyncId();
    for (CInst* pChild : pNode->GetContents()) {
        const CSchematicItem child(pChild);
        if (!child.IsModule() || child == source)
            continue;
        if (sourceId > 0 && child.GetSyncId() == sourceId) {
            if (CSchematicAction* pCopy = pAction->Clone(source, child)) {
                pCopy->SetSyncCopy(true);
                batch.push_back(pCopy);
            }
        }
        AddSyncedActionCopies(batch, pAction, source, child);
    }
}

void DeleteActionBatch(CActionBatch& batch)
{
    for (CAction* pAction : batch)
        delete pAction;
    batch.clear();
}
