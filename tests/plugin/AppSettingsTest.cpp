#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "editor/support/ExportSettings.h"
#include "platform/win32/Guid.h"
#include "platform/win32/Registry.h"
#include "plugin/AppInfo.h"
#include "plugin/AppSettings.h"
#include "plugin/RunMode.h"
#include "support/TempDir.h"
#include "tests/support/RunModeScope.h"

namespace {

// Entries of one folder that anybody opened, read, wrote, made or removed since the watch began.
class CFolderWatch {
public:
    explicit CFolderWatch(const std::string& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(inotify_add_watch(m_fd, folder.c_str(), IN_ALL_EVENTS), 0);
    }
    ~CFolderWatch() { close(m_fd); }
    CFolderWatch(const CFolderWatch&) = delete;
    CFolderWatch& operator=(const CFolderWatch&) = delete;

    std::vector<std::string> Touched()
    {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = read(m_fd, buffer, sizeof buffer)) > 0)
            for (char* p = buffer; p < buffer + n;) {
                const auto* pEvent = reinterpret_cast<const inotify_event*>(p);
                names.push_back(pEvent->len ? pEvent->name : ".");
                p += sizeof(inotify_event) + pEvent->len;
            }
        return names;
    }

private:
    int m_fd;
};

struct RawValue {
    DWORD type = 0;
    std::string bytes;
    bool operator==(const RawValue&) const = default;
};

std::ostream& operator<<(std::ostream& os, const RawValue& v)
{
    return os << "type " << v.type << ", " << v.bytes.size() << " bytes \"" << v.bytes << "\"";
}

constexpr const char* kSettingsKey = "Software\\Harrowind\\Quarnel";

RawValue Stored(const std::string& name)
{
    RawValue v;
    HKEY hKey = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return v;
    DWORD cb = 0;
    if (RegQueryValueEx(hKey, name.c_str(), nullptr, &v.type, nullptr, &cb) == ERROR_SUCCESS) {
        v.bytes.resize(cb);
        RegQueryValueEx(hKey, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(v.bytes.data()), &cb);
    }
    RegCloseKey(hKey);
    return v;
}

// Field values as text, so that one table holds fields of every type.
std::string Text(BYTE v) { return std::to_string(v); }
std::string Text(bool v) { return v ? "1" : "0"; }
std::string Text(int v) { return std::to_string(v); }
std::string Text(DWORD v) { return std::to_string(v); }
std::string Text(float v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}
std::string Text(const CString& v) { return v.str(); }
std::string Text(const GUID& v) { return GuidToString(v).str(); }

void Assign(BYTE& v, const std::string& t) { v = static_cast<BYTE>(std::stoi(t)); }
void Assign(bool& v, const std::string& t) { v = t == "1"; }
void Assign(int& v, const std::string& t) { v = std::stoi(t); }
void Assign(DWORD& v, const std::string& t) { v = static_cast<DWORD>(std::stoul(t)); }
void Assign(float& v, const std::string& t) { v = std::stof(t); }
void Assign(CString& v, const std::string& t) { v = t; }
void Assign(GUID& v, const std::string& t) { ASSERT_TRUE(StringToGuid(t.c_str(), v)) << t; }

// How the registry keeps a value: 4 binary bytes for bytes, booleans and integers, 8 for floats,
// REG_SZ for texts and GUIDs.
RawValue Encoded(int v)
{
    const DWORD d = static_cast<DWORD>(v);
    return {REG_BINARY, std::string{char(d), char(d >> 8), char(d >> 16), char(d >> 24)}};
}
RawValue Encoded(BYTE v) { return Encoded(static_cast<int>(v)); }
RawValue Encoded(bool v) { return Encoded(v ? 1 : 0); }
RawValue Encoded(DWORD v) { return Encoded(static_cast<int>(v)); }
RawValue Encoded(float v)
{
    const double d = v;
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &d, 8);
    return {REG_BINARY, bytes};
}
RawValue Encoded(const CString& v) { return {REG_SZ, v.str() + '\0'}; }
RawValue Encoded(const GUID& v) { return {REG_SZ, GuidToString(v).str() + '\0'}; }

template <class T>
RawValue EncodedText(const std::string& text)
{
    T v{};
    Assign(v, text);
    return Encoded(v);
}

