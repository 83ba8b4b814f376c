#pragma once
// One-frame-at-a-time MPEG audio decoding: finds the next frame in a byte window and decodes it to
// signed 16-bit interleaved samples. Frames are located and checked here; libmpg123 (fed one
// whole frame at a time, without read-ahead) decodes them and keeps the bit reservoir between calls.
// An encoder's info frame (Xing/LAME) yields no samples; its delay and padding are trimmed.

#include <cstdint>

// Up to 1,152 frames of up to two channels.
constexpr int MP3DEC_MAX_SAMPLES_PER_FRAME = 1152 * 2;

struct mp3dec_frame_info_t {
    int frame_bytes;  // bytes consumed from the window: skipped bytes and the frame; 0 = need more
    int channels;
    int hz;
    int layer;
    int bitrate_kbps;
};

// The decoder state. Owns its libmpg123 handle; not copyable. Without the decoder's shared object
// nothing decodes.
struct mp3dec_t {
    void* pHandle = nullptr;   // the decoder object's handle
    int nHeader = 0;  // the last decoded frame's fixed header fields, 0 before the first

    mp3dec_t() = default;
    mp3dec_t(const mp3dec_t&) = delete;
    mp3dec_t& operator=(const mp3dec_t&) = delete;
    ~mp3dec_t();
};

// Resets the state for a new stream.
void mp3dec_init(mp3dec_t* dec);
// Decodes the first frame found in [mp3, mp3 + mp3_bytes) into pcm (room for
// MP3DEC_MAX_SAMPLES_PER_FRAME); answers the samples per channel (0 for skipped data or a frame
// that gave nothing). info->frame_bytes is 0 when the window holds no whole frame and nothing
// can be skipped.
int mp3dec_decode_frame(mp3dec_t* dec, const uint8_t* mp3, int mp3_bytes, int16_t* pcm, mp3dec_frame_info_t* info);
