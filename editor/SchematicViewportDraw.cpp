// The viewport's painting: background and grid, the shown module's contents and the selection layer.
#include <algorithm>
#include <cmath>
#include <memory>

#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "core/Connector.h"
#include "core/InstCustom.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "editor/SchematicViewport.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/StyleFonts.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/gdiplus/Pens.h"
#include "plugin/AppSettings.h"
#include "plugin/RunMode.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

DWORD StyleColour(int id) { return GetSchematicStyle(id).m_color; }
float StyleFloat(int id) { return GetSchematicStyle(id).m_float; }

bool Intersect(RectF& out, const RectF& a, const RectF& b)
{
    const float x0 = std::max(a.X, b.X), y0 = std::max(a.Y, b.Y);
    const float x1 = std::min(a.X + a.Width, b.X + b.Width), y1 = std::min(a.Y + a.Height, b.Y + b.Height);
    if (x1 <= x0 || y1 <= y0)
        return false;
    out = RectF(x0, y0, x1 - x0, y1 - y0);
    return true;
}

// The bits the viewport adds to those the contents know.
constexpr int kDrawEveryCall = 0x01;
constexpr int kDrawEmphasis = 0x100;

int LinksOnTopFlag() { return GetAppSettings().m_bLinksOnTop ? kDrawComponentsBeforeLinks : 0; }

// Corner sizes are twice the radius.
constexpr float kSelectionRadiusSquares = 2.0f;

bool HasLinkToItself(const CSchematicItem& item)
{
    CInst* pInst = item.GetInst();
    CInstCustom* pParent = pInst ? pInst->GetParent() : nullptr;
    if (!pParent)
        return false;
    for (CLink* pLink : pParent->GetModuleContents().GetLinks()) {
        if (pLink->GetFrom() && pLink->GetTo() && pLink->GetFrom()->GetOwner() == pInst &&
            pLink->GetTo()->GetOwner() == pInst)
            return true;
    }
    return false;
}

} // namespace

// ---- background and grid ------------------------------------------------------------------------

void CSchematicViewport::DrawBackground(Gdiplus::Graphics* pGraphics, const RectF& r, const PointF& o)
{
    if (!pGraphics)
        return;
    if (GetRunMode() != kRunModeEditor) {
        const DWORD colour = m_pSynth ? m_pSynth->m_backgroundColour : 0xFFFFFFFFu;
        Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
        pGraphics->FillRectangle(&brush, r);
        return;
    }
    const float z = GetZoom();
    const RectF area(-o.X, -o.Y, kSchematicAreaSize * z, kSchematicAreaSize * z);
    const bool border = r.X + r.Width > area.X + area.Width - 2 * z || r.Y + r.Height > area.Y + area.Height - 2 * z;
    if (border) {
        Gdiplus::SolidBrush outside{Gdiplus::Color(StyleColour(SchematicStyle::ColorNonGridBackground))};
        pGraphics->FillRectangle(&outside, r);
    }
    RectF inside;
    if (Intersect(inside, r, area)) {
        Gdiplus::SolidBrush fill{Gdiplus::Color(StyleColour(SchematicStyle::ColorGridBackground))};
        pGraphics->FillRectangle(&fill, inside);
        DrawGrid(pGraphics, inside, o);
    }
    if (border) {
        const float w = 1.5f * z + 4;
        Gdiplus::Pen pen(Gdiplus::Color(StyleColour(SchematicStyle::ColorGridEnd)), w);
        pen.SetAlignment(Gdiplus::PenAlignmentInset);
        pGraphics->DrawRectangle(&pen, -o.X - w, -o.Y - w, kSchematicAreaSize * z + 2 * w, kSchematicAreaSize * z + 2 * w);
    }
}

