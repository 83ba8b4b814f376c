#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "core/Inst.h"
#include "engine/EngineSeams.h"
#include "engine/RedrawQueue.h"
#include "engine/Synth.h"

using Gdiplus::RectF;

namespace {

struct SPaint {
    enum EKind { Item, Rect, View, Sides } kind;
    CInst* pItem;
    CRect rect;

    bool operator==(const SPaint& o) const { return kind == o.kind && pItem == o.pItem && rect == o.rect; }
};

void PrintTo(const SPaint& p, std::ostream* os)
{
    static const char* const kNames[] = {"Item", "Rect", "View", "Sides"};
    *os << kNames[p.kind] << "(" << p.pItem << ", " << p.rect.left << "," << p.rect.top << "," << p.rect.right << ","
        << p.rect.bottom << ")";
}

// The window side as the engine sees it: what was painted, and on which thread.
class CFakeWindow : public IWindowSeam {
public:
    bool IsVisible(CSchematicWnd*) override { return m_bVisible; }
    void RedrawItem(CSchematicWnd*, CInst* pItem) override { Paint({SPaint::Item, pItem, CRect()}); }
    void RedrawItemRect(CSchematicWnd*, CInst* pItem, const CRect& rect) override { Paint({SPaint::Rect, pItem, rect}); }
    void RedrawItemSides(CSchematicWnd*, CInst* pItem, bool) override { Paint({SPaint::Sides, pItem, CRect()}); }
    void RedrawView(CSchematicWnd*, UINT) override { Paint({SPaint::View, nullptr, CRect()}); }
    bool GetViewMapping(CSchematicWnd*, float& zoom, float& scrollX, float& scrollY) override
    {
        if (m_zoom <= 0)
            return false;
        zoom = m_zoom;
        scrollX = m_scrollX;
        scrollY = m_scrollY;
        return true;
    }

    void Paint(const SPaint& paint)
    {
        m_painted.push_back(paint);
        m_paintThreads.push_back(std::this_thread::get_id());
    }

    CSchematicWnd* Handle() { return reinterpret_cast<CSchematicWnd*>(this); }

    bool m_bVisible = true;
    float m_zoom = 0, m_scrollX = 0, m_scrollY = 0;   // no zoom: the engine's own mapping
    std::vector<SPaint> m_painted;
    std::vector<std::thread::id> m_paintThreads;
};

class RedrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetWindowSeam(&m_window);
        m_synth.m_pWnd = m_window.Handle();
    }
    void TearDown() override { ResetEngineSeams(); }

    std::vector<SPaint> Drain()
    {
        m_window.m_painted.clear();
        m_synth.DrainRedraws();
        return m_window.m_painted;
    }

    CFakeWindow m_window;
    CSynth m_synth;
    CInst m_item{0, nullptr, nullptr, &m_synth};
    CInst m_other{0, nullptr, nullptr, &m_synth};
};

struct SQueued {
    RectF area;
    bool bMerge;
};

struct SRedrawRow {
    const char* name;
    std::function<void(CSynth&, CFakeWindow&, CInst& item)> prepare;
    std::vector<SQueued> queued;
    // Filled in by the case: the item stands in for the null below.
    std::vector<SPaint> expected;
};

void PrintTo(const SRedrawRow& row, std::ostream* os) { *os << row.name; }

class RedrawRowsTest : public RedrawTest, public ::testing::WithParamInterface<SRedrawRow> {};

TEST_P(RedrawRowsTest, DrainPaintsWhatTheQueueHolds)
{
    const SRedrawRow& row = GetParam();
    if (row.prepare)
        row.prepare(m_synth, m_window, m_item);
    for (const SQueued& q : row.queued)
        m_synth.QueueRedraw(&m_item, q.area, q.bMerge);
    // Undo what kept the queue from filling, so that only the queue decides what is painted.
    m_synth.m_bulkDepth = 0;
    m_synth.m_loading = 0;
    m_window.m_bVisible = true;

    std::vector<SPaint> expected = row.expected;
    for (SPaint& p : expected)
        if (p.kind != SPaint::View)
            p.pItem = &m_item;
    EXPECT_EQ(Drain(), expected);
    EXPECT_TRUE(Drain().empty()) << "the drain empties both queues";
}

