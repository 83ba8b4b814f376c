// The wave file components in a small schematic: a source answers the path, numbers, switches,
// block and format they pull; a log records what they fire and pulls the block they hand on; the
// files are real ones in a temp folder, and a wave reader renders a loaded block through the engine.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "components/stream/StreamRenderRig.h"
#include "components/stream/StreamWaveMemory.h"
#include "core/InstFactory.h"
#include "platform/mfc/Exceptions.h"
#include "sequencer/AudioFileReader.h"
#include "sequencer/WaveFileComponents.h"
#include "sequencer/WaveFileWriter.h"
#include "support/ArchiveBytes.h"
#include "support/TempDir.h"

using namespace streamrender_test;

namespace {

constexpr WORD kSourceId = 885;  // a free id for the test's value source
constexpr WORD kLogId = 886;     // a free id for the test's trigger log

// Outputs: 0 String path, 1 Int, 2 Int, 3 Boolean, 4 Boolean, 5 Mem, 6 String format.
class CSource : public CInst {
public:
    explicit CSource(CInstCustom* pParent) : CInst(kSourceId, pParent, nullptr) {}
    CString R2L_GetString(DWORD, int index) override { return index == 6 ? m_format : m_path; }
    int R2L_GetInt(DWORD, int index) override { return index == 2 ? m_int2 : m_int1; }
    bool R2L_GetBoolean(DWORD, int index) override { return index == 4 ? m_bool2 : m_bool1; }
    CMemBlock* R2L_GetMem(DWORD, int) override { return m_pBlock; }

    CString m_path, m_format;
    int m_int1 = 0, m_int2 = 0;
    bool m_bool1 = false, m_bool2 = false;
    CMemBlock* m_pBlock = nullptr;
};

std::vector<std::string> g_log;

// Logs "fire N id" for each input; input 0 (Mem) also pulls the block it is handed.
class CLog : public CInst {
public:
    explicit CLog(CInstCustom* pParent) : CInst(kLogId, pParent, nullptr) {}
    void L2R_TriggerId(DWORD id, int index) override
    {
        g_log.push_back("fire " + std::to_string(index) + " " + std::to_string(id));
        if (index == 0)
            g_log.push_back(GetInput(0)->GetMem(id) ? "pulled" : "pulled none");
    }
};

class CWatcher : public IMemDependent {
public:
    void OnMemBlockDeleted(CMemBlock*) override { g_log.push_back("deleted"); }
};

void RegisterParts()
{
    if (!GetInstSymbol(kSourceId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kSourceId);
        p->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 16));
        const int types[] = {kConnectorString,  kConnectorInt, kConnectorInt,   kConnectorBoolean,
                             kConnectorBoolean, kConnectorMem, kConnectorString};
        for (int i = 0; i < 7; ++i)
            p->AddOutput(float(2 * i + 1), types[i], "", "");
    }
    if (!GetInstSymbol(kLogId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kLogId);
        p->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 20));
        const int types[] = {kConnectorMem,      kConnectorInt,      kConnectorInt,      kConnectorInt,
                             kConnectorInt,      kConnectorMemArray, kConnectorIntArray, kConnectorIntArray,
                             kConnectorTrigger,  kConnectorTrigger};
        for (int i = 0; i < 10; ++i)
            p->AddInput(float(2 * i + 1), types[i], "", "");
    }
}

std::vector<float> Floats(const CMemBlock* p)
{
    if (!p)
        return {};
    const auto* f = static_cast<const float*>(p->m_pData);
    return std::vector<float>(f, f + p->m_nSize / 4);
}

std::string Fired(int input, DWORD id) { return "fire " + std::to_string(input) + " " + std::to_string(id); }

