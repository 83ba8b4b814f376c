#include "core/ModuleGui.h"

#include <algorithm>
#include <cmath>

#include "components/gui/PaintTool.h"
#include "core/Connector.h"
#include "core/HiddenPanels.h"
#include "core/InstCustom.h"
#include "core/Link.h"
#include "core/Wireless.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"

namespace {

// Below this a width or height counts as nothing.
constexpr float kAreaEpsilon = 1.1920929e-7f;
// Files from this version on store the body size as floats and the edge byte.
constexpr short kFloatSizeVersion = 155;
// Bit 4 of the edge byte (offsets follow) and of the attach byte (unframed).
constexpr BYTE kRecordExtraBit = 0x10;

constexpr UINT kFrontPanelName = 23496;
constexpr UINT kFrontPanelDescription = 23495;
constexpr UINT kPropertiesPanelName = 23498;
constexpr UINT kPropertiesPanelDescription = 23497;

ControlParentQuery s_controlParentQuery = nullptr;

bool HasArea(const Gdiplus::RectF& rect) { return rect.Width > kAreaEpsilon && rect.Height > kAreaEpsilon; }

Gdiplus::RectF Intersect(const Gdiplus::RectF& a, const Gdiplus::RectF& b)
{
    const float left = std::max(a.X, b.X);
    const float top = std::max(a.Y, b.Y);
    const float right = std::min(a.GetRight(), b.GetRight());
    const float bottom = std::min(a.GetBottom(), b.GetBottom());
    if (right <= left || bottom <= top)
        return Gdiplus::RectF(left, top, 0.0f, 0.0f);
    return Gdiplus::RectF(left, top, right - left, bottom - top);
}

} // namespace

void SetControlParentQuery(ControlParentQuery query) { s_controlParentQuery = query; }

// ---- construction -------------------------------------------------------------------------------

CInstModuleGui::CInstModuleGui(WORD typeId, CInstCustom* pParent, const float* pPosition, bool bRegister)
    : CInst(typeId, pParent, pPosition),
      m_controlArea(this),
      m_width(typeId == kPropertiesPanelGuiTypeId ? 20.0f : 6.0f),
      m_height(typeId == kPropertiesPanelGuiTypeId ? 8.0f : 3.0f),
      m_bRegister(bRegister)
{
    if (m_bRegister && m_pParentInstCustom)
        RegisterWithModule();
}

CInstModuleGui::~CInstModuleGui()
{
    UnregisterFromModule();
    ReleasePanelCache();
}

void CInstModuleGui::RegisterWithModule()
{
    if (!m_pParentInstCustom)
        return;
    m_registered = true;
    m_pParentInstCustom->AddModuleGui(this);
}

void CInstModuleGui::UnregisterFromModule()
{
    if (!m_pParentInstCustom || !m_registered)
        return;
    m_registered = false;
    m_pParentInstCustom->RemoveModuleGui(this);
}

void CInstModuleGui::SetSize(const Gdiplus::SizeF& size)
{
    m_width = size.Width;
    m_height = size.Height;
}

void CInstModuleGui::SetEdgeOffsets(const SPanelEdgeOffsets* pOffsets)
{
    if (pOffsets)
        m_pEdgeOffsets = std::make_unique<SPanelEdgeOffsets>(*pOffsets);
    else
        m_pEdgeOffsets.reset();
}

SPanelMargins CInstModuleGui::GetMargins() { return IsFramed() ? kFramedMargins : kUnframedMargins; }

void CInstModuleGui::ReleasePanelCache()
{
    for (Gdiplus::Bitmap*& pBitmap : m_panelCache) {
        delete pBitmap;
        pBitmap = nullptr;
    }
}

bool CInstModuleGui::ReadInputBoolean(int index)
{
    CConnectorIn* pIn = GetInput(index);
    return pIn && pIn->GetBoolean(NewTriggerId());
}

void CInstModuleGui::NotifyViewAreaChanged()
{
    if (!m_pSynth || !m_pSynth->m_viewNotice)
        return;
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->L2R_ViewAreaChanged(NewTriggerId());
}

// ---- extra virtual operations ---------------------------------------------------------------------

bool CInstModuleGui::IsPropertiesGui() { return GetTypeId() == kPropertiesPanelGuiTypeId; }

bool CInstModuleGui::IsMouseMoveEnabled() { return ReadMoveSwitch(1); }

