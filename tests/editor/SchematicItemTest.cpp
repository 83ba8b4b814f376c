#include <gtest/gtest.h>

#include <functional>

#include "core/ConnectorTypes.h"
#include "core/ItemPath.h"
#include "core/ModuleIO.h"
#include "editor/SchematicItem.h"
#include "tests/editor/SchematicFixture.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

class CSupersededModule : public CInstCustom {
public:
    explicit CSupersededModule(CInstCustom* pParent) : CInstCustom(kModuleTypeId, pParent, nullptr) {}
    bool IsSuperseded() override { return true; }
};

// A property component whose panel module holds its port and one part; it builds the panel on demand.
class CPanelOwner : public CInstProperty {
public:
    explicit CPanelOwner(CInstCustom* pParent) : CInstProperty(0, pParent, nullptr)
    {
        m_propertyMode = 1;
        CreatePropertyLink();
    }
    void CreatePropertyModule() override
    {
        auto* pPanel = new CInstCustom(kModuleTypeId, nullptr, nullptr);
        pPanel->GetModuleContents().AddInst(new CInstAllIn(kAllInTypeId, pPanel, nullptr));
        m_pPart = new CInst(0, pPanel, nullptr);
        pPanel->GetModuleContents().AddInst(m_pPart);
        m_propertyLink->SetModule(pPanel);
        ++m_builds;
    }
    CInst* m_pPart = nullptr;
    int m_builds = 0;
};

class SchematicItemTest : public SchematicFixture {};

void ExpectRect(const RectF& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.X, x);
    EXPECT_FLOAT_EQ(r.Y, y);
    EXPECT_FLOAT_EQ(r.Width, w);
    EXPECT_FLOAT_EQ(r.Height, h);
}

} // namespace

TEST_F(SchematicItemTest, CombinedConnectorIndexPutsInputsFirst)
{
    const CSchematicItem item(AddBox(m_pModule, 3, 2, RectF(2, 2, 4, 4)));
    item.GetInst()->GetOutput(0)->SetType(kConnectorInt);
    struct Case {
        int index;
        bool input;
        bool output;
        int type;
        int outputType;
    };
    const Case cases[] = {
        {-1, false, false, 0, 0}, {0, true, false, kConnectorFloat, 0}, {2, true, false, kConnectorFloat, 0},
        {3, false, true, kConnectorInt, kConnectorInt}, {4, false, true, kConnectorFloat, kConnectorFloat},
        {5, false, false, 0, 0},
    };
    EXPECT_EQ(item.GetConnectorCount(), 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(item.IsInputIndex(c.index), c.input);
        EXPECT_EQ(item.IsOutputIndex(c.index), c.output);
        EXPECT_EQ(item.GetConnector(c.index) != nullptr, c.input || c.output);
        EXPECT_EQ(item.GetConnectorType(c.index), c.type);
        EXPECT_EQ(item.GetOutputType(c.index), c.outputType);
    }
    EXPECT_EQ(item.GetConnector(3), item.GetInst()->GetOutput(0));
}

