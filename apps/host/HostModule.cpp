#include "apps/host/HostModule.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/vst3/Vst3HostObjects.h"

std::string ModuleBinary(const std::string& path)
{
    struct stat st{};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return path;
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string name = folder.substr(folder.find_last_of('/') + 1);
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".vst3") == 0)
        name.resize(name.size() - 5);
    return folder + "/Contents/x86_64-linux/" + name + ".so";
}

int CHostModule::Load(const std::string& binary, const std::string& shownName)
{
    const int rc = Open(binary, shownName);
    return rc ? rc : Enter(shownName);
}

int CHostModule::Open(const std::string& binary, const std::string& shownName)
{
    Unload();
    m_pLib = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_pLib) {
        std::fprintf(stderr, "quarnel-host: cannot load %s: %s\n", shownName.c_str(), dlerror());
        return 1;
    }
    return 0;
}

int CHostModule::Enter(const std::string& shownName)
{
    auto pfnEntry = reinterpret_cast<PFN_ModuleEntry>(dlsym(m_pLib, "ModuleEntry"));
    auto pfnExit = reinterpret_cast<PFN_ModuleExit>(dlsym(m_pLib, "ModuleExit"));
    auto pfnFactory = reinterpret_cast<PFN_GetPluginFactory>(dlsym(m_pLib, "GetPluginFactory"));
    if (!pfnEntry || !pfnExit || !pfnFactory) {
        std::fprintf(stderr, "quarnel-host: %s is neither a VST 3 module nor a VST 2 plug-in\n", shownName.c_str());
        Unload();
        return 1;
    }
    if (!pfnEntry(m_pLib)) {
        std::fprintf(stderr, "quarnel-host: ModuleEntry failed\n");
        Unload();
        return 2;
    }
    m_pfnExit = pfnExit;
    m_pFactory = pfnFactory();
    if (!m_pFactory) {
        Unload();
        return 2;
    }
    return 0;
}

void CHostModule::Unload()
{
    if (m_pFactory)
        m_pFactory->release();
    m_pFactory = nullptr;
    if (m_pfnExit)
        m_pfnExit();
    m_pfnExit = nullptr;
    if (m_pLib)
        dlclose(m_pLib);
    m_pLib = nullptr;
}

bool CreateInstance(qvst::IPluginFactory* pFactory, qvst::FUnknown* pContext, SInstance& plugin)
{
    for (qvst::int32 i = 0; i < pFactory->countClasses() && !plugin.pComponent; ++i) {
        qvst::PClassInfo c{};
        if (pFactory->getClassInfo(i, &c) != qvst::kResultOk || Field(c.category) != qvst::kVstAudioEffectClass)
            continue;
        void* p = nullptr;
        if (pFactory->createInstance(c.cid, qvst::IComponent::iid.bytes, &p) == qvst::kResultOk && p)
            plugin.pComponent = static_cast<qvst::IComponent*>(p);
    }
    if (!plugin.pComponent)
        return false;
    if (plugin.pComponent->initialize(pContext) != qvst::kResultOk) {
        plugin.pComponent->release();
        plugin.pComponent = nullptr;
        return false;
    }
    plugin.pController = qvst::QueryInterface<qvst::IEditController>(plugin.pComponent);
    qvst::TUID controllerId = {};
    void* p = nullptr;
    if (!plugin.pController && plugin.pComponent->getControllerClassId(controllerId) == qvst::kResultOk &&
        pFactory->createInstance(controllerId, qvst::IEditController::iid.bytes, &p) == qvst::kResultOk && p) {
        plugin.pController = static_cast<qvst::IEditController*>(p);
        plugin.bSeparateController = true;
        if (plugin.pController->initialize(pContext) != qvst::kResultOk) {
            plugin.pController->release();
            plugin.pController = nullptr;
        }
    }
    if (plugin.bSeparateController && plugin.pController) {
        plugin.pComponentPoint = qvst::QueryInterface<qvst::IConnectionPoint>(plugin.pComponent);
        plugin.pControllerPoint = qvst::QueryInterface<qvst::IConnectionPoint>(plugin.pController);
        if (plugin.pComponentPoint && plugin.pControllerPoint) {
            plugin.pComponentPoint->connect(plugin.pControllerPoint);
            plugin.pControllerPoint->connect(plugin.pComponentPoint);
        }
        // The controller starts from the component's state.
        qvst::CHostMemoryStream state;
        if (plugin.pComponent->getState(&state) == qvst::kResultOk) {
            state.m_position = 0;
            plugin.pController->setComponentState(&state);
        }
    }
    return true;
}

void DestroyInstance(SInstance& plugin)
{
    if (plugin.pComponentPoint && plugin.pControllerPoint) {
        plugin.pComponentPoint->disconnect(plugin.pControllerPoint);
        plugin.pControllerPoint->disconnect(plugin.pComponentPoint);
    }
    for (qvst::IConnectionPoint* p : {plugin.pComponentPoint, plugin.pControllerPoint})
        if (p)
            p->release();
    if (plugin.pController) {
        plugin.pController->setComponentHandler(nullptr);
        if (plugin.bSeparateController)
            plugin.pController->terminate();
        plugin.pController->release();
    }
    plugin.pComponent->terminate();
    plugin.pComponent->release();
    plugin = SInstance();
}

std::vector<int> AudioBuses(qvst::IComponent* pComponent, qvst::BusDirection dir)
{
    std::vector<int> channels;
    const qvst::int32 n = pComponent->getBusCount(qvst::kAudio, dir);
    for (qvst::int32 b = 0; b < n; ++b) {
        qvst::BusInfo bus{};
        channels.push_back(pComponent->getBusInfo(qvst::kAudio, dir, b, bus) == qvst::kResultOk ? std::max(bus.channelCount, 0) : 0);
        pComponent->activateBus(qvst::kAudio, dir, b, 1);
    }
    return channels;
}

qvst::SpeakerArrangement ArrangementOf(int n)
{
    return n == 1 ? qvst::kMono : n == 2 ? qvst::kStereo : n >= 64 ? ~0ull : (1ull << n) - 1;
}

SBuses::SBuses(const std::vector<int>& channels, int block)
{
    for (int n : channels) {
        samples.emplace_back(n, std::vector<float>(block));
        pointers.emplace_back();
        for (auto& c : samples.back())
            pointers.back().push_back(c.data());
    }
    for (auto& p : pointers) {
        qvst::AudioBusBuffers b{};
        b.numChannels = static_cast<qvst::int32>(p.size());
        b.channelBuffers32 = p.data();
        buses.push_back(b);
    }
}
