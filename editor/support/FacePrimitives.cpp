#include "editor/support/FacePrimitives.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "core/InstSymbol.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/StyleFonts.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Matrix.h"
#include "platform/gdiplus/Pens.h"

using Gdiplus::GraphicsPath;
using Gdiplus::PointF;
using Gdiplus::RectF;
using Gdiplus::SizeF;
namespace S = SchematicStyle;

namespace {

// Preferred size of a measured text with extra room on its width.
SizeF MeasureWithRoom(ITextMeasurer* pMeasure, const CString& text, const CFaceFont& font, float extraWidth)
{
    SizeF size = pMeasure ? pMeasure->MeasureString(text, font) : SizeF();
    size.Width += extraWidth;
    return size;
}

// Room a connector label keeps beside its text.
constexpr float kLabelRoom = 1.75f;
// Inner texts sit a little below their owner's top, by this share of their font size.
constexpr float kTextDrop = 0.1f;
// Style font of the texts drawn on the bodies.
constexpr unsigned kBodyFont = 12;

// Stores only the fields that differ; the text objects answer true either way.
void StoreRect(RectF& held, const RectF& rect)
{
    if (!held.Equals(rect))
        held = rect;
}

void StoreRect(CGOSingleLineText& text, const RectF& rect)
{
    if (!text.GetRect().Equals(rect))
        text.SetRect(rect);
}

Gdiplus::Color StyleColor(int id) { return Gdiplus::Color(GetSchematicStyle(id).m_color); }
float StyleFloat(int id) { return GetSchematicStyle(id).m_float; }

// The kind's entry of a colour family table, kind 0's for any kind outside it.
template <size_t N>
CBodyStyle PickStyle(const CBodyStyle (&table)[N], int kind)
{
    return table[kind >= 0 && static_cast<size_t>(kind) < N ? kind : 0];
}

// A text centred in the rectangle without wrap, in the style font at size pixels, with ClearType.
void DrawBodyText(Gdiplus::Graphics* pGraphics, const RectF& rect, const CString& text, float size,
                  const Gdiplus::Color& colour)
{
    CAntiAliasScope smooth(pGraphics, true);
    std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(kBodyFont, size));
    DrawStringInRect(pGraphics, rect, text, pFont.get(), colour, 1, 1, false);
}

void Lines(Gdiplus::Graphics* pGraphics, const Gdiplus::Pen& pen, std::initializer_list<PointF> points)
{
    pGraphics->DrawLines(&pen, points.begin(), static_cast<INT>(points.size()));
}

