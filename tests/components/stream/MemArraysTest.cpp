// Memory arrays in a small schematic: slices over a source block and what happens when it goes, a
// block picked out of a list and watched, and the wave array's conversions, resizing, clearing,
// channel modes, read-out and record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "components/stream/MemArrays.h"
#include "components/stream/MemBlocks.h"
#include "EventPartsFixture.h"
#include "platform/mfc/Exceptions.h"
#include "support/ArchiveBytes.h"

using namespace eventparts_test;

namespace {

constexpr int kSlotCount = 0;  // the source's Int outputs
constexpr int kIndex = 1;
constexpr int kMono = 3;       // its Boolean
constexpr int kMem = 6;
constexpr int kMemArray = 10;

// Making a link triggers its input; the tests count what fires after that.
void ResetSink(CSink* pSink)
{
    g_log.clear();
    std::fill(std::begin(pSink->m_fires), std::end(pSink->m_fires), 0);
}

using MemArraysTest = EventPartsFixture;

// ---- slices ---------------------------------------------------------------------------------------

class MemToMemArrayTest : public EventPartsFixture {
protected:
    void SetUp() override
    {
        EventPartsFixture::SetUp();
        m_p = Make<CInstMemToMemArray>(362);
        ASSERT_NE(nullptr, m_p);
        Wire(kMem, m_p, 0);
        Wire(kIndex, m_p, 1);
        ToSink(m_p, 0, 1);
        ResetSink(m_pSink);
    }
    std::vector<CMemBlock*>* Slices() { return m_p->R2L_GetMemArray(0, 0); }
    CInstMemToMemArray* m_p = nullptr;
};

TEST_F(MemToMemArrayTest, SlicesAreViewsOverTheSource)
{
    auto* pSource = new STestBlock(std::vector<BYTE>(1000, 0));
    m_pSource->m_pMem = &pSource->block;
    m_pSource->m_ints[kIndex] = 100;
    Trigger(m_p, 1);
    ASSERT_NE(nullptr, Slices());
    ASSERT_EQ(2u, Slices()->size());
    const CMemBlock* pSecond = (*Slices())[1];
    EXPECT_EQ(pSource->data.data() + 400, pSecond->m_pData);
    EXPECT_EQ(400u, pSecond->m_nSize);
    EXPECT_EQ(1, pSecond->m_nTag);
    static_cast<BYTE*>(pSecond->m_pData)[3] = 42;
    EXPECT_EQ(42, pSource->data[403]);
    EXPECT_EQ(1, m_pSink->m_fires[1]);
    EXPECT_EQ(m_lastId, m_pSink->m_lastIds[1]);

    // A rebuild announces the new slices before the old ones go.
    CWatcher old;
    (*Slices())[0]->AddDependent(&old);
    g_log.clear();
    m_pSource->m_ints[kIndex] = 125;
    Trigger(m_p, 1);
    EXPECT_EQ((std::vector<std::string>{"fire 1 " + std::to_string(m_lastId), "deleted"}), g_log);
    ASSERT_EQ(2u, Slices()->size());

    // Deleting the source empties the array without a firing; the slices' dependents are told.
    CWatcher slice;
    (*Slices())[1]->AddDependent(&slice);
    g_log.clear();
    m_pSource->m_pMem = nullptr;
    delete pSource;
    EXPECT_EQ(nullptr, Slices());
    EXPECT_EQ(1u, slice.m_deleted.size());
    EXPECT_EQ((std::vector<std::string>{"deleted"}), g_log);
}

TEST_F(MemToMemArrayTest, NoSliceWithoutALengthOrASource)
{
    STestBlock source(std::vector<BYTE>(1000, 0));
    m_pSource->m_pMem = &source.block;
    for (int perSlice : {0, -4, 300}) {
        m_pSource->m_ints[kIndex] = perSlice;
        g_log.clear();
        Trigger(m_p, 0);
        EXPECT_EQ(nullptr, Slices()) << perSlice;
        EXPECT_EQ(1u, g_log.size()) << perSlice;
    }
    // The source is watched even without slices, and let go once another takes its place.
    EXPECT_EQ(1u, source.block.m_dependents.size());
    m_pSource->m_pMem = nullptr;
    m_p->Init();
    EXPECT_TRUE(source.block.m_dependents.empty());
    m_pSource->m_pMem = &source.block;
    m_pSource->m_ints[kIndex] = 10;
    m_p->Attach(nullptr);
    ASSERT_NE(nullptr, Slices());
    EXPECT_EQ(25u, Slices()->size());
    m_p->Detach(nullptr);
    EXPECT_EQ(nullptr, Slices());
    EXPECT_TRUE(source.block.m_dependents.empty());
}

// ---- one block of a list --------------------------------------------------------------------------

TEST_F(MemArraysTest, GetAtWatchesTheSelectedBlock)
{
    auto* p = Make<CInstMemArrayGetAt>(346);
    ASSERT_NE(nullptr, p);
    Wire(kMemArray, p, 0);
    Wire(kIndex, p, 1);
    ToSink(p, 0, 0);
    ToSink(p, 1, 1);
    ResetSink(m_pSink);
    auto* pFirst = new STestBlock(std::vector<BYTE>(8, 1));
    STestBlock second(std::vector<BYTE>(8, 2));
    m_pSource->m_memArray = {&pFirst->block, nullptr, &second.block};
    m_pSource->m_ints[kIndex] = 0;
    Trigger(p, 2);
    EXPECT_EQ(&pFirst->block, p->R2L_GetMem(0, 0));
    // Both outputs fire with one new id (not the incoming one).
    ASSERT_EQ(3u, g_log.size());
    const std::string fresh = g_log[0].substr(g_log[0].rfind(' ') + 1);
    EXPECT_NE(std::to_string(m_lastId), fresh);
    EXPECT_EQ("fire 1 " + fresh, g_log[2]);
    // The same block again: still one registration; both outputs fire every time.
    Trigger(p, 2);
    EXPECT_EQ(1u, pFirst->block.m_dependents.size());
    EXPECT_EQ(2, m_pSink->m_fires[1]);
    // Triggers at the other inputs do nothing.
    p->L2R_TriggerId(p->NewTriggerId(), 1);
    EXPECT_EQ(2, m_pSink->m_fires[1]);
    // The selected block goes: the selection is forgotten, nothing fires.
    delete pFirst;
    EXPECT_EQ(nullptr, p->R2L_GetMem(0, 0));
    EXPECT_EQ(2, m_pSink->m_fires[1]);
    // An index at the length selects nothing and still fires; an empty entry selects null.
    for (int at : {3, 1, -1}) {
        m_pSource->m_ints[kIndex] = 2;
        Trigger(p, 2);
        EXPECT_EQ(&second.block, p->R2L_GetMem(0, 0));
        m_pSource->m_ints[kIndex] = at;
        Trigger(p, 2);
        EXPECT_EQ(nullptr, p->R2L_GetMem(0, 0)) << at;
        EXPECT_TRUE(second.block.m_dependents.empty()) << at;
    }
    m_pSource->m_ints[kIndex] = 2;
    Trigger(p, 2);
    m_pSource->m_bNoArray = true;
    Trigger(p, 2);
    EXPECT_EQ(nullptr, p->R2L_GetMem(0, 0));
}

// ---- wave array -----------------------------------------------------------------------------------

class WaveArrayTest : public EventPartsFixture {
protected:
    void SetUp() override
    {
        EventPartsFixture::SetUp();
        m_p = Make<CInstMemArraySetAt>(537);
        ASSERT_NE(nullptr, m_p);
        Wire(kSlotCount, m_p, 0);
        Wire(kIndex, m_p, 3);
        Wire(kMem, m_p, 4);
        Wire(kMono, m_p, 6);
        ToSink(m_p, 0, 1);
        ToSink(m_p, 1, 2);
        ToSink(m_p, 2, 3);
        ResetSink(m_pSink);
    }
    void Resize(int n)
    {
        m_pSource->m_ints[kSlotCount] = n;
        Trigger(m_p, 1);
    }
    void Store(int at, CMemBlock* pWave)
    {
        m_pSource->m_ints[kIndex] = at;
        m_pSource->m_pMem = pWave;
        Trigger(m_p, 5);
    }
    void SetMono(bool bMono)
    {
        m_pSource->m_bool = bMono;
        Trigger(m_p, 6);
    }
    std::vector<float> Floats(int slot)
    {
        const CMemBlock* p = (*m_p->R2L_GetMemArray(0, 0))[size_t(slot)];
        const float* f = static_cast<const float*>(p->m_pData);
        return std::vector<float>(f, f + p->m_nSize / 4);
    }
    std::vector<int> Frames() { return *m_p->R2L_GetIntArray(0, 1); }
    CInstMemArraySetAt* m_p = nullptr;
};

TEST_F(WaveArrayTest, StoringConvertsToTheArraysMode)
{
    EXPECT_EQ(2, m_p->R2L_GetInt(0, 2));
    EXPECT_TRUE(m_p->R2L_GetMemArray(0, 0)->empty());
    Resize(2);
    STestBlock mono(FloatBytes({1, 2}), 1);
    STestBlock stereo(FloatBytes({1, 3, 5, 9}), 2);
    STestBlock three(FloatBytes({1, 2, 3, 4, 5, 6}), 3);
    // Mono into stereo: every sample on both channels.
    g_log.clear();
    Store(0, &mono.block);
    EXPECT_EQ((std::vector<float>{1, 1, 2, 2}), Floats(0));
    EXPECT_EQ(2, (*m_p->R2L_GetMemArray(0, 0))[0]->m_nTag);
    EXPECT_EQ((std::vector<int>{2, 0}), Frames());
    const std::string id = std::to_string(m_lastId);
    EXPECT_EQ((std::vector<std::string>{"fire 1 " + id, "fire 2 " + id}), g_log);
    // The copy is the array's own.
    EXPECT_NE(mono.block.m_pData, (*m_p->R2L_GetMemArray(0, 0))[0]->m_pData);
    // Replacing a slot tells the old block's dependents after the outputs fired.
    CWatcher watcher;
    (*m_p->R2L_GetMemArray(0, 0))[0]->AddDependent(&watcher);
    g_log.clear();
    Store(0, &three.block);
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 5, 6}), Floats(0));
    EXPECT_EQ("deleted", g_log.back());
    EXPECT_EQ(3, Frames()[0]);
    // Stereo into mono: means of the pairs.
    SetMono(true);
    Store(1, &stereo.block);
    EXPECT_EQ((std::vector<float>{2, 7}), Floats(1));
    EXPECT_EQ(2, Frames()[1]);
    // Outside the slots, or without a wave: nothing.
    const int fires = m_pSink->m_fires[2];
    Store(2, &stereo.block);
    Store(-1, &stereo.block);
    Store(0, nullptr);
    EXPECT_EQ(fires, m_pSink->m_fires[2]);
    // A wave too short for one converted sample leaves the slot empty (never a block over no bytes).
    STestBlock tiny(FloatBytes({4}), 2);
    Store(1, &tiny.block);
    EXPECT_EQ(nullptr, (*m_p->R2L_GetMemArray(0, 0))[1]);
    EXPECT_EQ(0, Frames()[1]);
}

