#pragma once
// Export of one module as a plug-in or executable file: the module's archive, zipped, plus the
// embedded files, appended as a bundle to a copy of the runtime template. Main thread.

#include <functional>
#include <string>
#include <vector>

#include "editor/support/ExportSettings.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/CString.h"

class CInst;
class CInstCustom;
class CBundleWriter;
class CPluginHeader;
class CSdkModule;

// The archive writers over the plugin/PluginArchive.h layouts. Archive errors propagate.
void WriteVst3Archive(CInstCustom* pModule, CArchive& ar, const CExportVst3Settings& record, bool b64Bit);
void WriteVst2Archive(CInstCustom* pModule, CArchive& ar, const CExportVst2Settings& record, bool b64Bit);
void WriteExeArchive(CInstCustom* pModule, CArchive& ar, const CExportExeSettings& record, bool b64Bit);

// The header a plug-in export writes for the module (everything but the record's identity).
CPluginHeader MakeModulePluginHeader(CInstCustom* pModule, bool bVst3, bool b64Bit);

// True when the file was made. A failure shows the kind's warning (string 11201, 11199, or
// "Couldn't create Executable!") and answers false; nothing is written then. Each export runs a
// progress counter registered as the engine's m_pLoadProgress; cancelled, the export answers false
// after the archive step, with no message and no file touched.
bool ExportVst3(CInstCustom* pModule, const CString& destination, const CExportVst3Settings& record, bool b64Bit);
bool ExportVst2(CInstCustom* pModule, const CString& destination, const CExportVst2Settings& record, bool b64Bit);
bool ExportExe(CInstCustom* pModule, const CString& destination, const CExportExeSettings& record, bool b64Bit);

// The shared object inside a VST 3 bundle folder: BUNDLE/Contents/x86_64-linux/NAME.so for
// BUNDLE = .../NAME.vst3. The export's target checks apply to this file.
CString GetVst3BundleBinaryPath(const CString& bundle);

// ExportVst3 from an explicit template file (the application folder's is GetVst3TemplatePath).
// destination is the bundle folder NAME.vst3; the template and the bundle go to its binary.
bool ExportVst3FromTemplate(CInstCustom* pModule, const CString& templatePath, const CString& destination,
                            const CExportVst3Settings& record, bool b64Bit);

// True when the file is a VST 3 plug-in template: an x86-64 shared object exporting the entry
// points hosts look up; else false with the reason. Any thread.
bool CheckVst3Template(const char* pszPath, std::string* pReason);

// ExportVst2 from an explicit template file (the application folder's is GetVst2TemplatePath). A
// template without the entry point fails as any failed export does, before anything is written.
bool ExportVst2FromTemplate(CInstCustom* pModule, const CString& templatePath, const CString& destination,
                            const CExportVst2Settings& record, bool b64Bit);

// True when the file is a VST 2 plug-in template: an x86-64 shared object exporting the entry
// point under both names hosts look up; else false with the reason. Any thread.
bool CheckVst2Template(const char* pszPath, std::string* pReason);

// The files an executable export takes from the application folder (ExportExe), or a test's.
struct CExeExportFiles {
    CString templatePath;
    CString packerPath;
    CString packerFolder;   // the packer's working folder
};
CExeExportFiles GetExeExportFiles(bool b64Bit);

// ExportExe over explicit files. The template is copied to a working copy of its own in the user
// data folder ("exesrc-XXXXXX.dll"), which gets the record's icon (when that file exists) and the
// packer run, and is deleted after.
bool ExportExeFromFiles(CInstCustom* pModule, const CExeExportFiles& files, const CString& destination,
                        const CExportExeSettings& record, bool b64Bit);

// One SDK module an export embeds: its name, the file it was loaded from and its embed kind.
struct CSdkModuleEmbed {
    CString name;
    CString path;
    UINT32 embedKind = 0;
};

// The module files beside each path with the target's extension (".qn64" / ".qn32"): kind 0 as a
// memory image, kind 2 never, other kinds as files. Kind 2 and missing files are listed in one
// message box (string 11205 followed by the names, one a line).
void AddSdkModuleFileEntries(CBundleWriter& writer, const std::vector<CSdkModuleEmbed>& modules, bool b64Bit);

// The loaded module of an SDK component (type 700); the component class installs it. Until then,
// and for a component without a module, the answer is null and the component is skipped.
using SdkModuleOfInstProc = const CSdkModule* (*)(CInst* pInst);
void SetSdkModuleOfInst(SdkModuleOfInstProc pfn);

// The SDK module files of the module's tree, depth first in contents order, one entry per component.
void AddSdkModuleEntries(CInstCustom* pModule, CBundleWriter& writer, bool b64Bit);

// The Ruby library files under appFolder's "RubyInc" and "RubyBin64"/"RubyBin32" (names relative
// to appFolder, '\' separated), or only the ".rb" files the interpreter has loaded (named after
// the first load-path folder that holds them); then appFolder's "cert.pem". Files that cannot be
// opened drop out; a name with an empty, "." or ".." part is left out with a debug line.
void AddRubyLibraryEntries(CBundleWriter& writer, const CString& appFolder, bool bLoadedOnly, bool b64Bit);

// The interpreter thread's work items: runs work there under the item's name and waits for it;
// false when the interpreter did not run it (not running, switched off, busy). The interpreter
// installs it; until then nothing runs and the loaded-files lists stay empty.
using RubyWorkItemRunner = bool (*)(const char* pszName, const std::function<void()>& work);
void SetRubyWorkItemRunner(RubyWorkItemRunner pfn);
// The texts of a global Ruby array, each element as text; nothing for a global that is not an
// array. Interpreter thread; installed by the interpreter.
using RubyGlobalStringsReader = void (*)(const char* pszGlobal, std::vector<CString>& out);
void SetRubyGlobalStringsReader(RubyGlobalStringsReader pfn);
// The work item "GetLoadedLibs": $LOADED_FEATURES into the first list, $LOAD_PATH into the second.
void CollectLoadedRubyFiles(std::vector<CString>& features, std::vector<CString>& loadPath);
