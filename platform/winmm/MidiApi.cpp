#include "platform/winmm/MidiApi.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/win32/Time.h"
#include "platform/winmm/MidiBackend.h"
#include "platform/winmm/MidiStreamParser.h"

namespace {

struct SMidiIn {
    int nDevice = 0;
    void* hPort = nullptr;
    MidiInProc pfnCallback = nullptr;
    DWORD_PTR dwInstance = 0;
    std::thread reader;
    std::atomic<bool> bStop{false};
    std::atomic<bool> bStarted{false};
    std::atomic<ULONGLONG> startMs{0};
};

struct SMidiOut {
    int nDevice = 0;
    void* hPort = nullptr;
};

// Guards the backend pointer and the handle sets; never held while a callback runs or a reader is
// joined.
std::mutex g_lock;
std::unique_ptr<IMidiBackend> g_pBackend;
std::set<SMidiIn*> g_inputs;
std::set<SMidiOut*> g_outputs;

constexpr int kReadTimeoutMs = 50;
constexpr int kReadChunk = 1024;

IMidiBackend& BackendLocked()
{
    if (!g_pBackend)
        g_pBackend = CreateAlsaMidiBackend();
    return *g_pBackend;
}

SMidiIn* FindInput(HMIDIIN h)
{
    auto* p = reinterpret_cast<SMidiIn*>(h);
    std::lock_guard<std::mutex> lock(g_lock);
    return g_inputs.count(p) ? p : nullptr;
}

SMidiOut* FindOutput(HMIDIOUT h)
{
    auto* p = reinterpret_cast<SMidiOut*>(h);
    std::lock_guard<std::mutex> lock(g_lock);
    return g_outputs.count(p) ? p : nullptr;
}

void CopyName(char* pDest, const CString& name)
{
    std::strncpy(pDest, name.GetString(), MAXPNAMELEN - 1);
    pDest[MAXPNAMELEN - 1] = 0;
}

// The reader thread of one open input.
void ReadLoop(SMidiIn* pIn, IMidiBackend* pBackend)
{
    const HMIDIIN h = reinterpret_cast<HMIDIIN>(pIn);
    auto stamp = [pIn] { return static_cast<DWORD_PTR>(GetTickCount64() - pIn->startMs.load()); };
    MIDIHDR hdr{};
    CMidiStreamParser::SSink sink;
    sink.onShort = [&](DWORD packed) {
        if (pIn->pfnCallback)
            pIn->pfnCallback(h, MIM_DATA, pIn->dwInstance, packed, stamp());
    };
    sink.onSysex = [&](const BYTE* pBytes, int nCount) {
        if (!pIn->pfnCallback)
            return;
        hdr = MIDIHDR{};
        hdr.lpData = reinterpret_cast<char*>(const_cast<BYTE*>(pBytes));
        hdr.dwBufferLength = static_cast<DWORD>(nCount);
        hdr.dwBytesRecorded = static_cast<DWORD>(nCount);
        hdr.dwFlags = MHDR_DONE | MHDR_PREPARED;
        pIn->pfnCallback(h, MIM_LONGDATA, pIn->dwInstance, reinterpret_cast<DWORD_PTR>(&hdr), stamp());
    };
    sink.onError = [&](DWORD packed) {
        if (pIn->pfnCallback)
            pIn->pfnCallback(h, MIM_ERROR, pIn->dwInstance, packed, stamp());
    };
    CMidiStreamParser parser(std::move(sink));
    BYTE buffer[kReadChunk];
    while (!pIn->bStop.load()) {
        const int n = pBackend->ReadInput(pIn->hPort, buffer, kReadChunk, kReadTimeoutMs);
        if (n < 0)
            break;
        // Bytes that come while stopped are dropped, as a stopped device records nothing.
        if (n > 0 && pIn->bStarted.load() && !pIn->bStop.load())
            parser.Feed(buffer, n);
    }
}

}  // namespace

void SetMidiBackend(std::unique_ptr<IMidiBackend> pBackend)
{
    CloseAllMidiDevices();
    std::lock_guard<std::mutex> lock(g_lock);
    g_pBackend = pBackend ? std::move(pBackend) : CreateAlsaMidiBackend();
}

IMidiBackend& GetMidiBackend()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return BackendLocked();
}

// ---- input ----------------------------------------------------------------------------------------

UINT midiInGetNumDevs()
{
    const int n = GetMidiBackend().GetInputCount();
    return n > 0 ? static_cast<UINT>(n) : 0;
}

