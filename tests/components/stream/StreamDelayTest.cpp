// The delays rendered through the engine: the delay line's length rules (clamping, the extra sample
// of its stage-1 read), the clears on a length change and on a rebuild, and the one-sample delay,
// also closing a feedback loop around ordinary stream code.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "asm/CodeModule.h"
#include "components/stream/StreamDelay.h"
#include "StreamRenderRig.h"

using namespace streamrender_test;

namespace {

constexpr WORD kIntSourceId = 894;

// A component with one Int output that answers a fixed value.
class CIntSource : public CInst {
public:
    explicit CIntSource(CInstCustom* pParent) : CInst(kIntSourceId, pParent, nullptr) {}
    int R2L_GetInt(DWORD id, int index) override
    {
        (void)id, (void)index;
        return m_value;
    }
    int m_value = 0;
};

void RegisterIntSource()
{
    if (GetInstSymbol(kIntSourceId))
        return;
    CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kIntSourceId);
    p->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 6));
    p->AddOutput(1, kConnectorInt, "", "");
}

// The input of frame k, distinct per lane and frame; never 0.
template <class T> std::array<T, 4> Signal(int k)
{
    return {T(k + 1), T(-(k + 1)), T(0.5 * (k + 1)), T(1000 + k)};
}

class StreamDelayFixture : public StreamRenderFixture {
protected:
    void SetUp() override
    {
        StreamRenderFixture::SetUp();
        RegisterIntSource();
    }
    CInstStreamDelayLine* AddDelay(WORD typeId, std::optional<int> length)
    {
        auto* p = dynamic_cast<CInstStreamDelayLine*>(AddById(typeId));
        if (p && length) {
            m_pLength = Add<CIntSource>();
            m_pLength->m_value = *length;
            Connect(m_pLength->GetOutput(0), p->GetInput(1));
        }
        return p;
    }
    // The rendered frames against the input delayed by `frames` samples (zeros before it); the
    // input of frame k is Signal(k + firstFrame).
    template <class T> void ExpectDelayed(CInstStreamBase* p, int nFrames, int frames, int firstFrame = 0)
    {
        const int slot = InputSlot(p, 0);
        const auto got = Collect<T>(p, 0, nFrames,
                                    [&](BYTE* pBlock, int k) { PutLanes(pBlock, slot, Signal<T>(k + firstFrame)); });
        ASSERT_EQ(static_cast<size_t>(nFrames), got.size());
        for (int k = 0; k < nFrames; ++k) {
            const std::array<T, 4> want = k >= frames ? Signal<T>(k - frames + firstFrame) : std::array<T, 4>{};
            ASSERT_EQ(want, got[k]) << "frame " << k;
        }
    }
    void ExpectDelayedAs(bool bDouble, CInstStreamBase* p, int nFrames, int frames, int first = 0)
    {
        if (bDouble)
            ExpectDelayed<double>(p, nFrames, frames, first);
        else
            ExpectDelayed<float>(p, nFrames, frames, first);
    }
    CIntSource* m_pLength = nullptr;
};

struct SLengthCase {
    const char* pszName;
    WORD typeId;
    std::optional<int> length;   // none: the input stays unlinked
    int expectedFrames;
};

void PrintTo(const SLengthCase& c, std::ostream* os) { *os << c.pszName; }

const SLengthCase kLengthCases[] = {
    {"Unlinked", 77, std::nullopt, 1},
    {"Zero", 77, 0, 1},
    {"Negative", 1141, -25, 1},
    {"Seven", 77, 7, 7},
    {"SevenDouble", 1141, 7, 7},
    {"UnlinkedDouble", 1141, std::nullopt, 1},
    {"Huge", 77, 1000000, 262143},
    {"LastFrame", 1141, 262143, 262143},
    {"OnePastLast", 1141, 262144, 262143},
};

class StreamDelayLength : public StreamDelayFixture, public ::testing::WithParamInterface<SLengthCase> {};

