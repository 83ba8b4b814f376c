#include <gtest/gtest.h>

#include <vector>

#include "components/system/ModuleGuiSupersed.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "platform/mfc/Archive.h"
#include "tests/core/ModuleGuiFixture.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/RectExpect.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
using Gdiplus::SizeF;

namespace {

// Answers a Boolean and a Float, and records the triggers and mouse events that reach it.
class CProbe : public CInst {
public:
    explicit CProbe(CInstCustom* pParent) : CInst(0, pParent, nullptr)
    {
        const int types[] = {kConnectorView, kConnectorBoolean, kConnectorFloat};
        for (int n = 0; n < 3; ++n) {
            m_outputs.push_back(new CConnectorOut(this, n, 0, 0));
            m_outputs.back()->SetType(types[n]);
            m_inputs.push_back(new CConnectorIn(this, n, 0, 0));
            m_inputs.back()->SetType(n == 0 ? kConnectorView : kConnectorFloat);
        }
    }
    bool R2L_GetBoolean(DWORD, int) override { return m_on; }
    float R2L_GetFloat(DWORD, int) override { return m_value; }
    void L2R_TriggerId(DWORD, int index) override { m_triggered.push_back(index); }
    void L2R_MouseEvent(DWORD, CGuiMouseEvent* pEvent, int) override { m_points.push_back(pEvent->m_point); }

    bool m_on = false;
    float m_value = 0;
    std::vector<int> m_triggered;
    std::vector<PointF> m_points;
};

class ModuleGuiSupersedTest : public ModuleGuiFixture {
protected:
    CInstModuleGuiSupersed* AddGui(WORD typeId)
    {
        CInst* p = CreateInstById(typeId, m_pModule, nullptr);
        m_pModule->GetModuleContents().AddInst(p);
        auto* pGui = dynamic_cast<CInstModuleGuiSupersed*>(p);
        EXPECT_NE(pGui, nullptr) << typeId;
        return pGui;
    }
    CProbe* AddProbe()
    {
        auto* p = new CProbe(m_pModule);
        m_pModule->GetModuleContents().AddInst(p);
        return p;
    }
};

} // namespace

