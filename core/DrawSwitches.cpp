#include "core/DrawSwitches.h"

bool g_drawConnectors = true;
bool g_drawModuleLabels = true;
bool g_useSharedBitmapStore = true;
