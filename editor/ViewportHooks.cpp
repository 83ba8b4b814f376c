// The viewport's own answers to the steps that following, the navigator and the action bar add.

#include "editor/SchematicViewport.h"
#include "plugin/RunMode.h"

namespace {

bool InEditor() { return GetRunMode() == kRunModeEditor; }

} // namespace

void CSchematicViewportHooks::OnModuleOpened(CSchematicViewport& viewport) { viewport.RebuildNavigator(true, true); }

bool CSchematicViewportHooks::SelectFollowed(CSchematicViewport& viewport) { return viewport.SelectFollowed(); }

CSchematicItem CSchematicViewportHooks::GetNavigatorNext(CSchematicViewport& viewport)
{
    return viewport.GetNavigatorModule(1, true);
}

void CSchematicViewportHooks::OnItemsRemoved(CSchematicViewport& viewport, const std::vector<CSchematicItem>& items)
{
    viewport.ForgetRemovedModules(items);
}

Gdiplus::RectF CSchematicViewportHooks::GetActionBarRect(CSchematicViewport& viewport)
{
    if (!InEditor() || viewport.Selection().empty())
        return Gdiplus::RectF(0, 0, 0, 0);
    return viewport.GetActionBarRect();
}

bool CSchematicViewportHooks::IsWirelessFollowActive(CSchematicViewport& viewport)
{
    return viewport.IsWirelessFollowing();
}

bool CSchematicViewportHooks::IsSyncFollowShown(CSchematicViewport& viewport) { return viewport.IsSyncFollowShown(); }

void CSchematicViewportHooks::DrawFollowBadges(CSchematicViewport& viewport, Gdiplus::Graphics* pGraphics)
{
    viewport.DrawWirelessBadge(pGraphics);
    viewport.DrawSyncBadge(pGraphics);
}

void CSchematicViewportHooks::DrawActionBar(CSchematicViewport& viewport, Gdiplus::Graphics* pGraphics)
{
    if (InEditor())
        viewport.DrawActionBar(pGraphics);
}
