// The code component's face and its two editors: the drawn one that shows the text in the
// schematic, and the windowed one opened by a press on the face.

#include <algorithm>
#include <cmath>

#include "codeeditor/InPlaceEditor.h"
#include "components/stream/StreamCode.h"
#include "core/InstCustom.h"
#include "core/InstSymbol.h"
#include "core/ModuleGuiRecords.h"
#include "editor/support/FacePrimitives.h"
#include "editor/support/StyleIds.h"
#include "editor/support/Styles.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Graphics.h"

namespace {

int Nearest(float v) { return static_cast<int>(v < 0 ? std::ceil(v - 0.5f) : std::floor(v + 0.5f)); }

}  // namespace

CMultiLineEditorParser* CInstStreamCode::GetParser() { return &m_parser; }

float CInstStreamCode::GetFontSize()
{
    const CInstCustom* pModule = GetParent();
    return 2.0f * (pModule ? pModule->GetZoom() : 8.0f);
}

DWORD CInstStreamCode::GetEditorColor(int part)
{
    return CodeEditorPartColor(m_isDsp ? SchematicStyle::ColorDspCodeBackground : SchematicStyle::ColorAsmCodeBackground,
                               part);
}

DWORD CInstStreamCode::GetSyntaxColor(int code, bool background)
{
    if (m_isDsp) {
        if (code < 0 || code > 25)
            return 0x00FFFFFF;
        return GetSchematicStyle((background ? SchematicStyle::ColorDspFormatBackground
                                             : SchematicStyle::ColorDspFormatForeground) + code)
            .m_color;
    }
    if (code < 0 || code > 34)
        return 0x00FFFFFF;
    return GetSchematicStyle((background ? SchematicStyle::ColorAsmFormatBackground
                                         : SchematicStyle::ColorAsmFormatForeground) + code)
        .m_color;
}

void CInstStreamCode::OnTextChanged()
{
    CMultiLineStateData state;
    m_editWnd.SaveState(state);
    OnTextChanged(state);
}

void CInstStreamCode::OnEditorClosed(const CMultiLineStateData& oldState, const CMultiLineStateData& newState)
{
    m_state = newState;
    EndInPlaceEdit(m_editWnd, m_drawEditor, this, oldState, newState);
    InvalidateArea(Gdiplus::RectF(1.0f, 0.0f, m_width, m_height));
}

void CInstStreamCode::OpenEditWindow(const Gdiplus::PointF& point)
{
    OpenInPlaceEditor(m_editWnd, this, m_width, m_height, point, m_state);
}

// ---- face ------------------------------------------------------------------------------------------------

void CInstStreamCode::Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                           const Gdiplus::RectF* pClip, int flags)
{
    if (!m_drawEditorParsed) {
        m_drawEditorParsed = 1;
        m_drawEditor.Reparse();
    }
    SizeEditPrimitives(m_pSymbol, m_width, m_height);
    CInstStreamBase::Draw(pGraphics, position, scale, pClip, flags);
}

void CInstStreamCode::DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float s,
                                 const Gdiplus::RectF* pClip, int flags)
{
    (void)pClip, (void)flags;
    if (!pGraphics)
        return;
    const int left = Nearest((position.X + 1.0f) * s), top = Nearest(position.Y * s);
    m_drawEditor.DrawToGraphics(pGraphics, RECT{left, top, left + Nearest(m_width * s), top + Nearest(m_height * s)}, s);
    CGOPrimitiveElement* pArea = m_pSymbol ? m_pSymbol->FindPrimitive(kKindEditPrimitiveEditArea) : nullptr;
    if (!m_pSynth || !pArea)
        return;
    DrawFaceScrollMarks(pGraphics, position, s, pArea->GetRect(), m_drawEditor.GetTopLine() > 0, m_drawEditor.IsMoreBelow(),
                        m_isDsp ? SchematicStyle::ColorDspPrimitiveScrollUp : SchematicStyle::ColorAsmPrimitiveScrollUp,
                        m_isDsp ? SchematicStyle::ColorDspPrimitiveScrollDown : SchematicStyle::ColorAsmPrimitiveScrollDown);
}

CMouseCursorInfo* CInstStreamCode::HitTest(const Gdiplus::PointF& p)
{
    if (p.X < 1.0f || p.X >= m_width + 1.0f || p.Y < 0.0f || p.Y >= m_height)
        return nullptr;
    m_cursorInfo.m_cursorType = 1;
    return &m_cursorInfo;
}

void CInstStreamCode::OnMouseEvent(CGuiMouseEvent* pEvent)
{
    if (!pEvent)
        return;
    if (pEvent->m_kind == kMouseLeftDown) {
        OpenEditWindow(pEvent->m_point);
        pEvent->m_handled = true;
        return;
    }
    if (pEvent->m_kind != kMouseWheel)
        return;
    const int top = m_drawEditor.GetTopLine();
    const int last = std::max(0, m_drawEditor.GetLineCount() - m_drawEditor.GetDrawnLines());
    const int wanted = std::clamp(top - Nearest(3.0f * pEvent->m_value), 0, last);
    if (wanted != top) {
        m_drawEditor.ScrollToLine(wanted);
        m_state.m_topLine = wanted;
        m_drawEditor.ResetBackBuffer();
        if (m_pSynth) {
            const Gdiplus::RectF area(1.0f, 0.0f, m_width, m_height);
            m_pSynth->RedrawItem(this, &area, 0);
        }
    }
    pEvent->m_handled = true;
    pEvent->m_accepted = true;
}
