#include "ruby/RubyInterpreter.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <ctime>

#include "engine/RubyEventHooks.h"
#include "engine/Synth.h"
#include "engine/TimedEvents.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/FaultGuard.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/LastError.h"
#include "platform/win32/MessageSink.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Time.h"
#include "plugin/AppSettings.h"
#include "plugin/BitmapStore.h"
#include "plugin/Export.h"
#include "plugin/RunMode.h"
#include "ruby/RubyApi_p.h"
#include "ruby/RubyEdit.h"
#include "ruby/RubyDrawing.h"
#include "ruby/RubyGlobals.h"
#include "ruby/RubyScriptClasses.h"
#include "ruby/RubyValues.h"

namespace {

std::atomic<CRubyInterpreter*> g_pInterpreter{nullptr};
std::mutex g_createLock;
// Ruby cannot be set up again in a process once it was cleaned up.
std::atomic<bool> g_rubyFinished{false};

const char* const kClassNames[] = {
    "RubyEdit", "View", "Bitmap", "LineFormat", "Pen", "Brush", "HatchBrush", "LinearGradientBrush",
    "PathGradientBrush", "TextureBrush", "StringFormat", "Font", "Color", "Midi", "PlaybackInfo", "Frame",
    "RubyEditConnector"};
static_assert(std::size(kClassNames) == static_cast<size_t>(ERubyClass::Count));

// Ruby takes over these signals when it starts; a host process keeps its own handling of them.
const int kKeptSignals[] = {SIGINT, SIGHUP, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE, SIGCHLD};

// Waits while the word still holds seen, at most pRelative (without limit when null); it may also
// return early. Neither it nor the wake takes a lock or allocates.
void FutexWait(std::atomic<std::uint32_t>* pWord, std::uint32_t seen, const timespec* pRelative)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(pWord), FUTEX_WAIT_PRIVATE, seen, pRelative, nullptr, 0);
}

void FutexWakeAll(std::atomic<std::uint32_t>* pWord)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(pWord), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

VALUE RequireProtected(VALUE name)
{
    return rb_require(reinterpret_cast<const char*>(name));
}

bool Require(const char* pszFeature)
{
    int state = 0;
    RubyProtectCall(RequireProtected, reinterpret_cast<VALUE>(pszFeature), &state);
    if (state == 0)
        return true;
    rb_set_errinfo(Qnil);
    CString line;
    line.Format("Ruby: could not load %s\r\n", pszFeature);
    OutputDebugString(line.GetString());
    return false;
}

VALUE LookUpClass(VALUE name)
{
    const ID id = rb_intern(reinterpret_cast<const char*>(name));
    return rb_const_defined(rb_cObject, id) ? rb_const_get(rb_cObject, id) : Qfalse;
}

// A host may unload the plug-in file once its exit call returns; a thread still running in it must
// find its code where it was.
void KeepCodeLoaded()
{
    if (!PinModuleFromAddress(reinterpret_cast<const void*>(&KeepCodeLoaded)))
        OutputDebugString("Ruby: the library could not be kept loaded for the abandoned thread\r\n");
}

// Hooks run on engine threads, also while the process shuts down: they never make an interpreter.
// The block loop waits for none of their items, which answer nothing it needs: they run in their
// turn, before anything asked of the interpreter later. True when the item ran or was queued.
bool PostToInterpreter(CRubyThreadEvent* pItem)
{
    CRubyInterpreter* pInterpreter = FindRubyInterpreter();
    if (!pInterpreter) {
        delete pItem;
        return false;
    }
    return IsInBlockLoop() ? pInterpreter->QueueEvent(pItem) : pInterpreter->PostEvent(pItem);
}

// The engine's side of script-made timed events: they are deleted on the interpreter thread.
bool DisposeScriptEvent(CTimedEventBase* pEvent)
{
    return PostToInterpreter(new CRubyThreadEventDisposeEvent(pEvent));
}

void SwitchScriptOff(CInst* pOwner)
{
    if (auto* pRuby = dynamic_cast<CInstRubyEdit*>(pOwner))
        pRuby->SetInterpreterOff(true, true);
}

RubyValue MakeInteger(long long n)
{
    return rb_ll2inum(n);
}

