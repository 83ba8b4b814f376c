// The spectrum components in a small schematic: the transforms against numpy through the oracle,
// padding and the kept tail, empty inputs, magnitude and phase both ways, and the stored results.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "components/stream/FloatArrayFourier.h"
#include "EventPartsFixture.h"
#include "platform/mfc/Exceptions.h"
#include "support/ArchiveBytes.h"
#include "support/StreamOracle.h"
#include "support/TempDir.h"

using namespace eventparts_test;

namespace {

constexpr int kFirst = 4;   // the source's first FloatArray output
constexpr int kSecond = 9;  // its second

class FloatArrayFourierTest : public EventPartsFixture {
protected:
    CInstFloatArraySpectrum* MakeWired(WORD typeId)
    {
        auto* p = Make<CInstFloatArraySpectrum>(typeId);
        if (!p)
            return nullptr;
        Wire(kFirst, p, 0);
        Wire(kSecond, p, 1);
        return p;
    }
    void Compute(CInstFloatArraySpectrum* p, std::vector<float> a, std::vector<float> b)
    {
        m_pSource->m_floats = std::move(a);
        m_pSource->m_floats2 = std::move(b);
        Trigger(p, 2);
    }
    static const std::vector<float>& Result(CInstFloatArraySpectrum* p, int k) { return *p->R2L_GetFloatArray(0, k); }
};

TEST_F(FloatArrayFourierTest, AnImpulseAndBack)
{
    auto* pFft = MakeWired(1195);
    auto* pIfft = MakeWired(1196);
    ASSERT_TRUE(pFft && pIfft);
    ToSink(pFft, 0, 5);
    ToSink(pFft, 1, 1);
    g_log.clear();
    Compute(pFft, {1, 0, 0, 0}, {});
    EXPECT_EQ((std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f}), Result(pFft, 0));
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), Result(pFft, 1));
    const std::string id = std::to_string(m_lastId);
    EXPECT_EQ((std::vector<std::string>{"fire 5 " + id, "fire 1 " + id}), g_log);
    Compute(pIfft, Result(pFft, 0), Result(pFft, 1));
    EXPECT_EQ((std::vector<float>{1, 0, 0, 0}), Result(pIfft, 0));
    // Triggers at the array inputs compute nothing; two empty inputs keep the results and fire nothing.
    g_log.clear();
    m_pSource->m_floats = {5, 5};
    Trigger(pFft, 0);
    Trigger(pFft, 1);
    Compute(pFft, {}, {});
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(0.25f, Result(pFft, 0)[3]);
}

TEST_F(FloatArrayFourierTest, TransformsFollowNumpy)
{
    auto* pFft = MakeWired(1195);
    auto* pIfft = MakeWired(1196);
    ASSERT_TRUE(pFft && pIfft);
    struct SCase {
        const char* pszName;
        std::vector<float> re, im;
    };
    std::vector<float> ramp;
    for (int i = 0; i < 64; ++i)
        ramp.push_back(std::sin(0.3f * i) + 0.01f * i * i);
    const SCase cases[] = {
        {"non-symmetric", {1, 2, -3, 0.5f, 4, 0, -1, 2}, {0, 1, 0, 0, -2, 0, 0, 0.25f}},
        {"short imaginary part", {1, 2, 3, 4, 5, 6, 7, 8}, {1, -1, 0.5f}},
        {"not a power of two", {1, 2, 3, 4, 5, 6}, {0.5f}},
        {"longer imaginary part", {2}, {0, 1, 2, 3}},
        {"one entry", {3}, {-1}},
        {"64 entries", ramp, {}},
    };
    std::vector<OracleCase> oracle;
    for (const SCase& c : cases)
        for (auto* p : {pFft, pIfft}) {
            Compute(p, c.re, c.im);
            const int direction = p == pFft ? 1 : -1;
            oracle.push_back(OracleCase("fft", std::string(c.pszName) + (direction == 1 ? " forward" : " inverse"))
                                 .Numbers("re", c.re)
                                 .Numbers("im", c.im)
                                 .Number("direction", direction)
                                 .Channels("actual", std::vector<std::vector<float>>{Result(p, 0), Result(p, 1)})
                                 .Number("atol", 1e-5)
                                 .Number("rtol", 1e-5));
        }
    TempDir dir;
    EXPECT_EQ("", RunStreamOracle(dir, oracle));
    // The tail past the power of two keeps the padded input.
    Compute(pFft, {1, 2, 3, 4, 5, 6}, {0.5f});
    EXPECT_EQ(6u, Result(pFft, 0).size());
    EXPECT_EQ(5.0f, Result(pFft, 0)[4]);
    EXPECT_EQ(0.0f, Result(pFft, 1)[5]);
}

