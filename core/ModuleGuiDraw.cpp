// The module GUI's drawing: into a parent panel directly, and into the module's face through two
// cached images of the whole panel.
#include <algorithm>
#include <cmath>

#include "components/gui/DrawingScopes.h"
#include "core/Connector.h"
#include "core/InstCustom.h"
#include "core/ModuleGui.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Graphics.h"
#include "plugin/RunMode.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// Below this a width or height counts as nothing.
constexpr float kAreaEpsilon = 1.1920929e-7f;
// Cleared parts of a reused image: transparent white.
constexpr Gdiplus::ARGB kClearedPanel = 0x00FFFFFF;

bool HasArea(const RectF& rect) { return rect.Width > kAreaEpsilon && rect.Height > kAreaEpsilon; }

RectF Intersect(const RectF& a, const RectF& b)
{
    const float left = std::max(a.X, b.X);
    const float top = std::max(a.Y, b.Y);
    const float right = std::min(a.GetRight(), b.GetRight());
    const float bottom = std::min(a.GetBottom(), b.GetBottom());
    if (right <= left || bottom <= top)
        return RectF(left, top, 0.0f, 0.0f);
    return RectF(left, top, right - left, bottom - top);
}

bool Covers(const RectF& area, float width, float height)
{
    return area.X <= 0 && area.Y <= 0 && area.GetRight() >= width && area.GetBottom() >= height;
}

} // namespace

void CInstModuleGui::L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const PointF& origin, float scale,
                              const RectF* pClip, int flags, int index)
{
    (void)index;
    if (!m_showInParent || (m_pSynth && static_cast<int>(id) == m_lastId))
        return;
    m_lastId = static_cast<int>(id);
    if (!pGraphics)
        return;

    const RectF panel = GetPanelArea();
    RectF area(panel.X * scale, panel.Y * scale, panel.Width * scale, panel.Height * scale);
    const PointF scaledOrigin(area.X, area.Y);
    RectF clipArea = area;
    if (pClip) {
        clipArea = Intersect(area, *pClip);
        if (!HasArea(clipArea))
            return;
    }

    // The panel's pixels and a margin that keeps anti-aliased edges; at the schematic's own zoom
    // the panel lies on whole pixels and needs only its last row and column.
    RectF clip(area.X - origin.X, area.Y - origin.Y, area.Width, area.Height);
    if (scale != 8.0f)
        clip.Inflate(1.0f, 1.0f);
    clip.Width += 1.0f;
    clip.Height += 1.0f;
    CClipScope clipScope(pGraphics, clip, Gdiplus::CombineModeIntersect);

    clipArea.Offset(-scaledOrigin.X, -scaledOrigin.Y);
    const PointF panelOrigin = origin - scaledOrigin;
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->L2R_Draw(id, pGraphics, panelOrigin, scale, &clipArea, flags);
}

void CInstModuleGui::DrawPanel(const PointF& position, Gdiplus::Graphics* pGraphics, float scale, const RectF* pClip,
                               int flags)
{
    if (!pGraphics || !std::isfinite(scale) || scale <= 0)
        return;
    const double pixelWidth = std::ceil(static_cast<double>(m_panelRect.Width) * scale);
    const double pixelHeight = std::ceil(static_cast<double>(m_panelRect.Height) * scale);
    if (!(pixelWidth >= 1 && pixelHeight >= 1 && pixelWidth <= Gdiplus::kMaxImageSide &&
          pixelHeight <= Gdiplus::kMaxImageSide))
        return;
    const int pw = static_cast<int>(pixelWidth);
    const int ph = static_cast<int>(pixelHeight);
    const RectF whole(0, 0, static_cast<float>(pw), static_cast<float>(ph));
    const RectF dirty = pClip ? Intersect(*pClip, whole) : whole;
    if (!HasArea(dirty))
        return;

    Gdiplus::Bitmap* pBitmap = GetPanelBitmap(scale, pw, ph, dirty, flags);
    if (!pBitmap)
        return;
    const PointF at(position.X * scale, position.Y * scale);
    if (pClip)
        pGraphics->DrawImage(pBitmap, RectF(at.X + dirty.X, at.Y + dirty.Y, dirty.Width, dirty.Height), dirty.X,
                             dirty.Y, dirty.Width, dirty.Height, Gdiplus::UnitPixel);
    else
        pGraphics->DrawImage(pBitmap, RectF(at.X, at.Y, whole.Width, whole.Height), 0, 0, whole.Width, whole.Height,
                             Gdiplus::UnitPixel);

    // The plug-in runtimes keep images only of panels on the shown module's face.
    const int mode = GetRunMode();
    if (mode != kRunModeVst2 && mode != kRunModeVst3)
        return;
    const CInstCustom* pShown = m_pSynth ? m_pSynth->m_pShownModule : nullptr;
    if (pShown && m_pParentInstCustom && m_pParentInstCustom->GetParent() == pShown)
        return;
    for (Gdiplus::Bitmap*& pSlot : m_panelCache) {
        if (pSlot == pBitmap) {
            delete pSlot;
            pSlot = nullptr;
        }
    }
}

Gdiplus::Bitmap* CInstModuleGui::GetPanelBitmap(float scale, int pixelWidth, int pixelHeight, const RectF& dirty,
                                                int flags)
{
    if (pixelWidth < 1 || pixelHeight < 1)
        return nullptr;
    int slot = 0;
    if ((flags & kPanelSlotFlagMask) == kPanelSecondSlotFlags) {
        if (m_panelCache[0])
            return m_panelCache[0];
        slot = 1;
    }
    Gdiplus::Bitmap*& pBitmap = m_panelCache[slot];
    if (pBitmap && (static_cast<int>(pBitmap->GetWidth()) != pixelWidth ||
                    static_cast<int>(pBitmap->GetHeight()) != pixelHeight)) {
        delete pBitmap;
        pBitmap = nullptr;
    }
    if (pBitmap && !(flags & kPanelRedrawFlag))
        return pBitmap;

    const float width = static_cast<float>(pixelWidth);
    const float height = static_cast<float>(pixelHeight);
    RectF area = dirty;
    const bool bReused = pBitmap != nullptr;
    if (!pBitmap) {
        pBitmap = new Gdiplus::Bitmap(pixelWidth, pixelHeight, PixelFormat32bppPARGB);
        if (pBitmap->GetLastStatus() != Gdiplus::Ok) {
            delete pBitmap;
            pBitmap = nullptr;
            return nullptr;
        }
        area = RectF(0, 0, width, height);
    }

    Gdiplus::Graphics graphics(pBitmap);
    if (bReused) {
        if (Covers(area, width, height)) {
            graphics.Clear(Gdiplus::Color(kClearedPanel));
        } else {
            const Gdiplus::CompositingMode saved = graphics.GetCompositingMode();
            graphics.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
            Gdiplus::SolidBrush clearBrush{Gdiplus::Color(kClearedPanel)};
            graphics.FillRectangle(&clearBrush, area);
            graphics.SetCompositingMode(saved);
        }
    }

    CClipScope clipScope(&graphics, area, Gdiplus::CombineModeReplace);
    CAntiAliasScope antiAlias(&graphics, false);
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->L2R_Draw(m_pSynth ? NewTriggerId() : 1, &graphics, PointF(0, 0), scale, &area, flags);
    return pBitmap;
}
