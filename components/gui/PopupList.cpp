#include "components/gui/PopupList.h"

#include <algorithm>

#include "components/gui/DrawingFunctions.h"
#include "core/Connector.h"
#include "core/ModuleGuiRecords.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Brushes.h"
#include "platform/gdiplus/Fonts.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/StringFormat.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Resources.h"
#include "platform/win32/Window.h"
#include "plugin/FontDescription.h"
#include "plugin/StringHelpers.h"

namespace {

enum { kInView, kInArea, kInFont, kInText, kInBackground, kInItems, kInRows, kInSelect };
enum { kOutView, kOutText, kOutPosition };

constexpr char kClassName[] = "QZPopupList";
// The class styles: vertical and horizontal redraw, double clicks and a byte-aligned client area.
constexpr UINT kClassStyle = 0x100B;
// Default precision, clipping, quality and pitch of CreateFont.
constexpr DWORD kDefault = 0;
constexpr UINT_PTR kScrollTimer = 1;
constexpr int kMarkBox = 8;

COLORREF ToColorRef(Gdiplus::ARGB argb)
{
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

void RegisterListClass()
{
    WNDCLASSEX wc{};
    if (GetClassInfoEx(nullptr, kClassName, &wc))
        return;
    wc.cbSize = sizeof wc;
    wc.style = kClassStyle;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = kClassName;
    RegisterClassEx(&wc);   // a failure shows in the window's creation
}

bool HasMarlett()
{
    static const bool s_bHas = [] {
        const CStringW name = CString("Marlett").ToWide();
        Gdiplus::FontFamily family(name);
        return family.GetLastStatus() == Gdiplus::Ok;
    }();
    return s_bHas;
}

// The arrow mark of an 8 x 8 box: "t" (up) or "u" (down) in Marlett, else a filled triangle.
void DrawMark(HDC hdc, int x, int y, bool bUp)
{
    if (HasMarlett()) {
        // 8 points at 96 dots per inch
        HFONT hFont = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, kDefault, kDefault, kDefault,
                                 kDefault, "Marlett");
        HGDIOBJ hOld = SelectObject(hdc, hFont);
        SetTextColor(hdc, 0);
        TextOut(hdc, x, y, bUp ? "t" : "u", 1);
        SelectObject(hdc, hOld);
        DeleteObject(hFont);
        return;
    }
    HBRUSH hBlack = CreateSolidBrush(0);
    for (int row = 0; row < kMarkBox / 2; ++row) {
        // widest row at the base, away from the point
        const int half = bUp ? row : kMarkBox / 2 - 1 - row;
        const RECT r{x + kMarkBox / 2 - 1 - half, y + 2 + row, x + kMarkBox / 2 + 1 + half, y + 3 + row};
        FillRect(hdc, &r, hBlack);
    }
    DeleteObject(hBlack);
}

} // namespace

// ---- the list window ------------------------------------------------------------------------------

CQZGuiPopupList::~CQZGuiPopupList()
{
    if (m_hWnd && IsWindow(m_hWnd))
        DestroyWindow();
    DeleteFont();
}

void CQZGuiPopupList::DeleteFont()
{
    if (m_hFont)
        DeleteObject(m_hFont);
    m_hFont = nullptr;
}

void CQZGuiPopupList::Repaint()
{
    if (m_hWnd)
        Invalidate(FALSE);
}

void CQZGuiPopupList::SelectText(const CString& text)
{
    const auto it = std::find(m_items.begin(), m_items.end(), text);
    if (it == m_items.end()) {
        m_marked = -1;
        return;
    }
    m_marked = static_cast<int>(it - m_items.begin());
    const int count = static_cast<int>(m_items.size());
    m_top = std::max(0, std::min(m_marked - m_visibleRows / 2, count - m_visibleRows));
}

CString CQZGuiPopupList::GetHoverText() const
{
    return m_marked >= 0 && m_marked < static_cast<int>(m_items.size()) ? m_items[static_cast<size_t>(m_marked)]
                                                                          : CString();
}

