// The sample-memory components in a small schematic: a source answers the values and blocks a
// component pulls, a sink logs what fires and pulls the blocks it is handed, a watcher logs when a
// block goes. The buffer rule, the replacement order, the record and the tables of edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "components/stream/MemBlocks.h"
#include "core/InstFactory.h"
#include "platform/mfc/Exceptions.h"
#include "EventPartsFixture.h"
#include "support/ArchiveBytes.h"
#include "support/StreamOracle.h"

using namespace eventparts_test;

namespace {

using MemBlocksFixture = EventPartsFixture;

// The factory builds every class (and the memory arrays, float-array tools and spectra) with the connectors of its descriptor and a name of its own.
TEST_F(MemBlocksFixture, DescriptorsGiveTheConnectors)
{
    const int M = kConnectorMem, I = kConnectorInt, T = kConnectorTrigger, B = kConnectorBoolean;
    const int FA = kConnectorFloatArray, IA = kConnectorIntArray, MA = kConnectorMemArray;
    struct SCase {
        WORD typeId;
        std::vector<int> inputs, outputs;
    };
    const SCase cases[] = {
        {344, {I, T, T, B}, {M}},         {1181, {M, I, M, T}, {}},           {1182, {M}, {I, I, I, I}},
        {378, {M, I, T}, {I}},            {380, {M, I, I, T}, {}},            {1180, {M, I, I, T}, {M}},
        {1179, {M, I, I, T}, {FA}},       {457, {FA}, {M}},                   {458, {IA}, {M}},
        {490, {IA}, {M}},                 {347, {M, I}, {FA, FA, FA, FA, I}},
        {232, {FA}, {I, kConnectorFloat}}, {550, {FA}, {I, kConnectorFloat}}, {195, {FA}, {FA}},
        {529, {FA, I, I, B}, {FA}},        {613, {I, I, kConnectorFloat, B, T, FA}, {FA}},
        {1195, {FA, FA, T}, {FA, FA}},     {1196, {FA, FA, T}, {FA, FA}},     {1197, {FA, FA, T}, {FA, FA}},
        {1198, {FA, FA, T}, {FA, FA}},
        {362, {M, I}, {MA}},               {346, {MA, I, T}, {M, T}},
        {537, {I, T, T, I, M, T, B}, {MA, IA, I}},
    };
    for (const SCase& c : cases) {
        CInst* p = Make<CInst>(c.typeId);
        ASSERT_NE(nullptr, p);
        std::vector<int> inputs, outputs;
        for (int i = 0; i < p->GetInputCount(); ++i)
            inputs.push_back(p->GetInput(i)->GetType());
        for (int i = 0; i < p->GetOutputCount(); ++i)
            outputs.push_back(p->GetOutput(i)->GetType());
        EXPECT_EQ(c.inputs, inputs) << c.typeId;
        EXPECT_EQ(c.outputs, outputs) << c.typeId;
        EXPECT_FALSE(p->GetName().IsEmpty()) << c.typeId;
        EXPECT_NE(p->GetName(), p->GetDescription()) << c.typeId;
    }
}

// ---- create ---------------------------------------------------------------------------------------

class MemCreateTest : public MemBlocksFixture {
protected:
    void SetUp() override
    {
        MemBlocksFixture::SetUp();
        m_pCreate = Make<CInstMemCreate>(344);
        ASSERT_NE(nullptr, m_pCreate);
        Wire(0, m_pCreate, 0);
        Wire(3, m_pCreate, 3);
        ToSink(m_pCreate, 0, 0);
    }
    CMemBlock* Create(int size, bool bStereo)
    {
        m_pSource->m_ints[0] = size;
        m_pSource->m_bool = bStereo;
        Trigger(m_pCreate, 1);
        return m_pCreate->R2L_GetMem(0, 0);
    }
    CInstMemCreate* m_pCreate = nullptr;
};

TEST_F(MemCreateTest, SizesAboveZeroGiveAZeroedAlignedBlock)
{
    CMemBlock* p = Create(5, false);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(5u, p->m_nSize);
    EXPECT_EQ(1, p->m_nTag);
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(p->m_pData) % 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0, static_cast<const BYTE*>(p->m_pData)[i]) << i;
    EXPECT_EQ(p, m_pSink->m_pPulled);
    EXPECT_EQ(m_lastId, m_pSink->m_lastIds[0]);
    EXPECT_EQ(2, Create(64, true)->m_nTag);
    for (int size : {0, -3}) {
        const int fires = m_pSink->m_fires[0];
        EXPECT_EQ(nullptr, Create(size, false)) << size;
        EXPECT_EQ(fires + 1, m_pSink->m_fires[0]) << size;
        EXPECT_EQ(nullptr, m_pSink->m_pPulled);
    }
}

