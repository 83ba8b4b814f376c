// Which component types may be placed in the shown module: the inside-a-module kinds, the kinds an
// engine keeps one of, and the kinds a module keeps one of.
#include <gtest/gtest.h>

#include <vector>

#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "editor/ComponentPlacement.h"
#include "engine/Synth.h"
#include "plugin/RunMode.h"

namespace {

class ComponentPlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        m_pRoot = new CInstCustom(1, nullptr, nullptr, &m_synth);
        m_synth.m_pRootModule = m_pRoot;
        m_pModule = static_cast<CInstCustom*>(Place(m_pRoot, 1));
        m_synth.m_pShownModule = m_pModule;
    }
    void TearDown() override
    {
        m_synth.m_pShownModule = nullptr;
        m_synth.m_pRootModule = nullptr;
        delete m_pRoot;
        SetRunMode(m_previousMode);
    }

    static CInst* Place(CInstCustom* pModule, int typeId)
    {
        CInst* p = CreateInstById(static_cast<WORD>(typeId), pModule, nullptr);
        EXPECT_NE(p, nullptr) << typeId;
        if (p) {
            p->SetContentsIndex(static_cast<short>(pModule->GetContents().size()));
            pModule->GetContents().push_back(p);
        }
        return p;
    }
    void ShowRoot() { m_synth.m_pShownModule = m_pRoot; }

    CSynth m_synth;
    CInstCustom* m_pRoot = nullptr;
    CInstCustom* m_pModule = nullptr;
    int m_previousMode = kRunModeUnset;
};

TEST_F(ComponentPlacementTest, InsideModuleKindsNeedAModuleOtherThanTheRoot)
{
    for (int typeId : {2, 5, 23, 24, 419, 702}) {
        SCOPED_TRACE(typeId);
        EXPECT_EQ(CanPlaceType(&m_synth, typeId), -1);
        ShowRoot();
        EXPECT_EQ(CanPlaceType(&m_synth, typeId), 0);
        m_synth.m_pShownModule = nullptr;
        EXPECT_EQ(CanPlaceType(&m_synth, typeId), 0);
        m_synth.m_pShownModule = m_pModule;
    }
}

// The goal-progress kind (1072) follows the same rule as the other slot kinds on purpose: its slot is
// filled only by a goal-progress component, so a rule of "placeable while the slot is set" would
// refuse the first one for ever.
TEST_F(ComponentPlacementTest, OnePerSchematicKindsAreRefusedOnceTheirSlotIsTakenGoalProgressIncluded)
{
    // Each kind has its own slot: taking one leaves the others placeable, wherever it sits.
    for (int typeId : {158, 160, 169, 552, 1072}) {
        SCOPED_TRACE(typeId);
        EXPECT_EQ(CanPlaceType(&m_synth, typeId), 1);
        Place(m_pRoot, typeId);
        EXPECT_EQ(CanPlaceType(&m_synth, typeId), 0);
        EXPECT_FALSE(IsTypePlaceable(&m_synth, typeId));
    }
    EXPECT_EQ(CanPlaceType(&m_synth, 6), 1);
    Place(m_pRoot, 6);
    EXPECT_EQ(CanPlaceType(&m_synth, 6), 0);
}

TEST_F(ComponentPlacementTest, OnePerModuleKindsLookAtTheShownModule)
{
    struct Case {
        int typeId;
        int placedType;   // what takes the kind's place in the shown module
        bool bNested;     // placed one module further down
    };
    const Case cases[] = {
        {170, 170, false}, {190, 190, false}, {453, 453, true}, {607, 607, false}, {1191, 1191, false},
        {1192, 1192, false},
    };
    // Each case starts from a fresh schematic.
    TearDown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeId);
        SetUp();
        ShowRoot();
        EXPECT_EQ(CanPlaceType(&m_synth, c.typeId), 0);
        m_synth.m_pShownModule = m_pModule;
        EXPECT_EQ(CanPlaceType(&m_synth, c.typeId), 1);
        CInstCustom* pWhere = c.bNested ? static_cast<CInstCustom*>(Place(m_pModule, 1)) : m_pModule;
        Place(pWhere, c.placedType);
        EXPECT_EQ(CanPlaceType(&m_synth, c.typeId), 0);
        TearDown();
    }
    SetUp();
}

TEST_F(ComponentPlacementTest, AModuleUsingItsImplicitPanelsTakesAnExplicitOne)
{
    m_pModule->EnableImplicitGui();
    EXPECT_EQ(CanPlaceType(&m_synth, 1191), 1);
}

TEST_F(ComponentPlacementTest, OtherKindsAndAMissingEngine)
{
    EXPECT_EQ(CanPlaceType(&m_synth, 22), -1);
    EXPECT_TRUE(IsTypePlaceable(&m_synth, 22));
    ShowRoot();
    EXPECT_EQ(CanPlaceType(&m_synth, 22), -1);
    EXPECT_EQ(CanPlaceType(nullptr, 22), 0);
    EXPECT_FALSE(IsTypePlaceable(nullptr, 22));
}

} // namespace