TEST_F(FloatArrayFourierTest, MagnitudeAndPhaseBothWays)
{
    auto* pTo = MakeWired(1197);
    auto* pFrom = MakeWired(1198);
    ASSERT_TRUE(pTo && pFrom);
    ToSink(pTo, 0, 5);
    Compute(pTo, {0, -1, 3e30f, 3}, {1, 0, 4e30f});
    EXPECT_EQ(1.0f, Result(pTo, 0)[0]);
    EXPECT_FLOAT_EQ(float(M_PI / 2), Result(pTo, 1)[0]);
    EXPECT_EQ(1.0f, Result(pTo, 0)[1]);
    EXPECT_FLOAT_EQ(float(M_PI), Result(pTo, 1)[1]);
    // No overflow on the way to the hypotenuse.
    EXPECT_FLOAT_EQ(5e30f, Result(pTo, 0)[2]);
    EXPECT_EQ(3.0f, Result(pTo, 0)[3]);
    EXPECT_EQ(0.0f, Result(pTo, 1)[3]);
    Compute(pFrom, {2, 2}, {0});
    EXPECT_EQ((std::vector<float>{2, 2}), Result(pFrom, 0));
    EXPECT_EQ((std::vector<float>{0, 0}), Result(pFrom, 1));
    Compute(pFrom, {1}, {float(M_PI / 2), 1});
    EXPECT_NEAR(0.0f, Result(pFrom, 0)[0], 1e-7f);
    EXPECT_EQ(1.0f, Result(pFrom, 1)[0]);
    EXPECT_EQ(0.0f, Result(pFrom, 0)[1]);
    // Both empty: empty results, and the outputs still fire.
    const int fires = m_pSink->m_fires[5];
    Compute(pTo, {}, {});
    EXPECT_TRUE(Result(pTo, 0).empty());
    EXPECT_EQ(fires + 1, m_pSink->m_fires[5]);
}

TEST_F(FloatArrayFourierTest, ResultsSurviveSaveAndLoadBitForBit)
{
    auto* p = MakeWired(1195);
    ASSERT_NE(nullptr, p);
    Compute(p, {1, 2, -3, 0.1f, 5, 6, 7, 8}, {0.3f});
    const Bytes record = SaveRecord(*p);
    auto* pCopy = Make<CInstFloatArraySpectrum>(1195);
    ASSERT_NE(nullptr, pCopy);
    LoadRecord(*pCopy, record, 171);
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(Result(p, k).size(), Result(pCopy, k).size());
        EXPECT_EQ(0, std::memcmp(Result(p, k).data(), Result(pCopy, k).data(), Result(p, k).size() * 4));
    }
    EXPECT_EQ(record, SaveRecord(*pCopy));
    // A count beyond the record raises the archive's exception and the results stay.
    const Bytes bad = Write([](CArchive& ar) { ar << 1 << 2.0f << 0x7fffffff; });
    EXPECT_THROW(Read(bad, [&](CArchive& ar) { pCopy->LoadData(ar, 171); }), CArchiveException);
    EXPECT_EQ(Result(p, 0), Result(pCopy, 0));
}

} // namespace
