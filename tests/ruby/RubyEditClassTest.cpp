#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <functional>

#include "codeeditor/ColourSpan.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "engine/RubyEventHooks.h"
#include "engine/Scheduler.h"
#include "engine/Synth.h"
#include "plugin/AppSettings.h"
#include "plugin/RunMode.h"
#include "ruby/RubyEdit.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyScriptClasses.h"
#include "ruby/RubyValues.h"

namespace {

struct CScriptFixture {
    CScriptFixture() : settings(GetAppSettings()), mode(GetRunMode()), root(1, nullptr, nullptr, &synth)
    {
        StartRubyThread();
        pRuby = dynamic_cast<CInstRubyEdit*>(CreateInstById(CInstRubyEdit::kTypeId, &root, nullptr));
        pRuby->SetLabel("Gain");
        root.SetLabel("Synth");
    }
    ~CScriptFixture()
    {
        if (keeper)
            GetRubyInterpreter()->PostEvent(new CRubyThreadEventFreeGlobalValue(nullptr, &keeper));
        delete pRuby;
        GetAppSettings() = settings;
        SetRunMode(mode);
    }
    // Runs f with the component's RubyEdit object (one for the fixture's life, kept in an Array
    // that the collector sees), as the component's work item.
    void Run(const std::function<void(RubyValue)>& f)
    {
        if (!keeper) {
            ASSERT_TRUE(GetRubyInterpreter()->CreateGlobalValue(&keeper, 1));
            GetRubyInterpreter()->PostEvent(new CRubyThreadEventCustom(nullptr, [&] {
                const RubyValue self = RubyWrapComponent(pRuby);
                int state = 0;
                RubyCallProtected(SRubyCallRecord{keeper, RubyIntern("push"), 1, &self}, state);
            }, false, "Keep"));
        }
        ASSERT_TRUE(GetRubyInterpreter()->PostEvent(new CRubyThreadEventCustom(pRuby, [&] {
            int state = 0;
            f(RubyInstanceEvalProtected(keeper, "first", state));
        }, false, "Test")));
    }
    void AddInput(int type, const char* label)
    {
        auto* p = new CConnectorIn(pRuby, pRuby->GetInputCount(), 0, static_cast<SHORT>(2 * pRuby->GetInputCount() + 1));
        p->SetType(type);
        p->SetLabel(label);
        pRuby->GetInputs().push_back(p);
    }
    void AddOutput(int type, const char* label)
    {
        auto* p = new CConnectorOut(pRuby, pRuby->GetOutputCount(), 22, static_cast<SHORT>(2 * pRuby->GetOutputCount() + 1));
        p->SetType(type);
        p->SetLabel(label);
        pRuby->GetOutputs().push_back(p);
    }
    size_t Scheduled() { return synth.GetScheduler()->GetScheduledCount(); }
    size_t Posted() { return synth.GetScheduler()->GetPostedCount(); }
    CString Eval(const CString& code)
    {
        CString text;
        Run([&](RubyValue self) {
            int state = 0;
            const RubyValue v = RubyInstanceEvalProtected(self, code, state);
            text = state == 0 ? RubyValueToText(v) : "error: " + RubyTakeErrorText();
        });
        return text;
    }
    CAppSettings settings;
    int mode;
    CSynth synth;
    CInstCustom root;
    CInstRubyEdit* pRuby = nullptr;
    RubyValue keeper = 0;
};

}  // namespace

