// Pitch to frequency rendered through the engine: the float class against a float model of its
// code and against 880 / rate x 2^((n - 69) / 12), the Double class against its twelve-term series,
// and the base cell shared by the instances of one engine: rewritten on rate changes, apart for
// another engine, kept while an instance lives and freed with the last.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "asm/CodeModule.h"
#include "components/stream/StreamPitch.h"
#include "StreamRenderRig.h"
#include "support/StreamOracle.h"
#include "support/TempDir.h"

using namespace streamrender_test;

namespace {

// The float code, op for op, with its constants as the assembler reads them.
float FloatModel(float note, float base)
{
    const float inv12 = float(std::atof("0.0833333"));
    const float a[7] = {1.0f,
                        float(std::atof("0.693147034")),
                        float(std::atof("0.2402295")),
                        float(std::atof("0.055484164")),
                        float(std::atof("0.009678109")),
                        float(std::atof("0.001243999")),
                        float(std::atof("0.000217193"))};
    float x = (note - 69.0f) * inv12;
    const int e = static_cast<int>(std::nearbyint(x - 0.5f));
    x = x - static_cast<float>(e);
    const float pow2 = std::bit_cast<float>(static_cast<uint32_t>(e + 127) << 23);
    float p = a[6];
    for (int k = 5; k >= 0; --k)
        p = p * x + a[k];
    return p * pow2 * base;
}

// The Double code's series with the coefficients as formatted in its text.
double DoubleModel(double note, double base)
{
    const double c[13] = {1.0,          1.0,          0.5,          0.1666666667, 0.0416666667,
                          0.0083333333, 0.0013888889, 0.0001984127, 0.0000248016, 0.0000027557,
                          0.0000002756, 0.0000000251, 0.0000000021};
    const double y = (note - 57.0) * 0.0577622650;
    double power = y, sum = y + 1.0;
    for (int k = 2; k <= 12; ++k) {
        power = power * y;
        sum = sum + power * c[k];
    }
    return sum * base;
}

// Notes 0 to 127 and fractional notes between, four to a frame.
std::vector<float> Notes()
{
    std::vector<float> notes;
    for (int n = 0; n <= 127; ++n)
        notes.push_back(float(n));
    for (float n = -0.75f; n < 128.0f; n += 3.37f)
        notes.push_back(n);
    while (notes.size() % 4)
        notes.push_back(69.0f);
    return notes;
}

class StreamPitchRender : public StreamRenderFixture {
protected:
    void Remove(CInst* p)
    {
        auto& contents = m_module.GetContents();
        contents.erase(std::remove(contents.begin(), contents.end(), p), contents.end());
        m_parts.erase(std::remove_if(m_parts.begin(), m_parts.end(), [p](const auto& u) { return u.get() == p; }),
                      m_parts.end());
    }