class WaveFileComponentsTest : public StreamRenderFixture {
protected:
    void SetUp() override
    {
        StreamRenderFixture::SetUp();
        RegisterParts();
        g_log.clear();
        m_pSource = Add<CSource>();
        m_pLog = Add<CLog>();
    }
    void Wire(int sourceOutput, CInst* pTo, int input) { Connect(m_pSource->GetOutput(sourceOutput), pTo->GetInput(input)); }
    void ToLog(CInst* pFrom, int output, int logInput) { Connect(pFrom->GetOutput(output), m_pLog->GetInput(logInput)); }
    DWORD Trigger(CInst* p, int input)
    {
        const DWORD id = p->NewTriggerId();
        p->L2R_TriggerId(id, input);
        return id;
    }
    // A float wave file of the samples in the temp folder.
    std::string WriteWave(const std::string& name, const std::vector<float>& samples, int channels, int rate = 48000,
                          int format = WAVE_SAMPLE_FLOAT32)
    {
        const std::string path = m_dir.file(name);
        CWaveFileWriter writer;
        EXPECT_TRUE(writer.Open(path.c_str(), format, rate, channels));
        if (!samples.empty()) {
            EXPECT_TRUE(writer.WriteSamples(samples.data(), unsigned(samples.size())));
        }
        writer.Close();
        return path;
    }

    TempDir m_dir;
    CSource* m_pSource = nullptr;
    CLog* m_pLog = nullptr;
};

const std::vector<float> kStereo = {0.1f, -0.1f, 0.2f, -0.4f, 0.3f, 0.5f};

// ---- wave load ------------------------------------------------------------------------------------

class WaveLoadTest : public WaveFileComponentsTest {
protected:
    void SetUp() override
    {
        WaveFileComponentsTest::SetUp();
        m_pLoad = Make<CInstWaveLoad>(340);
        ASSERT_NE(nullptr, m_pLoad);
        Wire(0, m_pLoad, 0);
        Wire(1, m_pLoad, 3);
        for (int k = 0; k < 5; ++k)
            ToLog(m_pLoad, k, k);
    }
    int Out(int index) { return m_pLoad->R2L_GetInt(0, index); }
    CInstWaveLoad* m_pLoad = nullptr;
};

TEST_F(WaveLoadTest, PicksAChannelMixesOrKeepsTheFile)
{
    m_pSource->m_path = WriteWave("stereo.wav", kStereo, 2, 32000).c_str();
    struct Case {
        int pick;
        int channels;
        std::vector<float> samples;
    };
    const Case cases[] = {
        {-1, 1, {0.0f, -0.1f, 0.4f}}, {-7, 1, {0.0f, -0.1f, 0.4f}}, {1, 1, {0.1f, 0.2f, 0.3f}},
        {2, 1, {-0.1f, -0.4f, 0.5f}}, {0, 2, kStereo},              {3, 2, kStereo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pick);
        m_pSource->m_int1 = c.pick;
        g_log.clear();
        const DWORD t = Trigger(m_pLoad, 1);
        CMemBlock* p = m_pLoad->R2L_GetMem(0, 0);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(c.channels, p->m_nTag);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p->m_pData) % 16);
        const std::vector<float> got = Floats(p);
        ASSERT_EQ(c.samples.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_FLOAT_EQ(c.samples[i], got[i]) << i;
        EXPECT_EQ(32000, Out(1));
        EXPECT_EQ(c.channels, Out(2));
        EXPECT_EQ(3, Out(3));
        EXPECT_EQ(CInstWaveLoad::kLoaded, Out(4));
        // Reading, then the block and its numbers with the incoming id, then loaded.
        ASSERT_EQ(7u, g_log.size());
        EXPECT_EQ("fire 4", g_log[0].substr(0, 6));
        EXPECT_EQ((std::vector<std::string>{Fired(0, t), "pulled", Fired(1, t), Fired(2, t), Fired(3, t)}),
                  std::vector<std::string>(g_log.begin() + 1, g_log.begin() + 6));
        EXPECT_EQ("fire 4", g_log[6].substr(0, 6));
        EXPECT_NE(Fired(4, t), g_log[6]);
    }
}

