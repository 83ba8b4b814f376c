#include "editor/support/BitmapSaveMode.h"

namespace {

bool g_bByStoreIndex = true;

} // namespace

bool SaveBitmapsByStoreIndex() { return g_bByStoreIndex; }

void SetSaveBitmapsByStoreIndex(bool bByIndex) { g_bByStoreIndex = bByIndex; }
