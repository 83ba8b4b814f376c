#pragma once
// PlaySound for wave files: PCM (8, 16, 24, 32 bits) or 32-bit float RIFF files played on the default
// ALSA output. One sound at a time; a new one stops the one playing. Any thread.

#include "platform/win32/Types.h"

constexpr DWORD SND_SYNC = 0x0000;
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;
constexpr DWORD SND_LOOP = 0x0008;
constexpr DWORD SND_FILENAME = 0x00020000;

// A null name stops the sound playing. FALSE when the file is no playable wave file or there is no
// output device; there is no default sound. SND_ASYNC returns at once; SND_LOOP (with SND_ASYNC)
// repeats until the next call.
BOOL PlaySound(const char* pszSound, HMODULE hModule, DWORD flags);
