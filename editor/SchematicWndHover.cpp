// What the mouse is over: the cursor, the two status texts and the tooltip, and (in the editor) the
// hovered action-bar button and label.
#include <algorithm>
#include <cmath>

#include "components/gui/MouseCursors.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "editor/ReadoutComponents.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "editor/SchematicWnd.h"
#include "editor/SchematicWndEditing.h"
#include "editor/support/toolbox/ListWindowSupport.h"
#include "plugin/AppSettings.h"
#include "plugin/Cursors.h"
#include "plugin/StringTable.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

using namespace SchematicWndEditing;

namespace {

constexpr UINT kArrow = 32512;
constexpr UINT kIBeam = 32513;
constexpr UINT kSizeNWSE = 32642;
constexpr UINT kSizeNESW = 32643;
constexpr UINT kSizeWE = 32644;
constexpr UINT kSizeNS = 32645;

constexpr int kLinkSelectedAction = 4;
constexpr int kAddToToolboxAction = 5;

const char kFrozenLinkTip[] =
    "Frozen Link\nLinks shown as dotted red lines have been frozen by the software because they form part of an "
    "infinite loop.\nIn most cases you should remove such links from your schematic. If more than one link is frozen "
    "it may be that only the link that feeds back needs to be removed, the others may then unfreeze when the next "
    "message passes through them";

// Before the first line break and after it.
void SplitAtLineBreak(const CString& text, CString& first, CString& rest)
{
    const int at = text.Find('\n');
    first = at < 0 ? text : text.Left(at);
    rest = at < 0 ? CString() : text.Mid(at + 1);
}

int Rounded(float v) { return static_cast<int>(std::lround(v)); }

bool IsPanelBeingEdited(CSchematicWnd& wnd, const CSchematicItem& item)
{
    return item.IsModule() && !item.IsEditPanelClosed() && wnd.GetViewport().IsSelected(item);
}

// The front-panel editor's part of the rest cursor; false when the point means nothing to it.
bool OverlayCursor(CSchematicWnd& wnd, const CSchematicItem& item, const PointF& p, float z, bool ctrl, UINT& cursor)
{
    const CGuiEditOverlay& overlay = wnd.GetOverlay();
    const bool bound = IsPanelBeingEdited(wnd, item) && overlay.GetHost() == item;
    if (bound && overlay.IsOverItem(p, z)) {
        cursor = 5017;
        return true;
    }
    const CSchematicItem& host = overlay.GetHost();
    int edge = 0;
    if (host.IsModule())
        edge = IsPanelBeingEdited(wnd, host) ? overlay.GetPanelEdgeAt(p, z) : 0;
    else if (IsPanelBeingEdited(wnd, item))
        edge = CGuiEditOverlay(item).GetPanelEdgeAt(p, z);
    if (edge) {
        cursor = edge == 1 || edge == 4 ? kSizeWE : kSizeNS;
        return true;
    }
    if (!bound)
        return false;
    if (ctrl) {
        Gdiplus::Bitmap measureBitmap(1, 1, PixelFormat32bppARGB);
        Gdiplus::Graphics measure(&measureBitmap);
        if (overlay.IsOnCoordText(p, z, &measure)) {
            cursor = 5017;
            return true;
        }
    }
    if (const int corner = overlay.GetResizeCornerAt(p, z)) {
        cursor = corner == 1 || corner == 8 ? kSizeNWSE : kSizeNESW;
        return true;
    }
    if (overlay.GetAlignHandleAt(p, z)) {
        cursor = 5002;
        return true;
    }
    if (item.IsPointInPanel(p, z)) {
        cursor = kArrow;
        return true;
    }
    return false;
}

} // namespace

// ---- status texts -------------------------------------------------------------------------------

void CSchematicWnd::PostStatusTexts(const CString& message, const CString& title, bool bSend)
{
    PostStatusText(*this, title, message, bSend);
}

