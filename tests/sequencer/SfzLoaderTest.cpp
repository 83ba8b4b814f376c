// The SFZ loader in a small schematic: a source answers the SFZ path, a reader on the status and bus
// outputs records the fires and pulls arrays from the bus, and a bus extractor pulls them as a
// sampler would. The SFZ and wave files (some with "smpl" loop chunks) are written per test.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "components/logic/BusComponents.h"
#include "components/stream/StreamCodeFixture.h"
#include "core/InstFactory.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "sequencer/SfzLoader.h"
#include "support/ArchiveBytes.h"
#include "support/TempDir.h"

using namespace streamcode_test;

namespace {

constexpr WORD kSourceId = 887; // a free id for the test's text source
constexpr WORD kReaderId = 888; // a free id for the test's bus reader

// Outputs: 0 String (the SFZ path), 1 String (the extractor's names).
class CSource : public CInst {
public:
    explicit CSource(CInstCustom* pParent) : CInst(kSourceId, pParent, nullptr) {}
    CString R2L_GetString(DWORD, int index) override { return index == 1 ? m_names : m_path; }
    CString m_path, m_names;
};

// Inputs: 0 Int (status), 1 Bus. Records each fire with the status or the bus's "lokey" count.
class CReader : public CInst {
public:
    explicit CReader(CInstCustom* pParent) : CInst(kReaderId, pParent, nullptr) {}
    void L2R_TriggerId(DWORD id, int index) override
    {
        m_ids.push_back(id);
        if (index == 0) {
            m_fired.push_back("status " + std::to_string(GetInput(0)->GetInt(id)));
        } else {
            std::vector<int>* p = GetInput(1)->R2L_BusGetIntArray("lokey", id);
            m_fired.push_back("bus " + (p ? std::to_string(p->size()) : std::string("none")));
        }
    }
    std::vector<int> Ints(const char* pszName)
    {
        std::vector<int>* p = GetInput(1)->R2L_BusGetIntArray(pszName, 0);
        return p ? *p : std::vector<int>{-999};
    }
    std::vector<float> Floats(const char* pszName)
    {
        std::vector<float>* p = GetInput(1)->R2L_BusGetFloatArray(pszName, 0);
        return p ? *p : std::vector<float>{-999.0f};
    }
    std::vector<std::string> Samples()
    {
        std::vector<std::string> out;
        if (std::vector<CString>* p = GetInput(1)->R2L_BusGetStringArray("sample", 0))
            for (const CString& s : *p)
                out.push_back(s.str());
        return out;
    }
    std::vector<std::string> m_fired;
    std::vector<DWORD> m_ids;
};

void RegisterParts()
{
    if (!GetInstSymbol(kSourceId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kSourceId);
        p->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 4));
        p->AddOutput(1, kConnectorString, "", "");
        p->AddOutput(3, kConnectorString, "", "");
    }
    if (!GetInstSymbol(kReaderId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kReaderId);
        p->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 4));
        p->AddInput(1, kConnectorInt, "", "");
        p->AddInput(3, kConnectorBus, "", "");
    }
}

void Put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += char((v >> (8 * i)) & 0xFF);
}

std::string Chunk(const char* pszId, const std::string& body)
{
    std::string s(pszId, 4);
    Put32(s, uint32_t(body.size()));
    s += body;
    if (body.size() % 2)
        s += '\0';
    return s;
}

// A "smpl" body with a loop per {start, last frame} and sampler data behind the loops.
std::string Smpl(const std::vector<std::pair<int, int>>& loops, const std::string& samplerData = "")
{
    std::string s;
    for (int i = 0; i < 7; ++i)
        Put32(s, i == 3 ? 60 : 0);
    Put32(s, uint32_t(loops.size()));
    Put32(s, uint32_t(samplerData.size()));
    for (const auto& [start, last] : loops) {
        Put32(s, 0); // cue point
        Put32(s, 0); // forward loop
        Put32(s, uint32_t(start));
        Put32(s, uint32_t(last));
        Put32(s, 0);
        Put32(s, 0);
    }
    return s + samplerData;
}