MMRESULT midiInGetDevCapsA(UINT_PTR uDeviceID, MIDIINCAPSA* pCaps, UINT cbCaps)
{
    if (!pCaps || cbCaps < sizeof(MIDIINCAPSA))
        return MMSYSERR_INVALPARAM;
    IMidiBackend& backend = GetMidiBackend();
    if (uDeviceID >= static_cast<UINT_PTR>(std::max(backend.GetInputCount(), 0)))
        return MMSYSERR_BADDEVICEID;
    *pCaps = MIDIINCAPSA{};
    pCaps->wMid = 1;
    pCaps->wPid = 1;
    pCaps->vDriverVersion = 0x0100;
    CopyName(pCaps->szPname, backend.GetInputName(static_cast<int>(uDeviceID)));
    return MMSYSERR_NOERROR;
}

MMRESULT midiInOpen(HMIDIIN* phMidiIn, UINT uDeviceID, DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen)
{
    if (!phMidiIn)
        return MMSYSERR_INVALPARAM;
    *phMidiIn = nullptr;
    if (fdwOpen != CALLBACK_FUNCTION && fdwOpen != CALLBACK_NULL)
        return MMSYSERR_INVALFLAG;
    IMidiBackend& backend = GetMidiBackend();
    if (uDeviceID >= static_cast<UINT>(std::max(backend.GetInputCount(), 0)))
        return MMSYSERR_BADDEVICEID;
    void* hPort = backend.OpenInput(static_cast<int>(uDeviceID));
    if (!hPort)
        return MMSYSERR_ALLOCATED;
    auto* pIn = new SMidiIn;
    pIn->nDevice = static_cast<int>(uDeviceID);
    pIn->hPort = hPort;
    pIn->pfnCallback = fdwOpen == CALLBACK_FUNCTION ? reinterpret_cast<MidiInProc>(dwCallback) : nullptr;
    pIn->dwInstance = dwInstance;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_inputs.insert(pIn);
    }
    *phMidiIn = reinterpret_cast<HMIDIIN>(pIn);
    if (pIn->pfnCallback)
        pIn->pfnCallback(*phMidiIn, MIM_OPEN, dwInstance, 0, 0);
    pIn->reader = std::thread(ReadLoop, pIn, &backend);
    return MMSYSERR_NOERROR;
}

MMRESULT midiInStart(HMIDIIN hMidiIn)
{
    SMidiIn* pIn = FindInput(hMidiIn);
    if (!pIn)
        return MMSYSERR_INVALHANDLE;
    if (!pIn->bStarted.load()) {
        pIn->startMs = GetTickCount64();
        pIn->bStarted = true;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT midiInStop(HMIDIIN hMidiIn)
{
    SMidiIn* pIn = FindInput(hMidiIn);
    if (!pIn)
        return MMSYSERR_INVALHANDLE;
    pIn->bStarted = false;
    return MMSYSERR_NOERROR;
}

MMRESULT midiInReset(HMIDIIN hMidiIn)
{
    return midiInStop(hMidiIn);
}

MMRESULT midiInClose(HMIDIIN hMidiIn)
{
    auto* pIn = reinterpret_cast<SMidiIn*>(hMidiIn);
    IMidiBackend* pBackend = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_inputs.erase(pIn))
            return MMSYSERR_INVALHANDLE;
        pBackend = &BackendLocked();
    }
    pIn->bStarted = false;
    pIn->bStop = true;
    pBackend->CloseInput(pIn->hPort);
    if (pIn->reader.joinable())
        pIn->reader.join();
    if (pIn->pfnCallback)
        pIn->pfnCallback(hMidiIn, MIM_CLOSE, pIn->dwInstance, 0, 0);
    delete pIn;
    return MMSYSERR_NOERROR;
}

// ---- output ---------------------------------------------------------------------------------------

UINT midiOutGetNumDevs()
{
    const int n = GetMidiBackend().GetOutputCount();
    return n > 0 ? static_cast<UINT>(n) : 0;
}

