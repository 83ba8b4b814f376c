#include "sequencer/SeqTrackHeader.h"

#include <algorithm>
#include <cmath>

#include "components/gui/ColorFunctions.h"
#include "components/gui/DrawingFunctions.h"
#include "components/gui/DrawingScopes.h"
#include "editor/support/Styles.h"
#include "editor/support/styles/StyleFonts.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Pens.h"
#include "sequencer/SeqIO.h"
#include "sequencer/SeqTrack.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// Each button kind's nine colours lie together in the table: normal, selected and pressed, each as
// background, border and text.
static_assert(UiStyle::ColorSequencerTrackMuteBtnPressedText == UiStyle::ColorSequencerTrackMuteBtnBackground + 8);
static_assert(UiStyle::ColorSequencerTrackSoloBtnPressedText == UiStyle::ColorSequencerTrackSoloBtnBackground + 8);
static_assert(UiStyle::ColorSequencerTrackRecordBtnPressedText == UiStyle::ColorSequencerTrackRecordBtnBackground + 8);
static_assert(UiStyle::ColorSequencerTrackMuteBtnSelectedBackground == UiStyle::ColorSequencerTrackMuteBtnBackground + 3);

constexpr int kTitleFont = 57;
constexpr float kTitleFontSize = 11.0f;
constexpr int kButtonFont = 59;
constexpr float kButtonCorner = 4.0f;
// Connector types of the kinds' symbols.
constexpr int kConnectorMono4 = 28;
constexpr int kConnectorMidi = 4;
constexpr int kConnectorPreset = 27;

ARGB UiColour(int id) { return GetUiStyle(id).m_color; }

void Fill(Gdiplus::Graphics* pGraphics, const RectF& r, int style)
{
    const Gdiplus::SolidBrush brush{Gdiplus::Color(UiColour(style))};
    pGraphics->FillRectangle(&brush, r);
}

bool StoreRect(CGraphicsObj& obj, const RectF& r) { return obj.SetRect(r); }

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

} // namespace

// ---- type icon ---------------------------------------------------------------------------------

bool CGOSeqTrackTypeIcon::SetRect(const RectF& rect)
{
    const bool bChanged = CGraphicsObj::SetRect(rect);
    if (m_pIcon)
        m_pIcon->SetRect(rect);
    return bChanged;
}

void CGOSeqTrackTypeIcon::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!m_pIcon) {
        int type = kConnectorPreset;
        if (m_pTrack && m_pTrack->IsAudioTrack())
            type = kConnectorMono4;
        else if (m_pTrack && m_pTrack->IsMidiTrack())
            type = kConnectorMidi;
        m_pIcon = std::make_unique<CGOIconConnector>(type, m_rect, true);
    }
    if (m_pIcon->IsVisible())
        m_pIcon->Draw(pGraphics, z, origin);
}

// ---- buttons -----------------------------------------------------------------------------------

CGOSeqTrackButton::CGOSeqTrackButton(CSeqTrack* pTrack, const char* pszLetter, int firstStyle)
    : CGOButton(RectF(0, 0, 0, 0), true), m_pTrack(pTrack), m_pszLetter(pszLetter), m_firstStyle(firstStyle)
{
}

CGOSeqTrackButton::Colours CGOSeqTrackButton::GetStateColours() const
{
    const int first = m_firstStyle + (IsDown() ? 6 : IsSelected() ? 3 : 0);
    return {UiColour(first), UiColour(first + 1), UiColour(first + 2)};
}

void CGOSeqTrackButton::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    const RectF r((m_rect.X + origin.X) * z + 1, (m_rect.Y + origin.Y) * z + 1, m_rect.Width * z - 2,
                  m_rect.Height * z - 2);
    if (r.Width <= 0 || r.Height <= 0)
        return;
    const Colours colours = GetStateColours();
    CAntiAliasScope smooth(pGraphics, false);
    const Gdiplus::SolidBrush fill{Gdiplus::Color(colours.fill)};
    FillRoundRect(pGraphics, &fill, r, kButtonCorner, kButtonCorner, kButtonCorner, kButtonCorner);
    const Gdiplus::Pen pen(Gdiplus::Color(colours.border), 1.0f);
    DrawRoundRect(pGraphics, &pen, r, kButtonCorner, kButtonCorner, kButtonCorner, kButtonCorner);
    std::unique_ptr<Gdiplus::Font> pFont(CreateStyleFont(kButtonFont, 0.75f * r.Height));
    DrawStringAt(pGraphics, PointF(r.X + r.Width / 2, r.Y + r.Height / 2 + 1), m_pszLetter, pFont.get(),
                 Gdiplus::Color(colours.letter), 1, 1);
}

