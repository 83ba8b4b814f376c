#pragma once
// The user's preferences. They live in the registry under HKEY_CURRENT_USER
// "Software\Harrowind\Quarnel" and are read and written only in run mode 0; every other run mode
// sees the defaults, except what the plug-in header supplies.

#include "editor/support/ExportSettings.h"
#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CAppSettings {
public:
    // Every field at its default; the export folders follow the run mode (see ExportSettings.h).
    CAppSettings();

    // Read every stored value (a missing one keeps the field's value); false outside run mode 0,
    // where the registry is not touched. Main thread.
    bool Load();
    // Write every stored value and flush the registry file; false outside run mode 0 (nothing
    // touched) or when a value could not be written. Main thread.
    bool Save();

    // Run mode 3, while the plug-in object is created: the header's code buffer size, Ruby time-out
    // and wave-table cache option take the place of the preferences. Ignored in run mode 0, so
    // that they never reach the registry. Main thread.
    void ApplyPluginHeader(int nCodeBufferSize, int nRubyTimeout, bool bWaveTableCache);

    // The "Plugins Folder (64)" preference: where 64-bit plug-ins are exported to.
    const CString& GetPluginsFolder() const { return m_exportVst.m_vst2[1].m_folder; }

    BYTE m_bDisplayExactFloats = 0;        // "%.8g" instead of "%g"
    BYTE m_bSavePositionsAsBytes = 0;      // honoured only by the down-conversion writer
    float m_fLinkCurvature = 0.5f;
    float m_fDefaultZoom = 8.0f;
    bool m_bAnimateModules = false;
    int m_nModuleAnimationSpeed = 8;
    bool m_bAutoCloseProperties = true;
    BYTE m_bWarnOverwrites = 1;
    BYTE m_bShowExperimental = 0;
    BYTE m_bShowDmx = 0;
    BYTE m_bShowGantrio = 0;
    BYTE m_bShowIRacing = 0;
    BYTE m_bShowLabJack = 0;
    BYTE m_bShowMeasurementComputing = 0;
    BYTE m_bShowNetvox = 0;
    BYTE m_bShowOwl = 0;
    BYTE m_bShowPhidgets = 0;
    BYTE m_bShowWii = 0;
    BYTE m_bShowXBox = 0;
    BYTE m_bShowXimea = 0;
    BYTE m_bCompileAsYouType = 0;
    BYTE m_bLargeArrayWarned = 0;          // run time only, never stored
    bool m_bRubyInterpreterOn = true;
    bool m_bForceOnAllRuby = false;
    bool m_bForceOffAllRuby = false;
    bool m_bAllowSaveIoWhenRubyOff = true;
    int m_nRubyTimeout = 8000;             // ms
    CString m_lastSnippetFolder;
    bool m_bLinksOnTop = false;
    bool m_bMiddleClickResetView = false;
    bool m_bMouseWheelScroll = false;
    bool m_bEnableAutoLink = true;
    bool m_bAutoComplete = true;
    int m_nCompleteDelay = 350;            // ms
    int m_nAutoLinkProximity = 8;          // grid squares
    BYTE m_bShowMeasurementsInPixels = 1;
    CString m_gantrioBoard;                // last connected board; stored only when not empty
    CString m_styleName = "(default)";
    bool m_bEnableAutoRecovery = false;
    int m_nRecoverySaveFrequency = 30;     // s
    int m_nHideDllWarning = 0;             // mask of the driver-library kinds whose notice is off
    bool m_bExportedVst3Last = false;
    int m_nLastMaxCodeSize = 500000;       // bytes
    int m_nTabIndent = 4;                  // characters
    // The editor's sound output: a device name (empty: the default, or "No device"), a sample
    // rate (0: the schematic's) and a buffer size in frames (0: the device's).
    CString m_audioDevice;
    int m_nAudioSampleRate = 0;
    int m_nAudioBufferSize = 0;
    bool m_bNoWaveTableCache = false;      // run time only: set by the plug-in header
    CExportSettingsPair m_exportExe;
    CExportVstSettingsSet m_exportVst;
};

// The process-wide preferences, made with their defaults on first use. The first call in run
// mode 0 reads them from the registry; before the run mode is set, and in every other mode, the
// registry is never touched. Any thread may take the object; its fields belong to the main thread.
CAppSettings& GetAppSettings();

// Tests only: the process-wide object goes back to its defaults and will be read again.
void ResetAppSettingsForTest();
