#include "components/gui/MultiLineEdit.h"

#include <algorithm>
#include <cmath>

#include "codeeditor/InPlaceEditor.h"
#include "components/gui/DrawingFunctions.h"
#include "components/gui/EditNotifications.h"
#include "core/Connector.h"
#include "core/InstCustom.h"
#include "core/InstSymbol.h"
#include "core/ModuleGuiRecords.h"
#include "editor/support/FacePrimitives.h"
#include "editor/support/Styles.h"
#include "engine/MidiMessage.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/Resources.h"
#include "plugin/FontDescription.h"

namespace {

constexpr WORD kOldTypeId = 25;
constexpr float kLineHeight = 2.0f;   // the face's font is two grid units

int RoundHalfAway(float v) { return static_cast<int>(v < 0 ? std::ceil(v - 0.5f) : std::floor(v + 0.5f)); }

// A count of items of itemSize bytes must fit the bytes left, or the record is cut.
void CheckCount(CArchive& ar, int count, ULONGLONG itemSize)
{
    if (count < 0 || static_cast<ULONGLONG>(count) * itemSize > ar.GetBytesLeft())
        AfxThrowArchiveException(CArchiveException::endOfFile);
}

} // namespace

Gdiplus::ARGB MultiLineEditorColor(int part)
{
    using namespace SchematicStyle;
    static constexpr int kParts[26] = {
        ColorMultiLineBackground,          ColorMultiLineForeground,           ColorMultiLineMarginBackground,
        ColorMultiLineMarginForeground,    ColorMultiLineMarginSeparator,      ColorMultiLineSelectionBackground,
        ColorMultiLineSelectionForeground, ColorMultiLineBookmarkBackground,   ColorMultiLineBookmarkForeground,
        ColorMultiLineInfoBackground,      ColorMultiLineInfoForeground,       ColorMultiLineWarningBackground,
        ColorMultiLineWarningForeground,   ColorMultiLineErrorBackground,      ColorMultiLineErrorForeground,
        ColorMultiLineLineCurrentBackground, ColorMultiLineLineErrorBackground, ColorMultiLineLineErrorForeground,
        ColorMultiLineLineWarningBackground, ColorMultiLineLineWarningForeground, ColorMultiLineLineInfoBackground,
        ColorMultiLineLineInfoForeground,  ColorMultiLineLineBookmarkBackground, ColorMultiLineLineBookmarkForeground,
        ColorMultiLineLineNrBookmarkBackground, ColorMultiLineLineNrBookmarkForeground,
    };
    if (part < 0 || part >= 26)
        return 0xFFFF0000;
    return GetSchematicStyle(kParts[part]).m_color;
}

CInstMultiLineEdit::CInstMultiLineEdit(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(236, pParent, pPosition), m_createdTypeId(typeId)
{
}

CInstMultiLineEdit::~CInstMultiLineEdit() = default;

CString CInstMultiLineEdit::GetName() { return LoadResString(23645); }
CString CInstMultiLineEdit::GetDescription() { return LoadResString(23644); }

// ---- record ----------------------------------------------------------------------------------------

void CInstMultiLineEdit::LoadData(CArchive& ar, short version)
{
    m_state.m_lineFlags.clear();
    if (m_createdTypeId == kOldTypeId) {
        ar >> m_state.m_text;
    } else {
        ar >> m_textWidth >> m_textHeight >> m_state.m_text;
        if (version >= 153) {
            int count = 0;
            ar >> count;
            CheckCount(ar, count, 8);
            for (int i = 0; i < count; ++i) {
                int line = 0, bits = 0;
                ar >> line >> bits;
                m_state.m_lineFlags[line] = bits;
            }
        } else if (version >= 144) {
            int count = 0;
            ar >> count;
            CheckCount(ar, count, 4);
            for (int i = 0; i < count; ++i) {
                int bits = 0;
                ar >> bits;
                if (bits)
                    m_state.m_lineFlags[i] = bits;
            }
        }
        if (!std::isfinite(m_textWidth))
            m_textWidth = 10.0f;
        if (!std::isfinite(m_textHeight))
            m_textHeight = 14.0f;
    }
    Resize(Gdiplus::SizeF(m_textWidth + 4.0f, m_textHeight + 2.0f));
    m_answers.MarkStale();
    m_face.RestoreState(m_state);
    m_statePending = 0;
}

void CInstMultiLineEdit::SaveData(CArchive& ar)
{
    ar << m_textWidth << m_textHeight << m_state.m_text << static_cast<int>(m_state.m_lineFlags.size());
    for (const auto& [line, bits] : m_state.m_lineFlags)
        ar << line << bits;
}

// ---- geometry and face -----------------------------------------------------------------------------

bool CInstMultiLineEdit::Resize(const Gdiplus::SizeF& size)
{
    const float height = static_cast<float>(RoundHalfAway(std::clamp(size.Height - 2.0f, 2.0f, 30000.0f)));
    const float width = static_cast<float>(RoundHalfAway(std::clamp(size.Width - 4.0f, 1.0f, 30000.0f)));
    const bool changed = width != m_textWidth || height != m_textHeight;
    m_textWidth = width;
    m_textHeight = height;
    for (CConnectorOut* pOut : m_outputs)
        pOut->SetPinOffset(static_cast<SHORT>(m_textWidth + 2.0f), pOut->GetPinY());
    return changed;
}

Gdiplus::RectF CInstMultiLineEdit::GetBodyRect(float zoom)
{
    return Gdiplus::RectF((m_x - 1.0f) * zoom, (m_y - 1.0f) * zoom, (m_textWidth + 4.0f) * zoom,
                          (m_textHeight + 2.0f) * zoom);
}

Gdiplus::RectF CInstMultiLineEdit::GetLabelRect(const Gdiplus::PointF& p)
{
    return Gdiplus::RectF(p.X, p.Y - 1.5f, std::trunc(m_textWidth + 4.0f), 2.0f);
}

int CInstMultiLineEdit::GetLineCount() const
{
    return 1 + static_cast<int>(std::count(m_state.m_text.str().begin(), m_state.m_text.str().end(), '\n'));
}

int CInstMultiLineEdit::GetShownLineCount() const
{
    if (m_face.GetDrawnLines() > 0)
        return m_face.GetDrawnLines();
    return std::max(1, static_cast<int>(m_textHeight / kLineHeight));
}

void CInstMultiLineEdit::TakePendingState()
{
    if (!m_statePending)
        return;
    m_statePending = 0;
    m_face.RestoreState(m_state);
}

void CInstMultiLineEdit::Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                              const Gdiplus::RectF* pClip, int flags)
{
    TakePendingState();
    SizeEditPrimitives(m_pSymbol, m_textWidth, m_textHeight);
    CInst::Draw(pGraphics, position, scale, pClip, flags);
}

