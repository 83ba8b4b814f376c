#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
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
        bool bExpected;
        bool bAsked;
    };
    const Case cases[] = {
        {0, false, true, false},
        {1, true, true, true},
        {1, false, false, true},
    };
    int round = 0;
    for (const CheckKind& kind : kChecks) {
        for (const Case& c : cases) {
            CString path = MakeFile(("t" + std::to_string(round++) + ".exe").c_str());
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

// Takes a lock on the file the way a cooperating reader or writer does.
class CLockHolder {
public:
    CLockHolder(const std::string& path, short nType)
        : m_fd(open(path.c_str(), (nType == F_WRLCK ? O_RDWR : O_RDONLY) | O_CLOEXEC))
    {
        struct flock lock {};
        lock.l_type = nType;
        lock.l_whence = SEEK_SET;
        m_bLocked = m_fd >= 0 && fcntl(m_fd, F_OFD_SETLK, &lock) == 0;
    }
    ~CLockHolder()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool IsLocked() const { return m_bLocked; }

private:
    int m_fd;
    bool m_bLocked = false;
};

// Every way a target cannot be written is refused with the path, before any question, whatever
// "Warn Overwrites" says. A read-only file is refused even for a privileged user.
TEST_F(ExportChecksTest, UnwritableTargetIsReportedWithItsPathAndRefused)
{
    enum class EHow { ReadOnly, HeldByWriter, HeldByReader, Fifo };
    const struct {
        const char* pszName;
        EHow how;
    } cases[] = {
        {"read-only", EHow::ReadOnly},
        {"held by a writer", EHow::HeldByWriter},
        {"held by a reader", EHow::HeldByReader},
        {"fifo", EHow::Fifo},
    };
    int round = 0;
    for (const auto& c : cases) {
        for (BYTE bWarn : {BYTE(0), BYTE(1)}) {
            const std::string file = m_dir.file(("u" + std::to_string(round++) + ".exe").c_str());
            std::unique_ptr<CLockHolder> pHolder;
            switch (c.how) {
            case EHow::ReadOnly:
                std::ofstream(file) << "old";
                ASSERT_EQ(chmod(file.c_str(), 0444), 0);
                break;
            case EHow::HeldByWriter:
            case EHow::HeldByReader:
                std::ofstream(file) << "old";
                pHolder = std::make_unique<CLockHolder>(file, c.how == EHow::HeldByWriter ? F_WRLCK : F_RDLCK);
                ASSERT_TRUE(pHolder->IsLocked()) << c.pszName;
                break;
            case EHow::Fifo:
                ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
                break;
            }
            GetAppSettings().m_bWarnOverwrites = bWarn;
            g_dialogAnswer = true;
            const CString path(file.c_str());
            for (const CheckKind& kind : kChecks) {
                EXPECT_FALSE(kind.pfnCheck(path)) << kind.pszName << " " << c.pszName;
                std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
                ASSERT_EQ(boxes.size(), 1u) << kind.pszName << " " << c.pszName;
                EXPECT_EQ(boxes[0].text.Find(kind.pszLockedStart), 0) << boxes[0].text.GetString();
                EXPECT_GE(boxes[0].text.Find(path), 0) << boxes[0].text.GetString();
                EXPECT_EQ(boxes[0].type, UINT(MB_OK | MB_ICONWARNING));
                EXPECT_EQ(boxes[0].helpId, 0u);
            }
            EXPECT_TRUE(g_dialogPaths.empty()) << c.pszName;
            // The refusal leaves the file as it was.
            if (c.how != EHow::Fifo) {
                std::ifstream in(file);
                std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                EXPECT_EQ(content, "old") << c.pszName;
            }
        }
    }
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
