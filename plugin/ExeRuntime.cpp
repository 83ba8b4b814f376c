#include "plugin/ExeRuntime.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <string>

#include "components/gui/ColorComponents.h"
#include "core/InstCustom.h"
#include "core/ModuleGui.h"
#include "editor/RuntimePanel.h"
#include "editor/SchematicWnd.h"
#include "engine/DeviceStreams.h"
#include "engine/MidiDevicesChoice.h"
#include "engine/EngineMutex.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/mfc/File.h"
#include "platform/win32/Window.h"
#include "plugin/BitmapStore.h"
#include "plugin/BundleReader.h"
#include "plugin/FontStore.h"
#include "plugin/SdkModules.h"
#include "plugin/TempFolder.h"
#include "plugin/ZipContainer.h"

// The program's top-level window: its client area is the panel window. Closing it ends the program.
class CRuntimeFrameWnd : public CWnd {
public:
    explicit CRuntimeFrameWnd(CExeRuntime& runtime) : m_runtime(runtime) {}

    static const char* WindowClass()
    {
        return RegisterDefaultWindowClass("QnRuntimeFrame");
    }

    void OnClose() override
    {
        m_runtime.StopAudio();
        DestroyWindow();
        ::PostQuitMessage(0);
    }

    // With the option the program was exported with, Esc ends it as closing its window does.
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE &&
            (m_runtime.GetHeader().m_nOptionBits & kExeOptionEscQuits)) {
            PostMessage(WM_CLOSE, 0, 0);
            return TRUE;
        }
        return CWnd::PreTranslateMessage(pMsg);
    }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        return m_runtime.OnFrameCommand(LOWORD(wParam)) ? TRUE : CWnd::OnCommand(wParam, lParam);
    }

    // A right press the panel's controls left goes to the frame.
    void OnRButtonDown(UINT nFlags, CPoint point) override
    {
        (void)nFlags;
        POINT screen{point.x, point.y};
        ::ClientToScreen(m_hWnd, &screen);
        m_runtime.ShowContextMenu(screen);
    }

    // Keys go to the panel, whatever window of the program has the focus.
    void OnSetFocus(CWnd* pOldWnd) override
    {
        (void)pOldWnd;
        if (CSchematicWnd* pPanel = m_runtime.GetPanelWindow(); pPanel && pPanel->m_hWnd)
            ::SetFocus(pPanel->m_hWnd);
    }

private:
    CExeRuntime& m_runtime;
};

CExeRuntime::CExeRuntime()
    : m_pFonts(std::make_unique<CFontStore>()), m_pBitmaps(std::make_unique<CBitmapStore>()),
      m_pSynth(std::make_unique<CSynth>())
{
    CSynth& synth = *m_pSynth;
    synth.m_pFontStore = m_pFonts.get();
    synth.m_pBitmapStore = m_pBitmaps.get();
    synth.m_pRuntimeFrame = this;
    synth.m_pAppHost = this;
    if (!synth.m_pTopModule) {
        synth.m_pTopModule = new CInstCustom(0, nullptr, nullptr, &synth);
        synth.m_pRootModule = synth.m_pShownModule = synth.m_pTopModule;
    }
}

CExeRuntime::~CExeRuntime()
{
    m_pMidiChoice.reset();
    CloseLoadingScreen();
    StopAudio();
    if (m_pFrame && m_pFrame->m_hWnd)
        m_pFrame->DestroyWindow();
    {
        std::lock_guard<std::recursive_mutex> lock(g_engineMutex);
        if (m_pWnd)
            m_pWnd->BindEngine(nullptr);
        m_pSynth->m_pWnd = nullptr;
        m_pSynth.reset();
    }
    if (m_pWnd)
        m_pWnd->StopEventPump();
    m_pWnd.reset();
    m_pFrame.reset();
    GetSdkModuleRegistry().Clear();
    GetProcessTempFolder().Remove();
}