TEST(RubyEditClassTest, ConnectorObjectsCompareAndCountLikeTheirIndex)
{
    CScriptFixture f;
    struct Case {
        const char* expr;
        const char* result;
    };
    const Case cases[] = {
        {"c = RubyEditConnector.new(2, 'gain'); c == 2", "True"},
        {"c = RubyEditConnector.new(2, 'gain'); c == 'gain'", "True"},
        {"c = RubyEditConnector.new(2, 'gain'); 'gain' == c", "True"},
        {"c = RubyEditConnector.new(2, 'gain'); case 'gain' when c then 1 else 0 end", "1"},
        {"c = RubyEditConnector.new(2, 'gain'); 'other' == c", ""},
        {"RubyEditConnector.new(2, 'gain') + 1", "3"},
        {"1 + RubyEditConnector.new(2, 'gain')", "3"},
        {"RubyEditConnector.new(6, 'a') / RubyEditConnector.new(2, 'b')", "3"},
        {"[3, 1, 2].map { |i| RubyEditConnector.new(i, '') }.sort.map(&:index)", "[1, 2, 3]"},
        {"RubyEditConnector.new(2, 'a') <=> 'x'", ""},
        {"RubyEditConnector.new(2, 'a') > 1", "True"},
        {"'abc' == 'abc'", "True"},
        {"begin; RubyEditConnector.new(2, 'a') + 'x'; rescue StandardError => e; e.class; end", "NoMethodError"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.Eval(c.expr), c.result) << c.expr;
}

TEST(RubyEditClassTest, MethodsThatAnswerAtOnce)
{
    CScriptFixture f;
    GetAppSettings().m_nRubyTimeout = 8000;
    struct Case {
        const char* expr;
        const char* result;
    };
    const Case cases[] = {
        {"caption", "Gain"},
        {"parent.caption", "Synth"},
        {"time.class", "Float"},
        {"timeout", "8000"},
        {"setTimeout 250", "250"},
        {"setTimeout -5", "8000"},
        {"setTimeout '300'", "8000"},
        {"methodArgCount :setTimeout", "1"},
        {"methodArgCount :input", "-1"},
        {"methodArgCount :nothing", "-999"},
        {"isKeyPressed 0", ""},
        {"isKeyPressed ';'", ""},
        {"isKeyPressed ''", ""},
        {"saveState", ""},
        {"input", ""},
        {"redraw 5", ""},
        {"RubyEdit.new", "error: TypeError: allocator undefined for RubyEdit"},
        {"RubyEdit.private_method_defined?(:hrwdRunMethod)", "True"},
        {"RubyEdit.private_method_defined?(:hrwdRunMethodTimeout)", "True"},
        {"RubyEdit.private_method_defined?(:doSave)", "True"},
        {"RubyEdit.private_method_defined?(:setupInputVariables)", "True"},
        {"RubyEdit.private_method_defined?(:clearErrors)", "True"},
        {"RubyEdit.instance_method(:clearErrors).arity", "-1"},
        // A token that no timed call handed out runs nothing.
        {"send(:hrwdRunMethod, 12345)", ""},
    };
    for (const Case& c : cases) {
        const CString text = f.Eval(c.expr);
        // Error texts end in an object's address; the start says enough.
        EXPECT_EQ(c.result[0] ? text.Left(static_cast<int>(strlen(c.result))) : text, c.result) << c.expr;
    }
    EXPECT_EQ(f.pRuby->GetTimeout(), -1000);
}

TEST(RubyEditClassTest, WatchesShowValuesUnderTheirNames)
{
    CScriptFixture f;
    const struct {
        const char* expr;
        const char* name;
        const char* shown;
    } cases[] = {
        {"watch 5", "Quick Watch", "5"},
        {"watch 'gain', nil", "gain", "nil"},
        {"watch 'on', true", "on", "True"},
        {"watch 'off', false", "off", "false"},
        {"watch nil, 2.5", "Quick Watch", "2.5"},
        {"watch", "Quick Watch", "nil"},
    };
    for (const auto& c : cases) {
        f.pRuby->ClearWatches();
        EXPECT_EQ(f.Eval(c.expr), "") << c.expr;
        const auto watches = f.pRuby->GetWatches();
        ASSERT_EQ(watches.size(), 1u) << c.expr;
        EXPECT_EQ(watches.begin()->first, c.name) << c.expr;
        EXPECT_EQ(watches.begin()->second, c.shown) << c.expr;
    }
}

TEST(RubyEditClassTest, InputsAndScheduledMethodsBecomeTimedEvents)
{
    CScriptFixture f;
    CEventScheduler* pScheduler = f.synth.GetScheduler();
    EXPECT_EQ(f.Eval("scheduleMethod 'tick', 1, 2, time + 0.5; scheduleMethod 'tick', 3; scheduleMethod '', 1"), "");
    EXPECT_EQ(pScheduler->GetScheduledCount(), 2u);
    EXPECT_EQ(f.Eval("input 5; input 'nolabel', 1; input 0, 2, 'x'"), "error: TypeError: no implicit conversion to float from string");
    // The one before the error still went out: the item's events are handed over either way.
    EXPECT_EQ(pScheduler->GetScheduledCount(), 3u);
    // Outside any item the global form finds no component.
    EXPECT_EQ(f.Eval("Object.new.instance_eval { caption }"), "Gain");
}

TEST(RubyEditClassTest, MouseCaptureIsRecordedInTheEngineEvenWithoutAView)
{
    CScriptFixture f;
    f.Eval("captureMouse 3");
    EXPECT_EQ(f.synth.m_pCaptureHolder, f.pRuby);
    EXPECT_EQ(f.synth.m_captureList, (std::vector<CInst*>{f.pRuby}));
    f.Eval("releaseMouse");
    EXPECT_EQ(f.synth.m_pCaptureHolder, nullptr);
    EXPECT_TRUE(f.synth.m_captureList.empty());
    EXPECT_EQ(f.synth.GetScheduler()->GetPostedCount(), 0u);
}

TEST(RubyEditClassTest, TimedCallGivesUpOnALoopingMethodInTheEditorOnly)
{
    CScriptFixture f;
    f.Eval("def spin(x); loop {}; end\ndef twice(x); x * 2; end\ndef broken(x); raise 'bad'; end");
    struct Case {
        int mode;
        int timeout;
        const char* method;
        const char* result;
        bool off;
    };
    const Case cases[] = {
        {kRunModeEditor, 200, "twice", "42", false},
        {kRunModeEditor, 200, "broken", "error: RuntimeError: bad", false},
        {kRunModeVst3, 200, "twice", "42", false},
        {kRunModeEditor, 0, "twice", "42", false},
        {kRunModeEditor, 200, "spin", "Thread", true},
    };
    for (const Case& c : cases) {
        SetRunMode(c.mode);
        f.pRuby->SetTimeout(c.timeout);
        CString text;
        const auto start = std::chrono::steady_clock::now();
        f.Run([&](RubyValue self) {
            int state = 0;
            const RubyValue arg = RubyEvalProtected("21", state);
            SRubyCallRecord call{self, RubyIntern(c.method), 1, &arg};
            const int version = f.pRuby->GetOutputVersion();
            const RubyValue answer = RubyProtect(RubyCallMethodWithTimeout, reinterpret_cast<RubyValue>(&call), state);
            text = state == 0 ? RubyValueToText(answer) : "error: " + RubyTakeErrorText();
            // A call that ran out of time answers the killed Ruby thread.
            if (state == 0 && c.off)
                text = RubyValueToText(RubyInstanceEvalProtected(answer, "self.class", state));
            EXPECT_EQ(f.pRuby->GetOutputVersion(), version + 1);
        });
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(text, c.result) << c.method;
        EXPECT_EQ(f.pRuby->IsInterpreterOff(), c.off) << c.method;
        if (c.off) {
            EXPECT_LT(took, std::chrono::milliseconds(2000));
        }
    }
}

TEST(RubyEditClassTest, OutputsGoOutThroughTheEngineByTypeAndTime)
{
    CScriptFixture f;
    f.AddOutput(kConnectorFloat, "level");
    f.AddOutput(kConnectorValue, "any");
    struct Case {
        const char* code;
        size_t scheduled;
        size_t posted;
        int versions;
    };
    const Case cases[] = {
        // Now or earlier at a Float output: set at once, fired from the main thread.
        {"output 5", 0, 1, 1},
        {"output 'level', 5, time - 1", 0, 1, 1},
        // Later: the value goes out at its time.
        {"output 0, 5, time + 1", 1, 0, 0},
        // A Value output always goes through the timed heap, set at once when it is now.
        {"output 'any', 5", 1, 0, 1},
        {"output 1, 5, time + 2", 1, 0, 0},
        // Unknown connectors and no arguments do nothing.
        {"output 'nolabel', 1; output 7, 1; output", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const size_t scheduled = f.Scheduled();
        const size_t posted = f.Posted();
        const int version = f.pRuby->GetOutputVersion();
        EXPECT_EQ(f.Eval(c.code), "") << c.code;
        EXPECT_EQ(f.Scheduled() - scheduled, c.scheduled) << c.code;
        EXPECT_EQ(f.Posted() - posted, c.posted) << c.code;
        EXPECT_EQ(f.pRuby->GetOutputVersion() - version, c.versions) << c.code;
    }
    // clearEvents drops what is queued for the component and what the item collected so far.
    EXPECT_EQ(f.Eval("output 0, 1, time + 3; clearEvents; output 0, 2, time + 4"), "");
    EXPECT_EQ(f.Scheduled(), 1u);
    EXPECT_EQ(f.Posted(), 0u);
}

TEST(RubyEditClassTest, EditBoxesAndDropListsAreQueuedForTheMainThread)
{
    CScriptFixture f;
    f.AddInput(kConnectorView, "view");
    struct Case {
        const char* code;
        const char* result;
        size_t posted;
    };
    const Case cases[] = {
        {"createEdit nil, 1, [0, 0, 10, 2]", "True", 1},
        {"createEdit 'view', 1, [0, 0, 10, 2], 'text', nil, [255, 0, 0], :white, true, true", "True", 1},
        {"createEdit 0, 1", "", 0},
        {"createEdit 3, 1, [0, 0, 10, 2]", "", 0},
        {"createEdit 0, 1, [0, 0]", "", 0},
        {"createDropList 0, 2, [1, 1], 'a,b,c', 1, 'Scroll', [0, 2]", "True", 1},
        {"createDropList 0, 2, [1, 1], 'a,b'", "True", 1},
        {"createDropList 0, 2, [1, 1]", "", 0},
        {"createDropList 0, 2, 5, 'a'", "", 0},
    };
    for (const Case& c : cases) {
        const size_t posted = f.Posted();
        EXPECT_EQ(f.Eval(c.code), c.result) << c.code;
        EXPECT_EQ(f.Posted() - posted, c.posted) << c.code;
    }
}

TEST(RubyEditClassTest, LineFormatColoursTheLinesOfTheParser)
{
    CScriptFixture f;
    CLineSpanTable lines;
    // Evaluated with the LineFormat object as self.
    const char* code =
        "addSection 0, 1, :keyword\n"   // before any line: nothing
        "newLine\n"
        "addSection 5, 3, :keyword\n"   // end before start: nothing
        "addSection 4, 6, :comment\n"
        "addSection 0, 1, :nosuchkind\n"
        "endLine 9\n"
        "newLine\n"
        "endLine 3\n";
    f.Run([&](RubyValue) {
        int state = 0;
        RubyInstanceEvalProtected(RubyWrapLineFormat(&lines), code, state);
        EXPECT_EQ(state, 0) << RubyTakeErrorText().GetString();
    });
    ASSERT_EQ(lines.size(), 2u);
    std::vector<std::array<int, 3>> first;
    for (const CColourSpan* p : lines[0])
        first.push_back({p->start, p->end, p->code});
    EXPECT_EQ(first, (std::vector<std::array<int, 3>>{{0, 1, 0}, {2, 3, -1}, {4, 6, 6}, {7, 8, -1}}));
    ASSERT_EQ(lines[1].size(), 1u);
    EXPECT_EQ(lines[1][0]->code, -1);
    EXPECT_EQ(lines[1][0]->end, 2);
    f.Run([&](RubyValue) {
        int state = 0;
        const RubyValue format = RubyWrapLineFormat(&lines);
        RubyInstanceEvalProtected(format, "clear", state);
    });
    EXPECT_TRUE(lines.empty());
}

TEST(RubyEditClassTest, FiredScriptEventsReleaseTheirValuesOnTheInterpreterThread)
{
    CScriptFixture f;
    f.AddOutput(kConnectorValue, "any");
    struct Case {
        const char* code;
        int firedVersions;   // output values set when the event fires
    };
    const Case cases[] = {
        {"input 0, [1, 2]", 0},
        {"output 'any', [1, 2]", 1},
        {"scheduleMethod 'tick', 1, time", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.Eval(c.code), "") << c.code;
        const int id = static_cast<int>(f.synth.m_triggerId);
        const int version = f.pRuby->GetOutputVersion();
        CString kept;
        f.Run([&](RubyValue) { kept = RubyValueToText(f.pRuby->FindGlobalValue(id)); });
        EXPECT_FALSE(kept.IsEmpty()) << c.code;
        f.synth.GetScheduler()->FireDueTimed();
        EXPECT_EQ(f.Scheduled(), 0u) << c.code;
        f.Run([&](RubyValue) { kept = RubyValueToText(f.pRuby->FindGlobalValue(id)); });
        EXPECT_EQ(kept, "") << c.code;
        EXPECT_EQ(f.pRuby->GetOutputVersion() - version, c.firedVersions) << c.code;
    }
}

TEST(RubyEditClassTest, WorkPostedFromAScriptsOwnThreadRunsAtOnce)
{
    CScriptFixture f;
    EXPECT_EQ(f.Eval("input 0, 1, time + 5"), "");
    ASSERT_EQ(f.Scheduled(), 1u);
    // Cancelling disposes the script-made event through a work item, here from a Ruby Thread
    // while the test thread waits for the item.
    EXPECT_EQ(f.Eval("Thread.new { clearEvents; 7 }.value"), "7");
    EXPECT_EQ(f.Scheduled(), 0u);
}

TEST(RubyEditClassTest, SwitchedOffComponentTakesOnlyForcedEngineRequests)
{
    CScriptFixture f;
    f.AddOutput(kConnectorFloat, "level");
    f.pRuby->SetInterpreterOff(true, false);
    EXPECT_TRUE(f.pRuby->GetErrorText().IsEmpty());
    CString kept;
    f.Run([&](RubyValue) {
        int state = 0;
        f.pRuby->SetGlobalValue(7, RubyEvalProtected("'kept'", state));
    });
    const CRubyEventHooks& hooks = GetRubyEventHooks();
    const int version = f.pRuby->GetOutputVersion();
    hooks.pfnSetOutValue(f.pRuby, 0, 7, hooks.valueTrue);
    EXPECT_EQ(f.pRuby->GetOutputVersion(), version);
    f.Run([&](RubyValue) { kept = RubyValueToText(f.pRuby->FindGlobalValue(7)); });
    EXPECT_EQ(kept, "kept");
    // Releasing a kept value is forced: it must not stay behind while the interpreter is off.
    hooks.pfnRemoveGlobalValue(f.pRuby, 7);
    f.Run([&](RubyValue) { kept = RubyValueToText(f.pRuby->FindGlobalValue(7)); });
    EXPECT_EQ(kept, "");

    f.pRuby->SetInterpreterOff(false, false);
    hooks.pfnSetOutValue(f.pRuby, 0, 7, hooks.valueTrue);
    EXPECT_EQ(f.pRuby->GetOutputVersion(), version + 1);
}
