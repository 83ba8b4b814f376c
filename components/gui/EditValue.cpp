#include "components/gui/EditValue.h"

#include <algorithm>
#include <cmath>

#include "components/gui/EditNotifications.h"
#include "components/gui/StateSnapshots.h"
#include "components/maths/Evaluator.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstSymbol.h"
#include "core/ModuleGuiRecords.h"
#include "core/SymbolTable.h"
#include "editor/support/FacePrimitives.h"
#include "editor/support/Styles.h"
#include "engine/MidiMessage.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"
#include "plugin/AppSettings.h"
#include "plugin/StringHelpers.h"

namespace {

constexpr WORD kStringEditId = 88;
constexpr WORD kFloatEditId = 11;
constexpr WORD kIntEditId = 29;
constexpr WORD kBooleanEditId = 406;
constexpr WORD kValuePanel = 4000;
constexpr WORD kBooleanPanel = 4003;
constexpr float kTiny = 1.0f / 8388608.0f;   // 2^-23

WORD EditIdOfType(int type)
{
    switch (type) {
    case kConnectorFloat: return kFloatEditId;
    case kConnectorInt: return kIntEditId;
    case kConnectorBoolean: return kBooleanEditId;
    case kConnectorString: return kStringEditId;
    default: return 0;
    }
}

int TypeOfEditId(WORD typeId)
{
    switch (typeId) {
    case kFloatEditId: return kConnectorFloat;
    case kIntEditId: return kConnectorInt;
    case kBooleanEditId: return kConnectorBoolean;
    default: return kConnectorString;
    }
}

double EvaluateText(const CString& text)
{
    if (text.IsEmpty())
        return 0.0;
    MathEvaluator evaluator(false);
    double result = 0.0;
    if (!evaluator.compileExpression(text.GetString()) || !evaluator.evaluate(result))
        return 0.0;
    return result;
}

int RoundHalfAway(float v) { return static_cast<int>(v < 0 ? std::ceil(v - 0.5f) : std::floor(v + 0.5f)); }

bool KeyHeld(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

} // namespace

CInstAllEdit::CInstAllEdit(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstProperty(typeId, pParent, pPosition)
{
    const int type = TypeOfEditId(typeId);
    if (type == kConnectorString && typeId != kStringEditId) {
        // 117 to 119 have no descriptor of their own.
        m_pSymbol = GetInstSymbol(kStringEditId);
        if (m_pSymbol && m_inputs.empty() && m_outputs.empty()) {
            m_pSymbol->CreateOutputConnectors(this, m_outputs);
            m_pSymbol->CreateInputConnectors(this, m_inputs);
        }
    }
    ApplyType(type);
    if (m_pSymbol)
        m_editWidth = m_pSymbol->GetFaceRect().Width - 4.0f;
}

CInstAllEdit::~CInstAllEdit() = default;

CString CInstAllEdit::GetName()
{
    switch (m_valueType) {
    case kConnectorFloat: return LoadResString(20106);
    case kConnectorInt: return LoadResString(20107);
    case kConnectorBoolean: return LoadResString(20108);
    default: return LoadResString(20109);
    }
}

CString CInstAllEdit::GetDescription()
{
    switch (m_valueType) {
    case kConnectorFloat: return LoadResString(20102);
    case kConnectorInt: return LoadResString(20103);
    case kConnectorBoolean: return LoadResString(20104);
    default: return LoadResString(20105);
    }
}

void CInstAllEdit::ApplyType(int type)
{
    m_valueType = type;
    m_busy = true;
    CommitText();
    m_busy = false;
    SetStringValue(m_text);
    if (CConnectorIn* pIn = GetInput(0))
        pIn->SetType(type);
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->SetType(type);
}

void CInstAllEdit::SetStringValue(const CString& text)
{
    if (text == m_stringValue)
        return;
    m_stringValue = text;
    m_answers.MarkStale();
}

void CInstAllEdit::CommitText()
{
    switch (m_valueType) {
    case kConnectorFloat: m_floatValue = static_cast<float>(EvaluateText(m_text)); break;
    case kConnectorInt: {
        const double v = std::trunc(EvaluateText(m_text));
        // Out-of-range results have no int value; keep them at the limits rather than undefined.
        m_intValue = v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? static_cast<int>(-2147483647 - 1)
                                                                           : static_cast<int>(v);
        break;
    }
    case kConnectorBoolean: m_boolValue = m_text == "True"; break;
    case kConnectorString: SetStringValue(m_text); break;
    default: break;
    }
    FormatValue();
    if (m_busy)
        return;
    if (IsPropertyMode() && m_propertyLink)
        m_propertyLink->Trigger(NewTriggerId(), 1);
    if (m_busy)
        return;
    m_lastTriggerId = NewTriggerId();
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(m_lastTriggerId);
}

void CInstAllEdit::FormatValue()
{
    switch (m_valueType) {
    case kConnectorFloat:
        m_text = FormatString(GetAppSettings().m_bDisplayExactFloats ? "%.8g" : "%g", static_cast<double>(m_floatValue));
        break;
    case kConnectorInt: m_text = FormatString("%d", m_intValue); break;
    case kConnectorBoolean: m_text = m_boolValue ? "True" : "False"; break;
    case kConnectorString:
        if (m_stringValue != m_text) {
            m_text = m_stringValue;
            m_answers.MarkStale();
        }
        break;
    default: break;
    }
}

void CInstAllEdit::SetValueType(int type)
{
    if (type == m_valueType || !EditIdOfType(type))
        return;
    if (CInstSymbol* pSymbol = GetInstSymbol(EditIdOfType(type)))
        m_pSymbol = pSymbol;
    ApplyType(type);
    if (m_propertyLink) {
        ReleasePropertyModule();
        CreatePropertyModule();
        m_propertyLink->Trigger(NewTriggerId(), 1);
        FirePropertyTriggers();
    }
}

void CInstAllEdit::SetInputType(int index, int type)
{
    (void)index;
    SetValueType(type);
}

void CInstAllEdit::SetOutputType(int index, int type)
{
    (void)index;
    SetValueType(type);
}

std::vector<int> CInstAllEdit::GetInputTypes(int flag)
{
    if (flag)
        return {};
    return {kConnectorFloat, kConnectorInt, kConnectorString, kConnectorBoolean};
}

std::vector<int> CInstAllEdit::GetOutputTypes(int flag) { return GetInputTypes(flag); }

// ---- record and geometry ---------------------------------------------------------------------------

void CInstAllEdit::LoadData(CArchive& ar, short version)
{
    float width = 0.0f;
    ar >> width;
    CInstProperty::LoadData(ar, version);
    switch (m_valueType) {
    case kConnectorFloat: ar >> m_floatValue; break;
    case kConnectorInt: ar >> m_intValue; break;
    case kConnectorBoolean: {
        BYTE b = 0;
        ar >> b;
        m_boolValue = b != 0;
        break;
    }
    default: {
        CString text;
        ar >> text;
        SetStringValue(text);
        break;
    }
    }
    m_editWidth = std::isfinite(width) ? width : m_editWidth;
    Resize(Gdiplus::SizeF(m_editWidth + 4.0f, 4.0f));
    FormatValue();
}

void CInstAllEdit::SaveData(CArchive& ar)
{
    ar << m_editWidth;
    CInstProperty::SaveData(ar);
    switch (m_valueType) {
    case kConnectorFloat: ar << m_floatValue; break;
    case kConnectorInt: ar << m_intValue; break;
    case kConnectorBoolean: ar << static_cast<BYTE>(m_boolValue ? 1 : 0); break;
    default: ar << m_stringValue; break;
    }
}

bool CInstAllEdit::Resize(const Gdiplus::SizeF& size)
{
    // Widths beyond what a pin offset can hold are kept at that limit.
    const float wanted = std::clamp(size.Width - 4.0f, 1.0f, 30000.0f);
    const float width = static_cast<float>(RoundHalfAway(wanted));
    const bool changed = width != m_editWidth;
    m_editWidth = width;
    for (CConnectorOut* pOut : m_outputs)
        pOut->SetPinOffset(static_cast<SHORT>(m_editWidth + 2.0f), pOut->GetPinY());
    return changed;
}

Gdiplus::RectF CInstAllEdit::GetBodyRect(float scale)
{
    if (!m_pSymbol)
        return CInstProperty::GetBodyRect(scale);
    const Gdiplus::RectF& face = m_pSymbol->GetFaceRect();
    return Gdiplus::RectF((face.X + m_x) * scale, (face.Y + m_y) * scale, (m_editWidth + 4.0f) * scale,
                          face.Height * scale);
}

Gdiplus::RectF CInstAllEdit::GetLabelRect(const Gdiplus::PointF& body)
{
    return Gdiplus::RectF(body.X, body.Y - 1.5f, std::trunc(m_editWidth + 4.0f), 2.0f);
}

Gdiplus::RectF CInstAllEdit::GetTextRect() const
{
    if (!m_pSymbol || !m_pSymbol->FindPrimitive(kKindEditPrimitiveEditArea))
        return Gdiplus::RectF(0, 0, 0, 0);
    float width = m_editWidth - 0.5f;
    if (m_pSymbol->FindPrimitive(kKindEditPrimitiveDragArea))
        width -= 1.25f;
    return Gdiplus::RectF(1.25f, 0.0f, width, 2.0f);
}

Gdiplus::RectF CInstAllEdit::GetDragRect() const
{
    const Gdiplus::RectF text = GetTextRect();
    if (!m_pSymbol || !m_pSymbol->FindPrimitive(kKindEditPrimitiveDragArea) || !(text.Width > kTiny) ||
        !(text.Height > kTiny))
        return Gdiplus::RectF(0, 0, 0, 0);
    return Gdiplus::RectF(text.X + text.Width, text.Y, 1.25f, text.Height);
}

void CInstAllEdit::Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                        const Gdiplus::RectF* pClip, int flags)
{
    if (m_pSymbol) {
        if (auto* pBack = dynamic_cast<CGOEditPrimitiveBackground*>(
                m_pSymbol->FindPrimitive(kKindEditPrimitiveBackground))) {
            pBack->SetRect(Gdiplus::RectF(0.0f, -0.4f, m_editWidth + 2.0f, 2.8f));
            pBack->SetShowProperties(IsPropertyMode());
        }
        if (auto* pArea = dynamic_cast<CGOEditPrimitiveEditArea*>(m_pSymbol->FindPrimitive(kKindEditPrimitiveEditArea))) {
            pArea->SetText(m_text);
            pArea->SetRect(GetTextRect());
        }
        if (auto* pDrag = dynamic_cast<CGOEditPrimitiveDragArea*>(m_pSymbol->FindPrimitive(kKindEditPrimitiveDragArea))) {
            pDrag->SetDown(m_dragging);
            pDrag->SetRect(GetDragRect());
        }
    }
    CInstProperty::Draw(pGraphics, position, scale, pClip, flags);
}

CMouseCursorInfo* CInstAllEdit::HitTest(const Gdiplus::PointF& point)
{
    const bool number = m_valueType == kConnectorFloat || m_valueType == kConnectorInt;
    if (number && GetDragRect().Contains(point)) {
        m_cursor.m_cursorType = 0;
        return &m_cursor;
    }
    if (GetTextRect().Contains(point)) {
        m_cursor.m_cursorType = 1;
        return &m_cursor;
    }
    return nullptr;
}

// ---- triggers, pulls and answers -------------------------------------------------------------------

void CInstAllEdit::ReadInputValue(DWORD id)
{
    CConnectorIn* pIn = GetInput(0);
    if (!pIn)
        return;
    switch (m_valueType) {
    case kConnectorFloat: m_floatValue = pIn->GetFloat(id); break;
    case kConnectorInt: m_intValue = pIn->GetInt(id); break;
    case kConnectorBoolean: m_boolValue = pIn->GetBoolean(id); break;
    case kConnectorString: SetStringValue(pIn->GetString(id)); break;
    default: break;
    }
}

void CInstAllEdit::ReadPanelValue(DWORD id)
{
    switch (m_valueType) {
    case kConnectorFloat: m_floatValue = m_propertyLink->GetFloat(id, 0); break;
    case kConnectorInt: m_intValue = m_propertyLink->GetInt(id, 0); break;
    case kConnectorBoolean: m_boolValue = m_propertyLink->GetBoolean(id, 0); break;
    case kConnectorString: SetStringValue(m_propertyLink->GetString(id, 0)); break;
    default: break;
    }
}

void CInstAllEdit::RedrawText()
{
    Gdiplus::RectF area = GetTextRect();
    area.X += m_x;
    area.Y += m_y;
    InvalidateArea(area);
}

void CInstAllEdit::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    m_lastTriggerId = id;
    ReadInputValue(id);
    FormatValue();
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(id);
    if (IsPropertyMode() && m_propertyLink)
        m_propertyLink->Trigger(id, 1);
    RedrawText();
}

