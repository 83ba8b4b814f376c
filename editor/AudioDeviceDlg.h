#pragma once
// The editor's sound output dialog: the output device (the default, none, or one the audio layer
// lists), the sample rate and the buffer size. Modal, user-interface thread.

#include <vector>

#include "engine/AudioDeviceChoice.h"
#include "platform/mfc/Dialog.h"

enum : UINT {
    kIdAudioDeviceTemplate = 9200,
    kIdAudioDeviceCombo = 9202,
    kIdAudioRateCombo = 9204,
    kIdAudioBufferCombo = 9206,
};

// The device list's first entry: the system's default device.
extern const char* const kDefaultAudioDeviceText;

class CAudioDeviceDlg : public CDialog {
public:
    // devices: the names the layer lists now; the choice's device stays listed when it is gone.
    CAudioDeviceDlg(const SAudioDeviceChoice& choice, const std::vector<CString>& devices, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    // After OK: what the user chose.
    const SAudioDeviceChoice& GetChoice() const { return m_choice; }

private:
    SAudioDeviceChoice m_choice;
    // The value behind each entry of the three lists, in list order.
    std::vector<CString> m_devices;
    std::vector<int> m_rates;
    std::vector<int> m_sizes;
};
