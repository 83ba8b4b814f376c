#include "plugin/AppStartup.h"

#include <chrono>
#include <thread>

#include "asm/AssemblerSeams.h"
#include "core/InstCustom.h"
#include "core/PropertyInsts.h"
#include "editor/support/Styles.h"
#include "engine/AudioDevices.h"
#include "platform/Check.h"
#include "platform/win32/Window.h"
#include "plugin/AppSettings.h"
#include "plugin/RunMode.h"
#include "plugin/SchematicFile.h"
#include "sequencer/SeqManager.h"

void StartApplication(int runMode)
{
    static bool s_bStarted = false;
    if (s_bStarted)
        return;
    s_bStarted = true;
    SetUserInterfaceThread();
    SetRunMode(runMode);
    // Preferences and styles come first: the seams and the first engine read them.
    GetAppSettings().Load();
    LoadSchematicStyles();
    LoadUiStyles();
    InstallModuleSeams();
    InstallPropertyLinkSeams();
    InstallAssemblerSeams();
    InstallSequencerSeams();
    InstallSchematicFileSeams();
    InstallAudioDeviceSeams();
}

bool RunApplicationLoop(int holdMs, bool (*pfnStop)(void* pContext), void* pContext)
{
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(holdMs < 0 ? 0 : holdMs);
    for (;;) {
        if (PumpMessages())
            return true;
        if (pfnStop && pfnStop(pContext))
            return false;
        if (holdMs >= 0 && Clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
