// Script calls that outlive their caller: in the editor a negative "Ruby timeout" lets the caller
// stop waiting while the script runs on. What the call writes must then land in memory of its own
// (the sanitizer stage runs these with stack-use-after-return detection), and what a component
// asks of the collector must reach it however busy the interpreter is.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "codeeditor/ColourSpan.h"
#include "core/ConnectorTypes.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "plugin/RunMode.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyValues.h"
#include "tests/support/ArchiveBytes.h"
#include "RubySchematicFixture.h"

namespace {

const char* const kSlowCode =
    "def saveState\n  sleep 0.4 if $slow\n  'script state'\nend\n"
    "def loadState v\n  sleep 0.4 if $slow\n  $loaded = v\nend\n"
    "def parse text, format\n  sleep 0.4 if $slow\nend\n"
    "def slow\n  sleep 0.4 if $slow\n  42\nend\n"
    "def slowDone\n  sleep 0.4 if $slow\n  $done = true\nend\n"
    "def draw v\n  sleep 0.4 if $slow\n  v.fill([255, 0, 0])\nend\n"
    "class SlowText\n  def to_s\n    sleep 0.4 if $slow\n    'text'\n  end\nend\n"
    "@outs[0] = SlowText.new";

bool RunOnInterpreter(const std::function<void()>& f)
{
    return GetRubyInterpreter()->PostEvent(new CRubyThreadEventCustom(nullptr, f, false, "Test"));
}

void SetSlow(bool slow)
{
    ASSERT_TRUE(RunOnInterpreter([slow] {
        int state = 0;
        RubyEvalProtected(slow ? "$slow = true" : "$slow = false", state);
    }));
}

// A busy interpreter refuses a waiting post at once; this one comes back once it has finished.
bool WaitUntilIdle()
{
    for (int i = 0; i < 1000; ++i)
        if (RunOnInterpreter([] {}))
            return true;
    return false;
}

class RubyEditTimeoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_mode = GetRunMode();
        SetRunMode(kRunModeEditor);
        GetAppSettings().m_nRubyTimeout = -100;
    }
    void TearDown() override
    {
        EXPECT_TRUE(WaitUntilIdle());
        SetSlow(false);
        SetRunMode(m_mode);
    }
    CInstRubyEdit* AddSlow()
    {
        CInstRubyEdit* p = m_schematic.Add();
        CRubySchematic::AddOutput(p, kConnectorString, "text");
        CRubySchematic::SetCode(p, kSlowCode);
        EXPECT_FALSE(p->HasError()) << p->GetErrorText().GetString();
        return p;
    }

    CRubySchematic m_schematic;
    int m_mode = 0;
};

}  // namespace

