// The VST 2 shell over the preset schematic, in process: the host's parameter and program changes
// reach the schematic (at once while suspended, before the next block while processing), the
// schematic's own changes reach the host, MIDI events and the host's time reach the engine, a
// block allocates nothing, and the host's bank file of the plug-in's chunk is a preset file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "components/system/PresetBase.h"
#include "components/system/PresetFileComponents.h"
#include "components/system/PresetManager.h"
#include "platform/vst2/Vst2Interfaces.h"
#include "plugin/HostTimeInfo.h"
#include "plugin/Vst2Effect.h"
#include "plugin/Vst3Plugin.h"
#include "tests/support/TempDir.h"
#include "AllocationProbe.h"
#include "Vst3TestSchematic.h"

namespace {

using vst3_test::kPresetDepth;
using vst3_test::kPresetGain;

struct SHostCall {
    int32_t opcode;
    int32_t index;
    float opt;
    bool operator==(const SHostCall&) const = default;
};

// The host: its calls in order, and the time it gives.
struct SHost {
    std::vector<SHostCall> calls;
    qvst2::STimeInfo time{};
    bool bGivesTime = false;
};
SHost* g_pHost = nullptr;

intptr_t HostCallback(qvst2::SEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt)
{
    if (opcode == qvst2::kHostGetTime)
        return g_pHost->bGivesTime ? reinterpret_cast<intptr_t>(&g_pHost->time) : 0;
    g_pHost->calls.push_back({opcode, index, opt});
    return 0;
}

class Vst2EffectTest : public ::testing::Test {
protected:
    // With pszFile, a preset load component beside the manager, reading that bank file of plug-in
    // id "QnTs".
    void Load(const vst3_test::SPresetSetup& setup = vst3_test::SPresetSetup(), const char* pszFile = nullptr)
    {
        g_pHost = &m_host;
        ASSERT_TRUE(m_schematic.AddPresets(setup)) << m_schematic.m_failure;
        if (pszFile) {
            ASSERT_NO_FATAL_FAILURE(AddPresetLoad(pszFile));
        }
        InstallVstPluginSeams();
        CMemFile file;
        CZippedArchive zip(&file, CArchive::store);
        CExportVst2Settings record(true);
        record.m_pluginId = "QnTs";
        WriteVst2Archive(m_schematic.Module(), zip.GetArchive(), record, true);
        ASSERT_TRUE(zip.Close());
        m_pEffect = CVst2Effect::Create(&HostCallback,
                                        std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength()));
        ASSERT_NE(m_pEffect, nullptr);
        m_p = m_pEffect->GetEffect();
    }
    void TearDown() override
    {
        if (m_p)
            Call(qvst2::kEffClose);
        g_pHost = nullptr;
    }
    intptr_t Call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return m_p->dispatcher(m_p, opcode, index, value, ptr, opt);
    }
    // One block of n frames; the last frame of both outputs.
    std::pair<float, float> Block(int n = 16)
    {
        m_left.assign(static_cast<size_t>(n), -1.0f);
        m_right.assign(static_cast<size_t>(n), -1.0f);
        float* outs[2] = {m_left.data(), m_right.data()};
        m_p->processReplacing(m_p, nullptr, outs, n);
        return {m_left.back(), m_right.back()};
    }
    CInstPresetManager& Manager() { return *m_pEffect->GetPlugin()->GetPresetManager(); }
    void AddPresetLoad(const char* pszFile)
    {
        CInstCustom* pModule = m_schematic.Module();
        auto* pLoad = dynamic_cast<CInstPresetLoad*>(CreateInstById(1163, pModule, nullptr));
        auto* pInputs = dynamic_cast<vst3_test::CTestConstant*>(CreateInstById(vst3_test::kConstantTypeId, pModule, nullptr));
        ASSERT_TRUE(pLoad && pInputs);
        pModule->GetModuleContents().AddInst(pLoad);
        pModule->GetModuleContents().AddInst(pInputs);
        pInputs->SetValues({{kConnectorString, pszFile}, {kConnectorString, "QnTs"}});
        pModule->AddLink(pInputs->GetOutput(0), pLoad->GetInput(0))->NotifyEnds();
        pModule->AddLink(pInputs->GetOutput(1), pLoad->GetInput(3))->NotifyEnds();
        for (CInstPresetBase* pPreset : m_schematic.m_pPresets)
            pModule->AddLink(pLoad->GetOutput(0), pPreset->GetInput(0))->NotifyEnds();
    }

    vst3_test::CRunModeScope m_mode{kRunModeVst2};
    vst3_test::CRampSchematic m_schematic;
    SHost m_host;
    CVst2Effect* m_pEffect = nullptr;
    qvst2::SEffect* m_p = nullptr;
    std::vector<float> m_left, m_right;
};

