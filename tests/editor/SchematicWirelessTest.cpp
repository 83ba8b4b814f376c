#include <gtest/gtest.h>

#include <algorithm>

#include "core/InstFactory.h"
#include "core/Wireless.h"
#include "editor/SchematicWireless.h"
#include "tests/editor/SchematicFixture.h"

using Gdiplus::RectF;

namespace {

constexpr WORD kInternalSenderId = 401;
constexpr WORD kReceiverId = 402;
constexpr WORD kExternalSenderId = 419;

class SchematicWirelessTest : public SchematicFixture {
protected:
    void SetUp() override
    {
        SchematicFixture::SetUp();
        InstallWirelessSeams();
    }
    static CInstWirelessOut* AddSender(CInstCustom* pModule, WORD typeId, const char* pszName)
    {
        return AddWirelessOut(pModule, typeId, pszName);
    }
    static CInstWirelessIn* AddReceiver(CInstCustom* pModule, const char* pszName, int type = kConnectorFloat)
    {
        return AddWirelessIn(pModule, kReceiverId, pszName, type);
    }
    static bool Holds(const std::vector<CInstWirelessIn*>& list, CInstWirelessIn* p)
    {
        return std::find(list.begin(), list.end(), p) != list.end();
    }
};

} // namespace

TEST_F(SchematicWirelessTest, RemovedModuleWithAnExternalSenderReachesItsSurroundings)
{
    CInstCustom* pHolder = AddModule(m_pModule);
    AddSender(pHolder, kExternalSenderId, "x");
    CInstWirelessIn* pBeside = AddReceiver(m_pModule, "x");
    CInstCustom* pNested = AddModule(m_pModule);
    CInstWirelessIn* pDeeper = AddReceiver(pNested, "x");
    CInstWirelessIn* pOtherName = AddReceiver(m_pModule, "y");
    ASSERT_EQ(pHolder->GetWirelessFlags() & 0x22, 0x22);

    std::vector<CInstWirelessIn*> found;
    RelinkWirelessInputs(CSchematicItem(m_pModule), {CSchematicItem(pHolder)}, found);
    EXPECT_TRUE(Holds(found, pBeside));
    EXPECT_TRUE(Holds(found, pDeeper));
    EXPECT_FALSE(Holds(found, pOtherName));
}

TEST_F(SchematicWirelessTest, InternalSenderReachesNestedReceiversAndAnExternalOneTheOuterTree)
{
    CInstWirelessOut* pInternal = AddSender(m_pModule, kInternalSenderId, "x");
    CInstCustom* pNested = AddModule(m_pModule);
    CInstWirelessIn* pDeeper = AddReceiver(pNested, "x");
    CInstWirelessIn* pWrongType = AddReceiver(pNested, "x", kConnectorInt);
    std::vector<CInstWirelessIn*> found;
    RelinkWirelessInputs(CSchematicItem(m_pModule), {CSchematicItem(pInternal)}, found);
    EXPECT_EQ(found, std::vector<CInstWirelessIn*>{pDeeper});
    EXPECT_FALSE(Holds(found, pWrongType));

    CInstWirelessOut* pExternal = AddSender(pNested, kExternalSenderId, "z");
    CInstWirelessIn* pOuter = AddReceiver(m_pModule, "z");
    found.clear();
    RelinkWirelessInputs(CSchematicItem(pNested), {CSchematicItem(pExternal)}, found);
    EXPECT_TRUE(Holds(found, pOuter));
}

TEST_F(SchematicWirelessTest, RelinkPassesThePreviousTypeOnlyAfterARetype)
{
    CInstWirelessOut* pSender = AddSender(m_pModule, kInternalSenderId, "x");
    CInstWirelessIn* pIntReceiver = AddReceiver(AddModule(m_pModule), "x", kConnectorInt);
    const CSchematicItem sender(pSender);
    pSender->SetInputType(0, kConnectorFloat);
    EXPECT_EQ(sender.RelinkWireless(), 0);
    pSender->SetInputType(0, kConnectorInt);
    EXPECT_EQ(sender.RelinkWireless(), kConnectorFloat);
    EXPECT_EQ(pSender->GetLinkedIns(), std::vector<CInstWirelessIn*>{pIntReceiver});

    CBox* pPlain = AddBox(m_pModule, 1, 0, RectF(2, 2, 4, 4));
    pPlain->MarkRemoved();
    EXPECT_EQ(CSchematicItem(pPlain).RelinkWireless(), -1);
}

TEST_F(SchematicWirelessTest, PartnersAreSteppedThroughAndWrapViaTheComponent)
{
    // An internal sender reaches the receivers in the modules inside its own.
    CInstWirelessOut* pSender = AddSender(m_pModule, kInternalSenderId, "x");
    CInstCustom* pInside = AddModule(m_pModule);
    CInstWirelessIn* pFirst = AddReceiver(pInside, "x");
    CInstWirelessIn* pSecond = AddReceiver(pInside, "x");
    pSender->ReLink();
    ASSERT_EQ(pSender->GetLinkedIns().size(), 2u);
    const CSchematicItem s(pSender), r1(pFirst), r2(pSecond);
    EXPECT_EQ(NextWirelessPartner(s, s, false), r1);
    EXPECT_EQ(NextWirelessPartner(s, r1, false), r2);
    EXPECT_EQ(NextWirelessPartner(s, r2, false), s);
    EXPECT_EQ(NextWirelessPartner(s, s, true), r2);
    EXPECT_EQ(NextWirelessPartner(r1, r1, false), s);

    int count = 0;
    bool isInput = true;
    EXPECT_EQ(GetWirelessPartnerPosition(s, r2, count, isInput), 2);
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(isInput);
    EXPECT_EQ(GetWirelessPartnerPosition(s, s, count, isInput), 0);
    EXPECT_EQ(GetWirelessPartnerPosition(r1, s, count, isInput), 1);
    EXPECT_TRUE(isInput);

    const CSchematicItem plain(AddBox(m_pModule, 1, 1, RectF(2, 2, 4, 4)));
    EXPECT_EQ(GetWirelessPartnerPosition(plain, s, count, isInput), -1);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(NextWirelessPartner(plain, s, false).IsEmpty());

    CInstWirelessOut* pLonely = AddSender(m_pModule, kInternalSenderId, "nobody");
    EXPECT_EQ(NextWirelessPartner(CSchematicItem(pLonely), CSchematicItem(pLonely), false), CSchematicItem(pLonely));
}

TEST_F(SchematicWirelessTest, PropertiesSendersDropAndRegainTheirReceivers)
{
    CInstWirelessOut* pSender = AddWirelessOut(m_pModule, kInternalSenderId, "Properties", kConnectorView);
    CInstCustom* pInside = AddModule(m_pModule);
    AddWirelessIn(pInside, kReceiverId, "Properties", kConnectorView);
    pSender->ReLink();
    ASSERT_EQ(pSender->GetLinkedIns().size(), 1u);
    const CSchematicItem module(m_pModule);
    module.UnlinkPropertiesOutputs();
    EXPECT_TRUE(pSender->GetLinkedIns().empty());
    module.RebuildPropertyModules();
    EXPECT_EQ(pSender->GetLinkedIns().size(), 1u);
    module.UnlinkPropertiesOutputs();
    module.UpdateWireless();
    EXPECT_EQ(pSender->GetLinkedIns().size(), 1u);
}