const SRedrawRow kRedrawRows[] = {
    {"ZeroWidthAreaQueuesTheWholeItem", nullptr, {{RectF(3, 3, 0, 5), true}}, {{SPaint::Item, nullptr, CRect()}}},
    {"TinyHeightCountsAsEmpty", nullptr, {{RectF(3, 3, 5, 1.0e-7f), false}}, {{SPaint::Item, nullptr, CRect()}}},
    {"WholeItemQueuedTwiceIsPaintedOnce", nullptr, {{RectF(), true}, {RectF(), false}}, {{SPaint::Item, nullptr, CRect()}}},
    {"OverlappingAreasWithMergeBecomeTheirUnion", nullptr,
     {{RectF(0, 0, 4, 4), true}, {RectF(2, 2, 4, 4), true}},
     {{SPaint::Rect, nullptr, CRect(0, 0, 6, 6)}}},
    {"MergeReachesAreasTheUnionNowMeets", nullptr,
     {{RectF(0, 0, 2, 2), true}, {RectF(10, 0, 2, 2), true}, {RectF(1, 0, 10, 2), true}},
     {{SPaint::Rect, nullptr, CRect(0, 0, 12, 2)}}},
    {"SeparateAreasWithMergeStayTwo", nullptr,
     {{RectF(0, 0, 2, 2), true}, {RectF(5, 5, 2, 2), true}},
     {{SPaint::Rect, nullptr, CRect(0, 0, 2, 2)}, {SPaint::Rect, nullptr, CRect(5, 5, 7, 7)}}},
    {"OverlappingAreasWithoutMergeStayTwo", nullptr,
     {{RectF(0, 0, 4, 4), false}, {RectF(2, 2, 4, 4), false}},
     {{SPaint::Rect, nullptr, CRect(0, 0, 4, 4)}, {SPaint::Rect, nullptr, CRect(2, 2, 6, 6)}}},
    {"AreaIsZoomedLessScrollAndRounded",
     [](CSynth& s, CFakeWindow&, CInst&) { s.m_viewZoom = 1.5f, s.m_viewScrollX = 3.25f, s.m_viewScrollY = 0.5f; },
     {{RectF(2, 4, 6, 8), false}},
     {{SPaint::Rect, nullptr, CRect(0, 6, 9, 18)}}},
    {"NothingWhileInABulkChange", [](CSynth& s, CFakeWindow&, CInst&) { s.m_bulkDepth = 1; },
     {{RectF(0, 0, 4, 4), true}, {RectF(), true}}, {}},
    {"NothingWhileLoading", [](CSynth& s, CFakeWindow&, CInst&) { s.m_loading = 1; },
     {{RectF(0, 0, 4, 4), true}, {RectF(), true}}, {}},
    {"NothingWhileTheWindowIsHidden", [](CSynth&, CFakeWindow& w, CInst&) { w.m_bVisible = false; },
     {{RectF(0, 0, 4, 4), true}, {RectF(), true}}, {}},
    {"NothingForARemovedItem", [](CSynth&, CFakeWindow&, CInst& item) { item.MarkRemoved(); },
     {{RectF(0, 0, 4, 4), true}, {RectF(), true}}, {}},
};

INSTANTIATE_TEST_SUITE_P(Queue, RedrawRowsTest, ::testing::ValuesIn(kRedrawRows),
                         [](const ::testing::TestParamInfo<SRedrawRow>& info) { return std::string(info.param.name); });

TEST_F(RedrawTest, RemovedItemsLeaveBothQueues)
{
    m_synth.QueueRedraw(&m_item, RectF(), true);
    m_synth.QueueRedraw(&m_item, RectF(1, 1, 2, 2), true);
    m_synth.QueueRedraw(&m_other, RectF(1, 1, 2, 2), true);
    m_synth.RemoveRedrawItems({&m_item});
    EXPECT_EQ(Drain(), (std::vector<SPaint>{{SPaint::Rect, &m_other, CRect(1, 1, 3, 3)}}));
}

TEST_F(RedrawTest, NoItemRedrawsTheWholeView)
{
    m_synth.QueueRedraw(nullptr, RectF(), false);
    EXPECT_EQ(Drain(), (std::vector<SPaint>{{SPaint::View, nullptr, CRect()}}));
}

