// The connector type popup.

#include "editor/IOModifierWnd.h"

#include <algorithm>

#include "components/gui/DrawingScopes.h"
#include "core/ConnectorTypes.h"
#include "editor/SchematicWnd.h"
#include "editor/support/Styles.h"
#include "editor/support/graphics/IOModifierButtons.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Pens.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr float kTypeButtonSize = 22.0f;
// Byte-aligned client area of the popup's class.
constexpr UINT kByteAlignClient = 0x1000;

// The type grid in its groups; a separator follows each group that showed a button.
const std::vector<std::vector<int>>& TypeGroups()
{
    static const std::vector<std::vector<int>> groups = {
        {kConnectorTemplate, kConnectorValue, kConnectorBus},
        {kConnectorTrigger, kConnectorBoolean, kConnectorFloat, kConnectorInt, kConnectorString, kConnectorPoint},
        {kConnectorFloatArray, kConnectorIntArray, kConnectorStringArray, kConnectorPointArray},
        {kConnectorStream, kConnectorStreamDouble, kConnectorStreamBoolean},
        {kConnectorPoly, kConnectorPolyDouble, kConnectorPolyBoolean},
        {kConnectorMono, kConnectorMonoDouble, kConnectorMonoBoolean},
        {kConnectorMono4, kConnectorMono4Double},
        {kConnectorMidi, kConnectorVoices},
        {kConnectorView, kConnectorArea, kConnectorMouse, kConnectorColour, kConnectorPaintTool, kConnectorBitmap,
         kConnectorColourMatrix, kConnectorFont, kConnectorStringFormat},
        {kConnectorBitmapArray},
        {kConnectorMem, kConnectorMemArray},
        {kConnectorPreset, kConnectorRule},
    };
    return groups;
}

Gdiplus::Color UiColour(int id) { return Gdiplus::Color(GetUiStyle(id).m_color); }

float EditButtonSize() { return GetUiStyle(UiStyle::IntIOModifierModifierBtnSize).AsNumber(); }

const char* CommandOf(int kind)
{
    switch (kind) {
    case 801: return "*Add";
    case 802: return "*Delete";
    case 803: return "*Name";
    case 804: return "*MoveUp";
    case 805: return "*MoveDn";
    default: return nullptr;
    }
}

const char* HoverTextOf(int kind)
{
    switch (kind) {
    case 801: return "Add connector";
    case 802: return "Delete connector";
    case 803: return "Rename connector";
    case 804: return "Move connector pp";
    case 805: return "Move connector down";
    default: return nullptr;
    }
}

} // namespace

CIOModifierWnd::CIOModifierWnd(const CSchematicItem& item, int connector) : m_item(item), m_connector(connector)
{
    const float s = EditButtonSize();
    float y = 4;
    const auto add = [&](CGOIOModifierBtn* pButton) {
        m_buttons.push_back(pButton);
        y += s + 4;
    };
    if (item.CanRenameConnector(connector))
        add(new CGOIOModifierRenameBtn(RectF(4, y, s, s), true));
    if (item.HasEditableConnectors()) {
        add(new CGOIOModifierAddBtn(RectF(4, y, s, s), true));
        add(new CGOIOModifierRemoveBtn(RectF(4, y, s, s), true));
        add(new CGOIOModifierMoveUpBtn(RectF(4, y, s, s), true));
        add(new CGOIOModifierMoveDownBtn(RectF(4, y, s, s), true));
    }
    m_hasEditColumn = m_buttons.empty() ? 0 : 1;

    const std::vector<int> takes = item.GetConnectorTypes(connector);
    const float x0 = m_hasEditColumn ? s + 7 + 4 : 4;
    float d = 0, r = 0;
    for (const std::vector<int>& group : TypeGroups()) {
        bool shown = false;
        for (int type : group) {
            if (std::find(takes.begin(), takes.end(), type) == takes.end())
                continue;
            m_buttons.push_back(new CGOIOModifierConnectorBtn(
                type, RectF(x0 + d, r + 4, kTypeButtonSize, kTypeButtonSize), true));
            shown = true;
            d += kTypeButtonSize;
            if (d > 2 * kTypeButtonSize) {
                r += kTypeButtonSize;
                d = 0;
            }
        }
        if (!shown)
            continue;
        if (d > 0)
            r += kTypeButtonSize;
        r += 7;
        m_separators.push_back(r);
        d = 0;
    }
    SetCurrentType(item.GetConnectorType(connector));
}

