#include "plugin/Vst3Plugin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <new>
#include <string>

#include "components/gui/ColorComponents.h"
#include "components/system/PresetBase.h"
#include "components/system/PresetManager.h"
#include "core/Connector.h"
#include "core/FloatToInt.h"
#include "core/InstCustom.h"
#include "core/ItemPath.h"
#include "core/ModuleGui.h"
#include "editor/RuntimePanel.h"
#include "editor/SchematicWnd.h"
#include "engine/AudioOutput.h"
#include "engine/EngineMutex.h"
#include "engine/MidiMessage.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/mfc/File.h"
#include "platform/vst3/Vst3Text.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Window.h"
#include "plugin/BitmapStore.h"
#include "plugin/FontStore.h"
#include "plugin/HostComponents.h"
#include "plugin/HostTimeInfo.h"
#include "plugin/PluginArchive.h"
#include "plugin/Vst3App.h"
#include "plugin/Vst3Factory.h"
#include "plugin/Vst3HostOutput.h"
#include "plugin/Vst3Keys.h"
#include "plugin/Vst3RunLoop.h"
#include "plugin/Vst3TimerThread.h"
#include "plugin/ZipContainer.h"

namespace {

// The header's panel (already zoomed) in whole pixels: it comes from a file, so NaN, negative and huge
// sides are clamped to what a window can be.
qvst::ViewRect PanelRect(const CPluginHeader& header)
{
    auto side = [](float size) {
        return std::clamp(FloatToIntTrunc(std::min(size, static_cast<float>(kMaxWindowSide))), 0, kMaxWindowSide);
    };
    return {0, 0, side(header.m_panelWidth), side(header.m_panelHeight)};
}

// A note on or off of the event list; false for the other kinds of event.
bool NoteBytes(const qvst::Event& e, BYTE (&bytes)[3])
{
    if (e.type != qvst::Event::kNoteOnEvent && e.type != qvst::Event::kNoteOffEvent)
        return false;
    const bool bOnEvent = e.type == qvst::Event::kNoteOnEvent;
    const float v = bOnEvent ? e.noteOn.velocity : e.noteOff.velocity;
    const int channel = bOnEvent ? e.noteOn.channel : e.noteOff.channel;
    const int pitch = bOnEvent ? e.noteOn.pitch : e.noteOff.pitch;
    const bool bOn = bOnEvent && v > 0.0f;
    const int velocity = std::clamp(static_cast<int>(std::lround(v * 127.0f)), 0, 127);
    bytes[0] = static_cast<BYTE>((bOn ? 0x90 : 0x80) | (channel & 0x0F));
    bytes[1] = static_cast<BYTE>(pitch & 0x7F);
    bytes[2] = static_cast<BYTE>(bOn ? std::max(velocity, 1) : velocity);
    return true;
}

// The interface ids one object answers, with the pointer each gives.
struct SInterfaceOf {
    const qvst::SUid& iid;
    void* p;
};

qvst::tresult AnswerInterface(const qvst::TUID iid, void** obj, std::initializer_list<SInterfaceOf> list,
                              qvst::FUnknown* pCounted)
{
    if (!obj)
        return qvst::kInvalidArgument;
    *obj = nullptr;
    for (const SInterfaceOf& i : list)
        if (qvst::SameUid(iid, i.iid)) {
            pCounted->addRef();
            *obj = i.p;
            return qvst::kResultOk;
        }
    return qvst::kNoInterface;
}

// Reads exactly n bytes; false when the stream ends first or fails.
bool ReadAll(qvst::IBStream* pStream, void* pBuffer, int32_t n)
{
    int32_t done = 0;
    while (done < n) {
        int32_t got = 0;
        if (pStream->read(static_cast<BYTE*>(pBuffer) + done, n - done, &got) != qvst::kResultOk || got <= 0 ||
            got > n - done)
            return false;
        done += got;
    }
    return true;
}

bool WriteAll(qvst::IBStream* pStream, const void* pBuffer, int32_t n)
{
    int32_t done = 0;
    while (done < n) {
        int32_t put = 0;
        if (pStream->write(const_cast<BYTE*>(static_cast<const BYTE*>(pBuffer)) + done, n - done, &put) !=
                qvst::kResultOk ||
            put <= 0 || put > n - done)
            return false;
        done += put;
    }
    return true;
}

// A host's text as our narrow text.
std::string FromString(const qvst::TChar* p) { return p ? Utf16ToAnsi(qvst::StringView(p)) : std::string(); }

constexpr WORD kTypeIdPresetManager = 190;

// Instances alive, and whether one of them opened the X connection (it closes with the last).
// Host main thread.
int s_liveInstances = 0;
bool s_bOpenedX11 = false;

// A stored path that leads to a component of another kind is reported; one that leads nowhere is not.
CInst* ResolveStoredItem(CInstCustom* pRoot, const std::vector<int>& path, WORD typeId, const char* pszMissing)
{
    // An empty stored path names no component.
    CInst* pInst = nullptr;
    if (path.empty() || !ResolveItemPath(pInst, pRoot, path, false))
        return nullptr;
    if (pInst && pInst->GetTypeId() != typeId) {
        AfxMessageBox(pszMissing);
        return nullptr;
    }
    return pInst;
}

// The host's transport of this block into the time information, for the components that read it;
// a value the host does not mark valid keeps the one before.
void StoreHostTransport(const qvst::ProcessContext& context)
{
    CHostTimeInfo& info = GetHostTimeInfo();
    if (context.state & qvst::ProcessContext::kTempoValid)
        info.StoreValue(kHostInfoTempo, context.tempo);
    if (context.state & qvst::ProcessContext::kTimeSigValid) {
        info.StoreValue(kHostInfoNumerator, context.timeSigNumerator);
        info.StoreValue(kHostInfoDenominator, context.timeSigDenominator);
    }
    if (context.state & qvst::ProcessContext::kProjectTimeMusicValid)
        info.StoreValue(kHostInfoSongPosition, context.projectTimeMusic);
    if (context.state & qvst::ProcessContext::kBarPositionValid)
        info.StoreValue(kHostInfoBarStart, context.barPositionMusic);
    info.StoreFlag(kHostInfoPlaying, (context.state & qvst::ProcessContext::kPlaying) != 0);
    NotifyHostInfoListeners();
}

} // namespace

bool MakeMidiParamMessage(qvst::ParamID id, double value, BYTE (&bytes)[3], int& nBytes)
{
    if (id >= static_cast<qvst::ParamID>(kMidiParamCount))
        return false;
    const int channel = static_cast<int>(id) / kMidiParamsPerChannel;
    const int kind = static_cast<int>(id) % kMidiParamsPerChannel;
    const double v = std::clamp(value, 0.0, 1.0);
    if (kind < 128) {
        bytes[0] = static_cast<BYTE>(0xB0 | channel);
        bytes[1] = static_cast<BYTE>(kind);
        bytes[2] = static_cast<BYTE>(std::lround(v * 127.0));
        nBytes = 3;
    } else if (kind == 128) {
        bytes[0] = static_cast<BYTE>(0xD0 | channel);
        bytes[1] = static_cast<BYTE>(std::lround(v * 127.0));
        nBytes = 2;
    } else {
        const int bend = static_cast<int>(std::lround(v * 16383.0));
        bytes[0] = static_cast<BYTE>(0xE0 | channel);
        bytes[1] = static_cast<BYTE>(bend & 0x7F);
        bytes[2] = static_cast<BYTE>(bend >> 7);
        nBytes = 3;
    }
    return true;
}