bool CInstModuleGui::ReadMoveSwitch(int index)
{
    CConnectorIn* pIn = GetInput(index);
    if (!pIn || pIn->GetLinkCount() == 0)
        return m_moveDefault != 0;
    return pIn->GetBoolean(NewTriggerId());
}

bool CInstModuleGui::IsFramed() { return IsPropertiesGui() || !ReadInputBoolean(2); }

bool CInstModuleGui::IsViewUnlinked()
{
    CConnectorOut* pOut = GetOutput(0);
    return !pOut || pOut->GetLinkCount() == 0;
}

bool CInstModuleGui::GetGuiItems(std::vector<CGuiItemRef>& items)
{
    if (m_pSynth) {
        if (CConnectorOut* pOut = GetOutput(0))
            pOut->L2R_GetGuiItems(NewTriggerId(), items);
    }
    return !items.empty();
}

bool CInstModuleGui::GetWirelessTargets(std::vector<CInst*>& targets, CInstWirelessOut*& pOut)
{
    if (m_pSynth) {
        std::vector<CInstWirelessOut*> outs;
        if (CConnectorOut* pView = GetOutput(0))
            pView->L2R_GetWirelessOuts(NewTriggerId(), outs);
        if (outs.size() == 1) {
            pOut = outs.front();
            std::vector<CInstWirelessIn*> ins;
            pOut->AppendLinkedIns(ins);
            targets.insert(targets.end(), ins.begin(), ins.end());
        }
    }
    return !targets.empty();
}

void CInstModuleGui::ClampPanelRect()
{
    const SPanelMargins m = GetMargins();
    Gdiplus::RectF& r = m_panelRect;
    if (r.X < m.left) {
        r.Width -= m.left - r.X;
        r.X = m.left;
    }
    if (r.Y < m.top) {
        r.Height -= m.top - r.Y;
        r.Y = m.top;
    }
    r.X = std::min(r.X, m_width - m.right - r.Width);
    r.Y = std::min(r.Y, m_height - m.bottom - r.Height);
    r.Width = std::max(1.0f, std::min(r.Width, m_width - m.right - r.X));
    r.Height = std::max(1.0f, std::min(r.Height, m_height - m.bottom - r.Y));
}

void CInstModuleGui::ApplyAttachedEdges()
{
    const SPanelMargins m = GetMargins();
    Gdiplus::RectF& r = m_panelRect;
    if (m_attachFlags.HasAny(kEdgeLeft)) {
        r.Width += r.X - m.left;
        r.X = m.left;
    }
    if (m_attachFlags.HasAny(kEdgeTop)) {
        r.Height += r.Y - m.top;
        r.Y = m.top;
    }
    if (m_attachFlags.HasAny(kEdgeRight))
        r.Width = m_width - r.X - m.right;
    if (m_attachFlags.HasAny(kEdgeBottom))
        r.Height = m_height - r.Y - m.bottom;
    ClampPanelRect();
    NotifyViewAreaChanged();
}

void CInstModuleGui::UpdateAttachFlags()
{
    const SPanelMargins m = GetMargins();
    const Gdiplus::RectF& r = m_panelRect;
    BYTE bits = 0;
    if (r.X == m.left)
        bits |= kEdgeLeft;
    if (r.Y == m.top)
        bits |= kEdgeTop;
    if (r.X + r.Width == m_width - m.right)
        bits |= kEdgeRight;
    if (r.Y + r.Height == m_height - m.bottom)
        bits |= kEdgeBottom;
    m_attachFlags.SetBits(bits);
}

void CInstModuleGui::SetPanelRect(const Gdiplus::RectF& rect, bool notify)
{
    m_panelRect = Gdiplus::RectF(std::nearbyint(rect.X), std::nearbyint(rect.Y), std::nearbyint(rect.Width),
                                 std::nearbyint(rect.Height));
    ClampPanelRect();
    ClampPanelRect();
    if (!notify)
        return;
    UpdateAttachFlags();
    NotifyViewAreaChanged();
}

// ---- panel geometry ---------------------------------------------------------------------------------

Gdiplus::RectF CInstModuleGui::GetPanelArea() const
{
    if (!m_pParentInstCustom)
        return Gdiplus::RectF(0, 0, 0, 0);
    return Gdiplus::RectF(m_origin.X, m_origin.Y, m_panelRect.Width, m_panelRect.Height);
}

