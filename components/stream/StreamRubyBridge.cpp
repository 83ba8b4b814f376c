#include "components/stream/StreamRubyBridge.h"

#include <semaphore.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "engine/PooledEvents.h"
#include "engine/Synth.h"
#include "engine/TimedEvents.h"
#include "platform/win32/Resources.h"
#include "plugin/AppSettings.h"
#include "ruby/RubyGlobals.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyValues.h"

namespace {

constexpr UINT kIdsToMonoName = 25166, kIdsToMonoDescription = 25167;
constexpr UINT kIdsClockName = 25168, kIdsClockDescription = 25169;
constexpr UINT kIdsToFrameName = 23516, kIdsToFrameSyncDescription = 23514, kIdsToFrameDescription = 23515;

// How a work item of the bridges' thread went: it ran, it runs on past the wait (owning what it
// touches), it was refused by a busy interpreter (worth another try), or there is no interpreter
// to run it.
enum class ERun { Ran, Late, Refused, Gone };

ERun RunOnInterpreter(const char* pszName, std::function<void()> f)
{
    CRubyInterpreter* pInterpreter = FindRubyInterpreter();
    if (!pInterpreter || !pInterpreter->IsStarted() || !GetAppSettings().m_bRubyInterpreterOn)
        return ERun::Gone;
    auto pStarted = std::make_shared<std::atomic<bool>>(false);
    auto work = [pStarted, f = std::move(f)] {
        *pStarted = true;
        f();
    };
    if (pInterpreter->PostEvent(new CRubyThreadEventCustom(nullptr, work, false, pszName)))
        return ERun::Ran;
    return *pStarted ? ERun::Late : ERun::Refused;
}

// Registers or unregisters collector roots without waiting; unregistered, the slots are freed by
// the item, run or not. Without a running interpreter nothing looks at them any more.
void QueueRoots(RubyValue* pSlots, unsigned count, bool bRegister)
{
    CRubyInterpreter* pInterpreter = FindRubyInterpreter();
    if (!pInterpreter || !pInterpreter->IsStarted()) {
        if (!bRegister)
            delete[] pSlots;
        return;
    }
    std::shared_ptr<RubyValue> owned(bRegister ? nullptr : pSlots, std::default_delete<RubyValue[]>());
    pInterpreter->QueueEvent(new CRubyThreadEventCustom(nullptr, [pSlots, count, bRegister, owned] {
        for (unsigned i = 0; i < count; ++i) {
            if (bRegister)
                RubyRegisterRoot(&pSlots[i]);
            else
                RubyUnregisterRoot(&pSlots[i]);
        }
    }, true, bRegister ? "RegisterBridgeRoots" : "UnregisterBridgeRoots"));
}

// The one thread that does the interpreter's side of every bridge. The audio thread only posts
// its semaphore; a pass runs under the list's lock, so a bridge leaves the list only between passes.
class CRubyBridgeThread {
public:
    static constexpr int kRetryMs = 20;

    // Made once, never destroyed: a thread still running at the process end must not meet a
    // destroyed object.
    static CRubyBridgeThread& Get()
    {
        static CRubyBridgeThread* s_pThread = new CRubyBridgeThread;
        return *s_pThread;
    }

    void Add(IRubyBridge* pBridge)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bridges.push_back(pBridge);
        if (!m_thread.joinable()) {
            m_bStop = false;
            m_thread = std::thread([this] { Run(); });
        }
    }

