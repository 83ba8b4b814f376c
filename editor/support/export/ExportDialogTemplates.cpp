// The templates of the export dialogs and of the two plug-in pages. A combo box's height is its
// closed field: the control draws the whole window as the field and opens its list as a popup.

#include "platform/win32/Resources.h"

namespace {

const char kExportExe[] = R"(DIALOG 0, 0, 330, 300
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER
CAPTION "Export Executable"
FONT 8, "MS Shell Dlg"
BEGIN
  CONTROL "Targets", 8701, "Static", SS_LEFT, 7, 7, 150, 10
  CONTROL "32-bit", 8702, "Static", SS_LEFT, 7, 20, 150, 10
  CONTROL "64-bit", 8703, "Static", SS_LEFT, 167, 20, 150, 10
  CONTROL "Export 32-bit", 8707, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 33, 150, 10
  CONTROL "Export 64-bit", 8708, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 167, 33, 150, 10
  CONTROL "", 8709, "Static", SS_ICON, 7, 47, 24, 24
  CONTROL "", 8710, "Static", SS_ICON, 167, 47, 24, 24
  CONTROL "Icon...", 8711, "Button", WS_TABSTOP | BS_PUSHBUTTON, 37, 47, 50, 14
  CONTROL "Icon...", 8712, "Button", WS_TABSTOP | BS_PUSHBUTTON, 197, 47, 50, 14
  CONTROL "Default", 8713, "Button", WS_TABSTOP | BS_PUSHBUTTON, 92, 47, 50, 14
  CONTROL "Default", 8714, "Button", WS_TABSTOP | BS_PUSHBUTTON, 252, 47, 50, 14
  CONTROL "", 8715, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 77, 125, 14
  CONTROL "", 8716, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 167, 77, 125, 14
  CONTROL "...", 8717, "Button", WS_TABSTOP | BS_PUSHBUTTON, 135, 77, 20, 14
  CONTROL "...", 8718, "Button", WS_TABSTOP | BS_PUSHBUTTON, 295, 77, 20, 14
  CONTROL "Launch when done", 8723, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 95, 150, 10
  CONTROL "Launch when done", 8724, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 167, 95, 150, 10
  CONTROL "Name", 8704, "Static", SS_LEFT, 7, 112, 150, 10
  CONTROL "", 8719, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 124, 308, 14
  CONTROL "Options", 8705, "Static", SS_LEFT, 7, 144, 150, 10
  CONTROL "Start full screen", 8720, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 157, 150, 10
  CONTROL "Esc key quits", 8721, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 167, 157, 150, 10
  CONTROL "Right-click menu", 8722, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 170, 150, 10
  CONTROL "Compress the program", 8725, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 167, 170, 150, 10
  CONTROL "Embed all module files", 8726, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 183, 150, 10
  CONTROL "MIDI and audio devices menu", 8727, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 167, 183, 150, 10
  CONTROL "Wave-table cache files", 8728, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 196, 150, 10
  CONTROL "Start the default audio", 8729, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 167, 196, 150, 10
  CONTROL "Loading screen", 8730, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 209, 150, 10
  CONTROL "Ruby libraries", 8706, "Static", SS_LEFT, 7, 228, 150, 10
  CONTROL "Embed Ruby libraries", 8732, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 241, 110, 10
  CONTROL "", 8731, "ComboBox", WS_TABSTOP | 0x0003, 122, 239, 150, 14
  CONTROL "", 8733, "Static", SS_LEFT, 7, 260, 195, 20
  CONTROL "Export", 1, "Button", WS_TABSTOP | BS_DEFPUSHBUTTON, 210, 278, 50, 14
  CONTROL "Cancel", 2, "Button", WS_TABSTOP | BS_PUSHBUTTON, 265, 278, 50, 14
END
)";

const char kExportVst[] = R"(DIALOG 0, 0, 340, 300
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER
CAPTION "Export Plug-in"
FONT 8, "MS Shell Dlg"
BEGIN
  CONTROL "", 8801, "SysTabControl32", WS_TABSTOP, 5, 5, 330, 270
  CONTROL "Cancel", 2, "Button", WS_TABSTOP | BS_PUSHBUTTON, 285, 280, 50, 14
END
)";