void CSchematicWnd::DescribeSelection(CString& title, CString& message) const
{
    const std::vector<CSchematicItem>& selection = m_viewport.Selection();
    if (selection.empty())
        return;
    title.Empty();
    if (selection.size() > 1) {
        message.Format("%d Components Selected", static_cast<int>(selection.size()));
        return;
    }
    const CSchematicItem& item = selection.front();
    if (item.IsModule()) {
        if (!item.HasPanel()) {
            message = "1 Module Selected";
            return;
        }
        const float z = m_viewport.GetZoom();
        const RectF grid = item.GetPanelArea(1.0f);
        const RectF pixels = item.GetPanelArea(z);
        const auto span = [](float from, float size) { return Rounded(from + size) - Rounded(from); };
        title = "1 Module Selected";
        message.Format("%d x %d pixels (%d x %d grid squares)", span(pixels.X, pixels.Width),
                       span(pixels.Y, pixels.Height), span(grid.X, grid.Width), span(grid.Y, grid.Height));
        return;
    }
    int count = 0;
    bool receiving = false;
    const int position = m_viewport.IsWirelessFollowing() ? m_viewport.GetWirelessPosition(count, receiving) : -1;
    if (position >= 0) {
        if (count == 0) {
            message = "No wireless links for selected";
        } else if (position < 1) {
            message = CString("Source wireless ") + (receiving ? "input" : "output") + " selected";
        } else {
            title = CString("Connected wireless ") + (receiving ? "output" : "input") + " selected";
            message.Format("%d of %d", position, count);
        }
        return;
    }
    title = "Selected Component: " + item.GetName();
    message = item.GetDescription();
}

// ---- the feedback pass --------------------------------------------------------------------------

void CSchematicWnd::UpdateHoverFeedback(CPoint point)
{
    UINT cursor = kArrow;
    CString title, message, tip;
    RectF tipRect;
    const bool ctrl = KeyHeld(VK_CONTROL), shift = KeyHeld(VK_SHIFT);
    const float z = m_viewport.GetZoom();
    const PointF p = ToModule(point);
    const PointF view(static_cast<float>(point.x), static_cast<float>(point.y));
    switch (m_gestureMode) {
    case kGesturePan: cursor = 5005; break;
    case kGestureDragItems: {
        CRect client;
        CWnd::GetClientRect(&client);
        if (client.PtInRect(point)) {
            cursor = m_leftDown ? 5012 : kArrow;
        } else {
            const std::vector<int> actions = m_viewport.GetActions();
            const bool addable = std::find(actions.begin(), actions.end(), kAddToToolboxAction) != actions.end();
            cursor = addable && IsPointOverToolbox(point) ? 5018 : 5004;
        }
        if (GetAppSettings().m_bEnableAutoLink && !m_itemsPutBack)
            message = "Auto link by holding connectors opposite each other. Right-click to create the link "
                      "immediately";
        break;
    }
    case kGestureDrawLink:
        if (!m_linkTargetOk)
            cursor = 5009;
        else if (m_connectorHover)
            cursor = m_connectorRing ? 5010 : 5009;
        else
            cursor = m_linkGhostShown ? 5025 : 5008;
        break;
    case kGestureBendLink:
    case kGesturePanelLast: cursor = 5001; break;
    case kGestureSelectRect:
    case kGesturePanelFirst: break;
    case kGestureResize: cursor = kSizeNWSE; break;
    case kGestureSyncPainter:
        cursor = ctrl ? kArrow : ItemUnder(point).IsModule() ? 5015 : 5016;
        title = "Synchronize Painter On";
        message = "Press Escape to exit";
        break;
    case kGestureNone:
        HoverFeedbackAtRest(point, p, view, z, ctrl, shift, cursor, title, message, tip, tipRect);
        break;
    case 8: cursor = (m_panelEdge & 0x5) ? kSizeWE : kSizeNS; break;
    case 9:
    case 10: cursor = 5017; break;
    case 11: cursor = (m_guiCorner & 0x9) ? kSizeNWSE : kSizeNESW; break;
    default: break;
    }

    HCURSOR hCursor = LoadAppCursor(cursor);
    ::SetCursor(hCursor);
    if (title.IsEmpty() && message.IsEmpty())
        SplitAtLineBreak(tip, title, message);
    if (message.IsEmpty())
        DescribeSelection(title, message);
    PostStatusTexts(message, title, false);
    if (tip.IsEmpty() || tipRect.Width <= 0.0000001f || tipRect.Height <= 0.0000001f)
        m_toolTip.Hide();
    else
        m_toolTip.ShowTextAtRectF(tip, tipRect);
    m_cursor = hCursor;
}