TEST_F(RedrawTest, NothingIsQueuedWithoutAWindow)
{
    m_synth.m_pWnd = nullptr;
    m_synth.QueueRedraw(&m_item, RectF(), false);
    m_synth.m_pWnd = m_window.Handle();
    EXPECT_TRUE(Drain().empty());
}

TEST_F(RedrawTest, RedrawItemPaintsAtOnceOnTheUserInterfaceThread)
{
    const RectF area(1, 1, 2, 2);
    m_synth.RedrawItem(&m_item, &area, 0);
    m_synth.RedrawItem(&m_item, nullptr, 0);
    m_synth.RedrawItem(nullptr, nullptr, 7);
    EXPECT_EQ(m_window.m_painted, (std::vector<SPaint>{{SPaint::Rect, &m_item, CRect(1, 1, 3, 3)},
                                                        {SPaint::Item, &m_item, CRect()},
                                                        {SPaint::View, nullptr, CRect()}}));
}

// An area is the item's own: it is painted where the item lies, at the window's zoom and scroll.
TEST_F(RedrawTest, AreaOfAnItemIsPaintedAtItsPlaceAtTheWindowsZoom)
{
    const float at[2] = {4, 2};
    CInst placed(0, nullptr, at, &m_synth);
    m_window.m_zoom = 8;
    m_window.m_scrollX = 16;
    m_window.m_scrollY = 4;
    const RectF area(1, 1, 2, 3);
    m_synth.RedrawItem(&placed, &area, 0);
    m_synth.QueueRedraw(&placed, area, true);
    const std::vector<SPaint> drained = Drain();
    const SPaint expected{SPaint::Rect, &placed, CRect(5 * 8 - 16, 3 * 8 - 4, 7 * 8 - 16, 6 * 8 - 4)};
    EXPECT_EQ(drained, (std::vector<SPaint>{expected}));
    m_window.m_painted.clear();
    m_synth.RedrawItem(&placed, &area, 0);
    EXPECT_EQ(m_window.m_painted, (std::vector<SPaint>{expected}));
}

TEST_F(RedrawTest, RedrawItemOffTheUserInterfaceThreadQueuesInstead)
{
    const RectF area(1, 1, 2, 2);
    std::thread audio([&] {
        m_synth.RedrawItem(&m_item, &area, 0);
        m_synth.RedrawItem(&m_other, nullptr, 0);
    });
    audio.join();
    EXPECT_TRUE(m_window.m_painted.empty());

    const std::vector<SPaint> painted = Drain();
    EXPECT_EQ(painted, (std::vector<SPaint>{{SPaint::Item, &m_other, CRect()}, {SPaint::Rect, &m_item, CRect(1, 1, 3, 3)}}));
    for (std::thread::id id : m_window.m_paintThreads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(RedrawTest, RedrawItemDoesNothingInABulkChangeOrWhileHidden)
{
    m_synth.m_bulkDepth = 1;
    m_synth.RedrawItem(&m_item, nullptr, 0);
    m_synth.m_bulkDepth = 0;
    m_window.m_bVisible = false;
    m_synth.RedrawItem(&m_item, nullptr, 0);
    EXPECT_TRUE(m_window.m_painted.empty());
}

struct SUnionRow {
    RectF a, b, expected;
    bool bNonEmpty;
};

TEST(UnionAreasTest, SmallestAreaHoldingBoth)
{
    const SUnionRow rows[] = {
        {RectF(0, 0, 1, 1), RectF(2, 3, 1, 1), RectF(0, 0, 3, 4), true},
        {RectF(-2, 1, 1, 1), RectF(0, -1, 1, 1), RectF(-2, -1, 3, 3), true},
        {RectF(1, 1, 0, 0), RectF(1, 1, 0, 0), RectF(1, 1, 0, 0), false},
        {RectF(0, 0, 5, 0), RectF(1, 0, 2, 0), RectF(0, 0, 5, 0), false},
    };
    for (const SUnionRow& row : rows) {
        RectF result;
        EXPECT_EQ(UnionAreas(result, row.a, row.b), row.bNonEmpty);
        EXPECT_TRUE(result.Equals(row.expected)) << result.X << "," << result.Y << "," << result.Width << "," << result.Height;
    }
}

} // namespace