// The old block's dependents hear of it only after the output fired and the consumer pulled the new one.
TEST_F(MemCreateTest, ReplacementFiresBeforeTheOldBlockGoes)
{
    CMemBlock* pOld = Create(32, false);
    ASSERT_NE(nullptr, pOld);
    void* pBytes = pOld->m_pData;
    CWatcher watcher;
    pOld->AddDependent(&watcher);
    g_log.clear();
    m_pSource->m_bool = true;
    Trigger(m_pCreate, 3);
    CMemBlock* pNew = m_pCreate->R2L_GetMem(0, 0);
    ASSERT_NE(nullptr, pNew);
    EXPECT_NE(pOld, pNew);
    EXPECT_EQ(pBytes, pNew->m_pData);
    EXPECT_EQ(32u, pNew->m_nSize);
    EXPECT_EQ(2, pNew->m_nTag);
    EXPECT_EQ((std::vector<std::string>{"fire 0 " + std::to_string(m_lastId), "pulled", "deleted"}), g_log);
    EXPECT_EQ((std::vector<CMemBlock*>{pOld}), watcher.m_deleted);
    // Free: the same order, and the consumer pulls nothing.
    pNew->AddDependent(&watcher);
    g_log.clear();
    Trigger(m_pCreate, 2);
    EXPECT_EQ((std::vector<std::string>{"fire 0 " + std::to_string(m_lastId), "pulled none", "deleted"}), g_log);
    // Without a block the stereo input and the size input do nothing.
    g_log.clear();
    Trigger(m_pCreate, 3);
    Trigger(m_pCreate, 0);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(MemCreateTest, InitFiresWithANewId)
{
    Create(8, false);
    const DWORD before = m_pCreate->NewTriggerId();
    m_pCreate->Init();
    EXPECT_GT(m_pSink->m_lastIds[0], before);
    EXPECT_NE(nullptr, m_pSink->m_pPulled);
}

TEST_F(MemCreateTest, RecordKeepsBytesAndChannels)
{
    CMemBlock* p = Create(6, true);
    ASSERT_NE(nullptr, p);
    const BYTE bytes[6] = {1, 2, 3, 0xfe, 0xff, 7};
    std::memcpy(p->m_pData, bytes, 6);
    const Bytes record = SaveRecord(*m_pCreate);
    CInstMemCreate copy(344, &m_module, nullptr);
    EXPECT_EQ(344, LoadRecord(copy, record, 171));
    CMemBlock* pCopy = copy.R2L_GetMem(0, 0);
    ASSERT_NE(nullptr, pCopy);
    EXPECT_EQ(6u, pCopy->m_nSize);
    EXPECT_EQ(2, pCopy->m_nTag);
    EXPECT_EQ(0, std::memcmp(bytes, pCopy->m_pData, 6));
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(pCopy->m_pData) % 16);
    EXPECT_EQ(record, SaveRecord(copy));
    // An empty component stores a size of 0 and loads as empty.
    Trigger(m_pCreate, 2);
    CInstMemCreate empty(344, &m_module, nullptr);
    LoadRecord(empty, SaveRecord(*m_pCreate), 171);
    EXPECT_EQ(nullptr, empty.R2L_GetMem(0, 0));
}