// The operator glyph of a round body's text; false when the text has none and is drawn as a word.
bool DrawOperatorGlyph(Gdiplus::Graphics* pGraphics, const CString& text, const RectF& r, float z,
                       const Gdiplus::Color& colour)
{
    const float cx = r.X + r.Width / 2, cy = r.Y + r.Height / 2, q = r.Height / 4;
    const float p = 0.2f * z, e = 0.125f * z, h = 0.5f * z;
    const Gdiplus::Pen pen(colour, p);
    Gdiplus::SolidBrush brush(colour);
    auto line = [&](float x1, float y1, float x2, float y2) { pGraphics->DrawLine(&pen, x1, y1, x2, y2); };
    auto plus = [&] {
        line(cx - q, cy, cx + q, cy);
        line(cx, cy - q, cx, cy + q);
    };
    auto slash = [&] { line(cx - q, cy + q, cx + q, cy - q); };
    const std::string t(text.GetString());
    if (t == "Add") {
        plus();
    } else if (t == "Sub") {
        line(cx - q, cy, cx + q, cy);
    } else if (t == "Div") {
        slash();
    } else if (t == "Mul") {
        slash();
        line(cx - q, cy - q, cx + q, cy + q);
    } else if (t == "Mod") {
        slash();
        const float d = 0.3f * z;
        pGraphics->FillEllipse(&brush, cx - q, cy - q, d, d);
        pGraphics->FillEllipse(&brush, cx + q - d, cy + q - d, d, d);
    } else if (t == "Star") {
        line(cx, cy - q - p, cx, cy + q + p);
        line(cx - q, cy - q, cx + q, cy + q);
        line(cx - q - p, cy, cx + q + p, cy);
        line(cx - q, cy + q, cx + q, cy - q);
    } else if (t == "Pow") {
        Lines(pGraphics, pen, {{cx - q, cy + q}, {cx, cy - q}, {cx + q, cy + q}});
    } else if (t == "<") {
        Lines(pGraphics, pen, {{cx + q - p, cy - q + e}, {cx - q + p, cy}, {cx + q - p, cy + q - e}});
    } else if (t == ">") {
        Lines(pGraphics, pen, {{cx - q + p, cy - q + e}, {cx + q - p, cy}, {cx - q + p, cy + q - e}});
    } else if (t == "<=") {
        Lines(pGraphics, pen, {{cx + q - p, cy - q}, {cx - q + p, cy - e}, {cx + q - p, cy + q - 2 * e}});
        line(cx - q + p - e, cy + 2 * e, cx + q - p - e, cy + q + e);
    } else if (t == ">=") {
        Lines(pGraphics, pen, {{cx - q + p, cy - q}, {cx + q - p, cy - e}, {cx - q + p, cy + q - 2 * e}});
        line(cx + q - p + e, cy + 2 * e, cx - q + p + e, cy + q + e);
    } else if (t == "<<" || t == ">>") {
        const float s = t == "<<" ? 1.0f : -1.0f;   // the tip points left for "<<"
        for (float shift : {0.0f, -s * h})
            Lines(pGraphics, pen,
                  {{cx + s * q + shift, cy - q}, {cx - s * q + s * h + shift, cy}, {cx + s * q + shift, cy + q}});
    } else if (t == "Or") {
        line(cx - p, cy - q, cx - p, cy + q);
        line(cx + p, cy - q, cx + p, cy + q);
    } else if (t == "Xor") {
        pGraphics->DrawEllipse(&pen, cx - q, cy - q, 2 * q, 2 * q);
        plus();
    } else if (t == "BitOr") {
        line(cx, cy - q, cx, cy + q);
    } else if (t == "Atan2") {
        pGraphics->DrawArc(&pen, cx - 1.25f * q, cy - q, 1.5f * q, 2 * q, 50, 260);
        line(cx - 0.122f * q, cy - 0.875f * q, cx + 1.25f * q, cy + 0.85f * q);
        line(cx - 0.122f * q, cy + 0.875f * q, cx + 1.25f * q, cy - 0.85f * q);
    } else if (t == "Hypot") {
        const Gdiplus::Pen thin(colour, 0.1f * z), thick(colour, 0.3f * z);
        Lines(pGraphics, thin, {{cx - q + h, cy + q}, {cx + q, cy + q}, {cx + q, cy - q + h}});
        pGraphics->DrawLine(&thick, cx - q, cy + q, cx + q, cy - q);
    } else if (t == "PointInArea" || t == "PointInPolygon") {
        pGraphics->DrawRectangle(&pen, cx - q, cy - q, 2 * q, 2 * q);
        pGraphics->FillEllipse(&brush, cx - p, cy - p, 2 * p, 2 * p);
    } else {
        return false;
    }
    return true;
}

constexpr CBodyStyle kEditStyles[] = {
    {S::ColorEditPrimitiveBackground, S::ColorEditPrimitiveShadow, S::ColorEditPrimitivePropertyIcon},
    {S::ColorMultiLinePrimitiveBackground, S::ColorMultiLinePrimitiveShadow, S::ColorMultiLinePrimitivePropertyIcon},
    {S::ColorAsmPrimitiveBackground, S::ColorAsmPrimitiveShadow, S::ColorAsmPrimitivePropertyIcon},
    {S::ColorDspPrimitiveBackground, S::ColorDspPrimitiveShadow, S::ColorDspPrimitivePropertyIcon},
    {S::ColorRubyPrimitiveEnabledBackground, S::ColorRubyPrimitiveEnabledShadow,
     S::ColorRubyPrimitiveEnabledPropertyIcon},
    {S::ColorRubyPrimitiveDisabledBackground, S::ColorRubyPrimitiveDisabledShadow,
     S::ColorRubyPrimitiveDisabledPropertyIcon},
};
constexpr CBodyStyle kInlineStyles[] = {
    {S::ColorInlinePrimitiveGrayBackground, S::ColorInlinePrimitiveGrayShadow, S::ColorInlinePrimitiveGrayIcon},
    {S::ColorInlinePrimitiveGreenBackground, S::ColorInlinePrimitiveGreenShadow, S::ColorInlinePrimitiveGreenIcon},
    {S::ColorInlinePrimitiveRuleBackground, S::ColorInlinePrimitiveRuleShadow, S::ColorInlinePrimitiveRuleIcon},
};
constexpr CBodyStyle kRoundStyles[] = {
    {S::ColorRoundPrimitiveGreenBackground, S::ColorRoundPrimitiveGreenShadow, S::ColorRoundPrimitiveGreenIcon},
    {S::ColorRoundPrimitiveStreamBackground, S::ColorRoundPrimitiveStreamShadow, S::ColorRoundPrimitiveStreamIcon},
    {S::ColorRoundPrimitiveRuleBackground, S::ColorRoundPrimitiveRuleShadow, S::ColorRoundPrimitiveRuleIcon},
};
constexpr CBodyStyle kInOutStyles[] = {
    {S::ColorInOutPrimitiveModuleIOBackground, S::ColorInOutPrimitiveModuleIOShadow,
     S::ColorInOutPrimitiveModuleIOText},
    {S::ColorInOutPrimitiveSystemBackground, S::ColorInOutPrimitiveSystemShadow, S::ColorInOutPrimitiveSystemText},
    {S::ColorInOutPrimitiveGoalBackground, S::ColorInOutPrimitiveGoalShadow, S::ColorInOutPrimitiveGoalText},
    {S::ColorInOutPrimitiveSequencerBackground, S::ColorInOutPrimitiveSequencerShadow,
     S::ColorInOutPrimitiveSequencerText},
};

} // namespace