void CInstMultiLineEdit::DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float zoom,
                                    const Gdiplus::RectF* pClip, int flags)
{
    (void)pClip, (void)flags;
    if (!pGraphics)
        return;
    TakePendingState();
    const int left = RoundHalfAway((position.X + 1.0f) * zoom), top = RoundHalfAway(position.Y * zoom);
    m_face.DrawToGraphics(pGraphics,
                          RECT{left, top, left + RoundHalfAway(m_textWidth * zoom), top + RoundHalfAway(m_textHeight * zoom)},
                          zoom);
    CGOPrimitiveElement* pArea = m_pSymbol ? m_pSymbol->FindPrimitive(kKindEditPrimitiveEditArea) : nullptr;
    if (!m_pSynth || !pArea)
        return;
    const bool bBelow = m_inPlace.m_hWnd ? m_face.GetTopLine() + GetShownLineCount() < GetLineCount() : m_face.IsMoreBelow();
    DrawFaceScrollMarks(pGraphics, position, zoom, pArea->GetRect(), m_face.GetTopLine() > 0, bBelow,
                        SchematicStyle::ColorMultiLinePrimitiveScrollUp, SchematicStyle::ColorMultiLinePrimitiveScrollDown);
}

CMouseCursorInfo* CInstMultiLineEdit::HitTest(const Gdiplus::PointF& p)
{
    if (p.X < 1.0f || p.X >= m_textWidth + 1.0f || p.Y < 0.0f || p.Y >= m_textHeight)
        return nullptr;
    m_cursor.m_cursorType = 1;
    return &m_cursor;
}

void CInstMultiLineEdit::RedrawText() { InvalidateArea(Gdiplus::RectF(1.0f + m_x, m_y, m_textWidth, m_textHeight)); }

void CInstMultiLineEdit::OnMouseEvent(CGuiMouseEvent* pEvent)
{
    if (!pEvent)
        return;
    if (pEvent->m_kind == kMouseLeftDown) {
        if (!m_inPlace.m_hWnd && OpenInPlaceEditor(m_inPlace, this, m_textWidth, m_textHeight, pEvent->m_point, m_state))
            m_editorOpen = true;
        pEvent->m_handled = true;
        return;
    }
    if (pEvent->m_kind != kMouseWheel)
        return;
    TakePendingState();
    const int step = RoundHalfAway(3.0f * pEvent->m_value);
    const int last = std::max(0, GetLineCount() - GetShownLineCount());
    const int wanted = std::clamp(m_face.GetTopLine() - step, 0, last);
    if (wanted != m_face.GetTopLine()) {
        m_face.ScrollToLine(wanted);
        m_state.m_topLine = m_face.GetTopLine();
        m_face.ResetBackBuffer();
        RedrawText();
    }
    pEvent->m_accepted = true;
}