// The engine's requests for a script component, as work items. Items of a removed component, and
// unforced ones while its interpreter is off, are dropped; a value id is always released.
CInstRubyEdit* TakingComponent(CInst* pInst, bool bForced)
{
    auto* pRuby = dynamic_cast<CInstRubyEdit*>(pInst);
    if (!pRuby || pRuby->IsRemoved(true) || (!bForced && pRuby->IsInterpreterOff()))
        return nullptr;
    return pRuby;
}

void PostSetOutValue(CInst* pInst, int outIndex, int valueId, RubyValue value)
{
    CInstRubyEdit* pRuby = TakingComponent(pInst, false);
    if (!pRuby)
        return;
    auto* pItem = new CRubyThreadEventSetOutValue(pRuby);
    pItem->m_outIndex = outIndex;
    pItem->m_valueId = valueId;
    pItem->m_value = value;
    PostToInterpreter(pItem);
}

void PostRemoveGlobalValue(CInst* pInst, int valueId)
{
    if (CInstRubyEdit* pRuby = TakingComponent(pInst, true))
        PostToInterpreter(new CRubyThreadEventRemoveGlobalValue(pRuby, valueId));
}

void PostRunScheduledMethod(CInst* pInst, const CString& method, RubyValue args, int valueId)
{
    CInstRubyEdit* pRuby = TakingComponent(pInst, false);
    if (!pRuby) {
        PostRemoveGlobalValue(pInst, valueId);
        return;
    }
    auto* pItem = new CRubyThreadEventRunScheduledMethod(pRuby);
    pItem->m_methodName = method;
    pItem->m_args = args;
    pItem->m_valueId = valueId;
    PostToInterpreter(pItem);
}

bool RunExportWorkItem(const char* pszName, const std::function<void()>& work)
{
    return PostToInterpreter(new CRubyThreadEventCustom(nullptr, work, false, pszName));
}

void ReadGlobalStrings(const char* pszGlobal, std::vector<CString>& out)
{
    const VALUE array = rb_gv_get(pszGlobal);
    if (!RB_TYPE_P(array, T_ARRAY))
        return;
    for (long i = 0; i < RARRAY_LEN(array); ++i)
        out.push_back(RubyValueToText(rb_ary_entry(array, i)));
}

void InstallEngineHooks()
{
    CRubyEventHooks hooks = GetRubyEventHooks();
    hooks.valueNil = Qnil;
    hooks.valueTrue = Qtrue;
    hooks.valueFalse = Qfalse;
    hooks.pfnMakeInteger = MakeInteger;
    hooks.pfnDisposeEvent = DisposeScriptEvent;
    hooks.pfnSwitchInterpreterOff = SwitchScriptOff;
    hooks.pfnSetOutValue = PostSetOutValue;
    hooks.pfnRemoveGlobalValue = PostRemoveGlobalValue;
    hooks.pfnRunScheduledMethod = PostRunScheduledMethod;
    InstallRubyEventHooks(hooks);
    SetRubyWorkItemRunner(RunExportWorkItem);
    SetRubyGlobalStringsReader(ReadGlobalStrings);
}

void RemoveEngineHooks()
{
    CRubyEventHooks hooks = GetRubyEventHooks();
    hooks.pfnDisposeEvent = nullptr;
    hooks.pfnSwitchInterpreterOff = nullptr;
    hooks.pfnSetOutValue = nullptr;
    hooks.pfnRemoveGlobalValue = nullptr;
    hooks.pfnRunScheduledMethod = nullptr;
    InstallRubyEventHooks(hooks);
    SetRubyWorkItemRunner(nullptr);
    SetRubyGlobalStringsReader(nullptr);
}

}  // namespace

// ---- construction -------------------------------------------------------------------------------

CRubyInterpreter::CRubyInterpreter()
{
    SetLastError(0);
    m_idleEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    if (!m_idleEvent)
        AfxMessageBox("Could not create Event object", MB_OK);
    else if (GetLastError() == ERROR_ALREADY_EXISTS)
        AfxMessageBox("Event already exists", MB_OK);
    else if (GetLastError() == ERROR_INVALID_HANDLE)
        AfxMessageBox("Invalid handle", MB_OK);
}