void CSchematicWnd::HoverFeedbackAtRest(CPoint point, const PointF& p, const PointF& view, float z, bool ctrl,
                                        bool shift, UINT& cursor, CString& title, CString& message, CString& tip,
                                        RectF& tipRect)
{
    if (IsEditor() && KeyHeld(VK_LMENU)) {
        cursor = 5006;
        return;
    }
    if (m_linkHover && !m_hoverLink.IsEmpty()) {
        message = "Click and drag to bend the link; CTRL + click to delete; SHIFT + click to straighten";
        if (m_hoverLink.IsLooping()) {
            tip = kFrozenLinkTip;
            tipRect = RectF(view.X - 3, view.Y - 3, 6, 6);
        }
        if (shift && !ctrl && m_hoverLink.HasBendPoints())
            cursor = 5024;
        else if (ctrl && !shift)
            cursor = kArrow;
        else
            cursor = m_hoverLink.FindBendPointAt(p, z) >= 0 ? 5002 : 5003;
        return;
    }
    if (m_hoverButton != -1) {
        const int code = m_viewport.GetActionAt(m_hoverButton);
        const CAppStringEntry* pEntry = FindAppString(static_cast<UINT>(CSchematicViewport::GetActionCommand(code)));
        if (pEntry)
            SplitAtLineBreak(pEntry->pszText, title, message);
        tip = CSchematicViewport::GetActionName(code);
        tipRect = m_hoverButtonRect;
        return;
    }
    const CSchematicItem item = ItemUnder(point);
    if (item.IsEmpty() || (!IsEditor() && !item.IsModule()))
        return;
    const RectF body = m_viewport.ModuleToView(item.GetRect(z));
    if (item.IsOnResizeCorner(p, z)) {
        cursor = kSizeNWSE;
        return;
    }
    if (item.IsOnPropertiesButton(p, z)) {
        cursor = 5020;
        const bool shown = item.IsShowingProperties();
        message = shown ? "Click to hide the module properties"
                        : "Click to show the module properties, CTRL + click to pin properties open";
        tip = shown ? "Hide Module Properties" : "Show Module Properties";
        tipRect = RectF(body.X + body.Width - 3 * z, body.Y + body.Height - 2 * z, 2 * z, 2 * z);
        return;
    }
    if (IsEditor() && OverlayCursor(*this, item, p, z, ctrl, cursor))
        return;
    if (IsEditor() && !m_labelItem.IsEmpty() && m_labelHighlight) {
        const int label = LabelUnder(item, point);
        if (label == CSchematicViewport::kNameLabel) {
            cursor = kIBeam;
            message = "Click to set or change the name for the component. You can then tab between name fields";
        } else if (label >= 0 && m_viewport.IsSelected(item) && item.CanRenameConnector(label)) {
            cursor = kIBeam;
            message = "Click to set or change the name for the connector.";
        }
        return;
    }
    if (CMouseCursorInfo* pInfo = item.HitTest(p, z)) {
        cursor = CursorResourceFromType(pInfo->m_cursorType);
        if (!pInfo->m_tooltip.IsEmpty()) {
            tip = pInfo->m_tooltip;
            tipRect = body;
        }
        return;
    }
    if (!IsEditor())
        return;
    if (m_connectorHover) {
        cursor = m_connectorRing ? 5010 : 5009;
        return;
    }
    cursor = m_leftDown ? 5012 : 5014;
    tip = item.GetToolTipText();
    tipRect = body;
}

