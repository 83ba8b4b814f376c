// Mono to poly with real voices: a mono stream of the main code read in every lane of every voice,
// the starting cell, the component without an engine and the end-point search through it.
#include <gtest/gtest.h>

#include "PolyToMonoFixture.h"
#include "components/stream/StreamMonoToPoly.h"
#include "core/StreamForwarding.h"

using namespace polytomono_test;

namespace {

using Lanes = std::array<float, 4>;

class StreamMonoToPolyTest : public PolyToMonoFixture {};

// Voices -> add <- mono to poly; the add feeds a Mono4 sum. Two full voice processes each see the
// mono stream's lane 0 in all four lanes.
TEST_F(StreamMonoToPolyTest, EveryVoiceReadsLaneZeroOfTheMonoStream)
{
    CPolyAdd* pAdd = Own(std::make_unique<CPolyAdd>(&m_module));
    auto* pMono = AddEnd<CInst>(1167, nullptr);
    auto* pToPoly = dynamic_cast<CInstStreamMonoToPoly*>(pMono);
    ASSERT_NE(nullptr, pToPoly);
    Connect(m_pVoices->GetOutput(0), pAdd->GetInput(0));
    Connect(pToPoly->GetOutput(0), pAdd->GetInput(1));
    CInstStreamPolyToMonoBase* pSum = AddEnd(1173, pAdd->GetOutput(0));
    ASSERT_NE(nullptr, pSum);
    BuildSound({pSum->GetOutput(0)});
    for (int i = 0; i < 8; ++i)
        StartVoice();
    ASSERT_EQ(2, m_pVoices->GetVoicePool().GetProcessCount());

    const int monoSlot = pToPoly->GetInput(0)->GetOffset(m_synth.NewPassId());
    auto x = [](int frame) { return 0.5f + static_cast<float>(frame); };
    const auto got = RenderEnd(pSum, 6, [&](BYTE* pBlock, int frame) {
        PutLanes(pBlock, monoSlot, Lanes{x(frame), -7, -8, -9});
    });
    // The voices run with the end point's code, before the main code of the sample writes the
    // cell: they read the value written most recently, and 1, 2, 3, 4 before the first.
    EXPECT_EQ((Lanes{2, 4, 6, 8}), got[0]);
    for (int k = 1; k < 6; ++k)
        EXPECT_EQ((Lanes{2 * x(k - 1), 2 * x(k - 1), 2 * x(k - 1), 2 * x(k - 1)}), got[k]) << k;
    EXPECT_EQ((Lanes{x(5), x(5), x(5), x(5)}), (Lanes{pToPoly->GetCell()[0], pToPoly->GetCell()[1],
                                                      pToPoly->GetCell()[2], pToPoly->GetCell()[3]}));
}

TEST_F(StreamMonoToPolyTest, WithoutAnEngineItReservesItsSlotAndWritesNoCode)
{
    CInstCustom bare{0, nullptr, nullptr, nullptr};
    CInstStreamMonoToPoly p(1167, &bare, nullptr);
    EXPECT_EQ(nullptr, p.GetMonoModule());
    EXPECT_EQ(nullptr, p.GetPolyModule());
    EXPECT_EQ((Lanes{1, 2, 3, 4}), (Lanes{p.GetCell()[0], p.GetCell()[1], p.GetCell()[2], p.GetCell()[3]}));
    int size = 12608;
    p.R2L_AllocateOffsets(1, size, 0);
    EXPECT_EQ(12608 + 32, size);
    EXPECT_EQ(12608, p.R2L_GetOffset(1, 0));
    BYTE buffer[64] = {};
    CCodeSink sink;
    sink.BindBytes(buffer, sizeof buffer);
    for (int section = 0; section < 4; ++section) {
        p.R2L_Compile(1, section, sink, 0);
        p.Compile(1, section, sink);
    }
    EXPECT_EQ(0, sink.GetSize());
    bare.GetContents().clear();
}

// The search passes through once per id from either side; an end point behind it is found.
TEST_F(StreamMonoToPolyTest, SearchReachesThroughOncePerId)
{
    auto* pToPoly = dynamic_cast<CInstStreamMonoToPoly*>(AddEnd<CInst>(1167, nullptr));
    ASSERT_NE(nullptr, pToPoly);
    CInstStreamPolyToMonoBase* pEnd = AddEnd(8, pToPoly->GetOutput(0));
    ASSERT_NE(nullptr, pEnd);
    for (bool bFromOutput : {true, false}) {
        const DWORD id = m_synth.NewPassId();
        CPolyEndPointSet first, second;
        if (bFromOutput) {
            pToPoly->R2L_GetPolyStreamEndPoints(id, first, 0);
            pToPoly->L2R_GetPolyStreamEndPoints(id, second, 0);
        } else {
            pToPoly->L2R_GetPolyStreamEndPoints(id, first, 0);
            pToPoly->R2L_GetPolyStreamEndPoints(id, second, 0);
        }
        ASSERT_EQ(1u, first.GetEndPoints().size()) << bFromOutput;
        EXPECT_EQ(static_cast<IPolyStreamEndPoint*>(pEnd), first.GetEndPoints()[0]);
        EXPECT_TRUE(second.GetEndPoints().empty()) << bFromOutput;
    }
    EXPECT_TRUE(pToPoly->L2R_StreamIsActive(0, 0));
    EXPECT_FALSE(pToPoly->GetName().IsEmpty());
}

} // namespace