SizeF CGOPrimitiveElement::GetPreferredSize(ITextMeasurer*) const { return {m_rect.Width, m_rect.Height}; }

void CGOPrimitiveBackground::DrawShadow(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    const float dx = StyleFloat(S::FloatPrimitiveShadowX), dy = StyleFloat(S::FloatPrimitiveShadowY);
    if (!pGraphics || (dx == 0 && dy == 0))
        return;
    GraphicsPath path(Gdiplus::FillModeWinding);
    AddOutline(&path, z, PointF(origin.X + dx, origin.Y + dy));
    const Gdiplus::SolidBrush brush(StyleColor(GetBodyStyle().shadow));
    pGraphics->FillPath(&brush, &path);
}

void CGOPrimitiveBackground::DrawShadowIfVisible(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (IsVisible())
        DrawShadow(pGraphics, z, origin);
}

RectF CGOPrimitiveBackground::GetPropertyTabRect(float z, const PointF& origin) const
{
    const RectF body = GetPixelRect(z, origin);
    return {body.X + body.Width - 2.8f * z, body.Y + body.Height - 1.25f * z, 2.8f * z, 2.5f * z};
}

void CGOPrimitiveBackground::AddPropertyGlyph(GraphicsPath* pPath, float z, const PointF& origin) const
{
    const RectF t = GetPropertyTabRect(z, origin);
    const float l = t.X + 0.45f * t.Width, top = t.Y + 0.55f * t.Height, f = 0.3f * t.Height, g = 0.15f * t.Width;
    pPath->AddLine(l, top + f, l, top);
    pPath->AddLine(l, top, l + 0.75f * g, top);
    pPath->AddArc(l + g / 2, top, g / 2, f / 2, -90, 180);
    pPath->AddLine(l + 0.75f * g, top + f / 2, l, top + f / 2);
}

RectF CGOPrimitiveBackground::FillBody(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    GraphicsPath path(Gdiplus::FillModeWinding);
    AddOutline(&path, z, origin);
    const Gdiplus::SolidBrush brush(StyleColor(GetBodyStyle().fill));
    pGraphics->FillPath(&brush, &path);
    return GetPixelRect(z, origin);
}

void CGOPrimitiveBackground::DrawPropertyGlyph(Gdiplus::Graphics* pGraphics, float z, const PointF& origin) const
{
    if (!m_showProperties)
        return;
    GraphicsPath glyph;
    AddPropertyGlyph(&glyph, z, origin);
    const Gdiplus::Pen pen(StyleColor(GetBodyStyle().icon), 0.18f * z);
    pGraphics->DrawPath(&pen, &glyph);
}

CGOStdPrimitiveBackground::CGOStdPrimitiveBackground(const RectF& rect) { m_rect = rect; }

CBodyStyle CGOPrimitiveBackground::GetBodyStyle() const
{
    return {S::ColorPrimitiveBackground, S::ColorPrimitiveShadow, S::ColorPrimitivePropertyIcon};
}

void CGOStdPrimitiveBackground::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    FillBody(pGraphics, z, origin);
    DrawPropertyGlyph(pGraphics, z, origin);
}

CGOEditPrimitiveBackground::CGOEditPrimitiveBackground(int kind, const RectF& rect) : m_kind(kind) { m_rect = rect; }

CBodyStyle CGOEditPrimitiveBackground::GetBodyStyle() const { return PickStyle(kEditStyles, m_kind); }

