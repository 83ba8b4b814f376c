#include "editor/support/toolbox/ListWindowSupport.h"

namespace {

constexpr const char* kListWindowClass = "QnListWindow";

void RegisterListWindowClass()
{
    WNDCLASSEX wc{};
    if (GetClassInfoEx(nullptr, kListWindowClass, &wc))
        return;
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kListWindowClass;
    RegisterClassEx(&wc);
}

} // namespace

void PostStatusText(const CWnd& source, const CString& first, const CString& second, bool bSend)
{
    CWnd* pMain = AfxGetMainWnd();
    if (!pMain || !::IsWindow(pMain->GetSafeHwnd()))
        return;
    CStatusTextRecord record;
    record.hdr.hwndFrom = source.GetSafeHwnd();
    record.hdr.idFrom = static_cast<UINT_PTR>(source.GetSafeHwnd() ? source.GetDlgCtrlID() : 0);
    record.hdr.code = 0;
    record.first = first;
    record.second = second;
    if (bSend) {
        pMain->SendMessage(WM_NOTIFY, kStatusTextNotifyId, reinterpret_cast<LPARAM>(&record));
        return;
    }
    auto* pPosted = new CStatusTextRecord(record);
    pPosted->deleteFlag = 1;
    if (!pMain->PostMessage(WM_NOTIFY, kStatusTextNotifyId, reinterpret_cast<LPARAM>(pPosted)))
        delete pPosted;
}

void ResendMouseMove(CWnd& wnd)
{
    if (!wnd.GetSafeHwnd())
        return;
    POINT pt{};
    ::GetCursorPos(&pt);
    wnd.ScreenToClient(&pt);
    WPARAM flags = 0;
    if (::GetKeyState(VK_CONTROL) < 0)
        flags |= MK_CONTROL;
    if (::GetKeyState(VK_SHIFT) < 0)
        flags |= MK_SHIFT;
    wnd.SendMessage(WM_MOUSEMOVE, flags, MAKELPARAM(pt.x, pt.y));
}

bool CreateListChildWindow(CWnd& wnd, CWnd* pParent, UINT id, const CRect& rect)
{
    RegisterListWindowClass();
    return wnd.CreateEx(0, kListWindowClass, "", WS_CHILD | WS_VISIBLE, rect, pParent, id) != FALSE;
}

void RepaintNow(CWnd& wnd)
{
    if (wnd.GetSafeHwnd())
        wnd.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME | RDW_ALLCHILDREN);
}