// Init (and the link's trigger) reads the length; a value that goes in at sample n leaves at n + length + 1.
TEST_P(StreamDelayLength, LengthIsClampedAndAddsTheStageOneSample)
{
    const SLengthCase& c = GetParam();
    CInstStreamDelayLine* pDelay = AddDelay(c.typeId, c.length);
    ASSERT_NE(nullptr, pDelay);
    ASSERT_NE(nullptr, pDelay->GetCodeModule());
    ASSERT_FALSE(pDelay->GetCodeModule()->m_failed);
    pDelay->Init();
    EXPECT_EQ(c.expectedFrames, pDelay->GetLengthFrames());
    if (c.expectedFrames > 100)
        return;
    Build({pDelay->GetOutput(0)});
    ExpectDelayedAs(c.typeId == 1141, pDelay, 40, c.expectedFrames + 1);
}

INSTANTIATE_TEST_SUITE_P(Delays, StreamDelayLength, ::testing::ValuesIn(kLengthCases),
                         [](const ::testing::TestParamInfo<SLengthCase>& info) { return info.param.pszName; });

struct SDelayClass {
    const char* pszName;
    WORD typeId;
    bool bDouble;
};

void PrintTo(const SDelayClass& c, std::ostream* os) { *os << c.pszName; }

class StreamDelayLine : public StreamDelayFixture, public ::testing::WithParamInterface<SDelayClass> {};

// The buffer is cleared when the length changes: nothing from before the change comes out, only
// what entered afterwards, at the new length.
TEST_P(StreamDelayLine, LengthChangeClearsTheBuffer)
{
    const SDelayClass& c = GetParam();
    CInstStreamDelayLine* pDelay = AddDelay(c.typeId, 20);
    ASSERT_NE(nullptr, pDelay);
    pDelay->Init();
    Build({pDelay->GetOutput(0)});
    ExpectDelayedAs(c.bDouble, pDelay, 30, 21);
    m_pLength->m_value = 5;
    pDelay->L2R_TriggerId(pDelay->NewTriggerId(), 1);
    EXPECT_EQ(5, pDelay->GetLengthFrames());
    ExpectDelayedAs(c.bDouble, pDelay, 30, 6, 500);
}

// A rebuild of the sound code starts the line with silence and its read position at 0.
TEST_P(StreamDelayLine, RebuildRestartsWithSilence)
{
    const SDelayClass& c = GetParam();
    CInstStreamDelayLine* pDelay = AddDelay(c.typeId, 3);
    ASSERT_NE(nullptr, pDelay);
    pDelay->Init();
    Build({pDelay->GetOutput(0)});
    ExpectDelayedAs(c.bDouble, pDelay, 10, 4);
    m_pOutput->Rebuild(m_synth.NewPassId());
    ExpectDelayedAs(c.bDouble, pDelay, 10, 4, 100);
}

// Two delay lines keep their own buffers and lengths while sharing one assembled module.
TEST_P(StreamDelayLine, InstancesKeepTheirOwnBuffers)
{
    const SDelayClass& c = GetParam();
    CInstStreamDelayLine* pShort = AddDelay(c.typeId, 2);
    CInstStreamDelayLine* pLong = AddDelay(c.typeId, 9);
    ASSERT_TRUE(pShort && pLong);
    ASSERT_NE(pShort->GetBuffer(), pLong->GetBuffer());
    pShort->Init();
    pLong->Init();
    EXPECT_EQ(2, pShort->GetLengthFrames());
    EXPECT_EQ(9, pLong->GetLengthFrames());
    Build({pShort->GetOutput(0), pLong->GetOutput(0)});
    // Both fed the same signal from their own unlinked inputs.
    m_pOutput->m_before = [&](BYTE* pBlock, int k) {
        for (CInstStreamBase* p : {static_cast<CInstStreamBase*>(pShort), static_cast<CInstStreamBase*>(pLong)}) {
            if (c.bDouble)
                PutLanes(pBlock, InputSlot(p, 0), Signal<double>(k));
            else
                PutLanes(pBlock, InputSlot(p, 0), Signal<float>(k));
        }
    };
    std::vector<double> shortLane0, longLane0;
    m_pOutput->m_after = [&](const BYTE* pBlock, int) {
        if (c.bDouble) {
            shortLane0.push_back(GetLanes<double>(pBlock, OutputSlot(pShort, 0))[0]);
            longLane0.push_back(GetLanes<double>(pBlock, OutputSlot(pLong, 0))[0]);
        } else {
            shortLane0.push_back(GetLanes<float>(pBlock, OutputSlot(pShort, 0))[0]);
            longLane0.push_back(GetLanes<float>(pBlock, OutputSlot(pLong, 0))[0]);
        }
    };
    Run(20);
    ASSERT_EQ(20u, shortLane0.size());
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(k >= 3 ? k - 2 : 0, shortLane0[k]) << k;
        EXPECT_EQ(k >= 10 ? k - 9 : 0, longLane0[k]) << k;
    }
}