// ---- text ------------------------------------------------------------------------------------------

void CInstMultiLineEdit::SetText(const CString& text, DWORD id)
{
    if (m_editorOpen || text == m_state.m_text)
        return;
    m_state.m_text = text;
    m_state.m_lineFlags.clear();
    m_state.m_topLine = 0;
    m_statePending = 1;
    m_answers.MarkStale();
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(id);
    RedrawText();
}

void CInstMultiLineEdit::L2R_TriggerId(DWORD id, int index)
{
    CConnectorIn* pIn = GetInput(0);
    if (index != 0 || !pIn)
        return;
    SetText(pIn->GetString(id), id);
}

void CInstMultiLineEdit::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index)
{
    (void)id, (void)index;
    CString text;
    if (MidiMessageText(message, text))
        SetText(text, NewTriggerId());
}

void CInstMultiLineEdit::SetData(CStateData* pData)
{
    auto* pState = dynamic_cast<CMultiLineStateData*>(pData);
    if (!pState)
        return;
    m_state = *pState;
    m_inPlace.RestoreState(m_state);
    m_face.RestoreState(m_state);
    m_statePending = 0;
    m_answers.MarkStale();
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(NewTriggerId());
}

CStateData* CInstMultiLineEdit::GetData() { return new CMultiLineStateData(m_state); }

float CInstMultiLineEdit::GetFontSize()
{
    const CInstCustom* pModule = GetParent();
    return 2.0f * (pModule ? pModule->GetZoom() : 8.0f);
}

void CInstMultiLineEdit::OnTextChanged()
{
    m_inPlace.SaveState(m_state);
    m_answers.MarkStale();
    if (m_pSynth)
        if (CConnectorOut* pOut = GetOutput(0))
            pOut->Trigger(NewTriggerId());
}

void CInstMultiLineEdit::OnEditorClosed(const CMultiLineStateData& before, const CMultiLineStateData& after)
{
    m_state = after;
    m_answers.MarkStale();
    m_editorOpen = false;
    m_statePending = 0;
    EndInPlaceEdit(m_inPlace, m_face, this, before, after);
    RedrawText();
}

bool CInstMultiLineEdit::R2L_GetBoolean(DWORD id, int index)
{
    (void)id, (void)index;
    CString upper = m_state.m_text;
    upper.MakeUpper();
    return upper == "TRUE" || upper == "YES" || upper == "T" || upper == "Y" || upper == "ON";
}

CString CInstMultiLineEdit::R2L_GetString(DWORD id, int index)
{
    (void)id, (void)index;
    return m_state.m_text;
}

Gdiplus::RectF* CInstMultiLineEdit::R2L_GetArea(DWORD id, int index)
{
    (void)id, (void)index;
    return m_answers.Area(m_state.m_text);
}

Gdiplus::StringFormat* CInstMultiLineEdit::R2L_GetStringFormat(DWORD id, int index)
{
    (void)id, (void)index;
    return m_answers.StringFormat(m_state.m_text);
}

Gdiplus::PointF CInstMultiLineEdit::R2L_GetPoint(DWORD id, int index)
{
    (void)id, (void)index;
    return m_answers.Point(m_state.m_text);
}

std::vector<Gdiplus::PointF>* CInstMultiLineEdit::R2L_GetPointArray(DWORD id, int index)
{
    (void)id, (void)index;
    return m_answers.PointArray(m_state.m_text);
}

Gdiplus::ARGB* CInstMultiLineEdit::R2L_GetColor(DWORD id, int index)
{
    (void)id, (void)index;
    return m_answers.Color(m_state.m_text);
}

CPaintTool* CInstMultiLineEdit::R2L_GetPaintTool(DWORD id, int index)
{
    (void)id, (void)index;
    return m_answers.PaintTool(m_state.m_text);
}

CFontSpec* CInstMultiLineEdit::GetFontAtScale(float scale) { return m_answers.Font(m_state.m_text, scale, true); }

CFontSpec* CInstMultiLineEdit::R2L_GetFont(DWORD id, CConnectorOut* pAsking, int index)
{
    (void)id, (void)pAsking, (void)index;
    return GetFontAtScale(1.0f);
}

std::vector<int>* CInstMultiLineEdit::R2L_GetIntArray(DWORD id, int index)
{
    (void)id, (void)index;
    return m_answers.IntArray(m_state.m_text);
}

std::vector<float>* CInstMultiLineEdit::R2L_GetFloatArray(DWORD id, int index)
{
    (void)id, (void)index;
    return m_answers.FloatArray(m_state.m_text);
}

std::vector<CString>* CInstMultiLineEdit::R2L_GetStringArray(DWORD id, int index)
{
    (void)id, (void)index;
    return m_answers.StringArray(m_state.m_text);
}
