#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "components/system/FindFiles.h"
#include "core/InstFactory.h"
#include "tests/components/maths/AllMathsFixture.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/TempDir.h"

namespace {

using Names = std::vector<CString>;

class FindFilesTest : public AllMathsFixture {
protected:
    void SetUp() override
    {
        for (const char* name : {"a.wav", "b.wav", "notes.txt", ".hidden.wav"})
            std::ofstream(m_dir.file(name)) << "x";
        std::filesystem::create_directory(m_dir.path() / "sub.wav");
        m_pFind = Make<CInstFindFiles>(271);
        ASSERT_TRUE(m_pFind);
        m_pPattern = Feed(m_pFind, 0, kConnectorString);
        for (int n = 0; n < 3; ++n) {
            m_sinks[n] = Sink(kConnectorTrigger);
            Connect(m_pFind, n, m_sinks[n], 0);
            m_sinks[n]->m_triggers.clear();
        }
    }
    // Searches for the pattern (a name in the test folder, or a whole path) and answers the list.
    Names Search(const std::string& pattern)
    {
        m_pPattern->m_s = pattern.c_str();
        m_pFind->L2R_TriggerId(NewId(), 1);
        return *m_pFind->R2L_GetStringArray(NewId(), 0);
    }
    std::string In(const char* name) const { return m_dir.file(name); }

    TempDir m_dir;
    CInstFindFiles* m_pFind = nullptr;
    CMathsSource* m_pPattern = nullptr;
    CMathsSink* m_sinks[3] = {};
};

TEST_F(FindFilesTest, PatternsListMatchingEntries)
{
    const struct {
        std::string pattern;
        Names names;
    } cases[] = {
        {In("*.wav"), {".hidden.wav", "a.wav", "b.wav", "sub.wav"}},
        {In("?.wav"), {"a.wav", "b.wav"}},
        {In("*"), {".", "..", ".hidden.wav", "a.wav", "b.wav", "notes.txt", "sub.wav"}},
        {In("notes.txt"), {"notes.txt"}},
        // A Windows-style path with backslashes names the same folder.
        {m_dir.path().string() + "\\a.*", {"a.wav"}},
        {In("*.mid"), {}},
        {In("missing/*"), {}},
        {"", {}},
        {In(std::string(300, 'x').c_str()), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Search(c.pattern), c.names);
        EXPECT_EQ(m_pFind->R2L_GetInt(NewId(), 1), static_cast<int>(c.names.size()));
    }
}

TEST_F(FindFilesTest, TextJoinsNamesWithLineEndsOnOutputZeroOnly)
{
    EXPECT_EQ(m_pFind->R2L_GetString(NewId(), 0), CString());
    Search(In("?.wav"));
    EXPECT_EQ(m_pFind->R2L_GetString(NewId(), 0), CString("a.wav\r\nb.wav\r\n"));
    EXPECT_EQ(m_pFind->R2L_GetString(NewId(), 1), CString());
    EXPECT_EQ(m_pFind->R2L_GetString(NewId(), 2), CString());
}

TEST_F(FindFilesTest, EverySearchFiresTheOutputsInOrderWithFreshIds)
{
    // A changed pattern alone does not search.
    m_pPattern->m_s = In("*.wav").c_str();
    m_pFind->L2R_TriggerId(NewId(), 0);
    EXPECT_TRUE(m_sinks[0]->m_triggers.empty());
    EXPECT_TRUE(m_pFind->R2L_GetStringArray(NewId(), 0)->empty());

    const DWORD arriving = NewId();
    m_pFind->L2R_TriggerId(arriving, 1);
    Search(In("nothing-*"));
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(m_sinks[n]->m_triggers.size(), 2u) << n;
        EXPECT_NE(m_sinks[n]->m_triggers[0], arriving);
    }
    EXPECT_LT(m_sinks[0]->m_triggers[0], m_sinks[1]->m_triggers[0]);
    EXPECT_LT(m_sinks[1]->m_triggers[0], m_sinks[2]->m_triggers[0]);
    EXPECT_EQ(m_pFind->R2L_GetInt(NewId(), 1), 0);
}

TEST_F(FindFilesTest, RecordKeepsNoListAndRoundTrips)
{
    Search(In("*.wav"));
    const Bytes saved = SaveRecord(*m_pFind);
    std::unique_ptr<CInst> pCopy;
    EXPECT_EQ(Read(saved, [&](CArchive& ar) { pCopy.reset(ReadInstFromArchive(ar, 171, &m_module)); }), 0u);
    auto* pLoaded = dynamic_cast<CInstFindFiles*>(pCopy.get());
    ASSERT_TRUE(pLoaded);
    EXPECT_TRUE(pLoaded->R2L_GetStringArray(NewId(), 0)->empty());
    EXPECT_EQ(SaveRecord(*pLoaded), saved);
}

} // namespace
