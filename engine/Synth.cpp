#include "engine/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Connector.h"
#include "core/InstCustomFwd.h"
#include "editor/support/undo/ActionManager.h"
#include "engine/AudioOutput.h"
#include "engine/EngineMutex.h"
#include "engine/EngineSeams.h"
#include "engine/Scheduler.h"
#include "engine/TimedEvents.h"
#include "platform/gdiplus/Fonts.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Threads.h"
#include "plugin/Paths.h"
#include "plugin/RunMode.h"

using Gdiplus::RectF;

BYTE ExternalChangeActive = 0;
int ExportTarget = 2;
BYTE g_suppressInitComponents = 0;

namespace {

template <class T>
bool Contains(const std::vector<T*>& list, const T* p)
{
    return std::find(list.begin(), list.end(), p) != list.end();
}

template <class T>
void AddOnce(std::vector<T*>& list, T* p)
{
    if (p && !Contains(list, p))
        list.push_back(p);
}

template <class T>
void RemoveFirst(std::vector<T*>& list, T* p)
{
    auto it = std::find(list.begin(), list.end(), p);
    if (it != list.end())
        list.erase(it);
}

// Notices go over a copy, because listeners leave (or make others leave) while they are told;
// an entry that left meanwhile is skipped, so every remaining one is told exactly once. The copy
// goes into the room given, which allocates nothing once it holds the list.
template <class T, class Fn>
void NotifyEachVia(const std::vector<T*>& list, std::vector<T*>& snapshot, Fn tell)
{
    snapshot.assign(list.begin(), list.end());
    for (T* p : snapshot) {
        if (Contains(list, p))
            tell(p);
    }
}

template <class T, class Fn>
void NotifyEach(const std::vector<T*>& list, Fn tell)
{
    std::vector<T*> snapshot;
    NotifyEachVia(list, snapshot, tell);
}

constexpr short kMaxSyncId = 32766;

// The two rows of the PC-keyboard piano, from note 48 up.
constexpr char kPcKeyboardNotes[] = "ZSXDCVGBHNJMQ2W3ER5T6Y7U";

} // namespace

CSynth::CSynth()
{
    m_uiThreadId = GetCurrentThreadId();
    m_editorShown = GetRunMode() <= kRunModeExe ? 1 : 0;
    m_creationTime = std::time(nullptr);
    m_soundList.reserve(1024);
    m_wirelessOuts.reserve(1024);
    m_endPointSnapshot.reserve(64);
    m_bufferedSnapshot.reserve(64);
    m_pBroadcaster = std::make_unique<CPlayStateBroadcaster>();
    m_pScheduler = std::make_unique<CEventScheduler>();
    m_pScheduler->SetPostPass([this] { DrainRedraws(); });
    if (auto pfn = GetHostSeam().pfnCreateSeqManager)
        m_pSeqManager = pfn(this);
    // Only the editor application keeps undo steps.
    if (GetRunMode() == kRunModeEditor)
        m_pActionManager = new CActionManager(this);
    if (auto pfn = GetModuleSeam().pfnCreateOuterModule)
        m_pTopModule = pfn(this);
    m_pRootModule = m_pTopModule;
    m_pShownModule = m_pTopModule;
}

CSynth::~CSynth()
{
    // Actions own components taken out of the tree; they go while the tree they were in stands.
    delete m_pActionManager;
    m_pActionManager = nullptr;
    m_closing = 1;
    ++m_busy;
    // Queued events may still point at components: none fires once the tree starts to go.
    m_pScheduler->StopFallbackTimer();
    UnlinkAllWireless();
    if (auto pfn = GetSoundSeam().pfnDetachOutputs)
        pfn(this);
    // Components unregister from the lists below while they are destroyed, so the lists stay.
    if (m_pTopModule) {
        if (auto pfn = GetModuleSeam().pfnDeleteModule)
            pfn(m_pTopModule);
        else
            delete m_pTopModule;
    }
    m_pTopModule = m_pRootModule = m_pShownModule = nullptr;
    if (m_pSeqManager) {
        if (auto pfn = GetHostSeam().pfnDeleteSeqManager)
            pfn(m_pSeqManager);
        m_pSeqManager = nullptr;
    }
    m_pScheduler.reset();
    m_pBroadcaster->m_components.clear();
    m_pBroadcaster.reset();
    delete m_pPrivateFonts;
    m_pPrivateFonts = nullptr;
    --m_busy;
}

bool CSynth::IsUiThread() const { return GetCurrentThreadId() == m_uiThreadId; }

// ---- unique component slots ---------------------------------------------------------------------

CInst* CSynth::GetUniqueSlot(WORD kind) const
{
    auto it = m_uniqueSlots.find(kind);
    return it == m_uniqueSlots.end() ? nullptr : it->second;
}

void CSynth::SetUniqueSlot(WORD kind, CInst* pInst) { m_uniqueSlots[kind] = pInst; }

void CSynth::ClearUniqueSlot(WORD kind, CInst* pInst)
{
    auto it = m_uniqueSlots.find(kind);
    if (it != m_uniqueSlots.end() && it->second == pInst)
        m_uniqueSlots.erase(it);
}

// ---- redraw -------------------------------------------------------------------------------------

