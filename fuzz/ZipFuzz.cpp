// The zip container of schematics: a zipped or plain archive opened and read to its end.
#include "FuzzSupport.h"
#include "platform/mfc/File.h"
#include "plugin/ZipContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    CMemFile file;
    if (nSize)
        file.Write(pData, static_cast<UINT>(nSize));
    file.SeekToBegin();
    FuzzTry([&] {
        CZippedArchive zip(&file, CArchive::load, kZipDefaultLevel, kZipMaxEntrySize);
        char buffer[4096];
        while (zip.GetArchive().Read(buffer, sizeof buffer) > 0) {
        }
        zip.Close();
    });
    return 0;
}
