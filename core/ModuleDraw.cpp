// The module as its parent's schematic shows it: the plain box with its pin labels, the front or
// properties panel with its frame, the marks and badges; its inner view; the mouse on its panel.
#include "core/ModuleDraw.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "components/gui/ColorFunctions.h"
#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "core/DrawSwitches.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "core/ModuleGui.h"
#include "core/ModuleIO.h"
#include "core/Wireless.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/StyleFonts.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Graphics.h"
#include "plugin/AppSettings.h"
#include "plugin/RunMode.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

bool IsUsableScale(float scale) { return std::isfinite(scale) && scale > 0.0f; }

Gdiplus::Color StyleColour(int id) { return Gdiplus::Color(GetSchematicStyle(id).m_color); }

RectF Intersect(const RectF& a, const RectF& b)
{
    const float left = std::max(a.X, b.X);
    const float top = std::max(a.Y, b.Y);
    const float right = std::min(a.GetRight(), b.GetRight());
    const float bottom = std::min(a.GetBottom(), b.GetBottom());
    return RectF(left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top));
}

// Pin labels that show nothing.
constexpr const char* kHiddenPinLabel = "<0>";
constexpr const char* kCutMark = "..";
constexpr float kLabelBoxHeight = 1.6f;
constexpr float kLabelTop = 1.2f;
constexpr float kInputLabelLeft = 0.7f;
constexpr float kInputTextInset = 0.4f;
constexpr float kOutputTextInset = 0.7f;
// Room kept after the text: the rounded end of an input box, the pin over the end of an output box.
constexpr float kInputTextEnd = 0.4f;
constexpr float kOutputTextEnd = 0.5f;
constexpr float kLabelTextTop = 0.1f;
// A box this wide or wider shows the long error text and moves the sync mark far right.
constexpr float kWideBox = 15.0f;

// One pin label: a box of at most room grid units from x (or ending at x when bRightAligned) with
// the fitted text inset from the box's start and clear of its end; the box's width in grid units, 0
// when nothing was drawn.
float DrawPinLabel(Gdiplus::Graphics* pGraphics, const Gdiplus::Font* pFont, const CString& text, float x, float y,
                   float room, bool bRightAligned, float inset, float endInset, float s, int background, int colour)
{
    if (text.IsEmpty() || text == kHiddenPinLabel || !(room > 0.0f))
        return 0.0f;
    const float textRoom = (room - inset - endInset) * s;
    if (!(textRoom > 0.0f))
        return 0.0f;
    const CString shown = FitTextWithCutMark(pGraphics, text, pFont, textRoom);
    const float textWidth = MeasureStringBounds(pGraphics, shown, pFont, 0).Width / s;
    const float width = std::min(room, textWidth + inset + endInset);
    const RectF box((bRightAligned ? x - width : x) * s, y * s, width * s, kLabelBoxHeight * s);
    const Gdiplus::SolidBrush fill(StyleColour(background));
    if (bRightAligned)
        FillRoundRect(pGraphics, &fill, box, s, 0, 0, s);
    else
        FillRoundRect(pGraphics, &fill, box, 0, s, s, 0);
    const CClipScope clip(pGraphics, box, Gdiplus::CombineModeIntersect);
    DrawStringAt(pGraphics, PointF(box.X + inset * s, box.Y + kLabelTextTop * s), shown, pFont, StyleColour(colour), 0,
                 0);
    return width;
}

