#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/support/ExportChecks.h"
#include "platform/win32/MessageSink.h"
#include "plugin/AppSettings.h"
#include "tests/support/TempDir.h"

namespace {

using CheckFn = bool (*)(const CString&);

struct CheckKind {
    const char* pszName;
    CheckFn pfnCheck;
    const char* pszLockedStart;   // how its warning begins
};

const CheckKind kChecks[] = {
    {"executable", &CheckExecutableTarget, "Cannot write the executable to "},
    {"plug-in", &CheckPluginTarget, "Cannot write the plug-in to "},
};

std::vector<CString> g_dialogPaths;
bool g_dialogAnswer = false;

bool RecordingDialog(const CString& path)
{
    g_dialogPaths.push_back(path);
    return g_dialogAnswer;
}

class ExportChecksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedWarn = GetAppSettings().m_bWarnOverwrites;
        g_dialogPaths.clear();
        SetOverwriteDialog(&RecordingDialog);
        ClearMessageBoxes();
        ClearMessageBoxAnswers();
    }
    void TearDown() override
    {
        GetAppSettings().m_bWarnOverwrites = m_savedWarn;
        SetOverwriteDialog(nullptr);
        ClearMessageBoxes();
        ClearMessageBoxAnswers();
    }

    CString MakeFile(const char* pszName) const
    {
        std::ofstream(m_dir.file(pszName)) << "old";
        return CString(m_dir.file(pszName).c_str());
    }

    TempDir m_dir;

private:
    BYTE m_savedWarn = 1;
};

// Holds a write lock on the file the way a cooperating writer does.
class CWriteHolder {
public:
    explicit CWriteHolder(const std::string& path) : m_fd(open(path.c_str(), O_RDWR | O_CLOEXEC))
    {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        m_bLocked = m_fd >= 0 && fcntl(m_fd, F_OFD_SETLK, &lock) == 0;
    }
    ~CWriteHolder()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool IsLocked() const { return m_bLocked; }

private:
    int m_fd;
    bool m_bLocked = false;
};

TEST_F(ExportChecksTest, NothingToOverwritePassesSilently)
{
    std::filesystem::create_directories(m_dir.file("folder"));
    GetAppSettings().m_bWarnOverwrites = 1;
    for (const CheckKind& kind : kChecks) {
        for (const char* pszName : {"missing.exe", "folder"}) {
            EXPECT_TRUE(kind.pfnCheck(CString(m_dir.file(pszName).c_str()))) << kind.pszName << " " << pszName;
        }
    }
    EXPECT_TRUE(g_dialogPaths.empty());
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

TEST_F(ExportChecksTest, ExistingFileFollowsTheOverwriteQuestion)
{
    struct Case {
        BYTE bWarn;
        bool bConfirm;
        bool bReadOnly;
        bool bExpected;
        bool bAsked;
    };
    const Case cases[] = {
        {0, false, false, true, false},
        {1, true, false, true, true},
        {1, false, false, false, true},
        // A read-only file still opens for reading, so it is a question, not a warning.
        {1, true, true, true, true},
        {0, false, true, true, false},
    };
    int round = 0;
    for (const CheckKind& kind : kChecks) {
        for (const Case& c : cases) {
            CString path = MakeFile(("t" + std::to_string(round++) + ".exe").c_str());
            if (c.bReadOnly)
                chmod(path.GetString(), 0444);
            GetAppSettings().m_bWarnOverwrites = c.bWarn;
            g_dialogAnswer = c.bConfirm;
            g_dialogPaths.clear();
            EXPECT_EQ(kind.pfnCheck(path), c.bExpected) << kind.pszName << " case " << round;
            if (c.bAsked) {
                ASSERT_EQ(g_dialogPaths.size(), 1u) << kind.pszName << " case " << round;
                EXPECT_EQ(g_dialogPaths[0], path);
            } else {
                EXPECT_TRUE(g_dialogPaths.empty()) << kind.pszName << " case " << round;
            }
            EXPECT_TRUE(TakeMessageBoxes().empty()) << kind.pszName << " case " << round;
        }
    }
}

TEST_F(ExportChecksTest, HeldFileIsReportedWithItsPathAndRefused)
{
    GetAppSettings().m_bWarnOverwrites = 0;
    CString path = MakeFile("held.exe");
    CWriteHolder holder(m_dir.file("held.exe"));
    ASSERT_TRUE(holder.IsLocked());
    for (const CheckKind& kind : kChecks) {
        EXPECT_FALSE(kind.pfnCheck(path)) << kind.pszName;
        std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << kind.pszName;
        EXPECT_EQ(boxes[0].text.Find(kind.pszLockedStart), 0) << boxes[0].text.GetString();
        EXPECT_GE(boxes[0].text.Find(path), 0) << boxes[0].text.GetString();
        EXPECT_EQ(boxes[0].type, UINT(MB_OK | MB_ICONWARNING));
        EXPECT_EQ(boxes[0].helpId, 0u);
    }
    EXPECT_TRUE(g_dialogPaths.empty());
}

TEST_F(ExportChecksTest, DefaultQuestionAsksWithThePath)
{
    SetOverwriteDialog(nullptr);
    GetAppSettings().m_bWarnOverwrites = 1;
    CString path = MakeFile("q.exe");
    struct Case {
        int nAnswer;
        bool bExpected;
    };
    for (const Case& c : {Case{IDYES, true}, Case{IDNO, false}}) {
        PushMessageBoxAnswer(c.nAnswer);
        EXPECT_EQ(AskOverwriteFile(path), c.bExpected);
        std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_GE(boxes[0].text.Find(path), 0);
        EXPECT_EQ(boxes[0].type & MB_TYPEMASK, UINT(MB_YESNO));
    }
}

TEST_F(ExportChecksTest, TargetVanishingDuringTheCheckCountsAsMissing)
{
    GetAppSettings().m_bWarnOverwrites = 0;
    std::string file = m_dir.file("vanishing.exe");
    CString path(file.c_str());
    std::atomic<bool> bStop{false};
    // Removes the target whenever it appears, at any point of a check.
    std::thread remover([&] {
        while (!bStop)
            unlink(file.c_str());
    });
    // Every outcome of the race is a pass with Warn Overwrites off: missing, or agreed to.
    for (int i = 0; i < 10000; ++i) {
        for (const CheckKind& kind : kChecks) {
            std::ofstream(file) << "x";
            bool bResult = false;
            EXPECT_NO_THROW(bResult = kind.pfnCheck(path)) << kind.pszName;
            EXPECT_TRUE(bResult) << kind.pszName;
        }
    }
    bStop = true;
    remover.join();
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

} // namespace
