// Selection operations, the module toggles over the selection, and the action bar under it.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "core/InstCustom.h"
#include "editor/SchematicViewport.h"
#include "editor/support/Styles.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/gdiplus/Pens.h"
#include "platform/win32/Threads.h"
#include "plugin/RunMode.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr DWORD kFlashMilliseconds = 150;

struct SAction {
    const char* pszName;
    int command;
};

const SAction kActions[] = {
    {"Delete", 10059},
    {"Set Name", 10064},
    {"Move Into Module", 10061},
    {"Make Module", 10060},
    {"Link Selected", 10043},
    {"Add to Toolbox", 10056},
    {"Enable Property", 10050},
    {"Toggle Front Panel", 10046},
    {"Toggle Minimize", 10045},
    {"Toggle Show in Parent", 10052},
    {"Toggle Edit Panel", 10044},
    {"Create VST/VSTi", 10042},
    {"Create Standalone", 10041},
    {"Focus Mode", 10083},
};
constexpr int kActionCount = static_cast<int>(sizeof(kActions) / sizeof(kActions[0]));

DWORD Colour(int id) { return GetSchematicStyle(id).m_color; }
float Width(int id) { return GetSchematicStyle(id).m_float; }

bool Contains(const RectF& r, const PointF& p)
{
    return p.X >= r.X && p.X < r.X + r.Width && p.Y >= r.Y && p.Y < r.Y + r.Height;
}

RectF Inset(const RectF& r, float dx, float dy) { return RectF(r.X + dx, r.Y + dy, r.Width - 2 * dx, r.Height - 2 * dy); }

} // namespace

// ---- selection --------------------------------------------------------------------------------------

bool CSchematicViewport::SelectAt(const PointF& p, bool toggle)
{
    CSchematicItem item;
    if (!ItemAt(p, item))
        return false;
    if (toggle) {
        SetSelected(item, !IsSelected(item));
    } else {
        ClearSelection(true);
        SetSelected(item, true);
    }
    return true;
}

void CSchematicViewport::SelectInRect(const RectF& r, bool enclose, bool keep)
{
    const std::vector<CSchematicItem> items = ItemsInRect(r, enclose);
    if (!keep)
        ClearSelection(true);
    for (const CSchematicItem& item : items)
        SetSelected(item, !IsSelected(item));
}

void CSchematicViewport::FlashSelection()
{
    if (!m_pWindow || m_selection.empty())
        return;
    m_pWindow->RebuildForFlash();
    m_selection.front().SetFlash(1);
    m_pWindow->RedrawSelectionArea();
    Sleep(kFlashMilliseconds);
    m_selection.front().SetFlash(0);
    m_pWindow->RedrawWhole();
}

bool CSchematicViewport::AnySelectedModule() const
{
    return std::any_of(m_selection.begin(), m_selection.end(), [](const CSchematicItem& i) { return i.IsModule(); });
}

bool CSchematicViewport::AllSelectedModules() const
{
    return !m_selection.empty() &&
           std::all_of(m_selection.begin(), m_selection.end(), [](const CSchematicItem& i) { return i.IsModule(); });
}

bool CSchematicViewport::AnyEditPanelClosed() const
{
    return std::any_of(m_selection.begin(), m_selection.end(),
                       [](const CSchematicItem& i) { return i.HasPanel() && i.IsEditPanelClosed(); });
}

bool CSchematicViewport::AnyShownInParent() const
{
    return std::any_of(m_selection.begin(), m_selection.end(),
                       [](const CSchematicItem& i) { return i.HasFrontPanel() && i.IsShownInParent(); });
}

void CSchematicViewport::TogglePanels()
{
    for (const CSchematicItem& item : m_selection)
        if (item.HasPropertyPanel())
            item.ToggleProperties();
}

void CSchematicViewport::SetKeepProperties(bool on)
{
    for (const CSchematicItem& item : m_selection)
        if (item.HasPropertyPanel())
            item.SetPropertiesPinned(on);
}