// Two arcs of a 2 x 2 mark: the outer over the square shrunk by 0.5 and 0.25 grid units a side, the
// inner half as wide and 0.6 as high about the same centre, and a dot.
void DrawWirelessMark(Gdiplus::Graphics* pGraphics, const RectF& square, float s, bool bActive)
{
    const Gdiplus::Color colour =
        StyleColour(bActive ? SchematicStyle::ColorModuleWirelessIconActive : SchematicStyle::ColorModuleWirelessIcon);
    const Gdiplus::Pen pen(colour, s * 0.2f);
    const RectF outer(square.X + 0.5f * s, square.Y + 0.25f * s, square.Width - s, square.Height - 0.5f * s);
    pGraphics->DrawArc(&pen, outer, 280.0f, 160.0f);
    const float cx = outer.X + outer.Width / 2;
    const float cy = outer.Y + outer.Height / 2;
    const RectF inner(cx - outer.Width / 4, cy - outer.Height * 0.3f, outer.Width / 2, outer.Height * 0.6f);
    pGraphics->DrawArc(&pen, inner, 275.0f, 170.0f);
    const float dot = inner.Height * 0.3f;
    const Gdiplus::SolidBrush fill(colour);
    pGraphics->FillEllipse(&fill, cx - dot / 2, cy - dot / 2, dot, dot);
}

// The tab along the box's bottom-left edge with its text.
void DrawErrorBadge(Gdiplus::Graphics* pGraphics, const RectF& box, float s)
{
    Gdiplus::GraphicsPath outline;
    AddRoundRectToPath(&outline, box, s, s, s, s);
    const CClipScope clip(pGraphics, outline, Gdiplus::CombineModeIntersect);
    const bool bWide = box.Width >= kWideBox * s;
    const RectF tab(box.X, box.GetBottom() - 2 * s, (bWide ? 13.0f : 2.25f) * s, 2 * s);
    Gdiplus::GraphicsPath path;
    AddRoundRectToPath(&path, tab, 0, 1.5f * s, 0, 0.5f * s);
    const Gdiplus::SolidBrush fill(StyleColour(SchematicStyle::ColorPrimitiveErrorBadgeBackground));
    pGraphics->FillPath(&fill, &path);
    const Gdiplus::Pen border(StyleColour(SchematicStyle::ColorPrimitiveErrorBadgeBorder), s * 0.2f);
    pGraphics->DrawPath(&border, &path);
    const std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(13, s * 1.1f));
    DrawStringAt(pGraphics, PointF(tab.X + 0.75f * s, tab.Y + 0.375f * s), bWide ? "! Error Inside Module" : "!",
                 pFont.get(), StyleColour(SchematicStyle::ColorPrimitiveErrorBadgeText), 0, 0);
}

// Undoes a translation on every way out.
class CTranslateScope {
public:
    CTranslateScope(Gdiplus::Graphics* pGraphics, float dx, float dy) : m_pGraphics(pGraphics), m_dx(dx), m_dy(dy)
    {
        m_pGraphics->TranslateTransform(m_dx, m_dy);
    }
    ~CTranslateScope() { m_pGraphics->TranslateTransform(-m_dx, -m_dy); }
    CTranslateScope(const CTranslateScope&) = delete;
    CTranslateScope& operator=(const CTranslateScope&) = delete;

private:
    Gdiplus::Graphics* m_pGraphics;
    float m_dx;
    float m_dy;
};

} // namespace

CString FitTextWithCutMark(Gdiplus::Graphics* pGraphics, const CString& text, const Gdiplus::Font* pFont, float room)
{
    if (MeasureStringBounds(pGraphics, text, pFont, 0).Width <= room)
        return text;
    for (int n = text.GetLength() - 1; n > 0; --n) {
        const CString cut = text.Left(n) + kCutMark;
        if (MeasureStringBounds(pGraphics, cut, pFont, 0).Width <= room)
            return cut;
    }
    return CString(kCutMark);
}