void CGOEditPrimitiveBackground::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    FillBody(pGraphics, z, origin);
    DrawPropertyGlyph(pGraphics, z, origin);
}

CGOTextPrimitiveBackground::CGOTextPrimitiveBackground(int kind, const CString& text, const RectF& rect)
    : m_text(text), m_kind(kind)
{
    m_rect = rect;
}

CBodyStyle CGOInlinePrimitiveBackground::GetBodyStyle() const { return PickStyle(kInlineStyles, m_kind); }

void CGOInlinePrimitiveBackground::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    RectF r = FillBody(pGraphics, z, origin);
    if (m_text.IsEmpty())
        return;
    const Gdiplus::Color colour = StyleColor(GetBodyStyle().icon);
    if (m_text == "B2T" || m_text == "B2F") {
        // A rising edge for "B2T", a falling one for "B2F".
        const float d = m_text == "B2T" ? 1.0f : -1.0f;
        const float cx = r.X + r.Width / 2, cy = r.Y + r.Height / 2, h = r.Height;
        CAntiAliasScope smooth(pGraphics, false);
        const Gdiplus::Pen pen(colour, 0.2f * z);
        Lines(pGraphics, pen,
              {{cx - h / 2, cy + d * h / 5}, {cx, cy + d * h / 5}, {cx, cy - d * h / 5}, {cx + h / 2, cy - d * h / 5}});
        return;
    }
    if (m_text == "M" || m_text == "m")
        r.X += 0.25f * z;
    DrawBodyText(pGraphics, r, m_text, 1.1f * z, colour);
}

CBodyStyle CGORoundPrimitiveBackground::GetBodyStyle() const { return PickStyle(kRoundStyles, m_kind); }

void CGORoundPrimitiveBackground::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    const RectF r = FillBody(pGraphics, z, origin);
    if (m_text.IsEmpty())
        return;
    const Gdiplus::Color colour = StyleColor(GetBodyStyle().icon);
    {
        CAntiAliasScope smooth(pGraphics, false);
        if (DrawOperatorGlyph(pGraphics, m_text, r, z, colour))
            return;
    }
    RectF box(r.X + 0.03f * z, r.Y, r.Width, r.Height);
    if (m_text == "a")
        box.Y -= 0.1f * z;
    DrawBodyText(pGraphics, box, m_text, 1.375f * z, colour);
}

CBodyStyle CGOInOutPrimitiveBackground::GetBodyStyle() const { return PickStyle(kInOutStyles, m_kind); }

void CGOInOutPrimitiveBackground::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    const RectF r = FillBody(pGraphics, z, origin);
    if (m_text.IsEmpty())
        return;
    const float size = (m_kind == 1 ? 1.25f : 1.65f) * z;
    DrawBodyText(pGraphics, RectF(r.X + z, r.Y, r.Width - 2 * z, r.Height), m_text, size,
                 StyleColor(GetBodyStyle().icon));
}

CGOStdPrimitiveTitle::CGOStdPrimitiveTitle(const RectF& rect, const CString& caption, int available64)
    : m_caption(caption, static_cast<int>(kTitleFont.m_styleFont), kTitleFont.m_size, 1), m_available64(available64)
{
    m_caption.SetAlignment(1);
    m_caption.SetLineAlignment(1);
    CGOStdPrimitiveTitle::SetRect(rect);
}

bool CGOStdPrimitiveTitle::SetRect(const RectF& rect)
{
    StoreRect(m_rect, RectF(rect.X, rect.Y, rect.Width, 1.5f));
    StoreRect(m_caption, RectF(rect.X, rect.Y + kTextDrop * m_caption.GetFontSize(), rect.Width, 1.5f));
    return true;
}

SizeF CGOStdPrimitiveTitle::GetPreferredSize(ITextMeasurer* pMeasure) const
{
    return MeasureWithRoom(pMeasure, GetCaption(), kTitleFont, m_available64 != 0 ? 1.0f : 3.0f);
}

float CGOStdPrimitiveTitle::GetCaptionShift(Gdiplus::Graphics* pMeasure) const
{
    if (m_available64 != 0)
        return 0;
    const float s = m_rect.Width - (m_caption.GetPreferredSize(pMeasure).Width + 3);
    return s > 0 && s < 2 ? (2 - s) / 2 : 0;
}

