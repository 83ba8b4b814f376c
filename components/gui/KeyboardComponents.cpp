#include "components/gui/KeyboardComponents.h"

#include <algorithm>
#include <cstdlib>

#include "core/Connector.h"
#include "platform/win32/Resources.h"
#include "platform/win32/Window.h"

namespace {

enum { kInEnabled, kInKeys };
enum { kOutVirtKey, kOutRepeat, kOutFlags, kOutChar };

} // namespace

CInstKeyBase::CInstKeyBase(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition), IKeyboardListener(CInst::GetSynth())
{
    Register();
    AddToAttachList();
    AddToSoundList();
}

CInstKeyBase::~CInstKeyBase()
{
    Unregister();
    RemoveFromAttachList();
}

void CInstKeyBase::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    Unregister();
}

void CInstKeyBase::Attach(CInst* pArg)
{
    CInst::Attach(pArg);
    Register();
}

void CInstKeyBase::Init() { ReadInputs(NewTriggerId()); }

void CInstKeyBase::OnInputLinkChanged(int inputIndex)
{
    (void)inputIndex;
    ReadInputs(NewTriggerId());
}

void CInstKeyBase::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    ReadInputs(id);
}

void CInstKeyBase::ReadInputs(DWORD id)
{
    CConnectorIn* pEnabled = GetInput(kInEnabled);
    m_bEnabled = pEnabled && pEnabled->GetBoolean(id) ? 1 : 0;
    CConnectorIn* pKeys = GetInput(kInKeys);
    const std::vector<int>* pFilter = pKeys ? pKeys->GetIntArray(id) : nullptr;
    m_filter = pFilter ? *pFilter : std::vector<int>();
}

int CInstKeyBase::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    switch (index) {
    case kOutVirtKey:
        return m_virtKey;
    case kOutRepeat:
        return m_repeat;
    case kOutFlags:
        return m_flags;
    default:
        return 0;
    }
}

CString CInstKeyBase::R2L_GetString(DWORD id, int index)
{
    (void)id;
    return index == kOutChar ? m_char : CString();
}

bool CInstKeyBase::HandleKey(char ch, int nVirtKey, int nRepeat, int nFlags)
{
    if (!m_bEnabled)
        return false;
    if (!m_filter.empty() && std::find(m_filter.begin(), m_filter.end(), nVirtKey) == m_filter.end())
        return false;
    // One character even for a key that types none: its code is then 0.
    m_char = CString(&ch, 1);
    m_virtKey = nVirtKey;
    m_repeat = nRepeat;
    m_flags = nFlags;
    const DWORD id = NewTriggerId();
    for (int out : {kOutVirtKey, kOutRepeat, kOutFlags, kOutChar})
        if (CConnectorOut* pOut = GetOutput(out))
            pOut->Trigger(id);
    return true;
}

CString CInstKeyDown::GetName() { return LoadResString(22623); }

CString CInstKeyDown::GetDescription() { return LoadResString(22624); }

bool CInstKeyDown::OnKeyDown(char ch, int nVirtKey, int nRepeat, int nFlags)
{
    return HandleKey(ch, nVirtKey, nRepeat, nFlags);
}

CString CInstKeyUp::GetName() { return LoadResString(22634); }

CString CInstKeyUp::GetDescription() { return LoadResString(22635); }

bool CInstKeyUp::OnKeyUp(char ch, int nVirtKey, int nRepeat, int nFlags)
{
    return HandleKey(ch, nVirtKey, nRepeat, nFlags);
}

// ---- is key pressed -------------------------------------------------------------------------------

int KeyTextToVirtualKey(const CString& text)
{
    const int n = atoi(text);
    if (n > 0)
        return n;
    if (n < 0 || text.IsEmpty())
        return 0;
    CString upper(text);
    upper.MakeUpper();
    if (upper.Find("CTRL") >= 0 || upper.Find("CONTROL") >= 0)
        return VK_CONTROL;
    if (upper.Find("SHIFT") >= 0)
        return VK_SHIFT;
    if (upper.Find("ALT") >= 0)
        return VK_MENU;
    // Upper case carries the shift state 1 in the high byte; a key typed without shift (a digit, a
    // space) falls to 256 or below.
    const int r = VkKeyScan(upper[0]);
    return r > 256 ? r - 256 : 0;
}

CInstIsKeyPressed::CInstIsKeyPressed(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstIsKeyPressed::GetName() { return LoadResString(22614); }

CString CInstIsKeyPressed::GetDescription() { return LoadResString(22615); }

void CInstIsKeyPressed::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(id);
}

bool CInstIsKeyPressed::R2L_GetBoolean(DWORD id, int index)
{
    (void)index;
    CConnectorIn* pKey = GetInput(0);
    const int vk = KeyTextToVirtualKey(pKey ? pKey->GetString(id) : CString());
    return vk > 0 && (GetKeyState(vk) & 0x8000) != 0;
}
