#include "editor/AudioDeviceDlg.h"

#include <algorithm>

#include "platform/win32/Resources.h"

const char* const kDefaultAudioDeviceText = "Default device";

namespace {

const char kTemplate[] = R"(DIALOG 0, 0, 240, 92
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER
CAPTION "Audio Device"
FONT 8, "MS Shell Dlg"
BEGIN
  CONTROL "Output device", 9201, "Static", SS_LEFT, 7, 9, 60, 10
  CONTROL "", 9202, "ComboBox", WS_TABSTOP | 0x0003, 70, 7, 163, 120
  CONTROL "Sample rate", 9203, "Static", SS_LEFT, 7, 28, 60, 10
  CONTROL "", 9204, "ComboBox", WS_TABSTOP | 0x0003, 70, 26, 163, 120
  CONTROL "Buffer size", 9205, "Static", SS_LEFT, 7, 47, 60, 10
  CONTROL "", 9206, "ComboBox", WS_TABSTOP | 0x0003, 70, 45, 163, 120
  CONTROL "OK", 1, "Button", WS_TABSTOP | BS_DEFPUSHBUTTON, 128, 71, 50, 14
  CONTROL "Cancel", 2, "Button", WS_TABSTOP | BS_PUSHBUTTON, 183, 71, 50, 14
END
)";
const ResourceRegistrar g_template(RT_DIALOG, kIdAudioDeviceTemplate, kTemplate, sizeof kTemplate - 1);

// The values with the current one added when it is not among them (a setting from elsewhere).
template <class T>
std::vector<T> WithCurrent(std::vector<T> values, const T& current)
{
    if (std::find(values.begin(), values.end(), current) == values.end())
        values.push_back(current);
    return values;
}

template <class T, class Text>
void Fill(CDialog* pDlg, UINT id, const std::vector<T>& values, const T& current, Text text)
{
    HWND hCombo = ::GetDlgItem(pDlg->m_hWnd, static_cast<int>(id));
    for (const T& value : values)
        ::SendMessage(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text(value).GetString()));
    const auto at = std::find(values.begin(), values.end(), current) - values.begin();
    ::SendMessage(hCombo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

template <class T>
T Chosen(CDialog* pDlg, UINT id, const std::vector<T>& values, const T& fallback)
{
    const LRESULT at = ::SendDlgItemMessage(pDlg->m_hWnd, static_cast<int>(id), CB_GETCURSEL, 0, 0);
    return at >= 0 && static_cast<size_t>(at) < values.size() ? values[static_cast<size_t>(at)] : fallback;
}

CString NumberOr(int value, const char* pszZero, const char* pszUnit)
{
    CString text;
    if (value == 0)
        text = pszZero;
    else
        text.Format("%d%s", value, pszUnit);
    return text;
}

}  // namespace

CAudioDeviceDlg::CAudioDeviceDlg(const SAudioDeviceChoice& choice, const std::vector<CString>& devices, CWnd* pParent)
    : CDialog(kIdAudioDeviceTemplate, pParent), m_choice(choice)
{
    m_devices = {CString(), CString(kNoAudioDeviceName)};
    m_devices.insert(m_devices.end(), devices.begin(), devices.end());
    m_devices = WithCurrent(m_devices, choice.device);
    std::vector<int> rates = {0};
    rates.insert(rates.end(), GetAudioChoiceRates().begin(), GetAudioChoiceRates().end());
    m_rates = WithCurrent(rates, choice.nSampleRate);
    std::vector<int> sizes = {0};
    sizes.insert(sizes.end(), GetAudioChoiceBufferSizes().begin(), GetAudioChoiceBufferSizes().end());
    m_sizes = WithCurrent(sizes, choice.nBufferFrames);
}

BOOL CAudioDeviceDlg::OnInitDialog()
{
    Fill(this, kIdAudioDeviceCombo, m_devices, m_choice.device,
         [](const CString& name) { return name.IsEmpty() ? CString(kDefaultAudioDeviceText) : name; });
    Fill(this, kIdAudioRateCombo, m_rates, m_choice.nSampleRate,
         [](int rate) { return NumberOr(rate, "The schematic's rate", " Hz"); });
    Fill(this, kIdAudioBufferCombo, m_sizes, m_choice.nBufferFrames,
         [](int size) { return NumberOr(size, "As the device likes", " frames"); });
    return TRUE;
}

void CAudioDeviceDlg::OnOK()
{
    m_choice.device = Chosen(this, kIdAudioDeviceCombo, m_devices, m_choice.device);
    m_choice.nSampleRate = Chosen(this, kIdAudioRateCombo, m_rates, m_choice.nSampleRate);
    m_choice.nBufferFrames = Chosen(this, kIdAudioBufferCombo, m_sizes, m_choice.nBufferFrames);
    EndDialog(IDOK);
}
