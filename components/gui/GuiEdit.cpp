#include "components/gui/GuiEdit.h"

#include <cmath>
#include <memory>

#include "components/gui/DrawingFunctions.h"
#include "core/Connector.h"
#include "core/InstCustom.h"
#include "core/ModuleGuiRecords.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Fonts.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/StringFormat.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Controls.h"
#include "platform/win32/Resources.h"
#include "plugin/FontDescription.h"

namespace {

enum EInput { kViewIn, kAreaIn, kFontIn, kTextColourIn, kBackColourIn, kTextIn, kReportAtEndIn, kShowIn, kMultiLineIn,
              kPasswordIn };
enum EOutput { kViewOut, kTextOut, kOpenOut };

constexpr UINT kEditControlId = 4;
constexpr WCHAR kPasswordDot = 0x25CF;

Gdiplus::ARGB PullColour(CInst* pInst, int input, DWORD id, Gdiplus::ARGB otherwise)
{
    CConnectorIn* pIn = pInst->GetInput(input);
    const Gdiplus::ARGB* p = pIn ? pIn->GetColor(id) : nullptr;
    return p ? *p : otherwise;
}

} // namespace

bool OpenEditOverArea(CEditAutoClose& edit, CSchematicControlArea& area, CSynth* pSynth, const CString& text,
                      const SAreaEditLook& look)
{
    ISchematicControlParent* pParent = area.GetParent();
    CWnd* pHost = pParent ? pParent->GetWnd() : nullptr;
    if (!pHost)
        return false;
    DWORD style = WS_CHILD | WS_VISIBLE;
    if (look.bMultiLine && !look.bPassword)
        style |= ES_MULTILINE | ES_AUTOVSCROLL;
    else
        style |= ES_AUTOHSCROLL | (look.bPassword ? ES_PASSWORD : 0);
    const Gdiplus::RectF r = area.GetRect();
    const CRect rect(static_cast<int>(r.X + 1.5f), static_cast<int>(r.Y + 1.5f), static_cast<int>(r.X + r.Width - 0.5f),
                     static_cast<int>(r.Y + r.Height - 0.5f));
    if (!edit.Create(style, rect, pHost, kEditControlId))
        return false;
    if (look.pFont) {
        const float zoom = pSynth && pSynth->m_pShownModule ? pSynth->m_pShownModule->GetZoom() : 8.0f;
        edit.SetEditFont(look.pFont->GetFace(), look.pFont->GetStyle(),
                         (look.pFont->GetSize() + 0.25f) * zoom * area.GetScale());
    } else {
        edit.SetEditFont("Arial", 0, 0.0f);
    }
    edit.m_textColour = look.textColour;
    edit.SetBackColor(look.backColour);
    edit.SetWindowText(text.GetString());
    edit.SetFocus();
    edit.SetSel(0, -1);
    return true;
}

CInstGuiEdit::CInstGuiEdit(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstViewBase(typeId, pParent, pPosition)
{
}

CInstGuiEdit::~CInstGuiEdit() = default;

CString CInstGuiEdit::GetName() { return LoadResString(22399); }
CString CInstGuiEdit::GetDescription() { return LoadResString(22400); }

void CInstGuiEdit::LoadData(CArchive& ar, short version)
{
    (void)version;
    ar >> m_text;
}

void CInstGuiEdit::SaveData(CArchive& ar)
{
    if (PullBoolean(kPasswordIn, NewTriggerId()))
        ar << CString();
    else
        ar << m_text;
}

bool CInstGuiEdit::PullBoolean(int input, DWORD id)
{
    CConnectorIn* pIn = GetInput(input);
    return pIn && pIn->GetBoolean(id);
}

void CInstGuiEdit::Fire(int output, DWORD id)
{
    if (CConnectorOut* pOut = GetOutput(output))
        pOut->Trigger(id);
}

bool CInstGuiEdit::IsPointInArea(DWORD id, const Gdiplus::PointF& point)
{
    CConnectorIn* pIn = GetInput(kAreaIn);
    const Gdiplus::RectF* pArea = pIn ? pIn->GetArea(id) : nullptr;
    return pArea && point.X >= pArea->X && point.Y >= pArea->Y && point.X < pArea->X + pArea->Width &&
           point.Y < pArea->Y + pArea->Height;
}

void CInstGuiEdit::L2R_TriggerId(DWORD id, int index)
{
    if (index == kTextIn) {
        if (id == m_lastTextTriggerId)
            return;
        m_lastTextTriggerId = id;
        CConnectorIn* pIn = GetInput(kTextIn);
        m_text = pIn ? pIn->GetString(id) : CString();
    } else if (index == kShowIn) {
        BeginEdit();
    }
}

void CInstGuiEdit::L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float s,
                            const Gdiplus::RectF* pClip, int flags, int index)
{
    // While the edit is open the native window shows the text, and what lies behind is not drawn.
    if (m_edit.GetSafeHwnd() && !m_closed)
        return;
    CConnectorIn* pAreaIn = GetInput(kAreaIn);
    const Gdiplus::RectF* pArea = pAreaIn ? pAreaIn->GetArea(id) : nullptr;
    if (!pArea)
        return;
    if (pGraphics) {
        const Gdiplus::RectF rect(s * pArea->X - origin.X, s * pArea->Y - origin.Y + s / 8, s * pArea->Width,
                                  s * pArea->Height - s / 8);
        const float defaultHeight = rect.Height - s / 2 + s / 8;
        CConnectorIn* pFontIn = GetInput(kFontIn);
        const CFontSpec* pInputFont = pFontIn ? pFontIn->GetFont(id) : nullptr;
        std::unique_ptr<CFontSpec> pFont;
        if (pInputFont) {
            pFont = std::make_unique<CFontSpec>(*pInputFont);
            pFont = std::unique_ptr<CFontSpec>(
                pFont->CloneWithSize(pInputFont->GetSize() > 0 ? pInputFont->GetSize() * s : defaultHeight));
        }
        if (!pFont)
            pFont = std::make_unique<CFontSpec>("Arial", defaultHeight, 0);
        const Gdiplus::ARGB colour = PullColour(this, kTextColourIn, id, 0xFF000000);
        const bool multiLine = PullBoolean(kMultiLineIn, id);
        const bool password = PullBoolean(kPasswordIn, id);
        Gdiplus::StringFormat format(0, 0);
        format.SetAlignment(Gdiplus::StringAlignmentNear);
        format.SetLineAlignment(Gdiplus::StringAlignmentNear);
        format.SetFormatFlags(password ? Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsDisplayFormatControl
                              : multiLine ? 0
                                          : Gdiplus::StringFormatFlagsNoWrap);
        Gdiplus::Font* pGdiFont = pFont->GetGdiplusFont(m_pSynth ? m_pSynth->m_pFontStore : nullptr);
        SetTabStopsFromFont(&format, pGdiFont, 4);
        CStringW text = m_text.ToWide();
        if (password)
            for (char16_t& c : text.str())
                c = kPasswordDot;
        const Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
        if (pGdiFont)
            pGraphics->DrawString(text.GetString(), text.GetLength(), pGdiFont, rect, &format, &brush);
    }
    CInstViewBase::L2R_Draw(id, pGraphics, origin, s, pClip, flags, index);
}