// ---- the editor view ---------------------------------------------------------------------------

CVst3Editor::CVst3Editor(CVst3Plugin* pPlugin) : m_pPlugin(pPlugin)
{
    m_pPlugin->addRef();
    m_rect = PanelRect(m_pPlugin->GetHeader());
}

CVst3Editor::~CVst3Editor()
{
    // A host that releases an attached view without removing it first.
    if (m_hHost)
        removed();
    m_frame.Reset();
    m_pPlugin->SetFrameRunLoop(nullptr);
    m_pPlugin->release();
}

qvst::tresult CVst3Editor::queryInterface(const qvst::TUID iid, void** obj)
{
    return AnswerInterface(iid, obj,
                           {{qvst::FUnknown::iid, static_cast<qvst::IPlugView*>(this)},
                            {qvst::IPlugView::iid, static_cast<qvst::IPlugView*>(this)},
                            {qvst::IOffscreenView::iid, static_cast<qvst::IOffscreenView*>(this)}},
                           static_cast<qvst::IPlugView*>(this));
}

qvst::uint32 CVst3Editor::release()
{
    const qvst::uint32 n = --m_refs;
    if (n == 0)
        delete this;
    return n;
}

qvst::tresult CVst3Editor::isPlatformTypeSupported(qvst::FIDString type)
{
    return type && std::strcmp(type, qvst::kPlatformTypeX11EmbedWindowID) == 0 ? qvst::kResultTrue
                                                                               : qvst::kResultFalse;
}

qvst::tresult CVst3Editor::attached(void* parent, qvst::FIDString type)
{
    CSchematicWnd* pWnd = m_pPlugin->GetWindow();
    if (!parent || isPlatformTypeSupported(type) != qvst::kResultTrue || m_hHost || !pWnd || !pWnd->m_hWnd)
        return qvst::kResultFalse;
    const HWND hHost = m_pPlugin->WrapHostWindow(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent)));
    if (!hHost)
        return qvst::kResultFalse;
    ::SetParent(pWnd->m_hWnd, hHost);
    ::SetWindowPos(pWnd->m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_hHost = hHost;
    pWnd->ShowWindow(SW_SHOW);
    pWnd->StartEventPump();
    pWnd->SetRebuildOnPaint();
    pWnd->RedrawView(1);
    // A host that keeps its frame over a removal gives its run loop again.
    if (m_frame.Get() && !m_pPlugin->HasFrameRunLoop())
        m_pPlugin->SetFrameRunLoop(qvst::QueryInterface<qvst::IRunLoop>(m_frame.Get()));
    m_pPlugin->LinkRunLoops();
    return qvst::kResultOk;
}

qvst::tresult CVst3Editor::removed()
{
    if (!m_hHost)
        return qvst::kResultFalse;
    if (CSchematicWnd* pWnd = m_pPlugin->GetWindow(); pWnd && pWnd->m_hWnd) {
        pWnd->ShowWindow(SW_HIDE);
        pWnd->StopEventPump();
        // Back on the root window before the host destroys its own: nothing of ours dies with it.
        ::SetParent(pWnd->m_hWnd, ::GetDesktopWindow());
    }
    // Our stand-in for the host's window goes once it holds nothing of ours (another view may
    // share it); the host's window itself is the host's.
    if (!::GetWindow(m_hHost, GW_CHILD))
        ::DestroyWindow(m_hHost);
    m_hHost = nullptr;
    m_pPlugin->SetFrameRunLoop(nullptr);
    return qvst::kResultOk;
}

qvst::tresult CVst3Editor::onWheel(float distance)
{
    CSchematicWnd* pWnd = m_pPlugin->GetWindow();
    if (!m_hHost || !pWnd || !std::isfinite(distance))
        return qvst::kResultFalse;
    POINT at{};
    ::GetCursorPos(&at);
    const long delta = std::clamp(std::lround(distance * WHEEL_DELTA), -32768L, 32767L);
    const WPARAM wParam = MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta)));
    ::SendMessage(pWnd->m_hWnd, WM_MOUSEWHEEL, wParam, MAKELPARAM(at.x, at.y));
    return qvst::kResultTrue;
}

qvst::tresult CVst3Editor::DeliverKey(bool bDown, qvst::char16 key, qvst::int16 keyCode, qvst::int16 modifiers)
{
    CSchematicWnd* pWnd = m_pPlugin->GetWindow();
    CSynth* pSynth = m_pPlugin->GetSynth();
    SVst3Key mapped;
    if (!pWnd || !pSynth || !pWnd->ShouldDeliverHostKey() || !MapVst3Key(key, keyCode, modifiers, mapped))
        return qvst::kResultFalse;
    // The listeners read the modifiers from the key states; they hold for this key only.
    BYTE saved[256], keys[256];
    ::GetKeyboardState(saved);
    std::memcpy(keys, saved, sizeof keys);
    const auto hold = [&](UINT vk, bool bDown2) { keys[vk] = static_cast<BYTE>(bDown2 ? (keys[vk] | 0x80) : (keys[vk] & ~0x80)); };
    hold(VK_SHIFT, mapped.bShift);
    hold(VK_CONTROL, mapped.bCtrl);
    hold(VK_MENU, mapped.bAlt);
    hold(mapped.vk, bDown);
    ::SetKeyboardState(keys);
    const int flags = static_cast<int>(::MapVirtualKey(mapped.vk, MAPVK_VK_TO_VSC) & 0xFF) | (bDown ? 0 : 0xC000);
    const int vk = static_cast<int>(mapped.vk);
    const bool bTaken = bDown ? pSynth->OnKeyDown(vk, 1, flags) : pSynth->OnKeyUp(vk, 1, flags);
    ::SetKeyboardState(saved);
    return bTaken ? qvst::kResultTrue : qvst::kResultFalse;
}

qvst::tresult CVst3Editor::onKeyDown(qvst::char16 key, qvst::int16 keyCode, qvst::int16 modifiers)
{
    return DeliverKey(true, key, keyCode, modifiers);
}

qvst::tresult CVst3Editor::onKeyUp(qvst::char16 key, qvst::int16 keyCode, qvst::int16 modifiers)
{
    return DeliverKey(false, key, keyCode, modifiers);
}

qvst::tresult CVst3Editor::onFocus(qvst::TBool state)
{
    CSchematicWnd* pWnd = m_pPlugin->GetWindow();
    if (!m_hHost || !pWnd)
        return qvst::kResultFalse;
    if (state)
        ::SetFocus(pWnd->m_hWnd);
    else if (const HWND hFocus = ::GetFocus(); hFocus == pWnd->m_hWnd || ::IsChild(pWnd->m_hWnd, hFocus))
        ::SetFocus(nullptr);
    return qvst::kResultTrue;
}

qvst::tresult CVst3Editor::getSize(qvst::ViewRect* size)
{
    if (!size)
        return qvst::kInvalidArgument;
    // The header holds the panel already multiplied by the zoom.
    *size = PanelRect(m_pPlugin->GetHeader());
    return qvst::kResultOk;
}