bool CSchematicWnd::IsPointOverToolbox(CPoint point)
{
    POINT screen = point;
    ClientToScreen(&screen);
    return m_pHooks->IsOverToolbox(*this, CPoint(screen.x, screen.y));
}

// ---- the action bar and the labels (editor) -----------------------------------------------------

void CSchematicWnd::UpdateActionBarHover(UINT nFlags, CPoint point)
{
    (void)nFlags;
    if (!IsEditor() || m_gestureMode != kGestureNone || KeyHeld(VK_LMENU))
        return;
    const float z = m_viewport.GetZoom();
    const int b = static_cast<int>(z * 0.125f + 0.5f) + 1;
    const int button = m_viewport.ActionButtonAt(ToModule(point));
    const auto widened = [b](const RectF& r) {
        const int left = Rounded(r.X), top = Rounded(r.Y);
        return CRect(left - b, top - b, left + Rounded(r.Width) + b, top + Rounded(r.Height) + b);
    };
    if (button < 0) {
        if (m_hoverButton == -1)
            return;
        const CRect old = widened(m_hoverButtonRect);
        m_hoverButtonRect = RectF();
        m_hoverButton = -1;
        m_proposedLinks.clear();
        if (m_suppressItemRedraw) {
            RebuildView();
            RedrawSelection(0);
            RedrawRect(old, 0, false);
        }
        m_suppressItemRedraw = 0;
        return;
    }
    if (button == m_hoverButton)
        return;
    const int oldCode = m_hoverButton == -1 ? -1 : m_viewport.GetActionAt(m_hoverButton);
    const int code = m_viewport.GetActionAt(button);
    const RectF oldRect = m_hoverButtonRect;
    const size_t oldProposed = m_proposedLinks.size();
    m_hoverButtonRect = m_viewport.ModuleToView(m_viewport.GetActionButtonRect(button));
    m_hoverButton = button;
    if (code == kLinkSelectedAction) {
        m_proposedLinks = m_viewport.BuildLinkSelected();
        m_flashing = 1;
        m_flashCount = 4;
    } else {
        m_proposedLinks.clear();
    }
    if (m_suppressItemRedraw) {
        if (oldCode == kAddToToolboxAction || code == kAddToToolboxAction || m_proposedLinks.size() != oldProposed) {
            RedrawSelection(0);
        } else {
            CRect area = widened(m_hoverButtonRect);
            if (oldRect.Width > 0 && oldRect.Height > 0)
                area.UnionRect(area, widened(oldRect));
            RedrawRect(area, 0, false);
        }
    }
    m_suppressItemRedraw = 0;
}

void CSchematicWnd::UpdateLabelHover(UINT nFlags, CPoint point)
{
    (void)nFlags;
    if (!IsEditor() || m_gestureMode != kGestureNone || KeyHeld(VK_LMENU) || m_hoverButton != -1 ||
        m_connectorHover)
        return;
    const CSchematicItem item = ItemUnder(point);
    const int label = item.IsEmpty() ? CSchematicViewport::kNoLabel : LabelUnder(item, point);
    if (label != CSchematicViewport::kNoLabel) {
        if (m_labelHighlight && (m_labelItem != item || m_labelConnector != label)) {
            m_labelHighlight = 0;
            RedrawLabelHighlight();
        }
        m_labelItem = item;
        m_labelConnector = label;
        m_labelHighlight = 1;
        RedrawLabelHighlight();
        return;
    }
    if (m_labelHighlight) {
        m_labelHighlight = 0;
        RedrawLabelHighlight();
    }
}

void CSchematicWnd::RedrawLabelHighlight()
{
    if (m_labelItem.IsEmpty())
        return;
    const float z = m_viewport.GetZoom();
    const RectF label = m_labelConnector < 0 ? m_labelItem.GetLabelEditRect(&m_textMeasurer, z)
                                             : m_viewport.GetConnectorLabelRect(m_labelItem, m_labelConnector);
    const RectF r = m_viewport.ModuleToView(label);
    const int left = Rounded(r.X - z), top = Rounded(r.Y - z);
    RedrawRect(CRect(left, top, left + Rounded(r.Width + 2 * z), top + Rounded(r.Height + 2 * z)), 0, false);
}

