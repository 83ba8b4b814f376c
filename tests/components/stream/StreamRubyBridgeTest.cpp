// The stream and Ruby bridge components in a real engine: their code rendered through the block
// loop, with a real script component receiving the Frames and block sizes they send and sending them
// Frames and Arrays to play.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

#include "components/stream/MultiLineStateData.h"
#include "components/stream/StreamRubyBridge.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "engine/Scheduler.h"
#include "engine/TimedEvents.h"
#include "ruby/RubyEdit.h"
#include "ruby/RubyGlobals.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyValues.h"
#include "StreamRenderRig.h"
#include "tests/plugin/Vst3TestSchematic.h"

using namespace streamrender_test;

namespace {

class StreamRubyBridgeTest : public StreamRenderFixture {
protected:
    // These check which block a script's answer reaches, not the wait's bound: on a loaded machine
    // a script call can take longer than the audio thread's usual wait.
    void SetUp() override
    {
        StreamRenderFixture::SetUp();
        CInstRubyEdit::SetBlockLoopWait(10000);
    }
    void TearDown() override
    {
        CInstRubyEdit::SetBlockLoopWait(0);
        m_synth.SetActiveAudioOutput(nullptr);
        if (m_pScript) {
            auto& contents = m_module.GetContents();
            contents.erase(std::find(contents.begin(), contents.end(), m_pScript));
            m_pScript->ReleaseResources();
        }
        StreamRenderFixture::TearDown();
    }
    // A script component with a Value input and a Value output, running code.
    CInstRubyEdit* AddScript(const char* code)
    {
        m_pScript = dynamic_cast<CInstRubyEdit*>(CreateInstById(CInstRubyEdit::kTypeId, &m_module, nullptr));
        m_pScript->SetContentsIndex(static_cast<short>(m_module.GetContents().size()));
        m_module.GetContents().push_back(m_pScript);
        for (bool input : {true, false}) {
            if (input) {
                m_pScript->OnInputInserted(0);
                auto* pIn = new CConnectorIn(m_pScript, 0, 0, 1);
                pIn->SetType(kConnectorValue);
                m_pScript->GetInputs().push_back(pIn);
            } else {
                m_pScript->OnOutputInserted(0);
                auto* pOut = new CConnectorOut(m_pScript, 0, 42, 1);
                pOut->SetType(kConnectorValue);
                m_pScript->GetOutputs().push_back(pOut);
            }
        }
        CMultiLineStateData state;
        state.m_text = code;
        m_pScript->SetData(&state);
        EXPECT_FALSE(m_pScript->HasError()) << m_pScript->GetErrorText().GetString();
        return m_pScript;
    }
    // The inspect text of Ruby code evaluated on the interpreter thread.
    static CString Eval(const CString& code)
    {
        CString text;
        GetRubyInterpreter()->PostEvent(new CRubyThreadEventCustom(nullptr, [&] {
            int state = 0;
            const RubyValue v = RubyEvalProtected("(" + code + "\n).inspect", state);
            text = state == 0 ? RubyValueToText(v) : "error: " + RubyTakeErrorText();
        }, false, "Test"));
        return text;
    }
    static RubyValue EvalValue(const CString& code)
    {
        RubyValue value = 0;
        GetRubyInterpreter()->PostEvent(new CRubyThreadEventCustom(nullptr, [&] {
            int state = 0;
            value = RubyEvalProtected(code, state);
        }, false, "Test"));
        return value;
    }
    // The code of the registered end points, the ring writer fed with 1, 2, 3 ... one per frame.
    void BuildFed(CInstStreamBase* pFed)
    {
        m_pOutput = std::make_unique<CCellOutput>(&m_synth, std::vector<CConnectorIn*>{});
        m_pOutput->Rebuild(m_synth.NewPassId());
        ASSERT_NE(nullptr, m_pOutput->GetSampleCode());
        const int slot = pFed ? InputSlot(pFed, 0) : 0;
        m_pOutput->m_before = [this, pFed, slot](BYTE* pBlock, int) {
            const float x = static_cast<float>(++m_fed);
            if (pFed)
                PutLanes(pBlock, slot, std::array<float, 4>{x, x, x, x});
        };
        m_synth.SetActiveAudioOutput(m_pOutput.get());
    }
    void RenderBlock(int nFrames)
    {
        std::vector<float> left(static_cast<size_t>(nFrames)), right(static_cast<size_t>(nFrames));
        float* outputs[] = {left.data(), right.data()};
        SBlockIO io;
        io.ppOutputs = outputs;
        io.nOutputs = 2;
        m_synth.RenderBlock(nFrames, &io, false);
        EXPECT_EQ(nullptr, GetCodeFaultInfo().pFaultAddress);
        Flush();
    }
    // What the audio side handed over has been taken to and from Ruby.
    static void Flush() { EXPECT_TRUE(FlushRubyBridges()); }
    static void SendValue(CInst* p, int input, RubyValue value)
    {
        CTimedEventValue event;
        event.m_value = value;
        p->T_Event(&event, input);
        Flush();
    }