qvst::tresult CVst3Editor::onSize(qvst::ViewRect* newSize)
{
    if (!newSize)
        return qvst::kInvalidArgument;
    m_rect = *newSize;
    CSchematicWnd* pWnd = m_pPlugin->GetWindow();
    const int32_t cx = newSize->right - newSize->left, cy = newSize->bottom - newSize->top;
    if (pWnd && pWnd->m_hWnd && cx > 0 && cy > 0)
        pWnd->MoveWindow(0, 0, std::min(cx, kMaxWindowSide), std::min(cy, kMaxWindowSide), TRUE);
    return qvst::kResultOk;
}

qvst::tresult CVst3Editor::setFrame(qvst::IPlugFrame* frame)
{
    m_frame.Set(frame);
    m_pPlugin->SetFrameRunLoop(qvst::QueryInterface<qvst::IRunLoop>(frame));
    return qvst::kResultOk;
}

qvst::tresult CVst3Editor::checkSizeConstraint(qvst::ViewRect* rect)
{
    if (!rect)
        return qvst::kInvalidArgument;
    qvst::ViewRect fixed{};
    getSize(&fixed);
    rect->right = rect->left + fixed.right;
    rect->bottom = rect->top + fixed.bottom;
    return qvst::kResultOk;
}

qvst::tresult CVst3Editor::renderOffscreen(qvst::uint32* pixels, qvst::int32 width, qvst::int32 height,
                                           qvst::int32 stride)
{
    if (!pixels || width <= 0 || height <= 0 || width > kMaxWindowSide || height > kMaxWindowSide ||
        stride < width * static_cast<int32_t>(sizeof(uint32_t)))
        return qvst::kInvalidArgument;
    CSchematicWnd* pWnd = m_pPlugin->GetWindow();
    if (!pWnd || !pWnd->m_hWnd)
        return qvst::kResultFalse;
    // The window paints into its frame buffer as a paint message would have it.
    pWnd->SetRebuildOnPaint();
    pWnd->RebuildView();
    Gdiplus::Bitmap* pPicture = pWnd->GetFrameBuffer().GetBitmap();
    if (!pPicture)
        return qvst::kResultFalse;
    const int32_t cx = std::min<int32_t>(width, static_cast<int32_t>(pPicture->GetWidth()));
    const int32_t cy = std::min<int32_t>(height, static_cast<int32_t>(pPicture->GetHeight()));
    const uint32_t background = m_pPlugin->GetSynth()->m_backgroundColour | 0xFF000000u;
    BYTE* pTo = reinterpret_cast<BYTE*>(pixels);
    const BYTE* pRow = pPicture->GetPixelData();
    for (int32_t y = 0; y < height; ++y) {
        auto* pLine = reinterpret_cast<uint32_t*>(pTo + static_cast<size_t>(y) * static_cast<size_t>(stride));
        // A size beyond the window's shows the background colour there.
        std::fill(pLine, pLine + width, background);
        if (y < cy)
            std::memcpy(pLine, pRow + static_cast<size_t>(y) * pPicture->GetStride(), static_cast<size_t>(cx) * 4);
    }
    return qvst::kResultOk;
}

// ---- the plug-in -------------------------------------------------------------------------------

CVst3Plugin::CVst3Plugin(const std::vector<BYTE>& schematic)
    : m_pFonts(std::make_unique<CFontStore>()), m_pBitmaps(std::make_unique<CBitmapStore>()),
      m_pSynth(std::make_unique<CSynth>())
{
    CSynth& synth = *m_pSynth;
    synth.m_pVstPlugin = this;
    synth.m_pFontStore = m_pFonts.get();
    synth.m_pBitmapStore = m_pBitmaps.get();
    synth.m_viewNotice = 0;
    if (!synth.m_pTopModule) {
        synth.m_pTopModule = new CInstCustom(0, nullptr, nullptr, &synth);
        synth.m_pShownModule = synth.m_pTopModule;
    }
    CMemFile file(const_cast<BYTE*>(schematic.data()), static_cast<UINT>(schematic.size()));
    CZippedArchive zip(&file, CArchive::load);
    CPluginArchiveContents contents;
    ReadInExportedForm(synth,
                       [&] { ReadPluginArchive(zip.GetArchive(), *m_pFonts, *m_pBitmaps, synth.m_pTopModule, contents); });
    m_header = contents.m_header;
    m_pRoot = dynamic_cast<CInstCustom*>(contents.m_pRoot.get());
    CInst* pRoot = contents.m_pRoot.release();
    pRoot->SetContentsIndex(static_cast<short>(synth.m_pTopModule->GetContents().size()));
    synth.m_pTopModule->GetContents().push_back(pRoot);
    if (m_pRoot) {
        synth.m_pRootModule = m_pRoot;
        m_pPresetManager = dynamic_cast<CInstPresetManager*>(ResolveStoredItem(
            m_pRoot, contents.m_presetManagerPath, kTypeIdPresetManager, "Could not find preset manager"));
        m_pDelayCompensation = dynamic_cast<CInstVSTDelayCompensation*>(ResolveStoredItem(
            m_pRoot, contents.m_delayCompensationPath, kTypeIdVstDelayCompensation, "Could not find delay compensation"));
    }
    // The stored wireless links (panels and presets reaching the modules inside) join as in any load.
    synth.ResolveAllWireless();
    synth.m_pTopModule->SetZoom(m_header.m_zoom);
    // The front panel's background in a runtime: the schematic's first background-colour component.
    synth.m_backgroundColour = FindBackgroundColour(m_pRoot, 0xFFFFFFFF);
    // The start-up's seam links what this makes to the root module.
    synth.WireHostComponents();
    CInst* pHostOut = nullptr;
    CInstStreamVstInput* pHostIn = nullptr;
    for (CInst* p : synth.m_pTopModule->GetContents()) {
        if (p->GetTypeId() == kTypeIdStreamVstOutput)
            pHostOut = p;
        else if (auto* pIn = dynamic_cast<CInstStreamVstInput*>(p))
            pHostIn = pIn;
    }
    synth.InitComponents();
    synth.GetSoundList().clear();
    // In a plug-in the host's output is the active one. It is made active before the sound is
    // compiled: voices are laid out and compiled only for an active output, and the compile
    // rebuilds the output after them.
    if (pHostOut) {
        m_pHostOutput = std::make_unique<CVst3HostOutput>(&synth, pHostOut, pHostIn);
        synth.SetActiveAudioOutput(m_pHostOutput.get());
    }
    synth.CompileSound();
    synth.NotifyAfterLoad();
    // As after any load: left set, the flag drops every queued redraw of the front panel.
    synth.m_loading = 0;
    synth.ReportRetiredLoad();
    if (m_pPresetManager)
        m_pPresetManager->BuildParameterTable();
    DescribePresetParameters();
    ++s_liveInstances;
    // The front panel's window: hidden on the root window until the editor view shows it.
    m_pWnd = std::make_unique<CSchematicWnd>();
    m_pWnd->BindEngine(&synth);
    synth.m_pShownModule = synth.m_pTopModule;
    ScrollToRootPanel(*m_pWnd, m_pRoot);
    const qvst::ViewRect panel = PanelRect(m_header);
    if (!m_pWnd->CreateEx(0, CSchematicWnd::WindowClass(), "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, panel.right,
                          panel.bottom, ::GetDesktopWindow(), nullptr))
        AfxMessageBox("The plug-in's window could not be made");
    CVst3TimerThread::Acquire();
    // The factory's host context may offer a run loop; the main-thread timers run on our own
    // thread until one is known.
    if (CVst3Factory* pFactory = GetVst3App().GetFactory())
        m_factoryRunLoop.Adopt(qvst::QueryInterface<qvst::IRunLoop>(pFactory->GetHostContext()));
    LinkRunLoops();
}

