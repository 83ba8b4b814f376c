#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/GenericInsts.h"
#include "core/InstCustom.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleGui.h"
#include "core/ModuleIO.h"
#include "core/PropertyInsts.h"
#include "core/Wireless.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "engine/TimedEvents.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "plugin/RunMode.h"
#include "tests/support/ArchiveBytes.h"
#include "ModuleGuiFixture.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
using Gdiplus::SizeF;

namespace {

constexpr short kVersion = 171;
constexpr WORD kColorTypeId = 403;

// A module that records the triggers reaching its inputs.
class CTriggerModule : public CInstCustom {
public:
    explicit CTriggerModule(std::vector<int>* pLog) : CInstCustom(kModuleTypeId, nullptr, nullptr), m_pLog(pLog) {}
    void L2R_TriggerId(DWORD, int index) override { m_pLog->push_back(index); }
    std::vector<int>* m_pLog;
};

// A property component without a descriptor: two Boolean outputs, values beyond them of its own.
class CTestProperty : public CInstProperty {
public:
    CTestProperty(CInstCustom* pParent, WORD typeId = 0) : CInstProperty(typeId, pParent, nullptr)
    {
        if (typeId == 0) {
            for (int i = 0; i < 2; ++i) {
                m_outputs.push_back(new CConnectorOut(this, i, 0, 0));
                m_outputs.back()->SetType(kConnectorBoolean);
            }
        }
    }
    bool R2L_GetBoolean(DWORD, int) override { return true; }
    float R2L_GetFloat(DWORD, int index) override { return static_cast<float>(index) * 10.0f; }
    CString R2L_GetString(DWORD, int index) override { return index >= 2 ? CString("own") : CString("out"); }
    void CreatePropertyModule() override
    {
        ++m_modulesMade;
        m_propertyLink->SetModule(new CTriggerModule(&m_triggers));
    }
    void OnPropertyValueChanged(DWORD, int outputIndex) override { m_changed.push_back(outputIndex); }

    int m_modulesMade = 0;
    std::vector<int> m_triggers;
    std::vector<int> m_changed;
};

CPanelGuiState MakeState(float seed, bool edges)
{
    CPanelGuiState s;
    s.originX = seed;
    s.originY = seed + 1;
    s.moduleWidth = static_cast<int>(seed) + 10;
    s.moduleHeight = static_cast<int>(seed) + 5;
    s.panelWidth = seed + 2;
    s.panelHeight = seed + 3;
    s.edgeLeft = s.edgeBottom = edges;
    s.hasOffsets = edges;
    s.offsetX = edges ? -seed : 0;
    s.offsetHeight = edges ? seed : 0;
    return s;
}

void WriteState(CArchive& ar, const CPanelGuiState& s, short version)
{
    ar << s.originX << s.originY << s.moduleWidth << s.moduleHeight << s.panelWidth << s.panelHeight;
    if (version < 157)
        return;
    ar << BYTE(s.edgeLeft) << BYTE(s.edgeTop) << BYTE(s.edgeRight) << BYTE(s.edgeBottom) << BYTE(s.hasOffsets);
    if (s.hasOffsets)
        ar << s.offsetX << s.offsetY << s.offsetWidth << s.offsetHeight;
}

Bytes LinkRecord(const std::vector<CPanelGuiState>& states, const std::vector<short>& orders, short version)
{
    return Write([&](CArchive& ar) {
        ar << static_cast<int>(states.size());
        for (const CPanelGuiState& s : states)
            WriteState(ar, s, version);
        ar << static_cast<int>(orders.size());
        for (short order : orders)
            ar << order;
    });
}

class PropertyLinkTest : public ModuleGuiFixture {
protected:
    CTestProperty* AddProperty(WORD typeId = 0)
    {
        auto* p = new CTestProperty(m_pModule, typeId);
        m_pModule->GetModuleContents().AddInst(p);
        return p;
    }
    // A panel module whose one GUI shows in the properties panel through a "Properties" receiver.
    static CInstCustom* MakePanelModule(CInstModuleGui** ppGui, CInstWirelessIn** ppReceiver)
    {
        auto* pPanel = new CInstCustom(kModuleTypeId, nullptr, nullptr);
        auto* pReceiver = new CInstWirelessInStatic(402, pPanel, nullptr);
        pPanel->GetModuleContents().AddInst(pReceiver);
        pReceiver->SetOutputType(0, kConnectorView);
        pReceiver->SetLabel("Properties");
        auto* pGui = new CInstModuleGui(kFrontPanelGuiTypeId, pPanel, nullptr, true);
        pPanel->GetModuleContents().AddInst(pGui);
        pPanel->AddLink(pReceiver->GetOutput(0), pGui->GetInput(0));
        *ppGui = pGui;
        *ppReceiver = pReceiver;
        return pPanel;
    }
};

} // namespace