TEST_F(WaveArrayTest, ResizeAndClearFireInTheirOrder)
{
    Resize(3);
    EXPECT_EQ(3u, m_p->R2L_GetMemArray(0, 0)->size());
    STestBlock wave(FloatBytes({1, 2, 3, 4}), 2);
    for (int i = 0; i < 3; ++i)
        Store(i, &wave.block);
    CWatcher watcher;
    for (int i = 1; i < 3; ++i)
        (*m_p->R2L_GetMemArray(0, 0))[size_t(i)]->AddDependent(&watcher);
    g_log.clear();
    Resize(1);
    std::string id = std::to_string(m_lastId);
    EXPECT_EQ((std::vector<std::string>{"fire 1 " + id, "fire 2 " + id, "deleted", "deleted"}), g_log);
    EXPECT_EQ((std::vector<int>{2}), Frames());
    // The same count fires nothing; a negative one counts as 0.
    g_log.clear();
    Resize(1);
    EXPECT_TRUE(g_log.empty());
    // Clearing slot 0: output 0 with a fresh id while the frames still read 2, then output 1 with the
    // incoming id, then the block goes.
    (*m_p->R2L_GetMemArray(0, 0))[0]->AddDependent(&watcher);
    struct CFramesProbe : CSink {
        explicit CFramesProbe(CInstCustom* pParent) : CSink(pParent) {}
        void L2R_TriggerId(DWORD id, int index) override
        {
            seen.push_back((*pArray->R2L_GetIntArray(0, 1))[0]);
            CSink::L2R_TriggerId(id, index);
        }
        CInstMemArraySetAt* pArray = nullptr;
        std::vector<int> seen;
    };
    auto* pProbe = Add<CFramesProbe>();
    pProbe->pArray = m_p;
    Connect(m_p->GetOutput(0), pProbe->GetInput(1));
    Connect(m_p->GetOutput(1), pProbe->GetInput(2));
    pProbe->seen.clear();
    m_pSource->m_ints[kIndex] = 0;
    g_log.clear();
    Trigger(m_p, 2);
    id = std::to_string(m_lastId);
    EXPECT_EQ((std::vector<int>{2, 0}), pProbe->seen);
    ASSERT_EQ(5u, g_log.size());
    EXPECT_EQ("fire 1 ", g_log[0].substr(0, 7));
    EXPECT_NE("fire 1 " + id, g_log[0]);
    EXPECT_EQ("fire 2 " + id, g_log[2]);
    EXPECT_EQ("deleted", g_log[4]);
    EXPECT_EQ(nullptr, (*m_p->R2L_GetMemArray(0, 0))[0]);
    EXPECT_EQ((std::vector<int>{0}), Frames());
    Resize(-5);
    EXPECT_TRUE(m_p->R2L_GetMemArray(0, 0)->empty());
}