    // Waits for a pass in progress; the last bridge ends the thread.
    void Remove(IRubyBridge* pBridge)
    {
        std::thread ending;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_bridges.erase(std::remove(m_bridges.begin(), m_bridges.end(), pBridge), m_bridges.end());
            if (m_bridges.empty() && m_thread.joinable()) {
                m_bStop = true;
                ending = std::move(m_thread);
            }
        }
        if (ending.joinable()) {
            Wake();
            ending.join();
        }
    }

    // Any thread, the audio thread too: posting a semaphore takes no lock.
    void Wake() { sem_post(&m_wake); }

    bool Flush()
    {
        std::unique_lock<std::mutex> guard(m_flushLock);
        {
            std::lock_guard<std::mutex> list(m_lock);
            if (!m_thread.joinable())
                return true;
        }
        const unsigned long long target = ++m_flushRequested;
        Wake();
        return m_flushDone.wait_for(guard, std::chrono::seconds(10), [&] { return m_flushCompleted >= target; });
    }

private:
    CRubyBridgeThread() { sem_init(&m_wake, 0, 0); }

    void Run()
    {
        bool bRetry = false;
        for (;;) {
            if (bRetry) {
                timespec until{};
                clock_gettime(CLOCK_REALTIME, &until);
                until.tv_nsec += kRetryMs * 1000000L;
                until.tv_sec += until.tv_nsec / 1000000000L;
                until.tv_nsec %= 1000000000L;
                while (sem_timedwait(&m_wake, &until) != 0 && errno == EINTR) {
                }
            } else {
                while (sem_wait(&m_wake) != 0 && errno == EINTR) {
                }
            }
            // One pass serves every post so far.
            while (sem_trywait(&m_wake) == 0) {
            }
            unsigned long long requested = 0;
            {
                std::lock_guard<std::mutex> guard(m_flushLock);
                requested = m_flushRequested;
            }
            {
                std::lock_guard<std::mutex> guard(m_lock);
                if (m_bStop)
                    break;
                bRetry = false;
                for (IRubyBridge* pBridge : m_bridges)
                    bRetry = pBridge->ServiceRuby() || bRetry;
            }
            if (!bRetry) {
                std::lock_guard<std::mutex> guard(m_flushLock);
                m_flushCompleted = requested;
                m_flushDone.notify_all();
            }
        }
        // Flushes still waiting have nothing left to wait for.
        std::lock_guard<std::mutex> guard(m_flushLock);
        m_flushCompleted = m_flushRequested;
        m_flushDone.notify_all();
    }

    sem_t m_wake;
    std::mutex m_lock;
    std::vector<IRubyBridge*> m_bridges;
    std::thread m_thread;
    bool m_bStop = false;
    std::mutex m_flushLock;
    std::condition_variable m_flushDone;
    unsigned long long m_flushRequested = 0;
    unsigned long long m_flushCompleted = 0;
};

// A value for output 0 of the component at the time. The block that fires it frees it: it comes
// from the pool.
void SendValue(CInst* pInst, RubyValue value, double time)
{
    CSynth* pSynth = pInst->GetSynth();
    CConnectorOut* pOut = pInst->GetOutput(0);
    if (!pSynth || !pOut)
        return;
    auto* pEvent = new CPooledTimedEventValue(nullptr);
    pEvent->m_value = value;
    pEvent->m_time = time;
    pEvent->m_pConnector = pOut;
    pSynth->ScheduleEvent(pEvent);
}

// ---- interpreter-thread halves ----------------------------------------------------------------------

struct SSamplesIn {
    RubyValue value;
    int limit;
    std::vector<float> samples;
};

// The samples of a Frame, or the elements of an Array as numbers; nothing for anything else.
RubyValue ReadSamples(RubyValue arg)
{
    auto* p = reinterpret_cast<SSamplesIn*>(arg);
    if (RubyIsClassNamed(p->value, "Frame")) {
        int count = 0;
        const float* pFrame = RubyFrameSamples(p->value, count);
        if (pFrame)
            p->samples.assign(pFrame, pFrame + std::min(count, p->limit));
    } else {
        std::vector<float> all;
        if (RubyArrayToFloats(p->value, all)) {
            all.resize(std::min(all.size(), static_cast<size_t>(p->limit)));
            p->samples = std::move(all);
        }
    }
    return 0;
}

