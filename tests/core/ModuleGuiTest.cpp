#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleGui.h"
#include "core/ModuleIO.h"
#include "core/PropertyInsts.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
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

// A component with one Boolean output whose value the test sets.
class CSwitch : public CInst {
public:
    explicit CSwitch(CInstCustom* pParent) : CInst(0, pParent, nullptr)
    {
        m_outputs.push_back(new CConnectorOut(this, 0, 0, 0));
        m_outputs.back()->SetType(kConnectorBoolean);
    }
    bool R2L_GetBoolean(DWORD, int) override { return m_on; }
    bool m_on = false;
};

void ExpectRect(const RectF& actual, const RectF& expected)
{
    EXPECT_FLOAT_EQ(actual.X, expected.X);
    EXPECT_FLOAT_EQ(actual.Y, expected.Y);
    EXPECT_FLOAT_EQ(actual.Width, expected.Width);
    EXPECT_FLOAT_EQ(actual.Height, expected.Height);
}

class ModuleGuiTest : public ModuleGuiFixture {
protected:
    CInstModuleGui* AddGui(CInstCustom* pModule, WORD typeId = kFrontPanelGuiTypeId)
    {
        auto* p = new CInstModuleGui(typeId, pModule, nullptr, true);
        pModule->GetModuleContents().AddInst(p);
        return p;
    }
    // Makes the GUI unframed through its input 2.
    void Unframe(CInstModuleGui* pGui)
    {
        auto* pSwitch = new CSwitch(pGui->GetParent());
        pGui->GetParent()->GetModuleContents().AddInst(pSwitch);
        pSwitch->m_on = true;
        pGui->GetParent()->AddLink(pSwitch->GetOutput(0), pGui->GetInput(2));
    }
};

} // namespace

