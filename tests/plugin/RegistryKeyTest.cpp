#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Registry.h"
#include "plugin/RegistryKey.h"
#include "support/TempDir.h"

namespace {

struct RawValue {
    DWORD type = 0;
    std::string bytes;
    bool operator==(const RawValue&) const = default;
};

std::ostream& operator<<(std::ostream& os, const RawValue& v)
{
    os << "type " << v.type << ", " << v.bytes.size() << " bytes:";
    for (unsigned char b : v.bytes)
        os << ' ' << std::hex << int(b) << std::dec;
    return os;
}

// Every test works on a registry file of its own.
class RegistryKeyTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_previousFile = GetRegistryFile();
        m_file = m_dir.file("registry.qnreg");
        SetRegistryFile(m_file.c_str());
    }
    void TearDown() override { SetRegistryFile(m_previousFile); }

    static void Put(const char* pszSubKey, const char* pszName, DWORD type, const std::string& bytes)
    {
        HKEY hKey = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, pszSubKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueEx(hKey, pszName, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
        RegCloseKey(hKey);
    }

    static RawValue Get(const char* pszSubKey, const char* pszName)
    {
        RawValue v;
        std::vector<BYTE> data;
        HKEY hKey = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, pszSubKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
            return v;
        DWORD cb = 0;
        if (RegQueryValueEx(hKey, pszName, nullptr, &v.type, nullptr, &cb) == ERROR_SUCCESS) {
            v.bytes.resize(cb);
            RegQueryValueEx(hKey, pszName, nullptr, nullptr, reinterpret_cast<BYTE*>(v.bytes.data()), &cb);
        }
        RegCloseKey(hKey);
        return v;
    }

    std::string FileText() const
    {
        std::ifstream in(m_file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    TempDir m_dir;
    std::string m_file;
    CString m_previousFile;
};

std::string DoubleBytes(double d)
{
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &d, 8);
    return bytes;
}

} // namespace

TEST_F(RegistryKeyTest, SetRootKeyAcceptsTheFourRootsOnly)
{
    struct Case {
        HKEY hRoot;
        bool bAccepted;
    };
    const Case cases[] = {
        {HKEY_CLASSES_ROOT, true},
        {HKEY_CURRENT_USER, true},
        {HKEY_LOCAL_MACHINE, true},
        {HKEY_USERS, true},
        {HKEY_CURRENT_CONFIG, false},
        {nullptr, false},
        {reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x1234)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(reinterpret_cast<ULONG_PTR>(c.hRoot));
        CRegistryKey key;
        EXPECT_EQ(key.GetRootKey(), HKEY_CURRENT_USER);
        ASSERT_TRUE(key.SetRootKey(HKEY_USERS));
        EXPECT_EQ(key.SetRootKey(c.hRoot), c.bAccepted);
        EXPECT_EQ(key.GetRootKey(), c.bAccepted ? c.hRoot : HKEY_USERS);
    }
}

