#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "editor/SchematicWnd.h"
#include "engine/RubyEventHooks.h"
#include "engine/Scheduler.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Window.h"
#include "plugin/Paths.h"
#include "ruby/RubyGlobals.h"
#include "tests/ruby/RubyScriptFixture.h"
#include "tests/support/TempDir.h"

namespace {

TEST(RubyConsoleTest, StandardOutputGoesToTheRunningComponentsConsole)
{
    CRubyScriptFixture f;
    ExpectRubyCases(f, {
        {"[$stdout.class, console.equal?($stdout), $stdout.flush.equal?($stdout)]", "[ConsoleOut, true, true]"},
        {"puts 'a'; print 'b', 'c'; printf('%d', 5); $stdout << 'x' << 'y'; $stdout.syswrite('z'); "
         "$stdout.write_nonblock('w', exception: false); console.to_s",
         "\"a\\r\\nbc5xyzw\""},
        {"console.clear; console.write(\"1\\n2\\r\\n3\"); console.to_s", "\"1\\r\\n2\\r\\n3\""},
        {"console.clear; console.maxLines", "10"},
        {"console.maxLines = 2; 5.times { |i| puts i }; [console.maxLines, console.to_s]", "[2, \"3\\r\\n4\\r\\n\"]"},
        {"console.maxLines = 1; console.to_s", "\"4\\r\\n\""},
        {"console.maxLines = -4; puts 'gone'; [console.maxLines, console.to_s]", "[0, \"\"]"},
        {"console.maxLines = 3; console.write(''); console.write(nil); console.to_s", "\"\""},
    });
    int maxLines = 0;
    CString text;
    f.pRuby->GetConsoleState(maxLines, text);
    EXPECT_EQ(maxLines, 3);
    // Without a component the console writes nowhere and reads empty.
    EXPECT_EQ(f.Eval("[puts('lost'), console.maxLines, console.to_s, console.clear]", false), "[nil, 0, \"\", nil]");
}

TEST(RubyPreludeTest, StartUpSetsOutputPathsAndFolder)
{
    CRubyScriptFixture f;
    const CString plugin = GetPluginFolder();
    EXPECT_EQ(f.Eval("[$EXE_PATH, $INSTALL_PATH, $LOAD_PATH.first(2), Kernel.instance_method(:exec).original_name]"),
              "[\"" + plugin + "\", \"" + plugin + "\", [\"" + plugin + "/RubyInc\", \"" + plugin +
                  "/RubyBin64\"], :system]");

    // A working folder goes last on the load path and leaves the process's current folder alone;
    // its name stays a name, whatever quotes or #{ it holds.
    TempDir dir;
    const std::string working = dir.file("lib\"s #{raise 'x'}");
    std::filesystem::create_directory(working);
    const CString before = f.Eval("Dir.pwd");
    CString result;
    f.Run([&] {
        int state = 0;
        RubyEvalProtected("$qn_saved_path = $LOAD_PATH.dup", state);
        RubyEvalProtected(RubyPreludeText("C:\\plug", working.c_str(), "/app\\x"), state);
        result = state == 0 ? RubyValueToText(RubyEvalProtected("[Dir.pwd, $EXE_PATH, $INSTALL_PATH, $LOAD_PATH]"
                                                                ".inspect", state))
                            : "error: " + RubyTakeErrorText();
        RubyEvalProtected(RubyPreludeText(GetPluginFolder(), "", GetAppFolder()) +
                              "$LOAD_PATH.replace($qn_saved_path)",
                          state);
    });
    const CString w = f.Eval("%q|" + CString(working.c_str()) + "|");
    const CString wBare = w.Mid(1, w.GetLength() - 2);
    EXPECT_EQ(result, "[" + before + ", \"C:/plug\", \"/app/x\", [\"C:/plug/RubyInc\", \"C:/plug/RubyBin64\", "
                          "\"/app/x/RubyInc\", \"/app/x/RubyBin64\", " +
                          w + ", \"" + wBare + "/RubyInc\", \"" + wBare + "/RubyBin64\"]]");
    EXPECT_EQ(f.Eval("Dir.pwd"), before);
}

// A window object (no screen window) for the engine, and the boxes and cursor changes its
// events lead to on the user-interface thread.
struct CWindowFixture : CRubyScriptFixture {
    CWindowFixture() : hooksBefore(GetRubyEventHooks())
    {
        synth.m_pWnd = &wnd;
        CRubyEventHooks hooks = hooksBefore;
        hooks.pfnShowMessageBox = [](CInst* pRuby, int id, const CString& text, const CString& caption, int style) {
            s_boxes.push_back({pRuby, id, text, caption, style});
        };
        InstallRubyEventHooks(hooks);
        s_boxes.clear();
    }
    ~CWindowFixture()
    {
        synth.m_pWnd = nullptr;
        InstallRubyEventHooks(hooksBefore);
    }
    struct SBox {
        CInst* pRuby;
        int id;
        CString text, caption;
        int style;
    };
    static inline std::vector<SBox> s_boxes;
    CSchematicWnd wnd;
    CRubyEventHooks hooksBefore;
};

TEST(RubyGlobalFunctionsTest, MessageBoxesAreQueuedForTheWindow)
{
    CWindowFixture f;
    struct Case {
        const char* code;
        int id;
        const char* text;
        const char* caption;
        int style;
    };
    const Case cases[] = {
        {"messageBox 'hello'", 0, "hello", "Alert", 0},
        {"messageBox 3, 'q', 'Title', 'QUESTION defbutton2 yesnocancel'", 3, "q", "Title", 3 + 0x20 + 0x100},
        {"messageBox 1, 'x', 'c', 'yesno'", 1, "x", "c", 4},
        {"messageBox 2, 'x', 'c', 'okcancel warning stop defbutton3'", 2, "x", "c", 1 + 0x30 + 0x200},
        {"messageBox 4, 'no caption'", 4, "no caption", "Alert", 0},
    };
    for (const Case& c : cases) {
        CWindowFixture::s_boxes.clear();
        EXPECT_EQ(f.Eval(c.code), "true") << c.code;
        f.synth.GetScheduler()->PumpPosted();
        ASSERT_EQ(CWindowFixture::s_boxes.size(), 1u) << c.code;
        const CWindowFixture::SBox& box = CWindowFixture::s_boxes[0];
        EXPECT_EQ(box.pRuby, f.pRuby);
        EXPECT_EQ(box.id, c.id) << c.code;
        EXPECT_EQ(box.text, c.text) << c.code;
        EXPECT_EQ(box.caption, c.caption) << c.code;
        EXPECT_EQ(box.style, c.style) << c.code;
    }
    const size_t posted = f.synth.GetScheduler()->GetPostedCount();
    EXPECT_EQ(f.Eval("messageBox"), "nil");
    EXPECT_EQ(f.Eval("messageBox 'nobody'", false), "nil");
    f.synth.m_pWnd = nullptr;
    EXPECT_EQ(f.Eval("messageBox 'no window'"), "nil");
    EXPECT_EQ(f.synth.GetScheduler()->GetPostedCount(), posted);
}

TEST(RubyGlobalFunctionsTest, ShowCursorCountsOnTheUserInterfaceThread)
{
    CWindowFixture f;
    struct Case {
        const char* code;
        int change;
    };
    const Case cases[] = {{"showCursor false", -1}, {"showCursor nil", 1}, {"showCursor 0", 1}, {"showCursor true", 1}};
    for (const Case& c : cases) {
        const int before = GetShowCursorCount();
        EXPECT_EQ(f.Eval(c.code), "nil");
        EXPECT_EQ(GetShowCursorCount(), before) << "not before the user-interface thread runs it";
        f.synth.GetScheduler()->PumpPosted();
        EXPECT_EQ(GetShowCursorCount() - before, c.change) << c.code;
    }
    const int before = GetShowCursorCount();
    EXPECT_EQ(f.Eval("showCursor false", false), "nil");
    f.synth.GetScheduler()->PumpPosted();
    EXPECT_EQ(GetShowCursorCount(), before);
}

TEST(RubyGlobalFunctionsTest, AlertShowsTheTextAndWaits)
{
    CRubyScriptFixture f;
    const bool headless = IsMessageSinkHeadless();
    SetMessageSinkHeadless(true);
    ClearMessageBoxes();
    EXPECT_EQ(f.Eval("alert [1, 'two']"), "nil");
    const std::vector<MessageBoxRecord> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "[1, \"two\"]");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
    SetMessageSinkHeadless(headless);
}

