#include "plugin/AppSettings.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <variant>

#include "platform/win32/Guid.h"
#include "platform/win32/Registry.h"
#include "plugin/RegistryKey.h"
#include "plugin/RunMode.h"

namespace {

constexpr const char* kSettingsKey = "Software\\Harrowind\\Quarnel";
// Folders and paths outgrow the scripts' 255-byte texts, so preferences keep texts of up to
// 32 KiB (terminator included) in the same file.
constexpr DWORD kMaxTextBytes = 32 * 1024;

bool ReadText(CRegistryKey& key, const char* pszName, CString& text)
{
    const DWORD type = key.GetValueType(pszName);
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return false;
    HKEY hKey = nullptr;
    if (RegOpenKeyEx(key.GetRootKey(), key.GetSubKey(), 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return false;
    std::string buffer(kMaxTextBytes, '\0');
    DWORD cb = kMaxTextBytes;
    LONG result = RegQueryValueEx(hKey, pszName, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &cb);
    RegCloseKey(hKey);
    if (result != ERROR_SUCCESS)
        return false;
    buffer.resize(strnlen(buffer.data(), cb));
    text = CString(std::move(buffer));
    return true;
}

bool WriteText(CRegistryKey& key, const char* pszName, const CString& text)
{
    if (static_cast<DWORD>(text.GetLength()) >= kMaxTextBytes)
        return false;
    HKEY hKey = nullptr;
    if (RegOpenKeyEx(key.GetRootKey(), key.GetSubKey(), 0, KEY_WRITE, &hKey) != ERROR_SUCCESS)
        return false;
    LONG result = RegSetValueEx(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.GetString()),
                                static_cast<DWORD>(text.GetLength() + 1));
    RegCloseKey(hKey);
    return result == ERROR_SUCCESS;
}

// Bytes, booleans and integers are kept as 4 binary bytes, floats as 8, texts and GUIDs as text.
class CLoader {
public:
    explicit CLoader(CRegistryKey& key) : m_key(key) {}
    void operator()(const char* pszName, BYTE& v) { v = static_cast<BYTE>(m_key.ReadInt(pszName, v)); }
    void operator()(const char* pszName, bool& v) { v = m_key.ReadBool(pszName, v); }
    void operator()(const char* pszName, int& v) { v = m_key.ReadInt(pszName, v); }
    void operator()(const char* pszName, DWORD& v)
    {
        v = static_cast<DWORD>(m_key.ReadInt(pszName, static_cast<int>(v)));
    }
    void operator()(const char* pszName, float& v) { v = static_cast<float>(m_key.ReadDouble(pszName, v)); }
    void operator()(const char* pszName, CString& v) { ReadText(m_key, pszName, v); }
    void operator()(const char* pszName, GUID& v)
    {
        CString text;
        GUID guid;
        if (ReadText(m_key, pszName, text) && StringToGuid(text, guid))
            v = guid;
    }

private:
    CRegistryKey& m_key;
};

class CSaver {
public:
    explicit CSaver(CRegistryKey& key) : m_key(key) {}
    void operator()(const char* pszName, BYTE& v) { Note(m_key.WriteInt(pszName, v)); }
    void operator()(const char* pszName, bool& v) { Note(m_key.WriteInt(pszName, v ? 1 : 0)); }
    void operator()(const char* pszName, int& v) { Note(m_key.WriteInt(pszName, v)); }
    void operator()(const char* pszName, DWORD& v) { Note(m_key.WriteInt(pszName, static_cast<int>(v))); }
    void operator()(const char* pszName, float& v) { Note(m_key.WriteDouble(pszName, v)); }
    void operator()(const char* pszName, CString& v) { Note(WriteText(m_key, pszName, v)); }
    void operator()(const char* pszName, GUID& v) { Note(WriteText(m_key, pszName, GuidToString(v))); }
    bool AllWritten() const { return m_bAllWritten; }

private:
    void Note(bool bWritten) { m_bAllWritten &= bWritten; }
    CRegistryKey& m_key;
    bool m_bAllWritten = true;
};

// Every stored preference but "Gantrio" (kept only when set) and the export records.
template <class V>
void VisitPreferences(CAppSettings& s, V& v)
{
    v("Display exact floats", s.m_bDisplayExactFloats);
    v("Save Positions as Bytes for conversion to V1", s.m_bSavePositionsAsBytes);
    v("Link Curvature", s.m_fLinkCurvature);
    v("Default Zoom", s.m_fDefaultZoom);
    v("Animate modules", s.m_bAnimateModules);
    v("Module animation speed", s.m_nModuleAnimationSpeed);
    v("Auto close properties", s.m_bAutoCloseProperties);
    v("Warn Overwrites", s.m_bWarnOverwrites);
    v("Show Experimental Components", s.m_bShowExperimental);
    v("Show DMX in Toolbox", s.m_bShowDmx);
    v("Show Gantrio in Toolbox", s.m_bShowGantrio);
    v("Show iRacing in Toolbox", s.m_bShowIRacing);
    v("Show LabJack in Toolbox", s.m_bShowLabJack);
    v("Show Measurement Computing in Toolbox", s.m_bShowMeasurementComputing);
    v("Show Netvox in Toolbox", s.m_bShowNetvox);
    v("Show OWL in Toolbox", s.m_bShowOwl);
    v("Show Phidgets in Toolbox", s.m_bShowPhidgets);
    v("Show Wii in Toolbox", s.m_bShowWii);
    v("Show XBox in Toolbox", s.m_bShowXBox);
    v("Show Ximea in Toolbox", s.m_bShowXimea);
    v("Compile as you type", s.m_bCompileAsYouType);
    v("ADV Ruby Interpreter On", s.m_bRubyInterpreterOn);
    v("ADV Force On All Ruby Components", s.m_bForceOnAllRuby);
    v("ADV Force Off All Ruby Components", s.m_bForceOffAllRuby);
    v("Allow Save IO When Ruby Component Is Off", s.m_bAllowSaveIoWhenRubyOff);
    v("Ruby timeout", s.m_nRubyTimeout);
    v("Last Snippet Folder", s.m_lastSnippetFolder);
    v("Links on top", s.m_bLinksOnTop);
    v("Middle-click ResetView", s.m_bMiddleClickResetView);
    v("Mouse-Wheel Scroll", s.m_bMouseWheelScroll);
    v("Enable Auto Link", s.m_bEnableAutoLink);
    v("Auto Complete", s.m_bAutoComplete);
    v("Complete Delay", s.m_nCompleteDelay);
    v("Auto Link Proximity", s.m_nAutoLinkProximity);
    v("Show Measurements in Pixels", s.m_bShowMeasurementsInPixels);
    v("Style Name", s.m_styleName);
    v("Enable Auto Recovery", s.m_bEnableAutoRecovery);
    v("Recovery Save Frequency", s.m_nRecoverySaveFrequency);
    v("Hide DLL Warning", s.m_nHideDllWarning);
    v("Exported VST3 last", s.m_bExportedVst3Last);
    v("Last max code size", s.m_nLastMaxCodeSize);
    v("Multi-Line Editor Tab Indent", s.m_nTabIndent);
    v("Audio Output Device", s.m_audioDevice);
    v("Audio Sample Rate", s.m_nAudioSampleRate);
    v("Audio Buffer Size", s.m_nAudioBufferSize);
}

// The 32-bit record keeps every field; the 64-bit record only its per-target ones.
template <class TRecord, class V>
void VisitRecord(TRecord& record, bool b64Bit, V& v)
{
    for (const CExportField<TRecord>& field : TRecord::GetStoredFields()) {
        if (b64Bit && field.keep == EExportFieldKeep::Shared)
            continue;
        const CString name = GetExportValueName(field, b64Bit);
        std::visit([&](auto pMember) { v(name, record.*pMember); }, field.member);
    }
}

template <class V>
void VisitExportRecords(CAppSettings& s, V& v)
{
    for (int target = 0; target < 2; ++target) {
        VisitRecord(s.m_exportExe.m_exe[target], target == 1, v);
        VisitRecord(s.m_exportVst.m_vst2[target], target == 1, v);
        VisitRecord(s.m_exportVst.m_vst3[target], target == 1, v);
    }
}

std::mutex g_loadMutex;
std::atomic<bool> g_bRead{false};

CAppSettings& Instance()
{
    // Never destroyed: destructors of other statics may still ask for preferences at exit.
    static CAppSettings* s_pSettings = new CAppSettings;
    return *s_pSettings;
}

} // namespace

CAppSettings::CAppSettings() = default;

bool CAppSettings::Load()
{
    if (GetRunMode() != kRunModeEditor)
        return false;
    CRegistryKey key;
    if (!key.Open(kSettingsKey, false, true))
        return true;   // nothing stored yet
    CLoader loader(key);
    VisitPreferences(*this, loader);
    loader("Gantrio", m_gantrioBoard);
    VisitExportRecords(*this, loader);
    CopySharedExportFields(m_exportExe.m_exe[1], m_exportExe.m_exe[0]);
    CopySharedExportFields(m_exportVst.m_vst2[1], m_exportVst.m_vst2[0]);
    CopySharedExportFields(m_exportVst.m_vst3[1], m_exportVst.m_vst3[0]);
    return true;
}

bool CAppSettings::Save()
{
    if (GetRunMode() != kRunModeEditor)
        return false;
    CRegistryKey key;
    if (!key.Open(kSettingsKey, true, false))
        return false;
    CSaver saver(key);
    VisitPreferences(*this, saver);
    if (!m_gantrioBoard.IsEmpty())
        saver("Gantrio", m_gantrioBoard);
    VisitExportRecords(*this, saver);
    const bool bFlushed = RegistryFlush();
    return saver.AllWritten() && bFlushed;
}

void CAppSettings::ApplyPluginHeader(int nCodeBufferSize, int nRubyTimeout, bool bWaveTableCache)
{
    // The editor's own preferences never take header values, so Save cannot store them.
    if (GetRunMode() == kRunModeEditor)
        return;
    m_nLastMaxCodeSize = nCodeBufferSize;
    m_nRubyTimeout = nRubyTimeout;
    m_bNoWaveTableCache = !bWaveTableCache;
}

CAppSettings& GetAppSettings()
{
    CAppSettings& settings = Instance();
    if (!g_bRead.load(std::memory_order_acquire) && GetRunMode() == kRunModeEditor) {
        std::lock_guard<std::mutex> lock(g_loadMutex);
        if (!g_bRead.load(std::memory_order_relaxed)) {
            // Made before the run mode was known, its folder defaults may be those of a runtime.
            settings = CAppSettings();
            settings.Load();
            g_bRead.store(true, std::memory_order_release);
        }
    }
    return settings;
}

void ResetAppSettingsForTest()
{
    std::lock_guard<std::mutex> lock(g_loadMutex);
    Instance() = CAppSettings();
    g_bRead.store(false, std::memory_order_release);
}
