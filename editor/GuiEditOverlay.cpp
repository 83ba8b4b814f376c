#include "editor/GuiEditOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "components/gui/DrawingFunctions.h"
#include "core/InstCustom.h"
#include "core/ModuleGui.h"
#include "core/Wireless.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/StyleFonts.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/gdiplus/Pens.h"
#include "platform/win32/Window.h"
#include "plugin/AppSettings.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
using Gdiplus::SizeF;
namespace S = SchematicStyle;

namespace {

constexpr float kTiny = 1.1920929e-7f;
constexpr unsigned kCoordFont = 36;
constexpr int kHandleBits[4] = {1, 2, 4, 8};

Gdiplus::Color StyleColor(int id) { return Gdiplus::Color(GetSchematicStyle(id).m_color); }
float StyleFloat(int id) { return GetSchematicStyle(id).m_float; }
bool KeyDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

RectF Scaled(const RectF& r, float z) { return RectF(r.X * z, r.Y * z, r.Width * z, r.Height * z); }

bool ContainsHalfOpen(const RectF& r, const PointF& p)
{
    return p.X >= r.X && p.X < r.X + r.Width && p.Y >= r.Y && p.Y < r.Y + r.Height;
}

bool Overlaps(const RectF& a, const RectF& b)
{
    return a.X < b.GetRight() && b.X < a.GetRight() && a.Y < b.GetBottom() && b.Y < a.GetBottom();
}

RectF Grown(const RectF& r, float d) { return RectF(r.X - d, r.Y - d, r.Width + 2 * d, r.Height + 2 * d); }

// Half away from zero, to two decimals.
double RoundTwo(double v) { return static_cast<double>(static_cast<long long>(v * 100 + (v < 0 ? -0.5 : 0.5))) / 100; }

bool SameGui(const CGuiItemRef& a, const CGuiItemRef& b) { return a.GetGui() == b.GetGui(); }

std::unique_ptr<Gdiplus::Pen> StylePen(int colourId, float width, Gdiplus::DashStyle dash)
{
    auto pPen = std::make_unique<Gdiplus::Pen>(StyleColor(colourId), width);
    pPen->SetDashStyle(dash);
    return pPen;
}

} // namespace

RectF UnionRect(const RectF& a, const RectF& b)
{
    if (a.Width <= 0 && a.Height <= 0)
        return b;
    if (b.Width <= 0 && b.Height <= 0)
        return a;
    const float l = std::min(a.X, b.X), t = std::min(a.Y, b.Y);
    const float r = std::max(a.GetRight(), b.GetRight()), bo = std::max(a.GetBottom(), b.GetBottom());
    return RectF(l, t, r - l, bo - t);
}

RectF NormalisedRect(const RectF& r)
{
    return RectF(std::min(r.X, r.X + r.Width), std::min(r.Y, r.Y + r.Height), std::fabs(r.Width),
                 std::fabs(r.Height));
}

RectF GuiAlignHandleRect(const RectF& r, int bit, float z)
{
    switch (bit) {
    case 1: return r.Height > 2 * z ? RectF(r.X - z / 2, r.Y + (r.Height - z) / 2, z, z) : RectF();
    case 2: return r.Width > 2 * z ? RectF(r.X + (r.Width - z) / 2, r.Y - z / 2, z, z) : RectF();
    case 4: return r.Height > 2 * z ? RectF(r.X + r.Width - z / 2, r.Y + (r.Height - z) / 2, z, z) : RectF();
    case 8: return r.Width > 2 * z ? RectF(r.X + (r.Width - z) / 2, r.Y + r.Height - z / 2, z, z) : RectF();
    default: return RectF();
    }
}

// ---- state ----------------------------------------------------------------------------------------

void CGuiEditOverlay::Attach(const CSchematicItem& item)
{
    if (item.IsEmpty()) {
        SetEditedModule(CSchematicItem());
    } else if (item != m_host || m_edited.IsEmpty()) {
        m_host = item;
        SetEditedModule(item);
        m_hidden = 0;
    }
    m_host = item;
}

