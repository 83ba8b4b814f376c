#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "asm/CodeModule.h"
#include "asm/CodeStubCache.h"
#include "asm/CodeVariables.h"
#include "core/ConnectorTypes.h"
#include "engine/DataBlockLayout.h"
#include "platform/win32/ExecMemory.h"

namespace {

constexpr int kFloat = kConnectorStream;
constexpr int kDouble = kConnectorStreamDouble;
constexpr int kBool = kConnectorStreamBoolean;
constexpr int kNoMerge = -1;

std::vector<BYTE> Floats(float a, float b, float c, float d)
{
    const float v[4] = {a, b, c, d};
    std::vector<BYTE> bytes(sizeof v);
    std::memcpy(bytes.data(), v, sizeof v);
    return bytes;
}

std::vector<BYTE> Doubles(double a, double b, double c, double d)
{
    const double v[4] = {a, b, c, d};
    std::vector<BYTE> bytes(sizeof v);
    std::memcpy(bytes.data(), v, sizeof v);
    return bytes;
}

std::vector<BYTE> Masks(bool a, bool b, bool c, bool d)
{
    const uint32_t v[4] = {a ? ~0u : 0u, b ? ~0u : 0u, c ? ~0u : 0u, d ? ~0u : 0u};
    std::vector<BYTE> bytes(sizeof v);
    std::memcpy(bytes.data(), v, sizeof v);
    return bytes;
}

struct FreeDeleter {
    void operator()(BYTE* p) const { std::free(p); }
};

// A process data block and a code buffer made of the entry stub, the given code and the exit stub,
// called the way the sound processes call it: counter in rcx, the block in rdx.
class CStubRun {
public:
    CStubRun() : m_pBlock(static_cast<BYTE*>(std::aligned_alloc(16, kBlockSize)))
    {
        std::memset(m_pBlock.get(), 0, kBlockSize);
    }

    BYTE* Block() const { return m_pBlock.get(); }
    void Write(int offset, const std::vector<BYTE>& bytes) { std::memcpy(Block() + offset, bytes.data(), bytes.size()); }
    std::vector<BYTE> Read(int offset, size_t n) const { return std::vector<BYTE>(Block() + offset, Block() + offset + n); }
    int32_t ReadInt(int offset) const
    {
        int32_t v;
        std::memcpy(&v, Block() + offset, 4);
        return v;
    }
    void WriteInt(int offset, int32_t v) { std::memcpy(Block() + offset, &v, 4); }

    // Appends section 1 of a module (deleted afterwards when owned).
    void Add(CCodeModule* pModule, bool bOwned)
    {
        ASSERT_NE(pModule, nullptr);
        size_t at = m_code.size();
        m_code.resize(at + pModule->GetSectionSize(1));
        pModule->CopySection(m_code.data() + at, 1);
        if (bOwned)
            delete pModule;
    }
    void AddText(const CString& text)
    {
        std::vector<BYTE> bytes(4096);
        int n = CopyCachedCodeSection(text, bytes.data(), 1);
        m_code.insert(m_code.end(), bytes.begin(), bytes.begin() + n);
    }

    void Call(long counter)
    {
        std::vector<BYTE> code;
        std::vector<BYTE> entry(256), exitStub(256);
        entry.resize(CopyConversionStubSection(kStubEntry, entry.data(), 1));
        exitStub.resize(CopyConversionStubSection(kStubExit, exitStub.data(), 1));
        code.insert(code.end(), entry.begin(), entry.end());
        code.insert(code.end(), m_code.begin(), m_code.end());
        code.insert(code.end(), exitStub.begin(), exitStub.end());
        CExecutableBuffer buffer;
        ASSERT_TRUE(buffer.Allocate(code.size()));
        std::memcpy(buffer.Data(), code.data(), code.size());
        ASSERT_TRUE(buffer.Seal());
        // The System V registers of the first four arguments are rdi, rsi, rdx and rcx.
        using Proc = void (*)(void*, void*, void*, long);
        buffer.Entry<Proc>()(nullptr, nullptr, Block(), counter);
    }

    void ClearCode() { m_code.clear(); }

private:
    static constexpr size_t kBlockSize = 16384;
    std::unique_ptr<BYTE, FreeDeleter> m_pBlock;
    std::vector<BYTE> m_code;
};

}  // namespace

