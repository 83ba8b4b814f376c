#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/GenericInsts.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleIO.h"
#include "core/SymbolTable.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "plugin/AppSettings.h"
#include "plugin/RunMode.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// A free slot of the descriptor table (no type uses 806 to 899).
constexpr WORD kProbeId = 880;
constexpr WORD kFrontGuiId = 1191;
constexpr WORD kPropertiesGuiId = 1192;

// Inputs Float, Trigger; outputs Float, Trigger. The face is a 4 x 4 square at the position.
void RegisterProbeDescriptor()
{
    if (GetInstSymbol(kProbeId))
        return;
    CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kProbeId);
    p->SetFaceRect(RectF(0, 0, 4, 4));
    p->AddInput(1, kConnectorFloat, "", "");
    p->AddInput(3, kConnectorTrigger, "", "");
    p->AddOutput(1, kConnectorFloat, "", "");
    p->AddOutput(3, kConnectorTrigger, "", "");
}

std::vector<std::string>* g_pLog = nullptr;

void Log(const std::string& entry)
{
    if (g_pLog)
        g_pLog->push_back(entry);
}

// Records what reaches it; answers a float and an error state it is given.
class CProbe : public CInst {
public:
    CProbe(CInstCustom* pParent, float x = 0, float y = 0, const char* name = "probe")
        : CInst(kProbeId, pParent, Position(x, y).data()), m_name(name)
    {
    }

    static std::vector<float> Position(float x, float y) { return {x, y}; }

    void Init() override { Log(m_name + " init"); }
    void Start() override { Log(m_name + " start"); }
    void RebuildRules() override { Log(m_name + " rules"); }
    bool HasError() override { return m_error; }
    bool IsProperty() override { return m_property; }
    void CreatePropertyModule() override
    {
        Log(m_name + " create " + std::to_string(GetSynth() ? GetSynth()->m_creatingPropertyModules : -1));
    }
    void DrawInArea(Gdiplus::Graphics*, float, const RectF*, int) override { Log(m_name + " draw"); }
    void DrawConnectorsInArea(Gdiplus::Graphics*, float, const RectF*, int) override { Log(m_name + " pins"); }

    std::string m_name;
    bool m_error = false;
    bool m_property = false;
};

// A module whose drawing is recorded.
class CDrawnModule : public CInstCustom {
public:
    CDrawnModule(CInstCustom* pParent, const char* name) : CInstCustom(kModuleTypeId, pParent, nullptr), m_name(name) {}
    void DrawInArea(Gdiplus::Graphics*, float, const RectF*, int) override { Log(m_name + " draw"); }
    void DrawConnectorsInArea(Gdiplus::Graphics*, float, const RectF*, int) override { Log(m_name + " pins"); }
    std::string m_name;
};

// A module GUI that registers and leaves as the real ones do.
class CTestGui : public CInstModuleGui {
public:
    CTestGui(CInstCustom* pParent, WORD typeId) : CInstModuleGui(typeId, pParent, nullptr, true)
    {
        pParent->AddModuleGui(this);
    }
    ~CTestGui() override { GetParent()->RemoveModuleGui(this); }
};

// A hidden panel set that keeps its state in a log that outlives it.
struct SSetLog {
    std::vector<std::string> calls;
    bool destroyed = false;
};

class CFakeSet : public CImplicitPanelSet {
public:
    CFakeSet(SSetLog* pLog, bool enabled) : m_pLog(pLog), m_enabled(enabled) {}
    ~CFakeSet() override { m_pLog->destroyed = true; }
    bool IsEnabled() const override { return m_enabled; }
    bool IsReEnablePending() const override { return m_reEnable; }
    void Enable(bool on) override
    {
        m_pLog->calls.push_back(m_pLog->destroyed ? "enable after free" : on ? "enable" : "disable");
        m_enabled = on;
        m_reEnable = false;
    }
    void Displace() override
    {
        m_pLog->calls.push_back("displace");
        if (m_enabled) {
            m_enabled = false;
            m_reEnable = true;
        }
    }
    void Load(CArchive& ar, short) override { ar >> m_data; }
    void Save(CArchive& ar) override { ar << m_data; }
    CInstModuleGui* GetGui() const override { return nullptr; }
    CInst* GetWirelessIn() const override { return nullptr; }
    CInst* GetWirelessOut() const override { return nullptr; }
    void RaiseReceiverOrder(int) override {}

