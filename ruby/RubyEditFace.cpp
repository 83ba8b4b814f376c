// The face of a Ruby component: the code drawn by the face editor, the output pane below it with
// its splitter, scroll thumb and ON/OFF button, and the two grips that new connectors come from.

#include <algorithm>
#include <cmath>
#include <memory>

#include "codeeditor/InPlaceEditor.h"
#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "core/InstCustom.h"
#include "core/InstSymbol.h"
#include "editor/support/FacePrimitives.h"
#include "editor/support/StyleIds.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/StyleFonts.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/gdiplus/Pens.h"
#include "ruby/RubyEdit.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
namespace S = SchematicStyle;

namespace {

// The enabled and the switched-off face colours are two blocks of entries in the same order.
constexpr int kFaceStyleCount = S::ColorRubyPrimitiveDisabledBackground - S::ColorRubyPrimitiveEnabledBackground;
static_assert(S::ColorRubyPrimitiveScrollUp - S::ColorRubyPrimitiveDisabledBackground == kFaceStyleCount);

constexpr int kStatusFont = 44;
constexpr int kButtonFont = 41;
constexpr int kCursorPointer = 2;
constexpr int kCursorHandPointer = 3;
constexpr int kCursorIBeam = 1;
constexpr int kCursorSmallPointer = 7;
constexpr int kCursorResizeNS = 9;

float Round(float v) { return static_cast<float>(std::lround(v)); }

RectF Scaled(const RectF& r, const PointF& origin, float s)
{
    return RectF((origin.X + r.X) * s, (origin.Y + r.Y) * s, r.Width * s, r.Height * s);
}

bool Overlaps(const RectF& a, const RectF& b)
{
    return std::min(a.GetRight(), b.GetRight()) > std::max(a.X, b.X) &&
           std::min(a.GetBottom(), b.GetBottom()) > std::max(a.Y, b.Y);
}

void FillRect(Gdiplus::Graphics* pGraphics, const RectF& r, DWORD argb)
{
    const Gdiplus::SolidBrush brush{Gdiplus::Color(argb)};
    pGraphics->FillRectangle(&brush, r);
}

DWORD StyleArgb(int id) { return GetSchematicStyle(id).m_color; }

}  // namespace

// ---- geometry -----------------------------------------------------------------------------------------

float CInstRubyEdit::GetOutputPaneHeight() const
{
    const int rows = std::max(2, 2 * std::max(static_cast<int>(m_inputs.size()), static_cast<int>(m_outputs.size())));
    return std::max(0.0f, std::min(m_outputPaneHeight, m_innerHeight - static_cast<float>(rows)));
}

float CInstRubyEdit::GetPaneBitmapHeight() const
{
    if (!m_paneBitmap || m_paneBitmapScale <= 0.0f)
        return 0.0f;
    return static_cast<float>(m_paneBitmap->GetHeight()) / m_paneBitmapScale;
}

float CInstRubyEdit::GetMaxOutputScroll() const
{
    const float visible = std::max(0.0f, GetOutputPaneHeight() - 0.5f);
    return std::max(0.0f, GetPaneBitmapHeight() - visible);
}

float CInstRubyEdit::ClampOutputScroll(float value) const { return std::clamp(value, 0.0f, GetMaxOutputScroll()); }

RectF CInstRubyEdit::GetCodeArea() const { return RectF(1.0f, 0.0f, m_innerWidth, m_innerHeight - GetOutputPaneHeight()); }

RectF CInstRubyEdit::GetSplitterRect() const
{
    return RectF(1.0f, m_innerHeight - GetOutputPaneHeight(), m_innerWidth, 0.5f);
}

RectF CInstRubyEdit::GetOutputPaneRect() const
{
    const float p = GetOutputPaneHeight();
    return RectF(1.0f, m_innerHeight - p + 0.5f, m_innerWidth, p - 0.5f);
}

RectF CInstRubyEdit::GetInputGripRect() const
{
    return RectF(-0.5f, 2.0f * static_cast<float>(m_inputs.size()) + 0.25f, 1.125f, 1.0f);
}

RectF CInstRubyEdit::GetOutputGripRect() const
{
    return RectF(m_innerWidth + 1.5f, 2.0f * static_cast<float>(m_outputs.size()) + 0.25f, 1.125f, 1.0f);
}