void CQZGuiPopupList::Show(CWnd* pParent, const CRect& rect, const CString& face, int style)
{
    CRect r(rect);
    if (pParent)
        pParent->ClientToScreen(&r);
    RegisterListClass();
    if (!m_hWnd || !IsWindow(m_hWnd)) {
        m_hWnd = nullptr;
        if (!CreateEx(WS_EX_TOPMOST | WS_EX_WINDOWEDGE, kClassName, "", WS_POPUP, CRect(0, 0, 1, 1), pParent, 0))
            return;
    }
    DeleteFont();
    m_hFont = CreateFont(r.Height(), 0, 0, 0, style == 1 ? FW_BOLD : FW_NORMAL, style == 2, 0, 0, ANSI_CHARSET,
                         kDefault, kDefault, kDefault, kDefault, face);
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);

    const int count = static_cast<int>(m_items.size());
    m_visibleRows = std::min(count, m_maxRows);
    int widest = 0;
    m_rowHeight = 0;
    HDC hdc = ::GetDC(m_hWnd);
    HGDIOBJ hOld = SelectObject(hdc, m_hFont);
    for (const CString& item : m_items) {
        SIZE size{0, 0};
        // An empty item still takes a row of the font's height.
        if (item.IsEmpty()) {
            TEXTMETRIC tm{};
            GetTextMetrics(hdc, &tm);
            size.cy = tm.tmHeight;
        } else {
            GetTextExtentPoint32(hdc, item, item.GetLength(), &size);
        }
        widest = std::max(widest, static_cast<int>(size.cx));
        m_rowHeight = std::max(m_rowHeight, static_cast<int>(size.cy));
    }
    SelectObject(hdc, hOld);
    ::ReleaseDC(m_hWnd, hdc);
    const int width = std::max(widest + (count > m_visibleRows ? 12 : 4), r.Width());

    // The marked item's row lies over the field.
    int offset = m_visibleRows / 2;
    if (m_marked >= 0) {
        if (m_marked < offset) {
            offset = m_marked;
        } else {
            m_top = std::min(m_marked - offset, count - m_visibleRows);
            if (count - m_marked - 1 < m_visibleRows - offset - 1)
                offset = m_marked - count + m_visibleRows;
        }
    }
    SetWindowPos(&wndTopMost, r.left, r.top - offset * m_rowHeight, width, m_visibleRows * m_rowHeight + 2,
                 SWP_NOACTIVATE);
    SetCapture();
    ShowWindow(SW_SHOWNOACTIVATE);
    UpdateWindow();
}

void CQZGuiPopupList::OnPaint()
{
    CPaintDC dc(this);
    HDC hdc = dc.GetSafeHdc();
    CRect client;
    GetClientRect(&client);
    HBRUSH hBack = CreateSolidBrush(m_background);
    HBRUSH hMarked = CreateSolidBrush(m_markedBackground);
    FillRect(hdc, &client, hBack);
    HGDIOBJ hOld = SelectObject(hdc, m_hFont);
    SetBkMode(hdc, TRANSPARENT);
    const int count = static_cast<int>(m_items.size());
    for (int i = 0; i < m_visibleRows && m_top + i < count; ++i) {
        const int item = m_top + i;
        const bool bMarked = item == m_marked;
        const RECT row{0, i * m_rowHeight, client.right, (i + 1) * m_rowHeight};
        FillRect(hdc, &row, bMarked ? hMarked : hBack);
        SetTextColor(hdc, bMarked ? m_markedText : m_text);
        const CString& text = m_items[static_cast<size_t>(item)];
        TextOut(hdc, 2, i * m_rowHeight, text, text.GetLength());
    }
    SelectObject(hdc, hOld);
    if (m_visibleRows < count) {
        if (m_top > 0)
            DrawMark(hdc, client.right - kMarkBox, client.top, true);
        if (m_top < count - m_visibleRows)
            DrawMark(hdc, client.right - kMarkBox, client.bottom - kMarkBox, false);
    }
    FrameRect(hdc, &client, GetSysColorBrush(COLOR_3DDKSHADOW));
    DeleteObject(hBack);
    DeleteObject(hMarked);
}

void CQZGuiPopupList::OnMouseMove(UINT nFlags, CPoint point)
{
    (void)nFlags;
    CRect rect;
    GetWindowRect(&rect);
    ClientToScreen(&point);
    if (rect.PtInRect(point)) {
        if (!m_bInside)
            KillTimer(kScrollTimer);
        m_bInside = true;
        if (m_rowHeight != 0) {
            const int marked = (point.y - rect.top) / m_rowHeight + m_top;
            if (marked != m_marked) {
                m_marked = marked;
                Repaint();
            }
        }
        return;
    }
    if (m_marked != -1) {
        m_marked = -1;
        Repaint();
    }
    if (point.x >= rect.left && point.x <= rect.right) {
        if (m_bInside)
            SetTimer(kScrollTimer, 100);
        if (point.y < rect.top) {
            m_scrollStep = (point.y - rect.top) / 50;
            if (m_scrollStep == 0)
                m_scrollStep = -1;
        } else {
            m_scrollStep = (point.y - rect.top) / 50;
        }
    }
    m_bInside = false;
}

