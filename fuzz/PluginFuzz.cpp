// The whole plug-in construction from a schematic (zipped or plain), as the plug-in's start does it,
// then its state written and read back.
#include <vector>

#include "FuzzSupport.h"
#include "platform/vst3/Vst3HostObjects.h"
#include "plugin/Vst3Plugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    FuzzTry([&] {
        CVst3Plugin* pPlugin = new CVst3Plugin(std::vector<BYTE>(pData, pData + nSize));
        qvst::CHostMemoryStream state;
        qvst::IComponent& component = *pPlugin;
        if (component.getState(&state) == qvst::kResultOk) {
            state.m_position = 0;
            component.setState(&state);
        }
        pPlugin->release();
    });
    return 0;
}