CRubyInterpreter::~CRubyInterpreter()
{
    Stop();
    if (m_idleEvent)
        CloseHandle(m_idleEvent);
}

bool CRubyInterpreter::IsInterpreterThread() const
{
    const DWORD id = m_threadId.load();
    if (id == 0)
        return false;
    // Threads that scripts start hold Ruby's lock as the interpreter thread does.
    return id == ::GetCurrentThreadId() || (m_thread.load() && ruby_native_thread_p());
}

// ---- start and stop -----------------------------------------------------------------------------

void CRubyInterpreter::Start()
{
    if (m_started.exchange(1))
        return;
    // The Ruby library is shared by every plug-in file of the process, and it can be set up once:
    // a class hierarchy already made (by another file, or before a shut-down) means another
    // thread owns it or it is gone. The thread would crash Ruby; posts are refused instead.
    if (g_rubyFinished || rb_cObject != 0) {
        m_started = 0;
        OutputDebugString("Ruby: the interpreter was already set up in this process\r\n");
        return;
    }
    ResetEvent(m_idleEvent);
    DWORD threadId = 0;
    HANDLE thread = CreateThread(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, &threadId);
    m_threadId = threadId;
    m_thread = thread;
    if (!thread)
        AfxMessageBox("Failed to create Ruby interpreter thread", MB_OK);
    if (!SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL))
        AfxMessageBox("Failed to set thread priority for Ruby interpreter", MB_OK);
    if (ResumeThread(thread) == static_cast<DWORD>(-1))
        AfxMessageBox("Failed to resume Ruby interpreter thread", MB_OK);
    WaitForSingleObject(m_idleEvent, kStartWaitMs);
}

bool CRubyInterpreter::Stop()
{
    HANDLE thread = m_thread.load();
    if (thread) {
        m_stopRequested = 1;
        ResetEvent(m_idleEvent);
        Wake();
        WaitForSingleObject(m_idleEvent, kStopWaitMs);
        if (m_thread.load()) {
            // Threads cannot be ended from outside: the stuck one keeps its queue, this object and
            // the code under it, and ends at the process end, or on its own once its item returns.
            OutputDebugString("Ruby: the interpreter thread did not end within 10 seconds; it is abandoned\r\n");
            g_rubyFinished = true;
            KeepCodeLoaded();
            return false;
        }
        // Ended: its routine has returned, or is returning.
        WaitForSingleObject(thread, kStopWaitMs);
        CloseHandle(thread);
    }
    m_started = 0;
    ResetEvent(m_idleEvent);
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        TakePosted();
        while (!m_queue.empty()) {
            std::pop_heap(m_queue.begin(), m_queue.end(), SLater());
            CRubyThreadEvent* pItem = m_queue.back();
            m_queue.pop_back();
            FinishItem(pItem, false);
        }
    }
    m_stopRequested = 0;
    return true;
}

DWORD CRubyInterpreter::ThreadProc(LPVOID pParam)
{
    return static_cast<CRubyInterpreter*>(pParam)->RunThread();
}