// Older files have no channel field; a size larger than the record raises the archive's exception
// before anything is allocated, and the component keeps what it had.
TEST_F(MemCreateTest, OldAndTruncatedRecords)
{
    const Bytes old = Write([](CArchive& ar) {
        ar << 3;
        const BYTE b[3] = {9, 8, 7};
        ar.Write(b, 3);
    });
    CInstMemCreate fromOld(344, &m_module, nullptr);
    EXPECT_EQ(0u, Read(old, [&](CArchive& ar) { fromOld.LoadData(ar, 105); }));
    ASSERT_NE(nullptr, fromOld.R2L_GetMem(0, 0));
    EXPECT_EQ(1, fromOld.R2L_GetMem(0, 0)->m_nTag);
    EXPECT_EQ(7, static_cast<const BYTE*>(fromOld.R2L_GetMem(0, 0)->m_pData)[2]);
    for (int size : {1000000000, 0x7fffffff, 5}) {
        const Bytes bad = Write([size](CArchive& ar) {
            ar << size << 1;
            const BYTE b[3] = {1, 2, 3};
            ar.Write(b, 3);
        });
        CMemBlock* pBefore = fromOld.R2L_GetMem(0, 0);
        EXPECT_THROW(Read(bad, [&](CArchive& ar) { fromOld.LoadData(ar, 106); }), CArchiveException) << size;
        EXPECT_EQ(pBefore, fromOld.R2L_GetMem(0, 0)) << size;
    }
}

// ---- copy, read and write bytes, info -------------------------------------------------------------

struct SCopyCase {
    const char* pszWhat;
    int offset;
    std::vector<BYTE> source;
    std::vector<BYTE> want;
};

TEST_F(MemBlocksFixture, CopyWritesWhatFitsAtTheOffset)
{
    CInstMemCopy* p = Make<CInstMemCopy>(1181);
    ASSERT_NE(nullptr, p);
    Wire(6, p, 0);
    Wire(0, p, 1);
    Wire(7, p, 2);
    const std::vector<SCopyCase> cases = {
        {"inside", 2, {1, 2}, {0, 0, 1, 2, 0, 0}},
        {"cut at the end", 4, {1, 2, 3}, {0, 0, 0, 0, 1, 2}},
        {"negative offset", -5, {7}, {7, 0, 0, 0, 0, 0}},
        {"at the end", 6, {1}, {0, 0, 0, 0, 0, 0}},
        {"beyond", 9, {1}, {0, 0, 0, 0, 0, 0}},
        {"empty source", 0, {}, {0, 0, 0, 0, 0, 0}},
    };
    for (const SCopyCase& c : cases) {
        STestBlock target(std::vector<BYTE>(6, 0));
        STestBlock source(c.source);
        m_pSource->m_pMem = &target.block;
        m_pSource->m_pMem2 = &source.block;
        m_pSource->m_ints[0] = c.offset;
        Trigger(p, 1);
        EXPECT_EQ(std::vector<BYTE>(6, 0), target.data) << c.pszWhat << ": only input 3 copies";
        Trigger(p, 3);
        EXPECT_EQ(c.want, target.data) << c.pszWhat;
    }
    STestBlock target(std::vector<BYTE>(6, 0));
    m_pSource->m_pMem = &target.block;
    m_pSource->m_pMem2 = nullptr;
    m_pSource->m_ints[0] = 0;
    Trigger(p, 3);
    EXPECT_EQ(std::vector<BYTE>(6, 0), target.data);
}

TEST_F(MemBlocksFixture, ReadAndWriteByte)
{
    CInstMemReadByte* pRead = Make<CInstMemReadByte>(378);
    CInstMemWriteByte* pWrite = Make<CInstMemWriteByte>(380);
    ASSERT_TRUE(pRead && pWrite);
    Wire(6, pRead, 0);
    Wire(0, pRead, 1);
    Wire(6, pWrite, 0);
    Wire(0, pWrite, 1);
    Wire(1, pWrite, 2);
    ToSink(pRead, 0, 1);
    EXPECT_EQ(-9999, pRead->R2L_GetInt(0, 0));
    STestBlock block({0x10, 0x20, 0xff, 0x00});
    m_pSource->m_pMem = &block.block;
    const int reads[][2] = {{0, 0x10}, {2, 255}, {3, 0}, {4, 9999}, {-1, 9999}, {100, 9999}};
    for (const auto& r : reads) {
        m_pSource->m_ints[0] = r[0];
        EXPECT_EQ(r[1], pRead->R2L_GetInt(0, 0)) << r[0];
    }
    // A trigger at any input fires the output with its id.
    for (int input = 0; input < 3; ++input) {
        Trigger(pRead, input);
        EXPECT_EQ(m_lastId, m_pSink->m_lastIds[1]) << input;
    }
    // Writing keeps the low 8 bits; outside the block, or from another input, nothing changes.
    const int writes[][2] = {{1, 0x1ab}, {3, -1}, {4, 5}, {-1, 5}};
    for (const auto& w : writes) {
        m_pSource->m_ints[0] = w[0];
        m_pSource->m_ints[1] = w[1];
        Trigger(pWrite, 2);
        Trigger(pWrite, 3);
    }
    EXPECT_EQ((std::vector<BYTE>{0x10, 0xab, 0xff, 0xff}), block.data);
}