void CGuiEditOverlay::SetEditedModule(const CSchematicItem& item)
{
    if (item.IsEmpty()) {
        m_edited = CSchematicItem();
        m_items.clear();
        m_groups.clear();
        m_chain.clear();
        return;
    }
    if (!item.IsModule())
        return;
    FillLists(item);
    if (item == m_edited) {
        // Same panel again: keep what was selected, by GUI component, in the new order.
        CGuiItemRefList kept;
        for (const CGuiItemRef& ref : m_items) {
            if (IsSelected(ref))
                kept.push_back(ref);
        }
        m_selection = kept;
    } else {
        m_selection.clear();
        m_chain.push_back(item);
    }
    if (item == m_host)
        m_chain.clear();
    m_edited = item;
}

void CGuiEditOverlay::GoUp()
{
    if (m_chain.size() < 2) {
        SetEditedModule(m_host);
        return;
    }
    // The target is entered again, which puts it back at the end of the chain.
    m_chain.pop_back();
    const CSchematicItem target = m_chain.back();
    m_chain.pop_back();
    SetEditedModule(target);
}

CInstModuleGui* CGuiEditOverlay::PanelGuiOf(const CSchematicItem& module) const
{
    CInstCustom* pModule = module.GetModule();
    if (!pModule)
        return nullptr;
    return module == m_host ? pModule->GetCurrentGui() : pModule->GetFrontPanelGui();
}

void CGuiEditOverlay::FillLists(const CSchematicItem& module)
{
    m_items.clear();
    m_groups.clear();
    CInstCustom* pModule = module.GetModule();
    const bool viaFrontPanel = module != m_host;
    std::vector<CGuiItemRef> items;
    pModule->GetPanelGuiItems(items, viaFrontPanel, false);
    m_items.assign(items.begin(), items.end());
    std::vector<CInst*> inputs;
    CInstWirelessOut* pOut = nullptr;
    if (pModule->CollectGuiGroups(inputs, pOut, viaFrontPanel, false)) {
        for (CInst* pIn : inputs)
            m_groups.emplace_back(pIn, pOut);
    }
}

// ---- geometry -------------------------------------------------------------------------------------

PointF CGuiEditOverlay::HostPanelPosition() const
{
    CInstModuleGui* pGui = PanelGuiOf(m_host);
    if (!pGui)
        return PointF(0, 0);
    const RectF body = m_host.GetRect(1.0f);
    const RectF panel = pGui->GetPanelRect();
    return PointF(body.X + 2 + panel.X, body.Y + panel.Y);
}

RectF CGuiEditOverlay::GetPanelRect(float z, bool withHost) const
{
    CInstModuleGui* pGui = m_host.IsModule() ? PanelGuiOf(m_host) : nullptr;
    if (!pGui)
        return RectF(0, 0, 0, 0);
    RectF panel = pGui->GetPanelRect();
    if (withHost) {
        const PointF at = HostPanelPosition();
        panel.X = at.X;
        panel.Y = at.Y;
    }
    return Scaled(panel, z);
}

PointF CGuiEditOverlay::GetChainOffset() const
{
    PointF offset(0, 0);
    for (const CSchematicItem& module : m_chain) {
        if (CInstModuleGui* pGui = PanelGuiOf(module)) {
            const RectF at = CGuiItemRef(pGui).GetViewRect();
            offset.X += at.X;
            offset.Y += at.Y;
        }
    }
    return offset;
}

PointF CGuiEditOverlay::GetPanelOrigin(float z) const
{
    const PointF host = HostPanelPosition();
    const PointF chain = GetChainOffset();
    return PointF((host.X + chain.X) * z, (host.Y + chain.Y) * z);
}

SizeF CGuiEditOverlay::EditedPanelSize(float z) const
{
    CInstModuleGui* pGui = PanelGuiOf(m_edited);
    if (!pGui)
        return SizeF(0, 0);
    const RectF panel = pGui->GetPanelRect();
    return SizeF(panel.Width * z, panel.Height * z);
}

RectF CGuiEditOverlay::GetSelectionRect(float z) const
{
    RectF all(0, 0, 0, 0);
    bool any = false;
    for (const CGuiItemRef& ref : m_selection) {
        const RectF r = Scaled(ref.GetViewRect(), z);
        all = any ? UnionRect(all, r) : r;
        any = true;
    }
    return all;
}

RectF CGuiEditOverlay::GetSelectionViewRect(float z) const
{
    RectF r = GetSelectionRect(z);
    const PointF o = GetPanelOrigin(z);
    r.X += o.X;
    r.Y += o.Y;
    return r;
}

