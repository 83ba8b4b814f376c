#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "components/maths/TextFile.h"
#include "engine/Synth.h"
#include "tests/components/maths/TextComponentFixture.h"
#include "tests/support/TempDir.h"

namespace {

constexpr WORD kTextSave = 287;
constexpr WORD kTextLoad = 288;
// Far from the ids the components draw themselves.
constexpr DWORD kArriving = 0xABCD1234u;

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

} // namespace

// Without an engine: paths are used as given.
class TextFileTest : public TextComponentFixture {
protected:
    // A loader fed with the path; its outputs watched.
    CInst* MakeLoader(const std::string& path)
    {
        CInst* p = Make(kTextLoad);
        FeedText(p, 0, CString(path.c_str()));
        return p;
    }
    CInst* MakeSaver(const std::string& text, const std::string& path)
    {
        CInst* p = Make(kTextSave);
        FeedText(p, 0, CString(text));
        FeedText(p, 1, CString(path.c_str()));
        return p;
    }

    TempDir m_dir;
};

TEST_F(TextFileTest, LoadsBytesAsTheyAreAndFiresTextThenLoaded)
{
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"crlf", "line one\r\nline two\r\n"},
        {"bom", "\xEF\xBB\xBFkept"},
        {"high", "caf\xE9 \x80\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.file(std::string(c.name) + ".txt");
        WriteBytes(path, c.bytes);
        CInst* p = MakeLoader(path);
        CTriggerRecorder* pRec = Watch(p);
        p->L2R_TriggerId(kArriving, 1);
        EXPECT_EQ(p->R2L_GetString(8, 0).str(), c.bytes);
        ASSERT_EQ(pRec->m_triggers.size(), 2u);
        EXPECT_EQ(pRec->m_triggers[0].second, 0);
        EXPECT_EQ(pRec->m_triggers[1].second, 1);
        // Each fired trigger carries an id of its own, not the arriving one.
        EXPECT_NE(pRec->m_triggers[0].first, kArriving);
        EXPECT_NE(pRec->m_triggers[0].first, pRec->m_triggers[1].first);
    }
}

TEST_F(TextFileTest, MissingFileEmptiesEarlierTextAndFiresNothing)
{
    const std::string path = m_dir.file("a.txt");
    WriteBytes(path, "first");
    CInst* p = Make(kTextLoad);
    CTextValueSource* pPath = Feed(p, 0, kConnectorString);
    pPath->m_text = CString(path.c_str());
    CTriggerRecorder* pRec = Watch(p);
    p->L2R_TriggerId(1, 1);
    ASSERT_EQ(p->R2L_GetString(2, 0).str(), "first");
    pRec->m_triggers.clear();

    for (const char* missing : {"gone.txt", "nofolder/x.txt", ""}) {
        SCOPED_TRACE(missing);
        pPath->m_text = CString(m_dir.file(missing).c_str());
        p->L2R_TriggerId(3, 1);
        EXPECT_EQ(p->R2L_GetString(4, 0).str(), "");
        EXPECT_TRUE(pRec->m_triggers.empty());
    }
}

TEST_F(TextFileTest, TriggersAtOtherInputsDoNothing)
{
    const std::string loadPath = m_dir.file("in.txt");
    WriteBytes(loadPath, "data");
    CInst* pLoad = MakeLoader(loadPath);
    CTriggerRecorder* pLoadRec = Watch(pLoad);
    pLoad->L2R_TriggerId(1, 0);
    EXPECT_EQ(pLoad->R2L_GetString(2, 0).str(), "");
    EXPECT_TRUE(pLoadRec->m_triggers.empty());

    const std::string savePath = m_dir.file("out.txt");
    CInst* pSave = MakeSaver("x", savePath);
    CTriggerRecorder* pSaveRec = Watch(pSave);
    for (int input : {0, 1}) {
        pSave->L2R_TriggerId(1, input);
        EXPECT_FALSE(std::filesystem::exists(savePath)) << input;
    }
    EXPECT_TRUE(pSaveRec->m_triggers.empty());
}

TEST_F(TextFileTest, SavesBytesExactlyReplacingOldContentAndLoadsThemBack)
{
    const std::string path = m_dir.file("round.txt");
    WriteBytes(path, "an older and much longer content that must vanish");
    for (const std::string& text : {std::string("a\r\nb\r\n"), std::string(""), std::string("\xEF\xBB\xBFx\n")}) {
        SCOPED_TRACE(text);
        CInst* pSave = MakeSaver(text, path);
        CTriggerRecorder* pRec = Watch(pSave);
        pSave->L2R_TriggerId(kArriving, 2);
        ASSERT_EQ(pRec->m_triggers.size(), 1u);
        EXPECT_NE(pRec->m_triggers[0].first, kArriving);
        EXPECT_EQ(ReadBytes(path), text);

        CInst* pLoad = MakeLoader(path);
        pLoad->L2R_TriggerId(1, 1);
        EXPECT_EQ(pLoad->R2L_GetString(2, 0).str(), text);
    }
}

