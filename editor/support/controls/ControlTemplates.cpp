// The templates of the export's small windows and of the nine driver notices.

#include <array>
#include <string>

#include "editor/support/controls/DllWarnings.h"
#include "platform/win32/Resources.h"

namespace {

const char kOverwrite[] = R"(DIALOG 0, 0, 260, 70
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER
CAPTION "Replace the existing file?"
FONT 8, "MS Shell Dlg"
BEGIN
  CONTROL "", 7201, "Static", SS_LEFT, 7, 7, 246, 24
  CONTROL "Don't ask me again", 7202, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 34, 150, 10
  CONTROL "Replace", 1, "Button", WS_TABSTOP | BS_DEFPUSHBUTTON, 148, 50, 50, 14
  CONTROL "Cancel", 2, "Button", WS_TABSTOP | BS_PUSHBUTTON, 203, 50, 50, 14
END
)";

const char kProgress[] = R"(DIALOG 0, 0, 220, 62
STYLE WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER
CAPTION "Export"
FONT 8, "MS Shell Dlg"
BEGIN
  CONTROL "", 7401, "Static", SS_LEFT, 7, 7, 206, 10
  CONTROL "", 7402, "msctls_progress32", WS_BORDER, 7, 21, 206, 12
  CONTROL "Cancel", 2, "Button", WS_TABSTOP | BS_PUSHBUTTON, 163, 41, 50, 14
END
)";

const ResourceRegistrar g_overwrite(RT_DIALOG, 7200, kOverwrite, sizeof kOverwrite - 1);
const ResourceRegistrar g_progress(RT_DIALOG, 7400, kProgress, sizeof kProgress - 1);

struct SNotice {
    const char* pszCaption;
    const char* pszText;
    const char* pszLink;
};

// In the order of the driver bits.
const SNotice kNotices[9] = {
    {"Driver library (kind 1)", "A component of this module needs a driver library of kind 1.",
     "https://example.com/drivers/kind1"},
    {"Phidgets driver", "The Phidgets components need the Phidgets driver library on every computer that runs the export.",
     "https://example.com/drivers/phidgets"},
    {"Game controller driver", "The joystick and game controller components need the game controller library.",
     "https://example.com/drivers/gamecontroller"},
    {"Driver library (kind 4)", "A component of this module needs a driver library of kind 4.",
     "https://example.com/drivers/kind4"},
    {"LabJack driver", "The LabJack components need the LabJack driver library on every computer that runs the export.",
     "https://example.com/drivers/labjack"},
    {"Ximea camera driver", "The Ximea component needs the camera's driver library.", "https://example.com/drivers/ximea"},
    {"Driver library (kind 7)", "A component of this module needs a driver library of kind 7.",
     "https://example.com/drivers/kind7"},
    {"OWL driver", "The OWL component needs the OWL driver library.", "https://example.com/drivers/owl"},
    {"DMX driver", "The DMX component needs the DMX interface's driver library on every computer that runs the export.",
     "https://example.com/drivers/dmx"},
};

std::string NoticeTemplate(const SNotice& n)
{
    return std::string("DIALOG 0, 0, 240, 86\n"
                       "STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER\n"
                       "CAPTION \"") +
           n.pszCaption +
           "\"\nFONT 8, \"MS Shell Dlg\"\nBEGIN\n"
           "  CONTROL \"" + n.pszText + "\", -1, \"Static\", SS_LEFT, 7, 7, 226, 30\n"
           "  CONTROL \"" + n.pszLink + "\", 7510, \"Static\", SS_LEFT | SS_NOTIFY, 7, 40, 226, 10\n"
           "  CONTROL \"Don't show this again\", 7509, \"Button\", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 56, 150, 10\n"
           "  CONTROL \"OK\", 1, \"Button\", WS_TABSTOP | BS_DEFPUSHBUTTON, 183, 66, 50, 14\n"
           "END\n";
}

// The texts live as long as the program: the resource table keeps their addresses.
const bool g_notices = [] {
    static std::array<std::string, 9> s_texts;
    for (int bit = 0; bit < 9; ++bit) {
        s_texts[static_cast<size_t>(bit)] = NoticeTemplate(kNotices[bit]);
        RegisterResource(RT_DIALOG, kDllNoticeTemplates[bit], s_texts[static_cast<size_t>(bit)].data(),
                         s_texts[static_cast<size_t>(bit)].size());
    }
    return true;
}();

}  // namespace