void CVst3Plugin::DescribePresetParameters()
{
    const int n = m_pPresetManager ? std::max(m_pPresetManager->GetParameterCount(), 0) : 0;
    m_presetParams.assign(static_cast<size_t>(n), qvst::ParameterInfo{});
    m_presetKinds.assign(static_cast<size_t>(n), kPresetKindFloat);
    m_pPublished = std::make_unique<std::atomic<double>[]>(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        qvst::ParameterInfo& info = m_presetParams[i];
        info.id = kPresetParamBase + static_cast<qvst::ParamID>(i);
        const CString title = m_pPresetManager->GetParameterTitle(i);
        qvst::AnsiToString(info.title, title.GetString());
        qvst::AnsiToString(info.shortTitle, title.GetString());
        qvst::AnsiToString(info.units, m_pPresetManager->GetParameterUnits(i).GetString());
        const int kind = m_pPresetManager->GetParameterKind(i);
        m_presetKinds[i] = kind;
        info.stepCount = kind == kPresetKindBool || kind == kPresetKindBypass ? 1 : 0;
        info.defaultNormalizedValue = m_pPresetManager->GetParameterValue(i);
        info.unitId = qvst::kRootUnitId;
        info.flags = qvst::ParameterInfo::kCanAutomate;
        if (kind == kPresetKindBypass)
            info.flags |= qvst::ParameterInfo::kIsBypass;
        m_pPublished[i].store(info.defaultNormalizedValue);
    }
    m_pPublished[n].store(m_pPresetManager ? ProgramToNormalized(m_pPresetManager->GetCurrentProgram()) : 0.0);
}

double CVst3Plugin::ProgramToNormalized(int program) const
{
    const int count = m_pPresetManager ? m_pPresetManager->GetProgramCount() : 0;
    if (count < 2 || program <= 0)
        return 0.0;
    return std::min(1.0, static_cast<double>(program) / (count - 1));
}

CVst3Plugin::~CVst3Plugin()
{
    m_factoryRunLoop.Reset();
    m_contextRunLoop.Reset();
    m_frameRunLoop.Reset();
    LinkRunLoops();
    CVst3TimerThread::Release();
    // The engine's tickers and timers go while the thread of other instances pumps none.
    CVst3TimerThread::CHold hold;
    m_handler.Reset();
    if (m_pWnd && m_pWnd->m_hWnd)
        m_pWnd->DestroyWindow();
    {
        std::lock_guard<std::recursive_mutex> lock(g_engineMutex);
        if (m_pWnd)
            m_pWnd->BindEngine(nullptr);
        m_pSynth->m_pWnd = nullptr;
        m_pHostOutput.reset();
        m_pSynth.reset();
    }
    if (m_pWnd)
        m_pWnd->StopEventPump();
    m_pWnd.reset();
    if (--s_liveInstances == 0 && s_bOpenedX11) {
        StopX11Backend();
        s_bOpenedX11 = false;
    }
}

qvst::tresult CVst3Plugin::queryInterface(const qvst::TUID iid, void** obj)
{
    auto* pComponent = static_cast<qvst::IComponent*>(this);
    return AnswerInterface(iid, obj,
                           {{qvst::FUnknown::iid, pComponent},
                            {qvst::IPluginBase::iid, pComponent},
                            {qvst::IComponent::iid, pComponent},
                            {qvst::IAudioProcessor::iid, static_cast<qvst::IAudioProcessor*>(this)},
                            {qvst::IEditController::iid, static_cast<qvst::IEditController*>(this)},
                            {qvst::IUnitInfo::iid, static_cast<qvst::IUnitInfo*>(this)},
                            {qvst::IMidiMapping::iid, static_cast<qvst::IMidiMapping*>(this)}},
                           pComponent);
}

qvst::uint32 CVst3Plugin::release()
{
    const qvst::uint32 n = --m_refs;
    if (n == 0)
        delete this;
    return n;
}

qvst::IRunLoop* CVst3Plugin::GetHostRunLoop() const
{
    if (m_frameRunLoop.Get())
        return m_frameRunLoop.Get();
    return m_contextRunLoop.Get() ? m_contextRunLoop.Get() : m_factoryRunLoop.Get();
}

void CVst3Plugin::SetFrameRunLoop(qvst::IRunLoop* pRunLoop)
{
    m_frameRunLoop.Adopt(pRunLoop);
    LinkRunLoops();
}

void CVst3Plugin::LinkRunLoops()
{
    const qvst::IRunLoop* known[] = {m_factoryRunLoop.Get(), m_contextRunLoop.Get(), m_frameRunLoop.Get()};
    const auto isKnown = [&](const qvst::IRunLoop* p) { return p && std::find(std::begin(known), std::end(known), p) != std::end(known); };
    for (auto it = m_runLoopLinks.begin(); it != m_runLoopLinks.end();) {
        if (isKnown((*it)->GetRunLoop())) {
            ++it;
            continue;
        }
        CVst3RunLoopLink* pLink = *it;
        it = m_runLoopLinks.erase(it);
        pLink->Unlink();
        pLink->release();
    }
    for (const qvst::IRunLoop* p : known) {
        if (!p)
            continue;
        const bool bLinked = std::any_of(m_runLoopLinks.begin(), m_runLoopLinks.end(),
                                         [&](CVst3RunLoopLink* pLink) { return pLink->GetRunLoop() == p; });
        if (!bLinked)
            m_runLoopLinks.push_back(CVst3RunLoopLink::Create(const_cast<qvst::IRunLoop*>(p)));
    }
    for (CVst3RunLoopLink* pLink : m_runLoopLinks)
        pLink->WatchConnection();
}

HWND CVst3Plugin::WrapHostWindow(unsigned long id)
{
    if (HWND hWnd = AttachForeignWindow(id))
        return hWnd;
    if (X11Display() || !StartX11Backend(nullptr))
        return nullptr;
    s_bOpenedX11 = true;
    return AttachForeignWindow(id);
}

qvst::tresult CVst3Plugin::initialize(qvst::FUnknown* context)
{
    m_contextRunLoop.Adopt(qvst::QueryInterface<qvst::IRunLoop>(context));
    LinkRunLoops();
    return qvst::kResultOk;
}

qvst::tresult CVst3Plugin::terminate()
{
    m_handler.Reset();
    m_contextRunLoop.Reset();
    LinkRunLoops();
    return qvst::kResultOk;
}

// ---- the component -----------------------------------------------------------------------------

qvst::tresult CVst3Plugin::getControllerClassId(qvst::TUID classId)
{
    // The controller is this object: the host asks it for IEditController.
    (void)classId;
    return qvst::kNotImplemented;
}