TEST_F(TextFileTest, SaveCreatesMissingFoldersAndFailsQuietlyWhenItCannotOpen)
{
    const std::string deep = m_dir.file("one/two/three.txt");
    CInst* pSave = MakeSaver("deep", deep);
    CTriggerRecorder* pRec = Watch(pSave);
    pSave->L2R_TriggerId(1, 2);
    EXPECT_EQ(ReadBytes(deep), "deep");
    EXPECT_EQ(pRec->m_triggers.size(), 1u);

    // The path names a folder: the file cannot be created.
    CInst* pBad = MakeSaver("x", m_dir.path().string());
    CTriggerRecorder* pBadRec = Watch(pBad);
    pBad->L2R_TriggerId(1, 2);
    EXPECT_TRUE(pBadRec->m_triggers.empty());
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.path()));
}

TEST(TextFileSpaceTest, NeedsMoreThanLengthOverThousandPlusOneKiB)
{
    struct Case {
        size_t bytes;
        bool queried;
        int freeKiB;
        bool room;
    } cases[] = {
        {5000, true, 6, false}, {5000, true, 7, true}, {0, true, 1, false}, {0, true, 2, true},
        {999, true, 2, true},   {1000, true, 2, false}, {5000, false, 0, true}, {10, true, -5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasRoomForText(c.bytes, c.queried, c.freeKiB), c.room)
            << c.bytes << " bytes, " << c.freeKiB << " KiB free, queried " << c.queried;
}

// With an engine: relative paths and bare names go to the document folder, the schematic's folder.
class TextFileEngineTest : public EngineModuleFixture {
protected:
    void SetUp() override
    {
        EngineModuleFixture::SetUp();
        m_synth->SetSchematicPath(CString(m_dir.file("song.hom").c_str()));
    }
    CInst* Make(WORD typeId, const std::vector<std::string>& texts)
    {
        CInst* p = EngineModuleFixture::Make(typeId);
        for (size_t i = 0; i < texts.size(); ++i) {
            auto* pSource = Add(new CTextValueSource(m_root.get(), kConnectorString));
            pSource->m_text = CString(texts[i].c_str());
            m_root->AddLink(pSource->GetOutput(0), p->GetInput(static_cast<int>(i)));
        }
        return p;
    }

    TempDir m_dir;
};

TEST_F(TextFileEngineTest, ResolvesAgainstTheDocumentFolder)
{
    ASSERT_EQ(std::filesystem::path(m_synth->GetDocumentFolder().str()), m_dir.path());
    struct Case {
        const char* given;
        std::string expected;
    } cases[] = {
        {"notes.txt", m_dir.file("notes.txt")},
        {"sub/notes.txt", m_dir.file("sub/notes.txt")},
        {"sub\\notes.txt", m_dir.file("sub/notes.txt")},
        {"sub/../b.txt", m_dir.file("b.txt")},
        {"/abs/c.txt", "/abs/c.txt"},
    };
    CInst* p = Make(kTextLoad, {});
    for (const Case& c : cases)
        EXPECT_EQ(std::filesystem::path(ResolveTextFilePath(p, CString(c.given)).str()).lexically_normal(),
                  std::filesystem::path(c.expected).lexically_normal())
            << c.given;
    // No engine: as parsed.
    EXPECT_EQ(ResolveTextFilePath(nullptr, "notes.txt").str(), "notes.txt");
}

TEST_F(TextFileEngineTest, SavesIntoNewSubfolderAndLoadsFromIt)
{
    CInst* pSave = Make(kTextSave, {"hello\r\n", "sub/notes.txt"});
    pSave->L2R_TriggerId(1, 2);
    EXPECT_EQ(ReadBytes(m_dir.file("sub/notes.txt")), "hello\r\n");

    WriteBytes(m_dir.file("notes.txt"), "top");
    for (auto [given, bytes] : {std::pair<const char*, const char*>{"sub/notes.txt", "hello\r\n"}, {"notes.txt", "top"}}) {
        CInst* pLoad = Make(kTextLoad, {given});
        pLoad->L2R_TriggerId(1, 1);
        EXPECT_EQ(pLoad->R2L_GetString(2, 0).str(), bytes) << given;
    }
}
