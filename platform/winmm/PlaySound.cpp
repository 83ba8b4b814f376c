#include "platform/winmm/PlaySound.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/winmm/Mmio.h"

namespace {

struct SSound {
    snd_pcm_format_t format = SND_PCM_FORMAT_UNKNOWN;
    unsigned channels = 0;
    unsigned rate = 0;
    unsigned frameBytes = 0;
    std::vector<char> data;
};

snd_pcm_format_t FormatOf(WORD tag, WORD bits)
{
    if (tag == 3 && bits == 32)
        return SND_PCM_FORMAT_FLOAT_LE;
    if (tag != 1)
        return SND_PCM_FORMAT_UNKNOWN;
    switch (bits) {
    case 8: return SND_PCM_FORMAT_U8;
    case 16: return SND_PCM_FORMAT_S16_LE;
    case 24: return SND_PCM_FORMAT_S24_3LE;
    case 32: return SND_PCM_FORMAT_S32_LE;
    default: return SND_PCM_FORMAT_UNKNOWN;
    }
}

bool ReadWave(const char* pszPath, SSound& sound)
{
    HMMIO h = mmioOpen(pszPath, nullptr, MMIO_READ);
    if (!h)
        return false;
    bool ok = false;
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    MMCKINFO chunk{};
    if (mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF) == 0) {
        chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
        BYTE fmt[16] = {};
        if (mmioDescend(h, &chunk, &riff, MMIO_FINDCHUNK) == 0 && chunk.cksize >= 16 &&
            mmioRead(h, reinterpret_cast<HPSTR>(fmt), 16) == 16) {
            mmioAscend(h, &chunk, 0);
            WORD tag, channels, align, bits;
            DWORD rate;
            std::memcpy(&tag, fmt, 2);
            std::memcpy(&channels, fmt + 2, 2);
            std::memcpy(&rate, fmt + 4, 4);
            std::memcpy(&align, fmt + 12, 2);
            std::memcpy(&bits, fmt + 14, 2);
            sound.format = FormatOf(tag, bits);
            sound.channels = channels;
            sound.rate = rate;
            sound.frameBytes = align;
            chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
            if (sound.format != SND_PCM_FORMAT_UNKNOWN && channels > 0 && rate > 0 &&
                align == channels * ((bits + 7) / 8) && mmioDescend(h, &chunk, &riff, MMIO_FINDCHUNK) == 0) {
                sound.data.resize(chunk.cksize);
                const LONG n = mmioRead(h, sound.data.data(), static_cast<LONG>(chunk.cksize));
                sound.data.resize(n > 0 ? static_cast<size_t>(n) : 0);
                ok = !sound.data.empty();
            }
        }
    }
    mmioClose(h, 0);
    return ok;
}

std::mutex g_lock;
std::atomic<bool> g_stop{false};
// A sound still playing at the end of the process is stopped, not left to a joinable thread.
struct SPlayer {
    std::thread thread;
    ~SPlayer()
    {
        g_stop = true;
        if (thread.joinable())
            thread.join();
    }
} g_player;

void Play(snd_pcm_t* pcm, const SSound& sound, bool loop)
{
    const snd_pcm_uframes_t frames = sound.data.size() / sound.frameBytes;
    do {
        snd_pcm_uframes_t done = 0;
        while (done < frames && !g_stop) {
            const snd_pcm_uframes_t chunk = std::min<snd_pcm_uframes_t>(frames - done, 1024);
            snd_pcm_sframes_t n = snd_pcm_writei(pcm, sound.data.data() + done * sound.frameBytes, chunk);
            if (n < 0)
                n = snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0 ? -1 : 0;
            if (n < 0)
                return;
            done += static_cast<snd_pcm_uframes_t>(n);
        }
    } while (loop && !g_stop);
    if (g_stop)
        snd_pcm_drop(pcm);
    else
        snd_pcm_drain(pcm);
}

void StopPlaying()
{
    g_stop = true;
    if (g_player.thread.joinable())
        g_player.thread.join();
    g_stop = false;
}

}  // namespace

BOOL PlaySound(const char* pszSound, HMODULE, DWORD flags)
{
    std::lock_guard<std::mutex> lock(g_lock);
    StopPlaying();
    if (!pszSound || !*pszSound)
        return TRUE;
    SSound sound;
    if (!ReadWave(pszSound, sound))
        return FALSE;
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return FALSE;
    if (snd_pcm_set_params(pcm, sound.format, SND_PCM_ACCESS_RW_INTERLEAVED, sound.channels, sound.rate, 1,
                           100000) < 0) {
        snd_pcm_close(pcm);
        return FALSE;
    }
    const bool loop = (flags & SND_LOOP) != 0 && (flags & SND_ASYNC) != 0;
    if (!(flags & SND_ASYNC)) {
        Play(pcm, sound, false);
        snd_pcm_close(pcm);
        return TRUE;
    }
    g_player.thread = std::thread([pcm, sound = std::move(sound), loop] {
        Play(pcm, sound, loop);
        snd_pcm_close(pcm);
    });
    return TRUE;
}
