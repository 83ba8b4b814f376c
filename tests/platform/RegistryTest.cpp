#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/DebugOutput.h"
#include "platform/win32/Registry.h"
#include "support/TempDir.h"

namespace {

const BYTE* Bytes(const std::string& s) { return reinterpret_cast<const BYTE*>(s.data()); }

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// As another process saves: a new file renamed over the old one.
void ReplaceFile(const std::string& path, const std::string& bytes)
{
    WriteFile(path + ".other", bytes);
    std::filesystem::rename(path + ".other", path);
}

// Every test gets its own registry file; Reload drops the store and reads the file afresh.
class RegistryTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_file = m_dir.file("registry.qnreg");
        SetRegistryFile(m_file.c_str());
    }
    void Reload() { SetRegistryFile(m_file.c_str()); }

    HKEY Create(HKEY hRoot, const char* pszSubKey, REGSAM access = KEY_ALL_ACCESS, DWORD* pDisposition = nullptr,
                DWORD dwOptions = REG_OPTION_NON_VOLATILE)
    {
        HKEY hKey = nullptr;
        EXPECT_EQ(RegCreateKeyEx(hRoot, pszSubKey, 0, nullptr, dwOptions, access, nullptr, &hKey, pDisposition),
                  ERROR_SUCCESS)
            << pszSubKey;
        return hKey;
    }

    static std::string Query(HKEY hKey, const char* pszName, DWORD* pType = nullptr)
    {
        DWORD cb = 0;
        if (RegQueryValueEx(hKey, pszName, nullptr, pType, nullptr, &cb) != ERROR_SUCCESS)
            return "<missing>";
        std::string data(cb, '\0');
        EXPECT_EQ(RegQueryValueEx(hKey, pszName, nullptr, pType, reinterpret_cast<BYTE*>(data.data()), &cb),
                  ERROR_SUCCESS);
        return data;
    }

    TempDir m_dir;
    std::string m_file;
};

struct ValueCase {
    const char* pszName;
    DWORD type;
    std::string data;
};

const ValueCase kValues[] = {
    {"Text", REG_SZ, std::string("hello\0", 6)},
    {"Path", REG_EXPAND_SZ, std::string("%APPDATA%\\x\0", 12)},
    {"Count", REG_DWORD, std::string("\x2A\0\0\0", 4)},
    {"Big", REG_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
    {"Blob", REG_BINARY, std::string("\0\xFF\0\x80", 4)},
    {"List", REG_MULTI_SZ, std::string("a\0bc\0\0", 6)},
    {"", REG_SZ, std::string("default\0", 8)},
    {"Caf\xE9", REG_BINARY, std::string()},
};

} // namespace