    SSetLog* m_pLog;
    bool m_enabled;
    bool m_reEnable = false;
    BYTE m_data = 0;
};

SSetLog* g_pSetLog = nullptr;

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterProbeDescriptor();
        m_savedMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        m_savedAccess = GetLinkModuleAccess();
        InstallModuleSeams();
        g_pLog = &m_log;
        g_pSetLog = &m_setLog;
        GetImplicitPanelFactory().pfnCreateGuiSet = [](CInstCustom*, bool enabled) -> CImplicitPanelSet* {
            return new CFakeSet(g_pSetLog, enabled);
        };
        GetImplicitPanelFactory().pfnCreatePropertiesSet = GetImplicitPanelFactory().pfnCreateGuiSet;
    }
    void TearDown() override
    {
        GetImplicitPanelFactory() = SImplicitPanelFactory();
        GetModuleContentsServices() = SModuleContentsServices();
        ResetEngineSeams();
        GetLinkModuleAccess() = m_savedAccess;
        SetRunMode(m_savedMode);
        g_pLog = nullptr;
        g_pSetLog = nullptr;
    }

    template <class T, class... Args> T* Add(CInstCustom* pModule, Args&&... args)
    {
        T* p = new T(pModule, std::forward<Args>(args)...);
        pModule->GetModuleContents().AddInst(p);
        return p;
    }
    CInstCustom* AddModule(CInstCustom* pParent)
    {
        auto* p = new CInstCustom(kModuleTypeId, pParent, nullptr);
        pParent->GetModuleContents().AddInst(p);
        return p;
    }
    CInstModuleGui* AddGui(CInstCustom* pModule, WORD typeId)
    {
        CInst* p = CreateInstById(typeId, pModule, nullptr);
        pModule->GetModuleContents().AddInst(p);
        return static_cast<CInstModuleGui*>(p);
    }
    static std::vector<short> Indexes(CInstCustom& module)
    {
        std::vector<short> out;
        for (CInst* p : module.GetContents())
            out.push_back(p->GetContentsIndex());
        return out;
    }

    int m_savedMode = kRunModeEditor;
    SLinkModuleAccess m_savedAccess;
    std::vector<std::string> m_log;
    SSetLog m_setLog;
};

// ---- construction and seams -----------------------------------------------------------------------

TEST_F(ModuleTest, LegacyIdsBuildModulesOfTypeOneWithDefaults)
{
    const float savedZoom = GetAppSettings().m_fDefaultZoom;
    GetAppSettings().m_fDefaultZoom = 5.5f;
    for (WORD id : {WORD(1), WORD(542), WORD(543)}) {
        SCOPED_TRACE(id);
        const float at[2] = {12.9f, 7.2f};
        CInstCustom module(id, nullptr, at);
        EXPECT_EQ(module.GetAskedTypeId(), 1);
        EXPECT_EQ(module.GetX(), 12);
        EXPECT_EQ(module.GetY(), 7);
        EXPECT_EQ(module.GetOwnWidth(), 6);
        EXPECT_EQ(module.GetOwnHeight(), 3);
        EXPECT_FLOAT_EQ(module.GetZoom(), 5.5f);
        EXPECT_EQ(module.GetSyncId(), 0);
        EXPECT_EQ(module.GetCreatedVersion(), 171);
        EXPECT_EQ(module.GetInputCount() + module.GetOutputCount(), 0);

        CMemFile file;
        CArchive ar(&file, CArchive::store);
        module.Save(ar);
        ar.Close();
        ASSERT_GE(file.GetLength(), 2u);
        EXPECT_EQ(file.GetData()[0], 1);
        EXPECT_EQ(file.GetData()[1], 0);
    }
    GetAppSettings().m_fDefaultZoom = savedZoom;
}