TEST_F(PropertyLinkTest, RecordKeepsStatesAndOrdersAndOldFilesHaveNoEdges)
{
    const std::vector<CPanelGuiState> states = {MakeState(1, true), MakeState(4, false)};
    const std::vector<short> orders = {3, -2, 20000};
    struct Case {
        short version;
        bool edgesKept;
    };
    for (const Case& c : {Case{kVersion, true}, Case{157, true}, Case{156, false}}) {
        SCOPED_TRACE(c.version);
        CTestProperty* pOwner = AddProperty();
        CPropertyLink link(pOwner);
        EXPECT_EQ(Read(LinkRecord(states, orders, c.version), [&](CArchive& ar) { link.Load(ar, c.version); }), 0u);
        ASSERT_EQ(link.GetGuiStates().size(), 2u);
        const CPanelGuiState& s = link.GetGuiStates()[0];
        EXPECT_FLOAT_EQ(s.originY, 2);
        EXPECT_EQ(s.moduleWidth, 11);
        EXPECT_FLOAT_EQ(s.panelHeight, 4);
        EXPECT_EQ(s.edgeLeft, c.edgesKept);
        EXPECT_EQ(s.edgeBottom, c.edgesKept);
        EXPECT_FALSE(s.edgeTop);
        EXPECT_EQ(s.hasOffsets, c.edgesKept);
        EXPECT_FLOAT_EQ(s.offsetX, c.edgesKept ? -1 : 0);
        EXPECT_EQ(link.GetWirelessOrders(), orders);

        // The writer always writes the edge bytes, so the record reads back whole.
        const Bytes saved = Write([&](CArchive& ar) { link.Save(ar); });
        EXPECT_EQ(saved, LinkRecord(link.GetGuiStates(), orders, kVersion));
    }
}