// Gain drives the left output and depth the right; a change while suspended is made at once, one
// while processing before the next block, and the program change selects the program's values.
TEST_F(Vst2EffectTest, HostChangesReachTheSchematic)
{
    Load();
    EXPECT_EQ(m_p->numParams, 3);
    EXPECT_EQ(m_p->numPrograms, 4);
    EXPECT_EQ(m_p->flags & qvst2::kFlagIsSynth, 0) << "an effect";

    m_p->setParameter(m_p, kPresetGain, 0.45f);
    EXPECT_FLOAT_EQ(Manager().GetParameterValue(kPresetGain), 0.45f) << "suspended: at once";
    ASSERT_EQ(Call(qvst2::kEffMainsChanged, 0, 1), 1);
    m_p->setParameter(m_p, kPresetDepth, 0.75f);
    EXPECT_FLOAT_EQ(m_p->getParameter(m_p, kPresetDepth), 0.75f);
    EXPECT_FLOAT_EQ(Manager().GetParameterValue(kPresetDepth), 0.2f) << "processing: not before the block";
    EXPECT_EQ(Block(), std::make_pair(0.45f, 0.75f));

    struct SProgramCase {
        int program;
        int expected;
        std::string name;
        std::pair<float, float> outputs;
    };
    const SProgramCase programs[] = {
        {1, 1, "Loud", {0.3f, 0.4f}},
        {3, 3, "Last", {0.7f, 0.8f}},
        {4, 3, "Last", {0.7f, 0.8f}},    // beyond the list: ignored
        {-1, 3, "Last", {0.7f, 0.8f}},
    };
    for (const SProgramCase& c : programs) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(Call(qvst2::kEffSetProgram, 0, c.program), 1);
        EXPECT_EQ(Call(qvst2::kEffGetProgram), c.expected);
        char name[qvst2::kMaxProgramNameLength] = {};
        Call(qvst2::kEffGetProgramName, 0, 0, name);
        EXPECT_EQ(std::string(name), c.name);
        EXPECT_EQ(Block(), c.outputs);
    }
    char indexed[qvst2::kMaxProgramNameLength] = {};
    EXPECT_EQ(Call(qvst2::kEffGetProgramNameIndexed, 2, 0, indexed), 1);
    EXPECT_EQ(std::string(indexed), "Program 3");
    EXPECT_EQ(Call(qvst2::kEffGetProgramNameIndexed, 4, 0, indexed), 0);
    char renamed[] = "Renamed";
    EXPECT_EQ(Call(qvst2::kEffSetProgramName, 0, 0, renamed), 1);
    EXPECT_EQ(std::string(Manager().GetProgramName(3).GetString()), "Renamed");

    // Out of range or not a number: nothing changes.
    m_p->setParameter(m_p, 3, 0.5f);
    m_p->setParameter(m_p, -1, 0.5f);
    m_p->setParameter(m_p, kPresetGain, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Block(), std::make_pair(0.7f, 0.8f));
    EXPECT_EQ(m_p->getParameter(m_p, 3), 0.0f);
}

