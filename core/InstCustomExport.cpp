#include "core/InstCustom.h"

#include "plugin/Export.h"

// The bodies live with the other export steps; these are the module's own entry points.

bool CInstCustom::ExportExe(const CString& destination, const CExportExeSettings& record, bool b64Bit)
{
    return ::ExportExe(this, destination, record, b64Bit);
}

bool CInstCustom::ExportVst2(const CString& destination, const CExportVst2Settings& record, bool b64Bit)
{
    return ::ExportVst2(this, destination, record, b64Bit);
}

bool CInstCustom::ExportVst3(const CString& destination, const CExportVst3Settings& record, bool b64Bit)
{
    return ::ExportVst3(this, destination, record, b64Bit);
}

void CInstCustom::WriteExeArchive(CArchive& ar, const CExportExeSettings& record, bool b64Bit)
{
    ::WriteExeArchive(this, ar, record, b64Bit);
}

void CInstCustom::WriteVst2Archive(CArchive& ar, const CExportVst2Settings& record, bool b64Bit)
{
    ::WriteVst2Archive(this, ar, record, b64Bit);
}

void CInstCustom::WriteVst3Archive(CArchive& ar, const CExportVst3Settings& record, bool b64Bit)
{
    ::WriteVst3Archive(this, ar, record, b64Bit);
}

void CInstCustom::AddSdkModuleEntries(CBundleWriter& writer, bool b64Bit)
{
    ::AddSdkModuleEntries(this, writer, b64Bit);
}
