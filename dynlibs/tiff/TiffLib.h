#pragma once
// The TIFF codec's table in qn-tiff.so: libtiff over memory, with the size checks made before
// pixels are allocated. Pixels are 32-bit words, 0xAARRGGBB with straight alpha, rows top first.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdiplus/Bitmap.h"

inline constexpr char kTiffLibFile[] = "qn-tiff.so";
inline constexpr char kTiffLibEntry[] = "QnTiffLibTable";

// Pixels for a width x height image, with or without alpha; Ok or the reason there are none.
using TiffAllocateFn = Gdiplus::Status (*)(void* pClient, uint32_t width, uint32_t height, bool bAlpha,
                                           uint32_t** ppPixels);

struct STiffLibTable {
    // Ok, the allocation's failure, ValueOverflow for sides past the limits, InvalidParameter for
    // a file that does not decode. After a failure the allocated pixels hold nothing of worth.
    Gdiplus::Status (*pfnDecode)(const uint8_t* pData, size_t nBytes, void* pClient, TiffAllocateFn pfnAllocate);
    // LZW-compressed RGBA; false when the library fails.
    bool (*pfnEncode)(const uint32_t* pPixels, uint32_t width, uint32_t height, std::vector<uint8_t>* pOut);
};
