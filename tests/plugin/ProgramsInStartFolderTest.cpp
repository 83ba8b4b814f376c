// The programs read and write the files named on their command lines in the folder they were
// started in, also when a script component's interpreter starts while they run.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "ruby/RubyEdit.h"
#include "plugin/SchematicFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(ProgramsInStartFolderTest, RelativePathsAreTheStartFolders)
{
    for (const char* p : {"quarnel", "qn-demo", "exe_64.dll"})
        if (!fs::exists(BinFolder() / p))
            GTEST_SKIP() << p << " is not built";
    TempDir dir;
    const SRun made = RunIn(dir.path(), "qn-demo", {"made"});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    // The demo schematic with a script component added, in a folder of its own.
    CString error;
    std::unique_ptr<CSchematicDocument> pDocument = CSchematicDocument::Load(dir.file("made/demo.qnm").c_str(), error);
    ASSERT_TRUE(pDocument) << error.GetString();
    CInstCustom* pRoot = pDocument->GetRoot();
    CInst* pScript = CreateInstById(CInstRubyEdit::kTypeId, pRoot, nullptr);
    ASSERT_TRUE(pScript);
    pRoot->GetModuleContents().AddInst(pScript);
    const fs::path work = dir.path() / "work";
    fs::create_directory(work);
    ASSERT_TRUE(pDocument->Save((work / "scripted.qnm").c_str(), error)) << error.GetString();

    const SRun editor = RunIn(work, "quarnel",
                              {"scripted.qnm", "--headless", "--export-exe", "program", "--screenshot", "editor.png"}, 60);
    ASSERT_EQ(editor.exitCode, 0) << editor.out;
    EXPECT_TRUE(fs::is_regular_file(work / "program"));
    EXPECT_TRUE(fs::is_regular_file(work / "editor.png"));

    const SRun program = RunIn(work, (work / "program").string(),
                               {"--headless", "--seconds", "1", "--wav", "played.wav", "--screenshot", "panel.png"}, 60);
    ASSERT_EQ(program.exitCode, 0) << program.out;
    EXPECT_GT(fs::file_size(work / "played.wav"), 44100u);
    EXPECT_TRUE(fs::is_regular_file(work / "panel.png"));
    // Nothing went to the programs' own folder.
    EXPECT_FALSE(fs::exists(BinFolder() / "played.wav"));
    EXPECT_FALSE(fs::exists(BinFolder() / "editor.png"));
}

}  // namespace