void CInstGuiEdit::L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index)
{
    if (pEvent && pEvent->m_kind == kMouseLeftDown && !(m_pSynth && m_pSynth->m_pCaptureHolder) &&
        IsPointInArea(id, pEvent->m_point)) {
        pEvent->m_handled = true;
        BeginEdit();
        return;
    }
    CInstViewBase::L2R_MouseEvent(id, pEvent, index);
}

CMouseCursorInfo* CInstGuiEdit::L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, int index)
{
    if (CMouseCursorInfo* pBelow = CInstViewBase::L2R_GetMousePositionInfo(id, point, index))
        return pBelow;
    if (!IsPointInArea(id, point))
        return nullptr;
    m_cursor.m_cursorType = 1;
    return &m_cursor;
}

CString CInstGuiEdit::R2L_GetString(DWORD id, int index)
{
    (void)id;
    return index == kTextOut ? m_text : CString();
}

bool CInstGuiEdit::R2L_GetBoolean(DWORD id, int index)
{
    (void)id;
    return index == kOpenOut && IsEditing();
}

void CInstGuiEdit::BeginEdit()
{
    if (!m_pSynth || m_edit.GetSafeHwnd())
        return;
    const DWORD t = NewTriggerId();
    CConnectorIn* pAreaIn = GetInput(kAreaIn);
    const Gdiplus::RectF* pArea = pAreaIn ? pAreaIn->GetArea(t) : nullptr;
    if (!pArea)
        return;
    CConnectorIn* pView = GetInput(kViewIn);
    CSchematicControlArea* pControl = pView ? pView->R2L_GetWndArea(t, *pArea, 1.0f) : nullptr;
    if (!pControl)
        return;
    SAreaEditLook look;
    CConnectorIn* pFontIn = GetInput(kFontIn);
    look.pFont = pFontIn ? pFontIn->GetFont(t) : nullptr;
    look.bMultiLine = PullBoolean(kMultiLineIn, t);
    look.bPassword = PullBoolean(kPasswordIn, t);
    look.textColour = PullColour(this, kTextColourIn, t, 0xFF000000);
    look.backColour = PullColour(this, kBackColourIn, t, 0xFFFFFFFF);
    const bool quiet = m_quiet;
    m_quiet = true;
    if (!OpenEditOverArea(m_edit, *pControl, m_pSynth, m_text, look)) {
        m_quiet = quiet;
        return;
    }
    m_quiet = m_reportAtEnd = PullBoolean(kReportAtEndIn, t);
    m_closed = false;
    Fire(kOpenOut, t);
}

void CInstGuiEdit::OnEditChanged(const CString& text)
{
    m_text = text;
    if (!m_quiet)
        Fire(kTextOut, NewTriggerId());
    if (IWindowSeam* pSeam = GetWindowSeam(); pSeam && m_pSynth && m_pSynth->m_pWnd)
        pSeam->RefreshPanels(m_pSynth->m_pWnd);
}

void CInstGuiEdit::OnEditFinished(const CString& before, const CString& after, bool bTab, bool bClick)
{
    (void)before, (void)after, (void)bTab, (void)bClick;
    if (m_reportAtEnd) {
        m_quiet = false;
        Fire(kTextOut, NewTriggerId());
    }
    m_closed = true;
    Fire(kOpenOut, NewTriggerId());
    if (m_pSynth)
        m_pSynth->RedrawItem(nullptr, nullptr, 1);
}
