#include "editor/support/BitmapSaveMode.h"

#include "core/DrawSwitches.h"

bool SaveBitmapsByStoreIndex() { return g_useSharedBitmapStore; }

void SetSaveBitmapsByStoreIndex(bool bByIndex) { g_useSharedBitmapStore = bByIndex; }
