#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "plugin/HostTimeInfo.h"

namespace {

// Records its calls; with an engine it answers trigger ids from its own counter.
class CRecordingListener : public IPlaybackInfoListener {
public:
    explicit CRecordingListener(bool bHasEngine = false, UINT firstId = 0) : m_bHasEngine(bHasEngine), m_nextId(firstId) {}

    void OnPlaybackInfoChanged(int item, UINT triggerId) override { m_calls.emplace_back(item, triggerId); }
    bool NewPlaybackTriggerId(UINT& triggerId) override
    {
        ++m_asked;
        if (!m_bHasEngine)
            return false;
        triggerId = m_nextId++;
        return true;
    }

    std::vector<std::pair<int, UINT>> m_calls;
    int m_asked = 0;

private:
    bool m_bHasEngine;
    UINT m_nextId;
};

std::uint64_t Bits(double d) { return std::bit_cast<std::uint64_t>(d); }
std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

bool AnyChanged(const CHostTimeInfo& info)
{
    for (int i = 0; i < kHostInfoItemCount; ++i)
        if (info.IsChanged(i))
            return true;
    return false;
}

TEST(HostTimeInfoTest, StartsAtItsDefaults)
{
    CHostTimeInfo info;
    const double expected[kHostInfoItemCount] = {120.0, 0.0, 0.0, 4.0, 4.0, 0.0, 0.0};
    for (int i = 0; i < kHostInfoItemCount; ++i) {
        EXPECT_EQ(*info.GetDoubleAddress(i), expected[i]) << i;
        EXPECT_EQ(*info.GetFloatAddress(i), static_cast<float>(expected[i])) << i;
        EXPECT_EQ(info.GetValue(i), expected[i]) << i;
    }
    for (int item : {kHostInfoOffline, kHostInfoPlaying}) {
        EXPECT_EQ(Bits(*info.GetDoubleAddress(item)), 0u);
        EXPECT_EQ(Bits(*info.GetFloatAddress(item)), 0u);
    }
    EXPECT_FALSE(AnyChanged(info));
    EXPECT_EQ(info.GetDoubleAddress(7), nullptr);
    EXPECT_EQ(info.GetFloatAddress(-1), nullptr);
    EXPECT_EQ(info.GetValue(7), 0.0);
}

TEST(HostTimeInfoTest, FlagCopiesHaveAllBitsSetOrClearAtStableAddresses)
{
    CHostTimeInfo info;
    for (int item : {kHostInfoOffline, kHostInfoPlaying}) {
        double* pDouble = info.GetDoubleAddress(item);
        float* pFloat = info.GetFloatAddress(item);
        EXPECT_TRUE(info.StoreFlag(item, true));
        EXPECT_EQ(Bits(*pDouble), ~std::uint64_t{0}) << item;
        EXPECT_EQ(Bits(*pFloat), ~std::uint32_t{0}) << item;
        EXPECT_TRUE(info.GetFlag(item));
        EXPECT_FALSE(info.StoreFlag(item, true)) << "unchanged";
        EXPECT_TRUE(info.StoreFlag(item, false));
        EXPECT_EQ(Bits(*pDouble), 0u);
        EXPECT_EQ(Bits(*pFloat), 0u);
        EXPECT_EQ(info.GetDoubleAddress(item), pDouble);
        EXPECT_EQ(info.GetFloatAddress(item), pFloat);
    }
    double* pTempo = info.GetDoubleAddress(kHostInfoTempo);
    info.StoreValue(kHostInfoTempo, 99.5);
    EXPECT_EQ(info.GetDoubleAddress(kHostInfoTempo), pTempo);
    EXPECT_EQ(*info.GetFloatAddress(kHostInfoTempo), 99.5f);
    // The wrong kind of store for an item is refused and changes nothing.
    EXPECT_FALSE(info.StoreValue(kHostInfoPlaying, 1.0));
    EXPECT_FALSE(info.StoreFlag(kHostInfoTempo, true));
    EXPECT_EQ(info.GetValue(kHostInfoTempo), 99.5);
}

TEST(HostTimeInfoTest, OnlyARealChangeSetsAFlag)
{
    CHostTimeInfo info;
    CRecordingListener listener;
    for (int i = 0; i < kHostInfoItemCount; ++i)
        info.AddListener(i, &listener);
    struct Case {
        int item;
        double same;
        double other;
    };
    const Case cases[] = {
        {kHostInfoTempo, 120.0, 133.0}, {kHostInfoSongPosition, 0.0, 2.5}, {kHostInfoBarStart, 0.0, 2.0},
        {kHostInfoNumerator, 4.0, 7.0}, {kHostInfoDenominator, 4.0, 8.0},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(info.StoreValue(c.item, c.same)) << c.item;
        info.NotifyListeners();
        EXPECT_TRUE(listener.m_calls.empty()) << c.item;
        EXPECT_TRUE(info.StoreValue(c.item, c.other)) << c.item;
        EXPECT_TRUE(info.IsChanged(c.item));
        info.NotifyListeners();
        ASSERT_EQ(listener.m_calls.size(), 1u) << c.item;
        EXPECT_EQ(listener.m_calls[0].first, c.item);
        listener.m_calls.clear();
    }
}

TEST(HostTimeInfoTest, NotifyCallsTheChangedItemsListenersWithOneTriggerId)
{
    struct Case {
        const char* label;
        bool tempoHasEngine;
        bool numeratorHasEngine;
        UINT expectedId;
    };
    const Case cases[] = {
        {"the second listener has the engine", false, true, 500},
        {"the first listener's engine wins", true, true, 100},
        {"no engine anywhere", false, false, 0},
    };
    for (const Case& c : cases) {
        CHostTimeInfo info;
        CRecordingListener tempo(c.tempoHasEngine, 100), numerator(c.numeratorHasEngine, 500), position(true, 900);
        info.AddListener(kHostInfoTempo, &tempo);
        info.AddListener(kHostInfoNumerator, &numerator);
        info.AddListener(kHostInfoSongPosition, &position);
        info.StoreValue(kHostInfoTempo, 140.0);
        info.StoreValue(kHostInfoNumerator, 3.0);
        info.NotifyListeners();

        const std::vector<std::pair<int, UINT>> tempoCalls = {{kHostInfoTempo, c.expectedId}};
        const std::vector<std::pair<int, UINT>> numeratorCalls = {{kHostInfoNumerator, c.expectedId}};
        EXPECT_EQ(tempo.m_calls, tempoCalls) << c.label;
        EXPECT_EQ(numerator.m_calls, numeratorCalls) << c.label;
        EXPECT_TRUE(position.m_calls.empty()) << c.label;
        EXPECT_EQ(position.m_asked, 0) << c.label;
        EXPECT_EQ(tempo.m_asked + numerator.m_asked, c.tempoHasEngine ? 1 : 2) << "one id per pass: " << c.label;
        EXPECT_FALSE(AnyChanged(info)) << c.label;

        info.NotifyListeners();
        EXPECT_EQ(tempo.m_calls.size() + numerator.m_calls.size(), 2u) << "a second pass calls nobody";
    }
}

TEST(HostTimeInfoTest, AddKeepsOneEntryAndRemoveTakesIt)
{
    CHostTimeInfo info;
    CRecordingListener first, second;
    info.AddListener(kHostInfoTempo, &first);
    info.AddListener(kHostInfoTempo, &second);
    info.AddListener(kHostInfoTempo, &first);
    info.StoreValue(kHostInfoTempo, 90.0);
    info.NotifyListeners();
    EXPECT_EQ(first.m_calls.size(), 1u);
    EXPECT_EQ(second.m_calls.size(), 1u);

    info.RemoveListener(kHostInfoTempo, &first);
    info.RemoveListener(kHostInfoTempo, &first);   // no longer there: nothing happens
    info.RemoveListener(kHostInfoNumerator, &second);   // not on that item
    info.AddListener(kHostInfoTempo, nullptr);
    info.RemoveListener(9, &second);
    info.StoreValue(kHostInfoTempo, 91.0);
    info.NotifyListeners();
    EXPECT_EQ(first.m_calls.size(), 1u);
    EXPECT_EQ(second.m_calls.size(), 2u);
}

// Listeners that leave during their own notification, and one that is removed by an earlier one.
class CLeavingListener : public IPlaybackInfoListener {
public:
    CLeavingListener(CHostTimeInfo& info, IPlaybackInfoListener* pOther) : m_info(info), m_pOther(pOther) {}
    void OnPlaybackInfoChanged(int item, UINT) override
    {
        ++m_calls;
        m_info.RemoveListener(item, this);
        if (m_pOther)
            m_info.RemoveListener(item, m_pOther);
    }
    int m_calls = 0;

private:
    CHostTimeInfo& m_info;
    IPlaybackInfoListener* m_pOther;
};

TEST(HostTimeInfoTest, ListenersMayRemoveThemselvesAndOthersDuringAPass)
{
    CHostTimeInfo info;
    CRecordingListener removedEarly;
    CLeavingListener leaving(info, &removedEarly);
    info.AddListener(kHostInfoTempo, &leaving);
    info.AddListener(kHostInfoTempo, &removedEarly);
    info.StoreValue(kHostInfoTempo, 100.0);
    info.NotifyListeners();
    EXPECT_EQ(leaving.m_calls, 1);
    EXPECT_TRUE(removedEarly.m_calls.empty()) << "removed before its turn in the snapshot";
    info.StoreValue(kHostInfoTempo, 101.0);
    info.NotifyListeners();
    EXPECT_EQ(leaving.m_calls, 1);
}

// Writes its own memory when called, so that a call still running after Remove returned shows as a
// race under ThreadSanitizer; without it the dead flag catches most such calls.
class CStressListener : public IPlaybackInfoListener {
public:
    void OnPlaybackInfoChanged(int, UINT) override
    {
        ++m_calls;   // plain on purpose: Remove must have waited before anyone reads it
        std::this_thread::yield();
        // Still inside the call once Remove has returned (or called after it): a fault.
        if (m_bDead.load())
            s_lateCalls.fetch_add(1);
    }
    std::atomic<bool> m_bDead{false};
    long m_calls = 0;
    static std::atomic<int> s_lateCalls;
};
std::atomic<int> CStressListener::s_lateCalls{0};

TEST(HostTimeInfoTest, RemovingWhileAnotherThreadNotifiesIsSafe)
{
    CHostTimeInfo info;
    CStressListener::s_lateCalls = 0;
    CStressListener resident;
    info.AddListener(kHostInfoTempo, &resident);
    std::atomic<bool> bStop{false};
    std::atomic<int> passes{0};

    std::thread audio([&] {
        double tempo = 100.0;
        while (!bStop.load()) {
            info.StoreValue(kHostInfoTempo, tempo += 1.0);
            info.StoreValue(kHostInfoNumerator, tempo);
            info.NotifyListeners();
            passes.fetch_add(1);
        }
    });
    // Kept to the end, so that a new listener cannot take a removed one's address.
    std::vector<std::unique_ptr<CStressListener>> removed;
    for (int round = 0; round < 2000; ++round) {
        auto pListener = std::make_unique<CStressListener>();
        int item = round % 2 ? kHostInfoTempo : kHostInfoNumerator;
        info.AddListener(item, pListener.get());
        if (round % 3 == 0)
            std::this_thread::yield();
        info.RemoveListener(item, pListener.get());
        pListener->m_bDead = true;
        pListener->m_calls = -1;
        removed.push_back(std::move(pListener));
    }
    // On a loaded machine the audio thread may not have run yet; give it a pass before stopping.
    for (int waited = 0; passes.load() == 0 && waited < 10000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    bStop = true;
    audio.join();
    EXPECT_EQ(CStressListener::s_lateCalls.load(), 0);
    EXPECT_GT(resident.m_calls, 0);
}

TEST(HostTimeInfoTest, SongPositionSetsItsBarStartAndBothFlags)
{
    struct Case {
        double numerator;
        double denominator;
        double beats;
        double barStart;
    };
    const Case cases[] = {
        {4, 4, 9.5, 8.0}, {3, 4, 9.5, 9.0}, {6, 8, 9.5, 9.0}, {4, 4, 8.0, 8.0},
        {4, 4, 7.999, 4.0}, {7, 8, 9.5, 7.0}, {4, 4, -0.5, -4.0},
        {0, 4, 9.5, 9.5},   // no usable bar: the bar starts at the position
    };
    for (const Case& c : cases) {
        CHostTimeInfo info;
        info.StoreValue(kHostInfoNumerator, c.numerator);
        info.StoreValue(kHostInfoDenominator, c.denominator);
        info.NotifyListeners();
        info.SetSongPosition(c.beats);
        EXPECT_EQ(info.GetValue(kHostInfoSongPosition), c.beats);
        EXPECT_EQ(info.GetValue(kHostInfoBarStart), c.barStart) << c.numerator << "/" << c.denominator << " at " << c.beats;
        EXPECT_EQ(info.GetFloat(kHostInfoBarStart), static_cast<float>(c.barStart));
        EXPECT_TRUE(info.IsChanged(kHostInfoSongPosition));
        EXPECT_TRUE(info.IsChanged(kHostInfoBarStart));
    }
    // The same position again is still published.
    CHostTimeInfo info;
    info.SetSongPosition(0.0);
    EXPECT_TRUE(info.IsChanged(kHostInfoSongPosition));
}

TEST(HostTimeInfoTest, AdvanceMovesPositionAndBarStartWithoutFlags)
{
    struct Case {
        double numerator;
        double start;
        double dq;
        int steps;
        double position;
        double barStart;
    };
    const Case cases[] = {
        {4, 7.5, 0.25, 1, 7.75, 4.0},   // still in its bar
        {4, 7.5, 0.25, 2, 8.0, 8.0},    // reaches the next bar
        {3, 2.0, 0.5, 9, 6.5, 6.0},     // two bars on
        {4, 0.0, 9.0, 1, 9.0, 8.0},     // a long jump lands in the right bar
    };
    for (const Case& c : cases) {
        CHostTimeInfo info;
        info.StoreValue(kHostInfoNumerator, c.numerator);
        info.SetSongPosition(c.start);
        info.NotifyListeners();
        for (int i = 0; i < c.steps; ++i)
            info.AdvanceSongPosition(c.dq);
        EXPECT_DOUBLE_EQ(info.GetValue(kHostInfoSongPosition), c.position) << c.start << " + " << c.dq;
        EXPECT_DOUBLE_EQ(info.GetValue(kHostInfoBarStart), c.barStart) << c.start << " + " << c.dq;
        EXPECT_FLOAT_EQ(info.GetFloat(kHostInfoSongPosition), static_cast<float>(c.position));
        EXPECT_FALSE(AnyChanged(info));
    }
}

TEST(HostTimeInfoTest, ProcessWideCallsUseTheOneStore)
{
    CHostTimeInfo& store = GetHostTimeInfo();
    CRecordingListener listener;
    AddHostInfoListener(kHostInfoBarStart, &listener);
    SetHostSongPosition(9.5);
    EXPECT_EQ(store.GetValue(kHostInfoBarStart), 8.0);
    AdvanceHostSongPosition(0.5);
    EXPECT_EQ(store.GetValue(kHostInfoSongPosition), 10.0);
    NotifyHostInfoListeners();
    EXPECT_EQ(listener.m_calls.size(), 1u);
    RemoveHostInfoListener(kHostInfoBarStart, &listener);
    SetHostSongPosition(0.0);
    NotifyHostInfoListeners();
    EXPECT_EQ(listener.m_calls.size(), 1u);
}

} // namespace
