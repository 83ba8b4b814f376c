#include "ruby/RubyInterpreter.h"

#include <algorithm>
#include <csignal>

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

CRubyInterpreter* g_pInterpreter = nullptr;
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
bool PostToInterpreter(CRubyThreadEvent* pItem)
{
    CRubyInterpreter* pInterpreter = FindRubyInterpreter();
    if (!pInterpreter) {
        delete pItem;
        return false;
    }
    return pInterpreter->PostEvent(pItem);
}

// The engine's side of script-made timed events: they are deleted on the interpreter thread.
bool DisposeScriptEvent(CTimedEventBase* pEvent)
{
    return PostToInterpreter(new CRubyThreadEventCustom(nullptr, [pEvent] { delete pEvent; }, false, "Delete Event"));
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
        PostToInterpreter(new CRubyThreadEventCustom(
            pRuby, [pRuby, valueId] { pRuby->RemoveGlobalValue(valueId); }, true, "RemoveGlobalValue"));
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
    m_workEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
}

CRubyInterpreter::~CRubyInterpreter()
{
    Stop();
    if (m_idleEvent)
        CloseHandle(m_idleEvent);
    if (m_workEvent)
        CloseHandle(m_workEvent);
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
        SetEvent(m_workEvent);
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
    ResetEvent(m_workEvent);
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        while (!m_queue.empty()) {
            std::pop_heap(m_queue.begin(), m_queue.end(), SLater());
            delete m_queue.back();
            m_queue.pop_back();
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
        RunQueuedEvents();
        const DWORD now = timeGetTime();
        if (now - m_lastGcMs > kGcIntervalMs) {
            rb_gc_start();
            ++m_gcRuns;
            m_lastGcMs = now;
        }
        WaitForSingleObject(m_workEvent, INFINITE);
        if (m_stopRequested)
            break;
        ResetEvent(m_workEvent);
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
        CRubyItemLifeline* pLifeline = pItem->m_pLifeline.get();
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
        if (bLive && pLifeline)
            pLifeline->Leave();
        FinishItem(pItem);
    }
}

void CRubyInterpreter::FinishItem(CRubyThreadEvent* pItem)
{
    bool bAbandoned = false;
    {
        std::lock_guard<std::mutex> guard(m_handoffLock);
        pItem->m_bDone = true;
        bAbandoned = pItem->m_bAbandoned;
    }
    // Its poster has gone, or never waited: the item is the interpreter's to free.
    if (bAbandoned)
        delete pItem;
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
    CSingleLock lock(&m_lock, TRUE);
    CInstRubyEdit* pOwner = pItem->m_pOwner;
    if (WaitForSingleObject(m_idleEvent, kBusyWaitMs) != WAIT_OBJECT_0) {
        delete pItem;
        if (pOwner)
            pOwner->SetInterpreterOff(true, true);
        return false;
    }
    if (RunAndWait(pItem, GetCompletionWait()))
        return true;
    if (pOwner)
        pOwner->SetInterpreterOff(true, true);
    return false;
}

bool CRubyInterpreter::PostEventWithin(CRubyThreadEvent* pItem, DWORD boundMs)
{
    bool bRan = false;
    if (SettleAtOnce(pItem, bRan))
        return bRan;
    const DWORD start = timeGetTime();
    const auto left = [start, boundMs] {
        const DWORD spent = timeGetTime() - start;
        return spent < boundMs ? boundMs - spent : 0;
    };
    CSingleLock lock(&m_lock);
    if (!lock.Lock(boundMs) || WaitForSingleObject(m_idleEvent, left()) != WAIT_OBJECT_0) {
        // Busy past the bound: the item waits its turn instead.
        QueueEvent(pItem);
        return false;
    }
    return RunAndWait(pItem, left());
}

bool CRubyInterpreter::RunAndWait(CRubyThreadEvent* pItem, DWORD waitMs)
{
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_queue.push_back(pItem);
        std::push_heap(m_queue.begin(), m_queue.end(), SLater());
        ResetEvent(m_idleEvent);
    }
    SetEvent(m_workEvent);
    if (WaitForSingleObject(m_idleEvent, waitMs) != WAIT_OBJECT_0) {
        {
            std::lock_guard<std::mutex> guard(m_handoffLock);
            if (!pItem->m_bDone) {
                // The interpreter thread frees the item when it is done.
                pItem->m_bAbandoned = true;
                return false;
            }
        }
        // Finished just as the wait ran out: done items are no longer touched there.
    }
    delete pItem;
    return true;
}

bool CRubyInterpreter::QueueEvent(CRubyThreadEvent* pItem)
{
    if (!pItem)
        return false;
    if (!m_started) {
        delete pItem;
        return false;
    }
    pItem->m_bAbandoned = true;
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_queue.push_back(pItem);
        std::push_heap(m_queue.begin(), m_queue.end(), SLater());
    }
    SetEvent(m_workEvent);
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
    std::lock_guard<std::mutex> guard(g_createLock);
    if (!g_pInterpreter) {
        g_pInterpreter = new CRubyInterpreter();
        InstallEngineHooks();
    }
    return g_pInterpreter;
}

CRubyInterpreter* FindRubyInterpreter()
{
    std::lock_guard<std::mutex> guard(g_createLock);
    return g_pInterpreter;
}

void DeleteRubyInterpreter()
{
    CRubyInterpreter* pInterpreter = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_createLock);
        pInterpreter = g_pInterpreter;
        g_pInterpreter = nullptr;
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