void CInstAllEdit::Pull(DWORD id)
{
    if (id == m_lastPullId)
        return;
    m_lastPullId = id;
    CConnectorIn* pIn = GetInput(0);
    if (id != m_lastTriggerId && IsInTriggerFanOut(this) && pIn && pIn->GetLinkCount() > 0) {
        ReadInputValue(id);
        FormatValue();
    }
}

float CInstAllEdit::R2L_GetFloat(DWORD id, int index)
{
    (void)index;
    Pull(id);
    return m_floatValue;
}

int CInstAllEdit::R2L_GetInt(DWORD id, int index)
{
    (void)index;
    Pull(id);
    return m_intValue;
}

bool CInstAllEdit::R2L_GetBoolean(DWORD id, int index)
{
    (void)index;
    Pull(id);
    return m_boolValue;
}

CString CInstAllEdit::R2L_GetString(DWORD id, int index)
{
    (void)index;
    Pull(id);
    return m_stringValue;
}

Gdiplus::RectF* CInstAllEdit::R2L_GetArea(DWORD id, int index) { return m_answers.Area(R2L_GetString(id, index)); }

Gdiplus::PointF CInstAllEdit::R2L_GetPoint(DWORD id, int index) { return m_answers.Point(R2L_GetString(id, index)); }

