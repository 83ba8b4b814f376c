// The item commands the action bar and the menus share. They do nothing yet: the context-menu
// commands that carry them out are not built, and the action bar still answers as if they ran.
#include "editor/SchematicWnd.h"

void CSchematicWnd::DeleteSelection() {}
void CSchematicWnd::SetNameOfSelection() {}
void CSchematicWnd::MakeModuleFromSelection() {}
void CSchematicWnd::ToggleProperty() {}
void CSchematicWnd::ToggleFrontPanel() {}
void CSchematicWnd::ToggleMinimize() {}
void CSchematicWnd::ToggleShowInParent() {}
void CSchematicWnd::ToggleEditPanel() {}
void CSchematicWnd::CreateStandalone() {}
void CSchematicWnd::StartRename() {}

// Front-panel editing is not built: no press is taken.
bool CSchematicWnd::PressFrontPanel(UINT nFlags, CPoint point, const CSchematicItem& item)
{
    (void)nFlags, (void)point, (void)item;
    return false;
}