TEST_F(ModuleTest, EngineMakesItsOuterModuleThroughTheSeamAndLinksReachTheirModule)
{
    CSynth synth;
    ASSERT_NE(synth.m_pTopModule, nullptr);
    EXPECT_EQ(synth.m_pTopModule->GetAskedTypeId(), 0);
    EXPECT_EQ(synth.m_pTopModule->GetParent(), nullptr);
    EXPECT_EQ(synth.m_pTopModule->GetX(), 10);
    EXPECT_EQ(synth.m_pTopModule->GetY(), 10);

    CInstCustom* pModule = AddModule(synth.m_pTopModule);
    pModule->SetPurgeable(true);
    const SLinkModuleAccess& access = GetLinkModuleAccess();
    EXPECT_EQ(access.pfnGetCreationVersion(pModule), 171);
    EXPECT_TRUE(access.pfnIsExcludedFromExport(pModule));
    access.pfnSetErrorInside(pModule);
    EXPECT_TRUE(pModule->IsErrorInside());
    EXPECT_TRUE(synth.m_pTopModule->IsErrorInside());
}

// ---- GUI registry -------------------------------------------------------------------------------------

TEST_F(ModuleTest, GuiRegistryFollowsFrontPanelsAndProperties)
{
    CInstCustom module(1, nullptr, nullptr);
    CInstModuleGui* pProps = AddGui(&module, kPropertiesGuiId);
    CInstModuleGui* pFront = AddGui(&module, kFrontGuiId);
    CInstModuleGui* pFront2 = AddGui(&module, kFrontGuiId);
    // Built GUIs register themselves; the steps start from an empty registry.
    for (CInstModuleGui* pGui : {pFront2, pFront, pProps})
        module.RemoveModuleGui(pGui);

    struct Step {
        const char* what;
        bool add;
        CInstModuleGui* pGui;
        CInstModuleGui* pCurrent;
        CInstModuleGui* pFrontGui;
        CInstModuleGui* pResult;   // RemoveModuleGui's answer
    };
    const Step steps[] = {
        {"properties alone is only registered", true, pProps, nullptr, nullptr, nullptr},
        {"a front panel becomes current and front", true, pFront, pFront, pFront, nullptr},
        {"a second front panel takes over", true, pFront2, pFront2, pFront2, nullptr},
        {"removing the front panel leaves none", false, pFront2, nullptr, nullptr, pFront2},
        {"the first front panel again", true, pFront, pFront, pFront, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.add)
            module.AddModuleGui(s.pGui);
        else
            EXPECT_EQ(module.RemoveModuleGui(s.pGui), s.pResult);
        EXPECT_EQ(module.GetCurrentGui(), s.pCurrent);
        EXPECT_EQ(module.GetFrontGui(), s.pFrontGui);
    }
    EXPECT_EQ(module.GetPropertiesGui(), pProps);
    EXPECT_EQ(module.GetFrontPanelGui(), pFront);
    EXPECT_EQ(module.CountFrontPanelGuis(), 1);

    // Properties shown while the front panel is held: removing them shows the front panel again.
    module.SetCurrentGui(pProps);
    EXPECT_TRUE(module.IsShowingProperties());
    EXPECT_EQ(module.RemoveModuleGui(pProps), pFront);
    EXPECT_EQ(module.GetCurrentGui(), pFront);
    EXPECT_FALSE(module.HasPropertiesGui());

    module.AddModuleGui(nullptr);
    EXPECT_EQ(module.GetCurrentGui(), nullptr);
    EXPECT_EQ(module.GetFrontGui(), nullptr);
}