void CSchematicViewport::DrawGrid(Gdiplus::Graphics* pGraphics, const RectF& r, const PointF& o)
{
    const float z = m_pSynth ? GetZoom() : kItemDefaultZoom;
    if (z <= 0)
        return;
    const DWORD major = StyleColour(SchematicStyle::ColorGridMajor);
    const DWORD minor = StyleColour(SchematicStyle::ColorGridMinor);
    if (!m_pGridTile || z != m_gridTileZoom || major != m_gridTileMajor || minor != m_gridTileMinor) {
        delete m_pGridTile;
        const int s = static_cast<int>(std::lround(10 * z));
        m_pGridTile = new Gdiplus::Bitmap(s, s, PixelFormat32bppPARGB);
        {
            Gdiplus::Graphics tile(m_pGridTile);
            tile.Clear(Gdiplus::Color(0, 0, 0, 0));
            Gdiplus::SolidBrush majorBrush{Gdiplus::Color(major)};
            Gdiplus::SolidBrush minorBrush{Gdiplus::Color(minor)};
            int k = 0;
            for (float v = 0; v < static_cast<float>(s); v = static_cast<float>(++k) * z) {
                const Gdiplus::SolidBrush* pBrush = k % 5 == 0 ? &majorBrush : &minorBrush;
                // One-pixel fills rather than lines, so the lines stay sharp at every zoom.
                const float at = std::floor(v);
                tile.FillRectangle(pBrush, at, 0.0f, 1.0f, static_cast<float>(s));
                tile.FillRectangle(pBrush, 0.0f, at, static_cast<float>(s), 1.0f);
            }
        }
        m_gridTileZoom = z;
        m_gridTileMajor = major;
        m_gridTileMinor = minor;
        m_gridTileSize = s / 2;
    }
    const int t = m_gridTileSize;
    if (t <= 0)
        return;
    const auto phase = [t](float offset) {
        const int v = static_cast<int>(offset) % t;
        return static_cast<float>(v < 0 ? v + t : v);
    };
    Gdiplus::TextureBrush brush(m_pGridTile, Gdiplus::WrapModeTile,
                                RectF(phase(o.X), phase(o.Y), static_cast<float>(t), static_cast<float>(t)));
    pGraphics->FillRectangle(&brush, RectF(r.X - 1, r.Y - 1, r.Width + 2, r.Height + 2));
}

// ---- contents -----------------------------------------------------------------------------------

void CSchematicViewport::DrawContents(Gdiplus::Graphics* pGraphics, const RectF* pViewClip, int flags,
                                      const std::vector<CInst*>& listed, const std::vector<CInst*>& skipped,
                                      const std::vector<CLink*>& skippedLinks)
{
    CInstCustom* pModule = ShownModule();
    if (!pModule)
        return;
    const PointF o = GetScrollOffset();
    const Gdiplus::GraphicsState state = pGraphics->Save();
    pGraphics->TranslateTransform(-o.X, -o.Y);
    RectF clip;
    if (pViewClip)
        clip = RectF(pViewClip->X + o.X, pViewClip->Y + o.Y, pViewClip->Width, pViewClip->Height);
    pModule->GetModuleContents().Draw(pGraphics, GetZoom(), pViewClip ? &clip : nullptr, flags, listed, skipped,
                                      skippedLinks);
    pGraphics->Restore(state);
}

void CSchematicViewport::DrawView(Gdiplus::Graphics* pGraphics, const RectF& r, bool emphasis)
{
    DrawBackground(pGraphics, r, GetScrollOffset());
    if (!m_pSynth || !pGraphics)
        return;
    CAntiAliasScope smooth(pGraphics, false);
    const int flags = kDrawEveryCall | kDrawLinksNearListed | LinksOnTopFlag() | (emphasis ? kDrawEmphasis : 0);
    if (!m_solo.IsEmpty()) {
        DrawContents(pGraphics, &r, kDrawEveryCall | kDrawNoLinks, {m_solo.GetInst()});
        return;
    }
    if (GetRunMode() == kRunModeEditor) {
        DrawContents(pGraphics, &r, flags, {}, m_baseSkipped, m_baseSkippedLinks);
        return;
    }
    // The runtimes show the front panel of the module placed at the view's top-left corner.
    CSchematicItem panel;
    if (!ItemAt(GetScrollOffset(), panel))
        return;
    DrawContents(pGraphics, &r, flags, {panel.GetInst()});
}

void CSchematicViewport::DrawViewWithSelection(Gdiplus::Graphics* pGraphics, const RectF& r, bool showLabels)
{
    DrawBackground(pGraphics, r, GetScrollOffset());
    if (!m_pSynth || !pGraphics)
        return;
    DrawContents(pGraphics, &r, kDrawEveryCall | LinksOnTopFlag(), {});
    DrawSelection(pGraphics, r, false, false, showLabels, false);
}

