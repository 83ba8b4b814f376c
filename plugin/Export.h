#pragma once
// Export of one module as a plug-in or executable file: the module's archive, zipped, plus the
// embedded files, appended as a bundle to a copy of the runtime template. Main thread.

#include <vector>

#include "editor/support/ExportSettings.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/CString.h"

class CInstCustom;
class CBundleWriter;
class CPluginHeader;

// The archive writers over the plugin/PluginArchive.h layouts. Archive errors propagate.
void WriteVst3Archive(CInstCustom* pModule, CArchive& ar, const CExportVst3Settings& record, bool b64Bit);
void WriteVst2Archive(CInstCustom* pModule, CArchive& ar, const CExportVst2Settings& record, bool b64Bit);
void WriteExeArchive(CInstCustom* pModule, CArchive& ar, const CExportExeSettings& record, bool b64Bit);

// The header a plug-in export writes for the module (everything but the record's identity).
CPluginHeader MakeModulePluginHeader(CInstCustom* pModule, bool bVst3, bool b64Bit);

// True when the file was made. A failure shows the kind's warning (string 11201, 11199, or
// "Couldn't create Executable!") and answers false; nothing is written then.
bool ExportVst3(CInstCustom* pModule, const CString& destination, const CExportVst3Settings& record, bool b64Bit);
bool ExportVst2(CInstCustom* pModule, const CString& destination, const CExportVst2Settings& record, bool b64Bit);
bool ExportExe(CInstCustom* pModule, const CString& destination, const CExportExeSettings& record, bool b64Bit);

// ExportVst3 from an explicit template file (the application folder's is GetVst3TemplatePath).
bool ExportVst3FromTemplate(CInstCustom* pModule, const CString& templatePath, const CString& destination,
                            const CExportVst3Settings& record, bool b64Bit);

// The Ruby library files under appFolder's "RubyInc" and "RubyBin64"/"RubyBin32" (names relative
// to appFolder, '\' separated), then appFolder's "cert.pem"; files that cannot be opened drop out.
// The loaded-files-only mode needs the interpreter; without one only the certificate is added.
void AddRubyLibraryEntries(CBundleWriter& writer, const CString& appFolder, bool bLoadedOnly, bool b64Bit);
