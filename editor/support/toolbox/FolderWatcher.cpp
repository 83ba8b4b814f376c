#include "editor/support/toolbox/FolderWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_ATTRIB | IN_ONLYDIR | IN_DONT_FOLLOW;
constexpr size_t kBufferSize = 65536;

bool IsBelow(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// The watches of one worker: descriptor to folder path.
class CWatchTree {
public:
    CWatchTree(int fd, std::string root) : m_fd(fd), m_root(std::move(root)) {}

    bool AddRoot() { return Add(m_root); }

    // Watches folder and every folder below it; calls report for the files already inside, which a
    // new folder may hold before its watch exists.
    template <class F>
    void AddTree(const std::string& folder, F&& report)
    {
        if (!Add(folder))
            return;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string path = it->path().string();
            report(path);
            std::error_code ecType;
            if (it->is_directory(ecType) && !it->is_symlink(ecType))
                AddTree(path, report);
        }
    }

    // A folder that moved away or was deleted: its watches and those below it go.
    void RemoveTree(const std::string& folder)
    {
        for (auto it = m_paths.begin(); it != m_paths.end();) {
            if (it->second == folder || IsBelow(it->second, folder)) {
                inotify_rm_watch(m_fd, it->first);
                it = m_paths.erase(it);
            } else {
                ++it;
            }
        }
    }

    void Forget(int wd) { m_paths.erase(wd); }
    const std::string* Find(int wd) const
    {
        const auto it = m_paths.find(wd);
        return it == m_paths.end() ? nullptr : &it->second;
    }
    const std::string& Root() const { return m_root; }

private:
    bool Add(const std::string& folder)
    {
        const int wd = inotify_add_watch(m_fd, folder.c_str(), kWatchMask);
        if (wd < 0)
            return false;
        m_paths[wd] = folder;
        return true;
    }

    int m_fd;
    std::string m_root;
    std::map<int, std::string> m_paths;
};

}   // namespace

CDirectoryWatcherThread::CDirectoryWatcherThread(const CString& folder, CFolderWatcher* pWatcher)
    : m_stopEvent(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_folder(folder), m_pWatcher(pWatcher)
{
}

CDirectoryWatcherThread::~CDirectoryWatcherThread()
{
    m_bStopping = true;
    if (m_stopEvent >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(m_stopEvent, &one, sizeof one);
    }
    if (m_thread.joinable())
        m_thread.join();
    if (m_stopEvent >= 0)
        close(m_stopEvent);
}

bool CDirectoryWatcherThread::CreateThread()
{
    if (m_thread.joinable())
        return false;
    m_thread = std::thread([this] {
        Run();
        m_bEnded = true;
    });
    return true;
}

int CDirectoryWatcherThread::Run()
{
    std::string root = m_folder.GetString();
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (m_stopEvent < 0 || root.empty())
        return 0;
    const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0)
        return 0;
    CWatchTree tree(fd, root);
    if (!tree.AddRoot()) {
        close(fd);
        return 0;
    }
    auto ignore = [](const std::string&) {};
    {
        std::error_code ec;
        for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code ecType;
            if (it->is_directory(ecType) && !it->is_symlink(ecType))
                tree.AddTree(it->path().string(), ignore);
        }
    }
    m_bReady = true;
    auto report = [this, &tree](const std::string& path) {
        // Only paths inside the watched tree reach the toolbox.
        if (IsBelow(path, tree.Root()))
            m_pWatcher->AddChangeUnlessStopping(CString(path.c_str()), m_bStopping);
    };

    // One read buffer per worker, on the heap: a thread-local one would weigh on every thread and
    // on every shared object that links this code.
    std::vector<uint64_t> storage(kBufferSize / sizeof(uint64_t));
    char* const buffer = reinterpret_cast<char*>(storage.data());
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_stopEvent, POLLIN, 0}};
    while (!m_bStopping) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents)
            break;
        if (!(fds[0].revents & POLLIN))
            continue;
        const ssize_t n = read(fd, buffer, kBufferSize);
        if (n <= 0)
            continue;
        for (ssize_t off = 0; off + static_cast<ssize_t>(sizeof(inotify_event)) <= n && !m_bStopping;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buffer + off);
            off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            if (ev->mask & IN_Q_OVERFLOW)
                continue;   // the kernel dropped events; which files changed is unknown
            if (ev->mask & IN_IGNORED) {
                tree.Forget(ev->wd);
                continue;
            }
            const std::string* pFolder = tree.Find(ev->wd);
            if (!pFolder || ev->len == 0 || ev->name[0] == '\0')
                continue;
            const std::string path = *pFolder + "/" + ev->name;
            report(path);
            if (ev->mask & IN_ISDIR) {
                if (ev->mask & (IN_CREATE | IN_MOVED_TO))
                    tree.AddTree(path, report);
                else if (ev->mask & (IN_MOVED_FROM | IN_DELETE))
                    tree.RemoveTree(path);
            }
        }
    }
    close(fd);
    return 0;
}

void CFolderWatcher::Start()
{
    Stop();
    m_bRunning = 1;
    for (const CString& folder : m_folders)
        StartThread(folder);
}

void CFolderWatcher::Stop()
{
    m_bRunning = 0;
    for (auto& pThread : m_threads)
        pThread.reset();
    m_threads.clear();
}

void CFolderWatcher::StartThread(const CString& folder)
{
    auto pThread = std::make_unique<CDirectoryWatcherThread>(folder, this);
    pThread->CreateThread();
    m_threads.push_back(std::move(pThread));
}

void CFolderWatcher::AppendLocked(const CString& path)
{
    if (m_pendingSet.insert(path.GetString()).second)
        m_pending.push_back(path);
}

void CFolderWatcher::AddChange(const CString& path)
{
    CSingleLock lock(&m_lock, TRUE);
    AppendLocked(path);
}

void CFolderWatcher::AddChangeUnlessStopping(const CString& path, const std::atomic<bool>& bStopping)
{
    CSingleLock lock(&m_lock);
    while (!lock.Lock(20))
        if (bStopping)
            return;
    AppendLocked(path);
}

std::vector<CString> CFolderWatcher::TakeChanges()
{
    CSingleLock lock(&m_lock, TRUE);
    std::vector<CString> changes;
    changes.swap(m_pending);
    m_pendingSet.clear();
    return changes;
}

std::vector<CString> CFolderWatcher::GetPendingChanges()
{
    CSingleLock lock(&m_lock, TRUE);
    return m_pending;
}
