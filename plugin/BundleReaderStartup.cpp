#include <stdexcept>

#include "plugin/BundleReader.h"
#include "plugin/SdkModules.h"
#include "plugin/TempFolder.h"

std::vector<BYTE> LoadBundle(const CString& path, CTempFolder& folder, CSdkModuleRegistry& registry)
{
    if (!folder.Create())
        throw std::runtime_error("The temporary folder cannot be created");
    CBundleContents contents;
    ReadBundleFile(path, folder.GetPath(), contents);
    for (CBundleImage& image : contents.m_sdkImages)
        registry.RegisterImage(image.m_name, std::move(image.m_data));
    return std::move(contents.m_schematic);
}

std::vector<BYTE> LoadProcessBundle()
{
    return LoadBundle(GetOwnBinaryPath(), GetProcessTempFolder(), GetSdkModuleRegistry());
}