TEST_F(RegistryTest, PredefinedRootsAlwaysExistAndStaySeparate)
{
    const HKEY roots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG};
    for (size_t i = 0; i < std::size(roots); ++i) {
        SCOPED_TRACE(i);
        HKEY hKey = nullptr;
        ASSERT_EQ(RegOpenKeyEx(roots[i], nullptr, 0, KEY_READ, &hKey), ERROR_SUCCESS);
        EXPECT_EQ(hKey, roots[i]);
        const std::string mark(1, static_cast<char>('0' + i));
        ASSERT_EQ(RegSetValueEx(roots[i], "Mark", 0, REG_BINARY, Bytes(mark), 1), ERROR_SUCCESS);
        EXPECT_EQ(RegCloseKey(roots[i]), ERROR_SUCCESS);
    }
    for (size_t i = 0; i < std::size(roots); ++i)
        EXPECT_EQ(Query(roots[i], "Mark"), std::string(1, static_cast<char>('0' + i)));
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(HKEY_CURRENT_USER), static_cast<ULONG_PTR>(0xFFFFFFFF80000001ull));

    HKEY hKey;
    EXPECT_EQ(RegOpenKeyEx(reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000004u))), "x", 0,
                           KEY_READ, &hKey),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x12345))), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, CreateSetQueryEnumerateDelete)
{
    DWORD disposition = 0;
    HKEY hKey = Create(HKEY_CURRENT_USER, "Software\\Example\\Test", KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    for (const ValueCase& v : kValues)
        ASSERT_EQ(RegSetValueEx(hKey, v.pszName, 0, v.type, Bytes(v.data), static_cast<DWORD>(v.data.size())),
                  ERROR_SUCCESS)
            << v.pszName;
    // Setting again replaces in place: the enumeration order stays that of the first set.
    ASSERT_EQ(RegSetValueEx(hKey, "TEXT", 0, REG_SZ, Bytes(kValues[0].data), 6), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(hKey), ERROR_SUCCESS);

    // Names are case-blind on the way in and kept as first written on the way out.
    hKey = Create(HKEY_CURRENT_USER, "SOFTWARE\\example\\test", KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    for (DWORD i = 0; i < std::size(kValues); ++i) {
        const ValueCase& v = kValues[i];
        SCOPED_TRACE(v.pszName);
        DWORD type = 0;
        EXPECT_EQ(Query(hKey, v.pszName, &type), v.data);
        EXPECT_EQ(type, v.type);

        char name[64];
        DWORD cchName = sizeof name;
        DWORD cbData = 64;
        BYTE data[64];
        ASSERT_EQ(RegEnumValue(hKey, i, name, &cchName, nullptr, &type, data, &cbData), ERROR_SUCCESS);
        EXPECT_STREQ(name, v.pszName);
        EXPECT_EQ(cchName, std::strlen(name));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), cbData), v.data);
    }
    char name[64];
    DWORD cchName = sizeof name;
    EXPECT_EQ(RegEnumValue(hKey, static_cast<DWORD>(std::size(kValues)), name, &cchName, nullptr, nullptr, nullptr,
                           nullptr),
              ERROR_NO_MORE_ITEMS);

    for (const char* pszSub : {"gamma", "Alpha", "beta\\deeper"})
        RegCloseKey(Create(hKey, pszSub));
    const char* const expected[] = {"Alpha", "beta", "gamma"};
    for (DWORD i = 0; i < 3; ++i) {
        cchName = sizeof name;
        FILETIME written = {};
        ASSERT_EQ(RegEnumKeyEx(hKey, i, name, &cchName, nullptr, nullptr, nullptr, &written), ERROR_SUCCESS);
        EXPECT_STREQ(name, expected[i]);
        EXPECT_NE(written.dwHighDateTime, 0u);
    }
    cchName = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(hKey, 3, name, &cchName, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    DWORD nSubKeys = 0, maxSubKey = 0, nValues = 0, maxValueName = 0, maxValue = 0;
    ASSERT_EQ(RegQueryInfoKey(hKey, nullptr, nullptr, nullptr, &nSubKeys, &maxSubKey, nullptr, &nValues, &maxValueName,
                              &maxValue, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(nSubKeys, 3u);
    EXPECT_EQ(maxSubKey, 5u);
    EXPECT_EQ(nValues, std::size(kValues));
    EXPECT_EQ(maxValueName, 5u);
    EXPECT_EQ(maxValue, 12u);

    EXPECT_EQ(RegDeleteValue(hKey, "count"), ERROR_SUCCESS);
    EXPECT_EQ(Query(hKey, "Count"), "<missing>");
    EXPECT_EQ(RegDeleteValue(hKey, "Count"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(hKey, nullptr), ERROR_SUCCESS);   // the default value
    EXPECT_EQ(Query(hKey, ""), "<missing>");
    RegCloseKey(hKey);

    HKEY hMissing;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Example\\Nope", 0, KEY_READ, &hMissing), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(hMissing, nullptr);
}

TEST_F(RegistryTest, DeletingKeys)
{
    RegCloseKey(Create(HKEY_CURRENT_USER, "Top\\Mid\\Leaf"));
    HKEY hLeaf = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Top\\Mid\\Leaf", 0, KEY_ALL_ACCESS, &hLeaf), ERROR_SUCCESS);

    // As Windows: a key with subkeys is not deleted by RegDeleteKey.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Top\\Mid"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Top\\Mid\\Leaf"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Top\\Mid\\Leaf"), ERROR_FILE_NOT_FOUND);
    // A handle kept on a deleted key sees it gone.
    EXPECT_EQ(RegSetValueEx(hLeaf, "v", 0, REG_DWORD, Bytes("abcd"), 4), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(hLeaf), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(hLeaf), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);   // a root stays

    // RegDeleteTree without a subkey empties the key and keeps it; with one it removes that key.
    HKEY hTop = Create(HKEY_CURRENT_USER, "Top");
    RegCloseKey(Create(hTop, "A\\B\\C"));
    ASSERT_EQ(RegSetValueEx(hTop, "v", 0, REG_DWORD, Bytes("abcd"), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteTree(hTop, nullptr), ERROR_SUCCESS);
    DWORD nSubKeys = 9, nValues = 9;
    ASSERT_EQ(RegQueryInfoKey(hTop, nullptr, nullptr, nullptr, &nSubKeys, nullptr, nullptr, &nValues, nullptr, nullptr,
                              nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(nSubKeys, 0u);
    EXPECT_EQ(nValues, 0u);
    RegCloseKey(Create(hTop, "A\\B\\C"));
    RegCloseKey(hTop);
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "top"), ERROR_SUCCESS);
    HKEY hGone;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Top", 0, KEY_READ, &hGone), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Top"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, SizeQueriesAndTooSmallBuffers)
{
    HKEY hKey = Create(HKEY_CURRENT_USER, "Sizes");
    ASSERT_EQ(RegSetValueEx(hKey, "Name", 0, REG_SZ, Bytes("abc"), 4), ERROR_SUCCESS);
    RegCloseKey(Create(hKey, "Subkey"));

    // The size of a string counts its terminator.
    DWORD type = 0, cb = 0;
    ASSERT_EQ(RegQueryValueEx(hKey, "Name", nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, 4u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    BYTE data[8] = {};
    cb = 3;
    EXPECT_EQ(RegQueryValueEx(hKey, "Name", nullptr, &type, data, &cb), ERROR_MORE_DATA);
    EXPECT_EQ(cb, 4u);
    cb = 4;
    EXPECT_EQ(RegQueryValueEx(hKey, "Name", nullptr, nullptr, data, &cb), ERROR_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(data), "abc");
    EXPECT_EQ(RegQueryValueEx(hKey, "Name", nullptr, nullptr, data, nullptr), ERROR_INVALID_PARAMETER);

    // Enumerated names need room for their terminator.
    char name[8];
    DWORD cchName = 4;
    EXPECT_EQ(RegEnumValue(hKey, 0, name, &cchName, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    cchName = 5;
    EXPECT_EQ(RegEnumValue(hKey, 0, name, &cchName, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(cchName, 4u);
    cchName = 5;
    cb = 2;
    EXPECT_EQ(RegEnumValue(hKey, 0, name, &cchName, nullptr, nullptr, data, &cb), ERROR_MORE_DATA);
    EXPECT_EQ(cb, 4u);
    cchName = 6;
    EXPECT_EQ(RegEnumKeyEx(hKey, 0, name, &cchName, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    cchName = 7;
    EXPECT_EQ(RegEnumKeyEx(hKey, 0, name, &cchName, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Subkey");
    RegCloseKey(hKey);
}

TEST_F(RegistryTest, AccessMasksAreHonoured)
{
    RegCloseKey(Create(HKEY_CURRENT_USER, "Access"));
    struct Case {
        REGSAM access;
        LONG query, set, enumerate, create;
    };
    const Case cases[] = {
        {KEY_QUERY_VALUE, ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {KEY_READ, ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_SUCCESS, ERROR_ACCESS_DENIED},
        {KEY_WRITE, ERROR_ACCESS_DENIED, ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_SUCCESS},
        {KEY_ALL_ACCESS, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.access);
        HKEY hKey;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Access", 0, c.access, &hKey), ERROR_SUCCESS);
        DWORD cb = 0;
        EXPECT_EQ(RegQueryInfoKey(hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &cb, nullptr, nullptr,
                                  nullptr, nullptr),
                  c.query);
        EXPECT_EQ(RegSetValueEx(hKey, "v", 0, REG_DWORD, Bytes("abcd"), 4), c.set);
        char name[16];
        DWORD cchName = sizeof name;
        LONG enumerated = RegEnumKeyEx(hKey, 0, name, &cchName, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(enumerated == ERROR_NO_MORE_ITEMS ? ERROR_SUCCESS : enumerated, c.enumerate);
        HKEY hSub = nullptr;
        EXPECT_EQ(RegCreateKeyEx(hKey, "New", 0, nullptr, 0, KEY_READ, nullptr, &hSub, nullptr), c.create);
        RegCloseKey(hSub);
        RegDeleteKey(hKey, "New");
        RegCloseKey(hKey);
    }
}

TEST_F(RegistryTest, ReloadsFromFile)
{
    HKEY hKey = Create(HKEY_CURRENT_USER, "Software\\Example\\Quarnel");
    for (const ValueCase& v : kValues)
        ASSERT_EQ(RegSetValueEx(hKey, v.pszName, 0, v.type, Bytes(v.data), static_cast<DWORD>(v.data.size())),
                  ERROR_SUCCESS);
    RegCloseKey(Create(hKey, "MixedCase\\Child"));
    RegCloseKey(Create(hKey, "Scratch", KEY_ALL_ACCESS, nullptr, REG_OPTION_VOLATILE));
    HKEY hChild;
    EXPECT_EQ(RegCreateKeyEx(hKey, "Scratch\\Lasting", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                             &hChild, nullptr),
              ERROR_CHILD_MUST_BE_VOLATILE);
    RegCloseKey(hKey);
    ASSERT_TRUE(RegistryWriteDword(HKEY_LOCAL_MACHINE, "Machine", "Flag", 7));

    Reload();
    hKey = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software\\example\\quarnel", 0, KEY_READ, &hKey), ERROR_SUCCESS);
    for (DWORD i = 0; i < std::size(kValues); ++i) {
        SCOPED_TRACE(kValues[i].pszName);
        DWORD type = 0;
        EXPECT_EQ(Query(hKey, kValues[i].pszName, &type), kValues[i].data);
        EXPECT_EQ(type, kValues[i].type);
    }
    char name[32];
    DWORD cchName = sizeof name;
    ASSERT_EQ(RegEnumKeyEx(hKey, 0, name, &cchName, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "MixedCase");
    cchName = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(hKey, 1, name, &cchName, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS)
        << "the volatile key was saved";
    HKEY hGrandChild;
    EXPECT_EQ(RegOpenKeyEx(hKey, "mixedcase\\CHILD", 0, KEY_READ, &hGrandChild), ERROR_SUCCESS);
    RegCloseKey(hGrandChild);
    RegCloseKey(hKey);
    DWORD flag = 0;
    EXPECT_TRUE(RegistryReadDword(HKEY_LOCAL_MACHINE, "Machine", "Flag", flag));
    EXPECT_EQ(flag, 7u);
}

// Closing a key saves nothing; a flush writes everything at once, through a temporary file and a rename.
TEST_F(RegistryTest, SavedAtFlushAndWrittenAtomically)
{
    HKEY hKey = Create(HKEY_CURRENT_USER, "Saved");
    ASSERT_EQ(RegSetValueEx(hKey, "Closed", 0, REG_DWORD, Bytes(std::string("\1\0\0\0", 4)), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(hKey), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(HKEY_CURRENT_USER, "AtRoot", 0, REG_DWORD, Bytes(std::string("\2\0\0\0", 4)), 4), ERROR_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(m_file));
    ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);

    const std::string copy = m_dir.file("copy.qnreg");
    std::filesystem::copy_file(m_file, copy);
    SetRegistryFile(copy.c_str());
    DWORD value = 0;
    EXPECT_TRUE(RegistryReadDword(HKEY_CURRENT_USER, "Saved", "Closed", value));
    EXPECT_EQ(value, 1u);
    EXPECT_TRUE(RegistryReadDword(HKEY_CURRENT_USER, "", "AtRoot", value));
    EXPECT_EQ(value, 2u);

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"copy.qnreg", "registry.qnreg", "registry.qnreg.lock"}))
        << "a temporary file was left";
}

// One section per key that needs one, escaped names, decimal types, lower-case hex; volatile keys stay out.
TEST_F(RegistryTest, FileLayout)
{
    HKEY hKey = Create(HKEY_CURRENT_USER, "Software\\Ex%mple");
    ASSERT_EQ(RegSetValueEx(hKey, "Na]me\n", 0, REG_DWORD, Bytes(std::string("\x2A\0\0\0", 4)), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(hKey, "", 0, REG_SZ, Bytes(std::string("x\0", 2)), 2), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(hKey, "Caf\xE9 \\ [x]", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    RegCloseKey(hKey);
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Empty"));
    hKey = Create(HKEY_CURRENT_USER, "Software\\Scratch", KEY_ALL_ACCESS, nullptr, REG_OPTION_VOLATILE);
    ASSERT_EQ(RegSetValueEx(hKey, "v", 0, REG_DWORD, Bytes("abcd"), 4), ERROR_SUCCESS);
    RegCloseKey(hKey);
    ASSERT_TRUE(RegistryWriteBinary(HKEY_LOCAL_MACHINE, "Machine\\Tab\tKey", "v", "\x01\x02\xAB\xFF", 4));

    EXPECT_EQ(ReadFile(m_file), "QNREG 1\n"
                                "\n[HKEY_CURRENT_USER\\Software\\Empty]\n"
                                "\n[HKEY_CURRENT_USER\\Software\\Ex%25mple]\n"
                                "Na%5Dme%0A\t4\t2a000000\n"
                                "\t1\t7800\n"
                                "Caf%E9 \\ [x%5D\t3\t\n"
                                "\n[HKEY_LOCAL_MACHINE\\Machine\\Tab%09Key]\n"
                                "v\t3\t0102abff\n");
    struct stat st;
    ASSERT_EQ(stat(m_file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A file written by hand: other case in the root, CR LF line ends, upper-case hex.
TEST_F(RegistryTest, ReadsHandWrittenFile)
{
    WriteFile(m_file, "QNREG 1\r\n[hkey_current_user\\Software\\Caf%E9]\r\nName\t1\t76616C756500\r\n\r\n"
                      "[HKEY_USERS\\u]\r\n%25\t4\t01000000\r\n");
    Reload();
    CString value;
    EXPECT_TRUE(RegistryReadString(HKEY_CURRENT_USER, "software\\CAF\xC9", "name", value));
    EXPECT_EQ(value, "value");
    DWORD number = 0;
    EXPECT_TRUE(RegistryReadDword(HKEY_USERS, "u", "%", number));
    EXPECT_EQ(number, 1u);
}

// A key left open when the process ends still reaches the file.
TEST_F(RegistryTest, UnclosedKeysAreSavedAtExit)
{
    EXPECT_EXIT(
        {
            HKEY hKey = Create(HKEY_CURRENT_USER, "Exit");
            RegSetValueEx(hKey, "Left", 0, REG_DWORD, Bytes(std::string("\3\0\0\0", 4)), 4);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    Reload();
    DWORD value = 0;
    EXPECT_TRUE(RegistryReadDword(HKEY_CURRENT_USER, "Exit", "Left", value));
    EXPECT_EQ(value, 3u);
}

TEST_F(RegistryTest, DamagedFilesAreIgnored)
{
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Example]\n";
    const std::string good = "QNREG 1\n" + key + "Name\t1\t76616c756500\n";
    const std::string damaged[] = {
        "",
        "garbage that is no registry file at all\n",
        "QNREG 2\n" + key + "Name\t1\t76616c756500\n",   // a later version
        good.substr(0, good.size() - 1),                  // cut short
        "QNREG 1\nName\t1\t76616c756500\n",               // a value before any key
        "QNREG 1\n" + key + "Name\t1\t76616c75650\n",     // odd hex
        "QNREG 1\n" + key + "Name\t1\t76616c7565zz\n",
        "QNREG 1\n" + key + "Name\tsz\t76616c756500\n",
        "QNREG 1\n" + key + "Name\t99999999999\t00\n",
        "QNREG 1\n" + key + "Name\t1\t00\t00\n",
        "QNREG 1\n" + key + "Na%2me\t1\t00\n",
        "QNREG 1\n" + key + "just words\n",
        "QNREG 1\n[HKEY_NOWHERE\\Software\\Example]\nName\t1\t76616c756500\n",
        "QNREG 1\n[HKEY_CURRENT_USER\\Software\\\\Example]\nName\t1\t76616c756500\n",
        "QNREG 1\n[HKEY_CURRENT_USER\\Software%5CExample]\nName\t1\t76616c756500\n",
        "QNREG 1\n[HKEY_CURRENT_USER\\" + std::string(256, 'k') + "]\n",
        "QNREG 1\n[HKEY_CURRENT_USER\\Software\\Example\nName\t1\t76616c756500\n",
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        WriteFile(m_file, text);
        ClearDebugOutput();
        Reload();
        CString value;
        EXPECT_FALSE(RegistryReadString(HKEY_CURRENT_USER, "Software\\Example", "Name", value));
        bool bReported = false;
        for (const CString& line : TakeDebugOutput())
            bReported |= line.Find("Registry") >= 0;
        EXPECT_TRUE(bReported);
        // The roots are usable and the next flush replaces the damaged file.
        EXPECT_TRUE(RegistryWriteDword(HKEY_CURRENT_USER, "After", "x", 1));
        EXPECT_EQ(ReadFile(m_file).substr(0, 8), "QNREG 1\n");
    }

    WriteFile(m_file, good);
    Reload();
    CString value;
    EXPECT_TRUE(RegistryReadString(HKEY_CURRENT_USER, "Software\\Example", "Name", value));
    EXPECT_EQ(value, "value");
}

// Another process replaces the file: the next call sees its keys and values, and a handle on a key it
// removed sees the key deleted.
TEST_F(RegistryTest, ChangesOfOtherWritersAreSeen)
{
    ASSERT_TRUE(RegistryWriteDword(HKEY_CURRENT_USER, "Shared", "A", 1));
    ASSERT_TRUE(RegistryWriteDword(HKEY_CURRENT_USER, "Doomed", "D", 1));
    HKEY hShared = Create(HKEY_CURRENT_USER, "Shared");
    HKEY hDoomed = Create(HKEY_CURRENT_USER, "Doomed");

    ReplaceFile(m_file, "QNREG 1\n[HKEY_CURRENT_USER\\Shared]\nA\t4\t02000000\nB\t4\t03000000\n");
    EXPECT_EQ(Query(hShared, "A"), std::string("\2\0\0\0", 4));
    EXPECT_EQ(Query(hShared, "B"), std::string("\3\0\0\0", 4));
    EXPECT_EQ(RegSetValueEx(hDoomed, "D", 0, REG_DWORD, Bytes("abcd"), 4), ERROR_KEY_DELETED);
    HKEY hGone;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Doomed", 0, KEY_READ, &hGone), ERROR_FILE_NOT_FOUND);
    RegCloseKey(hShared);
    RegCloseKey(hDoomed);
}

// Unsaved changes are laid over what another process saved meanwhile, its removals included.
TEST_F(RegistryTest, FlushMergesWithOtherWriters)
{
    ASSERT_TRUE(RegistryWriteDword(HKEY_CURRENT_USER, "Mine", "Old", 1));
    HKEY hKey = Create(HKEY_CURRENT_USER, "Mine");
    ASSERT_EQ(RegSetValueEx(hKey, "New", 0, REG_DWORD, Bytes(std::string("\2\0\0\0", 4)), 4), ERROR_SUCCESS);
    RegCloseKey(hKey);
    ReplaceFile(m_file, "QNREG 1\n[HKEY_CURRENT_USER\\Mine]\n[HKEY_CURRENT_USER\\Theirs]\nX\t4\t03000000\n");

    ASSERT_TRUE(RegistryFlush());
    Reload();
    DWORD value = 0;
    EXPECT_FALSE(RegistryReadDword(HKEY_CURRENT_USER, "Mine", "Old", value));
    EXPECT_TRUE(RegistryReadDword(HKEY_CURRENT_USER, "Mine", "New", value));
    EXPECT_EQ(value, 2u);
    EXPECT_TRUE(RegistryReadDword(HKEY_CURRENT_USER, "Theirs", "X", value));
    EXPECT_EQ(value, 3u);
}

// While another process holds the lock file, a flush waits and writes nothing.
TEST_F(RegistryTest, FlushWaitsForTheLock)
{
    ASSERT_TRUE(RegistryWriteDword(HKEY_CURRENT_USER, "Locked", "First", 1));
    HKEY hKey = Create(HKEY_CURRENT_USER, "Locked");
    ASSERT_EQ(RegSetValueEx(hKey, "Second", 0, REG_DWORD, Bytes("abcd"), 4), ERROR_SUCCESS);
    RegCloseKey(hKey);

    int fd = open((m_file + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    std::atomic<bool> bDone{false};
    std::thread flusher([&] {
        RegistryFlush();
        bDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(bDone);
    EXPECT_EQ(ReadFile(m_file).find("Second"), std::string::npos);
    flock(fd, LOCK_UN);
    close(fd);
    flusher.join();
    EXPECT_NE(ReadFile(m_file).find("Second"), std::string::npos);
}

// Writers in several processes at once: every value lands, none is lost to another's rewrite.
TEST_F(RegistryTest, ProcessesWritingAtOnceAllLand)
{
    constexpr int kProcesses = 3, kValuesEach = 20;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int i = 0; i < kValuesEach; ++i)
                ok &= RegistryWriteDword(HKEY_CURRENT_USER, ("Procs\\P" + std::to_string(p)).c_str(),
                                         ("V" + std::to_string(i)).c_str(), static_cast<DWORD>(i));
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Reload();
    for (int p = 0; p < kProcesses; ++p)
        for (int i = 0; i < kValuesEach; ++i) {
            DWORD value = 99;
            EXPECT_TRUE(RegistryReadDword(HKEY_CURRENT_USER, ("Procs\\P" + std::to_string(p)).c_str(),
                                          ("V" + std::to_string(i)).c_str(), value))
                << p << " " << i;
            EXPECT_EQ(value, static_cast<DWORD>(i));
        }
}

// Without a file of its own the registry lives under the home folder: HOME, else the password database.
TEST_F(RegistryTest, DefaultFileUnderHome)
{
    const CString previous = GetRegistryFile();
    const char* pszHome = std::getenv("HOME");
    const std::string savedHome = pszHome ? pszHome : "";
    const std::string home = m_dir.file("home");
    std::filesystem::create_directory(home);
    setenv("HOME", home.c_str(), 1);
    SetRegistryFile(nullptr);
    const std::string path = home + "/.config/Harrowind/Quarnel/registry.qnreg";
    EXPECT_EQ(std::string(GetRegistryFile()), path);
    EXPECT_FALSE(std::filesystem::exists(home + "/.config")) << "nothing is made before the first write";
    EXPECT_TRUE(RegistryWriteDword(HKEY_CURRENT_USER, "Software\\Harrowind\\Quarnel", "x", 1));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((home + "/.config/Harrowind").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(ReadFile(path).substr(0, 8), "QNREG 1\n");

    unsetenv("HOME");
    SetRegistryFile(nullptr);
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(std::string(GetRegistryFile()), std::string(pw->pw_dir) + "/.config/Harrowind/Quarnel/registry.qnreg");

    if (pszHome)
        setenv("HOME", savedHome.c_str(), 1);
    SetRegistryFile(previous);
}

TEST_F(RegistryTest, ConvenienceCalls)
{
    EXPECT_TRUE(RegistryWriteString(HKEY_CURRENT_USER, "Conv", "S", "caf\xE9"));
    EXPECT_TRUE(RegistryWriteDword(HKEY_CURRENT_USER, "Conv", "D", 0xDEADBEEF));
    EXPECT_TRUE(RegistryWriteBinary(HKEY_CURRENT_USER, "Conv", "B4", "\x01\x02\x03\x04", 4));
    EXPECT_TRUE(RegistryWriteBinary(HKEY_CURRENT_USER, "Conv", "B0", nullptr, 0));

    CString text;
    EXPECT_TRUE(RegistryReadString(HKEY_CURRENT_USER, "Conv", "s", text));
    EXPECT_EQ(text, "caf\xE9");
    EXPECT_FALSE(RegistryReadString(HKEY_CURRENT_USER, "Conv", "D", text)) << "a DWORD is not a string";
    DWORD value = 0;
    EXPECT_TRUE(RegistryReadDword(HKEY_CURRENT_USER, "Conv", "D", value));
    EXPECT_EQ(value, 0xDEADBEEFu);
    EXPECT_TRUE(RegistryReadDword(HKEY_CURRENT_USER, "Conv", "B4", value));
    EXPECT_EQ(value, 0x04030201u);
    EXPECT_FALSE(RegistryReadDword(HKEY_CURRENT_USER, "Conv", "S", value));
    std::vector<BYTE> data{9};
    EXPECT_TRUE(RegistryReadBinary(HKEY_CURRENT_USER, "Conv", "B0", data));
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(RegistryReadBinary(HKEY_CURRENT_USER, "Conv", "S", data));
    EXPECT_EQ(data.size(), 5u);
    EXPECT_FALSE(RegistryReadBinary(HKEY_CURRENT_USER, "Conv", "Missing", data));
    EXPECT_FALSE(RegistryReadBinary(HKEY_CURRENT_USER, "NoSuchKey", "B0", data));
}

TEST_F(RegistryTest, GetValueRestrictsTypesAndTerminatesStrings)
{
    HKEY hKey = Create(HKEY_CURRENT_USER, "Get");
    ASSERT_EQ(RegSetValueEx(hKey, "Bare", 0, REG_SZ, Bytes("abc"), 3), ERROR_SUCCESS);   // stored without terminator
    ASSERT_EQ(RegSetValueEx(hKey, "Four", 0, REG_BINARY, Bytes("abcd"), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(hKey, "Short", 0, REG_DWORD, Bytes("ab"), 2), ERROR_SUCCESS);
    RegCloseKey(hKey);

    struct Case {
        const char* pszValue;
        DWORD flags;
        LONG result;
        DWORD size;
    };
    const Case cases[] = {
        {"Bare", RRF_RT_REG_SZ, ERROR_SUCCESS, 4},
        {"Bare", RRF_RT_REG_DWORD, ERROR_UNSUPPORTED_TYPE, 0},
        {"Four", RRF_RT_DWORD, ERROR_SUCCESS, 4},
        {"Four", RRF_RT_QWORD, ERROR_DATATYPE_MISMATCH, 0},
        {"Short", RRF_RT_REG_DWORD, ERROR_DATATYPE_MISMATCH, 0},
        {"Short", RRF_RT_ANY, ERROR_SUCCESS, 2},
        {"Missing", RRF_RT_ANY, ERROR_FILE_NOT_FOUND, 0},
        {"Bare", 0, ERROR_INVALID_PARAMETER, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pszValue << " " << std::hex << c.flags);
        DWORD cb = 0;
        EXPECT_EQ(RegGetValue(HKEY_CURRENT_USER, "Get", c.pszValue, c.flags, nullptr, nullptr, &cb), c.result);
        if (c.result == ERROR_SUCCESS) {
            EXPECT_EQ(cb, c.size);
        }
    }
    char text[4] = {'x', 'x', 'x', 'x'};
    DWORD cb = 3;
    EXPECT_EQ(RegGetValue(HKEY_CURRENT_USER, "Get", "Bare", RRF_RT_REG_SZ | RRF_ZEROONFAILURE, nullptr, text, &cb),
              ERROR_MORE_DATA);
    EXPECT_EQ(cb, 4u);
    EXPECT_EQ(std::string(text, 4), std::string("\0\0\0x", 4)) << "only the given size is zeroed";
    cb = 4;
    DWORD type = 0;
    EXPECT_EQ(RegGetValue(HKEY_CURRENT_USER, "Get", "Bare", RRF_RT_REG_SZ, &type, text, &cb), ERROR_SUCCESS);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
}

TEST_F(RegistryTest, ConcurrentWritersAllLand)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i) {
                HKEY hKey = nullptr;
                std::string sub = "Threads\\T" + std::to_string(t);
                if (RegCreateKeyEx(HKEY_CURRENT_USER, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                                   nullptr) != ERROR_SUCCESS)
                    return;
                DWORD v = static_cast<DWORD>(i);
                RegSetValueEx(hKey, ("V" + std::to_string(i)).c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
                RegCloseKey(hKey);
            }
        });
    for (std::thread& th : threads)
        th.join();
    Reload();
    for (int t = 0; t < 4; ++t) {
        HKEY hKey;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, ("Threads\\T" + std::to_string(t)).c_str(), 0, KEY_READ, &hKey),
                  ERROR_SUCCESS);
        DWORD nValues = 0;
        RegQueryInfoKey(hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &nValues, nullptr, nullptr, nullptr,
                        nullptr);
        EXPECT_EQ(nValues, 25u);
        RegCloseKey(hKey);
    }
}
