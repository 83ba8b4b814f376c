// The wave memory readers and writers and the wave-table reader rendered through the engine: a
// source hands them blocks (or a memory array), the code reads and writes the blocks' floats, and a
// refresh after a change of block makes the running code see the new one.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "asm/CodeModule.h"
#include "core/InstFactory.h"
#include "components/stream/StreamWaveMemory.h"
#include "engine/EngineMutex.h"
#include "StreamRenderRig.h"
#include "support/StreamOracle.h"

using namespace streamrender_test;

namespace {

constexpr WORD kMemSourceId = 885;

// Output 0 Mem, output 1 MemArray, output 2 Int, output 3 FloatArray.
class CMemSource : public CInst {
public:
    explicit CMemSource(CInstCustom* pParent) : CInst(kMemSourceId, pParent, nullptr) {}
    CMemBlock* R2L_GetMem(DWORD, int) override { return m_pBlock; }
    std::vector<CMemBlock*>* R2L_GetMemArray(DWORD, int) override { return &m_array; }
    int R2L_GetInt(DWORD, int) override { return m_int; }
    std::vector<float>* R2L_GetFloatArray(DWORD, int) override { return &m_floats; }
    CMemBlock* m_pBlock = nullptr;
    std::vector<CMemBlock*> m_array;
    int m_int = 0;
    std::vector<float> m_floats;
};

void RegisterMemSource()
{
    if (GetInstSymbol(kMemSourceId))
        return;
    CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kMemSourceId);
    p->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 8));
    p->AddOutput(1, kConnectorMem, "", "");
    p->AddOutput(3, kConnectorMemArray, "", "");
    p->AddOutput(5, kConnectorInt, "", "");
    p->AddOutput(7, kConnectorFloatArray, "", "");
}

// Floats in a 16-byte aligned buffer of the test, with a block over them.
struct SFloats {
    SFloats(std::vector<float> v, int channels) : values(std::move(v))
    {
        bytes.assign((values.size() * 4 + 15) / 16 * 16 + 16, 0);
        p = reinterpret_cast<float*>((reinterpret_cast<std::uintptr_t>(bytes.data()) + 15) / 16 * 16);
        std::memcpy(p, values.data(), values.size() * 4);
        block = std::make_unique<CMemBlock>(p, static_cast<UINT>(values.size() * 4), channels);
    }
    std::vector<float> values;
    std::vector<BYTE> bytes;
    float* p = nullptr;
    std::unique_ptr<CMemBlock> block;
};

std::vector<float> Iota(int n, float from = 1)
{
    std::vector<float> v;
    for (int i = 0; i < n; ++i)
        v.push_back(from + float(i));
    return v;
}

class StreamWaveMemoryTest : public StreamRenderFixture {
protected:
    void SetUp() override
    {
        StreamRenderFixture::SetUp();
        RegisterMemSource();
        m_pSource = Add<CMemSource>();
    }
    CInstStreamFrame* MakeFed(WORD typeId, int sourceOutput = 0)
    {
        CInstStreamFrame* p = AddBuilt(typeId);
        if (p)
            Connect(m_pSource->GetOutput(sourceOutput), p->GetInput(0));
        return p;
    }
    // Runs one frame with the lanes of input 1 (and more inputs); both outputs' lanes.
    std::array<std::array<float, 4>, 2> Frame(CInstStreamFrame* p, const std::vector<std::array<float, 4>>& inputs)
    {
        std::array<std::array<float, 4>, 2> out{};
        m_pOutput->m_before = [&](BYTE* pBlock, int) {
            for (size_t i = 0; i < inputs.size(); ++i)
                PutLanes(pBlock, InputSlot(p, static_cast<int>(i) + 1), inputs[i]);
        };
        m_pOutput->m_after = [&](const BYTE* pBlock, int) {
            for (int k = 0; k < 2 && k < p->GetOutputCount(); ++k)
                out[k] = GetLanes<float>(pBlock, OutputSlot(p, k));
        };
        Run(1);
        m_pOutput->m_before = nullptr;
        m_pOutput->m_after = nullptr;
        return out;
    }
    void Refresh(CInstStreamFrame* p) { p->L2R_TriggerId(p->NewTriggerId(), 0); }
    CInst* AddEvent(WORD typeId)
    {
        std::unique_ptr<CInst> pOwned(CreateInstById(typeId, &m_module, nullptr));
        CInst* p = pOwned.get();
        if (!p)
            return nullptr;
        p->SetContentsIndex(static_cast<short>(m_module.GetContents().size()));
        m_module.GetContents().push_back(p);
        m_parts.push_back(std::move(pOwned));
        return p;
    }