void CInstCustom::Draw(Gdiplus::Graphics* pGraphics, const PointF& position, float scale, const RectF* pClip,
                       int flags)
{
    if (!pGraphics || !IsUsableScale(scale) || !std::isfinite(position.X) || !std::isfinite(position.Y))
        return;
    const float s = scale;
    const float W = static_cast<float>(GetPanelWidth());
    const float H = static_cast<float>(GetPanelHeight());
    const RectF box((position.X - 1) * s, position.Y * s, W * s, H * s);
    const bool bEditor = GetRunMode() == kRunModeEditor;
    if (bEditor)
        DrawBody(pGraphics, position, s, box, pClip, flags);

    if (m_pCurrentGui) {
        const RectF panel = m_pCurrentGui->GetPanelRect();
        const PointF at(panel.X + position.X, panel.Y + position.Y);
        if (pClip) {
            RectF clip = *pClip;
            clip.Offset(-position.X * s, -position.Y * s);
            const RectF scaledPanel = ScaleRectF(panel, s, true);
            clip = Intersect(clip, scaledPanel);
            clip.Offset(-scaledPanel.X, -scaledPanel.Y);
            m_pCurrentGui->DrawPanel(at, pGraphics, s, &clip, flags);
        } else {
            m_pCurrentGui->DrawPanel(at, pGraphics, s, nullptr, flags);
        }
    }
    if (!bEditor)
        return;

    const CAntiAliasScope antiAlias(pGraphics, false);
    const bool bPropertiesShown = IsPropertiesGui(m_pCurrentGui);
    const bool bHasProperties = HasPropertiesGui();
    if (!bPropertiesShown) {
        if (const int state = GetWirelessMarkState()) {
            const float y = bHasProperties ? position.Y : position.Y + H - 2;
            DrawWirelessMark(pGraphics, RectF((position.X + W - 3) * s, y * s, 2 * s, 2 * s), s, state == 2);
        }
    }
    if (bHasProperties)
        DrawPropertiesSymbol(pGraphics,
                             RectF((position.X + W - 2.7f) * s, (position.Y + H - 1.7f) * s, 1.4f * s, 1.4f * s), s);
    if (HasError()) {
        DrawErrorBadge(pGraphics, box, s);
        DrawErrorOutline(pGraphics, position, s);
    } else if (IsPurgeable()) {
        DrawStripedOutline(pGraphics, position, s, SchematicStyle::ColorPrimitivePurgeableOutline1,
                           SchematicStyle::ColorPrimitivePurgeableOutline2);
    }
    DrawConnectors(pGraphics, position, s, false, pClip, flags);
}

void CInstCustom::AddOutlineToPath(Gdiplus::GraphicsPath* pPath, const PointF& position, float scale)
{
    if (!pPath || !IsUsableScale(scale))
        return;
    const RectF box((position.X - 1) * scale, position.Y * scale, GetPanelWidth() * scale, GetPanelHeight() * scale);
    AddRoundRectToPath(pPath, box, scale, scale, scale, scale);
}

void CInstCustom::DrawBody(Gdiplus::Graphics* pGraphics, const PointF& position, float s, const RectF& box,
                           const RectF* pClip, int flags)
{
    const CAntiAliasScope antiAlias(pGraphics, false);
    if (!m_pCurrentGui) {
        const Gdiplus::SolidBrush fill(StyleColour(SchematicStyle::ColorModuleNoGuiBackground));
        FillRoundRect(pGraphics, &fill, box, s, s, s, s);
        DrawPinLabels(pGraphics, position, s);
    } else if (IsPropertiesGui(m_pCurrentGui)) {
        const Gdiplus::SolidBrush fill(StyleColour(SchematicStyle::ColorModulePropertiesBackground));
        FillRoundRect(pGraphics, &fill, box, s, s, s, s);
    } else if (m_pCurrentGui->IsFramed()) {
        RectF panel = m_pCurrentGui->GetPanelRect();
        panel.Offset(position.X, position.Y);
        const CClipScope clip(pGraphics, ScaleRectF(panel, s, true), Gdiplus::CombineModeExclude);
        const Gdiplus::SolidBrush fill(StyleColour(SchematicStyle::ColorModuleGuiBackground));
        FillRoundRect(pGraphics, &fill, box, s, s, s, s);
    } else if (m_pCurrentGui->IsViewUnlinked() && box.Width > 2 * s) {
        Gdiplus::Pen pen(StyleColour(SchematicStyle::ColorModuleEmptyGuiNoBorderOutline), s * 0.125f);
        const Gdiplus::REAL dashes[] = {4.0f, 1.0f};
        pen.SetDashPattern(dashes, 2);
        DrawRoundRect(pGraphics, &pen, box, s, s, s, s);
    }
    DrawSyncMark(pGraphics, box, s);
    if (g_drawModuleLabels)
        DrawLabel(pGraphics, position, s, pClip, flags);
}

