#include "components/io/Racing.h"

#include <algorithm>
#include <cstring>

#include "core/Connector.h"

namespace {

constexpr int kEnableInput = 0;
constexpr int kConnectedOutput = 0;
constexpr int kTextOutput = 1;
constexpr int kTextEvent = 2;
constexpr int kGoneEvent = 3;
constexpr int kPollMs = 16;
constexpr DWORD kShortWaitMs = 100;
constexpr DWORD kLongWaitMs = 3000;

void AppendElement(CString& text, int type, const char* p)
{
    switch (type) {
    case kRacingBool: text.AppendFormat("%d", static_cast<int>(static_cast<unsigned char>(*p))); break;
    case kRacingInt: {
        int v;
        std::memcpy(&v, p, sizeof v);
        text.AppendFormat("%d", v);
        break;
    }
    case kRacingBitField: {
        unsigned int v;
        std::memcpy(&v, p, sizeof v);
        text.AppendFormat("0x%08x", v);
        break;
    }
    case kRacingFloat: {
        float v;
        std::memcpy(&v, p, sizeof v);
        text.AppendFormat("%0.2f", static_cast<double>(v));
        break;
    }
    case kRacingDouble: {
        double v;
        std::memcpy(&v, p, sizeof v);
        text.AppendFormat("%0.2f", v);
        break;
    }
    default: break;
    }
}

int ElementSize(int type)
{
    switch (type) {
    case kRacingBool: return 1;
    case kRacingInt:
    case kRacingBitField:
    case kRacingFloat: return 4;
    case kRacingDouble: return 8;
    default: return 0;
    }
}

void Fire(CInst* p, int output, DWORD id)
{
    if (CConnectorOut* pOut = p->GetOutput(output))
        pOut->Trigger(id);
}

}   // namespace

CString FormatTelemetryText(const SRacingLayout* pLayout, const char* pData, int dataLength)
{
    if (pLayout == nullptr || pData == nullptr)
        return CString("No header or data");
    CString text("{\r\n");
    bool bFirst = true;
    for (const SRacingVarHeader& var : pLayout->vars) {
        if (!bFirst)
            text += ",\r\n";
        bFirst = false;
        text.AppendFormat("\"%.*s\"=>", static_cast<int>(strnlen(var.name, sizeof var.name)), var.name);
        if (var.offset < 0 || var.offset >= dataLength)
            continue;
        const char* pValue = pData + var.offset;
        const int room = dataLength - var.offset;
        if (var.type == kRacingChar) {
            text.AppendFormat("%.*s", static_cast<int>(strnlen(pValue, static_cast<size_t>(room))), pValue);
            continue;
        }
        const int size = ElementSize(var.type);
        if (size == 0)
            continue;
        const int count = var.count < 0 ? 0 : std::min(var.count, room / size);
        if (var.count > 1)
            text += "[";
        for (int n = 0; n < count; ++n) {
            if (n > 0)
                text += ", ";
            AppendElement(text, var.type, pValue + n * size);
        }
        if (var.count > 1)
            text += "]";
    }
    text += "\r\n}\r\n";
    return text;
}

std::string CInstRacing::s_mappingName = "Local\\IRSDKMemMapFileName";

CInstRacing::CInstRacing(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstSync(typeId, pParent, pPosition)
{
    AddToAttachList();
    AddToSoundList();
}

// Links may already be going away: say nothing.
CInstRacing::~CInstRacing() { Stop(false, false); }

CString CInstRacing::GetName() { return CString("iRacing"); }
CString CInstRacing::GetDescription() { return CString("Allows you to collect live data from an iRacing Simulator"); }

void CInstRacing::L2R_TriggerId(DWORD id, int index)
{
    if (index != kEnableInput || GetInput(kEnableInput) == nullptr)
        return;
    // A worker that has not delivered yet is stopped by a false input too, and never doubled.
    if (GetInput(kEnableInput)->GetBoolean(id))
        Start();
    else
        Stop(true);
}

bool CInstRacing::R2L_GetBoolean(DWORD, int index) { return index == kConnectedOutput && m_bConnected != 0; }

CString CInstRacing::R2L_GetString(DWORD, int index) { return index == kTextOutput ? m_telemetryText : CString(); }

void CInstRacing::Detach(CInst* pArg)
{
    Stop(true);
    CInstSync::Detach(pArg);
}

void CInstRacing::OnSyncEvent(SyncEvent* pEvent)
{
    // Events of a worker that was stopped meanwhile are stale.
    if (!HasWorker())
        return;
    if (pEvent->m_id == kTextEvent && pEvent->GetString() != nullptr) {
        if (!m_bConnected) {
            m_bConnected = 1;
            Fire(this, kConnectedOutput, NewTriggerId());
        }
        m_telemetryText = *pEvent->GetString();
        Fire(this, kTextOutput, NewTriggerId());
    } else if (pEvent->m_id == kGoneEvent && m_bWorkerEnded.load()) {
        Stop(false);
    }
}

void CInstRacing::Start()
{
    CSingleLock lock(&m_mutex, TRUE);
    if (m_worker.joinable()) {
        if (!m_bWorkerEnded.load())
            return;
        m_worker.join();
    }
    m_bStop = false;
    m_bWorkerEnded = false;
    m_pFinished = std::make_unique<CEvent>(FALSE, TRUE);
    m_worker = std::thread([this] { RunWorker(); });
}

void CInstRacing::Stop(bool bLongWait, bool bFire)
{
    CSingleLock lock(&m_mutex, TRUE);
    if (m_worker.joinable()) {
        m_bStop = true;
        if (!m_bWorkerEnded.load())
            m_pFinished->Lock(bLongWait ? kLongWaitMs : kShortWaitMs);
        // No thread can be ended forcibly here; every wait of the worker lasts at most one poll,
        // so it leaves within that after the stop request.
        m_worker.join();
    }
    m_pFinished.reset();
    if (m_bConnected) {
        m_bConnected = 0;
        if (bFire)
            Fire(this, kConnectedOutput, NewTriggerId());
    }
}

void CInstRacing::RunWorker()
{
    CRacingTelemetryClient client(s_mappingName);
    m_dataBuffer.clear();
    while (!m_bStop.load()) {
        if (ReadTelemetry(client)) {
            PostSyncEventUnless(new SyncEventString(m_workerText, kTextEvent), m_bStop);
        } else if (!client.IsConnected()) {
            std::vector<char>().swap(m_dataBuffer);
            client.Close();
            m_bWorkerEnded = true;
            PostSyncEventUnless(new SyncEventBool(false, kGoneEvent), m_bStop);
            return;
        }
    }
    std::vector<char>().swap(m_dataBuffer);
    client.Close();
    m_pFinished->SetEvent();
}

bool CInstRacing::ReadTelemetry(CRacingTelemetryClient& client)
{
    const int capacity = static_cast<int>(m_dataBuffer.size());
    if (!client.WaitForData(kPollMs, capacity > 0 ? m_dataBuffer.data() : nullptr, capacity))
        return false;
    const SRacingLayout* pLayout = client.GetLayout();
    const int length = pLayout->header.bufferLength;
    if (capacity > 0 && capacity == length) {
        m_workerText = FormatTelemetryText(pLayout, m_dataBuffer.data(), length);
        return true;
    }
    // First data set, or the simulator changed its buffer length.
    m_dataBuffer.assign(static_cast<size_t>(length), 0);
    return true;
}