    CMemSource* m_pSource = nullptr;
};

TEST_F(StreamWaveMemoryTest, WaveReadRoundsAndLimitsTheIndex)
{
    CInstStreamFrame* p = MakeFed(451);
    ASSERT_NE(nullptr, p);
    SFloats mono({1, 2, 3, 4}, 1);
    m_pSource->m_pBlock = mono.block.get();
    Build({p->GetOutput(0), p->GetOutput(1)});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto got = Frame(p, {{1.5f, 2.5f, 9, -3}});
    EXPECT_EQ((std::array<float, 4>{3, 3, 4, 1}), got[0]);
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ((std::array<float, 4>{1, 2, 1, 4}), Frame(p, {{nan, 1.2f, 0.5f, 3.5f}})[0]);
    // Stereo: pairs; 3.2 is limited to the last frame, 3.
    SFloats stereo(Iota(8, 0), 2);
    m_pSource->m_pBlock = stereo.block.get();
    Refresh(p);
    got = Frame(p, {{3, 3.2f, 0, 1.6f}});
    EXPECT_EQ((std::array<float, 4>{6, 6, 0, 4}), got[0]);
    EXPECT_EQ((std::array<float, 4>{7, 7, 1, 5}), got[1]);
    // Three channels are read as pairs and never past the block: 12 floats give frames 0 to 5.
    SFloats three(Iota(12, 0), 3);
    m_pSource->m_pBlock = three.block.get();
    Refresh(p);
    got = Frame(p, {{100, 5, 2, 0}});
    EXPECT_EQ((std::array<float, 4>{10, 10, 4, 0}), got[0]);
    EXPECT_EQ((std::array<float, 4>{11, 11, 5, 1}), got[1]);
    // No memory: the outputs keep their last values.
    m_pSource->m_pBlock = nullptr;
    Refresh(p);
    EXPECT_EQ(got, Frame(p, {{0, 0, 0, 0}}));
}

TEST_F(StreamWaveMemoryTest, HopReadsEveryTwoToTheKSamples)
{
    auto* p = dynamic_cast<CInstStreamWaveReadHop*>(MakeFed(532));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0, p->GetHopMask());
    Connect(m_pSource->GetOutput(2), p->GetInput(2));
    // The exponent is held to 0 .. 12.
    for (const auto& c : {std::array<int, 2>{2, 3}, {20, 4095}, {-1, 0}, {12, 4095}, {0, 0}}) {
        m_pSource->m_int = c[0];
        p->L2R_TriggerId(p->NewTriggerId(), 2);
        EXPECT_EQ(c[1], p->GetHopMask()) << c[0];
    }
    // Entry k holds 10 + k, so no read is mistaken for the output's start value.
    SFloats mono(Iota(64, 10), 1);
    m_pSource->m_pBlock = mono.block.get();
    Build({p->GetOutput(0)});
    auto run = [&](int n) {
        std::vector<float> got;
        m_pOutput->m_before = [&](BYTE* pBlock, int k) {
            const float index = float(k);
            PutLanes(pBlock, InputSlot(p, 1), std::array<float, 4>{index, index, index, index});
        };
        m_pOutput->m_after = [&](const BYTE* pBlock, int) { got.push_back(GetLanes<float>(pBlock, OutputSlot(p, 0))[0]); };
        Run(n);
        return got;
    };
    // Exponent 2: a read on every 4th sample counter, the output held between.
    m_pSource->m_int = 2;
    p->L2R_TriggerId(p->NewTriggerId(), 2);
    std::vector<float> got = run(20);
    int reads = 0;
    for (int k = 0; k < 20; ++k) {
        if (got[k] == float(10 + k)) {
            ++reads;
            if (k >= 4) {
                EXPECT_EQ(float(10 + k - 4), got[k - 1]) << k;
            }
        } else if (k > 0) {
            EXPECT_EQ(got[k - 1], got[k]) << k;
        }
    }
    EXPECT_EQ(5, reads);
    // Exponent 0: every sample.
    m_pSource->m_int = -1;
    p->L2R_TriggerId(p->NewTriggerId(), 0);
    EXPECT_EQ(Iota(6, 10), run(6));
}

