#include "components/logic/FlowComponents.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <compare>
#include <cstdlib>
#include <ctime>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/Link.h"
#include "engine/EngineMutex.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/CrtFormat.h"
#include "platform/win32/Resources.h"

namespace {

void Fire(CInst* p, int n, DWORD id)
{
    if (n < p->GetOutputCount())
        p->GetOutput(n)->Trigger(id);
}

CConnectorIn* In(CInst* p, int n) { return n < p->GetInputCount() ? p->GetInput(n) : nullptr; }

int InInt(CInst* p, int n, DWORD id)
{
    CConnectorIn* pIn = In(p, n);
    return pIn ? pIn->GetInt(id) : 0;
}

bool InBool(CInst* p, int n, DWORD id)
{
    CConnectorIn* pIn = In(p, n);
    return pIn && pIn->GetBoolean(id);
}

CString InString(CInst* p, int n, DWORD id)
{
    CConnectorIn* pIn = In(p, n);
    return pIn ? pIn->GetString(id) : CString();
}

constexpr long long kLoopStepCap = 1000;

// Trigger to index records: from 148 the bare count; from 128 a byte and an int before it and an int
// after it; before that two ints after it and one input fewer.
constexpr short kIndexRecordBare = 148;
constexpr short kIndexRecordPadded = 128;
constexpr int kIndexFaceMinimumRows = 1;
constexpr float kIndexLabelStripWidth = 6.0f;

// "<", "<=", ">=" and ">" order v against c; anything else, the empty text included, tests equality.
template <class T> bool Passes(const CString& op, const T& v, const T& c)
{
    if (op == "<")
        return v < c;
    if (op == "<=")
        return v <= c;
    if (op == ">=")
        return v >= c;
    if (op == ">")
        return v > c;
    return v == c;
}

// A 32-bit long's strtol: out-of-range texts saturate, texts without digits give 0.
int CaseInt(const CString& text)
{
    const long long value = std::strtoll(text.GetString(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

float CaseFloat(const CString& text) { return static_cast<float>(std::atof(text.GetString())); }

// Texts in exact byte order.
struct SText {
    const CString& text;
    friend std::strong_ordering operator<=>(const SText& a, const SText& b)
    {
        return a.text.Compare(b.text.GetString()) <=> 0;
    }
    friend bool operator==(const SText& a, const SText& b) { return a.text.Compare(b.text.GetString()) == 0; }
};

// The first i below n whose case value c(i) the value v passes.
template <class T, class Convert>
int FirstPassing(const CString& op, const T& v, const std::vector<CString>& cases, Convert convert)
{
    for (size_t i = 0; i < cases.size(); ++i)
        if (Passes(op, v, convert(cases[i])))
            return static_cast<int>(i);
    return -1;
}

} // namespace

// ---- CInstBoolNot ------------------------------------------------------------------------------

CInstBoolNot::CInstBoolNot(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstBoolNot::GetName() { return LoadResString(20595); }
CString CInstBoolNot::GetDescription() { return LoadResString(20594); }
bool CInstBoolNot::R2L_GetBoolean(DWORD id, int index) { (void)index; return !InBool(this, 0, id); }
void CInstBoolNot::L2R_TriggerId(DWORD id, int index) { (void)index, Fire(this, 0, id); }

// ---- CInstIntNot -------------------------------------------------------------------------------

CInstIntNot::CInstIntNot(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstIntNot::GetName() { return LoadResString(22586); }
CString CInstIntNot::GetDescription() { return LoadResString(22585); }
int CInstIntNot::R2L_GetInt(DWORD id, int index) { (void)index; return ~InInt(this, 0, id); }
void CInstIntNot::L2R_TriggerId(DWORD id, int index) { (void)index, Fire(this, 0, id); }

// ---- CInstIfThenElse ---------------------------------------------------------------------------

CInstIfThenElse::CInstIfThenElse(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstIfThenElse::GetName() { return LoadResString(22542); }
CString CInstIfThenElse::GetDescription() { return LoadResString(22541); }
void CInstIfThenElse::L2R_TriggerId(DWORD id, int index) { (void)index, Fire(this, 0, id); }

CString CInstIfThenElse::R2L_GetString(DWORD id, int index)
{
    (void)index;
    CConnectorIn* pCasesIn = In(this, 3);
    const std::vector<CString>* pCases = pCasesIn ? pCasesIn->GetStringArray(id) : nullptr;
    if (!pCases)
        return InString(this, 5, id);
    // Copied before the next read: another request may renew the array the pointer shows.
    std::vector<CString> cases(pCases->begin(), pCases->end());
    CConnectorIn* pResultsIn = In(this, 4);
    const std::vector<CString>* pResults = pResultsIn ? pResultsIn->GetStringArray(id) : nullptr;
    if (!pResults)
        return InString(this, 5, id);
    std::vector<CString> results(pResults->begin(), pResults->end());
    const size_t n = std::min(cases.size(), results.size());
    cases.resize(n);
    const CString op = InString(this, 2, id);
    CString type = InString(this, 0, id);
    type.MakeLower();
    int match = -1;
    if (type == "int")
        match = FirstPassing(op, InInt(this, 1, id), cases, CaseInt);
    else if (type == "float") {
        CConnectorIn* pValue = In(this, 1);
        match = FirstPassing(op, pValue ? pValue->GetFloat(id) : 0.0f, cases, CaseFloat);
    } else {
        const CString v = InString(this, 1, id);
        match = FirstPassing(op, SText{v}, cases, [](const CString& c) { return SText{c}; });
    }
    return match >= 0 ? results[static_cast<size_t>(match)] : InString(this, 5, id);
}

// ---- CInstBoolEdge -----------------------------------------------------------------------------

CInstBoolEdge::CInstBoolEdge(WORD typeId, CInstCustom* pParent, const float* pPosition, bool bOnRise)
    : CInst(typeId, pParent, pPosition), m_bOnRise(bOnRise)
{
}

void CInstBoolEdge::LoadData(CArchive& ar, short version)
{
    if (version < 40)
        return;
    ar >> m_bLast;
    m_bLast = m_bLast ? 1 : 0;
}

void CInstBoolEdge::SaveData(CArchive& ar) { ar << BYTE(m_bLast ? 1 : 0); }

void CInstBoolEdge::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    const bool value = InBool(this, 0, id);
    const bool fires = m_bOnRise ? (!m_bLast && value) : (m_bLast && !value);
    m_bLast = value ? 1 : 0;
    if (fires)
        Fire(this, 0, id);
}

CInstBoolToTrue::CInstBoolToTrue(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstBoolEdge(typeId, pParent, pPosition, true)
{
}

CString CInstBoolToTrue::GetName() { return LoadResString(20599); }
CString CInstBoolToTrue::GetDescription() { return LoadResString(20598); }

CInstBoolToFalse::CInstBoolToFalse(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstBoolEdge(typeId, pParent, pPosition, false)
{
}

CString CInstBoolToFalse::GetName() { return LoadResString(20597); }
CString CInstBoolToFalse::GetDescription() { return LoadResString(20596); }

// ---- CInstIntLoop ------------------------------------------------------------------------------

CInstIntLoop::CInstIntLoop(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CString CInstIntLoop::GetName() { return LoadResString(22584); }
CString CInstIntLoop::GetDescription() { return LoadResString(22583); }
int CInstIntLoop::R2L_GetInt(DWORD id, int index) { (void)id, (void)index; return m_current; }

void CInstIntLoop::L2R_TriggerId(DWORD id, int index)
{
    if (index != 2)
        return;
    if (m_bRunning) {
        // Back from inside the run: the links now carrying it close the loop.
        if (CConnectorIn* pIn = In(this, 2)) {
            for (CLink* pLink : pIn->GetLinks()) {
                if (pLink && pLink->GetTriggerDepth() > 0)
                    pLink->SetLooping(true, false);
            }
        }
        return;
    }
    m_bRunning = 1;
    m_bNoLimit = InBool(this, 3, id) ? 1 : 0;
    const int count = InInt(this, 0, NewTriggerId());
    const int start = InInt(this, 1, NewTriggerId());
    // 64-bit bounds: start + count may lie beyond the 32-bit range.
    const long long end = static_cast<long long>(start) + count;
    for (long long i = start; i < end; ++i) {
        m_current = static_cast<int>(i);
        Fire(this, 0, NewTriggerId());
        Fire(this, 1, NewTriggerId());
        if (i - start >= kLoopStepCap - 1 && !m_bNoLimit)
            break;
    }
    Fire(this, 2, NewTriggerId());
    m_bRunning = 0;
}

// ---- CInstTriggerDiv ---------------------------------------------------------------------------

CInstTriggerDiv::CInstTriggerDiv(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    AddToSoundList();
}

CString CInstTriggerDiv::GetName() { return LoadResString(25808); }
CString CInstTriggerDiv::GetDescription() { return LoadResString(25807); }

bool CInstTriggerDiv::IsInputLinked(int index)
{
    CConnectorIn* pIn = In(this, index);
    return index == 1 && pIn && pIn->GetLinkCount() > 0;
}

void CInstTriggerDiv::ReadDivisor()
{
    m_divisor = InInt(this, 1, NewTriggerId());
    m_count = 0;
}

void CInstTriggerDiv::Init() { ReadDivisor(); }

void CInstTriggerDiv::OnInputLinkChanged(int inputIndex)
{
    CInst::OnInputLinkChanged(inputIndex);
    if (inputIndex == 1)
        ReadDivisor();
}

void CInstTriggerDiv::L2R_TriggerId(DWORD id, int index)
{
    if (index == 1) {
        ReadDivisor();
        return;
    }
    if (index != 0)
        return;
    ++m_count;
    if (m_count >= m_divisor) {
        m_count = 0;
        Fire(this, 0, id);
    }
}

// ---- CInstTriggerThread ------------------------------------------------------------------------

CInstTriggerThread::CInstTriggerThread(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CInstTriggerThread::~CInstTriggerThread()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bStop = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

CString CInstTriggerThread::GetName() { return LoadResString(25811); }
CString CInstTriggerThread::GetDescription() { return LoadResString(25810); }
bool CInstTriggerThread::IsInputLinked(int index) { (void)index; return false; }

size_t CInstTriggerThread::GetPending()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pending;
}

void CInstTriggerThread::L2R_TriggerId(DWORD id, int index)
{
    (void)id, (void)index;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_bStop)
            return;
        ++m_pending;
        // One worker for the component's life, started by the first trigger.
        if (!m_worker.joinable())
            m_worker = std::thread([this] { Run(); });
    }
    m_wake.notify_one();
}

void CInstTriggerThread::Run()
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_wake.wait(guard, [this] { return m_bStop || m_pending > 0; });
        if (m_bStop)
            return;
        guard.unlock();
        // The destructor may hold the engine mutex while it waits for this thread: poll, so a stop
        // is seen instead of blocking on the mutex for ever.
        std::unique_lock<std::recursive_mutex> engine(g_engineMutex, std::defer_lock);
        while (!engine.try_lock()) {
            {
                std::lock_guard<std::mutex> check(m_lock);
                if (m_bStop)
                    return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Fire(this, 0, NewTriggerId());
        engine.unlock();
        guard.lock();
        --m_pending;
    }
}

// ---- CInstTriggerToIndex -----------------------------------------------------------------------

CInstTriggerToIndex::CInstTriggerToIndex(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    if (m_inputs.empty())
        m_inputs.push_back(MakeInput(0));
    if (m_outputs.empty()) {
        m_outputs.push_back(new CConnectorOut(this, 0, 6, 1));
        m_outputs.back()->SetType(kConnectorInt);
    }
}

CInstTriggerToIndex::~CInstTriggerToIndex() = default;

CString CInstTriggerToIndex::GetName() { return LoadResString(25813); }
CString CInstTriggerToIndex::GetDescription() { return LoadResString(25812); }

CConnectorIn* CInstTriggerToIndex::MakeInput(int index)
{
    auto* p = new CConnectorIn(this, index, 0, SparePinY(index));
    p->SetType(kConnectorTrigger);
    return p;
}

void CInstTriggerToIndex::LoadData(CArchive& ar, short version)
{
    int count = 0;
    int skipped = 0;
    if (version >= kIndexRecordBare) {
        ar >> count;
    } else if (version >= kIndexRecordPadded) {
        BYTE skippedByte = 0;
        ar >> skippedByte >> skipped >> count >> skipped;
    } else {
        ar >> count >> skipped >> skipped;
        if (count >= 0 && count < kMaxGrowingConnectors)
            ++count;
    }
    const int last = CheckedGrowingLastIndex(ar, count, GetInputCount());
    while (GetInputCount() <= last)
        m_inputs.push_back(MakeInput(GetInputCount()));
}

void CInstTriggerToIndex::SaveData(CArchive& ar) { ar << static_cast<int>(GetInputCount() - 1); }

Gdiplus::RectF CInstTriggerToIndex::GetBodyRect(float scale)
{
    return GrowingFaceBodyRect(*this, scale, kIndexFaceMinimumRows);
}

Gdiplus::RectF CInstTriggerToIndex::GetLabelRect(const Gdiplus::PointF& position)
{
    return GrowingFaceLabelRect(position, kIndexLabelStripWidth);
}

void CInstTriggerToIndex::OnInputLinkChanged(int inputIndex)
{
    (void)inputIndex;
    if (IsSchematicLoading(*this))
        return;
    m_spareInputs.Ensure(m_inputs, kConnectorTrigger, [this](int index) { return MakeInput(index); });
    m_spareInputs.Trim(m_inputs);
    Fire(this, 0, NewTriggerId());
}

void CInstTriggerToIndex::Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                               const Gdiplus::RectF* pClip, int flags)
{
    PrepareGrowingFace(*this);
    CInst::Draw(pGraphics, position, scale, pClip, flags);
}

void CInstTriggerToIndex::DrawCustom(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                                     const Gdiplus::RectF* pClip, int flags)
{
    (void)pClip, (void)flags;
    DrawIndexLabels(*this, false, pGraphics, position, scale, kLabelFitWidth);
}

int CInstTriggerToIndex::R2L_GetInt(DWORD id, int index) { (void)id, (void)index; return m_lastIndex; }

void CInstTriggerToIndex::L2R_TriggerId(DWORD id, int index)
{
    m_lastIndex = index;
    Fire(this, 0, id);
}

// ---- CInstIntRand ------------------------------------------------------------------------------

CInstIntRand::CInstIntRand(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition), m_value(CrtRand())
{
}

CString CInstIntRand::GetName() { return LoadResString(24910); }
CString CInstIntRand::GetDescription() { return LoadResString(24911); }
void CInstIntRand::LoadData(CArchive& ar, short version) { (void)version, ar >> m_value; }
void CInstIntRand::SaveData(CArchive& ar) { ar << m_value; }
int CInstIntRand::R2L_GetInt(DWORD id, int index) { (void)id, (void)index; return m_value; }

void CInstIntRand::L2R_TriggerId(DWORD id, int index)
{
    if (index == 0) {
        m_value = CrtRand();
        Fire(this, 0, id);
    } else if (index == 1) {
        const int seed = InInt(this, 1, id);
        CrtSrand(seed != 0 ? static_cast<unsigned>(seed) : static_cast<unsigned>(std::time(nullptr)));
    }
}
