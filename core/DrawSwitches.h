#pragma once
// Process-wide switches that the toolbox turns off while it draws its pictures or writes module
// files. Main thread.

// Components draw their connectors (on by default).
extern bool g_drawConnectors;
// Modules draw their label (on by default).
extern bool g_drawModuleLabels;
// Bitmap components write an index into the engine's bitmap store (on by default); off, they write
// the picture itself, which module files need since they carry no store.
extern bool g_useSharedBitmapStore;