CGOSeqTrackMuteBtn::CGOSeqTrackMuteBtn(CSeqTrack* pTrack)
    : CGOSeqTrackButton(pTrack, "M", UiStyle::ColorSequencerTrackMuteBtnBackground)
{
}
bool CGOSeqTrackMuteBtn::IsSelected() const { return GetTrack() && GetTrack()->GetFlags().mute; }

CGOSeqTrackSoloBtn::CGOSeqTrackSoloBtn(CSeqTrack* pTrack)
    : CGOSeqTrackButton(pTrack, "S", UiStyle::ColorSequencerTrackSoloBtnBackground)
{
}
bool CGOSeqTrackSoloBtn::IsSelected() const { return GetTrack() && GetTrack()->GetFlags().solo; }

CGOSeqTrackRecordBtn::CGOSeqTrackRecordBtn(CSeqTrack* pTrack)
    : CGOSeqTrackButton(pTrack, "R", UiStyle::ColorSequencerTrackRecordBtnBackground)
{
}
bool CGOSeqTrackRecordBtn::IsSelected() const { return GetTrack() && GetTrack()->GetFlags().record; }

// ---- title -------------------------------------------------------------------------------------

CGOSeqTrackTitle::CGOSeqTrackTitle(CSeqTrack* pTrack)
    : m_pTrack(pTrack), m_icon(pTrack), m_mute(pTrack), m_solo(pTrack), m_record(pTrack),
      m_text("---", kTitleFont, kTitleFontSize, kTextKind)
{
}

bool CGOSeqTrackTitle::SetRect(const RectF& rect)
{
    bool bChanged = CGraphicsObj::SetRect(rect);
    const bool bShowButtons = rect.Width > 60;
    CGraphicsObj* parts[] = {&m_icon, &m_mute, &m_solo, &m_record};
    for (CGraphicsObj* pPart : parts)
        bChanged |= pPart->SetVisible(bShowButtons);

    // The symbol is drawn at 0.8 of its square, so the square is a little taller than the row.
    const float s = bShowButtons ? std::min(rect.Height, 16.0f) / 0.8f : 0.0f;
    const RectF icon = AlignSizeInRect(RectF(0, 0, s, s), rect, 0, 1);
    bChanged |= StoreRect(m_icon, icon);
    float left = icon.X + icon.Width + 1;
    const float right = rect.X + rect.Width;
    if (bShowButtons) {
        const float b = std::min(rect.Height, 14.0f);
        CGraphicsObj* buttons[] = {&m_mute, &m_solo, &m_record};
        for (CGraphicsObj* pButton : buttons) {
            const RectF area(left, rect.Y, right - left, rect.Height);
            const RectF placed = AlignSizeInRect(RectF(0, 0, b, b), area, 0, 1);
            bChanged |= StoreRect(*pButton, placed);
            left = placed.X + placed.Width;
        }
    }
    bChanged |= StoreRect(m_text, RectF(left + 3, rect.Y, right - left - 3, rect.Height));
    return bChanged;
}

void CGOSeqTrackTitle::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    CGraphicsObj* parts[] = {&m_mute, &m_solo, &m_record, &m_icon};
    for (CGraphicsObj* pPart : parts)
        if (pPart->IsVisible())
            pPart->Draw(pGraphics, z, origin);
    if (m_pTrack && m_pTrack->GetOwner()) {
        const CString name = m_pTrack->GetOwner()->GetTrackName();
        if (name != m_text.GetText())
            m_text.SetText(name);
    }
    m_text.SetColor(UiColour(UiStyle::ColorSequencerTrackControlsTrackTitleText));
    if (m_text.IsVisible())
        m_text.Draw(pGraphics, z, origin);
}