void CSynth::QueueRedraw(CInst* pItem, const RectF& area, bool bMerge)
{
    IWindowSeam* pSeam = GetWindowSeam();
    if (!m_pWnd || !pSeam || !pSeam->IsVisible(m_pWnd))
        return;
    if (m_loading || m_bulkDepth > 0)
        return;
    if (pItem && pItem->IsMarkedRemoved())
        return;
    m_redrawQueue.Queue(pItem, area, bMerge);
}

void CSynth::RemoveRedrawItems(const std::vector<CInst*>& items) { m_redrawQueue.Remove(items); }

void CSynth::RedrawItem(CInst* pItem, const RectF* pArea, UINT nFlags)
{
    IWindowSeam* pSeam = GetWindowSeam();
    if (!m_pWnd || !pSeam || m_bulkDepth > 0)
        return;
    // Painting from the audio or a worker thread is unsafe and would invert the lock order.
    if (!IsUiThread()) {
        QueueRedraw(pItem, pArea ? *pArea : RectF(), true);
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_viewMutex);
    if (!pSeam->IsVisible(m_pWnd))
        return;
    if (pItem && pArea) {
        // The area is the item's own: it lies at the item's place in the shown module, which the
        // window shows at its own zoom and scroll.
        pSeam->GetViewMapping(m_pWnd, m_viewZoom, m_viewScrollX, m_viewScrollY);
        const float zoom = m_viewZoom;
        const float x = static_cast<float>(pItem->GetX()), y = static_cast<float>(pItem->GetY());
        const CRect rect(static_cast<int>(std::lround((x + pArea->X) * zoom - m_viewScrollX)),
                         static_cast<int>(std::lround((y + pArea->Y) * zoom - m_viewScrollY)),
                         static_cast<int>(std::lround((x + pArea->GetRight()) * zoom - m_viewScrollX)),
                         static_cast<int>(std::lround((y + pArea->GetBottom()) * zoom - m_viewScrollY)));
        pSeam->RedrawItemRect(m_pWnd, pItem, rect);
    } else if (pItem) {
        pSeam->RedrawItem(m_pWnd, pItem);
    } else {
        pSeam->RedrawView(m_pWnd, nFlags);
    }
}

void CSynth::RedrawConnectorStrips(CInst* pInst, bool bWide)
{
    IWindowSeam* pSeam = GetWindowSeam();
    if (!m_pWnd || !pSeam)
        return;
    if (!IsUiThread()) {
        QueueRedraw(pInst, RectF(), true);
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_viewMutex);
    pSeam->RedrawItemSides(m_pWnd, pInst, bWide);
}

void CSynth::DrainRedraws()
{
    CRedrawQueue::WholeList whole;
    CRedrawQueue::AreaList areas;
    m_redrawQueue.SwapOut(whole, areas);
    for (CInst* pItem : whole)
        RedrawItem(pItem, nullptr, 0);
    for (const auto& [pItem, area] : areas)
        RedrawItem(pItem, &area, 0);
}

void CSynth::ShowModule(CInstCustom* pModule)
{
    if (m_pShownModule) {
        if (auto pfn = GetModuleSeam().pfnUpdateConnectorTypes)
            pfn(m_pShownModule);
    }
    IWindowSeam* pSeam = GetWindowSeam();
    if (m_pWnd && pSeam && pSeam->IsVisible(m_pWnd))
        pSeam->ProcessPendingMessages(m_pWnd);
    m_pShownModule = pModule;
}

// ---- scheduler ----------------------------------------------------------------------------------

void CSynth::PostEvent(CTimedEventBase* pEvent)
{
    if (!pEvent)
        return;
    if (m_pScheduler)
        m_pScheduler->PostEvent(pEvent);
    else
        pEvent->Dispose();
}

void CSynth::ScheduleEvent(CTimedEventBase* pEvent)
{
    if (!pEvent)
        return;
    if (m_pScheduler)
        m_pScheduler->ScheduleEvent(pEvent);
    else
        pEvent->Dispose();
}

void CSynth::CancelEvents(CInst* pOwner, bool bDispose, const std::vector<int>& keepKinds)
{
    if (m_pScheduler)
        m_pScheduler->CancelEvents(pOwner, bDispose, keepKinds);
}

double CSynth::GetEventTime() const { return m_pScheduler ? m_pScheduler->GetTime() : 0.0; }

// ---- listener registries ------------------------------------------------------------------------

void CSynth::AddSampleRateListener(ISampleRateListener* p) { AddOnce(m_sampleRateListeners, p); }
void CSynth::RemoveSampleRateListener(ISampleRateListener* p) { RemoveFirst(m_sampleRateListeners, p); }

void CSynth::AddAudioDeviceListener(IAudioDeviceListener* p) { AddOnce(m_audioDeviceListeners, p); }
void CSynth::RemoveAudioDeviceListener(IAudioDeviceListener* p) { RemoveFirst(m_audioDeviceListeners, p); }

void CSynth::NotifyAudioStreamsChanged()
{
    NotifyEach(m_audioDeviceListeners, [](IAudioDeviceListener* p) { p->OnAudioStreamsChanged(); });
}

void CSynth::NotifyAudioDeviceChanged()
{
    NotifyEach(m_audioDeviceListeners, [](IAudioDeviceListener* p) { p->OnAudioDeviceChanged(); });
}

void CSynth::AddMidiOutputListener(IMidiOutputListener* p) { AddOnce(m_midiOutputListeners, p); }
void CSynth::RemoveMidiOutputListener(IMidiOutputListener* p) { RemoveFirst(m_midiOutputListeners, p); }

