#pragma once
// How schematic records hold the images of bitmap-file components: as indexes into the engine's
// bitmap store, which the schematic writer stores ahead of the components (on by default), or
// inline as PNG, which module files and copied modules need because they carry no store. Main
// thread.

bool SaveBitmapsByStoreIndex();
void SetSaveBitmapsByStoreIndex(bool bByIndex);
