#include "components/gui/WindowRequestComponents.h"

#include "core/Connector.h"
#include "engine/AppHost.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Resources.h"
#include "platform/win32/Window.h"
#include "plugin/AppInfo.h"
#include "plugin/RunMode.h"

namespace {

HWND WindowHandleOf(CSynth* pSynth)
{
    IWindowSeam* pSeam = GetWindowSeam();
    return pSeam && pSynth->m_pWnd ? pSeam->GetWindowHandle(pSynth->m_pWnd) : nullptr;
}

UINT MessageBoxStyle(int buttons, int icon)
{
    UINT style = buttons == 1 ? MB_OKCANCEL : buttons == 2 ? MB_YESNO : MB_OK;
    switch (icon) {
    case 1:
        style |= MB_ICONINFORMATION;
        break;
    case 2:
        style |= MB_ICONQUESTION;
        break;
    case 3:
        style |= MB_ICONWARNING;
        break;
    case 4:
        style |= MB_ICONERROR;
        break;
    default:
        break;
    }
    return style;
}

} // namespace

// ---- message box ----------------------------------------------------------------------------------

CInstMsgBox::CInstMsgBox(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstMsgBox::GetName() { return LoadResString(23597); }

CString CInstMsgBox::GetDescription() { return LoadResString(23596); }

bool CInstMsgBox::IsInputLinked(int index)
{
    (void)index;
    return false;
}

bool CInstMsgBox::R2L_GetBoolean(DWORD id, int index)
{
    (void)id, (void)index;
    return m_result == IDOK || m_result == IDYES;
}

void CInstMsgBox::L2R_TriggerId(DWORD id, int index)
{
    CSynth* pSynth = GetSynth();
    if (index != 0 || !pSynth)
        return;
    CConnectorIn* pText = GetInput(1);
    CConnectorIn* pTitle = GetInput(2);
    CConnectorIn* pIcon = GetInput(3);
    CConnectorIn* pButtons = GetInput(4);
    const CString text = pText ? pText->GetString(NewTriggerId()) : CString();
    CString title = pTitle ? pTitle->GetString(NewTriggerId()) : CString();
    const int icon = pIcon ? pIcon->GetInt(NewTriggerId()) : 0;
    const int buttons = pButtons ? pButtons->GetInt(NewTriggerId()) : 0;
    if (title.IsEmpty() && !(pTitle && pTitle->GetLinkCount() > 0))
        title = GetProductName();
    if (pSynth->m_pWnd)
        m_result = MessageBox(WindowHandleOf(pSynth), text, title, MessageBoxStyle(buttons, icon));
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(id);
}

// ---- focus mode -----------------------------------------------------------------------------------

CInstFocusMode::CInstFocusMode(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstFocusMode::GetName() { return LoadResString(22105); }

CString CInstFocusMode::GetDescription() { return LoadResString(22104); }

bool CInstFocusMode::IsInputLinked(int index)
{
    (void)index;
    return false;
}

void CInstFocusMode::L2R_TriggerId(DWORD id, int index)
{
    (void)id;
    if (index != 0 || !GetFocusModeFlag())
        return;
    if (CWnd* pMain = AfxGetMainWnd(); pMain && IsWindow(pMain->GetSafeHwnd()))
        PostMessage(pMain->GetSafeHwnd(), WM_CLOSE, 0, 0);
}

// ---- full screen ----------------------------------------------------------------------------------

CInstFullScreen::CInstFullScreen(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    if (CSynth* pSynth = GetSynth())
        pSynth->AddFullScreen(this);
    AddToAttachList();
}

CInstFullScreen::~CInstFullScreen()
{
    if (CSynth* pSynth = GetSynth())
        pSynth->RemoveFullScreen(this);
    RemoveFromAttachList();
}

CString CInstFullScreen::GetName() { return LoadResString(22134); }

CString CInstFullScreen::GetDescription() { return LoadResString(22135); }

void CInstFullScreen::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    if (CSynth* pSynth = GetSynth())
        pSynth->RemoveFullScreen(this);
}

void CInstFullScreen::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    if (CSynth* pSynth = GetSynth())
        pSynth->AddFullScreen(this);
}

void CInstFullScreen::OnFullScreenChanged()
{
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(NewTriggerId());
}

bool CInstFullScreen::R2L_GetBoolean(DWORD id, int index)
{
    (void)id, (void)index;
    CSynth* pSynth = GetSynth();
    IWindowSeam* pSeam = GetWindowSeam();
    return pSynth && pSynth->m_pWnd && pSeam && pSeam->IsFullScreen(pSynth->m_pWnd);
}

void CInstFullScreen::L2R_TriggerId(DWORD id, int index)
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    if (pSynth->m_pAppHost) {
        pSynth->m_pAppHost->FullScreen(id, index);
        return;
    }
    if (GetRunMode() != kRunModeEditor || !pSynth->m_pWnd)
        return;
    CWnd* pMain = AfxGetMainWnd();
    if (!pMain || !IsWindow(pMain->GetSafeHwnd()))
        return;
    NMHDR header{};
    header.hwndFrom = WindowHandleOf(pSynth);
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(header.hwndFrom));
    header.code = 0;
    SendMessage(pMain->GetSafeHwnd(), WM_NOTIFY, kFullScreenRequest, reinterpret_cast<LPARAM>(&header));
}
