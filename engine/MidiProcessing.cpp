#include "engine/MidiProcessing.h"

#include <atomic>
#include <cctype>
#include <vector>

#include "core/Connector.h"

#define QN_MIDI_PROCESSING_CTOR(cls)                                                                \
    cls::cls(WORD typeId, CInstCustom* pParent, const float* pPosition) : CInst(typeId, pParent, pPosition) {}

QN_MIDI_PROCESSING_CTOR(CInstMidiNote)
QN_MIDI_PROCESSING_CTOR(CInstMidiValueBase)
QN_MIDI_PROCESSING_CTOR(CInstMidiSplit)
QN_MIDI_PROCESSING_CTOR(CInstMidiBuilderBase)
QN_MIDI_PROCESSING_CTOR(CInstMidiSysexToString)
QN_MIDI_PROCESSING_CTOR(CInstMidiStringToSysex)
QN_MIDI_PROCESSING_CTOR(CInstMidiVstOutput)

#undef QN_MIDI_PROCESSING_CTOR

namespace {

constexpr int kNoteOff = 0x80;
constexpr int kNoteOn = 0x90;
constexpr int kKeyPressure = 0xA0;
constexpr int kControlChange = 0xB0;
constexpr int kChannelPressure = 0xD0;
constexpr int kPitchBend = 0xE0;
constexpr int kSysex = 0xF0;
constexpr int kSysexEnd = 0xF7;

void Fire(CInst* pInst, int n)
{
    if (CConnectorOut* pOut = pInst->GetOutput(n))
        pOut->Trigger(pInst->NewTriggerId());
}

void SendMidi(CInst* pInst, int n, DWORD id, const CMidiMessage& message)
{
    if (CConnectorOut* pOut = pInst->GetOutput(n))
        pOut->L2R_MidiEvent(id, message);
}

int ReadInt(CInst* pInst, int n, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(n);
    return pIn ? pIn->GetInt(id) : 0;
}

int Kind(const CMidiMessage& message) { return message.GetStatus() & 0xF0; }

bool IsDataByte(int value) { return value >= 0 && value <= 0x7F; }

bool IsChannelNumber(int value) { return value >= 1 && value <= 16; }

bool IsNoteMessage(const CMidiMessage& message)
{
    const int kind = Kind(message);
    return message.IsChannelMessage() && (kind == kNoteOff || kind == kNoteOn || kind == kKeyPressure);
}

}  // namespace

// ---- parameter at input 1 ---------------------------------------------------------------------------

CInstMidiParameterBase::CInstMidiParameterBase(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    // A loaded schematic initialises the components on this list, so the parameter is read then.
    AddToSoundList();
}

void CInstMidiParameterBase::Init()
{
    CInst::Init();
    m_parameter = ReadInt(this, 1, NewTriggerId());
}

void CInstMidiParameterBase::L2R_TriggerId(DWORD id, int index)
{
    if (index == 1)
        m_parameter = ReadInt(this, 1, id);
}

// ---- decoders ---------------------------------------------------------------------------------------

void CInstMidiCC::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index)
{
    (void)id;
    if (index != 0 || !message.IsChannelMessage() || Kind(message) != kControlChange ||
        message.GetData1() != m_parameter)
        return;
    m_value = message.GetData2();
    Fire(this, 0);
    Fire(this, 1);
}

int CInstMidiCC::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    return index == 0 ? m_value : 0;
}

void CInstMidiNote::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index)
{
    (void)id;
    const int kind = Kind(message);
    if (index != 0 || !message.IsChannelMessage() || (kind != kNoteOn && kind != kNoteOff))
        return;
    m_note = message.GetData1();
    // A note on of velocity 0 is a note off.
    m_velocity = kind == kNoteOn ? message.GetData2() : 0;
    for (int n = 0; n < 3; ++n)
        Fire(this, n);
}

int CInstMidiNote::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    return index == 0 ? m_note : index == 1 ? m_velocity : 0;
}

float CInstMidiNote::R2L_GetFloat(DWORD id, int index)
{
    (void)id;
    return index == 2 ? static_cast<float>(m_note) : static_cast<float>(R2L_GetInt(id, index));
}

void CInstMidiValueBase::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index)
{
    (void)id;
    if (index != 0 || !message.IsChannelMessage() || !Decode(message, m_value))
        return;
    Fire(this, 0);
}

int CInstMidiValueBase::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    return index == 0 ? m_value : 0;
}

bool CInstMidiPitchBend::Decode(const CMidiMessage& message, int& value) const
{
    if (Kind(message) != kPitchBend)
        return false;
    value = message.GetData2() * 128 + message.GetData1() - 8192;
    return true;
}

bool CInstMidiAftertouch::Decode(const CMidiMessage& message, int& value) const
{
    if (Kind(message) == kChannelPressure)
        value = message.GetData1();
    else if (Kind(message) == kKeyPressure)
        value = message.GetData2();
    else
        return false;
    return true;
}

void CInstMidiSplit::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index)
{
    (void)id;
    if (index != 0 || message.IsEmpty())
        return;
    const int n = message.GetLength();
    const BYTE* p = message.GetData();
    const bool bChannel = message.IsChannelMessage();
    m_values[0] = bChannel ? Kind(message) : message.GetStatus();
    m_values[1] = bChannel ? message.GetChannel() + 1 : 0;
    m_values[2] = n > 1 ? p[1] : 0;
    m_values[3] = n > 2 ? p[2] : 0;
    for (int out = 0; out < 5; ++out)
        Fire(this, out);
}

int CInstMidiSplit::R2L_GetInt(DWORD id, int index)
{
    (void)id;
    return index >= 0 && index < 4 ? m_values[index] : 0;
}

// ---- builders ---------------------------------------------------------------------------------------

