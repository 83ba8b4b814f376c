#pragma once
// The two export commands of the schematic window: the dialog, the driver notices, the overwrite
// checks, the exports of the chosen targets (32-bit first) and the launch of each made file.
// User-interface thread.

class CInstCustom;

// Nothing at all without an executable template in the application folder.
void ExportExeCommand(CInstCustom* pModule);
void ExportVstCommand(CInstCustom* pModule);
