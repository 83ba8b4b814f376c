#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win32/Registry.h"
#include "tests/ruby/RubyScriptFixture.h"
#include "tests/support/TempDir.h"

namespace {

// The registry in a file of the test's own.
class RubyRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousFile = GetRegistryFile();
        m_file = m_dir.file("registry.qnreg");
        SetRegistryFile(m_file.c_str());
        ASSERT_TRUE(RegistryWriteString(HKEY_CURRENT_USER, "Software\\QnTest\\Existing", "seed", "x"));
        ASSERT_TRUE(RegistryWriteDword(HKEY_CURRENT_USER, "Software\\QnTest\\Existing", "dword", 7));
    }
    void TearDown() override { SetRegistryFile(m_previousFile.GetString()); }

    TempDir m_dir;
    std::string m_file;
    CString m_previousFile;
    CRubyScriptFixture f;
};

TEST_F(RubyRegistryTest, KeysOpenByPathAndCreateOnlyWhenAsked)
{
    ExpectRubyCases(f, {
        {"Registry.new('HKEY_CURRENT_USER\\\\Software\\\\QnTest\\\\Existing').class", "Registry"},
        {"Registry.new('hkey_current_user\\\\Software\\\\QnTest\\\\Existing').readString('seed')", "\"x\""},
        {"Registry.new('HKEY_CURRENT_USER\\\\Software\\\\QnTest\\\\Missing')", "nil"},
        {"Registry.new('HKEY_CURRENT_USER\\\\Software\\\\QnTest\\\\Made', true).writeInt('n', 3)", "true"},
        {"Registry.new('HKEY_CURRENT_USER\\\\Software\\\\QnTest\\\\Made').readInt('n')", "3"},
        {"Registry.new('HKEY_CURRENT_USER\\\\Software\\\\QnTest\\\\Other', 1)", "nil"},
        {"Registry.new.class", "Registry"},
        {"r = Registry.new('HKEY_CURRENT_USER'); [r.setKey('Software\\\\QnTest\\\\Existing'), r.readString('seed')]",
         "[true, \"x\"]"},
        {"r = Registry.new; [r.setKey('Software'), r.setKey('Nowhere'), r.readString('seed', 'kept')]",
         "[true, false, \"kept\"]"},
        {"Registry.new.setKey('')", "false"},
        {"r = Registry.new('HKEY_CURRENT_USER\\\\Software\\\\QnTest\\\\Existing'); [r.setKey('HKEY_USERS'), "
         "r.readString('seed', 'none')]",
         "[true, \"none\"]"},
        {"Registry.new('HKEY_CURRENT_CONFIG\\\\Software')", "nil"},
        {"Registry.allocate", "error: TypeError: allocator undefined for Registry"},
    });
}

TEST_F(RubyRegistryTest, ValuesWrittenByScriptsAreThePlatformsValues)
{
    ExpectRubyCases(f, {
        {"$r = Registry.new('HKEY_CURRENT_USER\\\\Software\\\\QnTest\\\\Existing'); "
         "[$r.writeInt('int', -5), $r.writeBool('yes', true), $r.writeBool('no', 1), $r.writeFloat('float', 0.1), "
         "$r.writeString('text', 'caf\xe9')]",
         "[true, true, true, true, true]"},
        {"[$r.readInt('int'), $r.readInt('missing'), $r.readInt('missing', 9), $r.readInt('text', 4)]",
         "[-5, 0, 9, 4]"},
        {"[$r.readBool('yes'), $r.readBool('no'), $r.readBool('missing', true), $r.readBool('missing', 1)]",
         "[true, false, true, false]"},
        {"[$r.readFloat('float'), $r.readFloat('missing', 2.5)]", "[0.10000000149011612, 2.5]"},
        {"[$r.readString('text'), $r.readString('dword', 'dflt'), $r.readString('missing')]",
         "[\"caf\xe9\", \"dflt\", \"\"]"},
        {"[$r.writeString('long', 'a' * 255), $r.writeString('short', 'a' * 254), $r.readString('long', '-')]",
         "[false, true, \"-\"]"},
        {"[$r.readInt(''), $r.readString(''), $r.writeInt('', 1)]", "[nil, nil, false]"},
    });
    DWORD number = 0;
    EXPECT_TRUE(RegistryReadDword(HKEY_CURRENT_USER, "Software\\QnTest\\Existing", "int", number));
    EXPECT_EQ(static_cast<int>(number), -5);
    std::vector<BYTE> bytes;
    ASSERT_TRUE(RegistryReadBinary(HKEY_CURRENT_USER, "Software\\QnTest\\Existing", "float", bytes));
    ASSERT_EQ(bytes.size(), 8u);
    double stored = 0.0;
    std::memcpy(&stored, bytes.data(), 8);
    EXPECT_EQ(stored, static_cast<double>(0.1f));
    // The scripts' writes wait for a flush; after one a fresh read of the file holds them.
    ASSERT_TRUE(RegistryFlush());
    SetRegistryFile(m_file.c_str());
    CString text;
    ASSERT_TRUE(RegistryReadString(HKEY_CURRENT_USER, "Software\\QnTest\\Existing", "text", text));
    EXPECT_EQ(text, "caf\xe9");
    EXPECT_EQ(f.Eval("Registry.new('HKEY_CURRENT_USER\\\\Software\\\\QnTest\\\\Existing').readBool('yes')"), "true");
}

TEST(RubyDropListItemsTest, DefinitionsParseIntoNumberedEntries)
{
    CRubyScriptFixture f;
    ExpectRubyCases(f, {
        {"d = DropListItems.new('File,<<,Open,Save'); [d.count, d.highestIndex, d.options]",
         "[3, 1, [{:text=>\"File\", :index=>-1, :level=>0, :isPopup=>true}, "
         "{:text=>\"Open\", :index=>0, :level=>1, :isPopup=>false}, "
         "{:text=>\"Save\", :index=>1, :level=>1, :isPopup=>false}]]"},
        {"d = DropListItems.new('a,-----,b'); [d.getOptionByIndex(1), d.getOptionByIndex(2)[:text]]", "[nil, \"b\"]"},
        {"DropListItems.new('File,<<,Open').getOptionByIndex(-1)[:text]", "\"File\""},
        {"d = DropListItems.new('a,<<,b,>>,>>,>>,c,,d'); d.options.map { |o| [o[:text], o[:level], o[:index]] }",
         "[[\"a\", 0, -1], [\"b\", 1, 0], [\"c\", 0, 1], [\"d\", 0, 2]]"},
        {"[DropListItems.new.count, DropListItems.new('').highestIndex, DropListItems.new(',,<<').options]",
         "[0, 0, []]"},
        {"DropListItems.new('x,y').getOptionByIndex(9)", "nil"},
        {"d = DropListItems.new('x,<<,y'); c = d.dup; [c.items, c.count]", "[\"x,<<,y\", 2]"},
        {"Marshal.load(Marshal.dump(DropListItems.new('p,q'))).options.map { |o| o[:text] }", "[\"p\", \"q\"]"},
        {"DropListItems._load('one')._dump(0)", "\"one\""},
    });
}

}  // namespace
