#include "sequencer/Mp3FrameDecoder.h"

#include <cstring>
#include <iterator>

#include "dynlibs/mpg123/Mpg123Lib.h"
#include "platform/dynlib/DynLib.h"

namespace {

struct FrameHeader {
    int version;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer;    // 1 to 3
    int hz;
    int kbps;
    int channels;
    int bytes;
    int fixed;  // the fields every frame of one stream shares
};

constexpr int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
// [MPEG-1?][layer - 1][index]
constexpr int kKbps[2][3][15] = {
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}}};

// Free-format frames (bit-rate index 0) are not taken: their length is not in the header.
bool ParseHeader(const uint8_t* p, FrameHeader& h)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    const int version = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int rateIndex = p[2] >> 4;
    const int hzIndex = (p[2] >> 2) & 3;
    if (version == 1 || layerBits == 0 || rateIndex == 0 || rateIndex == 15 || hzIndex == 3)
        return false;
    h.version = version;
    h.layer = 4 - layerBits;
    h.hz = kRates[version][hzIndex];
    h.kbps = kKbps[version == 3][h.layer - 1][rateIndex];
    h.channels = (p[3] >> 6) == 3 ? 1 : 2;
    const int padding = (p[2] >> 1) & 1;
    if (h.layer == 1)
        h.bytes = (12000 * h.kbps / h.hz + padding) * 4;
    else if (h.layer == 3 && version != 3)
        h.bytes = 72000 * h.kbps / h.hz + padding;
    else
        h.bytes = 144000 * h.kbps / h.hz + padding;
    h.fixed = (p[1] & 0xFE) << 8 | (p[2] & 0x0C);
    return true;
}

const SMpg123LibTable* Mpg123Lib()
{
    return OpenDynLibTable<SMpg123LibTable>(kMpg123LibFile, kMpg123LibEntry, nullptr);
}

bool OpenHandle(mp3dec_t* dec)
{
    const SMpg123LibTable* pLib = Mpg123Lib();
    if (!pLib)
        return false;
    const bool bRestart = dec->pHandle != nullptr;
    if (!dec->pHandle) {
        int rates[std::size(kRates) * std::size(kRates[0])];
        int nRates = 0;
        for (const auto& row : kRates)
            for (int hz : row)
                if (hz)
                    rates[nRates++] = hz;
        dec->pHandle = pLib->pfnCreate(rates, nRates);
        if (!dec->pHandle)
            return false;
    }
    return pLib->pfnOpenFeed(dec->pHandle, bRestart);
}

}  // namespace

mp3dec_t::~mp3dec_t()
{
    // A handle was made through the table, which stays loaded.
    if (pHandle)
        Mpg123Lib()->pfnDelete(pHandle);
}

void mp3dec_init(mp3dec_t* dec)
{
    if (!dec)
        return;
    dec->nHeader = 0;
    if (!OpenHandle(dec) && dec->pHandle) {
        Mpg123Lib()->pfnDelete(dec->pHandle);
        dec->pHandle = nullptr;
    }
}

int mp3dec_decode_frame(mp3dec_t* dec, const uint8_t* mp3, int mp3_bytes, int16_t* pcm, mp3dec_frame_info_t* info)
{
    std::memset(info, 0, sizeof *info);
    if (!dec || !dec->pHandle || !mp3 || mp3_bytes < 4)
        return 0;
    int pos = 0;
    FrameHeader h{};
    for (; pos + 4 <= mp3_bytes; ++pos) {
        if (!ParseHeader(mp3 + pos, h))
            continue;
        const int end = pos + h.bytes;
        if (end > mp3_bytes) {
            // A frame that does not fit yet: skip what lies before it, or ask for more.
            info->frame_bytes = pos;
            return 0;
        }
        // Away from a running stream a header must be followed by one of the same stream.
        if (h.fixed != dec->nHeader && end + 4 <= mp3_bytes) {
            FrameHeader next{};
            if (!ParseHeader(mp3 + end, next) || next.fixed != h.fixed)
                continue;
        }
        break;
    }
    if (pos + 4 > mp3_bytes) {
        info->frame_bytes = mp3_bytes - 3;
        return 0;
    }
    info->frame_bytes = pos + h.bytes;
    info->channels = h.channels;
    info->hz = h.hz;
    info->layer = h.layer;
    info->bitrate_kbps = h.kbps;

    if (dec->nHeader != h.fixed) {
        // A new stream: the decoder keeps nothing of the old one.
        if (dec->nHeader != 0 && !OpenHandle(dec))
            return 0;
        dec->nHeader = h.fixed;
    }
    int samples = Mpg123Lib()->pfnDecodeFrame(dec->pHandle, mp3 + pos, static_cast<size_t>(h.bytes), pcm,
                                              MP3DEC_MAX_SAMPLES_PER_FRAME);
    if (samples < 0) {
        // Damaged data: start over cleanly at the next frame.
        OpenHandle(dec);
        dec->nHeader = 0;
        samples = 0;
    }
    return samples / h.channels;
}