Gdiplus::ARGB* CInstAllEdit::R2L_GetColor(DWORD id, int index) { return m_answers.Color(R2L_GetString(id, index)); }

CPaintTool* CInstAllEdit::R2L_GetPaintTool(DWORD id, int index)
{
    return m_answers.PaintTool(R2L_GetString(id, index));
}

CFontSpec* CInstAllEdit::GetFontAtScale(DWORD id, float scale)
{
    return m_answers.Font(R2L_GetString(id, 0), scale, false);
}

CFontSpec* CInstAllEdit::R2L_GetFont(DWORD id, CConnectorOut* pAsking, int index)
{
    (void)pAsking;
    (void)index;
    return GetFontAtScale(id, 1.0f);
}

Gdiplus::StringFormat* CInstAllEdit::R2L_GetStringFormat(DWORD id, int index)
{
    return m_answers.StringFormat(R2L_GetString(id, index));
}

std::vector<Gdiplus::PointF>* CInstAllEdit::R2L_GetPointArray(DWORD id, int index)
{
    (void)id, (void)index;
    return m_answers.PointArray(m_stringValue);
}

std::vector<int>* CInstAllEdit::R2L_GetIntArray(DWORD id, int index)
{
    (void)id, (void)index;
    return m_answers.IntArray(m_stringValue);
}