RectF CGuiEditOverlay::GetCoordTextRect(float z) const
{
    if (m_selection.empty())
        return RectF(0, 0, 0, 0);
    const RectF s = GetSelectionRect(z);
    const float h = 1.4f * z;
    const float y = s.Y >= h ? s.Y - h - 0.5f * z : s.Y + s.Height + 0.5f * z;
    return RectF(s.X, y, 20 * z, h);
}

CString CGuiEditOverlay::GetCoordText(float z) const
{
    if (m_selection.empty() || z == 0)
        return CString();
    CString text;
    for (size_t i = 0; i < m_selection.size(); ++i) {
        const CString label = m_selection[i].GetModuleName();
        if (label.IsEmpty())
            continue;
        text += label;
        text += i + 1 < m_selection.size() ? ", " : " ";
    }
    const RectF s = GetSelectionRect(z);
    const bool pixels = GetAppSettings().m_bShowMeasurementsInPixels != 0;
    const double scale = pixels ? 8.0 / z : 1.0 / z;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, pixels ? "(%.6g,%.6g) pxl" : "(%.6g,%.6g) sqr", RoundTwo(s.X * scale),
                  RoundTwo(s.Y * scale));
    return text + buffer;
}

RectF CGuiEditOverlay::GroupBounds(const CGuiItemGroup& group, float z) const
{
    std::vector<CGuiItemRef> items;
    if (group.first)
        group.first->CollectGuiItems(items);
    if (items.size() < 2)
        return RectF(0, 0, 0, 0);
    RectF all = Scaled(items.front().GetViewRect(), z);
    for (const CGuiItemRef& ref : items)
        all = UnionRect(all, Scaled(ref.GetViewRect(), z));
    return all;
}

bool CGuiEditOverlay::GroupHasSelected(const CGuiItemGroup& group) const
{
    return group.first && std::any_of(m_selection.begin(), m_selection.end(), [&](const CGuiItemRef& ref) {
               return group.first->ReachesModuleGui(ref.GetGui());
           });
}

RectF CGuiEditOverlay::GetInvalidRect(const PointF& scroll, float z) const
{
    RectF u = UnionRect(GetSelectionRect(z), GetCoordTextRect(z));
    for (const CGuiItemGroup& group : m_groups) {
        if (GroupHasSelected(group))
            u = UnionRect(u, GroupBounds(group, z));
    }
    const SizeF size = EditedPanelSize(z);
    const RectF inner(z, z, size.Width - 2 * z, size.Height - 2 * z);
    if (!Overlaps(u, inner)) {
        // Out of the panel: reach back to its edge, where the markers are.
        float l = std::min(u.X, size.Width), t = std::min(u.Y, size.Height);
        float r = std::max(u.GetRight(), 0.0f), b = std::max(u.GetBottom(), 0.0f);
        u = RectF(l, t, r - l, b - t);
    }
    if (!(u.Width > kTiny) || !(u.Height > kTiny))
        return RectF(0, 0, 0, 0);
    const PointF o = GetPanelOrigin(z);
    const float m = std::max(z, 2.0f);
    return Grown(RectF(u.X + o.X - scroll.X, u.Y + o.Y - scroll.Y, u.Width, u.Height), m);
}

CSchematicItem CGuiEditOverlay::GetSingleSelectedGui() const
{
    if (m_selection.size() != 1 || !m_selection.front().GetGui())
        return CSchematicItem();
    CInst* pGui = m_selection.front().GetGui();
    CSynth* pSynth = pGui->GetSynth();
    CInst* pTop = pGui;
    while (pTop->GetParent())
        pTop = pTop->GetParent();
    return pSynth && pTop == pSynth->m_pRootModule ? CSchematicItem(pGui) : CSchematicItem();
}

// ---- hit tests ------------------------------------------------------------------------------------

const CGuiItemRef* CGuiEditOverlay::ItemUnder(const PointF& p, float z) const
{
    const PointF o = GetPanelOrigin(z);
    return HitItemBelow(PointF(p.X - o.X, p.Y - o.Y), z, nullptr);
}

bool CGuiEditOverlay::IsOverItem(const PointF& p, float z) const { return ItemUnder(p, z) != nullptr; }

bool CGuiEditOverlay::IsInPanelOrOnEdge(const PointF& p, float z) const
{
    const PointF o = GetPanelOrigin(z);
    const SizeF size = EditedPanelSize(z);
    return ContainsHalfOpen(RectF(0, 0, size.Width, size.Height), PointF(p.X - o.X, p.Y - o.Y)) ||
           GetPanelEdgeAt(p, z) != 0;
}