TEST_F(WaveArrayTest, ModeChangesConvertOnce)
{
    Resize(3);
    STestBlock stereo(FloatBytes({1, 3, 5, 9}), 2);
    Store(1, &stereo.block);
    Store(2, &stereo.block);
    CWatcher watcher;
    (*m_p->R2L_GetMemArray(0, 0))[1]->AddDependent(&watcher);
    g_log.clear();
    SetMono(true);
    const std::string id = std::to_string(m_lastId);
    EXPECT_EQ((std::vector<std::string>{"fire 1 " + id, "fire 3 " + id, "deleted"}), g_log);
    EXPECT_EQ(1, m_p->R2L_GetInt(0, 2));
    EXPECT_EQ(nullptr, (*m_p->R2L_GetMemArray(0, 0))[0]);
    EXPECT_EQ((std::vector<float>{2, 7}), Floats(1));
    EXPECT_EQ(1, (*m_p->R2L_GetMemArray(0, 0))[2]->m_nTag);
    EXPECT_EQ((std::vector<int>{0, 2, 2}), Frames());
    // Mono again: nothing.
    g_log.clear();
    SetMono(true);
    EXPECT_TRUE(g_log.empty());
    // Back to stereo: every sample twice, frames kept.
    SetMono(false);
    EXPECT_EQ((std::vector<float>{2, 2, 7, 7}), Floats(2));
    EXPECT_EQ(2, m_p->R2L_GetInt(0, 2));
    EXPECT_EQ((std::vector<int>{0, 2, 2}), Frames());
    EXPECT_EQ(0, m_p->R2L_GetInt(0, 1));
}

