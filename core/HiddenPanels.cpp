#include "core/HiddenPanels.h"

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/GenericInsts.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleGui.h"
#include "core/PlaceholderInsts.h"
#include "core/Wireless.h"
#include "platform/mfc/Archive.h"

const char* const kPropertiesWirelessName = "Properties";

namespace {

constexpr WORD kStaticSenderTypeId = 401;
constexpr WORD kStaticReceiverTypeId = 402;
// Files after these versions carry the receiver's order and the sender's data.
constexpr short kReceiverOrderVersion = 60;
constexpr short kSenderDataVersion = 100;

const float kOrigin[2] = {0.0f, 0.0f};

CInstModuleGui* MakePanelGui(CInstCustom* pModule, WORD typeId)
{
    auto* pGui = new CInstModuleGui(typeId, pModule, kOrigin, true);
    pGui->SetMoveDefault(true);
    return pGui;
}

CLink* MakeLink(CInstCustom* pModule, CInst* pFrom, CInst* pTo)
{
    auto* pLink = new CLink(pModule);
    pLink->SetFrom(pFrom->GetOutput(0));
    pLink->SetTo(pTo->GetInput(0));
    return pLink;
}

// Back at its ends, but still not one of the module's links.
void PutBack(CInstCustom* pModule, CLink* pLink)
{
    pLink->Reconnect(true);
    pModule->GetModuleContents().RemoveLink(pLink);
}

} // namespace

// ---- hidden front panel ---------------------------------------------------------------------------

CImplicitModuleGui::CImplicitModuleGui(CInstCustom* pModule, bool enabled)
    : m_pModule(pModule), m_enabled(enabled ? 1 : 0)
{
    m_pGui = MakePanelGui(pModule, kFrontPanelGuiTypeId);
    m_pReceiver = new CInstWirelessInStatic(kStaticReceiverTypeId, pModule, kOrigin);
    m_pSender = new CInstWirelessOutStaticInt(kStaticSenderTypeId, pModule, kOrigin);
    m_pReceiverLink = MakeLink(pModule, m_pReceiver, m_pGui);
    m_pSenderLink = MakeLink(pModule, m_pGui, m_pSender);
    m_pSender->SetInputType(0, kConnectorView);
    m_pReceiver->SetOutputType(0, kConnectorView);
    // A set made switched off (its record is read all the same) starts as a disabled one.
    if (!m_enabled)
        SwitchOff();
}

CImplicitModuleGui::~CImplicitModuleGui()
{
    m_pReceiverLink->Disconnect(false);
    m_pSenderLink->Disconnect(false);
    delete m_pReceiverLink;
    delete m_pSenderLink;
    delete m_pGui;
    delete m_pReceiver;
    delete m_pSender;
}

void CImplicitModuleGui::SwitchOff()
{
    m_pReceiverLink->Disconnect(true);
    m_pSenderLink->Disconnect(true);
    m_pGui->MarkRemoved();
    m_pReceiver->MarkRemoved();
    m_pSender->MarkRemoved();
}

void CImplicitModuleGui::Enable(bool on)
{
    if (on != (m_enabled != 0)) {
        if (on) {
            m_pGui->Restore();
            m_pReceiver->Restore();
            m_pSender->Restore();
            PutBack(m_pModule, m_pReceiverLink);
            PutBack(m_pModule, m_pSenderLink);
            // The wireless search only sees enabled sets.
            m_enabled = 1;
            UpdateWirelessLinks(m_pModule, m_pReceiver, kConnectorView, CString());
            UpdateWirelessLinks(m_pModule, m_pSender, kConnectorView, CString());
        } else {
            SwitchOff();
        }
        m_enabled = on ? 1 : 0;
    }
    m_reEnable = 0;
}

void CImplicitModuleGui::Displace()
{
    if (!m_enabled)
        return;
    SwitchOff();
    m_enabled = 0;
    m_reEnable = 1;
}

void CImplicitModuleGui::Load(CArchive& ar, short version)
{
    m_pGui->LoadData(ar, version);
    if (version > kReceiverOrderVersion) {
        short order = 0;
        ar >> order;
        m_pReceiver->SetOrder(order);
    }
    if (version > kSenderDataVersion)
        m_pSender->LoadData(ar, version);
}

void CImplicitModuleGui::Save(CArchive& ar)
{
    m_pGui->SaveData(ar);
    ar << m_pReceiver->GetOrder();
    m_pSender->SaveData(ar);
}

CInst* CImplicitModuleGui::GetWirelessIn() const { return m_pReceiver; }
CInst* CImplicitModuleGui::GetWirelessOut() const { return m_pSender; }

void CImplicitModuleGui::RaiseReceiverOrder(int amount)
{
    m_pReceiver->SetOrder(static_cast<short>(m_pReceiver->GetOrder() + amount));
}

// ---- hidden properties panel ----------------------------------------------------------------------

CImplicitModuleProperties::CImplicitModuleProperties(CInstCustom* pModule, bool enabled)
    : m_pModule(pModule), m_enabled(enabled ? 1 : 0)
{
    m_pGui = MakePanelGui(pModule, kPropertiesPanelGuiTypeId);
    m_pSender = new CInstWirelessOutStaticInt(kStaticSenderTypeId, pModule, kOrigin);
    m_pLink = MakeLink(pModule, m_pGui, m_pSender);
    m_pSender->SetInputType(0, kConnectorView);
    m_pSender->SetLabel(kPropertiesWirelessName);
    if (!m_enabled)
        SwitchOff();
}

CImplicitModuleProperties::~CImplicitModuleProperties()
{
    m_pLink->Disconnect(false);
    delete m_pLink;
    delete m_pGui;
    delete m_pSender;
}

void CImplicitModuleProperties::SwitchOff()
{
    m_pGui->MarkRemoved();
    m_pSender->MarkRemoved();
    m_pLink->Disconnect(true);
}

void CImplicitModuleProperties::Enable(bool on)
{
    if (on != (m_enabled != 0)) {
        if (on) {
            m_pGui->Restore();
            m_pSender->Restore();
            PutBack(m_pModule, m_pLink);
        } else {
            SwitchOff();
        }
        m_enabled = on ? 1 : 0;
    }
    m_reEnable = 0;
}

void CImplicitModuleProperties::Displace()
{
    if (!m_enabled)
        return;
    SwitchOff();
    m_enabled = 0;
    m_reEnable = 1;
}

void CImplicitModuleProperties::Load(CArchive& ar, short version)
{
    m_pGui->LoadData(ar, version);
    if (version > kSenderDataVersion)
        m_pSender->LoadData(ar, version);
}

void CImplicitModuleProperties::Save(CArchive& ar)
{
    m_pGui->SaveData(ar);
    m_pSender->SaveData(ar);
}

CInst* CImplicitModuleProperties::GetWirelessOut() const { return m_pSender; }

void InstallHiddenPanelCreators()
{
    SImplicitPanelFactory& factory = GetImplicitPanelFactory();
    factory.pfnCreateGuiSet = [](CInstCustom* pModule, bool enabled) -> CImplicitPanelSet* {
        return new CImplicitModuleGui(pModule, enabled);
    };
    factory.pfnCreatePropertiesSet = [](CInstCustom* pModule, bool enabled) -> CImplicitPanelSet* {
        return new CImplicitModuleProperties(pModule, enabled);
    };
}
