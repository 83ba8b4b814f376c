// The binary preset chunk and the version header.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "components/system/PresetManagerTestFixture.h"
#include "components/system/PresetManagerTestKind.h"
#include "support/ArchiveBytes.h"

using namespace preset_test;

namespace {

using Names = std::vector<CString>;
using Values = std::vector<float>;

class PresetChunkTest : public PresetManagerFixture {
protected:
    CFakeKind* AddKind(float order, int programs)
    {
        auto* p = Add<CFakeKind>(&m_module, order, programs);
        m_module.AddLink(m_pManager->GetOutput(0), p->GetInput(0));
        return p;
    }
    Bytes WriteChunk(Names& names, bool bCurrentOnly, bool bWithLive = false, int* pCount = nullptr)
    {
        return Write([&](CArchive& ar) {
            const int count = m_pManager->WritePresetChunk(ar, names, bCurrentOnly, bWithLive);
            if (pCount)
                *pCount = count;
        });
    }
    int ReadChunk(const Bytes& bytes, Names& names, bool bCurrentOnly)
    {
        int result = -2;
        Read(bytes, [&](CArchive& ar) { result = m_pManager->ReadPresetChunk(ar, names, bCurrentOnly); });
        return result;
    }
};

// The head of a chunk: tag, version, count, current program (version 2) and the names.
std::function<void(CArchive&)> Head(const char* pszTag, int version, int count, int current, const Names& names)
{
    return [=](CArchive& ar) {
        ar.Write(pszTag, 4);
        ar << version << count;
        if (version == 2)
            ar << current;
        for (const CString& name : names)
            ar << name;
    };
}

// A Float kind's stored programs.
std::function<void(CArchive&)> FloatValues(const Values& values, int kind = kPresetKindFloat)
{
    return [=](CArchive& ar) {
        ar << kind << static_cast<int>(values.size());
        for (float v : values)
            ar << v;
    };
}

Bytes Chunk(std::initializer_list<std::function<void(CArchive&)>> parts)
{
    return Write([&](CArchive& ar) {
        for (const auto& part : parts)
            part(ar);
    });
}

std::function<void(CArchive&)> Int(int n)
{
    return [=](CArchive& ar) { ar << n; };
}

TEST_F(PresetChunkTest, AllProgramsAreWrittenInOrderWithNumberedNames)
{
    CFakeKind* pSecond = AddKind(2.0f, 3);
    CFakeKind* pFirst = AddKind(1.0f, 3);
    pFirst->m_values = {1.0f, 2.0f, 3.0f};
    pFirst->SetCurrent(2);
    pSecond->m_values = {4.0f, 5.0f};

    Names names = {"Low"};
    int count = 0;
    const Bytes bytes = WriteChunk(names, false, false, &count);
    EXPECT_EQ(count, 3);
    // Missing names are numbered from 0 here.
    EXPECT_EQ(names, (Names{"Low", "Program 1", "Program 2"}));
    EXPECT_EQ(bytes, Chunk({Head("QnCa", 2, 3, 2, names), Int(2), FloatValues({1.0f, 2.0f, 3.0f}),
                            FloatValues({4.0f, 5.0f})}));

    // Surplus names are cut to the count.
    names = {"a", "b", "c", "d"};
    WriteChunk(names, false);
    EXPECT_EQ(names, (Names{"a", "b", "c"}));
}

TEST_F(PresetChunkTest, CurrentProgramIsWrittenWithOneName)
{
    CFakeKind* pKind = AddKind(1.0f, 3);
    pKind->m_values = {1.0f, 2.0f, 3.0f};
    pKind->m_live = 9.0f;
    pKind->SetCurrent(1);
    struct SCase {
        Names names;
        bool withLive;
        const char* pszName;
        float value;
    };
    const SCase cases[] = {
        {{}, false, "Program", 2.0f},
        {{"Zero"}, true, "Program", 9.0f},
        {{"Zero", "One", "Two"}, false, "One", 2.0f},
    };
    for (const SCase& c : cases) {
        Names names = c.names;
        int count = 0;
        const Bytes bytes = WriteChunk(names, true, c.withLive, &count);
        EXPECT_EQ(count, 3) << c.pszName;
        EXPECT_EQ(names, (Names{c.pszName}));
        EXPECT_EQ(bytes, Chunk({Head("QnCc", 2, 1, 1, {c.pszName}), Int(1), Int(kPresetKindFloat),
                                [&](CArchive& ar) { ar << c.value; }}))
            << c.pszName;
    }
}

TEST_F(PresetChunkTest, NoComponentsWriteAnEmptyChunkThatCannotBeRead)
{
    Names names = {"x"};
    int count = -1;
    const Bytes bytes = WriteChunk(names, false, false, &count);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(bytes, Chunk({Head("QnCa", 2, 0, 0, {}), Int(0)}));
    EXPECT_EQ(ReadChunk(bytes, names, false), -1);
    // Nor a chunk of one program.
    EXPECT_EQ(ReadChunk(Chunk({Head("QnCa", 2, 1, 0, {"p"}), Int(0)}), names, false), -1);
}

TEST_F(PresetChunkTest, ChunkRoundTripRestoresStoredProgramsAndNames)
{
    CFakeKind* pA = AddKind(1.0f, 2);
    CFakeKind* pB = AddKind(2.0f, 2);
    pA->m_values = {1.0f, 2.0f};
    pB->m_values = {3.0f, 4.0f};
    pA->SetCurrent(1);
    Names names = {"One", "Two"};
    const Bytes bytes = WriteChunk(names, false);

    pA->m_values = {0.0f, 0.0f};
    pB->m_values = {0.0f, 0.0f};
    pA->SetCurrent(0);
    Names read = {"kept"};
    EXPECT_EQ(ReadChunk(bytes, read, false), 1);
    EXPECT_EQ(read, (Names{"kept", "One", "Two"}));
    EXPECT_EQ(pA->m_values, (Values{1.0f, 2.0f}));
    EXPECT_EQ(pB->m_values, (Values{3.0f, 4.0f}));
    EXPECT_EQ(pA->m_loadedVersions, (std::vector<int>{2}));
}

TEST_F(PresetChunkTest, VersionOneChunkHasNoCurrentProgram)
{
    CFakeKind* pKind = AddKind(1.0f, 2);
    pKind->SetCurrent(1);
    Names names;
    EXPECT_EQ(ReadChunk(Chunk({Head("QnCa", 1, 2, 0, {"a", "b"}), Int(1), FloatValues({5.0f, 6.0f})}), names,
                        false),
              1);
    EXPECT_EQ(pKind->m_values, (Values{5.0f, 6.0f}));
    EXPECT_EQ(pKind->m_loadedVersions, (std::vector<int>{1}));
}

TEST_F(PresetChunkTest, BadChunksAreRefused)
{
    CFakeKind* pKind = AddKind(1.0f, 2);
    struct SCase {
        const char* pszName;
        Bytes bytes;
        bool currentOnly;
    };
    const Bytes good = Chunk({Head("QnCa", 2, 2, 0, {"a", "b"}), Int(1), FloatValues({1.0f, 2.0f})});
    const SCase cases[] = {
        {"empty", {}, false},
        {"short tag", {'Q', 'n', 'C'}, false},
        {"lower-case tag", Chunk({Head("qnca", 2, 2, 0, {"a", "b"}), Int(1), FloatValues({1.0f, 2.0f})}), false},
        {"one-program tag read as all", Chunk({Head("QnCc", 2, 1, 0, {"a"}), Int(0)}), false},
        {"all-programs tag read as one", good, true},
        {"version 0", Chunk({Head("QnCa", 0, 2, 0, {}), Int(0)}), false},
        {"version 3", Chunk({Head("QnCa", 3, 2, 0, {"a", "b"}), Int(0)}), false},
        {"no programs", Chunk({Head("QnCa", 2, 0, 0, {}), Int(0)}), false},
        {"more programs than the component has", Chunk({Head("QnCa", 2, 3, 0, {"a", "b", "c"}), Int(0)}), false},
        {"two programs as current", Chunk({Head("QnCc", 2, 2, 0, {"a", "b"}), Int(0)}), true},
        {"negative component count", Chunk({Head("QnCa", 2, 2, 0, {"a", "b"}), Int(-1)}), false},
        {"kind mismatch", Chunk({Head("QnCa", 2, 2, 0, {"a", "b"}), Int(1), FloatValues({1.0f, 2.0f}, kPresetKindString)}), false},
        {"values cut short", Bytes(good.begin(), good.end() - 2), false},
        {"names cut short", Bytes(good.begin(), good.begin() + 18), false},
    };
    for (const SCase& c : cases) {
        Names names;
        EXPECT_EQ(ReadChunk(c.bytes, names, c.currentOnly), -1) << c.pszName;
    }
    // A failing component read is a refusal too.
    pKind->SetCurrent(5);
    Names names;
    EXPECT_EQ(ReadChunk(Chunk({Head("QnCc", 2, 1, 0, {"a"}), Int(1), Int(kPresetKindFloat),
                               [](CArchive& ar) { ar << 1.0f; }}),
                        names, true),
              -1);
}

TEST_F(PresetChunkTest, ComponentsBeyondTheStoredOnesTakeTheirDefault)
{
    CFakeKind* pA = AddKind(1.0f, 2);
    CFakeKind* pB = AddKind(2.0f, 2);
    CFakeKind* pC = AddKind(3.0f, 2);
    pC->m_values = {7.0f, 8.0f};
    pC->m_default = 0.5f;
    Names names;
    EXPECT_EQ(ReadChunk(Chunk({Head("QnCa", 2, 2, 1, {"a", "b"}), Int(2), FloatValues({1.0f, 2.0f}),
                               FloatValues({3.0f, 4.0f})}),
                        names, false),
              1);
    EXPECT_EQ(pA->m_values, (Values{1.0f, 2.0f}));
    EXPECT_EQ(pB->m_values, (Values{3.0f, 4.0f}));
    EXPECT_EQ(pC->m_values, (Values{0.5f, 0.5f}));
    EXPECT_EQ(pC->m_stores, (std::vector<bool>{false}));
}

TEST_F(PresetChunkTest, StoredComponentsBeyondTheListAreLeftUnread)
{
    CFakeKind* pA = AddKind(1.0f, 1);
    Names names;
    EXPECT_EQ(ReadChunk(Chunk({Head("QnCa", 2, 1, 0, {"a"}), Int(3), FloatValues({1.0f}), FloatValues({2.0f}),
                               Int(kPresetKindString)}),
                        names, false),
              0);
    EXPECT_EQ(pA->m_values, (Values{1.0f}));
}

TEST_F(PresetChunkTest, ComponentsAreMatchedByPositionInOrder)
{
    CFakeKind* pA = AddKind(1.0f, 1);
    CFakeKind* pB = AddKind(2.0f, 1);
    pA->m_values = {1.0f};
    pB->m_values = {2.0f};
    Names names;
    const Bytes bytes = WriteChunk(names, false);

    // Swapped orders swap the values.
    pA->SetOrder(3.0f);
    EXPECT_EQ(ReadChunk(bytes, names, false), 0);
    EXPECT_EQ(pA->m_values, (Values{2.0f}));
    EXPECT_EQ(pB->m_values, (Values{1.0f}));

    // Another kind at the second position: the first is read, then the read fails.
    pA->m_kind = kPresetKindString;
    pB->m_values = {0.0f};
    EXPECT_EQ(ReadChunk(bytes, names, false), -1);
    EXPECT_EQ(pB->m_values, (Values{1.0f}));
}

// ---- version header ----------------------------------------------------------------------------------

TEST_F(PresetChunkTest, VersionHeaderIsReadOrTheReadPositionIsRestored)
{
    EXPECT_EQ(Write([](CArchive& ar) { CInstPresetStorage::WriteVersionHeader(ar, 0x01020304); }),
              (Bytes{'/', 'C', '/', 4, 3, 2, 1}));

    struct SCase {
        const char* pszName;
        Bytes bytes;
        bool found;
        int version;
        ULONGLONG left;   // after the header, or all of it
    };
    const SCase cases[] = {
        {"header", {'/', 'C', '/', 5, 0, 0, 0, 'Q'}, true, 5, 1},
        {"chunk without header", {'Q', 'n', 'C', 'a', 2, 0, 0, 0}, false, -1, 8},
        {"short", {'/', 'C'}, false, -1, 2},
        {"empty", {}, false, -1, 0},
        {"header without version", {'/', 'C', '/', 5}, false, -1, 4},
        {"other slashes", {'/', 'c', '/', 5, 0, 0, 0}, false, -1, 7},
    };
    for (const SCase& c : cases) {
        int version = -1;
        bool found = true;
        const ULONGLONG left = Read(c.bytes, [&](CArchive& ar) { found = CInstPresetStorage::ReadVersionHeader(ar, version); });
        EXPECT_EQ(found, c.found) << c.pszName;
        EXPECT_EQ(version, c.version) << c.pszName;
        EXPECT_EQ(left, c.left) << c.pszName;
    }

    // Restored also in the middle of data the archive has already buffered.
    const Bytes bytes = {9, 0, 0, 0, 'Q', 'n', 'C', 'a'};
    Read(bytes, [](CArchive& ar) {
        int first = 0;
        ar >> first;
        int version = 0;
        EXPECT_FALSE(CInstPresetStorage::ReadVersionHeader(ar, version));
        char tag[4] = {};
        EXPECT_EQ(ar.Read(tag, 4), 4u);
        EXPECT_EQ(std::string(tag, 4), "QnCa");
    });
}

} // namespace