// One key object through a sequence of opens: a failure keeps what was remembered.
TEST_F(RegistryKeyTest, OpenRemembersOnlyWhatItOpened)
{
    struct Step {
        const char* pszSubKey;
        bool bCreate;
        bool bReadOnly;
        bool bResult;
        const char* pszRemembered;
    };
    const Step steps[] = {
        {"Missing", false, false, false, ""},
        {"Made\\Deep", true, false, true, "Made\\Deep"},
        {"Missing", false, true, false, "Made\\Deep"},
        {"Made", false, true, true, "Made"},
        {"made\\DEEP", false, false, true, "made\\DEEP"},
        {"", false, false, true, ""},
    };
    CRegistryKey key;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.pszSubKey);
        EXPECT_EQ(key.Open(s.pszSubKey, s.bCreate, s.bReadOnly), s.bResult);
        EXPECT_EQ(key.GetSubKey(), s.pszRemembered);
        if (!s.bResult) {
            EXPECT_EQ(key.GetLastError(), ERROR_FILE_NOT_FOUND);
        }
    }
    HKEY hKey;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Made\\Deep", 0, KEY_READ, &hKey), ERROR_SUCCESS);
    RegCloseKey(hKey);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Missing", 0, KEY_READ, &hKey), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryKeyTest, ReadsFollowTheRules)
{
    const std::string text254(254, 't'), text255(255, 't');
    Put("Values", "Int4", REG_BINARY, std::string("\x2A\0\0\0", 4));
    Put("Values", "Zero", REG_BINARY, std::string(4, '\0'));
    Put("Values", "Dword", REG_DWORD, "\xFF\xFF\xFF\xFF");
    Put("Values", "Two", REG_BINARY, "\x07\x01");
    Put("Values", "Five", REG_BINARY, "12345");
    Put("Values", "Double", REG_BINARY, DoubleBytes(2.5));
    Put("Values", "Nine", REG_BINARY, DoubleBytes(2.5) + "x");
    Put("Values", "Sz", REG_SZ, std::string("text\0", 5));
    Put("Values", "Expand", REG_EXPAND_SZ, std::string("%HOME%/x\0", 9));
    Put("Values", "Multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5));
    Put("Values", "Bare", REG_SZ, "abc");
    Put("Values", "Sz254", REG_SZ, text254 + '\0');
    Put("Values", "Sz255", REG_SZ, text255 + '\0');
    CRegistryKey key;
    ASSERT_TRUE(key.Open("Values", false, true));

    // Up to 4 bytes of any type; a shorter value fills the low bytes; a longer one or none gives the default.
    struct IntCase {
        const char* pszName;
        int nExpected;
    };
    const IntCase ints[] = {
        {"Int4", 42}, {"Zero", 0}, {"Dword", -1}, {"Two", 0x0107}, {"Five", -7}, {"Double", -7}, {"Sz", -7},
        {"Missing", -7},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(key.ReadInt(c.pszName, -7), c.nExpected);
        EXPECT_EQ(key.ReadBool(c.pszName, true), c.nExpected != 0);
    }

    struct DoubleCase {
        const char* pszName;
        double dExpected;
    };
    const DoubleCase doubles[] = {{"Double", 2.5}, {"Nine", -1.0}, {"Sz255", -1.0}, {"Missing", -1.0}};
    for (const DoubleCase& c : doubles) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(key.ReadDouble(c.pszName, -1.0), c.dExpected);
    }

    // Only the two string types, at most 255 bytes with the terminator.
    struct StringCase {
        const char* pszName;
        std::string expected;
        DWORD type;
    };
    const StringCase strings[] = {
        {"Sz", "text", REG_SZ},
        {"Expand", "%HOME%/x", REG_EXPAND_SZ},
        {"Bare", "abc", REG_SZ},
        {"Sz254", text254, REG_SZ},
        {"Sz255", "default", REG_SZ},
        {"Multi", "default", REG_MULTI_SZ},
        {"Int4", "default", REG_BINARY},
        {"Dword", "default", REG_DWORD},
        {"Missing", "default", 0},
    };
    for (const StringCase& c : strings) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(key.ReadString(c.pszName, "default").str(), c.expected);
        EXPECT_EQ(key.GetValueType(c.pszName), c.type);
    }

    // The remembered key gone: every read gives its default.
    ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Values"), ERROR_SUCCESS);
    EXPECT_EQ(key.ReadInt("Int4", -7), -7);
    EXPECT_EQ(key.ReadString("Sz", "default"), "default");
    EXPECT_EQ(key.GetValueType("Sz"), 0u);
}