// A mono 16-bit wave file of four frames with the extra chunks after its data.
std::string Wave(const std::string& extraChunks)
{
    std::string fmt;
    Put32(fmt, 0x00010001); // PCM, one channel
    Put32(fmt, 44100);
    Put32(fmt, 88200);
    Put32(fmt, 0x00100002); // block align 2, 16 bits
    const std::string body = "WAVE" + Chunk("fmt ", fmt) + Chunk("data", std::string(8, '\0')) + extraChunks;
    std::string s = "RIFF";
    Put32(s, uint32_t(body.size()));
    return s + body;
}

class SfzLoaderTest : public StreamCodeFixture {
protected:
    void SetUp() override
    {
        StreamCodeFixture::SetUp();
        RegisterParts();
        m_pSource = Add<CSource>();
        m_pReader = Add<CReader>();
        m_pSfz = Make<CInstSFZ>(489);
        ASSERT_NE(nullptr, m_pSfz);
        Connect(m_pSource->GetOutput(0), m_pSfz->GetInput(0));
        Connect(m_pSfz->GetOutput(0), m_pReader->GetInput(0));
        Connect(m_pSfz->GetOutput(1), m_pReader->GetInput(1));
    }
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(m_dir.file(name)).parent_path());
        std::ofstream(m_dir.file(name), std::ios::binary) << bytes;
        return m_dir.file(name);
    }
    // Writes the SFZ text and triggers a load of it; the status.
    int Load(const std::string& text, const std::string& name = "inst/piano.sfz")
    {
        m_pSource->m_path = WriteFile(name, text).c_str();
        return LoadPath();
    }
    int LoadPath()
    {
        m_pReader->m_fired.clear();
        m_pReader->m_ids.clear();
        m_pSfz->L2R_TriggerId(m_pSfz->NewTriggerId(), 1);
        return m_pSfz->R2L_GetInt(0, 0);
    }
    std::string InInst(const std::string& name) { return m_dir.file("inst/" + name); }

    TempDir m_dir;
    CSource* m_pSource = nullptr;
    CReader* m_pReader = nullptr;
    CInstSFZ* m_pSfz = nullptr;
};

} // namespace

TEST_F(SfzLoaderTest, RegionsTakeTheGroupSettingsAndTheSamplesLoops)
{
    WriteFile("inst/looped.wav", Wave(Chunk("smpl", Smpl({{100, 199}}))));
    WriteFile("inst/plain.wav", Wave(""));
    const int status = Load("<group> lokey=60 ampeg_release=0.5\r\n"
                            "<region> sample=looped.wav\r\n"
                            "<region> sample=plain.wav hikey=72\n");
    EXPECT_EQ(CInstSFZ::kLoaded, status);
    EXPECT_EQ((std::vector<int>{60, 60}), m_pReader->Ints("lokey"));
    EXPECT_EQ((std::vector<int>{127, 72}), m_pReader->Ints("hikey"));
    EXPECT_EQ((std::vector<float>{0.5f, 0.5f}), m_pReader->Floats("ampeg_release"));
    EXPECT_EQ((std::vector<float>{100.0f, 100.0f}), m_pReader->Floats("ampeg_sustain"));
    EXPECT_EQ((std::vector<float>{1.0f, 1.0f}), m_pReader->Floats("hirand"));
    EXPECT_EQ((std::vector<int>{100, 0}), m_pReader->Ints("loopstart"));
    EXPECT_EQ((std::vector<int>{200, 0}), m_pReader->Ints("loopend"));
    EXPECT_EQ((std::vector<int>{2, 0}), m_pReader->Ints("loopmode"));
    EXPECT_EQ((std::vector<std::string>{InInst("looped.wav"), InInst("plain.wav")}), m_pReader->Samples());

    // Status then bus, each with a fresh id, and the arrays are there when the bus fires.
    EXPECT_EQ((std::vector<std::string>{"status 0", "bus 2"}), m_pReader->m_fired);
    ASSERT_EQ(2u, m_pReader->m_ids.size());
    EXPECT_NE(m_pReader->m_ids[0], m_pReader->m_ids[1]);

    // Names in any case; a name of the other kind, or none of the table, is no array.
    EXPECT_EQ((std::vector<int>{60, 60}), m_pReader->Ints("LoKey"));
    EXPECT_EQ((std::vector<int>{-999}), m_pReader->Ints("ampeg_release"));
    EXPECT_EQ((std::vector<float>{-999.0f}), m_pReader->Floats("lokey"));
    EXPECT_EQ((std::vector<int>{-999}), m_pReader->Ints("count"));
    EXPECT_EQ(nullptr, m_pSfz->R2L_BusGetStringArray("lokey", 0, 1));
}