void CSynth::ClaimMidiOutput(int nDevice, IMidiOutputListener* p)
{
    if (!p)
        return;
    m_midiOutputClaims[nDevice] = p;
    NotifyEach(m_midiOutputListeners, [](IMidiOutputListener* l) { l->OnMidiOutputsChanged(); });
}

void CSynth::ReleaseMidiOutput(int nDevice, IMidiOutputListener* p)
{
    auto it = m_midiOutputClaims.find(nDevice);
    if (it == m_midiOutputClaims.end() || it->second != p)
        return;
    m_midiOutputClaims.erase(it);
    NotifyEach(m_midiOutputListeners, [](IMidiOutputListener* l) { l->OnMidiOutputsChanged(); });
}

void CSynth::ReleaseMidiOutputs(IMidiOutputListener* p)
{
    const size_t before = m_midiOutputClaims.size();
    std::erase_if(m_midiOutputClaims, [p](const auto& claim) { return claim.second == p; });
    if (m_midiOutputClaims.size() != before)
        NotifyEach(m_midiOutputListeners, [](IMidiOutputListener* l) { l->OnMidiOutputsChanged(); });
}

IMidiOutputListener* CSynth::GetMidiOutputClaimant(int nDevice) const
{
    auto it = m_midiOutputClaims.find(nDevice);
    return it == m_midiOutputClaims.end() ? nullptr : it->second;
}

void CSynth::AddPreCompileListener(IPreCompileListener* p)
{
    AddOnce(m_preCompileListeners, p);
    m_preCompileSnapshot.reserve(m_preCompileListeners.size());
}
void CSynth::RemovePreCompileListener(IPreCompileListener* p) { RemoveFirst(m_preCompileListeners, p); }

void CSynth::AddSynthListener(ISynthListener* p, int nKind)
{
    if (nKind >= 0 && nKind < 4)
        AddOnce(m_synthListeners[nKind], p);
}

void CSynth::RemoveSynthListener(ISynthListener* p, int nKind)
{
    if (nKind >= 0 && nKind < 4)
        RemoveFirst(m_synthListeners[nKind], p);
}

void CSynth::SignalSynthEvent(int nKind)
{
    if (nKind >= 0 && nKind < 4)
        NotifyEach(m_synthListeners[nKind], [nKind](ISynthListener* p) { p->OnSynthEvent(nKind); });
}

const std::vector<ISynthListener*>& CSynth::GetSynthListeners(int nKind) const
{
    static const std::vector<ISynthListener*> none;
    return nKind >= 0 && nKind < 4 ? m_synthListeners[nKind] : none;
}

void CSynth::AddFontEmbed(CInstFontEmbed* p) { AddOnce(m_fontEmbeds, p); }
void CSynth::RemoveFontEmbed(CInstFontEmbed* p) { RemoveFirst(m_fontEmbeds, p); }

void CSynth::AddAboutToCloseListener(IAboutToCloseListener* p) { AddOnce(m_closeListeners, p); }
void CSynth::RemoveAboutToCloseListener(IAboutToCloseListener* p) { RemoveFirst(m_closeListeners, p); }

void CSynth::AddAfterLoadListener(IAfterLoadListener* p)
{
    if (m_loading && p)
        m_afterLoadListeners.push_back(p);
    else
        AddOnce(m_afterLoadListeners, p);
}

void CSynth::RemoveAfterLoadListener(IAfterLoadListener* p) { RemoveFirst(m_afterLoadListeners, p); }

void CSynth::NotifyAfterLoad()
{
    // Entries listed twice while loading are told twice, as they were registered.
    const std::vector<IAfterLoadListener*> snapshot = m_afterLoadListeners;
    std::vector<IAfterLoadListener*> pending = m_afterLoadListeners;
    for (IAfterLoadListener* p : snapshot) {
        // Skip what left meanwhile: each remaining registration is told once.
        auto it = std::find(pending.begin(), pending.end(), p);
        if (it == pending.end() || !Contains(m_afterLoadListeners, p))
            continue;
        pending.erase(it);
        p->OnAfterLoad();
    }
}

void CSynth::AddKeyboardListener(IKeyboardListener* p) { AddOnce(m_keyboardListeners, p); }
void CSynth::RemoveKeyboardListener(IKeyboardListener* p) { RemoveFirst(m_keyboardListeners, p); }

void CSynth::AddZoomListener(IZoomListener* p) { AddOnce(m_zoomListeners, p); }
void CSynth::RemoveZoomListener(IZoomListener* p) { RemoveFirst(m_zoomListeners, p); }

void CSynth::AddFullScreen(IFullScreenListener* p) { AddOnce(m_fullScreenListeners, p); }
void CSynth::RemoveFullScreen(IFullScreenListener* p) { RemoveFirst(m_fullScreenListeners, p); }

void CSynth::NotifyFullScreenChanged()
{
    NotifyEach(m_fullScreenListeners, [](IFullScreenListener* p) { p->OnFullScreenChanged(); });
}

void CSynth::AddPresetManager(CInstPresetManager* p)
{
    if (p)
        m_presetManagers.push_back(p);
}

void CSynth::RemovePresetManager(CInstPresetManager* p) { RemoveFirst(m_presetManagers, p); }

