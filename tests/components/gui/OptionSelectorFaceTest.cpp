// The option selector's face in the schematic, rendered to PNG: the selected row marked, the
// empty-list text, and a press on a row selecting it with one notice.
#include <gtest/gtest.h>

#include <vector>

#include "components/gui/OptionSelectorFace.h"
#include "core/InstCustom.h"
#include "core/ModuleGuiRecords.h"
#include "editor/support/StyleIds.h"
#include "editor/support/StyleValue.h"
#include "engine/EngineSeams.h"
#include "engine/TickerComponents.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "tests/support/EditorStylesFixture.h"
#include "tests/support/ImageProbe.h"

namespace {

class CCountingSelector : public CInstOptionSelector {
public:
    CCountingSelector() : CInstOptionSelector(0, nullptr, nullptr) {}
    void Select(int position, bool bNotify) override
    {
        m_calls.emplace_back(position, bNotify);
        CInstOptionSelector::Select(position, bNotify);
    }
    std::vector<std::pair<int, bool>> m_calls;
};

class OptionSelectorFaceTest : public EditorStylesTest {
protected:
    void SetUp() override
    {
        EditorStylesTest::SetUp();
        InstallOptionSelectorFace();
    }
    void TearDown() override
    {
        ResetEngineSeams();
        EditorStylesTest::TearDown();
    }
    std::unique_ptr<Gdiplus::Bitmap> Draw(CInstOptionSelector& selector)
    {
        auto bitmap = std::make_unique<Gdiplus::Bitmap>(140, 90, PixelFormat32bppARGB);
        Gdiplus::Graphics g(bitmap.get());
        g.Clear(Gdiplus::Color(0xFFFFFFFF));
        // One grid unit in from the corner.
        selector.DrawCustom(&g, Gdiplus::PointF(1, 1), 8, nullptr, 0);
        return bitmap;
    }
    // The middle of option i's mark, drawn at (8, 8) and 8 pixels per grid unit.
    static std::pair<int, int> MarkCentre(const CInstOptionSelector& selector, int i)
    {
        const Gdiplus::RectF r = selector.GetOptionRect(i);
        return {static_cast<int>(8 + (r.X + r.Height * 0.5f) * 8), static_cast<int>(8 + (r.Y + r.Height * 0.5f) * 8)};
    }
};

TEST_F(OptionSelectorFaceTest, TheSelectedRowIsMarked)
{
    CCountingSelector selector;
    selector.SetOptions({"First", "Second", "Third"});
    selector.SetSelected(1);
    const std::unique_ptr<Gdiplus::Bitmap> bitmap = Draw(selector);
    probe::WritePng(*bitmap, probe::OutputFolder() / probe::TestFileName(".png"));
    const Gdiplus::ARGB text = GetSchematicStyle(SchematicStyle::ColorOptionSelectorOptionSelectedText).m_color;
    const Gdiplus::ARGB back = GetSchematicStyle(SchematicStyle::ColorOptionSelectorOptionBackground).m_color;
    for (int i = 0; i < 3; ++i) {
        const auto [x, y] = MarkCentre(selector, i);
        EXPECT_TRUE(probe::Near(probe::At(*bitmap, x, y), i == 1 ? text : back, 12)) << i;
    }
    // each option's label is written in its row
    for (int i = 0; i < 3; ++i) {
        const Gdiplus::RectF r = selector.GetOptionRect(i);
        bool inked = false;
        for (int y = static_cast<int>(8 + r.Y * 8) + 2; y < static_cast<int>(8 + r.GetBottom() * 8) - 2; ++y)
            for (int x = static_cast<int>(8 + (r.X + r.Height) * 8); x < static_cast<int>(8 + r.GetRight() * 8) - 2; ++x)
                inked = inked || probe::Near(probe::At(*bitmap, x, y), text, 90);
        EXPECT_TRUE(inked) << i;
    }
}

TEST_F(OptionSelectorFaceTest, AnEmptyListShowsItsText)
{
    CCountingSelector selector;
    const std::unique_ptr<Gdiplus::Bitmap> bitmap = Draw(selector);
    probe::WritePng(*bitmap, probe::OutputFolder() / probe::TestFileName(".png"));
    const probe::Box ink =
        probe::InkBounds(*bitmap, GetSchematicStyle(SchematicStyle::ColorOptionSelectorNoOptionText).m_color, 90);
    ASSERT_TRUE(ink.found);
    EXPECT_GT(ink.Width(), 40) << "\"<no devices>\" across the row";
}

TEST_F(OptionSelectorFaceTest, APressOnARowSelectsItOnce)
{
    CCountingSelector selector;
    selector.SetOptions({"a", "b", "c"});
    for (int k : {2, 0}) {
        selector.m_calls.clear();
        const Gdiplus::RectF r = selector.GetOptionRect(k);
        CGuiMouseEvent press(kMouseLeftDown, Gdiplus::PointF(r.X + 1 + selector.GetX(), r.Y + 0.5f + selector.GetY()));
        selector.OnMouseEvent(&press);
        EXPECT_TRUE(press.m_handled);
        ASSERT_EQ(selector.m_calls.size(), 1u);
        EXPECT_EQ(selector.m_calls[0], std::make_pair(k, true));
        EXPECT_EQ(selector.GetSelected(), k);
    }
    // releases, presses between or below the rows select nothing
    selector.m_calls.clear();
    const Gdiplus::RectF last = selector.GetOptionRect(2);
    for (const CGuiMouseEvent& e :
         {CGuiMouseEvent(kMouseLeftUp, Gdiplus::PointF(last.X + 1, last.Y + 0.5f)),
          CGuiMouseEvent(kMouseLeftDown, Gdiplus::PointF(last.X + 1, last.GetBottom() + 1)),
          CGuiMouseEvent(kMouseLeftDown, Gdiplus::PointF(last.GetRight() + 1, last.Y + 0.5f))}) {
        CGuiMouseEvent event = e;
        selector.OnMouseEvent(&event);
        EXPECT_FALSE(event.m_handled);
    }
    EXPECT_TRUE(selector.m_calls.empty());
}

} // namespace