TEST_F(ModuleGuiSupersedTest, TypesGiveSizeSwitchesAndRegistration)
{
    struct Case {
        WORD typeId;
        SizeF size;
        bool properties;
        int moveInput;
        RectF attached; // the panel once its edges follow the body
    };
    const Case cases[] = {
        {kSupersededFrontPanelTypeId, SizeF(6, 3), false, 4, RectF(1, 1, 2, 1)},
        {kSupersededPropertiesPanelTypeId, SizeF(20, 8), true, 3, RectF(1, 1, 16, 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeId);
        m_pModule = AddModule(m_pSynth->m_pTopModule);
        CInstModuleGuiSupersed* pGui = AddGui(c.typeId);
        ASSERT_NE(pGui, nullptr);
        EXPECT_FLOAT_EQ(pGui->GetSize().Width, c.size.Width);
        EXPECT_FLOAT_EQ(pGui->GetSize().Height, c.size.Height);
        EXPECT_EQ(pGui->IsPropertiesGui(), c.properties);
        EXPECT_EQ(m_pModule->GetModuleGuis(), std::vector<CInstModuleGui*>{pGui});
        EXPECT_EQ(m_pModule->GetCurrentGui() == pGui, !c.properties);
        EXPECT_EQ(pGui->GetOutputCount(), 3);
        EXPECT_TRUE(pGui->IsFramed()) << "unlinked switches leave the panel framed";

        pGui->ApplyAttachedEdges();
        ExpectRect(pGui->GetPanelRect(), c.attached.X, c.attached.Y, c.attached.Width, c.attached.Height, "panel");
        EXPECT_FLOAT_EQ(pGui->R2L_GetFloat(1, 1), c.attached.Width);
        EXPECT_FLOAT_EQ(pGui->R2L_GetFloat(1, 2), c.attached.Height);
        EXPECT_FLOAT_EQ(pGui->R2L_GetFloat(1, 0), 0);

        // Mouse moves: the stored default while unlinked, then the linked switch.
        EXPECT_FALSE(pGui->IsMouseMoveEnabled());
        pGui->SetMoveDefault(true);
        EXPECT_TRUE(pGui->IsMouseMoveEnabled());
        CProbe* pSwitch = AddProbe();
        m_pModule->AddLink(pSwitch->GetOutput(1), pGui->GetInput(c.moveInput));
        EXPECT_FALSE(pGui->IsMouseMoveEnabled());
        pSwitch->m_on = true;
        EXPECT_TRUE(pGui->IsMouseMoveEnabled());
        // For the front panel input 4 is the move switch, not the frame switch.
        EXPECT_TRUE(pGui->IsFramed());
    }
}

TEST_F(ModuleGuiSupersedTest, NoFrameInputUnframesOnlyTheFrontPanel)
{
    for (WORD typeId : {kSupersededFrontPanelTypeId, kSupersededPropertiesPanelTypeId}) {
        SCOPED_TRACE(typeId);
        m_pModule = AddModule(m_pSynth->m_pTopModule);
        CInstModuleGuiSupersed* pGui = AddGui(typeId);
        ASSERT_NE(pGui, nullptr);
        CProbe* pSwitch = AddProbe();
        pSwitch->m_on = true;
        m_pModule->AddLink(pSwitch->GetOutput(1), pGui->GetInput(3));
        const bool front = typeId == kSupersededFrontPanelTypeId;
        EXPECT_EQ(pGui->IsFramed(), !front);
        if (front) {
            EXPECT_FALSE(pGui->IsMouseMoveEnabled()) << "input 3 of the front panel is not the move switch";
        }
        pGui->SetSize(SizeF(10, 6));
        pGui->ApplyAttachedEdges();
        const RectF r = pGui->GetPanelRect();
        if (front)
            ExpectRect(r, -1, 0, 10, 6, "unframed");
        else
            ExpectRect(r, 1, 1, 6, 4, "framed");
    }
}

TEST_F(ModuleGuiSupersedTest, PanelPositionInputsShiftMouseEventsFromTheOuterView)
{
    CInstModuleGuiSupersed* pGui = AddGui(kSupersededFrontPanelTypeId);
    ASSERT_NE(pGui, nullptr);
    pGui->SetSize(SizeF(10, 6));
    pGui->ApplyAttachedEdges();
    CProbe* pOuter = AddProbe();
    CProbe* pPanelPart = AddProbe();
    m_pModule->AddLink(pOuter->GetOutput(0), pGui->GetInput(0));
    m_pModule->AddLink(pGui->GetOutput(0), pPanelPart->GetInput(0));
    m_pModule->AddLink(pOuter->GetOutput(2), pGui->GetInput(1));
    m_pModule->AddLink(pOuter->GetOutput(2), pGui->GetInput(2));

    pOuter->m_value = 4;
    pGui->L2R_TriggerId(pGui->NewTriggerId(), 1);
    EXPECT_FLOAT_EQ(pGui->GetOrigin().X, 4);
    EXPECT_FLOAT_EQ(pGui->GetOrigin().Y, 0) << "only the triggered input moves the panel";
    pOuter->m_value = 1;
    pGui->L2R_TriggerId(pGui->NewTriggerId(), 2);
    EXPECT_FLOAT_EQ(pGui->GetOrigin().X, 4);
    EXPECT_FLOAT_EQ(pGui->GetOrigin().Y, 1);

    CGuiMouseEvent event(kMouseLeftDown, PointF(6, 3));
    pOuter->GetOutput(0)->L2R_MouseEvent(pGui->NewTriggerId(), &event);
    ASSERT_EQ(pPanelPart->m_points.size(), 1u);
    EXPECT_FLOAT_EQ(pPanelPart->m_points[0].X, 2);
    EXPECT_FLOAT_EQ(pPanelPart->m_points[0].Y, 2);
    EXPECT_FLOAT_EQ(event.m_point.X, 6) << "the sender's point is given back unchanged";

    // Other inputs leave the place alone.
    pOuter->m_value = 9;
    for (int index : {0, 3, 4})
        pGui->L2R_TriggerId(pGui->NewTriggerId(), index);
    EXPECT_FLOAT_EQ(pGui->GetOrigin().X, 4);
    EXPECT_FLOAT_EQ(pGui->GetOrigin().Y, 1);
}

TEST_F(ModuleGuiSupersedTest, SizeOutputsFireOnlyOnceTheSchematicRuns)
{
    struct Step {
        const char* what;
        bool started;
        int call; // 0 edges recomputed, 1 panel set with notice, 2 panel set without notice
        bool fires;
    };
    const Step steps[] = {
        {"edges before the start", false, 0, false},
        {"panel set before the start", false, 1, false},
        {"edges while running", true, 0, true},
        {"panel set while running", true, 1, true},
        {"panel set without notice", true, 2, false},
    };
    CInstModuleGuiSupersed* pGui = AddGui(kSupersededFrontPanelTypeId);
    ASSERT_NE(pGui, nullptr);
    CProbe* pReader = AddProbe();
    m_pModule->AddLink(pGui->GetOutput(1), pReader->GetInput(1));
    m_pModule->AddLink(pGui->GetOutput(2), pReader->GetInput(2));
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        m_pSynth->m_started = s.started ? 1 : 0;
        pReader->m_triggered.clear();
        pGui->SetSize(SizeF(12, 7));
        if (s.call == 0)
            pGui->ApplyAttachedEdges();
        else
            pGui->SetPanelRect(RectF(1, 1, 5, 3), s.call == 1);
        EXPECT_EQ(pReader->m_triggered, s.fires ? std::vector<int>({1, 2}) : std::vector<int>());
    }
    // Resizing the module runs the edges again through its current GUI.
    m_pSynth->m_started = 1;
    pReader->m_triggered.clear();
    pGui->SetAttachFlags(kEdgeAll);
    m_pModule->SetGuiSize(pGui, SizeF(14, 9));
    m_pModule->ApplyPanelEdges();
    EXPECT_EQ(pReader->m_triggered, std::vector<int>({1, 2}));
    EXPECT_FLOAT_EQ(pReader->GetInput(1)->GetFloat(pGui->NewTriggerId()), 10);
    EXPECT_FLOAT_EQ(pReader->GetInput(2)->GetFloat(pGui->NewTriggerId()), 7);
}