// The schematic's own change of a parameter is an automation write the host records, begun and
// ended as an edit; the host's change is not echoed back.
TEST_F(Vst2EffectTest, SchematicChangesReachTheHost)
{
    vst3_test::SPresetSetup setup;
    setup.bGainDrivesDepth = true;
    Load(setup);
    m_p->setParameter(m_p, kPresetGain, 0.35f);
    EXPECT_FLOAT_EQ(Manager().GetParameterValue(kPresetDepth), 0.35f);
    const auto automations = [&] {
        std::vector<SHostCall> found;
        for (const SHostCall& c : m_host.calls)
            if (c.opcode == qvst2::kHostAutomate)
                found.push_back(c);
        return found;
    };
    EXPECT_TRUE(automations().empty());

    CInstPresetBase* pGain = vst3_test::FindPreset(*m_pEffect->GetPlugin(), kPresetGain);
    ASSERT_NE(pGain, nullptr);
    pGain->L2R_TriggerId(pGain->NewTriggerId(), 1);
    std::vector<SHostCall> found = automations();
    std::sort(found.begin(), found.end(), [](const SHostCall& a, const SHostCall& b) { return a.index < b.index; });
    EXPECT_EQ(found, (std::vector<SHostCall>{{qvst2::kHostAutomate, kPresetGain, 0.0f},
                                             {qvst2::kHostAutomate, kPresetDepth, 0.0f}}));
    EXPECT_FLOAT_EQ(m_p->getParameter(m_p, kPresetDepth), 0.0f) << "the host reads the new value";
}

// Notes at their frames and controllers before the block reach the host MIDI input; other events
// are left out. The host's transport reaches the time information.
TEST_F(Vst2EffectTest, MidiEventsAndTheHostsTimeReachTheEngine)
{
    Load();
    std::vector<std::vector<BYTE>> heard;
    std::vector<int> pieces;
    m_pEffect->GetPlugin()->m_onHostMidi = [&](const BYTE* p, int n) { heard.emplace_back(p, p + n); };
    m_pEffect->GetPlugin()->m_onPieceDone = [&](int n) { pieces.push_back(n); };
    const auto midi = [](int32_t delta, BYTE a, BYTE b, BYTE c) {
        return qvst2::SMidiEvent{qvst2::kEventMidi, sizeof(qvst2::SMidiEvent), delta, 0, 0, 0,
                                 {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), 0},
                                 0, 0, 0, 0};
    };
    qvst2::SMidiEvent events[] = {midi(8, 0x91, 64, 100), midi(0, 0xB2, 7, 127), midi(3, 0x81, 64, 0),
                                  midi(0, 0x90, 60, 0)};
    qvst2::SEvent sysEx{qvst2::kEventSysEx, sizeof(qvst2::SEvent), 0, 0, {}};
    struct SList {
        int32_t numEvents;
        intptr_t reserved;
        qvst2::SEvent* events[5];
    } list{5, 0, {reinterpret_cast<qvst2::SEvent*>(&events[0]), reinterpret_cast<qvst2::SEvent*>(&events[1]), &sysEx,
                  reinterpret_cast<qvst2::SEvent*>(&events[2]), reinterpret_cast<qvst2::SEvent*>(&events[3])}};
    m_host.bGivesTime = true;
    m_host.time.samplePos = 4410;
    m_host.time.tempo = 90;
    m_host.time.ppqPos = 6.5;
    m_host.time.barStartPos = 6;
    m_host.time.timeSigNumerator = 3;
    m_host.time.timeSigDenominator = 8;
    m_host.time.flags = qvst2::kTimeTransportPlaying | qvst2::kTimeTempoValid | qvst2::kTimeSigValid;
    ASSERT_EQ(Call(qvst2::kEffMainsChanged, 0, 1), 1);
    ASSERT_EQ(Call(qvst2::kEffProcessEvents, 0, 0, &list), 1);
    Block(16);

    EXPECT_EQ(heard, (std::vector<std::vector<BYTE>>{{0xB2, 7, 127}, {0x80, 60, 0}, {0x81, 64, 0}, {0x91, 64, 100}}));
    EXPECT_EQ(pieces, (std::vector<int>{3, 5, 8})) << "cut at each note's frame";
    const CHostTimeInfo& info = GetHostTimeInfo();
    EXPECT_DOUBLE_EQ(info.GetValue(kHostInfoTempo), 90.0);
    EXPECT_DOUBLE_EQ(info.GetValue(kHostInfoNumerator), 3.0);
    EXPECT_DOUBLE_EQ(info.GetValue(kHostInfoDenominator), 8.0);
    EXPECT_TRUE(info.GetFlag(kHostInfoPlaying));

    // The events were for that block only.
    heard.clear();
    Block(16);
    EXPECT_TRUE(heard.empty());
    m_host.time.flags = 0;
    Block(16);
    EXPECT_FALSE(GetHostTimeInfo().GetFlag(kHostInfoPlaying));
}