using SettingsMember =
    std::variant<BYTE CAppSettings::*, bool CAppSettings::*, int CAppSettings::*, float CAppSettings::*, CString CAppSettings::*>;

struct FieldCase {
    const char* pszName;   // null: never stored
    SettingsMember member;
    const char* pszDefault;
    const char* pszOther;
};

const FieldCase kFields[] = {
    {"Display exact floats", &CAppSettings::m_bDisplayExactFloats, "0", "1"},
    {"Save Positions as Bytes for conversion to V1", &CAppSettings::m_bSavePositionsAsBytes, "0", "1"},
    {"Link Curvature", &CAppSettings::m_fLinkCurvature, "0.5", "0.25"},
    {"Default Zoom", &CAppSettings::m_fDefaultZoom, "8", "3.5"},
    {"Animate modules", &CAppSettings::m_bAnimateModules, "0", "1"},
    {"Module animation speed", &CAppSettings::m_nModuleAnimationSpeed, "8", "3"},
    {"Auto close properties", &CAppSettings::m_bAutoCloseProperties, "1", "0"},
    {"Warn Overwrites", &CAppSettings::m_bWarnOverwrites, "1", "0"},
    {"Show Experimental Components", &CAppSettings::m_bShowExperimental, "0", "1"},
    {"Show DMX in Toolbox", &CAppSettings::m_bShowDmx, "0", "1"},
    {"Show Gantrio in Toolbox", &CAppSettings::m_bShowGantrio, "0", "1"},
    {"Show iRacing in Toolbox", &CAppSettings::m_bShowIRacing, "0", "1"},
    {"Show LabJack in Toolbox", &CAppSettings::m_bShowLabJack, "0", "1"},
    {"Show Measurement Computing in Toolbox", &CAppSettings::m_bShowMeasurementComputing, "0", "1"},
    {"Show Netvox in Toolbox", &CAppSettings::m_bShowNetvox, "0", "1"},
    {"Show OWL in Toolbox", &CAppSettings::m_bShowOwl, "0", "1"},
    {"Show Phidgets in Toolbox", &CAppSettings::m_bShowPhidgets, "0", "1"},
    {"Show Wii in Toolbox", &CAppSettings::m_bShowWii, "0", "1"},
    {"Show XBox in Toolbox", &CAppSettings::m_bShowXBox, "0", "1"},
    {"Show Ximea in Toolbox", &CAppSettings::m_bShowXimea, "0", "1"},
    {"Compile as you type", &CAppSettings::m_bCompileAsYouType, "0", "1"},
    {nullptr, &CAppSettings::m_bLargeArrayWarned, "0", "1"},
    {"ADV Ruby Interpreter On", &CAppSettings::m_bRubyInterpreterOn, "1", "0"},
    {"ADV Force On All Ruby Components", &CAppSettings::m_bForceOnAllRuby, "0", "1"},
    {"ADV Force Off All Ruby Components", &CAppSettings::m_bForceOffAllRuby, "0", "1"},
    {"Allow Save IO When Ruby Component Is Off", &CAppSettings::m_bAllowSaveIoWhenRubyOff, "1", "0"},
    {"Ruby timeout", &CAppSettings::m_nRubyTimeout, "8000", "12000"},
    {"Last Snippet Folder", &CAppSettings::m_lastSnippetFolder, "", "/home/me/snippets"},
    {"Links on top", &CAppSettings::m_bLinksOnTop, "0", "1"},
    {"Middle-click ResetView", &CAppSettings::m_bMiddleClickResetView, "0", "1"},
    {"Mouse-Wheel Scroll", &CAppSettings::m_bMouseWheelScroll, "0", "1"},
    {"Enable Auto Link", &CAppSettings::m_bEnableAutoLink, "1", "0"},
    {"Auto Complete", &CAppSettings::m_bAutoComplete, "1", "0"},
    {"Complete Delay", &CAppSettings::m_nCompleteDelay, "350", "700"},
    {"Auto Link Proximity", &CAppSettings::m_nAutoLinkProximity, "8", "12"},
    {"Show Measurements in Pixels", &CAppSettings::m_bShowMeasurementsInPixels, "1", "0"},
    {"Gantrio", &CAppSettings::m_gantrioBoard, "", "Board 7"},
    {"Style Name", &CAppSettings::m_styleName, "(default)", "Dark \xE9t\xE9"},
    {"Enable Auto Recovery", &CAppSettings::m_bEnableAutoRecovery, "0", "1"},
    {"Recovery Save Frequency", &CAppSettings::m_nRecoverySaveFrequency, "30", "90"},
    {"Hide DLL Warning", &CAppSettings::m_nHideDllWarning, "0", "5"},
    {"Exported VST3 last", &CAppSettings::m_bExportedVst3Last, "0", "1"},
    {"Last max code size", &CAppSettings::m_nLastMaxCodeSize, "500000", "750000"},
    {"Multi-Line Editor Tab Indent", &CAppSettings::m_nTabIndent, "4", "2"},
    {"Audio Output Device", &CAppSettings::m_audioDevice, "", "No device"},
    {"Audio Sample Rate", &CAppSettings::m_nAudioSampleRate, "0", "48000"},
    {"Audio Buffer Size", &CAppSettings::m_nAudioBufferSize, "0", "256"},
    {nullptr, &CAppSettings::m_bNoWaveTableCache, "0", "1"},
};