TEST_F(SfzLoaderTest, ABusExtractorPullsTheArraysByName)
{
    CInstBusExtract* pExtract = Make<CInstBusExtract>(kBusExtractId);
    ASSERT_NE(nullptr, pExtract);
    m_pSource->m_names = "sample,pitch_keycenter,volume";
    Connect(m_pSource->GetOutput(1), pExtract->GetInput(0));
    Connect(m_pSfz->GetOutput(1), pExtract->GetInput(1));
    pExtract->Init();
    ASSERT_EQ(3, pExtract->GetOutputCount());

    Load("<region> sample=a.wav key=a4 volume=-6.5 <region> sample=b.wav key=c#4");
    std::vector<CString>* pSamples = pExtract->R2L_GetStringArray(0, 0);
    ASSERT_NE(nullptr, pSamples);
    ASSERT_EQ(2u, pSamples->size());
    EXPECT_EQ(InInst("b.wav"), (*pSamples)[1].str());
    std::vector<int>* pKeys = pExtract->R2L_GetIntArray(0, 1);
    ASSERT_NE(nullptr, pKeys);
    EXPECT_EQ((std::vector<int>{69, 61}), *pKeys);
    std::vector<float>* pVolume = pExtract->R2L_GetFloatArray(0, 2);
    ASSERT_NE(nullptr, pVolume);
    EXPECT_EQ((std::vector<float>{-6.5f, 0.0f}), *pVolume);
}