TEST_F(SchematicItemTest, GeometryRoundsTheBodyAndOrdersByLeftThenTopEdge)
{
    const CSchematicItem item(AddBox(m_pModule, 0, 0, RectF(2.5f, 3.49f, 4.5f, 2)));
    ExpectRect(item.GetRect(8), 24, 24, 40, 16);

    struct Case {
        const char* what;
        RectF a;
        RectF b;
        bool before;
    };
    const Case cases[] = {
        {"left edge first", RectF(1, 9, 2, 2), RectF(2, 1, 2, 2), true},
        {"right of the other", RectF(3, 1, 2, 2), RectF(2, 9, 2, 2), false},
        {"same left edge, higher", RectF(2, 1, 2, 2), RectF(2, 5, 2, 2), true},
        {"same left edge, lower", RectF(2, 5, 2, 2), RectF(2, 1, 2, 2), false},
        {"same place", RectF(2, 5, 2, 2), RectF(2, 5, 2, 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CSchematicItem a(AddBox(m_pModule, 0, 0, c.a));
        const CSchematicItem b(AddBox(m_pModule, 0, 0, c.b));
        EXPECT_EQ(a.IsBefore(b), c.before);
    }
}

TEST_F(SchematicItemTest, ZoomIsTheModulesAndNeverBelowOne)
{
    const CSchematicItem box(AddBox(m_pModule, 0, 0, RectF(0, 0, 2, 2)));
    const CSchematicItem module(m_pModule);
    EXPECT_FLOAT_EQ(box.GetZoom(), 8.0f);
    box.SetZoom(3);
    EXPECT_FLOAT_EQ(box.GetZoom(), 8.0f);
    module.SetZoom(0.5f);
    EXPECT_FLOAT_EQ(module.GetZoom(), 1.0f);
    module.SetZoom(12.5f);
    EXPECT_FLOAT_EQ(module.GetZoom(), 12.5f);
}

TEST_F(SchematicItemTest, AnInvisibleConnectorFoundFirstHidesTheOthersUnderIt)
{
    // Input 0 at (2, 3) and input 1 at (2, 4): their pin squares overlap around y = 3.5.
    CBox* pBox = AddBox(m_pModule, 2, 1, RectF(2, 2, 4, 4));
    const CSchematicItem item(pBox);
    const float z = 8;
    EXPECT_EQ(item.FindConnectorAt(PointF(2 * z, 3.6f * z), z), 0);
    EXPECT_EQ(item.FindConnectorAt(PointF(2 * z, 4.5f * z), z), 1);
    EXPECT_EQ(item.FindConnectorAt(PointF(6 * z, 3 * z), z), 2);
    EXPECT_EQ(item.FindConnectorAt(PointF(1 * z, 3 * z), z), 0) << "left edge of the pin square";
    EXPECT_EQ(item.FindConnectorAt(PointF(3 * z, 2 * z), z), -1) << "right edge of the pin square";
    pBox->GetInput(0)->SetType(kConnectorInvisible);
    EXPECT_EQ(item.FindConnectorAt(PointF(2 * z, 3.6f * z), z), -1);
    EXPECT_EQ(item.GetConnectorAt(PointF(2 * z, 3.6f * z), z), nullptr);
    EXPECT_EQ(item.FindConnectorAt(PointF(2 * z, 4.5f * z), z), 1);
}

TEST_F(SchematicItemTest, EditCaptionsOfPortComponents)
{
    struct Case {
        const char* what;
        const char* text;
        const char* caption;
    };
    const Case cases[] = {
        {"empty port text", "In\\n", "In\\n"},
        {"another text", "In\\nLevel", "In\\nLevel"},
        {"no port text", "In", "In"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* pIn = new CInstAllIn(kAllInTypeId, m_pModule, nullptr);
        m_pModule->GetModuleContents().AddInst(pIn);
        pIn->SetLabel(c.text);
        EXPECT_EQ(CSchematicItem(pIn).GetEditCaption(), CString(c.caption));
    }
    CBox* pBox = AddBox(m_pModule, 0, 0, RectF(0, 0, 2, 2));
    pBox->SetLabel("Box\\nLevel");
    EXPECT_EQ(CSchematicItem(pBox).GetEditCaption(), CString("Box\\nLevel"));
    EXPECT_EQ(CSchematicItem().GetEditCaption(), CString());
}

TEST_F(SchematicItemTest, ToolTipTexts)
{
    // The real reader goes back in place for the cases after this one.
    const auto pfnSaved = GetModuleServices().pfnGetHelpText;
    GetModuleServices().pfnGetHelpText = [](CInst*) { return CString("Help text"); };
    const CString children =
        "Module component - these are built from low-level primitives and other modules. Double-click to go inside";
    const CString superseded =
        "SUPERCEDED\nThis component is either no longer supported or has been replaced by an updated version.";
    const CString errors = "\nWARNING: module contains one or more errors. Navigate inside and look for any Ruby "
                           "components with errors, infinite loops (dotted red links) or sub modules which "
                           "themselves show an error";

    CInstCustom* pHelped = AddModule(m_pModule);
    pHelped->SetLabel("Filter");
    AddBox(pHelped, 0, 0, RectF(0, 0, 2, 2), kHelpComponentTypeId);

    auto* pOld = new CSupersededModule(m_pModule);
    m_pModule->GetModuleContents().AddInst(pOld);
    AddBox(pOld, 0, 0, RectF(0, 0, 2, 2), kHelpComponentTypeId);

    CInstCustom* pNamed = AddModule(m_pModule);
    pNamed->SetLabel("Mixer");
    AddBox(pNamed, 0, 0, RectF(0, 0, 2, 2));

    CInstCustom* pBroken = AddModule(m_pModule);
    pBroken->SetLabel("Broken");
    AddBox(pBroken, 0, 0, RectF(0, 0, 2, 2));
    pBroken->SetErrorInside();

    GetModuleServices().pfnGetHelpText = [](CInst*) { return CString("Help text"); };
    EXPECT_EQ(CSchematicItem(pHelped).GetToolTipText(), CString("Help text"));
    EXPECT_EQ(CSchematicItem(pOld).GetToolTipText(), "Help text\n" + superseded);
    EXPECT_EQ(CSchematicItem(pNamed).GetToolTipText(), "Mixer\n" + children);
    EXPECT_EQ(CSchematicItem(pBroken).GetToolTipText(), "Broken\n" + children + errors);
    GetModuleServices().pfnGetHelpText = pfnSaved;
}

// The quick test must agree with the rounded rectangle on every point, above all along the edges
// that rounding moves outward by up to a unit.
TEST_F(SchematicItemTest, IsInRectAgreesWithTheRoundedRect)
{
    const RectF bodies[] = {RectF(2.5f, 3.49f, 4.5f, 2), RectF(-2.5f, -0.5f, 3.5f, 0.5f), RectF(7, 1, 4, 4),
                            RectF(1.49f, 2.51f, 0.49f, 2.5f)};
    for (const RectF& body : bodies) {
        const CSchematicItem item(AddBox(m_pModule, 0, 0, body));
        for (float z : {1.0f, 8.0f, 0.25f}) {
            const RectF r = item.GetRect(z);
            for (float x = -6; x <= 14; x += 0.125f)
                for (float y = -6; y <= 10; y += 0.125f) {
                    const PointF p(x * z, y * z);
                    const bool inside = p.X >= r.X && p.X < r.X + r.Width && p.Y >= r.Y && p.Y < r.Y + r.Height;
                    ASSERT_EQ(inside, item.IsInRect(p, z)) << body.X << "," << body.Y << " z " << z << " at " << x
                                                          << "," << y;
                }
        }
    }
    EXPECT_FALSE(CSchematicItem().IsInRect(PointF(0, 0), 1));
}

TEST_F(SchematicItemTest, EditingHitTestsAreOffInTheRuntimeModes)
{
    // A module with a properties panel, so that the properties button exists.
    CInstCustom* pModule = AddModule(m_pModule);
    auto* pGui = new CInstModuleGui(1192, pModule, nullptr, true);
    pModule->GetModuleContents().AddInst(pGui);
    const CSchematicItem item(pModule);
    ASSERT_TRUE(item.HasPropertyPanel());
    CFixedWidthMeasurer measure;
    pModule->SetLabel("Name");
    const float z = 8;
    const RectF r = item.GetRect(z);
    const PointF button(r.X + r.Width - 2 * z, r.Y + r.Height - z);
    const RectF label = item.GetLabelEditRect(&measure, z);
    const PointF onLabel(label.X + 1, label.Y + 1);
    EXPECT_TRUE(item.IsOnPropertiesButton(button, z));
    EXPECT_TRUE(item.IsOnLabel(&measure, onLabel, z));
    SetRunMode(kRunModeVst3);
    EXPECT_FALSE(item.IsOnPropertiesButton(button, z));
    EXPECT_FALSE(item.IsOnLabel(&measure, onLabel, z));
    EXPECT_FALSE(item.IsPointInPanel(PointF(r.X + 1, r.Y + 1), z));
}

TEST_F(SchematicItemTest, LabelRectangleCentresALongLabel)
{
    CFixedWidthMeasurer measure;
    CBox* pBox = AddBox(m_pModule, 0, 0, RectF(10, 10, 4, 4));
    const CSchematicItem item(pBox);
    const float z = 10;
    // h = 11: "Dummy" measured at 1.1 z; the strip is (10, 8.5, 6, 2) in grid units.
    ExpectRect(item.GetLabelEditRect(&measure, z), 100, 85 - 3.3f, 60, 15.4f);
    EXPECT_EQ(measure.m_fonts.front().m_styleFont, kLabelStyleFont);
    EXPECT_FLOAT_EQ(measure.m_fonts.front().m_size, 11.0f);
    pBox->SetLabel("A rather long label");   // 19 characters: c = 104.5
    ExpectRect(item.GetLabelEditRect(&measure, z), 100 - (104.5f - 60) / 2, 85 - 3.3f, 104.5f + 6.6f, 15.4f);
    EXPECT_TRUE(item.GetLabelEditRect(nullptr, z).IsEmptyArea());
}

TEST_F(SchematicItemTest, RefreshAndDestroyRestoreTheEngineState)
{
    for (bool throws : {false, true}) {
        SCOPED_TRACE(throws);
        CBox* pBox = AddBox(m_pModule, 0, 0, RectF(0, 0, 2, 2));
        pBox->m_throwOnStart = throws;
        m_pSynth->m_bulkDepth = 2;
        m_pSynth->m_bulkChangeActive = 0;
        const CSchematicItem item(pBox);
        if (throws)
            EXPECT_THROW(item.RefreshInst(), std::runtime_error);
        else
            item.RefreshInst();
        EXPECT_EQ(pBox->m_starts, 1);
        EXPECT_EQ(pBox->m_bulkSeen, 3);
        EXPECT_EQ(m_pSynth->m_bulkDepth, 2);
        EXPECT_EQ(m_pSynth->m_bulkChangeActive, 0);
        m_pSynth->m_bulkDepth = 0;
    }

    CBox* pGone = AddBox(m_pModule, 0, 0, RectF(0, 0, 2, 2));
    CSchematicItem gone(pGone);
    gone.RemoveFromParent();
    m_pSynth->m_closing = 0;
    gone.DestroyInst();
    EXPECT_TRUE(gone.IsEmpty());
    EXPECT_EQ(m_pSynth->m_closing, 0);
}

TEST_F(SchematicItemTest, EveryOperationOnAnEmptyHandleGivesItsDefault)
{
    CSchematicItem item;
    CFixedWidthMeasurer measure;
    const PointF p(10, 10);
    EXPECT_EQ(item.GetTypeId(), 0);
    EXPECT_TRUE(item.GetParent().IsEmpty());
    EXPECT_FALSE(item.IsModule() || item.IsProperty() || item.IsPropertyComponent() || item.IsEditComponent() ||
                 item.IsResizable() || item.ReservedFlag() || item.IsSoundModule());
    EXPECT_EQ(item.GetConnectorCount(), 0);
    EXPECT_EQ(item.GetConnector(0), nullptr);
    EXPECT_TRUE(item.GetConnectorTypes(0).empty());
    EXPECT_EQ(item.GetConnectorLinks(0), nullptr);
    EXPECT_EQ(item.GetLastInputLink(0), nullptr);
    EXPECT_EQ(item.FindConnectorAt(p, 8), -1);
    EXPECT_TRUE(item.GetRect(8).IsEmptyArea());
    EXPECT_TRUE(item.GetPanelArea(8).IsEmptyArea());
    EXPECT_TRUE(item.GetLabelEditRect(&measure, 8).IsEmptyArea());
    EXPECT_FALSE(item.IsOnLabel(&measure, p, 8) || item.IsPointInPanel(p, 8) || item.IsOnResizeCorner(p, 8) ||
                 item.IsOnPropertiesButton(p, 8));
    EXPECT_EQ(item.HitTest(p, 8), nullptr);
    EXPECT_FLOAT_EQ(item.GetZoom(), 8.0f);
    EXPECT_FLOAT_EQ(item.GetScrollOffset().X, 0.0f);
    EXPECT_FALSE(item.HasPanel() || item.HasFrontPanel() || item.HasPropertyPanel() || item.IsShowingProperties() ||
                 item.IsPanelMissing() || item.IsFrontPanelDrawn() || item.IsShownInParent() ||
                 item.IsPanelEdgeSnapped(1) || item.IsPropertiesPinned() || item.UsesImplicitGui() ||
                 item.IsImplicitGuiActive() || item.Open());
    EXPECT_TRUE(item.IsEditPanelClosed());
    EXPECT_TRUE(item.GetName().IsEmpty() && item.GetDescription().IsEmpty() && item.GetToolTipText().IsEmpty() &&
                item.GetPathName().IsEmpty());
    EXPECT_FALSE(item.SetPosition(p) || item.SetSize(Gdiplus::SizeF(2, 2), 8) || item.SendMouseEvent(0, p, 8));
    EXPECT_TRUE(item.Retarget(CSchematicItem(m_pModule), CSchematicItem(m_pModule)).IsEmpty());
    EXPECT_FALSE(item.PinEnclosingPropertyPanel());
    // Requests do nothing.
    item.SetZoom(4);
    item.SetName("x");
    item.ToggleEditPanel();
    item.ToggleProperties();
    item.ShowFrontPanel();
    item.RefreshInst();
    item.RemoveFromParent();
    item.ReinsertIntoParent();
    item.TriggerFirstInput();
    item.RefireWirelessInput();
    item.RefreshParentConnectors();
    item.DestroyInst();
}

TEST_F(SchematicItemTest, MouseEventsCarryNotchesAndFileNames)
{
    CBox* pBox = AddBox(m_pModule, 0, 0, RectF(0, 0, 4, 4));
    const CSchematicItem item(pBox);
    const std::vector<CString> files = {"/tmp/a.wav", "/tmp/b.wav"};
    EXPECT_TRUE(item.SendMouseEvent(kMouseWheel, PointF(16, 24), 8, 240));
    EXPECT_TRUE(item.SendMouseEvent(kMouseDrop, PointF(16, 24), 8, 0, &files));
    EXPECT_TRUE(item.SendMouseEvent(kMouseLeftDown, PointF(16, 24), 8, 240, &files));
    ASSERT_EQ(pBox->m_events.size(), 3u);
    const CGuiMouseEvent& wheel = pBox->m_events[0];
    EXPECT_FLOAT_EQ(wheel.m_value, 2.0f);
    EXPECT_FLOAT_EQ(wheel.m_point.X, 2.0f);
    EXPECT_FLOAT_EQ(wheel.m_point.Y, 3.0f);
    EXPECT_FLOAT_EQ(wheel.m_scale, 8.0f);
    EXPECT_TRUE(wheel.m_files.empty());
    EXPECT_EQ(pBox->m_events[1].m_files, files);
    EXPECT_FLOAT_EQ(pBox->m_events[1].m_value, 0.0f);
    EXPECT_TRUE(pBox->m_events[2].m_files.empty()) << "a press carries no files";
    EXPECT_FLOAT_EQ(pBox->m_events[2].m_value, 0.0f);
}

TEST_F(SchematicItemTest, PathNamesAndRetargetingOntoATwin)
{
    // m_pModule (unnamed) holds M, which holds C and an unnamed D.
    CInstCustom* pM = AddModule(m_pModule);
    pM->SetLabel("M");
    CBox* pC = AddBox(pM, 0, 0, RectF(0, 0, 2, 2));
    pC->SetLabel("C");
    CBox* pD = AddBox(pM, 0, 0, RectF(0, 0, 2, 2));
    m_pModule->SetLabel("R");
    EXPECT_EQ(CSchematicItem(pC).GetPathName(), CString("[noname]\\R\\M\\C"));
    EXPECT_EQ(CSchematicItem(pD).GetPathName(), CString("[noname]\\R\\M\\"));

    // A twin that holds the same shape, and one that lacks the second child.
    CInstCustom* pTwin = AddModule(m_pSynth->m_pTopModule);
    CInstCustom* pTwinM = AddModule(pTwin);
    CBox* pTwinC = AddBox(pTwinM, 0, 0, RectF(0, 0, 2, 2));
    CBox* pTwinD = AddBox(pTwinM, 0, 0, RectF(0, 0, 2, 2));
    CInstCustom* pShort = AddModule(m_pSynth->m_pTopModule);
    AddBox(AddModule(pShort), 0, 0, RectF(0, 0, 2, 2));
    const CSchematicItem from(m_pModule);
    EXPECT_EQ(CSchematicItem(pC).Retarget(from, CSchematicItem(pTwin)).GetInst(), pTwinC);
    EXPECT_EQ(CSchematicItem(pD).Retarget(from, CSchematicItem(pTwin)).GetInst(), pTwinD);
    EXPECT_TRUE(CSchematicItem(pD).Retarget(from, CSchematicItem(pShort)).IsEmpty());
    EXPECT_EQ(from.Retarget(from, CSchematicItem(pShort)).GetInst(), pShort);

    // Excluded modules count while the engine exports, as they do in the editor.
    m_pSynth->m_export = 1;
    pM->SetPurgeable(true);
    EXPECT_EQ(CSchematicItem(pC).Retarget(from, CSchematicItem(pTwin)).GetInst(), pTwinC);
    m_pSynth->m_export = 0;

    // Through a property panel: the twin's owner has released its panel and builds it again.
    auto* pOwner = new CPanelOwner(pM);
    pM->GetModuleContents().AddInst(pOwner);
    pOwner->CreatePropertyModule();
    auto* pTwinOwner = new CPanelOwner(pTwinM);
    pTwinM->GetModuleContents().AddInst(pTwinOwner);
    const CSchematicItem target = CSchematicItem(pOwner->m_pPart).Retarget(from, CSchematicItem(pTwin));
    EXPECT_EQ(pTwinOwner->m_builds, 1);
    ASSERT_NE(pTwinOwner->m_pPart, nullptr);
    EXPECT_EQ(target.GetInst(), pTwinOwner->m_pPart);
    EXPECT_TRUE(pTwinOwner->GetPropertyLink()->IsKeep());
    EXPECT_TRUE(CSchematicItem(pTwinOwner->m_pPart).PinEnclosingPropertyPanel());
    EXPECT_FALSE(CSchematicItem(pC).PinEnclosingPropertyPanel()) << "an ordinary root is no panel";
}