int CGuiEditOverlay::GetPanelEdgeAt(const PointF& p, float z) const
{
    if (!IsEditingHost())
        return 0;
    const PointF o = GetPanelOrigin(z);
    const PointF q(p.X - o.X, p.Y - o.Y);
    const SizeF size = EditedPanelSize(z);
    const float t = std::max(StyleFloat(S::FloatGuiEditorEdge) * z, 3.0f);
    if (q.X < -t || q.X >= size.Width + t || q.Y < -t || q.Y >= size.Height + t)
        return 0;
    if (q.Y <= 0)
        return 2;
    if (q.Y >= size.Height)
        return 8;
    if (q.X <= 0)
        return 1;
    if (q.X >= size.Width)
        return 4;
    return 0;
}

int CGuiEditOverlay::GetAlignHandleAt(const PointF& p, float z) const
{
    if (m_selection.size() != 1 || !ContainsHalfOpen(m_host.GetRect(z), p))
        return 0;
    const PointF o = GetPanelOrigin(z);
    const PointF q(p.X - o.X, p.Y - o.Y);
    const RectF r = GetSelectionRect(z);
    for (int bit : kHandleBits) {
        const RectF handle = GuiAlignHandleRect(r, bit, z);
        if (handle.Width > 0 && ContainsHalfOpen(handle, q))
            return bit;
    }
    return 0;
}

int CGuiEditOverlay::GetResizeCornerAt(const PointF& p, float z) const
{
    if (m_selection.size() != 1)
        return 0;
    const RectF s = GetSelectionViewRect(z);
    const float t = z / 4;
    const bool top = std::fabs(p.Y - s.Y) < t, bottom = std::fabs(p.Y - s.GetBottom()) < t;
    int corner = 0;
    if (std::fabs(p.X - s.GetRight()) < t)
        corner = bottom ? 8 : top ? 2 : 0;
    if (corner == 0 && std::fabs(p.X - s.X) < t)
        corner = bottom ? 4 : top ? 1 : 0;
    return corner;
}

bool CGuiEditOverlay::IsOnCoordText(const PointF& p, float z, Gdiplus::Graphics* pGraphics) const
{
    if (!pGraphics || m_selection.empty())
        return false;
    RectF r = GetCoordTextRect(z);
    std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(kCoordFont, 1.2f * z));
    r.Width = MeasureStringBounds(pGraphics, GetCoordText(z), pFont.get(), 0).Width;
    const PointF o = GetPanelOrigin(z);
    return ContainsHalfOpen(r, PointF(p.X - o.X, p.Y - o.Y));
}

const CGuiItemRef* CGuiEditOverlay::HitItemBelow(const PointF& q, float z, const CGuiItemRef* pAfter) const
{
    if (z == 0)
        return nullptr;
    const PointF at(q.X / z, q.Y / z);
    bool passing = pAfter != nullptr;
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        if (passing) {
            passing = !SameGui(*it, *pAfter);
            continue;
        }
        if (ContainsHalfOpen(it->GetViewRect(), at))
            return &*it;
    }
    return pAfter ? HitItemBelow(q, z, nullptr) : nullptr;
}

// ---- selection ------------------------------------------------------------------------------------

bool CGuiEditOverlay::IsSelected(const CGuiItemRef& item) const
{
    return std::any_of(m_selection.begin(), m_selection.end(), [&](const CGuiItemRef& s) { return SameGui(s, item); });
}

bool CGuiEditOverlay::ClickSelect(const PointF& p, float z)
{
    const CGuiItemRef* pHit = ItemUnder(p, z);
    if (!pHit)
        return false;
    if (KeyDown(VK_SHIFT)) {
        ToggleItem(*pHit);
    } else if (IsSelected(*pHit)) {
        const PointF o = GetPanelOrigin(z);
        if (KeyDown(VK_CONTROL)) {
            if (const CGuiItemRef* pBelow = HitItemBelow(PointF(p.X - o.X, p.Y - o.Y), z, pHit))
                m_selection = CGuiItemRefList{*pBelow};
        }
    } else {
        m_selection = CGuiItemRefList{*pHit};
    }
    return true;
}