TEST_F(MemBlocksFixture, InfoTellsAddressSizeAndChannels)
{
    CInstMemInfo* p = Make<CInstMemInfo>(1182);
    ASSERT_NE(nullptr, p);
    Wire(6, p, 0);
    for (int output = 0; output < 4; ++output)
        ToSink(p, output, output + 1);
    STestBlock block(std::vector<BYTE>(24, 0), 3);
    m_pSource->m_pMem = &block.block;
    g_log.clear();
    Trigger(p, 0);
    const auto address = static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(block.data.data()));
    EXPECT_EQ(static_cast<int>(address >> 32), p->R2L_GetInt(0, 0));
    EXPECT_EQ(static_cast<int>(static_cast<uint32_t>(address)), p->R2L_GetInt(0, 1));
    EXPECT_EQ(24, p->R2L_GetInt(0, 2));
    EXPECT_EQ(3, p->R2L_GetInt(0, 3));
    const std::string id = std::to_string(m_lastId);
    EXPECT_EQ((std::vector<std::string>{"fire 1 " + id, "fire 2 " + id, "fire 3 " + id, "fire 4 " + id}), g_log);
    // A type re-link wave is handled like the trigger.
    m_pSource->m_pMem = nullptr;
    p->L2R_ReLinkType(p->NewTriggerId(), 0);
    for (int output = 0; output < 4; ++output)
        EXPECT_EQ(0, p->R2L_GetInt(0, output)) << output;
}

// ---- section and float array ----------------------------------------------------------------------

TEST_F(MemBlocksFixture, SectionCopiesAPartOfTheSource)
{
    CInstMemSection* p = Make<CInstMemSection>(1180);
    ASSERT_NE(nullptr, p);
    Wire(6, p, 0);
    Wire(0, p, 1);
    Wire(1, p, 2);
    ToSink(p, 0, 0);
    STestBlock source({1, 2, 3, 4, 5, 6}, 2);
    m_pSource->m_pMem = &source.block;
    struct SCase {
        int offset, length;
        std::vector<BYTE> want;
    };
    const SCase cases[] = {{1, 2, {2, 3}}, {2, 0, {3, 4, 5, 6}}, {4, 10, {5, 6}}, {-3, 1, {1}}, {6, 1, {}}, {9, 0, {}}};
    for (const SCase& c : cases) {
        m_pSource->m_ints[0] = c.offset;
        m_pSource->m_ints[1] = c.length;
        Trigger(p, 3);
        CMemBlock* pSection = p->R2L_GetMem(0, 0);
        EXPECT_EQ(pSection, m_pSink->m_pPulled);
        if (c.want.empty()) {
            EXPECT_EQ(nullptr, pSection) << c.offset;
            continue;
        }
        ASSERT_NE(nullptr, pSection) << c.offset;
        EXPECT_EQ(2, pSection->m_nTag);
        const BYTE* b = static_cast<const BYTE*>(pSection->m_pData);
        EXPECT_EQ(c.want, std::vector<BYTE>(b, b + pSection->m_nSize)) << c.offset;
    }
    // A copy: the source changing later does not reach it.
    m_pSource->m_ints[0] = 0;
    m_pSource->m_ints[1] = 0;
    Trigger(p, 3);
    source.data[0] = 99;
    EXPECT_EQ(1, static_cast<const BYTE*>(p->R2L_GetMem(0, 0)->m_pData)[0]);
}