qvst::tresult CVst3Plugin::setIoMode(qvst::IoMode mode)
{
    (void)mode;
    return qvst::kResultOk;
}

qvst::int32 CVst3Plugin::getBusCount(qvst::MediaType type, qvst::BusDirection dir)
{
    if (type == qvst::kEvent)
        return dir == qvst::kInput ? 1 : 0;
    if (type != qvst::kAudio || (dir != qvst::kInput && dir != qvst::kOutput))
        return 0;
    return GetHostBusChannelCount(m_pSynth.get(), dir == qvst::kInput) > 0 ? 1 : 0;
}

qvst::tresult CVst3Plugin::getBusInfo(qvst::MediaType type, qvst::BusDirection dir, qvst::int32 index,
                                      qvst::BusInfo& bus)
{
    if (index != 0 || getBusCount(type, dir) == 0)
        return qvst::kInvalidArgument;
    bus = {};
    bus.mediaType = type;
    bus.direction = dir;
    bus.busType = qvst::kMain;
    bus.flags = qvst::BusInfo::kDefaultActive;
    if (type == qvst::kEvent) {
        bus.channelCount = 16;
        qvst::AnsiToString(bus.name, "MIDI Input");
    } else {
        bus.channelCount = GetHostBusChannelCount(m_pSynth.get(), dir == qvst::kInput);
        qvst::AnsiToString(bus.name, dir == qvst::kInput ? "Input" : "Output");
    }
    return qvst::kResultOk;
}

qvst::tresult CVst3Plugin::getRoutingInfo(qvst::RoutingInfo& inInfo, qvst::RoutingInfo& outInfo)
{
    (void)inInfo, (void)outInfo;
    return qvst::kNotImplemented;
}

qvst::tresult CVst3Plugin::activateBus(qvst::MediaType type, qvst::BusDirection dir, qvst::int32 index,
                                       qvst::TBool state)
{
    (void)state;
    return index == 0 && getBusCount(type, dir) > 0 ? qvst::kResultOk : qvst::kInvalidArgument;
}

qvst::tresult CVst3Plugin::setActive(qvst::TBool state)
{
    (void)state;
    return qvst::kResultOk;
}

// ---- processing --------------------------------------------------------------------------------

namespace {

qvst::SpeakerArrangement ArrangementOf(int nChannels)
{
    if (nChannels == 1)
        return qvst::kMono;
    if (nChannels == 2)
        return qvst::kStereo;
    return nChannels <= 0 ? qvst::kEmpty : (nChannels >= 64 ? ~0ull : (1ull << nChannels) - 1);
}

} // namespace

qvst::tresult CVst3Plugin::getBusArrangement(qvst::BusDirection dir, qvst::int32 index, qvst::SpeakerArrangement& arr)
{
    if (index != 0 || getBusCount(qvst::kAudio, dir) == 0)
        return qvst::kInvalidArgument;
    arr = ArrangementOf(GetHostBusChannelCount(m_pSynth.get(), dir == qvst::kInput));
    return qvst::kResultOk;
}

qvst::tresult CVst3Plugin::setBusArrangements(qvst::SpeakerArrangement* inputs, qvst::int32 numIns,
                                              qvst::SpeakerArrangement* outputs, qvst::int32 numOuts)
{
    const auto matches = [&](qvst::BusDirection dir, const qvst::SpeakerArrangement* p, qvst::int32 n) {
        if (n != getBusCount(qvst::kAudio, dir) || (n > 0 && !p))
            return false;
        qvst::SpeakerArrangement ours = 0;
        return n == 0 || (getBusArrangement(dir, 0, ours) == qvst::kResultOk && p[0] == ours);
    };
    return matches(qvst::kInput, inputs, numIns) && matches(qvst::kOutput, outputs, numOuts) ? qvst::kResultTrue
                                                                                              : qvst::kResultFalse;
}

qvst::tresult CVst3Plugin::canProcessSampleSize(qvst::int32 symbolicSampleSize)
{
    return symbolicSampleSize == qvst::kSample32 ? qvst::kResultTrue : qvst::kResultFalse;
}

qvst::tresult CVst3Plugin::setupProcessing(qvst::ProcessSetup& setup)
{
    if (!(setup.sampleRate > 0) || setup.maxSamplesPerBlock <= 0)
        return qvst::kInvalidArgument;
    if (setup.symbolicSampleSize != qvst::kSample32)
        return qvst::kResultFalse;
    const int nIn = std::clamp(GetHostBusChannelCount(m_pSynth.get(), true), 0, kMaxHostChannels);
    try {
        m_inputCopy.assign(static_cast<size_t>(nIn) * static_cast<size_t>(setup.maxSamplesPerBlock), 0.0f);
    } catch (const std::bad_alloc&) {
        return qvst::kOutOfMemory;
    }
    m_nInputCopyChannels = nIn;
    m_pSynth->SetSampleRate(static_cast<float>(setup.sampleRate), true);
    m_maxSamplesPerBlock = setup.maxSamplesPerBlock;
    return qvst::kResultOk;
}

qvst::tresult CVst3Plugin::setProcessing(qvst::TBool state)
{
    (void)state;
    return qvst::kResultOk;
}

void CVst3Plugin::ApplyParameterChanges(qvst::IParameterChanges* pChanges)
{
    // The last point of each queue, applied before the block. The presets' values and program are
    // the state a host saves and restores on another thread: they change under the engine lock
    // that state calls take.
    const int32_t nQueues = pChanges->getParameterCount();
    if (nQueues <= 0)
        return;
    CEngineLock lock(g_engineMutex);
    for (int32_t q = 0; q < nQueues; ++q) {
        qvst::IParamValueQueue* pQueue = pChanges->getParameterData(q);
        const int32_t nPoints = pQueue ? pQueue->getPointCount() : 0;
        int32_t offset = 0;
        double value = 0.0;
        if (nPoints <= 0 || pQueue->getPoint(nPoints - 1, offset, value) != qvst::kResultOk)
            continue;
        const qvst::ParamID id = pQueue->getParameterId();
        if (id >= kPresetParamBase) {
            const qvst::ParamID i = id - kPresetParamBase;
            if (i < m_presetParams.size()) {
                m_bApplyingHostChange = true;
                m_pPresetManager->SetParameterValue(static_cast<int>(i), static_cast<float>(value));
                m_bApplyingHostChange = false;
            }
            continue;
        }
        if (id == kProgramChangeParamId) {
            const int count = m_pPresetManager ? m_pPresetManager->GetProgramCount() : 0;
            if (count >= 1) {
                const int program = static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * (count - 1)));
                m_bApplyingHostChange = true;
                m_pPresetManager->SelectProgram(program, true, false);
                m_bApplyingHostChange = false;
            }
            continue;
        }
        BYTE bytes[3];
        int nBytes = 0;
        if (MakeMidiParamMessage(id, value, bytes, nBytes))
            DeliverMidi(bytes, nBytes);
    }
}