void CSchematicViewport::ToggleEditPanel()
{
    // Any one closed opens those; otherwise all close.
    const bool open = AnyEditPanelClosed();
    for (const CSchematicItem& item : m_selection)
        if (item.HasPanel() && item.IsEditPanelClosed() == open)
            item.ToggleEditPanel();
}

void CSchematicViewport::ToggleShowInParent()
{
    const bool hide = AnyShownInParent();
    for (const CSchematicItem& item : m_selection)
        if (item.HasFrontPanel())
            item.SetShownInParent(!hide);
}

void CSchematicViewport::CreatePlugin()
{
    if (m_selection.size() == 1 && m_selection.front().IsSoundModule())
        m_selection.front().ExportVst();
}

// ---- action list ------------------------------------------------------------------------------------

std::vector<int> CSchematicViewport::GetActions() const
{
    std::vector<int> codes;
    const size_t n = m_selection.size();
    if (n == 0)
        return codes;
    const CSchematicItem& first = m_selection.front();
    const bool one = n == 1;
    const bool oneModule = one && first.IsModule();
    const bool anyFrontPanel =
        std::any_of(m_selection.begin(), m_selection.end(), [](const CSchematicItem& i) { return i.HasFrontPanel(); });
    const bool anyPanel =
        std::any_of(m_selection.begin(), m_selection.end(), [](const CSchematicItem& i) { return i.HasPanel(); });
    const bool offered[kActionCount] = {
        true,
        one,
        oneModule,
        true,
        n >= 2,
        AnySelectedModule(),
        one && ((first.IsModule() && first.UsesImplicitProperties()) || first.IsPropertyComponent()),
        oneModule && first.UsesImplicitGui(),
        one && anyFrontPanel,
        anyFrontPanel,
        anyPanel,
        one && first.IsSoundModule(),
        ExeTemplatesPresent() && oneModule,
        oneModule && first.HasFrontPanel(),
    };
    for (int code = 0; code < kActionCount; ++code)
        if (offered[code])
            codes.push_back(code);
    return codes;
}

