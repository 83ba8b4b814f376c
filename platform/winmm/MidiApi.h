#pragma once
// MIDI in and out devices with the multimedia-system calls (midiIn*, midiOut*) and their result
// codes. Devices come from the installed backend (platform/winmm/MidiBackend.h): the ALSA
// sequencer by default, an in-memory loopback in tests.
//
// Input: each open device has a reader thread of its own; the callback runs on it with MIM_OPEN
// (from midiInOpen's thread), MIM_DATA, MIM_LONGDATA (a whole system-exclusive run, however the
// backend split it), MIM_ERROR and MIM_CLOSE. Short messages pack status | data1 << 8 |
// data2 << 16 in dwParam1; dwParam2 is milliseconds since midiInStart.

#include <cstddef>

#include "platform/win32/Types.h"

using MMRESULT = UINT;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MIDIERR_UNPREPARED = 64;
constexpr MMRESULT MIDIERR_STILLPLAYING = 65;
constexpr MMRESULT MIDIERR_NOTREADY = 67;

constexpr UINT MIM_OPEN = 0x3C1;
constexpr UINT MIM_CLOSE = 0x3C2;
constexpr UINT MIM_DATA = 0x3C3;
constexpr UINT MIM_LONGDATA = 0x3C4;
constexpr UINT MIM_ERROR = 0x3C5;

constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_FUNCTION = 0x00030000;

constexpr DWORD MHDR_DONE = 0x00000001;
constexpr DWORD MHDR_PREPARED = 0x00000002;

constexpr int MAXPNAMELEN = 32;

struct HMIDIIN__ { int unused; };
using HMIDIIN = HMIDIIN__*;
struct HMIDIOUT__ { int unused; };
using HMIDIOUT = HMIDIOUT__*;

struct MIDIINCAPSA {
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    char szPname[MAXPNAMELEN];
    DWORD dwSupport;
};

struct MIDIOUTCAPSA {
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    char szPname[MAXPNAMELEN];
    WORD wTechnology;
    WORD wVoices;
    WORD wNotes;
    WORD wChannelMask;
    DWORD dwSupport;
};

constexpr WORD MOD_MIDIPORT = 1;

struct MIDIHDR {
    char* lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    MIDIHDR* lpNext;
    DWORD_PTR reserved;
    DWORD dwOffset;
    DWORD_PTR dwReserved[8];
};

// Input callback; runs on the device's reader thread.
using MidiInProc = void (*)(HMIDIIN hMidiIn, UINT wMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR dwParam2);

// Any thread.
UINT midiInGetNumDevs();
MMRESULT midiInGetDevCapsA(UINT_PTR uDeviceID, MIDIINCAPSA* pCaps, UINT cbCaps);
// fdwOpen is CALLBACK_FUNCTION (dwCallback a MidiInProc) or CALLBACK_NULL.
MMRESULT midiInOpen(HMIDIIN* phMidiIn, UINT uDeviceID, DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen);
MMRESULT midiInStart(HMIDIIN hMidiIn);
MMRESULT midiInStop(HMIDIIN hMidiIn);
MMRESULT midiInReset(HMIDIIN hMidiIn);
// Waits for the reader thread to end; do not call from the callback.
MMRESULT midiInClose(HMIDIIN hMidiIn);

UINT midiOutGetNumDevs();
MMRESULT midiOutGetDevCapsA(UINT_PTR uDeviceID, MIDIOUTCAPSA* pCaps, UINT cbCaps);
MMRESULT midiOutOpen(HMIDIOUT* phMidiOut, UINT uDeviceID, DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen);
// status | data1 << 8 | data2 << 16; the length follows the status byte.
MMRESULT midiOutShortMsg(HMIDIOUT hMidiOut, DWORD dwMsg);
MMRESULT midiOutPrepareHeader(HMIDIOUT hMidiOut, MIDIHDR* pHdr, UINT cbHdr);
MMRESULT midiOutUnprepareHeader(HMIDIOUT hMidiOut, MIDIHDR* pHdr, UINT cbHdr);
// Sends the header's bytes at once; the header must be prepared.
MMRESULT midiOutLongMsg(HMIDIOUT hMidiOut, MIDIHDR* pHdr, UINT cbHdr);
MMRESULT midiOutReset(HMIDIOUT hMidiOut);
MMRESULT midiOutClose(HMIDIOUT hMidiOut);

// Closes every device still open (shut-down and tests). Main thread.
void CloseAllMidiDevices();
