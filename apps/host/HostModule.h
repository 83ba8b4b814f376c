#pragma once
// What quarnel-host does with a VST 3 module: loads its shared object and enters it, makes the
// first audio-module class with its controller, and lays out the buffers of its audio buses.
// Host main thread.

#include <string>
#include <vector>

#include "apps/host/HostedPlugin.h"
#include "platform/vst3/Vst3Interfaces.h"

// The shared object of a module path: a bundle's Linux binary, or the file itself.
std::string ModuleBinary(const std::string& path);

// The field up to its zero or its end.
template <size_t N>
std::string Field(const char (&text)[N])
{
    size_t n = 0;
    while (n < N && text[n])
        ++n;
    return std::string(text, n);
}

// A module's library, entered; left and closed when unloaded or destroyed.
class CHostModule {
public:
    CHostModule() = default;
    ~CHostModule() { Unload(); }
    CHostModule(const CHostModule&) = delete;
    CHostModule& operator=(const CHostModule&) = delete;

    // 0 when loaded, else the tool's exit code (1 not a module, 2 the module did not start), the
    // reason printed. shownName is the path as the user gave it.
    int Load(const std::string& binary, const std::string& shownName);
    // Load in two steps, for a look at the library's entry points between them: Open only opens it
    // (1 when it cannot), Enter enters it as a VST 3 module.
    int Open(const std::string& binary, const std::string& shownName);
    int Enter(const std::string& shownName);
    void Unload();
    void* GetLibrary() const { return m_pLib; }
    qvst::IPluginFactory* GetFactory() const { return m_pFactory; }

private:
    void* m_pLib = nullptr;
    PFN_ModuleExit m_pfnExit = nullptr;
    qvst::IPluginFactory* m_pFactory = nullptr;
};

// The plug-in of a module: component and controller (one object or two), initialised.
struct SInstance {
    qvst::IComponent* pComponent = nullptr;
    qvst::IEditController* pController = nullptr;
    bool bSeparateController = false;
    qvst::IConnectionPoint* pComponentPoint = nullptr;
    qvst::IConnectionPoint* pControllerPoint = nullptr;
};

// The first audio-module class, created, initialised, with its controller connected and given the
// component's state.
bool CreateInstance(qvst::IPluginFactory* pFactory, qvst::FUnknown* pContext, SInstance& plugin);
void DestroyInstance(SInstance& plugin);

// The channel counts of the audio buses in one direction, each bus activated.
std::vector<int> AudioBuses(qvst::IComponent* pComponent, qvst::BusDirection dir);
qvst::SpeakerArrangement ArrangementOf(int nChannels);