TEST_F(WaveLoadTest, ReportsFilesThatDoNotOpenOrGiveNothingAndKeepsTheBlock)
{
    m_pSource->m_path = WriteWave("mono.wav", {0.5f, 0.25f}, 1).c_str();
    Trigger(m_pLoad, 1);
    CMemBlock* pKept = m_pLoad->R2L_GetMem(0, 0);
    ASSERT_NE(nullptr, pKept);
    struct Case {
        std::string path;
        int status;
    };
    const Case cases[] = {
        {m_dir.file("missing.wav"), CInstWaveLoad::kNotOpened},
        {WriteWave("empty.wav", {}, 2), CInstWaveLoad::kNoSamples},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        m_pSource->m_path = c.path.c_str();
        Trigger(m_pLoad, 1);
        EXPECT_EQ(c.status, Out(4));
        EXPECT_EQ(pKept, m_pLoad->R2L_GetMem(0, 0));
        EXPECT_EQ((std::vector<float>{0.5f, 0.25f}), Floats(m_pLoad->R2L_GetMem(0, 0)));
    }
}

TEST_F(WaveLoadTest, ClearFiresBeforeTheOldBlockGoes)
{
    m_pSource->m_path = WriteWave("stereo.wav", kStereo, 2).c_str();
    Trigger(m_pLoad, 1);
    CWatcher watcher;
    m_pLoad->R2L_GetMem(0, 0)->AddDependent(&watcher);
    g_log.clear();
    const DWORD t = Trigger(m_pLoad, 2);
    ASSERT_EQ(7u, g_log.size());
    EXPECT_EQ((std::vector<std::string>{Fired(0, t), "pulled none", Fired(1, t), Fired(2, t), Fired(3, t)}),
              std::vector<std::string>(g_log.begin(), g_log.begin() + 5));
    EXPECT_EQ("fire 4", g_log[5].substr(0, 6));
    EXPECT_EQ("deleted", g_log[6]);
    EXPECT_EQ(nullptr, m_pLoad->R2L_GetMem(0, 0));
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(0, Out(k)) << k;
}

TEST_F(WaveLoadTest, FindsAFileByNameInTheDocumentFolder)
{
    WriteWave("tone.wav", {0.75f}, 1);
    m_synth.SetSchematicPath((m_dir.path() / "song.qn").string().c_str());
    for (const char* pszPath : {"tone.wav", "./sub/../tone.wav"}) {
        SCOPED_TRACE(pszPath);
        m_pSource->m_path = pszPath;
        Trigger(m_pLoad, 1);
        EXPECT_EQ(CInstWaveLoad::kLoaded, Out(4));
        EXPECT_EQ((std::vector<float>{0.75f}), Floats(m_pLoad->R2L_GetMem(0, 0)));
        Trigger(m_pLoad, 2);
    }
}

