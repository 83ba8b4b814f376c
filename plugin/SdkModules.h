#pragma once
// SDK modules: native libraries (".qn64") exporting QnSdkMain, loaded from a module folder or from
// an image the bundle carried, each described to the editor by a type-700 descriptor. Modules are
// Linux shared objects, so QnSdkMain uses the platform's own calling convention.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/Library.h"
#include "platform/win32/Types.h"

class CInstSymbol;

constexpr int kSdkModuleTypeId = 700;
constexpr const char* kSdkModuleExtension = ".qn64";
// More connectors than any face can show: a module claiming more is refused before allocating.
constexpr UINT32 kSdkMaxConnectors = 256;

// Records shared with the module by address (64-bit layout); texts are NUL-terminated in place.
struct QnSdkInfo {
    UINT32 m_reserved;
    UINT32 m_embedKind;      // 0 loadable from memory, 2 not embeddable, other values embedded as a file
    char m_name[128];
    char m_description[256];
    char m_title[32];
    UINT32 m_nInputs;
    UINT32 m_nOutputs;
    UINT32 m_nTimerMs;
    BYTE m_moduleOwned[256];
};
static_assert(sizeof(QnSdkInfo) == 692);

struct QnSdkConnector {
    INT32 m_type;
    char m_label[16];
    char m_name[64];
    BYTE m_bTriggerOnLink;   // inputs only
    BYTE m_moduleOwned[259];
};
static_assert(sizeof(QnSdkConnector) == 344);

struct QnSdkConnectorLists {
    QnSdkConnector* m_pInputs;
    QnSdkConnector* m_pOutputs;
};

// Call codes of QnSdkMain made by the loader.
enum : int { kSdkInit = 0, kSdkExit = 1, kSdkGetInfo = 2, kSdkGetConnectors = 3 };

using QnSdkMainProc = BYTE (*)(int nCode, void* pData);

class CSdkModule {
public:
    explicit CSdkModule(const CString& name);
    // Unloads.
    ~CSdkModule();
    CSdkModule(const CSdkModule&) = delete;
    CSdkModule& operator=(const CSdkModule&) = delete;

    // Code 1 when code 0 succeeded, then frees the library, the info and the descriptor.
    void Unload();

    const CString& GetName() const { return m_name; }
    // The file it was loaded from; "" for a bundle image.
    const CString& GetPath() const { return m_path; }
    QnSdkMainProc GetEntryPoint() const { return m_pMain; }
    const QnSdkInfo& GetInfo() const { return m_info; }
    UINT32 GetEmbedKind() const { return m_info.m_embedKind; }
    const CInstSymbol* GetSymbol() const { return m_pSymbol.get(); }
    const std::vector<QnSdkConnector>& GetInputs() const { return m_inputs; }
    const std::vector<QnSdkConnector>& GetOutputs() const { return m_outputs; }
    bool IsInputTriggeredOnLink(int i) const;
    int GetStreamInputCount() const { return m_nStreamInputs; }
    int GetStreamOutputCount() const { return m_nStreamOutputs; }

private:
    friend bool LoadSdkModule(CSdkModule& module, HMODULE hLibrary, const CString& path, CString* pError);

    CString m_name;
    CString m_path;
    HMODULE m_hLibrary = nullptr;
    QnSdkMainProc m_pMain = nullptr;
    bool m_bInitialised = false;
    QnSdkInfo m_info{};
    std::vector<QnSdkConnector> m_inputs;
    std::vector<QnSdkConnector> m_outputs;
    std::unique_ptr<CInstSymbol> m_pSymbol;
    int m_nStreamInputs = 0;
    int m_nStreamOutputs = 0;
};

// Takes the library (freed on failure): codes 0, 2 and 3, then the descriptor and the counts. Any
// zero answer, a missing entry point, counts above kSdkMaxConnectors or an unknown connector type
// reject the module (false, with the reason in pError).
bool LoadSdkModule(CSdkModule& module, HMODULE hLibrary, const CString& path, CString* pError = nullptr);

// A plain module name: not empty, no separator, no drive colon, not "." or "..", no NUL.
bool IsPlainSdkModuleName(const CString& name);

class CSdkModuleRegistry {
public:
    CSdkModuleRegistry() = default;
    ~CSdkModuleRegistry();
    CSdkModuleRegistry(const CSdkModuleRegistry&) = delete;
    CSdkModuleRegistry& operator=(const CSdkModuleRegistry&) = delete;

    // A module image from the bundle under its entry name ("<name>.qn64"); the first of a name
    // wins (false for a later one). Main thread, at start-up.
    bool RegisterImage(const CString& entryName, std::vector<BYTE> image);
    // The loaded module of that name, loading it on first use from the bundle image
    // "<name>.qn64", else from "<name>.qn64" in the module folders; null when it is not a plain
    // name, cannot be found or is rejected. Any thread; first loads are serialised.
    CSdkModule* GetModule(const CString& name);
    // Unloads every module (code 1 each) and forgets the images. Main thread.
    void Clear();

    // The folders searched, in order. By default: the temporary folder (run modes 1 to 3), the
    // plug-in folder (2 and 3), the user and the application module folders (mode 0).
    void SetSearchFolders(std::vector<CString> folders);
    std::vector<CString> GetSearchFolders() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<BYTE>> m_images;
    std::map<std::string, std::unique_ptr<CSdkModule>> m_modules;
    std::vector<CString> m_folders;
    bool m_bFoldersSet = false;
};

// The process's registry.
CSdkModuleRegistry& GetSdkModuleRegistry();
