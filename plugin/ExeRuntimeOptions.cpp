// The exported program's options that shape its window: the loading screen shown while the
// schematic loads, full-screen display, the devices menus (audio outputs and MIDI inputs) on the
// frame's menu bar, and the right-click menu of the panel's background.
#include <algorithm>
#include <string>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "editor/SchematicWnd.h"
#include "engine/AudioDevices.h"
#include "engine/DeviceStreams.h"
#include "engine/MidiDevices.h"
#include "engine/MidiDevicesChoice.h"
#include "engine/Synth.h"
#include "platform/audio/AudioStream.h"
#include "platform/win32/Controls.h"
#include "platform/win32/Menu.h"
#include "platform/win32/Window.h"
#include "plugin/ExeRuntime.h"

namespace {

constexpr int kLoadingWidth = 320, kLoadingHeight = 64;

// Passes the chosen MIDI device's messages into the root module's MIDI inputs. It lives in the
// top module only while a device is chosen; nothing saves it.
class CRuntimeMidiIn : public CInst {
public:
    CRuntimeMidiIn(CInstCustom* pTop, CSynth* pSynth) : CInst(0, pTop, nullptr, pSynth)
    {
        m_outputs.push_back(new CConnectorOut(this, 0, 0, 0));
        m_outputs.back()->SetType(kConnectorMidi);
    }
    bool UsesTimedMidi(const CMidiMessage&, int) override { return true; }
    void L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index) override
    {
        if (index != kTimedMidiIndex) {
            CInst::L2R_MidiEvent(id, message, index);
            return;
        }
        if (CConnectorOut* pOut = GetOutput(0))
            pOut->L2R_MidiEvent(id, message);
    }
};

CInstDeviceStreamOut* DeviceOutput(CSynth* pSynth)
{
    return pSynth ? dynamic_cast<CInstDeviceStreamOut*>(pSynth->GetActiveAudioOutput()) : nullptr;
}

// A popup of device names with the current one checked; one greyed item when there is none.
HMENU DevicePopup(const std::vector<CString>& names, UINT firstId, int current)
{
    HMENU hPopup = ::CreatePopupMenu();
    if (names.empty())
        ::AppendMenu(hPopup, MF_STRING | MF_GRAYED, firstId, kNoMidiDevicesText);
    for (size_t i = 0; i < names.size(); ++i)
        ::AppendMenu(hPopup, MF_STRING | (static_cast<int>(i) == current ? MF_CHECKED : 0),
                     firstId + static_cast<UINT>(i), names[i]);
    return hPopup;
}

} // namespace

const DWORD CExeRuntime::kWindowedStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

void CExeRuntime::ShowLoadingScreen()
{
    if (!(m_header.m_nOptionBits & kExeOptionLoadingScreen) || m_pLoading)
        return;
    const CString title = m_header.m_name.IsEmpty() ? CString("Quarnel Application") : m_header.m_name;
    const int x = std::max(0, (::GetSystemMetrics(SM_CXSCREEN) - kLoadingWidth) / 2);
    const int y = std::max(0, (::GetSystemMetrics(SM_CYSCREEN) - kLoadingHeight) / 2);
    m_pLoading = std::make_unique<CWnd>();
    if (!m_pLoading->CreateEx(0, RegisterDefaultWindowClass("QnRuntimeLoading"), title, WS_POPUP | WS_BORDER | WS_VISIBLE,
                              x, y, kLoadingWidth, kLoadingHeight, nullptr, nullptr)) {
        m_pLoading.reset();
        return;
    }
    m_pLoadingText = std::make_unique<CWnd>();
    m_pLoadingText->CreateEx(0, WC_STATIC, "Loading " + title + "...", WS_CHILD | WS_VISIBLE | SS_CENTER, 0,
                             kLoadingHeight / 2 - 10, kLoadingWidth, 20, m_pLoading->m_hWnd, nullptr);
    ::UpdateWindow(m_pLoading->m_hWnd);
}

void CExeRuntime::CloseLoadingScreen()
{
    if (m_pLoading && m_pLoading->m_hWnd)
        m_pLoading->DestroyWindow();
    m_pLoadingText.reset();
    m_pLoading.reset();
}

HWND CExeRuntime::GetLoadingWindow() const { return m_pLoading ? m_pLoading->m_hWnd : nullptr; }

void CExeRuntime::LayoutFrame()
{
    const HWND hFrame = GetFrameWindow();
    if (!hFrame || !m_pWnd || !m_pWnd->m_hWnd)
        return;
    const int width = GetPanelPixelWidth(), height = GetPanelPixelHeight();
    if (m_bFullScreen) {
        const int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
        ::SetWindowPos(hFrame, nullptr, 0, 0, cx, cy, SWP_NOZORDER);
        RECT client{};
        ::GetClientRect(hFrame, &client);
        ::MoveWindow(m_pWnd->m_hWnd, std::max(0, (client.right - width) / 2), std::max(0, (client.bottom - height) / 2),
                     width, height, TRUE);
    } else {
        RECT frame{0, 0, width, height};
        ::AdjustWindowRect(&frame, static_cast<DWORD>(::GetWindowLong(hFrame, GWL_STYLE)), ::GetMenu(hFrame) != nullptr);
        ::SetWindowPos(hFrame, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
        ::MoveWindow(m_pWnd->m_hWnd, 0, 0, width, height, TRUE);
    }
}

void CExeRuntime::SetFullScreen(bool bFullScreen)
{
    const HWND hFrame = GetFrameWindow();
    m_bFullScreen = bFullScreen;
    if (!hFrame)
        return;
    const LONG style = ::GetWindowLong(hFrame, GWL_STYLE) & ~static_cast<LONG>(kWindowedStyle | WS_POPUP);
    ::SetWindowLong(hFrame, GWL_STYLE, style | static_cast<LONG>(bFullScreen ? WS_POPUP : kWindowedStyle));
    LayoutFrame();
}

HMENU CExeRuntime::BuildDevicesMenu()
{
    std::vector<CString> audio, midi;
    for (const SAudioDeviceInfo& d : GetAudioOutputDevices())
        audio.push_back(d.name);
    midi = GetMidiInDeviceNames();
    int currentAudio = -1;
    if (CInstDeviceStreamOut* pOut = DeviceOutput(m_pSynth.get())) {
        const std::vector<SAudioDeviceInfo> devices = GetAudioOutputDevices();
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].nIndex == pOut->GetDevice().GetParams().nOutputDevice)
                currentAudio = static_cast<int>(i);
    }
    HMENU hMenu = ::CreatePopupMenu();
    ::AppendMenu(hMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(DevicePopup(audio, kAudioDeviceCommand, currentAudio)), "Audio");
    ::AppendMenu(hMenu, MF_POPUP,
                 reinterpret_cast<UINT_PTR>(DevicePopup(midi, kMidiDeviceCommand, m_pMidiChoice ? m_pMidiChoice->GetDevice() : -1)),
                 "MIDI");
    return hMenu;
}

