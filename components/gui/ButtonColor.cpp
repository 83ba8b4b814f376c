#include "components/gui/ButtonColor.h"

#include <algorithm>
#include <cmath>

#include "components/gui/ColorFunctions.h"
#include "components/gui/DrawingFunctions.h"
#include "components/gui/StateSnapshots.h"
#include "core/Connector.h"
#include "core/InstCustom.h"
#include "core/InstSymbol.h"
#include "core/ModuleGuiRecords.h"
#include "editor/support/FacePrimitives.h"
#include "editor/support/Styles.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/Pens.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/FileDialog.h"
#include "platform/win32/Resources.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Window.h"

namespace {

constexpr WORD kButtonPanel = 4002;
constexpr WORD kColourPanel = 4001;

void LoadPanel(CInst& owner, CPropertyLink* pLink, WORD resource)
{
    if (!pLink || pLink->GetModule())
        return;
    auto* pModule = new CInstCustom(1, nullptr, nullptr, owner.GetSynth());
    pModule->LoadFromResource(resource);
    pLink->SetModule(pModule);
}

bool CaptureHeld(const CInst& inst) { return inst.GetSynth() && inst.GetSynth()->m_pCaptureHolder; }

BYTE Alpha(Gdiplus::ARGB c) { return static_cast<BYTE>(c >> 24); }
Gdiplus::ARGB WithAlpha(Gdiplus::ARGB c, int alpha) { return (c & 0x00FFFFFF) | (static_cast<Gdiplus::ARGB>(alpha) << 24); }

} // namespace

// ---- trigger button --------------------------------------------------------------------------------

CInstButtonTrigger::CInstButtonTrigger(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstProperty(typeId, pParent, pPosition)
{
}

CString CInstButtonTrigger::GetName() { return LoadResString(20958); }
CString CInstButtonTrigger::GetDescription() { return LoadResString(20957); }

CMouseCursorInfo* CInstButtonTrigger::HitTest(const Gdiplus::PointF& point)
{
    CGOPrimitiveElement* pButton = m_pSymbol ? m_pSymbol->FindPrimitive(kKindTriggerPrimitiveButton) : nullptr;
    if (!pButton || !pButton->GetRect().Contains(point))
        return nullptr;
    m_cursor.m_cursorType = -1;
    return &m_cursor;
}

void CInstButtonTrigger::OnMouseEvent(CGuiMouseEvent* pEvent)
{
    if (!pEvent || pEvent->m_kind != kMouseLeftDown || CaptureHeld(*this))
        return;
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(NewTriggerId());
}

void CInstButtonTrigger::OnPropertyValueChanged(DWORD id, int outputIndex)
{
    (void)outputIndex;
    if (!m_propertyLink)
        return;
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(id);
}

void CInstButtonTrigger::CreatePropertyModule() { LoadPanel(*this, m_propertyLink, kButtonPanel); }

// ---- colour ----------------------------------------------------------------------------------------

CInstColor::CInstColor(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstProperty(typeId, pParent, pPosition)
{
}

CString CInstColor::GetName() { return LoadResString(20918); }
CString CInstColor::GetDescription() { return LoadResString(20919); }

bool CInstColor::InSwatch(const Gdiplus::PointF& p)
{
    return p.X >= 1.375f && p.X < 3.625f && p.Y >= 2.0f && p.Y < 4.0f;
}

bool CInstColor::InAlphaSlider(const Gdiplus::PointF& p)
{
    return p.X >= 0.375f && p.X < 4.625f && p.Y >= 4.5f && p.Y < 5.75f;
}

void CInstColor::LoadData(CArchive& ar, short version)
{
    CInstProperty::LoadData(ar, version);
    BYTE a = 0, r = 0, g = 0, b = 0;
    ar >> a >> r >> g >> b;
    m_colour = (static_cast<Gdiplus::ARGB>(a) << 24) | (static_cast<Gdiplus::ARGB>(r) << 16) |
               (static_cast<Gdiplus::ARGB>(g) << 8) | b;
}

void CInstColor::SaveData(CArchive& ar)
{
    CInstProperty::SaveData(ar);
    ar << static_cast<BYTE>(m_colour >> 24) << static_cast<BYTE>(m_colour >> 16) << static_cast<BYTE>(m_colour >> 8)
       << static_cast<BYTE>(m_colour);
}

void CInstColor::FireColour()
{
    if (IsPropertyMode() && m_propertyLink)
        m_propertyLink->Trigger(NewTriggerId(), 1);
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(NewTriggerId());
}

void CInstColor::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    CConnectorIn* pIn = GetInput(0);
    const Gdiplus::ARGB* pColour = pIn ? pIn->GetColor(id) : nullptr;
    m_colour = pColour ? *pColour : 0xFF000000;
    FireColour();
    RedrawFace();
}

Gdiplus::ARGB* CInstColor::R2L_GetColor(DWORD id, int index)
{
    (void)id, (void)index;
    return &m_colour;
}

void CInstColor::SetData(CStateData* pData)
{
    auto* pColour = dynamic_cast<CColorEditStateData*>(pData);
    if (!pColour)
        return;
    m_colour = pColour->m_value;
    FireColour();
}

CStateData* CInstColor::GetData() { return new CColorEditStateData(m_colour); }

void CInstColor::OnPropertyValueChanged(DWORD id, int outputIndex)
{
    (void)outputIndex;
    if (!m_propertyLink)
        return;
    if (const Gdiplus::ARGB* pColour = m_propertyLink->GetColor(id, 0))
        m_colour = *pColour;
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(id);
    RedrawFace();
}

void CInstColor::CreatePropertyModule() { LoadPanel(*this, m_propertyLink, kColourPanel); }

CMouseCursorInfo* CInstColor::HitTest(const Gdiplus::PointF& point)
{
    if (InSwatch(point)) {
        m_cursor.m_cursorType = -1;
        m_cursor.m_tooltip = LoadResString(20508);
        return &m_cursor;
    }
    if (InAlphaSlider(point)) {
        m_cursor.m_cursorType = -1;
        m_cursor.m_tooltip = LoadResString(20509);
        return &m_cursor;
    }
    return nullptr;
}

void CInstColor::RedrawFace()
{
    if (m_pSynth && m_pSynth->m_pShownModule == GetParent())
        m_pSynth->RedrawItem(this, nullptr, 0);
}

void CInstColor::OnMouseEvent(CGuiMouseEvent* pEvent)
{
    if (!pEvent)
        return;
    const Gdiplus::PointF point(pEvent->m_point.X - m_x, pEvent->m_point.Y - m_y);
    if (!m_dragging) {
        if (pEvent->m_kind != kMouseLeftDown || CaptureHeld(*this))
            return;
        if (InSwatch(point)) {
            const COLORREF initial = RGB((m_colour >> 16) & 0xFF, (m_colour >> 8) & 0xFF, m_colour & 0xFF);
            CColorDialog dialog(initial, 0, nullptr);
            if (dialog.DoModal() == IDOK) {
                const COLORREF c = dialog.GetColor();
                const Gdiplus::ARGB chosen = (m_colour & 0xFF000000) | (static_cast<Gdiplus::ARGB>(GetRValue(c)) << 16) |
                                             (static_cast<Gdiplus::ARGB>(GetGValue(c)) << 8) | GetBValue(c);
                RecordDataChange(new CColorEditStateData(chosen));
                RedrawFace();
            }
        } else if (InAlphaSlider(point)) {
            if (m_pSynth)
                m_pSynth->CaptureMouse();
            m_dragStartPoint = point;
            m_dragStartColour = m_colour;
            m_dragging = true;
        }
        return;
    }
    if (pEvent->m_kind == kMouseCapturedMove) {
        const float moved = 40.0f * (point.X - m_dragStartPoint.X);
        const float alpha = std::clamp(static_cast<float>(Alpha(m_dragStartColour)) + std::trunc(moved), 0.0f, 255.0f);
        m_colour = WithAlpha(m_dragStartColour, static_cast<int>(alpha));
        RedrawFace();
    } else if (pEvent->m_kind == kMouseLeftUpCaptured) {
        m_dragging = false;
        ReleaseCapture();
        const Gdiplus::ARGB dragged = m_colour;
        // The undo step runs from the colour at the press to the dragged one.
        m_colour = m_dragStartColour;
        RecordDataChange(new CColorEditStateData(dragged));
        RedrawFace();
    }
}

void CInstColor::DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                            const Gdiplus::RectF* pClip, int flags)
{
    CInstProperty::DrawCustom(pGraphics, position, scale, pClip, flags);
    if (!pGraphics)
        return;
    DrawSwatch(pGraphics, position, scale);
    DrawAlphaSlider(pGraphics, position, scale);
}