bool CInstModuleGui::SetPanelArea(bool recapture, const Gdiplus::RectF& area)
{
    const bool moved = area.X != m_origin.X || area.Y != m_origin.Y;
    if (moved)
        m_origin = Gdiplus::PointF(area.X, area.Y);
    const bool sized = area.Width != m_panelRect.Width || area.Height != m_panelRect.Height;
    if (sized) {
        m_panelRect.Width = area.Width;
        m_panelRect.Height = area.Height;
    }
    if (!sized && !moved)
        return false;
    const SPanelMargins m = GetMargins();
    m_width = m_panelRect.Width + m_panelRect.X + m.right;
    m_height = m_panelRect.Height + m_panelRect.Y + m.bottom;
    m_attachFlags.SetBits(0);
    if (m_pParentInstCustom && m_pParentInstCustom->GetCurrentGui() == this)
        m_pParentInstCustom->ApplyPanelEdges();
    else
        ApplyAttachedEdges();
    UpdateAttachFlags();
    if (recapture)
        CaptureEdgeOffsets();
    else if (m_pSynth)
        m_pSynth->OnModuleGuiAreaChanged(this);
    return true;
}

bool CInstModuleGui::GrowToHoldItems()
{
    std::vector<CGuiItemRef> items;
    GetGuiItems(items);
    float width = m_panelRect.Width, height = m_panelRect.Height;
    for (const CGuiItemRef& item : items) {
        const Gdiplus::RectF r = item.GetViewRect();
        width = std::max(width, std::ceil(r.X + r.Width));
        height = std::max(height, std::ceil(r.Y + r.Height));
    }
    if (width == m_panelRect.Width && height == m_panelRect.Height)
        return false;
    return SetPanelArea(false, Gdiplus::RectF(m_origin.X, m_origin.Y, width, height));
}

void CInstModuleGui::SetEdgeFlags(bool recapture, BYTE bits, bool set)
{
    m_edgeFlags.Set(bits, set);
    if (recapture)
        CaptureEdgeOffsets();
}

void CInstModuleGui::CaptureEdgeOffsets()
{
    m_pEdgeOffsets.reset();
    CConnectorIn* pIn = GetInput(0);
    const Gdiplus::RectF* pView = pIn ? pIn->R2L_GetViewArea(NewTriggerId()) : nullptr;
    if (!pView)
        return;
    m_pEdgeOffsets = std::make_unique<SPanelEdgeOffsets>();
    m_pEdgeOffsets->x = m_origin.X - pView->Width;
    m_pEdgeOffsets->y = m_origin.Y - pView->Height;
    m_pEdgeOffsets->width = m_panelRect.Width;
    m_pEdgeOffsets->height = m_panelRect.Height;
}

void CInstModuleGui::L2R_ViewAreaChanged(DWORD id, int index)
{
    (void)index;
    if (!m_pEdgeOffsets)
        return;
    CConnectorIn* pIn = GetInput(0);
    const Gdiplus::RectF* pView = pIn ? pIn->R2L_GetViewArea(id) : nullptr;
    if (!pView)
        return;
    const SPanelEdgeOffsets o = *m_pEdgeOffsets;
    // One axis: the near edge (bit near) and the far edge (bit far) follow the view's far edge.
    auto follow = [this](float& pos, float& size, float view, float offset, float offsetSize, BYTE nearBit,
                         BYTE farBit) {
        const bool nearSet = m_edgeFlags.HasAny(nearBit);
        const bool farSet = m_edgeFlags.HasAny(farBit);
        if (nearSet && farSet) {
            pos = view + offset;
        } else if (nearSet) {
            const float newSize = std::max(1.0f, pos + size - (view + offset));
            pos = pos + size - newSize;
            size = newSize;
        } else if (farSet) {
            size = std::max(1.0f, offsetSize + offset + view - pos);
        }
    };
    float x = m_origin.X, y = m_origin.Y, w = m_panelRect.Width, h = m_panelRect.Height;
    follow(x, w, pView->Width, o.x, o.width, kEdgeLeft, kEdgeRight);
    follow(y, h, pView->Height, o.y, o.height, kEdgeTop, kEdgeBottom);
    if (x != m_origin.X || y != m_origin.Y || w != m_panelRect.Width || h != m_panelRect.Height)
        SetPanelArea(false, Gdiplus::RectF(x, y, w, h));
}

Gdiplus::RectF* CInstModuleGui::R2L_GetViewArea(DWORD id, int index)
{
    (void)id, (void)index;
    m_viewArea = Gdiplus::RectF(m_origin.X, m_origin.Y, m_panelRect.Width, m_panelRect.Height);
    return &m_viewArea;
}

