// Entries dragged from the toolbox's list onto the schematic window.
#include "editor/SchematicWnd.h"
#include "editor/support/toolbox/ToolboxItem.h"
#include "editor/support/toolbox/ToolboxWnd.h"
#include "engine/Synth.h"

bool CSchematicWnd::PlaceToolboxEntry(const CGOToolboxItem* pEntry, CPoint point)
{
    CSynth* pSynth = GetEngine();
    if (!IsEditor() || !pEntry || !pSynth || !pSynth->m_pShownModule)
        return false;
    if (m_toolbox && !m_toolbox->CanInsertEntry(pEntry))
        return false;
    const CSchematicItem item = m_viewport.CreateFromToolboxItem(ToModule(point), pEntry);
    if (item.IsEmpty())
        return false;
    AddItemsAndSelect({item});
    return true;
}
