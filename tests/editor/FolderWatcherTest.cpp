#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "editor/support/toolbox/FolderWatcher.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

class FolderWatcherTest : public ::testing::Test {
protected:
    void StartOn(const std::filesystem::path& folder)
    {
        m_watcher.AddFolder(folder.string().c_str());
        m_watcher.Start();
        for (int i = 0; i < 500 && !m_watcher.GetThread(0)->IsReady(); ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(m_watcher.GetThread(0)->IsReady());
    }
    // The pending paths once every wanted one is there and the worker has had time to add more.
    std::vector<std::string> Settle(const std::vector<std::string>& wanted)
    {
        for (int i = 0; i < 500; ++i) {
            const std::vector<std::string> pending = Pending();
            if (std::all_of(wanted.begin(), wanted.end(), [&](const std::string& p) {
                    return std::find(pending.begin(), pending.end(), p) != pending.end();
                }))
                break;
            std::this_thread::sleep_for(10ms);
        }
        std::this_thread::sleep_for(200ms);
        std::vector<std::string> taken;
        for (const CString& p : m_watcher.TakeChanges())
            taken.push_back(p.GetString());
        return taken;
    }
    std::vector<std::string> Pending()
    {
        std::vector<std::string> list;
        for (const CString& p : m_watcher.GetPendingChanges())
            list.push_back(p.GetString());
        return list;
    }
    static void WriteInChunks(const std::filesystem::path& path)
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 20; ++i)
            out << std::string(1000, 'x') << std::flush;
    }
    static size_t Count(const std::vector<std::string>& list, const std::string& path)
    {
        return static_cast<size_t>(std::count(list.begin(), list.end(), path));
    }

    TempDir m_dir;
    CFolderWatcher m_watcher;
};

TEST_F(FolderWatcherTest, AMissingFolderGivesAWorkerThatEndsAtOnce)
{
    m_watcher.AddFolder((m_dir.path() / "absent").string().c_str());
    m_watcher.Start();
    ASSERT_EQ(m_watcher.GetThreadCount(), 1u);
    for (int i = 0; i < 500 && !m_watcher.GetThread(0)->HasEnded(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(m_watcher.GetThread(0)->HasEnded());
    EXPECT_EQ(m_watcher.GetThreadCount(), 1u);
    m_watcher.Stop();
    EXPECT_EQ(m_watcher.GetThreadCount(), 0u);
    EXPECT_FALSE(m_watcher.IsRunning());
}

TEST_F(FolderWatcherTest, ASaveIsReportedOnceWhileRunningAndNotWhilePaused)
{
    StartOn(m_dir.path());
    m_watcher.Stop();
    WriteInChunks(m_dir.path() / "paused.hom");
    m_watcher.Start();
    for (int i = 0; i < 500 && !m_watcher.GetThread(0)->IsReady(); ++i)
        std::this_thread::sleep_for(10ms);

    const std::string path = m_dir.file("saved.hom");
    WriteInChunks(path);
    const std::vector<std::string> taken = Settle({path});
    EXPECT_EQ(taken, std::vector<std::string>{path});
}

TEST_F(FolderWatcherTest, RenamesDeletionsAndNewSubfoldersAreReportedByFullPath)
{
    WriteInChunks(m_dir.path() / "old.hom");
    WriteInChunks(m_dir.path() / "gone.hom");
    std::filesystem::create_directories(m_dir.path() / "deep" / "er");
    StartOn(m_dir.path());

    std::filesystem::rename(m_dir.path() / "old.hom", m_dir.path() / "new.hom");
    std::filesystem::remove(m_dir.path() / "gone.hom");
    WriteInChunks(m_dir.path() / "deep" / "er" / "inner.hom");
    std::filesystem::create_directories(m_dir.path() / "later" / "sub");
    WriteInChunks(m_dir.path() / "later" / "sub" / "made.hom");
    std::this_thread::sleep_for(100ms);
    WriteInChunks(m_dir.path() / "later" / "sub" / "after.hom");

    const std::vector<std::string> wanted = {
        m_dir.file("old.hom"), m_dir.file("new.hom"), m_dir.file("gone.hom"), m_dir.file("deep/er/inner.hom"),
        m_dir.file("later/sub/made.hom"), m_dir.file("later/sub/after.hom")};
    const std::vector<std::string> taken = Settle(wanted);
    for (const std::string& p : wanted)
        EXPECT_EQ(Count(taken, p), 1u) << p;
    EXPECT_LT(std::find(taken.begin(), taken.end(), wanted[0]), std::find(taken.begin(), taken.end(), wanted[1]));
}

TEST_F(FolderWatcherTest, PendingPathsMergeOnlyExactDuplicatesInFirstReportedOrder)
{
    for (const char* p : {"/m/B.hom", "/m/a.hom", "/m/B.hom", "/m/b.hom", "/m/a.hom"})
        m_watcher.AddChange(p);
    const std::vector<CString> changes = m_watcher.TakeChanges();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_STREQ(changes[0].GetString(), "/m/B.hom");
    EXPECT_STREQ(changes[1].GetString(), "/m/a.hom");
    EXPECT_STREQ(changes[2].GetString(), "/m/b.hom");
    EXPECT_TRUE(m_watcher.TakeChanges().empty());
}

TEST_F(FolderWatcherTest, StopReturnsWhileAWorkerWaitsForTheLock)
{
    StartOn(m_dir.path());
    std::atomic<bool> bHeld{false}, bStopped{false};
    std::thread holder([&] {
        CSingleLock lock(&m_watcher.GetLock(), TRUE);
        bHeld = true;
        for (int i = 0; i < 1000 && !bStopped; ++i)
            std::this_thread::sleep_for(10ms);
    });
    while (!bHeld)
        std::this_thread::sleep_for(1ms);
    WriteInChunks(m_dir.path() / "blocked.hom");
    std::this_thread::sleep_for(100ms);

    const auto started = std::chrono::steady_clock::now();
    m_watcher.Stop();
    const auto took = std::chrono::steady_clock::now() - started;
    bStopped = true;
    holder.join();
    EXPECT_LT(took, 3s);
    EXPECT_EQ(m_watcher.GetThreadCount(), 0u);
}

}   // namespace
