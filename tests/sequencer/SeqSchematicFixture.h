#pragma once
// A schematic for sequencer tests: an engine with its sequencer manager, a module, components made
// through the factory, links, and device blocks rendered through the engine's own block loop.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "asm/AssemblerSeams.h"
#include "asm/CodeModule.h"
#include "asm/CodeFault.h"
#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustomFwd.h"
#include "core/InstFactory.h"
#include "core/InstSymbol.h"
#include "core/Link.h"
#include "core/SymbolTable.h"
#include "engine/AudioDevices.h"
#include "engine/AudioOutput.h"
#include "engine/EngineSeams.h"
#include "engine/MidiMessage.h"
#include "engine/Synth.h"
#include "plugin/RunMode.h"
#include "sequencer/SeqManager.h"
#include "sequencer/SeqTrack.h"
#include "sequencer/SeqTrackComponents.h"

namespace seqschematic_test {

constexpr WORD kMidiProbeId = 1199;

// Records every MIDI message that reaches its one MIDI input.
class CMidiProbe : public CInst {
public:
    explicit CMidiProbe(CInstCustom* pParent) : CInst(kMidiProbeId, pParent, nullptr) {}
    static void Register()
    {
        if (GetInstSymbol(kMidiProbeId))
            return;
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kMidiProbeId);
        p->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 2));
        p->AddInput(1, kConnectorMidi, "", "");
    }
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override
    {
        (void)id, (void)index;
        m_received.push_back(message);
    }
    std::vector<CMidiMessage> m_received;
};

inline CMidiMessage Msg(int status, int data1, int data2)
{
    CMidiMessage m;
    m.FromShort(status, data1, data2);
    return m;
}

// What an editor engine with a sequencer needs: the assembler, the device paths and the manager.
inline void InstallSequencerEngineSeams()
{
    ResetEngineSeams();
    InstallAssemblerSeams();
    InstallAudioDeviceSeams();
    InstallSequencerSeams();
    ClearCodeFault();
}

class SeqSchematicFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        InstallSequencerEngineSeams();
        CMidiProbe::Register();
        m_pSynth = std::make_unique<CSynth>();
        m_pModule = std::make_unique<CInstCustom>(0, nullptr, nullptr, m_pSynth.get());
    }
    void TearDown() override
    {
        m_pModule->GetContents().clear();
        m_parts.clear();
        m_pModule.reset();
        m_pSynth.reset();
        ResetEngineSeams();
        SetRunMode(m_previousMode);
    }

    template <class T = CInst> T* Create(WORD typeId)
    {
        CInst* p = CreateInstById(typeId, m_pModule.get(), nullptr);
        if (!p)
            return nullptr;
        Keep(p);
        return dynamic_cast<T*>(p);
    }
    CMidiProbe* AddMidiProbe()
    {
        auto* p = new CMidiProbe(m_pModule.get());
        Keep(p);
        return p;
    }
    void Keep(CInst* p)
    {
        p->SetContentsIndex(static_cast<short>(m_pModule->GetContents().size()));
        m_pModule->GetContents().push_back(p);
        m_parts.emplace_back(p);
    }
    CLink* Connect(CConnectorOut* pFrom, CConnectorIn* pTo)
    {
        CLink* pLink = m_pModule->AddLink(pFrom, pTo);
        pLink->NotifyEnds();
        return pLink;
    }
    CSeqManager& Manager() { return *m_pSynth->GetSeqManager(); }
    static void SetFlags(CSeqTrack* pTrack, bool bMute, bool bSolo, bool bRecord)
    {
        CSeqTrackFlags flags = pTrack->GetFlags();
        flags.mute = bMute;
        flags.solo = bSolo;
        flags.record = bRecord;
        pTrack->SetFlags(flags);
    }
    // One device block: the sequencer plans it, the sound code runs, the sequencer records it.
    void RenderDeviceBlock(const std::vector<float>& input, std::vector<float>& output)
    {
        const int n = static_cast<int>(input.size());
        output.assign(input.size(), 99.0f);
        const float* ins[] = {input.data(), input.data()};
        std::vector<float> right(input.size());
        float* outs[] = {output.data(), right.data()};
        SBlockIO io{ins, 2, outs, 2};
        m_pSynth->RenderBlock(n, &io, true);
        EXPECT_EQ(nullptr, GetCodeFaultInfo().pFaultAddress);
    }
    void RenderMidiBlock(int nFrames) { m_pSynth->RenderBlock(nFrames, nullptr, true); }

    int m_previousMode = kRunModeUnset;
    std::unique_ptr<CSynth> m_pSynth;
    std::unique_ptr<CInstCustom> m_pModule;
    std::vector<std::unique_ptr<CInst>> m_parts;
};

// Messages as status, data 1 and data 2.
using Triples = std::vector<std::vector<int>>;

inline Triples ToTriples(const std::vector<CMidiMessage>& messages)
{
    Triples out;
    for (const CMidiMessage& m : messages)
        out.push_back({m.GetStatus(), m.GetData1(), m.GetData2()});
    return out;
}

inline Triples ToTriples(const std::vector<CMidiMessage*>& messages)
{
    Triples out;
    for (const CMidiMessage* m : messages)
        out.push_back({m->GetStatus(), m->GetData1(), m->GetData2()});
    return out;
}

// An audio track component between the device input and the device output.
class SeqAudioTrackFixture : public SeqSchematicFixture {
protected:
    void SetUp() override
    {
        SeqSchematicFixture::SetUp();
        m_pIn = Create(552);
        m_pTrack = Create<CInstSeqStream>(804);
        m_pOut = Create(169);
        ASSERT_TRUE(m_pIn && m_pTrack && m_pOut);
        Connect(m_pIn->GetOutput(0), m_pTrack->GetInput(0));
        Connect(m_pTrack->GetOutput(0), m_pOut->GetInput(0));
        m_pOut->Init();
        ASSERT_NE(m_pTrack->GetCodeModule(), nullptr);
        ASSERT_FALSE(m_pTrack->GetCodeModule()->m_failed);
    }

    CInst* m_pIn = nullptr;
    CInstSeqStream* m_pTrack = nullptr;
    CInst* m_pOut = nullptr;
};

// A MIDI track component whose output feeds a probe.
class SeqMidiTrackFixture : public SeqSchematicFixture {
protected:
    void SetUp() override
    {
        SeqSchematicFixture::SetUp();
        m_pTrack = Create<CInstSeqMidi>(805);
        m_pProbe = AddMidiProbe();
        ASSERT_TRUE(m_pTrack && m_pProbe);
        Connect(m_pTrack->GetOutput(0), m_pProbe->GetInput(0));
    }
    // What reached the probe during one device block.
    Triples Block(int nFrames = 512)
    {
        m_pProbe->m_received.clear();
        RenderMidiBlock(nFrames);
        return ToTriples(m_pProbe->m_received);
    }

    CInstSeqMidi* m_pTrack = nullptr;
    CMidiProbe* m_pProbe = nullptr;
};

} // namespace seqschematic_test
