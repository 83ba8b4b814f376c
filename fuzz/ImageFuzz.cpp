// An encoded image in memory, decoded by the decoder its first bytes pick (PNG, BMP, JPEG, GIF, TIFF,
// ICO); a decoded image is then drawn from, as the GUI components do with a loaded bitmap.
#include <cairo.h>

#include <memory>

#include "FuzzSupport.h"
#include "platform/gdiplus/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    std::unique_ptr<Gdiplus::Bitmap> pBitmap(Gdiplus::Bitmap::FromMemory(pData, nSize));
    if (pBitmap->GetLastStatus() == Gdiplus::Ok)
        if (cairo_surface_t* pSurface = pBitmap->CreateCairoSurface())
            cairo_surface_destroy(pSurface);
    return 0;
}