    // Renders the notes through p, has the oracle model them and hands each note with its output to
    // check.
    template <class T, class Fn> void RenderNotes(CInstStreamFrame* p, double rtol, Fn&& check)
    {
        const std::vector<float> notes = Notes();
        const int n = static_cast<int>(notes.size() / 4);
        const auto got = Collect<T>(p, 0, n, [&](BYTE* pBlock, int k) {
            std::array<T, 4> lanes;
            for (int lane = 0; lane < 4; ++lane)
                lanes[lane] = T(notes[size_t(k * 4 + lane)]);
            PutLanes(pBlock, InputSlot(p, 0), lanes);
        });
        ASSERT_EQ(static_cast<size_t>(n), got.size());
        std::vector<double> actual;
        for (int k = 0; k < n; ++k)
            for (int lane = 0; lane < 4; ++lane) {
                actual.push_back(got[k][lane]);
                check(notes[size_t(k * 4 + lane)], got[k][lane]);
            }
        TempDir dir;
        EXPECT_EQ("", RunStreamOracle(dir, {OracleCase("pitch", "pitch")
                                                .Text("dtype", sizeof(T) == 4 ? "float32" : "float64")
                                                .Number("rate", 44100)
                                                .Numbers("input", notes)
                                                .Numbers("actual", actual)
                                                .Number("atol", 0)
                                                .Number("rtol", rtol)}));
    }
};

TEST_F(StreamPitchRender, FloatClassFollowsItsPolynomialAndTheEqualTemperedScale)
{
    CInstStreamFrame* p = AddById(35);
    ASSERT_NE(nullptr, p);
    ASSERT_NE(nullptr, p->GetCodeModule());
    ASSERT_FALSE(p->GetCodeModule()->m_failed);
    Build({p->GetOutput(0)});
    const float base = 880.0f / 44100.0f;
    ASSERT_NE(nullptr, CInstStreamPitchToFreq::FindBaseCell(&m_synth));
    EXPECT_EQ(base, CInstStreamPitchToFreq::FindBaseCell(&m_synth)[3]);
    RenderNotes<float>(p, 0.0, [&](float note, float value) {
        EXPECT_EQ(FloatModel(note, base), value) << "note " << note;
        const double want = 880.0 / 44100.0 * std::exp2((double(note) - 69.0) / 12.0);
        EXPECT_NEAR(want, value, want * 1e-5) << "note " << note;
    });
}

TEST_F(StreamPitchRender, DoubleClassFollowsItsSeries)
{
    CInstStreamFrame* p = AddById(1151);
    ASSERT_NE(nullptr, p);
    ASSERT_NE(nullptr, p->GetCodeModule());
    ASSERT_FALSE(p->GetCodeModule()->m_failed);
    Build({p->GetOutput(0)});
    const double base = 440.0 / 44100.0;
    RenderNotes<double>(p, 1e-12, [&](float note, double value) {
        const double want = DoubleModel(note, base);
        EXPECT_NEAR(want, value, std::fabs(want) * 1e-12) << "note " << note;
        if (note == 57.0f) {
            EXPECT_EQ(440.0 / 44100.0, value);
        }
        if (note == 69.0f) {
            EXPECT_NEAR(880.0 / 44100.0, value, 1e-9);
        }
    });
}

TEST(StreamPitchTemplate, DoubleCoefficientsAreFormattedWithTenDecimals)
{
    const CString text = GetPitchToFreqDoubleTemplate();
    for (const char* piece : {"double ln2over12=0.0577622650;", "double overf02=0.5;", "double overf03=0.1666666667;",
                              "double overf07=0.0001984127;", "double overf12=0.0000000021;"})
        EXPECT_NE(-1, text.Find(piece)) << piece;
}

// All instances of an engine read one cell; a rate change rewrites it for all of them at once,
// from the listener of any one.
TEST_F(StreamPitchRender, ARateChangeRescalesEveryInstanceOfTheEngine)
{
    CInstStreamFrame* pA = AddById(35);
    CInstStreamFrame* pB = AddById(35);
    CInstStreamFrame* pD = AddById(1151);
    ASSERT_TRUE(pA && pB && pD);
    auto* pBaseA = dynamic_cast<CInstStreamPitchToFreqBase*>(pA);
    auto* pBaseB = dynamic_cast<CInstStreamPitchToFreqBase*>(pB);
    ASSERT_TRUE(pBaseA && pBaseB);
    EXPECT_EQ(pBaseA->GetBaseCell(), pBaseB->GetBaseCell());
    Build({pA->GetOutput(0), pB->GetOutput(0), pD->GetOutput(0)});
    ASSERT_TRUE(m_synth.SetSampleRate(48000.0f));
    std::array<float, 4> a{}, b{};
    std::array<double, 4> d{};
    m_pOutput->m_before = [&](BYTE* pBlock, int) {
        PutLanes(pBlock, InputSlot(pA, 0), std::array<float, 4>{69, 81, 57, 69});
        PutLanes(pBlock, InputSlot(pB, 0), std::array<float, 4>{69, 69, 69, 69});
        PutLanes(pBlock, InputSlot(pD, 0), std::array<double, 4>{57, 57, 69, 45});
    };
    m_pOutput->m_after = [&](const BYTE* pBlock, int) {
        a = GetLanes<float>(pBlock, OutputSlot(pA, 0));
        b = GetLanes<float>(pBlock, OutputSlot(pB, 0));
        d = GetLanes<double>(pBlock, OutputSlot(pD, 0));
    };
    Run(1);
    const float base = 880.0f / 48000.0f;
    EXPECT_EQ(FloatModel(69, base), a[0]);
    EXPECT_NEAR(2 * base, a[1], 2 * base * 1e-5);
    EXPECT_NEAR(0.5 * base, a[2], base * 1e-5);
    EXPECT_EQ(FloatModel(69, base), b[0]);
    EXPECT_EQ(440.0 / 48000.0, d[0]);
    EXPECT_NEAR(880.0 / 48000.0, d[2], 1e-9);
    EXPECT_NEAR(220.0 / 48000.0, d[3], 1e-9);
}

// Two engines at different rates (two plug-ins in one host) each keep their own base.
TEST_F(StreamPitchRender, EachEngineHasItsOwnBaseCell)
{
    CSynth other;
    ASSERT_TRUE(other.SetSampleRate(96000.0f));
    CInstCustom otherModule(0, nullptr, nullptr, &other);
    CInstStreamFrame* pHere = AddById(35);
    ASSERT_NE(nullptr, pHere);
    {
        CInstStreamPitchToFreq there(35, &otherModule, nullptr);
        CInstStreamPitchToFreqDouble thereDouble(1151, &otherModule, nullptr);
        const float* pCellHere = CInstStreamPitchToFreq::FindBaseCell(&m_synth);
        const float* pCellThere = CInstStreamPitchToFreq::FindBaseCell(&other);
        ASSERT_TRUE(pCellHere && pCellThere);
        EXPECT_NE(pCellHere, pCellThere);
        EXPECT_EQ(880.0f / 44100.0f, pCellHere[0]);
        EXPECT_EQ(880.0f / 96000.0f, pCellThere[0]);
        EXPECT_EQ(440.0 / 96000.0, CInstStreamPitchToFreqDouble::FindBaseCell(&other)[1]);
        ASSERT_TRUE(other.SetSampleRate(22050.0f));
        EXPECT_EQ(880.0f / 22050.0f, pCellThere[3]);
        EXPECT_EQ(880.0f / 44100.0f, pCellHere[3]);
    }
    EXPECT_EQ(nullptr, CInstStreamPitchToFreq::FindBaseCell(&other));
    EXPECT_NE(nullptr, CInstStreamPitchToFreq::FindBaseCell(&m_synth));
}

// The cell lives as long as one instance of its class and engine does.
TEST_F(StreamPitchRender, TheLastInstanceFreesTheCell)
{
    std::vector<CInstStreamFrame*> parts;
    for (int i = 0; i < 3; ++i)
        parts.push_back(AddById(1151));
    ASSERT_EQ(3u, parts.size());
    const double* pCell = CInstStreamPitchToFreqDouble::FindBaseCell(&m_synth);
    ASSERT_NE(nullptr, pCell);
    Remove(parts[0]);
    Remove(parts[2]);
    EXPECT_EQ(pCell, CInstStreamPitchToFreqDouble::FindBaseCell(&m_synth));
    EXPECT_EQ(440.0 / 44100.0, pCell[0]);
    // The survivor still renders with it.
    Build({parts[1]->GetOutput(0)});
    const auto got = Collect<double>(parts[1], 0, 1, [&](BYTE* pBlock, int) {
        PutLanes(pBlock, InputSlot(parts[1], 0), std::array<double, 4>{57, 57, 57, 57});
    });
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(440.0 / 44100.0, got[0][3]);
    m_pOutput.reset();
    Remove(parts[1]);
    EXPECT_EQ(nullptr, CInstStreamPitchToFreqDouble::FindBaseCell(&m_synth));
}

// Without an engine the base is taken at 44,100 Hz and nothing is built.
TEST(StreamPitchWithoutEngine, BaseAtTheDefaultRate)
{
    CInstStreamPitchToFreq p(35, nullptr, nullptr);
    CInstStreamPitchToFreqDouble d(1151, nullptr, nullptr);
    EXPECT_EQ(nullptr, p.GetCodeModule());
    EXPECT_EQ(880.0f / 44100.0f, static_cast<const float*>(p.GetBaseCell())[0]);
    EXPECT_EQ(440.0 / 44100.0, static_cast<const double*>(d.GetBaseCell())[1]);
}

} // namespace
