#include "components/stream/StreamRubyBridge.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "engine/Synth.h"
#include "engine/TimedEvents.h"
#include "platform/win32/Resources.h"
#include "ruby/RubyGlobals.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyValues.h"

namespace {

constexpr UINT kIdsToMonoName = 25166, kIdsToMonoDescription = 25167;
constexpr UINT kIdsClockName = 25168, kIdsClockDescription = 25169;
constexpr UINT kIdsToFrameName = 23516, kIdsToFrameSyncDescription = 23514, kIdsToFrameDescription = 23515;

// Runs f on the interpreter thread and waits for it. False when it did not run to completion: no
// interpreter, not started, busy, or a wait that ran out. In that last case f may still run later,
// so it must own (or share) everything it touches.
bool RunOnInterpreter(const char* pszName, std::function<void()> f)
{
    CRubyInterpreter* pInterpreter = FindRubyInterpreter();
    if (!pInterpreter || !pInterpreter->IsStarted())
        return false;
    return pInterpreter->PostEvent(new CRubyThreadEventCustom(nullptr, std::move(f), false, pszName));
}

// A value for output 0 of the component at the engine's current event time.
void SendValue(CInst* pInst, RubyValue value)
{
    CSynth* pSynth = pInst->GetSynth();
    CConnectorOut* pOut = pInst->GetOutput(0);
    if (!pSynth || !pOut)
        return;
    auto* pEvent = new CTimedEventValue(nullptr);
    pEvent->m_value = value;
    pEvent->m_time = pSynth->GetEventTime();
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
      IBufferedInput(GetSynth())
{
    m_pRing = static_cast<float*>(AllocateCell(sizeof(float) * kRingSize));
    m_pReadPosition = static_cast<int*>(AllocateCell(sizeof(int)));
    BuildCode("CInstStreamRubyToMono", &GetTemplate);
    BindCell("p_counter", m_pReadPosition);
    BindCell("p_buffer", m_pRing);
    Register();
    AddToAttachList();
}

CInstStreamRubyToMono::~CInstStreamRubyToMono()
{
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
    if (IBufferedInput::m_pSynth && GetInputCount() == 0)
        SendValue(this, RubySmallInteger(nFrames));
}

void CInstStreamRubyToMono::T_Event(CTimedEventBase* pEvent, int index)
{
    if (index != 0 || !pEvent || pEvent->GetKind() != kTimedEventKindValue)
        return;
    auto* pValue = dynamic_cast<CTimedEventValue*>(pEvent);
    if (!pValue || !RubyIsTruthy(pValue->m_value))
        return;
    auto pIn = std::make_shared<SSamplesIn>(SSamplesIn{pValue->m_value, kRingSize, {}});
    const bool ran = RunOnInterpreter("ReadFrame", [pIn] {
        int state = 0;
        RubyProtect(ReadSamples, reinterpret_cast<RubyValue>(pIn.get()), state);
        if (state != 0) {
            pIn->samples.clear();
            (void)RubyTakeErrorText();
        }
    });
    if (ran)
        PlaceSamples(pIn->samples.data(), static_cast<int>(pIn->samples.size()));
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
      m_pFrameSlot(new RubyValue(0))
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
}

CInstStreamToRuby::~CInstStreamToRuby()
{
    Unregister();
    // A slot that Ruby may still hold as a root is kept: freeing it would leave the collector
    // reading freed memory. A stopped or never started interpreter no longer looks at it.
    CRubyInterpreter* pInterpreter = FindRubyInterpreter();
    const bool bRubyRuns = pInterpreter && pInterpreter->IsStarted();
    if (!bRubyRuns || pInterpreter->PostEvent(new CRubyThreadEventFreeGlobalValue(nullptr, m_pFrameSlot)))
        delete m_pFrameSlot;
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
    const int c = std::min(nFrames, kRingSize);
    const int end = *m_pWritePosition;
    auto pRefill = std::make_shared<SFrameRefill>(SFrameRefill{m_pFrameSlot, std::vector<float>(static_cast<size_t>(c))});
    float* pOut = pRefill->samples.data();
    const int s = end - c;
    if (s < 0) {
        pOut = std::copy(m_pRing + kRingSize + s, m_pRing + kRingSize, pOut);
        std::copy(m_pRing, m_pRing + end, pOut);
    } else {
        std::copy(m_pRing + s, m_pRing + end, pOut);
    }
    const bool ran = RunOnInterpreter("RefillFrame", [pRefill] {
        int state = 0;
        RubyProtect(RefillFrame, reinterpret_cast<RubyValue>(pRefill.get()), state);
        if (state != 0)
            (void)RubyTakeErrorText();
    });
    // Only a Frame that holds these samples goes out; the item has ended, so the slot is settled.
    if (ran && *m_pFrameSlot != 0)
        SendValue(this, *m_pFrameSlot);
}