void CSchematicViewport::DrawItemArea(Gdiplus::Graphics* pGraphics, const RectF& r, const CSchematicItem& item)
{
    DrawBackground(pGraphics, r, GetScrollOffset());
    if (!m_pSynth || !pGraphics)
        return;
    if (!IsSelected(item) && !item.IsEmpty())
        DrawContents(pGraphics, &r, kDrawEveryCall | kDrawEmphasis | LinksOnTopFlag(), {item.GetInst()});
    DrawSelection(pGraphics, r, false, false, true, true);
}

void CSchematicViewport::DrawOverview(Gdiplus::Graphics* pGraphics, const RectF& r)
{
    DrawBackground(pGraphics, r, PointF(0, 0));
    CInstCustom* pModule = ShownModule();
    if (!m_pSynth || !pGraphics || !pModule)
        return;
    CAntiAliasScope smooth(pGraphics, false);
    pModule->GetModuleContents().Draw(pGraphics, GetZoom(), nullptr, kDrawEveryCall | LinksOnTopFlag(), {}, {});
}

void CSchematicViewport::DrawItems(Gdiplus::Graphics* pGraphics, const std::vector<CSchematicItem>& items,
                                   bool emphasis)
{
    if (items.empty() || !m_pSynth || !pGraphics)
        return;
    std::vector<CInst*> listed;
    for (const CSchematicItem& item : items)
        listed.push_back(item.GetInst());
    DrawContents(pGraphics, nullptr,
                 kDrawEveryCall | kDrawLinksNearListed | LinksOnTopFlag() | (emphasis ? kDrawEmphasis : 0), listed);
}

// ---- the selection layer ------------------------------------------------------------------------

bool CSchematicViewport::SquareCornerFor(bool dragging) const
{
    return m_selection.size() == 1 && !dragging && !HasLinkToItself(m_selection.front());
}

void CSchematicViewport::DrawSelection(Gdiplus::Graphics* pGraphics, const RectF& r, bool dragging, bool grayOut,
                                       bool showLabels, bool emphasis)
{
    if (!m_pSynth || !pGraphics)
        return;
    if (m_selection.empty())
        m_pHooks->SelectFollowed(*this);
    if (m_selection.empty())
        return;
    m_pHooks->DrawFollowBadges(*this, pGraphics);
    const PointF o = GetScrollOffset();
    const RectF rv(r.X + o.X, r.Y + o.Y, r.Width, r.Height);
    RectF overlap;
    if (!Intersect(overlap, GetSelectionExtents(true), rv))
        return;

    std::vector<CInst*> listed;
    for (const CSchematicItem& item : m_selection)
        listed.push_back(item.GetInst());
    const int under = kDrawEveryCall | kDrawLinksNearListed | kDrawFramedModulesAsConnectors;
    const int over = kDrawEveryCall | kDrawLinksNearListed | kDrawNoLinks | (emphasis ? kDrawEmphasis : 0);
    if (!m_decorateSelection) {
        DrawContents(pGraphics, nullptr, under, listed);
        DrawContents(pGraphics, nullptr, over, listed);
        return;
    }
    const CSchematicItem overlayItem = m_pHooks->GetOverlayItem(*this);
    const auto drawOverlay = [&](const CSchematicItem& item) {
        if (item.IsModule() && !item.IsEditPanelClosed() && item != overlayItem)
            m_pHooks->DrawOverlay(*this, pGraphics, item);
    };
    const std::vector<CSchematicItem> selection = m_selection;
    DrawContents(pGraphics, nullptr, under, listed);
    for (const CSchematicItem& item : selection)
        DrawSelectedItem(pGraphics, item, r, dragging, grayOut);
    DrawContents(pGraphics, nullptr, over, listed);
    if (selection.size() > 1) {
        const float z = GetZoom();
        for (const CSchematicItem& item : selection) {
            if (grayOut && !item.IsModule()) {
                Gdiplus::SolidBrush grey{Gdiplus::Color(StyleColour(SchematicStyle::ColorActiveSelectionGrayOutPrimitive))};
                const RectF v = ModuleToView(item.GetRect(z));
                const float c = 2 * kSelectionRadiusSquares * z;
                FillRoundRect(pGraphics, &grey, v, c, c, c, c);
            }
            DrawItemFrame(pGraphics, item, dragging);
            DrawSyncCount(pGraphics, item);
            drawOverlay(item);
        }
    } else {
        const CSchematicItem& item = selection.front();
        DrawSyncCount(pGraphics, item);
        DrawItemFrame(pGraphics, item, dragging);
        if (!dragging)
            DrawResizeCorner(pGraphics, item);
        drawOverlay(item);
    }
    if (!dragging) {
        DrawSelectionArea(pGraphics);
        if (showLabels && selection.size() == 1)
            DrawLongLabels(pGraphics, selection.front());
        m_pHooks->DrawActionBar(*this, pGraphics);
    }
    if (!overlayItem.IsEmpty() && IsSelected(overlayItem) && overlayItem.IsModule() && !overlayItem.IsEditPanelClosed())
        m_pHooks->DrawOverlay(*this, pGraphics, overlayItem);
}