    CInstRubyEdit* m_pScript = nullptr;
    int m_fed = 0;
};

const char* const kRecorder = "$got = []\ndef event i, v\n  $got << (v.is_a?(Frame) ? [v.object_id, v.to_array] : v)\nend";

TEST_F(StreamRubyBridgeTest, NamesAndConnectorsFollowTheForm)
{
    struct Case {
        WORD id;
        const char* name;
        const char* description;
        int inputs, outputs;
    };
    const Case cases[] = {
        {1033, "Ruby to Mono", "Plays the samples a Ruby component sends as a mono stream", 1, 1},
        {1035, "Frame Clock", "Sends the number of samples of each audio block, for a Ruby component to fill", 0, 1},
        {1034, "Mono to Frame", "Collects a mono stream into frames of samples for Ruby, one per audio block", 1, 1},
        {1036, "Mono to Frame", "Collects a mono stream into frames of samples for Ruby, at the size the sync input asks",
         2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CInstStreamFrame* p = AddBuilt(c.id);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(p->GetName(), c.name);
        EXPECT_EQ(p->GetDescription(), c.description);
        EXPECT_EQ(p->GetInputCount(), c.inputs);
        EXPECT_EQ(p->GetOutputCount(), c.outputs);
    }
}

// Before the interpreter runs there is no Frame to send, so nothing goes out; once it runs, the
// first send makes the Frame.
TEST_F(StreamRubyBridgeTest, ToFrameWaitsForTheInterpreter)
{
    if (FindRubyInterpreter() && FindRubyInterpreter()->IsStarted())
        GTEST_SKIP() << "the interpreter of this process already runs";
    auto* p = dynamic_cast<CInstStreamToRuby*>(AddBuilt(1036));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(p->GetFrame(), 0u);
    p->SendFrame(16);
    Flush();
    EXPECT_EQ(m_synth.GetScheduler()->GetScheduledCount(), 0u);

    StartRubyThread();
    p->SendFrame(16);
    Flush();
    EXPECT_NE(p->GetFrame(), 0u);
    EXPECT_EQ(m_synth.GetScheduler()->GetScheduledCount(), 1u);
    EXPECT_TRUE(RubyIsClassNamed(p->GetFrame(), "Frame"));
}

// 1034 sends the block it just rendered, the newest 4096 samples of a longer one, always as the
// same object refilled.
TEST_F(StreamRubyBridgeTest, ToFrameSendsEveryBlockToAScript)
{
    AddScript(kRecorder);
    auto* p = dynamic_cast<CInstStreamToRuby*>(AddBuilt(1034));
    ASSERT_NE(nullptr, p);
    Connect(p->GetOutput(0), m_pScript->GetInput(0));
    BuildFed(p);
    RenderBlock(64);
    RenderBlock(32);
    RenderBlock(8192);
    RenderBlock(1);
    EXPECT_EQ(p->GetWritePosition(), (64 + 32 + 8192 + 1) % 4096);
    // Each frame arrives in the block after the one it holds.
    EXPECT_EQ(Eval("$got.size"), "3");
    EXPECT_EQ(Eval("$got.map { |id, s| id }.uniq.size"), "1");
    EXPECT_EQ(Eval("$got.map { |id, s| s.size }"), "[64, 32, 4096]");
    EXPECT_EQ(Eval("[$got[0][1].first, $got[0][1].last, $got[1][1].first, $got[1][1].last]"),
              "[1.0, 64.0, 65.0, 96.0]");
    // The 4096 newest of the 8192: they wrap round the ring's end.
    EXPECT_EQ(Eval("s = $got[2][1]; [s.first, s.last, s.each_cons(2).all? { |a, b| b == a + 1 }]"),
              "[4193.0, 8288.0, true]");
}

TEST_F(StreamRubyBridgeTest, SyncedToFrameSendsWhatTheRequestAsks)
{
    AddScript(kRecorder);
    auto* p = dynamic_cast<CInstStreamToRuby*>(AddBuilt(1036));
    ASSERT_NE(nullptr, p);
    Connect(p->GetOutput(0), m_pScript->GetInput(0));
    BuildFed(p);
    RenderBlock(100);
    EXPECT_EQ(m_synth.GetScheduler()->GetScheduledCount(), 0u);
    struct Case {
        const char* request;
        size_t sent;
    };
    const Case cases[] = {{"3", 1}, {"0", 0}, {"-5", 0}, {"5000", 1}, {"2.0", 0}, {"'4'", 0}, {"nil", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        SendValue(p, 1, EvalValue(c.request));
        EXPECT_EQ(m_synth.GetScheduler()->GetScheduledCount(), c.sent);
        RenderBlock(1);
    }
    // Input 0 is the stream: a value there sends nothing.
    SendValue(p, 0, EvalValue("8"));
    EXPECT_EQ(m_synth.GetScheduler()->GetScheduledCount(), 0u);
    EXPECT_EQ(Eval("$got.map { |id, s| s.size }"), "[3, 4096]");
    EXPECT_EQ(Eval("$got[0][1]"), "[98.0, 99.0, 100.0]");
    // Ruby to hold: 100 + 3 frames fed when 5000 was asked; the newest 4096 of them.
    EXPECT_EQ(Eval("[$got[1][1].first, $got[1][1].last, $got[1][1].count(0.0)]"), "[0.0, 103.0, 3993]");
}

// The ring start: read position + largest request - n, brought into the ring.
TEST_F(StreamRubyBridgeTest, ToMonoPlacesFramesAheadOfThePlayer)
{
    StartRubyThread();
    struct Case {
        int played;
        int request;
        const char* value;
        int start;
        int count;
    };
    const Case cases[] = {
        {100, 512, "Frame.new(512).fill_sine", 100, 512},
        {0, 256, "Frame.new(1000).fill_sine", 7448, 1000},
        {8000, 256, "Frame.new(600).fill_sine", (8000 + 256 - 600) % 8192, 600},
        {0, 256, "Frame.new(9000).fill_sine", 256 - 8192 + 8192, 8192},
        {5, 256, "[0.5, 'abc', nil, 2]", 5 + 256 - 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        auto* p = dynamic_cast<CInstStreamRubyToMono*>(AddBuilt(1033));
        ASSERT_NE(nullptr, p);
        Build({p->GetOutput(0)});
        Run(c.played);
        ASSERT_EQ(p->GetReadPosition(), c.played);
        p->OnBlockStart(c.request);
        p->OnBlockStart(c.request / 2);
        EXPECT_EQ(p->GetLargestRequest(), c.request);
        const RubyValue value = EvalValue(CString("$kept = ") + c.value);
        SendValue(p, 0, value);
        // Placed by the next block start, which here asks for no more than before.
        p->OnBlockStart(c.request / 2);
        std::vector<float> expected(static_cast<size_t>(c.count));
        if (RubyIsClassNamed(value, "Frame")) {
            int n = 0;
            const float* pFrame = RubyFrameSamples(value, n);
            std::copy(pFrame, pFrame + c.count, expected.begin());
        } else {
            expected = {0.5f, 0.0f, 0.0f, 2.0f};
        }
        const float* pRing = p->GetRing();
        for (int i = 0; i < c.count; ++i) {
            ASSERT_EQ(pRing[(c.start + i) % 8192], expected[static_cast<size_t>(i)]) << i;
        }
        if (c.count < 8192) {
            EXPECT_EQ(pRing[(c.start + c.count) % 8192], 0.0f);
        }
    }
}

TEST_F(StreamRubyBridgeTest, ToMonoIgnoresWhatIsNoFrame)
{
    StartRubyThread();
    auto* p = dynamic_cast<CInstStreamRubyToMono*>(AddBuilt(1033));
    ASSERT_NE(nullptr, p);
    for (const char* code : {"nil", "false", "7", "'abc'", "[]", "Frame.new(0)", "{a: 1}"})
        SendValue(p, 0, EvalValue(CString("$kept = ") + code));
    SendValue(p, 1, EvalValue("$kept = [1, 2, 3]"));
    CTimedEventBase notAValue;
    p->T_Event(&notAValue, 0);
    Flush();
    p->OnBlockStart(256);
    const float* pRing = p->GetRing();
    EXPECT_EQ(std::count(pRing, pRing + 8192, 0.0f), 8192);
}

// A script fills each block the clock asks for and the stream plays it from the start of the next
// block, round the whole ring. The pull answers read the ring.
TEST_F(StreamRubyBridgeTest, ScriptFramesPlayFromTheNextBlock)
{
    AddScript("def event i, v\n  output 0, Frame.new(Array.new(v) { |k| 1000 * $n.to_i + k })\n"
              "  $n = $n.to_i + 1\nend");
    auto* pClock = dynamic_cast<CInstStreamRubyToMono*>(AddBuilt(1035));
    auto* pPlayer = dynamic_cast<CInstStreamRubyToMono*>(AddBuilt(1033));
    auto* pPlain = dynamic_cast<CInstStreamRubyToMono*>(AddBuilt(1033));
    ASSERT_TRUE(pClock && pPlayer && pPlain);
    Connect(pClock->GetOutput(0), m_pScript->GetInput(0));
    Connect(m_pScript->GetOutput(0), pPlayer->GetInput(0));
    Build({pPlayer->GetOutput(0), pPlain->GetOutput(0)});
    m_synth.SetActiveAudioOutput(m_pOutput.get());
    std::vector<float> played;
    const int slot = OutputSlot(pPlayer, 0);
    m_pOutput->m_after = [&](const BYTE* pBlock, int) { played.push_back(GetLanes<float>(pBlock, slot)[3]); };
    const int blocks = 33;
    for (int b = 0; b < blocks; ++b)
        RenderBlock(256);
    ASSERT_EQ(played.size(), 256u * blocks);
    EXPECT_EQ(played[255], 0.0f);
    for (int b = 0; b + 1 < blocks; ++b)
        for (int k : {0, 17, 255})
            EXPECT_EQ(played[static_cast<size_t>(256 * (b + 1) + k)], static_cast<float>(1000 * b + k)) << b << " " << k;
    // The last frame played went round to the ring's start.
    EXPECT_EQ(pPlayer->R2L_GetFloat(0, 0), 31200.0f);
    EXPECT_EQ(pPlayer->R2L_GetFloat(0, 2), 31000.0f);
    EXPECT_EQ(pPlayer->R2L_GetInt(0, 0), 31200);
    EXPECT_EQ(pPlayer->R2L_GetInt(0, 1), 256 * blocks % 8192);
    EXPECT_EQ(pPlain->GetLargestRequest(), 256);
    // The plain player makes no requests: the clock's are all the script heard.
    EXPECT_EQ(Eval("$n"), "33");
}

// A removed Frame slot stops being a root before its memory goes: a collection afterwards reads
// nothing freed, and a Frame the script kept lives on.
TEST_F(StreamRubyBridgeTest, ToFrameLetsGoOfItsFrame)
{
    AddScript("$kept = nil\ndef event i, v\n  $kept = v\nend");
    auto p = std::make_unique<CInstStreamToRuby>(1036, &m_module, nullptr);
    p->SetContentsIndex(static_cast<short>(m_module.GetContents().size()));
    m_module.GetContents().push_back(p.get());
    Connect(p->GetOutput(0), m_pScript->GetInput(0));
    BuildFed(p.get());
    RenderBlock(8);
    SendValue(p.get(), 1, EvalValue("4"));
    RenderBlock(1);
    EXPECT_EQ(Eval("$kept.to_array"), "[5.0, 6.0, 7.0, 8.0]");
    m_synth.SetActiveAudioOutput(nullptr);
    m_pOutput.reset();
    auto& contents = m_module.GetContents();
    contents.erase(std::find(contents.begin(), contents.end(), p.get()));
    p.reset();
    EXPECT_EQ(Eval("GC.start; $kept.to_array"), "[5.0, 6.0, 7.0, 8.0]");
}

// The plug-in's process with both bridges, while another thread's item holds the interpreter: the
// blocks render all the same (a wait for the interpreter would never return), and what was handed
// over arrives once it is let go.
TEST_F(StreamRubyBridgeTest, AHeldInterpreterHoldsUpNoBlockOfThePlugin)
{
    StartRubyThread();
    vst3_test::CRampSchematic schematic;
    ASSERT_TRUE(schematic.AddRamp());
    CInstCustom* pModule = schematic.Module();
    CInst* pRamp = nullptr;
    CInst* pLeft = nullptr;
    for (CInst* p : pModule->GetModuleContents().GetInsts()) {
        if (p->GetTypeId() == kAllOutTypeId && !pLeft)
            pLeft = p;
        else if (p->GetTypeId() != kAllOutTypeId)
            pRamp = p;
    }
    ASSERT_TRUE(pRamp && pLeft);
    for (WORD id : {WORD(1034), WORD(1033)}) {
        CInst* p = CreateInstById(id, pModule, nullptr);
        ASSERT_NE(p, nullptr);
        pModule->GetModuleContents().AddInst(p);
        if (id == 1034)
            pModule->AddLink(pRamp->GetOutput(1), p->GetInput(0))->NotifyEnds();
        else
            pModule->AddLink(p->GetOutput(0), pLeft->GetInput(0))->NotifyEnds();
    }
    std::unique_ptr<CVst3Plugin> pPlugin = vst3_test::LoadPlugin(schematic);
    ASSERT_NE(pPlugin, nullptr);
    CInstStreamToRuby* pToFrame = nullptr;
    CInstStreamRubyToMono* pPlayer = nullptr;
    for (CInst* p : pPlugin->GetRoot()->GetModuleContents().GetInsts()) {
        if (auto* pTo = dynamic_cast<CInstStreamToRuby*>(p))
            pToFrame = pTo;
        if (auto* pFrom = dynamic_cast<CInstStreamRubyToMono*>(p))
            pPlayer = pFrom;
    }
    ASSERT_TRUE(pToFrame && pPlayer);
    vst3_test::CRunModeScope mode;

    constexpr int kFrames = 64;
    std::vector<float> left(kFrames), right(kFrames);
    float* channels[2] = {left.data(), right.data()};
    qvst::AudioBusBuffers out = vst3_test::MakeBus(2, channels);
    auto process = [&] {
        qvst::ProcessData data = vst3_test::MakeProcessData(kFrames, &out, nullptr, nullptr);
        return pPlugin->process(data) == qvst::kResultOk;
    };
    const auto post = [](std::function<void()> f) {
        return GetRubyInterpreter()->PostEvent(new CRubyThreadEventCustom(nullptr, std::move(f), false, "Test"));
    };
    RubyValue frame = 0;
    ASSERT_TRUE(post([&frame] {
        int state = 0;
        frame = RubyEvalProtected("$kept = Frame.new(Array.new(64) { |k| 0.5 * (k + 1) })", state);
    }));

    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<bool> held{false};
    std::thread holder([gate, post, &held] {
        post([gate, &held] {
            held = true;
            gate.wait();
        });
    });
    while (!held)
        std::this_thread::yield();
    // The Frame reaches the player in the first block.
    auto* pEvent = new CTimedEventValue(pPlayer);
    pEvent->m_value = frame;
    pPlugin->GetSynth()->ScheduleEvent(pEvent);
    auto rendered = std::async(std::launch::async, [&] {
        int blocks = 0;
        while (blocks < 100 && process())
            ++blocks;
        return blocks;
    });
    const bool bReturned = rendered.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    release.set_value();
    holder.join();
    EXPECT_TRUE(bReturned) << "the blocks waited for the interpreter";
    EXPECT_EQ(rendered.get(), 100);

    ASSERT_TRUE(FlushRubyBridges());
    // Placed at the next block start to end where the player will be after the largest block it
    // expects (256 until a larger one came): on top of the ramp in the fourth block from there.
    std::vector<float> played;
    for (int b = 0; b < 4; ++b) {
        ASSERT_TRUE(process());
        for (int k = 0; k < kFrames; ++k)
            played.push_back(left[k] - right[k]);
    }
    for (int k = 0; k < 4 * kFrames; ++k)
        ASSERT_EQ(played[k], k < 3 * kFrames ? 0.0f : 0.5f * static_cast<float>(k - 3 * kFrames + 1)) << k;
    ASSERT_TRUE(FlushRubyBridges());
    std::vector<float> inFrame;
    ASSERT_TRUE(post([&] {
        int n = 0;
        if (const float* p = RubyFrameSamples(pToFrame->GetFrame(), n))
            inFrame.assign(p, p + n);
    }));
    EXPECT_EQ(inFrame, right);
}

} // namespace