template <class R>
using RecordMember = std::variant<CString R::*, BYTE R::*, int R::*, DWORD R::*, GUID R::*>;

// Defaults outside run mode 0, where no folder is looked up.
template <class R>
struct RecordCase {
    const char* pszName;
    RecordMember<R> member;
    bool bShared;
    const char* pszDefault32;
    const char* pszDefault64;
};

using E = CExportExeSettings;
using V2 = CExportVst2Settings;
using V3 = CExportVst3Settings;

const RecordCase<E> kExeFields[] = {
    {"Last Exe Name", &E::m_name, true, "Quarnel Application", "Quarnel Application"},
    {"Icon Path", &E::m_iconPath, false, "", ""},
    {"Exe Folder", &E::m_folder, false, "", ""},
    {"Export Exe", &E::m_bExport, false, "0", "1"},
    {"Launch Exe on Completion", &E::m_bLaunch, false, "1", "1"},
    {"Start exe full screen", &E::m_bFullScreen, true, "0", "0"},
    {"Show MIDI and Audio devices menu", &E::m_bDeviceMenu, true, "0", "0"},
    {"Show the right click menu", &E::m_bContextMenu, true, "0", "0"},
    {"Start the default audio on launch", &E::m_bStartAudio, true, "1", "1"},
    {"Allow ESC key to quit exported exe", &E::m_bEscapeQuits, true, "1", "1"},
    {"Show Exe loading screen", &E::m_bLoadingScreen, true, "1", "1"},
    {"Apply UPX Compression to Exes", &E::m_bPack, true, "1", "1"},
    {"EXE Embed all Dlls", &E::m_bEmbedModules, true, "0", "0"},
    {"EXE Embed Ruby Libs", &E::m_nRubyLibraries, true, "16", "16"},
    {"EXE Create wavetable dat files", &E::m_bWaveTableFiles, true, "1", "1"},
};

const RecordCase<V2> kVst2Fields[] = {
    {"VST Export Type", &V2::m_nExportType, true, "0", "0"},
    {"Last Plugin Name", &V2::m_pluginName, true, "Quarnel VST", "Quarnel VST"},
    {"Last Vendor Name", &V2::m_vendor, true, "Quarnel", "Quarnel"},
    {"Plugins Folder", &V2::m_folder, false, "", ""},
    {"Last Plugins ID", &V2::m_pluginId, true, "", ""},
    {"Last Plugin Version", &V2::m_nVersion, true, "1", "1"},
    {"Export VST", &V2::m_bExport, false, "0", "1"},
    {"VST Embed all Dlls", &V2::m_bEmbedModules, true, "0", "0"},
    {"VST Embed Ruby Libs", &V2::m_nRubyLibraries, true, "16", "16"},
    {"VST Create wavetable dat files", &V2::m_bWaveTableFiles, true, "1", "1"},
    {"Launch VST Host on Completion", &V2::m_bLaunch, false, "1", "1"},
};