CIOModifierWnd::~CIOModifierWnd()
{
    for (CGOIOModifierBtn* pButton : m_buttons)
        delete pButton;
}

void CIOModifierWnd::SetCurrentType(int type)
{
    m_currentType = type;
    for (CGOIOModifierBtn* pButton : m_buttons)
        if (auto* pType = dynamic_cast<CGOIOModifierConnectorBtn*>(pButton))
            pType->SetSelected(pType->GetConnectorType() == type);
}

CSize CIOModifierWnd::GetPopupSize() const
{
    float w = 0, h = 0;
    for (const CGOIOModifierBtn* pButton : m_buttons) {
        const RectF r = pButton->GetRect();
        w = std::max(w, r.X + r.Width);
        h = std::max(h, r.Y + r.Height);
    }
    return CSize(static_cast<int>(w) + 5, static_cast<int>(h) + 5);
}

bool CIOModifierWnd::CreatePopup(CSchematicWnd* pOwner, CPoint screenPoint)
{
    if (!pOwner)
        return false;
    const char* pszClass = RegisterDefaultWindowClass("QnIOModifierWnd", CS_VREDRAW | CS_HREDRAW | kByteAlignClient);
    const CSize size = GetPopupSize();
    const int x = std::min(static_cast<int>(screenPoint.x), GetSystemMetrics(SM_CXVIRTUALSCREEN) - size.cx);
    const int y = std::min(static_cast<int>(screenPoint.y), GetSystemMetrics(SM_CYVIRTUALSCREEN) - size.cy);
    if (!CreateEx(WS_EX_TOPMOST, pszClass, "", WS_POPUP | WS_VISIBLE, x, y, size.cx, size.cy, pOwner->m_hWnd, nullptr))
        return false;
    m_pOwner = pOwner;
    m_toolTip.Init(this);
    return true;
}

void CIOModifierWnd::PostStatusTexts(const CString& message, const CString& title, bool bSend)
{
    if (m_pOwner)
        m_pOwner->PostStatusTexts(message, title, bSend);
}

BOOL CIOModifierWnd::PreTranslateMessage(MSG* pMsg)
{
    m_toolTip.Relay(pMsg);
    return CWnd::PreTranslateMessage(pMsg);
}

CGOIOModifierBtn* CIOModifierWnd::ButtonAt(CPoint point) const
{
    const PointF p(static_cast<float>(point.x), static_cast<float>(point.y));
    for (CGOIOModifierBtn* pButton : m_buttons)
        if (pButton->HitTest(p))
            return pButton;
    return nullptr;
}

void CIOModifierWnd::UpdateHover(CPoint point)
{
    CGOIOModifierBtn* pHovered = ButtonAt(point);
    bool changed = false;
    for (CGOIOModifierBtn* pButton : m_buttons)
        changed = pButton->SetHover(pButton == pHovered) || changed;
    if (changed && m_hWnd)
        Invalidate(FALSE);
    CString tip;
    CString message;
    if (auto* pType = dynamic_cast<CGOIOModifierConnectorBtn*>(pHovered)) {
        tip = GetConnectorTypeName(pType->GetConnectorType());
        message.Format("Change connector to \"%s\"", tip.GetString());
    } else if (const char* pszText = pHovered ? HoverTextOf(pHovered->GetKind()) : nullptr) {
        tip = message = pszText;
    }
    if (tip.IsEmpty()) {
        m_toolTip.Hide();
    } else {
        const RectF r = pHovered->GetRect();
        m_toolTip.ShowTextAtRectF(tip, r);
    }
    PostStatusTexts(message, CString(), false);
}

BOOL CIOModifierWnd::OnEraseBkgnd(CDC* pDC)
{
    (void)pDC;
    return FALSE;
}

void CIOModifierWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    const int w = client.Width(), h = client.Height();
    if (w <= 0 || h <= 0)
        return;
    Gdiplus::Bitmap buffer(w, h, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&buffer);
        const float s = EditButtonSize();
        Gdiplus::SolidBrush back(UiColour(UiStyle::ColorIOModifierBackground));
        g.FillRectangle(&back, RectF(0, 0, static_cast<float>(w), static_cast<float>(h)));
        Gdiplus::Pen separator(UiColour(UiStyle::ColorIOModifierSeparator), 1);
        const float left = m_hasEditColumn ? s + 7 : 1;
        for (float y : m_separators)
            g.DrawLine(&separator, PointF(left, y), PointF(static_cast<float>(w), y));
        if (m_hasEditColumn) {
            Gdiplus::SolidBrush column(UiColour(UiStyle::ColorIOModifierModifierBackground));
            g.FillRectangle(&column, RectF(0, 0, s + 7, static_cast<float>(h)));
            Gdiplus::Pen edge(UiColour(UiStyle::ColorIOModifierModifierBorder), 1);
            g.DrawLine(&edge, PointF(s + 7, 0), PointF(s + 7, static_cast<float>(h)));
        }
        {
            CAntiAliasScope smooth(&g, false);
            for (CGOIOModifierBtn* pButton : m_buttons)
                if (pButton->IsVisible())
                    pButton->Draw(&g, 1.0f, PointF(0, 0));
        }
        Gdiplus::Pen frame(UiColour(UiStyle::ColorIOModifierBorder), 1);
        g.DrawRectangle(&frame, RectF(0, 0, static_cast<float>(w - 1), static_cast<float>(h - 1)));
    }
    Gdiplus::Graphics screen(dc.m_hDC);
    screen.DrawImage(&buffer, 0, 0);
}

void CIOModifierWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    (void)nFlags;
    if (m_pPressed)
        return;
    if (!m_trackingLeave) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&tme);
        m_trackingLeave = 1;
    }
    UpdateHover(point);
}

void CIOModifierWnd::OnMouseLeave()
{
    m_trackingLeave = 0;
    UpdateHover(CPoint(-999, -999));
}

void CIOModifierWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    (void)nFlags;
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point)) {
        Close();
        return;
    }
    m_lastPoint = point;
    bool changed = false;
    if (m_pPressed)
        changed = m_pPressed->SetDown(false);
    m_pPressed = ButtonAt(point);
    if (m_pPressed)
        changed = m_pPressed->SetDown(true) || changed;
    if (changed)
        Invalidate(FALSE);
}

void CIOModifierWnd::OnLButtonUp(UINT nFlags, CPoint point)
{
    (void)nFlags;
    m_lastPoint = CPoint(-999, -999);
    if (!m_pPressed)
        return;
    if (ButtonAt(point) != m_pPressed) {
        m_pPressed->SetDown(false);
        m_pPressed = nullptr;
        Invalidate(FALSE);
        UpdateHover(point);
        return;
    }
    CSchematicWnd* pOwner = m_pOwner;
    const int kind = m_pPressed->GetKind();
    if (auto* pType = dynamic_cast<CGOIOModifierConnectorBtn*>(m_pPressed)) {
        if (pType->GetConnectorType() != 0)
            SetCurrentType(pType->GetConnectorType());
        if (pOwner)
            pOwner->ChangeConnectorType(m_item, m_connector, m_currentType);
    } else if (const char* pszCommand = CommandOf(kind)) {
        if (pOwner)
            pOwner->ApplyConnectorCommand(m_item, m_connector, pszCommand);
    }
    if (pOwner && kind != 803)
        pOwner->RedrawView(0);
    Close();
}

void CIOModifierWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_TAB || nChar == VK_RETURN || nChar == VK_ESCAPE) {
        Close();
        return;
    }
    CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

void OpenConnectorTypePopup(CSchematicWnd& wnd, CPoint screenPoint, const CSchematicItem& item, int connector)
{
    auto* pPopup = new CIOModifierWnd(item, connector);
    if (!pPopup->CreatePopup(&wnd, screenPoint)) {
        delete pPopup;
        return;
    }
    pPopup->SetFocus();
    pPopup->SetCapture();
}

bool CSchematicWnd::PressTemplateConnector(CPoint point, const CSchematicItem& item)
{
    if (m_gestureMode == kGestureSyncPainter || item.IsEmpty())
        return false;
    const int connector = item.FindConnectorAt(ToModule(point), m_viewport.GetZoom());
    if (connector < 0 || !item.IsTemplateConnector(connector))
        return false;
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    const Gdiplus::RectF area = GetConnectorHoverArea();
    m_connectorHover = 0;
    m_hoverConnector = nullptr;
    m_connectorPhase = 0;
    RedrawHoverArea(area);
    CPoint screen = point;
    ClientToScreen(&screen);
    OpenConnectorTypePopup(*this, screen, item, connector);
    return true;
}
