#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustomFwd.h"
#include "core/InstFactory.h"
#include "core/PlaceholderInsts.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "platform/win32/Resources.h"
#include "plugin/AppInfo.h"
#include "tests/support/ArchiveBytes.h"

namespace {


struct SPlaceholder {
    WORD id;
    UINT nameResource;
    UINT descriptionResource;
    bool hardware;
};

// Every placeholder and variant made in the core, with the texts it asks for.
const SPlaceholder kPlaceholders[] = {
    {595, 22368, 22367, false},  {596, 22403, 22404, false},  {597, 20630, 20629, false},
    {598, 20925, 20924, false},  {599, 23523, 23522, false},  {600, 25884, 25883, false},
    {602, 25874, 25873, false},  {603, 26400, 26401, false},  {648, 20652, 20651, false},
    {649, 22590, 22589, false},  {650, 20440, 20439, false},  {661, 25901, 25900, false},
    {1025, 23287, 23286, true},  {1031, 23289, 23288, true},  {1073, 23291, 23290, true},
    {1037, 23777, 23776, true},  {1038, 23749, 23748, true},  {1039, 23774, 23773, true},
    {1040, 23701, 23700, true},  {1041, 23722, 23721, true},  {900, 0, 0, false},
    {401, 26225, 26226, false},  {419, 26227, 26228, false},  {701, 25973, 25974, false},
    {702, 25980, 25981, false},
};

std::unique_ptr<CInst> Create(WORD id, CInstCustom* pParent = nullptr, float x = 0, float y = 0)
{
    const float position[2] = {x, y};
    return std::unique_ptr<CInst>(CreateInstById(id, pParent, position));
}

std::unique_ptr<CInst> ReadRecord(const Bytes& record, CInstCustom* pParent = nullptr)
{
    CMemFile file;
    file.Write(record.data(), static_cast<UINT>(record.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    return std::unique_ptr<CInst>(ReadInstFromArchive(ar, static_cast<WORD>(kCurrentFileVersion), pParent));
}

void PatchId(Bytes& record, WORD id)
{
    record[0] = static_cast<BYTE>(id & 0xFF);
    record[1] = static_cast<BYTE>(id >> 8);
}

// An engine with an outer module, and a module inside it.
class PlaceholderEngineTest : public testing::Test {
protected:
    CSynth m_synth;
    CInstCustom m_outer{1, nullptr, nullptr, &m_synth};
    CInstCustom m_inner{1, &m_outer, nullptr};
};

} // namespace

TEST(PlaceholderTest, NamesAndDescriptionsComeFromTheirResources)
{
    for (const SPlaceholder& c : kPlaceholders) {
        SCOPED_TRACE(testing::Message() << "type id " << c.id);
        for (UINT resource : {c.nameResource, c.descriptionResource}) {
            if (resource && LoadResString(resource).IsEmpty())
                RegisterStringResource(resource, ("text " + std::to_string(resource)).c_str());
        }
        std::unique_ptr<CInst> p = Create(c.id);
        ASSERT_NE(p, nullptr);
        if (!c.nameResource) {
            EXPECT_TRUE(p->GetName().IsEmpty());
            EXPECT_TRUE(p->GetDescription().IsEmpty());
            continue;
        }
        EXPECT_FALSE(p->GetName().IsEmpty());
        EXPECT_EQ(p->GetName(), LoadResString(c.nameResource));
        EXPECT_EQ(p->GetDescription(), LoadResString(c.descriptionResource));
        EXPECT_EQ(p->IsHardwareIO(), c.hardware);
    }
}

// A placeholder keeps what a schematic stored of it and computes nothing.
TEST(PlaceholderTest, RecordsReadBackUnchangedAndOutputsAnswerDefaults)
{
    for (const SPlaceholder& c : kPlaceholders) {
        SCOPED_TRACE(testing::Message() << "type id " << c.id);
        std::unique_ptr<CInst> p = Create(c.id, nullptr, 4, 5);
        p->SetLabel("kept");
        const Bytes record = SaveRecord(*p);
        std::unique_ptr<CInst> pRead = ReadRecord(record);
        ASSERT_NE(pRead, nullptr);
        const CInst& loaded = *pRead;
        const CInst& original = *p;
        EXPECT_EQ(typeid(loaded), typeid(original));
        EXPECT_EQ(pRead->GetLabel(), "kept");
        EXPECT_EQ(pRead->GetX(), 4);
        EXPECT_EQ(pRead->GetY(), 5);
        EXPECT_EQ(pRead->GetInputCount(), p->GetInputCount());
        EXPECT_EQ(pRead->GetOutputCount(), p->GetOutputCount());
        EXPECT_EQ(SaveRecord(*pRead), record);

        for (int n = 0; n < pRead->GetInputCount(); ++n)
            pRead->L2R_TriggerId(1, n);
        for (int n = 0; n < pRead->GetOutputCount(); ++n) {
            EXPECT_EQ(pRead->R2L_GetFloat(2, n), 0.0f);
            EXPECT_EQ(pRead->R2L_GetInt(2, n), 0);
            EXPECT_FALSE(pRead->R2L_GetBoolean(2, n));
            EXPECT_TRUE(pRead->R2L_GetString(2, n).IsEmpty());
            EXPECT_EQ(pRead->GetOutput(n)->GetTriggerCount(), 0u);
        }
    }
}

TEST_F(PlaceholderEngineTest, MeasurementBoxesTickAndHomeDevicesDoNot)
{
    for (WORD id : {1025, 1031, 1073}) {
        SCOPED_TRACE(testing::Message() << "type id " << id);
        std::unique_ptr<CInst> p = Create(id, &m_inner);
        auto* pBox = dynamic_cast<CInstIOComponentTickerBase*>(p.get());
        ASSERT_NE(pBox, nullptr);
        EXPECT_TRUE(pBox->IsTicking());
        // The tick fires output 0 once the type's descriptor gives it one.
        pBox->OnTick();
        if (p->GetOutputCount() > 0) {
            EXPECT_EQ(p->GetOutput(0)->GetTriggerCount(), 1u);
        }
        p->Detach(nullptr);
        EXPECT_FALSE(pBox->IsTicking());
    }
    for (WORD id : {1037, 1038, 1039, 1040, 1041}) {
        std::unique_ptr<CInst> p = Create(id, &m_inner);
        EXPECT_EQ(dynamic_cast<CInstTicker10*>(p.get()), nullptr) << "type id " << id;
    }
}

// Detach and Attach again leave the count where construction put it; no engine, no count.
TEST_F(PlaceholderEngineTest, HardwarePlaceholdersCountWhileAttached)
{
    for (WORD id : {1025, 1037}) {
        SCOPED_TRACE(testing::Message() << "type id " << id);
        const DWORD before = m_synth.m_hwIoCount;
        std::unique_ptr<CInst> p = Create(id, &m_inner);
        EXPECT_EQ(m_synth.m_hwIoCount, before + 1);
        p->Detach(nullptr);
        EXPECT_EQ(m_synth.m_hwIoCount, before);
        p->Attach(nullptr);
        EXPECT_EQ(m_synth.m_hwIoCount, before + 1);
        p->Detach(nullptr);

        std::unique_ptr<CInst> pFree = Create(id);
        pFree->Detach(nullptr);
        pFree->Attach(nullptr);
        EXPECT_EQ(m_synth.m_hwIoCount, before);
    }
}

TEST_F(PlaceholderEngineTest, WirelessSendersHaveTheirFlagsScopeAndName)
{
    struct SCase {
        WORD id;
        int flags;
        bool outerScope;
        bool nameIsLabel;
    };
    const SCase cases[] = {
        {401, 86, false, true},
        {419, 90, true, true},
        {701, 150, false, false},
        {702, 154, true, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type id " << c.id);
        std::unique_ptr<CInst> p = Create(c.id, &m_inner);
        auto* pOut = dynamic_cast<CInstWirelessOut*>(p.get());
        ASSERT_NE(pOut, nullptr);
        EXPECT_EQ(p->GetWirelessFlags(), c.flags);
        EXPECT_EQ(pOut->GetWirelessScope(), c.outerScope ? &m_outer : &m_inner);

        pOut->SetWirelessName("Bus A");
        EXPECT_EQ(pOut->GetWirelessName(), "Bus A");
        EXPECT_EQ(p->GetLabel() == "Bus A", c.nameIsLabel);
        std::unique_ptr<CInst> pRead = ReadRecord(SaveRecord(*p), &m_inner);
        ASSERT_NE(pRead, nullptr);
        EXPECT_EQ(dynamic_cast<CInstWirelessOut*>(pRead.get())->GetWirelessName(), "Bus A");

        // An outer sender in the outermost module has nowhere to reach.
        std::unique_ptr<CInst> pTop = Create(c.id, &m_outer);
        EXPECT_EQ(dynamic_cast<CInstWirelessOut*>(pTop.get())->GetWirelessScope(), c.outerScope ? nullptr : &m_outer);
    }
}

TEST_F(PlaceholderEngineTest, WirelessSendersStayListedWithTheEngineWhileAttached)
{
    const auto isListed = [this](CInst* p) {
        const auto& outs = m_synth.GetWirelessOuts();
        return std::find(outs.begin(), outs.end(), dynamic_cast<CInstWirelessOut*>(p)) != outs.end();
    };
    for (WORD id : {401, 419, 701, 702}) {
        SCOPED_TRACE(testing::Message() << "type id " << id);
        std::unique_ptr<CInst> p = Create(id, &m_inner);
        EXPECT_TRUE(isListed(p.get()));
        p->Detach(nullptr);
        EXPECT_FALSE(isListed(p.get()));
        p->Attach(nullptr);
        EXPECT_TRUE(isListed(p.get()));
        p.reset();
        EXPECT_TRUE(m_synth.GetWirelessOuts().empty());
    }
}

// The legacy ids fix the sender's type when it loads, and it saves itself as the current id.
TEST(PlaceholderTest, LegacyStaticSendersTakeTheirFixedType)
{
    struct SCase {
        WORD storedId;
        int inputType;
    };
    std::unique_ptr<CInst> pSource = Create(401);
    ASSERT_GT(pSource->GetInputCount(), 0);
    const int ownType = pSource->GetInput(0)->GetType();
    const SCase cases[] = {{187, kConnectorView}, {202, kConnectorPreset}, {401, ownType}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored id " << c.storedId);
        Bytes record = SaveRecord(*pSource);
        PatchId(record, c.storedId);
        std::unique_ptr<CInst> p = ReadRecord(record);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetInput(0)->GetType(), c.inputType);
        EXPECT_EQ(SaveRecord(*p)[0], 401 & 0xFF);
        EXPECT_EQ(p->GetTypeId(), 401);
    }
}
