#pragma once
// The hidden panel sets a module owns while it has no explicit panel of their kind: the hidden front
// panel (a front-panel GUI between a View receiver and a View sender, both with the empty name) and
// the hidden properties panel (a properties GUI feeding a View sender labelled "Properties"). Their
// components have the module as parent but are in neither its component list nor its link list.
// Main thread.

#include "core/InstCustom.h"

class CInstWirelessInStatic;
class CInstWirelessOutStaticInt;

class CImplicitModuleGui : public CImplicitPanelSet {
public:
    CImplicitModuleGui(CInstCustom* pModule, bool enabled);
    // Leaves the link ends un-notified: the module is going away.
    ~CImplicitModuleGui() override;
    CImplicitModuleGui(const CImplicitModuleGui&) = delete;
    CImplicitModuleGui& operator=(const CImplicitModuleGui&) = delete;

    bool IsEnabled() const override { return m_enabled != 0; }
    bool IsReEnablePending() const override { return m_reEnable != 0; }
    void Enable(bool on) override;
    void Displace() override;
    void Load(CArchive& ar, short version) override;
    void Save(CArchive& ar) override;
    CInstModuleGui* GetGui() const override { return m_pGui; }
    CInst* GetWirelessIn() const override;
    CInst* GetWirelessOut() const override;
    void RaiseReceiverOrder(int amount) override;

    CLink* GetReceiverLink() const { return m_pReceiverLink; }
    CLink* GetSenderLink() const { return m_pSenderLink; }

private:
    void SwitchOff();

    CInstCustom* m_pModule;
    BYTE m_enabled;
    BYTE m_reEnable = 0;
    CInstModuleGui* m_pGui = nullptr;
    CInstWirelessInStatic* m_pReceiver = nullptr;
    CInstWirelessOutStaticInt* m_pSender = nullptr;
    CLink* m_pReceiverLink = nullptr;
    CLink* m_pSenderLink = nullptr;
};

class CImplicitModuleProperties : public CImplicitPanelSet {
public:
    CImplicitModuleProperties(CInstCustom* pModule, bool enabled);
    ~CImplicitModuleProperties() override;
    CImplicitModuleProperties(const CImplicitModuleProperties&) = delete;
    CImplicitModuleProperties& operator=(const CImplicitModuleProperties&) = delete;

    bool IsEnabled() const override { return m_enabled != 0; }
    bool IsReEnablePending() const override { return m_reEnable != 0; }
    void Enable(bool on) override;
    void Displace() override;
    void Load(CArchive& ar, short version) override;
    void Save(CArchive& ar) override;
    CInstModuleGui* GetGui() const override { return m_pGui; }
    CInst* GetWirelessIn() const override { return nullptr; }
    CInst* GetWirelessOut() const override;
    void RaiseReceiverOrder(int amount) override { (void)amount; }

    CLink* GetLink() const { return m_pLink; }

private:
    void SwitchOff();

    CInstCustom* m_pModule;
    BYTE m_enabled;
    BYTE m_reEnable = 0;
    CInstModuleGui* m_pGui = nullptr;
    CInstWirelessOutStaticInt* m_pSender = nullptr;
    CLink* m_pLink = nullptr;
};

// The label of the hidden properties set's sender and of the receivers inside property panels.
extern const char* const kPropertiesWirelessName;

// Points the module's hidden-set creators at the two classes. Main thread, at start-up.
void InstallHiddenPanelCreators();
