// The frame of the fixed-template stream components: what the factory builds for each type id, one
// assembly per class shared by all instances, per-instance cells bound into each copy, and
// components made without an engine.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "asm/CodeStubCache.h"
#include "asm/CodeVariables.h"
#include "components/stream/StreamBiquad.h"
#include "components/stream/StreamOscillators.h"
#include "core/ConnectorTypes.h"
#include "core/InstFactory.h"
#include "engine/MidiMessage.h"
#include "engine/SoundProcess.h"
#include "StreamRenderRig.h"

using namespace streamrender_test;

namespace {

constexpr int S = kConnectorStream;
constexpr int B = kConnectorStreamBoolean;
constexpr int D = kConnectorStreamDouble;
constexpr int M = kConnectorMono;
constexpr int MD = kConnectorMonoDouble;
constexpr int MIDI = kConnectorMidi;
constexpr int F = kConnectorFloat;

struct SBuildCase {
    WORD typeId;
    WORD builtAs;
    const char* pszKey;
    std::vector<int> inputs;
    std::vector<int> outputs;
};

void PrintTo(const SBuildCase& c, std::ostream* os) { *os << c.typeId; }

const SBuildCase kBuildCases[] = {
    {27, 27, "CInstStreamOscSaw", {S, S, B}, {S}},
    {72, 27, "CInstStreamOscSaw", {S, S, B}, {S}},
    {157, 27, "CInstStreamOscSaw", {S, S, B}, {S}},
    {196, 27, "CInstStreamOscSaw", {S, S, B}, {S}},
    {1149, 1149, "CInstStreamOscSawDouble", {D, D, B}, {D}},
    {165, 165, "CInstStreamOscTriangle", {S, S, B}, {S}},
    {1150, 1150, "CInstStreamOscTriangleDouble", {D, D, B}, {D}},
    {33, 33, "CInstStreamOscSine", {S, S, B}, {S}},
    {1148, 1148, "CInstStreamOscSineDouble", {D, D, B}, {D}},
    {40, 40, "CInstStreamBiquad", {S, S, S, S, S, S}, {S}},
    {1157, 1157, "CInstStreamBiquadDouble", {D, D, D, D, D, D}, {D}},
    {41, 41, "CInstStreamBiquadCoefs", {S, S}, {S, S, S, S, S}},
    {1158, 1158, "CInstStreamBiquadCoefsDouble", {D, D}, {D, D, D, D, D}},
    {468, 468, "CInstStreamBarStartPos", {}, {S}},
    {1154, 1154, "CInstStreamBarStartPosDouble", {}, {D}},
    {1142, 1142, "CInstStreamIsPlaying", {}, {B}},
    {1186, 1186, "CInstStreamMidiCC", {MIDI, kConnectorInt, F, F, F}, {S}},
    {1187, 1187, "CInstStreamMidiAftertouch", {MIDI}, {S}},
    {1188, 1188, "CInstStreamMidiPitchBend", {MIDI}, {S}},
    {205, 205, "CInstStreamPack", {M, M, M, M}, {kConnectorMono4}},
    {1130, 1130, "CInstStreamPackDouble", {MD, MD, MD, MD}, {kConnectorMono4Double}},
    {521, 521, "CInstStreamDoubleToStream", {D}, {S}},
    {1129, 1129, "CInstStreamFloatArrayRead", {kConnectorFloatArray, S}, {S}},
    {35, 35, "CInstStreamPitchToFreq", {S}, {S}},
    {1151, 1151, "CInstStreamPitchToFreqDouble", {D}, {D}},
    {467, 467, "CInstStreamPPQPos", {}, {S}},
    {1153, 1153, "CInstStreamPPQPosDouble", {}, {D}},
    {470, 470, "CInstStreamTempo", {}, {S}},
    {1156, 1156, "CInstStreamTempoDouble", {}, {D}},
    {469, 469, "CInstStreamTimeSignature", {}, {S, S}},
    {1155, 1155, "CInstStreamTimeSignatureDouble", {}, {D, D}},
    {180, 180, "CInstStreamSamplePos", {}, {S}},
    {1152, 1152, "CInstStreamSamplePosDouble", {}, {D}},
    {32, 32, "CInstStreamRamp", {S, B}, {S}},
    {1106, 1106, "CInstStreamRound:floor", {S}, {S}},
    {1108, 1108, "CInstStreamRound:ceil", {S}, {S}},
    {1121, 1121, "CInstStreamRound:nearest", {S}, {S}},
    {1122, 1122, "CInstStreamRound:trunc", {S}, {S}},
    {1105, 1105, "CInstStreamRoundDouble:floor", {D}, {D}},
    {1107, 1107, "CInstStreamRoundDouble:ceil", {D}, {D}},
    {523, 523, "CInstStreamRoundDouble:nearest", {D}, {D}},
    {1120, 1120, "CInstStreamRoundDouble:trunc", {D}, {D}},
    {1139, 1139, "CInstStreamSelect", {S, S, B}, {S}},
    {1140, 1140, "CInstStreamSelectDouble", {D, D, B}, {D}},
    {42, 42, "CInstStreamSin1", {S}, {S}},
    {1145, 1145, "CInstStreamSin1Double", {D}, {D}},
    {44, 44, "CInstStreamTan1", {S}, {S}},
    {1147, 1147, "CInstStreamTan1Double", {D}, {D}},
    {520, 520, "CInstStreamToDouble", {S}, {D}},
    {206, 206, "CInstStreamUnpack", {kConnectorMono4}, {M, M, M, M}},
    {1131, 1131, "CInstStreamUnpackDouble", {kConnectorMono4Double}, {MD, MD, MD, MD}},
    {451, 451, "CInstStreamWaveRead", {kConnectorMem, S}, {S, S}},
    {532, 532, "CInstStreamWaveReadHop", {kConnectorMem, S, kConnectorInt}, {S, S}},
    {1183, 1183, "CInstStreamWaveArrayRead", {kConnectorMemArray, S, S}, {S, S}},
    {355, 355, "CInstStreamWaveWriteMono", {kConnectorMem, S, S}, {S}},
    {345, 345, "CInstStreamWaveWriteStereo", {kConnectorMem, S, S, S}, {S, S}},
    {1184, 1184, "CInstStreamTableRead", {kConnectorMem, S, S, B}, {S}},
};

class StreamFrameBuild : public StreamRenderFixture, public ::testing::WithParamInterface<SBuildCase> {};

// Connectors from the catalogue or, for the Double twins, from the class's own descriptor; the
// template assembles and the cache keeps it under the class's key.
TEST_P(StreamFrameBuild, FactoryBuildsConnectorsAndCode)
{
    const SBuildCase& c = GetParam();
    CInstStreamFrame* p = AddById(c.typeId);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(c.builtAs, p->GetTypeId());
    std::vector<int> inputs, outputs;
    for (int i = 0; i < p->GetInputCount(); ++i)
        inputs.push_back(p->GetInput(i)->GetType());
    for (int i = 0; i < p->GetOutputCount(); ++i)
        outputs.push_back(p->GetOutput(i)->GetType());
    EXPECT_EQ(c.inputs, inputs);
    EXPECT_EQ(c.outputs, outputs);
    ASSERT_NE(nullptr, p->GetCodeModule());
    EXPECT_FALSE(p->GetCodeModule()->m_failed);
    CCodeModule* pCached = FindCachedCodeModule(c.pszKey, false);
    ASSERT_NE(nullptr, pCached);
    EXPECT_NE(pCached, p->GetCodeModule());
    EXPECT_FALSE(p->GetName().IsEmpty());
    EXPECT_FALSE(p->GetDescription().IsEmpty());
    EXPECT_NE(p->GetName(), p->GetDescription());
    // The descriptors past the catalogue carry their own titles.
    ASSERT_NE(nullptr, GetInstSymbol(c.builtAs));
    if (c.builtAs > 805) {
        EXPECT_FALSE(GetInstSymbol(c.builtAs)->GetTitle().IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(TypeIds, StreamFrameBuild, ::testing::ValuesIn(kBuildCases),
                         [](const ::testing::TestParamInfo<SBuildCase>& info) {
                             return "Id" + std::to_string(info.param.typeId);
                         });

// A component made where no engine exists gets its connectors but no code, and does not fail.
TEST(StreamFrameWithoutEngine, ConnectorsButNoCode)
{
    const std::vector<std::unique_ptr<CInstStreamFrame>> parts = [] {
        std::vector<std::unique_ptr<CInstStreamFrame>> v;
        v.push_back(std::make_unique<CInstStreamOscSine>(33, nullptr, nullptr));
        v.push_back(std::make_unique<CInstStreamOscSineDouble>(1148, nullptr, nullptr));
        v.push_back(std::make_unique<CInstStreamBiquadCoefsDouble>(1158, nullptr, nullptr));
        return v;
    }();
    const int kInputs[] = {3, 3, 2};
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(nullptr, parts[i]->GetCodeModule()) << i;
        EXPECT_EQ(kInputs[i], parts[i]->GetInputCount()) << i;
    }
}

// Every class made where no engine exists: no code, and its parameter, trigger, MIDI and activation
// paths run without one.
TEST(StreamFrameWithoutEngine, EveryClassRunsItsPathsWithoutCode)
{
    CInstCustom orphan(0, nullptr, nullptr, nullptr);
    CMidiMessage message;
    message.FromShort(0xB0, 0, 127);
    for (const SBuildCase& c : kBuildCases) {
        std::unique_ptr<CInst> p(CreateInstById(c.typeId, &orphan, nullptr));
        auto* pFrame = dynamic_cast<CInstStreamFrame*>(p.get());
        ASSERT_NE(nullptr, pFrame) << c.typeId;
        EXPECT_EQ(nullptr, pFrame->GetCodeModule()) << c.typeId;
        p->Init();
        p->Attach(nullptr);
        for (int input = 0; input < p->GetInputCount(); ++input)
            p->L2R_TriggerId(static_cast<DWORD>(input + 1), input);
        p->L2R_MidiEvent(9, message, 0);
        p->Detach(nullptr);
    }
}

// A class of the frame whose text reads a gain through a bound cell.
class CGainStream : public CInstStreamFrame {
public:
    CGainStream(WORD typeId, CInstCustom* pParent, const float* pPosition)
        : CInstStreamFrame(typeId, pParent, pPosition, 25320, 25319)
    {
        m_pGain = static_cast<float*>(AllocateCell(16));
        BuildCode("StreamFrameTest:gain", [] {
            ++s_templatesMade;
            return CString("__const p_gain;mov rax,p_gain;movaps xmm0,[rax];mulps xmm0,in0;movaps out0,xmm0;");
        });
        BindCell("p_gain", m_pGain);
    }
    void SetGain(float g)
    {
        for (int lane = 0; lane < 4; ++lane)
            m_pGain[lane] = g;
    }
    float* m_pGain = nullptr;
    static int s_templatesMade;
};
int CGainStream::s_templatesMade = 0;

class StreamFrameCells : public StreamRenderFixture {};

// Two instances share the one assembled module but each reads its own cell, and a cell written
// between samples changes the next sample with no rebuild.
TEST_F(StreamFrameCells, EachInstanceReadsItsOwnCell)
{
    CGainStream* pA = AddStream<CGainStream>(33);
    CCodeModule* pCached = FindCachedCodeModule("StreamFrameTest:gain", false);
    ASSERT_NE(nullptr, pCached);
    const int made = CGainStream::s_templatesMade;
    CGainStream* pB = AddStream<CGainStream>(33);
    // The second instance clones the cached module; its text is not even put together.
    EXPECT_EQ(made, CGainStream::s_templatesMade);
    EXPECT_EQ(pCached, FindCachedCodeModule("StreamFrameTest:gain", false));
    ASSERT_TRUE(pA->GetCodeModule() && pB->GetCodeModule());
    EXPECT_FALSE(pA->GetCodeModule()->m_failed);
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(pA->m_pGain) % 16);
    pA->SetGain(2.0f);
    pB->SetGain(3.0f);
    Build({pA->GetOutput(0), pB->GetOutput(0)});
    std::vector<float> a, b;
    m_pOutput->m_before = [&](BYTE* pBlock, int frame) {
        if (frame == 4)
            pA->SetGain(5.0f);
        for (CGainStream* p : {pA, pB})
            PutLanes(pBlock, InputSlot(p, 0), std::array<float, 4>{1.5f, 1.5f, 1.5f, 1.5f});
    };
    m_pOutput->m_after = [&](const BYTE* pBlock, int) {
        a.push_back(GetLanes<float>(pBlock, OutputSlot(pA, 0))[3]);
        b.push_back(GetLanes<float>(pBlock, OutputSlot(pB, 0))[3]);
    };
    Run(8);
    EXPECT_EQ((std::vector<float>{3, 3, 3, 3, 7.5f, 7.5f, 7.5f, 7.5f}), a);
    EXPECT_EQ(std::vector<float>(8, 4.5f), b);
}

class StreamFrameLayout : public StreamRenderFixture {
protected:
    static int OffsetOf(CInstStreamBase* p, const char* pszName)
    {
        CVar* pVar = p->GetCodeModule()->FindVariable(pszName);
        return pVar ? pVar->m_offset : -1;
    }
};

// The constants of a class's text sit once in the block; what the code writes stays per instance.
// Three saws, two on one frequency, must still run apart: the twins equal, the third not.
TEST_F(StreamFrameLayout, ConstantsOncePerClassStateOncePerInstance)
{
    CInstStreamFrame* pA = AddBuilt(27);
    CInstStreamFrame* pB = AddBuilt(27);
    CInstStreamFrame* pC = AddBuilt(27);
    CInstStreamFrame* pTriangle = AddBuilt(165);
    ASSERT_TRUE(pA && pB && pC && pTriangle);
    Build({pA->GetOutput(0), pB->GetOutput(0), pC->GetOutput(0), pTriangle->GetOutput(0)});
    for (const char* pszConstant : {"fHALF", "fSAMPLES", "iSAMPLEMASK"}) {
        EXPECT_EQ(OffsetOf(pA, pszConstant), OffsetOf(pB, pszConstant)) << pszConstant;
        EXPECT_EQ(OffsetOf(pA, pszConstant), OffsetOf(pC, pszConstant)) << pszConstant;
        EXPECT_NE(OffsetOf(pA, pszConstant), OffsetOf(pTriangle, pszConstant)) << pszConstant;
    }
    for (const char* pszState : {"ramp", "lastsync", "tmp", "sample1"})
        EXPECT_NE(OffsetOf(pA, pszState), OffsetOf(pB, pszState)) << pszState;

    std::vector<float> a, b, c;
    m_pOutput->m_before = [&](BYTE* pBlock, int) {
        PutLanes(pBlock, InputSlot(pA, 0), std::array<float, 4>{0.01f, 0.01f, 0.01f, 0.01f});
        PutLanes(pBlock, InputSlot(pB, 0), std::array<float, 4>{0.05f, 0.05f, 0.05f, 0.05f});
        PutLanes(pBlock, InputSlot(pC, 0), std::array<float, 4>{0.01f, 0.01f, 0.01f, 0.01f});
    };
    m_pOutput->m_after = [&](const BYTE* pBlock, int) {
        a.push_back(GetLanes<float>(pBlock, OutputSlot(pA, 0))[0]);
        b.push_back(GetLanes<float>(pBlock, OutputSlot(pB, 0))[0]);
        c.push_back(GetLanes<float>(pBlock, OutputSlot(pC, 0))[0]);
    };
    Run(50);
    EXPECT_EQ(a, c);
    EXPECT_NE(a, b);
    EXPECT_NE(0.0f, a[10]);
}

// Two blocks laid out under one pass id: the second places its constants in its own block rather
// than where the first block had them.
TEST_F(StreamFrameLayout, EachBlockPlacesItsOwnConstants)
{
    CInstStreamFrame* pFirst = AddBuilt(27);
    CInstStreamFrame* pSecond = AddBuilt(27);
    ASSERT_TRUE(pFirst && pSecond);
    CProbe* pProbe1 = AddProbe();
    CProbe* pProbe2 = AddProbe();
    Connect(pFirst->GetOutput(0), pProbe1->GetInput(1));
    Connect(pSecond->GetOutput(0), pProbe2->GetInput(1));
    CCellOutput first(&m_synth, {pProbe1->GetInput(1)});
    CCellOutput second(&m_synth, {pProbe2->GetInput(1)});
    const DWORD id = m_synth.NewPassId();
    first.Rebuild(id);
    second.Rebuild(id);
    ASSERT_TRUE(first.GetProcess() && second.GetProcess());
    EXPECT_EQ(first.GetProcess()->GetDataSize(), second.GetProcess()->GetDataSize());
    EXPECT_LT(OffsetOf(pSecond, "fHALF"), second.GetProcess()->GetDataSize());
    EXPECT_EQ(OffsetOf(pFirst, "fHALF"), OffsetOf(pSecond, "fHALF"));
}

} // namespace