bool CGuiEditOverlay::SelectAtKeep(const PointF& p, float z)
{
    m_hidden = 0;
    const CGuiItemRef* pHit = ItemUnder(p, z);
    if (!pHit) {
        m_selection.clear();
        return false;
    }
    if (!IsSelected(*pHit))
        m_selection = CGuiItemRefList{*pHit};
    return true;
}

bool CGuiEditOverlay::SelectGroupAt(const PointF& p, float z)
{
    const PointF o = GetPanelOrigin(z);
    const PointF at((p.X - o.X) / z, (p.Y - o.Y) / z);
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it) {
        std::vector<CGuiItemRef> members;
        if (it->first)
            it->first->CollectGuiItems(members);
        const bool hit = std::any_of(members.begin(), members.end(),
                                     [&](const CGuiItemRef& ref) { return ContainsHalfOpen(ref.GetViewRect(), at); });
        if (!hit)
            continue;
        m_hitGroup = *it;
        m_selection.clear();
        for (const CGuiItemRef& ref : m_items) {
            if (it->first->ReachesModuleGui(ref.GetGui()) && !IsSelected(ref))
                m_selection.push_back(ref);
        }
        return true;
    }
    m_hitGroup = CGuiItemGroup(nullptr, nullptr);
    return false;
}

void CGuiEditOverlay::SelectInRect(const RectF& r, float z, bool enclosed, bool extend)
{
    if (z == 0)
        return;
    const PointF o = GetPanelOrigin(z);
    RectF n = NormalisedRect(RectF(r.X - o.X, r.Y - o.Y, r.Width, r.Height));
    n = RectF(n.X / z, n.Y / z, n.Width / z, n.Height / z);
    CGuiItemRefList hits;
    for (const CGuiItemRef& ref : m_items) {
        const RectF v = ref.GetViewRect();
        const bool inside = v.X >= n.X && v.Y >= n.Y && v.GetRight() <= n.GetRight() && v.GetBottom() <= n.GetBottom();
        if (enclosed ? inside : Overlaps(v, n))
            hits.push_back(ref);
    }
    if (!extend) {
        m_selection = hits;
        return;
    }
    for (const CGuiItemRef& ref : hits)
        ToggleItem(ref);
}

void CGuiEditOverlay::ToggleItem(const CGuiItemRef& item)
{
    auto it = std::find_if(m_selection.begin(), m_selection.end(),
                           [&](const CGuiItemRef& s) { return SameGui(s, item); });
    if (it != m_selection.end())
        m_selection.erase(it);
    else
        m_selection.push_back(item);
}

void CGuiEditOverlay::MoveSelectionBy(const PointF& d, float z)
{
    if (z != 0)
        m_selection.MoveBy(PointF(d.X / z, d.Y / z));
}

// ---- drawing --------------------------------------------------------------------------------------

void CGuiEditOverlay::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& scroll) const
{
    if (!pGraphics || !m_edited.IsModule() || m_hidden)
        return;
    const Gdiplus::GraphicsState state = pGraphics->Save();
    pGraphics->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    const PointF o = GetPanelOrigin(z);
    pGraphics->TranslateTransform(o.X - scroll.X, o.Y - scroll.Y);
    const SizeF size = EditedPanelSize(z);
    const RectF panel(0, 0, size.Width, size.Height);

    if (!IsEditingHost()) {
        const PointF chain = GetChainOffset();
        const RectF host = GetPanelRect(z, false);
        Gdiplus::GraphicsPath grey;
        grey.AddRectangle(RectF(-chain.X * z, -chain.Y * z, host.Width, host.Height));
        AddRoundRectToPath(&grey, panel, z, z, z, z);
        Gdiplus::SolidBrush brush(StyleColor(S::ColorGuiEditorFocusGrayOut));
        pGraphics->FillPath(&brush, &grey);
    }

    pGraphics->SetClip(panel, Gdiplus::CombineModeIntersect);
    const auto groupPen = StylePen(S::ColorGuiEditorItemGroup, StyleFloat(S::FloatGuiEditorItemGroup) * z,
                                   Gdiplus::DashStyleDot);
    for (const CGuiItemGroup& group : m_groups) {
        const RectF bounds = GroupBounds(group, z);
        if (bounds.Width > 0 || bounds.Height > 0)
            DrawRoundRect(pGraphics, groupPen.get(), bounds, z);
    }
    DrawItemOutlines(pGraphics, z);
    if (m_selection.size() > 1) {
        const auto pen = StylePen(S::ColorGuiEditorSelectionRect, StyleFloat(S::FloatGuiEditorSelectionRect) * z,
                                  Gdiplus::DashStyleDash);
        DrawRoundRect(pGraphics, pen.get(), GetSelectionRect(z), z);
    }
    DrawCoordText(pGraphics, z);
    pGraphics->Restore(state);

    const Gdiplus::GraphicsState inner = pGraphics->Save();
    pGraphics->TranslateTransform(o.X - scroll.X, o.Y - scroll.Y);
    if (IsEditingHost()) {
        pGraphics->SetSmoothingMode(Gdiplus::SmoothingModeNone);
        DrawEdges(pGraphics, panel, z);
    }
    pGraphics->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    DrawAlignHandles(pGraphics, z);
    pGraphics->Restore(inner);
}

