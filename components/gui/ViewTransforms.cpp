#include "components/gui/ViewTransforms.h"

#include <algorithm>
#include <cmath>

#include "components/gui/DrawComponents.h"
#include "components/gui/DrawingScopes.h"
#include "core/Connector.h"
#include "core/InstCustom.h"
#include "core/ModuleGui.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

float ReadFloat(CInst* pInst, int n, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(n);
    return pIn ? pIn->GetFloat(id) : 0.0f;
}

RectF* UpstreamViewArea(CInst* pInst, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(0);
    return pIn ? pIn->R2L_GetViewArea(id) : nullptr;
}

RectF ScaleRect(const RectF& r, float k)
{
    return RectF(r.X * k, r.Y * k, r.Width * k, r.Height * k);
}

// Collects the items behind a transforming component and appends it to each item's chain.
void CollectThrough(CInstViewBase* pInst, IGuiItemTransform* pTransform, DWORD id, std::vector<CGuiItemRef>& items,
                    int index)
{
    CConnectorOut* pOut = index == 0 ? pInst->GetOutput(0) : nullptr;
    if (!pOut)
        return;
    std::vector<CGuiItemRef> behind;
    pOut->L2R_GetGuiItems(id, behind);
    for (CGuiItemRef& item : behind) {
        item.GetTransforms().push_back(pTransform);
        items.push_back(std::move(item));
    }
}

// Passes the event on with its point replaced, then sets the point back.
void PassMovedEvent(CInstViewBase* pInst, DWORD id, CGuiMouseEvent* pEvent, const PointF& moved, int index)
{
    const PointF point = pEvent->m_point;
    pEvent->m_point = moved;
    pInst->CInstViewBase::L2R_MouseEvent(id, pEvent, index);
    pEvent->m_point = point;
}

} // namespace

// ---- scale -------------------------------------------------------------------------------------

float CInstViewScale::Factor(DWORD id)
{
    const float k = std::fabs(ReadFloat(this, 1, id));
    return k == 0.0f ? 1.0f : k;
}

void CInstViewScale::L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const PointF& origin, float scale,
                              const RectF* pClip, int flags, int index)
{
    CInstViewBase::L2R_Draw(id, pGraphics, origin, scale * Factor(NewTriggerId()), pClip, flags, index);
}

void CInstViewScale::L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index)
{
    if (!pEvent)
        return;
    const float k = Factor(id);
    PassMovedEvent(this, id, pEvent, PointF(pEvent->m_point.X / k, pEvent->m_point.Y / k), index);
}

CMouseCursorInfo* CInstViewScale::L2R_GetMousePositionInfo(DWORD id, const PointF& point, int index)
{
    const float k = Factor(id);
    return CInstViewBase::L2R_GetMousePositionInfo(id, PointF(point.X / k, point.Y / k), index);
}

void CInstViewScale::L2R_GetGuiItems(DWORD id, std::vector<CGuiItemRef>& items, int index)
{
    CollectThrough(this, this, id, items, index);
}

void CInstViewScale::R2L_RedrawArea(DWORD id, const RectF& area, int index)
{
    CInstViewBase::R2L_RedrawArea(id, ScaleRect(area, Factor(id)), index);
}

RectF* CInstViewScale::R2L_GetViewArea(DWORD id, int index)
{
    const RectF* pAbove = CInstViewBase::R2L_GetViewArea(id, index);
    if (!pAbove)
        return nullptr;
    m_viewArea = ScaleRect(*pAbove, 1.0f / Factor(id));
    return &m_viewArea;
}

CSchematicControlArea* CInstViewScale::R2L_GetWndArea(DWORD id, const RectF& area, float scale, int index)
{
    const float k = Factor(id);
    return CInstViewBase::R2L_GetWndArea(id, ScaleRect(area, k), scale * k, index);
}

void CInstViewScale::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    CInstViewBase::R2L_Redraw(id, 0);
}

RectF CInstViewScale::MapToView(const RectF& rect)
{
    return ScaleRect(rect, Factor(NewTriggerId()));
}

RectF CInstViewScale::MapFromView(const RectF& rect)
{
    return ScaleRect(rect, 1.0f / Factor(NewTriggerId()));
}

// ---- superseded scale --------------------------------------------------------------------------

void CInstViewScaleSupersed::L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const PointF& origin, float scale,
                                      const RectF* pClip, int flags, int index)
{
    if (!pGraphics || index != 0) {
        CInstViewBase::L2R_Draw(id, pGraphics, origin, scale, pClip, flags, index);
        return;
    }
    Gdiplus::Matrix saved;
    pGraphics->GetTransform(&saved);
    pGraphics->ScaleTransform(ReadFloat(this, 1, id), ReadFloat(this, 2, id), Gdiplus::MatrixOrderAppend);
    CInstViewBase::L2R_Draw(id, pGraphics, origin, scale, pClip, flags, index);
    pGraphics->SetTransform(&saved);
}

