#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "components/io/SyncEvent.h"
#include "engine/Timers.h"

namespace {

// Records (component tag, event id) of every delivery in one log.
class CSyncProbe : public CInstSync {
public:
    CSyncProbe(int tag, std::vector<std::pair<int, int>>* pLog) : CInstSync(0, nullptr, nullptr), m_tag(tag), m_pLog(pLog)
    {
    }
    void OnSyncEvent(SyncEvent* pEvent) override
    {
        m_pLog->emplace_back(m_tag, pEvent->m_id);
        if (pEvent->GetString() != nullptr)
            m_texts.push_back(*pEvent->GetString());
        if (m_pForward != nullptr && pEvent->m_id == 1)
            m_pForward->PostSyncEvent(new SyncEventInt(0, 99));
    }
    int m_tag;
    std::vector<std::pair<int, int>>* m_pLog;
    std::vector<CString> m_texts;
    CInstSync* m_pForward = nullptr;
};

// Writes the token's count, seen before its own release, into a log.
class CCountingEvent : public SyncEvent {
public:
    CCountingEvent(std::vector<LONG>* pCounts) : SyncEvent(0), m_pCounts(pCounts) {}
    ~CCountingEvent() override { m_pCounts->push_back(m_pToken->GetRefCount()); }
    std::vector<LONG>* m_pCounts;
};

TEST(SyncEventQueue, DeliversInPostingOrderAcrossComponents)
{
    std::vector<std::pair<int, int>> log;
    CSyncProbe a(1, &log), b(2, &log);
    a.PostSyncEvent(new SyncEventFloat(0.5f, 10));
    b.PostSyncEvent(new SyncEventFloat(0.5f, 20));
    a.PostSyncEvent(new SyncEventFloat(0.5f, 11));
    b.PostSyncEvent(new SyncEventFloat(0.5f, 21));
    DrainSyncEvents();
    const std::vector<std::pair<int, int>> expected = {{1, 10}, {2, 20}, {1, 11}, {2, 21}};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(GetQueuedSyncEventCount(), 0u);
    EXPECT_EQ(a.GetSyncToken()->GetRefCount(), 1);
}

TEST(SyncEventQueue, EventsOfADeletedComponentAreDroppedAndTheLastFreesTheToken)
{
    std::vector<std::pair<int, int>> log;
    std::vector<LONG> counts;
    auto pGone = std::make_unique<CSyncProbe>(1, &log);
    for (int i = 0; i < 3; ++i)
        pGone->PostSyncEvent(new CCountingEvent(&counts));
    CSyncToken* pToken = pGone->GetSyncToken();
    EXPECT_EQ(pToken->GetRefCount(), 4);
    pGone.reset();
    EXPECT_EQ(pToken->GetRefCount(), 3);
    DrainSyncEvents();
    EXPECT_TRUE(log.empty());
    // The third event's release takes the count to 0 and frees the token.
    EXPECT_EQ(counts, (std::vector<LONG>{3, 2, 1}));
}

TEST(SyncEventQueue, AnEventPostedByAHandlerArrivesInTheSameDrain)
{
    std::vector<std::pair<int, int>> log;
    CSyncProbe a(1, &log), b(2, &log);
    a.m_pForward = &b;
    a.PostSyncEvent(new SyncEventBool(true, 1));
    a.PostSyncEvent(new SyncEventBool(true, 2));
    DrainSyncEvents();
    const std::vector<std::pair<int, int>> expected = {{1, 1}, {1, 2}, {2, 99}};
    EXPECT_EQ(log, expected);
}

TEST(SyncEventQueue, EachKindAnswersOnlyItsOwnGetter)
{
    SSpatialSample sample{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 10, 11};
    struct SCase {
        std::unique_ptr<SyncEvent> pEvent;
        int kind; // 0 float, 1 int, 2 bool, 3 string, 4 spatial
    };
    SCase cases[5] = {{std::make_unique<SyncEventFloat>(1.5f, 0), 0},
                      {std::make_unique<SyncEventInt>(INT_PTR(1) << 40, 0), 1},
                      {std::make_unique<SyncEventBool>(true, 0), 2},
                      {std::make_unique<SyncEventString>(CString("x"), 0), 3},
                      {std::make_unique<SyncEventSpatial>(sample, 0), 4}};
    for (auto& c : cases) {
        SyncEvent* p = c.pEvent.get();
        const bool answers[5] = {p->GetFloat() != nullptr, p->GetInt() != nullptr, p->GetBool() != nullptr,
                                 p->GetString() != nullptr, p->GetSpatial() != nullptr};
        for (int kind = 0; kind < 5; ++kind)
            EXPECT_EQ(answers[kind], kind == c.kind) << "event kind " << c.kind << ", getter " << kind;
    }
    EXPECT_EQ(*cases[1].pEvent->GetInt(), INT_PTR(1) << 40);
    EXPECT_EQ(cases[4].pEvent->GetSpatial()->magneticField[2], 9.0);
    EXPECT_EQ(cases[4].pEvent->GetSpatial()->microseconds, 11);
}

TEST(SyncEventQueue, AStringEventKeepsItsOwnCopy)
{
    std::vector<std::pair<int, int>> log;
    CSyncProbe a(1, &log);
    CString text("first");
    a.PostSyncEvent(new SyncEventString(text, 5));
    text = "changed";
    DrainSyncEvents();
    ASSERT_EQ(a.m_texts.size(), 1u);
    EXPECT_EQ(a.m_texts[0], CString("first"));
}

TEST(SyncEventQueue, WorkersPostWhileTheTimerDrainsOnThisThread)
{
    std::vector<std::pair<int, int>> log;
    CSyncProbe a(1, &log), b(2, &log);
    ASSERT_NE(GetSyncEventTimerId(), 0u);
    ASSERT_TRUE(CThreadTimerTable::Get().HasTimer(GetSyncEventTimerId()));
    constexpr int kPerWorker = 2000;
    std::thread wa([&] { for (int i = 0; i < kPerWorker; ++i) a.PostSyncEvent(new SyncEventInt(i, i)); });
    std::thread wb([&] { for (int i = 0; i < kPerWorker; ++i) b.PostSyncEvent(new SyncEventInt(i, i)); });
    ULONGLONG now = CThreadTimerTable::Get().GetNow();
    while (log.size() < 2u * kPerWorker) {
        now += 10;
        CThreadTimerTable::Get().Pump(now);
        std::this_thread::yield();
    }
    wa.join();
    wb.join();
    // Each worker's events arrive in its own order.
    int next[3] = {0, 0, 0};
    for (const auto& [tag, id] : log)
        EXPECT_EQ(id, next[tag]++);
    EXPECT_EQ(next[1], kPerWorker);
    EXPECT_EQ(next[2], kPerWorker);
}

} // namespace
