#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/GenericInsts.h"
#include "core/HiddenPanels.h"
#include "core/InstCustom.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleGui.h"
#include "core/ModuleIO.h"
#include "core/PropertyInsts.h"
#include "core/PlaceholderInsts.h"
#include "core/Wireless.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "plugin/RunMode.h"
#include "tests/support/ArchiveBytes.h"
#include "ModuleGuiFixture.h"

using Gdiplus::PointF;
using Gdiplus::SizeF;

namespace {

constexpr short kVersion = 171;

bool Contains(const std::vector<CLink*>& links, const CLink* pLink)
{
    return std::find(links.begin(), links.end(), pLink) != links.end();
}

class ModuleGuiHiddenSetsTest : public ModuleGuiFixture {
protected:
    CInstModuleGui* AddGui(CInstCustom* pModule, WORD typeId)
    {
        auto* p = new CInstModuleGui(typeId, pModule, nullptr, true);
        pModule->GetModuleContents().AddInst(p);
        return p;
    }
    void DeleteGui(CInstCustom* pModule, CInstModuleGui* pGui)
    {
        pModule->GetModuleContents().RemoveInst(pGui);
        delete pGui;
    }
    static CImplicitModuleGui* GuiSet(CInstCustom* pModule)
    {
        return static_cast<CImplicitModuleGui*>(pModule->GetImplicitGuiSet());
    }
    static CImplicitModuleProperties* PropertiesSet(CInstCustom* pModule)
    {
        return static_cast<CImplicitModuleProperties*>(pModule->GetImplicitPropertiesSet());
    }
    // Present: not removed, links at both ends; absent: removed, links gone from the GUI's connectors.
    static void ExpectGuiSetPresent(CInstCustom* pModule, bool present)
    {
        CImplicitModuleGui* pSet = GuiSet(pModule);
        ASSERT_NE(pSet, nullptr);
        for (CInst* p : {static_cast<CInst*>(pSet->GetGui()), pSet->GetWirelessIn(), pSet->GetWirelessOut()})
            EXPECT_EQ(p->IsMarkedRemoved(), !present);
        EXPECT_EQ(pSet->GetGui()->GetInput(0)->GetLinkCount(), present ? 1 : 0);
        EXPECT_EQ(pSet->GetGui()->GetOutput(0)->GetLinkCount(), present ? 1 : 0);
        EXPECT_EQ(pModule->GetCurrentGui() == pSet->GetGui(), present);
        // Never part of the schematic.
        const std::vector<CInst*>& contents = pModule->GetContents();
        EXPECT_EQ(std::count(contents.begin(), contents.end(), pSet->GetGui()), 0);
        EXPECT_FALSE(Contains(pModule->GetLinks(), pSet->GetReceiverLink()));
        EXPECT_FALSE(Contains(pModule->GetLinks(), pSet->GetSenderLink()));
    }
};

} // namespace

TEST_F(ModuleGuiHiddenSetsTest, EnabledSetsAreJoinedButStayOutOfTheSchematic)
{
    m_pModule->EnableImplicitGui();
    m_pModule->EnableImplicitProperties();
    ASSERT_TRUE(m_pModule->IsImplicitGuiEnabled());
    ASSERT_TRUE(m_pModule->IsImplicitPropertiesEnabled());
    ExpectGuiSetPresent(m_pModule, true);
    EXPECT_TRUE(m_pModule->GetContents().empty());
    EXPECT_TRUE(m_pModule->GetLinks().empty());

    CImplicitModuleGui* pGuiSet = GuiSet(m_pModule);
    CInstModuleGui* pGui = pGuiSet->GetGui();
    EXPECT_EQ(pGui->GetTypeId(), kFrontPanelGuiTypeId);
    EXPECT_TRUE(pGui->GetMoveDefault());
    EXPECT_TRUE(pGui->IsMouseMoveEnabled()) << "hidden panels pass moves without a gate input";
    EXPECT_EQ(pGui->GetParent(), m_pModule);
    EXPECT_EQ(pGuiSet->GetWirelessIn()->GetOutput(0)->GetType(), kConnectorView);
    EXPECT_EQ(pGuiSet->GetWirelessOut()->GetInput(0)->GetType(), kConnectorView);
    EXPECT_EQ(pGuiSet->GetReceiverLink()->GetTo(), pGui->GetInput(0));
    EXPECT_EQ(pGuiSet->GetSenderLink()->GetFrom(), pGui->GetOutput(0));
    EXPECT_TRUE(pGuiSet->GetWirelessIn()->GetLabel().IsEmpty());
    EXPECT_TRUE(m_pModule->IsImplicitGuiWirelessIn(pGuiSet->GetWirelessIn()));

    CImplicitModuleProperties* pPropSet = PropertiesSet(m_pModule);
    EXPECT_EQ(pPropSet->GetGui()->GetTypeId(), kPropertiesPanelGuiTypeId);
    EXPECT_EQ(pPropSet->GetWirelessIn(), nullptr);
    EXPECT_EQ(pPropSet->GetWirelessOut()->GetLabel(), CString("Properties"));
    EXPECT_EQ(pPropSet->GetWirelessOut()->GetInput(0)->GetType(), kConnectorView);
    EXPECT_EQ(m_pModule->GetPropertiesGui(), pPropSet->GetGui());
    EXPECT_EQ(m_pModule->GetCurrentGui(), pGui) << "a properties panel does not become current";
    EXPECT_FALSE(Contains(m_pModule->GetLinks(), pPropSet->GetLink()));
}