const char* const kZeroGuid = "{00000000-0000-0000-0000-000000000000}";

const RecordCase<V3> kVst3Fields[] = {
    {"VST3 Export Type", &V3::m_nExportType, true, "0", "0"},
    {"Last VST3 Plugin Name", &V3::m_pluginName, true, "Quarnel VST", "Quarnel VST"},
    {"Last VST3 Vendor Name", &V3::m_vendor, true, "Quarnel", "Quarnel"},
    {"Last VST3 Email", &V3::m_email, true, "info@example.com", "info@example.com"},
    {"Last VST3 URL", &V3::m_url, true, "https://www.example.com", "https://www.example.com"},
    {"VST3 Plugins Folder", &V3::m_folder, false, "", ""},
    {"Last VST3 GUID", &V3::m_classId, true, kZeroGuid, kZeroGuid},
    {"Last VST3 Plugin Version", &V3::m_nVersion, true, "1", "1"},
    {"Export VST3", &V3::m_bExport, false, "0", "1"},
    {"VST3 Embed all Dlls", &V3::m_bEmbedModules, true, "0", "0"},
    {"VST3 Embed Ruby Libs", &V3::m_nRubyLibraries, true, "16", "16"},
    {"VST3 Host editor resizing", &V3::m_bEditorResizing, true, "0", "0"},
    {"VST3 Create wavetable dat files", &V3::m_bWaveTableFiles, true, "1", "1"},
    {"Launch VST3 Host on Completion", &V3::m_bLaunch, false, "1", "1"},
};

// A value of the field's type that differs per target and from every default.
std::string Other(CString*, bool b64) { return b64 ? "other 64" : "other 32"; }
std::string Other(BYTE*, bool b64) { return b64 ? "9" : "7"; }
std::string Other(int*, bool b64) { return b64 ? "1064" : "1032"; }
std::string Other(DWORD*, bool b64) { return b64 ? "64" : "32"; }
std::string Other(GUID*, bool b64)
{
    return b64 ? "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}" : "{11111111-2222-3333-4444-555555555555}";
}

std::string FieldText(const CAppSettings& s, const SettingsMember& member)
{
    return std::visit([&](auto pMember) { return Text(s.*pMember); }, member);
}

void SetField(CAppSettings& s, const SettingsMember& member, const std::string& text)
{
    std::visit([&](auto pMember) { Assign(s.*pMember, text); }, member);
}

void ExpectFieldsAt(const CAppSettings& s, bool bStoredAtOther)
{
    for (const FieldCase& c : kFields) {
        SCOPED_TRACE(c.pszName ? c.pszName : "(never stored)");
        EXPECT_EQ(FieldText(s, c.member), bStoredAtOther && c.pszName ? c.pszOther : c.pszDefault);
    }
}

// The three record kinds of the settings with their tables, so that one loop serves them all.
template <class F>
void ForEachRecordKind(CAppSettings& s, F&& f)
{
    f(s.m_exportExe.m_exe, kExeFields);
    f(s.m_exportVst.m_vst2, kVst2Fields);
    f(s.m_exportVst.m_vst3, kVst3Fields);
}

void ExpectRecordDefaults(CAppSettings& s)
{
    ForEachRecordKind(s, [](auto& records, const auto& cases) {
        for (const auto& c : cases)
            for (int t = 0; t < 2; ++t) {
                SCOPED_TRACE(testing::Message() << c.pszName << (t ? " (64)" : " (32)"));
                EXPECT_EQ(std::visit([&](auto pMember) { return Text(records[t].*pMember); }, c.member),
                          t ? c.pszDefault64 : c.pszDefault32);
            }
    });
}

void SetRecordsToOther(CAppSettings& s)
{
    ForEachRecordKind(s, [](auto& records, const auto& cases) {
        for (const auto& c : cases)
            for (int t = 0; t < 2; ++t)
                std::visit(
                    [&](auto pMember) {
                        auto& field = records[t].*pMember;
                        Assign(field, Other(&field, t == 1));
                    },
                    c.member);
    });
}

