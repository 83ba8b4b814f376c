// The small audio device components beside the device streams: the ASIO panel, the channel
// counts, the input device list and choice, and the clear-audio trigger.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "core/Connector.h"
#include "core/InstCustomFwd.h"
#include "core/InstFactory.h"
#include "engine/AudioDevices.h"
#include "engine/AudioDevicesComponents.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/audio/AudioStream.h"

namespace {

class DeviceStreamPanelsTest : public ::testing::Test {
protected:
    static std::string ConfigPath()
    {
        return (std::filesystem::temp_directory_path() / ("qn-devpanels-pcm-" + std::to_string(getpid()) + ".conf"))
            .string();
    }
    static void SetUpTestSuite()
    {
        std::ofstream(ConfigPath()) << "pcm.!default { type null }\nctl.!default { type hw card 0 }\n";
        setenv("ALSA_CONFIG_PATH", ConfigPath().c_str(), 1);
    }
    static void TearDownTestSuite() { std::filesystem::remove(ConfigPath()); }
    void TearDown() override { GetDirectSoundOutput().SetDevices(kAudioDefaultDevice, 2, kAudioNoDevice, 0); }

    std::unique_ptr<CInst> Create(WORD typeId)
    {
        return std::unique_ptr<CInst>(CreateInstById(typeId, &m_module, nullptr));
    }
    bool Listens(CInst* p) const
    {
        const auto& listeners = m_synth.GetAudioDeviceListeners();
        auto* pListener = dynamic_cast<IAudioDeviceListener*>(p);
        return pListener && std::find(listeners.begin(), listeners.end(), pListener) != listeners.end();
    }