qvst::tresult CVst3Plugin::process(qvst::ProcessData& data)
{
    const int32_t maxBlock = m_maxSamplesPerBlock.load();
    if (maxBlock <= 0)
        return qvst::kNotInitialized;
    if (data.symbolicSampleSize != qvst::kSample32 || data.numSamples < 0 || data.numSamples > maxBlock ||
        data.numInputs < 0 || data.numOutputs < 0 || (data.numInputs > 0 && !data.inputs) ||
        (data.numOutputs > 0 && !data.outputs))
        return qvst::kInvalidArgument;
    const qvst::AudioBusBuffers* pIn = data.numInputs > 0 ? data.inputs : nullptr;
    qvst::AudioBusBuffers* pOut = data.numOutputs > 0 ? data.outputs : nullptr;
    if ((pIn && pIn->numChannels > 0 && !pIn->channelBuffers32) ||
        (pOut && pOut->numChannels > 0 && !pOut->channelBuffers32))
        return qvst::kInvalidArgument;
    if (data.processContext && data.processContext->projectTimeSamples >= 0)
        m_pSynth->SetPlayPosition(static_cast<double>(data.processContext->projectTimeSamples));
    if (data.processContext)
        StoreHostTransport(*data.processContext);

    // At most a fixed number of events per block, so that a block allocates no list on the way.
    constexpr int kMaxEvents = 512;
    struct SNote {
        int32_t offset;
        BYTE bytes[3];
    };
    SNote events[kMaxEvents];
    int nEvents = 0;
    if (data.inputEvents) {
        const int32_t n = data.inputEvents->getEventCount();
        for (int32_t i = 0; i < n && nEvents < kMaxEvents; ++i) {
            qvst::Event e{};
            if (data.inputEvents->getEvent(i, e) != qvst::kResultOk || e.sampleOffset >= data.numSamples ||
                !NoteBytes(e, events[nEvents].bytes))
                continue;
            events[nEvents++].offset = std::max(e.sampleOffset, 0);
        }
    }
    // Stable by offset; an insertion sort, as std::stable_sort takes a buffer from the heap.
    for (int i = 1; i < nEvents; ++i) {
        const SNote e = events[i];
        int j = i;
        for (; j > 0 && events[j - 1].offset > e.offset; --j)
            events[j] = events[j - 1];
        events[j] = e;
    }
    int cuts[kMaxEvents];
    int nCuts = 0;
    for (int i = 0; i < nEvents; ++i)
        if (events[i].offset > 0 && (nCuts == 0 || cuts[nCuts - 1] != events[i].offset))
            cuts[nCuts++] = events[i].offset;
    int nextEvent = 0;

    if (data.inputParameterChanges)
        ApplyParameterChanges(data.inputParameterChanges);

    float* outs[kMaxHostChannels] = {};
    const float* ins[kMaxHostChannels] = {};
    const int nOut = pOut ? std::clamp<int>(pOut->numChannels, 0, kMaxHostChannels) : 0;
    const int nIn = pIn ? std::clamp<int>(pIn->numChannels, 0, m_nInputCopyChannels) : 0;
    const float* copies[kMaxHostChannels] = {};
    for (int c = 0; c < nIn; ++c) {
        const float* pFrom = pIn->channelBuffers32[c];
        if (!pFrom)
            continue;
        float* pCopy = m_inputCopy.data() + static_cast<size_t>(c) * static_cast<size_t>(maxBlock);
        for (int k = 0; k < data.numSamples; ++k)
            pCopy[k] = std::isfinite(pFrom[k]) ? pFrom[k] : 0.0f;
        copies[c] = pCopy;
    }
    for (int c = 0; c < nOut; ++c)
        if (pOut->channelBuffers32[c])
            std::fill(pOut->channelBuffers32[c], pOut->channelBuffers32[c] + data.numSamples, 0.0f);
    if (pOut)
        pOut->silenceFlags = 0;

    int start = 0;
    for (int i = 0; i <= nCuts; ++i) {
        const int end = i < nCuts ? cuts[i] : data.numSamples;
        if (end <= start)
            continue;
        for (int c = 0; c < nOut; ++c)
            outs[c] = pOut->channelBuffers32[c] ? pOut->channelBuffers32[c] + start : nullptr;
        for (int c = 0; c < nIn; ++c)
            ins[c] = copies[c] ? copies[c] + start : nullptr;
        // The notes of this piece reach the host MIDI input before its first frame.
        for (; nextEvent < nEvents && events[nextEvent].offset < end; ++nextEvent)
            DeliverMidi(events[nextEvent].bytes, 3);
        SBlockIO io;
        io.ppInputs = ins;
        io.nInputs = nIn;
        io.ppOutputs = outs;
        io.nOutputs = nOut;
        if (m_pSynth->GetActiveAudioOutput())
            m_pSynth->RenderBlock(end - start, &io, false);
        if (m_onPieceDone)
            m_onPieceDone(end - start);
        start = end;
    }
    return qvst::kResultOk;
}

qvst::uint32 CVst3Plugin::getLatencySamples()
{
    return m_pDelayCompensation ? static_cast<uint32_t>(m_pDelayCompensation->GetLatencySamples()) : 0;
}

void CVst3Plugin::DeliverMidi(const BYTE* pBytes, int n)
{
    if (m_onHostMidi)
        m_onHostMidi(pBytes, n);
    // From process, and from parameter changes applied there: the audio thread's.
    const CBlockLoopScope scope;
    CEngineLock lock(g_engineMutex);
    if (CInstMidiVstInput* pMidiIn = GetHostMidiInput(m_pSynth.get())) {
        // Short messages stay inside the object: nothing is allocated here.
        CMidiMessage message;
        message.Assign(pBytes, n);
        pMidiIn->SendHostMidi(message);
    }
}

// ---- state -------------------------------------------------------------------------------------

qvst::tresult CVst3Plugin::GetComponentState(qvst::IBStream* pStream)
{
    // The state is the manager's programs behind a u32 length; a schematic without a manager has
    // none to give.
    if (!pStream || !m_pPresetManager || m_pPresetManager->GetProgramCount() < 1)
        return qvst::kResultFalse;
    CEngineLock lock(g_engineMutex);
    const BYTE* pBytes = nullptr;
    const int length = m_pPresetManager->WriteState(pBytes, false);
    if (length < 0 || (length > 0 && !pBytes))
        return qvst::kResultFalse;
    const uint32_t n = static_cast<uint32_t>(length);
    const BYTE frame[4] = {static_cast<BYTE>(n), static_cast<BYTE>(n >> 8), static_cast<BYTE>(n >> 16),
                           static_cast<BYTE>(n >> 24)};
    if (!WriteAll(pStream, frame, 4) || (length > 0 && !WriteAll(pStream, pBytes, length)))
        return qvst::kResultFalse;
    return qvst::kResultOk;
}

qvst::tresult CVst3Plugin::SetComponentState(qvst::IBStream* pStream)
{
    if (!pStream || !m_pPresetManager || m_pPresetManager->GetProgramCount() < 1)
        return qvst::kResultFalse;
    BYTE frame[4] = {};
    if (!ReadAll(pStream, frame, 4))
        return qvst::kResultFalse;
    const uint32_t length = frame[0] | (frame[1] << 8) | (frame[2] << 16) | (static_cast<uint32_t>(frame[3]) << 24);
    if (length > kMaxStateBytes)
        return qvst::kResultFalse;
    // Read in pieces, so that a length the stream does not hold costs no buffer of that size.
    std::vector<BYTE> bytes;
    constexpr uint32_t kPiece = 64 * 1024;
    while (bytes.size() < length) {
        const uint32_t want = std::min<uint32_t>(kPiece, length - static_cast<uint32_t>(bytes.size()));
        const size_t at = bytes.size();
        bytes.resize(at + want);
        if (!ReadAll(pStream, bytes.data() + at, static_cast<int32_t>(want)))
            return qvst::kResultFalse;
    }
    {
        // The program selected again after the read is one the audio thread may change meanwhile.
        CEngineLock lock(g_engineMutex);
        if (!m_pPresetManager->ReadState(bytes.data(), static_cast<int>(bytes.size()), false))
            return qvst::kResultFalse;
    }
    UpdateParameters();
    return qvst::kResultOk;
}

