#pragma once
// A voices component with poly-to-mono end points in one module, built and rendered as the engine
// does it: the voices are laid out and compiled first, then the main code that reaches the end
// points from an active consumer. Voices are started through the voice pool; a test writes the
// lanes of their blocks directly.

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "components/maths/AllMathsFixture.h"
#include "components/stream/StreamPolyToMono.h"
#include "core/InstFactory.h"
#include "engine/DataBlockLayout.h"
#include "engine/SoundProcess.h"
#include "engine/VoicesComponents.h"
#include "StreamRenderRig.h"

namespace polytomono_test {

using streamrender_test::GetLanes;
using streamrender_test::PutLanes;

// A probe that consumes its stream, as an audio output does.
class CActiveProbe : public streamcode_test::CProbe {
public:
    using CProbe::CProbe;
    bool L2R_StreamIsActive(DWORD id, int index) override { return (void)id, (void)index, true; }
};

// A poly stream component with one input and one output and the code of its text.
constexpr WORD kPolyCodeId = 899;
class CPolyCode : public CInstStreamBase {
public:
    CPolyCode(CInstCustom* pParent, const CString& key, const CString& text) : CInstStreamBase(Register(), pParent, nullptr)
    {
        CompileAsm(key, text);
    }

private:
    static WORD Register()
    {
        if (!GetInstSymbol(kPolyCodeId)) {
            CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kPolyCodeId);
            p->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 4));
            p->AddInput(1, kConnectorPoly, "", "");
            p->AddOutput(1, kConnectorPoly, "", "");
        }
        return kPolyCodeId;
    }
};

// Every call adds 1 to a per-voice count: out0 = count + in0.
class CCountingProbe : public CPolyCode {
public:
    explicit CCountingProbe(CInstCustom* pParent)
        : CPolyCode(pParent, "test.CCountingProbe",
                    "float count=0;movaps xmm0,count;addps xmm0,_ONE;movaps count,xmm0;addps xmm0,in0;movaps out0,xmm0;")
    {
    }
};

// Two poly streams added: out0 = in0 + in1.
constexpr WORD kPolyAddId = 898;
class CPolyAdd : public CInstStreamBase {
public:
    explicit CPolyAdd(CInstCustom* pParent) : CInstStreamBase(Register(), pParent, nullptr)
    {
        CompileAsm("test.CPolyAdd", "movaps xmm0,in0;addps xmm0,in1;movaps out0,xmm0;");
    }

private:
    static WORD Register()
    {
        if (!GetInstSymbol(kPolyAddId)) {
            CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kPolyAddId);
            p->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 4));
            p->AddInput(1, kConnectorPoly, "", "");
            p->AddInput(3, kConnectorPoly, "", "");
            p->AddOutput(1, kConnectorPoly, "", "");
        }
        return kPolyAddId;
    }
};

class PolyToMonoFixture : public streamrender_test::StreamRenderFixture {
protected:
    void SetUp() override
    {
        StreamRenderFixture::SetUp();
        m_pVoices = AddStream<CInstVoicesToPoly>(610);
    }
    void TearDown() override
    {
        m_synth.SetActiveAudioOutput(nullptr);
        StreamRenderFixture::TearDown();
    }