void CSynth::NotifyPresetManagers()
{
    ++m_bulkDepth;
    if (auto pfn = GetComponentSeam().pfnApplyProgramInputs)
        NotifyEach(m_presetManagers, [pfn](CInstPresetManager* p) { pfn(p, true); });
    if (m_bulkDepth > 0)
        --m_bulkDepth;
}

void CSynth::AddBufferedInput(IBufferedInput* p)
{
    CEngineLock lock(g_engineMutex);
    AddOnce(m_bufferedInputs, p);
}

void CSynth::RemoveBufferedInput(IBufferedInput* p)
{
    CEngineLock lock(g_engineMutex);
    RemoveFirst(m_bufferedInputs, p);
}

void CSynth::TickBlockListeners(int nFrames)
{
    // The audio thread allocates nothing: the copy reuses room kept between blocks.
    m_bufferedSnapshot.assign(m_bufferedInputs.begin(), m_bufferedInputs.end());
    for (size_t i = 0; i < m_bufferedSnapshot.size(); ++i) {
        IBufferedInput* p = m_bufferedSnapshot[i];
        if (Contains(m_bufferedInputs, p))
            p->OnBlockStart(nFrames);
    }
}

void CSynth::AddMainSoundProcessListener(IMainSoundProcessListener* p) { AddOnce(m_mainProcessListeners, p); }
void CSynth::RemoveMainSoundProcessListener(IMainSoundProcessListener* p) { RemoveFirst(m_mainProcessListeners, p); }

void CSynth::NotifyMainSoundProcessListeners()
{
    NotifyEach(m_mainProcessListeners, [](IMainSoundProcessListener* p) { p->OnMainSoundProcessCreated(); });
}

void CSynth::AddStreamEndPoint(IStreamEndPoint* p)
{
    CEngineLock lock(g_engineMutex);
    AddOnce(m_streamEndPoints, p);
}

void CSynth::RemoveStreamEndPoint(IStreamEndPoint* p)
{
    CEngineLock lock(g_engineMutex);
    RemoveFirst(m_streamEndPoints, p);
}

void CSynth::NotifyEndPoints(int nFrames)
{
    // Told under the global mutex, which a removal takes too: an end point cannot go while it is
    // told. The snapshot's copy reuses its room, so a block allocates nothing once the list has
    // settled, and an end point that removes another during its call is skipped.
    CEngineLock lock(g_engineMutex);
    m_endPointSnapshot.assign(m_streamEndPoints.begin(), m_streamEndPoints.end());
    for (IStreamEndPoint* p : m_endPointSnapshot)
        if (Contains(m_streamEndPoints, p))
            p->BlockDone(nFrames);
}

void CSynth::AddVoicePool(CPolyVoicePool* p) { AddOnce(m_voicePools, p); }
void CSynth::RemoveVoicePool(CPolyVoicePool* p) { RemoveFirst(m_voicePools, p); }
bool CSynth::IsLiveVoicePool(const CPolyVoicePool* p) const { return p && Contains(m_voicePools, p); }

void CSynth::AddVoicesComponent(CInstVoicesToPoly* p) { AddOnce(m_voicesComponents, p); }
void CSynth::RemoveVoicesComponent(CInstVoicesToPoly* p) { RemoveFirst(m_voicesComponents, p); }

void CSynth::ReLinkAllVoices(DWORD passId)
{
    if (auto pfn = GetComponentSeam().pfnReLinkVoices)
        NotifyEach(m_voicesComponents, [pfn, passId](CInstVoicesToPoly* p) { pfn(p, passId); });
}

void CSynth::AddTeachingGoal(CInstAllTeachingGoal* p)
{
    if (!p || Contains(m_teachingGoals, p))
        return;
    m_teachingGoals.push_back(p);
    UpdateGoalProgress();
}

void CSynth::RemoveTeachingGoal(CInstAllTeachingGoal* p)
{
    if (!Contains(m_teachingGoals, p))
        return;
    RemoveFirst(m_teachingGoals, p);
    UpdateGoalProgress();
}

void CSynth::AddWirelessOut(CInstWirelessOut* p)
{
    if (m_reading && p)
        m_wirelessOuts.push_back(p);
    else
        AddOnce(m_wirelessOuts, p);
}

void CSynth::RemoveWirelessOut(CInstWirelessOut* p)
{
    // Every entry: a sender listed twice while reading must not leave a dangling one behind.
    std::erase(m_wirelessOuts, p);
}

void CSynth::UnlinkAllWireless()
{
    if (auto pfn = GetComponentSeam().pfnWirelessUnlinkAll)
        NotifyEach(m_wirelessOuts, pfn);
}

void CSynth::ReLinkAllWireless()
{
    CEngineLock lock(g_engineMutex);
    MarkSoundCodeStale();
    if (auto pfn = GetComponentSeam().pfnWirelessReLink)
        NotifyEach(m_wirelessOuts, pfn);
}

void CSynth::ResolveAllWireless()
{
    if (auto pfn = GetComponentSeam().pfnWirelessResolveLoadedLinks)
        NotifyEach(m_wirelessOuts, pfn);
}

// ---- sound list and load sequence ---------------------------------------------------------------

void CSynth::AddToSoundList(CInst* pInst)
{
    if (m_loading && pInst)
        m_soundList.push_back(pInst);
}

