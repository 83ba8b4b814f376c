#include "editor/support/FacePrimitives.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
using Gdiplus::SizeF;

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

// Stores only the fields that differ; the text objects answer true either way.
void StoreRect(RectF& held, const RectF& rect)
{
    if (!held.Equals(rect))
        held = rect;
}

} // namespace

SizeF CGOPrimitiveElement::GetPreferredSize(ITextMeasurer*) const { return {m_rect.Width, m_rect.Height}; }

// Shadows and bodies are painted by the drawing layer.
void CGOPrimitiveBackground::DrawShadow(Gdiplus::Graphics*, float, const PointF&) {}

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

CGOStdPrimitiveBackground::CGOStdPrimitiveBackground(const RectF& rect) { m_rect = rect; }
void CGOStdPrimitiveBackground::Draw(Gdiplus::Graphics*, float, const PointF&) {}

CGOEditPrimitiveBackground::CGOEditPrimitiveBackground(int kind, const RectF& rect) : m_kind(kind) { m_rect = rect; }
void CGOEditPrimitiveBackground::Draw(Gdiplus::Graphics*, float, const PointF&) {}

CGOTextPrimitiveBackground::CGOTextPrimitiveBackground(int kind, const CString& text, const RectF& rect)
    : m_text(text), m_kind(kind)
{
    m_rect = rect;
}

void CGOInlinePrimitiveBackground::Draw(Gdiplus::Graphics*, float, const PointF&) {}
void CGORoundPrimitiveBackground::Draw(Gdiplus::Graphics*, float, const PointF&) {}
void CGOInOutPrimitiveBackground::Draw(Gdiplus::Graphics*, float, const PointF&) {}

CGOStdPrimitiveTitle::CGOStdPrimitiveTitle(const RectF& rect, const CString& caption, int available64)
    : m_caption(caption), m_available64(available64)
{
    CGOStdPrimitiveTitle::SetRect(rect);
}

bool CGOStdPrimitiveTitle::SetRect(const RectF& rect)
{
    StoreRect(m_rect, RectF(rect.X, rect.Y, rect.Width, 1.5f));
    return true;
}

SizeF CGOStdPrimitiveTitle::GetPreferredSize(ITextMeasurer* pMeasure) const
{
    return MeasureWithRoom(pMeasure, m_caption, kTitleFont, m_available64 != 0 ? 1.0f : 3.0f);
}

void CGOStdPrimitiveTitle::Draw(Gdiplus::Graphics*, float, const PointF&) {}

CGOStdPrimitiveLabel::CGOStdPrimitiveLabel(int connectorIndex, const CString& text, float extraWidth)
    : m_text(text), m_connectorIndex(connectorIndex), m_extraWidth(extraWidth)
{
    // 1.6 high, centred on the pin row of its connector (y = 2 x index + 3).
    m_rect = RectF(0, 2.0f * static_cast<float>(connectorIndex) + 2.2f, 0, 1.6f);
}

bool CGOStdPrimitiveLabel::SetRect(const RectF& rect)
{
    StoreRect(m_rect, rect);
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

void CGOStdPrimitiveInputLabel::Draw(Gdiplus::Graphics*, float, const PointF&) {}
void CGOStdPrimitiveOutputLabel::Draw(Gdiplus::Graphics*, float, const PointF&) {}

CGOStdPrimitiveGroupLabel::CGOStdPrimitiveGroupLabel(int firstIndex, int count, const CString& caption)
    : m_caption(caption), m_firstIndex(firstIndex), m_count(count)
{
    // From the top of the first connector's label to the bottom of the last one's.
    m_rect = RectF(0, 2.0f * static_cast<float>(firstIndex) + 2.2f, 0, 2.0f * static_cast<float>(count) - 0.4f);
}

bool CGOStdPrimitiveGroupLabel::SetRect(const RectF& rect)
{
    StoreRect(m_rect, rect);
    return true;
}

SizeF CGOStdPrimitiveGroupLabel::GetPreferredSize(ITextMeasurer* pMeasure) const
{
    return MeasureWithRoom(pMeasure, m_caption, kGroupLabelFont, 1.5f);
}

void CGOStdPrimitiveInputGroupLabel::Draw(Gdiplus::Graphics*, float, const PointF&) {}
void CGOStdPrimitiveOutputGroupLabel::Draw(Gdiplus::Graphics*, float, const PointF&) {}

CGOEditPrimitiveEditArea::CGOEditPrimitiveEditArea(int kind, const RectF& rect) : m_kind(kind) { m_rect = rect; }
void CGOEditPrimitiveEditArea::Draw(Gdiplus::Graphics*, float, const PointF&) {}

CGOEditPrimitiveDragArea::CGOEditPrimitiveDragArea(const RectF& rect) { m_rect = rect; }
void CGOEditPrimitiveDragArea::Draw(Gdiplus::Graphics*, float, const PointF&) {}

CGOTriggerPrimitiveButton::CGOTriggerPrimitiveButton(const RectF& rect) { m_rect = rect; }
void CGOTriggerPrimitiveButton::Draw(Gdiplus::Graphics*, float, const PointF&) {}
