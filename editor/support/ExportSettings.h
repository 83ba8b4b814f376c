#pragma once
// The settings records of an export: executable, VST 2 and VST 3, each for the 32-bit and the
// 64-bit target. Plain values that own their texts. The application settings keep the last ones
// used, the engine those of each exported module. Main thread.

#include <span>
#include <variant>

#include "engine/ModuleExportSettings.h"
#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

// How the application settings keep a field: once, under the 32-bit record's name (the 64-bit
// record takes it over when the settings are loaded), or per target, the 64-bit name followed by " (64)".
enum class EExportFieldKeep { Shared, PerTarget };

template <class TRecord>
struct CExportField {
    using Member = std::variant<CString TRecord::*, BYTE TRecord::*, int TRecord::*, DWORD TRecord::*, GUID TRecord::*>;
    const char* pszName;
    EExportFieldKeep keep;
    Member member;
};

class CExportExeSettings {
public:
    // The target's defaults; the folder is the documents folder in run mode 0 and empty otherwise.
    explicit CExportExeSettings(bool b64Bit = false);

    CString m_name;
    CString m_iconPath;
    CString m_folder;
    BYTE m_bExport;
    BYTE m_bLaunch;
    BYTE m_bFullScreen;      // option bit 4 of the executable archive
    BYTE m_bDeviceMenu;      // bit 0
    BYTE m_bContextMenu;     // bit 1
    BYTE m_bStartAudio;      // bit 2
    BYTE m_bEscapeQuits;     // bit 3
    BYTE m_bLoadingScreen;   // bit 5
    BYTE m_bPack;            // run the packer on the working copy
    BYTE m_bEmbedModules;    // add the SDK module files
    int m_nRubyLibraries;    // 16 all files, 17 loaded files only, below 16 none
    BYTE m_bWaveTableFiles;

    // folder/name+suffix.exe, the reserved file-name characters removed; "noname" for an empty name.
    CString GetTargetPath(const CString& suffix) const;
    // The stored fields in their order, with their value names.
    static std::span<const CExportField<CExportExeSettings>> GetStoredFields();
};

class CExportVst2Settings {
public:
    // The folder is $HOME/.vst in run mode 0 and empty otherwise.
    explicit CExportVst2Settings(bool b64Bit = false);

    DWORD m_nExportType;     // 0 "Fx", 1 "Instrument"
    CString m_pluginName;
    CString m_vendor;
    CString m_folder;
    CString m_pluginId;      // four characters
    int m_nVersion;
    BYTE m_bExport;
    BYTE m_bEmbedModules;
    int m_nRubyLibraries;
    BYTE m_bWaveTableFiles;
    BYTE m_bLaunch;          // start the test host with the made plug-in

    // folder/name+suffix.so, as the executable's.
    CString GetTargetPath(const CString& suffix) const;
    static std::span<const CExportField<CExportVst2Settings>> GetStoredFields();
};

class CExportVst3Settings {
public:
    // The folder is $HOME/.vst3 in run mode 0 and empty otherwise.
    explicit CExportVst3Settings(bool b64Bit = false);

    DWORD m_nExportType;     // sub-category index of GetVstCategoryName
    CString m_pluginName;
    CString m_vendor;
    CString m_email;
    CString m_url;
    CString m_folder;
    GUID m_classId;          // all zero until the export dialog makes one
    int m_nVersion;
    BYTE m_bExport;
    BYTE m_bEmbedModules;
    int m_nRubyLibraries;
    BYTE m_bEditorResizing;
    BYTE m_bWaveTableFiles;
    BYTE m_bLaunch;

    // folder/name+suffix.vst3, as the executable's.
    CString GetTargetPath(const CString& suffix) const;
    static std::span<const CExportField<CExportVst3Settings>> GetStoredFields();
};

// The executable records, 32-bit first; the engine keeps one per exported module.
class CExportSettingsPair : public CModuleExportSettings {
public:
    CExportSettingsPair() : m_exe{CExportExeSettings(false), CExportExeSettings(true)} {}
    CExportExeSettings m_exe[2];
};

// VST 2 32-bit, VST 2 64-bit, VST 3 32-bit, VST 3 64-bit; the engine keeps one per exported module.
class CExportVstSettingsSet : public CModuleExportSettings {
public:
    CExportVstSettingsSet()
        : m_vst2{CExportVst2Settings(false), CExportVst2Settings(true)},
          m_vst3{CExportVst3Settings(false), CExportVst3Settings(true)}
    {
    }
    CExportVst2Settings m_vst2[2];
    CExportVst3Settings m_vst3[2];
};

// Copies the shared fields of one record into another: the 64-bit record from the 32-bit one.
template <class TRecord>
void CopySharedExportFields(TRecord& to, const TRecord& from)
{
    for (const CExportField<TRecord>& field : TRecord::GetStoredFields())
        if (field.keep == EExportFieldKeep::Shared)
            std::visit([&](auto pMember) { to.*pMember = from.*pMember; }, field.member);
}

// The name a field is kept under for a target.
template <class TRecord>
CString GetExportValueName(const CExportField<TRecord>& field, bool b64Bit)
{
    CString name(field.pszName);
    if (b64Bit && field.keep == EExportFieldKeep::PerTarget)
        name += " (64)";
    return name;
}