TEST(RubyGlobalFunctionsTest, SchematicLocationAndPlaybackFallBackWithoutEngine)
{
    CRubyScriptFixture f;
    f.synth.SetSchematicPath("C:\\Songs\\demo.qnm");
    ExpectRubyCases(f, {
        {"schematicLocation", "{:folder=>\"C:\\\\Songs\", :filename=>\"demo.qnm\"}"},
        {"[playSound, playSound(''), playSound('missing.wav', 'sync'), playSound('missing.wav', 'LOOP')]",
         "[true, true, true, true]"},
    });
    EXPECT_EQ(f.Eval("schematicLocation", false), "{:folder=>\"\", :filename=>\"\"}");
    EXPECT_EQ(f.Eval("playSound 'x.wav'", false), "true");
}

void WriteGoalFile(const std::string& path, std::vector<std::pair<CString, int>> goals)
{
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&file, CArchive::store);
    ar << static_cast<WORD>(136) << static_cast<int>(goals.size());
    for (const auto& [name, flag] : goals) {
        ar << name << flag;
        if (flag == 1)
            ar << 42;
    }
}

TEST(RubyGlobalFunctionsTest, GoalDataFollowsTheFolderTree)
{
    CRubyScriptFixture f;
    TempDir dir;
    namespace fs = std::filesystem;
    const fs::path base = dir.path() / "course";
    fs::create_directories(base / "lesson1");
    fs::create_directories(base / "lesson2");
    fs::create_directories(base / "deep" / "inner");
    WriteGoalFile((base / "lesson1" / "intro.qnm").string(), {{"Listen", 0}, {"Build", 1}});
    std::ofstream(base / "lesson1" / "notes.txt") << "not a schematic";
    std::ofstream(base / "deep" / "inner" / "broken.qnm") << "xx";
    WriteGoalFile((base / "top.qnm").string(), {{"Skipped", 0}});
    const CString folder = base.string().c_str();
    const CString result = f.Eval("h = extractGoalData('" + folder + "'); [h.keys, h['course'].keys.sort, "
                                  "h['course']['lesson1'], h['course']['lesson2'], h['course']['deep']]");
    EXPECT_EQ(result, "[[\"course\"], [\"deep\", \"lesson1\", \"lesson2\"], "
                      "{\"intro\"=>{\"Listen\"=>-1, \"Build\"=>42}}, {}, {\"inner\"=>{\"broken\"=>{}}}]");
    EXPECT_EQ(f.Eval("extractGoalData('" + folder + "/none')"), "{\"none\"=>{}}");
}

}  // namespace