// A store whose converted copy cannot be had leaves the slot as it was and fires nothing.
TEST_F(WaveArrayTest, AStoreWithoutMemoryChangesNothing)
{
    Resize(1);
    STestBlock stereo(FloatBytes({1, 2}), 2);
    Store(0, &stereo.block);
    CMemBlock* pBefore = (*m_p->R2L_GetMemArray(0, 0))[0];
    // A mono block claiming 1.5 GB: its stereo copy would pass a block's 32-bit size.
    STestBlock huge(FloatBytes({1}), 1);
    huge.block.m_nSize = 0x60000000;
    g_log.clear();
    Store(0, &huge.block);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(pBefore, (*m_p->R2L_GetMemArray(0, 0))[0]);
    EXPECT_EQ((std::vector<int>{1}), Frames());
    EXPECT_EQ(2, m_p->R2L_GetInt(0, 2));
}

// The second slot's stereo copy cannot be had, so the first one made already is dropped: every slot,
// the frames and the mode stay, and nothing fires.
TEST_F(WaveArrayTest, AModeChangeWithoutMemoryChangesNothing)
{
    Resize(2);
    SetMono(true);
    STestBlock mono(FloatBytes({1, 2, 3}), 1);
    Store(0, &mono.block);
    Store(1, &mono.block);
    const std::vector<CMemBlock*> before = *m_p->R2L_GetMemArray(0, 0);
    CMemBlock* pSecond = before[1];
    const UINT size = pSecond->m_nSize;
    pSecond->m_nSize = 0x60000000;
    g_log.clear();
    SetMono(false);
    pSecond->m_nSize = size;
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(before, *m_p->R2L_GetMemArray(0, 0));
    EXPECT_EQ((std::vector<float>{1, 2, 3}), Floats(0));
    EXPECT_EQ((std::vector<int>{3, 3}), Frames());
    EXPECT_EQ(1, m_p->R2L_GetInt(0, 2));
}

TEST_F(WaveArrayTest, ReadOut)
{
    EXPECT_EQ("Empty wave array", m_p->R2L_GetString(0, 0));
    Resize(2);
    STestBlock stereo(std::vector<BYTE>(32, 0), 2);
    Store(1, &stereo.block);
    EXPECT_EQ("2 Waves\r\nindex\tbytes\tsamples\tchannels\r\n0\t\t<empty>\r\n1\t\t32\t4\t2\r\n",
              std::string(m_p->R2L_GetString(0, 0)));
}