PointF CInstViewScaleSupersed::Unscale(DWORD id, const PointF& point)
{
    const float fx = ReadFloat(this, 1, id);
    const float fy = ReadFloat(this, 2, id);
    return PointF(fx != 0.0f ? point.X / fx : point.X, fy != 0.0f ? point.Y / fy : point.Y);
}

void CInstViewScaleSupersed::L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index)
{
    if (pEvent)
        PassMovedEvent(this, id, pEvent, Unscale(id, pEvent->m_point), index);
}

CMouseCursorInfo* CInstViewScaleSupersed::L2R_GetMousePositionInfo(DWORD id, const PointF& point, int index)
{
    return CInstViewBase::L2R_GetMousePositionInfo(id, Unscale(id, point), index);
}

void CInstViewScaleSupersed::R2L_RedrawArea(DWORD id, const RectF& area, int index)
{
    (void)id, (void)area, (void)index;
}

// ---- section -----------------------------------------------------------------------------------

PointF CInstViewSection::Position(DWORD id)
{
    return PointF(ReadFloat(this, 1, id), ReadFloat(this, 2, id));
}

RectF CInstViewSection::Outward(DWORD id, const RectF& area)
{
    const PointF p = Position(id);
    RectF r(area.X + p.X, area.Y + p.Y, area.Width, area.Height);
    if (HasInputLink(this, 3))
        r.Width = std::min(ReadFloat(this, 3, id), area.Width);
    if (HasInputLink(this, 4))
        r.Height = std::min(ReadFloat(this, 4, id), area.Height);
    return r;
}

void CInstViewSection::L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const PointF& origin, float scale,
                                const RectF* pClip, int flags, int index)
{
    const RectF* pAbove = index == 0 && pGraphics ? UpstreamViewArea(this, id) : nullptr;
    if (!pAbove)
        return;
    const float width = HasInputLink(this, 3) ? ReadFloat(this, 3, id) : pAbove->Width;
    const float height = HasInputLink(this, 4) ? ReadFloat(this, 4, id) : pAbove->Height;
    const PointF position = Position(id);
    PointF shift(scale * position.X, scale * position.Y);
    RectF clip(0, 0, scale * width, scale * height);
    if (pClip) {
        const float left = std::max(clip.X, pClip->X - shift.X);
        const float top = std::max(clip.Y, pClip->Y - shift.Y);
        const float right = std::min(clip.GetRight(), pClip->GetRight() - shift.X);
        const float bottom = std::min(clip.GetBottom(), pClip->GetBottom() - shift.Y);
        clip = RectF(left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top));
    }
    Gdiplus::Matrix saved;
    pGraphics->GetTransform(&saved);
    saved.TransformVectors(&shift);
    pGraphics->TranslateTransform(shift.X, shift.Y, Gdiplus::MatrixOrderAppend);
    CInstViewBase::L2R_Draw(id, pGraphics, origin, scale, &clip, flags, index);
    pGraphics->SetTransform(&saved);
}

void CInstViewSection::L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index)
{
    if (!pEvent)
        return;
    const PointF p = Position(id);
    PassMovedEvent(this, id, pEvent, PointF(pEvent->m_point.X - p.X, pEvent->m_point.Y - p.Y), index);
}

CMouseCursorInfo* CInstViewSection::L2R_GetMousePositionInfo(DWORD id, const PointF& point, int index)
{
    const PointF p = Position(id);
    const PointF q(point.X - p.X, point.Y - p.Y);
    if (q.X < 0 || q.Y < 0)
        return nullptr;
    if (HasInputLink(this, 3) && q.X > ReadFloat(this, 3, id))
        return nullptr;
    if (HasInputLink(this, 4) && q.Y > ReadFloat(this, 4, id))
        return nullptr;
    return CInstViewBase::L2R_GetMousePositionInfo(id, q, index);
}

void CInstViewSection::L2R_GetGuiItems(DWORD id, std::vector<CGuiItemRef>& items, int index)
{
    CollectThrough(this, this, id, items, index);
}

void CInstViewSection::R2L_RedrawArea(DWORD id, const RectF& area, int index)
{
    CInstViewBase::R2L_RedrawArea(id, Outward(id, area), index);
}

CSchematicControlArea* CInstViewSection::R2L_GetWndArea(DWORD id, const RectF& area, float scale, int index)
{
    return CInstViewBase::R2L_GetWndArea(id, Outward(id, area), scale, index);
}

RectF* CInstViewSection::R2L_GetViewArea(DWORD id, int index)
{
    const RectF* pAbove = CInstViewBase::R2L_GetViewArea(id, index);
    if (!pAbove)
        return nullptr;
    m_viewArea = *pAbove;
    if (HasInputLink(this, 3))
        m_viewArea.Width = std::min(ReadFloat(this, 3, id), pAbove->Width);
    if (HasInputLink(this, 4))
        m_viewArea.Height = std::min(ReadFloat(this, 4, id), pAbove->Height);
    return &m_viewArea;
}

RectF CInstViewSection::MapToView(const RectF& rect)
{
    const PointF p = Position(NewTriggerId());
    return RectF(rect.X + p.X, rect.Y + p.Y, rect.Width, rect.Height);
}