void CQZGuiPopupList::OnTimer(UINT_PTR nIDEvent)
{
    (void)nIDEvent;
    const int count = static_cast<int>(m_items.size());
    m_top = std::max(0, std::min(m_top + m_scrollStep, count - m_visibleRows));
    if (m_scrollStep != 0)
        Repaint();
}

void CQZGuiPopupList::OnLButtonUp(UINT nFlags, CPoint point)
{
    (void)nFlags, (void)point;
    ReleaseCapture();
    DeleteFont();
    DestroyWindow();
    if (m_bInside && m_pOwner)
        m_pOwner->OnListChosen();
}

// ---- the component --------------------------------------------------------------------------------

CInstGuiPopupList::CInstGuiPopupList(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstViewBase(typeId, pParent, pPosition), m_list(this)
{
    AddToSoundList();
}

CInstGuiPopupList::~CInstGuiPopupList() = default;

CString CInstGuiPopupList::GetName() { return LoadResString(22401); }

CString CInstGuiPopupList::GetDescription() { return LoadResString(22402); }

void CInstGuiPopupList::LoadData(CArchive& ar, short version)
{
    (void)version;
    ar >> m_selected;
}

void CInstGuiPopupList::SaveData(CArchive& ar) { ar << m_selected; }

void CInstGuiPopupList::Init() { ReadItems(); }

void CInstGuiPopupList::ReadItems()
{
    CConnectorIn* pItems = GetInput(kInItems);
    m_items.clear();
    SplitString(pItems ? pItems->GetString(NewTriggerId()) : CString(), m_items, ",", true, true);
    m_list.SetItems(m_items);
    if (std::find(m_items.begin(), m_items.end(), m_selected) == m_items.end())
        m_selected = m_items.empty() ? CString() : m_items.front();
}

void CInstGuiPopupList::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index == kInItems) {
        ReadItems();
    } else if (index == kInSelect) {
        CConnectorIn* pSelect = GetInput(kInSelect);
        if (!pSelect || pSelect->GetLinkCount() == 0)
            return;
        const int k = pSelect->GetInt(NewTriggerId());
        if (k >= 0 && k < static_cast<int>(m_items.size())) {
            m_list.m_marked = k;
            m_selected = m_items[static_cast<size_t>(k)];
        }
    }
}

CString CInstGuiPopupList::R2L_GetString(DWORD id, int index)
{
    (void)id;
    return index == kOutText ? m_selected : CString();
}

int CInstGuiPopupList::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    if (index != kOutPosition)
        return 0;
    const auto it = std::find(m_items.begin(), m_items.end(), m_selected);
    return it == m_items.end() ? 0 : static_cast<int>(it - m_items.begin());
}

void CInstGuiPopupList::L2R_Draw(DWORD id, Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                                 const Gdiplus::RectF* pClip, int flags, int index)
{
    CConnectorIn* pAreaIn = GetInput(kInArea);
    const Gdiplus::RectF* pArea = pAreaIn ? pAreaIn->GetArea(id) : nullptr;
    if (!pArea)
        return;
    const float s = scale;
    const Gdiplus::RectF rect(s * pArea->X - origin.X, s * pArea->Y - origin.Y + s / 8, s * pArea->Width,
                              s * pArea->Height - s / 8);
    const float h = rect.Height - s / 2 + s / 8;
    CConnectorIn* pFontIn = GetInput(kInFont);
    const CFontSpec* pSpec = pFontIn ? pFontIn->GetFont(id) : nullptr;
    std::unique_ptr<CFontSpec> pFont(pSpec ? CloneWithSize(pSpec, h) : nullptr);
    if (!pFont)
        pFont = std::make_unique<CFontSpec>("Arial", h, 0);
    CConnectorIn* pColourIn = GetInput(kInText);
    const Gdiplus::ARGB* pColour = pColourIn ? pColourIn->GetColor(id) : nullptr;
    CSynth* pSynth = GetSynth();
    const Gdiplus::Font* pGdiFont = pFont->GetGdiplusFont(pSynth ? pSynth->m_pFontStore : nullptr);
    if (pGdiFont && pGraphics) {
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentNear);
        format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        SetTabStopsFromFont(&format, pGdiFont, 4);
        Gdiplus::SolidBrush brush(Gdiplus::Color(pColour ? *pColour : 0xFF000000));
        const CStringW text = m_selected.ToWide();
        pGraphics->DrawString(text, -1, pGdiFont, rect, &format, &brush);
    }
    CInstViewBase::L2R_Draw(id, pGraphics, origin, scale, pClip, flags, index);
}