CGraphicsObj* CGOSeqTrackTitle::HitTest(const PointF& point)
{
    CGraphicsObj* buttons[] = {&m_mute, &m_solo, &m_record};
    for (CGraphicsObj* pButton : buttons)
        if (CGraphicsObj* pHit = pButton->HitTest(point))
            return pHit;
    return nullptr;
}

// ---- value displays ----------------------------------------------------------------------------

bool CGOSeqTrackValue::SetValue(float value)
{
    if (value == m_value)
        return false;
    m_value = value;
    return true;
}

void CGOSeqTrackKnob::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    const RectF r = GetPixelRect(z, origin);
    CAntiAliasScope smooth(pGraphics, false);
    const Gdiplus::SolidBrush back{Gdiplus::Color(UiColour(UiStyle::ColorSequencerTrackControlsKnobBackground))};
    pGraphics->FillEllipse(&back, r.X + 1, r.Y + 1, r.Width - 2, r.Height - 2);
    const float p = m_rect.Width / 5 * z;
    const float inset = p / 2 + 2 * z;
    const RectF arc(r.X + inset, r.Y + inset, r.Width - 2 * inset, r.Height - 2 * inset);
    if (arc.Width > 0 && arc.Height > 0 && p > 0) {
        const Gdiplus::Pen track(Gdiplus::Color(UiColour(UiStyle::ColorSequencerTrackControlsKnobIndicatorBackground)), p);
        pGraphics->DrawArc(&track, arc, -225.0f, 270.0f);
        const float sweep = Clamp01(m_value) * 270.0f;
        if (sweep > 0) {
            const Gdiplus::Pen lit(Gdiplus::Color(UiColour(UiStyle::ColorSequencerTrackControlsKnobIndicator)), p);
            pGraphics->DrawArc(&lit, arc, -225.0f, sweep);
        }
    }
    const Gdiplus::Pen border(Gdiplus::Color(UiColour(UiStyle::ColorSequencerTrackControlsKnobBorder)), 1.0f);
    pGraphics->DrawEllipse(&border, r);
}

void CGOSeqTrackLed::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    const RectF r = GetPixelRect(z, origin);
    CAntiAliasScope smooth(pGraphics, false);
    const ARGB background = UiColour(UiStyle::ColorSequencerTrackControlsLedBackground);
    const Gdiplus::SolidBrush back{Gdiplus::Color(background)};
    pGraphics->FillEllipse(&back, r);
    const float v = Clamp01(m_value);
    if (v > 0) {
        const ARGB lit =
            BlendColors(background, UiColour(UiStyle::ColorSequencerTrackControlsLedIndicator), 0.5f + 0.5f * v);
        const Gdiplus::SolidBrush brush{Gdiplus::Color(lit)};
        pGraphics->FillEllipse(&brush, r.X + 2, r.Y + 2, r.Width - 4, r.Height - 4);
    }
    const Gdiplus::Pen border(Gdiplus::Color(UiColour(UiStyle::ColorSequencerTrackControlsLedBorder)), 1.0f);
    pGraphics->DrawEllipse(&border, r);
}

float CGOSeqTrackMeter::MapLevel(float level) const
{
    if (!m_bLogarithmic)
        return level;
    if (!(level > 0))
        return 0.0f;
    return Clamp01((std::log10(level) - 0.3f) / 3.3f + 1.0f);
}