TEST_F(MemBlocksFixture, FloatArrayOfABlock)
{
    CInstMemToFloatArray* p = Make<CInstMemToFloatArray>(1179);
    ASSERT_NE(nullptr, p);
    Wire(6, p, 0);
    Wire(0, p, 1);
    Wire(1, p, 2);
    ToSink(p, 0, 5);
    std::vector<BYTE> bytes = FloatBytes({1.5f, -2.0f});
    bytes.push_back(0xaa);
    bytes.push_back(0xbb);
    STestBlock block(bytes);
    m_pSource->m_pMem = &block.block;
    struct SCase {
        int offset, count;
        std::vector<float> want;
    };
    const SCase cases[] = {{0, 0, {1.5f, -2.0f}}, {1, 5, {-2.0f}}, {-4, 1, {1.5f}}, {2, 0, {}}, {7, 1, {}}};
    for (const SCase& c : cases) {
        m_pSource->m_ints[0] = c.offset;
        m_pSource->m_ints[1] = c.count;
        const int fires = m_pSink->m_fires[5];
        Trigger(p, 3);
        EXPECT_EQ(c.want, *p->R2L_GetFloatArray(0, 0)) << c.offset;
        EXPECT_EQ(static_cast<int>(c.want.size()), p->R2L_GetInt(0, 0));
        EXPECT_EQ(fires + 1, m_pSink->m_fires[5]);
        EXPECT_NE(m_lastId, m_pSink->m_lastIds[5]);
    }
    m_pSource->m_pMem = nullptr;
    Trigger(p, 3);
    EXPECT_TRUE(p->R2L_GetFloatArray(0, 0)->empty());
}

// ---- converters -----------------------------------------------------------------------------------

TEST_F(MemBlocksFixture, ArraysBecomeBlocksOfOneChannel)
{
    auto* pFloat = Make<CInstFloatArrayToFloatMem>(457);
    auto* pIntFloat = Make<CInstIntArrayToFloatMem>(458);
    auto* pInt = Make<CInstIntArrayToIntMem>(490);
    ASSERT_TRUE(pFloat && pIntFloat && pInt);
    Wire(4, pFloat, 0);
    Wire(5, pIntFloat, 0);
    Wire(5, pInt, 0);
    m_pSource->m_floats = {1.5f, -2.0f, 1e-40f};
    m_pSource->m_intArray = {3, -4, 16777217};
    auto words = [](CInst* p) {
        const CMemBlock* b = p->R2L_GetMem(0, 0);
        std::vector<uint32_t> w(b ? b->m_nSize / 4 : 0);
        if (b)
            std::memcpy(w.data(), b->m_pData, b->m_nSize);
        return w;
    };
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    for (CInstArrayToMemBase* p : {static_cast<CInstArrayToMemBase*>(pFloat), static_cast<CInstArrayToMemBase*>(pIntFloat),
                                   static_cast<CInstArrayToMemBase*>(pInt)}) {
        EXPECT_EQ(nullptr, p->R2L_GetMem(0, 0));
        p->Init();
        ASSERT_NE(nullptr, p->R2L_GetMem(0, 0));
        EXPECT_EQ(12u, p->R2L_GetMem(0, 0)->m_nSize);
        EXPECT_EQ(1, p->R2L_GetMem(0, 0)->m_nTag);
    }
    EXPECT_EQ((std::vector<uint32_t>{bits(1.5f), bits(-2.0f), bits(1e-40f)}), words(pFloat));
    EXPECT_EQ((std::vector<uint32_t>{bits(3.0f), bits(-4.0f), bits(16777216.0f)}), words(pIntFloat));
    EXPECT_EQ((std::vector<uint32_t>{3u, static_cast<uint32_t>(-4), 16777217u}), words(pInt));
    // A trigger rebuilds: an empty array, or none, gives no block and the output still fires.
    ToSink(pFloat, 0, 0);
    CWatcher watcher;
    pFloat->R2L_GetMem(0, 0)->AddDependent(&watcher);
    m_pSource->m_floats.clear();
    g_log.clear();
    Trigger(pFloat, 0);
    EXPECT_EQ((std::vector<std::string>{"fire 0 " + std::to_string(m_lastId), "pulled none", "deleted"}), g_log);
    m_pSource->m_bNoArray = true;
    Trigger(pInt, 0);
    EXPECT_EQ(nullptr, pInt->R2L_GetMem(0, 0));
}