TEST_F(RegistryKeyTest, WritesFollowTheRules)
{
    const std::string text254(254, 'w'), text255(255, 'w');
    CRegistryKey key;
    ASSERT_TRUE(key.Open("Written", true, false));
    EXPECT_TRUE(key.WriteInt("Int", -2));
    EXPECT_TRUE(key.WriteDouble("Double", 2.5));
    EXPECT_TRUE(key.WriteString("Empty", ""));
    EXPECT_TRUE(key.WriteString("Text254", text254.c_str()));
    EXPECT_FALSE(key.WriteString("Text255", text255.c_str()));

    struct Case {
        const char* pszName;
        RawValue expected;
    };
    const Case cases[] = {
        {"Int", {REG_BINARY, "\xFE\xFF\xFF\xFF"}},
        {"Double", {REG_BINARY, DoubleBytes(2.5)}},
        {"Empty", {REG_SZ, std::string(1, '\0')}},
        {"Text254", {REG_SZ, text254 + '\0'}},
        {"Text255", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(Get("Written", c.pszName), c.expected);
    }

    // Writes go only into an existing key.
    ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Written"), ERROR_SUCCESS);
    EXPECT_FALSE(key.WriteInt("Int", 1));
    EXPECT_EQ(key.GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(key.WriteDouble("Double", 1.0));
}

// With the no-flush flag (set from construction) changes wait in the cache; clearing it writes the file.
TEST_F(RegistryKeyTest, FlushesOnlyWithoutTheNoFlushFlag)
{
    CRegistryKey key;
    EXPECT_TRUE(key.GetNoFlush());
    ASSERT_TRUE(key.Open("Flushed", true, false));
    ASSERT_TRUE(key.WriteInt("Quiet", 1));
    EXPECT_EQ(FileText().find("Quiet"), std::string::npos);
    key.SetNoFlush(false);
    ASSERT_TRUE(key.WriteInt("Loud", 2));
    const std::string text = FileText();
    EXPECT_NE(text.find("Quiet"), std::string::npos);
    EXPECT_NE(text.find("Loud"), std::string::npos);
}

namespace {

// Runs body in a child process; its answer is the child's exit code (the child never returns).
int InChild(const std::function<int()>& body)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

// What one process writes the next one reads, in both directions, without anyone resetting a cache.
TEST_F(RegistryKeyTest, ValuesCrossProcesses)
{
    CRegistryKey key;
    key.SetNoFlush(false);
    ASSERT_TRUE(key.Open("Shared", true, false));
    EXPECT_EQ(key.ReadInt("FromChild", -1), -1);

    const int nChild = InChild([] {
        CRegistryKey child;
        child.SetNoFlush(false);
        const bool bOk = child.Open("Shared", false, false) && child.WriteInt("FromChild", 77)
                         && child.WriteString("Text", "from the child") && child.WriteDouble("Double", 0.25);
        return bOk ? 0 : 1;
    });
    ASSERT_EQ(nChild, 0);
    EXPECT_EQ(key.ReadInt("FromChild", -1), 77);
    EXPECT_EQ(key.ReadString("Text", ""), "from the child");
    EXPECT_EQ(key.ReadDouble("Double", -1.0), 0.25);

    ASSERT_TRUE(key.WriteInt("FromParent", 5));
    EXPECT_EQ(InChild([] {
                  CRegistryKey child;
                  return child.Open("Shared", false, true) ? child.ReadInt("FromParent", 0) : 100;
              }),
              5);
}

// Every root is a section of the one per-user file (mode 0600); the roots do not see each other.
TEST_F(RegistryKeyTest, EveryRootLandsInTheUserFile)
{
    const HKEY roots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS};
    for (size_t i = 0; i < std::size(roots); ++i) {
        CRegistryKey key;
        key.SetNoFlush(false);
        ASSERT_TRUE(key.SetRootKey(roots[i]));
        ASSERT_TRUE(key.Open("Software\\Machine Wide", true, false));
        ASSERT_TRUE(key.WriteInt("Root", static_cast<int>(i)));
    }
    SetRegistryFile(m_file.c_str());   // from the file only
    for (size_t i = 0; i < std::size(roots); ++i) {
        SCOPED_TRACE(i);
        CRegistryKey key;
        ASSERT_TRUE(key.SetRootKey(roots[i]));
        ASSERT_TRUE(key.Open("Software\\Machine Wide", false, true));
        EXPECT_EQ(key.ReadInt("Root", -1), static_cast<int>(i));
    }
    struct stat st;
    ASSERT_EQ(stat(m_file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"registry.qnreg", "registry.qnreg.lock"}));
}

// A writer killed at any moment of its saves leaves a file that holds one whole save: never a mix,
// never a cut-off file.
TEST_F(RegistryKeyTest, KilledWriterLeavesAWholeFile)
{
    constexpr int kValues = 2000;
    const std::string filler(200, 'f');
    auto writeGeneration = [&](CRegistryKey& key, int generation) {
        bool bOk = true;
        for (int v = 0; v < kValues; ++v)
            bOk &= key.WriteString(("V" + std::to_string(v)).c_str(), (std::to_string(generation) + filler).c_str());
        return bOk && RegistryFlush();
    };
    {
        CRegistryKey key;
        ASSERT_TRUE(key.Open("Crash", true, false));
        ASSERT_TRUE(writeGeneration(key, 0));
    }
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            CRegistryKey key;
            key.Open("Crash", false, false);
            for (int generation = 1;; ++generation)
                writeGeneration(key, generation);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);

        SetRegistryFile(m_file.c_str());   // read the file as the kill left it
        CRegistryKey key;
        ASSERT_TRUE(key.Open("Crash", false, true));
        const std::string first = key.ReadString("V0", "missing").str();
        ASSERT_NE(first, "missing");
        for (int v = 1; v < kValues; ++v)
            ASSERT_EQ(key.ReadString(("V" + std::to_string(v)).c_str(), "missing").str(), first) << "value " << v;
    }
}