// Without an engine there is no module and the length operations change nothing.
TEST_P(StreamDelayLine, WithoutAnEngineNothingHappens)
{
    const SDelayClass& c = GetParam();
    CInstCustom orphan(0, nullptr, nullptr, nullptr);
    std::unique_ptr<CInst> p(CreateInstById(c.typeId, &orphan, nullptr));
    auto* pDelay = dynamic_cast<CInstStreamDelayLine*>(p.get());
    ASSERT_NE(nullptr, pDelay);
    EXPECT_EQ(nullptr, pDelay->GetCodeModule());
    pDelay->Init();
    pDelay->L2R_TriggerId(1, 1);
    EXPECT_EQ(CInstStreamDelayLine::kDefaultFrames, pDelay->GetLengthFrames());
    EXPECT_EQ(c.typeId, pDelay->GetTypeId());
}

const SDelayClass kLineClasses[] = {{"Float", 77, false}, {"Double", 1141, true}};

INSTANTIATE_TEST_SUITE_P(Delays, StreamDelayLine, ::testing::ValuesIn(kLineClasses),
                         [](const ::testing::TestParamInfo<SDelayClass>& info) { return info.param.pszName; });

class StreamDelaySample : public StreamDelayFixture, public ::testing::WithParamInterface<SDelayClass> {};

// The output of sample n is the input of sample n - 1; the first output is 0.
TEST_P(StreamDelaySample, OutputIsThePreviousInput)
{
    const SDelayClass& c = GetParam();
    CInstStreamFrame* pDelay = AddById(c.typeId);
    ASSERT_NE(nullptr, pDelay);
    ASSERT_NE(nullptr, pDelay->GetCodeModule());
    Build({pDelay->GetOutput(0)});
    ExpectDelayedAs(c.bDouble, pDelay, 20, 1);
}

const SDelayClass kSampleClasses[] = {{"Float", 30, false}, {"Double", 1143, true}};

INSTANTIATE_TEST_SUITE_P(Delays, StreamDelaySample, ::testing::ValuesIn(kSampleClasses),
                         [](const ::testing::TestParamInfo<SDelayClass>& info) { return info.param.pszName; });

class StreamDelayFeedback : public StreamDelayFixture {};

// Around ordinary stream code that adds 1, the one-sample delay closes the loop: its stage-1 read
// comes before the code and its stage-3 write after it, so the loop counts 1, 2, 3, ...
TEST_F(StreamDelayFeedback, SampleDelayClosesALoopAroundStreamCode)
{
    CInstStreamFrame* pDelay = AddById(30);
    ASSERT_NE(nullptr, pDelay);
    CInstStreamCode* pCode = AddCode(
        kAsmCodeTypeId, "streamin x; streamout y; float one=1; movaps xmm0,x; addps xmm0,one; movaps y,xmm0;");
    ASSERT_EQ(1, pCode->GetInputCount());
    ASSERT_EQ(2, pCode->GetOutputCount());
    Connect(pDelay->GetOutput(0), pCode->GetInput(0));
    Connect(pCode->GetOutput(1), pDelay->GetInput(0));
    Build({pCode->GetOutput(1), pDelay->GetOutput(0)});
    std::vector<float> sums, delayed;
    m_pOutput->m_after = [&](const BYTE* pBlock, int) {
        sums.push_back(GetLanes<float>(pBlock, OutputSlot(pCode, 1))[2]);
        delayed.push_back(GetLanes<float>(pBlock, OutputSlot(pDelay, 0))[2]);
    };
    Run(12);
    ASSERT_EQ(12u, sums.size());
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(static_cast<float>(k + 1), sums[k]) << k;
        EXPECT_EQ(static_cast<float>(k), delayed[k]) << k;
    }
}

} // namespace