void CSynth::InitComponents()
{
    if (g_suppressInitComponents)
        return;
    // By index: Init while loading appends to this list.
    for (size_t i = 0; i < m_soundList.size(); ++i)
        m_soundList[i]->Init();
}

void CSynth::FinishLoad()
{
    InitComponents();
    ClearSoundList();
    CompileSound();
    NotifyAfterLoad();
    StartFallbackTimer();
    // Left set, the flag would keep dropping redraws and skipping the wireless match test.
    m_loading = 0;
    ReportRetiredLoad();
}

void CSynth::ReportRetiredLoad()
{
    const CString text = m_retiredReport.GetText();
    m_retiredReport.Clear();
    if (text.IsEmpty())
        return;
    if (GetRunMode() == kRunModeEditor)
        AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
    else
        OutputDebugString(text + "\n");
}

// ---- compile and rebuild ------------------------------------------------------------------------

void CSynth::NotifyPreCompile()
{
    const auto tell = [](IPreCompileListener* p) { p->OnPreCompile(); };
    // A notice that sets off another takes a copy of its own, leaving the outer one's as it is.
    if (m_bNotifyingPreCompile) {
        NotifyEach(m_preCompileListeners, tell);
        return;
    }
    m_bNotifyingPreCompile = true;
    NotifyEachVia(m_preCompileListeners, m_preCompileSnapshot, tell);
    m_bNotifyingPreCompile = false;
}

void CSynth::RecompileAll()
{
    NotifyPreCompile();
    CompileSound();
}

void CSynth::CompileSound()
{
    CEngineLock lock(g_engineMutex);
    m_soundCodeStale.store(false, std::memory_order_relaxed);
    // Voices first: the main code takes their buffers.
    if (auto pfn = GetComponentSeam().pfnRebuildVoices)
        NotifyEach(m_voicesComponents, [this, pfn](CInstVoicesToPoly* p) { pfn(p, NewPassId()); });
    if (auto pfn = GetSoundSeam().pfnCompileSound)
        pfn(this);
    else if (m_pActiveOutput)
        m_pActiveOutput->Rebuild(NewPassId());
    m_compiledOnce = true;
}

void CSynth::ReinitialiseSound()
{
    CEngineLock lock(g_engineMutex);
    NotifyPreCompile();
    // Voices first, as in a compile; renewing their data leaves the list as it is.
    if (auto pfn = GetComponentSeam().pfnRenewVoiceData)
        for (size_t i = 0; i < m_voicesComponents.size(); ++i)
            pfn(m_voicesComponents[i], NewPassId());
    if (m_pActiveOutput)
        m_pActiveOutput->ResetSound();
}

void CSynth::RequestRebuild(bool bRecompile, bool bRelink, bool bReinitialise)
{
    if (bRecompile || bRelink)
        MarkSoundCodeStale();
    if (m_bulkChangeActive)
        return;
    CEngineLock lock(g_engineMutex);
    if (bRelink)
        ReLinkAllWireless();
    if (bRecompile)
        RecompileAll();
    if (bReinitialise) {
        if (m_pRootModule) {
            const std::vector<CInst*> contents = m_pRootModule->GetContents();
            for (CInst* pInst : contents)
                pInst->RebuildRules();
        }
        if (m_pShownModule) {
            const std::vector<CInst*> contents = m_pShownModule->GetContents();
            for (CInst* pInst : contents) {
                if (!pInst->IsModule())
                    pInst->Init();
            }
        }
        NotifyPresetManagers();
    }
}

// ---- bulk changes -------------------------------------------------------------------------------

void CSynth::BeginBulkChange(bool bNotify, bool bSilenceAudio, bool bReleaseVoices)
{
    CEngineLock lock(g_engineMutex);
    ++m_bulkDepth;
    m_bulkChangeActive = 1;
    if (bSilenceAudio) {
        m_silenced = 1;
        if (auto pfn = GetSoundSeam().pfnStopAudio) {
            if (pfn(this))
                m_bulkStoppedAudio = true;
        }
    }
    if (bReleaseVoices) {
        if (auto pfn = GetSoundSeam().pfnReleaseVoices)
            pfn(this);
    }
    if (!bNotify)
        ++m_quietCount;
}

void CSynth::EndBulkChange(bool bNotify, bool bSilenceAudio, bool bRedraw, bool bRecompile)
{
    (void)bSilenceAudio;   // the silence lasts until the outermost change ends
    CEngineLock lock(g_engineMutex);
    if (m_bulkDepth > 0)
        --m_bulkDepth;
    // Nested changes (preset loads inside a preset load) must not end the outer one.
    const bool bOutermost = m_bulkDepth == 0;
    if (bOutermost) {
        m_bulkChangeActive = 0;
        m_silenced = 0;
    }
    if (bNotify) {
        if (bRecompile) {
            // A change of values alone leaves the code as it was: a compile would build the same
            // code and layout, so only what it starts again is started again, allocating nothing
            // on the audio thread that a program change reaches in the plug-in. What changed the
            // code meanwhile (a re-link, a rebuild held back, another output) marked it stale, and
            // then it compiles in full on this thread as before: in the plug-in's process that
            // allocates, and keeps the change in its block with the parameter changes around it.
            if (IsSoundCodeCurrent())
                ReinitialiseSound();
            else
                RecompileAll();
        } else if (auto pfn = GetSoundSeam().pfnRefreshVoicePools) {
            pfn(this);
        }
        if (bRedraw && bOutermost)
            RedrawItem(nullptr, nullptr, 0);
        if (auto pfn = GetHostSeam().pfnVstUpdateParameters; pfn && m_pVstPlugin)
            pfn(m_pVstPlugin);
    } else if (m_quietCount > 0) {
        --m_quietCount;
    }
    if (bOutermost)
        RestartBulkStoppedAudio();
}