// After a load the 64-bit record has the 32-bit record's shared fields and keeps its own per-target ones.
void ExpectRecordsLoaded(CAppSettings& s)
{
    ForEachRecordKind(s, [](auto& records, const auto& cases) {
        for (const auto& c : cases)
            for (int t = 0; t < 2; ++t) {
                SCOPED_TRACE(testing::Message() << c.pszName << (t ? " (64)" : " (32)"));
                std::visit(
                    [&](auto pMember) {
                        auto& field = records[t].*pMember;
                        EXPECT_EQ(Text(field), Other(&field, t == 1 && !c.bShared));
                    },
                    c.member);
            }
    });
}

// The 32-bit record under the plain names; the 64-bit record only per target, under "name (64)".
void ExpectRecordsStored(CAppSettings& s)
{
    ForEachRecordKind(s, [](auto& records, const auto& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.pszName);
            std::visit(
                [&](auto pMember) {
                    using T = std::remove_reference_t<decltype(records[0].*pMember)>;
                    EXPECT_EQ(Stored(c.pszName), EncodedText<T>(Other(static_cast<T*>(nullptr), false)));
                    EXPECT_EQ(Stored(std::string(c.pszName) + " (64)"),
                              c.bShared ? RawValue{} : EncodedText<T>(Other(static_cast<T*>(nullptr), true)));
                },
                c.member);
        }
    });
}

void SetEverythingToOther(CAppSettings& s)
{
    for (const FieldCase& c : kFields)
        SetField(s, c.member, c.pszOther);
    SetRecordsToOther(s);
}

// A registry file of the test's own in a folder of its own, and HOME inside the test's folder, so
// that folders looked up for defaults are made there.
class AppSettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* pszHome = std::getenv("HOME");
        m_bHadHome = pszHome != nullptr;
        m_savedHome = pszHome ? pszHome : "";
        m_home = m_dir.file("home");
        std::filesystem::create_directory(m_home);
        setenv("HOME", m_home.c_str(), 1);
        m_registryFolder = m_dir.file("registry");
        std::filesystem::create_directory(m_registryFolder);
        m_file = m_registryFolder + "/registry.qnreg";
        m_previousFile = GetRegistryFile();
        SetRegistryFile(m_file.c_str());
        ResetAppSettingsForTest();
    }
    void TearDown() override
    {
        ResetAppSettingsForTest();
        SetRegistryFile(m_previousFile);
        if (m_bHadHome)
            setenv("HOME", m_savedHome.c_str(), 1);
        else
            unsetenv("HOME");
    }

    // Stores other values for everything, as the editor would.
    void StoreOtherValues()
    {
        CRunModeScope editor(kRunModeEditor);
        CAppSettings s;
        SetEverythingToOther(s);
        ASSERT_TRUE(s.Save());
    }

    TempDir m_dir;
    std::string m_home, m_registryFolder, m_file, m_savedHome;
    CString m_previousFile;
    bool m_bHadHome = false;
};

} // namespace

