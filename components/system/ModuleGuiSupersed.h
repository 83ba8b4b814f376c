#pragma once
// CInstModuleGuiSupersed, the older module GUI of schematics from earlier versions: 16 the front
// panel, 400 the properties panel. Inputs 1 and 2 place the panel inside the view that shows it,
// outputs 1 and 2 report the panel's size, and the Boolean switches sit at other inputs than the
// current module GUI's.

#include "core/ModuleGui.h"

constexpr WORD kSupersededFrontPanelTypeId = 16;
constexpr WORD kSupersededPropertiesPanelTypeId = 400;

class CInstModuleGuiSupersed : public CInstModuleGui {
public:
    CInstModuleGuiSupersed(WORD typeId, CInstCustom* pParent, const float* pPosition);

    bool IsPropertiesGui() override;
    bool IsMouseMoveEnabled() override;
    bool IsFramed() override;
    // Both tell the panel-size outputs once the schematic runs.
    void SetPanelRect(const Gdiplus::RectF& rect, bool notify) override;
    void ApplyAttachedEdges() override;

    void L2R_TriggerId(DWORD id, int index) override;
    float R2L_GetFloat(DWORD id, int index) override;

private:
    void FirePanelSize();
};
