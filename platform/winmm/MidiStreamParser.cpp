#include "platform/winmm/MidiStreamParser.h"

// Data bytes that follow a status byte; -1 for a status that carries none and is dropped.
static int DataBytesOf(BYTE status)
{
    if (status < 0xF0)
        return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 1;
    case 0xF2:
        return 2;
    case 0xF6:
        return 0;
    default:
        return -1;
    }
}

void CMidiStreamParser::Reset()
{
    m_running = 0;
    m_have = 0;
    m_need = 0;
    m_inSysex = false;
    m_sysexOverflow = false;
    m_sysex.clear();
}

void CMidiStreamParser::EndSysex()
{
    if (m_sysexOverflow) {
        if (m_sink.onError)
            m_sink.onError(0xF0);
    } else if (m_sink.onSysex) {
        m_sink.onSysex(m_sysex.data(), static_cast<int>(m_sysex.size()));
    }
    m_inSysex = false;
    m_sysexOverflow = false;
    m_sysex.clear();
}

void CMidiStreamParser::OnStatus(BYTE status)
{
    if (m_inSysex) {
        if (status == 0xF7) {
            if (!m_sysexOverflow)
                m_sysex.push_back(status);
            EndSysex();
            return;
        }
        EndSysex();
    }
    if (status == 0xF0) {
        m_running = 0;
        m_inSysex = true;
        m_sysex.push_back(status);
        return;
    }
    const int nData = DataBytesOf(status);
    m_have = 0;
    if (nData < 0) {
        // A stray F7 or an undefined system common byte.
        m_running = 0;
        m_need = 0;
        return;
    }
    if (nData == 0) {
        m_running = 0;
        m_need = 0;
        if (m_sink.onShort)
            m_sink.onShort(status);
        return;
    }
    // System common messages cancel running status but still collect their own data.
    m_running = status;
    m_need = nData;
}

void CMidiStreamParser::Feed(const BYTE* pBytes, int nCount)
{
    for (int i = 0; i < nCount; ++i) {
        const BYTE b = pBytes[i];
        if (b >= 0xF8) {
            // Real-time bytes interrupt nothing.
            if (b != 0xF9 && b != 0xFD && m_sink.onShort)
                m_sink.onShort(b);
            continue;
        }
        if (b & 0x80) {
            OnStatus(b);
            continue;
        }
        if (m_inSysex) {
            if (static_cast<int>(m_sysex.size()) >= kMaxSysex)
                m_sysexOverflow = true;
            else
                m_sysex.push_back(b);
            continue;
        }
        if (!m_running || m_need == 0) {
            if (m_sink.onError)
                m_sink.onError(b);
            continue;
        }
        m_data[m_have++] = b;
        if (m_have < m_need)
            continue;
        const DWORD packed = m_running | (DWORD(m_data[0]) << 8) | (m_need > 1 ? DWORD(m_data[1]) << 16 : 0);
        if (m_sink.onShort)
            m_sink.onShort(packed);
        m_have = 0;
        // Only channel messages run on.
        if (m_running >= 0xF0) {
            m_running = 0;
            m_need = 0;
        }
    }
}