void CSynth::RaiseBulkDepth()
{
    CEngineLock lock(g_engineMutex);
    ++m_bulkDepth;
}

void CSynth::LowerBulkDepth()
{
    CEngineLock lock(g_engineMutex);
    if (m_bulkDepth > 0)
        --m_bulkDepth;
    if (m_bulkDepth == 0) {
        m_bulkChangeActive = 0;
        m_silenced = 0;
        RestartBulkStoppedAudio();
    }
}

void CSynth::RestartBulkStoppedAudio()
{
    if (m_bulkStoppedAudio) {
        m_bulkStoppedAudio = false;
        if (auto pfn = GetSoundSeam().pfnRestartAudio)
            pfn(this);
    }
}

// ---- sync references ----------------------------------------------------------------------------

short CSynth::NewSyncId() const
{
    for (short id = 1; id <= kMaxSyncId; ++id) {
        if (m_syncRefs.find(id) == m_syncRefs.end())
            return id;
    }
    return 0;
}

void CSynth::AddSyncRef(short id) { ++m_syncRefs[id]; }

void CSynth::ReleaseSyncRef(short id)
{
    auto it = m_syncRefs.find(id);
    if (it == m_syncRefs.end())
        return;
    if (--it->second == 0)
        m_syncRefs.erase(it);
}

DWORD CSynth::GetSyncRefCount(short id) const
{
    auto it = m_syncRefs.find(id);
    return it == m_syncRefs.end() ? 0 : it->second;
}

// ---- export settings ----------------------------------------------------------------------------

CModuleExportSettings* CSynth::FindExeExportSettings(CInstCustom* pModule) const
{
    auto it = m_exeExportSettings.find(pModule);
    return it == m_exeExportSettings.end() ? nullptr : it->second.get();
}

CModuleExportSettings* CSynth::FindVstExportSettings(CInstCustom* pModule) const
{
    auto it = m_vstExportSettings.find(pModule);
    return it == m_vstExportSettings.end() ? nullptr : it->second.get();
}

void CSynth::StoreExeExportSettings(CInstCustom* pModule, std::unique_ptr<CModuleExportSettings> pSettings)
{
    m_exeExportSettings[pModule] = std::move(pSettings);
}

void CSynth::StoreVstExportSettings(CInstCustom* pModule, std::unique_ptr<CModuleExportSettings> pSettings)
{
    m_vstExportSettings[pModule] = std::move(pSettings);
}

void CSynth::RemoveExeExportSettings(CInstCustom* pModule) { m_exeExportSettings.erase(pModule); }
void CSynth::RemoveVstExportSettings(CInstCustom* pModule) { m_vstExportSettings.erase(pModule); }

void CSynth::ForgetModuleExportSettings(CInstCustom* pModule)
{
    RemoveExeExportSettings(pModule);
    RemoveVstExportSettings(pModule);
}

// ---- goals --------------------------------------------------------------------------------------

void CSynth::SetGoalProgress(CInstGoalProgress* p) { m_pGoalProgress = p; }

void CSynth::ClearGoalProgress(CInstGoalProgress* p)
{
    if (m_pGoalProgress == p)
        m_pGoalProgress = nullptr;
}

void CSynth::UpdateGoalProgress()
{
    // Goals leave while the tree is torn down; the progress would fire into half-deleted components.
    if (m_closing || m_goalUpdatesSuspended || !m_pGoalProgress)
        return;
    if (auto pfn = GetComponentSeam().pfnGoalProgressUpdate)
        pfn(m_pGoalProgress);
}

int CSynth::CountCompletedGoals() const
{
    auto pfn = GetComponentSeam().pfnGoalIsCompleted;
    if (!pfn)
        return 0;
    return static_cast<int>(std::count_if(m_teachingGoals.begin(), m_teachingGoals.end(), pfn));
}

void CSynth::ResetGoals()
{
    if (auto pfn = GetComponentSeam().pfnGoalReset)
        NotifyEach(m_teachingGoals, pfn);
}