void CExeRuntime::ShowContextMenu(POINT screen)
{
    const HWND hFrame = GetFrameWindow();
    if (!hFrame || !(m_header.m_nOptionBits & kExeOptionRightClickMenu))
        return;
    HMENU hMenu = BuildDevicesMenu();
    ::AppendMenu(hMenu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenu(hMenu, MF_STRING | (m_bFullScreen ? MF_CHECKED : 0), kFullScreenCommand, "Full Screen");
    ::AppendMenu(hMenu, MF_STRING, kExitCommand, "Exit");
    const UINT_PTR chosen = ::TrackPopupMenuEx(hMenu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, hFrame, nullptr);
    ::DestroyMenu(hMenu);
    if (chosen)
        OnFrameCommand(static_cast<UINT>(chosen));
}

void CExeRuntime::ShowDevicesMenuBar()
{
    const HWND hFrame = GetFrameWindow();
    if (!hFrame || !(m_header.m_nOptionBits & kExeOptionDevicesMenu))
        return;
    // The bar holds the two popups themselves; the old bar goes with its popups.
    HMENU hOld = ::GetMenu(hFrame);
    HMENU hBar = ::CreateMenu();
    HMENU hDevices = BuildDevicesMenu();
    for (int i = 0; i < 2; ++i) {
        char text[16] = {};
        ::GetMenuString(hDevices, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        ::AppendMenu(hBar, MF_POPUP, reinterpret_cast<UINT_PTR>(::GetSubMenu(hDevices, i)), text);
    }
    while (::GetMenuItemCount(hDevices) > 0)
        ::RemoveMenu(hDevices, 0, MF_BYPOSITION);
    ::DestroyMenu(hDevices);
    ::SetMenu(hFrame, hBar);
    if (hOld)
        ::DestroyMenu(hOld);
    ::DrawMenuBar(hFrame);
}

bool CExeRuntime::OnFrameCommand(UINT id)
{
    if (id == kExitCommand) {
        ::PostMessage(GetFrameWindow(), WM_CLOSE, 0, 0);
        return true;
    }
    if (id == kFullScreenCommand) {
        SetFullScreen(!m_bFullScreen);
        return true;
    }
    if (id >= kAudioDeviceCommand && id < kAudioDeviceCommand + kMaxDeviceItems) {
        const std::vector<SAudioDeviceInfo> devices = GetAudioOutputDevices();
        const size_t n = id - kAudioDeviceCommand;
        if (n < devices.size())
            ChooseAudioDevice(devices[n].nIndex);
        return true;
    }
    if (id >= kMidiDeviceCommand && id < kMidiDeviceCommand + kMaxDeviceItems) {
        ChooseMidiDevice(static_cast<int>(id - kMidiDeviceCommand));
        return true;
    }
    return false;
}

bool CExeRuntime::ChooseAudioDevice(int nDevice)
{
    CInstDeviceStreamOut* pOut = DeviceOutput(m_pSynth.get());
    if (!pOut)
        return false;
    CAudioDeviceOutput& device = pOut->GetDevice();
    const SAudioStreamParams& params = device.GetParams();
    const bool bRunning = device.IsRunning();
    if (bRunning)
        pOut->StopDevice();
    device.SetDevices(nDevice, params.nOutputs, params.nInputDevice, params.nInputs);
    const bool ok = !bRunning || pOut->StartDevice();
    ShowDevicesMenuBar();
    return ok;
}

bool CExeRuntime::ChooseMidiDevice(int nDevice)
{
    CSynth& synth = *m_pSynth;
    if (!m_pMidiIn && m_pRoot) {
        CInstCustom* pTop = synth.m_pTopModule;
        auto* pIn = new CRuntimeMidiIn(pTop, &synth);
        pIn->SetContentsIndex(static_cast<short>(pTop->GetContents().size()));
        pTop->GetContents().push_back(pIn);
        m_pMidiIn = pIn;
        for (int i = 0; i < m_pRoot->GetInputCount(); ++i)
            if (m_pRoot->GetInput(i)->GetType() == kConnectorMidi)
                if (CLink* pLink = pTop->AddLink(pIn->GetOutput(0), m_pRoot->GetInput(i)))
                    pLink->NotifyEnds();
    }
    if (!m_pMidiIn)
        return false;
    if (!m_pMidiChoice)
        m_pMidiChoice = std::make_unique<CMidiInputChoice>(&synth, m_pMidiIn);
    const bool ok = m_pMidiChoice->Choose(nDevice);
    ShowDevicesMenuBar();
    return ok;
}