TEST_F(WaveLoadTest, RecordRoundTripsAndRefusesATruncatedOne)
{
    m_pSource->m_path = WriteWave("stereo.wav", kStereo, 2, 22050).c_str();
    Trigger(m_pLoad, 1);
    const Bytes data = Write([&](CArchive& ar) { m_pLoad->SaveData(ar); });
    ASSERT_EQ(12u + kStereo.size() * 4, data.size());
    int head[3];
    std::memcpy(head, data.data(), 12);
    EXPECT_EQ(22050, head[0]);
    EXPECT_EQ(2, head[1]);
    EXPECT_EQ(6, head[2]);

    CInstWaveLoad* pCopy = Make<CInstWaveLoad>(340);
    EXPECT_EQ(0u, Read(data, [&](CArchive& ar) { pCopy->LoadData(ar, 171); }));
    EXPECT_EQ(kStereo, Floats(pCopy->R2L_GetMem(0, 0)));
    EXPECT_EQ(2, pCopy->R2L_GetMem(0, 0)->m_nTag);
    for (int k : {1, 2, 3, 4})
        EXPECT_EQ(Out(k), pCopy->R2L_GetInt(0, k)) << k;
    EXPECT_EQ(data, Write([&](CArchive& ar) { pCopy->SaveData(ar); }));

    // Cleared: three zeros, and a copy of that holds nothing.
    Trigger(m_pLoad, 2);
    const Bytes empty = Write([&](CArchive& ar) { m_pLoad->SaveData(ar); });
    EXPECT_EQ(Bytes(12, 0), empty);
    CInstWaveLoad* pEmpty = Make<CInstWaveLoad>(340);
    Read(empty, [&](CArchive& ar) { pEmpty->LoadData(ar, 171); });
    EXPECT_EQ(nullptr, pEmpty->R2L_GetMem(0, 0));
    EXPECT_EQ(CInstWaveLoad::kEmpty, pEmpty->R2L_GetInt(0, 4));

    // A count past the record's end is the archive's failure, before anything is allocated.
    Bytes cut(data.begin(), data.end() - 4);
    CInstWaveLoad* pCut = Make<CInstWaveLoad>(340);
    EXPECT_THROW(Read(cut, [&](CArchive& ar) { pCut->LoadData(ar, 171); }), CArchiveException);
    EXPECT_EQ(nullptr, pCut->R2L_GetMem(0, 0));
}

TEST_F(WaveLoadTest, InitFiresTheBlockWithANewId)
{
    g_log.clear();
    const DWORD before = m_pLoad->NewTriggerId();
    m_pLoad->Init();
    ASSERT_EQ(2u, g_log.size());
    EXPECT_EQ(Fired(0, before + 1), g_log[0]);
}

// A loaded file read by per-sample code: the wave reader plays the block the load fires to it.
TEST_F(WaveLoadTest, TheEngineReadsTheLoadedFile)
{
    m_pSource->m_path = WriteWave("ramp.wav", {0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f}, 1, 44100, WAVE_SAMPLE_INT16).c_str();
    CInstStreamFrame* pRead = AddBuilt(451);
    ASSERT_NE(nullptr, pRead);
    Connect(m_pLoad->GetOutput(0), pRead->GetInput(0));
    Build({pRead->GetOutput(0)});
    Trigger(m_pLoad, 1);
    ASSERT_EQ(CInstWaveLoad::kLoaded, Out(4));
    const auto frames = Collect<float>(pRead, 0, 1, [&](BYTE* pBlock, int) {
        PutLanes(pBlock, InputSlot(pRead, 1), std::array<float, 4>{1, 3, 5, 0});
    });
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ((std::array<float, 4>{0.125f, 0.375f, 0.625f, 0.0f}), frames[0]);
    // Cleared, the code reads nothing more of the old samples.
    Trigger(m_pLoad, 2);
    Run(1);
}

// ---- wave file array ------------------------------------------------------------------------------

class WaveFileArrayTest : public WaveFileComponentsTest {
protected:
    void SetUp() override
    {
        WaveFileComponentsTest::SetUp();
        m_pArray = Make<CInstWaveFileArray>(364);
        ASSERT_NE(nullptr, m_pArray);
        Wire(1, m_pArray, 0);
        Wire(2, m_pArray, 3);
        Wire(0, m_pArray, 4);
        Wire(3, m_pArray, 6);
        Wire(4, m_pArray, 8);
        ToLog(m_pArray, 0, 5);
        ToLog(m_pArray, 1, 6);
        ToLog(m_pArray, 2, 7);
        ToLog(m_pArray, 3, 4);
    }
    DWORD SetCount(int n)
    {
        m_pSource->m_int1 = n;
        return Trigger(m_pArray, 1);
    }
    DWORD LoadInto(int index, const std::string& path)
    {
        m_pSource->m_int2 = index;
        m_pSource->m_path = path.c_str();
        return Trigger(m_pArray, 5);
    }
    DWORD SetMono(bool bMono)
    {
        m_pSource->m_bool1 = bMono;
        return Trigger(m_pArray, 6);
    }
    std::vector<CMemBlock*>& Blocks() { return *m_pArray->R2L_GetMemArray(0, 0); }
    std::vector<int>& Rates() { return *m_pArray->R2L_GetIntArray(0, 1); }
    std::vector<int>& Frames() { return *m_pArray->R2L_GetIntArray(0, 2); }
    CInstWaveFileArray* m_pArray = nullptr;
};

