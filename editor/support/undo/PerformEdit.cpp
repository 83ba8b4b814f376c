#include "core/InstCustom.h"
#include "editor/SchematicSync.h"
#include "editor/SchematicWnd.h"
#include "editor/support/undo/ActionManager.h"
#include "engine/Synth.h"

void CSchematicWnd::PerformEdit(CSchematicAction* pAction)
{
    // The held items may leave the schematic with the edit.
    m_hoverItem = CSchematicItem();
    m_labelItem = CSchematicItem();
    m_hoverConnector = nullptr;
    if (!pAction)
        return;
    CActionBatch batch{pAction};
    m_viewport.DisablePanelRedraw();
    CSynth* pSynth = m_viewport.GetEngine();
    if (pAction->ReplicatesToSyncedModules() && pSynth) {
        CSchematicItem source;
        const std::vector<CSchematicItem>& selection = m_viewport.Selection();
        if (pAction->GetActionKind() == 2)
            source = FindSyncedAncestor(m_overlay.GetEdited());
        else if (pAction->TargetsSelectedModule() && selection.size() == 1)
            source = selection.front();
        else
            source = FindSyncedAncestor(m_viewport.GetModuleItem());
        if (!source.IsEmpty())
            AddSyncedActionCopies(batch, pAction, source, CSchematicItem(pSynth->m_pRootModule));
    }
    if (!pSynth || !pSynth->m_pActionManager) {
        ExecuteActionBatch(batch, kActionDo);
        DeleteActionBatch(batch);
    } else if (!pSynth->m_pActionManager->Record(batch)) {
        DeleteActionBatch(batch);
    }
    m_viewport.EnablePanelRedraw();
}
