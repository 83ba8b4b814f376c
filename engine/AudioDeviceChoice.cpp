#include "engine/AudioDeviceChoice.h"

#include "engine/DeviceStreams.h"
#include "engine/Synth.h"
#include "platform/audio/AudioStream.h"

const char* const kNoAudioDeviceName = "No device";

namespace {

// Holds the audio layer up for a listing or a start; the output keeps its own hold once open.
class CAudioLayerScope {
public:
    CAudioLayerScope() : m_bUp(InitAudioLayer()) {}
    ~CAudioLayerScope() { ExitAudioLayer(); }
    CAudioLayerScope(const CAudioLayerScope&) = delete;
    CAudioLayerScope& operator=(const CAudioLayerScope&) = delete;
    bool IsUp() const { return m_bUp; }

private:
    bool m_bUp;
};

}  // namespace

const std::vector<int>& GetAudioChoiceRates()
{
    static const std::vector<int> rates = {44100, 48000, 88200, 96000};
    return rates;
}

const std::vector<int>& GetAudioChoiceBufferSizes()
{
    static const std::vector<int> sizes = {64, 128, 256, 512, 1024, 2048, 4096};
    return sizes;
}

std::vector<CString> ListAudioOutputDevices()
{
    const CAudioLayerScope layer;
    std::vector<CString> names;
    for (const SAudioDeviceInfo& info : GetAudioOutputDevices())
        names.push_back(info.name);
    return names;
}

bool StartChosenAudio(CInstDeviceStreamOut& output, const SAudioDeviceChoice& choice, CString& error)
{
    if (choice.IsNoDevice())
        return true;
    const CAudioLayerScope layer;
    const std::vector<SAudioDeviceInfo> devices = layer.IsUp() ? GetAudioOutputDevices() : std::vector<SAudioDeviceInfo>();
    if (devices.empty()) {
        error = "No sound output device was found";
        return false;
    }
    int nDevice = kAudioDefaultDevice;
    if (choice.IsNamedDevice()) {
        nDevice = kAudioNoDevice;
        for (const SAudioDeviceInfo& info : devices)
            if (info.name == choice.device)
                nDevice = info.nIndex;
        if (nDevice == kAudioNoDevice) {
            error.Format("The sound output device \"%s\" is not there", choice.device.GetString());
            return false;
        }
    }
    CAudioDeviceOutput& device = output.GetDevice();
    const SAudioStreamParams& params = device.GetParams();
    device.SetDevices(nDevice, params.nOutputs, params.nInputDevice, params.nInputs);
    device.SetFramesPerBuffer(choice.nBufferFrames > 0 ? choice.nBufferFrames : 0);
    // The engine runs at the device's rate: the chosen one replaces the schematic's.
    if (CSynth* pSynth = output.GetOutputSynth(); pSynth && choice.nSampleRate > 0)
        pSynth->SetSampleRate(static_cast<float>(choice.nSampleRate));
    if (output.StartDevice(&error))
        return true;
    if (error.IsEmpty())
        error = "The sound output could not start";
    return false;
}