MMRESULT midiOutGetDevCapsA(UINT_PTR uDeviceID, MIDIOUTCAPSA* pCaps, UINT cbCaps)
{
    if (!pCaps || cbCaps < sizeof(MIDIOUTCAPSA))
        return MMSYSERR_INVALPARAM;
    IMidiBackend& backend = GetMidiBackend();
    if (uDeviceID >= static_cast<UINT_PTR>(std::max(backend.GetOutputCount(), 0)))
        return MMSYSERR_BADDEVICEID;
    *pCaps = MIDIOUTCAPSA{};
    pCaps->wMid = 1;
    pCaps->wPid = 2;
    pCaps->vDriverVersion = 0x0100;
    pCaps->wTechnology = MOD_MIDIPORT;
    pCaps->wChannelMask = 0xFFFF;
    CopyName(pCaps->szPname, backend.GetOutputName(static_cast<int>(uDeviceID)));
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutOpen(HMIDIOUT* phMidiOut, UINT uDeviceID, DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen)
{
    (void)dwCallback, (void)dwInstance;
    if (!phMidiOut)
        return MMSYSERR_INVALPARAM;
    *phMidiOut = nullptr;
    if (fdwOpen != CALLBACK_FUNCTION && fdwOpen != CALLBACK_NULL)
        return MMSYSERR_INVALFLAG;
    IMidiBackend& backend = GetMidiBackend();
    if (uDeviceID >= static_cast<UINT>(std::max(backend.GetOutputCount(), 0)))
        return MMSYSERR_BADDEVICEID;
    void* hPort = backend.OpenOutput(static_cast<int>(uDeviceID));
    if (!hPort)
        return MMSYSERR_ALLOCATED;
    auto* pOut = new SMidiOut{static_cast<int>(uDeviceID), hPort};
    std::lock_guard<std::mutex> lock(g_lock);
    g_outputs.insert(pOut);
    *phMidiOut = reinterpret_cast<HMIDIOUT>(pOut);
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutShortMsg(HMIDIOUT hMidiOut, DWORD dwMsg)
{
    SMidiOut* pOut = FindOutput(hMidiOut);
    if (!pOut)
        return MMSYSERR_INVALHANDLE;
    const BYTE bytes[3] = {static_cast<BYTE>(dwMsg), static_cast<BYTE>(dwMsg >> 8), static_cast<BYTE>(dwMsg >> 16)};
    const BYTE status = bytes[0];
    int nCount = 0;
    if (status < 0x80 || status == 0xF0 || status == 0xF7)
        return MMSYSERR_INVALPARAM;
    if (status < 0xF0)
        nCount = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
    else if (status == 0xF1 || status == 0xF3)
        nCount = 2;
    else if (status == 0xF2)
        nCount = 3;
    else
        nCount = 1;
    return GetMidiBackend().WriteOutput(pOut->hPort, bytes, nCount) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

MMRESULT midiOutPrepareHeader(HMIDIOUT hMidiOut, MIDIHDR* pHdr, UINT cbHdr)
{
    if (!FindOutput(hMidiOut))
        return MMSYSERR_INVALHANDLE;
    if (!pHdr || cbHdr < sizeof(MIDIHDR) || (!pHdr->lpData && pHdr->dwBufferLength))
        return MMSYSERR_INVALPARAM;
    pHdr->dwFlags = (pHdr->dwFlags & ~MHDR_DONE) | MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT hMidiOut, MIDIHDR* pHdr, UINT cbHdr)
{
    if (!FindOutput(hMidiOut))
        return MMSYSERR_INVALHANDLE;
    if (!pHdr || cbHdr < sizeof(MIDIHDR))
        return MMSYSERR_INVALPARAM;
    pHdr->dwFlags &= ~MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutLongMsg(HMIDIOUT hMidiOut, MIDIHDR* pHdr, UINT cbHdr)
{
    SMidiOut* pOut = FindOutput(hMidiOut);
    if (!pOut)
        return MMSYSERR_INVALHANDLE;
    if (!pHdr || cbHdr < sizeof(MIDIHDR))
        return MMSYSERR_INVALPARAM;
    if (!(pHdr->dwFlags & MHDR_PREPARED))
        return MIDIERR_UNPREPARED;
    const bool bSent = GetMidiBackend().WriteOutput(pOut->hPort, reinterpret_cast<const BYTE*>(pHdr->lpData),
                                                    static_cast<int>(pHdr->dwBufferLength));
    pHdr->dwFlags |= MHDR_DONE;
    return bSent ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

MMRESULT midiOutReset(HMIDIOUT hMidiOut)
{
    return FindOutput(hMidiOut) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT midiOutClose(HMIDIOUT hMidiOut)
{
    auto* pOut = reinterpret_cast<SMidiOut*>(hMidiOut);
    IMidiBackend* pBackend = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_outputs.erase(pOut))
            return MMSYSERR_INVALHANDLE;
        pBackend = &BackendLocked();
    }
    pBackend->CloseOutput(pOut->hPort);
    delete pOut;
    return MMSYSERR_NOERROR;
}

void CloseAllMidiDevices()
{
    std::vector<SMidiIn*> inputs;
    std::vector<SMidiOut*> outputs;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        inputs.assign(g_inputs.begin(), g_inputs.end());
        outputs.assign(g_outputs.begin(), g_outputs.end());
    }
    for (SMidiIn* p : inputs)
        midiInClose(reinterpret_cast<HMIDIIN>(p));
    for (SMidiOut* p : outputs)
        midiOutClose(reinterpret_cast<HMIDIOUT>(p));
}
