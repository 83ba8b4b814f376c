#include <gtest/gtest.h>

#include <algorithm>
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

// Every test gets its own registry file; Reload drops the store and reads the file afresh.
class RegistryTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_file = m_dir.file("registry.dat");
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

// The file must be written by the time the key is closed (or at once through a root key), not later.
TEST_F(RegistryTest, SavedAtCloseAndWrittenAtomically)
{
    HKEY hKey = Create(HKEY_CURRENT_USER, "Saved");
    ASSERT_EQ(RegSetValueEx(hKey, "Closed", 0, REG_DWORD, Bytes(std::string("\1\0\0\0", 4)), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(hKey), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(HKEY_CURRENT_USER, "AtRoot", 0, REG_DWORD, Bytes(std::string("\2\0\0\0", 4)), 4), ERROR_SUCCESS);

    const std::string copy = m_dir.file("copy.dat");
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
    EXPECT_EQ(names, (std::vector<std::string>{"copy.dat", "registry.dat"})) << "a temporary file was left";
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
    ASSERT_TRUE(RegistryWriteString(HKEY_CURRENT_USER, "Software\\Example", "Name", "value"));
    ASSERT_TRUE(RegistryWriteBinary(HKEY_CURRENT_USER, "Software\\Example\\More", "Blob", "\1\2\3", 3));
    const std::string good = ReadFile(m_file);
    ASSERT_GT(good.size(), 20u);

    // The payload's checksum is CRC-32 over what follows the 20-byte header.
    auto withPayload = [&](std::string payload) {
        DWORD crc = 0xFFFFFFFFu;
        for (unsigned char b : payload) {
            crc ^= b;
            for (int k = 0; k < 8; ++k)
                crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        crc ^= 0xFFFFFFFFu;
        std::string file = good.substr(0, 12);
        for (DWORD v : {static_cast<DWORD>(payload.size()), crc})
            for (int i = 0; i < 4; ++i)
                file.push_back(static_cast<char>(v >> (8 * i)));
        return file + payload;
    };
    std::vector<std::string> damaged = {
        "",
        "garbage that is no registry file at all",
        good.substr(0, 8) + std::string("\x02\0\0\0", 4) + good.substr(12),   // a later version
        good + "x",
        // Counts far beyond the bytes there, with a checksum that matches.
        withPayload(std::string("\x01\0\0\0\x01\0\0\0", 8) + std::string(8, '\0') + "\xFF\xFF\xFF\xFF"),
        withPayload(std::string("\x01\0\0\0\x01\0\0\0", 8) + std::string(8, '\0') + std::string(4, '\0') +
                    "\xFF\xFF\xFF\x7F"),
        withPayload(std::string("\x01\0\0\0\x09\0\0\0", 8)),   // no such root
    };
    std::string flipped = good;
    flipped[flipped.size() / 2] ^= 0x40;
    damaged.push_back(flipped);
    for (size_t n = 0; n < good.size(); ++n)
        damaged.push_back(good.substr(0, n));

    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(testing::Message() << bytes.size() << " bytes");
        WriteFile(m_file, bytes);
        ClearDebugOutput();
        Reload();
        CString value;
        EXPECT_FALSE(RegistryReadString(HKEY_CURRENT_USER, "Software\\Example", "Name", value));
        bool bReported = false;
        for (const CString& line : TakeDebugOutput())
            bReported |= line.Find("Registry") >= 0;
        EXPECT_TRUE(bReported);
        // The roots are usable and the next change replaces the damaged file.
        EXPECT_TRUE(RegistryWriteDword(HKEY_CURRENT_USER, "After", "x", 1));
    }

    WriteFile(m_file, good);
    Reload();
    CString value;
    EXPECT_TRUE(RegistryReadString(HKEY_CURRENT_USER, "Software\\Example", "Name", value));
    EXPECT_EQ(value, "value");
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
