#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "components/system/ShellExecute.h"
#include "core/InstFactory.h"
#include "editor/support/controls/ShellOpen.h"
#include "plugin/ProcessCapture.h"
#include "tests/components/maths/AllMathsFixture.h"
#include "tests/components/system/BaseRecordCheck.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/TempDir.h"

namespace {

using Lines = std::vector<std::string>;

std::string g_openerScript;

// Stands in for the desktop's opener: the test's own script, started as the opener would be.
bool ScriptOpener(const CString& target, const CString& folder)
{
    return RunProcess(g_openerScript.c_str(), {target}, folder, true, false).bStarted;
}

class ShellExecuteTest : public AllMathsFixture {
protected:
    void SetUp() override
    {
        // Each script writes its working folder and its arguments, one a line, beside itself.
        m_logger = Script("logger.sh", "printf '%s\\n' \"$PWD\" \"$@\" > \"$0.log\"");
        g_openerScript = Script("opener.sh", "printf '%s\\n' \"$PWD\" \"$@\" > \"$0.log\"");
        SetShellOpener(&ScriptOpener);
        SetElevationProgram(Script("elevate.sh", "printf '%s\\n' \"$PWD\" \"$@\" > \"$0.log\"").c_str());
        std::ofstream(m_dir.file("notes.txt")) << "x";
    }
    void TearDown() override
    {
        SetShellOpener(nullptr);
        SetElevationProgram(CString());
        AllMathsFixture::TearDown();
    }
    std::string Script(const char* name, const char* body)
    {
        const std::string path = m_dir.file(name);
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
        return path;
    }
    // The lines a script wrote, once it has written them (up to 5 s).
    static Lines LogOf(const std::string& script)
    {
        const std::string log = script + ".log";
        for (int n = 0; n < 500; ++n) {
            std::ifstream in(log);
            if (in) {
                std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                if (!all.empty() && all.back() == '\n') {
                    Lines lines;
                    std::istringstream split(all);
                    for (std::string line; std::getline(split, line);)
                        lines.push_back(line);
                    return lines;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }
    struct SShell {
        CInstShellExecute* p;
        CMathsSource* pCommand;
        CMathsSource* pParameters;
        CMathsSink* pDone;
    };
    SShell MakeShell()
    {
        auto* p = Make<CInstShellExecute>(286);
        SShell s{p, Feed(p, 0, kConnectorString), Feed(p, 1, kConnectorString), Sink(kConnectorBoolean)};
        Connect(p, 0, s.pDone, 0);
        s.pDone->m_triggers.clear();
        return s;
    }
    // Ticks as the 100 ms ticker would until output 0 fires (up to 5 s); whether it did.
    static bool TickUntilDone(const SShell& s)
    {
        for (int n = 0; n < 500 && s.pDone->m_triggers.empty(); ++n) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            s.p->OnTick();
        }
        return !s.pDone->m_triggers.empty();
    }

    TempDir m_dir;
    std::string m_logger;
};

TEST(CommandLineSplitTest, WindowsRulesAndNoShell)
{
    const struct {
        const char* text;
        std::vector<CString> args;
    } cases[] = {
        {"", {}},
        {"  one\ttwo  ", {"one", "two"}},
        {"\"two words\" three", {"two words", "three"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\\\"quoted\\\"", {"\"quoted\""}},
        {"C:\\Tools\\ \"C:\\Path With\\\\\"", {"C:\\Tools\\", "C:\\Path With\\"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"$HOME;rm *|x `id`", {"$HOME;rm", "*|x", "`id`"}},
        {"\"\"", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitCommandLine(c.text), c.args);
    }
}

TEST_F(ShellExecuteTest, HiddenRunFiresAfterTheProgramEnded)
{
    SShell s = MakeShell();
    EXPECT_FALSE(s.p->R2L_GetBoolean(NewId(), 0));
    s.pCommand->m_s = m_logger.c_str();
    s.pParameters->m_s = "one \"two words\" $HOME;echo";
    s.p->L2R_TriggerId(NewId(), 2);
    EXPECT_TRUE(s.pDone->m_triggers.empty());
    ASSERT_TRUE(TickUntilDone(s));
    EXPECT_TRUE(s.p->R2L_GetBoolean(NewId(), 0));
    EXPECT_FALSE(s.p->IsRunning());
    EXPECT_EQ(LogOf(m_logger), (Lines{m_dir.path().string(), "one", "two words", "$HOME;echo"}));
}

TEST_F(ShellExecuteTest, HiddenRunsThatCannotStartFireFalse)
{
    SShell s = MakeShell();
    const struct {
        std::string command;
        std::string parameters;
    } cases[] = {
        {m_dir.file("missing.sh"), ""},
        {"Open", m_dir.file("notes.txt")},   // only the lower-case word is the open form
        {m_logger, std::string(1020, 'x')},  // longer than a command line may be
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        s.pDone->m_triggers.clear();
        s.pCommand->m_s = c.command.c_str();
        s.pParameters->m_s = c.parameters.c_str();
        s.p->L2R_TriggerId(NewId(), 2);
        ASSERT_TRUE(TickUntilDone(s));
        EXPECT_FALSE(s.p->R2L_GetBoolean(NewId(), 0));
    }
    EXPECT_FALSE(std::ifstream(m_logger + ".log"));
}

TEST_F(ShellExecuteTest, TriggersDuringAHiddenRunChangeNothing)
{
    const std::string waiter = Script("waiter.sh", "echo $$ > \"$0.log\"; exec sleep 30");
    SShell s = MakeShell();
    s.pCommand->m_s = waiter.c_str();
    s.p->L2R_TriggerId(NewId(), 2);
    ASSERT_EQ(LogOf(waiter).size(), 1u);
    s.pCommand->m_s = m_logger.c_str();
    s.p->L2R_TriggerId(NewId(), 2);
    s.p->OnTick();
    EXPECT_TRUE(s.p->IsRunning());
    EXPECT_TRUE(s.pDone->m_triggers.empty());
    EXPECT_FALSE(std::ifstream(m_logger + ".log"));
    // The fixture's end destroys the component, which ends the child.
}

TEST_F(ShellExecuteTest, ReleasingARunEndsTheChildAndWhatItStarted)
{
    // The shell starts sleep as a child of its own, which holds the output pipe too.
    const std::string waiter = Script("waiter.sh", "echo $$ > \"$0.log\"; sleep 30; echo late > \"$0.late\"");
    auto pWorker = std::make_unique<CShellProcessWorker>(waiter.c_str(), "", m_dir.path().c_str());
    const Lines pid = LogOf(waiter);
    ASSERT_EQ(pid.size(), 1u);
    EXPECT_FALSE(pWorker->IsFinished());
    // The script can write its log before the worker hears of its start: released in between, the
    // run must still end.
    const auto start = std::chrono::steady_clock::now();
    pWorker.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_NE(kill(std::stoi(pid[0]), 0), 0);
    EXPECT_FALSE(std::ifstream(waiter + ".late"));
}

TEST_F(ShellExecuteTest, OpenVerbRunsProgramsAndOpensDocuments)
{
    SShell s = MakeShell();
    CMathsSource* pVerb = Feed(s.p, 3, kConnectorBoolean);
    pVerb->m_b = true;
    const std::string notes = m_dir.file("notes.txt");
    const struct {
        std::string command;
        std::string parameters;
        bool bResult;
        std::string script;   // the program that ran, and what it was given
        Lines lines;
    } cases[] = {
        {m_logger, "a \"b c\"", true, m_logger, {m_dir.path().string(), "a", "b c"}},
        {notes, "", true, g_openerScript, {m_dir.path().string(), notes}},
        {"https://example.org/?a=1&b=$x", "", true, g_openerScript, {"", "https://example.org/?a=1&b=$x"}},
        // The open form: the parameters name the document.
        {"open", notes, true, g_openerScript, {"", notes}},
        {m_dir.file("missing.txt"), "", false, "", {}},
        {"open", "", false, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.parameters);
        std::remove((m_logger + ".log").c_str());
        std::remove((g_openerScript + ".log").c_str());
        s.pDone->m_triggers.clear();
        s.pCommand->m_s = c.command.c_str();
        s.pParameters->m_s = c.parameters.c_str();
        s.p->L2R_TriggerId(NewId(), 2);
        // Known at once: no tick needed.
        EXPECT_EQ(s.pDone->m_triggers.size(), 1u);
        EXPECT_EQ(s.p->R2L_GetBoolean(NewId(), 0), c.bResult);
        if (c.script.empty())
            continue;
        Lines lines = LogOf(c.script);
        if (!lines.empty() && c.lines[0].empty())
            lines[0].clear();   // the opener's own folder is not the point
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(ShellExecuteTest, RunasRunsTheRestElevatedInItsFolder)
{
    const std::string elevator = m_dir.file("elevate.sh");
    SShell s = MakeShell();
    const struct {
        std::string command;
        bool bResult;
        Lines lines;
    } cases[] = {
        {"runas " + m_logger, true, {m_dir.path().string(), m_logger, "-q", "x y"}},
        {"runas" + m_logger, true, {m_dir.path().string(), m_logger, "-q", "x y"}},
        {"runas " + m_dir.file("notes.txt"), false, {}},   // not a program
    };
    s.pParameters->m_s = "-q \"x y\"";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::remove((elevator + ".log").c_str());
        s.pCommand->m_s = c.command.c_str();
        s.p->L2R_TriggerId(NewId(), 2);
        EXPECT_EQ(s.p->R2L_GetBoolean(NewId(), 0), c.bResult);
        if (c.bResult) {
            EXPECT_EQ(LogOf(elevator), c.lines);
        }
    }
    // Without the elevation program nothing runs.
    SetElevationProgram(m_dir.file("no-pkexec").c_str());
    s.pCommand->m_s = ("runas " + m_logger).c_str();
    s.p->L2R_TriggerId(NewId(), 2);
    EXPECT_FALSE(s.p->R2L_GetBoolean(NewId(), 0));
    EXPECT_FALSE(std::ifstream(m_logger + ".log"));
}

TEST_F(ShellExecuteTest, LinkingToTheTriggerInputsRunsNothing)
{
    auto* pShell = Make<CInstShellExecute>(286);
    Feed(pShell, 0, kConnectorString)->m_s = m_logger.c_str();
    CMathsSink* pDone = Sink(kConnectorBoolean);
    Connect(pShell, 0, pDone, 0);
    pDone->m_triggers.clear();
    Feed(pShell, 2, kConnectorTrigger);
    EXPECT_FALSE(pShell->IsInputLinked(2));
    EXPECT_FALSE(pShell->IsRunning());
    EXPECT_TRUE(pDone->m_triggers.empty());

    auto* pWeb = Make<CInstWebURL>(455);
    CMathsSource* pText = Feed(pWeb, 0, kConnectorString);
    pText->m_s = "https://example.org";
    Feed(pWeb, 1, kConnectorTrigger);
    EXPECT_FALSE(pWeb->IsInputLinked(0));
    EXPECT_FALSE(pWeb->IsInputLinked(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::ifstream(g_openerScript + ".log"));
}

TEST_F(ShellExecuteTest, WebUrlOpensItsTextOnlyWhenThereIsOne)
{
    auto* pWeb = Make<CInstWebURL>(455);
    CMathsSource* pText = Feed(pWeb, 0, kConnectorString);
    pWeb->L2R_TriggerId(NewId(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::ifstream(g_openerScript + ".log"));
    pText->m_s = "https://example.org/page?q=a b";
    pWeb->L2R_TriggerId(NewId(), 0);   // only input 1 opens
    pWeb->L2R_TriggerId(NewId(), 1);
    const Lines lines = LogOf(g_openerScript);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "https://example.org/page?q=a b");
}

TEST_F(ShellExecuteTest, RecordsAreTheBaseRecord)
{
    for (WORD typeId : {WORD(286), WORD(455)})
        ExpectRecordRoundTrips(m_module, typeId);
}

} // namespace
