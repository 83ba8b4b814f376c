#include "components/io/Dmx.h"

#include <chrono>

#include "components/maths/HexComponents.h"
#include "core/Connector.h"
#include "platform/win32/Resources.h"
#include "plugin/VendorLoaders.h"

namespace {

enum { kInIndex, kInConnect, kInDisconnect, kInValues, kInSend };
constexpr int kRepeatMs = 30;

} // namespace

DmxFrame DmxFrameFromHex(const CString& text)
{
    DmxFrame frame{};
    const std::string bytes = HexPairsToBytes(text.str(), kDmxChannels);
    std::copy(bytes.begin(), bytes.end(), frame.begin());
    return frame;
}

int CDmxSender::Open(const SFtd2xxApi* pApi, int index)
{
    if (m_started)
        return m_openState;
    m_pApi = pApi;
    if (pApi->Open(index, &m_handle) != 0)
        return 0;
    m_openState = 1;
    int result = 0;
    if (pApi->ResetDevice(m_handle) != 0)
        result = -1;
    else if (pApi->SetDivisor(m_handle, 12) != 0)
        result = -2;
    else if (pApi->SetDataCharacteristics(m_handle, 8, 2, 0) != 0)
        result = -3;
    else if (pApi->SetFlowControl(m_handle, 0, 0, 0) != 0)
        result = -4;
    if (result != 0) {
        // A half set-up interface is closed again, so that the next connect can open it.
        pApi->Close(m_handle);
        m_handle = nullptr;
        m_openState = 0;
        return result;
    }
    pApi->ClrRts(m_handle);
    pApi->Purge(m_handle, 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(m_settleMs));
    m_startCode = 0;
    m_stop = false;
    m_thread = std::thread(&CDmxSender::Send, this);
    // Time-critical priority needs privileges Linux rarely grants; the thread runs at normal priority
    // when it is refused.
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    pthread_setschedparam(m_thread.native_handle(), SCHED_FIFO, &param);
    m_started = true;
    return 1;
}

void CDmxSender::Stop()
{
    m_stop = true;
    if (m_started && m_openState == 1) {
        if (m_thread.joinable())
            m_thread.join();
        m_pApi->Close(m_handle);
        m_handle = nullptr;
    }
    m_openState = 0;
    m_started = false;
}

void CDmxSender::SetFrame(const DmxFrame& frame)
{
    // Written into the frame the sender is not sending, then made the current one.
    const int next = 1 - m_current;
    m_frames[next] = frame;
    m_current = next;
}

void CDmxSender::Send()
{
    while (!m_stop) {
        DWORD written = 0;
        m_pApi->SetBreakOn(m_handle);
        m_pApi->SetBreakOff(m_handle);
        m_pApi->Write(m_handle, &m_startCode, 1, &written);
        m_pApi->Write(m_handle, m_frames[m_current].data(), kDmxChannels, &written);
        std::this_thread::sleep_for(std::chrono::milliseconds(kRepeatMs));
    }
}

CInstDMX::CInstDMX(WORD typeId, CInstCustom* pParent, const float* pPosition) : CInst(typeId, pParent, pPosition) {}

CInstDMX::~CInstDMX() { m_sender.Stop(); }

CString CInstDMX::GetName() { return LoadResString(21320); }
CString CInstDMX::GetDescription() { return LoadResString(21319); }

void CInstDMX::Init()
{
    if (CConnectorOut* pOut = GetOutput(0))
        pOut->Trigger(NewTriggerId());
}

void CInstDMX::Detach(CInst* pArg)
{
    CInst::Detach(pArg);
    m_sender.Stop();
}

CString CInstDMX::R2L_GetString(DWORD, int index)
{
    return index == 0 ? m_status : CString();
}

void CInstDMX::L2R_TriggerId(DWORD id, int index)
{
    const SFtd2xxApi* pApi = GetFtd2xxApiOverride();
    if (!pApi) {
        if (!LoadFtd2xxLibrary(true, true))
            return;
        pApi = ResolveFtd2xxApi();
        if (!pApi)
            return;
    }
    CConnectorOut* pOut = GetOutput(0);
    switch (index) {
    case kInConnect: {
        m_sender.Stop();
        CConnectorIn* pIndex = GetInput(kInIndex);
        const int result = m_sender.Open(pApi, pIndex ? pIndex->GetInt(id) : 0);
        m_status = result <= 0 ? "Not found or In Use" : "Connected";
        if (pOut)
            pOut->Trigger(id);
        break;
    }
    case kInDisconnect:
        m_sender.Stop();
        m_status = "Not Connected";
        if (pOut)
            pOut->Trigger(id);
        break;
    case kInSend: {
        CConnectorIn* pValues = GetInput(kInValues);
        m_sender.SetFrame(DmxFrameFromHex(pValues ? pValues->GetString(id) : CString()));
        break;
    }
    default:
        break;
    }
}
