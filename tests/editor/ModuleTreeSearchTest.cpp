#include <gtest/gtest.h>

#include "core/InstFactory.h"
#include "core/ModuleGui.h"
#include "core/Wireless.h"
#include "editor/support/export/ModuleTreeSearch.h"
#include "tests/editor/SchematicFixture.h"

using Gdiplus::RectF;

namespace {

constexpr WORD kInternalSenderId = 401;
constexpr WORD kReceiverId = 402;

class CCountingProperty : public CInstProperty {
public:
    explicit CCountingProperty(CInstCustom* pParent) : CInstProperty(0, pParent, nullptr)
    {
        m_propertyMode = 1;
        CreatePropertyLink();
    }
    void CreatePropertyModule() override { ++m_builds; }
    int m_builds = 0;
};

class ModuleTreeSearchTest : public SchematicFixture {
protected:
    void SetUp() override
    {
        SchematicFixture::SetUp();
        InstallWirelessSeams();
    }

    static CInstWirelessOut* AddSender(CInstCustom* pModule, const char* pszName)
    {
        return AddWirelessOut(pModule, kInternalSenderId, pszName);
    }
    static CInstWirelessIn* AddReceiver(CInstCustom* pModule, const char* pszName)
    {
        return AddWirelessIn(pModule, kReceiverId, pszName);
    }
};

} // namespace

TEST_F(ModuleTreeSearchTest, TypeIdSearchIsDepthFirst)
{
    CInstCustom* pNested = AddModule(m_pModule);
    CInst* pInside = CreateInstById(kInternalSenderId, pNested, nullptr);
    pNested->GetModuleContents().AddInst(pInside);
    CInst* pLater = CreateInstById(kInternalSenderId, m_pModule, nullptr);
    m_pModule->GetModuleContents().AddInst(pLater);
    ASSERT_NE(pInside->GetSymbol(), nullptr);
    EXPECT_EQ(FindInstByTypeId(m_pModule, kInternalSenderId), pInside);
    EXPECT_EQ(FindInstByTypeId(m_pModule, kReceiverId), nullptr);
    EXPECT_EQ(FindInstByTypeId(nullptr, kReceiverId), nullptr);

    // Type id 0 is a component without descriptor.
    CInstCustom* pPlain = AddModule(m_pModule);
    pPlain->GetModuleContents().AddInst(CreateInstById(kInternalSenderId, pPlain, nullptr));
    CBox* pBare = AddBox(pPlain, 0, 0, RectF(0, 0, 2, 2));
    ASSERT_EQ(pBare->GetSymbol(), nullptr);
    EXPECT_EQ(FindInstByTypeId(pPlain, 0), pBare);
}

TEST_F(ModuleTreeSearchTest, MatchesStopAtTheNearestLevelAndSendersForAReceiverComeOuterFirst)
{
    CInstCustom* pInner = AddModule(m_pModule);
    CInstWirelessOut* pOuterA = AddSender(m_pModule, "A");
    CInstWirelessOut* pInnerA = AddSender(pInner, "A");
    CInstWirelessOut* pInnerB = AddSender(pInner, "A");
    AddSender(pInner, "B");
    CInstWirelessIn* pIn = AddReceiver(pInner, "A");

    std::vector<CInstWirelessOut*> found;
    FindWirelessMatches(pInner, nullptr, found, kConnectorFloat, "A");
    EXPECT_EQ(found, (std::vector<CInstWirelessOut*>{pInnerA, pInnerB})) << "contents order, nearest level only";
    found.clear();
    FindWirelessMatches(pInner, pOuterA, found, kConnectorInt, "none");
    EXPECT_EQ(found, (std::vector<CInstWirelessOut*>{pInnerA, pInnerB})) << "by the component alone";
    found.clear();
    FindWirelessMatches(pInner, nullptr, found, kConnectorFloat, "C");
    EXPECT_TRUE(found.empty());

    found.clear();
    FindWirelessOutsForIn(pInner, pIn, found, kConnectorNone, CString());
    EXPECT_EQ(found, (std::vector<CInstWirelessOut*>{pOuterA, pInnerA, pInnerB}));
}

TEST_F(ModuleTreeSearchTest, AHiddenSetSenderMatchingComponentAndPairComesTwice)
{
    CInstCustom* pInner = AddModule(m_pModule);
    pInner->EnableImplicitGui();
    auto* pHidden = dynamic_cast<CInstWirelessOut*>(pInner->GetImplicitGuiWirelessOut());
    ASSERT_NE(pHidden, nullptr);
    const int type = pHidden->GetInput(0)->GetType();
    const CString name = pHidden->GetWirelessName();
    CInstWirelessOut* pTwin = AddSender(m_pModule, "x");
    pTwin->SetInputType(0, type);
    pTwin->SetWirelessName(name);

    std::vector<CInstWirelessOut*> found;
    FindWirelessMatches(pInner, pTwin, found, type, name);
    EXPECT_EQ(found, (std::vector<CInstWirelessOut*>{pHidden, pHidden}));
    found.clear();
    FindWirelessMatches(pInner, nullptr, found, type, name);
    EXPECT_EQ(found, (std::vector<CInstWirelessOut*>{pHidden}));
}

TEST_F(ModuleTreeSearchTest, PropertyModulesAreNotBuiltInsideAModuleWithAPropertiesPanel)
{
    CInstCustom* pPlain = AddModule(m_pModule);
    auto* pBuilt = new CCountingProperty(pPlain);
    pPlain->GetModuleContents().AddInst(pBuilt);
    CInstCustom* pPanelled = AddModule(m_pModule);
    pPanelled->GetModuleContents().AddInst(new CInstModuleGui(1192, pPanelled, nullptr, true));
    auto* pSkipped = new CCountingProperty(pPanelled);
    pPanelled->GetModuleContents().AddInst(pSkipped);
    auto* pDirect = new CCountingProperty(m_pModule);
    m_pModule->GetModuleContents().AddInst(pDirect);

    m_pModule->CreatePropertyModules();
    EXPECT_EQ(pBuilt->m_builds, 1);
    EXPECT_EQ(pSkipped->m_builds, 0);
    EXPECT_EQ(pDirect->m_builds, 1);
    EXPECT_EQ(m_pSynth->m_creatingPropertyModules, 0);
}