TEST_F(ModuleTest, HiddenSetsMakeWayForExplicitPanelsAndComeBack)
{
    CInstCustom module(1, nullptr, nullptr);
    EXPECT_TRUE(module.UsesImplicitGui());
    EXPECT_FALSE(module.IsImplicitGuiEnabled());
    module.EnableImplicitGui();
    ASSERT_NE(module.GetImplicitGuiSet(), nullptr);
    EXPECT_TRUE(module.IsImplicitGuiEnabled());

    CInstModuleGui* pProps = AddGui(&module, kPropertiesGuiId);
    module.AddModuleGui(pProps);
    EXPECT_TRUE(module.IsImplicitGuiEnabled()) << "a properties panel leaves the hidden front panel alone";

    CInstModuleGui* pFront = AddGui(&module, kFrontGuiId);
    module.AddModuleGui(pFront);
    EXPECT_FALSE(module.IsImplicitGuiEnabled());
    EXPECT_FALSE(module.UsesImplicitGui());
    module.EnableImplicitGui();
    EXPECT_FALSE(module.IsImplicitGuiEnabled()) << "nothing while an explicit front panel is there";

    module.RemoveModuleGui(pFront);
    EXPECT_TRUE(module.IsImplicitGuiEnabled());
    EXPECT_EQ(m_setLog.calls, (std::vector<std::string>{"displace", "enable"}));

    module.SetOwnSize(6, 9);
    module.DisableImplicitGui();
    EXPECT_FALSE(module.IsImplicitGuiEnabled());
    EXPECT_EQ(module.GetOwnHeight(), 3);
}

TEST_F(ModuleTest, DestructionDoesNotBringBackTheSetsItFreed)
{
    {
        CInstCustom module(1, nullptr, nullptr);
        module.EnableImplicitGui();
        Add<CTestGui>(&module, kFrontGuiId);
        ASSERT_TRUE(module.GetImplicitGuiSet()->IsReEnablePending());
    }
    EXPECT_TRUE(m_setLog.destroyed);
    EXPECT_EQ(m_setLog.calls, (std::vector<std::string>{"displace"}));
}

// ---- sync ids -----------------------------------------------------------------------------------------