// An input loads its first source, merges a second one and stores the result in its own type.
TEST(CodeStub, ConvertsLoadsMergesAndStores)
{
    const int kFirst = 12608, kSecond = 12672, kOwn = 12736, kScratch = 12800;
    const struct {
        const char* pszName;
        int target;
        int firstType;
        std::vector<BYTE> first;
        int secondType;
        std::vector<BYTE> second;
        std::vector<BYTE> expected;
    } cases[] = {
        {"float as float", kFloat, kFloat, Floats(1, 2, 3, 4), kNoMerge, {}, Floats(1, 2, 3, 4)},
        {"float as double", kDouble, kFloat, Floats(1, 2, 3, 4), kNoMerge, {}, Doubles(1, 2, 3, 4)},
        {"double as float", kFloat, kDouble, Doubles(1, 2, 3, 4), kNoMerge, {}, Floats(1, 2, 3, 4)},
        {"double as double", kDouble, kDouble, Doubles(1.5, -2, 3e100, 4), kNoMerge, {}, Doubles(1.5, -2, 3e100, 4)},
        {"float as bool", kBool, kFloat, Floats(0, 2, -0.0f, -4), kNoMerge, {}, Masks(false, true, false, true)},
        {"double as bool", kBool, kDouble, Doubles(0, 5, -0.0, 1e-300), kNoMerge, {}, Masks(false, true, false, true)},
        {"bool as float", kFloat, kBool, Masks(true, false, true, false), kNoMerge, {}, Floats(1, 0, 1, 0)},
        {"bool as double", kDouble, kBool, Masks(true, false, false, true), kNoMerge, {}, Doubles(1, 0, 0, 1)},
        {"bool as bool", kBool, kBool, Masks(true, false, true, true), kNoMerge, {}, Masks(true, false, true, true)},
        // The mono and poly types count as their lane kinds.
        {"mono as poly double", kConnectorPolyDouble, kConnectorMono, Floats(-1, 0.5f, 8, 9), kNoMerge, {},
         Doubles(-1, 0.5, 8, 9)},
        {"float into float", kFloat, kFloat, Floats(1, 2, 3, 4), kFloat, Floats(10, 20, 30, 40), Floats(11, 22, 33, 44)},
        {"float into double", kDouble, kFloat, Floats(1, 2, 3, 4), kFloat, Floats(0.5f, 0.25f, -3, 1e6f),
         Doubles(1.5, 2.25, 0, 1000004)},
        {"double into float", kFloat, kDouble, Doubles(1, 2, 3, 4), kDouble, Doubles(10, 20, 30, 40),
         Floats(11, 22, 33, 44)},
        {"double into double", kDouble, kDouble, Doubles(1, 2, 3, 4), kDouble, Doubles(1e-10, 2, -3, 4),
         Doubles(1 + 1e-10, 4, 0, 8)},
        {"float into bool", kBool, kBool, Masks(true, false, false, false), kFloat, Floats(0, 0, 7, -0.0f),
         Masks(true, false, true, false)},
        {"double into bool", kBool, kBool, Masks(true, false, false, false), kDouble, Doubles(0, 0, 3, 0),
         Masks(true, false, true, false)},
        {"bool into float", kFloat, kFloat, Floats(1, 2, 3, 4), kBool, Masks(true, false, true, false),
         Floats(2, 2, 4, 4)},
        {"bool into double", kDouble, kDouble, Doubles(1, 2, 3, 4), kBool, Masks(false, true, false, true),
         Doubles(1, 3, 3, 5)},
        {"bool into bool", kBool, kBool, Masks(true, false, false, false), kBool, Masks(false, false, true, false),
         Masks(true, false, true, false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CStubRun run;
        run.Write(kFirst, c.first);
        run.Add(GetLoadConversionStub(c.firstType, c.target, kFirst, kScratch), true);
        if (c.secondType != kNoMerge) {
            run.Write(kSecond, c.second);
            run.Add(GetMergeConversionStub(c.secondType, c.target, kSecond, kScratch), true);
        }
        run.Add(GetStoreConversionStub(c.target, kOwn), true);
        run.Call(0);
        EXPECT_EQ(run.Read(kOwn, c.expected.size()), c.expected);
    }
}

TEST(CodeStub, FloatsGoToDoublesAndBackExactly)
{
    const int kIn = 12608, kWide = 12640, kBack = 12704, kScratch = 12768;
    CStubRun run;
    run.Write(kIn, Floats(1, 2, 3, 4));
    run.Add(GetLoadConversionStub(kFloat, kDouble, kIn, kScratch), true);
    run.Add(GetStoreConversionStub(kDouble, kWide), true);
    run.Add(GetLoadConversionStub(kDouble, kFloat, kWide, kScratch), true);
    run.Add(GetStoreConversionStub(kFloat, kBack), true);
    run.Call(0);
    EXPECT_EQ(run.Read(kWide, 32), Doubles(1, 2, 3, 4));
    EXPECT_EQ(run.Read(kBack, 16), Floats(1, 2, 3, 4));
}

TEST(CodeStub, CounterShiftSubtractsTheSamplePosition)
{
    CStubRun run;
    run.WriteInt(DataBlock::kSamplePosition, 1000);
    run.Add(GetConversionStub(kStubCounterShift, false), false);
    run.AddText("mov [rbp+12608],ecx;pop ecx;");
    run.Call(1234);
    EXPECT_EQ(run.ReadInt(12608), 234);
}

TEST(CodeStub, CaptureRestartsAndFillsTheRing)
{
    using namespace DataBlock;
    const int kValue = 12608;
    for (bool bDouble : {false, true}) {
        SCOPED_TRACE(bDouble ? "double" : "float");
        const size_t nBytes = bDouble ? 32 : 16;
        const int nEntry = bDouble ? kCaptureEntryBytesDouble : kCaptureEntryBytesFloat;
        auto value = [&](float a, float b, float c, float d) {
            return bDouble ? Doubles(a, b, c, d) : Floats(a, b, c, d);
        };
        CStubRun run;
        run.Add(GetConversionStub(kStubCapture, false), false);
        run.WriteInt(kCaptureDataOffset, kValue);
        run.WriteInt(kCaptureDoubleFlag, bDouble ? 1 : 0);
        run.WriteInt(kCaptureCounter, -1);
        // Stale extremes are not kept across a restart.
        run.Write(kCaptureMinimum, value(-100, -100, -100, -100));
        run.Write(kCaptureMaximum, value(100, 100, 100, 100));

        run.Write(kValue, value(1, 5, -2, 0));
        run.Call(0);
        EXPECT_EQ(run.ReadInt(kCaptureCounter), 0);
        EXPECT_EQ(run.Read(kCaptureRing, nBytes), value(1, 5, -2, 0));
        EXPECT_EQ(run.Read(kCaptureMinimum, nBytes), value(1, 5, -2, 0));
        EXPECT_EQ(run.Read(kCaptureMaximum, nBytes), value(1, 5, -2, 0));

        run.Write(kValue, value(3, 4, -7, 0));
        run.Call(0);
        EXPECT_EQ(run.ReadInt(kCaptureCounter), 1);
        EXPECT_EQ(run.Read(kCaptureRing + nEntry, nBytes), value(3, 4, -7, 0));
        EXPECT_EQ(run.Read(kCaptureMinimum, nBytes), value(1, 4, -7, 0));
        EXPECT_EQ(run.Read(kCaptureMaximum, nBytes), value(3, 5, -2, 0));

        // 256 values after the restart the ring has wrapped to entry 0.
        for (int i = 2; i <= 256; ++i) {
            run.Write(kValue, value(static_cast<float>(i), 0, 0, 0));
            run.Call(0);
        }
        EXPECT_EQ(run.ReadInt(kCaptureCounter), 0);
        EXPECT_EQ(run.Read(kCaptureRing, nBytes), value(256, 0, 0, 0));
        EXPECT_EQ(run.Read(kCaptureRing + 255 * nEntry, nBytes), value(255, 0, 0, 0));
        EXPECT_EQ(run.Read(kCaptureMaximum, nBytes), value(256, 5, 0, 0));
    }
}

TEST(CodeStub, CodesWithoutStub)
{
    for (int code : {-1, 4, 5, 9, 19, 29, 33, 100}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(GetConversionStub(code, false), nullptr);
        EXPECT_EQ(GetConversionStub(code, true), nullptr);
        BYTE buffer[4] = {};
        EXPECT_EQ(CopyConversionStubSection(code, buffer, 1), 0);
    }
}

TEST(CodeStub, EveryStubAssemblesIntoSectionOneOnly)
{
    std::vector<BYTE> buffer(8192);
    for (int code = 0; code < 40; ++code) {
        if (GetConversionStubText(code).IsEmpty())
            continue;
        SCOPED_TRACE(code);
        CCodeModule* pStub = GetConversionStub(code, false);
        ASSERT_NE(pStub, nullptr);
        EXPECT_FALSE(pStub->m_failed);
        EXPECT_GT(CopyConversionStubSection(code, buffer.data(), 1), 0);
        for (int section : {0, 2, 3})
            EXPECT_EQ(CopyConversionStubSection(code, buffer.data(), section), 0);
    }
}

TEST(CodeStub, EqualTextsShareOneModule)
{
    EXPECT_EQ(GetConversionStub(10, false), GetConversionStub(18, false));
    EXPECT_EQ(GetConversionStub(30, false), GetConversionStub(32, false));
    EXPECT_NE(GetConversionStub(10, false), GetConversionStub(30, false));
    // The stub is cached under its own text.
    EXPECT_EQ(FindCachedCodeModule(GetConversionStubText(14), false), GetConversionStub(14, false));
}

TEST(CodeStub, TmpIsPlacedOnlyWhenTheKindsDiffer)
{
    std::unique_ptr<CCodeModule> pSame(GetLoadConversionStub(kFloat, kConnectorMono, 96, -1));
    ASSERT_NE(pSame, nullptr);
    ASSERT_NE(pSame->FindVariable("io"), nullptr);
    EXPECT_EQ(pSame->FindVariable("io")->m_offset, 96);
    std::unique_ptr<CCodeModule> pWide(GetLoadConversionStub(kFloat, kDouble, 96, 160));
    ASSERT_NE(pWide->FindVariable("tmp"), nullptr);
    EXPECT_EQ(pWide->FindVariable("tmp")->m_offset, 160);
    try {
        delete GetLoadConversionStub(kFloat, kDouble, 96, -1);
        ADD_FAILURE() << "no error";
    } catch (const CCodeStubError& e) {
        EXPECT_STREQ(e.what(), "Unexpected stream type difference");
    }
    EXPECT_THROW(delete GetMergeConversionStub(kBool, kFloat, 96, -1), CCodeStubError);
    EXPECT_NO_THROW(delete GetMergeConversionStub(kBool, kConnectorPolyBoolean, 96, -1));
}

TEST(CodeStub, ClonesArePatchedAlone)
{
    const CString key = "CodeStubTest key";
    const CString text = "float v; movaps xmm0,v;";
    ASSERT_EQ(FindCachedCodeModule(key, false), nullptr);
    CCodeModule* pCached = AssembleCachedCodeModule(key, text);
    ASSERT_NE(pCached, nullptr);
    EXPECT_EQ(FindCachedCodeModule(key, false), pCached);
    // A second assembly under the key keeps the first module.
    EXPECT_EQ(AssembleCachedCodeModule(key, "ret;"), pCached);

    std::unique_ptr<CCodeModule> pOne(FindCachedCodeModule(key, true));
    std::unique_ptr<CCodeModule> pTwo(FindCachedCodeModule(key, true));
    ASSERT_NE(pOne, nullptr);
    ASSERT_NE(pOne.get(), pCached);
    pOne->SetVariableOffset("v", 0x1234);
    auto disp = [](CCodeModule* p) {
        int32_t v;
        std::memcpy(&v, p->GetSectionData(1) + 3, 4);
        return v;
    };
    EXPECT_EQ(disp(pOne.get()), 0x1234);
    EXPECT_EQ(disp(pTwo.get()), 0);
    EXPECT_EQ(disp(pCached), 0);

    // Sections are copied from the module cached under the text itself.
    BYTE bytes[16] = {};
    EXPECT_EQ(CopyCachedCodeSection(text, bytes, 1), 7);
    EXPECT_EQ(bytes[1], 0x28);
    EXPECT_EQ(CopyCachedCodeSection(text, bytes, 0), 0);
}

TEST(CodeStub, ReleaseEmptiesTheCache)
{
    const CString key = "CodeStubTest release";
    AssembleCachedCodeModule(key, "ret;");
    ASSERT_NE(FindCachedCodeModule(key, false), nullptr);
    ReleaseCodeModuleCache();
    EXPECT_EQ(FindCachedCodeModule(key, false), nullptr);
    ReleaseCodeModuleCache();
    // Stubs come back on demand.
    EXPECT_NE(GetConversionStub(kStubEntry, false), nullptr);
}
