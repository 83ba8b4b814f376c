#pragma once
// The block that opens a plug-in archive: the plug-in's identity and its start-up settings.
// Write and Read live together so that the two sides cannot drift apart.

#include "platform/mfc/Archive.h"
#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

// Code of the error a missing or wrong header tag raises (CInstLoadError).
constexpr int kPluginHeaderErrorCode = 42;
// The newest header version this build reads.
constexpr WORD kPluginHeaderNewestVersion = 171;

// The identity part of the header. In memory the export type comes first; the file puts the
// plug-in id before it.
struct CVst3ExportInfo {
    BYTE m_exportType = 0;   // VST 3 sub-category index, written as stored
    CString m_pluginId;
    CString m_name;
    CString m_vendor;
    CString m_email;
    CString m_url;
};

class CPluginHeader {
public:
    // Writes the fields in file order; flags as 0 or 1. Archive errors propagate.
    CArchive& Write(CArchive& ar) const;
    // Raises CInstLoadError with code 42, having read nothing more, when the four tag bytes are
    // missing or wrong; and with a readable text for a version newer than this build knows.
    void Read(CArchive& ar);

    WORD m_version = 0;
    bool m_bVst3 = false;
    bool m_b64Bit = false;
    bool m_bReserved = false;
    int m_nModuleCount = 0;
    // Opaque 0xFFRRGGBB in memory; the file holds red, green, blue, 0.
    DWORD m_backgroundColor = 0xFFFFFFFF;
    float m_zoom = 0.0f;
    int m_nCodeBufferSize = 0;
    int m_nRubyTimeout = 0;
    bool m_bWaveTableFiles = false;
    bool m_bEditorResizing = false;
    float m_panelWidth = 0.0f;
    float m_panelHeight = 0.0f;
    CVst3ExportInfo m_info;
    int m_nPluginVersion = 0;
    GUID m_classId{};
    WORD m_nProgramCount = 0;
    WORD m_nParameterCount = 0;
};
