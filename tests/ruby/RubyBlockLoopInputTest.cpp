// Inputs that reach a script component from the block loop: answered in the same call while the
// interpreter is free, otherwise run in their turn, so that the audio thread never waits long for
// a script another thread runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "core/ConnectorTypes.h"
#include "engine/TimedEvents.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyValues.h"
#include "tests/support/RunModeScope.h"
#include "RubySchematicFixture.h"

namespace {

CString Eval(const char* code)
{
    CString text;
    GetRubyInterpreter()->PostEvent(new CRubyThreadEventCustom(nullptr, [&] {
        int state = 0;
        const RubyValue v = RubyEvalProtected(code, state);
        text = state == 0 ? RubyValueToText(v) : "error";
    }, false, "Test"));
    return text;
}

// One block of the engine on a thread of its own, as the audio thread renders it, with a value
// for the script's input due in it; true when the block returned within a few seconds.
bool RenderWithInput(CRubySchematic& schematic, CInstRubyEdit* pScript, int value)
{
    auto* pEvent = new CTimedEventValue(pScript);
    pEvent->m_inIndex = 0;
    pEvent->m_value = static_cast<RubyValue>(value) << 1 | 1;   // a Ruby Integer
    schematic.synth.ScheduleEvent(pEvent);
    auto rendered = std::async(std::launch::async, [&schematic] { schematic.synth.RenderBlock(16, nullptr, false); });
    const bool bReturned = rendered.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    return bReturned;
}

TEST(RubyBlockLoopInputTest, AnInputWhileTheInterpreterIsHeldRunsOnceItIsFree)
{
    const CRunModeScope mode(kRunModeVst3);
    CRubySchematic schematic;
    CInstRubyEdit* pScript = schematic.Add();
    CRubySchematic::AddInput(pScript, kConnectorValue, "x");
    CRubySchematic::SetCode(pScript, "$got = []\ndef event i, v\n  $got << v\nend");
    ASSERT_FALSE(pScript->HasError()) << pScript->GetErrorText().GetString();

    // Free: the script has the value when the block ends.
    ASSERT_TRUE(RenderWithInput(schematic, pScript, 1));
    EXPECT_EQ(Eval("$got.inspect"), "[1]");

    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<bool> bHeld{false};
    std::thread holder([gate, &bHeld] {
        GetRubyInterpreter()->PostEvent(new CRubyThreadEventCustom(nullptr, [gate, &bHeld] {
            bHeld = true;
            gate.wait();
        }, false, "Test"));
    });
    while (!bHeld)
        std::this_thread::yield();
    const bool bReturned = RenderWithInput(schematic, pScript, 2);
    release.set_value();
    holder.join();
    EXPECT_TRUE(bReturned) << "the block waited for the interpreter";
    EXPECT_FALSE(pScript->IsInterpreterOff());
    // Its turn came after the holder's item.
    EXPECT_EQ(Eval("$got.inspect"), "[1, 2]");
}

}  // namespace