// Outside run mode 0 the preferences are the defaults, and the registry file is neither read nor written.
TEST_F(AppSettingsTest, OtherRunModesGiveDefaultsAndLeaveTheRegistryAlone)
{
    StoreOtherValues();
    struct stat before;
    ASSERT_EQ(stat(m_file.c_str(), &before), 0);
    for (int mode : {kRunModeUnset, kRunModeExe, kRunModeVst2, kRunModeVst3}) {
        SCOPED_TRACE(mode);
        CRunModeScope guard(mode);
        SetRegistryFile(m_file.c_str());   // forget what the registry had read
        ResetAppSettingsForTest();
        CFolderWatch watch(m_registryFolder);

        CAppSettings& s = GetAppSettings();
        ExpectFieldsAt(s, false);
        ExpectRecordDefaults(s);
        EXPECT_FALSE(s.Load());
        EXPECT_FALSE(s.Save());
        EXPECT_EQ(&GetAppSettings(), &s);

        EXPECT_EQ(watch.Touched(), std::vector<std::string>{});
        struct stat after;
        ASSERT_EQ(stat(m_file.c_str(), &after), 0);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
}

// Made before the run mode is set, the preferences are read at the first use after SetRunMode(0).
TEST_F(AppSettingsTest, ReadAtFirstUseInRunModeZero)
{
    StoreOtherValues();
    CRunModeScope guard(kRunModeUnset);
    ResetAppSettingsForTest();
    EXPECT_EQ(Text(GetAppSettings().m_fDefaultZoom), "8");
    SetRunMode(kRunModeEditor);
    CAppSettings& s = GetAppSettings();
    ExpectFieldsAt(s, true);
    ExpectRecordsLoaded(s);
}

TEST_F(AppSettingsTest, SaveThenLoadRoundTripsEveryField)
{
    CRunModeScope guard(kRunModeEditor);
    CAppSettings saved;
    SetEverythingToOther(saved);
    ASSERT_TRUE(saved.Save());

    for (const FieldCase& c : kFields) {
        if (!c.pszName)
            continue;
        SCOPED_TRACE(c.pszName);
        std::visit(
            [&](auto pMember) {
                using T = std::remove_reference_t<decltype(saved.*pMember)>;
                EXPECT_EQ(Stored(c.pszName), EncodedText<T>(c.pszOther));
            },
            c.member);
    }
    ExpectRecordsStored(saved);

    SetRegistryFile(m_file.c_str());   // read from the file, not from the cache
    CAppSettings loaded;
    ASSERT_TRUE(loaded.Load());
    ExpectFieldsAt(loaded, true);
    ExpectRecordsLoaded(loaded);
}

// What the editor saves in one process, the editor of the next process reads at its first use.
TEST_F(AppSettingsTest, NextProcessReadsEverythingBack)
{
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        SetRunMode(kRunModeEditor);
        CAppSettings& saved = GetAppSettings();
        SetEverythingToOther(saved);
        _exit(saved.Save() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    CRunModeScope guard(kRunModeEditor);
    CAppSettings& loaded = GetAppSettings();
    ExpectFieldsAt(loaded, true);
    ExpectRecordsLoaded(loaded);
}

// Texts well beyond the 255 bytes of script writes are kept, up to 32 KiB with the terminator.
TEST_F(AppSettingsTest, LongTextsAreKept)
{
    CRunModeScope guard(kRunModeEditor);
    struct Case {
        int nLength;
        bool bKept;
    };
    const Case cases[] = {{255, true}, {4096, true}, {32767, true}, {32768, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nLength);
        CAppSettings saved;
        saved.m_exportExe.m_exe[1].m_folder = std::string(static_cast<size_t>(c.nLength), 'f');
        EXPECT_EQ(saved.Save(), c.bKept);
        CAppSettings loaded;
        loaded.Load();
        EXPECT_EQ(loaded.m_exportExe.m_exe[1].m_folder == saved.m_exportExe.m_exe[1].m_folder, c.bKept);
    }
}

// The last board name is stored only when there is one: an empty one leaves the stored name.
TEST_F(AppSettingsTest, GantrioBoardIsStoredOnlyWhenSet)
{
    CRunModeScope guard(kRunModeEditor);
    CAppSettings s;
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(Stored("Gantrio"), RawValue{});
    s.m_gantrioBoard = "Board 1";
    ASSERT_TRUE(s.Save());
    s.m_gantrioBoard.Empty();
    ASSERT_TRUE(s.Save());
    CAppSettings loaded;
    loaded.Load();
    EXPECT_EQ(loaded.m_gantrioBoard, "Board 1");
}

// In the editor the export folders are the user's: documents for executables, ~/.vst and ~/.vst3 for plug-ins.
TEST_F(AppSettingsTest, EditorExportFolders)
{
    CRunModeScope guard(kRunModeEditor);
    CAppSettings s;
    const std::string icon = std::filesystem::canonical(QUARNEL_BIN_DIR).string() + "/icon.ico";
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(s.m_exportExe.m_exe[t].m_folder, m_home + "/Documents");
        EXPECT_EQ(s.m_exportExe.m_exe[t].m_iconPath, icon);
        EXPECT_EQ(s.m_exportVst.m_vst2[t].m_folder, m_home + "/.vst");
        EXPECT_EQ(s.m_exportVst.m_vst3[t].m_folder, m_home + "/.vst3");
    }
    EXPECT_TRUE(std::filesystem::is_directory(m_home + "/Documents"));
}

TEST_F(AppSettingsTest, PluginHeaderTakesThePlaceOfPreferences)
{
    struct Case {
        int mode;
        bool bWaveTableCache;
        int nCodeSize, nTimeout;
        bool bNoCache;
    };
    const Case cases[] = {
        {kRunModeVst3, false, 123456, 2500, true},
        {kRunModeVst3, true, 123456, 2500, false},
        {kRunModeEditor, false, 500000, 8000, false},   // never into the editor's preferences
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.bWaveTableCache);
        CRunModeScope guard(c.mode);
        CAppSettings s;
        s.ApplyPluginHeader(123456, 2500, c.bWaveTableCache);
        EXPECT_EQ(s.m_nLastMaxCodeSize, c.nCodeSize);
        EXPECT_EQ(s.m_nRubyTimeout, c.nTimeout);
        EXPECT_EQ(s.m_bNoWaveTableCache, c.bNoCache);
    }
}