TEST_F(StreamWaveMemoryTest, WritersStoreInsideTheBlockOnly)
{
    CInstStreamFrame* pMono = MakeFed(355);
    CInstStreamFrame* pStereo = MakeFed(345);
    ASSERT_TRUE(pMono && pStereo);
    SFloats four({0, 0, 0, 0}, 1);
    SFloats six({0, 0, 0, 0, 0, 0}, 2);
    m_pSource->m_pBlock = four.block.get();
    Build({pMono->GetOutput(0)});
    // A mono process writes lane 0 only; the value passes through in every lane.
    auto out = Frame(pMono, {{3, 0, 1, 2}, {7, 8, 9, 10}});
    EXPECT_EQ((std::array<float, 4>{7, 8, 9, 10}), out[0]);
    EXPECT_EQ((std::vector<float>{0, 0, 0, 7}), std::vector<float>(four.p, four.p + 4));
    Frame(pMono, {{3.4f, 3.4f, 3.4f, 3.4f}, {5, 5, 5, 5}});
    EXPECT_EQ(7.0f, four.p[3]);
    Frame(pMono, {{2.6f, 2.6f, 2.6f, 2.6f}, {6, 6, 6, 6}});
    EXPECT_EQ(6.0f, four.p[3]);
    Frame(pMono, {{-2, -2, -2, -2}, {1, 1, 1, 1}});
    EXPECT_EQ((std::vector<float>{1, 0, 0, 6}), std::vector<float>(four.p, four.p + 4));
    // When lane 0 is not written the other lanes are tried in turn.
    Frame(pMono, {{3.5f, 1, 2, 2}, {8, 8, 8, 8}});
    EXPECT_EQ((std::vector<float>{1, 8, 8, 6}), std::vector<float>(four.p, four.p + 4));
    // Without a block the value still passes.
    m_pSource->m_pBlock = nullptr;
    Refresh(pMono);
    EXPECT_EQ((std::array<float, 4>{4, 4, 4, 4}), Frame(pMono, {{0, 0, 0, 0}, {4, 4, 4, 4}})[0]);
    EXPECT_EQ(1.0f, four.p[0]);

    m_pSource->m_pBlock = six.block.get();
    Build({pStereo->GetOutput(0), pStereo->GetOutput(1)});
    out = Frame(pStereo, {{2, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}});
    EXPECT_EQ((std::array<float, 4>{1, 1, 1, 1}), out[0]);
    EXPECT_EQ((std::array<float, 4>{2, 2, 2, 2}), out[1]);
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0, 1, 2}), std::vector<float>(six.p, six.p + 6));
    Frame(pStereo, {{2.5f, 2.5f, 2.5f, 2.5f}, {9, 9, 9, 9}, {9, 9, 9, 9}});
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0, 1, 2}), std::vector<float>(six.p, six.p + 6));
}

TEST_F(StreamWaveMemoryTest, ArrayReadPicksABlockPerLane)
{
    CInstStreamFrame* p = MakeFed(1183, 1);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(1183, p->GetTypeId());
    SFloats first({10, 11, 12, 13}, 1);
    SFloats third(Iota(8, 30), 2);
    m_pSource->m_array = {first.block.get(), nullptr, third.block.get()};
    Build({p->GetOutput(0), p->GetOutput(1)});
    auto out = Frame(p, {{0, 2, -5, 7}, {1, 2, 9, 3}});
    EXPECT_EQ((std::array<float, 4>{11, 34, 13, 36}), out[0]);
    EXPECT_EQ((std::array<float, 4>{11, 35, 13, 37}), out[1]);
    // All lanes on the missing block: nothing is written for that sample.
    EXPECT_EQ(out, Frame(p, {{1, 1, 1, 1}, {0, 0, 0, 0}}));
    // Lane 3 on a good block, lane 2 on the missing one: lane 3 is read, lanes 2 to 0 keep theirs.
    const auto mixed = Frame(p, {{0, 0, 1, 2}, {0, 0, 0, 0}});
    EXPECT_EQ((std::array<float, 4>{11, 34, 13, 30}), mixed[0]);
    // An empty array writes nothing; a trigger at any input refills.
    m_pSource->m_array.clear();
    p->L2R_TriggerId(p->NewTriggerId(), 2);
    EXPECT_EQ(mixed, Frame(p, {{0, 0, 0, 0}, {0, 0, 0, 0}}));
}