bool CExeRuntime::Load(const CString& path, CString& error)
{
    CSynth& synth = *m_pSynth;
    try {
        std::vector<BYTE> schematic = LoadBundle(path, GetProcessTempFolder(), GetSdkModuleRegistry());
        if (schematic.empty())
            throw std::runtime_error("File corrupted!");
        CMemFile file(schematic.data(), static_cast<UINT>(schematic.size()));
        CZippedArchive zip(&file, CArchive::load);
        CExeArchiveContents contents;
        ReadInExportedForm(synth, [&] {
            ReadExeArchive(zip.GetArchive(), *m_pFonts, *m_pBitmaps, synth.m_pTopModule, contents,
                           [this](const CExeArchiveHeader& header) {
                               m_header = header;
                               ShowLoadingScreen();
                           });
        });
        m_header = contents.m_header;
        m_pRoot = dynamic_cast<CInstCustom*>(contents.m_pRoot.get());
        if (!m_pRoot)
            throw std::runtime_error("File corrupted!");
        contents.m_pRoot.release();
        std::vector<CInst*>& top = synth.m_pTopModule->GetContents();
        m_pRoot->SetContentsIndex(static_cast<short>(top.size()));
        top.push_back(m_pRoot);
    } catch (const std::exception& e) {
        // Whatever the damage, the user sees the one text the runtime has for it.
        (void)e;
        CloseLoadingScreen();
        error = "File corrupted!";
        return false;
    }
    synth.m_pRootModule = m_pRoot;
    m_zoom = m_header.m_zoom > 0.0f ? m_header.m_zoom : 8.0f;
    synth.m_pTopModule->SetZoom(m_zoom);
    synth.m_backgroundColour = m_header.m_backgroundColor;
    synth.ResolveAllWireless();
    // A root without a panel of its own shows its modules' panels on its hidden one.
    m_pRoot->ShowInnerPanelsOnImplicitGui();
    synth.FinishLoad();
    return true;
}

int CExeRuntime::GetPanelPixelWidth() const
{
    if (m_header.m_panelWidth >= 1.0f && m_header.m_zoom > 0.0f)
        return static_cast<int>(std::lround(m_header.m_panelWidth / m_header.m_zoom * m_zoom));
    return m_pRoot ? std::max(1, static_cast<int>(static_cast<float>(m_pRoot->GetPanelWidth()) * m_zoom)) : 1;
}

int CExeRuntime::GetPanelPixelHeight() const
{
    if (m_header.m_panelHeight >= 1.0f && m_header.m_zoom > 0.0f)
        return static_cast<int>(std::lround(m_header.m_panelHeight / m_header.m_zoom * m_zoom));
    return m_pRoot ? std::max(1, static_cast<int>(static_cast<float>(m_pRoot->GetPanelHeight()) * m_zoom)) : 1;
}

void CExeRuntime::ShowRootPanel()
{
    CSynth& synth = *m_pSynth;
    synth.m_pShownModule = synth.m_pTopModule;
    if (m_pWnd)
        ScrollToRootPanel(*m_pWnd, m_pRoot);
}

bool CExeRuntime::CreateFrame(bool bVisible)
{
    if (m_pFrame)
        return true;
    m_bFullScreen = (m_header.m_nOptionBits & kExeOptionFullScreen) != 0;
    const int width = GetPanelPixelWidth(), height = GetPanelPixelHeight();
    m_pFrame = std::make_unique<CRuntimeFrameWnd>(*this);
    const DWORD style = (m_bFullScreen ? WS_POPUP : kWindowedStyle) | WS_CLIPCHILDREN;
    const CString title = m_header.m_name.IsEmpty() ? CString("Quarnel Application") : m_header.m_name;
    if (!m_pFrame->CreateEx(0, CRuntimeFrameWnd::WindowClass(), title, style, 0, 0, width, height, nullptr, nullptr))
        return false;
    m_pWnd = std::make_unique<CSchematicWnd>();
    m_pWnd->BindEngine(m_pSynth.get());
    ShowRootPanel();
    if (!m_pWnd->CreateEx(0, CSchematicWnd::WindowClass(), "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width,
                          height, m_pFrame->m_hWnd, nullptr))
        return false;
    ShowDevicesMenuBar();
    LayoutFrame();
    if (bVisible)
        m_pFrame->ShowWindow(SW_SHOW);
    CloseLoadingScreen();
    ::SetFocus(m_pWnd->m_hWnd);
    m_pWnd->RedrawView(1);
    return true;
}