std::vector<float>* CInstAllEdit::R2L_GetFloatArray(DWORD id, int index)
{
    (void)id, (void)index;
    return m_answers.FloatArray(m_stringValue);
}

std::vector<CString>* CInstAllEdit::R2L_GetStringArray(DWORD id, int index)
{
    (void)id, (void)index;
    return m_answers.StringArray(m_stringValue);
}

void CInstAllEdit::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index)
{
    (void)id, (void)index;
    if (m_valueType != kConnectorString)
        return;
    CString text;
    if (!MidiMessageText(message, text))
        return;
    m_text = text;
    CommitText();
    RedrawText();
}

// ---- property panel --------------------------------------------------------------------------------

void CInstAllEdit::CreatePropertyModule()
{
    if (!m_propertyLink || m_propertyLink->GetModule())
        return;
    auto* pModule = new CInstCustom(1, nullptr, nullptr, GetSynth());
    pModule->LoadFromResource(m_valueType == kConnectorBoolean ? kBooleanPanel : kValuePanel);
    m_propertyLink->SetModule(pModule);
}

void CInstAllEdit::OnPropertyValueChanged(DWORD id, int outputIndex)
{
    (void)outputIndex;
    if (!m_propertyLink || id == m_lastTriggerId)
        return;
    m_lastTriggerId = id;
    ReadPanelValue(id);
    FormatValue();
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(id);
    RedrawText();
}