// ---- wave-table reader ----------------------------------------------------------------------------

// b tables of 2b floats, table w holding w + (sample / 2b) (a ramp within each table).
std::vector<float> Tables(int b)
{
    std::vector<float> v;
    for (int w = 0; w < b; ++w)
        for (int s = 0; s < 2 * b; ++s)
            v.push_back(float(w) + float(s) / float(2 * b));
    return v;
}

TEST_F(StreamWaveMemoryTest, TableReaderCellsFollowTheBlock)
{
    auto* p = dynamic_cast<CInstStreamTableRead*>(MakeFed(1184));
    ASSERT_NE(nullptr, p);
    SFloats tables(Tables(64), 1);
    ASSERT_EQ(32768u, tables.block->m_nSize);
    m_pSource->m_pBlock = tables.block.get();
    Refresh(p);
    EXPECT_EQ(128.0f, p->GetSampleMul());
    EXPECT_EQ(63.0f, p->GetWaveLimit());
    EXPECT_EQ(127, p->GetSampleMask());
    EXPECT_EQ(63, p->GetWaveMask());
    EXPECT_EQ(7, p->GetBits());
    struct SCase {
        long long bytes;
        int b;
    };
    for (const SCase& c : {SCase{32768, 64}, SCase{8 * 48 * 48, 32}, SCase{8, 1}, SCase{7, 0}, SCase{8 * 65 * 65, 64}})
        EXPECT_EQ(c.b, CInstStreamTableRead::TableCount(c.bytes)) << c.bytes;
}

TEST_F(StreamWaveMemoryTest, TableReaderPicksTheTableAndInterpolates)
{
    auto* p = dynamic_cast<CInstStreamTableRead*>(MakeFed(1184));
    ASSERT_NE(nullptr, p);
    SFloats tables(Tables(64), 1);
    m_pSource->m_pBlock = tables.block.get();
    Build({p->GetOutput(0)});
    Refresh(p);
    // The first sample reads at phase 0 (offset 0): x = 0, so the table's entries 0 and 1 at t = 0.5.
    const auto first = Frame(p, {{0.01f, 0.3f, 0.01f, 0.3f}, {0, 0, 0.5f, 0.5f}, {0, 0, 0, 0}})[0];
    auto table = [](float v) { return std::floor(v); };
    EXPECT_EQ(62.0f, table(first[0]));
    EXPECT_NEAR(3.0f, table(first[1]), 1.0f);
    // Half a table later with an offset of 0.5: 64 samples on, t = 0.5.
    EXPECT_NEAR(62.0f + 64.5f / 128.0f, first[2], 1e-5f);
    EXPECT_NEAR(0.5f / 128.0f, first[0] - 62.0f, 1e-5f);
    // No block: the output holds.
    m_pSource->m_pBlock = nullptr;
    Refresh(p);
    EXPECT_EQ(first, Frame(p, {{0.01f, 0.3f, 0.01f, 0.3f}, {0, 0, 0, 0}, {0, 0, 0, 0}})[0]);
}

