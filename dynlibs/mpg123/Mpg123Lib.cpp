#include "dynlibs/mpg123/Mpg123Lib.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>

namespace {

void* Create(const int* pRates, int nRates)
{
    static const int initialised = mpg123_init();
    (void)initialised;
    int err = MPG123_OK;
    mpg123_handle* pHandle = mpg123_new(nullptr, &err);
    if (!pHandle)
        return nullptr;
    // Whole frames go in one at a time. The info frame an encoder puts first gives no audio: its
    // delay and padding are trimmed from the stream's start and end, so that the file decodes to
    // the length of its source.
    mpg123_param(pHandle, MPG123_FLAGS, MPG123_QUIET | MPG123_NO_READAHEAD | MPG123_GAPLESS | MPG123_SKIP_ID3V2, 0);
    mpg123_format_none(pHandle);
    for (int i = 0; i < nRates; ++i)
        mpg123_format(pHandle, pRates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    return pHandle;
}

void Delete(void* pHandle) { mpg123_delete(static_cast<mpg123_handle*>(pHandle)); }

bool OpenFeed(void* pHandle, bool bRestart)
{
    auto* p = static_cast<mpg123_handle*>(pHandle);
    if (bRestart)
        mpg123_close(p);
    return mpg123_open_feed(p) == MPG123_OK;
}

int DecodeFrame(void* pHandle, const uint8_t* pFrame, size_t nBytes, int16_t* pcm, int nMaxSamples)
{
    auto* p = static_cast<mpg123_handle*>(pHandle);
    if (mpg123_feed(p, pFrame, nBytes) != MPG123_OK)
        return 0;
    for (int guard = 0; guard < 4; ++guard) {
        off_t frameNumber = 0;
        unsigned char* pAudio = nullptr;
        size_t nAudioBytes = 0;
        const int rc = mpg123_decode_frame(p, &frameNumber, &pAudio, &nAudioBytes);
        if (rc == MPG123_NEW_FORMAT)
            continue;
        if (rc == MPG123_OK && pAudio) {
            const int samples = static_cast<int>(std::min<size_t>(nAudioBytes / 2, static_cast<size_t>(nMaxSamples)));
            std::memcpy(pcm, pAudio, static_cast<size_t>(samples) * 2);
            return samples;
        }
        return rc == MPG123_NEED_MORE ? 0 : -1;
    }
    return 0;
}

const SMpg123LibTable g_table = {&Create, &Delete, &OpenFeed, &DecodeFrame};

} // namespace

extern "C" __attribute__((visibility("default"))) const void* QnMpg123LibTable() { return &g_table; }