void CInstModuleGui::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index != 2)
        return;
    const BYTE unframed = ReadInputBoolean(2) ? 1 : 0;
    if (unframed == m_unframedInput)
        return;
    m_unframedInput = unframed;
    ApplyAttachedEdges();
}

CInstModuleGui* CInstModuleGui::R2L_GetModuleGui(DWORD id, int index)
{
    (void)id, (void)index;
    return this;
}

// ---- overridden CInst operations --------------------------------------------------------------------

CString CInstModuleGui::GetName()
{
    return LoadResString(GetTypeId() == kPropertiesPanelGuiTypeId ? kPropertiesPanelName : kFrontPanelName);
}

CString CInstModuleGui::GetDescription()
{
    return LoadResString(GetTypeId() == kPropertiesPanelGuiTypeId ? kPropertiesPanelDescription
                                                                  : kFrontPanelDescription);
}

void CInstModuleGui::LoadData(CArchive& ar, short version)
{
    ar >> m_origin.X >> m_origin.Y;
    if (version < kFloatSizeVersion) {
        int width = 0, height = 0;
        ar >> width >> height;
        m_width = static_cast<float>(width);
        m_height = static_cast<float>(height);
    } else {
        ar >> m_width >> m_height;
        BYTE edge = 0;
        ar >> edge;
        m_edgeFlags.SetBits(edge);
        if (edge & kRecordExtraBit) {
            SPanelEdgeOffsets offsets;
            ar >> offsets.x >> offsets.y >> offsets.width >> offsets.height;
            m_pEdgeOffsets = std::make_unique<SPanelEdgeOffsets>(offsets);
        } else {
            m_pEdgeOffsets.reset();
        }
    }
    BYTE attach = 0;
    ar >> attach;
    m_attachFlags.SetBits(attach);
    m_unframedInput = (attach & kRecordExtraBit) ? 1 : 0;
    if (!m_attachFlags.HasAll(kEdgeAll)) {
        ar >> m_panelRect.X >> m_panelRect.Y >> m_panelRect.Width >> m_panelRect.Height;
    } else if (m_unframedInput) {
        m_panelRect = Gdiplus::RectF(kUnframedMargins.left, kUnframedMargins.top, m_width, m_height);
    } else {
        m_panelRect.Width = m_width - 4.0f;
        m_panelRect.Height = m_height - 2.0f;
    }
    BYTE show = 0;
    ar >> show;
    m_showInParent = show ? 1 : 0;
}

void CInstModuleGui::SaveData(CArchive& ar)
{
    ar << m_origin.X << m_origin.Y << m_width << m_height;
    ar << static_cast<BYTE>(m_edgeFlags.GetBits() | (m_pEdgeOffsets ? kRecordExtraBit : 0));
    if (m_pEdgeOffsets)
        ar << m_pEdgeOffsets->x << m_pEdgeOffsets->y << m_pEdgeOffsets->width << m_pEdgeOffsets->height;
    ar << static_cast<BYTE>(m_attachFlags.GetBits() | (IsFramed() ? 0 : kRecordExtraBit));
    if (!m_attachFlags.HasAll(kEdgeAll))
        ar << m_panelRect.X << m_panelRect.Y << m_panelRect.Width << m_panelRect.Height;
    ar << static_cast<BYTE>(m_showInParent ? 1 : 0);
}

void CInstModuleGui::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    UnregisterFromModule();
}

void CInstModuleGui::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    RegisterWithModule();
}

bool CInstModuleGui::IsPointInGui(const Gdiplus::PointF& point)
{
    const Gdiplus::RectF& r = m_panelRect;
    return point.X >= r.X && point.X < r.X + r.Width && point.Y >= r.Y && point.Y < r.Y + r.Height;
}

// ---- routing --------------------------------------------------------------------------------------

bool CInstModuleGui::TakeRoutedId(DWORD id)
{
    if (static_cast<int>(id) == m_lastId)
        return false;
    m_lastId = static_cast<int>(id);
    return true;
}