// The oracle takes an exact reciprocal, so the frequencies stay away from the table boundaries, where
// the code's estimate could pick the neighbour. Lane 3 runs backwards from frame 20 (a negative
// phase and table index, folded by the masks).
TEST_F(StreamWaveMemoryTest, TableReaderFollowsTheOracle)
{
    auto* p = dynamic_cast<CInstStreamTableRead*>(MakeFed(1184));
    ASSERT_NE(nullptr, p);
    std::vector<float> t;
    for (int i = 0; i < 64 * 128; ++i)
        t.push_back(std::sin(float(i) * 0.37f) + float(i / 128));
    SFloats tables(t, 1);
    m_pSource->m_pBlock = tables.block.get();
    Build({p->GetOutput(0)});
    Refresh(p);
    constexpr int kFrames = 40;
    auto freq = [](int k) {
        return k < 20 ? std::array<float, 4>{0.013f, 0.07f, 0.21f, 0.9f} : std::array<float, 4>{0.3f, 0, 0.45f, -0.07f};
    };
    auto offset = [](int k) {
        return k < 20 ? std::array<float, 4>{0, 0.25f, -0.1f, 0.6f} : std::array<float, 4>{0.5f, -0.3f, 0.125f, -0.7f};
    };
    auto sync = [](int k, int lane) { return lane == 2 && (k == 5 || k == 6 || k == 11); };
    std::vector<std::array<float, 4>> got;
    m_pOutput->m_before = [&](BYTE* pBlock, int k) {
        PutLanes(pBlock, InputSlot(p, 1), freq(k));
        PutLanes(pBlock, InputSlot(p, 2), offset(k));
        PutLanes(pBlock, InputSlot(p, 3), Masks(sync(k, 0), sync(k, 1), sync(k, 2), sync(k, 3)));
    };
    m_pOutput->m_after = [&](const BYTE* pBlock, int) { got.push_back(GetLanes<float>(pBlock, OutputSlot(p, 0))); };
    Run(kFrames);
    m_pOutput->m_before = nullptr;
    m_pOutput->m_after = nullptr;
    ASSERT_EQ(size_t(kFrames), got.size());
    std::vector<OracleCase> cases;
    for (int lane = 0; lane < 4; ++lane) {
        std::vector<float> f, o, s, actual;
        for (int k = 0; k < kFrames; ++k) {
            f.push_back(freq(k)[size_t(lane)]);
            o.push_back(offset(k)[size_t(lane)]);
            s.push_back(sync(k, lane) ? 1.0f : 0.0f);
            actual.push_back(got[size_t(k)][size_t(lane)]);
        }
        cases.push_back(OracleCase("tableread", "lane " + std::to_string(lane))
                            .Numbers("tables", t)
                            .Number("b", 64)
                            .Numbers("freq", f)
                            .Numbers("offset", o)
                            .Numbers("sync", s)
                            .Numbers("actual", actual)
                            .Number("atol", 1e-5));
    }
    TempDir dir;
    EXPECT_EQ("", RunStreamOracle(dir, cases));
}

// A block deleted behind a running reader: the memory variable hears of it and is cleared in the
// process, so the code holds its output instead of reading the bytes that are going.
TEST_F(StreamWaveMemoryTest, ADeletedBlockIsNotReadAgain)
{
    CInstStreamFrame* p = MakeFed(451);
    ASSERT_NE(nullptr, p);
    SFloats mono({1, 2, 3, 4}, 1);
    m_pSource->m_pBlock = mono.block.get();
    Build({p->GetOutput(0)});
    EXPECT_EQ((std::array<float, 4>{1, 2, 3, 4}), Frame(p, {{0, 1, 2, 3}})[0]);
    // The owner deletes the block (and would free the bytes); here the bytes stay to show a read.
    m_pSource->m_pBlock = nullptr;
    mono.block.reset();
    for (int i = 0; i < 4; ++i)
        mono.p[i] = 99;
    EXPECT_EQ((std::array<float, 4>{1, 2, 3, 4}), Frame(p, {{0, 1, 2, 3}})[0]);
    // A new block and a refresh: read again, and watched again.
    SFloats next({5, 6, 7, 8}, 1);
    m_pSource->m_pBlock = next.block.get();
    Refresh(p);
    EXPECT_EQ((std::array<float, 4>{8, 7, 6, 5}), Frame(p, {{3, 2, 1, 0}})[0]);
    m_pSource->m_pBlock = nullptr;
    next.block.reset();
    next.p[0] = 99;
    EXPECT_EQ((std::array<float, 4>{8, 7, 6, 5}), Frame(p, {{0, 0, 0, 0}})[0]);
}

// The same through a memory array: the deleted block's entry is cleared, the others still read.
TEST_F(StreamWaveMemoryTest, ADeletedArrayBlockIsNotReadAgain)
{
    CInstStreamFrame* p = MakeFed(1183, 1);
    ASSERT_NE(nullptr, p);
    SFloats first({10, 11, 12, 13}, 1);
    SFloats second({20, 21, 22, 23}, 1);
    m_pSource->m_array = {first.block.get(), second.block.get(), first.block.get()};
    Build({p->GetOutput(0)});
    EXPECT_EQ((std::array<float, 4>{10, 21, 12, 23}), Frame(p, {{0, 1, 2, 1}, {0, 1, 2, 3}})[0]);
    // Watched once, though listed twice.
    EXPECT_EQ(1u, first.block->m_dependents.size());
    first.block.reset();
    for (int i = 0; i < 4; ++i)
        first.p[i] = 99;
    EXPECT_EQ((std::array<float, 4>{20, 21, 22, 23}), Frame(p, {{1, 1, 1, 1}, {0, 1, 2, 3}})[0]);
    EXPECT_EQ((std::array<float, 4>{20, 21, 22, 23}), Frame(p, {{0, 0, 2, 2}, {0, 1, 2, 3}})[0]);
    // A refresh with another list lets go of the blocks it no longer exposes.
    m_pSource->m_array = {nullptr};
    Refresh(p);
    EXPECT_TRUE(second.block->m_dependents.empty());
}

