// The whole plug-in archive (header, fonts, bitmaps, the root module's record, item paths) read
// under a module of an engine.
#include "FuzzSupport.h"
#include "core/InstCustom.h"
#include "engine/Synth.h"
#include "plugin/BitmapStore.h"
#include "plugin/FontStore.h"
#include "plugin/PluginArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    CSynth synth;
    FuzzReadArchive(pData, nSize, [&](CArchive& ar) {
        CFontStore fonts;
        CBitmapStore bitmaps;
        CPluginArchiveContents contents;
        ReadPluginArchive(ar, fonts, bitmaps, synth.m_pTopModule, contents);
    });
    return 0;
}
