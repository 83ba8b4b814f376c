// The wave-table maker in a small schematic: table shapes and counts, tables against numpy's inverse
// transform of the cut spectrum through the oracle, the harmonic list, and the block reused for the
// same shape or replaced after both outputs fired.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "components/stream/WaveTables.h"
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

} // namespace