TEST_F(ModuleTest, SyncIdsMoveEngineReferences)
{
    CSynth synth;
    struct Case {
        short from, to;
        DWORD fromRefs, toRefs;
    };
    const Case cases[] = {
        {5, 5, 1, 1},
        {5, -3, 0, 0},
        {0, 7, 0, 1},
        {7, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        CInstCustom module(1, nullptr, nullptr, &synth);
        module.SetSyncId(c.from);
        module.SetSyncId(c.to);
        EXPECT_EQ(module.GetSyncId(), c.to);
        if (c.from > 0) {
            EXPECT_EQ(synth.GetSyncRefCount(c.from), c.from == c.to ? c.toRefs : c.fromRefs);
        }
        if (c.to > 0) {
            EXPECT_EQ(synth.GetSyncRefCount(c.to), c.toRefs);
        }
        module.SetSyncId(0);
    }

    CInstCustom a(1, synth.m_pTopModule, nullptr);
    CInstCustom* pB = AddModule(&a);
    CInstCustom c(1, synth.m_pTopModule, nullptr);
    a.SetSyncId(4);
    c.SetSyncId(4);
    EXPECT_TRUE(a.IsSynced(nullptr));
    EXPECT_TRUE(c.IsSynced(nullptr));
    EXPECT_EQ(c.GetSyncCount(), 2);
    pB->SetSyncId(9);
    EXPECT_TRUE(CInstCustom::ContainsSyncId(9, &a, nullptr));
    EXPECT_FALSE(CInstCustom::ContainsSyncId(9, &a, pB));
    EXPECT_FALSE(CInstCustom::ContainsSyncId(0, &a, nullptr));
    a.ClearSyncIds();
    EXPECT_EQ(pB->GetSyncId(), 0);
    EXPECT_FALSE(c.IsSynced(nullptr));
    EXPECT_EQ(synth.GetSyncRefCount(9), 0u);
}

// ---- error inside -------------------------------------------------------------------------------------

TEST_F(ModuleTest, LoopsMarkEveryAncestorAndClearUpwardsWhenNoFaultRemains)
{
    CInstCustom root(1, nullptr, nullptr);
    CInstCustom* pMiddle = AddModule(&root);
    CInstCustom* pInner = AddModule(pMiddle);
    CProbe* pA = Add<CProbe>(pInner);
    CProbe* pB = Add<CProbe>(pInner);
    CLink* pLoop = pInner->AddLink(pA->GetOutput(1), pB->GetInput(1));
    CProbe* pFaulty = Add<CProbe>(&root);

    pLoop->SetLooping(true, false);
    for (CInstCustom* p : {pInner, pMiddle, &root})
        EXPECT_TRUE(p->HasError());

    // The root still holds a faulty component of its own.
    pFaulty->m_error = true;
    pLoop->SetLooping(false, false);
    EXPECT_FALSE(pInner->HasError());
    EXPECT_FALSE(pMiddle->HasError());
    EXPECT_TRUE(root.HasError());

    pFaulty->m_error = false;
    root.UpdateErrorInside(false);
    EXPECT_FALSE(root.HasError());
}

// ---- life cycle -----------------------------------------------------------------------------------------

TEST_F(ModuleTest, InitSkipsTheContentsDuringALoadButStartDoesNot)
{
    CSynth synth;
    CInstCustom module(1, nullptr, nullptr, &synth);
    Add<CProbe>(&module, 0.0f, 0.0f, "a");
    CInstCustom* pSub = AddModule(&module);
    Add<CProbe>(pSub, 0.0f, 0.0f, "b");

    struct Case {
        const char* what;
        bool loading;
        void (CInst::*pCall)();
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"init", false, &CInst::Init, {"a init", "b init"}},
        {"init while loading", true, &CInst::Init, {}},
        {"start while loading", true, &CInst::Start, {"a start", "b start"}},
        {"rebuild rules reaches modules only", false, &CInst::RebuildRules, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_log.clear();
        synth.m_loading = c.loading ? 1 : 0;
        (module.*c.pCall)();
        EXPECT_EQ(m_log, c.expected);
    }
    synth.m_loading = 0;
}

TEST_F(ModuleTest, CreatingPropertyModulesCountsNestedWalks)
{
    CSynth synth;
    CInstCustom module(1, nullptr, nullptr, &synth);
    CInstCustom* pSub = AddModule(&module);
    Add<CProbe>(pSub, 0.0f, 0.0f, "inner")->m_property = true;
    Add<CProbe>(&module, 0.0f, 0.0f, "outer")->m_property = true;
    CInstCustom* pOwnPanel = AddModule(&module);
    Add<CProbe>(pOwnPanel, 0.0f, 0.0f, "skipped")->m_property = true;
    pOwnPanel->AddModuleGui(AddGui(pOwnPanel, kPropertiesGuiId));

    module.CreatePropertyModules();
    EXPECT_EQ(m_log, (std::vector<std::string>{"inner create 2", "outer create 1"}));
    EXPECT_EQ(synth.m_creatingPropertyModules, 0);
}

// ---- contents ---------------------------------------------------------------------------------------------

TEST_F(ModuleTest, RemovingAndReinsertingKeepsIndexesAndLinks)
{
    CSynth synth;
    CInstCustom module(1, nullptr, nullptr, &synth);
    std::vector<CProbe*> parts;
    for (int i = 0; i < 5; ++i)
        parts.push_back(Add<CProbe>(&module));
    CLink* pIn = module.AddLink(parts[1]->GetOutput(0), parts[2]->GetInput(0));
    CLink* pOut = module.AddLink(parts[2]->GetOutput(1), parts[4]->GetInput(1));
    CLink* pOther = module.AddLink(parts[0]->GetOutput(0), parts[3]->GetInput(0));

    CModuleContents& contents = module.GetModuleContents();
    contents.RemoveInst(parts[2]);
    EXPECT_EQ(module.GetContents(), (std::vector<CInst*>{parts[0], parts[1], parts[3], parts[4]}));
    EXPECT_EQ(Indexes(module), (std::vector<short>{0, 1, 2, 3}));
    EXPECT_EQ(module.GetLinks(), (std::vector<CLink*>{pOther}));
    EXPECT_EQ(parts[1]->GetOutput(0)->GetLinkCount(), 0);
    EXPECT_EQ(parts[2]->GetInput(0)->GetLinks(), (std::vector<CLink*>{pIn}));

    contents.InsertInst(parts[2]);
    EXPECT_EQ(module.GetContents(), (std::vector<CInst*>{parts[0], parts[1], parts[2], parts[3], parts[4]}));
    EXPECT_EQ(Indexes(module), (std::vector<short>{0, 1, 2, 3, 4}));
    EXPECT_EQ(parts[1]->GetOutput(0)->GetLinks(), (std::vector<CLink*>{pIn}));
    EXPECT_EQ(parts[4]->GetInput(1)->GetLinks(), (std::vector<CLink*>{pOut}));
    EXPECT_EQ(module.GetLinks().size(), 3u);

    // A component whose stored index is out of range goes to the end.
    contents.RemoveInst(parts[0]);
    parts[0]->SetContentsIndex(40);
    contents.InsertInst(parts[0]);
    EXPECT_EQ(module.GetContents().back(), parts[0]);
    EXPECT_EQ(Indexes(module), (std::vector<short>{0, 1, 2, 3, 4}));
}

TEST_F(ModuleTest, LinkByIndexIgnoresNumbersOutOfRange)
{
    CInstCustom module(1, nullptr, nullptr);
    CProbe* pA = Add<CProbe>(&module);
    CProbe* pB = Add<CProbe>(&module);
    const struct {
        int output, input;
        bool made;
    } cases[] = {{0, 0, true}, {1, 1, true}, {2, 0, false}, {0, 2, false}, {-1, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.output) + "/" + std::to_string(c.input));
        const size_t before = module.GetLinks().size();
        CLink* pLink = module.LinkByIndex(pA, c.output, pB, c.input);
        EXPECT_EQ(pLink != nullptr, c.made);
        EXPECT_EQ(module.GetLinks().size(), before + (c.made ? 1 : 0));
        if (pLink) {
            EXPECT_EQ(pLink->GetTo(), pB->GetInput(c.input));
        }
    }
}