void CInstCustom::DrawPinLabels(Gdiplus::Graphics* pGraphics, const PointF& position, float s)
{
    const float W = static_cast<float>(GetPanelWidth());
    if (W < 2)
        return;
    const std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(8, s * 1.1f));
    const int inputs = static_cast<int>(m_allIns.size());
    const int outputs = static_cast<int>(m_allOuts.size());
    const float right = position.X - 1 + W;
    for (int m = 0; m < std::max(inputs, outputs); ++m) {
        const float y = position.Y + kLabelTop + 2.0f * m;
        const bool bHasOutput = m < outputs && m_allOuts[m];
        float inputWidth = 0.0f;
        if (m < inputs && m_allIns[m])
            inputWidth = DrawPinLabel(pGraphics, pFont.get(), m_allIns[m]->GetLabel(), position.X + kInputLabelLeft, y,
                                      W - (bHasOutput ? 2.5f : 1.5f), false, kInputTextInset, kInputTextEnd, s,
                                      SchematicStyle::ColorModuleInputLabelBackground,
                                      SchematicStyle::ColorModuleInputLabelText);
        if (bHasOutput) {
            // Whatever the input label left of the row, never over it.
            const float room = right - (position.X + kInputLabelLeft + inputWidth);
            DrawPinLabel(pGraphics, pFont.get(), m_allOuts[m]->GetLabel(), right, y, room, true, kOutputTextInset,
                         kOutputTextEnd, s,
                         SchematicStyle::ColorModuleOutputLabelBackground, SchematicStyle::ColorModuleOutputLabelText);
        }
    }
}

void CInstCustom::DrawSyncMark(Gdiplus::Graphics* pGraphics, const RectF& box, float s)
{
    if (m_pressed || m_syncId <= 0 || !m_pSynth || m_syncMarkerHidden || m_pSynth->GetSyncRefCount(m_syncId) <= 1)
        return;
    RectF square(box.X, box.GetBottom() - 2 * s, 2 * s, 2 * s);
    if (HasError()) {
        if (m_pCurrentGui && !IsPropertiesGui(m_pCurrentGui))
            square.Y -= std::clamp(box.Height - 2 * s, 0.0f, 2 * s);
        else
            square.X += std::clamp(box.Width - 2 * s, 0.0f, (box.Width >= kWideBox * s ? 14.0f : 2.0f) * s);
    }
    const Gdiplus::Color colour = StyleColour(SchematicStyle::ColorModuleSyncIcon);
    RectF circle = square;
    circle.Inflate(-0.4f * s, -0.4f * s);
    const Gdiplus::Pen arcPen(colour, s * 0.18f);
    pGraphics->DrawArc(&arcPen, circle, -20.0f, 110.0f);
    pGraphics->DrawArc(&arcPen, circle, 160.0f, 110.0f);
    // Arrow heads where the arcs end (at the bottom heading left, at the top heading right).
    Gdiplus::Pen arrowPen(colour, s * 0.32f);
    arrowPen.SetEndCap(Gdiplus::LineCapArrowAnchor);
    const float cx = circle.X + circle.Width / 2;
    const float head = 0.15f * s;
    pGraphics->DrawLine(&arrowPen, cx + head, circle.GetBottom(), cx - head, circle.GetBottom());
    pGraphics->DrawLine(&arrowPen, cx - head, circle.Y, cx + head, circle.Y);
}