void CInstModuleGui::OnMouseEvent(CGuiMouseEvent* pEvent)
{
    if (!pEvent)
        return;
    if (m_pSynth)
        m_pSynth->m_pMouseSource = this;
    if (pEvent->m_kind == kMouseMove && !IsMouseMoveEnabled())
        return;
    CConnectorOut* pOut = GetOutput(0);
    if (!pOut)
        return;
    const Gdiplus::PointF saved = pEvent->m_point;
    const float moduleX = m_pParentInstCustom ? static_cast<float>(m_pParentInstCustom->GetX()) : 0.0f;
    const float moduleY = m_pParentInstCustom ? static_cast<float>(m_pParentInstCustom->GetY()) : 0.0f;
    pEvent->m_point = Gdiplus::PointF(saved.X - (moduleX + m_panelRect.X), saved.Y - (moduleY + m_panelRect.Y));
    pOut->L2R_MouseEvent(NewTriggerId(), pEvent);
    pEvent->m_point = saved;
}

void CInstModuleGui::L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index)
{
    (void)index;
    if (!pEvent || !m_showInParent || !TakeRoutedId(id))
        return;
    CConnectorOut* pOut = GetOutput(0);
    const Gdiplus::PointF saved = pEvent->m_point;
    pEvent->m_point = saved - m_origin;
    const Gdiplus::PointF& p = pEvent->m_point;
    switch (pEvent->m_kind) {
    case kMouseMove:
        if (pOut && IsMouseMoveEnabled())
            pOut->L2R_MouseEvent(id, pEvent);
        break;
    case kMouseLeftUpCaptured:
    case kMouseCapturedMove:
        if (m_captureLink)
            m_captureLink->L2R_MouseEvent(id, pEvent);
        break;
    case kMouseDragOver:
    case kMouseDragLeave:
        if (pOut)
            pOut->L2R_MouseEvent(id, pEvent);
        break;
    default:
        if (pOut && p.X >= 0 && p.X < m_panelRect.Width && p.Y >= 0 && p.Y < m_panelRect.Height)
            pOut->L2R_MouseEvent(id, pEvent);
        break;
    }
    pEvent->m_point = saved;
}

CMouseCursorInfo* CInstModuleGui::L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, int index)
{
    (void)index;
    if (!m_showInParent || !TakeRoutedId(id))
        return nullptr;
    const Gdiplus::PointF p = point - m_origin;
    if (p.X < 0 || p.X > m_panelRect.Width || p.Y < 0 || p.Y > m_panelRect.Height)
        return nullptr;
    CConnectorOut* pOut = GetOutput(0);
    return pOut ? pOut->L2R_GetMousePositionInfo(id, p) : nullptr;
}

void CInstModuleGui::L2R_GetGuiItems(DWORD id, std::vector<CGuiItemRef>& items, int index)
{
    (void)index;
    if (!TakeRoutedId(id) || !m_showInParent)
        return;
    items.emplace_back(this);
}

void CInstModuleGui::L2R_GetWirelessOuts(DWORD id, std::vector<CInstWirelessOut*>& outs, int index)
{
    (void)index;
    if (!TakeRoutedId(id))
        return;
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->L2R_GetWirelessOuts(id, outs);
}

void CInstModuleGui::R2L_CaptureMouse(DWORD id, CLink* pLink, int index)
{
    (void)index;
    m_captureLink = pLink;
    if (CConnectorIn* pIn = GetInput(0))
        pIn->R2L_CaptureMouse(id);
}

void CInstModuleGui::R2L_ReleaseMouse(DWORD id, CLink* pLink, int index)
{
    (void)pLink, (void)index;
    m_captureLink = nullptr;
    if (CConnectorIn* pIn = GetInput(0))
        pIn->R2L_ReleaseMouse(id);
}

void CInstModuleGui::R2L_Redraw(DWORD id, int index)
{
    R2L_RedrawArea(id, Gdiplus::RectF(0, 0, m_panelRect.Width, m_panelRect.Height), index);
}

void CInstModuleGui::R2L_RedrawArea(DWORD id, const Gdiplus::RectF& area, int index)
{
    (void)index;
    if (!m_pSynth || !HasArea(area))
        return;
    if (m_showInParent) {
        if (CConnectorIn* pIn = GetInput(0))
            pIn->R2L_RedrawArea(id, Gdiplus::RectF(area.X + m_origin.X, area.Y + m_origin.Y, area.Width, area.Height));
    }
    CInstCustom* pModule = m_pParentInstCustom;
    if (!m_pSynth->m_pWnd || m_pSynth->m_bulkDepth > 0 || !pModule || !m_pSynth->m_pShownModule ||
        pModule->GetParent() != m_pSynth->m_pShownModule || pModule->GetCurrentGui() != this)
        return;
    const Gdiplus::RectF shifted(area.X + m_panelRect.X, area.Y + m_panelRect.Y, area.Width, area.Height);
    const Gdiplus::RectF cut = Intersect(shifted, m_panelRect);
    if (HasArea(cut))
        m_pSynth->QueueRedraw(pModule, cut, true);
}