TEST_F(ModuleGuiHiddenSetsTest, AnExplicitPanelDisplacesOnlyTheSetOfItsKind)
{
    struct Case {
        const char* what;
        WORD typeId;
    };
    for (const Case& c : {Case{"front panel", kFrontPanelGuiTypeId}, Case{"properties panel", kPropertiesPanelGuiTypeId}}) {
        SCOPED_TRACE(c.what);
        CInstCustom* pModule = AddModule(m_pSynth->m_pTopModule);
        pModule->EnableImplicitGui();
        pModule->EnableImplicitProperties();
        const bool front = c.typeId == kFrontPanelGuiTypeId;

        CInstModuleGui* pExplicit = AddGui(pModule, c.typeId);
        EXPECT_EQ(pModule->IsImplicitGuiEnabled(), !front);
        EXPECT_EQ(pModule->IsImplicitPropertiesEnabled(), front);
        EXPECT_EQ(GuiSet(pModule)->IsReEnablePending(), front);
        EXPECT_EQ(PropertiesSet(pModule)->IsReEnablePending(), !front);
        ExpectGuiSetPresent(pModule, !front);
        EXPECT_EQ(PropertiesSet(pModule)->GetGui()->IsMarkedRemoved(), !front);
        if (front) {
            EXPECT_EQ(pModule->GetCurrentGui(), pExplicit);
        }

        DeleteGui(pModule, pExplicit);
        EXPECT_TRUE(pModule->IsImplicitGuiEnabled());
        EXPECT_TRUE(pModule->IsImplicitPropertiesEnabled());
        EXPECT_FALSE(GuiSet(pModule)->IsReEnablePending());
        ExpectGuiSetPresent(pModule, true);
        EXPECT_EQ(PropertiesSet(pModule)->GetLink()->GetFrom(), PropertiesSet(pModule)->GetGui()->GetOutput(0));
        EXPECT_EQ(PropertiesSet(pModule)->GetGui()->GetOutput(0)->GetLinkCount(), 1);
    }
}