void CGOStdPrimitiveTitle::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    const RectF& r = m_rect;
    const float corner = StyleFloat(S::FloatPrimitiveCorner) * z;
    const Gdiplus::SolidBrush fill(StyleColor(S::ColorPrimitiveTitleBackground));
    FillRoundRect(pGraphics, &fill,
                  RectF((r.X + origin.X) * z + 0.25f, (r.Y + origin.Y) * z + 0.25f, r.Width * z - 0.5f,
                        r.Height * z - 0.5f),
                  corner, corner, 0, 0);
    float shift = 0;
    if (m_available64 == 0) {
        const Gdiplus::SolidBrush badge(StyleColor(S::ColorPrimitiveTitle32BitBackground));
        pGraphics->FillEllipse(&badge, (r.X + 0.2f + origin.X) * z, (r.Y + 0.15f + origin.Y) * z, 2 * z, 1.2f * z);
        DrawStringAtFontName(pGraphics,
                             PointF((r.X + 0.2f + origin.X + 1) * z, (r.Y + 0.15f + origin.Y + 0.6f + 0.125f) * z),
                             "32", "Arial", 1.1f * z, Gdiplus::FontStyleRegular,
                             StyleColor(S::ColorPrimitiveTitle32BitText), 1, 1);
        shift = GetCaptionShift(pGraphics);
    }
    m_caption.SetColor(StyleColor(S::ColorPrimitiveTitleText).GetValue());
    if (m_caption.IsVisible())
        m_caption.Draw(pGraphics, z, PointF(origin.X + shift, origin.Y));
}

CGOStdPrimitiveLabel::CGOStdPrimitiveLabel(int connectorIndex, const CString& text, float extraWidth, int hAlign)
    : m_text(text), m_label(text, kConnectorLabelFont.m_styleFont, kConnectorLabelFont.m_size, 1),
      m_connectorIndex(connectorIndex), m_extraWidth(extraWidth)
{
    m_label.SetAlignment(hAlign);
    // 1.6 high, centred on the pin row of its connector (y = 2 x index + 3).
    m_rect = RectF(0, 2.0f * static_cast<float>(connectorIndex) + 2.2f, 0, 1.6f);
}

bool CGOStdPrimitiveLabel::SetRect(const RectF& rect)
{
    StoreRect(m_rect, rect);
    StoreRect(m_label, TextRect(rect));
    return true;
}

SizeF CGOStdPrimitiveLabel::GetPreferredSize(ITextMeasurer* pMeasure) const
{
    return MeasureWithRoom(pMeasure, m_text, kConnectorLabelFont, kLabelRoom);
}

CString CGOStdPrimitiveLabel::FitText(const CString& text, float room, ITextMeasurer* pMeasure)
{
    const int length = text.GetLength();
    for (int j = length; j >= 1; --j) {
        CString candidate = text.Left(j);
        if (j < length)
            candidate += "...";
        if (MeasureWithRoom(pMeasure, candidate, kConnectorLabelFont, kLabelRoom).Width <= room)
            return candidate;
    }
    return CString();
}

namespace {

// A tab with a half-round right end (input) or left end (output); H is the end's diameter.
void AddLabelShape(GraphicsPath& path, const RectF& p, bool bInput)
{
    const float X = p.X, Y = p.Y, W = p.Width, H = p.Height;
    if (bInput) {
        path.AddLine(X + H, Y, X + W - H, Y);
        path.AddArc(X + W - H, Y, H, H, 270, 90);
        path.AddArc(X + W - H, Y, H, H, 0, 90);
        path.AddLine(X + W - H, Y + H, X, Y + H);
        path.AddLine(X, Y + H, X, Y);
    } else {
        path.AddLine(X + H, Y, X + W, Y);
        path.AddLine(X + W, Y, X + W, Y + H);
        path.AddLine(X + W, Y + H, X + H, Y + H);
        path.AddArc(X, Y, H, H, 90, 180);
    }
    path.CloseFigure();
}

// The connector labels of one face kind repeat at the same size, colour and sub-pixel phase, and
// their anti-aliased fill costs far more than painting a picture of it. A label seen a second time
// gets its picture, kept per thread under everything that shapes it (size, phase, colour, smoothing
// and pixel offset); scenes whose phases never repeat pay only the lookup. Only opaque fills blended
// under a plain translation qualify: the picture's own blending matches the fill's there.
struct LabelPictureKey {
    float w, h, fx, fy;
    Gdiplus::ARGB argb;
    int flags;
    bool operator==(const LabelPictureKey&) const = default;
};

struct LabelPicture {
    LabelPictureKey key{};
    bool bUsed = false;
    std::unique_ptr<Gdiplus::Bitmap> pBitmap; // null until the key is seen again
};

// Direct-mapped: a key takes its slot from the one before it. Pictures of larger labels (high
// zooms, where few labels fit the view) are not kept, which bounds the memory per thread.
constexpr size_t kLabelPictureSlots = 128;
constexpr float kMaxLabelPictureArea = 2048;

size_t SlotOf(const LabelPictureKey& key)
{
    unsigned char bytes[sizeof key];
    std::memcpy(bytes, &key, sizeof key);
    uint32_t hash = 2166136261u;
    for (unsigned char b : bytes)
        hash = (hash ^ b) * 16777619u;
    return hash % kLabelPictureSlots;
}

std::unique_ptr<Gdiplus::Bitmap> PaintLabelPicture(const Gdiplus::Graphics* pGraphics, const LabelPictureKey& key,
                                                   bool bInput, const Gdiplus::Color& colour)
{
    // One pixel of margin on each side keeps the anti-aliased edge and the half-pixel offset inside.
    const int w = static_cast<int>(std::ceil(key.fx + key.w)) + 3, h = static_cast<int>(std::ceil(key.fy + key.h)) + 3;
    auto pBitmap = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppPARGB);
    Gdiplus::Graphics g(pBitmap.get());
    g.SetSmoothingMode(pGraphics->GetSmoothingMode());
    g.SetPixelOffsetMode(pGraphics->GetPixelOffsetMode());
    GraphicsPath path;
    AddLabelShape(path, RectF(key.fx + 1, key.fy + 1, key.w, key.h), bInput);
    const Gdiplus::SolidBrush brush(colour);
    if (g.FillPath(&brush, &path) != Gdiplus::Ok)
        return nullptr;
    return pBitmap;
}

