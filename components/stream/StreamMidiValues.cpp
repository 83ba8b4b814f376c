#include "components/stream/StreamMidiValues.h"

#include "core/Connector.h"
#include "engine/MidiMessage.h"

namespace {

constexpr int kStatusControlChange = 0xB0;
constexpr int kStatusChannelPressure = 0xD0;
constexpr int kStatusPitchBend = 0xE0;

} // namespace

SMidiValueMessage ReadMidiValueMessage(const CMidiMessage& message)
{
    SMidiValueMessage m;
    const int n = message.GetLength();
    const BYTE* p = message.GetData();
    if (n <= 0 || !p)
        return m;
    m.status = p[0];
    if (m.status >= 0xF0)
        return m;
    m.status &= 0xF0;
    if (n > 1)
        m.data1 = p[1];
    if (n > 2)
        m.data2 = p[2];
    return m;
}

CString GetMidiValueTemplate() { return "__const p_address;mov rax,p_address;movaps xmm0,[rax];movaps out0,xmm0;"; }

CInstStreamMidiValue::CInstStreamMidiValue(WORD typeId, CInstCustom* pParent, const float* pPosition, UINT nameId,
                                           UINT descriptionId, const char* pszKey)
    : CInstStreamFrame(typeId, pParent, pPosition, nameId, descriptionId),
      m_pCell(static_cast<float*>(AllocateCell(4 * sizeof(float))))
{
    if (BuildCode(pszKey, &GetMidiValueTemplate))
        BindCell("p_address", m_pCell);
}

void CInstStreamMidiValue::SetValue(float value)
{
    for (int lane = 0; lane < 4; ++lane)
        m_pCell[lane] = value;
}

CInstStreamMidiCC::CInstStreamMidiCC(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamMidiValue(typeId, pParent, pPosition, 23380, 23381, "CInstStreamMidiCC")
{
    AddToSoundList();
}

void CInstStreamMidiCC::ReadParameter(int index, DWORD triggerId)
{
    CConnectorIn* pIn = GetInput(index);
    const bool bLinked = pIn && pIn->GetLinkCount() > 0;
    switch (index) {
    case 1:
        m_controller = pIn ? pIn->GetInt(triggerId) : 0;
        break;
    case 2:
        m_minimum = bLinked ? pIn->GetFloat(triggerId) : 0.0f;
        break;
    case 3:
        m_maximum = bLinked ? pIn->GetFloat(triggerId) : 1.0f;
        break;
    case 4:
        m_initial = bLinked ? pIn->GetFloat(triggerId) : 0.0f;
        break;
    default:
        break;
    }
}

void CInstStreamMidiCC::UpdateCell()
{
    if (m_bNoMessageYet)
        SetValue(m_initial);
    else
        SetValue(m_minimum + (m_maximum - m_minimum) * (m_lastValue / 127.0f));
}

void CInstStreamMidiCC::Init()
{
    CInstStreamMidiValue::Init();
    const DWORD id = NewTriggerId();
    for (int index = 1; index <= 4; ++index)
        ReadParameter(index, id);
    UpdateCell();
}

void CInstStreamMidiCC::L2R_TriggerId(DWORD id, int index)
{
    if (index < 1 || index > 4)
        return;
    ReadParameter(index, id);
    if (index > 1)
        UpdateCell();
}

void CInstStreamMidiCC::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index)
{
    (void)id, (void)index;
    const SMidiValueMessage m = ReadMidiValueMessage(message);
    if (m.status != kStatusControlChange || m.data1 != m_controller)
        return;
    m_bNoMessageYet = false;
    m_lastValue = static_cast<float>(m.data2);
    UpdateCell();
}

CInstStreamMidiAftertouch::CInstStreamMidiAftertouch(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamMidiValue(typeId, pParent, pPosition, 25122, 25123, "CInstStreamMidiAftertouch")
{
}

void CInstStreamMidiAftertouch::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index)
{
    (void)id, (void)index;
    const SMidiValueMessage m = ReadMidiValueMessage(message);
    if (m.status == kStatusChannelPressure)
        SetValue(static_cast<float>(m.data1) / 127.0f);
}

CInstStreamMidiPitchBend::CInstStreamMidiPitchBend(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstStreamMidiValue(typeId, pParent, pPosition, 23414, 23415, "CInstStreamMidiPitchBend")
{
}

void CInstStreamMidiPitchBend::L2R_MidiEvent(DWORD id, const CMidiMessage& message, int index)
{
    (void)id, (void)index;
    const SMidiValueMessage m = ReadMidiValueMessage(message);
    if (m.status == kStatusPitchBend)
        SetValue(static_cast<float>(m.data2 * 128 + m.data1) * (1.0f / 8192.0f) - 1.0f);
}