RectF CInstRubyEdit::GetOnOffButtonRect(const PointF& origin, float zoom, const PointF& offset) const
{
    const float b = std::max(0.0f, m_innerWidth - 2.0f);
    const float h = std::min(2.0f, GetOutputPaneHeight() - 0.5f);
    const float w = std::max(0.0f, m_innerWidth + 1.0f - b);
    if (w <= 0.0f || h <= 0.0f)
        return RectF();
    return RectF((origin.X + b) * zoom - offset.X, (origin.Y + m_innerHeight - h) * zoom - offset.Y, w * zoom, h * zoom);
}

RectF CInstRubyEdit::GetScrollThumbRect(const PointF& origin, float s) const
{
    const float p = GetOutputPaneHeight();
    const float track = std::max(0.0f, (p - 0.5f) * s - 2.25f * s);
    const float content = GetPaneBitmapHeight();
    const float visible = std::max(0.0f, p - 0.5f);
    // A pane without room shows none of its content: the thumb shrinks to nothing.
    const float ratio = visible > 0.0f ? std::max(1.0f, content / visible) : HUGE_VALF;
    const float height = std::min(track, std::max(s, track / ratio));
    const float maxScroll = GetMaxOutputScroll();
    const float along = maxScroll > 0.0f ? m_outputScroll / maxScroll : 0.0f;
    return RectF((origin.X + 1.0f + m_innerWidth) * s - 1.25f * s,
                 (origin.Y + m_innerHeight - p + 0.5f) * s + along * (track - height), s, height);
}

void CInstRubyEdit::SetFaceDrag(EFaceDrag drag)
{
    m_dragSplitter = drag == EFaceDrag::Splitter;
    m_dragInputGrip = drag == EFaceDrag::InputGrip;
    m_dragOutputGrip = drag == EFaceDrag::OutputGrip;
    m_dragScroll = drag == EFaceDrag::Scroll;
}

int CInstRubyEdit::FaceStyle(int enabledStyleId) const
{
    return m_interpreterOff ? enabledStyleId + kFaceStyleCount : enabledStyleId;
}

// ---- the face editor's owner part ---------------------------------------------------------------------

float CInstRubyEdit::GetFontSize()
{
    const CInstCustom* pModule = GetParent();
    return 2.0f * (pModule ? pModule->GetZoom() : 8.0f);
}

DWORD CInstRubyEdit::GetEditorColor(int part) { return CodeEditorPartColor(S::ColorRubyCodeBackground, part); }

void CInstRubyEdit::RestoreFaceEditor()
{
    m_faceEditor.RestoreState(m_state);
    m_faceEditorReady = 0;
}

// ---- drawing ------------------------------------------------------------------------------------------

void CInstRubyEdit::Draw(Gdiplus::Graphics* pGraphics, const PointF& position, float scale, const RectF* pClip,
                         int flags)
{
    if (m_pSymbol) {
        if (auto* pBack = dynamic_cast<CGOEditPrimitiveBackground*>(m_pSymbol->FindPrimitive(kKindEditPrimitiveBackground))) {
            pBack->SetRect(RectF(0.0f, -0.4f, m_innerWidth + 2.0f, m_innerHeight + 0.8f));
            pBack->SetStyleKind(m_interpreterOff ? 5 : 4);
        }
    }
    CInst::Draw(pGraphics, position, scale, pClip, flags);
}