// The picture for the key, or null where the label is to be filled as a path.
Gdiplus::Bitmap* FindLabelPicture(const Gdiplus::Graphics* pGraphics, const LabelPictureKey& key, bool bInput,
                                  const Gdiplus::Color& colour)
{
    thread_local std::vector<LabelPicture> slots(kLabelPictureSlots);
    LabelPicture& slot = slots[SlotOf(key)];
    if (!slot.bUsed || !(slot.key == key)) {
        slot = {key, true, nullptr};
        return nullptr;
    }
    if (!slot.pBitmap)
        slot.pBitmap = PaintLabelPicture(pGraphics, key, bInput, colour);
    return slot.pBitmap.get();
}

bool PaintLabelFromPicture(Gdiplus::Graphics* pGraphics, const RectF& pixels, bool bInput,
                           const Gdiplus::Color& colour)
{
    if (colour.GetA() != 255 || pGraphics->GetCompositingMode() != Gdiplus::CompositingModeSourceOver ||
        !(pixels.Width > 0 && pixels.Height > 0 && pixels.Width * pixels.Height <= kMaxLabelPictureArea))
        return false;
    Gdiplus::Matrix world;
    Gdiplus::REAL e[6];
    if (pGraphics->GetTransform(&world) != Gdiplus::Ok || world.GetElements(e) != Gdiplus::Ok || e[0] != 1 ||
        e[1] != 0 || e[2] != 0 || e[3] != 1)
        return false;
    const double x = double(pixels.X) + e[4], y = double(pixels.Y) + e[5];
    const double x0 = std::floor(x), y0 = std::floor(y);
    const LabelPictureKey key{pixels.Width,
                              pixels.Height,
                              static_cast<float>(x - x0),
                              static_cast<float>(y - y0),
                              colour.GetValue(),
                              (bInput ? 1 : 0) | pGraphics->GetSmoothingMode() << 1 |
                                  pGraphics->GetPixelOffsetMode() << 8};
    Gdiplus::Bitmap* pPicture = FindLabelPicture(pGraphics, key, bInput, colour);
    if (!pPicture)
        return false;
    // Painted on whole device pixels, so that the picture is copied and never resampled.
    const bool bTranslated = e[4] != 0 || e[5] != 0;
    if (bTranslated)
        pGraphics->ResetTransform();
    const Gdiplus::Status status = pGraphics->DrawImage(pPicture, static_cast<float>(x0 - 1), static_cast<float>(y0 - 1));
    if (bTranslated)
        pGraphics->SetTransform(&world);
    return status == Gdiplus::Ok;
}

void FillLabelShape(Gdiplus::Graphics* pGraphics, const RectF& pixels, bool bInput, int fillId)
{
    const Gdiplus::Color colour = StyleColor(fillId);
    if (PaintLabelFromPicture(pGraphics, pixels, bInput, colour))
        return;
    GraphicsPath path;
    AddLabelShape(path, pixels, bInput);
    const Gdiplus::SolidBrush brush(colour);
    pGraphics->FillPath(&brush, &path);
}

