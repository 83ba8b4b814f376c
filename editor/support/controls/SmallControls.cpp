#include "editor/support/controls/SmallControls.h"

#include "editor/support/controls/ShellOpen.h"
#include "plugin/Cursors.h"
#include "plugin/Paths.h"

namespace {

constexpr UINT kLinkCursorId = 5007;

}  // namespace

CSectionHeader::~CSectionHeader()
{
    if (m_hFont)
        ::DeleteObject(m_hFont);
}

BOOL CSectionHeader::Attach(UINT nID, CWnd* pParent)
{
    if (!SubclassDlgItem(nID, pParent))
        return FALSE;
    if (m_hFont)
        ::DeleteObject(m_hFont);
    m_hFont = ::CreateFont(13, 0, 0, 0, m_bBold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0,
                           "Tahoma");
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), TRUE);
    return TRUE;
}

void CSectionHeader::OnPaint()
{
    CPaintDC dc(this);
    CString text;
    GetWindowText(text);
    HGDIOBJ hOld = dc.SelectObject(m_hFont);
    dc.SetTextColor(m_text);
    if (m_bTransparent) {
        dc.SetBkMode(TRANSPARENT);
    } else {
        dc.SetBkMode(OPAQUE);
        dc.SetBkColor(m_background);
    }
    ::TextOut(dc, 0, 0, text.GetString(), text.GetLength());
    dc.SelectObject(hOld);
}

CStaticLink::~CStaticLink()
{
    if (m_hUnderlined)
        ::DeleteObject(m_hUnderlined);
}

HBRUSH CStaticLink::CtlColor(CDC* pDC)
{
    // Clicks reach the parent only with the notify style.
    if (!(GetStyle() & SS_NOTIFY))
        ModifyStyle(0, SS_NOTIFY);
    const DWORD kind = GetStyle() & SS_TYPEMASK;
    if (kind != SS_LEFT && kind != SS_CENTER && kind != SS_RIGHT)
        return nullptr;
    if (!m_hUnderlined) {
        LOGFONT lf{};
        HFONT hCurrent = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
        if (!hCurrent || !::GetObject(hCurrent, sizeof lf, &lf)) {
            lf = LOGFONT{};
            lf.lfHeight = -12;
        }
        lf.lfUnderline = TRUE;
        m_hUnderlined = ::CreateFontIndirect(&lf);
    }
    pDC->SelectObject(m_hUnderlined);
    pDC->SetTextColor(m_bVisited ? m_visited : m_link);
    pDC->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH));
}

void CStaticLink::OnClicked()
{
    if (m_target.IsEmpty())
        GetWindowText(m_target);
    if (!IsOpenableLinkTarget(m_target))
        return;
    if (ShellOpen(m_target, CString())) {
        m_bVisited = 1;
        Invalidate();
        return;
    }
    // A second try in the target's folder; its outcome is not reported.
    ShellOpen(m_target, GetFolderPart(m_target));
}

BOOL CStaticLink::OnSetCursor(CWnd*, UINT, UINT)
{
    ::SetCursor(LoadAppCursor(kLinkCursorId));
    return TRUE;
}

void CStaticLink::OnMouseMove(UINT nFlags, CPoint point)
{
    ::SetCursor(LoadAppCursor(kLinkCursorId));
    CStatic::OnMouseMove(nFlags, point);
}

bool IsOpenableLinkTarget(const CString& target)
{
    for (const char* pszScheme : {"http://", "https://", "mailto:", "file:"}) {
        const int n = static_cast<int>(std::char_traits<char>::length(pszScheme));
        if (target.GetLength() > n && target.Left(n).CompareNoCase(pszScheme) == 0)
            return true;
    }
    // A plain path names a file.
    return !target.IsEmpty() && (target[0] == '/' || target[0] == '\\');
}
