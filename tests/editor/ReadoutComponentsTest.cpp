#include <gtest/gtest.h>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/ModuleIO.h"
#include "editor/ReadoutComponents.h"
#include "platform/win32/Headless.h"
#include "tests/editor/undo/UndoFixture.h"

using Gdiplus::PointF;

namespace {

class ReadoutComponentsTest : public UndoFixture {
protected:
    void SetUp() override
    {
        UndoFixture::SetUp();
        Headless::Reset();
        // The editor's engine may have made its own already.
        delete m_pSynth->m_pActionManager;
        m_pSynth->m_pActionManager = new CActionManager(m_pSynth.get());
    }
    void TearDown() override
    {
        Headless::Reset();
        UndoFixture::TearDown();
    }
    static void HoldShift(bool on)
    {
        BYTE keys[256] = {};
        keys[VK_SHIFT] = on ? 0x80 : 0;
        SetKeyboardState(keys);
    }
    size_t Count() const { return m_pModule->GetContents().size(); }
    static constexpr float z = 8.0f;
};

} // namespace

TEST_F(ReadoutComponentsTest, CreationCodesPlaceTheirComponents)
{
    struct Case {
        int code;
        PointF p;
        WORD typeId;
        int x, y; // grid
    };
    const Case cases[] = {
        {11, PointF(10 * z, 10 * z), 11, 10, 10},      // edit types at the point
        {236, PointF(10 * z, 10 * z), 236, 10, 10},
        {130, PointF(10 * z, 10 * z), 130, 10, 8},     // others two squares higher
        {130, PointF(10 * z, 1 * z), 130, 10, 0},      // never above the top
        {-7, PointF(4 * z, 6 * z), 1110, 4, 6},
        {-51, PointF(4 * z, 6 * z), 1110, 4, 6},
    };
    for (const Case& c : cases) {
        const CSchematicItem item = m_pWnd->CreateComponentByCode(c.p, c.code);
        ASSERT_FALSE(item.IsEmpty()) << c.code;
        EXPECT_EQ(item.GetTypeId(), c.typeId) << c.code;
        EXPECT_EQ(item.GetInst()->GetParent(), m_pModule) << c.code;
        EXPECT_EQ(item.GetInst()->GetX(), c.x) << c.code;
        EXPECT_EQ(item.GetInst()->GetY(), c.y) << c.code;
    }
    // Nothing for a code outside the table.
    const size_t before = Count();
    EXPECT_TRUE(m_pWnd->CreateComponentByCode(PointF(0, 0), -4).IsEmpty());
    EXPECT_TRUE(m_pWnd->CreateComponentByCode(PointF(0, 0), 0).IsEmpty());
    EXPECT_EQ(Count(), before);
}

TEST_F(ReadoutComponentsTest, FloatReadoutIsNamedSelectedAndOneUndoStep)
{
    CBox* pOther = AddBox(m_pModule, 0, 0, Gdiplus::RectF(40, 40, 4, 4));
    View().SetSelected(CSchematicItem(pOther), true);
    CSchematicItem item;
    int input = -1;
    m_pWnd->CreateReadoutAt(PointF(20 * z, 30 * z), z, kConnectorFloat, "Gain", item, input);
    ASSERT_FALSE(item.IsEmpty());
    EXPECT_EQ(input, 0);
    EXPECT_EQ(item.GetTypeId(), 11);
    EXPECT_EQ(item.GetInst()->GetX(), 20);
    EXPECT_EQ(item.GetInst()->GetY(), 29);
    EXPECT_EQ(item.GetName(), CString("Gain"));
    ASSERT_EQ(View().Selection().size(), 1u);
    EXPECT_EQ(View().Selection()[0], item);
    EXPECT_EQ(Manager().GetUndoName(), CString("Add Items"));

    // Undone, the component leaves the module; redone, it is back.
    const size_t with = Count();
    ASSERT_TRUE(Manager().Undo());
    EXPECT_EQ(Count(), with - 1);
    ASSERT_TRUE(Manager().Redo());
    EXPECT_EQ(Count(), with);
}

TEST_F(ReadoutComponentsTest, ReadoutNeverStartsAboveTheTop)
{
    CSchematicItem item;
    int input = -1;
    m_pWnd->CreateReadoutAt(PointF(5 * z, 0.25f * z), z, kConnectorInt, "", item, input);
    ASSERT_FALSE(item.IsEmpty());
    EXPECT_EQ(item.GetTypeId(), 29);
    EXPECT_EQ(item.GetInst()->GetY(), 0);
    EXPECT_EQ(item.GetName(), CString(""));
}

TEST_F(ReadoutComponentsTest, ShiftMakesAModuleOutputOnlyInsideAModule)
{
    HoldShift(true);
    CSchematicItem item;
    int input = -1;
    m_pWnd->CreateReadoutAt(PointF(20 * z, 30 * z), z, kConnectorMono, "Out", item, input);
    ASSERT_FALSE(item.IsEmpty());
    EXPECT_EQ(item.GetTypeId(), kAllOutTypeId);
    EXPECT_EQ(item.GetConnectorType(0), kConnectorMono);
    EXPECT_EQ(item.GetName(), CString("Out"));
    EXPECT_EQ(input, 0);

    // The root module takes no output connector: nothing is made and nothing recorded.
    Show(m_pSynth->m_pRootModule);
    const size_t before = m_pSynth->m_pRootModule->GetContents().size();
    CSchematicItem none;
    m_pWnd->CreateReadoutAt(PointF(20 * z, 30 * z), z, kConnectorMono, "Out", none, input);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(m_pSynth->m_pRootModule->GetContents().size(), before);
    HoldShift(false);
}

TEST_F(ReadoutComponentsTest, TypesWithoutReadoutCreateNothing)
{
    const size_t before = Count();
    CSchematicItem item;
    int input = -1;
    for (int type : {kConnectorMidi, kConnectorMem, kConnectorBus}) {
        m_pWnd->CreateReadoutAt(PointF(20 * z, 30 * z), z, type, "X", item, input);
        EXPECT_TRUE(item.IsEmpty()) << type;
    }
    // Toolbox read-outs need the toolbox window.
    m_pWnd->CreateReadoutAt(PointF(20 * z, 30 * z), z, kConnectorMono, "X", item, input);
    EXPECT_TRUE(item.IsEmpty());
    m_pWnd->AddItemsAndSelect({});
    EXPECT_EQ(Count(), before);
    EXPECT_FALSE(Manager().CanUndo());
}
