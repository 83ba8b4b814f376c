#include "plugin/SdkModules.h"

#include <cstring>
#include <exception>

#include "core/ConnectorTypes.h"
#include "core/InstSymbol.h"
#include "core/SymbolTable.h"
#include "editor/support/FacePrimitives.h"
#include "platform/win32/FileSystem.h"
#include "plugin/Paths.h"
#include "plugin/RunMode.h"
#include "plugin/TempFolder.h"

namespace {

// A module may leave a fixed text without its terminator.
CString FixedText(const char* p, size_t nMax)
{
    return CString(p, static_cast<int>(strnlen(p, nMax)));
}

void SetError(CString* pError, const CString& text)
{
    if (pError)
        *pError = text;
}

bool IsStreamType(int type)
{
    return IsConnectorTypeInGroup(type, kGroupStream);
}

}  // namespace

CSdkModule::CSdkModule(const CString& name) : m_name(name) {}

CSdkModule::~CSdkModule()
{
    Unload();
}

void CSdkModule::Unload()
{
    if (m_bInitialised && m_pMain)
        m_pMain(kSdkExit, nullptr);
    m_bInitialised = false;
    m_pMain = nullptr;
    if (m_hLibrary)
        FreeLibrary(m_hLibrary);
    m_hLibrary = nullptr;
    m_info = QnSdkInfo{};
    m_inputs.clear();
    m_outputs.clear();
    m_pSymbol.reset();
    m_nStreamInputs = 0;
    m_nStreamOutputs = 0;
}

bool CSdkModule::IsInputTriggeredOnLink(int i) const
{
    return i >= 0 && static_cast<size_t>(i) < m_inputs.size() && m_inputs[static_cast<size_t>(i)].m_bTriggerOnLink != 0;
}

bool LoadSdkModule(CSdkModule& module, HMODULE hLibrary, const CString& path, CString* pError)
{
    module.Unload();
    if (!hLibrary) {
        SetError(pError, "no library");
        return false;
    }
    module.m_hLibrary = hLibrary;
    module.m_path = path;
    auto reject = [&](const char* pszWhy) {
        SetError(pError, CString(pszWhy));
        module.Unload();
        return false;
    };
    module.m_pMain = reinterpret_cast<QnSdkMainProc>(GetProcAddress(hLibrary, "QnSdkMain"));
    if (!module.m_pMain)
        return reject("no entry point QnSdkMain");
    if (!module.m_pMain(kSdkInit, nullptr))
        return reject("the module refused to start (code 0)");
    module.m_bInitialised = true;

    QnSdkInfo info{};
    if (!module.m_pMain(kSdkGetInfo, &info))
        return reject("the module gave no information (code 2)");
    module.m_info = info;
    if (info.m_nInputs > kSdkMaxConnectors || info.m_nOutputs > kSdkMaxConnectors)
        return reject("the module claims too many connectors");
    module.m_inputs.assign(info.m_nInputs, QnSdkConnector{});
    module.m_outputs.assign(info.m_nOutputs, QnSdkConnector{});
    QnSdkConnectorLists lists{module.m_inputs.data(), module.m_outputs.data()};
    if (!module.m_pMain(kSdkGetConnectors, &lists))
        return reject("the module gave no connectors (code 3)");

    try {
        auto pSymbol = std::make_unique<CInstSymbol>(kSdkModuleTypeId);
        pSymbol->SetTitle(FixedText(info.m_title, sizeof info.m_title), true);
        pSymbol->AddFlags(kSymbolFlagSdkModule);
        int row = 1;
        for (const QnSdkConnector& c : module.m_inputs) {
            if (!GetConnectorSymbol(c.m_type))
                return reject("the module names an unknown connector type");
            pSymbol->AddLabelledInput(row++, c.m_type, FixedText(c.m_label, sizeof c.m_label),
                                      FixedText(c.m_name, sizeof c.m_name), 0.0f);
            module.m_nStreamInputs += IsStreamType(c.m_type) ? 1 : 0;
        }
        row = 1;
        for (const QnSdkConnector& c : module.m_outputs) {
            if (!GetConnectorSymbol(c.m_type))
                return reject("the module names an unknown connector type");
            pSymbol->AddLabelledOutput(row++, c.m_type, FixedText(c.m_label, sizeof c.m_label),
                                       FixedText(c.m_name, sizeof c.m_name), 0.0f);
            module.m_nStreamOutputs += IsStreamType(c.m_type) ? 1 : 0;
        }
        LayoutInstSymbol(MakeSymbolMeasurer().get(), pSymbol.get());
        module.m_pSymbol = std::move(pSymbol);
    } catch (const std::exception& e) {
        SetError(pError, CString(e.what()));
        module.Unload();
        return false;
    }
    return true;
}

bool IsPlainSdkModuleName(const CString& name)
{
    const std::string& s = name.str();
    if (s.empty() || s == "." || s == "..")
        return false;
    return s.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

CSdkModuleRegistry::~CSdkModuleRegistry()
{
    Clear();
}

bool CSdkModuleRegistry::RegisterImage(const CString& entryName, std::vector<BYTE> image)
{
    if (!IsPlainSdkModuleName(entryName))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_images.emplace(entryName.str(), std::move(image)).second;
}

CSdkModule* CSdkModuleRegistry::GetModule(const CString& name)
{
    if (!IsPlainSdkModuleName(name))
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (auto it = m_modules.find(name.str()); it != m_modules.end())
        return it->second.get();

    const std::string fileName = name.str() + kSdkModuleExtension;
    auto pModule = std::make_unique<CSdkModule>(name);
    bool bLoaded = false;
    if (auto it = m_images.find(fileName); it != m_images.end()) {
        HMODULE h = LoadLibraryFromMemory(it->second.data(), it->second.size(), fileName.c_str());
        bLoaded = h && LoadSdkModule(*pModule, h, CString(), nullptr);
    } else {
        const std::vector<CString> folders = m_bFoldersSet ? m_folders : GetSearchFolders();
        for (const CString& folder : folders) {
            if (folder.IsEmpty())
                continue;
            const std::string path = ToNativePath(folder.GetString()) + "/" + fileName;
            if (!FileExists(CString(path)))
                continue;
            HMODULE h = LoadLibrary(path.c_str());
            bLoaded = h && LoadSdkModule(*pModule, h, CString(path), nullptr);
            break;
        }
    }
    if (!bLoaded)
        return nullptr;
    CSdkModule* p = pModule.get();
    m_modules.emplace(name.str(), std::move(pModule));
    return p;
}

void CSdkModuleRegistry::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& [name, pModule] : m_modules)
        pModule->Unload();
    m_modules.clear();
    m_images.clear();
}

void CSdkModuleRegistry::SetSearchFolders(std::vector<CString> folders)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_folders = std::move(folders);
    m_bFoldersSet = true;
}

std::vector<CString> CSdkModuleRegistry::GetSearchFolders() const
{
    if (m_bFoldersSet)
        return m_folders;
    std::vector<CString> folders;
    const int mode = GetRunMode();
    if (mode >= 1 && mode <= 3)
        folders.push_back(GetProcessTempFolder().GetPath());
    if (mode == 2 || mode == 3)
        folders.push_back(GetPluginFolder());
    if (mode == 0) {
        folders.push_back(GetUserModulesFolder());
        folders.push_back(GetModulesFolder());
    }
    return folders;
}

CSdkModuleRegistry& GetSdkModuleRegistry()
{
    static CSdkModuleRegistry registry;
    return registry;
}
