#pragma once
// What the export dialogs do with their records, free of windows: the starting values taken from
// the settings, the engine and the module, the enabled states, the folder and id helpers and the
// confirmation. The dialogs exchange their controls with these records. User-interface thread.

#include "editor/support/ExportSettings.h"
#include "platform/mfc/CString.h"
#include "platform/win32/Time.h"
#include "platform/win32/Types.h"

class CInst;
class CInstCustom;

constexpr WORD kPluginInfoTypeId = 607;
constexpr DWORD kVst3InstrumentCategory = 19;

// The inputs of a plug-in info component as the export dialogs read them; texts are empty when
// the input gives none.
class IPluginInfo {
public:
    virtual ~IPluginInfo() = default;
    virtual CString GetTypeText() const = 0;       // input 0
    virtual CString GetPluginName() const = 0;     // input 1
    virtual CString GetVendorName() const = 0;     // input 2
    virtual CString GetVersionText() const = 0;    // input 3 as decimal text, empty when not linked
    virtual CString GetVst2UniqueId() const = 0;   // input 4
    virtual CString GetClassIdText() const = 0;    // input 5
    virtual CString GetEmail() const = 0;          // input 6
    virtual CString GetUrl() const = 0;            // input 7
    virtual bool GetHostEditorResizing() const = 0;
    virtual bool GetCreateWavetableFiles() const = 0;
    virtual bool GetEmbedAllDlls() const = 0;
    virtual CString GetExportFolder() const = 0;   // input 11
};

// The plug-in info of a component of type 607; the component class installs it. Until then, and
// for a component that gives none, the answer is null and the module is read as if it had none.
using PluginInfoOfInstProc = const IPluginInfo* (*)(CInst* pInst);
void SetPluginInfoOfInst(PluginInfoOfInstProc pfn);
// The plug-in info component of the module tree, depth first, or null.
const IPluginInfo* FindPluginInfo(CInstCustom* pModule);

// A module that plays from MIDI alone: a MIDI input and no audio input. Exported as an instrument.
bool IsSynthesizerModule(CInstCustom* pModule);

// Type-text rules of the plug-in info component.
bool IsEffectTypeText(const CString& typeText);      // no "instrument" in any case
int Vst3CategoryIndexOf(const CString& typeText);    // the category of that name, else 0 or 19

// The class id as the edit field shows it (no braces) and back. Blanks and braces at both ends
// are dropped before one pair is put round; false (and the all-zero id) when it does not parse.
CString ClassIdToText(const GUID& classId);
bool ClassIdFromText(const CString& text, GUID& classId);
bool IsZeroClassId(const GUID& classId);
GUID NewVst3ClassId();

// One backslash off the end of a non-empty path.
void StripTrailingBackslash(CString& path);

// The Ruby-libraries value as its combo index and check box, and back (16 x check + index).
inline int RubyLibrariesIndex(int value) { return value & ~16; }
inline int RubyLibrariesCheck(int value) { return (value & 16) ? 1 : 0; }
inline int RubyLibrariesValue(int index, int check) { return 16 * (check ? 1 : 0) + index; }

// Four characters 35 to 124 but for % & < >, drawn from a generator of our own seeded by the time.
CString GenerateVst2UniqueId(const SYSTEMTIME& utc);
CString GenerateVst2UniqueId();

// Which targets an export offers: 64-bit only. This system runs no 32-bit programs or hosts, and
// their templates are not built; the dialogs show the 32-bit variant disabled with this reason.
constexpr bool kVariantOffered[2] = {false, true};
extern const char kNo32BitReason[];

// Enabled state of a dialog or page: per variant the export check box (offered) and the folder,
// browse, icon and launch controls, and the OK or export button.
struct SExportControlStates {
    bool bOffered[2] = {kVariantOffered[0], kVariantOffered[1]};
    bool bVariant[2] = {false, false};
    bool bFinish = false;
};
SExportControlStates GetExportControlStates(const BYTE bExport[2], const CString names[2], const CString folders[2]);

class CExeExportModel {
public:
    // Starts from the application settings, then what the engine stored for this module (which
    // ends the steps), then the module's label and its plug-in info component.
    explicit CExeExportModel(CInstCustom* pModule);

    CInstCustom* m_pModule;
    CExportSettingsPair m_records;

    // After an exchange: the shared fields of the 32-bit record into the 64-bit one.
    void ShareFields();
    SExportControlStates GetControlStates() const;
    void StripFolders();
    // OK: the records in the engine for this module and in the application settings.
    void Confirm();

private:
    void Init();
};

class CVstExportModel {
public:
    explicit CVstExportModel(CInstCustom* pModule);

    CInstCustom* m_pModule;
    CExportVstSettingsSet m_records;
    int m_nResult = 0;   // 1 VST 2, 3 VST 3

    void ShareFields();
    SExportControlStates GetVst2States() const;
    SExportControlStates GetVst3States() const;
    // The page shown at the start: 1 (VST 3) when the last export was one.
    int GetInitialPage() const;
    void GenerateVst2Id();
    void NewClassId();
    // The export button of a page: result code 1 or 3, the records in the engine and the settings.
    void FinishExport(int nResult, int nShownPage);

private:
    void Init();
};