// A memory array's producer deletes its blocks behind the running reader: the slices of a source
// that goes are cleared from the code's tables before their bytes can go.
TEST_F(StreamWaveMemoryTest, SlicesOfADeletedSourceAreNotReadAgain)
{
    CInst* pSlicer = AddEvent(362);
    ASSERT_NE(nullptr, pSlicer);
    Connect(m_pSource->GetOutput(0), pSlicer->GetInput(0));
    Connect(m_pSource->GetOutput(2), pSlicer->GetInput(1));
    CInstStreamFrame* p = AddBuilt(1183);
    ASSERT_NE(nullptr, p);
    Connect(pSlicer->GetOutput(0), p->GetInput(0));
    SFloats source(Iota(8, 1), 1);
    m_pSource->m_pBlock = source.block.get();
    m_pSource->m_int = 4;
    pSlicer->L2R_TriggerId(pSlicer->NewTriggerId(), 1);
    Build({p->GetOutput(0)});
    const auto before = Frame(p, {{0, 1, 0, 1}, {0, 1, 2, 3}})[0];
    EXPECT_EQ((std::array<float, 4>{1, 6, 3, 8}), before);
    m_pSource->m_pBlock = nullptr;
    source.block.reset();
    EXPECT_EQ(nullptr, pSlicer->R2L_GetMemArray(0, 0));
    for (int i = 0; i < 8; ++i)
        source.p[i] = 99;
    EXPECT_EQ(before, Frame(p, {{0, 1, 0, 1}, {3, 2, 1, 0}})[0]);
}