TEST_F(WaveFileArrayTest, LoadsEachFileInTheArraysChannelMode)
{
    SetCount(3);
    const std::string mono = WriteWave("mono.wav", {0.5f, -0.5f}, 1, 8000);
    const std::string quad = WriteWave("quad.wav", {1, 2, 3, 4, 5, 6, 7, 8}, 4, 96000);
    const std::string stereo = WriteWave("stereo.wav", kStereo, 2, 44100);
    struct Case {
        bool bMono;
        std::string path;
        std::vector<float> samples;
        int rate, frames;
    };
    const Case cases[] = {
        {false, mono, {0.5f, 0.5f, -0.5f, -0.5f}, 8000, 2},
        {false, quad, {1, 2, 5, 6}, 96000, 2},
        {false, stereo, kStereo, 44100, 3},
        {true, quad, {2.5f, 6.5f}, 96000, 2},
        {true, stereo, {0.0f, -0.1f, 0.4f}, 44100, 3},
        {true, mono, {0.5f, -0.5f}, 8000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.bMono ? " mono" : " stereo"));
        SetMono(c.bMono);
        g_log.clear();
        const DWORD t = LoadInto(1, c.path);
        EXPECT_EQ((std::vector<std::string>{Fired(5, t), Fired(6, t), Fired(7, t)}), g_log);
        ASSERT_EQ(3u, Blocks().size());
        EXPECT_EQ(nullptr, Blocks()[0]);
        ASSERT_NE(nullptr, Blocks()[1]);
        EXPECT_EQ(c.bMono ? 1 : 2, Blocks()[1]->m_nTag);
        EXPECT_EQ(c.samples, Floats(Blocks()[1]));
        EXPECT_EQ((std::vector<int>{0, c.rate, 0}), Rates());
        EXPECT_EQ((std::vector<int>{0, c.frames, 0}), Frames());
    }
    // Outside the array, or from a file that does not open: nothing changes, nothing fires.
    g_log.clear();
    CMemBlock* pKept = Blocks()[1];
    LoadInto(3, stereo);
    LoadInto(-1, stereo);
    LoadInto(1, m_dir.file("missing.wav"));
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(pKept, Blocks()[1]);
}

TEST_F(WaveFileArrayTest, CountChangesFireAndDropTheCutEntriesAfterwards)
{
    SetCount(3);
    const std::string stereo = WriteWave("stereo.wav", kStereo, 2);
    LoadInto(1, stereo);
    LoadInto(2, stereo);
    CWatcher watcher;
    Blocks()[1]->AddDependent(&watcher);
    Blocks()[2]->AddDependent(&watcher);
    g_log.clear();
    const DWORD t = SetCount(1);
    ASSERT_EQ(5u, g_log.size());
    EXPECT_EQ("fire 5", g_log[0].substr(0, 6));
    EXPECT_NE(Fired(5, t), g_log[0]);
    EXPECT_EQ((std::vector<std::string>{Fired(6, t), Fired(7, t), "deleted", "deleted"}),
              std::vector<std::string>(g_log.begin() + 1, g_log.end()));
    EXPECT_EQ(1u, Blocks().size());
    EXPECT_EQ(1u, Rates().size());
    EXPECT_EQ(1u, Frames().size());
    g_log.clear();
    SetCount(1);
    EXPECT_TRUE(g_log.empty());
    SetCount(-4);
    EXPECT_TRUE(Blocks().empty());
}