void CInstRubyEdit::DrawCustom(Gdiplus::Graphics* pGraphics, const PointF& origin, float s, const RectF* pClip,
                               int flags)
{
    if (!pGraphics || !std::isfinite(s) || !(s > 0.0f))
        return;
    const float p = GetOutputPaneHeight();
    const RectF code = GetCodeArea();
    if (!pClip || Overlaps(*pClip, Scaled(code, origin, s))) {
        if (!m_faceEditorReady) {
            m_faceEditor.Reparse();
            m_faceEditorReady = 1;
        }
        {
            CNoAntiAliasScope noAntiAlias(pGraphics, false);
            FillRect(pGraphics, Scaled(code, origin, s), StyleArgb(S::ColorRubyCodeBackground));
        }
        const int left = static_cast<int>(std::lround((origin.X + 1.0f) * s));
        const int top = static_cast<int>(std::lround(origin.Y * s));
        const RECT rect{left + 1, top + 1, left + static_cast<int>(std::lround(m_innerWidth * s)) - 1,
                        top + static_cast<int>(std::lround((m_innerHeight - p) * s)) - 1};
        m_faceEditor.DrawToGraphics(pGraphics, rect, s);
        if (m_pSynth && m_innerHeight > 2.0f)
            DrawFaceScrollMarks(pGraphics, origin, s, code, m_faceEditor.GetTopLine() > 0, m_faceEditor.IsMoreBelow(),
                                S::ColorRubyPrimitiveScrollUp, S::ColorRubyPrimitiveScrollDown);
    }
    if ((flags & 0xF) == 1)
        RenderOutputPane(pGraphics, s);
    if (p <= 0.0f)
        return;

    {
        CNoAntiAliasScope noAntiAlias(pGraphics, false);
        const RectF bar = GetSplitterRect();
        FillRect(pGraphics, Scaled(bar, origin, s),
                 StyleArgb(FaceStyle(m_dragSplitter ? S::ColorRubyPrimitiveEnabledSplitterActiveBackground
                                                    : S::ColorRubyPrimitiveEnabledSplitterBackground)));
        const DWORD handle = StyleArgb(FaceStyle(m_dragSplitter ? S::ColorRubyPrimitiveEnabledSplitterActiveHandle
                                                                : S::ColorRubyPrimitiveEnabledSplitterHandle));
        for (int k = 0; k < 7; ++k) {
            const RectF dot(1.0f + m_innerWidth / 2.0f - 0.8125f + 0.25f * static_cast<float>(k), bar.Y + 0.1875f,
                            0.125f, 0.125f);
            FillRect(pGraphics, Scaled(dot, origin, s), handle);
        }
    }
    DrawPane(pGraphics, origin, s);
    if (GetMaxOutputScroll() > 0.0f) {
        const RectF thumb = GetScrollThumbRect(origin, s);
        const float corner = std::min(thumb.Width, thumb.Height);
        const Gdiplus::SolidBrush brush{Gdiplus::Color(StyleArgb(FaceStyle(
            m_dragScroll ? S::ColorRubyPrimitiveEnabledPaneScrollbarActive : S::ColorRubyPrimitiveEnabledPaneScrollbar)))};
        FillRoundRect(pGraphics, &brush, thumb, corner, corner, corner, corner);
    }
    DrawOnOffButton(pGraphics, origin, s);
}

void CInstRubyEdit::DrawPane(Gdiplus::Graphics* pGraphics, const PointF& origin, float s)
{
    const RectF exact = Scaled(GetOutputPaneRect(), origin, s);
    const float left = Round(exact.X), top = Round(exact.Y);
    const RectF pane(left, top, Round(exact.GetRight()) - left, Round(exact.GetBottom()) - top);
    {
        CNoAntiAliasScope noAntiAlias(pGraphics, false);
        FillRect(pGraphics, pane, StyleArgb(FaceStyle(S::ColorRubyPrimitiveEnabledPaneBackground)));
    }
    if (m_paneEmpty) {
        CAntiAliasScope antiAlias(pGraphics, false);
        const std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(kStatusFont, 1.3f * s));
        DrawStringInRect(pGraphics, pane, m_interpreterOff ? "Ruby Interpreter OFF" : "No Errors Found", pFont.get(),
                         Gdiplus::Color(StyleArgb(FaceStyle(S::ColorRubyPrimitiveEnabledStatusMessageText))), 1, 1,
                         true);
    } else if (m_paneBitmap) {
        const float sourceY = Round(m_outputScroll * m_paneBitmapScale);
        const float sourceHeight = Round(pane.Height * m_paneBitmapScale / s);
        pGraphics->DrawImage(m_paneBitmap.get(), pane, 0.0f, sourceY, static_cast<float>(m_paneBitmap->GetWidth()),
                             sourceHeight, Gdiplus::UnitPixel);
    }
}

