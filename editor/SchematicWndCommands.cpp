// The window's small edit commands: connector-list commands, the end of an in-place rename, the
// action-bar clicks, opening modules, the selection services and the label highlight.
#include <algorithm>

#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "editor/SchematicWnd.h"
#include "editor/SchematicWndEditing.h"
#include "editor/support/undo/ItemActions.h"
#include "editor/support/undo/LinkActions.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Pens.h"
#include "plugin/RunMode.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

using namespace SchematicWndEditing;

namespace {

constexpr UINT kFocusModeCommand = 10083;

} // namespace

void CSchematicWnd::ApplyConnectorCommand(const CSchematicItem& item, int index, const CString& command)
{
    if (command.Find("*Delete") < 0 && command.Find("*Add") < 0 && command == "*Name") {
        m_labelItem = item;
        m_labelConnector = index;
        StartRename();
        return;
    }
    PerformEdit(MakeConnectorCommandAction(&m_viewport, item, index, command));
}

void CSchematicWnd::ChangeConnectorType(const CSchematicItem& item, int index, int type)
{
    PerformEdit(new CSchematicActionChangeConnectorType(&m_viewport, item, index, type));
}

void CSchematicWnd::OnEditFinished(const CString& previous, const CString& text, bool bTab, bool bSecond)
{
    (void)previous, (void)bSecond;
    const CSchematicItem item = m_labelItem;
    const int connector = m_labelConnector;
    if (item.IsEmpty())
        return;
    const bool back = KeyHeld(VK_SHIFT);
    if (connector < 0) {
        if (text != item.GetName())
            PerformEdit(new CSchematicActionRenameItem(&m_viewport, item, text));
        m_labelItem = CSchematicItem();
        if (!bTab) {
            RedrawView(0);
            return;
        }
        m_pressedItem = CSchematicItem();
        const CSchematicItem next = back ? m_viewport.GetPreviousByPosition(item) : m_viewport.GetNextByPosition(item);
        RedrawView(0);
        if (next.IsEmpty())
            return;
        m_labelItem = next;
        m_labelConnector = -1;
        StartRename();
        return;
    }
    if (text != item.GetConnectorName(connector))
        PerformEdit(new CSchematicActionRenameConnector(&m_viewport, item, connector, text));
    m_pressedItem = CSchematicItem();
    const int count = item.GetConnectorCount();
    if (bTab && count > 0) {
        m_labelItem = item;
        m_labelConnector = back ? (connector + count - 1) % count : (connector + 1) % count;
        RedrawView(0);
        StartRename();
        return;
    }
    m_labelConnector = -1;
    m_labelHighlight = 0;
    RedrawView(0);
}

bool CSchematicWnd::ActionBarClick(int button)
{
    const int code = m_viewport.GetActionAt(button);
    if (code < 0)
        return false;
    if (!m_flashing && code != 9 && code != 10) {
        m_hoverButton = -1;
        m_hoverButtonRect = RectF();
    }
    return RunAction(code, false);
}

bool CSchematicWnd::RunAction(int code, bool fromMenu)
{
    if (GetRunMode() != kRunModeEditor)
        return false;
    switch (code) {
    case 0: DeleteSelection(); break;
    case 1:
        RedrawView(0);
        SetNameOfSelection();
        return false;
    case 2: OpenSelectedModule(); break;
    case 3: MakeModuleFromSelection(); break;
    case 4:
        // The proposal the button's hover made is committed through the undo history; the menu
        // has no hover, so it makes the proposal there and then.
        m_commitWithUndo = 1;
        if (fromMenu) {
            m_proposedLinks = m_viewport.BuildLinkSelected();
            CommitAutoLinkProposal();
            break;
        }
        if (m_hWnd) {
            if (m_flashTimer)
                KillTimer(kFlashTimer);
            m_flashTimer = SetTimer(kFlashTimer, 100);
        }
        break;
    case 5: m_pHooks->AddModulesToToolbox(*this, m_viewport.GetSelection()); break;
    case 6: ToggleProperty(); break;
    case 7: ToggleFrontPanel(); break;
    case 8: ToggleMinimize(); break;
    case 9: ToggleShowInParent(); break;
    case 10: ToggleEditPanel(); break;
    case 11: m_viewport.CreatePlugin(); break;
    case 12: CreateStandalone(); break;
    case 13:
        // The menu's command has been to the main window already.
        if (CWnd* pMain = AfxGetMainWnd(); !fromMenu && pMain && pMain->m_hWnd)
            pMain->SendMessage(WM_COMMAND, kFocusModeCommand, 0);
        break;
    default: break;
    }
    return true;
}

bool CSchematicWnd::OpenSelectedModule()
{
    if (GetRunMode() != kRunModeEditor)
        return false;
    const std::vector<CSchematicItem>& selection = m_viewport.Selection();
    CSchematicItem item;
    if (selection.size() == 1)
        item = selection.front();
    else if (selection.empty())
        item = m_viewport.GetNavigatorModule(1, true);
    return item.IsModule() && ShowOpened(m_viewport.OpenModule(item, true));
}

bool CSchematicWnd::OpenParentModule()
{
    return GetRunMode() == kRunModeEditor && ShowOpened(m_viewport.OpenModuleOf(m_viewport.GetModuleItem(), true));
}

bool CSchematicWnd::ShowOpened(bool opened)
{
    if (opened) {
        RedrawView(1);
        RefreshHover();
        m_pHooks->RefreshPanels(*this);
    }
    return opened;
}

void CSchematicWnd::DeselectAll()
{
    const bool wireless = m_viewport.IsWirelessFollowing();
    m_viewport.ClearSelection(true);
    m_viewport.StopWirelessFollow();
    m_viewport.StopSyncFollow();
    if (wireless)
        m_pHooks->RefreshPanels(*this);
}