TEST_F(PropertyLinkTest, ColourOwnerSplitsATwoStateLayout)
{
    struct Case {
        const char* what;
        WORD ownerType;
        int stored;
        size_t expected;
    };
    const Case cases[] = {
        {"colour with two states gets three", kColorTypeId, 2, 3},
        {"colour with three states keeps them", kColorTypeId, 3, 3},
        {"another owner keeps two", 0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CPanelGuiState> states;
        for (int i = 0; i < c.stored; ++i)
            states.push_back(MakeState(static_cast<float>(i * 10 + 1), false));
        CTestProperty* pOwner = AddProperty(c.ownerType);
        CPropertyLink link(pOwner);
        Read(LinkRecord(states, {}, kVersion), [&](CArchive& ar) { link.Load(ar, kVersion); });
        ASSERT_EQ(link.GetGuiStates().size(), c.expected);
        if (c.expected == 3 && c.stored == 2) {
            const std::vector<CPanelGuiState>& s = link.GetGuiStates();
            EXPECT_FLOAT_EQ(s[0].originX, 1 + 3) << "moved right by its own panel width";
            EXPECT_FLOAT_EQ(s[0].panelWidth, 1);
            EXPECT_FLOAT_EQ(s[1].originX, 1);
            EXPECT_FLOAT_EQ(s[1].panelWidth, 3);
            EXPECT_FLOAT_EQ(s[2].originX, 11);
        }
    }
}

TEST_F(PropertyLinkTest, CountsThatDoNotFitTheRecordAreRefused)
{
    struct Case {
        const char* what;
        int states;
        int orders;
    };
    const Case cases[] = {{"negative state count", -1, 0},
                          {"state count past the end", 1000000000, 0},
                          {"negative order count", 0, -5},
                          {"order count past the end", 0, 0x7FFFFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = Write([&](CArchive& ar) {
            ar << c.states;
            if (c.states == 0)
                ar << c.orders << short(1);
        });
        CPropertyLink link(nullptr);
        EXPECT_THROW(Read(bytes, [&](CArchive& ar) { link.Load(ar, kVersion); }), CArchiveException);
    }
}

TEST_F(PropertyLinkTest, OwnerValuesComeFromItsOutputsThenFromItsOwnGetters)
{
    CTestProperty* pOwner = AddProperty();
    pOwner->SetLabel("gain");
    CPropertyLink link(pOwner);
    struct Case {
        WORD index;
        float number;
        const char* text;
    };
    const Case cases[] = {
        {0, 1.0f, "True"},      // the Boolean output 0, converted
        {1, 1.0f, "True"},      // output 1
        {2, 20.0f, "own"},      // the first index past the outputs: the owner's own getter
        {5, 50.0f, "own"},
        {0x8000, 0.0f, ""},     // module input 0 asks for nothing
        {0xFFFF, 0.0f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_FLOAT_EQ(link.GetOwnerFloat(1, c.index), c.number);
        EXPECT_EQ(link.GetOwnerString(1, c.index), CString(c.text));
        EXPECT_EQ(link.GetOwnerBoolean(1, c.index), c.number != 0.0f);
    }
    EXPECT_EQ(link.GetOwnerLabel(), CString("gain"));

    // A panel's module input 0 answers the label as its text and nothing else.
    std::vector<int> log;
    CTriggerModule panel(&log);
    auto* pIn = new CInstAllInProp(kAllInTypeId, &panel, nullptr, &link);
    panel.GetModuleContents().AddInst(pIn);
    pIn->SetInIndex(0);
    EXPECT_EQ(pIn->R2L_GetString(1, 0), CString("gain"));
    EXPECT_FLOAT_EQ(pIn->R2L_GetFloat(1, 0), 0.0f);
    EXPECT_FALSE(pIn->R2L_GetBoolean(1, 0));
    pIn->SetInIndex(6);
    EXPECT_FLOAT_EQ(pIn->R2L_GetFloat(1, 0), 50.0f);
}

TEST_F(PropertyLinkTest, PropertyEditTogglesTheModeAndBuildsThePanelOnce)
{
    CTestProperty* pOwner = AddProperty();
    EXPECT_FALSE(pOwner->IsProperty());
    EXPECT_TRUE(pOwner->IsPropertyComponent());
    const std::vector<CInst*>& attach = m_pModule->GetAttachList();
    auto listed = [&] { return std::count(attach.begin(), attach.end(), pOwner) == 1; };

    struct Step {
        bool mode;
        int modulesMade;
        std::vector<int> triggers;
        bool listed;
    };
    const Step steps[] = {
        {true, 1, {1}, true},
        {false, 1, {1}, false},
        {true, 1, {1, 1}, true}, // the link keeps its panel module
    };
    for (const Step& s : steps) {
        pOwner->OnPropertyEdit();
        EXPECT_EQ(pOwner->IsProperty(), s.mode);
        EXPECT_EQ(pOwner->m_modulesMade, s.modulesMade);
        EXPECT_EQ(pOwner->m_triggers, s.triggers);
        EXPECT_EQ(listed(), s.listed);
    }
    ASSERT_NE(pOwner->GetPropertyLink(), nullptr);

    pOwner->m_triggers.clear();
    pOwner->FirePropertyTriggers();
    pOwner->SetLabel("renamed");
    EXPECT_EQ(pOwner->m_triggers, (std::vector<int>{0, 1, 0})) << "a new label fires input 0";

    // A posted event still due fires while the panel module exists.
    struct CProbeEvent : CTimedEventBase {
        CPropertyLink* pLink;
        bool* pSawModule;
        CProbeEvent(CPropertyLink* l, bool* p) : pLink(l), pSawModule(p) {}
        void Fire() override { *pSawModule = pLink->GetModule() != nullptr; }
    };
    bool bSawModule = false;
    m_pSynth->PostEvent(new CProbeEvent(pOwner->GetPropertyLink(), &bSawModule));
    pOwner->ReleasePropertyModule();
    EXPECT_TRUE(bSawModule);
    EXPECT_EQ(pOwner->GetPropertyLink()->GetModule(), nullptr);
}

TEST_F(PropertyLinkTest, ComponentRecordCarriesModeAndLink)
{
    CTestProperty* pOwner = AddProperty();
    pOwner->OnPropertyEdit();
    const Bytes bytes = Write([&](CArchive& ar) { pOwner->SaveData(ar); });

    struct Case {
        const char* what;
        Bytes bytes;
        bool mode;
        bool link;
    };
    const Case cases[] = {
        {"saved with a link", bytes, true, true},
        {"no link, any non-zero mode is on", Write([](CArchive& ar) { ar << BYTE(7) << BYTE(0); }), true, false},
        {"off", Write([](CArchive& ar) { ar << BYTE(0) << BYTE(0); }), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestProperty* pLoaded = AddProperty();
        EXPECT_EQ(Read(c.bytes, [&](CArchive& ar) { pLoaded->LoadData(ar, kVersion); }), 0u);
        EXPECT_EQ(pLoaded->IsProperty(), c.mode);
        EXPECT_EQ(pLoaded->GetPropertyLink() != nullptr, c.link);
        const std::vector<CInst*>& attach = m_pModule->GetAttachList();
        EXPECT_EQ(std::count(attach.begin(), attach.end(), pLoaded), c.link ? 1 : 0);
    }
}

TEST_F(PropertyLinkTest, PanelModuleInputsAndOutputsBecomePropertyVariants)
{
    CTestProperty* pOwner = AddProperty();
    CPropertyLink link(pOwner);
    auto* pPanel = new CInstCustom(kModuleTypeId, nullptr, nullptr);
    auto* pIn = new CInstAllIn(kAllInTypeId, pPanel, nullptr);
    pPanel->GetModuleContents().AddInst(pIn);
    auto* pOut = new CInstAllOut(kAllOutTypeId, pPanel, nullptr);
    pPanel->GetModuleContents().AddInst(pOut);
    CLink* pInner = pPanel->AddLink(pIn->GetOutput(0), pOut->GetInput(0));
    ASSERT_EQ(pPanel->GetInputCount(), 1);
    ASSERT_EQ(pPanel->GetOutputCount(), 1);

    link.SetModule(pPanel);
    ASSERT_EQ(pPanel->GetAllIns().size(), 1u);
    ASSERT_EQ(pPanel->GetAllOuts().size(), 1u);
    CInstAllIn* pNewIn = pPanel->GetAllIn(0);
    CInstAllOut* pNewOut = pPanel->GetAllOut(0);
    EXPECT_TRUE(pNewIn->IsPropertyVariant());
    EXPECT_TRUE(pNewOut->IsPropertyVariant());
    EXPECT_EQ(pNewIn->GetInIndex(), 0);
    EXPECT_EQ(pNewOut->GetOutIndex(), 0);
    EXPECT_EQ(pInner->GetFrom(), pNewIn->GetOutput(0));
    EXPECT_EQ(pInner->GetTo(), pNewOut->GetInput(0));
    EXPECT_EQ(pPanel->GetContents(), (std::vector<CInst*>{pNewIn, pNewOut}));
    EXPECT_EQ(pPanel->GetInputCount(), 1) << "the outer connectors stay";
    EXPECT_EQ(pPanel->GetOutputCount(), 1);

    // A trigger reaching the module output reports the edited value to the owner.
    pNewOut->L2R_TriggerId(pOwner->NewTriggerId(), 0);
    EXPECT_EQ(pOwner->m_changed, std::vector<int>{0});
    // The link owns the module from here on.
}

TEST_F(PropertyLinkTest, LayoutSurvivesRebuildingThePanelModule)
{
    CTestProperty* pOwner = AddProperty();
    CPropertyLink link(pOwner);
    CInstModuleGui* pGui = nullptr;
    CInstWirelessIn* pReceiver = nullptr;
    link.SetModule(MakePanelModule(&pGui, &pReceiver));
    ASSERT_EQ(link.GetGuiStates().size(), 1u) << "a new module's layout is captured";
    ASSERT_EQ(link.GetWirelessOrders().size(), 1u);

    pGui->SetOrigin(PointF(4, 5));
    pGui->SetSize(SizeF(14, 9));
    pGui->SetPanelRect(RectF(1, 1, 6, 4), false);
    pGui->SetEdgeFlags(false, kEdgeRight | kEdgeBottom, true);
    const SPanelEdgeOffsets offsets{-2, -3, 6, 4};
    pGui->SetEdgeOffsets(&offsets);
    pReceiver->SetOrder(12);

    CInstCustom* pOld = link.GetModule();
    link.SetModule(nullptr);
    delete pOld;
    ASSERT_EQ(link.GetGuiStates().size(), 1u);

    link.SetModule(MakePanelModule(&pGui, &pReceiver));
    EXPECT_FLOAT_EQ(pGui->GetOrigin().X, 4);
    EXPECT_FLOAT_EQ(pGui->GetOrigin().Y, 5);
    EXPECT_FLOAT_EQ(pGui->GetSize().Width, 14);
    EXPECT_FLOAT_EQ(pGui->GetSize().Height, 9);
    EXPECT_FLOAT_EQ(pGui->GetPanelRect().Width, 6);
    EXPECT_FLOAT_EQ(pGui->GetPanelRect().Height, 4);
    EXPECT_EQ(pGui->GetEdgeFlags(), kEdgeRight | kEdgeBottom);
    ASSERT_NE(pGui->GetEdgeOffsets(), nullptr);
    EXPECT_FLOAT_EQ(pGui->GetEdgeOffsets()->y, -3);
    EXPECT_EQ(pReceiver->GetOrder(), 12);
}