bool CSchematicViewport::IsActionOffered(int code) const
{
    const std::vector<int> codes = GetActions();
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

int CSchematicViewport::GetActionAt(int index) const
{
    const std::vector<int> codes = GetActions();
    return index >= 0 && index < static_cast<int>(codes.size()) ? codes[static_cast<size_t>(index)] : -1;
}

CString CSchematicViewport::GetActionName(int code)
{
    return code >= 0 && code < kActionCount ? CString(kActions[code].pszName) : CString();
}

int CSchematicViewport::GetActionCommand(int code) { return code >= 0 && code < kActionCount ? kActions[code].command : 0; }

int CSchematicViewport::FindActionByCommand(UINT command)
{
    for (int code = 0; code < kActionCount; ++code)
        if (static_cast<UINT>(kActions[code].command) == command)
            return code;
    return -1;
}

RectF CSchematicViewport::GetActionBarRect(const RectF* pAnchor) const
{
    const RectF a = pAnchor ? *pAnchor : GetSelectionBounds(true, false, false);
    const float z = GetZoom();
    const float k = static_cast<float>(GetActions().size());
    return RectF(a.X, a.Y + a.Height, 2.5f * z + 2 * z * k, 2 * z + 2);
}

RectF CSchematicViewport::GetActionButtonRect(int index, const RectF* pAnchor) const
{
    const RectF a = pAnchor ? *pAnchor : GetSelectionBounds(true, false, false);
    const float z = GetZoom();
    return RectF(a.X + 2 * z * static_cast<float>(index) + z / 2, a.Y + a.Height + 1, 2 * z, 2 * z);
}

int CSchematicViewport::ActionButtonAt(const PointF& p) const
{
    if (m_selection.empty())
        return -1;
    const RectF anchor = GetSelectionBounds(true, false, false);
    if (!(anchor.Width > FLT_EPSILON) || !(anchor.Height > FLT_EPSILON))
        return -1;
    const int count = static_cast<int>(GetActions().size());
    for (int i = 0; i < count; ++i)
        if (Contains(GetActionButtonRect(i, &anchor), p))
            return i;
    return -1;
}

// ---- drawing ----------------------------------------------------------------------------------------

void CSchematicViewport::DrawActionBar(Gdiplus::Graphics* pGraphics, const RectF* pAnchor)
{
    if (!pGraphics || m_selection.empty())
        return;
    const RectF anchor = pAnchor ? *pAnchor : ModuleToView(GetSelectionBounds(true, false, false));
    const std::vector<int> codes = GetActions();
    const int hovered = m_pWindow ? m_pWindow->GetHoveredActionButton() : -1;
    const RectF bar = GetActionBarRect(&anchor);
    const float z = GetZoom();
    const float r = 2 * z;
    const float h = bar.Height;
    const float y1 = bar.Y + h;
    float g = bar.X + bar.Width - z;
    Gdiplus::GraphicsPath path;
    if (anchor.Width >= bar.Width - z) {
        path.AddLine(bar.X, bar.Y, g, bar.Y);
        path.AddArc(g - 2 * h, y1 - 2 * h, 2 * h, 2 * h, 0, 90);
        if (codes.size() >= 2 && bar.X <= g - 2 * h)
            path.AddLine(g - 2 * h, y1, bar.X + r, y1);
    } else {
        g -= r;
        path.AddLine(bar.X, bar.Y, g, bar.Y);
        path.AddArc(g, bar.Y, r, r, 270, 90);
        path.AddArc(g, y1 - r, r, r, 0, 90);
        if (codes.size() >= 2)
            path.AddLine(g, y1, bar.X + r, y1);
    }
    path.AddArc(bar.X, y1 - r, r, r, 90, 90);
    path.AddLine(bar.X, y1 - r / 2, bar.X, bar.Y);
    CAntiAliasScope smooth(pGraphics, true);
    Gdiplus::SolidBrush fill{Gdiplus::Color(Colour(SchematicStyle::ColorActiveSelectionPanelBackground))};
    pGraphics->FillPath(&fill, &path);
    {
        const Gdiplus::GraphicsState state = pGraphics->Save();
        pGraphics->SetClip(&path, Gdiplus::CombineModeIntersect);
        for (size_t i = 0; i < codes.size(); ++i)
            DrawActionIcon(pGraphics, codes[i], GetActionButtonRect(static_cast<int>(i), &anchor),
                           static_cast<int>(i) == hovered);
        pGraphics->Restore(state);
    }
    const int border = m_selection.front().GetFlash() ? SchematicStyle::ColorActiveSelectionFlashBorder
                                                      : SchematicStyle::ColorActiveSelectionBorder;
    Gdiplus::Pen pen(Gdiplus::Color(Colour(border)), Width(SchematicStyle::FloatActiveSelectionPanelBorder) * z);
    pGraphics->DrawPath(&pen, &path);
}

void CSchematicViewport::DrawActionIcon(Gdiplus::Graphics* pGraphics, int code, const RectF& rect, bool hovered)
{
    if (!pGraphics)
        return;
    const float z = GetZoom();
    const size_t n = m_selection.size();
    const CSchematicItem first = n ? m_selection.front() : CSchematicItem();
    bool active = false;
    if (code == 6)
        active = n == 1 && ((first.IsModule() && first.HasPropertyPanel()) || first.IsProperty());
    else if (code == 7)
        active = n == 1 && first.IsModule() && first.HasFrontPanel();
    int icon = SchematicStyle::ColorActiveSelectionBtnIcon;
    int background = -1;
    if (hovered) {
        icon = SchematicStyle::ColorActiveSelectionBtnHoverIcon;
        background = SchematicStyle::ColorActiveSelectionBtnHoverBackground;
    } else if (active) {
        icon = SchematicStyle::ColorActiveSelectionBtnActiveIcon;
        background = SchematicStyle::ColorActiveSelectionBtnActiveBackground;
    }
    if (background >= 0 && (Colour(background) >> 24) != 0) {
        Gdiplus::SolidBrush fill{Gdiplus::Color(Colour(background))};
        pGraphics->FillRectangle(&fill, rect);
    }
    const Gdiplus::Color colour(Colour(icon));
    Gdiplus::Pen pen(colour, 0.2f * z);
    const auto roundCaps = [&pen] { pen.SetLineCap(Gdiplus::LineCapRound, Gdiplus::LineCapRound, Gdiplus::DashCapRound); };
    const float w = rect.Width;
    switch (code) {
    case 0: {
        const RectF b = Inset(rect, w / 4, w / 4);
        pGraphics->DrawLine(&pen, b.X, b.Y, b.X + b.Width, b.Y + b.Height);
        pGraphics->DrawLine(&pen, b.X + b.Width, b.Y, b.X, b.Y + b.Height);
        break;
    }
    case 1: {
        roundCaps();
        const RectF b = Inset(rect, w / 3.3f, w / 3.8f);
        const PointF points[] = {PointF(b.X, b.Y + b.Height), PointF(b.X, b.Y), PointF(b.X + b.Width, b.Y + b.Height),
                                 PointF(b.X + b.Width, b.Y)};
        pGraphics->DrawLines(&pen, points, 4);
        break;
    }
    case 2: {
        roundCaps();
        const RectF b = Inset(rect, w / 3.5f, w / 3.5f);
        const PointF points[] = {PointF(b.X, b.Y), PointF(b.X + b.Width, b.Y), PointF(b.X + b.Width / 2, b.Y + b.Height)};
        pGraphics->DrawPolygon(&pen, points, 3);
        break;
    }
    case 3: {
        const RectF b = Inset(rect, w / 4, w / 3.8f);
        const float c = b.Width / 2;
        DrawRoundRect(pGraphics, &pen, b, c, c, c, c);
        break;
    }
    case 4: {
        const RectF b = Inset(rect, w / 4, w / 4);
        const float d = b.Width / 2.2f;
        pGraphics->DrawEllipse(&pen, b.X, b.Y + b.Height - d, d, d);
        pGraphics->DrawEllipse(&pen, b.X + b.Width - d, b.Y, d, d);
        const float pull = d - w / 20;
        pGraphics->DrawLine(&pen, b.X + pull, b.Y + b.Height - pull, b.X + b.Width - pull, b.Y + pull);
        break;
    }
    case 5: {
        const RectF b = Inset(rect, w / 5, w / 5);
        pGraphics->DrawLine(&pen, b.X + b.Width / 2, b.Y, b.X + b.Width / 2, b.Y + b.Height);
        pGraphics->DrawLine(&pen, b.X, b.Y + b.Height / 2, b.X + b.Width, b.Y + b.Height / 2);
        break;
    }
    case 6: {
        const RectF b = Inset(rect, w / 3.2f, w / 3.8f);
        Gdiplus::GraphicsPath p;
        p.AddLine(b.X, b.Y + b.Height, b.X, b.Y);
        p.AddLine(b.X, b.Y, b.X + b.Width * 0.75f - b.Width / 4, b.Y);
        p.AddArc(b.X + b.Width / 2, b.Y, b.Width / 2, b.Height / 2, -90, 180);
        p.AddLine(b.X + b.Width * 0.75f - b.Width / 4, b.Y + b.Height / 2, b.X, b.Y + b.Height / 2);
        pGraphics->DrawPath(&pen, &p);
        break;
    }
    case 7: {
        const RectF b = Inset(rect, w / 4, w / 3.8f);
        pGraphics->DrawLine(&pen, b.X + b.Width / 2, b.Y + b.Height / 2, b.X + b.Width, b.Y + b.Height / 2);
        pGraphics->DrawArc(&pen, b, 0, 310);
        break;
    }
    case 8: {
        if (n != 1)
            break;
        const RectF b = Inset(rect, w / 3.8f, w / 4);
        const RectF box(b.X, b.Y + b.Height - 0.6f * b.Height, b.Width * 7 / 8, 0.6f * b.Height);
        pGraphics->DrawRectangle(&pen, box);
        if (!first.HasPanel()) {
            // Minimised: an arrow out of the box's top-right corner.
            const PointF from(box.X + box.Width / 2, box.Y + box.Height / 2);
            const PointF to(box.X + box.Width, box.Y);
            pGraphics->DrawLine(&pen, from, to);
            const float head = box.Width / 3;
            const PointF arrow[] = {to, PointF(to.X - head, to.Y), PointF(to.X, to.Y + head)};
            Gdiplus::SolidBrush brush(colour);
            pGraphics->FillPolygon(&brush, arrow, 3);
        } else {
            pGraphics->DrawRectangle(&pen, RectF(box.X + box.Width / 2, box.Y - 0.7f * box.Height, box.Width, box.Height));
        }
        break;
    }
    case 9: {
        const RectF b = Inset(rect, w / 4, w / 4);
        const RectF eye(b.X - w / 16, b.Y + b.Height / 6, b.Width + w / 8, b.Height * 2 / 3);
        pGraphics->DrawEllipse(&pen, eye);
        Gdiplus::Pen pupil(colour, 0.1f * z);
        const RectF ball = Inset(rect, w / 4, w / 5);
        pGraphics->DrawEllipse(&pupil, RectF(ball.X + ball.Width / 3, ball.Y + ball.Height / 3, ball.Width / 3,
                                             ball.Height / 3));
        if (!AnyShownInParent()) {
            Gdiplus::Pen strike(colour, 0.125f * z);
            pGraphics->DrawLine(&strike, b.X, b.Y + b.Height, b.X + b.Width, b.Y);
        }
        break;
    }
    case 10: {
        const RectF b = Inset(rect, w / 4, w / 4);
        const float top = b.Y + b.Height / 2.2f;
        pGraphics->DrawRectangle(&pen, RectF(b.X, top, b.Width, 0.6f * b.Height));
        const float shackle = b.Width * 2 / 3;
        const float x = b.X + (b.Width - shackle) / 2;
        if (AnyEditPanelClosed())
            pGraphics->DrawArc(&pen, RectF(x, top - shackle / 2, shackle, shackle), 180, 180);
        else
            pGraphics->DrawArc(&pen, RectF(x + shackle / 3, top - shackle / 2, shackle, shackle), 180, 140);
        break;
    }
    case 11:
    case 12: {
        const char* const letters = code == 11 ? "VST" : "EXE";
        const float step = w / 3.5f;
        const float cx = rect.X + w / 2;
        const float cy = rect.Y + rect.Height / 2;
        for (int k = 0; k < 3; ++k) {
            const CString letter(letters[k]);
            DrawStringAtFontName(pGraphics, PointF(cx + static_cast<float>(k - 1) * step, cy), letter, "Arial",
                                 1.1f * z, 0, colour, 1, 1);
        }
        break;
    }
    case 13: {
        const RectF b = Inset(rect, w / 4.5f, w / 4.5f);
        const float d = 0.7f * b.Width;
        pGraphics->DrawEllipse(&pen, b.X, b.Y, d, d);
        pGraphics->DrawLine(&pen, b.X + 0.6f * b.Width, b.Y + 0.6f * b.Width, b.X + b.Width - 0.05f * w,
                            b.Y + b.Height - 0.05f * w);
        break;
    }
    default:
        break;
    }
}
