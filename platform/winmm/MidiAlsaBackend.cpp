// The ALSA sequencer behind the MIDI calls. Each open device gets a sequencer client of its own
// with one port connected to the device's port, so a reader thread only sees its own events.

#include <alsa/asoundlib.h>
#include <poll.h>

#include <mutex>
#include <set>
#include <vector>

#include "platform/audio/QuietSoundLibraries.h"
#include "platform/winmm/MidiBackend.h"

namespace {

struct SSeqPortAddress {
    int client = 0;
    int port = 0;
    CString name;
};

struct SSeqHandle {
    snd_seq_t* pSeq = nullptr;
    snd_midi_event_t* pCodec = nullptr;
    int nPort = -1;
};

constexpr int kCodecBufferSize = 65536;

// The sequencer clients this process opened: their ports are never listed as devices.
std::mutex g_clientLock;
std::set<int> g_ownClients;

snd_seq_t* OpenClient(int nMode)
{
    snd_seq_t* pSeq = nullptr;
    if (snd_seq_open(&pSeq, "default", nMode, SND_SEQ_NONBLOCK) < 0)
        return nullptr;
    snd_seq_set_client_name(pSeq, "quarnel");
    std::lock_guard<std::mutex> lock(g_clientLock);
    g_ownClients.insert(snd_seq_client_id(pSeq));
    return pSeq;
}

void CloseClient(snd_seq_t* pSeq)
{
    {
        std::lock_guard<std::mutex> lock(g_clientLock);
        g_ownClients.erase(snd_seq_client_id(pSeq));
    }
    snd_seq_close(pSeq);
}

bool IsOwnClient(int client)
{
    std::lock_guard<std::mutex> lock(g_clientLock);
    return g_ownClients.count(client) != 0;
}

void CloseHandle(SSeqHandle* pHandle)
{
    if (!pHandle)
        return;
    if (pHandle->pCodec)
        snd_midi_event_free(pHandle->pCodec);
    if (pHandle->pSeq)
        CloseClient(pHandle->pSeq);
    delete pHandle;
}

class CAlsaMidiBackend : public IMidiBackend {
public:
    CAlsaMidiBackend() { QuietSoundLibraries(); }

    int GetInputCount() override { return static_cast<int>(List(true).size()); }
    CString GetInputName(int nDevice) override { return NameOf(List(true), nDevice); }
    int GetOutputCount() override { return static_cast<int>(List(false).size()); }
    CString GetOutputName(int nDevice) override { return NameOf(List(false), nDevice); }

    void* OpenInput(int nDevice) override
    {
        SSeqPortAddress address;
        if (!Find(true, nDevice, address))
            return nullptr;
        auto* pHandle = new SSeqHandle;
        pHandle->pSeq = OpenClient(SND_SEQ_OPEN_INPUT);
        if (pHandle->pSeq)
            pHandle->nPort = snd_seq_create_simple_port(pHandle->pSeq, "in",
                                                        SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                        SND_SEQ_PORT_TYPE_APPLICATION);
        if (pHandle->nPort < 0 || snd_midi_event_new(kCodecBufferSize, &pHandle->pCodec) < 0 ||
            snd_seq_connect_from(pHandle->pSeq, pHandle->nPort, address.client, address.port) < 0) {
            CloseHandle(pHandle);
            return nullptr;
        }
        snd_midi_event_no_status(pHandle->pCodec, 1);
        return pHandle;
    }

    int ReadInput(void* hPort, BYTE* pBuffer, int nCapacity, int nTimeoutMs) override
    {
        auto* pHandle = static_cast<SSeqHandle*>(hPort);
        const int nFds = snd_seq_poll_descriptors_count(pHandle->pSeq, POLLIN);
        std::vector<pollfd> fds(nFds > 0 ? nFds : 0);
        if (nFds > 0)
            snd_seq_poll_descriptors(pHandle->pSeq, fds.data(), nFds, POLLIN);
        if (snd_seq_event_input_pending(pHandle->pSeq, 1) == 0 && poll(fds.data(), fds.size(), nTimeoutMs) <= 0)
            return 0;
        int nUsed = 0;
        snd_seq_event_t* pEvent = nullptr;
        while (nUsed < nCapacity) {
            const int rc = snd_seq_event_input(pHandle->pSeq, &pEvent);
            if (rc == -EAGAIN || rc == -ENOSPC)
                break;
            if (rc < 0)
                return nUsed > 0 ? nUsed : -1;
            if (!pEvent)
                break;
            const long n = snd_midi_event_decode(pHandle->pCodec, pBuffer + nUsed, nCapacity - nUsed, pEvent);
            if (n > 0)
                nUsed += static_cast<int>(n);
            if (snd_seq_event_input_pending(pHandle->pSeq, 0) <= 0)
                break;
        }
        return nUsed;
    }

