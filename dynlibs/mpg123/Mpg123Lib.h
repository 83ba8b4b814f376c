#pragma once
// The MPEG audio decoder's table in qn-mpg123.so: a libmpg123 feed handle that takes one whole
// frame at a time and gives signed 16-bit interleaved samples.

#include <cstddef>
#include <cstdint>

inline constexpr char kMpg123LibFile[] = "qn-mpg123.so";
inline constexpr char kMpg123LibEntry[] = "QnMpg123LibTable";

struct SMpg123LibTable {
    // A quiet handle without read-ahead that trims an encoder's delay and padding and gives mono or
    // stereo 16-bit samples at the nRates rates; null when none can be made.
    void* (*pfnCreate)(const int* pRates, int nRates);
    void (*pfnDelete)(void* pHandle);
    // Starts a new stream, forgetting the old one (bRestart) or as the first; false on failure.
    bool (*pfnOpenFeed)(void* pHandle, bool bRestart);
    // Decodes one whole frame into pcm (room for nMaxSamples): the samples given, 0 when the
    // frame gave none yet, -1 for damaged data.
    int (*pfnDecodeFrame)(void* pHandle, const uint8_t* pFrame, size_t nBytes, int16_t* pcm, int nMaxSamples);
};
