#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "platform/mfc/Sync.h"

namespace {

// Short bounds: a wait that should fail gives up after this; one that should succeed never needs it.
constexpr DWORD kShortWait = 30;
constexpr DWORD kLongWait = 5000;

// Tries the object from a second thread, as another user of the lock would.
BOOL LockFromOtherThread(CSyncObject& object, DWORD dwTimeout)
{
    BOOL bLocked = FALSE;
    std::thread other([&] {
        CSingleLock lock(&object);
        bLocked = lock.Lock(dwTimeout);
    });
    other.join();
    return bLocked;
}

struct RecursiveKind {
    const char* name;
    std::function<std::unique_ptr<CSyncObject>()> make;
};

class RecursiveLockTest : public ::testing::TestWithParam<RecursiveKind> {};

TEST_P(RecursiveLockTest, SameThreadLocksAgainAndOthersWaitUntilTheLastUnlock)
{
    auto pObject = GetParam().make();
    ASSERT_TRUE(pObject->Lock(kShortWait));
    ASSERT_TRUE(pObject->Lock(kShortWait));     // recursion must not deadlock
    EXPECT_FALSE(LockFromOtherThread(*pObject, kShortWait));
    pObject->Unlock();
    EXPECT_FALSE(LockFromOtherThread(*pObject, kShortWait)) << "released after one of two unlocks";
    pObject->Unlock();
    EXPECT_TRUE(LockFromOtherThread(*pObject, kShortWait));
}

TEST_P(RecursiveLockTest, WaitingThreadGetsTheLockOnRelease)
{
    auto pObject = GetParam().make();
    ASSERT_TRUE(pObject->Lock());
    BOOL bLocked = FALSE;
    std::thread other([&] {
        CSingleLock lock(pObject.get());
        bLocked = lock.Lock(kLongWait);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pObject->Unlock();
    other.join();
    EXPECT_TRUE(bLocked);
    // The other thread's CSingleLock gave it back when it went out of scope.
    EXPECT_TRUE(pObject->Lock(kShortWait));
    pObject->Unlock();
}

TEST_P(RecursiveLockTest, SingleLockReleasesOnScopeExitAndLocksOnce)
{
    auto pObject = GetParam().make();
    {
        CSingleLock lock(pObject.get(), TRUE);
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_TRUE(lock.Lock());   // already held: no second recursion level
        lock.Unlock();
        EXPECT_FALSE(lock.IsLocked());
        EXPECT_TRUE(LockFromOtherThread(*pObject, kShortWait));
        EXPECT_TRUE(lock.Lock(kShortWait));
    }
    EXPECT_TRUE(LockFromOtherThread(*pObject, kShortWait));
}

INSTANTIATE_TEST_SUITE_P(Sync, RecursiveLockTest,
                         ::testing::Values(RecursiveKind{"CMutex", [] { return std::make_unique<CMutex>(); }},
                                           RecursiveKind{"CCriticalSection",
                                                         [] { return std::make_unique<CCriticalSection>(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SyncMutex, InitiallyOwnedAndOnlyTheOwnerUnlocks)
{
    CMutex mutex(TRUE);
    EXPECT_FALSE(LockFromOtherThread(mutex, kShortWait));
    BOOL bOtherUnlocked = TRUE;
    std::thread other([&] { bOtherUnlocked = mutex.Unlock(); });
    other.join();
    EXPECT_FALSE(bOtherUnlocked);
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_FALSE(mutex.Unlock());   // not held any more
    EXPECT_TRUE(LockFromOtherThread(mutex, kShortWait));
}

TEST(SyncMutex, TimedOutSingleLockIsNotLockedAndUnlocksNothing)
{
    CMutex mutex;
    ASSERT_TRUE(mutex.Lock());
    std::thread other([&] {
        CSingleLock lock(&mutex);
        EXPECT_FALSE(lock.Lock(kShortWait));
        EXPECT_FALSE(lock.IsLocked());
    });
    other.join();
    // Still ours: the failed lock's destructor must not have released it.
    EXPECT_FALSE(LockFromOtherThread(mutex, kShortWait));
    mutex.Unlock();
}

TEST(SyncEvent, AutoAndManualResetTable)
{
    enum Step { Set, Reset, WaitOk, WaitTimeout };
    struct Case {
        const char* name;
        BOOL bManual;
        BOOL bInitial;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"auto, unsignalled", FALSE, FALSE, {WaitTimeout, Set, WaitOk, WaitTimeout}},
        {"auto, initially set", FALSE, TRUE, {WaitOk, WaitTimeout}},
        {"auto, set twice is one signal", FALSE, FALSE, {Set, Set, WaitOk, WaitTimeout}},
        {"auto, reset clears", FALSE, TRUE, {Reset, WaitTimeout}},
        {"manual, stays set", TRUE, FALSE, {WaitTimeout, Set, WaitOk, WaitOk, WaitOk}},
        {"manual, initially set", TRUE, TRUE, {WaitOk, WaitOk, Reset, WaitTimeout}},
        {"manual, set after reset", TRUE, TRUE, {Reset, WaitTimeout, Set, WaitOk}},
    };
    for (const Case& c : cases) {
        CEvent event(c.bInitial, c.bManual);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            switch (c.steps[i]) {
            case Set: EXPECT_TRUE(event.SetEvent()); break;
            case Reset: EXPECT_TRUE(event.ResetEvent()); break;
            case WaitOk: EXPECT_TRUE(event.Lock(0)) << c.name << ", step " << i; break;
            case WaitTimeout: EXPECT_FALSE(event.Lock(0)) << c.name << ", step " << i; break;
            }
        }
    }
}

TEST(SyncEvent, SetFromAnotherThreadWakesTheWaiter)
{
    CEvent event;
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        event.SetEvent();
    });
    EXPECT_TRUE(event.Lock(kLongWait));
    setter.join();
}

TEST(SyncSemaphore, CountsDownAndRefusesReleasePastTheMaximum)
{
    CSemaphore semaphore(2, 3);
    EXPECT_TRUE(semaphore.Lock(0));
    EXPECT_TRUE(semaphore.Lock(0));
    EXPECT_FALSE(semaphore.Lock(0));
    LONG previous = -1;
    EXPECT_TRUE(semaphore.Unlock(3, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(semaphore.Unlock(1, &previous));
    EXPECT_TRUE(semaphore.Lock(0));
}

} // namespace