qvst::tresult CVst3Plugin::SetControllerState(qvst::IBStream* pStream)
{
    return pStream ? qvst::kResultOk : qvst::kInvalidArgument;
}

qvst::tresult CVst3Plugin::GetControllerState(qvst::IBStream* pStream)
{
    return pStream ? qvst::kResultOk : qvst::kInvalidArgument;
}

qvst::tresult CVst3Plugin::setComponentState(qvst::IBStream* pStream)
{
    // The component's state reached this same object through IComponent::setState already.
    return pStream ? qvst::kResultOk : qvst::kInvalidArgument;
}

// ---- parameters --------------------------------------------------------------------------------

qvst::tresult CVst3Plugin::getParameterInfo(qvst::int32 index, qvst::ParameterInfo& info)
{
    info = {};
    if (index < 0 || index >= getParameterCount())
        return qvst::kInvalidArgument;
    if (index > kMidiParamCount) {
        info = m_presetParams[index - kMidiParamCount - 1];
        return qvst::kResultOk;
    }
    info.id = static_cast<qvst::ParamID>(index);
    info.unitId = qvst::kRootUnitId;
    if (info.id == kProgramChangeParamId) {
        qvst::AnsiToString(info.title, "Program");
        qvst::AnsiToString(info.shortTitle, "Program");
        info.stepCount = StepCount(info.id);
        info.defaultNormalizedValue = m_pPublished ? m_pPublished[m_presetParams.size()].load() : 0.0;
        info.flags = qvst::ParameterInfo::kIsProgramChange | qvst::ParameterInfo::kCanAutomate | qvst::ParameterInfo::kIsList;
        return qvst::kResultOk;
    }
    const int channel = index / kMidiParamsPerChannel + 1;
    const int kind = index % kMidiParamsPerChannel;
    char title[64];
    if (kind < 128)
        std::snprintf(title, sizeof title, "MIDI CC %d|%d", kind, channel);
    else
        std::snprintf(title, sizeof title, "%s|%d", kind == 128 ? "Channel Pressure" : "Pitch Bend", channel);
    qvst::AnsiToString(info.title, title);
    qvst::AnsiToString(info.shortTitle, title);
    info.defaultNormalizedValue = kind == 129 ? 0.5 : 0.0;
    info.flags = qvst::ParameterInfo::kCanAutomate;
    return qvst::kResultOk;
}

int32_t CVst3Plugin::StepCount(qvst::ParamID id) const
{
    if (id == kProgramChangeParamId)
        return std::max(m_pPresetManager ? m_pPresetManager->GetProgramCount() - 1 : 0, 0);
    if (id >= kPresetParamBase && id - kPresetParamBase < m_presetParams.size())
        return m_presetParams[id - kPresetParamBase].stepCount;
    return 0;
}

qvst::tresult CVst3Plugin::getParamStringByValue(qvst::ParamID id, qvst::ParamValue value, qvst::String128 string)
{
    if (!string)
        return qvst::kInvalidArgument;
    string[0] = 0;
    const double v = std::clamp(value, 0.0, 1.0);
    char text[160];
    if (id == kProgramChangeParamId) {
        const int count = m_pPresetManager ? m_pPresetManager->GetProgramCount() : 0;
        if (count < 1)
            return qvst::kResultFalse;
        const int program = static_cast<int>(std::lround(v * (count - 1)));
        std::snprintf(text, sizeof text, "%s", m_pPresetManager->GetProgramName(program).GetString());
    } else if (id >= kPresetParamBase && id - kPresetParamBase < m_presetParams.size()) {
        const int kind = m_presetKinds[id - kPresetParamBase];
        if (kind == kPresetKindBool || kind == kPresetKindBypass)
            std::snprintf(text, sizeof text, "%s", v >= 0.5 ? "On" : "Off");
        else
            std::snprintf(text, sizeof text, "%.3f", v);
    } else if (id < static_cast<qvst::ParamID>(kMidiParamCount)) {
        const int kind = static_cast<int>(id) % kMidiParamsPerChannel;
        if (kind == 129)
            std::snprintf(text, sizeof text, "%ld", std::lround(v * 16383.0) - 8192);
        else
            std::snprintf(text, sizeof text, "%ld", std::lround(v * 127.0));
    } else {
        return qvst::kInvalidArgument;
    }
    qvst::CopyUtf16(string, 128, AnsiToUtf16(text));
    return qvst::kResultOk;
}

qvst::tresult CVst3Plugin::getParamValueByString(qvst::ParamID id, qvst::TChar* string, qvst::ParamValue& value)
{
    if (!string)
        return qvst::kInvalidArgument;
    const std::string text = FromString(string);
    if (id == kProgramChangeParamId) {
        const int count = m_pPresetManager ? m_pPresetManager->GetProgramCount() : 0;
        for (int p = 0; p < count; ++p)
            if (text == m_pPresetManager->GetProgramName(p).GetString()) {
                value = ProgramToNormalized(p);
                return qvst::kResultOk;
            }
        return qvst::kResultFalse;
    }
    if (id >= kPresetParamBase && id - kPresetParamBase < m_presetParams.size()) {
        const int kind = m_presetKinds[id - kPresetParamBase];
        if ((kind == kPresetKindBool || kind == kPresetKindBypass) && (text == "On" || text == "Off")) {
            value = text == "On" ? 1.0 : 0.0;
            return qvst::kResultOk;
        }
    }
    char* pEnd = nullptr;
    const double number = std::strtod(text.c_str(), &pEnd);
    if (text.empty() || pEnd == text.c_str() || !std::isfinite(number))
        return qvst::kResultFalse;
    if (id >= kPresetParamBase && id - kPresetParamBase < m_presetParams.size()) {
        value = std::clamp(number, 0.0, 1.0);
        return qvst::kResultOk;
    }
    if (id < static_cast<qvst::ParamID>(kMidiParamCount)) {
        const int kind = static_cast<int>(id) % kMidiParamsPerChannel;
        value = kind == 129 ? std::clamp((number + 8192.0) / 16383.0, 0.0, 1.0) : std::clamp(number / 127.0, 0.0, 1.0);
        return qvst::kResultOk;
    }
    return qvst::kInvalidArgument;
}

qvst::ParamValue CVst3Plugin::normalizedParamToPlain(qvst::ParamID id, qvst::ParamValue value)
{
    const int32_t steps = StepCount(id);
    return steps > 0 ? std::round(std::clamp(value, 0.0, 1.0) * steps) : value;
}