void CInstMidiBuilderBase::L2R_TriggerId(DWORD id, int index)
{
    if (index != 4)
        return;
    int values[4];
    for (int n = 0; n < 4; ++n)
        values[n] = ReadInt(this, n, id);
    const CMidiMessage message = Build(values);
    if (!message.IsEmpty())
        SendMidi(this, 0, id, message);
}

CMidiMessage CInstMidiEvent::Build(const int values[4]) const
{
    CMidiMessage message;
    const int status = values[0];
    if (status < 0x80 || status > 0xFF || status == kSysex || status == kSysexEnd || !IsDataByte(values[2]) ||
        !IsDataByte(values[3]))
        return message;
    if (status < kSysex) {
        if (!IsChannelNumber(values[1]))
            return message;
        message.FromShort((status & 0xF0) | (values[1] - 1), values[2], values[3]);
    } else {
        message.FromShort(status, values[2], values[3]);
    }
    return message;
}

CMidiMessage CInstMidiNoteEvent::Build(const int values[4]) const
{
    CMidiMessage message;
    if (IsDataByte(values[0]) && IsDataByte(values[1]) && IsChannelNumber(values[2]))
        message.FromShort((values[3] ? kNoteOn : kNoteOff) | (values[2] - 1), values[0], values[1]);
    return message;
}

// ---- filters ----------------------------------------------------------------------------------------

void CInstMidiFilterBase::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index)
{
    if (index != 0 || message.IsEmpty())
        return;
    const int route = Route(message);
    if (route != 1)
        SendMidi(this, 0, id, message);
    if (route != 0)
        SendMidi(this, 1, id, message);
}

int CInstMidiNoteFilter::Route(const CMidiMessage& message) const
{
    if (!IsNoteMessage(message))
        return -1;
    return message.GetData1() < m_parameter ? 0 : 1;
}

int CInstMidiChannelFilter::Route(const CMidiMessage& message) const
{
    return message.IsChannelMessage() && message.GetChannel() + 1 == m_parameter ? 0 : 1;
}

int CInstMidiStatusFilter::Route(const CMidiMessage& message) const
{
    if (m_parameter >= kSysex)
        return message.IsChannelMessage() ? 1 : 0;
    return message.IsChannelMessage() && Kind(message) == (m_parameter & 0xF0) ? 0 : 1;
}

// ---- buffer -----------------------------------------------------------------------------------------

CInstMidiBuffer::CInstMidiBuffer(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    // Channel messages live inside their slots: collecting them never touches the heap.
    m_messages.reserve(kMaxMessages);
}

void CInstMidiBuffer::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index)
{
    (void)id;
    if (index != 0 || message.IsEmpty() || GetCount() >= kMaxMessages)
        return;
    m_messages.push_back(message);
}

void CInstMidiBuffer::L2R_TriggerId(DWORD id, int index)
{
    if (index == 2) {
        m_messages.clear();
        return;
    }
    if (index != 1)
        return;
    // What is sent may come back into input 0: only the messages collected before the send go out.
    const size_t count = m_messages.size();
    for (size_t i = 0; i < count && i < m_messages.size(); ++i)
        SendMidi(this, 0, id, CMidiMessage(m_messages[i]));
    Fire(this, 1);
}

// ---- sysex text -------------------------------------------------------------------------------------

void CInstMidiSysexToString::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index)
{
    (void)id;
    if (index != 0 || message.GetStatus() != kSysex)
        return;
    m_text = message.ToHexText();
    Fire(this, 0);
    Fire(this, 1);
}

CString CInstMidiSysexToString::R2L_GetString(DWORD id, int index)
{
    (void)id;
    return index == 0 ? m_text : CString();
}

CMidiMessage CInstMidiStringToSysex::FromText(const CString& text)
{
    CMidiMessage message;
    std::vector<BYTE> bytes{kSysex};
    int high = -1;
    for (const char* p = text.GetString(); *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (std::isspace(c) && high < 0)
            continue;
        if (!std::isxdigit(c))
            return message;
        const int digit = std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10;
        if (high < 0) {
            high = digit;
            continue;
        }
        bytes.push_back(static_cast<BYTE>(high * 16 + digit));
        high = -1;
    }
    if (high >= 0 || bytes.size() < 2)
        return message;
    // F0 and F7 may be written or left out; between them only data bytes.
    if (bytes[1] == kSysex)
        bytes.erase(bytes.begin());
    if (bytes.back() != kSysexEnd)
        bytes.push_back(kSysexEnd);
    for (size_t i = 1; i + 1 < bytes.size(); ++i)
        if (!IsDataByte(bytes[i]))
            return message;
    message.AssignBytes(bytes.data(), static_cast<int>(bytes.size()));
    return message;
}

void CInstMidiStringToSysex::L2R_TriggerId(DWORD id, int index)
{
    if (index != 1)
        return;
    CConnectorIn* pIn = GetInput(0);
    const CMidiMessage message = FromText(pIn ? pIn->GetString(id) : CString());
    if (!message.IsEmpty())
        SendMidi(this, 0, id, message);
}

namespace {

// Read on the audio thread while the host side may install it; an atomic keeps that well-defined.
std::atomic<HostMidiOutputFn> s_pfnHostMidiOutput{nullptr};

}  // namespace

void SetHostMidiOutput(HostMidiOutputFn pfn)
{
    s_pfnHostMidiOutput.store(pfn);
}

HostMidiOutputFn GetHostMidiOutput()
{
    return s_pfnHostMidiOutput.load();
}

void CInstMidiVstOutput::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index)
{
    (void)id;
    if (index != 0)
        return;
    if (HostMidiOutputFn pfn = GetHostMidiOutput())
        pfn(GetSynth(), message);
}