bool CInstGuiPopupList::IsPointInArea(DWORD id, const Gdiplus::PointF& point)
{
    CConnectorIn* pAreaIn = GetInput(kInArea);
    const Gdiplus::RectF* pArea = pAreaIn ? pAreaIn->GetArea(id) : nullptr;
    return pArea && point.X >= pArea->X && point.Y >= pArea->Y && point.X < pArea->GetRight() &&
           point.Y < pArea->GetBottom();
}

void CInstGuiPopupList::L2R_MouseEvent(DWORD id, CGuiMouseEvent* pEvent, int index)
{
    CSynth* pSynth = GetSynth();
    if (pEvent->m_kind == kMouseLeftDown && !(pSynth && pSynth->m_pCaptureHolder) &&
        IsPointInArea(NewTriggerId(), pEvent->m_point)) {
        pEvent->m_handled = true;
        ShowList();
        if (CConnectorIn* pView = GetInput(kInView))
            pView->R2L_CaptureMouse(NewTriggerId());
        return;
    }
    CInstViewBase::L2R_MouseEvent(id, pEvent, index);
}

CMouseCursorInfo* CInstGuiPopupList::L2R_GetMousePositionInfo(DWORD id, const Gdiplus::PointF& point, int index)
{
    if (CMouseCursorInfo* pInfo = CInstViewBase::L2R_GetMousePositionInfo(id, point, index))
        return pInfo;
    if (!IsPointInArea(id, point))
        return nullptr;
    m_cursor.m_cursorType = 0;
    return &m_cursor;
}

void CInstGuiPopupList::ShowList()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    CConnectorIn* pAreaIn = GetInput(kInArea);
    const Gdiplus::RectF* pArea = pAreaIn ? pAreaIn->GetArea(NewTriggerId()) : nullptr;
    if (!pArea || (m_list.m_hWnd && IsWindow(m_list.m_hWnd)))
        return;
    const Gdiplus::RectF area = *pArea;
    CConnectorIn* pView = GetInput(kInView);
    CSchematicControlArea* pControl = pView ? pView->R2L_GetWndArea(NewTriggerId(), area, 1.0f) : nullptr;
    if (!pControl)
        return;

    CConnectorIn* pFontIn = GetInput(kInFont);
    const CFontSpec* pFont = pFontIn ? pFontIn->GetFont(NewTriggerId()) : nullptr;
    CConnectorIn* pTextIn = GetInput(kInText);
    const Gdiplus::ARGB* pText = pTextIn ? pTextIn->GetColor(NewTriggerId()) : nullptr;
    CConnectorIn* pBackIn = GetInput(kInBackground);
    const Gdiplus::ARGB* pBack = pBackIn ? pBackIn->GetColor(NewTriggerId()) : nullptr;
    const CString face = pFont ? pFont->GetFace() : CString("Arial");
    const int style = pFont ? pFont->GetStyle() : 0;
    m_list.m_text = pText ? ToColorRef(*pText) : 0;
    m_list.m_background = pBack ? ToColorRef(*pBack) : 0xFFFFFF;
    CConnectorIn* pRows = GetInput(kInRows);
    m_list.m_maxRows = pRows && pRows->GetLinkCount() > 0 ? std::max(1, pRows->GetInt(NewTriggerId())) : 8;

    const Gdiplus::RectF r = pControl->GetRect();
    const CRect rect(static_cast<int>(r.X), static_cast<int>(r.Y + 0.5f) + 1, static_cast<int>(r.X + r.Width) + 1,
                     static_cast<int>(r.Y + r.Height + 0.5f) - 1);
    // The rectangle is in the client pixels of the window that hosts the panel.
    CWnd* pParent = pControl->GetParent() ? pControl->GetParent()->GetWnd() : nullptr;
    if (!pParent)
        if (IWindowSeam* pSeam = GetWindowSeam(); pSeam && pSynth->m_pWnd)
            pParent = CWnd::FromHandle(pSeam->GetWindowHandle(pSynth->m_pWnd));
    m_list.m_visibleRows = std::min(static_cast<int>(m_items.size()), m_list.m_maxRows);
    m_list.SelectText(m_selected);
    m_list.Show(pParent, rect, face, style);
}

void CInstGuiPopupList::OnListChosen()
{
    m_selected = m_list.GetHoverText();
    if (CConnectorOut* pOut = GetOutput(kOutText))
        pOut->Trigger(NewTriggerId());
    if (CConnectorOut* pOut = GetOutput(kOutPosition))
        pOut->Trigger(NewTriggerId());
    if (CSynth* pSynth = GetSynth())
        pSynth->RedrawItem(nullptr, nullptr, 0);
}