void CInstRubyEdit::DrawOnOffButton(Gdiplus::Graphics* pGraphics, const PointF& origin, float s)
{
    const RectF unit = GetOnOffButtonRect(origin, 1.0f, PointF(0.0f, 0.0f));
    if (unit.Width <= 0.0f || unit.Height <= 0.0f)
        return;
    const RectF r(unit.X * s, unit.Y * s, unit.Width * s, unit.Height * s);
    CAntiAliasScope antiAlias(pGraphics, false);
    Gdiplus::GraphicsPath path;
    path.AddArc(RectF(r.X, r.Y, r.Height, r.Height), -90.0f, -90.0f);
    path.AddLine(r.X, r.Y + r.Height / 2.0f, r.X, r.GetBottom());
    path.AddLine(r.X, r.GetBottom(), r.GetRight(), r.GetBottom());
    path.AddLine(r.GetRight(), r.GetBottom(), r.GetRight(), r.Y);
    path.CloseFigure();
    const Gdiplus::SolidBrush brush{
        Gdiplus::Color(StyleArgb(FaceStyle(S::ColorRubyPrimitiveEnabledOnOffButtonBackground)))};
    pGraphics->FillPath(&brush, &path);
    const std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(kButtonFont, std::min(unit.Height, 1.1f) * s));
    DrawStringInRect(pGraphics, RectF(r.X + 0.125f * s, r.Y, r.Width, r.Height), m_interpreterOff ? "OFF" : "ON",
                     pFont.get(), Gdiplus::Color(StyleArgb(FaceStyle(S::ColorRubyPrimitiveEnabledOnOffButtonText))), 1,
                     1, false);
}

void CInstRubyEdit::DrawConnectors(Gdiplus::Graphics* pGraphics, const PointF& origin, float s, bool shadow,
                                   const RectF* pClip, int flags)
{
    CInst::DrawConnectors(pGraphics, origin, s, shadow, pClip, flags);
    if (shadow || !pGraphics || !(s > 0.0f) || GetOutputPaneHeight() <= 0.0f)
        return;
    DrawGrip(pGraphics, origin, s, GetInputGripRect(), m_dragInputGrip != 0);
    DrawGrip(pGraphics, origin, s, GetOutputGripRect(), m_dragOutputGrip != 0);
}

void CInstRubyEdit::DrawGrip(Gdiplus::Graphics* pGraphics, const PointF& origin, float s, const RectF& grip, bool active)
{
    const RectF r = Scaled(grip, origin, s);
    const float l = 0.125f * s;
    const RectF box(r.X, r.Y, r.Width - l, r.Height - 2.0f * l);
    FillRect(pGraphics, box,
             StyleArgb(FaceStyle(active ? S::ColorRubyPrimitiveEnabledConnectorGripperActiveBackground
                                        : S::ColorRubyPrimitiveEnabledConnectorGripperBackground)));
    const Gdiplus::Pen pen(Gdiplus::Color(StyleArgb(FaceStyle(active ? S::ColorRubyPrimitiveEnabledConnectorGripperActiveBorder
                                                                       : S::ColorRubyPrimitiveEnabledConnectorGripperBorder))),
                           l);
    pGraphics->DrawRectangle(&pen, box);
    const DWORD dots = StyleArgb(FaceStyle(active ? S::ColorRubyPrimitiveEnabledConnectorGripperActiveForeground
                                                  : S::ColorRubyPrimitiveEnabledConnectorGripperForeground));
    for (const float row : {1.5f, 3.5f})
        for (const float column : {1.5f, 3.5f, 5.5f})
            FillRect(pGraphics, RectF(r.X + column * l, r.Y + row * l, l, l), dots);
}

// ---- cursor ---------------------------------------------------------------------------------------------

CMouseCursorInfo* CInstRubyEdit::HitTest(const PointF& point)
{
    const auto answer = [this](int cursor) {
        m_cursorInfo.m_cursorType = cursor;
        return &m_cursorInfo;
    };
    if (GetOnOffButtonRect(PointF(0.0f, 0.0f), 1.0f, PointF(0.0f, 0.0f)).Contains(point))
        return answer(kCursorHandPointer);
    if (GetCodeArea().Contains(point))
        return answer(kCursorIBeam);
    if (GetOutputPaneHeight() <= 0.0f)
        return nullptr;
    if (GetSplitterRect().Contains(point))
        return answer(kCursorResizeNS);
    if (GetInputGripRect().Contains(point) || GetOutputGripRect().Contains(point))
        return answer(kCursorSmallPointer);
    if (GetOutputPaneRect().Contains(point) && GetMaxOutputScroll() > 0.0f && point.X > m_innerWidth - 0.5f)
        return answer(kCursorPointer);
    return nullptr;
}
