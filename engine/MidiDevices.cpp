#include "engine/MidiDevices.h"

#include <algorithm>

#include "core/Inst.h"
#include "engine/EngineMutex.h"
#include "engine/Synth.h"

CString CMIDIInException::GetErrorText() const
{
    CString text;
    text.Format("MIDI input error %u", m_result);
    return text;
}

CString CMIDIOutException::GetErrorText() const
{
    CString text;
    text.Format("MIDI output error %u", m_result);
    return text;
}

namespace {

// Sets ExternalChangeActive for as long as it lives, and puts back what was there.
class CExternalChangeScope {
public:
    CExternalChangeScope() : m_previous(ExternalChangeActive) { ExternalChangeActive = 1; }
    ~CExternalChangeScope() { ExternalChangeActive = m_previous; }
    CExternalChangeScope(const CExternalChangeScope&) = delete;
    CExternalChangeScope& operator=(const CExternalChangeScope&) = delete;

private:
    BYTE m_previous;
};

}  // namespace

void CTimedEventExternalMidi::Fire()
{
    CExternalChangeScope scope;
    CTimedEventMIDI::Fire();
}

void CSynth::OnMidiIn(CInst* pInst, const CMidiMessage& message)
{
    if (!pInst || message.IsEmpty())
        return;
    // Only the event is made here: the component is reached on the audio thread.
    auto* pEvent = new CTimedEventExternalMidi(pInst);
    pEvent->m_message = message;
    pEvent->m_targetIndex = kTimedMidiIndex;
    pEvent->m_time = GetEventTime();
    ScheduleEvent(pEvent);
}

void CSynth::ReceiveHostMidi(const CMidiMessage& message)
{
    // The host calls between its blocks on the audio thread: delivered at once, no event made.
    CEngineLock lock(g_engineMutex);
    if (!m_pVstMidiInput || message.IsEmpty())
        return;
    CExternalChangeScope scope;
    m_pVstMidiInput->L2R_MidiEvent(m_pVstMidiInput->NewTriggerId(), message, kTimedMidiIndex);
}

void ReceiveHostMidi(CInst* pInst, const CMidiMessage& message, int index)
{
    if (!pInst)
        return;
    CExternalChangeScope scope;
    pInst->OnMidiIn(message, index);
}

std::vector<CString> GetMidiInDeviceNames()
{
    std::vector<CString> names;
    const UINT n = midiInGetNumDevs();
    for (UINT i = 0; i < n; ++i) {
        MIDIINCAPSA caps;
        names.push_back(midiInGetDevCapsA(i, &caps, sizeof caps) == MMSYSERR_NOERROR ? CString(caps.szPname) : CString());
    }
    return names;
}

std::vector<CString> GetMidiOutDeviceNames()
{
    std::vector<CString> names;
    const UINT n = midiOutGetNumDevs();
    for (UINT i = 0; i < n; ++i) {
        MIDIOUTCAPSA caps;
        names.push_back(midiOutGetDevCapsA(i, &caps, sizeof caps) == MMSYSERR_NOERROR ? CString(caps.szPname) : CString());
    }
    return names;
}

// ---- the table ------------------------------------------------------------------------------------

CMidiDeviceTable::~CMidiDeviceTable()
{
    Clear();
}

void CMidiDeviceTable::SubscribeInput(int nDevice, CSynth* pSynth, CInst* pInst)
{
    std::unique_lock<std::recursive_mutex> lock(m_lock);
    auto it = m_inputs.find(nDevice);
    if (it != m_inputs.end()) {
        auto& subscribers = it->second->subscribers;
        const bool bKnown = std::any_of(subscribers.begin(), subscribers.end(),
                                        [&](const SSubscriber& s) { return s.pInst == pInst; });
        if (!bKnown)
            subscribers.push_back({pSynth, pInst});
        return;
    }
    if (nDevice < 0)
        throw CMIDIInMemException(MMSYSERR_BADDEVICEID);
    HMIDIIN hDevice = nullptr;
    const MMRESULT opened = midiInOpen(&hDevice, static_cast<UINT>(nDevice), reinterpret_cast<DWORD_PTR>(&OnInput),
                                       reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
    if (opened != MMSYSERR_NOERROR)
        throw CMIDIInMemException(opened);
    auto pInput = std::make_unique<SInput>();
    pInput->hDevice = hDevice;
    pInput->nDevice = nDevice;
    pInput->subscribers.push_back({pSynth, pInst});
    m_inputs[nDevice] = std::move(pInput);
    const MMRESULT started = midiInStart(hDevice);
    if (started != MMSYSERR_NOERROR) {
        m_inputs.erase(nDevice);
        lock.unlock();
        CloseInputDevice(hDevice);
        throw CMIDIInEventException(started);
    }
}

void CMidiDeviceTable::CloseInputDevice(HMIDIIN hDevice)
{
    midiInStop(hDevice);
    midiInClose(hDevice);
}

void CMidiDeviceTable::UnsubscribeInput(int nDevice, CInst* pInst)
{
    HMIDIIN hClose = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        auto it = m_inputs.find(nDevice);
        if (it == m_inputs.end())
            return;
        auto& subscribers = it->second->subscribers;
        subscribers.erase(std::remove_if(subscribers.begin(), subscribers.end(),
                                         [&](const SSubscriber& s) { return s.pInst == pInst; }),
                          subscribers.end());
        if (subscribers.empty()) {
            hClose = it->second->hDevice;
            m_inputs.erase(it);
        }
    }
    if (hClose)
        CloseInputDevice(hClose);
}