void DrawInnerText(Gdiplus::Graphics* pGraphics, CGOSingleLineText& text, int colourId, float z, const PointF& origin)
{
    text.SetColor(StyleColor(colourId).GetValue());
    if (text.IsVisible())
        text.Draw(pGraphics, z, origin);
}

} // namespace

void CGOStdPrimitiveLabel::DrawLabel(Gdiplus::Graphics* pGraphics, float z, const PointF& origin, bool bInput)
{
    if (!pGraphics)
        return;
    // Fill and text ids of the enabled and the disabled input and output labels.
    static constexpr int kIds[2][2][2] = {
        {{S::ColorPrimitiveOutputLabelEnabledBackground, S::ColorPrimitiveOutputLabelEnabledText},
         {S::ColorPrimitiveOutputLabelDisabledBackground, S::ColorPrimitiveOutputLabelDisabledText}},
        {{S::ColorPrimitiveInputLabelEnabledBackground, S::ColorPrimitiveInputLabelEnabledText},
         {S::ColorPrimitiveInputLabelDisabledBackground, S::ColorPrimitiveInputLabelDisabledText}},
    };
    const int* ids = kIds[bInput ? 1 : 0][m_disabled ? 1 : 0];
    const RectF pixels = GetPixelRect(z, origin);
    FillLabelShape(pGraphics, pixels, bInput, ids[0]);
    DrawInnerText(pGraphics, m_label, ids[1], z, origin);
}

CGOStdPrimitiveInputLabel::CGOStdPrimitiveInputLabel(int connectorIndex, const CString& text, float extraWidth)
    : CGOStdPrimitiveLabel(connectorIndex, text, extraWidth, 0)
{
}

RectF CGOStdPrimitiveInputLabel::TextRect(const RectF& r) const
{
    return {r.X + 1.25f, r.Y + kTextDrop * kConnectorLabelFont.m_size, r.Width - 1.75f, r.Height};
}

void CGOStdPrimitiveInputLabel::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    DrawLabel(pGraphics, z, origin, true);
}

CGOStdPrimitiveOutputLabel::CGOStdPrimitiveOutputLabel(int connectorIndex, const CString& text, float extraWidth)
    : CGOStdPrimitiveLabel(connectorIndex, text, extraWidth, 2)
{
}

RectF CGOStdPrimitiveOutputLabel::TextRect(const RectF& r) const
{
    return {r.X - 1.25f, r.Y + kTextDrop * kConnectorLabelFont.m_size, r.Width, r.Height};
}

void CGOStdPrimitiveOutputLabel::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    DrawLabel(pGraphics, z, origin, false);
}

CGOStdPrimitiveGroupLabel::CGOStdPrimitiveGroupLabel(int firstIndex, int count, const CString& caption, int hAlign)
    : m_caption(caption, kGroupLabelFont.m_styleFont, kGroupLabelFont.m_size, 1), m_firstIndex(firstIndex),
      m_count(count)
{
    m_caption.SetAlignment(hAlign);
    // From the top of the first connector's label to the bottom of the last one's.
    m_rect = RectF(0, 2.0f * static_cast<float>(firstIndex) + 2.2f, 0, 2.0f * static_cast<float>(count) - 0.4f);
}

bool CGOStdPrimitiveGroupLabel::SetRect(const RectF& rect)
{
    StoreRect(m_rect, rect);
    StoreRect(m_caption, TextRect(rect));
    return true;
}

SizeF CGOStdPrimitiveGroupLabel::GetPreferredSize(ITextMeasurer* pMeasure) const
{
    return MeasureWithRoom(pMeasure, GetCaption(), kGroupLabelFont, 1.5f);
}

void CGOStdPrimitiveGroupLabel::DrawGroupLabel(Gdiplus::Graphics* pGraphics, float z, const PointF& origin,
                                               bool bInput)
{
    if (!pGraphics)
        return;
    const RectF pixels = GetPixelRect(z, origin);
    FillLabelShape(pGraphics, pixels, bInput,
                   bInput ? S::ColorPrimitiveInputGroupLabelBackground : S::ColorPrimitiveOutputGroupLabelBackground);
    DrawInnerText(pGraphics, m_caption,
                  bInput ? S::ColorPrimitiveInputGroupLabelText : S::ColorPrimitiveOutputGroupLabelText, z, origin);
}

CGOStdPrimitiveInputGroupLabel::CGOStdPrimitiveInputGroupLabel(int firstIndex, int count, const CString& caption)
    : CGOStdPrimitiveGroupLabel(firstIndex, count, caption, 2)
{
}

