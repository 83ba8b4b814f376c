#pragma once
// Rendering fixed-template stream components through an audio output's sound process: the test
// writes the lanes of unlinked inputs before every frame and reads output lanes after it, so the
// assembled machine code runs exactly as in a schematic.

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "asm/AssemblerSeams.h"
#include "asm/CodeFault.h"
#include "asm/CodeModule.h"
#include "asm/WaveTables.h"
#include "components/stream/StreamFrame.h"
#include "core/InstFactory.h"
#include "engine/AudioOutput.h"
#include "engine/EngineSeams.h"
#include "plugin/RunMode.h"
#include "StreamCodeFixture.h"

namespace streamrender_test {

using streamcode_test::CProbe;

// An output whose stream inputs are probes; before and after each frame it hands the data block to
// the test.
class CCellOutput : public IAudioOutputProcessing {
public:
    CCellOutput(CSynth* pSynth, const std::vector<CConnectorIn*>& inputs) : IAudioOutputProcessing(pSynth)
    {
        m_bFrameCells = true;
        m_streamInputs = inputs;
    }
    std::function<void(BYTE*, int)> m_before;
    std::function<void(const BYTE*, int)> m_after;

protected:
    void WriteInputCells(BYTE* pBlock, const SBlockIO*, int nFrame) override
    {
        if (m_before)
            m_before(pBlock, nFrame);
    }
    void ReadOutputCells(const BYTE* pBlock, const SBlockIO*, int nFrame) override
    {
        if (m_after)
            m_after(pBlock, nFrame);
    }
};

template <class T> void PutLanes(BYTE* pBlock, int offset, const std::array<T, 4>& lanes)
{
    std::memcpy(pBlock + offset, lanes.data(), sizeof lanes);
}

template <class T> std::array<T, 4> GetLanes(const BYTE* pBlock, int offset)
{
    std::array<T, 4> lanes{};
    std::memcpy(lanes.data(), pBlock + offset, sizeof lanes);
    return lanes;
}

inline std::array<int, 4> Masks(bool a, bool b, bool c, bool d) { return {-int(a), -int(b), -int(c), -int(d)}; }

// The audio thread: renders 64-frame blocks through the synth until stopped, and at least four.
class CRenderThread {
public:
    explicit CRenderThread(CSynth& synth) : m_thread([this, &synth] { Render(synth); }) {}
    ~CRenderThread() { Stop(); }
    int Blocks() const { return m_blocks; }
    void WaitForBlocks(int n) const
    {
        const int until = m_blocks + n;
        while (m_blocks < until)
            std::this_thread::yield();
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void Render(CSynth& synth)
    {
        std::vector<float> left(64), right(64);
        float* outputs[] = {left.data(), right.data()};
        SBlockIO io;
        io.ppOutputs = outputs;
        io.nOutputs = 2;
        while (!m_stop || m_blocks < 4) {
            synth.RenderBlock(64, &io, false);
            ++m_blocks;
        }
    }
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_blocks{0};
    std::thread m_thread;
};

class StreamRenderFixture : public streamcode_test::StreamCodeFixture {
protected:
    void SetUp() override
    {
        StreamCodeFixture::SetUp();
        ResetEngineSeams();
        InstallAssemblerSeams();
        ClearCodeFault();
        m_savedMode = GetRunMode();
        SetRunMode(0);
        // The band-limited tables are filled here, before any code reads them, and no cache file
        // is written.
        m_savedNoCache = NoWaveTableCache;
        NoWaveTableCache = true;
        GetSawtoothTable(true);
        GetTriangleTable(true);
        GetDoubleSawtoothTable(true);
        GetDoubleTriangleTable(true);
    }
    void TearDown() override
    {
        m_pOutput.reset();
        ResetEngineSeams();
        ClearCodeFault();
        SetRunMode(m_savedMode);
        NoWaveTableCache = m_savedNoCache;
        StreamCodeFixture::TearDown();
    }

    template <class T> T* AddStream(WORD typeId)
    {
        auto p = std::make_unique<T>(typeId, &m_module, nullptr);
        T* raw = p.get();
        raw->SetContentsIndex(static_cast<short>(m_module.GetContents().size()));
        m_module.GetContents().push_back(raw);
        m_parts.push_back(std::move(p));
        return raw;
    }
    // Through the factory, as a schematic load makes it; null when the id builds no template
    // stream component.
    CInstStreamFrame* AddById(WORD typeId)
    {
        std::unique_ptr<CInst> p(CreateInstById(typeId, &m_module, nullptr));
        auto* pFrame = dynamic_cast<CInstStreamFrame*>(p.get());
        if (!pFrame)
            return nullptr;
        pFrame->SetContentsIndex(static_cast<short>(m_module.GetContents().size()));
        m_module.GetContents().push_back(pFrame);
        m_parts.push_back(std::move(p));
        return pFrame;
    }
    // AddById, failing the test unless the id builds a component whose code assembled.
    CInstStreamFrame* AddBuilt(WORD typeId)
    {
        CInstStreamFrame* p = AddById(typeId);
        if (!p || !p->GetCodeModule() || p->GetCodeModule()->m_failed) {
            ADD_FAILURE() << "no code for " << typeId;
            return nullptr;
        }
        return p;
    }
    CProbe* AddProbe() { return Add<CProbe>(); }

    // Probes on the outputs, one per entry; the sound process is built from them.
    void Build(const std::vector<CConnectorOut*>& outputs)
    {
        std::vector<CConnectorIn*> inputs;
        for (CConnectorOut* pOut : outputs) {
            CProbe* pProbe = AddProbe();
            Connect(pOut, pProbe->GetInput(1));
            inputs.push_back(pProbe->GetInput(1));
        }
        m_pOutput = std::make_unique<CCellOutput>(&m_synth, inputs);
        m_pOutput->Rebuild(m_synth.NewPassId());
        ASSERT_NE(nullptr, m_pOutput->GetSampleCode());
    }
    void Run(int nFrames)
    {
        m_pOutput->RunSamples(0, nFrames, nullptr, 0.0, true);
        EXPECT_EQ(nullptr, GetCodeFaultInfo().pFaultAddress);
    }
    // Runs nFrames: feed writes the inputs before each frame; the lanes of the output are kept.
    template <class T>
    std::vector<std::array<T, 4>> Collect(CInstStreamBase* p, int outputIndex, int nFrames,
                                          std::function<void(BYTE*, int)> feed)
    {
        std::vector<std::array<T, 4>> frames;
        const int slot = OutputSlot(p, outputIndex);
        m_pOutput->m_before = std::move(feed);
        m_pOutput->m_after = [&frames, slot](const BYTE* pBlock, int) { frames.push_back(GetLanes<T>(pBlock, slot)); };
        Run(nFrames);
        m_pOutput->m_before = nullptr;
        m_pOutput->m_after = nullptr;
        return frames;
    }
    static int InputSlot(CInstStreamBase* p, int index) { return p->GetInputOffsets().at(static_cast<size_t>(index)); }
    static int OutputSlot(CInstStreamBase* p, int index) { return p->GetOutputOffsets().at(static_cast<size_t>(index)); }

    std::unique_ptr<CCellOutput> m_pOutput;
    int m_savedMode = 0;
    bool m_savedNoCache = false;
};

} // namespace streamrender_test