void CGOSeqTrackMeter::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    const RectF r = GetPixelRect(z, origin);
    if (r.Width <= 2 || r.Height <= 2)
        return;
    CNoAntiAliasScope crisp(pGraphics, false);
    const float inner = r.Height - 2;
    Fill(pGraphics, RectF(r.X + 1, r.Y + 1, r.Width - 2, inner), UiStyle::ColorSequencerTrackControlsMeterBackground);
    if (m_value > 0) {
        // A level above full scale still ends at the top.
        const float b = Clamp01(MapLevel(m_value)) * inner;
        if (b > 0) {
            const Gdiplus::Color green(UiColour(UiStyle::ColorSequencerTrackControlsMeterGreen));
            const Gdiplus::Color colours[] = {Gdiplus::Color(UiColour(UiStyle::ColorSequencerTrackControlsMeterRed)),
                                              Gdiplus::Color(UiColour(UiStyle::ColorSequencerTrackControlsMeterYellow)),
                                              green, green};
            const float positions[] = {0.0f, 1 - Clamp01(MapLevel(0.75f)), 1 - Clamp01(MapLevel(0.4f)), 1.0f};
            Gdiplus::LinearGradientBrush gradient(r, colours[0], colours[3], 90.0f);
            gradient.SetInterpolationColors(colours, positions, 4);
            pGraphics->FillRectangle(&gradient, RectF(r.X + 1, r.Y + 1 + inner - b, r.Width - 2, b));
        }
    }
    const float margin = r.Y + 1 + (1 - Clamp01(MapLevel(1.0f))) * inner;
    Fill(pGraphics, RectF(r.X + 1, std::floor(margin), r.Width - 2, 1), UiStyle::ColorSequencerTrackControlsMeterErrorMargin);
    const Gdiplus::Pen border(Gdiplus::Color(UiColour(UiStyle::ColorSequencerTrackControlsMeterBorder)), 1.0f);
    pGraphics->DrawRectangle(&border, RectF(r.X, r.Y, r.Width - 1, r.Height - 1));
}

// ---- the header --------------------------------------------------------------------------------

CGOSeqTrackControls::CGOSeqTrackControls(CSeqTrack* pTrack) : m_pTrack(pTrack), m_title(pTrack) {}

bool CGOSeqTrackControls::SetRect(const RectF& rect)
{
    if (!CGraphicsObj::SetRect(rect))
        return false;
    bool bChanged = false;
    CGOSeqTrackValue* pValue = GetValueObject();
    const float x = rect.X, y = rect.Y, w = rect.Width, h = rect.Height;
    float t = 0, ty = 0;
    if (pValue && pValue->GetKind() == CGOSeqTrackMeter::kKind) {
        bChanged |= pValue->SetRect(RectF(x + w - 21, y + 3, 16, h - 6));
        t = std::min(h - 6, 16.0f);
        ty = std::min(y + 3, y + h - t);
    } else {
        if (pValue)
            bChanged |= pValue->SetRect(RectF(x + w - 22, y + 2, 18, 18));
        t = std::min(h - 4, 16.0f);
        ty = std::min(y + 2, y + h - t);
    }
    bChanged |= m_title.SetRect(RectF(x + 5, ty, w - 31, t));
    return bChanged;
}

void CGOSeqTrackControls::Draw(Gdiplus::Graphics* pGraphics, float z, const PointF& origin)
{
    if (!pGraphics)
        return;
    const RectF r = GetPixelRect(z, origin);
    {
        CNoAntiAliasScope crisp(pGraphics, false);
        const bool bCurrent = m_pTrack && m_pTrack->IsCurrentTrack();
        Fill(pGraphics, r,
             bCurrent ? UiStyle::ColorSequencerTrackControlsSelectedBackground
                      : UiStyle::ColorSequencerTrackControlsBackground);
        Fill(pGraphics, RectF(r.X + r.Width - 1, r.Y, 1, r.Height), UiStyle::ColorSequencerTrackControlsBorderRight);
        Fill(pGraphics, RectF(r.X, r.Y + r.Height - 1, r.Width, 1), UiStyle::ColorSequencerTrackControlsBorderBottom);
    }
    if (m_title.IsVisible())
        m_title.Draw(pGraphics, z, origin);
    if (m_pTrack && !m_pTrack->IsAudible()) {
        CNoAntiAliasScope crisp(pGraphics, false);
        Fill(pGraphics, r, UiStyle::ColorSequencerTrackControlsMuteOverlay);
    }
}

CGraphicsObj* CGOSeqTrackControls::HitTest(const PointF& point)
{
    if (CGOSeqTrackValue* pValue = GetValueObject())
        if (CGraphicsObj* pHit = pValue->HitTest(point))
            return pHit;
    if (CGraphicsObj* pHit = m_title.HitTest(point))
        return pHit;
    return CGraphicsObj::HitTest(point);
}