DWORD CRubyInterpreter::RunThread()
{
    int argc = 0;
    char** argv = nullptr;
    ruby_sysinit(&argc, &argv);
    // Ruby scans this thread's stack from here for live values.
    VALUE stackStart = Qnil;
    ruby_init_stack(&stackStart);

    struct sigaction kept[std::size(kKeptSignals)];
    for (size_t i = 0; i < std::size(kKeptSignals); ++i)
        sigaction(kKeptSignals[i], nullptr, &kept[i]);
    int setupState = ruby_setup();
    if (setupState == 0) {
        // Option processing is what loads the built-in Ruby-written methods, the encoding tables and
        // the load path; the empty script is never run. Gems and RUBYOPT stay out of a host process.
        static char name[] = "embedded", options[] = "--disable=gems,rubyopt", script[] = "-e", empty[] = "";
        char* args[] = {name, options, script, empty};
        int status = 0;
        if (!ruby_executable_node(ruby_options(4, args), &status))
            setupState = status != 0 ? status : 1;
    }
    for (size_t i = 0; i < std::size(kKeptSignals); ++i)
        sigaction(kKeptSignals[i], &kept[i], nullptr);
    // Faults in generated code must reach the code guard before Ruby's own handlers.
    InstallFaultHandlers();
    if (setupState != 0) {
        OutputDebugString("Ruby: the interpreter could not be set up\r\n");
        g_rubyFinished = true;
        m_thread = nullptr;
        m_started = 0;
        SetEvent(m_idleEvent);
        return 1;
    }

    Require("enc/encdb");
    Require("enc/trans/transdb");
    if (rb_enc_find_index("CP1252") < 0)
        rb_enc_alias("CP1252", "Windows-1252");
    VALUE utf8 = rb_enc_from_encoding(rb_enc_find("utf-8"));
    rb_enc_set_default_external(utf8);
    rb_enc_set_default_internal(utf8);
    // The console, the global functions and the prelude come before every other class.
    DefineRubyGlobalClasses();
    ruby_script("embedded");

    DefineRubyScriptClasses();
    DefineRubyDrawingClasses();
    for (int i = 0; i < static_cast<int>(ERubyClass::Count); ++i) {
        int state = 0;
        VALUE found = RubyProtectCall(LookUpClass, reinterpret_cast<VALUE>(kClassNames[i]), &state);
        m_classes[i] = state == 0 ? found : Qfalse;
        if (state != 0)
            rb_set_errinfo(Qnil);
    }

    m_lastGcMs = timeGetTime();
    while (!m_stopRequested) {
        // Read first: work posted from here on changes it, so that none is slept through.
        const std::uint32_t seen = m_workCount.load(std::memory_order_acquire);
        RunQueuedEvents();
        const DWORD now = timeGetTime();
        if (now - m_lastGcMs > kGcIntervalMs) {
            rb_gc_start();
            ++m_gcRuns;
            m_lastGcMs = now;
        }
        while (!m_stopRequested && m_workCount.load(std::memory_order_acquire) == seen)
            FutexWait(&m_workCount, seen, nullptr);
    }

    ruby_cleanup(0);
    g_rubyFinished = true;
    m_thread = nullptr;
    SetEvent(m_idleEvent);
    return 0;
}

// ---- running items ------------------------------------------------------------------------------

void CRubyInterpreter::RunQueuedEvents()
{
    for (;;) {
        CRubyThreadEvent* pItem = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_queueLock);
            TakePosted();
            if (m_queue.empty()) {
                // Everything queued so far has run: the waiting poster goes on.
                SetEvent(m_idleEvent);
                return;
            }
            std::pop_heap(m_queue.begin(), m_queue.end(), SLater());
            pItem = m_queue.back();
            m_queue.pop_back();
        }
        // An item whose component has gone meanwhile does not run.
        // Kept here: the item may be deleted before its component is let go of.
        const std::shared_ptr<CRubyItemLifeline> pLifeline = pItem->m_pLifeline;
        const bool bLive = !pLifeline || pLifeline->Enter();
        if (bLive) {
            m_currentComponent = pItem->m_pOwner;
            RubySettleStack();
            pItem->Run();
            m_currentComponent = nullptr;
        }
        // Here, not by the poster: a poster that stopped waiting, or an item queued without one,
        // must not leave its events to the next item's owner.
        HandOver(bLive ? pItem->m_pOwner : nullptr);
        // Its component stays while the item finishes: an unanswered one may still act for it.
        FinishItem(pItem, bLive);
        if (bLive && pLifeline)
            pLifeline->Leave();
    }
}

void CRubyInterpreter::FinishItem(CRubyThreadEvent* pItem, bool bRan)
{
    const std::uint32_t before = pItem->m_handOver.exchange(CRubyThreadEvent::kDone, std::memory_order_acq_rel);
    // Its poster has gone, or never waited: the item is the interpreter's to free. Otherwise the
    // poster may delete it from here on.
    if (before == CRubyThreadEvent::kAbandoned) {
        if (bRan)
            pItem->Unanswered();
        delete pItem;
    }
    m_finishedCount.fetch_add(1, std::memory_order_seq_cst);
    if (m_finishWaiters.load(std::memory_order_seq_cst) > 0)
        FutexWakeAll(&m_finishedCount);
}