void CSchematicViewport::DrawSelectedItem(Gdiplus::Graphics* pGraphics, const CSchematicItem& item, const RectF& r,
                                          bool dragging, bool grayOut)
{
    const float z = GetZoom();
    const RectF v = ModuleToView(item.GetRect(z));
    Gdiplus::GraphicsPath exclusion;
    bool hasExclusion = false;
    if (item.IsModule() && item.IsFrontPanelDrawn()) {
        AddRoundRectToPath(&exclusion, RectF(v.X + z + 1, v.Y, v.Width - 2 * z - 1, v.Height), 2 * z, 2 * z, 2 * z,
                           2 * z);
        hasExclusion = true;
    } else {
        const RectF panel = item.GetPanelArea(z);
        if (panel.Width > 0 && panel.Height > 0) {
            exclusion.AddRectangle(RectF(v.X + panel.X + 2 * z + 1, v.Y + panel.Y, panel.Width - 1, panel.Height));
            hasExclusion = true;
        }
    }
    if (!(grayOut && !item.IsModule())) {
        std::unique_ptr<CClipScope> clip;
        if (hasExclusion)
            clip = std::make_unique<CClipScope>(pGraphics, exclusion, Gdiplus::CombineModeExclude);
        const int id = item.GetFlash() ? SchematicStyle::ColorActiveSelectionFlashBackground
                                       : SchematicStyle::ColorActiveSelectionBackground;
        Gdiplus::SolidBrush brush{Gdiplus::Color(StyleColour(id))};
        const float c = 2 * kSelectionRadiusSquares * z;
        FillRoundRect(pGraphics, &brush, v, c, c, c, SquareCornerFor(dragging) ? 0.0f : c);
    }
    if (item.IsModule() && hasExclusion) {
        CClipScope clip(pGraphics, exclusion, Gdiplus::CombineModeIntersect);
        RectF repaint;
        if (Intersect(repaint, v, r))
            DrawBackground(pGraphics, repaint, GetScrollOffset());
    }
}

void CSchematicViewport::DrawItemFrame(Gdiplus::Graphics* pGraphics, const CSchematicItem& item, bool dragging)
{
    const float z = GetZoom();
    const int id = item.GetFlash() ? SchematicStyle::ColorActiveSelectionFlashBorder
                                   : SchematicStyle::ColorActiveSelectionBorder;
    Gdiplus::Pen pen(Gdiplus::Color(StyleColour(id)), StyleFloat(SchematicStyle::FloatActiveSelection) * z);
    const float c = 2 * kSelectionRadiusSquares * z;
    const bool square = m_selection.size() == 1 && !dragging;
    DrawRoundRect(pGraphics, &pen, ModuleToView(item.GetRect(z)), c, c, c, square ? 0.0f : c);
}

void CSchematicViewport::DrawResizeCorner(Gdiplus::Graphics* pGraphics, const CSchematicItem& item)
{
    if (!item.IsResizable())
        return;
    const float z = GetZoom();
    const PointF o = GetScrollOffset();
    const float handle = StyleFloat(SchematicStyle::FloatActiveSelectionResizeHandle);
    const float m = handle * 0.5f + 1.5f;
    const RectF grid = item.GetRect(1.0f);
    const float e = (grid.X + grid.Width - m) * z - o.X;
    const float g = (grid.Y + grid.Height - m) * z - o.Y;
    const float s = 1.25f * z;
    Gdiplus::GraphicsPath path;
    path.AddLine(e + s, g + s / 3, e + s, g + s / 2);
    path.AddArc(e, g, s, s, 0.0f, 90.0f);
    path.AddLine(e + s / 2, g + s, e + s / 3, g + s);
    const int id = item.GetFlash() ? SchematicStyle::ColorActiveSelectionFlashResizeHandle
                                   : SchematicStyle::ColorActiveSelectionResizeHandle;
    Gdiplus::Pen pen(Gdiplus::Color(StyleColour(id)), handle * z);
    pGraphics->DrawPath(&pen, &path);
}