HWND CExeRuntime::GetFrameWindow() const { return m_pFrame ? m_pFrame->m_hWnd : nullptr; }

void CExeRuntime::SetZoom(float zoom)
{
    if (!(zoom > 0.0f))
        return;
    m_zoom = zoom;
    m_pSynth->m_pTopModule->SetZoom(zoom);
    if (m_pFrame && m_pFrame->m_hWnd) {
        LayoutFrame();
        ShowRootPanel();
        m_pWnd->RedrawView(1);
    }
}

void CExeRuntime::Quit(DWORD id, int index)
{
    (void)id, (void)index;
    // Posted: the trigger that asks may come from inside the frame's own message handling.
    if (m_pFrame && m_pFrame->m_hWnd)
        m_pFrame->PostMessage(WM_CLOSE, 0, 0);
}

namespace {

CInstDeviceStreamOut* ActiveDeviceOutput(CSynth* pSynth)
{
    return pSynth ? dynamic_cast<CInstDeviceStreamOut*>(pSynth->GetActiveAudioOutput()) : nullptr;
}

} // namespace

bool CExeRuntime::StartAudio()
{
    CInstDeviceStreamOut* pOut = ActiveDeviceOutput(m_pSynth.get());
    return pOut && pOut->StartDevice();
}

void CExeRuntime::StopAudio()
{
    if (CInstDeviceStreamOut* pOut = ActiveDeviceOutput(m_pSynth.get()))
        pOut->StopDevice();
}

std::vector<float> CExeRuntime::Render(long long nFrames, int& nChannels)
{
    constexpr int kMaxOut = 2;
    nChannels = kMaxOut;
    std::vector<float> interleaved(static_cast<size_t>(std::max(0LL, nFrames)) * kMaxOut, 0.0f);
    CSynth& synth = *m_pSynth;
    // A block of 10 ms of audio; between blocks the user interface's events run.
    const int block = std::clamp(static_cast<int>(synth.GetSampleRate() / 100.0f), 1, kMaxBlockSlice);
    std::vector<float> channels[kMaxOut];
    float* pointers[kMaxOut];
    for (int c = 0; c < kMaxOut; ++c) {
        channels[c].resize(static_cast<size_t>(block));
        pointers[c] = channels[c].data();
    }
    SBlockIO io;
    io.ppOutputs = pointers;
    io.nOutputs = kMaxOut;
    for (long long done = 0; done < nFrames;) {
        const int n = static_cast<int>(std::min<long long>(block, nFrames - done));
        for (auto& channel : channels)
            std::fill(channel.begin(), channel.end(), 0.0f);
        synth.RenderBlock(n, &io, true);
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < kMaxOut; ++c)
                interleaved[static_cast<size_t>(done + k) * kMaxOut + static_cast<size_t>(c)] = channels[c][k];
        done += n;
        PumpMessages();
    }
    return interleaved;
}

bool CExeRuntime::SavePicture(const CString& path, CString& error)
{
    if (!m_pWnd || !m_pWnd->m_hWnd) {
        error = "There is no panel to picture";
        return false;
    }
    m_pWnd->RebuildView();
    Gdiplus::Bitmap* pPicture = m_pWnd->GetFrameBuffer().GetBitmap();
    if (!pPicture) {
        error = "Nothing was painted";
        return false;
    }
    const std::string narrow = path.GetString();
    const std::u16string wide(narrow.begin(), narrow.end());
    if (pPicture->SaveAsPng(reinterpret_cast<const WCHAR*>(wide.c_str())) != Gdiplus::Ok) {
        error.Format("Cannot write %s", path.GetString());
        return false;
    }
    return true;
}