bool CRubyInterpreter::GiveUpItem(CRubyThreadEvent* pItem)
{
    std::uint32_t expected = CRubyThreadEvent::kWaited;
    return !pItem->m_handOver.compare_exchange_strong(expected, CRubyThreadEvent::kAbandoned,
                                                      std::memory_order_acq_rel);
}

void CRubyInterpreter::PushPosted(CRubyThreadEvent* pItem)
{
    CRubyThreadEvent* pHead = m_pPosted.load(std::memory_order_relaxed);
    do
        pItem->m_pNextPosted = pHead;
    while (!m_pPosted.compare_exchange_weak(pHead, pItem, std::memory_order_release, std::memory_order_relaxed));
    Wake();
}

void CRubyInterpreter::TakePosted()
{
    // The heap puts them in their order again.
    for (CRubyThreadEvent* pItem = m_pPosted.exchange(nullptr, std::memory_order_acquire); pItem;) {
        CRubyThreadEvent* pNext = pItem->m_pNextPosted;
        pItem->m_pNextPosted = nullptr;
        m_queue.push_back(pItem);
        std::push_heap(m_queue.begin(), m_queue.end(), SLater());
        pItem = pNext;
    }
}

void CRubyInterpreter::Wake()
{
    m_workCount.fetch_add(1, std::memory_order_release);
    FutexWakeAll(&m_workCount);
}

DWORD CRubyInterpreter::GetCompletionWait() const
{
    if (GetRunMode() != kRunModeEditor)
        return INFINITE;
    const int timeout = GetAppSettings().m_nRubyTimeout;
    // A positive limit is kept inside Ruby by the timed method call; 0 means no limit.
    if (timeout >= 0)
        return INFINITE;
    return static_cast<DWORD>(-static_cast<long long>(timeout));
}

bool CRubyInterpreter::SettleAtOnce(CRubyThreadEvent* pItem, bool& bRan)
{
    bRan = false;
    if (!pItem)
        return true;
    if (IsInterpreterThread()) {
        pItem->Run();
        pItem->Answered();
        delete pItem;
        bRan = true;
        return true;
    }
    if (!m_started || !GetAppSettings().m_bRubyInterpreterOn) {
        delete pItem;
        return true;
    }
    return false;
}

bool CRubyInterpreter::PostEvent(CRubyThreadEvent* pItem)
{
    bool bRan = false;
    if (SettleAtOnce(pItem, bRan))
        return bRan;
    {
        CSingleLock lock(&m_lock, TRUE);
        CInstRubyEdit* pOwner = pItem->m_pOwner;
        if (WaitForSingleObject(m_idleEvent, kBusyWaitMs) != WAIT_OBJECT_0) {
            delete pItem;
            if (pOwner)
                pOwner->SetInterpreterOff(true, true);
            return false;
        }
        if (!RunAndWait(pItem, GetCompletionWait())) {
            if (pOwner)
                pOwner->SetInterpreterOff(true, true);
            return false;
        }
    }
    // Outside the lock: what the answer sets off may post items of its own.
    pItem->Answered();
    delete pItem;
    return true;
}

bool CRubyInterpreter::PostEventWithin(CRubyThreadEvent* pItem, DWORD boundMs)
{
    bool bRan = false;
    if (SettleAtOnce(pItem, bRan))
        return bRan;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(boundMs);
    m_finishWaiters.fetch_add(1, std::memory_order_seq_cst);
    PushPosted(pItem);
    for (;;) {
        // Read before the item's state: a finish after it changes the count, so the wait returns.
        const std::uint32_t seen = m_finishedCount.load(std::memory_order_seq_cst);
        if (pItem->m_handOver.load(std::memory_order_acquire) == CRubyThreadEvent::kDone)
            break;
        const Clock::duration left = until - Clock::now();
        if (left <= Clock::duration::zero())
            break;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec relative{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        FutexWait(&m_finishedCount, seen, &relative);
    }
    m_finishWaiters.fetch_sub(1, std::memory_order_relaxed);
    // Not run within the bound: it runs in its turn, and the interpreter frees it.
    if (pItem->m_handOver.load(std::memory_order_acquire) != CRubyThreadEvent::kDone && !GiveUpItem(pItem))
        return false;
    pItem->Answered();
    delete pItem;
    return true;
}

bool CRubyInterpreter::RunAndWait(CRubyThreadEvent* pItem, DWORD waitMs)
{
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_queue.push_back(pItem);
        std::push_heap(m_queue.begin(), m_queue.end(), SLater());
        ResetEvent(m_idleEvent);
    }
    Wake();
    // The interpreter thread frees an item still under way when it is done; one finished just as
    // the wait ran out is no longer touched there.
    return WaitForSingleObject(m_idleEvent, waitMs) == WAIT_OBJECT_0 || GiveUpItem(pItem);
}

