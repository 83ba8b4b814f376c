#include "components/io/Phidgets.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "plugin/StringHelpers.h"
#include "plugin/VendorLoaders.h"

namespace {

enum { kInOpen, kInDevice };
constexpr int kOutAttached = 0;
constexpr int kAttachedId = 0;
constexpr int kDetachedId = -1;

int OnAttach(void*, void* user)
{
    auto* p = static_cast<CInstPhidgets*>(user);
    if (p->GetSyncToken()->m_pOwner)
        p->OnAttachEvent();
    return 0;
}

int OnDetach(void*, void* user)
{
    auto* p = static_cast<CInstPhidgets*>(user);
    if (p->GetSyncToken()->m_pOwner)
        p->OnDetachEvent();
    return 0;
}

// A dotted IPv4 address rather than a server id: three dots, the second after position 2 and the
// third after position 4.
bool IsDottedAddress(const CString& text)
{
    const int first = text.Find('.');
    const int second = first < 0 ? -1 : text.Find('.', first + 1);
    const int third = second < 0 ? -1 : text.Find('.', second + 1);
    return third >= 0 && second > 2 && third > 4;
}

int Number(const CString& text) { return static_cast<int>(std::atol(text)); }

} // namespace

int PhidgetsClamp32(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

// ---- CInstPhidgets -----------------------------------------------------------------------------

CInstPhidgets::CInstPhidgets(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstIOComponentBase(typeId, pParent, pPosition)
{
}

CInstPhidgets::~CInstPhidgets()
{
    GetSyncToken()->m_pOwner = nullptr;
    if (!m_pApi)
        return;
    if (m_attached)
        m_pApi->CPhidget_close(m_handle);
    if (m_handle)
        m_pApi->CPhidget_delete(m_handle);
}

const SPhidgetsApi* CInstPhidgets::Library()
{
    if (m_pApi)
        return m_pApi;
    const SPhidgetsApi* pApi = GetPhidgetsApiOverride();
    if (!pApi && LoadPhidgetsLibrary(true, true))
        pApi = ResolvePhidgetsApi();
    m_pApi = pApi;
    return pApi;
}

void CInstPhidgets::Fire(int output, DWORD id)
{
    if (CConnectorOut* pOut = GetOutput(output))
        pOut->Trigger(id);
}

void CInstPhidgets::FireRange(int first, int last)
{
    const DWORD id = NewTriggerId();
    for (int n = first; n <= last; ++n)
        Fire(n, id);
}

void CInstPhidgets::ResendInputs(std::initializer_list<int> inputs)
{
    for (int n : inputs) {
        CConnectorIn* pIn = GetInput(n);
        if (pIn && pIn->GetType() != kConnectorTrigger && IsInputLinked(n))
            L2R_TriggerId(NewTriggerId(), n);
    }
}

void CInstPhidgets::ResendLinkedInputs(int first)
{
    for (int n = first; n < GetInputCount(); ++n)
        ResendInputs({n});
}

void CInstPhidgets::Init() { FireRange(0, GetOutputCount() - 1); }

void CInstPhidgets::Detach(CInst* pArg)
{
    CInstIOComponentBase::Detach(pArg);
    if (m_attached && Library()) {
        m_attached = 0;
        m_pApi->CPhidget_close(m_handle);
    }
}

bool CInstPhidgets::IsInputLinked(int index) { return index != kInOpen && CInstIOComponentBase::IsInputLinked(index); }

bool CInstPhidgets::R2L_GetBoolean(DWORD, int index)
{
    return index == kOutAttached ? m_attached != 0 : m_states[Slot(index)] != 0;
}

int CInstPhidgets::R2L_GetInt(DWORD, int index) { return m_ints[Slot(index)]; }
float CInstPhidgets::R2L_GetFloat(DWORD, int index) { return m_floats[Slot(index)]; }
CString CInstPhidgets::R2L_GetString(DWORD, int index) { return m_texts[Slot(index)]; }

void CInstPhidgets::StoreAndFire(SyncEvent* pEvent)
{
    const int output = pEvent->m_id;
    if (Slot(output) == 0)
        return;
    if (bool* pState = pEvent->GetBool())
        StoreAndFire(output, *pState);
    else if (INT_PTR* pValue = pEvent->GetInt())
        StoreAndFire(output, static_cast<int>(*pValue));
    else if (float* pFloat = pEvent->GetFloat())
        StoreAndFire(output, *pFloat);
    else if (CString* pText = pEvent->GetString())
        StoreAndFire(output, *pText);
}

void CInstPhidgets::UpdateStopped(int stopped)
{
    // Stored before the output fires, so that whoever reads it gets the new state.
    const bool bStopped = stopped == 1;
    if (bStopped != (m_states[2] != 0))
        StoreAndFire(2, bStopped);
}

bool CInstPhidgets::InputBool(int n, DWORD id)
{
    CConnectorIn* pIn = GetInput(n);
    return pIn && pIn->GetBoolean(id);
}

int CInstPhidgets::InputInt(int n, DWORD id)
{
    CConnectorIn* pIn = GetInput(n);
    return pIn ? pIn->GetInt(id) : 0;
}

float CInstPhidgets::InputFloat(int n, DWORD id)
{
    CConnectorIn* pIn = GetInput(n);
    return pIn ? pIn->GetFloat(id) : 0.0f;
}

CString CInstPhidgets::InputString(int n, DWORD id)
{
    CConnectorIn* pIn = GetInput(n);
    return pIn ? pIn->GetString(id) : CString();
}

void CInstPhidgets::L2R_TriggerId(DWORD id, int index)
{
    if (!GetSynth())
        return;
    if (index == kInOpen)
        Open(id);
    else if (index > kInDevice && (TakesInputsDetached() ? Library() && m_handle : m_attached && Library()))
        OnInput(id, index);
}

void CInstPhidgets::Open(DWORD id)
{
    if (!Library())
        return;
    if (!m_handle)
        Setup();
    m_attached = 0;
    m_pApi->CPhidget_close(m_handle);
    Fire(kOutAttached, id);

    std::vector<CString> parts;
    SplitString(InputString(kInDevice, id), parts, ",", true, false);
    if (parts.empty()) {
        m_pApi->CPhidget_open(m_handle, -1);
        return;
    }
    const int serial = Number(parts[0]);
    switch (parts.size()) {
    case 1:
        m_pApi->CPhidget_open(m_handle, serial);
        break;
    case 2:
        m_pApi->CPhidget_openRemote(m_handle, serial, parts[1], "");
        break;
    case 3:
        if (IsDottedAddress(parts[1]))
            m_pApi->CPhidget_openRemoteIP(m_handle, serial, parts[1], Number(parts[2]), "");
        else
            m_pApi->CPhidget_openRemote(m_handle, serial, parts[1], parts[2]);
        break;
    default:
        m_pApi->CPhidget_openRemoteIP(m_handle, serial, parts[1], Number(parts[2]), parts[3]);
        break;
    }
}

void CInstPhidgets::Setup()
{
    Create();
    SetHandlers();
}

void CInstPhidgets::SetHandlers()
{
    if (!m_handle)
        return;
    m_pApi->CPhidget_set_OnDetach_Handler(m_handle, &OnDetach, this);
    m_pApi->CPhidget_set_OnAttach_Handler(m_handle, &OnAttach, this);
}

void CInstPhidgets::OnDetachEvent() { PostSyncEvent(new SyncEventBool(true, kDetachedId)); }
void CInstPhidgets::OnAttachEvent() { PostSyncEvent(new SyncEventBool(true, kAttachedId)); }
bool CInstPhidgets::IsMyDevice(int) { return false; }

void CInstPhidgets::OnSyncEvent(SyncEvent* pEvent)
{
    if (pEvent->m_id == kAttachedId) {
        if (Library()) {
            int deviceId = 0;
            m_pApi->CPhidget_getDeviceID(m_handle, &deviceId);
            m_attached = IsMyDevice(deviceId) ? 1 : 0;
            if (!m_attached)
                m_pApi->CPhidget_close(m_handle);
        }
        Fire(kOutAttached);
        // The device gets the values its inputs had while it was away.
        if (m_attached)
            OnAttached();
    } else if (pEvent->m_id == kDetachedId) {
        m_attached = 0;
        Fire(kOutAttached);
    } else {
        StoreAndFire(pEvent);
    }
}

// ---- CInstPhidgetsIfKit ------------------------------------------------------------------------

CInstPhidgetsIfKit::CInstPhidgetsIfKit(WORD typeId, CInstCustom* pParent, const float* pPosition,
                                       const SPhidgetsKitKind& kind)
    : CInstPhidgets(typeId, pParent, pPosition), m_kind(kind)
{
}

void CInstPhidgetsIfKit::OnInput(DWORD id, int index)
{
    if (index < 2 + m_kind.digitalOutputs)
        Api().CPhidgetInterfaceKit_setOutputState(m_handle, index - 2, InputBool(index, id) ? 1 : 0);
}

void CInstPhidgetsIfKit::Create() { Api().CPhidgetInterfaceKit_create(&m_handle); }

void CInstPhidgetsIfKit::SetHandlers()
{
    if (m_handle) {
        using T = CInstPhidgetsIfKit;
        Api().CPhidgetInterfaceKit_set_OnSensorChange_Handler(m_handle, PhidgetsHandler<&T::OnSensorChange>, Token());
        Api().CPhidgetInterfaceKit_set_OnInputChange_Handler(m_handle, PhidgetsHandler<&T::OnInputChange>, Token());
    }
    CInstPhidgets::SetHandlers();
}

void CInstPhidgetsIfKit::OnAttachEvent()
{
    // Every change of an analog sensor is reported, not only larger steps.
    for (int n = 0; n < m_kind.sensors; ++n)
        Api().CPhidgetInterfaceKit_setSensorChangeTrigger(m_handle, n, 1);
    CInstPhidgets::OnAttachEvent();
}

bool CInstPhidgetsIfKit::IsMyDevice(int deviceId)
{
    return deviceId != 0 && (deviceId == m_kind.deviceIds[0] || deviceId == m_kind.deviceIds[1]);
}

void CInstPhidgetsIfKit::OnSensorChange(int index, int value)
{
    if (index >= 0 && index < m_kind.sensors)
        PostSyncEvent(new SyncEventInt(value, m_kind.firstSensorId + index));
}

void CInstPhidgetsIfKit::OnInputChange(int index, int state)
{
    if (index >= 0 && index < m_kind.digitalInputs)
        PostSyncEvent(new SyncEventBool(state == 1, m_kind.firstInputId + index));
}

namespace {

const SPhidgetsKitKind kKit0_0_4 = {{64, 0}, 4, 0, 0, 0, 0};
const SPhidgetsKitKind kKit0_0_8 = {{129, 0}, 8, 0, 0, 0, 0};
const SPhidgetsKitKind kKit0_16_16 = {{68, 0}, 16, 16, 1, 0, 0};
const SPhidgetsKitKind kKit2_2_2 = {{54, 0}, 2, 2, 3, 2, 1};
const SPhidgetsKitKind kKit8_8_8 = {{69, 125}, 8, 8, 9, 8, 1};
const SPhidgetsKitKind kKitTouch = {{118, 119}, 0, 2, 1, 1, 3};

} // namespace

#define QN_PHIDGETS_KIT(cls, kind)                                                                    \
    cls::cls(WORD typeId, CInstCustom* pParent, const float* pPosition)                              \
        : CInstPhidgetsIfKit(typeId, pParent, pPosition, kind)                                        \
    {                                                                                                 \
    }
QN_PHIDGETS_KIT(CInstPhidgets0_0_4, kKit0_0_4)
QN_PHIDGETS_KIT(CInstPhidgets0_0_8, kKit0_0_8)
QN_PHIDGETS_KIT(CInstPhidgets0_16_16, kKit0_16_16)
QN_PHIDGETS_KIT(CInstPhidgets2_2_2, kKit2_2_2)
QN_PHIDGETS_KIT(CInstPhidgets8_8_8, kKit8_8_8)
QN_PHIDGETS_KIT(CInstPhidgetsTouch, kKitTouch)
#undef QN_PHIDGETS_KIT