    void CloseInput(void* hPort) override { CloseHandle(static_cast<SSeqHandle*>(hPort)); }

    void* OpenOutput(int nDevice) override
    {
        SSeqPortAddress address;
        if (!Find(false, nDevice, address))
            return nullptr;
        auto* pHandle = new SSeqHandle;
        pHandle->pSeq = OpenClient(SND_SEQ_OPEN_OUTPUT);
        if (pHandle->pSeq)
            pHandle->nPort = snd_seq_create_simple_port(pHandle->pSeq, "out",
                                                        SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                        SND_SEQ_PORT_TYPE_APPLICATION);
        if (pHandle->nPort < 0 || snd_midi_event_new(kCodecBufferSize, &pHandle->pCodec) < 0 ||
            snd_seq_connect_to(pHandle->pSeq, pHandle->nPort, address.client, address.port) < 0) {
            CloseHandle(pHandle);
            return nullptr;
        }
        return pHandle;
    }

    bool WriteOutput(void* hPort, const BYTE* pBytes, int nCount) override
    {
        auto* pHandle = static_cast<SSeqHandle*>(hPort);
        std::lock_guard<std::mutex> lock(m_writeLock);
        while (nCount > 0) {
            snd_seq_event_t event;
            snd_seq_ev_clear(&event);
            const long used = snd_midi_event_encode(pHandle->pCodec, pBytes, nCount, &event);
            if (used <= 0)
                return false;
            pBytes += used;
            nCount -= static_cast<int>(used);
            if (event.type == SND_SEQ_EVENT_NONE)
                continue;
            snd_seq_ev_set_source(&event, pHandle->nPort);
            snd_seq_ev_set_subs(&event);
            snd_seq_ev_set_direct(&event);
            if (snd_seq_event_output_direct(pHandle->pSeq, &event) < 0)
                return false;
        }
        return true;
    }

    void CloseOutput(void* hPort) override { CloseHandle(static_cast<SSeqHandle*>(hPort)); }

private:
    static CString NameOf(const std::vector<SSeqPortAddress>& list, int nDevice)
    {
        return nDevice >= 0 && nDevice < static_cast<int>(list.size()) ? list[nDevice].name : CString();
    }

    bool Find(bool bInputs, int nDevice, SSeqPortAddress& address)
    {
        const std::vector<SSeqPortAddress> list = List(bInputs);
        if (nDevice < 0 || nDevice >= static_cast<int>(list.size()))
            return false;
        address = list[nDevice];
        return true;
    }

    // Inputs are ports others can read from; outputs ports others can write to.
    std::vector<SSeqPortAddress> List(bool bInputs)
    {
        std::vector<SSeqPortAddress> list;
        snd_seq_t* pSeq = OpenClient(SND_SEQ_OPEN_DUPLEX);
        if (!pSeq)
            return list;
        const unsigned int caps = bInputs ? SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ
                                          : SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
        snd_seq_client_info_t* pClient = nullptr;
        snd_seq_port_info_t* pPort = nullptr;
        snd_seq_client_info_malloc(&pClient);
        snd_seq_port_info_malloc(&pPort);
        snd_seq_client_info_set_client(pClient, -1);
        while (snd_seq_query_next_client(pSeq, pClient) >= 0) {
            const int client = snd_seq_client_info_get_client(pClient);
            if (client == 0 || IsOwnClient(client))
                continue;
            snd_seq_port_info_set_client(pPort, client);
            snd_seq_port_info_set_port(pPort, -1);
            while (snd_seq_query_next_port(pSeq, pPort) >= 0) {
                if ((snd_seq_port_info_get_capability(pPort) & caps) != caps)
                    continue;
                SSeqPortAddress address;
                address.client = client;
                address.port = snd_seq_port_info_get_port(pPort);
                address.name = snd_seq_port_info_get_name(pPort);
                list.push_back(address);
            }
        }
        snd_seq_port_info_free(pPort);
        snd_seq_client_info_free(pClient);
        CloseClient(pSeq);
        return list;
    }

    std::mutex m_writeLock;
};

}  // namespace

std::unique_ptr<IMidiBackend> CreateAlsaMidiBackend()
{
    return std::make_unique<CAlsaMidiBackend>();
}