const char kExportVst2[] = R"(DIALOG 0, 0, 320, 250
STYLE WS_CHILD | DS_CONTROL
FONT 8, "MS Shell Dlg"
BEGIN
  CONTROL "Targets", 8903, "Static", SS_LEFT, 7, 5, 150, 10
  CONTROL "Export 32-bit", 8907, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 18, 140, 10
  CONTROL "Export 64-bit", 8908, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 160, 18, 140, 10
  CONTROL "", 8914, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 31, 120, 14
  CONTROL "", 8915, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 160, 31, 120, 14
  CONTROL "...", 8916, "Button", WS_TABSTOP | BS_PUSHBUTTON, 130, 31, 20, 14
  CONTROL "...", 8917, "Button", WS_TABSTOP | BS_PUSHBUTTON, 283, 31, 20, 14
  CONTROL "Launch the test host", 8922, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 49, 140, 10
  CONTROL "Launch the test host", 8923, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 160, 49, 140, 10
  CONTROL "Plug-in", 8904, "Static", SS_LEFT, 7, 66, 150, 10
  CONTROL "", 8909, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 79, 140, 14
  CONTROL "", 8910, "ComboBox", WS_TABSTOP | 0x0003, 160, 79, 100, 14
  CONTROL "", 8912, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 97, 140, 14
  CONTROL "", 8913, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 160, 97, 40, 14
  CONTROL "", 8918, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 115, 40, 14
  CONTROL "New id", 8919, "Button", WS_TABSTOP | BS_PUSHBUTTON, 52, 115, 50, 14
  CONTROL "Options", 8905, "Static", SS_LEFT, 7, 136, 150, 10
  CONTROL "Wave-table cache files", 8920, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 149, 140, 10
  CONTROL "Embed all module files", 8921, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 160, 149, 140, 10
  CONTROL "Ruby libraries", 8906, "Static", SS_LEFT, 7, 166, 150, 10
  CONTROL "Embed Ruby libraries", 8902, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 179, 110, 10
  CONTROL "", 8901, "ComboBox", WS_TABSTOP | 0x0003, 122, 177, 150, 14
  CONTROL "", 8925, "Static", SS_LEFT, 7, 224, 225, 20
  CONTROL "Export VST2", 8924, "Button", WS_TABSTOP | BS_PUSHBUTTON, 240, 228, 70, 14
END
)";

const char kExportVst3[] = R"(DIALOG 0, 0, 320, 250
STYLE WS_CHILD | DS_CONTROL
FONT 8, "MS Shell Dlg"
BEGIN
  CONTROL "Targets", 9003, "Static", SS_LEFT, 7, 5, 150, 10
  CONTROL "Export 32-bit", 9007, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 18, 140, 10
  CONTROL "Export 64-bit", 9008, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 160, 18, 140, 10
  CONTROL "", 9014, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 31, 120, 14
  CONTROL "", 9015, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 160, 31, 120, 14
  CONTROL "...", 9016, "Button", WS_TABSTOP | BS_PUSHBUTTON, 130, 31, 20, 14
  CONTROL "...", 9017, "Button", WS_TABSTOP | BS_PUSHBUTTON, 283, 31, 20, 14
  CONTROL "Launch the test host", 9024, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 49, 140, 10
  CONTROL "Launch the test host", 9025, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 160, 49, 140, 10
  CONTROL "Plug-in", 9004, "Static", SS_LEFT, 7, 66, 150, 10
  CONTROL "", 9009, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 79, 140, 14
  CONTROL "", 9010, "ComboBox", WS_TABSTOP | 0x0003, 160, 79, 140, 14
  CONTROL "", 9012, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 97, 140, 14
  CONTROL "", 9013, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 160, 97, 40, 14
  CONTROL "", 9018, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 115, 140, 14
  CONTROL "", 9019, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 160, 115, 140, 14
  CONTROL "", 9020, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 133, 200, 14
  CONTROL "New id", 8921, "Button", WS_TABSTOP | BS_PUSHBUTTON, 212, 133, 50, 14
  CONTROL "Options", 9005, "Static", SS_LEFT, 7, 152, 150, 10
  CONTROL "Wave-table cache files", 9022, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 165, 140, 10
  CONTROL "Embed all module files", 9023, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 160, 165, 140, 10
  CONTROL "Host may resize the editor", 9026, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 178, 140, 10
  CONTROL "Ruby libraries", 9006, "Static", SS_LEFT, 7, 194, 150, 10
  CONTROL "Embed Ruby libraries", 9002, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 207, 110, 10
  CONTROL "", 9001, "ComboBox", WS_TABSTOP | 0x0003, 122, 205, 150, 14
  CONTROL "", 9028, "Static", SS_LEFT, 7, 224, 225, 20
  CONTROL "Export VST3", 9027, "Button", WS_TABSTOP | BS_PUSHBUTTON, 240, 228, 70, 14
END
)";

const ResourceRegistrar g_exportExe(RT_DIALOG, 8700, kExportExe, sizeof kExportExe - 1);
const ResourceRegistrar g_exportVst(RT_DIALOG, 8800, kExportVst, sizeof kExportVst - 1);
const ResourceRegistrar g_exportVst2(RT_DIALOG, 8900, kExportVst2, sizeof kExportVst2 - 1);
const ResourceRegistrar g_exportVst3(RT_DIALOG, 9000, kExportVst3, sizeof kExportVst3 - 1);

}  // namespace