TEST_F(ModuleGuiSupersedTest, RecordRoundTripsAndDerivesThePropertiesPanel)
{
    for (WORD typeId : {kSupersededFrontPanelTypeId, kSupersededPropertiesPanelTypeId}) {
        SCOPED_TRACE(typeId);
        CInstModuleGuiSupersed saved(typeId, nullptr, nullptr);
        saved.SetOrigin(PointF(3, 2.5f));
        saved.SetEdgeFlags(false, kEdgeRight, true);
        saved.SetShownInParent(false);
        const Bytes bytes = Write([&](CArchive& ar) { saved.SaveData(ar); });

        CInstModuleGuiSupersed loaded(typeId, nullptr, nullptr);
        EXPECT_EQ(Read(bytes, [&](CArchive& ar) { loaded.LoadData(ar, 171); }), 0u);
        EXPECT_FLOAT_EQ(loaded.GetOrigin().Y, 2.5f);
        EXPECT_FLOAT_EQ(loaded.GetSize().Width, saved.GetSize().Width);
        EXPECT_EQ(loaded.GetEdgeFlags(), kEdgeRight);
        EXPECT_FALSE(loaded.IsShownInParent());
        const RectF r = loaded.GetPanelRect();
        // All edges attached: the framed body less its margins.
        EXPECT_FLOAT_EQ(loaded.R2L_GetFloat(1, 1), saved.GetSize().Width - 4);
        EXPECT_FLOAT_EQ(r.Height, saved.GetSize().Height - 2);
    }
}