TEST_F(WaveFileArrayTest, MonoSwitchConvertsEveryBlockOnce)
{
    SetCount(2);
    LoadInto(0, WriteWave("stereo.wav", kStereo, 2, 44100));
    g_log.clear();
    DWORD t = SetMono(true);
    EXPECT_EQ((std::vector<std::string>{Fired(5, t), Fired(4, t)}), g_log);
    EXPECT_EQ(1, m_pArray->R2L_GetInt(0, 3));
    ASSERT_NE(nullptr, Blocks()[0]);
    EXPECT_EQ(1, Blocks()[0]->m_nTag);
    const std::vector<float> mono = Floats(Blocks()[0]);
    ASSERT_EQ(3u, mono.size());
    EXPECT_FLOAT_EQ(0.0f, mono[0]);
    EXPECT_FLOAT_EQ(-0.1f, mono[1]);
    EXPECT_FLOAT_EQ(0.4f, mono[2]);
    EXPECT_EQ(nullptr, Blocks()[1]);
    EXPECT_EQ((std::vector<int>{44100, 0}), Rates());
    EXPECT_EQ((std::vector<int>{3, 0}), Frames());
    g_log.clear();
    SetMono(true);
    EXPECT_TRUE(g_log.empty());
    t = SetMono(false);
    EXPECT_EQ((std::vector<std::string>{Fired(5, t), Fired(4, t)}), g_log);
    EXPECT_EQ(2, m_pArray->R2L_GetInt(0, 3));
    EXPECT_EQ(2, Blocks()[0]->m_nTag);
    EXPECT_EQ((std::vector<float>{mono[0], mono[0], mono[1], mono[1], mono[2], mono[2]}), Floats(Blocks()[0]));
}

TEST_F(WaveFileArrayTest, ClearsOneEntryOrAll)
{
    SetCount(3);
    const std::string stereo = WriteWave("stereo.wav", kStereo, 2, 44100);
    for (int i = 0; i < 3; ++i)
        LoadInto(i, stereo);
    m_pSource->m_int2 = 1;
    g_log.clear();
    DWORD t = Trigger(m_pArray, 2);
    ASSERT_EQ(3u, g_log.size());
    EXPECT_EQ((std::vector<std::string>{Fired(6, t), Fired(7, t)}), std::vector<std::string>(g_log.begin() + 1, g_log.end()));
    EXPECT_EQ(nullptr, Blocks()[1]);
    EXPECT_EQ((std::vector<int>{44100, 0, 44100}), Rates());
    m_pSource->m_int2 = 5;
    g_log.clear();
    Trigger(m_pArray, 2);
    EXPECT_TRUE(g_log.empty());
    t = Trigger(m_pArray, 7);
    EXPECT_EQ(3u, g_log.size());
    EXPECT_EQ((std::vector<CMemBlock*>(3, nullptr)), Blocks());
    EXPECT_EQ((std::vector<int>(3, 0)), Rates());
    EXPECT_EQ((std::vector<int>(3, 0)), Frames());
}