    CSynth m_synth;
    CInstCustom m_module{0, nullptr, nullptr, &m_synth};
};

struct SClassCase {
    WORD typeId;
    bool (*pfnIsClass)(CInst*);
    bool bListens;
    int nInputs;
    int nOutputs;
};

template <class T> bool Is(CInst* p) { return dynamic_cast<T*>(p) != nullptr; }

TEST_F(DeviceStreamPanelsTest, FactoryBuildsEachClassAndListenersRegister)
{
    const SClassCase cases[] = {
        {1004, Is<CInstASIOPanel>, true, 0, 0},
        {1061, Is<CInstDirectSoundInDevices>, true, 0, 2},
        {1062, Is<CInstDirectSoundInSelect>, false, 1, 1},
        {1162, Is<CInstAudioInOuts>, true, 0, 2},
        {501, Is<CInstClearAudio>, false, 1, 0},
    };
    for (const SClassCase& c : cases) {
        std::unique_ptr<CInst> p = Create(c.typeId);
        ASSERT_NE(p, nullptr) << c.typeId;
        EXPECT_TRUE(c.pfnIsClass(p.get())) << c.typeId;
        EXPECT_EQ(p->GetTypeId(), c.typeId);
        EXPECT_EQ(p->GetInputCount(), c.nInputs) << c.typeId;
        EXPECT_EQ(p->GetOutputCount(), c.nOutputs) << c.typeId;
        EXPECT_EQ(Listens(p.get()), c.bListens) << c.typeId;
        CInst* pRaw = p.get();
        p.reset();
        const auto& listeners = m_synth.GetAudioDeviceListeners();
        for (IAudioDeviceListener* pListener : listeners)
            EXPECT_NE(dynamic_cast<CInst*>(pListener), pRaw) << c.typeId << " left registered";
    }
}

int g_resets = 0;

// The clear trigger resets the engine's sound each time, even when nothing sounded since the last
// reset; other inputs do nothing.
TEST_F(DeviceStreamPanelsTest, ClearTriggerResetsTheSoundEveryTime)
{
    SSoundSeam& seam = GetSoundSeam();
    const auto saved = seam.pfnResetSound;
    seam.pfnResetSound = [](CSynth*) { ++g_resets; };
    g_resets = 0;
    std::unique_ptr<CInst> pClear = Create(501);
    pClear->L2R_TriggerId(pClear->NewTriggerId(), 0);
    pClear->L2R_TriggerId(pClear->NewTriggerId(), 0);
    pClear->L2R_TriggerId(pClear->NewTriggerId(), 1);
    EXPECT_EQ(g_resets, 2);
    seam.pfnResetSound = saved;
}

TEST_F(DeviceStreamPanelsTest, ChannelCountsFollowTheDeviceChoice)
{
    struct SCase {
        int nOutDevice, nOutputs, nInDevice, nInputs;
        int expectedIn, expectedOut;
    } const cases[] = {
        {kAudioDefaultDevice, 2, kAudioNoDevice, 0, 0, 2},
        {kAudioDefaultDevice, 2, 3, 1, 1, 2},
        {0, 6, kAudioDefaultDevice, 2, 2, 6},
        {kAudioNoDevice, 2, 1, 2, 2, 0},
    };
    std::unique_ptr<CInst> p = Create(1162);
    auto* pCounts = dynamic_cast<CInstAudioInOuts*>(p.get());
    ASSERT_NE(pCounts, nullptr);
    for (const SCase& c : cases) {
        GetDirectSoundOutput().SetDevices(c.nOutDevice, c.nOutputs, c.nInDevice, c.nInputs);
        // Read again on the engine's notice, not before.
        m_synth.NotifyAudioDeviceChanged();
        EXPECT_EQ(pCounts->GetInputs(), c.expectedIn) << c.nInDevice;
        EXPECT_EQ(pCounts->GetOutputs(), c.expectedOut) << c.nOutDevice;
        EXPECT_EQ(p->R2L_GetInt(1, 0), c.expectedIn) << c.nInDevice;
        EXPECT_EQ(p->R2L_GetInt(1, 1), c.expectedOut) << c.nOutDevice;
    }
    GetDirectSoundOutput().SetDevices(kAudioDefaultDevice, 4, kAudioNoDevice, 0);
    m_synth.NotifyAudioStreamsChanged();
    EXPECT_EQ(pCounts->GetOutputs(), 4);
}

TEST_F(DeviceStreamPanelsTest, InputChoiceSetsTheInputDeviceOrNone)
{
    std::unique_ptr<CInst> pList = Create(1061);
    std::unique_ptr<CInst> pSelect = Create(1062);
    auto* pDevices = dynamic_cast<CInstDirectSoundInDevices*>(pList.get());
    auto* pChoice = dynamic_cast<CInstDirectSoundInSelect*>(pSelect.get());
    ASSERT_TRUE(pDevices && pChoice);
    pDevices->Init();
    const int nDevices = static_cast<int>(pDevices->GetNames().size());
    EXPECT_EQ(pDevices->R2L_GetInt(1, 0), nDevices);

    for (int position : {-1, nDevices, nDevices + 5}) {
        GetDirectSoundOutput().SetDevices(kAudioDefaultDevice, 2, 0, 2);
        pChoice->Choose(position);
        EXPECT_EQ(pChoice->GetChosen(), -1) << position;
        EXPECT_EQ(GetDirectSoundOutput().GetParams().nInputDevice, kAudioNoDevice) << position;
        EXPECT_EQ(GetDirectSoundOutput().GetParams().nInputs, 0) << position;
        // The output side stays as it was.
        EXPECT_EQ(GetDirectSoundOutput().GetParams().nOutputs, 2) << position;
    }
    // A trigger at the input chooses what it gives (0 while it is unlinked); the output answers it.
    pChoice->L2R_TriggerId(pChoice->NewTriggerId(), 0);
    EXPECT_EQ(pChoice->GetChosen(), nDevices > 0 ? 0 : -1);
    EXPECT_EQ(pChoice->R2L_GetInt(1, 0), pChoice->GetChosen());
    if (nDevices == 0)
        return;
    pChoice->Choose(0);
    EXPECT_EQ(pChoice->GetChosen(), 0);
    EXPECT_NE(GetDirectSoundOutput().GetParams().nInputDevice, kAudioNoDevice);
    EXPECT_GT(GetDirectSoundOutput().GetParams().nInputs, 0);
}

}  // namespace