void CGuiEditOverlay::DrawItemOutlines(Gdiplus::Graphics* pGraphics, float z) const
{
    const bool single = m_selection.size() == 1;
    const float selectedWidth = StyleFloat(S::FloatGuiEditorSelected) * z;
    for (const CGuiItemRef& ref : m_items) {
        if (!ref.GetGui())
            continue;
        const RectF r = Scaled(ref.GetViewRect(), z);
        if (!IsSelected(ref)) {
            const auto pen = StylePen(S::ColorGuiEditorUnselected, StyleFloat(S::FloatGuiEditorUnselected) * z,
                                      Gdiplus::DashStyleDash);
            DrawRoundRect(pGraphics, pen.get(), r, z);
            continue;
        }
        if (!single) {
            const auto pen = StylePen(S::ColorGuiEditorSelected, selectedWidth, Gdiplus::DashStyleSolid);
            DrawRoundRect(pGraphics, pen.get(), r, z);
            continue;
        }
        // The handles sit on the outline; it stops short of them.
        const Gdiplus::GraphicsState state = pGraphics->Save();
        if (z > kTiny) {
            for (int bit : kHandleBits) {
                const RectF handle = GuiAlignHandleRect(r, bit, z);
                if (handle.Width > 0)
                    pGraphics->ExcludeClip(Grown(handle, z / 4));
            }
        }
        const auto pen = StylePen(S::ColorGuiEditorSingleSelected, selectedWidth, Gdiplus::DashStyleSolid);
        DrawRoundRect(pGraphics, pen.get(), r, z);
        pGraphics->Restore(state);
        const auto corner = StylePen(S::ColorGuiEditorSingleSelectedCorner, selectedWidth, Gdiplus::DashStyleSolid);
        pGraphics->DrawArc(corner.get(), r.X, r.Y, z, z, 180, 90);
        pGraphics->DrawArc(corner.get(), r.GetRight() - z, r.Y, z, z, 270, 90);
        pGraphics->DrawArc(corner.get(), r.GetRight() - z, r.GetBottom() - z, z, z, 0, 90);
        pGraphics->DrawArc(corner.get(), r.X, r.GetBottom() - z, z, z, 90, 90);
    }
}

void CGuiEditOverlay::DrawCoordText(Gdiplus::Graphics* pGraphics, float z) const
{
    const CString text = GetCoordText(z);
    if (text.IsEmpty())
        return;
    const RectF r = GetCoordTextRect(z);
    std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(kCoordFont, 1.2f * z));
    pGraphics->SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    const Gdiplus::Color outline = StyleColor(S::ColorGuiEditorItemCoordsOutline);
    const PointF around[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const PointF& d : around)
        DrawStringAt(pGraphics, PointF(r.X + d.X, r.Y + d.Y), text, pFont.get(), outline, 0, 0);
    DrawStringAt(pGraphics, PointF(r.X, r.Y), text, pFont.get(), StyleColor(S::ColorGuiEditorItemCoords), 0, 0);
}