TEST_F(WaveFileArrayTest, RecordRoundTripsWithOrWithoutItsSamples)
{
    SetCount(3);
    SetMono(true);
    LoadInto(0, WriteWave("stereo.wav", kStereo, 2, 44100));
    LoadInto(2, WriteWave("mono.wav", {0.5f}, 1, 8000));
    const Bytes data = Write([&](CArchive& ar) { m_pArray->SaveData(ar); });
    // Mode, count, then (n, floats, rate, frames) per entry.
    EXPECT_EQ(8u + (4 + 12 + 8) + (4 + 8) + (4 + 4 + 8), data.size());

    CInstWaveFileArray* pCopy = Make<CInstWaveFileArray>(364);
    EXPECT_EQ(0u, Read(data, [&](CArchive& ar) { pCopy->LoadData(ar, 171); }));
    EXPECT_EQ(1, pCopy->R2L_GetInt(0, 3));
    const std::vector<CMemBlock*>& blocks = *pCopy->R2L_GetMemArray(0, 0);
    ASSERT_EQ(3u, blocks.size());
    EXPECT_EQ(Floats(Blocks()[0]), Floats(blocks[0]));
    EXPECT_EQ(1, blocks[0]->m_nTag);
    EXPECT_EQ(nullptr, blocks[1]);
    EXPECT_EQ((std::vector<float>{0.5f}), Floats(blocks[2]));
    EXPECT_EQ(Rates(), *pCopy->R2L_GetIntArray(0, 1));
    EXPECT_EQ(Frames(), *pCopy->R2L_GetIntArray(0, 2));
    EXPECT_EQ(data, Write([&](CArchive& ar) { pCopy->SaveData(ar); }));

    // Kept out of the schematic: the same count of entries, all empty.
    m_pSource->m_bool2 = true;
    const Bytes bare = Write([&](CArchive& ar) { m_pArray->SaveData(ar); });
    EXPECT_EQ(8u + 3 * 12, bare.size());
    CInstWaveFileArray* pBare = Make<CInstWaveFileArray>(364);
    Read(bare, [&](CArchive& ar) { pBare->LoadData(ar, 171); });
    EXPECT_EQ((std::vector<CMemBlock*>(3, nullptr)), *pBare->R2L_GetMemArray(0, 0));
    EXPECT_EQ((std::vector<int>(3, 0)), *pBare->R2L_GetIntArray(0, 1));

    const Bytes cut(data.begin(), data.end() - 10);
    CInstWaveFileArray* pCut = Make<CInstWaveFileArray>(364);
    EXPECT_THROW(Read(cut, [&](CArchive& ar) { pCut->LoadData(ar, 171); }), CArchiveException);
}