// Once settled, a block with waiting parameter values, notes and controllers allocates nothing.
TEST_F(Vst2EffectTest, BlocksAllocateNothing)
{
    Load();
    m_host.bGivesTime = true;
    m_host.time.flags = qvst2::kTimeTempoValid;
    m_host.time.tempo = 120;
    ASSERT_EQ(Call(qvst2::kEffMainsChanged, 0, 1), 1);
    qvst2::SMidiEvent note{qvst2::kEventMidi, sizeof(qvst2::SMidiEvent), 2, 0, 0, 0, {char(0x90), 60, 90, 0}, 0, 0, 0, 0};
    qvst2::SMidiEvent bend{qvst2::kEventMidi, sizeof(qvst2::SMidiEvent), 0, 0, 0, 0, {char(0xE0), 0, 64, 0}, 0, 0, 0, 0};
    qvst2::SEvents events{2, 0, {reinterpret_cast<qvst2::SEvent*>(&note), reinterpret_cast<qvst2::SEvent*>(&bend)}};
    float left[64], right[64];
    float* outs[2] = {left, right};
    Block(64);
    int nAllocations = 0;
    {
        CAllocationProbe probe;
        for (int block = 0; block < 4; ++block) {
            m_p->setParameter(m_p, kPresetGain, 0.2f + 0.1f * static_cast<float>(block));
            m_p->dispatcher(m_p, qvst2::kEffProcessEvents, 0, 0, &events, 0.0f);
            m_p->processReplacing(m_p, nullptr, outs, 64);
        }
        nAllocations = probe.Count();
    }
    EXPECT_EQ(nAllocations, 0);
    EXPECT_FLOAT_EQ(left[63], 0.5f);
}

// The bank a host saves as a bank file: its own 160-byte header (big-endian) before the bank
// chunk the plug-in gave. The schematic's preset load component reads that file back.
TEST_F(Vst2EffectTest, BankFileAHostWritesLoadsInTheSchematic)
{
    TempDir dir;
    const std::string file = dir.file("bank.fxb");
    Load(vst3_test::SPresetSetup(), file.c_str());
    m_p->setParameter(m_p, kPresetGain, 0.45f);
    void* pData = nullptr;
    const intptr_t size = Call(qvst2::kEffGetChunk, 0, 0, &pData);
    ASSERT_GT(size, 0);
    std::vector<char> bank(160, 0);
    const auto put = [&](size_t at, const char* pszText) { std::copy_n(pszText, 4, bank.begin() + at); };
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bank[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    put(0, "CcnK");
    put32(4, static_cast<uint32_t>(size) + 152);
    put(8, "FBCh");
    put32(12, 1);
    put(16, "QnTs");
    put32(20, static_cast<uint32_t>(m_p->version));
    put32(24, static_cast<uint32_t>(m_p->numPrograms));
    put32(156, static_cast<uint32_t>(size));
    bank.insert(bank.end(), static_cast<const char*>(pData), static_cast<const char*>(pData) + size);
    std::ofstream(file, std::ios::binary).write(bank.data(), static_cast<std::streamsize>(bank.size()));

    m_p->setParameter(m_p, kPresetGain, 0.1f);
    CInstPresetLoad* pLoad = nullptr;
    for (CInst* pInst : m_pEffect->GetPlugin()->GetRoot()->GetContents())
        if (auto* p = dynamic_cast<CInstPresetLoad*>(pInst))
            pLoad = p;
    ASSERT_NE(pLoad, nullptr);
    EXPECT_TRUE(pLoad->LoadPresetFile());
    EXPECT_FLOAT_EQ(Manager().GetParameterValue(kPresetGain), 0.45f);
}

} // namespace