struct SFrameRefill {
    RubyValue* pSlot;
    std::vector<float> samples;
};

RubyValue RefillFrame(RubyValue arg)
{
    auto* p = reinterpret_cast<SFrameRefill*>(arg);
    // The interpreter was not running when the component was made: the Frame is made now.
    if (*p->pSlot == 0) {
        CRubyThreadEventCreateGlobalValue create(nullptr, p->pSlot, 2);
        create.Run();
    }
    const int count = static_cast<int>(p->samples.size());
    if (float* pFrame = RubyFrameSetCount(*p->pSlot, count))
        std::memcpy(pFrame, p->samples.data(), sizeof(float) * p->samples.size());
    return 0;
}

} // namespace

// ---- Ruby to mono ---------------------------------------------------------------------------------

CString CInstStreamRubyToMono::GetTemplate()
{
    return "__const p_counter;__const p_buffer;mov rax,p_counter;mov eax,[rax];and eax,8191;push rcx;mov "
           "rcx,p_buffer;fld [rax*4+rcx];fst out0[0];fst out0[1];fst out0[2];fstp out0[3];inc eax;and "
           "eax,8191;mov rcx,p_counter;mov [rcx],eax;pop rcx;";
}

CInstStreamRubyToMono::CInstStreamRubyToMono(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamFrame(typeId, pParent, pPosition, kIdsToMonoName, kIdsToMonoDescription),
      IBufferedInput(GetSynth()), m_pPendingValues(new RubyValue[kPendingValues]{}),
      m_values(m_pPendingValues, kPendingValues), m_pChunks(new SChunk[kReadyChunks]),
      m_ready(m_pChunks.get(), kReadyChunks)
{
    m_pRing = static_cast<float*>(AllocateCell(sizeof(float) * kRingSize));
    m_pReadPosition = static_cast<int*>(AllocateCell(sizeof(int)));
    BuildCode("CInstStreamRubyToMono", &GetTemplate);
    BindCell("p_counter", m_pReadPosition);
    BindCell("p_buffer", m_pRing);
    Register();
    AddToAttachList();
    CRubyBridgeThread::Get().Add(this);
}

CInstStreamRubyToMono::~CInstStreamRubyToMono()
{
    CRubyBridgeThread::Get().Remove(this);
    // The clock's block sizes still queued name this component's output.
    if (CSynth* pSynth = GetSynth())
        pSynth->CancelEvents(this, true, {});
    if (m_bPendingRegistered)
        QueueRoots(m_pPendingValues, kPendingValues, false);
    else
        delete[] m_pPendingValues;
    // The engine's lists outlive its components, so leaving them is always safe.
    Unregister();
    SetCodeModule(nullptr);
}

CString CInstStreamRubyToMono::GetName() { return LoadResString(GetInputCount() > 0 ? kIdsToMonoName : kIdsClockName); }

CString CInstStreamRubyToMono::GetDescription()
{
    return LoadResString(GetInputCount() > 0 ? kIdsToMonoDescription : kIdsClockDescription);
}

void CInstStreamRubyToMono::Attach(CInst* pArg)
{
    CInstStreamFrame::Attach(pArg);
    Register();
}

void CInstStreamRubyToMono::Detach(CInst* pArg)
{
    CInstStreamFrame::Detach(pArg);
    Unregister();
}

void CInstStreamRubyToMono::OnBlockStart(int nFrames)
{
    if (nFrames > m_largestRequest.load(std::memory_order_relaxed))
        m_largestRequest.store(nFrames, std::memory_order_relaxed);
    while (SChunk* pChunk = m_ready.Front()) {
        PlaceSamples(pChunk->samples, pChunk->count);
        m_ready.Pop();
    }
    if (IBufferedInput::m_pSynth && GetInputCount() == 0)
        SendValue(this, RubySmallInteger(nFrames), IBufferedInput::m_pSynth->GetEventTime());
}

void CInstStreamRubyToMono::T_Event(CTimedEventBase* pEvent, int index)
{
    if (index != 0 || !pEvent || pEvent->GetKind() != kTimedEventKindValue)
        return;
    auto* pValue = dynamic_cast<CTimedEventValue*>(pEvent);
    if (!pValue || !RubyIsTruthy(pValue->m_value))
        return;
    // A full hand-over drops the value: the player plays what it has.
    RubyValue* pSlot = m_values.Back();
    if (!pSlot)
        return;
    *pSlot = pValue->m_value;
    m_values.Push();
    CRubyBridgeThread::Get().Wake();
}

bool CInstStreamRubyToMono::ServiceRuby()
{
    while (RubyValue* pPending = m_values.Front()) {
        // The player has not taken the last samples yet: read on once it has.
        SChunk* pChunk = m_ready.Back();
        if (!pChunk)
            return true;
        if (!m_bPendingRegistered) {
            CRubyInterpreter* pInterpreter = FindRubyInterpreter();
            if (pInterpreter && pInterpreter->IsStarted()) {
                QueueRoots(m_pPendingValues, kPendingValues, true);
                m_bPendingRegistered = true;
            }
        }
        auto pIn = std::make_shared<SSamplesIn>(SSamplesIn{*pPending, kRingSize, {}});
        const ERun run = RunOnInterpreter("ReadFrame", [pIn] {
            int state = 0;
            RubyProtect(ReadSamples, reinterpret_cast<RubyValue>(pIn.get()), state);
            if (state != 0) {
                pIn->samples.clear();
                (void)RubyTakeErrorText();
            }
        });
        if (run == ERun::Refused)
            return true;
        *pPending = 0;
        m_values.Pop();
        if (run == ERun::Ran && !pIn->samples.empty()) {
            pChunk->count = static_cast<int>(pIn->samples.size());
            std::copy(pIn->samples.begin(), pIn->samples.end(), pChunk->samples);
            m_ready.Push();
        }
    }
    return false;
}

void CInstStreamRubyToMono::PlaceSamples(const float* pSamples, int n)
{
    n = std::min(n, kRingSize);
    if (n <= 0 || !pSamples)
        return;
    const int start = ((*m_pReadPosition + GetLargestRequest() - n) % kRingSize + kRingSize) % kRingSize;
    for (int i = 0; i < n; ++i)
        m_pRing[(start + i) % kRingSize] = pSamples[i];
}

float CInstStreamRubyToMono::R2L_GetFloat(DWORD id, int index)
{
    (void)id;
    return m_pRing[index == 2 ? 0 : 200];
}

int CInstStreamRubyToMono::R2L_GetInt(DWORD id, int index)
{
    if (index == 1)
        return *m_pReadPosition;
    return static_cast<int>(R2L_GetFloat(id, index));
}

// ---- mono to Ruby ---------------------------------------------------------------------------------

CString CInstStreamToRuby::GetTemplate()
{
    return "__const p_buffer;__const p_counter;push rcx;mov rax,p_counter;mov eax,[rax];fld in0[0];mov "
           "rcx,p_buffer;fstp [rcx+rax*4];inc eax;" +
           FormatTemplatePiece("and eax,%d;", kRingSize - 1) + "mov rcx,p_counter;mov [rcx],eax;pop rcx;";
}

CInstStreamToRuby::CInstStreamToRuby(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamEndPointFrame(typeId, pParent, pPosition, kIdsToFrameName, kIdsToFrameDescription),
      m_pFrames(new SFrameSamples[kPendingFrames]), m_frames(m_pFrames.get(), kPendingFrames),
      m_pFrameSlot(new RubyValue[1]{})
{
    if (CRubyInterpreter* pInterpreter = FindRubyInterpreter())
        pInterpreter->CreateGlobalValue(m_pFrameSlot, 2);
    m_pRing = static_cast<float*>(AllocateCell(sizeof(float) * kRingSize));
    m_pWritePosition = static_cast<int*>(AllocateCell(sizeof(int)));
    BuildCode("CInstStreamToRuby", &GetTemplate);
    BindCell("p_buffer", m_pRing);
    BindCell("p_counter", m_pWritePosition);
    Register();
    AddToAttachList();
    CRubyBridgeThread::Get().Add(this);
}

CInstStreamToRuby::~CInstStreamToRuby()
{
    CRubyBridgeThread::Get().Remove(this);
    // Frames sent but not yet delivered name this component's output.
    if (CSynth* pSynth = GetSynth())
        pSynth->CancelEvents(this, true, {});
    Unregister();
    // The slot goes with the item that stops it being a root, once Ruby has let go of it.
    QueueRoots(m_pFrameSlot, 1, false);
}

CString CInstStreamToRuby::GetDescription()
{
    return LoadResString(GetInputCount() >= 2 ? kIdsToFrameSyncDescription : kIdsToFrameDescription);
}

void CInstStreamToRuby::BlockDone(int nFrames)
{
    if (GetTypeId() == 1034)
        SendFrame(nFrames);
}

void CInstStreamToRuby::T_Event(CTimedEventBase* pEvent, int index)
{
    if (index != 1 || !pEvent || pEvent->GetKind() != kTimedEventKindValue)
        return;
    auto* pValue = dynamic_cast<CTimedEventValue*>(pEvent);
    if (!pValue)
        return;
    long n = 0;
    if (!RubySmallIntegerValue(pValue->m_value, n))
        n = 0;
    SendFrame(static_cast<int>(std::clamp<long>(n, 0, kRingSize)));
}

void CInstStreamToRuby::L2R_ReLinkType(DWORD id, int index)
{
    (void)id, (void)index;
    if (CConnectorIn* pIn = GetInput(0))
        pIn->R2L_SetInOutType(NewTriggerId(), kConnectorMono);
}

void CInstStreamToRuby::SendFrame(int nFrames)
{
    if (nFrames <= 0)
        return;
    SFrameSamples* pSlot = m_frames.Back();
    if (!pSlot)
        return;
    const int c = std::min(nFrames, kRingSize);
    const int end = *m_pWritePosition;
    float* pOut = pSlot->samples;
    const int s = end - c;
    if (s < 0) {
        pOut = std::copy(m_pRing + kRingSize + s, m_pRing + kRingSize, pOut);
        std::copy(m_pRing, m_pRing + end, pOut);
    } else {
        std::copy(m_pRing + s, m_pRing + end, pOut);
    }
    pSlot->count = c;
    CSynth* pSynth = GetSynth();
    pSlot->time = pSynth ? pSynth->GetEventTime() : 0.0;
    m_frames.Push();
    CRubyBridgeThread::Get().Wake();
}

bool CInstStreamToRuby::ServiceRuby()
{
    while (SFrameSamples* pSlot = m_frames.Front()) {
        auto pRefill = std::make_shared<SFrameRefill>(
            SFrameRefill{m_pFrameSlot, std::vector<float>(pSlot->samples, pSlot->samples + pSlot->count)});
        const double time = pSlot->time;
        const ERun run = RunOnInterpreter("RefillFrame", [pRefill] {
            int state = 0;
            RubyProtect(RefillFrame, reinterpret_cast<RubyValue>(pRefill.get()), state);
            if (state != 0)
                (void)RubyTakeErrorText();
        });
        if (run == ERun::Refused)
            return true;
        m_frames.Pop();
        // Only a Frame that holds these samples goes out; the item has ended, so the slot is settled.
        if (run == ERun::Ran && *m_pFrameSlot != 0)
            SendValue(this, *m_pFrameSlot, time);
    }
    return false;
}

bool FlushRubyBridges() { return CRubyBridgeThread::Get().Flush(); }