TEST_F(WaveFileArrayTest, OlderRecordsLackTheModeAndTheRates)
{
    const float two[] = {0.25f, 0.75f};
    struct Case {
        short version;
        int mode;
        int frames;
    };
    // Before 85 there is no mode (stereo stays); before 88 frames come from the count and the mode.
    const Case cases[] = {{84, 2, 1}, {85, 1, 2}, {87, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const Bytes record = Write([&](CArchive& ar) {
            if (c.version >= 85)
                ar << 1;
            ar << 2 << 2;
            ar.Write(two, sizeof two);
            ar << 0;
        });
        CInstWaveFileArray* p = Make<CInstWaveFileArray>(364);
        EXPECT_EQ(0u, Read(record, [&](CArchive& ar) { p->LoadData(ar, c.version); }));
        EXPECT_EQ(c.mode, p->R2L_GetInt(0, 3));
        const std::vector<CMemBlock*>& blocks = *p->R2L_GetMemArray(0, 0);
        ASSERT_EQ(2u, blocks.size());
        EXPECT_EQ((std::vector<float>{0.25f, 0.75f}), Floats(blocks[0]));
        EXPECT_EQ(c.mode, blocks[0]->m_nTag);
        EXPECT_EQ(nullptr, blocks[1]);
        EXPECT_EQ((std::vector<int>{0, 0}), *p->R2L_GetIntArray(0, 1));
        EXPECT_EQ((std::vector<int>{c.frames, 0}), *p->R2L_GetIntArray(0, 2));
    }
}

// ---- wave save ------------------------------------------------------------------------------------

class WaveSaveTest : public WaveFileComponentsTest {
protected:
    void SetUp() override
    {
        WaveFileComponentsTest::SetUp();
        m_pSave = Make<CInstWaveSave>(539);
        ASSERT_NE(nullptr, m_pSave);
        Wire(5, m_pSave, 0);
        Wire(0, m_pSave, 2);
        Wire(1, m_pSave, 3);
        Wire(6, m_pSave, 4);
        ToLog(m_pSave, 0, 8);
        ToLog(m_pSave, 1, 9);
    }
    // "saved" or "failed".
    std::string Save()
    {
        g_log.clear();
        Trigger(m_pSave, 1);
        if (g_log.size() != 1)
            return "fired " + std::to_string(g_log.size());
        return g_log[0].substr(0, 6) == "fire 8" ? "saved" : "failed";
    }
    CInstWaveSave* m_pSave = nullptr;
};

TEST_F(WaveSaveTest, WritesTheBlockAsAWaveFileOfTheChosenFormat)
{
    std::vector<float> samples = {0.5f, -0.5f, 0.25f, -0.25f};
    CMemBlock block(samples.data(), 16, 2);
    m_pSource->m_pBlock = &block;
    m_pSource->m_int1 = 22050;
    struct Case {
        const char* format;
        int bits;
    };
    const Case cases[] = {{"INT24", 24}, {"float32", 32}, {"Int8", 8}, {"int32", 32}, {"", 16}, {"pcm", 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Another extension is replaced and a missing folder is made on the way.
        m_pSource->m_path = (m_dir.path().string() + "\\new\\folder\\b.aiff").c_str();
        m_pSource->m_format = c.format;
        ASSERT_EQ("saved", Save());
        const std::string written = m_dir.file("new/folder/b.wav");
        std::ifstream in(written, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_GE(bytes.size(), 36u);
        EXPECT_EQ(c.bits, bytes[34]);
        EXPECT_EQ(2 * c.bits / 8, bytes[32]);
        std::unique_ptr<AudioFile::CAbstractAudioFileReader> pReader(OpenAudioFileReader(written.c_str()));
        ASSERT_NE(nullptr, pReader);
        EXPECT_EQ(2, pReader->GetChannels());
        EXPECT_EQ(22050, pReader->GetSampleRate());
        std::vector<float> back(8);
        EXPECT_EQ(4u, pReader->Read(back.data(), 8));
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(samples[i], back[i], 1.0 / 128) << i;
    }
    EXPECT_FALSE(std::ifstream(m_dir.file("new/folder/b.aiff")).good());
}

TEST_F(WaveSaveTest, FailsWithoutABlockANameOrAFolder)
{
    std::vector<float> samples = {0.5f};
    CMemBlock block(samples.data(), 4, 1);
    CMemBlock noChannels(samples.data(), 4, 0);
    CMemBlock empty(samples.data(), 0, 1);
    struct Case {
        const char* name;
        CMemBlock* pBlock;
        std::string path;
    };
    const Case cases[] = {
        {"no block", nullptr, m_dir.file("a.wav")},
        {"no separator", &block, "a.wav"},
        {"no name", &block, m_dir.file(".wav")},
        {"ends in a separator", &block, m_dir.file("sub/")},
        {"no channels", &noChannels, m_dir.file("a.wav")},
        {"no samples", &empty, m_dir.file("a.wav")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pSource->m_pBlock = c.pBlock;
        m_pSource->m_path = c.path.c_str();
        EXPECT_EQ("failed", Save());
    }
    m_pSource->m_pBlock = &block;
    m_pSource->m_path = m_dir.file("a.wav").c_str();
    EXPECT_EQ("saved", Save());
}

TEST_F(WaveFileComponentsTest, NamesComeFromTheirTexts)
{
    for (WORD typeId : {340, 364, 539}) {
        std::unique_ptr<CInst> p(CreateInstById(typeId, &m_module, nullptr));
        ASSERT_NE(nullptr, p);
        EXPECT_FALSE(p->GetName().IsEmpty()) << typeId;
        EXPECT_FALSE(p->GetDescription().IsEmpty()) << typeId;
        EXPECT_NE(p->GetName(), p->GetDescription()) << typeId;
    }
}

} // namespace
