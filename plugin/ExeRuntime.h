#pragma once
// The exported program's run: reads the bundle appended to the program file, loads the schematic
// from its executable archive, shows the root module's front panel in the runtime frame (a window
// of the panel's size at the stored zoom) and plays through the device output the schematic holds,
// or, headless, renders through the engine's block loop into memory. Run mode 1; user-interface
// thread.

#include <memory>
#include <vector>

#include "engine/AppHost.h"
#include "engine/RuntimeFrame.h"
#include "platform/win32/Types.h"
#include "platform/mfc/CString.h"
#include "plugin/PluginArchive.h"

class CSynth;
class CInstCustom;
class CFontStore;
class CBitmapStore;
class CSchematicWnd;
class CRuntimeFrameWnd;
class CWnd;
class CInst;
class CMidiInputChoice;

class CExeRuntime final : public CRuntimeFrame, public CAppHost {
public:
    CExeRuntime();
    ~CExeRuntime() override;
    CExeRuntime(const CExeRuntime&) = delete;
    CExeRuntime& operator=(const CExeRuntime&) = delete;

    // The bundle of the file at path, then its schematic, started as a program starts it. False
    // with the error's text ("File corrupted!" for a damaged bundle or archive).
    bool Load(const CString& path, CString& error);
    CSynth* GetSynth() const { return m_pSynth.get(); }
    CInstCustom* GetRoot() const { return m_pRoot; }
    const CExeArchiveHeader& GetHeader() const { return m_header; }

    // The panel's size in pixels at the frame's zoom (at least 1 x 1).
    int GetPanelPixelWidth() const;
    int GetPanelPixelHeight() const;
    // The runtime frame, titled with the program's name; bVisible maps it. Closing it stops audio
    // and posts WM_QUIT.
    bool CreateFrame(bool bVisible);
    CSchematicWnd* GetPanelWindow() const { return m_pWnd.get(); }
    HWND GetFrameWindow() const;

    // Opens the device output the schematic holds; false when it holds none or it did not open.
    bool StartAudio();
    void StopAudio();
    // Headless: nFrames through the block loop, the thread timers and window messages pumped every
    // 10 ms of audio; interleaved samples of the active output's channels.
    std::vector<float> Render(long long nFrames, int& nChannels);
    // Paints the panel once more and writes it as PNG.
    bool SavePicture(const CString& path, CString& error);

    void SetZoom(float zoom) override;
    float GetZoom() const override { return m_zoom; }
    // A quit component's request: the frame closes as when the user closes it.
    void Quit(DWORD id, int index) override;

    // With the loading-screen option: the window shown from the moment the archive's header is
    // read until the frame shows the panel; null otherwise.
    HWND GetLoadingWindow() const;
    // Full screen: a frame without caption over the whole screen, the panel in its middle; else a
    // frame of the panel's size. Starts as the full-screen option says.
    bool IsFullScreen() const { return m_bFullScreen; }
    void SetFullScreen(bool bFullScreen);
    // The right-click menu (with its option): the devices popups, "Full Screen" and "Exit".
    void ShowContextMenu(POINT screen);
    // The frame's menu commands; false for an id that is not one of them.
    bool OnFrameCommand(UINT id);
    // The device output's device (an audio layer index), reopened when it runs; the MIDI input
    // device (an index of the MIDI inputs) whose messages reach the root module's MIDI inputs.
    bool ChooseAudioDevice(int nDevice);
    bool ChooseMidiDevice(int nDevice);

    static constexpr UINT kFullScreenCommand = 40001, kExitCommand = 40002;
    static constexpr UINT kAudioDeviceCommand = 41000, kMidiDeviceCommand = 42000, kMaxDeviceItems = 900;
    static const DWORD kWindowedStyle;   // the frame when not full screen

private:
    void ShowRootPanel();
    void ShowLoadingScreen();
    void CloseLoadingScreen();
    void LayoutFrame();
    // "Audio" and "MIDI" popups in one popup menu.
    HMENU BuildDevicesMenu();
    // With the devices option, the frame's menu bar, rebuilt so that its checks are current.
    void ShowDevicesMenuBar();

    std::unique_ptr<CFontStore> m_pFonts;
    std::unique_ptr<CBitmapStore> m_pBitmaps;
    std::unique_ptr<CSynth> m_pSynth;
    CInstCustom* m_pRoot = nullptr;
    CExeArchiveHeader m_header;
    float m_zoom = 1.0f;
    std::unique_ptr<CSchematicWnd> m_pWnd;
    std::unique_ptr<CRuntimeFrameWnd> m_pFrame;
    std::unique_ptr<CWnd> m_pLoading, m_pLoadingText;
    bool m_bFullScreen = false;
    CInst* m_pMidiIn = nullptr;   // in the top module, which owns it
    std::unique_ptr<CMidiInputChoice> m_pMidiChoice;
};