// ---- the link-drop ghost ------------------------------------------------------------------------

void CSchematicWnd::UpdateLinkGhost()
{
    if (m_gestureMode != kGestureDrawLink) {
        m_linkGhostShown = 0;
        m_linkGhost.reset();
        return;
    }
    m_linkGhostShown = 0;
    const float z = m_viewport.GetZoom();
    CSchematicItem endItem;
    int endConnector = -1;
    if (m_viewport.ConnectorAt(m_viewport.ViewToModule(m_linkEnd), endItem, endConnector))
        return;
    const bool shift = KeyHeld(VK_SHIFT);
    if (KeyHeld(VK_CONTROL))
        m_linkGhostShown = 1;
    if (shift != (m_linkGhostShift != 0)) {
        m_linkGhostShift = shift ? 1 : 0;
        if (m_linkGhost) {
            const float w = static_cast<float>(m_linkGhost->GetWidth()), h = static_cast<float>(m_linkGhost->GetHeight());
            RedrawRect(RoundedClientRect(RectF(m_linkEnd.X - 4 * z, m_linkEnd.Y - 4 * z, w + 8 * z, h + 8 * z)), 0,
                       false);
            m_linkGhost.reset();
        }
    }
    if (m_linkGhost)
        return;
    CString label;
    int type = 0;
    if (!GetDraggedLinkSource(label, type))
        return;
    const int code = shift ? -type - 2000 : ConnectorTypeToComponentType(type);
    m_linkGhostType = code;
    if (code != 0)
        BuildLinkGhost(code, label);
}

// The output a drawn link starts at: the pressed one, or the source of an input's picked-up link.
bool CSchematicWnd::GetDraggedLinkSource(CString& label, int& type)
{
    const float z = m_viewport.GetZoom();
    CSchematicItem from;
    int index = -1;
    PointF anchor = m_viewport.ViewToModule(m_linkAnchor);
    anchor.X -= z / 2;
    if (!m_viewport.ConnectorAt(anchor, from, index) && !m_viewport.ConnectorAt(m_viewport.ViewToModule(m_linkAnchor), from, index))
        return false;
    label = from.GetConnectorName(index);
    type = from.GetConnectorType(index);
    if (from.IsInputIndex(index)) {
        CLink* pLink = from.GetLastInputLink(index);
        if (!pLink)
            return false;
        const CSchematicLink link(pLink);
        label = link.GetFromItem().GetConnectorName(link.GetFromIndex());
        type = link.GetFromItem().GetConnectorType(link.GetFromIndex());
    }
    return true;
}

void CSchematicWnd::BuildLinkGhost(int code, const CString& label)
{
    CSynth* pSynth = GetEngine();
    CInstCustom* pShown = pSynth ? pSynth->m_pShownModule : nullptr;
    if (!pShown)
        return;
    const float z = m_viewport.GetZoom();
    // The ghost's component lives only in a module of its own, outside the schematic.
    CSchematicItem temp(new CInstCustom(kModuleTypeId, pShown, nullptr));
    temp.GetModule()->SetZoom(z);
    const CSchematicItem item = CreateComponentByCode(PointF(0, 0), code, temp);
    if (!item.IsEmpty()) {
        if (!label.IsEmpty())
            item.SetName(label);
        const RectF body = item.GetRect(z);
        const int width = static_cast<int>(std::lround(body.Width + 4 * z));
        const int height = static_cast<int>(std::lround(body.Height + 4 * z));
        if (width > 0 && height > 0) {
            // The body in the middle of its 2z margin.
            m_linkGhost = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppPARGB);
            Gdiplus::Graphics graphics(m_linkGhost.get());
            item.DrawAt(&graphics, PointF(body.X - 2 * z, body.Y - 2 * z), z, nullptr, 0);
        }
    }
    temp.DestroyInst();
}
