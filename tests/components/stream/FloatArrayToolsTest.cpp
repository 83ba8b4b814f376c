// The float-array tools in a small schematic: first strict extremes, the norm once per trigger id with
// its record, resampling in the three modes against the oracle, and the drawing pen with its record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "components/stream/FloatArrayTools.h"
#include "EventPartsFixture.h"
#include "platform/mfc/Exceptions.h"
#include "support/ArchiveBytes.h"
#include "support/StreamOracle.h"
#include "support/TempDir.h"

using namespace eventparts_test;

namespace {

using FloatArrayToolsTest = EventPartsFixture;

constexpr int kArray = 4;  // the source's FloatArray output

TEST_F(FloatArrayToolsTest, MaxAndMinKeepTheFirstStrictExtreme)
{
    auto* pMax = Make<CInstFloatArrayMax>(232);
    auto* pMin = Make<CInstFloatArrayMin>(550);
    ASSERT_TRUE(pMax && pMin);
    Wire(kArray, pMax, 0);
    Wire(kArray, pMin, 0);
    ToSink(pMax, 0, 1);
    ToSink(pMax, 1, 2);
    struct SCase {
        std::vector<float> values;
        int maxIndex;
        float maxValue;
        int minIndex;
        float minValue;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SCase cases[] = {
        {{1, 3, 3, 2}, 1, 3, 0, 1},
        {{2, 1, 1}, 0, 2, 1, 1},
        {{-2.7f}, 0, -2.7f, 0, -2.7f},
        {{nan, 5, -1}, 0, nan, 0, nan},
        {{4, nan, 9}, 2, 9, 0, 4},
        {{}, 0, 0, 0, 0},
    };
    for (const SCase& c : cases) {
        m_pSource->m_floats = c.values;
        g_log.clear();
        Trigger(pMax, 0);
        Trigger(pMin, 0);
        const std::string id = std::to_string(m_lastId - 1);
        EXPECT_EQ((std::vector<std::string>{"fire 1 " + id, "fire 2 " + id}), g_log);
        EXPECT_EQ(c.maxIndex, pMax->R2L_GetInt(0, 0));
        EXPECT_EQ(float(c.maxIndex), pMax->R2L_GetFloat(0, 0));
        EXPECT_EQ(c.minIndex, pMin->R2L_GetInt(0, 0));
        if (std::isnan(c.maxValue)) {
            EXPECT_TRUE(std::isnan(pMax->R2L_GetFloat(0, 1)));
        } else {
            EXPECT_EQ(c.maxValue, pMax->R2L_GetFloat(0, 1));
            EXPECT_EQ(c.minValue, pMin->R2L_GetFloat(0, 1));
        }
    }
    // The Int answer of the value is truncated toward zero.
    m_pSource->m_floats = {-2.7f};
    Trigger(pMax, 0);
    EXPECT_EQ(-2, pMax->R2L_GetInt(0, 1));
    EXPECT_EQ(0, pMax->R2L_GetInt(0, 2));
}

TEST_F(FloatArrayToolsTest, NormScalesToAPeakOfOneOncePerId)
{
    auto* p = Make<CInstFloatArrayNorm>(195);
    ASSERT_NE(nullptr, p);
    Wire(kArray, p, 0);
    ToSink(p, 0, 5);
    struct SCase {
        std::vector<float> in, want;
    };
    const SCase cases[] = {
        {{0.5f, -2, 1}, {0.25f, -1, 0.5f}}, {{0, 0}, {0, 0}}, {{3, -3}, {1, -1}}, {{}, {}}, {{-0.5f, 0.25f}, {-1, 0.5f}},
    };
    for (const SCase& c : cases) {
        m_pSource->m_floats = c.in;
        Trigger(p, 0);
        EXPECT_EQ(c.want, *p->R2L_GetFloatArray(0, 0));
        EXPECT_EQ(m_lastId, m_pSink->m_lastIds[5]);
    }
    // The same id again changes nothing and fires nothing.
    const int fires = m_pSink->m_fires[5];
    m_pSource->m_floats = {10, 5};
    p->L2R_TriggerId(m_lastId, 0);
    EXPECT_EQ((std::vector<float>{-1, 0.5f}), *p->R2L_GetFloatArray(0, 0));
    EXPECT_EQ(fires, m_pSink->m_fires[5]);
    Trigger(p, 0);
    EXPECT_EQ((std::vector<float>{1, 0.5f}), *p->R2L_GetFloatArray(0, 0));
}

TEST_F(FloatArrayToolsTest, NormRecordAndOldFiles)
{
    auto* p = Make<CInstFloatArrayNorm>(195);
    ASSERT_NE(nullptr, p);
    Wire(kArray, p, 0);
    m_pSource->m_floats = {2, -4};
    Trigger(p, 0);
    const Bytes record = SaveRecord(*p);
    CInstFloatArrayNorm copy(195, &m_module, nullptr);
    LoadRecord(copy, record, 171);
    EXPECT_EQ((std::vector<float>{0.5f, -1}), *copy.R2L_GetFloatArray(0, 0));
    EXPECT_EQ(record, SaveRecord(copy));
    // Before version 102 nothing is stored: Init recomputes from the input.
    auto* pOld = Make<CInstFloatArrayNorm>(195);
    Wire(kArray, pOld, 0);
    EXPECT_EQ(0u, Read(Bytes{}, [&](CArchive& ar) { pOld->LoadData(ar, 101); }));
    pOld->Init();
    EXPECT_EQ((std::vector<float>{0.5f, -1}), *pOld->R2L_GetFloatArray(0, 0));
    // A count beyond the record, or a negative one, raises the archive's exception.
    for (int n : {-1, 3, 0x40000001}) {
        const Bytes bad = Write([n](CArchive& ar) { ar << n << 1.0f << 2.0f; });
        EXPECT_THROW(Read(bad, [&](CArchive& ar) { copy.LoadData(ar, 171); }), CArchiveException) << n;
        EXPECT_EQ((std::vector<float>{0.5f, -1}), *copy.R2L_GetFloatArray(0, 0)) << n;
    }
}

// ---- resample -------------------------------------------------------------------------------------

class ResampleTest : public EventPartsFixture {
protected:
    void SetUp() override
    {
        EventPartsFixture::SetUp();
        m_p = Make<CInstFloatArrayResample>(529);
        ASSERT_NE(nullptr, m_p);
        Wire(kArray, m_p, 0);
        Wire(0, m_p, 1);
        Wire(1, m_p, 2);
        Wire(3, m_p, 3);
        ToSink(m_p, 0, 5);
    }
    const std::vector<float>& Run(const std::vector<float>& in, int length, int mode, bool bCyclic)
    {
        m_pSource->m_floats = in;
        m_pSource->m_ints[0] = length;
        m_pSource->m_ints[1] = mode;
        m_pSource->m_bool = bCyclic;
        Trigger(m_p, 0);
        return *m_p->R2L_GetFloatArray(0, 0);
    }
    CInstFloatArrayResample* m_p = nullptr;
};

TEST_F(ResampleTest, TheCasesOfTheThreeModes)
{
    EXPECT_EQ((std::vector<float>{0, 5, 10}), Run({0, 10}, 3, 1, false));
    EXPECT_EQ((std::vector<float>{0, 5, 10, 5}), Run({0, 10}, 4, 1, true));
    EXPECT_EQ((std::vector<float>{1, 4}), Run({1, 2, 3, 4}, 2, 0, false));
    EXPECT_EQ((std::vector<float>{7}), Run({7, 8}, 1, 2, false));
    EXPECT_EQ((std::vector<float>{0, 0, 0}), Run({}, 3, 1, false));
    // Cubic: the input entries are kept where the positions land on them.
    EXPECT_EQ((std::vector<float>{0, 2, 4, 6}), Run({0, 2, 4, 6}, 4, 2, false));
    // A mode past 2 is the cubic one.
    EXPECT_EQ(Run({0, 3, 1, 4}, 9, 2, true), Run({0, 3, 1, 4}, 9, 7, true));
}

TEST_F(ResampleTest, EveryModeFollowsTheOracle)
{
    const std::vector<std::vector<float>> inputs = {
        {0.5f, -1, 3, 2.25f, 7, -4, 1},
        {1, 2},
        {3.5f},
        {0, 1, 0, -1, 0, 1, 0, -1, 0.5f, 0.25f, -0.75f},
    };
    std::vector<OracleCase> cases;
    for (size_t n = 0; n < inputs.size(); ++n)
        for (int length : {1, 2, 5, 16, 37})
            for (int mode = 0; mode < 3; ++mode)
                for (bool bCyclic : {false, true}) {
                    const std::vector<float> got = Run(inputs[n], length, mode, bCyclic);
                    cases.push_back(OracleCase("resample", "input " + std::to_string(n) + " length " +
                                                               std::to_string(length) + " mode " +
                                                               std::to_string(mode) + (bCyclic ? " cyclic" : ""))
                                        .Numbers("input", inputs[n])
                                        .Number("length", length)
                                        .Number("mode", mode)
                                        .Flag("cyclic", bCyclic)
                                        .Numbers("actual", got)
                                        .Number("atol", mode == 1 ? 1e-5 : 0)
                                        .Number("rtol", mode == 1 ? 1e-5 : 0));
                }
    TempDir dir;
    EXPECT_EQ("", RunStreamOracle(dir, cases));
}

// A length of 0 empties the output without firing; the same length, mode or flag read again does not
// resample.
TEST_F(ResampleTest, ChangesResampleAndRepeatsDoNot)
{
    Run({1, 2, 3}, 5, 1, false);
    const int fires = m_pSink->m_fires[5];
    Trigger(m_p, 1);
    Trigger(m_p, 2);
    Trigger(m_p, 3);
    EXPECT_EQ(fires, m_pSink->m_fires[5]);
    m_pSource->m_ints[1] = 0;
    Trigger(m_p, 2);
    EXPECT_EQ(fires + 1, m_pSink->m_fires[5]);
    m_pSource->m_ints[0] = 0;
    Trigger(m_p, 1);
    EXPECT_TRUE(m_p->R2L_GetFloatArray(0, 0)->empty());
    EXPECT_EQ(fires + 1, m_pSink->m_fires[5]);
    m_pSource->m_ints[0] = -4;
    Trigger(m_p, 1);
    EXPECT_EQ(fires + 1, m_pSink->m_fires[5]);
    m_pSource->m_ints[0] = 2;
    m_p->Init();
    EXPECT_EQ((std::vector<float>{1, 3}), *m_p->R2L_GetFloatArray(0, 0));
}

// ---- draw -----------------------------------------------------------------------------------------

class DrawTest : public EventPartsFixture {
protected:
    void SetUp() override
    {
        EventPartsFixture::SetUp();
        m_p = Make<CInstFloatArrayDraw>(613);
        ASSERT_NE(nullptr, m_p);
        Wire(0, m_p, 0);
        Wire(1, m_p, 1);
        Wire(8, m_p, 2);
        Wire(3, m_p, 3);
        Wire(kArray, m_p, 5);
        ToSink(m_p, 0, 5);
    }
    void SetLength(int n)
    {
        m_pSource->m_ints[0] = n;
        Trigger(m_p, 0);
    }
    // Returns whether the output fired.
    bool Pen(bool bDown, int index, float value)
    {
        m_pSource->m_bool = bDown;
        m_pSource->m_ints[1] = index;
        m_pSource->m_float = value;
        const int fires = m_pSink->m_fires[5];
        Trigger(m_p, 4);
        return m_pSink->m_fires[5] > fires;
    }
    const std::vector<float>& Values() { return *m_p->R2L_GetFloatArray(0, 0); }
    CInstFloatArrayDraw* m_p = nullptr;
};

TEST_F(DrawTest, ThePenDrawsLinesFromItsLastPoint)
{
    SetLength(10);
    EXPECT_EQ(std::vector<float>(10, 0), Values());
    // Pen down: the point itself is drawn.
    EXPECT_TRUE(Pen(true, 2, 1));
    EXPECT_TRUE(Pen(true, 5, 4));
    EXPECT_EQ((std::vector<float>{0, 0, 1, 2, 3, 0, 0, 0, 0, 0}), Values());
    EXPECT_TRUE(Pen(true, 5, 4));
    EXPECT_EQ(4.0f, Values()[5]);
    EXPECT_FALSE(Pen(true, 5, 4));
    // Backwards, and past the end (held to the last entry).
    EXPECT_TRUE(Pen(true, 1, -4));
    EXPECT_EQ((std::vector<float>{0, 0, -2, 0, 2, 4, 0, 0, 0, 0}), Values());
    EXPECT_TRUE(Pen(true, 50, 0));
    EXPECT_EQ(-4.0f, Values()[1]);
    // Lifting the pen ends the line; drawing with it up does nothing.
    EXPECT_FALSE(Pen(false, 0, 9));
    EXPECT_FALSE(Pen(false, 3, 9));
    EXPECT_EQ(0.0f, Values()[0]);
    // A NaN entry counts as a change, so a pen over a NaN array fires every time.
    m_pSource->m_floats = std::vector<float>(10, std::numeric_limits<float>::quiet_NaN());
    Trigger(m_p, 5);
    EXPECT_TRUE(Pen(true, 3, 1));
    EXPECT_TRUE(Pen(true, 3, 1));
}

TEST_F(DrawTest, LengthLoadAndRecord)
{
    SetLength(5);
    const int fires = m_pSink->m_fires[5];
    SetLength(5);
    EXPECT_EQ(fires, m_pSink->m_fires[5]);
    m_pSource->m_floats = {1, 2, 3};
    Trigger(m_p, 5);
    EXPECT_EQ((std::vector<float>{1, 2, 3, 0, 0}), Values());
    EXPECT_EQ(fires, m_pSink->m_fires[5]);
    m_pSource->m_floats = {9, 8, 7, 6, 5, 4};
    Trigger(m_p, 5);
    EXPECT_EQ((std::vector<float>{9, 8, 7, 6, 5}), Values());
    m_pSource->m_floats.clear();
    Trigger(m_p, 5);
    EXPECT_EQ(5u, Values().size());
    SetLength(-2);
    EXPECT_TRUE(Values().empty());
    EXPECT_EQ(fires + 1, m_pSink->m_fires[5]);
    SetLength(3);
    m_pSource->m_floats = {0.5f, 1.5f};
    Trigger(m_p, 5);
    const Bytes record = SaveRecord(*m_p);
    CInstFloatArrayDraw copy(613, &m_module, nullptr);
    LoadRecord(copy, record, 171);
    EXPECT_EQ((std::vector<float>{0.5f, 1.5f, 0}), *copy.R2L_GetFloatArray(0, 0));
    EXPECT_EQ(record, SaveRecord(copy));
    const Bytes bad = Write([](CArchive& ar) { ar << 1000000 << 1.0f; });
    EXPECT_THROW(Read(bad, [&](CArchive& ar) { copy.LoadData(ar, 171); }), CArchiveException);
    EXPECT_EQ(3u, copy.R2L_GetFloatArray(0, 0)->size());
}

} // namespace