RectF CInstViewSection::MapFromView(const RectF& rect)
{
    const PointF p = Position(NewTriggerId());
    return RectF(rect.X - p.X, rect.Y - p.Y, rect.Width, rect.Height);
}

// ---- measuring ---------------------------------------------------------------------------------

RectF* CInstViewArea::R2L_GetArea(DWORD id, int index)
{
    (void)index;
    const RectF* pView = UpstreamViewArea(this, id);
    if (!pView)
        return nullptr;
    m_area = RectF(0, 0, pView->Width, pView->Height);
    return &m_area;
}

void CInstViewArea::L2R_ViewAreaChanged(DWORD id, int index)
{
    (void)index;
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(id);
}

float CInstViewSize::R2L_GetFloat(DWORD id, int index)
{
    const RectF* pView = UpstreamViewArea(this, id);
    if (!pView)
        return 0.0f;
    return index == 0 ? pView->Width : index == 1 ? pView->Height : 0.0f;
}

void CInstViewSize::L2R_ViewAreaChanged(DWORD id, int index)
{
    (void)id, (void)index;
    for (int n : {0, 1}) {
        if (CConnectorOut* pOut = GetOutput(n))
            pOut->Trigger(NewTriggerId());
    }
}

void CInstViewMouseMove::L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index)
{
    (void)id, (void)index;
    if (!pEvent || (pEvent->m_kind != kMouseMove && pEvent->m_kind != kMouseCapturedMove))
        return;
    m_point = pEvent->m_point;
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(NewTriggerId());
}

PointF CInstViewMouseMove::R2L_GetPoint(DWORD id, int index)
{
    (void)id;
    return index == 0 ? m_point : PointF(0, 0);
}

// ---- resize ------------------------------------------------------------------------------------

void CInstViewResize::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index != 3)
        return;
    CConnectorIn* pView = GetInput(0);
    CInstModuleGui* pGui = pView ? pView->R2L_GetModuleGui(NewTriggerId()) : nullptr;
    if (!pGui)
        return;
    const DWORD readId = NewTriggerId();
    const RectF current = pGui->GetPanelArea();
    pGui->SetPanelArea(false, RectF(current.X, current.Y, ReadFloat(this, 1, readId), ReadFloat(this, 2, readId)));
    if (CConnectorIn* pGuiView = pGui->GetInput(0))
        pGuiView->R2L_Redraw(NewTriggerId());
    CSynth* pSynth = GetSynth();
    CInstCustom* pModule = pGui->GetParent();
    if (pSynth && pModule && pSynth->m_pShownModule && pModule->GetParent() == pSynth->m_pShownModule)
        pSynth->QueueRedraw(nullptr, RectF(), false);
}

bool CInstViewResize::IsInputLinked(int index)
{
    (void)index;
    return false;
}

// ---- cache -------------------------------------------------------------------------------------

CInstViewCache::CInstViewCache(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstViewBase(typeId, pParent, pPosition)
{
}

CInstViewCache::~CInstViewCache() = default;

void CInstViewCache::L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const PointF& origin, float scale,
                              const RectF* pClip, int flags, int index)
{
    (void)pClip;
    if (index != 0 || !pGraphics)
        return;
    if (!m_pBitmap || m_step != scale) {
        const RectF* pView = UpstreamViewArea(this, id);
        if (!pView)
            return;
        m_pBitmap.reset();
        const double w = std::floor(static_cast<double>(scale) * pView->Width);
        const double h = std::floor(static_cast<double>(scale) * pView->Height);
        // A view too large for a bitmap draws its chain straight through.
        constexpr double kLargest = 16384;
        if (!(w >= 1 && h >= 1 && w <= kLargest && h <= kLargest)) {
            CInstViewBase::L2R_Draw(id, pGraphics, origin, scale, pClip, flags, index);
            return;
        }
        m_pBitmap = std::make_unique<Gdiplus::Bitmap>(static_cast<INT>(w), static_cast<INT>(h), PixelFormat32bppARGB);
        m_step = scale;
        Gdiplus::Graphics cacheGraphics(m_pBitmap.get());
        const CAntiAliasScope smooth(&cacheGraphics, false);
        CInstViewBase::L2R_Draw(id, &cacheGraphics, PointF(0, 0), scale, nullptr, flags, index);
    }
    pGraphics->DrawImage(m_pBitmap.get(), -origin.X, -origin.Y);
}

void CInstViewCache::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index == 1)
        m_pBitmap.reset();
}

void CInstViewCache::L2R_ViewAreaChanged(DWORD id, int index)
{
    m_pBitmap.reset();
    CInstViewBase::L2R_ViewAreaChanged(id, index);
}

void CInstViewCache::R2L_Redraw(DWORD id, int index)
{
    m_pBitmap.reset();
    CInstViewBase::R2L_Redraw(id, index);
}

void CInstViewCache::R2L_RedrawArea(DWORD id, const RectF& area, int index)
{
    m_pBitmap.reset();
    CInstViewBase::R2L_RedrawArea(id, area, index);
}