TEST_F(ModuleGuiTest, TypeIdsGiveTheirSizeConnectorsAndRegistration)
{
    struct Case {
        WORD typeId;
        SizeF size;
        int inputs;
        bool properties;
        bool becomesCurrent;
        RectF panel;
    };
    const Case cases[] = {
        // A front panel becomes current, and its all-attached panel fills the framed body.
        {kFrontPanelGuiTypeId, SizeF(6, 3), 3, false, true, RectF(1, 1, 2, 1)},
        {kPropertiesPanelGuiTypeId, SizeF(20, 8), 2, true, false, RectF(1, 1, 2, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeId);
        CInstCustom* pModule = AddModule(m_pSynth->m_pTopModule);
        CInstModuleGui* pGui = AddGui(pModule, c.typeId);
        EXPECT_FLOAT_EQ(pGui->GetSize().Width, c.size.Width);
        EXPECT_FLOAT_EQ(pGui->GetSize().Height, c.size.Height);
        EXPECT_EQ(pGui->GetInputCount(), c.inputs);
        EXPECT_EQ(pGui->GetOutputCount(), 1);
        EXPECT_EQ(pGui->IsPropertiesGui(), c.properties);
        EXPECT_EQ(pModule->GetCurrentGui() == pGui, c.becomesCurrent);
        EXPECT_EQ(pModule->GetModuleGuis(), std::vector<CInstModuleGui*>{pGui});
        ExpectRect(pGui->GetPanelRect(), c.panel);
        EXPECT_EQ(pGui->R2L_GetModuleGui(1, 0), pGui);

        // Detach leaves the registry, Attach comes back, destruction leaves it for good.
        pGui->Detach(pGui);
        EXPECT_TRUE(pModule->GetModuleGuis().empty());
        pGui->Attach(pGui);
        EXPECT_EQ(pModule->GetModuleGuis().size(), 1u);
        pModule->GetModuleContents().RemoveInst(pGui);
        delete pGui;
        EXPECT_TRUE(pModule->GetModuleGuis().empty());
        EXPECT_EQ(pModule->GetCurrentGui(), nullptr);
    }
}

TEST_F(ModuleGuiTest, PanelRectIsRoundedClampedAndSetsTheAttachedEdges)
{
    struct Case {
        const char* what;
        bool unframed;
        RectF asked;
        RectF expected;
        BYTE attach;
    };
    // Body 10 x 6; framed margins 1, 1, 3, 1; unframed -1, 0, 1, 0.
    const Case cases[] = {
        {"ties round to even", false, RectF(2.5f, 1.5f, 3.5f, 2.5f), RectF(2, 2, 4, 2), 0},
        {"narrower than one grid unit widens to one", false, RectF(3, 2, 0.2f, 1), RectF(3, 2, 1, 1), 0},
        {"left of the left edge shrinks from the left", false, RectF(-2, 1, 6, 2), RectF(1, 1, 3, 2), kEdgeLeft | kEdgeTop},
        {"past the right edge moves back", false, RectF(9, 1, 4, 2), RectF(3, 1, 4, 2), kEdgeTop | kEdgeRight},
        {"larger than the body fills it", false, RectF(1, 1, 20, 20), RectF(1, 1, 6, 4), kEdgeAll},
        {"attached bottom only", false, RectF(2, 3, 2, 2), RectF(2, 3, 2, 2), kEdgeBottom},
        {"unframed reaches the body's edges", true, RectF(-3, -1, 5, 3), RectF(-1, 0, 3, 2), kEdgeLeft | kEdgeTop},
        {"unframed full body", true, RectF(-1, 0, 10, 6), RectF(-1, 0, 10, 6), kEdgeAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstCustom* pModule = AddModule(m_pSynth->m_pTopModule);
        CInstModuleGui* pGui = AddGui(pModule);
        if (c.unframed)
            Unframe(pGui);
        EXPECT_EQ(pGui->IsFramed(), !c.unframed);
        pGui->SetSize(SizeF(10, 6));
        pGui->SetPanelRect(c.asked, true);
        ExpectRect(pGui->GetPanelRect(), c.expected);
        EXPECT_EQ(pGui->GetAttachFlags(), c.attach);
    }
}

TEST_F(ModuleGuiTest, AttachedEdgesFollowTheBody)
{
    struct Case {
        BYTE attach;
        bool unframed;
        RectF expected;
    };
    // Start (3, 2, 2, 1) in a 10 x 6 body.
    const Case cases[] = {
        {kEdgeAll, false, RectF(1, 1, 6, 4)},
        {kEdgeLeft, false, RectF(1, 2, 4, 1)},
        {kEdgeTop, false, RectF(3, 1, 2, 2)},
        {kEdgeRight, false, RectF(3, 2, 4, 1)},
        {kEdgeBottom, false, RectF(3, 2, 2, 3)},
        {0, false, RectF(3, 2, 2, 1)},
        {kEdgeAll, true, RectF(-1, 0, 10, 6)},
        {kEdgeRight | kEdgeBottom, true, RectF(3, 2, 6, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.attach) << (c.unframed ? " unframed" : " framed"));
        CInstCustom* pModule = AddModule(m_pSynth->m_pTopModule);
        CInstModuleGui* pGui = AddGui(pModule);
        if (c.unframed)
            Unframe(pGui);
        pGui->SetSize(SizeF(10, 6));
        pGui->SetPanelRect(RectF(3, 2, 2, 1), false);
        pGui->SetAttachFlags(c.attach);
        pGui->ApplyAttachedEdges();
        ExpectRect(pGui->GetPanelRect(), c.expected);
    }
}

TEST_F(ModuleGuiTest, UnframedInputReappliesTheEdgesOnlyWhenItChanges)
{
    CInstModuleGui* pGui = AddGui(m_pModule);
    pGui->SetSize(SizeF(10, 6));
    pGui->ApplyAttachedEdges();
    ExpectRect(pGui->GetPanelRect(), RectF(1, 1, 6, 4));
    auto* pSwitch = new CSwitch(m_pModule);
    m_pModule->GetModuleContents().AddInst(pSwitch);
    m_pModule->AddLink(pSwitch->GetOutput(0), pGui->GetInput(2));

    struct Step {
        int input;
        bool on;
        RectF expected;
    };
    const Step steps[] = {
        {2, true, RectF(-1, 0, 10, 6)},
        {1, false, RectF(-1, 0, 10, 6)}, // another input changes nothing
        {2, false, RectF(1, 1, 6, 4)},
    };
    for (const Step& s : steps) {
        pSwitch->m_on = s.on;
        pGui->L2R_TriggerId(pGui->NewTriggerId(), s.input);
        ExpectRect(pGui->GetPanelRect(), s.expected);
        EXPECT_EQ(pGui->GetUnframedInput(), s.input == 2 ? s.on : true);
    }
}

TEST_F(ModuleGuiTest, RecordKeepsTheGeometry)
{
    struct Case {
        const char* what;
        BYTE attach;
        BYTE edges;
        bool offsets;
        bool shown;
        size_t size; // an attached-on-all-edges panel writes no rectangle
    };
    const Case cases[] = {
        {"attached on all edges", kEdgeAll, 0, false, true, 19},
        {"free rectangle", kEdgeLeft | kEdgeRight, kEdgeRight, false, true, 35},
        {"edge offsets", kEdgeTop, kEdgeLeft | kEdgeBottom, true, false, 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstModuleGui* pGui = AddGui(AddModule(m_pSynth->m_pTopModule));
        pGui->SetSize(SizeF(12, 7));
        pGui->SetOrigin(PointF(4.5f, 2));
        pGui->SetPanelRect(RectF(1, 1, 8, 5), false);
        pGui->SetAttachFlags(c.attach);
        pGui->SetEdgeFlags(false, c.edges, true);
        const SPanelEdgeOffsets offsets{-3, -2, 8, 5};
        pGui->SetEdgeOffsets(c.offsets ? &offsets : nullptr);
        pGui->SetShownInParent(c.shown);
        const Bytes bytes = Write([&](CArchive& ar) { pGui->SaveData(ar); });
        EXPECT_EQ(bytes.size(), c.size);

        CInstModuleGui loaded(kFrontPanelGuiTypeId, nullptr, nullptr, false);
        EXPECT_EQ(Read(bytes, [&](CArchive& ar) { loaded.LoadData(ar, kVersion); }), 0u);
        EXPECT_FLOAT_EQ(loaded.GetOrigin().X, 4.5f);
        EXPECT_FLOAT_EQ(loaded.GetOrigin().Y, 2);
        EXPECT_FLOAT_EQ(loaded.GetSize().Width, 12);
        EXPECT_FLOAT_EQ(loaded.GetSize().Height, 7);
        EXPECT_EQ(loaded.GetAttachFlags(), c.attach);
        EXPECT_EQ(loaded.GetEdgeFlags(), c.edges);
        ExpectRect(loaded.GetPanelRect(), RectF(1, 1, 8, 5));
        EXPECT_EQ(loaded.IsShownInParent(), c.shown);
        ASSERT_EQ(loaded.GetEdgeOffsets() != nullptr, c.offsets);
        if (c.offsets) {
            EXPECT_FLOAT_EQ(loaded.GetEdgeOffsets()->x, -3);
            EXPECT_FLOAT_EQ(loaded.GetEdgeOffsets()->height, 5);
        }
    }
}

TEST_F(ModuleGuiTest, AllEdgesAttachedRecordDerivesTheRectangle)
{
    struct Case {
        const char* what;
        short version;
        BYTE attach;
        RectF expected;
    };
    const Case cases[] = {
        {"unframed", kVersion, kEdgeAll | 0x10, RectF(-1, 0, 12, 7)},
        {"framed keeps the place", kVersion, kEdgeAll, RectF(1, 1, 8, 5)},
        {"old integer size, unframed", 154, kEdgeAll | 0x10, RectF(-1, 0, 12, 7)},
        {"old integer size, framed", 154, kEdgeAll, RectF(1, 1, 8, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = Write([&](CArchive& ar) {
            ar << 0.0f << 0.0f;
            if (c.version < 155)
                ar << 12 << 7;
            else
                ar << 12.0f << 7.0f << BYTE(0);
            ar << c.attach << BYTE(1);
        });
        CInstModuleGui gui(kFrontPanelGuiTypeId, nullptr, nullptr, false);
        EXPECT_EQ(Read(bytes, [&](CArchive& ar) { gui.LoadData(ar, c.version); }), 0u);
        ExpectRect(gui.GetPanelRect(), c.expected);
        EXPECT_EQ(gui.GetUnframedInput(), (c.attach & 0x10) != 0);
        EXPECT_FLOAT_EQ(gui.GetSize().Width, 12);
    }
}

TEST_F(ModuleGuiTest, TruncatedRecordRaisesTheArchiveError)
{
    CInstModuleGui gui(kFrontPanelGuiTypeId, nullptr, nullptr, false);
    gui.SetAttachFlags(kEdgeLeft);
    const Bytes whole = Write([&](CArchive& ar) { gui.SaveData(ar); });
    for (size_t cut : {size_t(0), size_t(5), size_t(17), whole.size() - 1}) {
        SCOPED_TRACE(cut);
        const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        CInstModuleGui loaded(kFrontPanelGuiTypeId, nullptr, nullptr, false);
        EXPECT_THROW(Read(part, [&](CArchive& ar) { loaded.LoadData(ar, kVersion); }), CArchiveException);
    }
}

TEST_F(ModuleGuiTest, PointInGuiExcludesTheFarEdges)
{
    CInstModuleGui* pGui = AddGui(m_pModule);
    pGui->SetSize(SizeF(10, 6));
    pGui->SetPanelRect(RectF(2, 1, 4, 3), false);
    struct Case {
        PointF point;
        bool inside;
    };
    const Case cases[] = {{PointF(2, 1), true}, {PointF(5.9f, 3.9f), true}, {PointF(6, 2), false},
                          {PointF(3, 4), false}, {PointF(1.9f, 2), false}};
    for (const Case& c : cases)
        EXPECT_EQ(pGui->IsPointInGui(c.point), c.inside) << c.point.X << "," << c.point.Y;
}

TEST_F(ModuleGuiTest, PanelAreaSetsOriginSizeAndTheBody)
{
    CInstModuleGui* pGui = AddGui(m_pModule);
    ExpectRect(pGui->GetPanelArea(), RectF(0, 0, 2, 1));
    EXPECT_FALSE(pGui->SetPanelArea(false, RectF(0, 0, 2, 1))) << "nothing changed";

    EXPECT_TRUE(pGui->SetPanelArea(false, RectF(5, 6, 4, 3)));
    ExpectRect(pGui->GetPanelArea(), RectF(5, 6, 4, 3));
    EXPECT_FLOAT_EQ(pGui->GetSize().Width, 8);
    EXPECT_FLOAT_EQ(pGui->GetSize().Height, 5);
    EXPECT_EQ(pGui->GetAttachFlags(), kEdgeAll);
    EXPECT_EQ(m_pModule->GetPanelWidth(), 8) << "the module takes its body size from its current GUI";

    EXPECT_TRUE(pGui->SetPanelArea(false, RectF(7, 6, 4, 3))) << "moved only";
    ExpectRect(pGui->GetPanelArea(), RectF(7, 6, 4, 3));

    CInstModuleGui outside(kFrontPanelGuiTypeId, nullptr, nullptr, false);
    ExpectRect(outside.GetPanelArea(), RectF(0, 0, 0, 0));
}

TEST_F(ModuleGuiTest, ViewAreaChangeMovesOrStretchesTheFollowingEdges)
{
    struct Case {
        const char* what;
        BYTE edges;
        RectF expected;
    };
    // The child sits at (10, 6), 4 x 3, in a 16 x 10 view that shrinks to 12 x 8.
    const Case cases[] = {
        {"left and right move", kEdgeLeft | kEdgeRight, RectF(6, 6, 4, 3)},
        {"left only keeps the right edge", kEdgeLeft, RectF(6, 6, 8, 3)},
        {"right only stretches, at least one unit", kEdgeRight, RectF(10, 6, 1, 3)},
        {"top and bottom move", kEdgeTop | kEdgeBottom, RectF(10, 4, 4, 3)},
        {"top only keeps the bottom edge", kEdgeTop, RectF(10, 4, 4, 5)},
        {"no edge follows", 0, RectF(10, 6, 4, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstCustom* pOuter = AddModule(m_pSynth->m_pTopModule);
        CInstCustom* pInner = AddModule(pOuter);
        CInstModuleGui* pView = AddGui(pOuter);
        CInstModuleGui* pChild = AddGui(pInner);
        pView->SetSize(SizeF(20, 12));
        pView->SetPanelRect(RectF(1, 1, 16, 10), true);
        pOuter->AddLink(pView->GetOutput(0), pChild->GetInput(0));
        pChild->SetPanelArea(false, RectF(10, 6, 4, 3));
        pChild->SetEdgeFlags(true, c.edges, true);
        ASSERT_NE(pChild->GetEdgeOffsets(), nullptr);
        EXPECT_FLOAT_EQ(pChild->GetEdgeOffsets()->x, -6);
        EXPECT_FLOAT_EQ(pChild->GetEdgeOffsets()->y, -4);

        pView->SetPanelRect(RectF(1, 1, 12, 8), true);
        ExpectRect(pChild->GetPanelArea(), c.expected);
    }
}

TEST_F(ModuleGuiTest, NoViewNoticeInThePlugInEngine)
{
    CInstCustom* pOuter = AddModule(m_pSynth->m_pTopModule);
    CInstModuleGui* pView = AddGui(pOuter);
    CInstModuleGui* pChild = AddGui(AddModule(pOuter));
    pView->SetSize(SizeF(20, 12));
    pView->SetPanelRect(RectF(1, 1, 16, 10), true);
    pOuter->AddLink(pView->GetOutput(0), pChild->GetInput(0));
    pChild->SetPanelArea(false, RectF(10, 6, 4, 3));
    pChild->SetEdgeFlags(true, kEdgeLeft | kEdgeRight, true);
    m_pSynth->m_viewNotice = 0;
    pView->SetPanelRect(RectF(1, 1, 12, 8), true);
    ExpectRect(pChild->GetPanelArea(), RectF(10, 6, 4, 3));
}