    template <class T = CInstStreamPolyToMonoBase> T* AddEnd(WORD typeId, CConnectorOut* pFrom)
    {
        std::unique_ptr<CInst> p(CreateInstById(typeId, &m_module, nullptr));
        T* pEnd = dynamic_cast<T*>(p.get());
        if (!pEnd) {
            ADD_FAILURE() << "type id " << typeId << " is not of the expected class";
            return nullptr;
        }
        Place(std::move(p));
        if (pFrom)
            Connect(pFrom, pEnd->GetInput(0));
        return pEnd;
    }
    CMathsSource* AddSource(int type)
    {
        auto p = std::make_unique<CMathsSource>(&m_module, type);
        CMathsSource* raw = p.get();
        Place(std::move(p));
        return raw;
    }
    template <class T> T* Own(std::unique_ptr<T> p)
    {
        T* raw = p.get();
        Place(std::move(p));
        return raw;
    }
    CCountingProbe* AddCounter()
    {
        CCountingProbe* p = Own(std::make_unique<CCountingProbe>(&m_module));
        Connect(m_pVoices->GetOutput(0), p->GetInput(0));
        return p;
    }
    // A poly component of the text fed by the voices' output 0.
    CPolyCode* AddPolyCode(const CString& key, const CString& text)
    {
        CPolyCode* p = Own(std::make_unique<CPolyCode>(&m_module, key, text));
        Connect(m_pVoices->GetOutput(0), p->GetInput(0));
        return p;
    }
    // Active probes on the outputs; the voices and then the main code are compiled as the engine
    // compiles a schematic.
    void BuildSound(const std::vector<CConnectorOut*>& outputs)
    {
        std::vector<CConnectorIn*> inputs;
        for (CConnectorOut* pOut : outputs) {
            auto p = std::make_unique<CActiveProbe>(&m_module);
            CActiveProbe* pProbe = p.get();
            Place(std::move(p));
            Connect(pOut, pProbe->GetInput(1));
            inputs.push_back(pProbe->GetInput(1));
        }
        m_pOutput = std::make_unique<streamrender_test::CCellOutput>(&m_synth, inputs);
        m_synth.SetActiveAudioOutput(m_pOutput.get());
        m_synth.CompileSound();
        ASSERT_NE(nullptr, m_pOutput->GetSampleCode());
    }

    // A voice in a free lane of the newest process, else a new one.
    CPolySoundProcess* StartVoice(int* pLane = nullptr)
    {
        return m_pVoices->GetVoicePool().AcquireVoice(nullptr, pLane);
    }
    // Lanes of the voices component's output n in a voice process.
    // Nothing when the voices were laid out without that output (no end point reached it).
    void WriteVoiceOutput(CPolySoundProcess* p, int output, const std::array<float, 4>& lanes)
    {
        const int offset = m_pVoices->GetOutputOffset(output);
        if (offset >= DataBlock::kStreamDataStart && offset + 16 <= p->GetBlockSize())
            PutLanes(p->GetDataBlock(), offset, lanes);
    }
    // Two processes: lanes (all, all, 0, 0) holding (1, 2, 3, 4) and (all, 0, 0, 0) holding
    // (10, 20, 30, 40) at the voices component's output 0.
    void StartTwoProcesses()
    {
        CPolySoundProcess* pA = nullptr;
        for (int i = 0; i < 4; ++i)
            pA = StartVoice();
        CPolySoundProcess* pB = StartVoice();
        ASSERT_TRUE(pA && pB && pA != pB);
        m_pVoices->GetVoicePool().ReleaseVoice(pA, 2);
        m_pVoices->GetVoicePool().ReleaseVoice(pA, 3);
        ASSERT_EQ(2, m_pVoices->GetVoicePool().GetProcessCount());
        WriteVoiceOutput(pA, 0, {1, 2, 3, 4});
        WriteVoiceOutput(pB, 0, {10, 20, 30, 40});
    }

    // Output 0 of the end point, frame by frame.
    std::vector<std::array<float, 4>> RenderEnd(CInstStreamPolyToMonoBase* pEnd, int nFrames,
                                                std::function<void(BYTE*, int)> feed = nullptr)
    {
        std::vector<std::array<float, 4>> frames;
        const int slot = pEnd->R2L_GetOffset(0, 0);
        m_pOutput->m_before = std::move(feed);
        m_pOutput->m_after = [&frames, slot](const BYTE* pBlock, int) { frames.push_back(GetLanes<float>(pBlock, slot)); };
        Run(nFrames);
        m_pOutput->m_before = nullptr;
        m_pOutput->m_after = nullptr;
        return frames;
    }

    void Place(std::unique_ptr<CInst> p)
    {
        p->SetContentsIndex(static_cast<short>(m_module.GetContents().size()));
        m_module.GetContents().push_back(p.get());
        m_parts.push_back(std::move(p));
    }

    CInstVoicesToPoly* m_pVoices = nullptr;
};

} // namespace polytomono_test