void CGuiEditOverlay::DrawEdges(Gdiplus::Graphics* pGraphics, const RectF& p, float z) const
{
    const float e = StyleFloat(S::FloatGuiEditorEdge) * z;
    const RectF bands[4] = {
        RectF(p.X - e, p.Y - e, e, p.Height + 2 * e),            // left
        RectF(p.X - e, p.Y - e, p.Width + 2 * e, e),             // top
        RectF(p.GetRight(), p.Y - e, e, p.Height + 2 * e),       // right
        RectF(p.X - e, p.GetBottom(), p.Width + 2 * e, e),       // bottom
    };
    const Gdiplus::SolidBrush snapped(StyleColor(S::ColorGuiEditorEdgeSnapped));
    const Gdiplus::SolidBrush moved(StyleColor(S::ColorGuiEditorEdgeMoved));
    // Snapped first, so that the moved colour wins where bands overlap.
    for (bool pass : {true, false}) {
        for (int k = 0; k < 4; ++k) {
            if (m_host.IsPanelEdgeSnapped(kHandleBits[k]) == pass)
                pGraphics->FillRectangle(pass ? &snapped : &moved, bands[k]);
        }
    }

    const Gdiplus::SolidBrush out(StyleColor(S::ColorGuiEditorEdgeItemOutOfBound));
    const auto clampY = [&](float lo, float hi, float v) { return std::clamp(v, lo, hi); };
    for (const CGuiItemRef& ref : m_items) {
        const RectF r = Scaled(ref.GetViewRect(), z);
        if (Overlaps(r, p))
            continue;
        const float top = clampY(p.Y - e, p.GetBottom() + e - z, r.Y);
        const float bottom = clampY(p.Y - e + z, p.GetBottom() + e, r.GetBottom());
        const float left = clampY(p.X - e, p.GetRight() + e - z, r.X);
        const float right = clampY(p.X - e + z, p.GetRight() + e, r.GetRight());
        if (r.GetRight() <= p.X)
            pGraphics->FillRectangle(&out, RectF(p.X - e, top, e, bottom - top));
        else if (r.X >= p.GetRight())
            pGraphics->FillRectangle(&out, RectF(p.GetRight(), top, e, bottom - top));
        if (r.GetBottom() <= p.Y)
            pGraphics->FillRectangle(&out, RectF(left, p.Y - e, right - left, e));
        else if (r.Y >= p.GetBottom())
            pGraphics->FillRectangle(&out, RectF(left, p.GetBottom(), right - left, e));
    }

    // Grips: lines across the grown panel, clipped to the ring of the bands.
    const RectF grown = Grown(p, e);
    const Gdiplus::GraphicsState state = pGraphics->Save();
    pGraphics->SetClip(grown, Gdiplus::CombineModeIntersect);
    pGraphics->ExcludeClip(p);
    const Gdiplus::Pen grip(StyleColor(S::ColorGuiEditorEdgeHandle), e / 2);
    const float cx = grown.X + grown.Width / 2, cy = grown.Y + grown.Height / 2;
    for (int k : {-3, -1, 1, 3}) {
        pGraphics->DrawLine(&grip, grown.X, cy + e / 2 * k, grown.GetRight(), cy + e / 2 * k);
        pGraphics->DrawLine(&grip, cx + e / 2 * k, grown.Y, cx + e / 2 * k, grown.GetBottom());
    }
    pGraphics->Restore(state);
}

void CGuiEditOverlay::DrawAlignHandles(Gdiplus::Graphics* pGraphics, float z) const
{
    if (m_selection.size() != 1 || !(z > kTiny))
        return;
    const Gdiplus::GraphicsState state = pGraphics->Save();
    const PointF o = GetPanelOrigin(z);
    RectF body = m_host.GetRect(z);
    body.X -= o.X;
    body.Y -= o.Y;
    pGraphics->SetClip(body, Gdiplus::CombineModeIntersect);
    const RectF r = GetSelectionRect(z);
    const CGuiItemRef& item = m_selection.front();
    for (int bit : kHandleBits) {
        const RectF handle = GuiAlignHandleRect(r, bit, z);
        if (!(handle.Width > 0))
            continue;
        const bool on = item.HasAlignment(static_cast<BYTE>(bit));
        const Gdiplus::SolidBrush back(StyleColor(on ? S::ColorGuiEditorAlignActiveBackground : S::ColorGuiEditorAlignBackground));
        const Gdiplus::SolidBrush icon(StyleColor(on ? S::ColorGuiEditorAlignActiveIcon : S::ColorGuiEditorAlignIcon));
        pGraphics->FillEllipse(&back, Grown(handle, z / 4));
        const bool sideways = bit == 1 || bit == 4;
        const int direction = sideways ? (on ? kArrowRight : kArrowLeft) : (on ? kArrowDown : kArrowUp);
        FillArrow(pGraphics, &icon, handle, direction, 0.65f, 0.35f);
    }
    pGraphics->Restore(state);
}