// ---- user changes ----------------------------------------------------------------------------------

void CInstAllEdit::FireChange(DWORD id)
{
    m_lastTriggerId = id;
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(id);
    if (IsPropertyMode() && m_propertyLink)
        m_propertyLink->Trigger(id, 1);
}

void CInstAllEdit::SetData(CStateData* pData)
{
    auto* pEdit = dynamic_cast<CEditStateData*>(pData);
    if (!pEdit)
        return;
    m_text = pEdit->m_value;
    CommitText();
}

CStateData* CInstAllEdit::GetData() { return new CEditStateData(m_text); }

void CInstAllEdit::GetEditRect(Gdiplus::RectF* pRect)
{
    (void)pRect;
    BeginEdit();
}

void CInstAllEdit::OnMouseEvent(CGuiMouseEvent* pEvent)
{
    if (!pEvent)
        return;
    const Gdiplus::PointF point(pEvent->m_point.X - m_x, pEvent->m_point.Y - m_y);
    if (m_valueType == kConnectorBoolean) {
        if (pEvent->m_kind != kMouseLeftDown)
            return;
        const CString before = m_text;
        m_boolValue = !m_boolValue;
        m_text = m_boolValue ? "True" : "False";
        FireChange(NewTriggerId());
        if (m_pSynth && m_pSynth->m_pWnd) {
            m_busy = true;
            SendEditFinished(this, 0, 0, new CEditStateData(before), new CEditStateData(m_text));
            m_busy = false;
        }
        return;
    }
    if (m_valueType == kConnectorString) {
        if (pEvent->m_kind == kMouseLeftDown)
            BeginEdit();
        return;
    }
    switch (pEvent->m_kind) {
    case kMouseLeftDown:
        if (m_dragging || (m_pSynth && m_pSynth->m_pCaptureHolder))
            return;
        if (GetDragRect().Contains(point)) {
            if (m_pSynth)
                m_pSynth->CaptureMouse();
            m_dragging = true;
            m_dragStep = 0.0f;
            m_dragStartValue = m_valueType == kConnectorInt ? static_cast<float>(m_intValue) : m_floatValue;
            m_dragStartPoint = pEvent->m_point;
        } else {
            BeginEdit();
        }
        break;
    case kMouseCapturedMove:
        if (m_dragging)
            DragValue(*pEvent);
        break;
    case kMouseLeftUpCaptured:
        if (!m_dragging)
            break;
        m_dragging = false;
        ReleaseCapture();
        DragValue(*pEvent);
        break;
    default: break;
    }
}