CSchematicControlArea* CInstModuleGui::R2L_GetWndArea(DWORD id, const Gdiplus::RectF& area, float scale, int index)
{
    (void)index;
    if (!m_pSynth)
        return nullptr;
    if (m_pSynth->m_pMouseSource != this) {
        if (CConnectorIn* pIn = GetInput(0)) {
            const Gdiplus::RectF shifted(area.X + m_origin.X, area.Y + m_origin.Y, area.Width, area.Height);
            if (CSchematicControlArea* pAnswer = pIn->R2L_GetWndArea(id, shifted, scale))
                return pAnswer;
        }
    }
    CInstCustom* pModule = m_pParentInstCustom;
    CInstCustom* pShown = m_pSynth->m_pShownModule;
    if (!m_pSynth->m_pWnd || !pModule || !pShown || pModule->GetParent() != pShown)
        return nullptr;
    const float zoom = pShown->GetZoom();
    const Gdiplus::RectF rect((static_cast<float>(pModule->GetX()) + area.X + m_panelRect.X) * zoom -
                                  m_pSynth->m_viewScrollX,
                              (static_cast<float>(pModule->GetY()) + area.Y + m_panelRect.Y) * zoom -
                                  m_pSynth->m_viewScrollY,
                              area.Width * zoom, area.Height * zoom);
    m_controlArea.SetParent(s_controlParentQuery ? s_controlParentQuery(m_pSynth->m_pWnd) : nullptr);
    m_controlArea.SetRect(rect);
    m_controlArea.SetScale(scale);
    return &m_controlArea;
}

// ---- seams ------------------------------------------------------------------------------------------

void InstallModuleGuiSeams()
{
    SModuleGuiAccess& access = GetModuleGuiAccess();
    access.pfnIsPropertiesGui = [](CInstModuleGui* p) { return p->IsPropertiesGui(); };
    access.pfnIsFramed = [](CInstModuleGui* p) { return p->IsFramed(); };
    access.pfnIsViewUnlinked = [](CInstModuleGui* p) { return p->IsViewUnlinked(); };
    access.pfnGetSize = [](CInstModuleGui* p) { return p->GetSize(); };
    access.pfnSetSize = [](CInstModuleGui* p, const Gdiplus::SizeF& size) { p->SetSize(size); };
    access.pfnGetPanelRect = [](CInstModuleGui* p) { return p->GetPanelRect(); };
    access.pfnSetPanelRect = [](CInstModuleGui* p, const Gdiplus::RectF& rect, bool notify) {
        p->SetPanelRect(rect, notify);
    };
    access.pfnApplyAttachedEdges = [](CInstModuleGui* p) { p->ApplyAttachedEdges(); };
    access.pfnGetAttachFlags = [](CInstModuleGui* p) { return static_cast<int>(p->GetAttachFlags()); };
    access.pfnIsShownInParent = [](CInstModuleGui* p) { return p->IsShownInParent(); };
    access.pfnSetShownInParent = [](CInstModuleGui* p, bool shown) { p->SetShownInParent(shown); };
    access.pfnGetGuiItems = [](CInstModuleGui* p, std::vector<CGuiItemRef>& items) { return p->GetGuiItems(items); };
    access.pfnGetWirelessTargets = [](CInstModuleGui* p, std::vector<CInst*>& targets, CInstWirelessOut*& pOut) {
        return p->GetWirelessTargets(targets, pOut);
    };

    GetModuleSeam().pfnGetGuiModule = [](CInstModuleGui* p) { return p ? p->GetParent() : nullptr; };

    SGuiRecordAccess& records = GetGuiRecordAccess();
    records.pfnGetMouseEventCode = [](CGuiMouseEvent* p) { return p->m_kind; };
    records.pfnIsMouseEventHandled = [](CGuiMouseEvent* p) { return p->m_handled; };
    records.pfnGetControlAreaOwner = [](CSchematicControlArea* p) -> CInst* { return p->GetOwner(); };
    InstallPaintToolSeams();

    InstallHiddenPanelCreators();
}