qvst::ParamValue CVst3Plugin::plainParamToNormalized(qvst::ParamID id, qvst::ParamValue plain)
{
    const int32_t steps = StepCount(id);
    return steps > 0 ? std::clamp(plain / steps, 0.0, 1.0) : plain;
}

qvst::ParamValue CVst3Plugin::getParamNormalized(qvst::ParamID id)
{
    if (!m_pPublished)
        return 0.0;
    if (id == kProgramChangeParamId)
        return m_pPublished[m_presetParams.size()].load();
    if (id >= kPresetParamBase && id - kPresetParamBase < m_presetParams.size())
        return m_pPublished[id - kPresetParamBase].load();
    return 0.0;
}

qvst::tresult CVst3Plugin::setParamNormalized(qvst::ParamID id, qvst::ParamValue value)
{
    // The controller's view of a value; the processor hears of it through process.
    if (!m_pPublished || !std::isfinite(value))
        return qvst::kInvalidArgument;
    const double v = std::clamp(value, 0.0, 1.0);
    if (id == kProgramChangeParamId)
        m_pPublished[m_presetParams.size()].store(v);
    else if (id >= kPresetParamBase && id - kPresetParamBase < m_presetParams.size())
        m_pPublished[id - kPresetParamBase].store(v);
    else if (id >= static_cast<qvst::ParamID>(kMidiParamCount))
        return qvst::kInvalidArgument;
    return qvst::kResultOk;
}

qvst::tresult CVst3Plugin::setComponentHandler(qvst::IComponentHandler* handler)
{
    m_handler.Set(handler);
    return qvst::kResultOk;
}

qvst::IPlugView* CVst3Plugin::createView(qvst::FIDString name)
{
    if (!name || std::strcmp(name, qvst::kEditor) != 0)
        return nullptr;
    return new CVst3Editor(this);
}

// ---- units and programs ------------------------------------------------------------------------

qvst::tresult CVst3Plugin::getUnitInfo(qvst::int32 unitIndex, qvst::UnitInfo& info)
{
    info = {};
    if (unitIndex != 0)
        return qvst::kInvalidArgument;
    info.id = qvst::kRootUnitId;
    info.parentUnitId = qvst::kNoParentUnitId;
    qvst::AnsiToString(info.name, "Root");
    info.programListId = m_pPresetManager ? kProgramListId : qvst::kNoProgramListId;
    return qvst::kResultOk;
}

qvst::int32 CVst3Plugin::getProgramListCount() { return m_pPresetManager ? 1 : 0; }

qvst::tresult CVst3Plugin::getProgramListInfo(qvst::int32 listIndex, qvst::ProgramListInfo& info)
{
    info = {};
    if (listIndex != 0 || !m_pPresetManager)
        return qvst::kInvalidArgument;
    info.id = kProgramListId;
    qvst::AnsiToString(info.name, "Programs");
    info.programCount = std::max(m_pPresetManager->GetProgramCount(), 0);
    return qvst::kResultOk;
}

qvst::tresult CVst3Plugin::getProgramName(qvst::ProgramListID listId, qvst::int32 programIndex, qvst::String128 name)
{
    if (!name)
        return qvst::kInvalidArgument;
    name[0] = 0;
    if (listId != kProgramListId || !m_pPresetManager || programIndex < 0 ||
        programIndex >= m_pPresetManager->GetProgramCount())
        return qvst::kInvalidArgument;
    qvst::CopyUtf16(name, 128, AnsiToUtf16(m_pPresetManager->GetProgramName(programIndex).GetString()));
    return qvst::kResultOk;
}

qvst::tresult CVst3Plugin::getProgramInfo(qvst::ProgramListID listId, qvst::int32 programIndex,
                                          qvst::CStringA attributeId, qvst::String128 attributeValue)
{
    (void)listId, (void)programIndex, (void)attributeId, (void)attributeValue;
    return qvst::kResultFalse;
}

qvst::tresult CVst3Plugin::hasProgramPitchNames(qvst::ProgramListID listId, qvst::int32 programIndex)
{
    (void)listId, (void)programIndex;
    return qvst::kResultFalse;
}

qvst::tresult CVst3Plugin::getProgramPitchName(qvst::ProgramListID listId, qvst::int32 programIndex,
                                               qvst::int16 midiPitch, qvst::String128 name)
{
    (void)listId, (void)programIndex, (void)midiPitch, (void)name;
    return qvst::kResultFalse;
}

qvst::tresult CVst3Plugin::selectUnit(qvst::UnitID unitId)
{
    return unitId == qvst::kRootUnitId ? qvst::kResultOk : qvst::kInvalidArgument;
}

qvst::tresult CVst3Plugin::getUnitByBus(qvst::MediaType type, qvst::BusDirection dir, qvst::int32 busIndex,
                                        qvst::int32 channel, qvst::UnitID& unitId)
{
    (void)channel;
    if (busIndex != 0 || getBusCount(type, dir) == 0)
        return qvst::kInvalidArgument;
    unitId = qvst::kRootUnitId;
    return qvst::kResultOk;
}

qvst::tresult CVst3Plugin::setUnitProgramData(qvst::int32 listOrUnitId, qvst::int32 programIndex, qvst::IBStream* data)
{
    (void)listOrUnitId, (void)programIndex, (void)data;
    return qvst::kNotImplemented;
}

qvst::tresult CVst3Plugin::getMidiControllerAssignment(qvst::int32 busIndex, qvst::int16 channel,
                                                       qvst::CtrlNumber midiControllerNumber, qvst::ParamID& id)
{
    if (busIndex != 0 || channel < 0 || channel >= 16 || midiControllerNumber < 0 ||
        midiControllerNumber >= kMidiParamsPerChannel)
        return qvst::kResultFalse;
    id = static_cast<qvst::ParamID>(channel * kMidiParamsPerChannel + midiControllerNumber);
    return qvst::kResultTrue;
}

// ---- calls from the engine ---------------------------------------------------------------------

void CVst3Plugin::SetParameterAutomated(int index, float value)
{
    if (qvst::IComponentHandler* pHandler = m_handler.Get(); pHandler && !m_bApplyingHostChange && index >= 0)
        pHandler->performEdit(kPresetParamBase + static_cast<qvst::ParamID>(index), value);
}

void CVst3Plugin::BeginEndParameterEdit(int index, bool bBegin)
{
    qvst::IComponentHandler* pHandler = m_handler.Get();
    if (!pHandler || index < 0)
        return;
    const qvst::ParamID id = kPresetParamBase + static_cast<qvst::ParamID>(index);
    bBegin ? pHandler->beginEdit(id) : pHandler->endEdit(id);
}

void CVst3Plugin::UpdateParameters()
{
    // Called from inside the constructor's load too, before the table exists.
    if (!m_pPublished)
        return;
    {
        // The audio thread changes the values under the lock.
        CEngineLock lock(g_engineMutex);
        const size_t n = m_presetParams.size();
        for (size_t i = 0; i < n; ++i)
            m_pPublished[i].store(m_pPresetManager->GetParameterValue(static_cast<int>(i)));
        if (m_pPresetManager)
            m_pPublished[n].store(ProgramToNormalized(m_pPresetManager->GetCurrentProgram()));
    }
    if (qvst::IComponentHandler* pHandler = m_handler.Get())
        pHandler->restartComponent(qvst::IComponentHandler::kParamValuesChanged);
}