void CInstCustom::DrawPropertiesSymbol(Gdiplus::Graphics* pGraphics, const RectF& square, float s)
{
    using namespace SchematicStyle;
    enum { kPlain, kPin, kClose } state = kPlain;
    if (IsPropertiesGui(m_pCurrentGui))
        state = IsPropertiesPinned() || !GetAppSettings().m_bAutoCloseProperties ? kPin : kClose;
    static const int kColours[3][3] = {
        {ColorModulePropertySymbolBackground, ColorModulePropertySymbolBorder, ColorModulePropertySymbolIcon},
        {ColorModulePropertySymbolPinBackground, ColorModulePropertySymbolPinBorder, ColorModulePropertySymbolPinIcon},
        {ColorModulePropertySymbolCloseBackground, ColorModulePropertySymbolCloseBorder,
         ColorModulePropertySymbolCloseIcon},
    };
    const Gdiplus::SolidBrush fill(StyleColour(kColours[state][0]));
    pGraphics->FillEllipse(&fill, square);
    const Gdiplus::Pen border(StyleColour(kColours[state][1]), s * 0.18f);
    pGraphics->DrawEllipse(&border, square);

    // The glyphs on a 1.4-unit square: u is one hundredth of it.
    const float u = square.Width / 100.0f;
    const auto P = [&](float x, float y) { return PointF(square.X + x * u, square.Y + y * u); };
    const Gdiplus::Color ink = StyleColour(kColours[state][2]);
    const Gdiplus::Pen pen(ink, s * 0.14f);
    switch (state) {
    case kPlain: {
        // A stem and a bowl on its upper half.
        pGraphics->DrawLine(&pen, P(38, 25), P(38, 76));
        pGraphics->DrawArc(&pen, RectF(P(22, 25).X, P(22, 25).Y, 40 * u, 28 * u), 270.0f, 180.0f);
        break;
    }
    case kPin: {
        // A pin head, its point straight down.
        const Gdiplus::SolidBrush head(ink);
        pGraphics->FillEllipse(&head, RectF(P(36, 22).X, P(36, 22).Y, 28 * u, 28 * u));
        pGraphics->DrawLine(&pen, P(50, 46), P(50, 80));
        break;
    }
    case kClose:
        pGraphics->DrawLine(&pen, P(32, 32), P(68, 68));
        pGraphics->DrawLine(&pen, P(68, 32), P(32, 68));
        break;
    }
}

int CInstCustom::GetWirelessMarkState()
{
    int state = 0;
    for (CInst* pInst : m_pContents->GetInsts()) {
        if (!pInst || !IsExternalWirelessSender(pInst))
            continue;
        state = 1;
        const auto* pOut = dynamic_cast<CInstWirelessOut*>(pInst);
        if (pOut && !pOut->GetLinkedIns().empty())
            return 2;
    }
    return state;
}

void CInstCustom::DrawContents(Gdiplus::Graphics* pGraphics, const PointF& origin, float scale, const RectF* pClip,
                               int flags, const std::vector<CInst*>& listed, const std::vector<CInst*>& skipped)
{
    if (!pGraphics || !IsUsableScale(scale) || !std::isfinite(origin.X) || !std::isfinite(origin.Y))
        return;
    std::unique_lock<std::recursive_mutex> lock;
    if (m_pSynth)
        lock = std::unique_lock<std::recursive_mutex>(m_pSynth->m_viewMutex);
    CTranslateScope shift(pGraphics, -origin.X, -origin.Y);
    m_pContents->Draw(pGraphics, scale, pClip, flags, listed, skipped);
}

// ---- the panel's mouse ------------------------------------------------------------------------------

void CInstCustom::OnMouseEvent(CGuiMouseEvent* pEvent)
{
    if (m_pCurrentGui)
        m_pCurrentGui->OnMouseEvent(pEvent);
}

CMouseCursorInfo* CInstCustom::HitTest(const PointF& point)
{
    if (!m_pCurrentGui)
        return nullptr;
    const RectF panel = m_pCurrentGui->GetPanelRect();
    if (!(point.X >= panel.X && point.X < panel.X + panel.Width && point.Y >= panel.Y &&
          point.Y < panel.Y + panel.Height))
        return nullptr;
    return m_pCurrentGui->QueryMousePositionInfo(PointF(point.X - panel.X, point.Y - panel.Y));
}

bool CInstCustom::IsPointInGui(const PointF& point)
{
    return m_pCurrentGui && m_pCurrentGui->IsPointInGui(point);
}