void CInstAllEdit::DragValue(const CGuiMouseEvent& event)
{
    const float zoom = GetParent() ? GetParent()->GetZoom() : 8.0f;
    const float dx = (event.m_point.X - m_dragStartPoint.X) * (zoom * 0.125f);
    const float dy = (event.m_point.Y - m_dragStartPoint.Y) * (zoom * 0.125f);
    const bool isFloat = m_valueType == kConnectorFloat;
    float step = 0.0f;
    if (std::fabs(dy) > 1.0f) {
        const int quarter = static_cast<int>(dx) / 4;
        if (KeyHeld(VK_CONTROL)) {
            if (dx > 0)
                step = std::min(std::pow(10.0f, static_cast<float>(quarter)), 100000.0f);
            else if (!isFloat || dx == 0)
                step = 1.0f;
            else
                step = 1.0f / std::min(std::pow(10.0f, static_cast<float>(-quarter)), 1000000.0f);
        } else if (isFloat) {
            step = dx > 0 ? dx : dx == 0 ? 0.0f : 1.0f / std::pow(10.0f, std::fabs(dx) / 10.0f);
        } else {
            step = dx > 0 ? std::min(std::pow(10.0f, dx / 4.0f), 100000.0f) : 1.0f;
        }
    }
    if (KeyHeld(VK_SHIFT))
        step = m_dragStep;
    m_dragStep = step;
    const float rows = std::trunc(dy);
    if (isFloat) {
        m_floatValue = m_dragStartValue - rows * step;
        FormatValue();
    } else {
        const double v = std::trunc(static_cast<double>(m_dragStartValue) - std::trunc(rows * step - 0.5));
        m_intValue = static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
        m_text = FormatString("%d", m_intValue);
    }
    FireChange(NewTriggerId());
    RedrawText();
}

// ---- in-place edit ---------------------------------------------------------------------------------

void CInstAllEdit::BeginEdit()
{
    const Gdiplus::RectF text = GetTextRect();
    if (!(text.Width > kTiny) || !(text.Height > kTiny))
        return;
    const HWND hParent = GetSchematicWindowOf(this);
    if (!hParent)
        return;
    CInstCustom* pModule = GetParent();
    const float z = pModule ? pModule->GetZoom() : 8.0f;
    const Gdiplus::PointF view = pModule ? pModule->GetViewOrigin() : Gdiplus::PointF(0, 0);
    const float X = (text.X + m_x) * z - view.X;
    const float Y = (text.Y + m_y) * z - view.Y;
    const float W = text.Width * z;
    const float H = text.Height * z;
    if (!m_pEdit)
        m_pEdit = std::make_unique<CEditAutoClose>(this);
    m_busy = true;
    if (m_pEdit->GetSafeHwnd())
        m_pEdit->DestroyWindow();
    const CRect rect(static_cast<int>(std::ceil(X + 1.0f)), static_cast<int>(std::ceil(Y + 1.0f)),
                     static_cast<int>(X + W) - 1, static_cast<int>(Y + H) - 1);
    if (m_pEdit->Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, rect, CWnd::FromHandle(hParent), 1)) {
        m_pEdit->SetBackColor(GetSchematicStyle(SchematicStyle::ColorEditActiveBackground).m_color);
        m_pEdit->m_textColour = GetSchematicStyle(SchematicStyle::ColorEditActiveForeground).m_color;
        m_pEdit->SetWindowText(m_text.GetString());
        m_pEdit->SetFocus();
        m_pEdit->SetSel(0, -1);
    }
    m_busy = false;
}

void CInstAllEdit::OnEditChanged(const CString& text)
{
    m_text = text;
    CommitText();
}

void CInstAllEdit::OnEditFinished(const CString& before, const CString& after, bool bTab, bool bClick)
{
    m_busy = true;
    if (m_pSynth && m_pSynth->m_pWnd)
        SendEditFinished(this, bTab ? 1 : 0, bClick ? 1 : 0, new CEditStateData(before), new CEditStateData(after));
    m_busy = false;
}