void CMidiDeviceTable::UnsubscribeAll(CInst* pInst)
{
    std::vector<int> devices;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        for (const auto& [nDevice, pInput] : m_inputs)
            devices.push_back(nDevice);
    }
    for (int nDevice : devices)
        UnsubscribeInput(nDevice, pInst);
}

bool CMidiDeviceTable::IsInputOpen(int nDevice) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_inputs.count(nDevice) != 0;
}

int CMidiDeviceTable::CountSubscribers(int nDevice) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto it = m_inputs.find(nDevice);
    return it == m_inputs.end() ? 0 : static_cast<int>(it->second->subscribers.size());
}

void CMidiDeviceTable::OnInput(HMIDIIN hDevice, UINT wMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR dwParam2)
{
    (void)dwParam2;
    auto* self = reinterpret_cast<CMidiDeviceTable*>(dwInstance);
    CMidiMessage message;
    if (wMsg == MIM_DATA) {
        message.FromShort(static_cast<int>(dwParam1 & 0xFF), static_cast<int>((dwParam1 >> 8) & 0xFF),
                          static_cast<int>((dwParam1 >> 16) & 0xFF));
    } else if (wMsg == MIM_LONGDATA) {
        const auto* pHdr = reinterpret_cast<const MIDIHDR*>(dwParam1);
        if (!pHdr || !pHdr->lpData || pHdr->dwBytesRecorded == 0)
            return;
        message.Assign(reinterpret_cast<const BYTE*>(pHdr->lpData), static_cast<int>(pHdr->dwBytesRecorded));
    } else {
        return;
    }
    if (message.IsEmpty())
        return;
    std::lock_guard<std::recursive_mutex> lock(self->m_lock);
    for (const auto& [nDevice, pInput] : self->m_inputs)
        if (pInput->hDevice == hDevice) {
            self->Deliver(pInput.get(), message);
            return;
        }
}

void CMidiDeviceTable::Deliver(SInput* pInput, const CMidiMessage& message)
{
    // Only events are made here: the components are reached on the audio thread.
    for (const SSubscriber& s : pInput->subscribers)
        if (s.pSynth)
            s.pSynth->OnMidiIn(s.pInst, message);
}

void CMidiDeviceTable::OpenOutput(int nDevice)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    SOutput& output = m_outputs[nDevice];
    if (output.nCount > 0) {
        ++output.nCount;
        return;
    }
    HMIDIOUT hDevice = nullptr;
    const MMRESULT opened =
        nDevice < 0 ? MMSYSERR_BADDEVICEID : midiOutOpen(&hDevice, static_cast<UINT>(nDevice), 0, 0, CALLBACK_NULL);
    if (opened != MMSYSERR_NOERROR) {
        m_outputs.erase(nDevice);
        throw CMIDIOutMemException(opened);
    }
    output.hDevice = hDevice;
    output.nCount = 1;
}

void CMidiDeviceTable::CloseOutput(int nDevice)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto it = m_outputs.find(nDevice);
    if (it == m_outputs.end())
        return;
    if (--it->second.nCount <= 0) {
        midiOutClose(it->second.hDevice);
        m_outputs.erase(it);
    }
}

bool CMidiDeviceTable::IsOutputOpen(int nDevice) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_outputs.count(nDevice) != 0;
}

void CMidiDeviceTable::SendOutput(int nDevice, const CMidiMessage& message)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto it = m_outputs.find(nDevice);
    if (it == m_outputs.end())
        throw CMIDIOutEventException(MMSYSERR_INVALHANDLE);
    if (message.IsEmpty())
        return;
    const HMIDIOUT hDevice = it->second.hDevice;
    const BYTE* p = message.GetData();
    MMRESULT result = MMSYSERR_NOERROR;
    if (p[0] == 0xF0 || p[0] == 0xF7) {
        MIDIHDR hdr{};
        hdr.lpData = reinterpret_cast<char*>(const_cast<BYTE*>(p));
        hdr.dwBufferLength = static_cast<DWORD>(message.GetLength());
        result = midiOutPrepareHeader(hDevice, &hdr, sizeof hdr);
        if (result == MMSYSERR_NOERROR)
            result = midiOutLongMsg(hDevice, &hdr, sizeof hdr);
        midiOutUnprepareHeader(hDevice, &hdr, sizeof hdr);
    } else if (p[0] != 0xFF) {
        // File meta events have no place on a wire.
        DWORD packed = p[0];
        if (message.GetLength() > 1)
            packed |= DWORD(p[1]) << 8;
        if (message.GetLength() > 2)
            packed |= DWORD(p[2]) << 16;
        result = midiOutShortMsg(hDevice, packed);
    }
    if (result != MMSYSERR_NOERROR)
        throw CMIDIOutEventException(result);
}

void CMidiDeviceTable::Clear()
{
    std::vector<HMIDIIN> inputs;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        for (const auto& [nDevice, pInput] : m_inputs)
            inputs.push_back(pInput->hDevice);
        m_inputs.clear();
        for (const auto& [nDevice, output] : m_outputs)
            midiOutClose(output.hDevice);
        m_outputs.clear();
    }
    for (HMIDIIN h : inputs)
        CloseInputDevice(h);
}

CMidiDeviceTable& GetMidiDeviceTable()
{
    static CMidiDeviceTable table;
    return table;
}