TEST_F(SfzLoaderTest, OpcodesSetTheirArrays)
{
    struct Case {
        const char* text;
        const char* array;
        std::vector<int> values;
    };
    const Case cases[] = {
        {"<region> key=c#4", "lokey", {61}},
        {"<region> key=c#4", "hikey", {61}},
        {"<region> KEY=eb3", "pitch_keycenter", {51}},
        {"<region> lokey=40 hikey=g2", "hikey", {43}},
        {"<region> lovel=10 hivel=99", "hivel", {99}},
        {"<region> lochan=2 hichan=3", "lochan", {2}},
        {"<region> transpose=-12 tune=25", "tune", {25}},
        {"<region> pitch_keytrack=0", "pitch_keytrack", {0}},
        {"<region> count=3", "loopcount", {3}},
        {"<region> count=3", "loopmode", {1}},
        {"<region> loop_mode=loop_sustain", "loopmode", {3}},
        {"<region> loop_mode=one_shot loop_mode=bogus", "loopmode", {1}},
        {"<region> loop_start=10 loop_end=90", "loopend", {90}},
        // Each group starts from the defaults; a region with nothing applied to it or to its
        // group is left out.
        {"<group> lokey=1 <region> <group> hikey=9 <region> hivel=5 <region>", "lokey", {1, 0, 0}},
        {"<group> lokey=1 <region> <group> hikey=9 <region> hivel=5 <region>", "hikey", {127, 9, 9}},
        {"<group> lokey=1 <region> <group> <region>", "lokey", {1}},
        {"<region> <region> unknown=1 <region> lovel=3", "lovel", {3}},
        // An opcode of the table counts even when its value does not parse.
        {"<region> lokey=zz", "lokey", {0}},
        // Comments run to the line's end, headers inside them included; text before any header goes.
        {"lokey=9 <region> // lokey=5 <region> lokey=6\n lovel=2 <region> lokey=7", "lokey", {7}},
        {"<region> lovel=1\r\n//<region> lovel=4\r\n<region> lovel=2", "lovel", {1, 2}},
        // Any white space parts opcodes and headers: tabs, and lines ended by a lone CR.
        {"<group>\tlokey=4\thikey=8\n<region>\tlovel=3\t\tlokey=5", "lokey", {5}},
        {"<group>\tlokey=4\thikey=8\n<region>\tlovel=3\t\tlokey=5", "hikey", {8}},
        {"<region> lovel=1\r// lovel=4\r<region>\f\vlovel=2", "lovel", {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CInstSFZ::kLoaded, Load(c.text));
        EXPECT_EQ(c.values, m_pReader->Ints(c.array));
    }
}

TEST_F(SfzLoaderTest, SampleTextsResolveAgainstTheSfzFolder)
{
    struct Case {
        const char* text;
        std::string path;
    };
    const Case cases[] = {
        {"sample=a.wav", InInst("a.wav")},
        {"sample=samples\\Piano C4.WAV", InInst("samples/Piano C4.WAV")},
        {"sample=../shared/./x.wav", m_dir.file("shared/x.wav")},
        {"sample=two  spaces.wav", InInst("two  spaces.wav")},
        {"sample=a \t b.Wav\tlokey=3", InInst("a \t b.Wav")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CInstSFZ::kLoaded, Load(std::string("<region> ") + c.text + "\r\n"));
        EXPECT_EQ((std::vector<std::string>{c.path}), m_pReader->Samples());
    }
    // A loop found through a relative path, and a text loop point kept over the chunk's.
    WriteFile("shared/x.wav", Wave(Chunk("smpl", Smpl({{4, 7}}))));
    EXPECT_EQ(CInstSFZ::kLoaded, Load("<region> loop_start=2 sample=../shared/x.wav"));
    EXPECT_EQ((std::vector<int>{2}), m_pReader->Ints("loopstart"));
    EXPECT_EQ((std::vector<int>{8}), m_pReader->Ints("loopend"));
    EXPECT_EQ((std::vector<int>{2}), m_pReader->Ints("loopmode"));
}

TEST_F(SfzLoaderTest, FailuresGiveTheirStatusAndEmptyArrays)
{
    WriteFile("inst/plain.wav", Wave(""));
    struct Case {
        const char* name;
        std::string text; // empty: the file is not written
        int status;
    };
    const Case cases[] = {
        {"missing.sfz", "", CInstSFZ::kNotOpened},
        {"", "", CInstSFZ::kNotOpened}, // the SFZ folder itself
        {"bad.sfz", "<region> lokey=3 <region> sample=noextension lokey=4", CInstSFZ::kNotParsed},
        {"flac.sfz", "<region> sample=a.flac", CInstSFZ::kNotParsed},
        // A long name that never gets its extension is joined in one pass.
        {"long.sfz", "<region> sample=a" + [] {
             std::string pieces;
             for (int i = 0; i < 20000; ++i)
                 pieces += " b";
             return pieces;
         }(),
         CInstSFZ::kNotParsed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(CInstSFZ::kLoaded, Load("<region> sample=plain.wav"));
        ASSERT_EQ(1u, m_pReader->Samples().size());
        m_pSource->m_path = c.text.empty() ? InInst(c.name).c_str() : WriteFile(std::string("inst/") + c.name, c.text).c_str();
        EXPECT_EQ(c.status, LoadPath());
        EXPECT_EQ((std::vector<std::string>{"status " + std::to_string(c.status), "bus 0"}), m_pReader->m_fired);
        EXPECT_TRUE(m_pReader->Samples().empty());
        EXPECT_EQ(std::vector<int>{}, m_pReader->Ints("lokey"));
        EXPECT_EQ(std::vector<float>{}, m_pReader->Floats("volume"));
    }
}

TEST_F(SfzLoaderTest, SamplesWithoutALoopKeepTheTextsLoop)
{
    WriteFile("inst/text.wav", "not a RIFF file");
    WriteFile("inst/noloops.wav", Wave(Chunk("smpl", Smpl({}))));
    std::filesystem::create_directories(InInst("folder.wav"));
    for (const char* pszSample : {"gone.wav", "text.wav", "noloops.wav", "folder.wav"}) {
        SCOPED_TRACE(pszSample);
        EXPECT_EQ(CInstSFZ::kLoaded, Load(std::string("<region> loop_start=3 loop_end=9 sample=") + pszSample));
        EXPECT_EQ((std::vector<std::string>{InInst(pszSample)}), m_pReader->Samples());
        EXPECT_EQ((std::vector<int>{3}), m_pReader->Ints("loopstart"));
        EXPECT_EQ((std::vector<int>{9}), m_pReader->Ints("loopend"));
        EXPECT_EQ((std::vector<int>{0}), m_pReader->Ints("loopmode"));
    }
}

TEST(SfzSmplLoop, WalksTheChunksToTheFirstLoopOfTheLastSmpl)
{
    TempDir dir;
    struct Case {
        const char* what;
        std::string bytes;
        bool found;
        int start, endPlusOne;
    };
    const Case cases[] = {
        {"first of two loops", Wave(Chunk("smpl", Smpl({{10, 19}, {30, 39}}))), true, 10, 20},
        {"behind an odd chunk", Wave(Chunk("junk", "abc") + Chunk("smpl", Smpl({{5, 6}}))), true, 5, 7},
        {"past its sampler data", Wave(Chunk("smpl", Smpl({{1, 2}}, "xyz")) + Chunk("smpl", Smpl({{8, 9}}))), true, 8, 10},
        {"a later chunk without loops", Wave(Chunk("smpl", Smpl({{1, 2}})) + Chunk("smpl", Smpl({}))), true, 1, 3},
        {"no smpl", Wave(Chunk("LIST", "INFO")), false, 0, 0},
        {"beyond the RIFF size", Wave("") + Chunk("smpl", Smpl({{1, 2}})), false, 0, 0},
        {"not WAVE", std::string("RIFF\x04\0\0\0AVI ", 12), false, 0, 0},
        {"cut short", Wave(Chunk("smpl", Smpl({{1, 2}}))).substr(0, 70), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("t.wav");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        int type = -1, start = 0, endPlusOne = 0;
        EXPECT_EQ(c.found, ReadSmplLoop(path.c_str(), type, start, endPlusOne));
        if (c.found) {
            EXPECT_EQ(0, type);
            EXPECT_EQ(c.start, start);
            EXPECT_EQ(c.endPlusOne, endPlusOne);
        }
    }
}

TEST(SfzNoteNumber, NumbersAndNoteNames)
{
    const std::pair<const char*, int> cases[] = {
        {"61", 61}, {"c4", 60}, {"C4", 60}, {"c#4", 61}, {"eb3", 51}, {"a4", 69}, {"c0", 12}, {" g2 ", 43},
        {"Bb1", 34}, {"EB3", 52}, {"x4", 60}, {"c", 0}, {"", 0}, {"c44", 120},
    };
    for (const auto& [text, note] : cases)
        EXPECT_EQ(note, ParseNoteNumber(text)) << text;
}

TEST_F(SfzLoaderTest, RecordIsOneMarkAndLoadsNoArrays)
{
    WriteFile("inst/plain.wav", Wave(""));
    ASSERT_EQ(CInstSFZ::kLoaded, Load("<region> sample=plain.wav"));
    const Bytes data = Write([&](CArchive& ar) { m_pSfz->SaveData(ar); });
    ASSERT_EQ(4u, data.size());
    int mark = 0;
    std::memcpy(&mark, data.data(), 4);
    EXPECT_EQ(1897, mark);

    // The whole record through the factory's path, and back out the same.
    const Bytes record = SaveRecord(*m_pSfz);
    CInstSFZ* pCopy = Make<CInstSFZ>(489);
    ASSERT_NE(nullptr, pCopy);
    EXPECT_EQ(489, LoadRecord(*pCopy, record, 171));
    EXPECT_EQ(record, SaveRecord(*pCopy));
    ASSERT_NE(nullptr, pCopy->R2L_BusGetStringArray("sample", 0, 1));
    EXPECT_TRUE(pCopy->R2L_BusGetStringArray("sample", 0, 1)->empty());

    // Version 111 on holds the mark; older files hold nothing.
    EXPECT_EQ(0u, Read(data, [&](CArchive& ar) { pCopy->LoadData(ar, 111); }));
    EXPECT_EQ(4u, Read(data, [&](CArchive& ar) { pCopy->LoadData(ar, 110); }));
    EXPECT_EQ("SFZ Loader", m_pSfz->GetName().str());
}
