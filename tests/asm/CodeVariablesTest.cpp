#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "asm/CodeVariables.h"
#include "core/Connector.h"
#include "core/Inst.h"
#include "core/InstCustomFwd.h"
#include "core/Link.h"
#include "core/Listeners.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "platform/win32/MessageSink.h"
#include "plugin/AppSettings.h"

namespace {

constexpr int kCurrentVersion = 171;

// Writes a record with a storing archive and hands back its bytes.
std::vector<BYTE> Record(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    const BYTE* p = file.GetData();
    return std::vector<BYTE>(p, p + file.GetLength());
}

// Reads a variable record (kind byte first) the way the module's loader does.
std::unique_ptr<CVar> LoadRecord(std::vector<BYTE> bytes, int version)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    BYTE kind = 0;
    ar >> kind;
    std::unique_ptr<CVar> p(CVar::CreateOfKind(nullptr, kind));
    if (p)
        p->Load(ar, version);
    return p;
}

std::unique_ptr<CVar> RoundTrip(CVar& var)
{
    return LoadRecord(Record([&](CArchive& ar) { var.Save(ar); }), kCurrentVersion);
}

template <class T>
T At(const std::vector<BYTE>& block, size_t offset)
{
    T v;
    std::memcpy(&v, block.data() + offset, sizeof v);
    return v;
}