bool CRubyInterpreter::QueueEvent(CRubyThreadEvent* pItem)
{
    if (!pItem)
        return false;
    if (!m_started) {
        delete pItem;
        return false;
    }
    pItem->m_handOver.store(CRubyThreadEvent::kAbandoned, std::memory_order_relaxed);
    PushPosted(pItem);
    return true;
}

void CRubyInterpreter::HandOver(CInstRubyEdit* pOwner)
{
    CSynth* pSynth = pOwner ? pOwner->GetSynth() : nullptr;
    for (CTimedEventBase* pEvent : m_scheduledEvents) {
        if (pSynth)
            pSynth->ScheduleEvent(pEvent);
        else
            delete pEvent;
    }
    for (CTimedEventBase* pEvent : m_mainThreadEvents) {
        if (pSynth)
            pSynth->PostEvent(pEvent);
        else
            delete pEvent;
    }
    m_scheduledEvents.clear();
    m_mainThreadEvents.clear();
}

void CRubyInterpreter::QueueScheduledEvent(CTimedEventBase* pEvent)
{
    if (pEvent)
        m_scheduledEvents.push_back(pEvent);
}

void CRubyInterpreter::QueueMainThreadEvent(CTimedEventBase* pEvent)
{
    if (pEvent)
        m_mainThreadEvents.push_back(pEvent);
}

void CRubyInterpreter::ClearPendingEvents()
{
    for (CTimedEventBase* pEvent : m_scheduledEvents)
        delete pEvent;
    for (CTimedEventBase* pEvent : m_mainThreadEvents)
        delete pEvent;
    m_scheduledEvents.clear();
    m_mainThreadEvents.clear();
}

bool CRubyInterpreter::CreateGlobalValue(RubyValue* pSlot, short kind)
{
    return PostEvent(new CRubyThreadEventCreateGlobalValue(nullptr, pSlot, kind));
}

CBitmapStore* CRubyInterpreter::GetBitmapStore()
{
    CSynth* pSynth = m_currentComponent ? m_currentComponent->GetSynth() : nullptr;
    if (pSynth && pSynth->m_pBitmapStore)
        return pSynth->m_pBitmapStore;
    return &GetGlobalBitmapStore();
}

// ---- the process-wide instance ------------------------------------------------------------------

CRubyInterpreter* GetRubyInterpreter()
{
    if (CRubyInterpreter* pFound = g_pInterpreter.load(std::memory_order_acquire))
        return pFound;
    std::lock_guard<std::mutex> guard(g_createLock);
    if (!g_pInterpreter.load(std::memory_order_relaxed)) {
        g_pInterpreter.store(new CRubyInterpreter(), std::memory_order_release);
        InstallEngineHooks();
    }
    return g_pInterpreter.load(std::memory_order_relaxed);
}

// Without a lock: the audio thread asks too.
CRubyInterpreter* FindRubyInterpreter()
{
    return g_pInterpreter.load(std::memory_order_acquire);
}

void DeleteRubyInterpreter()
{
    CRubyInterpreter* pInterpreter = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_createLock);
        pInterpreter = g_pInterpreter.exchange(nullptr);
    }
    if (!pInterpreter)
        return;
    RemoveEngineHooks();
    // An abandoned thread still runs in the object.
    if (pInterpreter->Stop())
        delete pInterpreter;
}

void StartRubyThread()
{
    GetRubyInterpreter()->Start();
}
