#pragma once
// The two export commands of the schematic window: the dialog, the driver notices, the overwrite
// checks, the exports of the chosen targets (32-bit first) and the launch of each made file.
// User-interface thread.

#include "platform/mfc/CString.h"

class CInstCustom;

// Nothing at all without an executable template in the application folder.
void ExportExeCommand(CInstCustom* pModule);
void ExportVstCommand(CInstCustom* pModule);

// The plug-in export without its dialog, for the command line: the dialog's starting values for
// the module, the folder for every target, no launch. nKind 1 is VST 2, 3 VST 3. True when the
// plug-in was made; a failure has shown its message.
bool ExportPluginWithDefaults(CInstCustom* pModule, int nKind, const CString& folder);
