// The view window's dialog: empty, 100 x 100 dialog units, a popup with a caption, a system menu
// and a sizing border; the view component sizes it and draws into it.

#include "platform/win32/Resources.h"

namespace {

const char kViewWindow[] = R"(DIALOG 0, 0, 100, 100
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME
CAPTION ""
FONT 8, "MS Shell Dlg"
BEGIN
END
)";

const ResourceRegistrar g_viewWindow(RT_DIALOG, 5000, kViewWindow, sizeof kViewWindow - 1);

}  // namespace