TEST(CodeVariablesTest, KindsAndSizes)
{
    struct Case {
        std::function<CVar*()> make;
        int kind, elementSize, dataSize;
    } cases[] = {
        {[] { return new CVarFloat(nullptr, "a", 0, 0, 0, 0); }, 1, 4, 16},
        {[] { return new CVarFloatArray(nullptr, "a", 3); }, 2, 4, 48},
        {[] { return new CVarInt(nullptr, "a", 0, 0, 0, 0); }, 3, 4, 16},
        {[] { return new CVarDouble(nullptr, "a", 0, 0, 0, 0); }, 4, 8, 32},
        {[] { return new CVarDoubleArray(nullptr, "a", 3); }, 5, 8, 96},
        {[] { return new CVarIntArray(nullptr, "a", 3); }, 6, 4, 48},
        {[] { return new CVarMemRef(nullptr, "a"); }, 7, 8, 48},
        {[] { return new CVarMemArrayRef(nullptr, "a"); }, 8, 8, 64},
        {[] { return new CVar(nullptr, "a", 0); }, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CVar> p(c.make());
        EXPECT_EQ(p->m_kind, c.kind);
        EXPECT_EQ(p->GetElementSize(), c.elementSize) << c.kind;
        EXPECT_EQ(p->GetDataSize(), c.dataSize) << c.kind;
    }
}

TEST(CodeVariablesTest, ArrayDataSizeDoesNotWrap)
{
    int size = -1;
    EXPECT_TRUE(CVar::ComputeArrayDataSize(4, 6000000, size));
    EXPECT_EQ(size, 96000000);
    EXPECT_FALSE(CVar::ComputeArrayDataSize(8, 67108864, size));  // 2^31 bytes
    EXPECT_TRUE(CVar::ComputeArrayDataSize(8, 67108863, size));
    EXPECT_FALSE(CVar::ComputeArrayDataSize(4, -1, size));
}

TEST(CodeVariablesTest, DumpTexts)
{
    auto withInit = [](CVar* p, int init) {
        if (auto* f = dynamic_cast<CVarFloatArray*>(p)) {
            f->m_initKind = init;
            f->m_values[0] = 1.5f;
            f->m_randMin = -1;
        } else if (auto* i = dynamic_cast<CVarIntArray*>(p)) {
            i->m_initKind = init;
            i->m_values[3] = 7;
            i->m_randMin = 2;
            i->m_randMax = 9;
        }
        return p;
    };
    struct Case {
        std::function<CVar*()> make;
        const char* text;
    } cases[] = {
        {[] { return new CVar(nullptr, "x", 0); }, "CVar\r\n"},
        {[] { return new CVarFloat(nullptr, "f", 1, 2.5f, -3, 0); }, "f={1.000000,2.500000,-3.000000,0.000000}\r\n"},
        {[] { return new CVarDouble(nullptr, "d", 0.25, 0, 0, 1); }, "d={0.250000,0.000000,0.000000,1.000000}\r\n"},
        {[] { return new CVarInt(nullptr, "i", 1, -2, 3, 4); }, "i={1,-2,3,4}\r\n"},
        {[&] { return withInit(new CVarFloatArray(nullptr, "fa", 8), 0); }, "fa[8]=Zero\r\n"},
        {[&] { return withInit(new CVarFloatArray(nullptr, "fa", 8), 1); },
         "fa[8]={1.500000,0.000000,0.000000,0.000000}\r\n"},
        {[&] { return withInit(new CVarFloatArray(nullptr, "fa", 8), 2); }, "fa[8]=rand(-1.000000,1.000000)\r\n"},
        {[&] { return withInit(new CVarFloatArray(nullptr, "fa", 8), 3); }, "fa[8]"},
        {[&] { return withInit(new CVarIntArray(nullptr, "ia", 2), 1); }, "ia[2]={0,0,0,7}\r\n"},
        {[&] { return withInit(new CVarIntArray(nullptr, "ia", 2), 2); }, "ia[2]=rand(2,9)\r\n"},
        {[] { return new CVarMemRef(nullptr, "m"); }, "m\r\n"},
        {[] { return new CVarMemArrayRef(nullptr, "ma"); }, "ma\r\n"},
        {[] {
             CVar* p = new CVarInt(nullptr, "i", 0, 0, 0, 0);
             p->AddFixUp(12, 0, 1);
             p->AddFixUp(30, 4, 2);
             return p;
         },
         "i={0,0,0,0}\r\n  1.12,2.30,\r\n"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CVar> p(c.make());
        EXPECT_STREQ(static_cast<const char*>(p->Dump()), c.text);
    }
}

TEST(CodeVariablesTest, SavedVariablesLoadToTheSameDumpAndFields)
{
    CVarFloatArray floats(nullptr, "fa", 5);
    floats.m_initKind = 3;
    floats.m_inputIndex = 2;
    CVarDoubleArray doubles(nullptr, "da", 2);
    doubles.m_initKind = 2;
    doubles.m_randMin = -4;
    doubles.m_randMax = 4;
    CVarIntArray ints(nullptr, "ia", 3);
    ints.m_initKind = 1;
    ints.m_values[2] = -9;
    CVarDouble dbl(nullptr, "d", 1, 2, 3, 4);
    CVarFloat flt(nullptr, "f", 1, 2, 3, 4);
    CVarInt in(nullptr, "i", 5, 6, 7, 8);
    CVarMemRef mem(nullptr, "m");
    mem.m_inputIndex = 4;
    CVarMemArrayRef memArray(nullptr, "ma");
    CVar* vars[] = {&floats, &doubles, &ints, &dbl, &flt, &in, &mem, &memArray};
    for (CVar* p : vars) {
        p->m_offset = 4352;
        p->AddFixUp(7, -8, 3);
        p->AddFixUp(1000, 300, 0);
        std::unique_ptr<CVar> pLoaded = RoundTrip(*p);
        ASSERT_TRUE(pLoaded);
        EXPECT_EQ(pLoaded->m_kind, p->m_kind);
        EXPECT_EQ(pLoaded->m_offset, 4352);
        EXPECT_EQ(pLoaded->Dump(), p->Dump());
        ASSERT_EQ(pLoaded->GetFixUpCount(), 2);
        EXPECT_EQ(pLoaded->GetFixUp(0)->addend, -8);
        EXPECT_EQ(pLoaded->GetFixUp(1)->section, 0);
        EXPECT_EQ(pLoaded->GetFixUp(2), nullptr);
        EXPECT_EQ(pLoaded->GetFixUp(-1), nullptr);
    }
    EXPECT_EQ(static_cast<CVarFloatArray*>(RoundTrip(floats).get())->m_inputIndex, 2);
    EXPECT_EQ(static_cast<CVarMemRef*>(RoundTrip(mem).get())->m_inputIndex, 4);
}

// Old records, written field by field.
TEST(CodeVariablesTest, OldRecordsLoadByTheirVersion)
{
    auto fixUps0 = [](CArchive& ar) { ar << static_cast<short>(0); };
    struct Case {
        const char* what;
        int version;
        std::function<void(CArchive&)> write;
        std::function<void(CVar&)> check;
    } cases[] = {
        {"one float lane", 141,
         [&](CArchive& ar) {
             ar << BYTE(1) << CString("f") << 2.5f << 16;
             fixUps0(ar);
         },
         [](CVar& v) {
             auto& f = static_cast<CVarFloat&>(v);
             for (float lane : f.m_values)
                 EXPECT_EQ(lane, 2.5f);
             EXPECT_EQ(f.m_offset, 16);
         }},
        {"one double lane of an array", 141,
         [&](CArchive& ar) {
             ar << BYTE(5) << CString("da") << 2 << 0;
             fixUps0(ar);
             ar << BYTE(1) << 0.5;
         },
         [](CVar& v) {
             for (double lane : static_cast<CVarDoubleArray&>(v).m_values)
                 EXPECT_EQ(lane, 0.5);
         }},
        {"float array without init kind", 37,
         [&](CArchive& ar) {
             ar << BYTE(2) << CString("fa") << 4 << 0;
             fixUps0(ar);
         },
         [](CVar& v) {
             EXPECT_EQ(static_cast<CVarFloatArray&>(v).m_initKind, 0);
             EXPECT_EQ(v.Dump(), CString("fa[4]=Zero\r\n"));
         }},
        {"float array input without index", 137,
         [&](CArchive& ar) {
             ar << BYTE(2) << CString("fa") << 4 << 0;
             fixUps0(ar);
             ar << BYTE(3);
         },
         [](CVar& v) { EXPECT_EQ(static_cast<CVarFloatArray&>(v).m_inputIndex, -1); }},
        {"double array input keeps its index", 137,
         [&](CArchive& ar) {
             ar << BYTE(5) << CString("da") << 4 << 0;
             fixUps0(ar);
             ar << BYTE(3) << 6;
         },
         [](CVar& v) { EXPECT_EQ(static_cast<CVarDoubleArray&>(v).m_inputIndex, 6); }},
        {"fix-up addend in 4-byte units", 100,
         [](CArchive& ar) {
             ar << BYTE(3) << CString("i") << 1 << 0 << short(1) << 200 << BYTE(2) << BYTE(3);
         },
         [](CVar& v) {
             ASSERT_EQ(v.GetFixUpCount(), 1);
             EXPECT_EQ(v.GetFixUp(0)->offset, 200);
             EXPECT_EQ(v.GetFixUp(0)->section, 2);
             EXPECT_EQ(v.GetFixUp(0)->addend, 12);
         }},
        {"16-bit fix-up offset", 38,
         [](CArchive& ar) {
             ar << BYTE(3) << CString("i") << 1 << 0 << short(1) << short(-2) << BYTE(1) << BYTE(1);
         },
         [](CVar& v) {
             ASSERT_EQ(v.GetFixUpCount(), 1);
             EXPECT_EQ(v.GetFixUp(0)->offset, -2);
             EXPECT_EQ(v.GetFixUp(0)->addend, 4);
         }},
        {"negative fix-up count", 171,
         [](CArchive& ar) { ar << BYTE(7) << CString("m") << 0 << short(-3) << 1; },
         [](CVar& v) {
             EXPECT_EQ(v.GetFixUpCount(), 0);
             EXPECT_EQ(static_cast<CVarMemRef&>(v).m_inputIndex, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CVar> p = LoadRecord(Record(c.write), c.version);
        ASSERT_TRUE(p);
        c.check(*p);
    }
}

TEST(CodeVariablesTest, BadRecordsRaiseTheArchiveException)
{
    struct Case {
        const char* what;
        std::function<void(CArchive&)> write;
    } cases[] = {
        {"cut short", [](CArchive& ar) { ar << BYTE(4) << CString("d") << 1.0; }},
        {"fix-up count past the end", [](CArchive& ar) { ar << BYTE(7) << CString("m") << 0 << short(30000); }},
        {"array larger than 32 bits", [](CArchive& ar) { ar << BYTE(5) << CString("d") << 0x7FFFFFFF << 0; }},
        {"negative array count", [](CArchive& ar) { ar << BYTE(6) << CString("d") << -1 << 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(LoadRecord(Record(c.write), kCurrentVersion), CArchiveException);
    }
    CVarInt var(nullptr, "i", 0, 0, 0, 0);
    std::vector<BYTE> bytes(8);
    CMemFile file(bytes.data(), 8);
    CArchive loading(&file, CArchive::load);
    EXPECT_THROW(var.Save(loading), CArchiveException);
}

TEST(CodeVariablesTest, ScalarLanesLandAtTheirOffsets)
{
    std::vector<BYTE> block(128, 0xEE);
    BYTE* pBase = block.data();
    CVarFloat f(nullptr, "f", 1, 2, 3, 4);
    f.m_offset = 16;
    f.WriteLanes(1, pBase);
    CVarDouble d(nullptr, "d", 5, 6, 7, 8);
    d.m_offset = 64;
    d.WriteLane(1, pBase, 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(At<float>(block, 16 + 4 * i), float(i + 1));
    EXPECT_EQ(At<double>(block, 64 + 16), 7.0);
    EXPECT_EQ(block[64], 0xEE);
    EXPECT_EQ(block[15], 0xEE);
    EXPECT_EQ(block[32], 0xEE);
}

TEST(CodeVariablesTest, ArrayInitKindsFillEveryElementOfTheLane)
{
    std::vector<BYTE> block(3 * 32 + 16, 0xEE);
    BYTE* pBase = block.data();
    CVarDoubleArray d(nullptr, "d", 3);
    d.m_values[1] = 2.5;
    d.m_initKind = 1;
    d.WriteLanes(0, pBase);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(At<double>(block, 32 * j + 8), 2.5);
        EXPECT_EQ(At<double>(block, 32 * j + 0), 0.0);
    }
    EXPECT_EQ(block[96], 0xEE);

    CVarFloatArray f(nullptr, "f", 50);
    f.m_initKind = 2;
    f.m_randMin = 10;
    f.m_randMax = 11;
    std::vector<BYTE> big(50 * 16);
    BYTE* pBig = big.data();
    f.WriteLanes(0, pBig);
    for (int j = 0; j < 50; ++j)
        for (int i = 0; i < 4; ++i) {
            float v = At<float>(big, 16 * j + 4 * i);
            EXPECT_GE(v, 10.0f);
            EXPECT_LE(v, 11.0f);
        }
}

TEST(CodeVariablesTest, IntRandomRanges)
{
    struct Case {
        int lo, hi;
        bool single;  // every lane must be lo
    } cases[] = {
        {INT_MIN, INT_MAX, true},  // the default range: width 2^32 wraps to 0
        {1, 0, true},
        {5, 7, false},
        {-3, -3, true},
    };
    for (const Case& c : cases) {
        CVarIntArray a(nullptr, "a", 20);
        a.m_initKind = 2;
        a.m_randMin = c.lo;
        a.m_randMax = c.hi;
        std::vector<BYTE> block(20 * 16);
        BYTE* p = block.data();
        a.WriteLanes(0, p);
        for (size_t k = 0; k < block.size(); k += 4) {
            int v = At<int>(block, k);
            if (c.single)
                EXPECT_EQ(v, c.lo);
            else {
                EXPECT_GE(v, c.lo);
                EXPECT_LE(v, c.hi);
            }
        }
    }
}

TEST(CodeVariablesTest, LargeArrayWarnsOncePerRun)
{
    GetAppSettings().m_bLargeArrayWarned = 0;
    CVarIntArray exact(nullptr, "a", 6000000);
    EXPECT_EQ(GetAppSettings().m_bLargeArrayWarned, 0);
    CVarIntArray big(nullptr, "a", 6000001);
    EXPECT_EQ(GetAppSettings().m_bLargeArrayWarned, 1);
    EXPECT_EQ(big.m_count, 6000001);
}

TEST(CodeVariablesTest, CloneKeepsPlaceAndFixUpsButNotArrayContents)
{
    CVarIntArray a(nullptr, "a", 4);
    a.m_initKind = 1;
    a.m_values[0] = 3;
    a.m_inputIndex = 2;
    a.m_offset = 96;
    a.AddFixUp(8, 4, 2);
    std::unique_ptr<CVar> pClone(a.Clone(nullptr));
    auto* pArray = dynamic_cast<CVarIntArray*>(pClone.get());
    ASSERT_TRUE(pArray);
    EXPECT_EQ(pArray->m_count, 4);
    EXPECT_EQ(pArray->m_initKind, 0);
    EXPECT_EQ(pArray->m_values[0], 0);
    EXPECT_EQ(pArray->m_inputIndex, -1);
    EXPECT_EQ(pArray->m_offset, 96);
    ASSERT_EQ(pArray->GetFixUpCount(), 1);
    EXPECT_EQ(pArray->GetFixUp(0)->addend, 4);

    CVarFloat f(nullptr, "f", 1, 2, 3, 4);
    std::unique_ptr<CVar> pF(f.Clone(nullptr));
    EXPECT_EQ(pF->Dump(), f.Dump());
    EXPECT_EQ(std::unique_ptr<CVar>(CVar(nullptr, "b", 0).Clone(nullptr)), nullptr);
}

// A component whose output 0 answers with what the test puts in.
class CSourceInst : public CInst {
public:
    explicit CSourceInst(CInstCustom* pParent) : CInst(0, pParent, nullptr) {}
    CMemBlock* R2L_GetMem(DWORD, int) override { return m_pMem; }
    std::vector<CMemBlock*>* R2L_GetMemArray(DWORD, int) override { return m_hasList ? &m_list : nullptr; }
    std::vector<float>* R2L_GetFloatArray(DWORD, int) override { return m_hasFloats ? &m_floats : nullptr; }
    std::vector<int>* R2L_GetIntArray(DWORD, int) override { return m_hasInts ? &m_ints : nullptr; }

    CMemBlock* m_pMem = nullptr;
    std::vector<CMemBlock*> m_list;
    bool m_hasList = false;
    std::vector<float> m_floats;
    bool m_hasFloats = false;
    std::vector<int> m_ints;
    bool m_hasInts = false;
};

class CodeVariablesInputTest : public ::testing::Test {
protected:
    // Links the source's output to an input of the given type.
    CConnectorIn* Input(int type)
    {
        m_pOut = std::make_unique<CConnectorOut>(&m_source, 0, 0, 0);
        m_pIn = std::make_unique<CConnectorIn>(&m_sink, 0, 0, 0);
        m_pOut->SetType(type);
        m_pIn->SetType(type);
        auto* pLink = new CLink(&m_module);
        pLink->SetFrom(m_pOut.get());
        pLink->SetTo(m_pIn.get());
        return m_pIn.get();
    }
    void TearDown() override
    {
        m_pIn.reset();
        m_pOut.reset();
    }

    CInstCustom m_module{0, nullptr, nullptr};
    CSourceInst m_source{&m_module};
    CSourceInst m_sink{&m_module};
    std::unique_ptr<CConnectorOut> m_pOut;
    std::unique_ptr<CConnectorIn> m_pIn;
};

TEST_F(CodeVariablesInputTest, ArrayFromInputCopiesWhatTheSourceHas)
{
    struct Case {
        const char* what;
        int type;
        bool connect;
        std::vector<float> floats;
        std::vector<int> ints;
        std::vector<int> lane0;  // expected lane 0 of four elements; 99 = untouched
    } cases[] = {
        {"no connector", 23, false, {}, {}, {0, 0, 0, 0}},
        {"short float list", 23, true, {2.9f, -2.9f}, {}, {2, -2, 99, 99}},
        {"int list", 24, true, {}, {5, 6, 7, 8, 9}, {5, 6, 7, 8}},
        {"getter yields nothing", 24, true, {}, {}, {0, 0, 0, 0}},
        {"other type", 1, true, {1}, {}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVarIntArray a(nullptr, "a", 4);
        a.m_initKind = 3;
        if (c.connect) {
            a.SetConnector(Input(c.type));
            m_source.m_floats = c.floats;
            m_source.m_hasFloats = !c.floats.empty();
            m_source.m_ints = c.ints;
            m_source.m_hasInts = !c.ints.empty();
        }
        std::vector<BYTE> block(64);
        for (size_t k = 0; k < 64; k += 4) {
            int v = 99;
            std::memcpy(&block[k], &v, 4);
        }
        BYTE* p = block.data();
        a.WriteLane(1, p, 0);
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(At<int>(block, 16 * j), c.lane0[j]) << j;
            EXPECT_EQ(At<int>(block, 16 * j + 4), 99) << j;
        }
        TearDown();
    }
}

TEST_F(CodeVariablesInputTest, FloatArrayFromMemoryBlock)
{
    float samples[3] = {0.5f, -1, 2};
    CMemBlock mem(samples, sizeof samples, 1);
    m_source.m_pMem = &mem;
    CVarFloatArray a(nullptr, "a", 2);
    a.m_initKind = 3;
    a.SetConnector(Input(35));
    std::vector<BYTE> block(32);
    BYTE* p = block.data();
    a.WriteLanes(1, p);
    EXPECT_EQ(At<float>(block, 0), 0.5f);
    EXPECT_EQ(At<float>(block, 12), 0.5f);
    EXPECT_EQ(At<float>(block, 16), -1.0f);
}

TEST_F(CodeVariablesInputTest, MemRefLayout)
{
    struct Case {
        UINT size;
        int channels;
        float last;
    } cases[] = {{800, 2, 99}, {800, 1, 199}, {800, 0, 199}, {2, 1, -1}};
    for (const Case& c : cases) {
        std::vector<BYTE> data(c.size);
        CMemBlock mem(data.data(), c.size, c.channels);
        m_source.m_pMem = &mem;
        CVarMemRef ref(nullptr, "m");
        ref.m_offset = 16;
        ref.SetConnector(Input(35));
        std::vector<BYTE> block(64 + 16, 0xEE);
        BYTE* p = block.data();
        ref.WriteLanes(1, p);
        EXPECT_EQ(At<void*>(block, 16), data.data());
        EXPECT_EQ(At<long long>(block, 24), c.size);
        EXPECT_EQ(At<unsigned long long>(block, 32), c.size / 4);
        EXPECT_EQ(At<long long>(block, 40), c.channels);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(At<float>(block, 48 + 4 * i), c.last);
        EXPECT_EQ(block[64], 0xEE);
        TearDown();
    }

    // Without a block: 48 zero bytes; other lanes write nothing.
    m_source.m_pMem = nullptr;
    CVarMemRef ref(nullptr, "m");
    ref.SetConnector(Input(35));
    std::vector<BYTE> block(48, 0xEE);
    BYTE* p = block.data();
    ref.WriteLane(1, p, 2);
    EXPECT_EQ(block[0], 0xEE);
    ref.WriteLane(1, p, 0);
    EXPECT_EQ(block, std::vector<BYTE>(48, 0));
}

TEST_F(CodeVariablesInputTest, MemArrayRefExposesAtMost256Blocks)
{
    std::vector<BYTE> data(80);
    CMemBlock stereo(data.data(), 80, 2);
    m_source.m_list.assign(300, &stereo);
    m_source.m_list[1] = nullptr;
    m_source.m_hasList = true;
    CVarMemArrayRef ref(nullptr, "ma");
    ref.SetConnector(Input(36));
    std::vector<BYTE> block(64);
    BYTE* p = block.data();
    ref.WriteLanes(1, p);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(At<int>(block, 4 * i), 256);
        EXPECT_EQ(At<float>(block, 16 + 4 * i), 255.0f);
    }
    ASSERT_EQ(At<int*>(block, 32), ref.m_pBlockChannels);
    EXPECT_EQ(At<void**>(block, 40), ref.m_pBlockData);
    EXPECT_EQ(At<int*>(block, 48), ref.m_pBlockSizes);
    EXPECT_EQ(At<float*>(block, 56), ref.m_pBlockLastIndex);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ref.m_pBlockData) % 16, 0u);
    EXPECT_EQ(ref.m_pBlockData[0], data.data());
    EXPECT_EQ(ref.m_pBlockChannels[0], 2);
    EXPECT_EQ(ref.m_pBlockSizes[255], 80);
    EXPECT_EQ(ref.m_pBlockLastIndex[0], 9.0f);
    EXPECT_EQ(ref.m_pBlockData[1], nullptr);
    EXPECT_EQ(ref.m_pBlockSizes[1], 0);

    // A shorter list leaves the later entries as they were.
    m_source.m_list.assign(2, nullptr);
    ref.WriteLanes(1, p);
    EXPECT_EQ(At<int>(block, 0), 2);
    EXPECT_EQ(ref.m_pBlockSizes[0], 0);
    EXPECT_EQ(ref.m_pBlockSizes[2], 80);

    m_source.m_hasList = false;
    ref.WriteLanes(1, p);
    EXPECT_EQ(block, std::vector<BYTE>(64, 0));
}

} // namespace
