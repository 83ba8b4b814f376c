// SVG text, as a file or a schematic's property gives it, read into shapes.
#include "FuzzSupport.h"
#include "components/gui/SvgReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    std::unique_ptr<SSvgImage> pImage = ParseSvg(reinterpret_cast<const char*>(pData), nSize);
    (void)pImage;
    return 0;
}
