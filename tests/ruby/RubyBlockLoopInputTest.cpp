// Inputs that reach a script component from the block loop: answered in the same call while the
// interpreter is free, otherwise run in their turn, so that the audio thread never waits long for
// a script another thread runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "core/ConnectorTypes.h"
#include "engine/TimedEvents.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyValues.h"
#include "tests/support/RunModeScope.h"
#include "RubySchematicFixture.h"

namespace {

// One block of the engine on a thread of its own, as the audio thread renders it; true when it
// returned within a few seconds.
bool RenderBlock(CRubySchematic& schematic)
{
    auto rendered = std::async(std::launch::async, [&schematic] { schematic.synth.RenderBlock(16, nullptr, false); });
    return rendered.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
}

// A block, with a value for the script's input due in it.
bool RenderWithInput(CRubySchematic& schematic, CInstRubyEdit* pScript, int value)
{
    auto* pEvent = new CTimedEventValue(pScript);
    pEvent->m_inIndex = 0;
    pEvent->m_value = static_cast<RubyValue>(value) << 1 | 1;   // a Ruby Integer
    schematic.synth.ScheduleEvent(pEvent);
    return RenderBlock(schematic);
}

// What render answers, run while another thread's item holds the interpreter.
template <class F>
bool WhileHeld(F render)
{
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
    const bool bAnswer = render();
    release.set_value();
    holder.join();
    return bAnswer;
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
    EXPECT_EQ(EvalRuby("$got.inspect"), "[1]");

    const bool bReturned = WhileHeld([&] { return RenderWithInput(schematic, pScript, 2); });
    EXPECT_TRUE(bReturned) << "the block waited for the interpreter";
    EXPECT_FALSE(pScript->IsInterpreterOff());
    // Its turn came after the holder's item.
    EXPECT_EQ(EvalRuby("$got.inspect"), "[1, 2]");
}

// A trigger at the first script's input from a block: the outputs its code fires wait for the
// handling's end and then fire once, on the block's thread when the answer came in the same call,
// else from the main thread. The second script records what reaches it.
TEST(RubyBlockLoopInputTest, ATriggersOutputsFireOnceWhereverItsAnswerCame)
{
    const CRunModeScope mode(kRunModeVst3);
    CRubySchematic schematic;
    CInstRubyEdit* pScript = schematic.Add();
    CInstRubyEdit* pSink = schematic.Add();
    CRubySchematic::AddInput(pScript, kConnectorInt, "x");
    CRubySchematic::AddOutput(pScript, kConnectorInt, "twice");
    CRubySchematic::AddInput(pSink, kConnectorInt, "y");
    schematic.Connect(pScript, 0, pSink, 0);
    CRubySchematic::SetCode(pScript, "def event i, v\n  output 0, 2 * $n\nend");
    CRubySchematic::SetCode(pSink, "$fired = []\ndef event i, v\n  $fired << v\nend");
    ASSERT_FALSE(pScript->HasError()) << pScript->GetErrorText().GetString();
    const auto renderTrigger = [&] {
        schematic.synth.ScheduleEvent(new CTimedEventCustom(pScript, "Trigger", [pScript] {
            pScript->L2R_TriggerId(pScript->NewTriggerId(), 0);
        }));
        return RenderBlock(schematic);
    };

    const size_t posted = schematic.Posted();
    EvalRuby("$n = 1");
    // Long enough for a loaded machine to answer in the same call.
    CInstRubyEdit::SetBlockLoopWait(5000);
    const bool bAnswered = renderTrigger();
    CInstRubyEdit::SetBlockLoopWait(0);
    ASSERT_TRUE(bAnswered);
    EXPECT_EQ(EvalRuby("$fired.inspect"), "[2]");
    EXPECT_EQ(schematic.Posted(), posted);

    EvalRuby("$n = 2");
    const bool bReturned = WhileHeld(renderTrigger);
    EXPECT_TRUE(bReturned) << "the block waited for the interpreter";
    // The late answer's output waits on the main thread, and reaches the sink from there.
    EXPECT_EQ(EvalRuby("$fired.inspect"), "[2]");
    EXPECT_EQ(schematic.Posted(), posted + 1);
    schematic.synth.GetScheduler()->PumpPosted();
    EXPECT_EQ(EvalRuby("$fired.inspect"), "[2, 4]");
    EXPECT_EQ(pScript->R2L_GetInt(0, 0), 4);
}

// A block reads the script's plain outputs (Float, Int, Boolean, Point): answered while the
// interpreter is free, and while it is held, without waiting past the bound, with the answers
// they last gave; the reads left over then give the next held read the values they found.
TEST(RubyBlockLoopInputTest, AnOutputReadWhileTheInterpreterIsHeldAnswersItsLastValue)
{
    const CRunModeScope mode(kRunModeVst3);
    CRubySchematic schematic;
    CInstRubyEdit* pScript = schematic.Add();
    CRubySchematic::AddInput(pScript, kConnectorInt, "x");
    for (int type : {kConnectorFloat, kConnectorInt, kConnectorBoolean, kConnectorPoint, kConnectorFloat})
        CRubySchematic::AddOutput(pScript, type, "out");
    CRubySchematic::SetCode(pScript, "def event i, v\n"
                                     "  @outs[0] = v / 4.0\n  @outs[1] = v\n  @outs[2] = v.odd?\n"
                                     "  @outs[3] = [v, -v]\n  @outs[4] = v * 10.0\nend");
    ASSERT_FALSE(pScript->HasError()) << pScript->GetErrorText().GetString();
    const auto setInput = [pScript](int v) {
        CRubyEventValue value;
        value.SetInt(v);
        pScript->PostInputEvent(0, value, 0.0);
    };
    // The first four outputs as one text, read in a block; the fifth is read only when free.
    const auto readInBlock = [&schematic, pScript](bool bFifth) {
        std::string text = "none";
        schematic.synth.ScheduleEvent(new CTimedEventCustom(pScript, "Read", [pScript, bFifth, &text] {
            const Gdiplus::PointF point = pScript->R2L_GetPoint(0, 3);
            text = std::to_string(pScript->R2L_GetFloat(0, 0)) + " " + std::to_string(pScript->R2L_GetInt(0, 1)) +
                   (pScript->R2L_GetBoolean(0, 2) ? " true " : " false ") + std::to_string(point.X) + "," +
                   std::to_string(point.Y);
            if (bFifth)
                text += " " + std::to_string(pScript->R2L_GetFloat(0, 4));
        }));
        EXPECT_TRUE(RenderBlock(schematic)) << "the block waited for the interpreter";
        return text;
    };

    setInput(1);
    CInstRubyEdit::SetBlockLoopWait(5000);
    EXPECT_EQ(readInBlock(false), "0.250000 1 true 1.000000,-1.000000");
    CInstRubyEdit::SetBlockLoopWait(0);
    setInput(2);
    std::string held;
    WhileHeld([&] {
        held = readInBlock(true);
        return true;
    });
    EXPECT_EQ(held, "0.250000 1 true 1.000000,-1.000000 0.000000");
    // The held reads ran after the holder's item, before its post returned.
    WhileHeld([&] {
        held = readInBlock(true);
        return true;
    });
    EXPECT_EQ(held, "0.500000 2 false 2.000000,-2.000000 20.000000");
    EXPECT_FALSE(pScript->IsInterpreterOff());
    EXPECT_EQ(pScript->R2L_GetFloat(0, 4), 20.0f);
}

}  // namespace