// ---- overview -------------------------------------------------------------------------------------

TEST_F(MemBlocksFixture, MinMaxOverGroupsOfFrames)
{
    CInstMemMinMax* p = Make<CInstMemMinMax>(347);
    ASSERT_NE(nullptr, p);
    Wire(1, p, 1);
    Wire(6, p, 0);
    const std::vector<float> mono = {0.5f, -1, 3, 2, 7, -4, 1, 1, 9, -9};
    std::vector<float> interleaved;
    for (int i = 0; i < 7; ++i) {
        interleaved.push_back(std::sin(float(i)));
        interleaved.push_back(float(i * i % 5) - 2);
    }
    // A trailing odd float of a stereo block is no frame.
    std::vector<float> odd = interleaved;
    odd.push_back(-100);
    struct SCase {
        const std::vector<float>* pFloats;
        int channels, g, points;
    };
    const SCase cases[] = {
        {&mono, 1, 4, 3},        {&mono, 1, 100, 1},       {&mono, 1, 1, 10},   {&interleaved, 2, 3, 3},
        {&interleaved, 2, 7, 1}, {&odd, 2, 2, 4},          {&mono, 1, 0, 0},    {&mono, 1, -2, 0},
    };
    std::vector<OracleCase> oracle;
    for (const SCase& c : cases) {
        STestBlock block(FloatBytes(*c.pFloats), c.channels);
        m_pSource->m_pMem = &block.block;
        m_pSource->m_ints[1] = c.g;
        Trigger(p, 1);
        const std::string name = std::to_string(c.pFloats->size()) + " floats, " + std::to_string(c.channels) +
                                 " channels, g " + std::to_string(c.g);
        EXPECT_EQ(c.points, p->R2L_GetInt(0, 4)) << name;
        std::vector<std::vector<float>> got;
        for (int k = 0; k < 4; ++k)
            got.push_back(*p->R2L_GetFloatArray(0, k));
        oracle.push_back(OracleCase("minmax", name)
                             .Numbers("input", *c.pFloats)
                             .Number("channels", c.channels)
                             .Number("group", c.g)
                             .Channels("actual", got)
                             .Number("atol", 0)
                             .Number("rtol", 0));
    }
    m_pSource->m_pMem = nullptr;
    TempDir dir;
    EXPECT_EQ("", RunStreamOracle(dir, oracle));
    // A stereo block of 4 bytes has no whole frame; NaN samples change nothing (strict comparisons).
    STestBlock tiny(FloatBytes({5.0f}), 2);
    m_pSource->m_pMem = &tiny.block;
    m_pSource->m_ints[1] = 4;
    Trigger(p, 0);
    EXPECT_EQ(0, p->R2L_GetInt(0, 4));
    EXPECT_TRUE(p->R2L_GetFloatArray(0, 3)->empty());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    STestBlock withNan(FloatBytes({1.0f, nan, -2.0f, nan}), 1);
    m_pSource->m_pMem = &withNan.block;
    Trigger(p, 0);
    EXPECT_EQ((std::vector<float>{-2.0f}), *p->R2L_GetFloatArray(0, 0));
    EXPECT_EQ((std::vector<float>{1.0f}), *p->R2L_GetFloatArray(0, 1));
    // The outputs fire 0 to 4 in order with the incoming id.
    for (int output = 0; output < 5; ++output)
        ToSink(p, output, output == 0 ? 5 : output);
    g_log.clear();
    Trigger(p, 0);
    const std::string id = std::to_string(m_lastId);
    EXPECT_EQ((std::vector<std::string>{"fire 5 " + id, "fire 1 " + id, "fire 2 " + id, "fire 3 " + id, "fire 4 " + id}),
              g_log);
    // A link removed at an input recomputes: no block now.
    m_pSource->m_pMem = nullptr;
    p->OnInputLinkChanged(0);
    EXPECT_EQ(0, p->R2L_GetInt(0, 4));
}

} // namespace
