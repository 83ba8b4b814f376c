#pragma once
// An in-memory MIDI backend: n ports, each an input and an output. What is written to output k,
// or fed with FeedInput, is read from input k, one read per write. Opens can be made to fail.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/winmm/MidiBackend.h"

class CMidiLoopbackBackend : public IMidiBackend {
public:
    explicit CMidiLoopbackBackend(int nPorts);

    int GetInputCount() override;
    CString GetInputName(int nDevice) override;
    int GetOutputCount() override;
    CString GetOutputName(int nDevice) override;
    void* OpenInput(int nDevice) override;
    int ReadInput(void* hPort, BYTE* pBuffer, int nCapacity, int nTimeoutMs) override;
    void CloseInput(void* hPort) override;
    void* OpenOutput(int nDevice) override;
    bool WriteOutput(void* hPort, const BYTE* pBytes, int nCount) override;
    void CloseOutput(void* hPort) override;

    // Any thread: bytes that input nDevice reads next, as one read.
    void FeedInput(int nDevice, const std::vector<BYTE>& bytes);
    // Every byte written to output nDevice so far.
    std::vector<BYTE> GetWritten(int nDevice) const;
    void SetOpenFails(int nDevice, bool bFails);
    bool IsInputOpen(int nDevice) const;

private:
    struct SPort {
        CString name;
        std::deque<std::vector<BYTE>> pending;
        std::vector<BYTE> written;
        bool bInputOpen = false;
        bool bOpenFails = false;
    };
    bool IsValid(int nDevice) const { return nDevice >= 0 && nDevice < static_cast<int>(m_ports.size()); }

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<SPort> m_ports;
};
