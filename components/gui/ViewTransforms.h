#pragma once
// View components that change a view's geometry on the way down (scale, section), report its size
// (area, size, mouse position), resize the front panel, or keep what lies behind them in a bitmap
// (cache). User-interface thread, except redraw requests, which come from any thread that changes
// values.

#include <memory>

#include "components/gui/ViewBase.h"
#include "core/ModuleGuiRecords.h"

namespace Gdiplus {
class Bitmap;
}

// 1109: input 1 Float factor k = |input|, 0 read as 1. One grid unit behind is k units in front.
class CInstViewScale : public CInstViewBase, public IGuiItemTransform {
public:
    using CInstViewBase::CInstViewBase;
    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF* pClip, int flags, int index) override;
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index) override;
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, int index) override;
    void L2R_GetGuiItems(DWORD id, std::vector<CGuiItemRef>& items, int index) override;
    void R2L_RedrawArea(DWORD id, const Gdiplus::RectF& area, int index) override;
    Gdiplus::RectF* R2L_GetViewArea(DWORD id, int index) override;
    CSchematicControlArea* R2L_GetWndArea(DWORD id, const Gdiplus::RectF& area, float scale, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;

    Gdiplus::RectF MapToView(const Gdiplus::RectF& rect) override;
    Gdiplus::RectF MapFromView(const Gdiplus::RectF& rect) override;

private:
    float Factor(DWORD id);
    Gdiplus::RectF m_viewArea;
};

// 162 (superseded): inputs 1 x factor, 2 y factor, applied to the world transform. Redraw areas
// from behind it are dropped.
class CInstViewScaleSupersed : public CInstViewBase {
public:
    using CInstViewBase::CInstViewBase;
    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF* pClip, int flags, int index) override;
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index) override;
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, int index) override;
    void R2L_RedrawArea(DWORD id, const Gdiplus::RectF& area, int index) override;

private:
    // The point divided by the factors; a factor of 0 leaves its coordinate as it is.
    Gdiplus::PointF Unscale(DWORD id, const Gdiplus::PointF& point);
};

// 84: inputs 1 x, 2 y, 3 width, 4 height (each unlinked: the view's). A point p behind the section
// is p + (x, y) in front of it.
class CInstViewSection : public CInstViewBase, public IGuiItemTransform {
public:
    using CInstViewBase::CInstViewBase;
    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF* pClip, int flags, int index) override;
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index) override;
    CMouseCursorInfo* L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, int index) override;
    void L2R_GetGuiItems(DWORD id, std::vector<CGuiItemRef>& items, int index) override;
    void R2L_RedrawArea(DWORD id, const Gdiplus::RectF& area, int index) override;
    Gdiplus::RectF* R2L_GetViewArea(DWORD id, int index) override;
    CSchematicControlArea* R2L_GetWndArea(DWORD id, const Gdiplus::RectF& area, float scale, int index) override;

    Gdiplus::RectF MapToView(const Gdiplus::RectF& rect) override;
    Gdiplus::RectF MapFromView(const Gdiplus::RectF& rect) override;

private:
    Gdiplus::PointF Position(DWORD id);
    // The area moved into the view in front, its size limited to a linked width and height.
    Gdiplus::RectF Outward(DWORD id, const Gdiplus::RectF& area);
    Gdiplus::RectF m_viewArea;
};

// 420: output 0 Area, (0, 0, width, height) of the view above.
class CInstViewArea : public CInst {
public:
    using CInst::CInst;
    Gdiplus::RectF* R2L_GetArea(DWORD id, int index) override;
    void L2R_ViewAreaChanged(DWORD id, int index) override;

private:
    Gdiplus::RectF m_area;
};

// 421: outputs 0 width and 1 height of the view above.
class CInstViewSize : public CInst {
public:
    using CInst::CInst;
    float R2L_GetFloat(DWORD id, int index) override;
    void L2R_ViewAreaChanged(DWORD id, int index) override;
};

// 395: output 0 Point, the position of the latest move over the view.
class CInstViewMouseMove : public CInst {
public:
    using CInst::CInst;
    void L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index) override;
    Gdiplus::PointF R2L_GetPoint(DWORD id, int index) override;

private:
    Gdiplus::PointF m_point;
};

// 12: a trigger at input 3 sizes the panel of the module GUI at the top to inputs 1 and 2.
class CInstViewResize : public CInstViewBase {
public:
    using CInstViewBase::CInstViewBase;
    void L2R_TriggerId(DWORD id, int index) override;
    bool IsInputLinked(int index) override;
};

// 609: the chain behind it drawn once into a bitmap per step and copied on later passes; a trigger
// at input 1, a size change or a redraw from behind drops the bitmap.
class CInstViewCache : public CInstViewBase {
public:
    CInstViewCache(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstViewCache() override;
    void L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                  const Gdiplus::RectF* pClip, int flags, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    void L2R_ViewAreaChanged(DWORD id, int index) override;
    void R2L_Redraw(DWORD id, int index) override;
    void R2L_RedrawArea(DWORD id, const Gdiplus::RectF& area, int index) override;

    bool HasCachedBitmap() const { return m_pBitmap != nullptr; }

private:
    std::unique_ptr<Gdiplus::Bitmap> m_pBitmap;
    float m_step = 0;
};