RectF CGOStdPrimitiveInputGroupLabel::TextRect(const RectF& r) const
{
    return {r.X, r.Y + kTextDrop * kGroupLabelFont.m_size, r.Width - 0.5f, r.Height};
}

void CGOStdPrimitiveInputGroupLabel::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    DrawGroupLabel(pGraphics, z, origin, true);
}

CGOStdPrimitiveOutputGroupLabel::CGOStdPrimitiveOutputGroupLabel(int firstIndex, int count, const CString& caption)
    : CGOStdPrimitiveGroupLabel(firstIndex, count, caption, 0)
{
}

RectF CGOStdPrimitiveOutputGroupLabel::TextRect(const RectF& r) const
{
    return {r.X + 0.5f, r.Y + kTextDrop * kGroupLabelFont.m_size, r.Width - 0.5f, r.Height};
}

void CGOStdPrimitiveOutputGroupLabel::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    DrawGroupLabel(pGraphics, z, origin, false);
}

CGOEditPrimitiveEditArea::CGOEditPrimitiveEditArea(int kind, const RectF& rect) : m_kind(kind) { m_rect = rect; }

void CGOEditPrimitiveEditArea::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    static constexpr int kIds[][2] = {
        {S::ColorEditBackground, S::ColorEditForeground},
        {S::ColorMultiLineBackground, S::ColorMultiLineForeground},
        {S::ColorAsmCodeBackground, S::ColorAsmCodeForeground},
        {S::ColorDspCodeBackground, S::ColorDspCodeForeground},
    };
    const int* ids = kIds[m_kind >= 0 && m_kind < 4 ? m_kind : 0];
    const RectF r = GetPixelRect(z, origin);
    CNoAntiAliasScope sharp(pGraphics, true);
    const Gdiplus::SolidBrush fill(StyleColor(ids[0]));
    pGraphics->FillRectangle(&fill, r);
    if (m_text.IsEmpty())
        return;
    std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(37, std::trunc(r.Height - 0.4f * z)));
    DrawStringInRect(pGraphics, r, m_text, pFont.get(), StyleColor(ids[1]), 0, 0, false);
}

CGOEditPrimitiveDragArea::CGOEditPrimitiveDragArea(const RectF& rect) { m_rect = rect; }

void CGOEditPrimitiveDragArea::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    const RectF r = GetPixelRect(z, origin);
    CNoAntiAliasScope sharp(pGraphics, false);
    const Gdiplus::SolidBrush fill(
        StyleColor(m_down ? S::ColorEditPrimitiveDragDownBackground : S::ColorEditPrimitiveDragBackground));
    pGraphics->FillRectangle(&fill, r);
    Gdiplus::Pen pen(StyleColor(m_down ? S::ColorEditPrimitiveDragDownIcon : S::ColorEditPrimitiveDragIcon), 0.3f * z);
    pen.SetEndCap(Gdiplus::LineCapArrowAnchor);
    const float x = r.X + r.Width / 2, tip = r.Height / 10, stem = 0.3f * z;
    pGraphics->DrawLine(&pen, x, r.Y + tip + stem, x, r.Y + tip);
    pGraphics->DrawLine(&pen, x, r.Y + r.Height - tip - stem, x, r.Y + r.Height - tip);
}

CGOTriggerPrimitiveButton::CGOTriggerPrimitiveButton(const RectF& rect) { m_rect = rect; }

void CGOTriggerPrimitiveButton::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    const RectF r = GetPixelRect(z, origin);
    const Gdiplus::SolidBrush fill(StyleColor(S::ColorTriggerPrimitiveButtonBackground));
    FillRoundRect(pGraphics, &fill, r, z, z, z, z);
    const Gdiplus::Pen border(StyleColor(S::ColorTriggerPrimitiveButtonBorder), 0.2f * z);
    DrawRoundRect(pGraphics, &border, r, z, z, z, z);
}

void SizeEditPrimitives(CInstSymbol* pSymbol, float width, float height)
{
    if (!pSymbol)
        return;
    if (CGOPrimitiveElement* pBack = pSymbol->FindPrimitive(kKindEditPrimitiveBackground))
        pBack->SetRect(Gdiplus::RectF(0.0f, -0.4f, width + 2.0f, height + 0.8f));
    if (CGOPrimitiveElement* pArea = pSymbol->FindPrimitive(kKindEditPrimitiveEditArea))
        pArea->SetRect(Gdiplus::RectF(1.0f, 0.0f, width, height));
}
