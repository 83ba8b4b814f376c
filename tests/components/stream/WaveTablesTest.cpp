// The wave-table maker in a small schematic: table shapes and counts, tables against numpy's inverse
// transform of the cut spectrum through the oracle, the harmonic list, and the block reused for the
// same shape or replaced after both outputs fired. The mip-map maker: level counts, levels against
// scipy's filter cascade and numpy's cleared band, and when its levels go.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "components/stream/WaveTables.h"
#include "core/Link.h"
#include "EventPartsFixture.h"
#include "support/StreamOracle.h"
#include "support/TempDir.h"

using namespace eventparts_test;

namespace {

constexpr int kWave = 4;    // the source's FloatArray output
constexpr int kKeep = 3;    // its Boolean
constexpr int kCounts = 5;  // its IntArray

// A constant part, one sine cycle every period samples and a little of every other harmonic.
std::vector<float> Wave(int n, int period = 256)
{
    std::vector<float> w;
    for (int i = 0; i < n; ++i)
        w.push_back(0.25f + std::sin(6.2831853f * float(i) / float(period)) + 0.5f * float((i * 37) % 11) / 11.0f);
    return w;
}

class WaveTablesTest : public EventPartsFixture {
protected:
    void SetUp() override
    {
        EventPartsFixture::SetUp();
        m_p = Make<CInstCreateWaveTable>(1178);
        ASSERT_NE(nullptr, m_p);
        Wire(kWave, m_p, 0);
        Wire(kKeep, m_p, 1);
        Wire(kCounts, m_p, 2);
        ToSink(m_p, 0, 0);
        ToSink(m_p, 1, 1);
    }
    const float* Build(std::vector<float> wave, bool bKeep, std::vector<int> counts = {})
    {
        m_pSource->m_floats = std::move(wave);
        m_pSource->m_bool = bKeep;
        m_pSource->m_intArray = std::move(counts);
        Trigger(m_p, 3);
        CMemBlock* p = m_p->R2L_GetMem(0, 0);
        return p ? static_cast<const float*>(p->m_pData) : nullptr;
    }
    CInstCreateWaveTable* m_p = nullptr;
};

TEST_F(WaveTablesTest, ThreeThousandSamplesGiveTablesOf2048)
{
    const float* t = Build(Wave(3000, 2048), false);
    ASSERT_NE(nullptr, t);
    const CMemBlock* pBlock = m_p->R2L_GetMem(0, 0);
    EXPECT_EQ(1024u * 2048u * 4u, pBlock->m_nSize);
    EXPECT_EQ(1, pBlock->m_nTag);
    for (int k = 0; k < 2048; ++k)
        ASSERT_EQ(0.0f, t[k]) << k;
    // Table 1: one cycle of a cosine-and-sine mix, no constant part.
    double sum = 0, peak = 0;
    for (int k = 0; k < 2048; ++k) {
        sum += t[2048 + k];
        peak = std::max(peak, double(std::fabs(t[2048 + k])));
    }
    EXPECT_NEAR(0.0, sum, 1e-3);
    EXPECT_GT(peak, 0.01);
    int crossings = 0;
    for (int k = 1; k < 2048; ++k)
        crossings += (t[2048 + k - 1] < 0) != (t[2048 + k] < 0);
    EXPECT_LE(crossings, 2);
    // Output 0 fired, then output 1, both with the incoming id.
    const std::string id = std::to_string(m_lastId);
    EXPECT_EQ((std::vector<std::string>{"fire 0 " + id, "pulled", "fire 1 " + id}),
              std::vector<std::string>(g_log.end() - 3, g_log.end()));
}

TEST_F(WaveTablesTest, TablesFollowNumpy)
{
    std::vector<OracleCase> cases;
    struct SCase {
        const char* pszName;
        int n;
        bool bKeep;
        std::vector<int> counts;
    };
    const SCase table[] = {
        {"300 samples", 300, false, {}},
        {"constant part", 64, true, {}},
        {"list", 256, false, {2, 0, 5000, -3}},
        {"list with constant", 256, true, {2, 0, 128}},
    };
    for (const SCase& c : table) {
        const std::vector<float> wave = Wave(c.n);
        const float* t = Build(wave, c.bKeep, c.counts);
        ASSERT_NE(nullptr, t) << c.pszName;
        const CMemBlock* pBlock = m_p->R2L_GetMem(0, 0);
        cases.push_back(OracleCase("wavetable", c.pszName)
                            .Numbers("wave", wave)
                            .Flag("keep", c.bKeep)
                            .Numbers("counts", c.counts)
                            .Numbers("actual", std::vector<float>(t, t + pBlock->m_nSize / 4))
                            .Number("atol", 2e-6)
                            .Number("rtol", 1e-5));
    }
    TempDir dir;
    EXPECT_EQ("", RunStreamOracle(dir, cases));
}

// With the constant part and the full band a table gives the wave back.
TEST_F(WaveTablesTest, TheFullBandReproducesTheWave)
{
    const std::vector<float> wave = Wave(64);
    const float* t = Build(wave, true, {32});
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(64u * 4u, m_p->R2L_GetMem(0, 0)->m_nSize);
    for (int k = 0; k < 64; ++k)
        EXPECT_NEAR(wave[size_t(k)], t[k], 1e-5f) << k;
}

TEST_F(WaveTablesTest, SameShapeReusesTheBlockAnotherReplacesIt)
{
    Build(Wave(256), false);
    CMemBlock* pFirst = m_p->R2L_GetMem(0, 0);
    ASSERT_NE(nullptr, pFirst);
    CWatcher watcher;
    pFirst->AddDependent(&watcher);
    std::vector<float> other = Wave(256);
    other[3] += 1.0f;
    const float* t = Build(other, false);
    EXPECT_EQ(pFirst, m_p->R2L_GetMem(0, 0));
    EXPECT_TRUE(watcher.m_deleted.empty());
    EXPECT_NE(nullptr, t);
    g_log.clear();
    Build(Wave(512), false);
    EXPECT_NE(pFirst, m_p->R2L_GetMem(0, 0));
    const std::string id = std::to_string(m_lastId);
    EXPECT_EQ((std::vector<std::string>{"fire 0 " + id, "pulled", "fire 1 " + id, "deleted"}), g_log);
    // Fewer than 2 samples: no block, and both outputs still fire.
    g_log.clear();
    EXPECT_EQ(nullptr, Build({1.0f}, false));
    EXPECT_EQ(3u, g_log.size());
    m_pSource->m_floats = Wave(32);
    m_p->Init();
    ASSERT_NE(nullptr, m_p->R2L_GetMem(0, 0));
    EXPECT_EQ(16u * 32u * 4u, m_p->R2L_GetMem(0, 0)->m_nSize);
}

// ---- mip-maps -------------------------------------------------------------------------------------

constexpr int kW = 0;        // the source's Int outputs
constexpr int kStages = 1;
constexpr int kFft = 3;      // its Boolean
constexpr int kMem = 6;
constexpr int kCutOff = 8;   // its Floats
constexpr int kPerOctave = 11;

class MipmapTest : public EventPartsFixture {
protected:
    void SetUp() override
    {
        EventPartsFixture::SetUp();
        m_p = Make<CInstMemToMipmap>(448);
        ASSERT_NE(nullptr, m_p);
        m_pLink = Connect(m_pSource->GetOutput(kMem), m_p->GetInput(0));
        Wire(kW, m_p, 1);
        Wire(kCutOff, m_p, 2);
        Wire(kPerOctave, m_p, 3);
        Wire(kStages, m_p, 4);
        Wire(kFft, m_p, 5);
        ToSink(m_p, 0, 1);
        g_log.clear();
    }
    // Levels of the waves (one after the other) with W samples each.
    std::vector<CMemBlock*>* Build(STestBlock& source, int w, float perOctave, bool bFft = false, int stages = 0,
                                   float cutOff = 10000)
    {
        m_pSource->m_pMem = &source.block;
        m_pSource->m_ints[kW] = w;
        m_pSource->m_ints[kStages] = stages;
        m_pSource->m_bool = bFft;
        m_pSource->m_float = cutOff;
        m_pSource->m_float2 = perOctave;
        Trigger(m_p, 1);
        return m_p->R2L_GetMemArray(0, 0);
    }
    // Every level's floats, level by level and wave by wave.
    std::vector<float> Levels()
    {
        std::vector<float> v;
        if (std::vector<CMemBlock*>* pList = m_p->R2L_GetMemArray(0, 0))
            for (const CMemBlock* p : *pList)
                v.insert(v.end(), static_cast<const float*>(p->m_pData),
                         static_cast<const float*>(p->m_pData) + p->m_nSize / 4);
        return v;
    }
    CInstMemToMipmap* m_p = nullptr;
    CLink* m_pLink = nullptr;
};

std::vector<float> Waves(int count, int w)
{
    std::vector<float> v;
    for (int i = 0; i < count * w; ++i)
        v.push_back(std::sin(6.2831853f * float(i % w) / float(w)) + 0.3f * float((i * 29) % 13) / 13.0f - 0.15f);
    return v;
}

TEST_F(MipmapTest, LevelCounts)
{
    struct SCase {
        int w;
        float perOctave;
        size_t levels;
    };
    const SCase cases[] = {
        {2048, 1, 10}, {2048, 2, 20}, {2, 4, 0}, {4, 1, 1}, {2048, 1e9f, 640}, {2048, 0, 0}, {2048, -1, 0},
        {2048, std::nanf(""), 0},
    };
    STestBlock source(FloatBytes(Waves(1, 2048)));
    for (const SCase& c : cases) {
        std::vector<CMemBlock*>* pList = Build(source, c.w, c.perOctave);
        if (c.levels == 0) {
            EXPECT_EQ(nullptr, pList) << c.w << " " << c.perOctave;
            continue;
        }
        ASSERT_NE(nullptr, pList) << c.w << " " << c.perOctave;
        EXPECT_EQ(c.levels * size_t(2048 / c.w), pList->size()) << c.w << " " << c.perOctave;
        EXPECT_EQ(size_t(c.levels), size_t(CInstMemToMipmap::LevelCount(c.w, c.perOctave)));
    }
    // 2.5 waves give 2; the blocks are views of 4W bytes and channel count 0, level by level.
    STestBlock twoAndAHalf(FloatBytes(Waves(1, 160)));
    std::vector<CMemBlock*>* pList = Build(twoAndAHalf, 64, 1);
    ASSERT_NE(nullptr, pList);
    ASSERT_EQ(2u * 5u, pList->size());
    const float* pBase = static_cast<const float*>((*pList)[0]->m_pData);
    for (size_t k = 0; k < pList->size(); ++k) {
        EXPECT_EQ(pBase + 64 * k, (*pList)[k]->m_pData) << k;
        EXPECT_EQ(256u, (*pList)[k]->m_nSize);
        EXPECT_EQ(0, (*pList)[k]->m_nTag);
    }
    // No wave length, or no whole wave: none.
    EXPECT_EQ(nullptr, Build(twoAndAHalf, 0, 1));
    EXPECT_EQ(nullptr, Build(twoAndAHalf, 161, 1));
}

TEST_F(MipmapTest, LevelsFollowScipyAndNumpy)
{
    struct SCase {
        const char* pszName;
        int w, waves;
        float perOctave;
        bool bFft;
        int stages;
        float cutOff;
    };
    const SCase table[] = {
        {"no stages", 64, 2, 1, false, 0, 5000},
        {"two stages", 64, 2, 1.5f, false, 2, 5000},
        {"five stages", 32, 3, 2, false, 9, 12000},
        {"fft", 64, 2, 1, true, 0, 0},
        {"fft padded", 100, 2, 1.5f, true, 3, 0},
    };
    std::vector<OracleCase> cases;
    for (const SCase& c : table) {
        const std::vector<float> waves = Waves(c.waves, c.w);
        STestBlock source(FloatBytes(waves));
        ASSERT_NE(nullptr, Build(source, c.w, c.perOctave, c.bFft, c.stages, c.cutOff)) << c.pszName;
        const std::vector<float> levels = Levels();
        if (!c.bFft && c.stages == 0) {
            for (size_t k = 0; k < levels.size(); ++k)
                ASSERT_EQ(waves[k % waves.size()], levels[k]) << k;
        }
        cases.push_back(OracleCase("mipmap", c.pszName)
                            .Numbers("source", waves)
                            .Number("w", c.w)
                            .Number("levels", CInstMemToMipmap::LevelCount(c.w, c.perOctave))
                            .Number("cutoff", c.cutOff)
                            .Number("p", c.perOctave)
                            .Number("stages", c.stages)
                            .Flag("fft", c.bFft)
                            .Numbers("actual", levels)
                            .Number("atol", 2e-6)
                            .Number("rtol", 1e-5));
    }
    TempDir dir;
    EXPECT_EQ("", RunStreamOracle(dir, cases));
}

// A harmonic above the band goes entirely, one below stays: the band and its mirror are cleared.
TEST_F(MipmapTest, FftModeRemovesWholeHarmonics)
{
    std::vector<float> wave;
    for (int k = 0; k < 1024; ++k)
        wave.push_back(std::cos(6.2831853f * 300.0f * float(k) / 1024.0f) +
                       std::sin(6.2831853f * 100.0f * float(k) / 1024.0f));
    STestBlock source(FloatBytes(wave));
    std::vector<CMemBlock*>* pList = Build(source, 1024, 1, true);
    ASSERT_NE(nullptr, pList);
    const float* p = static_cast<const float*>((*pList)[0]->m_pData);
    for (int k = 0; k < 1024; ++k)
        ASSERT_NEAR(std::sin(6.2831853 * 100.0 * k / 1024.0), p[k], 1e-4) << k;
}

TEST_F(MipmapTest, LevelsGoAfterTheFiringAndWithTheSource)
{
    auto* pSource = new STestBlock(FloatBytes(Waves(2, 64)));
    ASSERT_NE(nullptr, Build(*pSource, 64, 1));
    EXPECT_EQ((std::vector<std::string>{"fire 1 " + std::to_string(m_lastId)}), g_log);
    EXPECT_EQ(0, m_p->R2L_GetInt(0, 1));
    CWatcher watcher;
    (*m_p->R2L_GetMemArray(0, 0))[3]->AddDependent(&watcher);
    g_log.clear();
    Trigger(m_p, 4);
    EXPECT_EQ((std::vector<std::string>{"fire 1 " + std::to_string(m_lastId), "deleted"}), g_log);
    EXPECT_EQ(1u, pSource->block.m_dependents.size());
    // The read-out.
    STestBlock small(FloatBytes(Waves(2, 4)));
    Build(small, 4, 1);
    EXPECT_EQ("n waves=2\r\nindex\tsize in bytes\r\n0\t\t16\t\r\n1\t\t16\t\r\n", std::string(m_p->R2L_GetString(0, 0)));
    EXPECT_TRUE(pSource->block.m_dependents.empty());
    // The source goes: the levels go with it, nothing fires.
    Build(*pSource, 64, 1);
    (*m_p->R2L_GetMemArray(0, 0))[0]->AddDependent(&watcher);
    g_log.clear();
    m_pSource->m_pMem = nullptr;
    delete pSource;
    EXPECT_EQ(nullptr, m_p->R2L_GetMemArray(0, 0));
    EXPECT_EQ((std::vector<std::string>{"deleted"}), g_log);
    // The last link gone from input 0: emptied and announced.
    Build(small, 4, 1);
    g_log.clear();
    m_pLink->DetachFromInput(true);
    EXPECT_EQ(nullptr, m_p->R2L_GetMemArray(0, 0));
    ASSERT_EQ(1u, g_log.size());
    EXPECT_EQ("fire 1 ", g_log[0].substr(0, 7));
    m_p->Detach(nullptr);
    EXPECT_TRUE(small.block.m_dependents.empty());
}

} // namespace
