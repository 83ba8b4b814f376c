#pragma once
// Watches folder trees for changed files (inotify) and collects their full paths for the toolbox.

#include <atomic>
#include <memory>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/mfc/CString.h"
#include "platform/mfc/Sync.h"

class CFolderWatcher;

// One worker per folder tree. The destructor signals the stop event and joins the worker.
class CDirectoryWatcherThread {
public:
    CDirectoryWatcherThread(const CString& folder, CFolderWatcher* pWatcher);
    virtual ~CDirectoryWatcherThread();
    CDirectoryWatcherThread(const CDirectoryWatcherThread&) = delete;
    CDirectoryWatcherThread& operator=(const CDirectoryWatcherThread&) = delete;

    bool CreateThread();
    // True once the worker has left Run (at once for a folder that cannot be watched).
    bool HasEnded() const { return m_bEnded.load(); }
    // True once the worker watches its whole tree, or has ended.
    bool IsReady() const { return m_bReady.load() || m_bEnded.load(); }
    const CString& GetFolder() const { return m_folder; }

protected:
    virtual int Run();

private:
    int m_stopEvent = -1;   // eventfd
    std::atomic<bool> m_bStopping{false};
    std::atomic<bool> m_bEnded{false};
    std::atomic<bool> m_bReady{false};
    CString m_folder;
    CFolderWatcher* m_pWatcher;
    std::thread m_thread;
};

class CFolderWatcher {
public:
    CFolderWatcher() = default;
    ~CFolderWatcher() { Stop(); }
    CFolderWatcher(const CFolderWatcher&) = delete;
    CFolderWatcher& operator=(const CFolderWatcher&) = delete;

    void AddFolder(const CString& folder) { m_folders.push_back(folder); }
    const std::vector<CString>& GetFolders() const { return m_folders; }

    // Restarts one worker per folder.
    void Start();
    // Ends and deletes every worker; the pending changes stay. Do not call it while holding the lock.
    void Stop();
    void StartThread(const CString& folder);
    bool IsRunning() const { return m_bRunning != 0; }
    size_t GetThreadCount() const { return m_threads.size(); }
    const CDirectoryWatcherThread* GetThread(size_t i) const { return m_threads[i].get(); }

    // Appends the path unless an equal one (case-sensitive) is pending. Any thread.
    void AddChange(const CString& path);
    // The pending paths in the order first reported; the list is emptied.
    std::vector<CString> TakeChanges();
    std::vector<CString> GetPendingChanges();
    CSyncObject& GetLock() { return m_lock; }

private:
    friend class CDirectoryWatcherThread;
    // The worker's form of AddChange: it gives up when its stop flag is raised while it waits.
    void AddChangeUnlessStopping(const CString& path, const std::atomic<bool>& bStopping);
    void AppendLocked(const CString& path);

    std::vector<CString> m_folders;
    std::vector<std::unique_ptr<CDirectoryWatcherThread>> m_threads;
    CCriticalSection m_lock;
    std::vector<CString> m_pending;
    std::unordered_set<std::string> m_pendingSet;
    BYTE m_bRunning = 0;
};