TEST_F(ModuleTest, SortByPositionReadsColumnByColumn)
{
    struct Case {
        const char* what;
        std::vector<PointF> corners;   // top-left corners in list order
        std::vector<int> order;        // list positions in keyboard order
    };
    const Case cases[] = {
        {"columns left to right, top to bottom", {{10, 5}, {10, 20}, {30, 5}}, {0, 1, 2}},
        {"same column, upper first", {{10, 20}, {10, 5}}, {1, 0}},
        {"overlap of exactly 3 is not a column", {{10, 20}, {11, 5}}, {0, 1}},
        {"equal left edges keep list order", {{10, 5}, {10, 5}}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstCustom module(1, nullptr, nullptr);
        std::vector<CInst*> parts;
        for (const PointF& p : c.corners)
            parts.push_back(Add<CProbe>(&module, p.X, p.Y));
        std::vector<CInst*> sorted;
        module.GetModuleContents().SortByPosition(sorted, false);
        std::vector<int> order;
        for (CInst* p : sorted)
            order.push_back(static_cast<int>(std::find(parts.begin(), parts.end(), p) - parts.begin()));
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(ModuleTest, NextAndPreviousWrapAndMissOutsiders)
{
    CInstCustom module(1, nullptr, nullptr);
    CProbe* pA = Add<CProbe>(&module, 10.0f, 5.0f);
    CProbe* pB = Add<CProbe>(&module, 30.0f, 5.0f);
    CProbe stranger(nullptr);
    CModuleContents& contents = module.GetModuleContents();
    const struct {
        CInst* pFrom;
        CInst* pNext;
        CInst* pPrevious;
    } cases[] = {{nullptr, pA, pA}, {pA, pB, pB}, {pB, pA, pA}, {&stranger, nullptr, nullptr}};
    for (const auto& c : cases) {
        EXPECT_EQ(contents.GetNextByPosition(c.pFrom, false), c.pNext);
        EXPECT_EQ(contents.GetPreviousByPosition(c.pFrom, false), c.pPrevious);
    }
    EXPECT_EQ(contents.GetNextByPosition(nullptr, true), nullptr) << "probes take no focus";
}

TEST_F(ModuleTest, NeighboursAreFoundNearestFirst)
{
    CInstCustom module(1, nullptr, nullptr);
    CProbe* pCentre = Add<CProbe>(&module, 20.0f, 10.0f);
    CProbe* pNearLeft = Add<CProbe>(&module, 14.0f, 12.0f);
    CProbe* pFarLeft = Add<CProbe>(&module, 8.0f, 8.0f);
    Add<CProbe>(&module, 8.0f, 30.0f);   // not level with the centre
    CProbe* pRight = Add<CProbe>(&module, 26.0f, 10.0f);
    CModuleContents& contents = module.GetModuleContents();

    std::vector<CInst*> left;
    EXPECT_TRUE(contents.FindNeighboursLeft(pCentre, left, 10.0f));
    EXPECT_EQ(left, (std::vector<CInst*>{pNearLeft, pFarLeft}));
    std::vector<CInst*> nearOnly;
    contents.FindNeighboursLeft(pCentre, nearOnly, 5.0f);
    EXPECT_EQ(nearOnly, (std::vector<CInst*>{pNearLeft}));
    std::vector<CInst*> right;
    EXPECT_TRUE(contents.FindNeighboursRight(pCentre, right, 10.0f));
    EXPECT_EQ(right, (std::vector<CInst*>{pRight}));
    std::vector<CInst*> none;
    EXPECT_FALSE(contents.FindNeighboursLeft(nullptr, none, 10.0f));

    const PointF extent = contents.GetExtent();
    EXPECT_FLOAT_EQ(extent.X, 30.0f);
    EXPECT_FLOAT_EQ(extent.Y, 34.0f);
}

TEST_F(ModuleTest, FindByTypeStopsAtTheMaximumAndAtMatchingModules)
{
    CInstCustom root(1, nullptr, nullptr);
    CInstCustom* pFirst = AddModule(&root);
    AddModule(pFirst);
    CProbe* pInside = Add<CProbe>(pFirst);
    CInstCustom* pSecond = AddModule(&root);
    CProbe* pTop = Add<CProbe>(&root);

    struct Case {
        WORD typeId;
        int maximum;
        std::vector<CInst*> expected;
    };
    const Case cases[] = {
        {1, 1, {pFirst}},
        {1, 0, {pFirst, pSecond}},
        {kProbeId, 0, {pInside, pTop}},
        {kProbeId, 1, {pInside}},
    };
    for (const Case& c : cases) {
        std::vector<CInst*> found;
        root.FindComponentsByType(found, c.typeId, c.maximum);
        EXPECT_EQ(found, c.expected) << c.typeId << " max " << c.maximum;
    }
}

TEST_F(ModuleTest, DrawChoosesComponentsByRunModeAndLists)
{
    CInstCustom module(1, nullptr, nullptr);
    Add<CProbe>(&module, 0.0f, 0.0f, "p");
    CDrawnModule* pPlain = Add<CDrawnModule>(&module, "m");
    CDrawnModule* pPanel = Add<CDrawnModule>(&module, "g");
    pPanel->AddModuleGui(AddGui(pPanel, kFrontGuiId));

    struct Case {
        const char* what;
        int runMode;
        int flags;
        std::vector<CInst*> listed, skipped;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"editor draws everything", kRunModeEditor, 0, {}, {}, {"p draw", "m draw", "g draw"}},
        {"framed panels as pins", kRunModeEditor, kDrawFramedModulesAsConnectors, {}, {},
         {"p draw", "m pins", "g pins"}},
        {"skipped left out", kRunModeEditor, 0, {}, {pPlain}, {"p draw", "g draw"}},
        {"listed only", kRunModeEditor, 0, {pPanel}, {}, {"g draw"}},
        {"runtime draws modules only", kRunModeVst3, 0, {}, {}, {"m draw", "g draw"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_log.clear();
        SetRunMode(c.runMode);
        module.GetModuleContents().Draw(nullptr, 8.0f, nullptr, c.flags, c.listed, c.skipped);
        EXPECT_EQ(m_log, c.expected);
    }
    // A module with no current GUI draws its plain box, not a framed panel.
    SetRunMode(kRunModeEditor);
    EXPECT_TRUE(pPlain->IsFrontPanelDrawn());
}

TEST_F(ModuleTest, ScriptComponentsGoToTheirReleaseOperation)
{
    static std::vector<WORD> s_released;
    s_released.clear();
    GetModuleContentsServices().pfnReleaseScriptComponent = [](CInst* p) {
        s_released.push_back(p->GetTypeId());
        delete p;
    };
    {
        CInstCustom module(1, nullptr, nullptr);
        module.GetModuleContents().AddInst(new CInst(kScriptComponentTypeId, &module, nullptr));
        Add<CProbe>(&module);
    }
    EXPECT_EQ(s_released, (std::vector<WORD>{kScriptComponentTypeId}));
}

TEST_F(ModuleTest, StatisticsCountModulesComponentsAndLinks)
{
    CSynth synth;
    CInstCustom root(1, nullptr, nullptr, &synth);
    CInstCustom* pSub = AddModule(&root);
    CProbe* pA = Add<CProbe>(pSub);
    CProbe* pB = Add<CProbe>(pSub);
    pSub->AddLink(pA->GetOutput(0), pB->GetInput(0));
    Add<CProbe>(&root);
    root.GetModuleContents().AddInst(new CInst(kScriptComponentTypeId, &root, nullptr));
    CInstCustom* pTwin = AddModule(&root);
    pSub->SetSyncId(3);
    pTwin->SetSyncId(3);

    SModuleStatistics stats;
    root.GetModuleContents().GatherStatistics(stats, true);
    EXPECT_EQ(stats.modules, 2);
    EXPECT_EQ(stats.components, 4);
    EXPECT_EQ(stats.scriptComponents, 1);
    EXPECT_EQ(stats.links, 1);
    EXPECT_EQ(stats.syncedModules, 2);
    EXPECT_EQ(stats.panelDepth, 0);
}

TEST_F(ModuleTest, AudioAndMidiShapesFollowTheBoundaryTypes)
{
    struct Case {
        const char* what;
        std::vector<int> ins, outs;
        bool gui;
        bool audioMidi, midiToStereo;
    };
    const Case cases[] = {
        {"effect", {kConnectorStream}, {kConnectorMono}, true, true, false},
        {"effect without a panel", {kConnectorStream}, {kConnectorMono}, false, false, false},
        {"instrument", {kConnectorMidi}, {kConnectorMono, kConnectorStream}, true, true, true},
        {"float output", {kConnectorMidi}, {kConnectorMono, kConnectorFloat}, true, false, false},
        {"no outputs", {kConnectorMidi}, {}, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstCustom module(1, nullptr, nullptr);
        for (int type : c.ins)
            CreateInstById(kAllInTypeId, &module, nullptr)->GetOutput(0)->SetType(type);
        for (int type : c.outs)
            CreateInstById(kAllOutTypeId, &module, nullptr)->GetInput(0)->SetType(type);
        for (CInstAllIn* p : module.GetAllIns())
            module.GetModuleContents().AddInst(p);
        for (CInstAllOut* p : module.GetAllOuts())
            module.GetModuleContents().AddInst(p);
        for (int n = 0; n < module.GetInputCount(); ++n)
            module.GetInput(n)->SetType(c.ins[static_cast<size_t>(n)]);
        for (int n = 0; n < module.GetOutputCount(); ++n)
            module.GetOutput(n)->SetType(c.outs[static_cast<size_t>(n)]);
        if (c.gui)
            module.AddModuleGui(AddGui(&module, kFrontGuiId));
        EXPECT_EQ(module.IsAudioMidiModule(), c.audioMidi);
        EXPECT_EQ(module.IsMidiToStereoModule(), c.midiToStereo);
    }
}

} // namespace
