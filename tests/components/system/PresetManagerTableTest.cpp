// Collecting the preset components and the flat host-parameter table.
#include <gtest/gtest.h>

#include <vector>

#include "components/system/PresetManagerTestFixture.h"
#include "components/system/PresetManagerTestKind.h"

using namespace preset_test;

namespace {

class PresetManagerTableTest : public PresetManagerFixture {
protected:
    CFakeKind* AddKind(float order, bool automatable = true, int parameters = 1)
    {
        auto* p = Add<CFakeKind>(&m_module, order);
        p->m_automatable = automatable;
        p->m_parameterCount = parameters;
        m_module.AddLink(m_pManager->GetOutput(0), p->GetInput(0));
        return p;
    }
    std::vector<CInstPresetBase*> List(std::initializer_list<CFakeKind*> kinds)
    {
        return std::vector<CInstPresetBase*>(kinds.begin(), kinds.end());
    }
};

TEST_F(PresetManagerTableTest, CollectingKeepsLinkOrderOrSortsStably)
{
    CFakeKind* pA = AddKind(2.0f, false);
    CFakeKind* pB = AddKind(1.0f, true);
    CFakeKind* pOut = AddKind(0.0f, true);
    pOut->m_inPresets = false;
    CFakeKind* pC = AddKind(1.0f, false);
    CFakeKind* pD = AddKind(3.0f, true);

    EXPECT_EQ(m_pManager->CollectPresets(), List({pA, pB, pC, pD}));
    EXPECT_EQ(m_pManager->CollectPresetsInOrder(), List({pB, pC, pA, pD}));
    EXPECT_EQ(m_pManager->CollectPresetsInHostOrder(), List({pB, pD, pC, pA}));
    pB->m_parameterCount = 3;
    EXPECT_EQ(m_pManager->CountAutomatableParameters(), 4);
}

TEST_F(PresetManagerTableTest, FlatIndicesPutAutomatableComponentsFirst)
{
    struct SKind {
        float order;
        bool automatable;
        int parameters;
        int expectedFirst;
    };
    struct SCase {
        const char* pszName;
        std::vector<SKind> kinds;
        int expectedCount;
    };
    const SCase cases[] = {
        {"two floats and a string", {{2.0f, true, 1, 1}, {1.0f, true, 1, 0}, {0.0f, false, 1, 2}}, 2},
        {"array of four before a float", {{1.0f, true, 4, 0}, {2.0f, true, 1, 4}}, 5},
        {"array of four after a float", {{2.0f, true, 4, 1}, {1.0f, true, 1, 0}}, 5},
        {"empty array", {{1.0f, true, 0, 0}, {2.0f, true, 1, 0}}, 1},
        {"nothing automatable", {{1.0f, false, 1, 0}}, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        auto* pManager = Add<CInstPresetManager>(190, &m_module, nullptr);
        std::vector<CFakeKind*> kinds;
        for (const SKind& k : c.kinds) {
            auto* p = Add<CFakeKind>(&m_module, k.order);
            p->m_automatable = k.automatable;
            p->m_parameterCount = k.parameters;
            m_module.AddLink(pManager->GetOutput(0), p->GetInput(0));
            kinds.push_back(p);
        }
        pManager->BuildParameterTable();
        EXPECT_EQ(pManager->GetParameterCount(), c.expectedCount);
        for (size_t i = 0; i < kinds.size(); ++i)
            EXPECT_EQ(kinds[i]->GetFirstFlatIndex(), c.kinds[i].expectedFirst) << i;
    }
}

TEST_F(PresetManagerTableTest, ParameterOperationsReachTheOwnerOfTheFlatIndex)
{
    CFakeKind* pArray = AddKind(1.0f, true, 3);
    CFakeKind* pFloat = AddKind(2.0f, true, 1);
    CFakeKind* pHidden = AddKind(0.0f, false, 1);
    pArray->m_name = "Gains";
    pArray->m_units = "dB";
    pArray->m_kind = kPresetKindFloatArray;
    pArray->m_live = 0.25f;
    pFloat->m_name = "Cut";
    pFloat->m_kind = kPresetKindBypass;
    pFloat->m_live = 0.5f;

    // Before the table exists the count is counted, and nothing else answers.
    EXPECT_EQ(m_pManager->GetParameterCount(), 4);
    EXPECT_EQ(m_pManager->GetParameterTitle(0), "");
    m_pManager->BuildParameterTable();
    EXPECT_EQ(m_pManager->GetParameterCount(), 4);

    struct SCase {
        int index;
        float value;
        const char* pszTitle;
        const char* pszUnits;
        int kind;
    };
    const SCase cases[] = {
        {0, 0.25f, "Gains:0", "dB", kPresetKindFloatArray},
        {2, 0.25f, "Gains:2", "dB", kPresetKindFloatArray},
        {3, 0.5f, "Cut:3", "", kPresetKindBypass},
        // The hidden component's index 4 is in the table but no host parameter.
        {4, 0.0f, "", "", 0},
        {-1, 0.0f, "", "", 0},
        {99, 0.0f, "", "", 0},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(m_pManager->GetParameterValue(c.index), c.value) << c.index;
        EXPECT_EQ(m_pManager->GetParameterTitle(c.index), c.pszTitle) << c.index;
        EXPECT_EQ(m_pManager->GetParameterUnits(c.index), c.pszUnits) << c.index;
        EXPECT_EQ(m_pManager->GetParameterKind(c.index), c.kind) << c.index;
    }

    for (int i : {1, 3, 4, -1, 7})
        m_pManager->SetParameterValue(i, 0.75f);
    EXPECT_EQ(pArray->m_hostCalls, (std::vector<int>{1}));
    EXPECT_EQ(pFloat->m_hostCalls, (std::vector<int>{3}));
    EXPECT_TRUE(pHidden->m_hostCalls.empty());

    // The table stays as built: later changes do not move host parameters.
    pFloat->m_automatable = false;
    EXPECT_EQ(m_pManager->GetParameterCount(), 4);
    EXPECT_EQ(m_pManager->GetParameterTitle(3), "Cut:3");
}

TEST_F(PresetManagerTableTest, AutomationReachesThePlugInOnlyForHostParameters)
{
    CRecordingVstPlugin plugin;
    m_synth.m_pVstPlugin = &plugin;
    CFakeKind* pFloat = AddKind(1.0f, true);
    CFakeKind* pHidden = AddKind(2.0f, false);

    // No table yet: no host parameter exists.
    pFloat->GetInput(0)->R2L_PresetFloatAutomation(0, 0.5f);
    EXPECT_TRUE(plugin.GetCalls().empty());

    m_pManager->BuildParameterTable();
    pFloat->GetInput(0)->R2L_PresetFloatAutomationRecording(0, true);
    pFloat->GetInput(0)->R2L_PresetFloatAutomation(0, 0.5f);
    pFloat->GetInput(0)->R2L_PresetFloatAutomationRecording(0, false);
    pHidden->GetInput(0)->R2L_PresetFloatAutomation(1, 0.7f);
    pHidden->GetInput(0)->R2L_PresetFloatAutomationRecording(1, true);
    pFloat->GetInput(0)->R2L_PresetFloatAutomation(-1, 0.1f);

    const std::vector<CRecordingVstPlugin::SCall> calls = plugin.GetCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].call, CRecordingVstPlugin::ECall::BeginEdit);
    EXPECT_EQ(calls[1].call, CRecordingVstPlugin::ECall::SetParameterAutomated);
    EXPECT_EQ(calls[1].index, 0);
    EXPECT_EQ(calls[1].value, 0.5f);
    EXPECT_EQ(calls[2].call, CRecordingVstPlugin::ECall::EndEdit);
}

} // namespace