TEST_F(AppSettingsTest, TargetPaths)
{
    CRunModeScope guard(kRunModeVst3);
    CExportExeSettings exe;
    CExportVst2Settings vst2;
    CExportVst3Settings vst3;
    exe.m_folder = vst2.m_folder = vst3.m_folder = "/out";
    struct Case {
        const char* pszName;
        const char* pszSuffix;
        const char* pszExe;
        const char* pszVst2;
        const char* pszVst3;
    };
    const Case cases[] = {
        {"Synth", "", "/out/Synth.exe", "/out/Synth.so", "/out/Synth.vst3"},
        {"My:Synth?", " (64)", "/out/MySynth (64).exe", "/out/MySynth (64).so", "/out/MySynth (64).vst3"},
        {"", "|x", "/out/nonamex.exe", "/out/nonamex.so", "/out/nonamex.vst3"},
        {"\\/:*?\"<>|", " (64)", "/out/noname (64).exe", "/out/noname (64).so", "/out/noname (64).vst3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        exe.m_name = vst2.m_pluginName = vst3.m_pluginName = c.pszName;
        EXPECT_EQ(exe.GetTargetPath(c.pszSuffix), c.pszExe);
        EXPECT_EQ(vst2.GetTargetPath(c.pszSuffix), c.pszVst2);
        EXPECT_EQ(vst3.GetTargetPath(c.pszSuffix), c.pszVst3);
    }
}

TEST(AppInfoTest, VersionNamesAndTables)
{
    EXPECT_EQ(GetCurrentFileVersion(), 171);
    EXPECT_EQ(GetProductName(), "Quarnel");

    const char* const categories[] = {
        "Fx", "Fx|Analyzer", "Fx|Delay", "Fx|Distortion", "Fx|Dynamics", "Fx|EQ", "Fx|Filter",
        "Fx|Generator", "Fx|Instrument", "Fx|Instrument|External", "Fx|Mastering", "Fx|Modulation",
        "Fx|Network", "Fx|Pitch Shift", "Fx|Restoration", "Fx|Reverb", "Fx|Spatial", "Fx|Surround",
        "Fx|Tools", "Instrument", "Instrument|Drum", "Instrument|External", "Instrument|Piano",
        "Instrument|Sampler", "Instrument|Synth", "Instrument|Synth|Sampler",
    };
    ASSERT_EQ(std::size(categories), static_cast<size_t>(kVstCategoryCount));
    for (int i = 0; i < kVstCategoryCount; ++i)
        EXPECT_EQ(GetVstCategoryName(i), categories[i]) << i;
    for (int i : {-1, 26, 1000})
        EXPECT_EQ(GetVstCategoryName(i), "Fx") << i;

    struct FilterCase {
        int type;
        const char* pszDialogFilter;
    };
    const FilterCase filters[] = {
        {kFileTypeWave, "Wave file (*.wav)|*.wav||"},
        {kFileTypeMp3, "MP3 file (*.mp3)|*.mp3||"},
        {kFileTypeMidi, "Midi file (*.mid)|*.mid||"},
        {kFileTypeAutomation, "Quarnel Automation (*.qna)|*.qna||"},
        {kFileTypeCount, ""},
        {-1, ""},
    };
    for (const FilterCase& f : filters)
        EXPECT_EQ(GetFileDialogFilter(f.type), f.pszDialogFilter) << f.type;
    EXPECT_STREQ(kAutomationFileExtension, ".qna");
}