void CInstColor::DrawSwatch(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float s)
{
    const Gdiplus::RectF r =
        ScaleRectF(Gdiplus::RectF(position.X + 1.375f, position.Y + 2.0f, 2.25f, 2.0f), s, true);
    const Gdiplus::RectF inside(r.X + 1.0f, r.Y + 1.0f, r.Width - 2.0f, r.Height - 2.0f);
    const Gdiplus::HatchBrush hatch(Gdiplus::HatchStyleLargeCheckerBoard, Gdiplus::Color(0xFFC8C8C8),
                                    Gdiplus::Color(0xFFFFFFFF));
    // Every corner rounded; the one-size form leaves the bottom-left square.
    FillRoundRect(pGraphics, &hatch, inside, s, s, s, s);
    const Gdiplus::SolidBrush fill{Gdiplus::Color(m_colour)};
    FillRoundRect(pGraphics, &fill, r, s, s, s, s);
}

void CInstColor::DrawAlphaSlider(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float s)
{
    const Gdiplus::RectF t =
        ScaleRectF(Gdiplus::RectF(position.X + 0.75f, position.Y + 4.75f, 3.5f, 0.75f), s, true);
    const Gdiplus::Pen track(Gdiplus::Color(GetSchematicStyle(SchematicStyle::ColorColorPickerAlphaTrack).m_color),
                             s * 0.125f);
    pGraphics->DrawLine(&track, t.X, t.Y, t.X + t.Width, t.Y);
    const float hx = t.X + static_cast<float>(Alpha(m_colour)) / 255.0f * t.Width;
    const float hy = t.Y + s * 0.125f;
    const Gdiplus::PointF handle[3] = {
        {hx, hy}, {hx + 0.375f * s, hy + 0.75f * s}, {hx - 0.375f * s, hy + 0.75f * s}};
    const Gdiplus::SolidBrush fill{
        Gdiplus::Color(GetSchematicStyle(SchematicStyle::ColorColorPickerAlphaHandle).m_color)};
    pGraphics->FillPolygon(&fill, handle, 3);
}