TEST_F(WaveArrayTest, RecordRoundTripsAndOldVersionsTakeTheirBranches)
{
    Resize(3);
    STestBlock mono(FloatBytes({1, 2, 3}), 1);
    SetMono(true);
    Store(0, &mono.block);
    Store(2, &mono.block);
    const Bytes saved = Write([&](CArchive& ar) { m_p->SaveData(ar); });
    CInstMemArraySetAt copy(537, &m_module, nullptr);
    EXPECT_EQ(0u, Read(saved, [&](CArchive& ar) { copy.LoadData(ar, 200); }));
    EXPECT_EQ(1, copy.R2L_GetInt(0, 2));
    ASSERT_EQ(3u, copy.R2L_GetMemArray(0, 0)->size());
    EXPECT_EQ(nullptr, (*copy.R2L_GetMemArray(0, 0))[1]);
    const CMemBlock* p = (*copy.R2L_GetMemArray(0, 0))[2];
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(12u, p->m_nSize);
    EXPECT_EQ(1, p->m_nTag);
    EXPECT_EQ(0, std::memcmp(mono.block.m_pData, p->m_pData, 12));
    EXPECT_EQ((std::vector<int>{3, 0, 3}), *copy.R2L_GetIntArray(0, 1));
    EXPECT_EQ(saved, Write([&](CArchive& ar) { copy.SaveData(ar); }));

    // Before 88 the frames are float count over the mode; before 85 the mode is not stored (2 stays).
    const Bytes v87 = Write([](CArchive& ar) {
        ar << 1 << 1 << 4;
        const float f[4] = {1, 2, 3, 4};
        ar.Write(f, 16);
    });
    CInstMemArraySetAt old(537, &m_module, nullptr);
    EXPECT_EQ(0u, Read(v87, [&](CArchive& ar) { old.LoadData(ar, 87); }));
    EXPECT_EQ(1, old.R2L_GetInt(0, 2));
    EXPECT_EQ((std::vector<int>{4}), *old.R2L_GetIntArray(0, 1));
    const Bytes v84 = Write([](CArchive& ar) {
        ar << 2 << 6;
        const float f[6] = {1, 2, 3, 4, 5, 6};
        ar.Write(f, 24);
        ar << 0;
    });
    CInstMemArraySetAt older(537, &m_module, nullptr);
    EXPECT_EQ(0u, Read(v84, [&](CArchive& ar) { older.LoadData(ar, 84); }));
    EXPECT_EQ(2, older.R2L_GetInt(0, 2));
    ASSERT_EQ(2u, older.R2L_GetMemArray(0, 0)->size());
    EXPECT_EQ(24u, (*older.R2L_GetMemArray(0, 0))[0]->m_nSize);
    EXPECT_EQ(2, (*older.R2L_GetMemArray(0, 0))[0]->m_nTag);
    EXPECT_EQ(nullptr, (*older.R2L_GetMemArray(0, 0))[1]);
    EXPECT_EQ((std::vector<int>{3, 0}), *older.R2L_GetIntArray(0, 1));
}

// Counts that drive allocations are checked before anything is allocated; a bad record leaves the
// slots as they were.
TEST_F(WaveArrayTest, BadRecordsLeaveTheSlots)
{
    Resize(1);
    STestBlock stereo(FloatBytes({1, 2}), 2);
    Store(0, &stereo.block);
    CMemBlock* pBefore = (*m_p->R2L_GetMemArray(0, 0))[0];
    const std::vector<std::vector<int>> records = {
        {2, 1000000000},        // more slots than bytes
        {2, 1, 1000000000},     // more floats than bytes
        {2, 1, 0x7fffffff},     // 4n overflows 32 bits
        {2, 1, -3, 0},          // a negative count
        {2, 2, 1, 0, 1},        // cut short in the second slot
    };
    for (const std::vector<int>& r : records) {
        const Bytes bad = Write([&](CArchive& ar) {
            for (int v : r)
                ar << v;
        });
        EXPECT_THROW(Read(bad, [&](CArchive& ar) { m_p->LoadData(ar, 200); }), CArchiveException) << r[1];
        ASSERT_EQ(1u, m_p->R2L_GetMemArray(0, 0)->size());
        EXPECT_EQ(pBefore, (*m_p->R2L_GetMemArray(0, 0))[0]);
        EXPECT_EQ(2, m_p->R2L_GetInt(0, 2));
    }
}

} // namespace
