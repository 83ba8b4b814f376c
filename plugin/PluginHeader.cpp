#include "plugin/PluginHeader.h"

#include <cstring>

#include "core/InstErrors.h"
#include "plugin/GuidArchive.h"

namespace {

constexpr char kTag[4] = {'Q', 'n', 'P', 'g'};

BYTE FlagByte(bool b)
{
    return b ? 1 : 0;
}

bool ReadFlag(CArchive& ar)
{
    BYTE b = 0;
    ar >> b;
    return b != 0;
}

}  // namespace

CArchive& CPluginHeader::Write(CArchive& ar) const
{
    ar.Write(kTag, sizeof kTag);
    ar << m_version << FlagByte(m_bVst3) << FlagByte(m_b64Bit) << FlagByte(m_bReserved) << m_nModuleCount;
    const BYTE colour[4] = {static_cast<BYTE>(m_backgroundColor >> 16), static_cast<BYTE>(m_backgroundColor >> 8),
                            static_cast<BYTE>(m_backgroundColor), 0};
    ar.Write(colour, sizeof colour);
    ar << m_zoom << m_nCodeBufferSize << m_nRubyTimeout << FlagByte(m_bWaveTableFiles) << FlagByte(m_bEditorResizing)
       << m_panelWidth << m_panelHeight;
    ar << m_info.m_pluginId << m_info.m_exportType << m_info.m_name << m_info.m_vendor << m_info.m_email
       << m_info.m_url;
    ar << m_nPluginVersion;
    WriteGuid(ar, m_classId);
    ar << m_nProgramCount << m_nParameterCount;
    return ar;
}

void CPluginHeader::Read(CArchive& ar)
{
    char tag[4] = {};
    if (ar.Read(tag, sizeof tag) != sizeof tag || std::memcmp(tag, kTag, sizeof tag) != 0)
        throw CInstLoadError("Plug-in header not found", kPluginHeaderErrorCode);
    WORD version = 0;
    ar >> version;
    // A newer exporter may have changed what follows; reading on would misparse it silently.
    if (version > kPluginHeaderNewestVersion) {
        CString text;
        text.Format("The plug-in was exported by a newer version (file format %u, this version reads up to %u)",
                    static_cast<unsigned>(version), static_cast<unsigned>(kPluginHeaderNewestVersion));
        throw CInstLoadError(text);
    }
    m_version = version;
    m_bVst3 = ReadFlag(ar);
    m_b64Bit = ReadFlag(ar);
    m_bReserved = ReadFlag(ar);
    ar >> m_nModuleCount;
    BYTE colour[4] = {};
    ar >> colour[0] >> colour[1] >> colour[2] >> colour[3];
    m_backgroundColor = 0xFF000000u | (DWORD{colour[0]} << 16) | (DWORD{colour[1]} << 8) | colour[2];
    ar >> m_zoom >> m_nCodeBufferSize >> m_nRubyTimeout;
    m_bWaveTableFiles = ReadFlag(ar);
    m_bEditorResizing = ReadFlag(ar);
    ar >> m_panelWidth >> m_panelHeight;
    ar >> m_info.m_pluginId >> m_info.m_exportType >> m_info.m_name >> m_info.m_vendor >> m_info.m_email >>
        m_info.m_url;
    ar >> m_nPluginVersion;
    ReadGuid(ar, m_classId);
    ar >> m_nProgramCount >> m_nParameterCount;
}