// Audio flows through a schematic of the memory parts: a float array becomes a block, the block is
// cut into slices and also stored in a wave array, and two array readers play them on a real audio
// thread while this thread keeps replacing and freeing the blocks. Every sample read is one the
// producers wrote. The generated code is not instrumented by AddressSanitizer, so a read of freed
// bytes shows as a changed sample; the engine's side of the freeing runs under it in test.sh.
TEST_F(StreamWaveMemoryTest, ArrayReadersPlayTheMemoryArraysWhileTheyChange)
{
    CInst* pToMem = AddEvent(457);
    CInst* pSlicer = AddEvent(362);
    CInst* pWaves = AddEvent(537);
    ASSERT_TRUE(pToMem && pSlicer && pWaves);
    Connect(m_pSource->GetOutput(3), pToMem->GetInput(0));
    Connect(pToMem->GetOutput(0), pSlicer->GetInput(0));
    Connect(m_pSource->GetOutput(2), pSlicer->GetInput(1));
    Connect(m_pSource->GetOutput(2), pWaves->GetInput(0));
    Connect(m_pSource->GetOutput(2), pWaves->GetInput(3));
    Connect(pToMem->GetOutput(0), pWaves->GetInput(4));
    // A third reader plays slices of a block the test owns, deleted at the end without a firing,
    // as when its producer goes.
    CInst* pOwnSlicer = AddEvent(362);
    ASSERT_NE(nullptr, pOwnSlicer);
    Connect(m_pSource->GetOutput(0), pOwnSlicer->GetInput(0));
    Connect(m_pSource->GetOutput(2), pOwnSlicer->GetInput(1));
    CInstStreamFrame* pSlices = AddBuilt(1183);
    CInstStreamFrame* pStored = AddBuilt(1183);
    CInstStreamFrame* pOwned = AddBuilt(1183);
    ASSERT_TRUE(pSlices && pStored && pOwned);
    Connect(pSlicer->GetOutput(0), pSlices->GetInput(0));
    Connect(pWaves->GetOutput(0), pStored->GetInput(0));
    Connect(pOwnSlicer->GetOutput(0), pOwned->GetInput(0));
    std::vector<float> own;
    for (int i = 0; i < 32; ++i)
        own.push_back(float(5000 + i));
    auto pOwnBlock = std::make_unique<SFloats>(own, 1);
    m_pSource->m_pBlock = pOwnBlock->block.get();

    // Generation g holds g * 100 + i at sample i; 0 is what a reader holds before it read anything.
    auto produce = [&](int generation, int samples) {
        m_pSource->m_floats.clear();
        for (int i = 0; i < samples; ++i)
            m_pSource->m_floats.push_back(float(generation * 100 + i));
        pToMem->L2R_TriggerId(pToMem->NewTriggerId(), 0);
        // Slot 1 of two, so the reader's array index matters.
        m_pSource->m_int = 2;
        pWaves->L2R_TriggerId(pWaves->NewTriggerId(), 1);
        m_pSource->m_int = 1;
        pWaves->L2R_TriggerId(pWaves->NewTriggerId(), 5);
        m_pSource->m_int = 8;
        pSlicer->L2R_TriggerId(pSlicer->NewTriggerId(), 1);
    };
    produce(1, 32);
    pOwnSlicer->L2R_TriggerId(pOwnSlicer->NewTriggerId(), 1);
    Build({pSlices->GetOutput(0), pStored->GetOutput(0), pOwned->GetOutput(0)});
    // Slices of 8 samples: slice 1 from sample 8 on; the stored wave whole.
    const std::array<float, 4> sliceIndex{0, 1, 1, 3}, sliceSample{0, 2, 7, 5};
    const std::array<float, 4> slotIndex{1, 1, 1, 1}, slotSample{0, 3, 20, 31};
    m_pOutput->m_before = [&](BYTE* pBlock, int) {
        PutLanes(pBlock, InputSlot(pSlices, 1), sliceIndex);
        PutLanes(pBlock, InputSlot(pSlices, 2), sliceSample);
        PutLanes(pBlock, InputSlot(pStored, 1), slotIndex);
        PutLanes(pBlock, InputSlot(pStored, 2), slotSample);
        PutLanes(pBlock, InputSlot(pOwned, 1), sliceIndex);
        PutLanes(pBlock, InputSlot(pOwned, 2), sliceSample);
    };
    std::atomic<int> strange{0}, played{0};
    std::array<float, 4> lastSlices{}, lastStored{}, lastOwned{};
    m_pOutput->m_after = [&](const BYTE* pBlock, int) {
        lastSlices = GetLanes<float>(pBlock, OutputSlot(pSlices, 0));
        lastStored = GetLanes<float>(pBlock, OutputSlot(pStored, 0));
        lastOwned = GetLanes<float>(pBlock, OutputSlot(pOwned, 0));
        for (const auto& lanes : {lastSlices, lastStored, lastOwned})
            for (float v : lanes) {
                const int n = int(v);
                if (float(n) != v || n < 0 || n % 100 >= 32)
                    ++strange;
                else if (n != 0)
                    ++played;
            }
    };
    m_synth.SetActiveAudioOutput(m_pOutput.get());
    CRenderThread audio(m_synth);
    for (int generation = 2; generation < 300; ++generation) {
        // Every fifth round the array goes empty: the block, its slices and the stored wave are freed.
        produce(generation, generation % 5 == 0 ? 0 : 32);
        std::this_thread::yield();
    }
    produce(7, 32);
    audio.WaitForBlocks(2);
    const std::array<float, 4> owned = lastOwned;
    {
        // The owner deletes its block and frees the bytes under the engine mutex; the slices go
        // with the block and the third reader must not read them again.
        CEngineLock lock(g_engineMutex);
        m_pSource->m_pBlock = nullptr;
        pOwnBlock.reset();
    }
    audio.WaitForBlocks(4);
    audio.Stop();
    m_synth.SetActiveAudioOutput(nullptr);
    EXPECT_EQ(0, strange.load());
    EXPECT_GT(played.load(), 0);
    EXPECT_EQ((std::array<float, 4>{700, 710, 715, 729}), lastSlices);
    EXPECT_EQ((std::array<float, 4>{700, 703, 720, 731}), lastStored);
    EXPECT_EQ((std::array<float, 4>{5000, 5010, 5015, 5029}), owned);
    EXPECT_EQ(owned, lastOwned);
    EXPECT_EQ(nullptr, GetCodeFaultInfo().pFaultAddress);
}

} // namespace