TEST_F(RubyEditTimeoutTest, CallsPastTheWaitWriteNothingOfTheCallers)
{
    struct Case {
        const char* name;
        std::function<void(CInstRubyEdit*)> call;
    };
    const Case cases[] = {
        {"method", [](CInstRubyEdit* p) {
             // Rewritten after the return, the record shows whether the late call still wrote it.
             auto pResult = std::make_unique<CRubyEventValue>();
             CRubyEventValue args[2];
             args[0].SetString("an argument");
             p->PostRunMethod(*pResult, "slow", 2, args);
             EXPECT_EQ(pResult->m_kind, 0);
             pResult->SetString("the caller's");
             EXPECT_TRUE(WaitUntilIdle());
             EXPECT_EQ(pResult->m_text, "the caller's");
         }},
        {"string output", [](CInstRubyEdit* p) { EXPECT_EQ(p->R2L_GetString(0, 0), ""); }},
        {"draw", [](CInstRubyEdit* p) {
             // The late fill would land in the caller's graphics, here kept to be looked at.
             Gdiplus::Bitmap target(16, 16, PixelFormat32bppARGB);
             Gdiplus::Graphics g(&target);
             p->L2R_Draw(0, &g, Gdiplus::PointF(0, 0), 8.0f, nullptr, 0, -1);
             EXPECT_TRUE(WaitUntilIdle());
             Gdiplus::Color pixel;
             target.GetPixel(4, 4, &pixel);
             EXPECT_EQ(pixel.GetValue(), 0u);
         }},
        {"parse", [](CInstRubyEdit* p) {
             CLineSpanTable table;
             p->GetParser()->Parse(&p->GetEditorWindow(), table);
             EXPECT_TRUE(table.empty());
         }},
        {"load", [](CInstRubyEdit* p) {
             SetSlow(false);
             const Bytes record = SaveRecord(*p);
             SetSlow(true);
             EXPECT_EQ(LoadRecord(*p, record, 171), CInstRubyEdit::kTypeId);
             // Not known to be taken: kept for the next save.
             EXPECT_FALSE(p->GetKeptState().empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstRubyEdit* p = AddSlow();
        p->GetEditorWindow().SetText(p->GetCode());
        SetSlow(true);
        c.call(p);
        EXPECT_TRUE(p->IsInterpreterOff());
        EXPECT_TRUE(WaitUntilIdle());
        SetSlow(false);
    }
}

// The save that ran out of time lands with the component: the next record holds the script's state.
TEST_F(RubyEditTimeoutTest, ALateSaveReachesTheNextRecord)
{
    CInstRubyEdit* p = AddSlow();
    const Bytes onTime = SaveRecord(*p);
    SetSlow(true);
    SaveRecord(*p);
    ASSERT_TRUE(p->IsInterpreterOff());
    ASSERT_TRUE(WaitUntilIdle());
    const Bytes late = SaveRecord(*p);

    // Loaded with every script off, the records keep their states as they are.
    GetAppSettings().m_bForceOffAllRuby = true;
    std::vector<std::vector<BYTE>> states;
    for (const Bytes* pRecord : {&onTime, &late}) {
        CInstRubyEdit* pCopy = m_schematic.Add();
        EXPECT_EQ(LoadRecord(*pCopy, *pRecord, 171), CInstRubyEdit::kTypeId);
        states.push_back(pCopy->GetKeptState());
    }
    EXPECT_FALSE(states[0].empty());
    EXPECT_EQ(states[0], states[1]);
}

// Registered while the interpreter is held by another thread, the roots keep the component's
// values through a collection; deleted meanwhile, its object no longer reaches it and the freed
// memory is no root.
TEST_F(RubyEditTimeoutTest, RootsReachTheCollectorWhileTheInterpreterIsBusy)
{
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    RubyValue deletedObject = 0;
    CInstRubyEdit* pDeleted = AddSlow();
    // A global keeps the deleted component's object alive, as a script may.
    ASSERT_TRUE(RunOnInterpreter([&] {
        deletedObject = pDeleted->GetRubyObject();
        int state = 0;
        RubyInstanceEvalProtected(deletedObject, "$deleted = self", state);
    }));
    std::thread holder([gate] { RunOnInterpreter([gate] { gate.wait(); }); });
    // Held: a waiting post is refused.
    while (RunOnInterpreter([] {}))
        std::this_thread::yield();
    auto& contents = m_schematic.root.GetModuleContents().GetInsts();
    contents.erase(std::find(contents.begin(), contents.end(), pDeleted));
    delete pDeleted;
    CInstRubyEdit* pMade = m_schematic.Add();
    release.set_value();
    holder.join();
    ASSERT_TRUE(WaitUntilIdle());

    CRubySchematic::AddOutput(pMade, kConnectorString, "text");
    pMade->SetInterpreterOff(false, false);
    CRubySchematic::SetCode(pMade, "@outs[0] = 'abc' * 3");
    ASSERT_TRUE(RunOnInterpreter([&] {
        int state = 0;
        RubyEvalProtected("GC.start; $deleted = nil", state);
        EXPECT_EQ(RubyGetComponent(deletedObject), nullptr);
        EXPECT_EQ(RubyGetComponent(pMade->GetRubyObject()), pMade);
    }));
    EXPECT_EQ(pMade->R2L_GetString(0, 0), "abcabcabc");
}

// Deleted outright while a call that ran past the wait still runs: the deletion waits for the
// call to end, so that it never reaches freed memory; the interpreter is free again at once.
TEST_F(RubyEditTimeoutTest, DeletingAComponentWaitsForItsLateCall)
{
    CInstRubyEdit* p = AddSlow();
    ASSERT_TRUE(RunOnInterpreter([] {
        int state = 0;
        RubyEvalProtected("$done = false", state);
    }));
    SetSlow(true);
    CRubyEventValue result;
    p->PostRunMethod(result, "slowDone", 0, nullptr);
    EXPECT_EQ(result.m_kind, 0);
    auto& contents = m_schematic.root.GetModuleContents().GetInsts();
    contents.erase(std::find(contents.begin(), contents.end(), p));
    delete p;
    bool bDone = false;
    EXPECT_TRUE(RunOnInterpreter([&bDone] {
        int state = 0;
        bDone = RubyEvalProtected("$done", state) == RubyEvalProtected("true", state);
    }));
    EXPECT_TRUE(bDone);
}