TEST_F(ModuleGuiHiddenSetsTest, DisabledSetComesBackOnlyWhenEnabledAgain)
{
    m_pModule->EnableImplicitGui();
    struct Step {
        const char* what;
        std::function<void()> act;
        bool enabled;
    };
    const Step steps[] = {
        {"disabled by the editor", [&] { m_pModule->DisableImplicitGui(); }, false},
        {"displacing a disabled set does nothing", [&] { GuiSet(m_pModule)->Displace(); }, false},
        {"enabled again", [&] { m_pModule->EnableImplicitGui(); }, true},
        {"enabling twice changes nothing", [&] { m_pModule->EnableImplicitGui(); }, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(m_pModule->IsImplicitGuiEnabled(), s.enabled);
        EXPECT_FALSE(GuiSet(m_pModule)->IsReEnablePending());
        ExpectGuiSetPresent(m_pModule, s.enabled);
    }
}

TEST_F(ModuleGuiHiddenSetsTest, ReEnabledSetsLinkTheirViewAcrossModuleLevels)
{
    CInstCustom* pInner = AddModule(m_pModule);
    m_pModule->EnableImplicitGui();
    pInner->EnableImplicitGui();
    pInner->DisableImplicitGui();
    pInner->EnableImplicitGui();

    auto* pOuterSender = static_cast<CInstWirelessOut*>(m_pModule->GetImplicitGuiWirelessOut());
    auto* pInnerReceiver = static_cast<CInstWirelessIn*>(pInner->GetImplicitGuiWirelessIn());
    EXPECT_EQ(pOuterSender->GetLinkedIns(), std::vector<CInstWirelessIn*>{pInnerReceiver});
    EXPECT_EQ(pInnerReceiver->GetLinkedOuts(), std::vector<CInstWirelessOut*>{pOuterSender});

    // Switched off, the receiver leaves the sender above.
    pInner->DisableImplicitGui();
    EXPECT_TRUE(pOuterSender->GetLinkedIns().empty());
}

TEST_F(ModuleGuiHiddenSetsTest, SetRecordsFollowTheFileVersion)
{
    m_pModule->EnableImplicitGui();
    CImplicitModuleGui* pSet = GuiSet(m_pModule);
    pSet->GetGui()->SetOrigin(PointF(3, 4));
    static_cast<CInstWirelessIn*>(pSet->GetWirelessIn())->SetOrder(7);
    const Bytes whole = Write([&](CArchive& ar) { pSet->Save(ar); });
    // Files before version 155 keep the GUI's body size as integers.
    auto oldGui = [](CArchive& ar) { ar << 3.0f << 4.0f << 6 << 3 << BYTE(kEdgeAll) << BYTE(1); };
    const Bytes guiOnly = Write(oldGui);
    const Bytes withOrder = Write([&](CArchive& ar) {
        oldGui(ar);
        ar << short(7);
    });

    struct Case {
        short version;
        const Bytes* pBytes;
        short order;
    };
    const Case cases[] = {{kVersion, &whole, 7}, {100, &withOrder, 7}, {61, &withOrder, 7},
                          {60, &guiOnly, kWirelessNewOrder}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CInstCustom* pOther = AddModule(m_pSynth->m_pTopModule);
        pOther->EnableImplicitGui();
        CImplicitModuleGui* pLoaded = GuiSet(pOther);
        EXPECT_EQ(Read(*c.pBytes, [&](CArchive& ar) { pLoaded->Load(ar, c.version); }), 0u);
        EXPECT_FLOAT_EQ(pLoaded->GetGui()->GetOrigin().X, 3);
        EXPECT_FLOAT_EQ(pLoaded->GetGui()->GetOrigin().Y, 4);
        EXPECT_EQ(static_cast<CInstWirelessIn*>(pLoaded->GetWirelessIn())->GetOrder(), c.order);
    }

    pSet->RaiseReceiverOrder(10000);
    EXPECT_EQ(static_cast<CInstWirelessIn*>(pSet->GetWirelessIn())->GetOrder(), 10007);

    // The properties set stores its GUI, then its sender from version 101 on.
    m_pModule->EnableImplicitProperties();
    CImplicitModuleProperties* pProps = PropertiesSet(m_pModule);
    pProps->GetGui()->SetOrigin(PointF(9, 1));
    const Bytes props = Write([&](CArchive& ar) { pProps->Save(ar); });
    const Bytes propsGui = Write([](CArchive& ar) { ar << 9.0f << 1.0f << 20 << 8 << BYTE(kEdgeAll) << BYTE(1); });
    for (const auto& [version, pBytes] : {std::pair{kVersion, &props}, std::pair{short(100), &propsGui}}) {
        SCOPED_TRACE(version);
        CInstCustom* pOther = AddModule(m_pSynth->m_pTopModule);
        pOther->EnableImplicitProperties();
        EXPECT_EQ(Read(*pBytes, [&](CArchive& ar) { PropertiesSet(pOther)->Load(ar, version); }), 0u);
        EXPECT_FLOAT_EQ(PropertiesSet(pOther)->GetGui()->GetOrigin().X, 9);
    }
}

TEST_F(ModuleGuiHiddenSetsTest, ModuleRecordKeepsOnlyAnEnabledSet)
{
    struct Case {
        const char* what;
        bool explicitPanel;
        bool restored;
    };
    for (const Case& c : {Case{"enabled set", false, true}, Case{"switched off for a panel", true, false}}) {
        SCOPED_TRACE(c.what);
        CInstCustom* pModule = AddModule(m_pSynth->m_pTopModule);
        pModule->EnableImplicitGui();
        if (c.explicitPanel)
            AddGui(pModule, kFrontPanelGuiTypeId);
        const Bytes bytes = Write([&](CArchive& ar) { pModule->Save(ar); });

        CInstCustom loaded(kModuleTypeId, m_pSynth->m_pTopModule, nullptr);
        Read(bytes, [&](CArchive& ar) {
            WORD typeId = 0;
            ar >> typeId;
            loaded.Load(ar, kVersion);
        });
        EXPECT_EQ(loaded.IsImplicitGuiEnabled(), c.restored);
        EXPECT_EQ(loaded.GetImplicitGuiSet() != nullptr, c.restored);
        EXPECT_EQ(loaded.GetModuleGuis().size(), 1u);
    }
}