RectF CSchematicWnd::GetSelectionClientRect(bool withLinks) const
{
    if (m_viewport.Selection().empty())
        return RectF(0, 0, 0, 0);
    return m_viewport.ModuleToView(m_viewport.GetSelectionExtents(withLinks));
}

void CSchematicWnd::SetLabelHighlight(const CSchematicItem& item, int connector, bool on)
{
    m_labelItem = item;
    m_labelConnector = connector;
    m_labelHighlight = on ? 1 : 0;
}

void CSchematicWnd::DrawLabelHighlight(Gdiplus::Graphics* pGraphics)
{
    if (!pGraphics || m_labelItem.IsEmpty())
        return;
    const float z = m_viewport.GetZoom();
    const bool editing = m_nameEdit.m_hWnd && m_nameEdit.IsWindowVisible();
    const bool ctrl = KeyHeld(VK_CONTROL);
    CAntiAliasScope smooth(pGraphics, false);
    // The three looks: being edited, a label with text, an empty label while CTRL is held.
    struct SLook {
        int fill, border, width;
    };
    const auto draw = [&](const SLook& active, const SLook& hover, const SLook& empty, bool hasText,
                          const auto& shape) {
        const SLook* pLook = editing ? &active : hasText ? &hover : ctrl ? &empty : nullptr;
        if (!pLook)
            return;
        if (pLook->fill >= 0) {
            Gdiplus::SolidBrush brush{Gdiplus::Color(StyleColour(pLook->fill))};
            shape(static_cast<const Gdiplus::Brush*>(&brush), static_cast<const Gdiplus::Pen*>(nullptr));
        }
        Gdiplus::Pen pen(Gdiplus::Color(StyleColour(pLook->border)), StyleFloat(pLook->width) * z);
        shape(static_cast<const Gdiplus::Brush*>(nullptr), static_cast<const Gdiplus::Pen*>(&pen));
    };
    using S = SchematicStyle::Id;
    if (m_labelConnector < 0) {
        const RectF r = m_viewport.ModuleToView(m_labelItem.GetLabelEditRect(&m_textMeasurer, z));
        const float c = 2 * StyleFloat(S::FloatCaptionCorner) * z;
        const auto shape = [&](const Gdiplus::Brush* pBrush, const Gdiplus::Pen* pPen) {
            if (pBrush)
                FillRoundRect(pGraphics, pBrush, r, c, c, c, c);
            if (pPen)
                DrawRoundRect(pGraphics, pPen, r, c, c, c, c);
        };
        draw({S::ColorCaptionActiveBackground, S::ColorCaptionActiveBorder, S::FloatCaptionActiveBorder},
             {-1, S::ColorCaptionHoverBorder, S::FloatCaptionHoverBorder},
             {S::ColorCaptionEmptyHoverBackground, S::ColorCaptionEmptyHoverBorder, S::FloatCaptionEmptyHoverBorder},
             !m_labelItem.GetName().IsEmpty(), shape);
        return;
    }
    const RectF body = m_viewport.ModuleToView(m_labelItem.GetRect(z));
    const float grow = StyleFloat(S::FloatActiveSelection) * z / 2;
    // The long label lies outside the component, as its own drawing does.
    CClipScope clip(pGraphics, RectF(body.X - grow, body.Y - grow, body.Width + 2 * grow, body.Height + 2 * grow),
                    Gdiplus::CombineModeExclude);
    const RectF r = m_viewport.ModuleToView(m_viewport.GetConnectorLabelRect(m_labelItem, m_labelConnector));
    const float c = 2 * StyleFloat(S::FloatConnectorLongLabelCorner) * z;
    // Rounded on the side away from the component.
    const bool input = m_labelItem.IsInputIndex(m_labelConnector);
    const float left = input ? c : 0, right = input ? 0 : c;
    const auto shape = [&](const Gdiplus::Brush* pBrush, const Gdiplus::Pen* pPen) {
        if (pBrush)
            FillRoundRect(pGraphics, pBrush, r, left, right, right, left);
        if (pPen)
            DrawRoundRect(pGraphics, pPen, r, left, right, right, left);
    };
    draw({S::ColorConnectorLongLabelActiveBackground, S::ColorConnectorLongLabelActiveBorder,
          S::FloatConnectorLongLabelActiveBorder},
         {-1, S::ColorConnectorLongLabelHoverBorder, S::FloatConnectorLongLabelHoverBorder},
         {S::ColorConnectorLongLabelEmptyHoverBackground, S::ColorConnectorLongLabelEmptyHoverBorder,
          S::FloatConnectorLongLabelEmptyHoverBorder},
         !m_labelItem.GetConnectorName(m_labelConnector).IsEmpty(), shape);
}

void CSchematicWnd::DrawEditingFeedback(Gdiplus::Graphics* pGraphics)
{
    if (!pGraphics)
        return;
    switch (m_gestureMode) {
    case kGestureDrawLink: DrawLinkDragFeedback(pGraphics); break;
    case kGestureBendLink: DrawBendHandles(pGraphics); break;
    case kGestureSelectRect: DrawSelectRect(pGraphics); break;
    case kGesturePanelFirst: DrawGuiBand(pGraphics); break;
    case kGestureSyncPainter: break;
    default:
        if (m_connectorHover)
            m_pHooks->DrawConnectorHover(*this, pGraphics);
        else if (m_linkHover)
            m_pHooks->DrawLinkHover(*this, pGraphics);
        else if (m_labelHighlight)
            DrawLabelHighlight(pGraphics);
        break;
    }
    DrawProposedLinks(pGraphics);
}