void CSchematicViewport::DrawSyncCount(Gdiplus::Graphics* pGraphics, const CSchematicItem& item)
{
    CInstCustom* pModule = item.GetModule();
    if (!pModule)
        return;
    const int n = pModule->GetSyncCount();
    if (n < 2)
        return;
    const float b = pModule->HasError() && !pModule->GetCurrentGui() ? 5.0f : 3.0f;
    const RectF grid = item.GetRect(1.0f);
    if (grid.Width - (b + 1) <= 0)
        return;
    const float z = GetZoom();
    const PointF o = GetScrollOffset();
    const RectF box((grid.X + b) * z - o.X, grid.Y * z - o.Y, (grid.Width - b + 1) * z, grid.Height * z);
    CString text;
    text.Format("x%d ", n);
    std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(14, z));
    DrawStringInRect(pGraphics, box, text, pFont.get(), Gdiplus::Color(StyleColour(SchematicStyle::ColorModuleSyncCount)),
                     0, 2, false);
}

void CSchematicViewport::DrawSelectionArea(Gdiplus::Graphics* pGraphics)
{
    if (m_selection.size() < 2 && !HasLinkToItself(m_selection.front()))
        return;
    const float z = GetZoom();
    const RectF area = ModuleToView(GetSelectionBounds(true, false, false));
    Gdiplus::Pen pen(Gdiplus::Color(StyleColour(SchematicStyle::ColorActiveSelectionAreaBorder)),
                     StyleFloat(SchematicStyle::FloatActiveSelectionArea) * z);
    pen.SetDashStyle(Gdiplus::DashStyleDash);
    const float c = 2 * kSelectionRadiusSquares * z;
    DrawRoundRect(pGraphics, &pen, area, c, c, c, 0.0f);
}

void CSchematicViewport::DrawLongLabels(Gdiplus::Graphics* pGraphics, const CSchematicItem& item)
{
    const float z = GetZoom();
    const RectF v = ModuleToView(item.GetRect(z));
    const float grow = StyleFloat(SchematicStyle::FloatActiveSelection) * z / 2;
    CClipScope clip(pGraphics, RectF(v.X - grow, v.Y - grow, v.Width + 2 * grow, v.Height + 2 * grow),
                    Gdiplus::CombineModeExclude);
    CAntiAliasScope smooth(pGraphics, false);
    std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(9, 1.1f * z));
    Gdiplus::SolidBrush fill{Gdiplus::Color(StyleColour(SchematicStyle::ColorConnectorLongLabelBackground))};
    Gdiplus::Pen border(Gdiplus::Color(StyleColour(SchematicStyle::ColorConnectorLongLabelBorder)),
                        StyleFloat(SchematicStyle::FloatConnectorLongLabelBorder) * z);
    const float c = 2 * StyleFloat(SchematicStyle::FloatConnectorLongLabelCorner) * z;
    for (int i = 0; i < item.GetConnectorCount(); ++i) {
        CConnectorBase* pConnector = item.GetConnector(i);
        if (!pConnector || pConnector->GetLabel().IsEmpty())
            continue;
        const RectF label = GetConnectorLabelRect(item, i);
        if (label.Width <= 0 || label.Height <= 0)
            continue;
        const RectF lv = ModuleToView(label);
        const bool input = item.IsInputIndex(i);
        const float left = input ? c : 0.0f, right = input ? 0.0f : c;
        FillRoundRect(pGraphics, &fill, lv, left, right, right, left);
        DrawRoundRect(pGraphics, &border, lv, left, right, right, left);
        DrawStringInRect(pGraphics, RectF(lv.X, lv.Y + 0.1f * z, lv.Width, lv.Height), LongLabelText(pConnector->GetLabel()),
                         pFont.get(), Gdiplus::Color(StyleColour(SchematicStyle::ColorConnectorLongLabelText)), 1, 1,
                         false);
    }
}
