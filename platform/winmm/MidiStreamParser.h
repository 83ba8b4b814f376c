#pragma once
// Turns the raw bytes of a MIDI input, in reads of any size, into whole messages: running status,
// real-time bytes passed on at once even inside another message, system-exclusive runs kept
// across reads. A run longer than kMaxSysex bytes is dropped and reported as an error. One reader
// thread owns a parser.

#include <functional>
#include <vector>

#include "platform/win32/Types.h"

class CMidiStreamParser {
public:
    static constexpr int kMaxSysex = 65536;

    struct SSink {
        // status | data1 << 8 | data2 << 16
        std::function<void(DWORD packed)> onShort;
        // From F0 to F7; a run cut short by another status byte comes without its F7.
        std::function<void(const BYTE* pBytes, int nCount)> onSysex;
        // A dropped run, or data bytes no status byte explains.
        std::function<void(DWORD packed)> onError;
    };

    explicit CMidiStreamParser(SSink sink) : m_sink(std::move(sink)) {}
    void Feed(const BYTE* pBytes, int nCount);
    // Forgets a half message and any running status.
    void Reset();

private:
    void OnStatus(BYTE status);
    void EndSysex();

    SSink m_sink;
    BYTE m_running = 0;
    BYTE m_data[2] = {0, 0};
    int m_have = 0;
    int m_need = 0;
    bool m_inSysex = false;
    bool m_sysexOverflow = false;
    std::vector<BYTE> m_sysex;
};
