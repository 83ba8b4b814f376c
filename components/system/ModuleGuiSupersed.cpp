#include "components/system/ModuleGuiSupersed.h"

#include "core/Connector.h"
#include "engine/Synth.h"

namespace {

constexpr int kPanelXInput = 1;
constexpr int kPanelYInput = 2;
constexpr int kPanelWidthOutput = 1;
constexpr int kPanelHeightOutput = 2;

} // namespace

CInstModuleGuiSupersed::CInstModuleGuiSupersed(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstModuleGui(typeId, pParent, pPosition, false)
{
    if (typeId == kSupersededPropertiesPanelTypeId)
        SetSize(Gdiplus::SizeF(20.0f, 8.0f));
    // Registered only now, so that the module asks this class whether it is a properties panel.
    RegisterWithModule();
}

bool CInstModuleGuiSupersed::IsPropertiesGui() { return GetTypeId() == kSupersededPropertiesPanelTypeId; }

bool CInstModuleGuiSupersed::IsMouseMoveEnabled() { return ReadMoveSwitch(IsPropertiesGui() ? 3 : 4); }

bool CInstModuleGuiSupersed::IsFramed() { return IsPropertiesGui() || !ReadInputBoolean(3); }

void CInstModuleGuiSupersed::SetPanelRect(const Gdiplus::RectF& rect, bool notify)
{
    CInstModuleGui::SetPanelRect(rect, notify);
    if (notify)
        FirePanelSize();
}

void CInstModuleGuiSupersed::ApplyAttachedEdges()
{
    CInstModuleGui::ApplyAttachedEdges();
    FirePanelSize();
}

void CInstModuleGuiSupersed::FirePanelSize()
{
    // Before the engine has started the schematic nothing downstream is ready to read the size.
    if (!m_pSynth || !m_pSynth->m_started)
        return;
    for (int index : {kPanelWidthOutput, kPanelHeightOutput}) {
        if (CConnectorOut* pOut = GetOutput(index))
            pOut->Trigger(NewTriggerId());
    }
}

void CInstModuleGuiSupersed::L2R_TriggerId(DWORD id, int index)
{
    if (index != kPanelXInput && index != kPanelYInput)
        return;
    CConnectorIn* pIn = GetInput(index);
    if (!pIn)
        return;
    Gdiplus::PointF origin = GetOrigin();
    (index == kPanelXInput ? origin.X : origin.Y) = pIn->GetFloat(id);
    SetOrigin(origin);
}

float CInstModuleGuiSupersed::R2L_GetFloat(DWORD id, int index)
{
    (void)id;
    const Gdiplus::RectF panel = GetPanelRect();
    if (index == kPanelWidthOutput)
        return panel.Width;
    if (index == kPanelHeightOutput)
        return panel.Height;
    return 0.0f;
}