void CSynth::GetGoalLines(std::vector<CString>& lines) const
{
    const SComponentSeam& seam = GetComponentSeam();
    lines.clear();
    for (size_t i = 0; i < m_teachingGoals.size(); ++i) {
        CInstAllTeachingGoal* pGoal = m_teachingGoals[i];
        CString line = seam.pfnGoalGetLabel ? seam.pfnGoalGetLabel(pGoal) : CString();
        if (line.IsEmpty())
            line.Format("Goal%d", static_cast<int>(i + 1));
        if (seam.pfnGoalIsCompleted && seam.pfnGoalIsCompleted(pGoal)) {
            const int seconds = seam.pfnGoalCompletionSeconds ? std::max(0, seam.pfnGoalCompletionSeconds(pGoal)) : 0;
            line.AppendFormat(", Completed in %02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
        }
        lines.push_back(line);
    }
}

// ---- fonts, panels, folders, keys, mouse, tasks -------------------------------------------------

void CSynth::UpdateEmbeddedFonts()
{
    if (!IsEditorApplication())
        return;
    const SComponentSeam& seam = GetComponentSeam();
    const CString folder = GetDocumentFolder();
    NotifyEach(m_fontEmbeds, [&](CInstFontEmbed* pEmbed) {
        bool bAll = true;
        if (seam.pfnFontEmbedFiles) {
            for (const CString& file : seam.pfnFontEmbedFiles(pEmbed, folder)) {
                if (!m_pPrivateFonts)
                    m_pPrivateFonts = new Gdiplus::PrivateFontCollection();
                const CStringW wide = file.ToWide();
                if (m_pPrivateFonts->AddFontFile(wide.GetString()) != Gdiplus::Ok)
                    bAll = false;
            }
        }
        if (seam.pfnSetFontsLoaded)
            seam.pfnSetFontsLoaded(pEmbed, bAll);
    });
    SignalSynthEvent(1);
}

void CSynth::OnModuleGuiAreaChanged(CInstModuleGui* pGui)
{
    const SModuleSeam& modules = GetModuleSeam();
    CInstCustom* pModule = modules.pfnGetGuiModule ? modules.pfnGetGuiModule(pGui) : nullptr;
    if (!pModule)
        return;
    const SHostSeam& host = GetHostSeam();
    if (!GetSecondModeFlag()) {
        // The exported module's own panel: the loaded root, directly in the outer module.
        if (pModule == m_pRootModule && pModule->GetParent() == m_pTopModule && host.pfnFollowGuiArea)
            host.pfnFollowGuiArea(this, pGui);
        return;
    }
    if (pModule->GetParent() == m_pShownModule && m_pWnd && host.pfnNotifyMainWindow)
        host.pfnNotifyMainWindow(this, 99004);
}

CString CSynth::GetDocumentFolder() const
{
    const int mode = GetRunMode();
    if (mode >= kRunModeExe && mode <= kRunModeVst3)
        return GetPluginFolder();
    const CString folder = GetFolderPart(m_schematicPath);
    if (!folder.IsEmpty())
        return folder;
    return GetDocumentsPath();
}

bool CSynth::OnKeyDown(int nVirtKey, int nRepeat, int nFlags)
{
    IWindowSeam* pSeam = GetWindowSeam();
    const char ch = pSeam ? pSeam->TranslateKey(static_cast<UINT>(nVirtKey), static_cast<UINT>(nFlags)) : 0;
    bool bUsed = false;
    NotifyEach(m_keyboardListeners, [&](IKeyboardListener* p) {
        bUsed = p->OnKeyDown(ch, nVirtKey, nRepeat, nFlags & 0x7FFF) || bUsed;
    });
    return bUsed;
}

bool CSynth::OnKeyUp(int nVirtKey, int nRepeat, int nFlags)
{
    IWindowSeam* pSeam = GetWindowSeam();
    const char ch = pSeam ? pSeam->TranslateKey(static_cast<UINT>(nVirtKey), static_cast<UINT>(nFlags)) : 0;
    bool bUsed = false;
    NotifyEach(m_keyboardListeners, [&](IKeyboardListener* p) {
        bUsed = p->OnKeyUp(ch, nVirtKey, nRepeat, nFlags & 0x7FFF) || bUsed;
    });
    return bUsed;
}

void CSynth::CaptureMouse()
{
    IWindowSeam* pSeam = GetWindowSeam();
    if (m_pWnd && pSeam)
        pSeam->CaptureMouse(m_pWnd);
}

void CSynth::AddMouseCapture(CInst* pHolder)
{
    m_pCaptureHolder = pHolder;
    m_captureList.push_back(pHolder);
}

void CSynth::RemoveMouseCapture(CInst* pHolder)
{
    m_pCaptureHolder = nullptr;
    RemoveFirst(m_captureList, pHolder);
}

void CSynth::ReleaseMouseCaptures()
{
    const std::vector<CInst*> holders = m_captureList;
    for (CInst* pInst : holders) {
        if (CConnectorIn* pIn = pInst ? pInst->GetInput(0) : nullptr)
            pIn->R2L_ReleaseMouse(pInst->NewTriggerId());
    }
    m_pCaptureHolder = nullptr;
    m_captureList.clear();
}

void CSynth::QueueTask(std::function<bool()> task)
{
    if (!task)
        return;
    std::lock_guard<std::mutex> lock(m_taskLock);
    m_tasks.push_back(std::make_shared<std::function<bool()>>(std::move(task)));
}

void CSynth::RunTasks()
{
    std::vector<std::shared_ptr<std::function<bool()>>> tasks;
    {
        std::lock_guard<std::mutex> lock(m_taskLock);
        tasks = m_tasks;
    }
    // Outside the lock: a task may queue another, which waits for the next run.
    std::vector<std::shared_ptr<std::function<bool()>>> done;
    for (const auto& pTask : tasks) {
        if ((*pTask)())
            done.push_back(pTask);
    }
    if (done.empty())
        return;
    std::lock_guard<std::mutex> lock(m_taskLock);
    std::erase_if(m_tasks, [&done](const auto& p) { return std::find(done.begin(), done.end(), p) != done.end(); });
}

bool CSynth::IsPcKeyboardMidiOn() const
{
    const int mode = GetRunMode();
    if (mode == kRunModeVst2 || mode == kRunModeVst3)
        return false;
    return m_pcKeyboardMidiOn;
}

bool CSynth::OnPcKeyboardMidi(UINT nVirtKey, bool bDown)
{
    if (!IsPcKeyboardMidiOn())
        return false;
    const char* pKey = nVirtKey < 0x80 ? std::strchr(kPcKeyboardNotes, static_cast<int>(nVirtKey)) : nullptr;
    if (!pKey || nVirtKey == 0)
        return false;
    const BYTE note = static_cast<BYTE>(48 + (pKey - kPcKeyboardNotes));
    const auto it = std::find(m_pcKeysDown.begin(), m_pcKeysDown.end(), note);
    const bool bWasDown = it != m_pcKeysDown.end();
    if (bWasDown == bDown)
        return false;
    if (bDown)
        m_pcKeysDown.push_back(note);
    else
        m_pcKeysDown.erase(it);
    if (auto pfn = GetHostSeam().pfnPcKeyboardMidi)
        pfn(this, bDown ? 144 : 128, note, 127);
    return true;
}

// ---- play state and sound reset -----------------------------------------------------------------

bool CSynth::ResetSound()
{
    if (m_pBroadcaster->m_bSoundResetDone)
        return false;
    m_pBroadcaster->NotifyReset();
    {
        CEngineLock lock(g_engineMutex);
        if (auto pfn = GetSoundSeam().pfnResetSound) {
            pfn(this);
        } else {
            if (auto pfnVoices = GetSoundSeam().pfnReleaseVoices)
                pfnVoices(this);
            if (m_pActiveOutput)
                m_pActiveOutput->ResetSound();
        }
        m_pBroadcaster->m_bSoundResetDone = 1;
    }
    return true;
}

void CSynth::RearmSoundReset() { m_pBroadcaster->m_bSoundResetDone = 0; }

// ---- sample rate, host wiring -------------------------------------------------------------------

bool CSynth::SetSampleRate(float rate, bool bHostSet)
{
    if (!(rate > 0.0f))
        return false;
    if (rate == m_sampleRate)
        return true;
    // The host's rate cannot be changed from inside the plug-in.
    if (m_hostDriven && !bHostSet)
        return false;
    if (!bHostSet) {
        if (auto pfn = GetSoundSeam().pfnReconfigureSampleRate; pfn && !pfn(this, rate))
            return false;
    }
    {
        CEngineLock lock(g_engineMutex);
        m_sampleRate = rate;
        m_pScheduler->SetSampleRate(rate);
    }
    if (auto pfn = GetHostSeam().pfnSeqSetSampleRate; pfn && m_pSeqManager)
        pfn(m_pSeqManager, rate);
    NotifyEach(m_sampleRateListeners, [](ISampleRateListener* p) { p->OnSampleRateChanged(); });
    return true;
}

void CSynth::WireHostComponents()
{
    const SModuleSeam& seam = GetModuleSeam();
    if (!m_pTopModule || !seam.pfnCreateInstById)
        return;
    static const struct { WORD typeId; float x, y; } kHostComponents[] = {
        {6, 1.0f, 10.0f}, {331, 1.0f, 10.0f}, {207, 1.0f, 10.0f}, {332, 200.0f, 10.0f}};
    std::vector<CInst*> made;
    for (const auto& host : kHostComponents) {
        const float position[2] = {host.x, host.y};
        CInst* pInst = seam.pfnCreateInstById(host.typeId, m_pTopModule, position);
        if (!pInst)
            continue;
        if (seam.pfnAppendToModule)
            seam.pfnAppendToModule(m_pTopModule, pInst);
        else
            m_pTopModule->GetContents().push_back(pInst);
        made.push_back(pInst);
    }
    if (seam.pfnLinkHostComponents)
        seam.pfnLinkHostComponents(this, made);
}

// ---- schematic goals ----------------------------------------------------------------------------

std::vector<CString> ReadSchematicGoalList(CArchive& ar, WORD& version)
{
    std::vector<CString> lines;
    ar >> version;
    if (version > 5000)
        version = static_cast<WORD>(version - 5000);
    if (version < 136)
        return lines;
    int count = 0;
    ar >> count;
    // Each goal takes at least its name's length byte and a flag.
    if (count < 0 || static_cast<ULONGLONG>(count) * 5 > ar.GetBytesLeft())
        AfxThrowArchiveException(CArchiveException::badIndex);
    for (int i = 0; i < count; ++i) {
        CString name;
        int flag = 0;
        ar >> name >> flag;
        CString line;
        line.Format("%s,%d", name.GetString(), flag);
        if (flag == 1) {
            int value = 0;
            ar >> value;
            line.AppendFormat(",%d", value);
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<CString> ReadSchematicGoals(const CString& sPath)
{
    std::vector<CString> lines;
    CFile file;
    if (!file.Open(sPath, CFile::modeRead | CFile::shareDenyNone))
        return lines;
    BYTE magic[2] = {0, 0};
    const UINT nMagic = file.Read(magic, 2);
    if (nMagic == 2 && magic[0] == 'P' && magic[1] == 'K') {
        file.Close();
        auto pfn = GetHostSeam().pfnReadZippedGoals;
        if (!pfn || !pfn(sPath, lines))
            lines.clear();
        return lines;
    }
    try {
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load, 4096);
        WORD version = 0;
        return ReadSchematicGoalList(ar, version);
    } catch (...) {
        return {};
    }
}
